// The navigation verdict, case by case: each row is a navigation as the engine reports it and
// what the program must make of it.
#include "flash/navigation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zelmora::flash {
namespace {

using K = NavigationKind;
using P = Place;
using V = Verdict;

// A real pointer click on the link under the pointer, from a local page to a local movie.
Navigation click(P from = P::LocalPage, P to = P::LocalMovie) {
  // Fields not set here keep Navigation's own defaults, so a row that starts from click() states
  // only what differs. The rows below take away the button, the gesture or the pointed link to
  // show what each is worth.
  Navigation n;
  n.kind = K::Link;
  n.gesture = true;
  n.mouseButton = 1;
  n.pointedLink = true;
  n.from = from;
  n.to = to;
  return n;
}

// A script's navigation while the user's click is handled.
Navigation scriptInClick(K kind, P from = P::LocalPage, P to = P::LocalMovie) {
  // mouseButton and pointedLink stay at their defaults, so the gesture is the only sign of the
  // user that this helper sets.
  Navigation n;
  n.kind = kind;
  n.gesture = true;
  n.from = from;
  n.to = to;
  return n;
}

struct Case {
  const char* name;
  // A function rather than a finished Navigation, so a row can change a few fields of a helper's
  // result in place. It runs inside the test loop and builds a fresh object on each call, so rows
  // share no state and their order doesn't matter.
  std::function<Navigation()> navigation;
  Verdict expected;
};

const Case kCases[] = {
    // The user's own link, anywhere it may lead.
    {"pointer click on the pointed link to a local movie", [] { return click(); }, V::Play},
    {"pointer click on the pointed link to an http movie",
     [] { return click(P::WebPage, P::WebMovie); }, V::Play},
    {"pointer click in a listing to a local page", [] { return click(P::LocalPage, P::LocalPage); },
     V::LetAndGrant},
    {"pointer click opening a new window to a movie",
     [] {
       auto n = click();
       n.newWindow = true;
       return n;
     },
     V::Play},
    {"Enter on the link the user focused",
     [] {
       auto n = click();
       n.pointedLink = false;
       // keyedLink takes the place of pointedLink while the button stays 1. The row for Enter on a
       // link the page focused lacks only this flag and expects Refuse.
       n.keyedLink = true;
       return n;
     },
     V::Play},
    // What a page does around the user's click, outside its tree.
    {"script click() inside the user's click (no button)",
     [] {
       auto n = click();
       n.mouseButton = 0;
       n.pointedLink = false;
       return n;
     },
     V::Refuse},
    {"script click() on the link the pointer is on (no button)",
     [] {
       auto n = click();
       // pointedLink stays true here, so the button alone turns the first row's Play into Refuse.
       n.mouseButton = 0;
       return n;
     },
     V::Refuse},
    {"click whose link the page swapped at mousedown",
     [] {
       auto n = click();
       n.pointedLink = false;
       return n;
     },
     V::Refuse},
    {"Enter on a link the page focused (the engine's click has a button)",
     [] {
       auto n = click();
       // The same fields as in the mousedown row above, button 1 and no pointed link, so both must
       // get one verdict. Only keyedLink tells this apart from Enter on a link the user focused.
       n.pointedLink = false;
       return n;
     },
     V::Refuse},
    {"location set inside the user's click", [] { return scriptInClick(K::Other); }, V::Refuse},
    {"window.open inside the user's click",
     [] {
       auto n = scriptInClick(K::Other);
       n.newWindow = true;
       return n;
     },
     V::Refuse},
    {"history.back() to a movie never opened",
     [] {
       auto n = scriptInClick(K::History);
       // openedBefore is not set. The History row further down that sets it, also bound for a
       // player page, expects ShowPlayer instead.
       n.toPlayer = true;
       return n;
     },
     V::Refuse},
    {"a script click without any gesture",
     [] {
       auto n = click();
       // Button 1 and the pointed link remain, and they must not make up for the missing gesture.
       n.gesture = false;
       return n;
     },
     V::Refuse},
    {"script going to a local page outside the tree grants nothing",
     [] { return scriptInClick(K::Other, P::LocalPage, P::LocalPage); }, V::Let},
    {"script click to a local page outside the tree grants nothing",
     [] {
       auto n = click(P::LocalPage, P::LocalPage);
       // For a local page the button decides the grant, not the passage: the same click with
       // button 1 expects LetAndGrant, with button 0 plain Let.
       n.mouseButton = 0;
       return n;
     },
     V::Let},
    // Inside the tree a script run by the user's click goes where a link would.
    {"onclick location.href to a movie of its folder",
     [] {
       auto n = scriptInClick(K::Other);
       // The one change from the row that sets location inside the user's click: insideTree turns
       // its Refuse into Play.
       n.insideTree = true;
       return n;
     },
     V::Play},
    {"onclick window.open to a movie of its folder",
     [] {
       auto n = scriptInClick(K::Other);
       n.insideTree = true;
       n.newWindow = true;
       return n;
     },
     V::Play},
    {"a movie's button opening the next lesson of its folder",
     [] {
       auto n = scriptInClick(K::Form, P::LocalMovie, P::LocalMovie);
       n.insideTree = true;
       n.newWindow = true;
       return n;
     },
     V::Play},
    {"onclick location.href to a page of its folder",
     [] {
       auto n = scriptInClick(K::Other, P::LocalPage, P::LocalPage);
       // Outside the tree the same script navigation expects Let; insideTree adds the grant.
       n.insideTree = true;
       return n;
     },
     V::LetAndGrant},
    {"a timer's script inside the tree, no gesture",
     [] {
       auto n = scriptInClick(K::Other);
       // Being inside the tree is not enough by itself: without the gesture the Play of the
       // onclick row becomes Refuse.
       n.gesture = false;
       n.insideTree = true;
       return n;
     },
     V::Refuse},
    {"an http page's button to a movie on its server",
     [] {
       auto n = scriptInClick(K::Other, P::WebPage, P::WebMovie);
       n.insideTree = true;
       return n;
     },
     V::Play},
    // Local movies are for local pages only.
    {"pointer click on an http page to a local movie",
     [] { return click(P::WebPage, P::LocalMovie); }, V::Refuse},
    {"pointer click on an http movie to a local movie",
     [] { return click(P::WebMovie, P::LocalMovie); }, V::Refuse},
    // A movie that keeps to its files.
    {"a local movie that keeps to files opening an http movie",
     [] {
       auto n = click(P::LocalMovie, P::WebMovie);
       // click() brings button, gesture and pointed link, so keptToFiles must outweigh even a full
       // user click.
       n.keptToFiles = true;
       return n;
     },
     V::Refuse},
    {"a local movie that keeps to files opening an http page",
     [] {
       auto n = click(P::LocalMovie, P::WebPage);
       n.keptToFiles = true;
       return n;
     },
     V::Refuse},
    {"the user typing an http address over such a movie",
     [] {
       // Built from a bare Navigation, since typing an address is no click on a link. The row
       // above has the same from, to and keptToFiles but expects Refuse; here byProgram stands in
       // place of the click's fields.
       Navigation n;
       n.byProgram = true;
       n.from = P::LocalMovie;
       n.to = P::WebPage;
       n.keptToFiles = true;
       return n;
     },
     V::Let},
    // The player pages.
    {"the program opening a player page",
     [] {
       Navigation n;
       n.byProgram = true;
       n.toPlayer = true;
       n.to = P::LocalMovie;
       return n;
     },
     V::ShowPlayer},
    {"the player page loading itself again",
     [] {
       Navigation n;
       n.playerItself = true;
       n.toPlayer = true;
       n.from = n.to = P::LocalMovie;
       return n;
     },
     V::ShowPlayer},
    {"back to a movie the user opened in this view",
     [] {
       Navigation n;
       n.kind = K::History;
       n.toPlayer = true;
       // A click from a web page to a local movie is refused above; openedBefore lets History
       // reach one, with no gesture set.
       n.openedBefore = true;
       n.from = P::WebPage;
       n.to = P::LocalMovie;
       return n;
     },
     V::ShowPlayer},
    {"reload of a movie the user opened in this view",
     [] {
       Navigation n;
       n.kind = K::Reload;
       n.toPlayer = true;
       n.openedBefore = true;
       n.to = P::WebMovie;
       return n;
     },
     V::ShowPlayer},
    {"a page's link to a player page, clicked by the user",
     [] {
       auto n = click(P::WebPage, P::LocalMovie);
       n.toPlayer = true;
       return n;
     },
     V::Refuse},
    {"a page's script to another internal address",
     [] { return scriptInClick(K::Other, P::WebPage, P::Internal); }, V::Refuse},
    {"history to a file:// movie address itself",
     [] {
       auto n = scriptInClick(K::History);
       // toPlayer is left out, so openedBefore alone must not be enough: the target is the movie's
       // own address, not its player page.
       n.openedBefore = true;
       return n;
     },
     V::Refuse},
    // Everything else goes on as the engine would have it.
    {"an ordinary link on an http page", [] { return click(P::WebPage, P::WebPage); }, V::Let},
    {"a script on an http page going elsewhere",
     [] { return scriptInClick(K::Other, P::WebPage, P::WebPage); }, V::Let},
};

TEST(NavigationVerdict, EachCase) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Navigation n = c.navigation();
    // Names are compared so that a failure prints words; the std::string makes it a comparison of
    // text and not of pointers.
    EXPECT_EQ(verdictName(decideNavigation(n)), std::string(verdictName(c.expected)));
  }
}

