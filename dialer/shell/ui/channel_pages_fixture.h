// A test fixture: the dialer on the virtual exchange in virtual time with its
// window and every page installed as the program installs them, so that a
// test uses the channel pages as the operator does and watches the calls
// follow in the exchange's record.
#pragma once

#include <QAbstractButton>
#include <stdexcept>

#include "dialer/engine/engine.h"
#include "dialer/shell/ui/window_pages.h"
#include "dialer/shell/ui/window_testing.h"
#include "sim/virtual_exchange.h"

namespace doruzudo::testing {

class DialerPages : public WindowTest {
 protected:
  void TearDown() override {
    if (dialer) dialer->stop();
  }

  void setting(const QString& name, int value) {
    writeSetting(*store, SettingsStore::kConfigKey, name, value);
  }
  SettingsKey key() { return *store->openKey(SettingsStore::kConfigKey); }

  // Builds the dialer and its window with the pages, runs the start-up and
  // shows the window; the exchange plays `scenario`.
  void start() {
    testing::writeFile(dir.file("scenario.txt"), scenario);
    for (int n = 1; n <= kChannelCount; ++n) set(channelValue("Tentativa", n), "1");
    ASSERT_NO_FATAL_FAILURE(build());
    installPages(*window, *dialer);
    ASSERT_TRUE(dialer->start());
    window->present();
    dialer->exchange()->setCallEnded([this](const sim::CallTruth& call) { calls.push_back(call); });
  }

  template <typename T = QWidget>
  T* control(const QString& name) {
    if (auto* found = window->findChild<T*>(name)) return found;
    throw std::runtime_error("no control " + name.toStdString());
  }
  void click(const QString& name) { control<QAbstractButton>(name)->click(); }

  // Runs virtual time until `done` holds, letting Qt deliver what other
  // threads sent now and then.
  void runUntil(const std::function<bool()>& done, int64_t limitMs = 3600 * 1000) {
    int steps = 0;
    ASSERT_TRUE(WindowTest::runUntil(done, limitMs, [&] {
      if (++steps % 64 == 0) QCoreApplication::processEvents();
    })) << "it did not happen in time";
  }
  void runToTheEnd() {
    runUntil([this] { return dialer->engineStarted() && dialer->engine()->allStopped(); });
  }
  const ChannelState* state(int n) {
    return dialer->engine() ? &dialer->engine()->channel(n).state() : nullptr;
  }
  std::vector<sim::CallTruth> callsOf(int channel) const {
    std::vector<sim::CallTruth> found;
    for (const sim::CallTruth& call : calls) {
      if (call.channel == channel) found.push_back(call);
    }
    return found;
  }

  std::vector<sim::CallTruth> calls;
};

}  // namespace doruzudo::testing
