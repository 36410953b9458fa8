// The tick routine runs some sixty times a second for the whole session: in every state it
// must not touch the heap. Its own binary, because it replaces the global operator new.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/browse/browse-fixture.h"

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replacement pair is malloc/free underneath; GCC cannot see that and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zelmora::testing {
namespace {

class TickAllocation : public BrowseTest {
 protected:
  long allocationsOver(int ticks) {
    allocations = 0;
    counting = true;
    tick(ticks);
    counting = false;
    return allocations;
  }
};

TEST_F(TickAllocation, NoStateAllocates) {
  struct Case {
    const char* state;
    bool menuButtonToo;
    int x, y;
  } cases[] = {
      {"shown", false, 500, 10},     {"hidden", false, 500, 400},      {"both: corner", true, 5, 5},
      {"both: band", true, 500, 10}, {"both: hidden", true, 500, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    if (checked("菜单可透明") != c.menuButtonToo) choose("菜单可透明");
    pointerAt(c.x, c.y);
    tick(400);  // settle
    EXPECT_EQ(allocationsOver(1000), 0);
  }
  // Lingering too.
  pointerAt(500, 10);
  tick();
  pointerAt(500, 400);
  EXPECT_EQ(allocationsOver(100), 0);
}

}  // namespace
}  // namespace zelmora::testing
