/*
 * Drives CampaignPanel through its widgets as an operator would, and checks what the panel writes
 * to the call database, the settings store, the channel settings and the editors' model.
 * testing::RecordedDialogs answers the file dialog and captures each message box. The fixture
 * builds the editors over a temporary store, then the panel with a ManualScheduler and a
 * database-path callback that returns an empty path once `connected` is false. It counts
 * generationEnded and keeps every campaignAssigned pair. Each test fills the panel through
 * generate() and pumps events until generation ends; the last test does the same against a running
 * DialerApp on the simulated exchange.
 */
#include "dialer/shell/ui/campaign_panel.h"

#include <gtest/gtest.h>

#include <map>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/office_testing.h"
#include "sim/virtual_exchange.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

namespace msg = campaign_messages;
using testing::child;

// Builds `count` lines, each the prefix followed by the index padded to five digits, joined by
// newlines with none after the last; numberFile(3, "1130") gives
// "113000000\n113000001\n113000002".
QByteArray numberFile(int count, const QString& prefix) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << prefix + QString::number(i).rightJustified(5, '0');
  return lines.join('\n').toUtf8();
}

class CampaignPanelTest : public ::testing::Test {
 protected:
  CampaignPanelTest() {
    // This runs in the constructor body, after every member initialiser, so store, channels,
    // general and db already exist; the panel takes the editors by reference, so they must outlive
    // it.
    editors = std::make_unique<SettingsEditors>(*store, channels, general);
    // The path callback reads `connected` when it is called, not here, so setting `connected` to
    // false later makes the panel see an empty path.
    panel = std::make_unique<CampaignPanel>(
        *editors, scheduler, [this] { return connected ? db->file() : QString(); },
        recorded.dialogs());
    // `ended` only grows, so waitEnded() counts across every generation in a test.
    QObject::connect(panel.get(), &CampaignPanel::generationEnded, [this] { ++ended; });
    QObject::connect(panel.get(), &CampaignPanel::campaignAssigned,
                     [this](int n, const QString& name) { assigned << qMakePair(n, name); });
  }

  // Fills the panel as the operator does and presses "Gerar Campanha".
  void generate(const QByteArray& numbers, const QString& typedName,
                const std::vector<int>& channelBoxes) {
    // A null array chooses no file in this call, so the panel keeps whichever file it already had;
    // the repeat generation in the worker test relies on this.
    if (!numbers.isNull()) {
      // The recorded dialogs hand this path back as the open-file answer when the tool button is
      // clicked.
      recorded.openAnswer = dir.file(QStringLiteral("numeros.txt"));
      testing::writeFile(recorded.openAnswer, numbers);
      child<QToolButton>(*panel, "edTextFileDialog")->click();
    }
    auto* name = child<QLineEdit>(*panel, "edNomeCampanha");
    // Clearing and focusing first sends the name through the editor's key handling, so the same
    // filtering and upper-casing apply as for typed keys.
    name->clear();
    name->setFocus();
    testing::typeText(name, typedName);
    // Every box from 1 to kChannelCount is set, checked only when its number is in channelBoxes,
    // so boxes from an earlier call never carry over.
    for (int n = 1; n <= kChannelCount; ++n) {
      child<QCheckBox>(*panel, QStringLiteral("cbCampanhaC%1").arg(n))
          ->setChecked(std::count(channelBoxes.begin(), channelBoxes.end(), n) > 0);
    }
    child<QPushButton>(*panel, "Button25")->click();
  }

  // Pumps events until generationEnded has fired `count` times in total and returns what pumpUntil
  // returns, which the tests assert.
  bool waitEnded(int count = 1) {
    return testing::pumpUntil([&] { return ended >= count; });
  }

  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store = testing::makeStore(dir);
  std::array<ChannelSettings, kChannelCount> channels;
  GeneralSettings general;
  std::unique_ptr<SettingsEditors> editors;
  // Opens the database in the same temporary folder as the store; the dereference assumes the open
  // succeeded.
  std::shared_ptr<CallDatabase> db = *CallDatabase::open(dir.path());
  bool connected = true;
  ManualScheduler scheduler;
  testing::RecordedDialogs recorded;
  std::unique_ptr<CampaignPanel> panel;
  int ended = 0;
  QList<QPair<int, QString>> assigned;
};

