/*
 * Provides case folding for Qt strings and registers it with a connection as the one-argument SQL
 * function fold. Queries can then compare text without regard to letter case. ASCII arguments are
 * lowercased byte by byte; other text is folded through QString, and NULL or a wrong argument
 * count gives NULL.
 */
#include "common/text_fold.h"

#include <algorithm>
#include <string>

namespace doruzudo {

QString foldCase(const QString& text) {
  return text.toCaseFolded();
}

namespace {

void foldFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  // sqlite3_value_text gives numbers in their text form, so fold(12) returns '12'. The byte count
  // is read afterwards so it matches that UTF-8 text.
  const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int size = sqlite3_value_bytes(argv[0]);
  // ASCII text (most labels, campaign names and numbers) folds byte by byte,
  // without the round trip through UTF-16.
  if (std::all_of(data, data + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string folded(data, size);
    for (char& c : folded) {
      // Only A to Z change, so "ABC-9" becomes "abc-9".
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // SQLITE_TRANSIENT makes SQLite copy the result, since folded is a local buffer.
    sqlite3_result_text(context, folded.data(), size, SQLITE_TRANSIENT);
    return;
  }
  // The byte length of the folded text is taken from the result, not the input, because folding
  // can change it.
  const QByteArray folded = foldCase(QString::fromUtf8(data, size)).toUtf8();
  sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()),
                      SQLITE_TRANSIENT);
}

}  // namespace

Status registerFoldFunction(sqlite3* db) {
  // Marking the function deterministic lets SQLite use fold() in index expressions.
  const int rc = sqlite3_create_function_v2(db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                            nullptr, foldFunction, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Status::Error(QString::fromUtf8(sqlite3_errmsg(db)));
  return Status::Ok();
}

}  // namespace doruzudo
