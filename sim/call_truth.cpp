/*
 * Records, per simulated call, what the far end did, as one JSON object per line, and reads such
 * files back. toJson() writes only the fields that are set. fromJson() requires a channel and a
 * dialed number and checks the channel and every time. readTruthFile() stops at the first bad
 * line, naming its line number. TruthLog truncates its file on open and flushes after each call it
 * writes.
 */
#include "sim/call_truth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace doruzudo::sim {
namespace {

// An unset time leaves its key out entirely, and fromJson() reads a missing key back as unset.
void put(QJsonObject& o, const char* name, const std::optional<int64_t>& ms) {
  if (ms) o.insert(QLatin1String(name), static_cast<qint64>(*ms));
}

}  // namespace

QJsonObject CallTruth::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("channel"), channel);
  if (!offHookAt.isEmpty()) o.insert(QStringLiteral("offHookAt"), offHookAt);
  o.insert(QStringLiteral("dialed"), dialed);
  // The scenario line and the rings played are written only with a behaviour.
  if (!behaviour.isEmpty()) {
    o.insert(QStringLiteral("behaviour"), behaviour);
    o.insert(QStringLiteral("scenarioLine"), scenarioLine);
  }
  put(o, "completedAtMs", completedAtMs);
  if (!behaviour.isEmpty()) o.insert(QStringLiteral("ringsPlayed"), ringsPlayed);
  put(o, "answeredAtMs", answeredAtMs);
  if (partySilent) o.insert(QStringLiteral("partySilent"), true);
  put(o, "messageEndedAtMs", messageEndedAtMs);
  if (!keys.empty()) {
    QJsonArray list;
    for (const KeyPress& k : keys) {
      // Each key is written as a one-character string with its time.
      list.append(QJsonObject{{QStringLiteral("key"), QString(k.key)},
                              {QStringLiteral("atMs"), static_cast<qint64>(k.atMs)}});
    }
    o.insert(QStringLiteral("keys"), list);
  }
  put(o, "flashAtMs", flashAtMs);
  if (transferredTo) o.insert(QStringLiteral("transferredTo"), *transferredTo);
  put(o, "hungUpAtMs", hungUpAtMs);
  put(o, "onHookAtMs", onHookAtMs);
  return o;
}

