#pragma once

namespace zelmora::gtk {

// The program's visual styles: a compact classic look in which every unit takes its catalogue
// size exactly, Noto Sans CJK SC at 12 pixels for the UI. Call once, after GTK is initialised.
void applyStyle();

}  // namespace zelmora::gtk
