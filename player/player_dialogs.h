// PlayerDialogs: the browser's questions, messages, file and folder choosers
// and modal windows, behind one interface so that the windows' tests answer
// them without a person. QtPlayerDialogs shows the real ones.
//
// Threads: main thread only.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace doruzudo {

class PlayerDialogs {
 public:
  virtual ~PlayerDialogs() = default;
  // A message with an OK button.
  virtual void inform(QWidget* parent, const QString& text) = 0;
  // A question with the buttons OK and Cancel; true for OK.
  virtual bool confirm(QWidget* parent, const QString& text) = 0;
  // The text file to export to ("*.txt", ".txt" added when no extension is
  // typed); empty when cancelled.
  virtual QString exportFile(QWidget* parent) = 0;
  // A folder chosen under the title `title`; empty when cancelled.
  virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
  // Shows `dialog` modally until it is closed.
  virtual void showModal(QDialog& dialog) = 0;
};

class QtPlayerDialogs final : public PlayerDialogs {
 public:
  // The caption of the message boxes: the program's title.
  static const QString kTitle;

  void inform(QWidget* parent, const QString& text) override;
  bool confirm(QWidget* parent, const QString& text) override;
  QString exportFile(QWidget* parent) override;
  QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
  void showModal(QDialog& dialog) override;
};

}  // namespace doruzudo
