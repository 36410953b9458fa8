/*
 * Compares views with the movie the last navigation granted, and puts off the registry scan and
 * the network session until something first asks for them.
 */
#include "platform/gtk/flash/session.h"

#include <utility>

#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/media-registry.h"

namespace zelmora::gtk::flash {

bool Session::showsGrantedPlayer(const std::string& view, const char* scheme) const {
  // The empty test comes first: without a grant, a view that names no movie would pass the address
  // test with two empty strings.
  return !grant.swf().empty() && schemeOf(view) == scheme && swfAddressOf(view) == grant.swf() &&
         hostOf(view) == storeHost(grant);
}

std::string Session::playerOrigin(const char* scheme) const {
  return std::string(scheme) + "://" + storeHost(grant);
}

bool Session::keptToFiles(const std::string& shown) const {
  return grant.sandbox() == Sandbox::LocalWithFilesystem && showsGrantedPlayer(shown, kLocalScheme);
}

void Session::lookAtMediaRegistry() {
  if (std::exchange(registryLooked, true)) return;
  buildMediaRegistryAhead(resourceDir);
}

SoupSession* Session::soup() {
  if (!soupSession) {
    // The timeout covers every read of the body too: a server that stops sending is left.
    soupSession.reset(soup_session_new_with_options("timeout", limits.stallSeconds, nullptr));
  }
  return soupSession.get();
}

}  // namespace zelmora::gtk::flash
