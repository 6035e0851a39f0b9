/*
 * Tests the e-mail settings page: each editor and check box is typed into or clicked, and the test
 * checks the stored setting and the GeneralSettings field the editors keep. The fixture builds the
 * page on a temporary settings store and a real mail sender with short timeouts, and records
 * dialogs and the testEnded outcomes. testAgainst drives "Teste de Envio" against a local port and
 * waits for one more outcome. The sending tests use a scripted SMTP server or a closed port, so
 * they never leave the machine.
 */
#include "dialer/shell/ui/email_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "common/manual_scheduler.h"
#include "dialer/campaigns/mail_test_server.h"
#include "dialer/shell/ui/office_testing.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::child;
using testing::ScriptedSmtpServer;

class EmailPageTest : public ::testing::Test {
 protected:
  EmailPageTest() {
    // The constructor body runs after every member initializer, so the store, channels and general
    // are already built here; the editors write typed values into general, which the tests read
    // back.
    editors = std::make_unique<SettingsEditors>(*store, channels, general);
    editors->general().edPortaSMTP = QStringLiteral("25");
    // The page is declared last, so it is destroyed first, before the editors and the sender it
    // was given.
    page = std::make_unique<EmailPage>(*editors, sender, recorded.dialogs());
    // Each testEnded appends its result, so a test can count and compare the outcomes in order.
    QObject::connect(page.get(), &EmailPage::testEnded, [this](bool sent) { outcomes << sent; });
  }

  QLineEdit* editor(const char* name) { return child<QLineEdit>(*page, name); }
  void type(const char* name, const QString& text) {
    QLineEdit* e = editor(name);
    e->selectAll();
    e->setFocus();
    testing::typeText(e, text);
  }
  // Reads the raw text the page wrote to the store, before any parsing, such as "-1" or "0" for a
  // check box.
  QString stored(const char* name) {
    return store->openKey(SettingsStore::kConfigKey)->readString(QString::fromLatin1(name));
  }
  // Fills the account for a server on 127.0.0.1 and presses "Teste de Envio".
  // The scripted server speaks no TLS: a password may go to it only because
  // it is on this machine and SenhaSemTLSLocal allows that.
  void testAgainst(int port) {
    writeSetting(*store, SettingsStore::kConfigKey, QStringLiteral("SenhaSemTLSLocal"),
                 QStringLiteral("-1"));
    type("edSendTo", QStringLiteral("Ops@Loja.com.br"));
    type("edServerSMTP", QStringLiteral("127.0.0.1"));
    type("edPortaSMTP", QString::number(port));
    type("edUserSMTP", QStringLiteral("ops@loja.com.br"));
    type("edSenhaSMTP", QStringLiteral("s3nha"));
    auto* button = child<QPushButton>(*page, "AdvGlowButton2");
    button->click();
    // The button stays disabled while the send runs, so a second click cannot start another test.
    EXPECT_FALSE(button->isEnabled()) << "until the outcome";
    // Counting before the wait makes each call wait for its own outcome, even when earlier
    // outcomes are already in the list.
    const int before = static_cast<int>(outcomes.size());
    ASSERT_TRUE(testing::pumpUntil([&] { return outcomes.size() > before; }));
    EXPECT_TRUE(button->isEnabled());
  }

  // Declaration order matters: dir must exist before store is made in it, and scheduler before log
  // and sender.
  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store = testing::makeStore(dir);
  std::array<ChannelSettings, kChannelCount> channels;
  GeneralSettings general;
  ManualScheduler scheduler;
  EventLog log{scheduler};
  MailSender sender{
      *store, log, scheduler,
      makeCurlMailTransport(
          {.connectTimeoutMs = 5000, .responseTimeoutS = 5, .totalTimeoutMs = 10000})};
  std::unique_ptr<SettingsEditors> editors;
  testing::RecordedDialogs recorded;
  std::unique_ptr<EmailPage> page;
  QList<bool> outcomes;
};

TEST_F(EmailPageTest, EditorsAndBoxesStoreTheirValues) {
  // SendTo is expected lowercased while UserSMTP keeps its case; the password is stored as typed,
  // but its last column is masked.
  const testing::TypedCase cases[] = {
      {"edSendTo", "Ops@Loja.COM", "SendTo", "ops@loja.com", "ops@loja.com"},
      {"edUserSMTP", "Ops@Loja.com", "UserSMTP", "Ops@Loja.com", "Ops@Loja.com"},
      {"edSenhaSMTP", "s3Nha", "SenhaSMTP", "s3Nha", "*****"},
      {"edServerSMTP", "smtp.loja.com", "ServerSMTP", "smtp.loja.com", "smtp.loja.com"},
      {"edPortaSMTP", "587", "PortaSMTP", "587", "587"},
      {"edPortaSMTP", "58x", "PortaSMTP", "58x", "58x"},  // stored as typed
      {"edCertSMTP", "/etc/ssl/loja.pem", "CertSMTP", "/etc/ssl/loja.pem", "/etc/ssl/loja.pem"},
  };
  testing::expectTyped(*page, *store, cases);
  EXPECT_EQ(general.SendTo, "ops@loja.com");
  EXPECT_EQ(general.PortaSmtp, 58);  // "58x" keeps the last number it passed through
  testing::saveShot(*page, QStringLiteral("email"));

  const struct {
    const char* box;
    const char* value;
    // A pointer to a bool member, so one loop can check the GeneralSettings field that each box
    // mirrors.
    bool GeneralSettings::*memory;
  } boxes[] = {{"cbSendMail", "Sendmail", &GeneralSettings::Sendmail},
               {"cbFimCampanha", "FimCampanha", &GeneralSettings::FimCampanha},
               {"cbInicioCampanha", "CampanhaInicioManual", &GeneralSettings::CampanhaInicioManual},
               {"cbPausaCampanha", "CampanhaPausaManual", &GeneralSettings::CampanhaPausaManual},
               {"cbAutenticaSeguro", "AuthSeguro", &GeneralSettings::AuthSeguro}};
  for (const auto& b : boxes) {
    child<QCheckBox>(*page, b.box)->click();
    // A checked box stores "-1" and an unchecked box stores "0".
    EXPECT_EQ(stored(b.value), "-1") << b.box;
    EXPECT_TRUE(general.*b.memory) << b.box;
    child<QCheckBox>(*page, b.box)->click();
    EXPECT_EQ(stored(b.value), "0") << b.box;
  }
  // Every control on the page must carry an object name.
  EXPECT_TRUE(testing::unnamedControls(*page).isEmpty());
}

