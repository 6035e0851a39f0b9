/*
 * Tests parseRegText, importRegFile and exportRegText on in-memory texts and temporary files. It
 * covers escapes and dword values, errors that name the file and line, which encodings are read or
 * refused, an import that writes nothing on error, an export that parses back, and the shipped
 * defaults file.
 */
#include <gtest/gtest.h>

#include "common/reg_file.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

TEST(RegFile, ParsesTextsAndIntegersWithEscapes) {
  // The UTF-8 byte-order mark in front is dropped before the header is checked.
  const QByteArray text = "\xEF\xBB\xBF" + kHeader +
                          "[HKEY_LOCAL_MACHINE\\Software\\VantorDoruzudo\\config]\r\n"
                          "; a comment\r\n"
                          "\"ToquesC1\"=dword:0000001e\r\n"
                          "\"TextoC1\"=\"Olá \\\"você\\\"\\r\\nC:\\\\Áudio\"\r\n"
                          "\"Neg\"=dword:ffffffff\r\n";
  auto entries = parseRegText(text, "f.reg");
  ASSERT_TRUE(entries.ok()) << entries.message().toStdString();
  ASSERT_EQ(entries->size(), 3u);
  // dword:0000001e is 30, and dword:ffffffff read as signed 32 bits is -1. The key keeps its
  // single backslashes because section names are not unescaped.
  EXPECT_EQ((*entries)[0].value.integer, 30);
  EXPECT_EQ((*entries)[1].value.text, "Olá \"você\"\r\nC:\\Áudio");
  EXPECT_EQ((*entries)[2].value.integer, -1);
  EXPECT_EQ((*entries)[1].key, "HKEY_LOCAL_MACHINE\\Software\\VantorDoruzudo\\config");
}

TEST(RegFile, ABadLineIsNamedWithItsFileAndNumber) {
  // Each expected error is a prefix: the file, the line number, then the reason. The empty text
  // has no bad line, so its error has no number.
  struct Case {
    QByteArray text;
    const char* error;
  } cases[] = {
      {"REGEDIT3\n", "f.reg:1: expected the line"},
      {kHeader + "\"A\"=\"x\"\n", "f.reg:3: a value before any [key] section"},
      {kHeader + "[K]\n\"A\"=\"x\"\n\"B\"=hex:00\n", "f.reg:5: unsupported value"},
      {kHeader + "[K]\n\"A\"=\"unterminated\n", "f.reg:4: malformed quoted text"},
      {kHeader + "[K]\n\"A\"=dword:123456789\n", "f.reg:4: unsupported value"},
      {kHeader + "[K\n", "f.reg:3: malformed key section"},
      {"", "f.reg: not a settings file"},
  };
  for (const auto& c : cases) {
    auto entries = parseRegText(c.text, "f.reg");
    ASSERT_FALSE(entries.ok()) << c.text.constData();
    EXPECT_TRUE(entries.message().startsWith(c.error)) << entries.message().toStdString();
  }
}

