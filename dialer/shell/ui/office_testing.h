// Test support for the office pages: recorded dialogs, typing into widgets,
// and running the event loop until a worker's outcome arrived. Included by
// the ui tests only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <functional>

#include "common/qt_scheduler.h"
#include "dialer/shell/ui/office_message.h"

namespace doruzudo::testing {

// Dialogs that record what a page would have shown and answer as told.
struct RecordedDialogs {
  QStringList messages, details, errors;
  QString folderAnswer, openAnswer, saveAnswer;
  QStringList titles;

  OfficeDialogs dialogs() {
    OfficeDialogs d;
    d.message = [this](const QString& text, const QString& detail) {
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

// Runs the event loop until `done` holds, at most 20 s. A 10 ms pulse wakes
// the loop while it waits for a worker's news.
inline bool pumpUntil(const std::function<bool()>& done) {
  QtScheduler wall;
  const auto pulse = wall.createTimer(QStringLiteral("pump"), 10, [] {});
  pulse->start();
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return done();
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
