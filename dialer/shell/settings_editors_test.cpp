/*
 * Tests the settings editors against a real store in a temporary folder, checking after each
 * handler what the store holds, what memory holds and what the editors show. The fixture gives the
 * editors their own channel and general settings and records ring-count hook calls. Cases cover
 * the action list, flash times, length and digit values, message sources, time windows, the
 * refused MP3 rate, e-mail boxes, and a write made to fail so that memory must stay as it was.
 */
#include <gtest/gtest.h>

#include "common/sqlite.h"
#include "dialer/shell/settings_editors.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

class SettingsEditorsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store = testing::makeStore(dir);
  std::array<ChannelSettings, kChannelCount> channels;
  GeneralSettings general;
  std::vector<std::pair<int, int>> ringCounts;
  // Only the first hook, setRingCount, is given; every other hook stays empty and is skipped by
  // the handlers.
  SettingsEditors editors{*store, channels, general, SettingsEditors::Hooks{[this](int n, int r) {
                            ringCounts.emplace_back(n, r);
                          }}};

  // Opens the key anew for each read, so every check sees what the store holds at that moment.
  SettingsKey key() { return *store->openKey(SettingsStore::kConfigKey); }
};

TEST_F(SettingsEditorsTest, TheActionListStoresItsWordAndIndexAndGovernsTheEditors) {
  struct Case {
    int index;
    const char* word;
    bool flash;
    std::array<bool, 3> digits;
  } cases[] = {{0, "SIM", true, {false, false, false}},
               {1, "NÃO", false, {false, false, false}},
               {2, "Disque Opnião", false, {false, false, false}},
               {3, "NoveC5", true, {false, false, false}},
               {4, "ConsBloqueioC5", true, {false, false, false}},
               {5, "Contato", false, {true, true, false}},
               {6, "PesqOpniao", false, {true, true, true}}};
  for (const auto& c : cases) {
    // The same channel takes every index in turn, so each case also checks that the enabling flags
    // are reset, not only set.
    editors.cbTransChange(5, c.index);  // the editor protocol creates the key the first time
    EXPECT_EQ(key().readString("TransC5"), c.word);
    EXPECT_EQ(key().readInteger("IDTransC5"), c.index);
    EXPECT_EQ(channels[4].Trans, c.word);
    EXPECT_EQ(editors.channel(5).flashAndRamalEnabled, c.flash) << c.index;
    EXPECT_EQ(editors.channel(5).digitEnabled, c.digits) << c.index;
  }
}

TEST_F(SettingsEditorsTest, FlashTimesGiveTheirLineCodes) {
  // Expected line codes for 100 to 600 ms, in item order.
  const char* codes[] = {"$09", "$11", "$19", "$22", "$2A", "$32"};
  for (int index = 0; index < 6; ++index) {
    editors.cbFlashChange(2, index);
    EXPECT_EQ(key().readString("FlashC2"), QString::number((index + 1) * 100));
    EXPECT_EQ(key().readInteger("IDFlashC2"), index);
    EXPECT_EQ(channels[1].Flash, (index + 1) * 100);
    EXPECT_EQ(channels[1].FlashCode, codes[index]);
  }
}

