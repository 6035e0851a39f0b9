// CampaignPanel: "Criar nova campanha", the campaign creation panel of the
// page "Configurações": the number file, the campaign name, the channels
// that take the new campaign and "Gerar Campanha".
//
// The generation runs on a DatabaseWorker (its own thread and database
// connection) in chunks, with a progress dialog that can cancel it, so the
// lines keep dialing meanwhile. When it succeeds, each chosen channel gets
// the name through its campaign editor's change handler (CampanhaC<n> and
// the in-memory settings), so a running channel takes the new campaign at
// its next dialing step.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "common/channel_settings.h"
#include "common/scheduler.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/campaigns/database_worker.h"
#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/office_message.h"

class QCheckBox;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace doruzudo {

class CampaignPanel final : public QWidget {
  Q_OBJECT

 public:
  // Numbers per transaction of a generation.
  static constexpr qsizetype kChunk = 2000;

  // `databaseFile` gives the source of the dialer's open connection (its
  // file or server, CallDatabase::source()), or an empty text while it has none.
  CampaignPanel(SettingsEditors& editors, Scheduler& scheduler,
                std::function<QString()> databaseFile, OfficeDialogs dialogs,
                QWidget* parent = nullptr);
  ~CampaignPanel() override;

  // Button25Click.
  void generate();
  bool generating() const { return worker_ && !worker_->done(); }
  QProgressDialog* progressDialog() const { return progress_; }

 Q_SIGNALS:
  // Channel n's campaign editor got `name` (the page shows it).
  void campaignAssigned(int channel, const QString& name);
  // A generation ended, whatever its outcome (after its message).
  void generationEnded();

 private:
  void chooseFile();
  void finished(const Status& opened, const CampaignRequest& request,
                const CampaignOutcome& outcome);
  void tell(const QString& text, const QString& detail = {});

  SettingsEditors& editors_;
  Scheduler& scheduler_;
  std::function<QString()> databaseFile_;
  OfficeDialogs dialogs_;
  QLineEdit* edTextFile_ = nullptr;
  QLineEdit* edNomeCampanha_ = nullptr;
  std::array<QCheckBox*, kChannelCount> cbCampanha_{};
  QPushButton* Button25_ = nullptr;
  QProgressDialog* progress_ = nullptr;
  std::unique_ptr<DatabaseWorker> worker_;
};

}  // namespace doruzudo
