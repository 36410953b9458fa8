/*
 * Pins how a movie's drawing is chosen: two Mesa settings and the presence of a render node give a
 * Gl value, which in turn decides the llvmpipe thread count and the quality a movie starts at.
 * Forced renderers and qualities are matched against fixed names. The tests pass every input as an
 * argument and set no environment variable, so they can run in any order.
 */
#include "flash/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::flash {
namespace {

TEST(Renderer, TheMachineDrawsInSoftwareUnlessARenderNodeOpensAndMesaIsLeftAlone) {
  struct Case {
    const char* alwaysSoftware;
    const char* galliumDriver;
    bool node;
    Gl gl;
  };
  // A setting that asks for software wins over a usable node: "1" with a node still gives
  // Software. "0" doesn't ask for it, so there the node decides.
  const Case cases[] = {
      {"", "", true, Gl::RenderNode},
      {"", "", false, Gl::Software},
      {"1", "", true, Gl::Software},
      {"true", "", true, Gl::Software},
      {"0", "", true, Gl::RenderNode},
      {"0", "", false, Gl::Software},
      {"", "llvmpipe", true, Gl::Software},
      {"", "softpipe", true, Gl::Software},
      {"", "iris", true, Gl::RenderNode},
      {"", "LLVMPIPE", true, Gl::RenderNode},  // Mesa reads the name as written
      {"", "iris", false, Gl::Software},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LIBGL_ALWAYS_SOFTWARE=") + c.alwaysSoftware +
                 " GALLIUM_DRIVER=" + c.galliumDriver + (c.node ? " node" : " no node"));
    EXPECT_EQ(machineGl(c.alwaysSoftware, c.galliumDriver, c.node), c.gl);
  }
  EXPECT_EQ(glName(Gl::Software), "software");
  EXPECT_EQ(glName(Gl::RenderNode), "a GPU render node");
  EXPECT_EQ(llvmpipeThreads(Gl::Software), "1");
  EXPECT_EQ(llvmpipeThreads(Gl::RenderNode), "");
}

TEST(Renderer, RenderNodesByTheirDeviceName) {
  for (const char* name : {"renderD128", "renderD129"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isRenderNodeName(name));
  }
  // The match is case-sensitive and starts at the first character, which rules out RenderD128 and
  // xrenderD128.
  for (const char* name : {"card0", "by-path", "RenderD128", "xrenderD128", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isRenderNodeName(name));
  }
}

TEST(Renderer, OnlyRuffleNamesForceARendererOrAQuality) {
  struct Case {
    const char* name;
    const char* renderer;
    const char* quality;
  };
  const Case cases[] = {
      {"wgpu-webgl", "wgpu-webgl", ""},
      {"webgl", "webgl", ""},
      {"canvas", "canvas", ""},
      {"webgpu", "webgpu", ""},
      {"low", "", "low"},
      {"medium", "", "medium"},
      {"high", "", "high"},
      {"best", "", "best"},
      {"", "", ""},
      {"Canvas", "", ""},
      {"canvas ", "", ""},
      {"wgpu", "", ""},
      {"\"><script>", "", ""},
      {"HIGH", "", ""},
  };
  // Each name goes to both functions, so a quality must not pass as a renderer, nor a renderer as
  // a quality.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(forcedRenderer(c.name), c.renderer);
    EXPECT_EQ(forcedQuality(c.name), c.quality);
  }
}

TEST(Renderer, MoviesStartAtLowQualityUnderSoftwareGlUnlessOneIsForced) {
  EXPECT_EQ(playerQuality("", Gl::Software), "low");
  EXPECT_EQ(playerQuality("", Gl::RenderNode), "");
  // A forced quality beats the software default: best stays best where low would be chosen.
  EXPECT_EQ(playerQuality("best", Gl::Software), "best");
  EXPECT_EQ(playerQuality("medium", Gl::RenderNode), "medium");
}

}  // namespace
}  // namespace zelmora::flash