TEST_F(CampaignPanelTest, RefusalsShowTheirMessageAndWriteNothing) {
  const struct {
    bool file;
    const char* typed;
    std::vector<int> channels;
    QString message;
    const char* shownName;
  } cases[] = {
      {false, "vendas", {1}, msg::kNoFile, "VENDAS"},
      {true, "", {1}, msg::kNoName, ""},
      {true, "clientes sp", {}, msg::kNoChannel, "CLIENTES_SP"},  // the spaces go first
  };
  // Case order matters: the first case needs a panel on which no file has been chosen yet, and the
  // later cases choose one.
  for (const auto& c : cases) {
    recorded.messages.clear();
    generate(c.file ? QByteArray("1\n") : QByteArray(), QString::fromUtf8(c.typed), c.channels);
    EXPECT_EQ(recorded.messages, QStringList{c.message}) << c.typed;
    EXPECT_EQ(child<QLineEdit>(*panel, "edNomeCampanha")->text(), QString::fromUtf8(c.shownName));
    EXPECT_FALSE(panel->generating());
  }
  // The date range is wide enough that any campaign a refusal had wrongly stored would be listed.
  EXPECT_TRUE(db->searchCampaigns(QDate(2000, 1, 1), QDate(2100, 1, 1))->empty());
  // With an empty database path the inputs pass every check but generation fails, and only the
  // start of the message is compared.
  connected = false;
  recorded.messages.clear();
  generate("1\n", QStringLiteral("A"), {1});
  ASSERT_EQ(recorded.messages.size(), 1);
  EXPECT_TRUE(recorded.messages[0].startsWith(msg::kFailed));
}

TEST_F(CampaignPanelTest, TheNameEditorTakesLettersDigitsAndSpacesInUpperCase) {
  auto* name = child<QLineEdit>(*panel, "edNomeCampanha");
  name->setFocus();
  // The expected texts show the rule: letters are upper-cased, digits, spaces and underscores are
  // kept, and punctuation and accented letters (ç, ã) are dropped, both for typed keys and for
  // insert().
  testing::typeText(name, QStringLiteral("ab-c;1 x_ç"));
  EXPECT_EQ(name->text(), "ABC1 X_");
  name->clear();
  name->insert(QStringLiteral("verão 2027!"));  // pasted
  EXPECT_EQ(name->text(), "VERO 2027");
}

