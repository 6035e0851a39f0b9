// The hot key's shortcut code in the forms the window needs.
#include "dialer/shell/ui/hot_key_code.h"

#include <gtest/gtest.h>

#include "tests/testing.h"

namespace doruzudo {
namespace {

// Each case starts from a code and checks every form, then comes back from the Qt combination to
// the same code.
TEST(HotKeyCodeTest, CodesTranslateToKeySymbolsModifiersAndTexts) {
  struct Case {
    int code;
    uint32_t keySym;
    uint16_t x11Modifiers;
    QString shown, portal;
    QKeyCombination qt;
  };
  const std::vector<Case> cases = {
      {32833, 0x61, 8, "Alt+A", "ALT+a",
       QKeyCombination(Qt::AltModifier, Qt::Key_A)},  // the default
      {0x4000 | 0x2000 | 0x74, 0xffc2, 5, "Ctrl+Shift+F5", "CTRL+SHIFT+F5",
       QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F5)},
      {0x2000 | 0x5A, 0x7a, 1, "Shift+Z", "SHIFT+z", QKeyCombination(Qt::ShiftModifier, Qt::Key_Z)},
      {0x8000 | 0x4000 | 0x39, 0x39, 12, "Ctrl+Alt+9", "CTRL+ALT+9",
       QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_9)},
      {0x8000 | 0x65, 0xffb5, 8, "Alt+Num 5", "ALT+KP_5",
       QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_5)},
      {0x4000 | 0x20, 0x20, 4, "Ctrl+Space", "CTRL+space",
       QKeyCombination(Qt::ControlModifier, Qt::Key_Space)},
      {0x8000 | 0x87, 0xffd5, 8, "Alt+F24", "ALT+F24",
       QKeyCombination(Qt::AltModifier, Qt::Key_F24)},
      {0x8000 | 0xBD, 0x2d, 8, "Alt+-", "ALT+minus",
       QKeyCombination(Qt::AltModifier, Qt::Key_Minus)},
      {0x8000 | 0x6D, 0xffad, 8, "Alt+Num -", "ALT+KP_Subtract",
       QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Minus)},
      {0x24, 0xff50, 0, "Home", "Home", QKeyCombination(Qt::Key_Home)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto key = HotKeyCode::fromCode(c.code);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->code(), c.code);
    EXPECT_EQ(keySymOf(key->virtualKey), c.keySym);
    EXPECT_EQ(x11ModifiersOf(*key), c.x11Modifiers);
    EXPECT_EQ(hotKeyText(*key), c.shown);
    EXPECT_EQ(portalTrigger(*key), c.portal);
    EXPECT_EQ(qtKeyOf(*key), c.qt);
    EXPECT_EQ(codeOfQtKey(c.qt), c.code) << "back from the editor's combination";
  }
}

TEST(HotKeyCodeTest, CodesWithoutAKnownKeyOrWithStrayBitsAreRefused) {
  // The codes are: 0 and 0x8000 have no key, 0x07 is unknown, 0x1000 and 0x10000 are stray bits,
  // and -1 sets every bit.
  for (int code : {0, 0x8000, 0x8000 | 0x07, 0x1000 | 0x41, 0x10000 | 0x41, -1}) {
    EXPECT_FALSE(HotKeyCode::fromCode(code).has_value()) << code;
  }
  EXPECT_EQ(codeOfQtKey(QKeyCombination(Qt::AltModifier, Qt::Key_Asterisk)), 0)
      << "only the number pad's * has a code";
  // Qt::Key_Eacute appears nowhere in the key table.
  EXPECT_EQ(codeOfQtKey(QKeyCombination(Qt::AltModifier, Qt::Key_Eacute)), 0);
}

}  // namespace
}  // namespace doruzudo
