/*
 * Builds the campaign creation form and runs a campaign generation away from the main thread.
 * generate reads the form into a CampaignRequest and refuses it through checkRequest, or when no
 * database source is available. Otherwise it disables the button, opens a non-modal progress
 * dialog and starts a DatabaseWorker. The worker runs CampaignGenerator in kChunk steps, sends
 * progress back and writes its result into a shared outcome. finished closes the dialog,
 * re-enables the button and reports the result; on success it sets each checked channel's campaign
 * through its editor before generationEnded is emitted.
 */
#include "dialer/shell/ui/campaign_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "dialer/campaigns/campaign_text.h"

namespace doruzudo {
namespace {

namespace msg = campaign_messages;

// The name editor's key filter (edNomeCampanhaKeyPress), also for pasted
// text: letters in upper case, digits and spaces; anything else is dropped.
// The "_" that generation puts in place of a space stays when the name is
// typed on.
QString filteredName(const QString& text) {
  QString name;
  for (const QChar c : text) {
    const QChar kept = c == QLatin1Char('_') ? c : filterNameKey(c);
    // A null char or a backspace from the key filter means the key is dropped, so neither enters
    // the name.
    if (!kept.isNull() && kept != QLatin1Char('\b')) name += kept;
  }
  return name;
}

class CampaignNameValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    // The cursor becomes the length of the filtered text before it, so it stays after the same
    // kept character. Example: "ab-c" with pos 3 filters "ab-" to two characters, giving pos 2.
    pos = static_cast<int>(filteredName(input.left(pos)).size());
    input = filteredName(input);
    // Always Acceptable, because the input has already been rewritten to its filtered form.
    return Acceptable;
  }
};

}  // namespace

