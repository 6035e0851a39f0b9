// TMainForm: the recordings browser's window. The page "Player" searches
// registro in eight ways, filters by heard state, shows the result in the grid
// DBGrid2 (a RecordingTableModel), stores a comment on the current recording,
// exports the list and plays a recording (TPlay2Form) on a double click; the
// page "Configurações" edits the recordings and database folders.
//
// A thin layer: searches, pages, comments and heard marks go to the
// RecordingTableModel and the CallDatabase of the PlayerSession; questions
// and messages to PlayerDialogs. The handlers bear the names of the controls
// and events they serve.
//
// A comment edit is pending from the first change of mComent until it is
// stored or dropped; it belongs to the recording that was current when it
// began. Leaving the memo for another control of the window, changing the
// current row, any of the buttons and closing the window first settle it
// with the question "salvar ou cancelar".
//
// Threads: main thread only.
#pragma once

#include <QMainWindow>
#include <optional>

#include "common/scheduler.h"
#include "player/media_player.h"
#include "player/player_dialogs.h"
#include "player/player_session.h"
#include "player/recording_table_model.h"
#include "player/waveform_decoder.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace doruzudo {

class FolderEdit;
class UpperCaseEdit;
class UpperCaseMemo;

// What the browser works with.
struct PlayerServices {
  PlayerSession* session = nullptr;
  Scheduler* scheduler = nullptr;  // today's date
  PlayerDialogs* dialogs = nullptr;
  MediaPlayerFactory makePlayer;
  WaveformDecoderFactory makeDecoder;
};

class TMainForm final : public QMainWindow {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("Quorix Doruzudo - PLAYER");
  static inline const QString kNoConnection =
      QStringLiteral("Não foi possível se conectar ao banco de dados.");
  static inline const QString kNoRecordSelected = QStringLiteral("Nenhum registro foi selecionado");
  static inline const QString kNoFileSelected =
      QStringLiteral("Nenhum arquivo foi selecionado, por favor selecione um aquivo.");
  static inline const QString kFileNotFound =
      QStringLiteral("O Arquivo abaixo não pode ser localizado.\n");
  static inline const QString kUnsavedComment =
      QStringLiteral("Os dados do comentário não foram salvos.\nDeseja salvar ou cancelar?");

  explicit TMainForm(PlayerServices services, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The start: folders from the settings, today's recordings with the last
  // one current, or the message and the page "Configurações".
  void FormCreate();

  // The handlers (public so that tests and the benchmark drive them).
  void cbSelcRelatChange(int index);
  void Button1Click();  // Pesquisa
  void Button5Click();  // Atualizar
  void Button4Click();  // Grava Comentários
  void Button2Click();  // Exportar
  void BitBtn1Click();  // Conectar
  void DBGrid2DblClick();
  void edPathGravaChange(const QString& text);
  void PathBdChange(const QString& text);

  RecordingTableModel& model() { return model_; }
  // The current row of the grid, or -1.
  int currentRow() const;
  void setCurrentRow(int row);
  bool commentPending() const { return pendingId_.has_value(); }

 Q_SIGNALS:
  // A search has shown its first screen of rows (before the row count).
  void firstScreenShown();
  // A search, reload or start has its whole result and row count.
  void resultShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildPlayerPage(QWidget* page);
  void buildSettingsPage(QWidget* page);
  void connectSignals();

  HeardFilter heardFilter() const;
  // Runs `search` in the grid; the last row is made current when `goLast`,
  // else the first.
  bool showSearch(const RecordingSearch& search, bool goLast);
  RecordingSearch todaysRange() const;
  void updateRowCount();
  void inform(const QString& text);

  // The comment memo.
  void currentRowChanged();
  void loadComment();
  void mComentChange();
  void mComentExit(QWidget* to);
  void askLater();
  // Settles a pending comment edit: asks, then stores or drops it.
  void settleComment();
  void saveComment();
  void dropComment();

  PlayerServices services_;
  RecordingTableModel model_;
  std::optional<int64_t> pendingId_;  // the recording a pending comment belongs to
  bool loadingComment_ = false;
  bool askAfterRelease_ = false;

  QTabWidget* pages_ = nullptr;
  QWidget* tsPlayer_ = nullptr;
  QWidget* tsConfiguracoes_ = nullptr;
  QComboBox* cbSelcRelat_ = nullptr;
  QCheckBox* cbTdLigacoes_ = nullptr;
  QCheckBox* cbEntrada_ = nullptr;
  QCheckBox* cbSaida_ = nullptr;
  QGroupBox* gbData_ = nullptr;
  QDateEdit* Data_ = nullptr;
  QDateEdit* Data1_ = nullptr;
  QGroupBox* gbHora_ = nullptr;
  QLineEdit* Hora_ = nullptr;
  QLineEdit* Hora1_ = nullptr;
  QGroupBox* gbTel_ = nullptr;
  QLabel* lbVariavel_ = nullptr;
  UpperCaseEdit* edVariavel_ = nullptr;
  QPushButton* Button1_ = nullptr;
  QPushButton* Button5_ = nullptr;
  QLabel* lbGrava_ = nullptr;
  QTableView* DBGrid2_ = nullptr;
  UpperCaseMemo* mComent_ = nullptr;
  QPushButton* Button4_ = nullptr;
  QPushButton* Button2_ = nullptr;
  FolderEdit* edPathGrava_ = nullptr;
  FolderEdit* PathBd_ = nullptr;
  QPushButton* BitBtn1_ = nullptr;
};

}  // namespace doruzudo
