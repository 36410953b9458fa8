// Runs ticks of 时钟1 on the headless toolkit through the real binding table, so callgrind can
// count the instructions one tick costs in each state of the toolbar:
//   bench_tick STATE TICKS      STATE: shown, hidden, lingering, both-shown, both-hidden, off
// Nothing is printed but a check line; the figures come from callgrind (bench_tick.py).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/bindings.h"
#include "app/viewer-state.h"
#include "tests/fake/fake-toolkit.h"

namespace {

struct State {
  const char* name;
  bool toolbar;
  bool menuButton;
  int x, y;        // pointer while ticking
  bool leaveBand;  // enter the band first, then leave it (lingering)
};

const State kStates[] = {
    {"shown", true, false, 500, 10, false},       {"hidden", true, false, 500, 400, false},
    {"lingering", true, false, 500, 400, true},   {"both-shown", true, true, 500, 10, false},
    {"both-hidden", true, true, 500, 400, false}, {"off", false, false, 500, 400, false},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STATE TICKS\n", argv[0]);
    return 2;
  }
  const State* state = nullptr;
  for (const State& s : kStates) {
    if (std::strcmp(s.name, argv[1]) == 0) state = &s;
  }
  const long ticks = std::strtol(argv[2], nullptr, 10);
  if (!state || ticks < 0) {
    std::fprintf(stderr, "unknown state or bad count\n");
    return 2;
  }

  zelmora::fake::Toolkit tk;
  zelmora::Viewer v(tk);
  zelmora::bind(v);
  v.main.window->move({0, 0, tk.screenFake.w, tk.screenFake.h});
  auto& menu = dynamic_cast<zelmora::fake::Menu&>(*v.main.菜单);
  if (!state->toolbar) menu.choose("工具栏");
  if (state->menuButton) menu.choose("菜单可透明");
  auto& timer = zelmora::fake::as<zelmora::fake::Timer>(v.main.时钟1);

  // Settle into the state, so the measured ticks are the steady ones.
  tk.screenFake.at = state->leaveBand ? zelmora::platform::Point{500, 10}
                                      : zelmora::platform::Point{state->x, state->y};
  timer.fire(state->leaveBand ? 1 : 400);
  tk.screenFake.at = {state->x, state->y};
  if (state->leaveBand && ticks > 290) {
    std::fprintf(stderr, "lingering lasts 298 ticks: ask for fewer\n");
    return 2;
  }
  timer.fire(static_cast<int>(ticks));

  std::printf("%s: %ld ticks, toolbar %s, countdown \"%s\"\n", state->name, ticks,
              v.main.图片框1->visible() ? "shown" : "hidden", v.values.hideCountdown.c_str());
  return 0;
}
