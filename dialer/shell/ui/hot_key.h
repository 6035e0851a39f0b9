// GlobalHotKey: the system-wide key combination that brings the hidden window
// back (the HotKey setting, see hot_key_code.h), registered once at start-up
// for the life of the process.
//
// How it is registered depends on the session: under X11 a passive key grab
// on the root window (with and without Caps Lock and Num Lock); under Wayland
// the desktop portal's GlobalShortcuts interface, where the portal offers it.
// Where neither works (another program holds the combination, no portal, no
// display), `note` gets one line saying so and how to bring the window back.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace doruzudo {

class GlobalHotKey {
 public:
  using Note = std::function<void(const QString& line)>;

  virtual ~GlobalHotKey() = default;

  // Registers `code`; `pressed` runs on each press. Never null.
  static std::unique_ptr<GlobalHotKey> create(int code, std::function<void()> pressed, Note note);

  // The line `note` gets when the hot key is not available.
  static QString unavailableNote(const QString& why);
};

}  // namespace doruzudo
