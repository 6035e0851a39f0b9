// Two dialers on one database file, each in its own thread with its eight
// channels, dialing in lockstep through the first pass over one campaign:
// no number is taken twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <set>
#include <thread>

#include "dialer/engine/fake_engine_world.h"

namespace doruzudo {
namespace {

const QString kCampaign = QStringLiteral("DIVIDIDA");
const QString kSaved = QStringLiteral("Número a ser salvo:");

// Three rounds of calls on every channel: fewer numbers than the list holds,
// so the first pass is not over when the run ends.
constexpr int kRunMs = 30000;
constexpr int kStepMs = 10;
constexpr int kNumbers = 80;

// Runs one dialer for kRunMs in steps of kStepMs, each step in lockstep with
// the other dialer's; returns the numbers it dialed.
QStringList runDialer(const QString& folder, std::barrier<>& lockstep) {
  FakeEngineWorld w(folder);
  for (int n = 1; n <= kChannelCount; ++n) w.settings(n).Campanha = kCampaign;
  Engine& engine = w.build();
  for (int n = 1; n <= kChannelCount; ++n) {
    w.channel(n).timer(Channel::tComuta).setInterval(100);  // calls end quickly
  }
  engine.start();
  lockstep.arrive_and_wait();
  for (int elapsed = 0; elapsed < kRunMs; elapsed += kStepMs) {
    w.scheduler.advance(kStepMs);
    lockstep.arrive_and_wait();
  }
  QStringList dialed;
  for (const QString& message : w.messages()) {
    if (message.startsWith(kSaved)) dialed << message.mid(kSaved.size());
  }
  return dialed;
}

TEST(NumberClaim, TwoDialersOnOneFileNeverTakeTheSameNumber) {
  testing::TempDir dir;
  QStringList numbers;
  for (int i = 0; i < kNumbers; ++i) numbers << QStringLiteral("55%1").arg(1000 + i);
  {
    FakeEngineWorld setup(dir.path());
    setup.addCampaign(kCampaign, numbers);
  }
  QStringList first, second;
  std::barrier lockstep(2);
  std::thread a([&] { first = runDialer(dir.path(), lockstep); });
  std::thread b([&] { second = runDialer(dir.path(), lockstep); });
  a.join();
  b.join();

  EXPECT_GE(first.size(), 3 * kChannelCount);
  EXPECT_GE(second.size(), 3 * kChannelCount);
  std::set<QString> dialed;
  for (const QString& number : first + second) {
    EXPECT_TRUE(dialed.insert(number).second) << "twice: " << number.toStdString();
  }
  auto db = *CallDatabase::open(dir.path());
  const std::vector<PhoneRow> rows = *db->numbersOf(kCampaign);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kNumbers));
  for (const PhoneRow& row : rows) {
    const bool wasDialed = dialed.count(row.telefone) > 0;
    EXPECT_EQ(row.busy, wasDialed ? calldb::kBusyYes : calldb::kBusyNo)
        << row.telefone.toStdString();
    EXPECT_EQ(row.attempts(), wasDialed ? 1 : 0) << row.telefone.toStdString();
  }
}

// Two dialers on one file in one thread, each advanced in turn; returns the
// numbers (códigos) both had in a call at one moment, at any step.
class TwoDialers {
 public:
  explicit TwoDialers(const QStringList& numbers) {
    a.addCampaign(kCampaign, numbers);
    b = std::make_unique<FakeEngineWorld>(a.dir.path());
  }

  void build(FakeEngineWorld& w, int channels, int callMs) {
    for (int n = 1; n <= channels; ++n) {
      w.settings(n).Campanha = kCampaign;
      w.settings(n).Tentativa = QStringLiteral("99");
    }
    w.build();
    for (int n = 1; n <= channels; ++n) {
      w.channel(n).timer(Channel::tComuta).setInterval(callMs + 700 * n);
    }
    w.engine->start();
  }

  // Advances both by `ms` in steps; counts the steps where a number was in
  // a call on both.
  int run(int ms, bool withA = true) {
    int overlaps = 0;
    for (int elapsed = 0; elapsed < ms; elapsed += kStepMs) {
      if (withA) a.scheduler.advance(kStepMs);
      b->scheduler.advance(kStepMs);
      if (!withA || !a.engine) continue;
      const std::vector<int64_t> inA = a.engine->numbersInCall(kCampaign);
      for (int64_t code : b->engine->numbersInCall(kCampaign)) {
        if (std::find(inA.begin(), inA.end(), code) != inA.end()) ++overlaps;
      }
    }
    return overlaps;
  }

  FakeEngineWorld a;
  std::unique_ptr<FakeEngineWorld> b;
};

int countOf(const FakeEngineWorld& w, const QString& prefix) {
  const QStringList messages = w.messages();
  return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                        [&](const QString& m) { return m.startsWith(prefix); }));
}

// Sixteen lines on ten numbers: passes start while the other dialer's calls
// go on, and neither frees a number the other is calling.
TEST(NumberClaim, ANewPassOfOneDialerFreesNoNumberTheOtherIsCalling) {
  QStringList numbers;
  for (int i = 0; i < 10; ++i) numbers << QStringLiteral("77%1").arg(i);
  TwoDialers d(numbers);
  d.build(d.a, kChannelCount, 4000);
  d.build(*d.b, kChannelCount, 4000);
  EXPECT_EQ(d.run(120000), 0);
  const QString newPass = QStringLiteral("Executanto nova tentativa de discagem na lista.");
  EXPECT_GE(d.a.count(newPass) + d.b->count(newPass), 4);
  EXPECT_GE(countOf(d.a, kSaved) + countOf(*d.b, kSaved), 60);
  EXPECT_EQ(d.a.count(QStringLiteral("Não há mais telefones para discagem no Canal 1.")), 0);
}

// A's call outlasts its first lease (renewed while the call lasts); then A
// dies in the call, and B takes the number only once A's lease has run out.
TEST(NumberClaim, ACrashedDialersNumberComesBackAfterItsLease) {
  TwoDialers d({QStringLiteral("5550")});
  d.build(d.a, 1, 300000);
  d.b->settings(1).Tentativa = QStringLiteral("99");
  d.b->settings(1).Campanha = kCampaign;
  d.b->build().start();
  EXPECT_EQ(d.run(200000), 0);
  EXPECT_EQ(countOf(d.a, kSaved), 1);
  EXPECT_EQ(countOf(*d.b, kSaved), 0);
  EXPECT_TRUE(d.a.channel(1).inCall());

  d.a.engine.reset();  // killed: no release, no more renewals
  d.run(60000, /*withA=*/false);
  EXPECT_EQ(countOf(*d.b, kSaved), 0) << "A's lease still runs";
  EXPECT_NE(d.b->view.statusLabel(1), label::kFinished);
  d.run(76000, /*withA=*/false);
  EXPECT_EQ(countOf(*d.b, kSaved), 1);
}

}  // namespace
}  // namespace doruzudo
