#pragma once
// What the Flash piece keeps to itself and its own tests.

#include <webkit2/webkit2.h>

#include <string>

namespace zelmora::gtk::flash {

// The public scheme: Ruffle's files and the player for http SWFs. Carries no local data.
inline constexpr const char kPublicScheme[] = "zelmora-ruffle";
// The local scheme: the player for local SWFs and the files of the folders the user opened.
inline constexpr const char kLocalScheme[] = "zelmora-flash";

// install() with the folder that holds ruffle/ and flash/ (the program folder by default).
void installFrom(WebKitWebContext* context, const std::string& resourceDir);

// True when path (already resolved) is folder or lies below it.
bool isInside(const std::string& path, const std::string& folder);

}  // namespace zelmora::gtk::flash