Result<CallTruth> CallTruth::fromJson(const QJsonObject& o) {
  CallTruth c;
  // Times are finite milliseconds within a century: anything else (an
  // overflow read as infinity) is no time and would not convert.
  constexpr double kMaxMs = 100.0 * 365 * 24 * 3600 * 1000;
  QString bad;
  // A value that is not a number gives no time silently, which covers missing keys. A non-finite
  // or too-large number also gives no time but records its name in `bad`, the last such name
  // winning. Valid times are truncated toward zero, so 12.9 becomes 12.
  const auto time = [&](const QJsonValue& v, const QString& name) -> std::optional<int64_t> {
    if (!v.isDouble()) return std::nullopt;
    const double ms = v.toDouble();
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxMs) {
      bad = name;
      return std::nullopt;
    }
    return static_cast<int64_t>(ms);
  };
  const auto ms = [&](const char* name) {
    return time(o.value(QLatin1String(name)), QString::fromLatin1(name));
  };
  const QJsonValue channel = o.value(QStringLiteral("channel"));
  if (!channel.isDouble() || !o.value(QStringLiteral("dialed")).isString()) {
    return Result<CallTruth>::Error(QStringLiteral("a call needs \"channel\" and \"dialed\""));
  }
  // The channel must be a whole number from 1 to 99. A value of 2.5 reads back as int 0, so the
  // comparison rejects it.
  if (channel.toDouble() != channel.toInt() || channel.toInt() < 1 || channel.toInt() > 99) {
    return Result<CallTruth>::Error(QStringLiteral("\"channel\" is no channel number"));
  }
  c.channel = o.value(QStringLiteral("channel")).toInt();
  // Optional fields take defaults when absent: an empty offHookAt and behaviour, zero rings and
  // line, and false for partySilent.
  c.offHookAt = o.value(QStringLiteral("offHookAt")).toString();
  c.dialed = o.value(QStringLiteral("dialed")).toString();
  c.behaviour = o.value(QStringLiteral("behaviour")).toString();
  c.scenarioLine = o.value(QStringLiteral("scenarioLine")).toInt();
  c.completedAtMs = ms("completedAtMs");
  c.ringsPlayed = o.value(QStringLiteral("ringsPlayed")).toInt();
  c.answeredAtMs = ms("answeredAtMs");
  c.partySilent = o.value(QStringLiteral("partySilent")).toBool();
  c.messageEndedAtMs = ms("messageEndedAtMs");
  for (const QJsonValue& k : o.value(QStringLiteral("keys")).toArray()) {
    const QString key = k.toObject().value(QStringLiteral("key")).toString();
    // A key entry without a "key" string reads as empty and fails here.
    if (key.size() != 1) return Result<CallTruth>::Error(QStringLiteral("a key is one character"));
    const auto at = time(k.toObject().value(QStringLiteral("atMs")), QStringLiteral("atMs"));
    // A missing or bad key time is stored as 0; a bad one still fails the call later through
    // `bad`.
    c.keys.push_back({key.at(0), at.value_or(0)});
  }
  c.flashAtMs = ms("flashAtMs");
  // transferredTo is set only when the key exists, so an empty target still round-trips.
  if (o.contains(QStringLiteral("transferredTo"))) {
    c.transferredTo = o.value(QStringLiteral("transferredTo")).toString();
  }
  c.hungUpAtMs = ms("hungUpAtMs");
  c.onHookAtMs = ms("onHookAtMs");
  // The range errors are reported only after every field has been read.
  if (!bad.isEmpty()) {
    return Result<CallTruth>::Error(QStringLiteral("\"%1\" is no time in milliseconds").arg(bad));
  }
  return c;
}

Result<std::vector<CallTruth>> readTruthFile(const QString& path) {
  using R = Result<std::vector<CallTruth>>;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return R::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
  std::vector<CallTruth> calls;
  int lineNumber = 0;
  while (!file.atEnd()) {
    // Lines are trimmed and blank ones skipped, but still counted, so reported numbers match the
    // file's lines.
    const QByteArray line = file.readLine().trimmed();
    ++lineNumber;
    if (line.isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // When the JSON is valid but not an object, such as an array, the error is "not an object";
    // otherwise it is the parser's message.
    Result<CallTruth> call = doc.isObject()
                                 ? CallTruth::fromJson(doc.object())
                                 : Result<CallTruth>::Error(error.error != QJsonParseError::NoError
                                                                ? error.errorString()
                                                                : QStringLiteral("not an object"));
    if (!call)
      return R::Error(QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(call.message()));
    calls.push_back(std::move(*call));
  }
  return calls;
}

Status TruthLog::open(const QString& path) {
  if (file_.isOpen()) file_.close();
  file_.setFileName(path);
  // Opening truncates, so a log reopened on the same path loses its earlier calls.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
    return Status::Error(QStringLiteral("%1: %2").arg(path, file_.errorString()));
  }
  return Status::Ok();
}

Status TruthLog::write(const CallTruth& call) {
  if (!file_.isOpen()) return Status::Error(QStringLiteral("the truth file is not open"));
  // Each call is one compact JSON line ending in a newline, the form readTruthFile() reads back.
  const QByteArray line = QJsonDocument(call.toJson()).toJson(QJsonDocument::Compact) + '\n';
  // A short write or a failed flush is reported with the file's name.
  if (file_.write(line) != line.size() || !file_.flush()) {
    return Status::Error(QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString()));
  }
  return Status::Ok();
}

}  // namespace doruzudo::sim
