// How a headless run moves on and when it ends: the steps of a run in
// virtual time as fast as the processor goes (doruzudo --speed=max and the
// end-to-end tests), and the moment --until names.
//
// Threads: main thread only.
#pragma once

#include <QDateTime>
#include <QTime>
#include <cstdint>

#include "common/manual_scheduler.h"

namespace doruzudo {

// Virtual time as fast as it goes. Each step fires whatever falls due next.
// Before the clock moves, the speech being synthesised on its own thread is
// waited for, so that a spoken message starts at the virtual moment it was
// asked for and a run gives the same times at any speed. Every 64 steps Qt
// delivers what other threads sent (e-mail results).
class VirtualRun {
 public:
  explicit VirtualRun(ManualScheduler& scheduler) : scheduler_(scheduler) {}

  // One step; false when nothing is pending (the run cannot go on).
  bool step();
  int64_t steps() const { return steps_; }

 private:
  ManualScheduler& scheduler_;
  int64_t steps_ = 0;
};

// The moment --until=HH:MM:SS names for a run that starts at `start`: that
// time today, or tomorrow when it is not later than `start`.
QDateTime endOfRun(const QDateTime& start, const QTime& until);

}  // namespace doruzudo
