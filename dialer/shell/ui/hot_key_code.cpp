/*
 * Translates the hot-key code between its forms. keyOf is the single lookup: it maps a virtual key
 * to its X11 key symbol, Qt key, keypad flag, shown name and portal symbol name. Letters, digits,
 * keypad digits and F1–F24 are computed from ranges; every other key comes from the kSingles
 * table. fromCode accepts a code only when keyOf knows its low byte. codeOfQtKey runs the lookup
 * in reverse by scanning every virtual key from 1 to 255.
 */
#include "dialer/shell/ui/hot_key_code.h"

#include <QStringList>
#include <array>

namespace doruzudo {

namespace {

// One key: its virtual key, X11 key symbol, Qt key (with the keypad flag for
// the number pad), the name shown and the key symbol's name (the portal's).
struct Key {
  int vk = 0;
  uint32_t keySym = 0;
  int qtKey = 0;
  bool keypad = false;
  QString shown, symName;
};

// Holds the same fields as Key, but with C strings, so the table can be constexpr; QString is not
// a literal type.
struct Single {
  int vk;
  uint32_t keySym;
  int qtKey;
  bool keypad;
  const char* shown;
  const char* symName;
};

constexpr std::array kSingles{
    Single{0x08, 0xff08, Qt::Key_Backspace, false, "Backspace", "BackSpace"},
    Single{0x09, 0xff09, Qt::Key_Tab, false, "Tab", "Tab"},
    Single{0x0D, 0xff0d, Qt::Key_Return, false, "Enter", "Return"},
    Single{0x13, 0xff13, Qt::Key_Pause, false, "Pause", "Pause"},
    Single{0x1B, 0xff1b, Qt::Key_Escape, false, "Esc", "Escape"},
    Single{0x20, 0x0020, Qt::Key_Space, false, "Space", "space"},
    Single{0x21, 0xff55, Qt::Key_PageUp, false, "PgUp", "Prior"},
    Single{0x22, 0xff56, Qt::Key_PageDown, false, "PgDown", "Next"},
    Single{0x23, 0xff57, Qt::Key_End, false, "End", "End"},
    Single{0x24, 0xff50, Qt::Key_Home, false, "Home", "Home"},
    Single{0x25, 0xff51, Qt::Key_Left, false, "Left", "Left"},
    Single{0x26, 0xff52, Qt::Key_Up, false, "Up", "Up"},
    Single{0x27, 0xff53, Qt::Key_Right, false, "Right", "Right"},
    Single{0x28, 0xff54, Qt::Key_Down, false, "Down", "Down"},
    Single{0x2D, 0xff63, Qt::Key_Insert, false, "Ins", "Insert"},
    Single{0x2E, 0xffff, Qt::Key_Delete, false, "Del", "Delete"},
    Single{0x6A, 0xffaa, Qt::Key_Asterisk, true, "Num *", "KP_Multiply"},
    Single{0x6B, 0xffab, Qt::Key_Plus, true, "Num +", "KP_Add"},
    Single{0x6D, 0xffad, Qt::Key_Minus, true, "Num -", "KP_Subtract"},
    Single{0x6E, 0xffae, Qt::Key_Period, true, "Num .", "KP_Decimal"},
    Single{0x6F, 0xffaf, Qt::Key_Slash, true, "Num /", "KP_Divide"},
    Single{0xBA, 0x003b, Qt::Key_Semicolon, false, ";", "semicolon"},
    Single{0xBB, 0x003d, Qt::Key_Equal, false, "=", "equal"},
    Single{0xBC, 0x002c, Qt::Key_Comma, false, ",", "comma"},
    Single{0xBD, 0x002d, Qt::Key_Minus, false, "-", "minus"},
    Single{0xBE, 0x002e, Qt::Key_Period, false, ".", "period"},
    Single{0xBF, 0x002f, Qt::Key_Slash, false, "/", "slash"},
    Single{0xC0, 0x0060, Qt::Key_QuoteLeft, false, "`", "grave"},
    Single{0xDB, 0x005b, Qt::Key_BracketLeft, false, "[", "bracketleft"},
    Single{0xDC, 0x005c, Qt::Key_Backslash, false, "\\", "backslash"},
    Single{0xDD, 0x005d, Qt::Key_BracketRight, false, "]", "bracketright"},
    Single{0xDE, 0x0027, Qt::Key_Apostrophe, false, "'", "apostrophe"},
};

std::optional<Key> keyOf(int vk) {
  // Example: 'A' (0x41) gives key symbol 0x61 ('a'), Qt::Key_A, shown "A" and symbol name "a".
  if (vk >= 'A' && vk <= 'Z') {
    const QString letter{QChar(vk)};
    return Key{vk,     uint32_t(vk - 'A' + 'a'), Qt::Key_A + (vk - 'A'), false,
               letter, letter.toLower()};
  }
  if (vk >= '0' && vk <= '9') {
    const QString digit{QChar(vk)};
    return Key{vk, uint32_t(vk), Qt::Key_0 + (vk - '0'), false, digit, digit};
  }
  // Example: 0x65 gives d = 5, key symbol 0xffb5, "Num 5" and "KP_5", with the keypad flag set.
  if (vk >= 0x60 && vk <= 0x69) {  // the number pad's digits
    const int d = vk - 0x60;
    return Key{vk,
               uint32_t(0xffb0 + d),
               Qt::Key_0 + d,
               true,
               QStringLiteral("Num %1").arg(d),
               QStringLiteral("KP_%1").arg(d)};
  }
  // Example: 0x74 gives F5 and key symbol 0xffbe + 4 = 0xffc2.
  if (vk >= 0x70 && vk <= 0x87) {  // F1 to F24
    const QString name = QStringLiteral("F%1").arg(vk - 0x70 + 1);
    return Key{vk, uint32_t(0xffbe + vk - 0x70), Qt::Key_F1 + (vk - 0x70), false, name, name};
  }
  // Keys outside the ranges are found by a linear scan of the table; an unlisted key gives
  // nullopt.
  for (const Single& s : kSingles) {
    if (s.vk == vk) {
      return Key{vk,
                 s.keySym,
                 s.qtKey,
                 s.keypad,
                 QString::fromLatin1(s.shown),
                 QString::fromLatin1(s.symName)};
    }
  }
  return std::nullopt;
}

// Names always come in the order Ctrl, Shift, Alt, whatever the order of the bits.
QStringList modifierNames(const HotKeyCode& key, const char* ctrl, const char* shift,
                          const char* alt) {
  QStringList names;
  if (key.ctrl) names << QString::fromLatin1(ctrl);
  if (key.shift) names << QString::fromLatin1(shift);
  if (key.alt) names << QString::fromLatin1(alt);
  return names;
}

}  // namespace

std::optional<HotKeyCode> HotKeyCode::fromCode(int code) {
  // kKnown is 0xe0ff, so a code with any of the bits 0x100–0x1fff, above 0xffff or negative (such
  // as -1) is refused.
  constexpr int kKnown = 0xff | kShift | kCtrl | kAlt;
  // A code with modifiers only, such as 0x8000, has low byte 0, which keyOf does not know.
  if ((code & ~kKnown) != 0 || !keyOf(code & 0xff)) return std::nullopt;
  HotKeyCode key;
  key.virtualKey = code & 0xff;
  key.shift = (code & kShift) != 0;
  key.ctrl = (code & kCtrl) != 0;
  key.alt = (code & kAlt) != 0;
  return key;
}

int HotKeyCode::code() const {
  return virtualKey | (shift ? kShift : 0) | (ctrl ? kCtrl : 0) | (alt ? kAlt : 0);
}

uint32_t keySymOf(int virtualKey) {
  const auto key = keyOf(virtualKey);
  return key ? key->keySym : 0;
}

uint16_t x11ModifiersOf(const HotKeyCode& key) {
  // These values are X11's ShiftMask, ControlMask and Mod1Mask; Ctrl+Shift gives 5.
  return uint16_t((key.shift ? 1 : 0) | (key.ctrl ? 4 : 0) | (key.alt ? 8 : 0));
}

QString hotKeyText(const HotKeyCode& key) {
  const auto k = keyOf(key.virtualKey);
  QStringList parts = modifierNames(key, "Ctrl", "Shift", "Alt");
  parts << (k ? k->shown : QStringLiteral("?"));
  return parts.join(QLatin1Char('+'));
}

QString portalTrigger(const HotKeyCode& key) {
  const auto k = keyOf(key.virtualKey);
  QStringList parts = modifierNames(key, "CTRL", "SHIFT", "ALT");
  parts << (k ? k->symName : QString());
  return parts.join(QLatin1Char('+'));
}

QKeyCombination qtKeyOf(const HotKeyCode& key) {
  const auto k = keyOf(key.virtualKey);
  if (!k) return QKeyCombination();
  Qt::KeyboardModifiers mods;
  if (key.shift) mods |= Qt::ShiftModifier;
  if (key.ctrl) mods |= Qt::ControlModifier;
  if (key.alt) mods |= Qt::AltModifier;
  // The keypad flag keeps "Num 5" apart from the digit 5, which shares Qt::Key_5.
  if (k->keypad) mods |= Qt::KeypadModifier;
  return QKeyCombination(mods, Qt::Key(k->qtKey));
}

int codeOfQtKey(QKeyCombination combination) {
  const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
  const bool keypad = mods.testFlag(Qt::KeypadModifier);
  // Qt::Key_Minus belongs to both 0x6D and 0xBD; only the keypad flag tells them apart.
  // Qt::Key_Asterisk exists only with the flag, so Alt+* without it returns 0.
  for (int vk = 1; vk <= 0xff; ++vk) {
    const auto k = keyOf(vk);
    if (!k || k->qtKey != int(combination.key()) || k->keypad != keypad) continue;
    HotKeyCode key;
    key.virtualKey = vk;
    key.shift = mods.testFlag(Qt::ShiftModifier);
    key.ctrl = mods.testFlag(Qt::ControlModifier);
    key.alt = mods.testFlag(Qt::AltModifier);
    return key.code();
  }
  // 0 can never be a valid code, because fromCode refuses it.
  return 0;
}

}  // namespace doruzudo
