// Text controls of the browser: a memo and a line edit that put typed (and
// pasted) letters in upper case, accented letters included, and a folder
// editor (a line edit with a browse button).
//
// Threads: main thread only.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>

namespace doruzudo {

class UpperCaseMemo final : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

 Q_SIGNALS:
  // Focus went elsewhere in the window (not to a popup or another window).
  void left(QWidget* to);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// A line edit whose text is kept in upper case.
class UpperCaseEdit final : public QLineEdit {
  Q_OBJECT

 public:
  explicit UpperCaseEdit(QWidget* parent = nullptr);
};

// A folder editor: the folder as text, and a button that asks for it with
// `browse` (given the current text; an empty answer changes nothing).
class FolderEdit final : public QLineEdit {
  Q_OBJECT

 public:
  FolderEdit(std::function<QString(const QString& current)> browse, QWidget* parent = nullptr);
  void browse();

 private:
  std::function<QString(const QString&)> browse_;
};

}  // namespace doruzudo
