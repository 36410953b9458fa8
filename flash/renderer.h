#pragma once
// What the player page is told to draw movies with: the machine's GL, the stage quality, and
// the renderer and quality a developer may force through the environment to compare them.

#include <string_view>

namespace zelmora::flash {

// Who draws WebGL here, as the player page reads it.
enum class Gl {
  Software,    // the CPU (Mesa's llvmpipe or softpipe)
  RenderNode,  // a GPU render node the web process can open
};

// Software when Mesa is told to draw so (alwaysSoftware, LIBGL_ALWAYS_SOFTWARE, set and not
// "0"; galliumDriver, GALLIUM_DRIVER, "llvmpipe" or "softpipe"), or when no render node opens.
// An unset variable is the empty text.
Gl machineGl(std::string_view alwaysSoftware, std::string_view galliumDriver, bool renderNodeOpens);

// True for the name of a device in /dev/dri that the web process would draw through.
bool isRenderNodeName(std::string_view name);

// The player page's name for it: "software" or "a GPU render node".
std::string_view glName(Gl gl);

// The thread count Mesa's llvmpipe should draw movies with ("1"); empty where the GL is a GPU's.
std::string_view llvmpipeThreads(Gl gl);

// The renderer (ZELMORA_FLASH_RENDERER) or stage quality (ZELMORA_FLASH_QUALITY) a name forces:
// the name when it is one of Ruffle's, else empty (the player page chooses).
std::string_view forcedRenderer(std::string_view name);
std::string_view forcedQuality(std::string_view name);

// The stage quality movies start at, for the player page and pages' embeds: the forced one,
// else "low" under software GL; empty: Ruffle's default (high).
std::string_view playerQuality(std::string_view forced, Gl gl);

}  // namespace zelmora::flash
