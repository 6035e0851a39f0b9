// The dialer's windowed run: builds the main window and its pages, runs the
// start-up sequence inside it, presents it (or starts it in the tray), runs
// the event loop until the operator confirms the end, then shuts the dialer
// down and puts every line on-hook.
//
// Threads: main thread only (a QApplication must exist).
#pragma once

#include <functional>

namespace doruzudo {

class DialerApp;
class Scheduler;

// `showRequests` is set to what brings the window forward (a second start).
// Returns the event loop's exit code.
int runWindow(DialerApp& dialer, Scheduler& scheduler, std::function<void()>& showRequests);

}  // namespace doruzudo
