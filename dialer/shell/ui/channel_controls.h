// The pieces the channel pages ("Mensagens", "Configurações", "C1".."C8")
// are built from: what a page works with (PageContext), the naming of
// controls, quiet fills from the editors' model, the invalid mark, and the
// file-name editor.
//
// Threads: main thread only.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

namespace doruzudo {

class EventLog;
class SettingsEditors;

// What a channel page works with: the editors' model, the event log, and the
// application's error handler, which takes an error a change handler raised
// (a store write that failed) with the handler's name.
struct PageContext {
  SettingsEditors& editors;
  EventLog& log;
  std::function<void(const QString& handler, const QString& message)> error;

  // Runs a change handler; an error it raises goes to the error handler.
  void run(const QString& handler, const std::function<void()>& change) const;
};

// Gives `control` its name and its accessible name "<caption>, Canal <n>"
// (just the caption when n is 0).
void nameControl(QWidget* control, const QString& objectName, const QString& caption, int n);

// Marks an editor whose content will not be taken as the operator meant it:
// a tinted background, the reason as its hint and accessible description.
// An empty reason clears the mark; `hint` is the editor's own hint.
void markInvalid(QWidget* editor, const QString& reason, const QString& hint = {});
bool markedInvalid(const QWidget* editor);

// A dialog filter written as description|pattern pairs ("Arquivos mp3
// (*.mp3)|*.mp3|Todos Arquivos|*.*") in the form the file dialog takes
// ("Arquivos mp3 (*.mp3) (*.mp3);;Todos Arquivos (*.*)"); patterns separated
// by ";" become space-separated.
QString dialogFilter(const QString& pairs);

// A drop-down list whose accessible name is its caption and channel, as for
// every other editor ("Pós Mensagem, Canal 5"); its current item is its
// accessible value. (A plain list is named by its current item on Linux.)
class ChannelList : public QComboBox {
  Q_OBJECT

 public:
  explicit ChannelList(const QStringList& items, QWidget* parent = nullptr);
};

// A file-name editor: the path (typing off) and a button that opens the file
// dialog with its filter. The editor raises textChanged when a file is chosen.
class FileNameEditor : public QWidget {
  Q_OBJECT

 public:
  FileNameEditor(const QString& filter, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QToolButton* button() const { return button_; }
  QString filter() const { return filter_; }
  QString path() const { return edit_->text(); }
  // What the file dialog does when the path is chosen.
  void choose(const QString& path) { edit_->setText(path); }
  // Shows the model's path without raising a change, its end (the file
  // name) in view.
  void showPath(const QString& path);
  // Names the path editor (objectName, accessible name) and the button.
  void name(const QString& objectName, const QString& caption, int n);
  void setHint(const QString& hint);

 private:
  void browse();

  QString filter_;
  QLineEdit* edit_;
  QToolButton* button_;
};

}  // namespace doruzudo
