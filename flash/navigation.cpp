#include "flash/navigation.h"

namespace zelmora::flash {

Place placeOf(const Address& a) {
  if (a.empty) return Place::Nothing;
  if (a.internal) {
    if (a.playsScheme.empty()) return Place::Internal;
    return a.playsScheme == "file" ? Place::LocalMovie : Place::WebMovie;
  }
  if (a.scheme == "file") return a.swfName ? Place::LocalMovie : Place::LocalPage;
  if (a.scheme == "http" || a.scheme == "https")
    return a.swfName ? Place::WebMovie : Place::WebPage;
  if (a.scheme.empty() || a.scheme == "about" || a.scheme == "data" || a.scheme == "blob")
    return Place::Nothing;
  return Place::Other;
}
namespace {

bool isMovie(Place place) { return place == Place::LocalMovie || place == Place::WebMovie; }
bool isLocal(Place place) { return place == Place::LocalPage || place == Place::LocalMovie; }
bool isHistory(NavigationKind kind) {
  return kind == NavigationKind::History || kind == NavigationKind::Reload;
}

}  // namespace

bool byUsersOwnLink(const Navigation& n) {
  if (n.kind != NavigationKind::Link || !n.gesture) return false;
  // Enter on a link comes as a click with a button too: the link decides, not the button.
  return (n.mouseButton != 0 && n.pointedLink) || n.keyedLink;
}

Verdict decideNavigation(const Navigation& n) {
  if (n.toPlayer) {
    // Only the program opens a player page; the page itself may load again (a retry), and
    // history comes back only to a movie the user opened in this view.
    if (n.byProgram || n.playerItself) return Verdict::ShowPlayer;
    if (isHistory(n.kind) && n.openedBefore && !n.newWindow) return Verdict::ShowPlayer;
    return Verdict::Refuse;
  }
  if (n.to == Place::Internal) return Verdict::Refuse;
  if (n.byProgram) return isMovie(n.to) ? Verdict::Play : Verdict::Let;
  // Within the tree of what the view shows, a script run by the user's click goes where a link
  // would: tutorial menus are buttons whose script goes to the lesson.
  bool users = byUsersOwnLink(n) || (n.gesture && n.insideTree && !isHistory(n.kind) &&
                                     isLocal(n.to) == isLocal(n.from));
  if (isMovie(n.to)) {
    if (isHistory(n.kind)) return Verdict::Refuse;
    // No page off this machine sends the view to a local movie.
    if (n.to == Place::LocalMovie && !isLocal(n.from)) return Verdict::Refuse;
    if (n.keptToFiles && n.to != Place::LocalMovie) return Verdict::Refuse;
    return users ? Verdict::Play : Verdict::Refuse;
  }
  // A movie that keeps to its files sends nothing out by opening an address.
  if (n.keptToFiles && n.to != Place::LocalPage) return Verdict::Refuse;
  if (n.to == Place::LocalPage && isLocal(n.from) && users && !isHistory(n.kind)) {
    return Verdict::LetAndGrant;
  }
  return Verdict::Let;
}

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Let: return "let";
    case Verdict::Refuse: return "refuse";
    case Verdict::Play: return "play";
    case Verdict::LetAndGrant: return "let and grant";
    case Verdict::ShowPlayer: return "show the player";
  }
  return "?";
}

}  // namespace zelmora::flash
