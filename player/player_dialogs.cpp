/*
 * Shows the real message boxes and file and folder choosers, each run modally with exec(). Message
 * boxes and the export chooser are captioned with kTitle.
 */
#include "player/player_dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace doruzudo {

const QString QtPlayerDialogs::kTitle = QStringLiteral("Quorix ZUNT - PLAYER");

void QtPlayerDialogs::inform(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Ok, parent);
  box.exec();
}

bool QtPlayerDialogs::confirm(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel,
                  parent);
  // Only the Ok button gives true. Cancel and any other way of closing the box give false.
  return box.exec() == QMessageBox::Ok;
}

QString QtPlayerDialogs::exportFile(QWidget* parent) {
  QFileDialog dialog(parent, kTitle, QString(), QStringLiteral("*.txt"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without an extension gets ".txt" added.
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // Appending to an existing file is the point of choosing it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A rejected dialog or one with no selection returns an empty string, which callers read as
  // cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString QtPlayerDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

void QtPlayerDialogs::showModal(QDialog& dialog) {
  dialog.exec();
}

}  // namespace doruzudo
