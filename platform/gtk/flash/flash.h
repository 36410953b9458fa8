#pragma once
// Flash through Ruffle inside WebKit: internal URI schemes that serve Ruffle and the SWF files
// the user opened, the player page, and Ruffle for <embed>/<object> in ordinary pages.
// The web view calls these; it knows nothing else of Flash.

#include <webkit2/webkit2.h>

#include <string>

namespace zelmora::gtk::flash {

// The thread count Mesa's llvmpipe should draw movies with, for the engine's processes to
// inherit (LP_NUM_THREADS, where the environment sets none); nullptr where the GL is not software.
const char* llvmpipeThreads();

// Registers the internal schemes on the context (once per context) with their security
// settings. Call before any view of the context loads anything.
void install(WebKitWebContext* context);

// Adds what makes pages that embed a SWF with <embed> or <object> play it through Ruffle.
void addToPage(WebKitUserContentManager* manager);

// True when the address's path ends in ".swf" (any case), local (file://) or http(s).
bool isSwfAddress(const std::string& uri);

// The internal address of the full-view player page for a SWF address the user opened
// (a file:// or http(s) URI). A local SWF also allows its folder and subfolders to be served.
std::string playerPageFor(const std::string& swfUri);

// For an internal player page address: the SWF address it plays; for anything else: empty.
std::string swfAddressOf(const std::string& internalUri);

// Every address a view is sent to by the program (not links clicked inside pages), before it
// loads: a local SWF or page opened this way lets its folder and subfolders be served.
void noteUserNavigation(const std::string& uri);

// Settings a view needs to play the player page: autoplay with sound, keyboard focus once it
// has loaded, and links clicked to a SWF opened in the player page. Call it before connecting
// the view's own "decide-policy" handler: it decides navigations to the player pages itself.
void configureView(WebKitWebView* view);

// A window a page asks for, from the view's "create" handler: true when the Flash piece took
// care of it (a movie it plays in the player page, or a window it refuses); false when the view
// may open the address as it opens windows.
bool takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action);

// The user's 停止 in a view, before the view stops: the movie its player page is downloading is
// cut off and not fetched again (a failed start would fetch it anew) until the view's next load.
void userStopped(WebKitWebView* view);

}  // namespace zelmora::gtk::flash
