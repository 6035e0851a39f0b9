/*
 * Tests DatabaseWorker against a real call-database file in a temporary folder. A second
 * connection, `main`, plays the dialer. The tests check three things: that progress runs on the
 * main thread between the worker's writes, that cancelling shows in step()'s answers, that a
 * missing file runs no work, and that destroying a waiting worker ends it silently.
 */
#include "dialer/campaigns/database_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <thread>

#include "tests/testing.h"

namespace doruzudo {
namespace {

class DatabaseWorkerTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // The dialer-side connection. `file` is the path the worker opens as its own source.
  std::shared_ptr<CallDatabase> main = *CallDatabase::open(dir.path());
  QString file = CallDatabase::filePath(dir.path());
  std::vector<std::pair<qsizetype, qsizetype>> progress;
  // Set only by the `finished` callback, so has_value() marks the end of the work.
  std::optional<Status> finished;
};

TEST_F(DatabaseWorkerTest, EachStepWaitsUntilTheMainThreadRanItAndWritesBetweenThem) {
  ASSERT_TRUE(main->insertCampaign(QStringLiteral("A"), QDate(2026, 3, 25)).ok());
  std::atomic<int> seenByMain{0};
  std::vector<int> seenAtStep;
  DatabaseWorker worker(
      file,
      [&](DatabaseWorker::Context& context) {
        for (int i = 1; i <= 3; ++i) {
          // A write transaction of the worker's own connection, then the pause.
          EXPECT_TRUE(context.database()
                          .inTransaction([&] {
                            return context.database().insertNumber(QString::number(i), "A", 1);
                          })
                          .ok());
          EXPECT_TRUE(context.step(i, 3));
          // Read after step() returns. The values 1, 2, 3 show that each progress callback ran
          // before its step came back.
          seenAtStep.push_back(seenByMain);
        }
      },
      [&](qsizetype done, qsizetype total) {
        progress.emplace_back(done, total);
        ++seenByMain;
        // The dialer's connection writes without waiting for the lock.
        EXPECT_TRUE(main->insertNumber(QStringLiteral("9"), "A", 1).ok());
      },
      [&](const Status& s) { finished = s; });
  ASSERT_TRUE(testing::pumpUntil([&] { return finished.has_value(); }));
  EXPECT_TRUE(finished->ok());
  EXPECT_TRUE(worker.done());
  EXPECT_EQ(progress, (std::vector<std::pair<qsizetype, qsizetype>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(seenAtStep, (std::vector<int>{1, 2, 3}));
  // Three worker inserts plus one main insert per step give 3 + 3 = 6.
  EXPECT_EQ(main->numbersOf(QStringLiteral("A"))->size(), 6u);
}

TEST_F(DatabaseWorkerTest, ACancelledStepSaysSoAndAMissingFileRunsNoWork) {
  std::vector<bool> answers;
  std::unique_ptr<DatabaseWorker> worker;
  worker = std::make_unique<DatabaseWorker>(
      file,
      [&](DatabaseWorker::Context& context) {
        for (int i = 1; i <= 3; ++i) answers.push_back(context.step(i, 3));
      },
      [&](qsizetype done, qsizetype) {
        // The cancel happens while step 2 waits for its acknowledgement. Step 2 reads cancelled_
        // after the wait, so the answers are true for step 1 and false for steps 2 and 3.
        if (done == 2) worker->cancel();  // while step 2 waits
      },
      [&](const Status& s) { finished = s; });
  ASSERT_TRUE(testing::pumpUntil([&] { return finished.has_value(); }));
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));

  finished.reset();
  bool ran = false;
  // The folder "nada" does not exist and the worker opens with create false. The open fails,
  // `work` never runs, and no file appears.
  DatabaseWorker missing(
      dir.file(QStringLiteral("nada/vantor.db")), [&](DatabaseWorker::Context&) { ran = true; }, {},
      [&](const Status& s) { finished = s; });
  ASSERT_TRUE(testing::pumpUntil([&] { return finished.has_value(); }));
  EXPECT_FALSE(finished->ok());
  EXPECT_FALSE(ran);
  EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("nada/vantor.db"))));
}

TEST_F(DatabaseWorkerTest, DestroyedWhileItWaitsItStopsAndCallsNothingMore) {
  std::atomic<bool> waiting{false};
  std::atomic<bool> answer{true};
  bool called = false;
  {
    DatabaseWorker worker(
        file,
        [&](DatabaseWorker::Context& context) {
          waiting = true;
          // The loop is never pumped while the worker lives, so only the destructor's stopping
          // flag frees this step, which then returns false.
          answer = context.step(1, 2);  // the main thread never runs the loop for it
        },
        [&](qsizetype, qsizetype) { called = true; }, [&](const Status&) { called = true; });
    while (!waiting) std::this_thread::yield();
  }
  // Events pumped after destruction: anything queued to the dead worker's context is dropped, so
  // neither callback runs.
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace doruzudo
