#pragma once
// The program: catalogue, bindings, start-up, then the main loop.

#include "platform/toolkit.h"

namespace zelmora {

// Creates both windows' units on the toolkit, binds every event, shows the main window (its
// created handler runs the start-up sequence) and runs the main loop; answers the exit code.
int runViewer(platform::Toolkit& toolkit);

}  // namespace zelmora