// A file in Latin-1 under the UTF-8 header once imported "NÃO" as "N\uFFFDO":
// every answered call became "FALHA NA LIGAÇÃO". Text that is not UTF-8 is
// refused with its line; the registry editor's own encodings are read.
TEST(RegFile, TheTextEncodingIsReadOrRefusedWithTheLineNeverGuessed) {
  const QByteArray key = "[HKEY_LOCAL_MACHINE\\Software\\VantorDoruzudo\\config]\r\n";
  const QByteArray value = "\"TextoHabC1\"=\"N\xC3O\"\r\n";  // "NÃO" in Latin-1
  QByteArray utf16;
  // Builds the UTF-16 little-endian bytes by hand, low byte first, for text whose characters each
  // fit in one 16-bit unit.
  for (const QChar c : QString::fromUtf8(kHeader + key + "\"TextoHabC1\"=\"NÃO\"\r\n")) {
    utf16 += static_cast<char>(c.unicode() & 0xFF);
    utf16 += static_cast<char>(c.unicode() >> 8);
  }
  const struct {
    const char* what;
    QByteArray text;
    const char* error;  // or nullptr, and the text read
    QString read;
  } cases[] = {
      {"Latin-1 under the UTF-8 header", kHeader + key + value, "f.reg:4: not UTF-8 text", {}},
      {"a NUL byte",
       kHeader + key + QByteArray("\"A\"=\"x\0y\"\n", 10),
       "f.reg:4: a NUL character",
       {}},
      {"a cut UTF-8 sequence", kHeader + key + "\"A\"=\"\xE2\x82\"\n", "f.reg:4: not UTF-8", {}},
      {"UTF-8", kHeader + key + "\"TextoHabC1\"=\"NÃO\"\r\n", nullptr, QStringLiteral("NÃO")},
      {"REGEDIT4 in code page 1252",
       "REGEDIT4\r\n\r\n" + key + "\"TextoHabC1\"=\"N\xC3O \x80\"\r\n", nullptr,
       QStringLiteral("NÃO €")},
      {"UTF-16 with its mark", "\xFF\xFE" + utf16, nullptr, QStringLiteral("NÃO")},
  };
  for (const auto& c : cases) {
    auto entries = parseRegText(c.text, "f.reg");
    if (c.error) {
      ASSERT_FALSE(entries.ok()) << c.what;
      EXPECT_TRUE(entries.message().startsWith(c.error))
          << c.what << ": " << entries.message().toStdString();
      continue;
    }
    ASSERT_TRUE(entries.ok()) << c.what << ": " << entries.message().toStdString();
    ASSERT_EQ(entries->size(), 1u) << c.what;
    EXPECT_EQ((*entries)[0].value.text, c.read) << c.what;
  }

  testing::TempDir dir;
  auto store = testing::makeStore(dir);
  // The first value line is valid, but the later Latin-1 line fails decoding before any parsing,
  // so the store must stay empty.
  testing::writeFile(dir.file("latin1.reg"), kHeader + key + "\"A\"=\"1\"\r\n" + value);
  EXPECT_FALSE(importRegFile(*store, dir.file("latin1.reg")).ok());
  EXPECT_TRUE(store->keys().empty()) << "nothing imported";
}

TEST(RegFile, ABadImportWritesNothingAndAGoodOneRoundTripsThroughExport) {
  testing::TempDir dir;
  auto store = testing::makeStore(dir);
  testing::writeFile(dir.file("bad.reg"), kHeader + "[K]\n\"A\"=\"1\"\n\"B\"=bogus\n");
  EXPECT_FALSE(importRegFile(*store, dir.file("bad.reg")).ok());
  EXPECT_TRUE(store->keys().empty());

  testing::writeFile(dir.file("good.reg"),
                     kHeader + "[K\\Sub]\n\"Texto\"=\"a\\\\b\\r\\nç\"\n\"N\"=dword:00000007\n");
  ASSERT_TRUE(importRegFile(*store, dir.file("good.reg")).ok());
  const QByteArray exported = exportRegText(*store, std::nullopt);
  EXPECT_EQ(exported,
            kHeader + "[K\\Sub]\r\n\"N\"=dword:00000007\r\n\"Texto\"=\"a\\\\b\\r\\nç\"\r\n");
  auto again = parseRegText(exported, "x");
  ASSERT_TRUE(again.ok());
  // Index 1 is Texto, since the exported order puts N first.
  EXPECT_EQ((*again)[1].value.text, "a\\b\r\nç");
}

TEST(RegFile, TheShippedDefaultsHoldEveryValueReadStrictly) {
  testing::TempDir dir;
  auto store = testing::makeStore(dir);
  // Reads the defaults file from the source tree and checks a few values through the store's typed
  // readers.
  ASSERT_TRUE(
      importRegFile(*store, QStringLiteral(DORUZUDO_SOURCE_DIR "/share/defaults.reg")).ok());
  auto key = store->openKey(SettingsStore::kConfigKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->readInteger("idflashc8"), 2);
  EXPECT_EQ(key->readIntText("FlashC8"), 300);
  EXPECT_EQ(key->readInteger("ToquesC1"), 5);
  EXPECT_EQ(key->readInteger("HotKey"), 32833);
  EXPECT_FALSE(key->readBool("Sendmail"));
  EXPECT_EQ(key->readString("TextoHabC3"), "NÃO");
}

}  // namespace
}  // namespace doruzudo
