/*
 * Turns engine notices and the page's test message into deliveries. EnviaEmail and sendTest each
 * build a Delivery through prepare, attach a beforeRetry and a finished callback, and hand it to
 * attempt. attempt submits the envelope to the worker; in the outcome callback it either ends the
 * delivery through finished, or runs beforeRetry and tries once more. A plain account gets at most
 * two tries, a secure one a single try. The Delivery is shared by the callbacks, so it lives until
 * its last outcome arrives, and every outcome overwrites lastFailure_.
 */
#include "dialer/campaigns/mail_sender.h"

#include <QRandomGenerator>

namespace doruzudo {

// One message on its way, with what to do between and after the tries.
struct MailSender::Delivery {
  MailAccount account;
  MailEnvelope envelope;
  std::function<void(Delivery&)> beforeRetry;  // plain account, after the first failure
  std::function<void(const Status&)> finished;
};

MailSender::MailSender(SettingsStore& store, EventLog& log, Scheduler& scheduler)
    : MailSender(store, log, scheduler, makeCurlMailTransport()) {}

MailSender::MailSender(SettingsStore& store, EventLog& log, Scheduler& scheduler,
                       std::unique_ptr<MailTransport> transport)
    : store_(store),
      log_(log),
      scheduler_(scheduler),
      transport_(std::move(transport)),
      worker_(*transport_) {}

MailSender::~MailSender() = default;

int MailSender::EnviaEmail(int kind, const QString& campaign, std::function<void()> done) {
  // Kinds outside kCampaignEnded..kStarted, and an end-of-campaign notice with FimCampanha off,
  // return 0 without logging or calling done. Every other path returns 1 and calls done later.
  if (kind < kCampaignEnded || kind > kStarted) return 0;
  if (kind == kCampaignEnded && !readMailOption(store_, QStringLiteral("FimCampanha"))) return 0;
  const auto settings = readMailSettings(store_);
  // The notice is built even when the settings fail, with an empty recipient text, so its log line
  // is always the first one written.
  const auto notice =
      buildNotice(kind, campaign, settings ? settings->sendTo : QString(), scheduler_.now());
  log_.AddMsg(notice->logLine);
  if (!settings) {
    lastFailure_ = settings.message();
    log_.AddMsg(mail_texts::kSendError);
    // The failure still goes through the worker, so done runs later from the event loop, as on the
    // sending path, and never inside this call.
    worker_.post(settings.status(), [done](const Status&) {
      if (done) done();
    });
    return 1;
  }
  auto delivery = prepare(*settings, notice->message);
  // Runs only between the first and second try of a plain account. It logs the failure, takes a
  // freshly read ServerSMTP when one can be read (otherwise the old host stays), and then logs the
  // resend.
  delivery->beforeRetry = [this](Delivery& d) {
    log_.AddMsg(mail_texts::kSendError);
    if (const auto host = readMailServer(store_)) d.account.host = *host;
    log_.AddMsg(mail_texts::kResending);
  };
  const bool secure = settings->account.secure;
  // secure is captured by value because finishNotice picks the success line by it.
  delivery->finished = [this, secure, done](const Status& outcome) {
    finishNotice(outcome, secure, done);
  };
  attempt(std::move(delivery), 1);
  return 1;
}

void MailSender::finishNotice(const Status& outcome, bool secure,
                              const std::function<void()>& done) {
  // A secure send that worked is not logged; every failure is, and a
  // refusal to send the password unencrypted says so.
  if (!outcome.ok()) log_.AddMsg(mail_texts::kSendError);
  if (!outcome.ok() && outcome.message() == mail_texts::kNoTls) log_.AddMsg(mail_texts::kNoTls);
  if (outcome.ok() && !secure) log_.AddMsg(mail_texts::kSent);
  if (done) done();
}

void MailSender::sendTest(const MailSettings& settings,
                          std::function<void(const MailTestOutcome&)> done) {
  auto delivery = prepare(settings, buildTestMessage(settings.sendTo));
  auto result = std::make_shared<MailTestOutcome>();
  delivery->beforeRetry = [result](Delivery&) { result->messages << mail_texts::kTestFirstError; };
  delivery->finished = [result, done = std::move(done)](const Status& outcome) {
    result->sent = outcome.ok();
    result->reason = outcome.message();
    result->messages << (outcome.ok() ? mail_texts::kTestSent : mail_texts::kTestError);
    if (done) done(*result);
  };
  attempt(std::move(delivery), 1);
}

std::shared_ptr<MailSender::Delivery> MailSender::prepare(const MailSettings& settings,
                                                          const MailMessage& message) {
  auto d = std::make_shared<Delivery>();
  d->account = settings.account;
  const QDateTime now = scheduler_.now();
  const QByteArray id =
      makeMessageId(now, QRandomGenerator::system()->generate64(), message.fromAddress);
  d->envelope = {message.fromAddress, message.to, renderMessage(message, now, id)};
  return d;
}

void MailSender::attempt(std::shared_ptr<Delivery> delivery, int number) {
  auto next = [this, delivery, number](const Status& outcome) {
    lastFailure_ = outcome.message();
    // Ends on success, on a secure account, or after the second try. For example, a plain account
    // failing twice ends at number 2, and a secure one at number 1.
    if (outcome.ok() || delivery->account.secure || number == 2) {
      delivery->finished(outcome);
      return;
    }
    delivery->beforeRetry(*delivery);
    attempt(delivery, 2);
  };
  // An envelope with no recipients never reaches the transport. The error still goes through next,
  // so a plain account retries it once before finishing.
  if (delivery->envelope.to.isEmpty()) {
    worker_.post(Status::Error(QStringLiteral("SendTo holds no e-mail address")), std::move(next));
    return;
  }
  worker_.submit(delivery->account, delivery->envelope, std::move(next));
}

}  // namespace doruzudo
