/*
 * Converts between a Qt key with modifiers and the stored hot key code, in both directions.
 * hotKeyCode and hotKeyCombination share the key mapping in virtualKey and keyOf. Letters, digits
 * and function keys are mapped by arithmetic, and the remaining keys through the kNamedKeys table.
 */
#include "dialer/shell/ui/options_hot_key.h"

#include <array>
#include <utility>

namespace doruzudo {
namespace {

// Keys whose virtual-key number is not their character code.
constexpr std::array<std::pair<Qt::Key, int>, 15> kNamedKeys{{
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
}};

constexpr int kF1 = 0x70;

std::optional<int> virtualKey(Qt::Key key) {
  // Qt's codes for A–Z and 0–9 equal their ASCII codes, so they serve as the virtual-key number
  // unchanged.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<int>(key);  // the upper-case letter or the digit
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return kF1 + (key - Qt::Key_F1);
  // Keypad Enter shares Return's number, so it reads back as Key_Return.
  if (key == Qt::Key_Enter) return 0x0D;
  for (const auto& [k, code] : kNamedKeys) {
    if (k == key) return code;
  }
  return std::nullopt;
}

std::optional<Qt::Key> keyOf(int virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    return static_cast<Qt::Key>(virtualKey);
  }
  if (virtualKey >= kF1 && virtualKey < kF1 + 24) {
    return static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - kF1));
  }
  for (const auto& [k, code] : kNamedKeys) {
    if (code == virtualKey) return k;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> hotKeyCode(QKeyCombination key) {
  const auto vk = virtualKey(key.key());
  if (!vk) return std::nullopt;
  // Example: Ctrl+Shift+F2 gives kF1 + 1 = 0x71, then 0x71 | 0x2000 | 0x4000 = 0x6071.
  int code = *vk;
  const Qt::KeyboardModifiers m = key.keyboardModifiers();
  if (m & Qt::ShiftModifier) code |= kHotKeyShift;
  if (m & Qt::ControlModifier) code |= kHotKeyCtrl;
  if (m & Qt::AltModifier) code |= kHotKeyAlt;
  return code;
}

std::optional<QKeyCombination> hotKeyCombination(int code) {
  // Only the low byte picks the key; the modifier bits are tested separately, and any other high
  // bits are ignored.
  const auto key = keyOf(code & 0xFF);
  if (!key) return std::nullopt;
  Qt::KeyboardModifiers m;
  if (code & kHotKeyShift) m |= Qt::ShiftModifier;
  if (code & kHotKeyCtrl) m |= Qt::ControlModifier;
  if (code & kHotKeyAlt) m |= Qt::AltModifier;
  return QKeyCombination(m, *key);
}

}  // namespace doruzudo
