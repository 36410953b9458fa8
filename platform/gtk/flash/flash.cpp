#include "platform/gtk/flash/flash.h"

namespace zelmora::gtk::flash {

void install(WebKitWebContext*) {}

void addToPage(WebKitUserContentManager*) {}

bool isSwfAddress(const std::string&) { return false; }

std::string playerPageFor(const std::string& swfUri) { return swfUri; }

std::string swfAddressOf(const std::string&) { return {}; }

void noteUserNavigation(const std::string&) {}

void configureView(WebKitWebView*) {}

}  // namespace zelmora::gtk::flash
