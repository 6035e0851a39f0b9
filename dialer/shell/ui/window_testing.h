// A dialer on simulated lines in virtual time, with its main window built as
// the program builds it (offscreen), for the window's tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <functional>
#include <memory>

#include "common/call_database.h"
#include "common/manual_scheduler.h"
#include "common/reg_file.h"
#include "dialer/campaigns/campaign_generator.h"
#include "dialer/shell/dialer_app.h"
#include "dialer/shell/ui/main_window.h"
#include "tests/testing.h"

namespace doruzudo {

// Each test gets its own temporary folder and a settings store seeded from defaults.reg, with
// PathBD pointing inside that folder. build() makes the dialer and window, and startUp() also
// starts them.
class WindowTest : public ::testing::Test {
 protected:
  static constexpr const char* kCampaign = "JANELA";

  void SetUp() override {
    store = testing::makeStore(dir);
    ASSERT_TRUE(importRegFile(*store, DORUZUDO_SOURCE_DIR "/share/defaults.reg").ok());
    set("PathBD", dbFolder());
    set("Empresa", QStringLiteral("Quorix Ltda"));
    // The simulated lines are driven by this file, which build() names as the scenario; it holds
    // whatever `scenario` holds when SetUp runs.
    testing::writeFile(dir.file("scenario.txt"), scenario);
  }

  QString dbFolder() const { return dir.path() + "/home/Doruzudo/Dados"; }
  QString programFolder() const { return QCoreApplication::applicationDirPath() + "/../bin/"; }
  void set(const QString& name, const QString& value) {
    writeSetting(*store, SettingsStore::kConfigKey, name, value);
  }

  // A campaign of `numbers` dialed by `channels`.
  void createCampaign(const QStringList& numbers, std::initializer_list<int> channels) {
    testing::writeFile(dir.file("numbers.txt"), numbers.join('\n').toUtf8());
    QDir().mkpath(dbFolder());
    auto db = CallDatabase::open(dbFolder());
    ASSERT_TRUE(db.ok());
    // The generator reports each channel's campaign name, which is written as that channel's
    // Campanha setting in the test's store.
    CampaignGenerator generator((*db).get(), [&](int n, const QString& name) {
      writeSetting(*store, SettingsStore::kConfigKey, channelValue("Campanha", n), name);
    });
    CampaignRequest request{dir.file("numbers.txt"), kCampaign, {}};
    // Channels are numbered from 1 here and indexed from 0 in the request, so channel 2 sets
    // channels[1].
    for (int n : channels) request.channels[n - 1] = true;
    ASSERT_EQ(generator.generate(request, scheduler.today()).kind,
              CampaignOutcome::Kind::Generated);
  }

  // The dialer and its window as the program builds them; nothing started.
  void build() {
    DialerApp::Options dialerOptions;
    dialerOptions.folders = {programFolder(), dir.path() + "/home/", dir.path() + "/autostart/"};
    dialerOptions.simulateScenario = dir.file("scenario.txt");
    dialerOptions.partySpeech = false;
    dialer = std::make_unique<DialerApp>(scheduler, *store, std::move(dialerOptions));
    ASSERT_TRUE(dialer->ok());
    // Launches and confirmations are recorded instead of run: each question's answer callback
    // waits in `questions` until the test calls it with true or false.
    options.launch = [this](const QString& program) { launched << program; };
    options.confirm = [this](QWidget*, std::function<void(bool)> answer) {
      questions.push_back(std::move(answer));
    };
    options.hotKey = false;
    // File reads and disk queries answer with nothing, so the window shows no data from the host
    // machine.
    options.system.readFile = [](const QString&) { return std::optional<QByteArray>(); };
    options.system.disk = [](const QString&) { return std::optional<Amount>(); };
    window = std::make_unique<MainWindow>(*dialer, scheduler, options);
    QObject::connect(window.get(), &MainWindow::quitRequested, [this] { ++quits; });
  }

  // The start-up as the program runs it: FormCreate, then the window's steps.
  void startUp() {
    build();
    ASSERT_TRUE(dialer->start());
    window->present();
  }

  // Runs virtual time until `done` or `limitMs` passed; `each` after every step.
  bool runUntil(const std::function<bool()>& done, int64_t limitMs,
                const std::function<void()>& each = {}) {
    const int64_t end = scheduler.elapsedMs() + limitMs;
    while (!done()) {
      if (scheduler.elapsedMs() >= end) return false;
      // A negative value means nothing is scheduled, so waiting longer could change nothing and
      // the run gives up.
      const int64_t next = scheduler.msUntilNext();
      if (next < 0) return false;
      // Each step goes to the next event but never past the limit. With 500 ms left and the next
      // event 2000 ms away, it advances 500; if `done` is still false, the next check returns
      // false.
      scheduler.advance(std::min<int64_t>(next, end - scheduler.elapsedMs()));
      if (each) each();
    }
    return true;
  }
  bool engineStarted() const { return dialer->engineStarted(); }

  template <typename W = QWidget>
  W* find(const QString& name) {
    W* w = window->findChild<W*>(name);
    // A missing child fails the test but still returns null to the caller.
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }

  testing::TempDir dir;
  std::shared_ptr<SettingsStore> store;
  QByteArray scenario = "tones br\n1130300* answer rings=1 keys=1\n* busy\n";
  // Virtual time starts at a fixed date and hour, so "today" in campaigns and searches is the same
  // in every run.
  ManualScheduler scheduler{QDateTime(QDate(2026, 3, 25), QTime(9, 0))};
  std::unique_ptr<DialerApp> dialer;
  MainWindow::Options options{{}, {}, true, false, {}};
  std::unique_ptr<MainWindow> window;
  QStringList launched;
  std::vector<std::function<void(bool)>> questions;
  // Counts quitRequested emissions; nothing here quits an event loop.
  int quits = 0;
};

}  // namespace doruzudo
