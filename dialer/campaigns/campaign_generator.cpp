/*
 * Builds a dialing campaign from a text file of phone numbers. It checks the request, parses the
 * file, registers the campaign row and result table, then inserts the numbers. The inserts run
 * either in one transaction or in committed chunks of chunk_, with progress and cancel callbacks.
 * On success each selected channel receives the campaign name through assign_. In chunked mode a
 * failure or cancel deletes the rows already written through undo.
 */
#include "dialer/campaigns/campaign_generator.h"

#include <QFile>
#include <algorithm>

#include "dialer/campaigns/campaign_text.h"

namespace doruzudo {

namespace msg = campaign_messages;

namespace {

CampaignOutcome refused(const QString& message, const QString& name = {}) {
  CampaignOutcome outcome;
  outcome.kind = CampaignOutcome::Kind::Refused;
  outcome.message = message;
  outcome.name = name;
  return outcome;
}

CampaignOutcome failed(const QString& message, const QString& name) {
  CampaignOutcome outcome;
  outcome.kind = CampaignOutcome::Kind::Failed;
  outcome.message = message;
  outcome.name = name;
  return outcome;
}

// " N linhas ignoradas: ..." after the message, when lines were left out.
QString skippedText(const CampaignNumbers& loaded) {
  const qsizetype skipped = loaded.withoutDigits + loaded.tooLong;
  if (skipped == 0) return {};
  QStringList why;
  if (loaded.withoutDigits > 0) {
    why << QStringLiteral("%1 sem número").arg(loaded.withoutDigits);
  }
  if (loaded.tooLong > 0) {
    QStringList lines;
    for (qsizetype line : loaded.tooLongLines) lines << QString::number(line);
    if (loaded.tooLong > loaded.tooLongLines.size()) lines << QStringLiteral("...");
    why << QStringLiteral("%1 com mais de %2 dígitos (linha %3)")
               .arg(loaded.tooLong)
               .arg(kMaxNumberDigits)
               .arg(lines.join(QStringLiteral(", ")));
  }
  // The singular wording is used only when exactly one line was skipped.
  return QStringLiteral(" %1 %2: %3.")
      .arg(skipped)
      .arg(skipped == 1 ? QStringLiteral("linha ignorada") : QStringLiteral("linhas ignoradas"))
      .arg(why.join(QStringLiteral(", ")));
}

// A refusal found inside the transaction: rolls back, reported as a refusal.
const QString kRefusal = QStringLiteral("refused");

}  // namespace

// Checks run in order (file, name, channels) and the first failure wins; nullopt means the request
// can go on.
std::optional<CampaignOutcome> checkRequest(const CampaignRequest& request) {
  if (request.file.isEmpty()) return refused(msg::kNoFile);
  if (request.name.isEmpty()) return refused(msg::kNoName);
  const QString name = campaignName(request.name);
  if (std::none_of(request.channels.begin(), request.channels.end(), [](bool b) { return b; })) {
    return refused(msg::kNoChannel, name);
  }
  return std::nullopt;
}

CampaignOutcome CampaignGenerator::generate(const CampaignRequest& request, const QDate& today) {
  if (auto refusal = checkRequest(request)) return *refusal;
  const QString name = campaignName(request.name);
  QFile file(request.file);
  if (!file.open(QIODevice::ReadOnly)) {
    return failed(msg::kUnreadableFile + request.file + QStringLiteral(" (") + file.errorString() +
                      QLatin1Char(')'),
                  name);
  }
  const CampaignNumbers loaded = campaignNumbers(file.readAll());
  const QStringList& numbers = loaded.numbers;
  // Read errors appear only in file.error() after readAll, so the check comes after parsing.
  if (file.error() != QFileDevice::NoError) {
    return failed(msg::kUnreadableFile + request.file, name);
  }
  // The skipped-lines text tells the user why no number was left.
  if (numbers.isEmpty()) return refused(msg::kNoNumber + skippedText(loaded), name);
  // The name becomes a table name in createResultTable, so it must pass the table-name check
  // first.
  if (!CallDatabase::isValidTableName(name)) return refused(msg::kNameReserved, name);
  if (!database_)
    return failed(msg::kFailed + QStringLiteral("Sem conexão com o banco de dados."), name);

  CampaignOutcome outcome;
  outcome.name = name;
  // A positive chunk_ selects chunked writing; otherwise everything shares one transaction and any
  // failure discards it all.
  Status s = chunk_ > 0
                 ? writeInSteps(name, numbers, today, outcome)
                 : database_->inTransaction([&] { return write(name, numbers, today, outcome); });
  if (!s) {
    // A refusal, a cancel or a failure that says what it left has its message.
    if (!outcome.message.isEmpty()) return outcome;
    return failed(msg::kFailed + s.message(), name);
  }
  // assign_ takes channels counted from 1, while request.channels is indexed from 0.
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    if (request.channels[channel - 1] && assign_) assign_(channel, name);
  }
  outcome.kind = CampaignOutcome::Kind::Generated;
  outcome.message = msg::kDone + skippedText(loaded);
  outcome.numbers = numbers.size();
  outcome.withoutDigits = loaded.withoutDigits;
  outcome.tooLong = loaded.tooLong;
  return outcome;
}

