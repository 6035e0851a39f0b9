/*
 * Builds the real, modal implementations of OfficeDialogs: each function opens a Qt message box or
 * file dialog owned by `parent` and blocks until the operator answers.
 */
#include "dialer/shell/ui/office_message.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace doruzudo {

OfficeDialogs OfficeDialogs::modal(QWidget* parent) {
  // A QPointer turns null if the parent widget is destroyed, so a later call gets a parentless
  // dialog instead of a dangling owner.
  QPointer<QWidget> owner(parent);
  OfficeDialogs d;
  d.message = [owner](const QString& text, const QString& detail) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Doruzudo"), text, QMessageBox::Ok,
                    owner);
    if (!detail.isEmpty()) box.setDetailedText(detail);
    box.exec();
  };
  d.folder = [owner](const QString& title, const QString& current) {
    return QFileDialog::getExistingDirectory(owner, title, current);
  };
  d.openFile = [owner](const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
  };
  d.saveFile = [owner](const QString& title, const QString& filter) {
    return QFileDialog::getSaveFileName(owner, title, QString(), filter);
  };
  return d;
}

}  // namespace doruzudo