CampaignPanel::CampaignPanel(SettingsEditors& editors, Scheduler& scheduler,
                             std::function<QString()> databaseFile, OfficeDialogs dialogs,
                             QWidget* parent)
    : QWidget(parent),
      editors_(editors),
      scheduler_(scheduler),
      databaseFile_(std::move(databaseFile)),
      dialogs_(std::move(dialogs)) {
  setObjectName(QStringLiteral("CampaignPanel"));
  auto* group = new QGroupBox(QStringLiteral("Criar nova campanha"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(group);
  auto* layout = new QGridLayout(group);

  edTextFile_ =
      named(new QLineEdit, QStringLiteral("edTextFile"), QStringLiteral("Arquivo de números"));
  edTextFile_->setReadOnly(true);  // chosen in the file dialog only
  auto* browse = named(new QToolButton, QStringLiteral("edTextFileDialog"),
                       QStringLiteral("Selecionar arquivo de números"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, [this] { chooseFile(); });
  auto* fileLabel = new QLabel(QStringLiteral("Arquivo de números"));
  fileLabel->setBuddy(edTextFile_);
  layout->addWidget(fileLabel, 0, 0);
  layout->addWidget(edTextFile_, 0, 1);
  layout->addWidget(browse, 0, 2);

  edNomeCampanha_ =
      named(new QLineEdit, QStringLiteral("edNomeCampanha"), QStringLiteral("Nome da campanha"));
  edNomeCampanha_->setValidator(new CampaignNameValidator(edNomeCampanha_));
  auto* nameLabel = new QLabel(QStringLiteral("Nome da campanha"));
  nameLabel->setBuddy(edNomeCampanha_);
  layout->addWidget(nameLabel, 1, 0);
  layout->addWidget(edNomeCampanha_, 1, 1, 1, 2);

  auto* channels = new QGroupBox(QStringLiteral("Selecione os canais para a nova campanha"));
  auto* grid = new QGridLayout(channels);
  for (int n = 1; n <= kChannelCount; ++n) {
    const QString caption = QStringLiteral("Canal %1").arg(n);
    // Channel n goes to row (n−1)/4 and column (n−1)%4 of a four-column grid; channel 6 lands at
    // row 1, column 1.
    cbCampanha_[n - 1] =
        named(new QCheckBox(caption), QStringLiteral("cbCampanhaC%1").arg(n), caption);
    grid->addWidget(cbCampanha_[n - 1], (n - 1) / 4, (n - 1) % 4);
  }
  layout->addWidget(channels, 2, 0, 1, 3);

  Button25_ = named(new QPushButton(QStringLiteral("Gerar Campanha")), QStringLiteral("Button25"),
                    QStringLiteral("Gerar Campanha"));
  connect(Button25_, &QPushButton::clicked, this, [this] { generate(); });
  layout->addWidget(Button25_, 3, 0, 1, 3, Qt::AlignRight);
}

CampaignPanel::~CampaignPanel() = default;

void CampaignPanel::chooseFile() {
  // Without a file dialog callback, the button does nothing.
  if (!dialogs_.openFile) return;
  const QString file = dialogs_.openFile(QStringLiteral("Selecione o arquivo de números"),
                                         QStringLiteral("Arquivos de Audio(*.txt);;"
                                                        "Todos Arquivos (*)"));
  if (!file.isEmpty()) edTextFile_->setText(file);
}

void CampaignPanel::tell(const QString& text, const QString& detail) {
  if (dialogs_.message) dialogs_.message(text, detail);
}

void CampaignPanel::generate() {
  // A click while a worker is still running is ignored.
  if (generating()) return;
  CampaignRequest request{edTextFile_->text(), edNomeCampanha_->text(), {}};
  for (int n = 1; n <= kChannelCount; ++n)
    request.channels[n - 1] = cbCampanha_[n - 1]->isChecked();
  const auto refusal = checkRequest(request);
  // The field shows the normalised name even when the request is refused.
  if (!request.name.isEmpty()) edNomeCampanha_->setText(campaignName(request.name));
  if (refusal) {
    tell(refusal->message);
    return;
  }
  // An empty source means there is no connection, so the request is refused before any worker
  // starts.
  const QString file = databaseFile_ ? databaseFile_() : QString();
  if (file.isEmpty()) {
    tell(msg::kFailed + QStringLiteral("Sem conexão com o banco de dados."));
    return;
  }

  Button25_->setEnabled(false);
  // A range of 0..0 shows a busy indicator until the first step sets the maximum.
  progress_ = new QProgressDialog(
      QStringLiteral("Gerando a campanha %1...").arg(campaignName(request.name)),
      QStringLiteral("Cancelar"), 0, 0, this);
  progress_->setObjectName(QStringLiteral("CampaignProgress"));
  progress_->setAccessibleName(QStringLiteral("Gerando a campanha"));
  progress_->setWindowTitle(QStringLiteral("Criar nova campanha"));
  progress_->setWindowModality(Qt::NonModal);  // the window, and the lines, go on
  // The dialog appears only after 300 ms. With autoClose and autoReset off, reaching the maximum
  // neither hides nor resets it; finished hides it.
  progress_->setMinimumDuration(300);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);

  // The job and the finished callback share this outcome, and their lambda copies keep it alive.
  auto outcome = std::make_shared<CampaignOutcome>();
  const QDate today = scheduler_.today();
  worker_.reset();  // the previous generation ended
  worker_ = std::make_unique<DatabaseWorker>(
      file,
      [request, today, outcome](DatabaseWorker::Context& context) {
        CampaignGenerator generator(&context.database(), nullptr);
        // Every kChunk numbers, the generator reports done and total through the worker's context
        // and gets back the context's answer.
        generator.setSteps(kChunk, [&context](qsizetype done, qsizetype total) {
          return context.step(done, total);
        });
        *outcome = generator.generate(request, today);
      },
      [this](qsizetype done, qsizetype total) {
        // The maximum is set before the value, so the value falls within the new range.
        progress_->setMaximum(static_cast<int>(total));
        progress_->setValue(static_cast<int>(done));
      },
      [this, request, outcome](const Status& opened) { finished(opened, request, *outcome); });
  // Cancel only asks the worker to stop; the dialog stays, with a new label, until finished hides
  // it.
  connect(progress_, &QProgressDialog::canceled, this, [this] {
    if (worker_) worker_->cancel();
    progress_->setLabelText(QStringLiteral("Cancelando..."));
  });
}

void CampaignPanel::finished(const Status& opened, const CampaignRequest& request,
                             const CampaignOutcome& outcome) {
  progress_->hide();  // now: a message box's own event loop would keep it drawn
  progress_->deleteLater();
  // Clearing the pointer makes progressDialog() return null once no generation is shown.
  progress_ = nullptr;
  Button25_->setEnabled(true);
  // A failed connection is checked first, then a failed generation; only a success assigns
  // channels.
  if (!opened) {
    tell(msg::kFailed + QStringLiteral("Sem conexão com o banco de dados."), opened.message());
  } else if (!outcome.ok()) {
    tell(outcome.message);
  } else {
    for (int n = 1; n <= kChannelCount; ++n) {
      if (!request.channels[n - 1]) continue;
      // Each checked channel's editor change runs inside guarded under its edNomeCampanhaC<n>
      // name, and then the page is told through campaignAssigned.
      guarded(dialogs_, QStringLiteral("edNomeCampanhaC%1").arg(n),
              [&] { editors_.edNomeCampanhaChange(n, outcome.name); });
      Q_EMIT campaignAssigned(n, outcome.name);
    }
    tell(outcome.message,
         QStringLiteral("Campanha %1: %2 números.").arg(outcome.name).arg(outcome.numbers));
  }
  // Emitted on every path, after the message.
  Q_EMIT generationEnded();
}

}  // namespace doruzudo
