// What the office pages ("Opções", the campaign panel, "Relatórios",
// "E-mail") need from their surroundings beside the objects they show: a way
// to tell the operator something, a way to report an unexpected error to the
// program's handler, and the file dialogs. Each is a function so that tests
// record what a page would have shown instead of opening a modal window.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "common/settings_store.h"
#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

struct OfficeDialogs {
  // A message box: `text` as the program words it; `detail` (may be empty)
  // says why, for the operator who wants to know.
  std::function<void(const QString& text, const QString& detail)> message;
  // The program's handler of unexpected errors (a failed settings write):
  // the control and the error text. No dialog.
  std::function<void(const QString& control, const QString& error)> error;
  // A folder chosen in a dialog titled `title`, starting at `current`; empty
  // when cancelled.
  std::function<QString(const QString& title, const QString& current)> folder;
  // A file to open or to save, with a Qt name filter ("Texto (*.txt)");
  // empty when cancelled.
  std::function<QString(const QString& title, const QString& filter)> openFile;
  std::function<QString(const QString& title, const QString& filter)> saveFile;

  // The real dialogs, parented to `parent`; `error` goes nowhere until set.
  static OfficeDialogs modal(QWidget* parent);
};

// Runs a change handler of the editors' model; a settings write that fails
// goes to `dialogs.error` with `control` (the editor keeps what was typed).
template <typename Fn>
auto guarded(const OfficeDialogs& dialogs, const QString& control, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const SettingsError& e) {
    if (dialogs.error) dialogs.error(control, e.message());
  }
  return decltype(fn())();
}

}  // namespace doruzudo
