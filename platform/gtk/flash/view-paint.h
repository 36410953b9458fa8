#pragma once
// A view on its way to a player page is black, never the engine's or the window's white.

#include <webkit2/webkit2.h>

namespace zelmora::gtk::flash {

// Makes the view black under the internal schemes' pages from the moment their load is asked.
void paintBlackUnderPlayerPages(WebKitWebView* view);

}  // namespace zelmora::gtk::flash
