/*
 * Runs the eight dialer channels and keeps what they share: the pause flag, mail notices, claims
 * on numbers, and option answers that could not be stored. The constructor checks the environment,
 * builds the channels and creates the tPosse timer. start() and Button27Click() start that timer
 * and every channel. The channels then call back into sendMail, campaignFinished, keepOption and
 * claimAt. tPosse renews the leases of the numbers being dialed every kClaimRenewMs.
 */
#include "dialer/engine/engine.h"

#include <stdexcept>

#include "common/mail_port.h"
#include "common/process_env.h"

namespace doruzudo {

Engine::Engine(EngineEnvironment env) : env_(std::move(env)) {
  // Only these pointers are checked; the database, mail, recorder, settings store and voices may
  // be missing.
  if (!env_.scheduler || !env_.line || !env_.log || !env_.view || !env_.channels || !env_.general) {
    throw std::invalid_argument("Engine: incomplete environment");
  }
  for (ChannelAudio* audio : env_.audio) {
    if (!audio) throw std::invalid_argument("Engine: a channel without audio");
  }
  // Channel n sits at index n - 1, which is why channel() subtracts one.
  for (int n = 1; n <= kChannelCount; ++n) {
    channels_.at(n - 1) = std::make_unique<Channel>(n, env_, *this);
  }
  claimOwner_ = env_.ClaimOwner.isEmpty() ? processIdentity() : env_.ClaimOwner;
  tPosse_ = env_.scheduler->createTimer(QStringLiteral("tPosse"), kClaimRenewMs,
                                        [this] { tPosseTimer(); });
  // Mail callbacks hold only weak copies of this pointer, so a notice that finishes after the
  // engine is gone finds it expired.
  self_ = std::make_shared<Engine*>(this);
}

Engine::~Engine() {
  // A pending retry captures this, so it must not fire once the engine is destroyed.
  if (optionRetry_) env_.scheduler->cancel(optionRetry_);
}

void Engine::start() {
  tPosse_->start();
  for (auto& channel : channels_) channel->startDialing();
}

void Engine::shutdown() {
  tPosse_->stop();
  for (auto& channel : channels_) channel->shutdown();
}

void Engine::ringsEdited(int number, int rings) {
  ChannelState& state = channel(number).state();
  // Only a ringing channel takes the new count; the others keep theirs.
  if (state.Status == status::kRinging) state.RingCount = rings;
}

void Engine::Button27Click() {
  paused_ = false;
  tPosse_->start();
  // Clearing the set lets each campaign's end be reported again after a restart.
  endNoticeSent_.clear();
  for (auto& channel : channels_) channel->startDialing();
  if (env_.general->Sendmail && env_.general->CampanhaInicioManual) {
    mailReason_ = MailPort::kStarted;
    channel(1).requestMail(mailReason_);
  }
}

void Engine::BitBtn2Click() {
  paused_ = true;
  if (env_.general->Sendmail && env_.general->CampanhaPausaManual) {
    mailReason_ = MailPort::kPaused;
    channel(1).requestMail(mailReason_);
  }
}

bool Engine::allStopped() const {
  for (const auto& channel : channels_) {
    if (!channel->stopped()) return false;
  }
  return true;
}

void Engine::sendMail(int kind, const QString& campaign) {
  if (!env_.mail) return;
  mailBusy_ = true;
  std::weak_ptr<Engine*> self = self_;
  const int started = env_.mail->EnviaEmail(kind, campaign, [self] {
    if (auto engine = self.lock()) (*engine)->mailBusy_ = false;
  });
  // A return of 0 clears MailBusy at once, because no send was started whose completion would
  // clear it.
  if (started == 0) mailBusy_ = false;
}

std::vector<int64_t> Engine::numbersInCall(const QString& campaign) const {
  std::vector<int64_t> codes;
  for (const auto& channel : channels_) {
    if (channel->inCall() && channel->state().RowCode != 0 &&
        channel->settings().Campanha == campaign) {
      codes.push_back(channel->state().RowCode);
    }
  }
  return codes;
}

void Engine::keepOption(const QString& campaign, int64_t codigo, const QString& answer) {
  keptOptions_.push_back({campaign, codigo, answer});
  // Only one retry is pending at a time; later answers just join the queue it will drain.
  if (optionRetry_ == 0) {
    optionRetry_ = env_.scheduler->callLater(kKeptRetryMs, [this] { retryKeptOptions(); });
  }
}

// Stores the kept answers in order; what still fails waits for the next try.
void Engine::retryKeptOptions() {
  // Zeroing first marks that no retry is pending, so the rescheduling below happens only if
  // answers still fail.
  optionRetry_ = 0;
  CallDatabase* db = env_.db();
  std::vector<KeptOption> failed;
  for (const KeptOption& kept : keptOptions_) {
    if (!db || !db->setOption(kept.campaign, kept.codigo, kept.answer).ok()) {
      failed.push_back(kept);
    }
  }
  keptOptions_ = std::move(failed);
  if (!keptOptions_.empty()) {
    optionRetry_ = env_.scheduler->callLater(kKeptRetryMs, [this] { retryKeptOptions(); });
  }
}

NumberClaim Engine::claimAt(const QDateTime& now) const {
  // With a lease of 120000 ms renewed every 30000 ms, a call in progress gets four renewals per
  // lease, so a single missed renewal leaves the claim standing.
  return {claimOwner_, now.addMSecs(kClaimLeaseMs), now};
}

// A lease that cannot be renewed now (no database) is tried again at the
// next firing, well before it runs out.
void Engine::tPosseTimer() {
  std::vector<int64_t> codes;
  for (const auto& channel : channels_) {
    if (channel->inCall() && channel->state().RowCode != 0) {
      codes.push_back(channel->state().RowCode);
    }
  }
  CallDatabase* db = env_.db();
  // When nothing is in a call, or no database is connected, no renewal is attempted.
  if (codes.empty() || !db) return;
  const QDateTime now = env_.scheduler->now();
  (void)db->renewClaims(claimOwner_, codes, now.addMSecs(kClaimLeaseMs), now);
}

void Engine::campaignFinished(Channel& channel) {
  const GeneralSettings& general = *env_.general;
  const QString campaign = channel.settings().Campanha;
  if (!general.Sendmail || !general.FimCampanha || campaign.trimmed().isEmpty()) return;
  // insert() returns false for a campaign already reported, so a second channel dialing it sends
  // nothing.
  if (!endNoticeSent_.insert(campaign).second) return;
  channel.requestMail(MailPort::kCampaignEnded);
}

}  // namespace doruzudo
