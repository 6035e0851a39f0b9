// The hot key's shortcut code as stored in HotKey: the key's virtual-key
// number in the low byte, plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000
// for Alt (32833 = 0x8041 is Alt+A). Letters, digits, F1 to F24 and the
// common editing and arrow keys have a code; other keys have none.
//
// Pure functions; thread-safe.
#pragma once

#include <QKeyCombination>
#include <optional>

namespace doruzudo {

inline constexpr int kHotKeyShift = 0x2000;
inline constexpr int kHotKeyCtrl = 0x4000;
inline constexpr int kHotKeyAlt = 0x8000;

// The code of a key with its modifiers; nullopt for a key without a code or
// a modifier alone.
std::optional<int> hotKeyCode(QKeyCombination key);
// The key a code stands for; nullopt when its low byte is no known key.
std::optional<QKeyCombination> hotKeyCombination(int code);

}  // namespace doruzudo
