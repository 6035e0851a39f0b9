/*
 * Tests the virtual exchange wired as in a simulated run, under a manual scheduler, so time moves
 * only through advance(). Hook changes go in through the simulated line port, and keys are played
 * as DTMF audio on channels 1 and 2. Results are read from three places: the bursts the dialer's
 * decoder hears, the calls and transfers passed to the callbacks, and the JSON lines of the truth
 * log. A last test checks the truth log on its own.
 */
#include "sim/virtual_exchange.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "common/manual_scheduler.h"
#include "dialer/line/audio/channel_audio_sim.h"
#include "dialer/line/hid/line_port_sim.h"
#include "dialer/line/hid/line_report.h"
#include "sim/sim_testing.h"
#include "tests/testing.h"

namespace doruzudo::sim {
namespace {

// The dialer's side of a channel: what its decoder hears on the line.
struct Ear : ChannelAudio::Listener {
  void frequencyDetected(double f, double, int ms, int64_t start) override {
    // Only the first frequency is kept; the second is left at 0.
    bursts.push_back({f, 0, ms, start});
  }
  std::vector<simtest::Burst> bursts;
};

// The exchange wired as in a simulated run: line units, channel audio with
// its 20 ms tick, virtual time.
class ExchangeTest : public ::testing::Test {
 protected:
  void start(const char* scenarioText) {
    Result<Scenario> s = parseScenario(QString::fromUtf8(scenarioText), QStringLiteral("t"));
    ASSERT_TRUE(s.ok());
    port.bindDevices();
    ExchangeOptions o;
    // Turns off the synthesized voice for these runs.
    o.espeak = false;
    exchange = std::make_unique<VirtualExchange>(scheduler, *s, o);
    exchange->attachLines(port);
    // Only channels 1 and 2 get audio; every other channel runs on the exchange's own tick, and
    // audio[0] is unused.
    for (int ch = 1; ch <= 2; ++ch) {
      auto& a = audio[static_cast<size_t>(ch)];
      a = std::make_unique<ChannelAudioSim>(scheduler, QStringLiteral("MD0%1").arg(ch));
      ASSERT_TRUE(a->openDevices(a->deviceName(), a->deviceName()).ok());
      ASSERT_TRUE(a->startStream().ok());
      exchange->attachAudio(ch, a->farEnd());
    }
    // Only channel 1 has a listener, so only its tones are collected.
    audio[1]->setListener(&ear);
    // The log is opened before any call, so every ended call is written.
    ASSERT_TRUE(exchange->openTruth(dir.file(QStringLiteral("truth.jsonl"))).ok());
    exchange->setCallEnded([this](const CallTruth& c) { calls.push_back(c); });
    exchange->setTransferred([this](int ch, const QString& ext) {
      transfers.push_back({ch, ext});
    });
  }
  void play(int channel, const std::vector<int16_t>& samples) {
    ASSERT_TRUE(
        audio[static_cast<size_t>(channel)]->playSamples(Player::Digit, samples, 8000).ok());
  }
  std::vector<QJsonObject> truthLines() {
    std::vector<QJsonObject> lines;
    for (const QByteArray& l :
         doruzudo::testing::readFile(dir.file(QStringLiteral("truth.jsonl"))).split('\n')) {
      // Skips the empty piece after the final newline.
      if (!l.isEmpty()) lines.push_back(QJsonDocument::fromJson(l).object());
    }
    return lines;
  }

  doruzudo::testing::TempDir dir;
  ManualScheduler scheduler;
  LinePortSim port{scheduler};
  std::array<std::unique_ptr<ChannelAudioSim>, 3> audio;
  std::unique_ptr<VirtualExchange> exchange;
  Ear ear;
  std::vector<CallTruth> calls;
  std::vector<std::pair<int, QString>> transfers;
};

TEST_F(ExchangeTest, DialedKeysGetTheScenarioBusyToneAndTheCallIsWrittenDown) {
  // The busy row is row 1, which the log must report as scenarioLine.
  start("5551234 busy\n* ring");
  scheduler.advance(1000);
  ASSERT_TRUE(port.Hid_Write(1, LineCommand::OffHook).ok());
  scheduler.advance(1000);
  // Off-hook came at 1000 ms of scheduler time, and the keys start 1000 ms after off-hook.
  play(1, simtest::dtmf("5551234"));
  scheduler.advance(1200 + 2500);
  ASSERT_TRUE(port.Hid_Write(1, LineCommand::OnHook).ok());
  scheduler.advance(100);

  int busy = 0;
  for (const auto& b : ear.bursts)
    busy += std::abs(b.frequency - 425) < 10 && std::abs(b.ms - 250) < 30;
  EXPECT_GE(busy, 4) << "the dialer's decoder hears the busy tone";
  const auto lines = truthLines();
  ASSERT_EQ(lines.size(), 1u);
  const QJsonObject& call = lines[0];
  EXPECT_EQ(call[QStringLiteral("channel")].toInt(), 1);
  EXPECT_EQ(call[QStringLiteral("offHookAt")].toString(), "2026-03-25T09:00:01.000");
  EXPECT_EQ(call[QStringLiteral("dialed")].toString(), "5551234");
  EXPECT_EQ(call[QStringLiteral("behaviour")].toString(), "busy");
  EXPECT_EQ(call[QStringLiteral("scenarioLine")].toInt(), 1);
  // Times count from off-hook. The keys begin at 1000 ms and each takes 80 ms on and 80 ms off, so
  // the seventh begins 6 × 160 = 960 ms later; completion is expected near 2020 ms, within 60.
  EXPECT_NEAR(call[QStringLiteral("completedAtMs")].toDouble(), 1000 + 6 * 160 + 60, 60);
  // On-hook comes 1000 + 1200 + 2500 ms after off-hook, which is 4700.
  EXPECT_NEAR(call[QStringLiteral("onHookAtMs")].toDouble(), 4700, 20);
  // A busy line never answers, so the field is left out.
  EXPECT_FALSE(call.contains(QStringLiteral("answeredAtMs")));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(exchange->callsEnded(), 1);
}

TEST_F(ExchangeTest, AFlashThroughTheLineUnitLeadsToATransferOnThatChannel) {
  // With rings=0 the party answers as soon as the number is complete.
  start("* answer rings=0 talk=silent");
  ASSERT_TRUE(port.Hid_Write(2, LineCommand::OffHook).ok());
  play(2, simtest::dtmf("1"));
  scheduler.advance(3500);  // complete and answered
  // The flash comes about 3500 ms after off-hook, which is checked as flashAtMs below.
  ASSERT_TRUE(port.flash(2, QStringLiteral("$2A")).ok());
  scheduler.advance(500 + 3000);  // the dialer's wait for the PBX
  play(2, simtest::dtmf("25"));
  scheduler.advance(2500);
  ASSERT_TRUE(port.Hid_Write(2, LineCommand::OnHook).ok());
  scheduler.advance(100);

  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0], std::make_pair(2, QStringLiteral("25")));
  const auto lines = truthLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][QStringLiteral("channel")].toInt(), 2);
  EXPECT_EQ(lines[0][QStringLiteral("transferredTo")].toString(), "25");
  EXPECT_NEAR(lines[0][QStringLiteral("flashAtMs")].toDouble(), 3500, 20);
  // With no rings, the answer falls on the same millisecond as completion.
  EXPECT_EQ(lines[0][QStringLiteral("answeredAtMs")].toDouble(),
            lines[0][QStringLiteral("completedAtMs")].toDouble());
}

