#pragma once
// Start-up and shutdown: the created handler of the main window, its close request, the tray
// icon's events and the menu command "退出".

#include <string>
#include <string_view>

#include "app/viewer-state.h"

namespace zelmora {

// The file in the working directory that names the start page.
inline constexpr const char* kStartFile = "1.txt";
// The tray icon's tip.
inline constexpr const char* kTrayTip = "Zelmora";
// The playlist watch timer's period.
inline constexpr int kWatchPeriodMs = 100;

// The text of the start file: the whole file up to its first zero byte, decoded; empty when the
// file is missing, unreadable or a folder. Nothing is trimmed.
std::string readStartAddress(platform::Toolkit& toolkit);

// True when the leftmost seven bytes, ASCII capitals folded to small letters, are "http://".
bool isNetworkAddress(std::string_view address);

// Where the main view goes for a non-empty start address: the address as it is for a network
// address, otherwise the program directory followed directly by it (no separator added).
std::string startPage(std::string_view address, std::string_view programDirectory);

// The start page to open for a local one (programDirectory + address): page itself when
// something is there; else, when page without its trailing CR, LF, blanks and tabs (what
// editors leave at the end of 1.txt) names something, that; else the file either names as
// Windows would find it inside the program directory (any case, GBK names on disk), as a local
// path; else empty: nothing to open.
std::string existingStartPage(std::string_view page, platform::Files& files);

// The main view's message for a local start page that cannot be found: heading and text.
struct StartPageMessage {
  std::string heading;
  std::string text;
};
// Says in Chinese which path was looked for, with CR, LF, tabs and other control characters
// written as \r, \n, \t, \xNN and trailing blanks counted, and that 1.txt names it. path is
// cut to a readable length.
StartPageMessage missingStartPageMessage(std::string_view path);

// The main view's message for a 1.txt that is there but names nothing (empty, or only blanks,
// line breaks and a byte-order mark): what to write in it.
StartPageMessage emptyStartFileMessage();

// True for a start address that names nothing: empty, or only blanks, tabs, line breaks and a
// UTF-8 byte-order mark.
bool namesNothing(std::string_view address);

// Main window, created: covers the screen, puts up the tray icon, starts the watch timer, reads
// the start address, parks the music panel and sends the main view to the start page (a local
// one as existingStartPage finds it, or a message where there is none), which becomes homePage.
// A 1.txt that names nothing opens nothing and shows what to write in it; a missing one shows
// nothing.
void onMainWindowCreated(Viewer& v);

// Main view, just made, before the rest of the window: reads the start address as
// onMainWindowCreated will and lets the view start loading the page it would go to (preload),
// so the engine's web process starts while the other units are built. Nothing else changes.
void preloadStartPage(platform::Toolkit& toolkit, platform::WebView& mainView);

// Main window, close request: opens "菜单" at the pointer and refuses (answers true).
bool onMainWindowCloseRequest(Viewer& v);

// Hides the main window, or shows a hidden one. Hidden means out of reach but through the tray
// icon, so it hides only while a tray host shows the icon; without one it is minimized instead
// (where the window manager cannot minimize, it stays as it is).
void toggleMainWindow(Viewer& v);

// Tray icon: a left click toggles the main window (toggleMainWindow), a right click opens "菜单".
void onTrayEvent(Viewer& v, platform::TrayAction action);

// Tray host came or went: a main window hidden when the host goes is shown again, or nothing
// could bring it back.
void onTrayHostChanged(Viewer& v);

// "退出": takes the tray icon down, then ends the main loop with code 0.
void on退出Clicked(Viewer& v);

}  // namespace zelmora
