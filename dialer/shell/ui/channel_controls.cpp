/*
 * Implements the helpers the channel pages share: running a change handler with its errors
 * captured, naming controls with a channel suffix, an invalid mark kept in a dynamic property, and
 * turning pipe-separated filter pairs into the file dialog's form. ChannelList gets its own
 * accessible interface, whose factory is installed once, when the first list is built.
 * FileNameEditor is a read-only line edit beside a button; the button opens a file dialog and
 * writes the chosen path into the line edit.
 */
#include "dialer/shell/ui/channel_controls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <exception>

#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

void PageContext::run(const QString& handler, const std::function<void()>& change) const {
  // Only std::exception is caught; its text goes to `error` with the handler's name when `error`
  // is set, and is dropped otherwise. Other exception types propagate.
  try {
    change();
  } catch (const std::exception& e) {
    if (error) error(handler, QString::fromUtf8(e.what()));
  }
}

void nameControl(QWidget* control, const QString& objectName, const QString& caption, int n) {
  // An n of zero or less gives the bare caption; a positive n appends channelSuffix(n).
  nameControl(control, objectName, n > 0 ? caption + channelSuffix(n) : caption);
}

namespace {
// Name of the dynamic property that holds the invalid flag.
const char* const kInvalid = "invalid";
}

void markInvalid(QWidget* editor, const QString& reason, const QString& hint) {
  const bool invalid = !reason.isEmpty();
  // Returns early when the flag and the description already match, so repeated refresh calls do
  // not reapply the style sheet and tooltip.
  if (markedInvalid(editor) == invalid && editor->accessibleDescription() == reason) return;
  editor->setProperty(kInvalid, invalid);
  editor->setStyleSheet(invalid ? QStringLiteral("background-color: #ffd5d0;") : QString());
  editor->setAccessibleDescription(reason);
  // When invalid, the tooltip is the reason, then a blank line and the hint if there is one; once
  // valid, it is the hint alone.
  editor->setToolTip(invalid ? (hint.isEmpty() ? reason : reason + QStringLiteral("\n\n") + hint)
                             : hint);
}

bool markedInvalid(const QWidget* editor) {
  return editor->property(kInvalid).toBool();
}

QString dialogFilter(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  // Takes the parts two at a time, and an odd last part with no pattern is ignored;
  // "Textos|*.txt;*.csv" gives "Textos (*.txt *.csv)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

namespace {

// What the accessibility tree sees of a ChannelList: a drop-down list with
// its caption as name, its current item as value, the item list as its only
// child, and the action that opens and closes the list.
class ChannelListAccessible : public QAccessibleWidget {
 public:
  explicit ChannelListAccessible(QComboBox* list)
      : QAccessibleWidget(list, QAccessible::ComboBox) {}

  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    // The one child is the interface Qt gives the combo box's item view.
    return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == list()->view() ? 0 : -1;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return list()->currentText();
    return QAccessibleWidget::text(t);  // the name: the accessible name
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    // Both action names toggle the popup according to whether the view is currently visible; any
    // other name does nothing.
    if (action != showMenuAction() && action != pressAction()) return;
    if (list()->view()->isVisible()) {
      list()->hidePopup();
    } else {
      list()->showPopup();
    }
  }

 private:
  QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* channelListAccessible(const QString& className, QObject* object) {
  // Answers only for objects whose class name is exactly ChannelList; everything else gets null
  // and is left to other factories.
  if (className == QLatin1String(ChannelList::staticMetaObject.className()) && object &&
      object->isWidgetType()) {
    return new ChannelListAccessible(static_cast<QComboBox*>(object));
  }
  return nullptr;
}

}  // namespace

ChannelList::ChannelList(const QStringList& items, QWidget* parent) : QComboBox(parent) {
  // A function-local static is initialised once, so the factory is installed by the first
  // ChannelList constructed and never again.
  static const bool installed = [] {
    QAccessible::installFactory(channelListAccessible);
    return true;
  }();
  (void)installed;
  addItems(items);
}

FileNameEditor::FileNameEditor(const QString& filter, QWidget* parent)
    : QWidget(parent), filter_(filter), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  edit_->setReadOnly(true);  // a path comes from the dialog only
  button_->setText(QStringLiteral("…"));
  layout->addWidget(edit_, 1);
  layout->addWidget(button_);
  // Focus given to the editor widget passes to the line edit.
  setFocusProxy(edit_);
  connect(button_, &QToolButton::clicked, this, &FileNameEditor::browse);
}

void FileNameEditor::name(const QString& objectName, const QString& caption, int n) {
  nameControl(edit_, objectName, caption, n);
  nameControl(button_, objectName + QStringLiteral("Botao"),
              QStringLiteral("Selecionar %1").arg(caption), n);
}

void FileNameEditor::showPath(const QString& path) {
  if (edit_->text() == path) return;
  const QSignalBlocker quiet(edit_);
  edit_->setText(path);  // the caret, and so the view, at the end
}

void FileNameEditor::setHint(const QString& hint) {
  edit_->setToolTip(hint);
  button_->setToolTip(hint);
}

void FileNameEditor::browse() {
  // The dialog opens in the current file's folder, or in the dialog's default folder when no path
  // is set.
  const QString folder = path().isEmpty() ? QString() : QFileInfo(path()).absolutePath();
  const QString chosen =
      QFileDialog::getOpenFileName(this, edit_->accessibleName(), folder, dialogFilter(filter_));
  // A cancelled dialog returns an empty string and leaves the path as it was; choose() sets the
  // text, which raises textChanged.
  if (!chosen.isEmpty()) choose(chosen);
}

}  // namespace doruzudo
