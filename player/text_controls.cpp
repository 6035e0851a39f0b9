/*
 * Keeps text in upper case in a plain-text memo and a line edit, and gives a line edit a browse
 * action for folders. The memo rewrites typed keys and pasted text itself, while the line edit
 * does it through a validator. When focus leaves the memo for another widget of the same window,
 * the memo reports that widget.
 */
#include "player/text_controls.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QValidator>

namespace doruzudo {

namespace {

// Turns whatever is typed or pasted into upper case.
class UpperCaseValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // The input is rewritten in place and always accepted, so nothing typed is refused, only
  // changed.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

void UpperCaseMemo::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const bool printable = !text.isEmpty() && text.at(0).isPrint();
  // Only printable keys without Ctrl or Alt, and only when upper-casing changes them, are inserted
  // here. For example "a" becomes "A", while "1", "A" and shortcuts go to the base class.
  if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
      text.toUpper() != text) {
    insertPlainText(text.toUpper());
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Pasted or dropped text is upper-cased as a whole; data without text falls back to the base
// class.
void UpperCaseMemo::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) {
    insertPlainText(source->text().toUpper());
    return;
  }
  QPlainTextEdit::insertFromMimeData(source);
}

void UpperCaseMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // The base handler runs first. Focus lost to a popup or to another window is not reported.
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
    Q_EMIT left(QApplication::focusWidget());
  }
}

UpperCaseEdit::UpperCaseEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new UpperCaseValidator(this));
}

FolderEdit::FolderEdit(std::function<QString(const QString&)> browse, QWidget* parent)
    : QLineEdit(parent), browse_(std::move(browse)) {
  QAction* action = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), TrailingPosition);
  action->setText(QStringLiteral("Procurar"));
  connect(action, &QAction::triggered, this, &FolderEdit::browse);
}

void FolderEdit::browse() {
  // Without a browse function nothing happens; an empty answer keeps the current text.
  if (!browse_) return;
  const QString folder = browse_(text());
  if (!folder.isEmpty()) setText(folder);
}

}  // namespace doruzudo
