// The global hot key's code, as the HotKey setting stores it: a shortcut code
// with the virtual key in the low byte and the modifiers above it (0x2000
// Shift, 0x4000 Ctrl, 0x8000 Alt); 32833 (0x8041) is Alt+A.
//
// Pure translations of that code: to an X11 key symbol and modifier mask (the
// key grab), to the trigger text of the desktop portal ("ALT+a"), to the text
// shown to the operator ("Alt+A"), and to and from a Qt key combination (the
// hot-key editor).
//
// Threads: any; pure functions.
#pragma once

#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <optional>

namespace doruzudo {

struct HotKeyCode {
  static constexpr int kShift = 0x2000;
  static constexpr int kCtrl = 0x4000;
  static constexpr int kAlt = 0x8000;
  static constexpr int kDefault = 32833;  // Alt+A

  int virtualKey = 0;  // low byte
  bool shift = false, ctrl = false, alt = false;

  // Null when the code names no key this program knows, or bits other than
  // the key and the three modifiers are set.
  static std::optional<HotKeyCode> fromCode(int code);
  int code() const;
};

// The X11 key symbol of a virtual key (XK_a for 'A'), 0 when there is none.
uint32_t keySymOf(int virtualKey);
// The X11 modifier mask (ShiftMask 1, ControlMask 4, Mod1Mask 8).
uint16_t x11ModifiersOf(const HotKeyCode& key);

// "Alt+A", "Ctrl+Shift+F5".
QString hotKeyText(const HotKeyCode& key);
// The portal's preferred trigger: "ALT+a", "CTRL+SHIFT+F5".
QString portalTrigger(const HotKeyCode& key);

// The Qt key combination of a code, and back (0 when it has no code).
QKeyCombination qtKeyOf(const HotKeyCode& key);
int codeOfQtKey(QKeyCombination combination);

}  // namespace doruzudo
