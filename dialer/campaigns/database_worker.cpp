/*
 * Runs one piece of database work on its own thread and its own connection. A ticket handshake
 * makes each step wait for the main thread. The destructor's stopping flag and join make sure no
 * callback outlives the worker.
 */
#include "dialer/campaigns/database_worker.h"

#include <QMetaObject>

namespace doruzudo {

DatabaseWorker::DatabaseWorker(QString databaseFile, Work work, Progress progress,
                               Finished finished)
    : progress_(std::move(progress)), finished_(std::move(finished)) {
  thread_ = std::thread(
      [this, file = std::move(databaseFile), work = std::move(work)] { run(file, work); });
}

DatabaseWorker::~DatabaseWorker() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ wakes a step waiting for an acknowledgement that will now never come, and makes
    // every later step return at once.
    stopping_ = true;
    cancelled_ = true;
  }
  changed_.notify_all();
  // The join comes before context_ is destroyed, so queued lambdas cannot reach a dead worker.
  thread_.join();
  // context_ goes after this body: what is still queued to it is dropped.
}

void DatabaseWorker::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
}

void DatabaseWorker::run(const QString& file, const Work& work) {
  Status opened = Status::Ok();
  {
    auto database = CallDatabase::openSource(file, /*create=*/false);
    if (database) {
      Context context(*this, **database);
      work(context);
    } else {
      opened = database.status();
    }
  }  // the connection closes on the thread that opened it
  // Queued even when the open failed, so `finished` always runs on the main thread unless the
  // worker is destroyed first.
  QMetaObject::invokeMethod(
      &context_,
      [this, opened] {
        done_ = true;
        if (finished_) finished_(opened);
      },
      Qt::QueuedConnection);
}

bool DatabaseWorker::step(qsizetype done, qsizetype total) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  // Tickets count up: the first step waits for acknowledged_ to reach 1, the next for 2, and so
  // on.
  const uint64_t ticket = ++posted_;
  QMetaObject::invokeMethod(
      &context_,
      [this, done, total, ticket] {
        if (progress_) progress_(done, total);
        {
          std::lock_guard acknowledge(mutex_);
          acknowledged_ = ticket;
        }
        changed_.notify_all();
      },
      Qt::QueuedConnection);
  // The wait releases mutex_, so the queued lambda can take it to acknowledge.
  changed_.wait(lock, [&] { return acknowledged_ >= ticket || stopping_; });
  // cancelled_ is read after the wait, so a cancel() made inside this step's progress already
  // answers false.
  return !cancelled_;
}

}  // namespace doruzudo
