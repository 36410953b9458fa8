#pragma once
// The renderer rules of flash/renderer.h over this machine's environment and devices, read once.

#include <string>

namespace zelmora::gtk::flash {

// The player page's name for who draws WebGL here ("software", "a GPU render node").
const char* machineGl();

// The renderer and stage quality ZELMORA_FLASH_RENDERER and ZELMORA_FLASH_QUALITY force, empty
// when they name none of Ruffle's.
const std::string& forcedRenderer();
const std::string& forcedQuality();

// The stage quality movies start at (flash/renderer.h's playerQuality); empty: Ruffle's own.
std::string playerQuality();

}  // namespace zelmora::gtk::flash
