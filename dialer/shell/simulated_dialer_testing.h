// SimulatedDialer: the whole dialer on the virtual exchange in virtual time,
// for the shell's tests. Its settings store is seeded from the shipped
// share/defaults.reg (its database folder in the test's folder); a test sets
// what it needs, adds a campaign and a scenario, then starts the dialer and
// steps it as `doruzudo --speed=max` does.
//
// Threads: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "common/call_database.h"
#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/headless_run.h"
#include "sim/virtual_exchange.h"
#include "tests/testing.h"

namespace doruzudo {

class SimulatedDialer {
 public:
  explicit SimulatedDialer(const QDateTime& start = QDateTime(QDate(2026, 3, 25), QTime(9, 0)))
      : scheduler(start) {
    store = testing::makeStore(dir);
    const Status imported = importRegFile(*store, DORUZUDO_SOURCE_DIR "/share/defaults.reg");
    if (!imported) throw std::runtime_error(imported.message().toStdString());
    set("PathBD", dbFolder());
    QDir().mkpath(dbFolder());
  }

  QString dbFolder() const { return dir.path() + "/home/Doruzudo/Dados"; }
  void set(const QString& name, const QString& value) {
    writeSetting(*store, SettingsStore::kConfigKey, name, value);
  }
  void setChannel(const char* name, int n, const QString& value) {
    set(channelValue(name, n), value);
  }
  // A campaign of `numbers` on `channels`.
  void addCampaign(const QString& name, const QStringList& numbers,
                   std::initializer_list<int> channels) {
    testing::writeFile(dir.file(name + ".txt"), numbers.join('\n').toUtf8());
    auto db = CallDatabase::open(dbFolder());
    ASSERT_TRUE(db.ok()) << db.message().toStdString();
    CampaignGenerator generator(
        (*db).get(), [&](int n, const QString& campaign) { setChannel("Campanha", n, campaign); });
    CampaignRequest request{dir.file(name + ".txt"), name, {}};
    for (int n : channels) request.channels.at(n - 1) = true;
    ASSERT_EQ(generator.generate(request, scheduler.today()).kind,
              CampaignOutcome::Kind::Generated);
  }
  void scenario(const QByteArray& text) { testing::writeFile(dir.file("scenario.txt"), text); }

  // Builds and starts the dialer; every log line also goes to `logged`.
  void start() {
    DialerApp::Options options;
    // The shipped sounds (digit tones, messages) are made into build/bin.
    options.folders = {QCoreApplication::applicationDirPath() + "/../bin/", dir.path() + "/home/",
                       dir.path() + "/autostart/"};
    options.simulateScenario = dir.file("scenario.txt");
    options.partySpeech = false;
    options.logOutput = [this](const QString& line) { logged << line; };
    dialer = std::make_unique<DialerApp>(scheduler, *store, std::move(options));
    ASSERT_TRUE(dialer->ok());
    ASSERT_TRUE(dialer->start());
  }
  // Steps until `done` holds (true) or `limitMs` of virtual time have passed.
  bool runUntil(const std::function<bool()>& done, int64_t limitMs) {
    const int64_t end = scheduler.elapsedMs() + limitMs;
    while (!done()) {
      if (scheduler.elapsedMs() >= end || !run.step()) return false;
    }
    return true;
  }
  void runFor(int64_t ms) {
    const int64_t end = scheduler.elapsedMs() + ms;
    runUntil([&] { return scheduler.elapsedMs() >= end; }, ms);
  }
  int count(const QString& message) const {
    int n = 0;
    for (const QString& line : logged) n += line.endsWith(" - " + message) ? 1 : 0;
    return n;
  }

  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store;
  ManualScheduler scheduler;
  VirtualRun run{scheduler};
  std::unique_ptr<DialerApp> dialer;
  QStringList logged;
};

}  // namespace doruzudo