Status CampaignGenerator::register_(const QString& name, const QDate& today,
                                    CampaignOutcome& outcome) {
  auto exists = database_->campaignExists(name);
  if (!exists) return exists.status();
  if (*exists) {
    outcome.kind = CampaignOutcome::Kind::Refused;
    outcome.message = msg::kNameTaken;
    // The marker error makes the caller stop; generate returns the outcome because its message is
    // set.
    return Status::Error(kRefusal);
  }
  auto id = database_->insertCampaign(name, today);
  if (!id) return id.status();
  outcome.id = *id;
  // The result table is created last, and its status is what this method returns.
  return database_->createResultTable(name);
}

Status CampaignGenerator::write(const QString& name, const QStringList& numbers, const QDate& today,
                                CampaignOutcome& outcome) {
  if (Status s = register_(name, today, outcome); !s) return s;
  const qsizetype total = numbers.size();
  auto progress = [&](qsizetype done) {
    if (progress_) progress_(done, total);
  };
  return database_->insertNumbers(numbers, name, outcome.id, progress);
}

Status CampaignGenerator::writeInSteps(const QString& name, const QStringList& numbers,
                                       const QDate& today, CampaignOutcome& outcome) {
  // Registration commits on its own before any chunk, so each later chunk can commit separately.
  Status s = database_->inTransaction([&] { return register_(name, today, outcome); });
  if (!s) return s;  // rolled back: nothing written
  const qsizetype total = numbers.size();
  qsizetype done = 0;
  while (done < total) {
    // mid stops at the end: 2500 numbers with chunk_ 1000 give 1000, 1000, then 500.
    const QStringList chunk = numbers.mid(done, chunk_);
    s = database_->inTransaction([&] { return database_->insertNumbers(chunk, name, outcome.id); });
    if (!s) break;
    done += chunk.size();
    if (progress_) progress_(done, total);
    // step_ is asked after each committed chunk; false cancels even after the last chunk, and the
    // written rows are then undone.
    if (step_ && !step_(done, total)) {
      outcome.kind = CampaignOutcome::Kind::Cancelled;
      outcome.message = msg::kCancelled;
      s = Status::Error(msg::kCancelled);
      break;
    }
  }
  if (s) return s;
  // If the undo also fails, the message names the campaign that was left behind.
  if (Status undone = undo(name, done); !undone) {
    outcome.kind = CampaignOutcome::Kind::Failed;
    outcome.message = msg::kFailed + s.message() + msg::kNotUndone + name + QStringLiteral(" (") +
                      undone.message() + QLatin1Char(')');
    return Status::Error(outcome.message);
  }
  return s;
}

Status CampaignGenerator::undo(const QString& name, qsizetype written) {
  for (qsizetype left = written; left > 0;) {
    // Each call removes at most chunk_ rows; a call that removes none ends the loop even if left
    // is still positive.
    auto removed = database_->deleteNumbers(name, static_cast<int>(chunk_));
    if (!removed) return removed.status();
    if (*removed == 0) break;
    left -= *removed;
    // Here step_ only reports progress, and its result is ignored. The max keeps the count at 0 if
    // more rows were removed than were counted.
    if (step_) step_(std::max<qsizetype>(left, 0), written);
  }
  return database_->removeCampaign(name);
}

}  // namespace doruzudo