TEST_F(SettingsEditorsTest, TextsStoreTheirLengthsDigitsTheirCodesAndRingsTheCounter) {
  editors.edRamalChange(4, "2001");
  // Clearing the extension must store an empty text and a length of 0, not keep the earlier 4.
  editors.edRamalChange(4, "");
  EXPECT_EQ(key().readString("RamalC4"), "");
  EXPECT_EQ(key().readInteger("TamDigitosC4"), 0);
  editors.edLinhaChange(1, "0");
  EXPECT_EQ(key().readInteger("LenGetLinhaC1"), 1);
  EXPECT_EQ(channels[0].GetLinha, "0");
  // Item 2 for digit 2 of channel 7 is expected to store 51 beside its index 2.
  editors.cbDigitoChange(2, 7, 2);
  EXPECT_EQ(key().readInteger("Digito2C7"), 51);
  EXPECT_EQ(key().readInteger("IDDigito2C7"), 2);
  editors.edTextoChange(1, 6, "satisfeito");
  EXPECT_EQ(channels[5].TextoDigito[0], "SATISFEITO");
  editors.cbToquesChange(2, 4);
  EXPECT_EQ(key().readInteger("ToquesC2"), 5);
  EXPECT_EQ(channels[1].Toques, 5);
  EXPECT_EQ(ringCounts, (std::vector<std::pair<int, int>>{{2, 5}}));
  editors.PerFinChange(2, 4, "18:30");
  EXPECT_EQ(key().readString("PerFin2C4"), "18:30:59");
  // A written period leaves the channel's period in memory at its default.
  EXPECT_EQ(channels[3].PerFin[1], QTime(0, 0));  // periods apply from the next start
  EXPECT_TRUE(editors.EscreveRegistro("10:00", "PerIni1C1", 2));  // other modes write nothing
  EXPECT_FALSE(key().valueExists("PerIni1C1"));
}

TEST_F(SettingsEditorsTest, TheMessageSourceShowsItsFile) {
  editors.AudioVozChange(3, 1);
  EXPECT_EQ(key().readString("TextoHabC3"), "SIM");
  EXPECT_EQ(editors.channel(3).lbArquivo, "Texto para Voz");
  EXPECT_EQ(editors.channel(3).lbPath, "Arquivo de Texto");
  EXPECT_FALSE(editors.channel(3).edPathVisible);
  editors.edPathChange(3, "/srv/msg/boas-vindas.wav");
  editors.AudioVozChange(3, 0);
  EXPECT_EQ(key().readString("TextoHabC3"), "NÃO");
  EXPECT_EQ(editors.channel(3).lbArquivo, "boas-vindas.wav");
}

TEST_F(SettingsEditorsTest, TransferWindowsKeepTheirLastGoodTime) {
  editors.edHoraIniChange(1, "08:30");
  editors.edHoraFimChange(1, "12:00");
  // A blank mask is stored as typed but must not replace the last window end that parsed.
  editors.edHoraFimChange(1, "  :  ");
  EXPECT_EQ(key().readString("HoraFim1"), "  :  ");
  EXPECT_EQ(general.HoraWindows[0].start, QTime(8, 30, 0));
  EXPECT_EQ(general.HoraWindows[0].end, QTime(12, 0, 59));
  editors.edEmpresaChange("quorix ltda");
  EXPECT_EQ(key().readString("Empresa"), "QUORIX LTDA");
  EXPECT_EQ(editors.general().lbEmpresa, "QUORIX LTDA");
}

