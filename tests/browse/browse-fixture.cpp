/*
 * Sums the change counters of fake units by trying each known fake type in turn, and prints rects
 * for failing comparisons.
 */
#include "tests/browse/browse-fixture.h"

#include <ostream>

namespace zelmora::testing {
namespace {

// Returns false and leaves the totals alone when the unit is not a Fake, so the caller can try the
// next type.
template <class Fake>
bool add(platform::Unit* unit, Changes& c) {
  auto* f = dynamic_cast<Fake*>(unit);
  if (!f) return false;
  c.moves += f->moveChanges;
  c.visibility += f->visibilityChanges;
  c.moveCalls += f->moveCalls;
  return true;
}

}  // namespace

Changes changesOf(const std::vector<platform::Unit*>& units) {
  Changes c;
  for (platform::Unit* u : units) {
    // The chain stops at the first type that matches, so a unit is counted once.
    bool known = add<fake::Panel>(u, c) || add<fake::Button>(u, c) ||
                 add<fake::ImageButton>(u, c) || add<fake::WebView>(u, c) ||
                 add<fake::DriveSelector>(u, c);
    EXPECT_TRUE(known) << "a unit kind the counter does not know";
  }
  return c;
}

}  // namespace zelmora::testing

namespace zelmora::platform {
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}
}  // namespace zelmora::platform