TEST_F(ExchangeTest, ALineWithoutAudioRunsOnTheExchangesOwnTick) {
  start("* ring");
  // Channel 5 has no audio attached, so only the exchange's timer moves its far end.
  ASSERT_TRUE(port.Hid_Write(5, LineCommand::OffHook).ok());
  scheduler.advance(10000);
  ASSERT_TRUE(port.Hid_Write(5, LineCommand::OnHook).ok());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].channel, 5);
  EXPECT_EQ(calls[0].dialed, "");
  // No keys were played, so the dialed number is empty.
  EXPECT_TRUE(calls[0].behaviour.isEmpty()) << "never completed";
  EXPECT_NEAR(static_cast<double>(*calls[0].onHookAtMs), 10000, 20);
}

TEST_F(ExchangeTest, TheEndOfTheRunWritesTheCallsStillOnTheLine) {
  start("* ring");
  ASSERT_TRUE(port.Hid_Write(1, LineCommand::OffHook).ok());
  scheduler.advance(1000);
  play(1, simtest::dtmf("44"));
  scheduler.advance(10000);  // complete at about 4.2 s, two rings begun
  // A second call, on channel 5, is still up when the run ends.
  ASSERT_TRUE(port.Hid_Write(5, LineCommand::OffHook).ok());
  scheduler.advance(20);
  // Writes both open calls, channel 1 first, because endRun walks the channels in ascending order.
  exchange->endRun();
  // After endRun this on-hook adds no line, so the log keeps two.
  ASSERT_TRUE(port.Hid_Write(1, LineCommand::OnHook).ok());
  scheduler.advance(20);
  const auto lines = truthLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0][QStringLiteral("dialed")].toString(), "44");
  EXPECT_EQ(lines[0][QStringLiteral("ringsPlayed")].toInt(), 2);
  // The call was still up at the end, so it has no on-hook time.
  EXPECT_FALSE(lines[0].contains(QStringLiteral("onHookAtMs")));
  EXPECT_EQ(lines[1][QStringLiteral("channel")].toInt(), 5);
  EXPECT_EQ(calls.size(), 2u);
}

TEST(TruthLog, AnUnwritableFileIsAnErrorAndAbsentFactsAreLeftOut) {
  doruzudo::testing::TempDir dir;
  TruthLog log;
  // Opening a folder fails, and a write without a successful open fails too.
  EXPECT_FALSE(log.open(dir.path()).ok()) << "a folder";
  EXPECT_FALSE(log.write(CallTruth()).ok());
  ASSERT_TRUE(log.open(dir.file(QStringLiteral("t.jsonl"))).ok());
  CallTruth a;
  a.channel = 4;
  a.dialed = QStringLiteral("0211");
  CallTruth b = a;
  b.behaviour = QStringLiteral("answer");
  b.keys = {{QLatin1Char('#'), 1200}};
  // Set but empty, transferredTo is still written.
  b.transferredTo = QStringLiteral("");
  ASSERT_TRUE(log.write(a).ok());
  ASSERT_TRUE(log.write(b).ok());
  // QJsonObject orders keys alphabetically, and absent optionals are left out: a carries only
  // channel and dialed, while b also shows ringsPlayed and scenarioLine.
  EXPECT_EQ(doruzudo::testing::readFile(dir.file(QStringLiteral("t.jsonl"))),
            "{\"channel\":4,\"dialed\":\"0211\"}\n"
            "{\"behaviour\":\"answer\",\"channel\":4,\"dialed\":\"0211\",\"keys\":[{\"atMs\":1200,"
            "\"key\":\"#\"}],\"ringsPlayed\":0,\"scenarioLine\":0,\"transferredTo\":\"\"}\n");
}

}  // namespace
}  // namespace doruzudo::sim
