// DatabaseWorker: one long piece of database work started from the window (a
// campaign generation, a large report or export) on a thread of its own with
// its own connection to the call database file, so that the main thread's
// loop, and with it every channel's tick, goes on meanwhile.
//
// The work paces itself with Context::step(): each call hands its progress to
// the main thread and waits until the main thread has run it, so the main
// thread runs what fell due (and finds the write lock free) between two
// steps. A cancelled worker's step() returns false but still paces, so that
// undoing what was written does not crowd the dialer out either.
//
// Threads: construct, cancel() and destroy on the main thread, which must run
// a Qt event loop. `progress` and `finished` run there, from the event loop;
// `work` runs on the worker thread and touches only its Context and what it
// captured for itself. Destruction cancels, waits for the thread, and no
// callback of this worker runs afterwards.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/call_database.h"

namespace doruzudo {

class DatabaseWorker {
 public:
  class Context {
   public:
    CallDatabase& database() { return *database_; }
    // Hands (done, total) to the main thread and waits until it ran there.
    // False once the work is cancelled: it should stop (or undo) then.
    bool step(qsizetype done, qsizetype total) { return worker_.step(done, total); }

   private:
    friend class DatabaseWorker;
    Context(DatabaseWorker& worker, CallDatabase& database)
        : worker_(worker), database_(&database) {}
    DatabaseWorker& worker_;
    CallDatabase* database_;
  };

  using Work = std::function<void(Context& context)>;
  using Progress = std::function<void(qsizetype done, qsizetype total)>;
  // Ok when the work ran; the error when the database file did not open.
  using Finished = std::function<void(const Status& opened)>;

  // Starts `work` at once on a connection to `databaseFile`, the source of
  // an open CallDatabase (CallDatabase::source(): an existing file, nothing is
  // created, or a server).
  DatabaseWorker(QString databaseFile, Work work, Progress progress, Finished finished);
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  // The next step() returns false.
  void cancel();
  // The work has ended and `finished` ran.
  bool done() const { return done_; }

 private:
  void run(const QString& file, const Work& work);
  bool step(qsizetype done, qsizetype total);

  Progress progress_;
  Finished finished_;
  bool done_ = false;  // main thread only
  QObject context_;    // lives on the main thread: progress and the end are queued to it
  std::mutex mutex_;   // guards the four below
  std::condition_variable changed_;
  uint64_t posted_ = 0, acknowledged_ = 0;
  bool cancelled_ = false;
  bool stopping_ = false;
  std::thread thread_;  // started last, joined first
};

}  // namespace doruzudo
