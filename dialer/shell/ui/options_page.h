// OptionsPage: the page "Opções", the settings of the whole installation:
// the database and recordings folders, the company lines of the window's
// header, the start-up options, the four transfer-block windows, the
// recording format, the speech voice and outputs, and the hot key.
//
// A thin view over SettingsEditors: it shows the model's contents and hands
// every change the user makes to the model's handler, which stores it (and
// applies it where the program applies it at once). Contents set by the
// program run no handler.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "dialer/line/speech/espeak_voice_choice.h"
#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/office_message.h"

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QRadioButton;

namespace doruzudo {

// The voices and outputs of the speech group.
struct OptionsSpeech {
  std::vector<VoiceEntry> voices;  // cbVoices, in their order (pt-br first)
  // The voice chosen for every channel and the test voice; may throw
  // SettingsError (the default-voice write).
  std::function<void(const VoiceEntry& voice)> chooseVoice;
  QStringList outputs;  // the PC's audio outputs (cbAudio, cbAudio2)
  // The test voice's output; an empty name is the system's default output.
  std::function<void(const QString& device)> chooseTestOutput;
};

class OptionsPage final : public QWidget {
  Q_OBJECT

 public:
  OptionsPage(SettingsEditors& editors, OfficeDialogs dialogs, OptionsSpeech speech,
              QWidget* parent = nullptr);

  // Shows the model's contents again (after the start-up filled it).
  void refresh();

  // The time-editor text as stored: blanks as spaces ("  :  " when empty).
  static QString maskedTime(const QLineEdit& editor);

 protected:
  void showEvent(QShowEvent* event) override;

 Q_SIGNALS:
  // A company line was stored: the window's header reads it again.
  void companyChanged();

 private:
  QWidget* foldersGroup();
  QWidget* companyGroup();
  QWidget* startGroup();
  QWidget* transferGroup();
  QWidget* recordingGroup();
  QWidget* speechGroup();
  QWidget* hotKeyGroup();
  QWidget* folderEditor(QLineEdit*& editor, const QString& name, const QString& caption,
                        const QString& dialogTitle,
                        void (SettingsEditors::*handler)(const QString&),
                        QString GeneralEditors::*shown);
  QLineEdit* companyEditor(const QString& name, const QString& caption,
                           void (SettingsEditors::*handler)(const QString&),
                           QString GeneralEditors::*shown);
  void commitFolder(QLineEdit* editor, void (SettingsEditors::*handler)(const QString&),
                    QString GeneralEditors::*shown, const QString& folder);
  void recordingChanged(bool refused);
  void hotKeyEdited();

  SettingsEditors& editors_;
  OfficeDialogs dialogs_;
  OptionsSpeech speech_;
  QLineEdit* edPathBD_ = nullptr;
  QLineEdit* edPathArquivos_ = nullptr;
  QLineEdit* edEmpresa_ = nullptr;
  QLineEdit* edContato_ = nullptr;
  QLineEdit* edTelefone_ = nullptr;
  QCheckBox* cbIniciaWindows_ = nullptr;
  QCheckBox* cbTipoInicio_ = nullptr;
  std::array<QLineEdit*, 4> edHoraIni_{};
  std::array<QLineEdit*, 4> edHoraFim_{};
  std::array<QRadioButton*, 2> rgTipoArquivo_{};
  QComboBox* cbSampleRate_ = nullptr;
  QComboBox* cbVoices_ = nullptr;
  QComboBox* cbAudio_ = nullptr;
  QComboBox* cbAudio2_ = nullptr;
  QKeySequenceEdit* HotKey1_ = nullptr;
};

}  // namespace doruzudo
