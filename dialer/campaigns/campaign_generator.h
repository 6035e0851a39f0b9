// Campaign generation ("Gerar Campanha"): from a file of numbers, a name and
// the chosen channels, registers the campaign, creates its result table and
// loads its numbers, then hands the name to each chosen channel.
//
// Lines without a digit and numbers of more than kMaxNumberDigits digits are
// left out, and the message says how many and why; a file with no number
// left is refused. The campaign row, the result table and every number are
// written in one transaction: a refusal or a failure writes nothing and leaves the name
// free. A name once generated is refused for ever, as are names that cannot
// be a table (the fixed tables telefones, campanhas, registro).
//
// In steps (setSteps), for a generation beside a running dialer: the campaign
// row and its result table are written first, then the numbers a chunk per
// transaction, so that the dialer's own writes get their turn between two
// chunks; a failure or a cancel then removes what was written, and the name
// is taken only while the generation runs.
//
// Threads: the thread of the database connection it is given.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/call_database.h"
#include "common/channel_settings.h"

namespace doruzudo {

namespace campaign_messages {
inline const QString kNoFile = QStringLiteral("Selecione um arquivo de texto a lista de números.");
inline const QString kNoName = QStringLiteral("O nome da campanha não pode estar em branco.");
inline const QString kNoChannel =
    QStringLiteral("Selecione os canais para utilizar nesta campanha.");
inline const QString kNameTaken =
    QStringLiteral("Já existe uma campanha com este nome, altere o nome da campanha.");
inline const QString kNameReserved =
    QStringLiteral("Este nome não pode ser usado para uma campanha, altere o nome da campanha.");
inline const QString kUnreadableFile =
    QStringLiteral("Não foi possível ler o arquivo de números: ");
inline const QString kFailed =
    QStringLiteral("Não foi possível gerar a campanha; nada foi gravado. ");
inline const QString kDone = QStringLiteral("Nova campanha gerada com sucesso.");
inline const QString kNoNumber =
    QStringLiteral("O arquivo não tem nenhum número válido; nenhuma campanha foi gerada.");
inline const QString kCancelled =
    QStringLiteral("A geração da campanha foi cancelada; nada foi gravado.");
inline const QString kNotUndone =
    QStringLiteral(" O que foi gravado não pôde ser removido; a campanha ficou incompleta: ");
}  // namespace campaign_messages

struct CampaignRequest {
  QString file;                                // edTextFile
  QString name;                                // edNomeCampanha, as the editor holds it
  std::array<bool, kChannelCount> channels{};  // cbCampanhaC1..C8
};

struct CampaignOutcome {
  enum class Kind { Generated, Refused, Failed, Cancelled };
  Kind kind = Kind::Failed;
  QString message;  // the message box text
  QString name;     // the final name (spaces replaced), once known
  int64_t id = 0;   // código of the campaign row when generated
  qsizetype numbers = 0;
  qsizetype withoutDigits = 0;  // lines left out: no digit
  qsizetype tooLong = 0;        // lines left out: over kMaxNumberDigits digits
  bool ok() const { return kind == Kind::Generated; }
};

// Steps 1 to 4 of the generation, which need neither the file's content nor
// the database: the refusal for a request without file, name or channel, or
// nullopt. The name of a refusal is the final name once known.
std::optional<CampaignOutcome> checkRequest(const CampaignRequest& request);

class CampaignGenerator {
 public:
  // Sets channel `channel` (1 to 8) to campaign `name`: the caller's editor
  // change handler (CampanhaC<n> and the in-memory settings).
  using AssignChannel = std::function<void(int channel, const QString& name)>;
  // Numbers loaded so far, of `total`; called every few thousand numbers.
  using Progress = std::function<void(qsizetype done, qsizetype total)>;

  // `database` may be null (no connection): generation then fails.
  CampaignGenerator(CallDatabase* database, AssignChannel assign, Progress progress = {})
      : database_(database), assign_(std::move(assign)), progress_(std::move(progress)) {}

  // Between two chunks of the stepped mode: the numbers written so far of
  // `total` (a removal after a failure counts down); false cancels.
  using Step = std::function<bool(qsizetype done, qsizetype total)>;

  // Writes in transactions of `chunk` numbers, calling `step` after each.
  void setSteps(qsizetype chunk, Step step) {
    chunk_ = chunk;
    step_ = std::move(step);
  }

  // Button25Click. `today` is the campaign's date.
  CampaignOutcome generate(const CampaignRequest& request, const QDate& today);

 private:
  Status write(const QString& name, const QStringList& numbers, const QDate& today,
               CampaignOutcome& outcome);
  Status register_(const QString& name, const QDate& today, CampaignOutcome& outcome);
  Status writeInSteps(const QString& name, const QStringList& numbers, const QDate& today,
                      CampaignOutcome& outcome);
  Status undo(const QString& name, qsizetype written);

  CallDatabase* database_;
  AssignChannel assign_;
  Progress progress_;
  qsizetype chunk_ = 0;  // 0: one transaction
  Step step_;
};

}  // namespace doruzudo
