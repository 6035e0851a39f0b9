/*
 * Client side of doruzudo-admin's dialer command. It maps each DialerRequest to a request word,
 * talks to the dialer through talkToDialer, and either prints each reply line as it arrives
 * (follow) or gathers the whole reply. A gathered reply is printed as it is, or, for Status,
 * parsed as JSON and rendered as a table by dialerStatusText.
 */
#include "dialer/shell/dialer_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <map>

#include "dialer/shell/control_socket.h"

namespace doruzudo {

namespace {

// Passed on to poll, where -1 waits without limit, since a followed log has no end.
constexpr int kFollowForEver = -1;
constexpr int kAnswerMs = 10000;  // the longest wait for each piece of an answer

}  // namespace

QString dialerStatusText(const QJsonObject& status) {
  QString text;
  // A missing field reads as false, so a status without "started" shows as not started.
  if (!status.value(QStringLiteral("started")).toBool()) {
    text += QStringLiteral("Dialing: the lines are not started yet%1\n")
                .arg(status.value(QStringLiteral("paused")).toBool() ? QStringLiteral(" (paused)")
                                                                     : QString());
  } else {
    text += status.value(QStringLiteral("paused")).toBool() ? QStringLiteral("Dialing: paused\n")
                                                            : QStringLiteral("Dialing: running\n");
  }
  const auto row = [](const QString& channel, const QString& word, const QString& label,
                      const QString& campaign, const QString& number, const QString& calls) {
    // Channel is right-aligned in 7 characters ("      1") and calls in 5. The middle columns are
    // padded to 12, 12, 14 and 16 but not cut, so a longer value pushes the later columns right.
    return QStringLiteral("%1  %2  %3  %4  %5  %6\n")
        .arg(channel, 7)
        .arg(word.leftJustified(12), label.leftJustified(12), campaign.leftJustified(14),
             number.leftJustified(16))
        .arg(calls, 5);
  };
  text += row(QStringLiteral("channel"), QStringLiteral("status"), QStringLiteral("label"),
              QStringLiteral("campaign"), QStringLiteral("number"), QStringLiteral("calls"));
  for (const QJsonValue& v : status.value(QStringLiteral("channels")).toArray()) {
    const QJsonObject c = v.toObject();
    // An empty campaign or number prints as "-", so that every column stays filled.
    const QString campaign = c.value(QStringLiteral("campaign")).toString();
    text += row(QString::number(c.value(QStringLiteral("channel")).toInt()),
                c.value(QStringLiteral("status")).toString(),
                c.value(QStringLiteral("label")).toString(),
                campaign.isEmpty() ? QStringLiteral("-") : campaign,
                c.value(QStringLiteral("number")).toString().isEmpty()
                    ? QStringLiteral("-")
                    : c.value(QStringLiteral("number")).toString(),
                QString::number(c.value(QStringLiteral("calls")).toInt()));
  }
  return text;
}

int dialerCommand(DialerRequest request, const std::function<void(const QString&)>& out,
                  const std::function<void(const QString&)>& err, const QString& socketPath) {
  // Status and StatusJson send the same word; they differ only in how the reply is printed.
  static const std::map<DialerRequest, QByteArray> kRequests = {
      {DialerRequest::Start, "start"},   {DialerRequest::Pause, "pause"},
      {DialerRequest::Status, "status"}, {DialerRequest::StatusJson, "status"},
      {DialerRequest::Log, "log"},       {DialerRequest::FollowLog, "log follow"}};
  const bool follow = request == DialerRequest::FollowLog;
  QByteArray reply;
  const Status talked = talkToDialer(
      socketPath, kRequests.at(request),
      [&](const QByteArray& line) {
        // A followed log prints each line at once, because the reply only ends when the dialer
        // closes; other requests gather the reply for printing afterwards.
        if (follow) {
          out(QString::fromUtf8(line) + QLatin1Char('\n'));
        } else {
          reply += line + '\n';
        }
        return true;
      },
      follow ? kFollowForEver : kAnswerMs);
  if (!talked) {
    err(QStringLiteral("doruzudo-admin dialer: %1\n").arg(talked.message()));
    return 1;
  }
  // Only Status is parsed; StatusJson falls to the branch below and prints the dialer's compact
  // JSON unchanged.
  if (request == DialerRequest::Status) {
    const QJsonDocument doc = QJsonDocument::fromJson(reply);
    if (!doc.isObject()) {
      err(QStringLiteral("doruzudo-admin dialer: the dialer's status is not readable\n"));
      return 1;
    }
    out(dialerStatusText(doc.object()));
  } else if (!follow) {
    out(QString::fromUtf8(reply));
  }
  return 0;
}

}  // namespace doruzudo
