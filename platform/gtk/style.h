#pragma once

#include <string>

namespace zelmora::gtk {

// The program's visual styles: a compact classic look in which every unit takes its catalogue
// size exactly, Noto Sans CJK SC at 12 pixels for the UI. The style sheet is zelmora.css in the
// program's folder, or the copy built into the program when that one is missing or does not
// parse. Call once, after GTK is initialised.
void applyStyle(const std::string& programDirectory);

}  // namespace zelmora::gtk