TEST_F(EmailPageTest, LimparEmptiesTheAccountAndStoresIt) {
  type("edSendTo", QStringLiteral("a@b.c"));
  type("edServerSMTP", QStringLiteral("smtp.b.c"));
  type("edUserSMTP", QStringLiteral("u"));
  type("edSenhaSMTP", QStringLiteral("p"));
  type("edPortaSMTP", QStringLiteral("465"));
  type("edCertSMTP", QStringLiteral("/etc/c.pem"));
  child<QCheckBox>(*page, "cbAutenticaSeguro")->click();
  child<QCheckBox>(*page, "cbSendMail")->click();
  // Pressing "AdvGlowButton5" clears the account fields, puts the port editor back to "25" and
  // unchecks cbAutenticaSeguro.
  child<QPushButton>(*page, "AdvGlowButton5")->click();
  for (const char* e : {"edSendTo", "edServerSMTP", "edUserSMTP", "edSenhaSMTP"}) {
    EXPECT_TRUE(editor(e)->text().isEmpty()) << e;
  }
  EXPECT_EQ(editor("edPortaSMTP")->text(), "25");
  EXPECT_FALSE(child<QCheckBox>(*page, "cbAutenticaSeguro")->isChecked());
  for (const char* v : {"SendTo", "ServerSMTP", "UserSMTP", "SenhaSMTP"})
    EXPECT_EQ(stored(v), "") << v;
  EXPECT_EQ(stored("PortaSMTP"), "25");
  EXPECT_EQ(stored("AuthSeguro"), "0");
  EXPECT_EQ(general.PortaSmtp, 25);
  EXPECT_EQ(stored("Sendmail"), "-1");          // the options stay
  EXPECT_EQ(stored("CertSMTP"), "/etc/c.pem");  // so does the server's certificate
  // Focus returns to the first account field.
  EXPECT_EQ(page->focusWidget(), editor("edSendTo"));
}

TEST_F(EmailPageTest, TesteDeEnvioTalksToTheServerOnTheWorkerThread) {
  // OfferAuth makes the server advertise authentication, so the client is expected to send AUTH
  // LOGIN.
  ScriptedSmtpServer server(ScriptedSmtpServer::Mode::OfferAuth);
  testAgainst(server.port());
  EXPECT_EQ(outcomes, QList<bool>{true});
  EXPECT_EQ(recorded.messages, QStringList{"Email enviado com sucesso!!!"});
  const QByteArray dialogue = server.received();
  EXPECT_TRUE(dialogue.contains("\r\nAUTH LOGIN\r\n")) << dialogue.constData();
  EXPECT_TRUE(dialogue.contains("\r\nRCPT TO:<ops@loja.com.br>\r\n"));
  const QByteArray message = server.message();
  EXPECT_TRUE(message.contains("\r\nSubject: Teste de envio de e-mails Vantor Doruzudo\r\n"))
      << message.constData();
  EXPECT_TRUE(message.contains("SUCESSO NO ENVIO"));
  EXPECT_TRUE(message.contains("Teste Efetuado com Sucesso."));
}

TEST_F(EmailPageTest, AFailedTestShowsBothMessagesAndWhy) {
  // Nothing listens on the closed port, so the connection fails.
  testAgainst(testing::closedPort());
  EXPECT_EQ(outcomes, QList<bool>{false});
  // A failed send shows two messages that differ only by the final period.
  EXPECT_EQ(recorded.messages, (QStringList{"Ocorreu um erro verifique suas configurações",
                                            "Ocorreu um erro verifique suas configurações."}));
  EXPECT_FALSE(recorded.details.last().isEmpty());

  recorded.messages.clear();
  // A port that is not a number stops the test before any send, with a single message whose detail
  // names the text.
  type("edPortaSMTP", QStringLiteral("porta"));
  child<QPushButton>(*page, "AdvGlowButton2")->click();  // no send at all
  EXPECT_EQ(recorded.messages, QStringList{"Ocorreu um erro verifique suas configurações."});
  EXPECT_TRUE(recorded.details.last().contains("porta"));
  EXPECT_TRUE(child<QPushButton>(*page, "AdvGlowButton2")->isEnabled());
}

}  // namespace
}  // namespace doruzudo
