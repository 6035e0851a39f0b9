// Test support for the office pages: recorded dialogs, typing into widgets,
// and running the event loop until a worker's outcome arrived. Included by
// the ui tests only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "dialer/shell/ui/office_message.h"
#include "tests/testing.h"

namespace doruzudo::testing {

// Dialogs that record what a page would have shown and answer as told.
struct RecordedDialogs {
  QStringList messages, details, errors;
  QString folderAnswer, openAnswer, saveAnswer;
  QStringList titles;
  // Runs as a message shows, before it is recorded (what else is on screen then).
  std::function<void()> beforeMessage;

  OfficeDialogs dialogs() {
    OfficeDialogs d;
    d.message = [this](const QString& text, const QString& detail) {
      if (beforeMessage) beforeMessage();
      messages << text;
      details << detail;
    };
    d.error = [this](const QString& control, const QString& error) {
      errors << control + QStringLiteral(": ") + error;
    };
    d.folder = [this](const QString& title, const QString&) {
      titles << title;
      return folderAnswer;
    };
    d.openFile = [this](const QString& title, const QString&) {
      titles << title;
      return openAnswer;
    };
    d.saveFile = [this](const QString& title, const QString&) {
      titles << title;
      return saveAnswer;
    };
    return d;
  }
};

// Types `text` into `widget` key by key, as the keyboard would.
inline void typeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

template <typename W>
W* child(QWidget& page, const QString& name);

// One editor typed into: what is stored under `value` and what it then shows.
struct TypedCase {
  const char* control;
  const char* typed;
  const char* value;
  const char* stored;
  const char* shown;
};

// Types each case into its editor (replacing its text; a masked editor is
// typed over from its start) and checks the stored value and the editor.
template <size_t N>
void expectTyped(QWidget& page, SettingsStore& store, const TypedCase (&cases)[N]) {
  for (const TypedCase& c : cases) {
    auto* editor = child<QLineEdit>(page, QString::fromLatin1(c.control));
    if (!editor) continue;
    editor->setFocus();
    editor->inputMask().isEmpty() ? editor->selectAll() : editor->home(false);
    typeText(editor, QString::fromUtf8(c.typed));
    EXPECT_EQ(store.openKey(SettingsStore::kConfigKey)->readString(QString::fromLatin1(c.value)),
              QString::fromUtf8(c.stored))
        << c.control;
    EXPECT_EQ(editor->displayText(), QString::fromUtf8(c.shown)) << c.control;
  }
}

template <typename W>
W* child(QWidget& page, const QString& name) {
  W* w = page.findChild<W*>(name);
  EXPECT_TRUE(w) << name.toStdString();
  return w;
}

// With DORUZUDO_SHOTS set to a folder, saves what `page` shows, at the size
// of its tab in the window or `size`, as <folder>/<name>.png (to look at it).
inline void saveShot(QWidget& page, const QString& name, QSize size = QSize(1034, 690)) {
  const QString folder = qEnvironmentVariable("DORUZUDO_SHOTS");
  if (folder.isEmpty()) return;
  page.resize(size);
  page.show();
  QApplication::processEvents();
  page.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The controls (labels aside) that have an object name but no accessible name.
inline QStringList unnamedControls(QWidget& page) {
  QStringList missing;
  for (QWidget* w : page.findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->inherits("QLabel")) continue;
    if (w->accessibleName().isEmpty()) missing << name;
  }
  return missing;
}

}  // namespace doruzudo::testing