TEST_F(SettingsEditorsTest, Mp3At44100IsRefusedAndBothEditorsStoreWhatTheyShow) {
  struct Case {
    const char* action;
    int type, rate;  // editors before
    bool typeClick;  // the type editor (else the rate editor) changes
    int index;
    bool refused;
    int shownRate, storedRate;
  } cases[] = {
      {"MP3 chosen at 44100", 0, 3, true, 1, true, 0, 8000},
      {"MP3 chosen at 22050", 0, 2, true, 1, false, 2, -1},
      {"44100 chosen with MP3", 1, 1, false, 3, true, 0, 8000},
      {"44100 chosen with Wave", 0, 1, false, 3, false, 3, 44100},
      {"11025 chosen with MP3", 1, 0, false, 1, false, 1, 11025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    editors.general().rgTipoArquivo = c.type;
    editors.general().cbSampleRate = c.rate;
    // Clears the values left by the previous case so that the absence checks test this case alone;
    // the first case runs before the key exists.
    if (store->openKey(SettingsStore::kConfigKey)) {
      key().deleteValue("SampleRate");
      key().deleteValue("TipoArquivo");
    }
    const bool refused =
        c.typeClick ? editors.rgTipoArquivoClick(c.index) : editors.cbSampleRateChange(c.index);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(editors.general().cbSampleRate, c.shownRate);
    if (c.typeClick) {
      EXPECT_EQ(key().readInteger("TipoArquivo"), c.index);
    } else {
      EXPECT_FALSE(key().valueExists("TipoArquivo"));  // the rate editor writes only the rate
    }
    // A negative stored rate marks a case in which no rate may be written.
    if (c.storedRate < 0) {
      EXPECT_FALSE(key().valueExists("SampleRate"));
    } else {
      EXPECT_EQ(key().readInteger("SampleRate"), c.storedRate);
      EXPECT_EQ(key().readInteger("idSampleRate"), c.shownRate);
    }
    // Neither rate handler may change the recording format in memory.
    EXPECT_EQ(general.TipoArquivo, 0);  // the recording format applies from the next start
  }
}

TEST_F(SettingsEditorsTest, MailBoxesHotKeyAndCertificateStoreTheirValues) {
  struct Case {
    // Each row pairs a click handler with its stored value name and its GeneralSettings flag, so
    // one loop checks all the boxes.
    void (SettingsEditors::*click)(bool);
    const char* value;
    bool GeneralSettings::*memory;
  } boxes[] = {
      {&SettingsEditors::cbSendMailClick, "Sendmail", &GeneralSettings::Sendmail},
      {&SettingsEditors::cbFimCampanhaClick, "FimCampanha", &GeneralSettings::FimCampanha},
      {&SettingsEditors::cbInicioCampanhaClick, "CampanhaInicioManual",
       &GeneralSettings::CampanhaInicioManual},
      {&SettingsEditors::cbPausaCampanhaClick, "CampanhaPausaManual",
       &GeneralSettings::CampanhaPausaManual},
      {&SettingsEditors::cbAutenticaSeguroClick, "AuthSeguro", &GeneralSettings::AuthSeguro}};
  for (const auto& box : boxes) {
    for (bool on : {true, false}) {
      (editors.*box.click)(on);
      // Checked boxes store "-1" and unchecked ones "0".
      EXPECT_EQ(key().readString(box.value), on ? "-1" : "0") << box.value;
      EXPECT_EQ(general.*box.memory, on) << box.value;
    }
  }
  editors.HotKey1Change(0x4000 | 'K');
  EXPECT_EQ(key().readInteger("HotKey"), 0x4000 | 'K');
  // The new hot key must be stored but not touched in memory.
  EXPECT_EQ(general.HotKey, 0);  // registered at the next start
  editors.edCertSMTPChange("/etc/ssl/office-smtp.pem");
  EXPECT_EQ(key().readString("CertSMTP"), "/etc/ssl/office-smtp.pem");
}

TEST_F(SettingsEditorsTest, AFailedWriteLeavesTheValueInMemoryAsItWas) {
  // Creates the RamalC4 value first, so the next change is an update that the trigger can refuse.
  editors.edRamalChange(4, "2001");
  {
    // The database handle lives only in this block, so it is closed again before the editors
    // write.
    auto db = sql::Database::open(store->fileName());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(
        (*db)
            ->exec("CREATE TRIGGER refuse BEFORE UPDATE ON vals WHEN NEW.folded = 'ramalc4' "
                   "BEGIN SELECT RAISE(ABORT, 'read-only'); END;")
            .ok());
  }
  // The store's error reaches the caller because nothing in the handler catches it.
  EXPECT_THROW(editors.edRamalChange(4, "3005"), SettingsError);
  EXPECT_EQ(editors.channel(4).edRamal, "3005");  // the editor shows what was typed
  // Memory keeps the last value that was stored, as does the store itself on the next line.
  EXPECT_EQ(channels[3].Ramal, "2001");
  EXPECT_EQ(key().readString("RamalC4"), "2001");
}

}  // namespace
}  // namespace doruzudo