TEST_F(CampaignPanelTest, GeneratesOnAWorkerAndAssignsTheChosenChannels) {
  generate(numberFile(5000, "1130"), QStringLiteral("verao 2027"), {2, 5});
  // Right after the click the generation is still running, so it does not finish inside the click,
  // and the start button stays disabled until it ends.
  EXPECT_TRUE(panel->generating());
  EXPECT_FALSE(child<QPushButton>(*panel, "Button25")->isEnabled());
  ASSERT_TRUE(panel->progressDialog());
  // Shown as on a long generation: gone before the outcome's message box,
  // whose own event loop would keep it drawn.
  QPointer<QProgressDialog> progress = panel->progressDialog();
  // Shown by hand so it is visible; beforeMessage records whether it is still visible when the
  // outcome's message box is about to open.
  progress->show();
  bool progressUnderMessage = true;
  recorded.beforeMessage = [&] { progressUnderMessage = progress && progress->isVisible(); };
  ASSERT_TRUE(waitEnded());
  EXPECT_FALSE(progressUnderMessage);
  recorded.beforeMessage = nullptr;
  EXPECT_TRUE(child<QPushButton>(*panel, "Button25")->isEnabled());
  EXPECT_EQ(recorded.messages, QStringList{msg::kDone});
  // The detail line uses the normalised name and the number of lines loaded.
  EXPECT_EQ(recorded.details, QStringList{"Campanha VERAO_2027: 5000 números."});
  EXPECT_EQ(child<QLineEdit>(*panel, "edNomeCampanha")->text(), "VERAO_2027");
  EXPECT_EQ(db->numbersOf(QStringLiteral("VERAO_2027"))->size(), 5000u);
  const auto key = *store->openKey(SettingsStore::kConfigKey);
  // For each channel the campaign value must match across the store, the channel settings array
  // and the editors' model: the name for channels 2 and 5, empty for the rest.
  for (int n = 1; n <= kChannelCount; ++n) {
    const bool chosen = n == 2 || n == 5;
    EXPECT_EQ(key.readString(channelValue("Campanha", n)), chosen ? "VERAO_2027" : "") << n;
    EXPECT_EQ(channels[n - 1].Campanha, chosen ? "VERAO_2027" : "") << n;
    EXPECT_EQ(editors->channel(n).edNomeCampanha, chosen ? "VERAO_2027" : "") << n;
  }
  // campaignAssigned fires once per chosen channel, in ascending channel order.
  EXPECT_EQ(assigned, (QList<QPair<int, QString>>{{2, "VERAO_2027"}, {5, "VERAO_2027"}}));
  EXPECT_TRUE(child<QCheckBox>(*panel, "cbCampanhaC5")->isChecked());  // the boxes stay
  testing::saveShot(*panel, QStringLiteral("campanha"), QSize(560, 250));

  recorded.messages.clear();
  // The typed name normalises to the existing VERAO_2027, so the outcome is the name-taken
  // message; it still ends with generationEnded, hence the wait for a second one.
  generate(QByteArray(), QStringLiteral("VERAO 2027"), {1});  // the same file, the same name
  ASSERT_TRUE(waitEnded(2));
  EXPECT_EQ(recorded.messages, QStringList{msg::kNameTaken});
  EXPECT_EQ(channels[0].Campanha, "");
}

TEST_F(CampaignPanelTest, CancellingInTheProgressDialogWritesNothing) {
  // 60000 numbers keep the worker busy long enough for the progress value to rise above zero
  // before it finishes.
  generate(numberFile(60000, "1130"), QStringLiteral("grande"), {1});
  ASSERT_TRUE(testing::pumpUntil(
      [&] { return panel->progressDialog() && panel->progressDialog()->value() > 0; }));
  // findChild returns the first QPushButton under the progress dialog, taken here as its cancel
  // button.
  QPushButton* cancel = panel->progressDialog()->findChild<QPushButton*>();
  ASSERT_TRUE(cancel);
  cancel->click();
  ASSERT_TRUE(waitEnded());
  EXPECT_EQ(recorded.messages, QStringList{msg::kCancelled});
  // Cancelling leaves nothing in the numbers, the campaign list or channel 1's settings, so the
  // partial load is discarded.
  EXPECT_TRUE(db->numbersOf(QStringLiteral("GRANDE"))->empty());
  EXPECT_TRUE(db->searchCampaigns(QDate(2000, 1, 1), QDate(2100, 1, 1))->empty());
  EXPECT_TRUE(channels[0].Campanha.isEmpty());
}

