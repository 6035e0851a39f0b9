// A test fixture: the whole dialer on the virtual exchange in virtual time,
// with the channel pages installed on it as the window installs them, so a
// test uses the pages as the operator does and watches the calls follow.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <functional>
#include <map>

#include "common/call_database.h"
#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/engine/engine.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/channel_page_install.h"
#include "dialer/shell/ui/channel_pages.h"
#include "dialer/shell/ui/speech_page.h"
#include "sim/virtual_exchange.h"
#include "tests/testing.h"

namespace doruzudo::testing {

class DialerPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(importRegFile(*store, DORUZUDO_SOURCE_DIR "/share/defaults.reg").ok());
    setting("PathBD", dbFolder());
    for (int n = 1; n <= kChannelCount; ++n) setting(channelValue("Tentativa", n), "1");
  }

  void TearDown() override {
    if (dialer) dialer->stop();
  }

  QString dbFolder() const { return dir.path() + "/home/Doruzudo/Dados"; }
  void setting(const QString& name, const QString& value) {
    writeSetting(*store, SettingsStore::kConfigKey, name, value);
  }
  void setting(const QString& name, int value) {
    writeSetting(*store, SettingsStore::kConfigKey, name, value);
  }
  SettingsKey key() { return *store->openKey(SettingsStore::kConfigKey); }

  // Channel n's own campaign, one number per far-end behaviour.
  QStringList campaign(int n, const QStringList& behaviours) {
    QStringList numbers;
    for (const QString& behaviour : behaviours) {
      const QString number = QStringLiteral("9%1%2").arg(n).arg(++numberCount_, 3, 10, QChar('0'));
      scenario_ += number + QLatin1Char(' ') + behaviour + QLatin1Char('\n');
      numbers << number;
    }
    campaigns_[n] = numbers;
    return numbers;
  }

  // Creates the campaigns, starts the dialer and puts the pages on it.
  void start() {
    testing::writeFile(dir.file("scenario.txt"), ("tones br\nseed 7\n" + scenario_).toUtf8());
    QDir().mkpath(dbFolder());
    {
      auto db = CallDatabase::open(dbFolder());
      ASSERT_TRUE(db.ok());
      for (const auto& [n, numbers] : campaigns_) {
        const QString file = dir.file(QStringLiteral("numbers%1.txt").arg(n));
        testing::writeFile(file, numbers.join('\n').toUtf8());
        CampaignGenerator generator((*db).get(), [&](int channel, const QString& name) {
          setting(channelValue("Campanha", channel), name);
        });
        CampaignRequest request{file, QStringLiteral("LINHA%1").arg(n), {}};
        request.channels.at(static_cast<size_t>(n - 1)) = true;
        ASSERT_EQ(generator.generate(request, scheduler.today()).kind,
                  CampaignOutcome::Kind::Generated);
      }
    }
    DialerApp::Options options;
    // The shipped sounds (digit tones, messages) are made into build/bin.
    options.folders = {QCoreApplication::applicationDirPath() + "/../bin/", dir.path() + "/home/",
                       dir.path() + "/autostart/"};
    options.simulateScenario = dir.file("scenario.txt");
    options.partySpeech = false;
    options.errorOutput = [this](const QString& line) { errors << line; };
    dialer = std::make_unique<DialerApp>(scheduler, *store, std::move(options));
    ASSERT_TRUE(dialer->ok());
    ASSERT_TRUE(dialer->start());
    dialer->exchange()->setCallEnded([this](const sim::CallTruth& call) { calls.push_back(call); });
    std::array<QWidget*, kChannelCount> speechHosts{};
    for (auto& host : speechHosts) host = new QWidget(&window);
    pages = installChannelPages(*dialer, new QWidget(&window), new QWidget(&window), speechHosts);
  }

  template <typename T = QWidget>
  T* control(const QString& name) {
    if (auto* found = window.findChild<T*>(name)) return found;
    throw std::runtime_error("no control " + name.toStdString());
  }
  void click(const QString& name) { control<QAbstractButton>(name)->click(); }

  // Runs virtual time until `done` holds (checked after every step).
  void runUntil(const std::function<bool()>& done, int64_t limitMs = 3600 * 1000) {
    while (!done()) {
      const int64_t next = scheduler.msUntilNext();
      ASSERT_GE(next, 0) << "nothing left to run";
      scheduler.advance(next);
      if (++steps_ % 64 == 0) QCoreApplication::processEvents();
      ASSERT_LT(scheduler.elapsedMs(), limitMs) << "it did not happen in time";
    }
  }
  void runToTheEnd() {
    runUntil([this] { return dialer->engineStarted() && dialer->engine()->allStopped(); });
  }
  const ChannelState* state(int n) {
    return dialer->engine() ? &dialer->engine()->channel(n).state() : nullptr;
  }
  const sim::CallTruth* callOf(const QString& number) const {
    for (const sim::CallTruth& call : calls) {
      if (call.dialed.endsWith(number)) return &call;
    }
    return nullptr;
  }

  TempDir dir;
  std::shared_ptr<SettingsStore> store = makeStore(dir);
  ManualScheduler scheduler{QDateTime(QDate(2026, 3, 25), QTime(9, 0))};
  std::unique_ptr<DialerApp> dialer;
  QWidget window;
  ChannelPages pages;
  std::vector<sim::CallTruth> calls;
  QStringList errors;

 private:
  QString scenario_;
  int numberCount_ = 0;
  std::map<int, QStringList> campaigns_;
  int64_t steps_ = 0;
};

}  // namespace doruzudo::testing
