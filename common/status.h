// Status and Result: what an expected failure (file, device, database) returns.
// Both are [[nodiscard]]: a caller checks them, or says in the code why not
// (`(void)` with a comment, or `[[maybe_unused]]`).
//
// How the code meets a failure:
//
//   | what happened                            | what the code does                      |
//   |------------------------------------------|-----------------------------------------|
//   | expected failure: a device gone, an SQL  | return a Status or Result; the caller   |
//   | error, a file unreadable, a full disk    | writes one event-log line and goes on   |
//   |                                          | (the call released, the row kept)       |
//   | broken invariant ("cannot happen")       | Q_ASSERT in debug builds, and a safe    |
//   |                                          | fallback in release builds (skip the    |
//   |                                          | step, keep the data)                    |
//   | exception escaping a handler             | the error handler (DialerCore's         |
//   |                                          | EventoErro): logged, the loop goes on   |
//   | a bad start-up setting                   | start-up stops at that value and names  |
//   |                                          | it on standard error                    |
//
// Thread-safety: plain values; no shared state.
#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace doruzudo {

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(QString message) { return Status(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  explicit operator bool() const { return ok(); }
  QString message() const { return message_.value_or(QString()); }

 private:
  explicit Status(QString message) : message_(std::move(message)) {}
  std::optional<QString> message_;
};

// A value or the reason there is none.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}       // NOLINT: implicit on purpose
  Result(Status error) : error_(std::move(error)) {}  // NOLINT
  static Result Error(QString message) { return Result(Status::Error(std::move(message))); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  Status status() const { return ok() ? Status::Ok() : error_; }
  QString message() const { return error_.message(); }

 private:
  std::optional<T> value_;
  Status error_;
};

}  // namespace doruzudo
