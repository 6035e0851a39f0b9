/*
 * Checks the one-shot line start against a simulated port with units on channels 2 and 5. It
 * checks the three log lines written, that audio opens before the engine starts even when no sound
 * device is found, and that only the bound channels get a report, the last of them an on-hook.
 */
#include <gtest/gtest.h>

#include "common/manual_scheduler.h"
#include "dialer/line/hid/line_port_sim.h"
#include "dialer/shell/hardware_start.h"

namespace doruzudo {
namespace {

TEST(HardwareStart, BindsLogsPutsBoundLinesOnHookAndStartsTheEngineEvenWithoutSound) {
  ManualScheduler scheduler;
  EventLog log(scheduler);
  LinePortSim port(scheduler, {2, 5});  // units only on channels 2 and 5
  // Fires whatever the simulator's construction left due at time zero, before the start runs.
  scheduler.runDue();
  std::vector<QString> order;
  HardwareStart start{port, log,
                      [&](std::function<void(bool)> done) {
                        order.push_back("audio");
                        done(false);
                      },
                      [&] { order.push_back("engine"); }};
  start.run();
  QStringList messages;
  // section(" - ", 2) keeps the text after the second separator, dropping the leading fields of
  // each log line.
  for (const QString& line : log.lines()) messages << line.section(" - ", 2);
  EXPECT_EQ(messages, QStringList({"Quorix Doruzudo inicializado com sucesso.",
                                   "Inicializando os Canais...", "Nenhum canal foi localizado."}));
  EXPECT_EQ(order, (std::vector<QString>{"audio", "engine"}));
  ASSERT_EQ(port.reports().size(), 2u);
  EXPECT_EQ(port.reports()[0].channel, 2);
  EXPECT_EQ(port.reports()[1].channel, 5);
  EXPECT_EQ(port.reports()[1].command, LineCommand::OnHook);
}

}  // namespace
}  // namespace doruzudo
