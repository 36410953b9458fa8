#include "flash/renderer.h"

#include <initializer_list>

namespace zelmora::flash {
namespace {

std::string_view oneOf(std::string_view name, std::initializer_list<std::string_view> known) {
  for (std::string_view k : known) {
    if (name == k) return k;
  }
  return {};
}

}  // namespace

Gl machineGl(std::string_view alwaysSoftware, std::string_view galliumDriver,
             bool renderNodeOpens) {
  if (!alwaysSoftware.empty() && alwaysSoftware != "0") return Gl::Software;
  if (galliumDriver == "llvmpipe" || galliumDriver == "softpipe") return Gl::Software;
  return renderNodeOpens ? Gl::RenderNode : Gl::Software;
}

bool isRenderNodeName(std::string_view name) { return name.starts_with("renderD"); }

std::string_view glName(Gl gl) { return gl == Gl::Software ? "software" : "a GPU render node"; }

std::string_view llvmpipeThreads(Gl gl) {
  // Ruffle's wgpu renderer draws a frame of a 1024x768 stage in a few milliseconds of one
  // llvmpipe thread; one thread a core (fifteen here) mostly wait on each other for it: 100 %
  // of a core for a movie with effects where one thread takes 63-66 % and two 72-73 %, with no
  // frame dropped (bench/bench_flash.py). One still draws beside the page's own thread.
  return gl == Gl::Software ? "1" : "";
}

std::string_view forcedRenderer(std::string_view name) {
  return oneOf(name, {"wgpu-webgl", "webgl", "canvas", "webgpu"});
}

std::string_view forcedQuality(std::string_view name) {
  return oneOf(name, {"low", "medium", "high", "best"});
}

std::string_view playerQuality(std::string_view forced, Gl gl) {
  if (!forced.empty()) return forced;
  // Under software GL (Mesa's llvmpipe) much of the wgpu renderer's cost is its 4x
  // multisampling: at Ruffle's low quality it draws the same fills, gradients, filters, blend
  // modes and smoothed bitmaps, with unsmoothed shape edges, for under half the CPU
  // (bench/bench_flash.py; llvmpipe's thread count does most of the rest). A movie that sets its
  // own quality still gets it. A GPU draws the default cheaply.
  return gl == Gl::Software ? "low" : "";
}

}  // namespace zelmora::flash
