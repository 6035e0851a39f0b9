// The dialer on a settings store seeded from share/defaults.reg, as the
// README has users make one, then set by the operator.
#include <gtest/gtest.h>

#include "dialer/shell/simulated_dialer_testing.h"

namespace doruzudo {
namespace {

// One period set on channel 5's page (its second one) is in force: no call
// inside it, calls again once it is over.
TEST(ShippedDefaults, APeriodSetByTheOperatorStopsDialingInsideIt) {
  SimulatedDialer d(QDateTime(QDate(2026, 3, 25), QTime(9, 30)));
  d.scenario("* busy\n");
  d.addCampaign(QStringLiteral("PERIODO"), {"2101", "2102", "2103"}, {5});
  d.setChannel("PerIni2", 5, QStringLiteral("09:00:00"));  // as the editors store "09:00"
  d.setChannel("PerFin2", 5, QStringLiteral("09:40:59"));  // and "09:40"
  d.start();
  ASSERT_TRUE(d.runUntil([&] { return d.dialer->engineStarted(); }, 60000));
  const Channel* channel5 = &d.dialer->engine()->channel(5);
  d.runFor(10 * 60 * 1000);  // to 09:40:07
  EXPECT_EQ(channel5->callsMade(), 0);
  EXPECT_GT(d.count(QStringLiteral("Dicagem Fora do horário permitido.")), 50);
  d.runFor(5 * 60 * 1000);
  EXPECT_GT(channel5->callsMade(), 0);
}

}  // namespace
}  // namespace doruzudo