// The running dialer on the virtual exchange: a campaign generated from the
// panel while every channel dials another one reaches the two chosen channels
// at their next dialing step, without a restart.
TEST(CampaignPanelOnARunningDialer, TheChosenChannelsDialTheNewCampaign) {
  testing::TempDir dir;
  auto store = testing::makeStore(dir);
  // Starts from the shipped defaults so the dialer has a complete configuration.
  ASSERT_TRUE(importRegFile(*store, DORUZUDO_SOURCE_DIR "/share/defaults.reg").ok());
  const QString dbFolder = dir.path() + "/dados";
  QDir().mkpath(dbFolder);
  // The dialer and the seeding below open the same database folder through this setting.
  writeSetting(*store, SettingsStore::kConfigKey, "PathBD", dbFolder);
  {
    auto db = *CallDatabase::open(dbFolder);
    // The generator runs directly, outside the panel; its callback writes each chosen channel's
    // campaign value into the store.
    CampaignGenerator generator(db.get(), [&](int n, const QString& name) {
      writeSetting(*store, SettingsStore::kConfigKey, channelValue("Campanha", n), name);
    });
    testing::writeFile(dir.file("velha.txt"), numberFile(400, "11301"));  // ringing, unanswered
    CampaignRequest request{dir.file("velha.txt"), QStringLiteral("VELHA"), {}};
    // Every channel starts on the old campaign.
    request.channels.fill(true);
    ASSERT_TRUE(generator.generate(request, QDate(2026, 3, 25)).ok());
  }
  // The simulated clock starts at nine in the morning of the day the old campaign was generated.
  ManualScheduler scheduler{QDateTime(QDate(2026, 3, 25), QTime(9, 0))};
  DialerApp::Options options;
  options.folders = {QCoreApplication::applicationDirPath() + "/../bin/", dir.path() + "/home/",
                     dir.path() + "/autostart/"};
  options.simulateScenario = QString(DORUZUDO_SOURCE_DIR "/share/demo/scenario.txt");
  options.partySpeech = false;
  DialerApp dialer(scheduler, *store, std::move(options));
  ASSERT_TRUE(dialer.start());
  std::vector<sim::CallTruth> calls;
  dialer.exchange()->setCallEnded([&](const sim::CallTruth& call) { calls.push_back(call); });
  // One simulated minute for the engine to start and the channels to begin dialing.
  scheduler.advance(60 * 1000);
  ASSERT_TRUE(dialer.engineStarted());

  testing::RecordedDialogs recorded;
  // The panel is given the running dialer's editors, so its assignment changes the dialer's own
  // channel settings.
  CampaignPanel panel(
      dialer.core().editors(), scheduler, [&] { return dialer.database().database()->file(); },
      recorded.dialogs());
  bool ended = false;
  QObject::connect(&panel, &CampaignPanel::generationEnded, [&] { ended = true; });
  recorded.openAnswer = dir.file("nova.txt");
  testing::writeFile(recorded.openAnswer, numberFile(3000, "11304"));  // answer, key 9
  panel.findChild<QToolButton*>("edTextFileDialog")->click();
  panel.findChild<QLineEdit*>("edNomeCampanha")->setText(QStringLiteral("NOVA"));
  panel.findChild<QCheckBox*>("cbCampanhaC2")->setChecked(true);
  panel.findChild<QCheckBox*>("cbCampanhaC5")->setChecked(true);
  panel.findChild<QPushButton*>("Button25")->click();
  // The lines go on while the worker loads the numbers.
  const size_t callsBefore = calls.size();
  // Each pass advances 20 ms of simulated time, so calls keep going while the worker runs; the
  // assert ends the loop after thirty simulated minutes.
  while (!ended) {
    scheduler.advance(20);
    QCoreApplication::processEvents();
    ASSERT_LT(scheduler.elapsedMs(), 30 * 60 * 1000) << "the generation did not end";
  }
  EXPECT_EQ(recorded.messages, QStringList{msg::kDone});
  // Five more simulated minutes give channels 2 and 5 time to reach their next dialing step.
  scheduler.advance(5 * 60 * 1000);
  EXPECT_GT(calls.size(), callsBefore);

  std::map<int, int> newCallsByChannel;
  for (const auto& call : calls) {
    // A call belongs to the new campaign when its dialed digits contain the new file's prefix.
    if (call.dialed.contains("11304")) ++newCallsByChannel[call.channel];
  }
  EXPECT_GT(newCallsByChannel[2], 0);
  EXPECT_GT(newCallsByChannel[5], 0);
  // Exactly two channel keys means no other channel dialed a new number.
  EXPECT_EQ(newCallsByChannel.size(), 2u) << "only the chosen channels dial it";
  // channels() is zero-based: index 1 is channel 2, index 0 is channel 1, which keeps the old
  // campaign.
  EXPECT_EQ(dialer.core().channels()[1].Campanha, "NOVA");
  EXPECT_EQ(dialer.core().channels()[0].Campanha, "VELHA");
  dialer.stop();
}

}  // namespace
}  // namespace doruzudo
