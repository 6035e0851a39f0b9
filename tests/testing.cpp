/*
 * Test helpers for a per-test temporary folder, a settings store inside it, plain file writes and
 * reads, and waiting on the Qt event loop. A failed folder or store becomes a non-fatal test
 * failure, so the test goes on: makeStore then returns null. pumpUntil keeps its own 10 ms timer
 * running so the loop keeps waking while it waits.
 */
#include "tests/testing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "common/qt_scheduler.h"

namespace doruzudo::testing {

TempDir::TempDir() {
  // A non-fatal check: the test goes on even when the folder could not be made, and file() then
  // gives paths in no real folder.
  EXPECT_TRUE(dir_.isValid());
}

std::shared_ptr<SettingsStore> makeStore(const TempDir& dir) {
  auto store = SettingsStore::open(dir.file(QStringLiteral("settings.db")));
  EXPECT_TRUE(store.ok()) << store.message().toStdString();
  // On failure the store's message is reported and the caller gets null, so it must check before
  // use.
  return store.ok() ? *store : nullptr;
}

void writeFile(const QString& path, const QByteArray& content) {
  // Makes every missing parent folder first, so a path like "a/b/c.txt" works in an empty TempDir.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // ASSERT in a void function only returns from this function, so on failure nothing is written
  // and the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

bool pumpUntil(const std::function<bool()>& done, int limitMs) {
  QtScheduler wall;  // a 10 ms pulse wakes the loop while it waits
  const auto pulse = wall.createTimer(QStringLiteral("pump"), 10, [] {});
  pulse->start();
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    // WaitForMoreEvents blocks until some event arrives. The 10 ms pulse is such an event, so the
    // time limit is checked at least that often.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // Checked once more so a condition that became true on the last pass still counts.
  return done();
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // An unreadable or missing file gives the same empty result as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace doruzudo::testing
