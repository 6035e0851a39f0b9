// ChannelMessagesBlock: one channel's block "Canal <n>" of the page
// "Mensagens": the message source and its file, the action after the message
// with its flash time and extension, and the three menu digits with their
// answer texts and audio files.
//
// A thin view of SettingsEditors: every change of a control runs the
// channel's change handler, and refresh() shows the model (contents, which
// editors are usable or shown, the caption of lbPathC<n>) without running
// one. Choosing "Transfere", "Transf.se 9" or "Consulta Bloqueio" puts the
// keyboard focus in the extension.
//
// Threads: main thread only.
#pragma once

#include <QGroupBox>
#include <array>

#include "dialer/shell/ui/channel_controls.h"

class QComboBox;
class QLabel;

namespace doruzudo {

class ChannelMessagesBlock : public QGroupBox {
  Q_OBJECT

 public:
  ChannelMessagesBlock(const PageContext& context, int n, QWidget* parent = nullptr);

  int channel() const { return n_; }
  void refresh();

 private:
  void build();
  void connectEditors();
  QString name(const char* base) const;
  QString digitName(const char* base, int k) const;

  PageContext context_;
  const int n_;
  QComboBox* AudioVoz_ = nullptr;
  QLabel* lbPath_ = nullptr;
  FileNameEditor* edPath_ = nullptr;
  FileNameEditor* edPathTexto_ = nullptr;
  QComboBox* cbTrans_ = nullptr;
  QComboBox* cbFlash_ = nullptr;
  QLineEdit* edRamal_ = nullptr;
  std::array<QLabel*, 3> lbDigito_{}, lbTexto_{};
  std::array<QComboBox*, 3> cbDigito_{};
  std::array<QLineEdit*, 3> edTexto_{};
  std::array<FileNameEditor*, 3> PathDigito_{};
};

}  // namespace doruzudo
