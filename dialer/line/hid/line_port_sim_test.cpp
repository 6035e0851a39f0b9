// The simulated line units: what they record and how their lines' hooks move,
// in virtual time.
#include <gtest/gtest.h>

#include "common/manual_scheduler.h"
#include "dialer/line/hid/line_port_sim.h"

namespace doruzudo {
namespace {

using Kind = SimLineEvent::Kind;

// Each test starts with all eight units plugged and bound. Every SimLineEvent is captured together
// with the virtual time in ms at which it was told.
class LinePortSimTest : public ::testing::Test {
 protected:
  explicit LinePortSimTest(std::set<int> units = {1, 2, 3, 4, 5, 6, 7, 8})
      : port_(scheduler_, units) {
    port_.addObserver([this](const SimLineEvent& e) {
      events_.push_back(e);
      eventTimes_.push_back(scheduler_.elapsedMs());
    });
    // Binding is required before any write reaches a unit; without it every report in these tests
    // would go nowhere.
    port_.bindDevices();
  }

  std::vector<Kind> kinds() const {
    std::vector<Kind> list;
    for (const SimLineEvent& e : events_) list.push_back(e.kind);
    return list;
  }

  ManualScheduler scheduler_;
  LinePortSim port_;
  std::vector<SimLineEvent> events_;
  std::vector<int64_t> eventTimes_;
};

TEST_F(LinePortSimTest, RecordsEveryReportWithItsChannelTimeAndCommand) {
  ASSERT_TRUE(port_.Hid_Write(3, LineCommand::OffHook).ok());
  scheduler_.advance(1000);
  ASSERT_TRUE(port_.Hid_Write(1, LineCommand::GainOn).ok());
  ASSERT_TRUE(port_.Hid_Write(3, LineCommand::OnHook).ok());

  ASSERT_EQ(port_.reports().size(), 3u);
  const auto& first = port_.reports()[0];
  EXPECT_EQ(first.channel, 3);
  EXPECT_TRUE(first.decoded);
  EXPECT_EQ(first.command, LineCommand::OffHook);
  // The value byte is kLineCommandValue, 2.
  EXPECT_EQ(first.value, 2);
  // The recorded length is the unit's 64-byte feature report, not just the 12 used bytes.
  EXPECT_EQ(first.bytes.size(), 64u);
  const LineReport expected = buildLineReport(LineCommand::OffHook);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), first.bytes.begin()));
  // Reports 1 and 2 both arrive at 1000 ms, so the first and third reports are 1000 ms apart.
  EXPECT_EQ(first.at.msecsTo(port_.reports()[2].at), 1000);

  const auto channel3 = port_.reportsFor(3);
  ASSERT_EQ(channel3.size(), 2u);
  EXPECT_EQ(channel3[1].command, LineCommand::OnHook);
  EXPECT_EQ(port_.hookState(3), HookState::OnHook);
  EXPECT_TRUE(port_.gainOn(1));
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::OffHook, Kind::GainOn, Kind::OnHook}));
}

// $2A (a 500 ms flash time) holds the hook down 504 ms, then the line is off-hook.
TEST_F(LinePortSimTest, AFlashIsATimedEventOfTheLine) {
  ASSERT_TRUE(port_.Hid_Write(2, LineCommand::OffHook).ok());
  scheduler_.advance(3000);
  // ConvertFlash(500) gives (500 + 10) / 12 = 42 = $2A, and flashDurationMs(42) = 504. So the hook
  // is still down at 3503 ms and off-hook at 3504 ms.
  EXPECT_TRUE(port_.flash(2, ConvertFlash(500)).ok());
  EXPECT_EQ(port_.hookState(2), HookState::Flashing);
  scheduler_.advance(503);
  EXPECT_EQ(port_.hookState(2), HookState::Flashing);
  scheduler_.advance(1);
  EXPECT_EQ(port_.hookState(2), HookState::OffHook);

  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::OffHook, Kind::FlashStart, Kind::FlashEnd}));
  // The 0 is the OffHook sent at the start, before any time has passed.
  EXPECT_EQ(eventTimes_, (std::vector<int64_t>{0, 3000, 3504}));
  EXPECT_EQ(events_[1].flashMs, 504);
  EXPECT_EQ(events_[2].flashMs, 504);
  EXPECT_EQ(events_[2].channel, 2);
}

TEST_F(LinePortSimTest, AFlashCodeTextThatIsNoFlashSendsNothing) {
  // "" is too short, "$B0" is the off-hook byte rather than a flash code, "2A" lacks the $, and
  // "$100" has three digits. None of them may send a report.
  for (const char* text : {"", "$B0", "2A", "$100"}) {
    EXPECT_FALSE(port_.flash(2, QString::fromLatin1(text)).ok()) << text;
  }
  EXPECT_TRUE(port_.reports().empty());
}

TEST_F(LinePortSimTest, HangingUpDuringAFlashEndsItWithoutFlashEnd) {
  ASSERT_TRUE(port_.Hid_Write(4, LineCommand::OffHook).ok());
  // Code 0x32 holds the hook 600 ms. The OnHook at 100 ms must cancel it: no FlashEnd follows even
  // 1100 ms later, and pendingCount 0 shows the continuation is gone.
  ASSERT_TRUE(port_.Hid_Write(4, *flashCommand(0x32)).ok());
  scheduler_.advance(100);
  ASSERT_TRUE(port_.Hid_Write(4, LineCommand::OnHook).ok());
  scheduler_.advance(1000);
  EXPECT_EQ(port_.hookState(4), HookState::OnHook);
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::OffHook, Kind::FlashStart, Kind::OnHook}));
  EXPECT_EQ(scheduler_.pendingCount(), 0);
}

class LinePortSimSomeUnitsTest : public LinePortSimTest {
 protected:
  // Only channel 2 has a unit.
  LinePortSimSomeUnitsTest() : LinePortSimTest({2}) {}
};

TEST_F(LinePortSimSomeUnitsTest, ChannelsWithoutAUnitRecordNothing) {
  EXPECT_FALSE(port_.Hid_Write(1, LineCommand::OffHook).ok());
  EXPECT_TRUE(port_.Hid_Write(2, LineCommand::OffHook).ok());
  EXPECT_EQ(port_.reports().size(), 1u);
  EXPECT_EQ(port_.hookState(1), HookState::OnHook);
  EXPECT_FALSE(port_.isBound(1));
  EXPECT_TRUE(port_.isBound(2));

  // The unit pulled out: commands go nowhere and the line stays as it was.
  port_.bus().unplug(port_.unitStatus(2).path);
  EXPECT_FALSE(port_.Hid_Write(2, LineCommand::OnHook).ok());
  EXPECT_EQ(port_.hookState(2), HookState::OffHook);
}

TEST(LinePortSim, NothingIsRecordedBeforeTheStartUpBinding) {
  ManualScheduler scheduler;
  // All eight units are plugged but nothing is bound, yet deviceCandidates still lists one device
  // for channel 1.
  LinePortSim port(scheduler);
  (void)port.Hid_Write(1, LineCommand::OffHook);  // goes nowhere: nothing is bound yet
  EXPECT_TRUE(port.reports().empty());
  EXPECT_EQ(port.deviceCandidates(1).size(), 1u);
}

}  // namespace
}  // namespace doruzudo