TEST(NavigationPlace, EachKindOfAddress) {
  struct Case {
    const char* name;
    Address address;
    Place place;
  };
  // Address is filled by position, so a new field in its middle would shift every row. The last
  // flag marks a movie, but the scheme comes first: with it set, https gives WebMovie while ftp
  // stays Other. For a player page the fourth field, the movie's own scheme, picks LocalMovie or
  // WebMovie.
  const Case cases[] = {
      {"no address", {true, "", false, "", false}, Place::Nothing},
      {"a local page", {false, "file", false, "", false}, Place::LocalPage},
      {"a local movie", {false, "file", false, "", true}, Place::LocalMovie},
      {"an http page", {false, "http", false, "", false}, Place::WebPage},
      {"an https movie", {false, "https", false, "", true}, Place::WebMovie},
      {"the player of a local movie",
       {false, "zelmora-flash", true, "file", false},
       Place::LocalMovie},
      {"the player of an http movie",
       {false, "zelmora-ruffle", true, "http", false},
       Place::WebMovie},
      {"Ruffle's files", {false, "zelmora-ruffle", true, "", false}, Place::Internal},
      {"an internal address named .swf", {false, "zelmora-flash", true, "", true}, Place::Internal},
      {"about:blank", {false, "about", false, "", false}, Place::Nothing},
      {"data:", {false, "data", false, "", false}, Place::Nothing},
      {"blob:", {false, "blob", false, "", false}, Place::Nothing},
      {"no scheme", {false, "", false, "", false}, Place::Nothing},
      {"ftp", {false, "ftp", false, "", true}, Place::Other},
      {"javascript:", {false, "javascript", false, "", false}, Place::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placeOf(c.address), c.place);
  }
}

}  // namespace
}  // namespace zelmora::flash
