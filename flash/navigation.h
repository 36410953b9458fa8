#pragma once
// What one navigation of a view may grant: the rule of the user's own click, over what is
// known of the navigation. No engine types: the web view's adapter fills in the facts.

#include <string>

namespace zelmora::flash {

// How the engine says the navigation came about.
enum class NavigationKind {
  Link,     // a link was activated: by the pointer, by a key, or by a script's click()
  Form,     // a form was sent
  History,  // back or forward, by the user or by a script
  Reload,
  Other,  // a script set the address, a redirect, a refresh
};

// What the view shows, or where a navigation goes.
enum class Place {
  Nothing,     // no page yet, about:, data: and the like
  LocalPage,   // a file:// page or folder listing
  WebPage,     // an http(s) page
  LocalMovie,  // a local SWF, or the player page of one
  WebMovie,    // an http(s) SWF, or the player page of one
  Internal,    // anything else of the program's own schemes
  Other,       // any other scheme
};

// What an address is, as the place rule reads it.
struct Address {
  bool empty = true;        // no address at all
  std::string scheme;       // in lower case; empty when it has none
  bool internal = false;    // one of the program's own schemes
  std::string playsScheme;  // internal: the scheme of the movie its player page plays, if any
  bool swfName = false;     // a file or http(s) address whose path ends in ".swf", in any case
};

// The kind of place an address is.
Place placeOf(const Address& address);

struct Navigation {
  NavigationKind kind = NavigationKind::Other;
  bool newWindow = false;  // window.open, target=_blank: the program opens it in the same view
  bool byProgram = false;  // the program's own load: start page, address box, drives, favorites
  bool gesture = false;    // the engine counts it as made while the user's input was handled
  // The button of the click that made it; 0: none. A script's click() has none; Enter on a
  // link, and a page's own click event dispatched in the user's click, may have one.
  unsigned mouseButton = 0;
  // The target is the address the link under the pointer showed when the pointer reached it.
  bool pointedLink = false;
  // The target is the address of the link the user moved the focus to and pressed Enter on.
  bool keyedLink = false;
  Place from = Place::Nothing;  // what the view shows
  Place to = Place::Other;      // where it goes
  bool toPlayer = false;        // to one of the program's player pages (to: its movie's place)
  bool playerItself = false;    // to the player page the view shows (a retry, a reload)
  // The target lies in the folder tree of what the view shows (for http: on its server, below
  // its folder).
  bool insideTree = false;
  bool openedBefore = false;  // to a movie the user opened in this view before
  bool keptToFiles = false;   // the view shows a local movie that keeps to its files
};

enum class Verdict {
  Let,          // the engine goes on; nothing is granted
  Refuse,       // the navigation does not happen
  Play,         // the movie plays in its player page, granted as if the user opened it
  LetAndGrant,  // goes on, and the local page may embed the movies of its folder
  ShowPlayer,   // the player page loads, its movie granted (again)
};

// The user's own activation of a link: a pointer click on the link they pointed at, or Enter
// on the link they moved the focus to. A script's click, even inside the user's own click
// handler, is neither.
bool byUsersOwnLink(const Navigation& n);

// What becomes of the navigation n.
Verdict decideNavigation(const Navigation& n);

// "let", "refuse", … for the debug log.
const char* verdictName(Verdict verdict);

}  // namespace zelmora::flash
