/*
 * Steps a headless run through virtual time and works out the moment --until names.
 */
#include "dialer/shell/headless_run.h"

#include <QCoreApplication>

#include "dialer/line/speech/espeak_voice.h"

namespace doruzudo {

bool VirtualRun::step() {
  waitForSpeechSynthesis();
  const int64_t next = scheduler_.msUntilNext();
  if (next < 0) return false;
  scheduler_.advance(next);
  if (++steps_ % 64 == 0) QCoreApplication::processEvents();
  return true;
}

QDateTime endOfRun(const QDateTime& start, const QTime& until) {
  const QDateTime today(start.date(), until);
  // A time equal to the start also counts as tomorrow, because only a strictly later one stays
  // today.
  return today > start ? today : today.addDays(1);
}

}  // namespace doruzudo
