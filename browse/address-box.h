#pragma once
// 搜索框 as the address box: go, Enter, following the main view, and the first-click selection
// through 透明标签1, which lies over the box and is armed from the toolbar's top rows.

#include <functional>

#include "browse/view.h"

namespace zelmora::browse {

// Pointer's screen y below which the toolbar's mouse-moved arms the label: only the toolbar's
// top three rows (it starts at window row 2).
inline constexpr int kArmingRows = 5;

// What Go runs for plain words: the search button's own routine, handed in by the shell.
using SearchRoutine = std::function<void()>;

// 超级按钮8 ">> 转到": the box's text as platform::classifyTyped reads it. An address (a path, a
// schemed address, an existing file) goes to the main view exactly as typed, the empty text
// nowhere; a host goes as "http://" + host; plain words are searched through search, as the
// search button would.
void onGo(View& view, const SearchRoutine& search);

// 搜索框 key down: key code 13 (whatever the modifiers) goes, gives the page the keyboard focus
// and is swallowed (true); any
// other key passes to the box (false), and while the toolbar shows under "工具栏" it fills
// the countdown again, so the toolbar does not hide under the user's typing.
bool onAddressKeyDown(View& view, const SearchRoutine& search, unsigned keyCode,
                      unsigned modifiers);

// 超文本浏览框1 after navigation: the box shows the main view's current address.
void onMainViewAfterNavigation(View& view);

// 图片框1 mouse moved: shows 透明标签1 when the pointer's screen y, read now, is below 5. The
// event's own coordinates are not used.
void onToolbarMouseMoved(View& view);

// 透明标签1 left button down: focus the box, select its whole text, hide the label.
void onAddressLabelPressed(View& view);

}  // namespace zelmora::browse
