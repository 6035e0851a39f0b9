/*
 * Names window controls by objectName and accessible name, and keeps a caption label's accessible
 * name following its text: captionLabel stores the channel suffix as a dynamic property, which
 * setCaption reads back on every change. setTextQuietly refills a line editor with its signals
 * blocked.
 */
#include "dialer/shell/ui/control_names.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVariant>
#include <algorithm>

namespace doruzudo {

namespace {
// A label not made by captionLabel lacks this property and reads back an empty suffix.
constexpr const char* kSuffix = "doruzudoCaptionSuffix";
}

QString channelSuffix(int channel) {
  return QStringLiteral(", Canal %1").arg(channel);
}

void nameControl(QWidget* widget, const QString& objectName, const QString& accessibleName) {
  widget->setObjectName(objectName);
  widget->setAccessibleName(accessibleName);
}

QLabel* captionLabel(const QString& objectName, const QString& text, const QString& suffix,
                     QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setProperty(kSuffix, suffix);
  setCaption(label, text);
  return label;
}

void setCaption(QLabel* label, const QString& text) {
  label->setText(text);
  const QString suffix = label->property(kSuffix).toString();
  // An empty caption reads as its channel alone ("Canal 3"), not ", Canal 3".
  label->setAccessibleName(text.isEmpty() ? suffix.mid(2) : text + suffix);
}

void setTextQuietly(QLineEdit* editor, const QString& text) {
  if (editor->text() == text) return;
  const QSignalBlocker quiet(editor);
  const int caret = editor->cursorPosition();
  editor->setText(text);
  // setText puts the caret at the end, so it is put back, clamped to the new length: caret 8 and
  // new text of 5 characters give caret 5.
  editor->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
}

}  // namespace doruzudo
