// The system panel over fixed kernel texts, in virtual time.
#include "dialer/shell/ui/system_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <map>

#include "common/manual_scheduler.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

// Bytes in one gibibyte, used to build disk amounts in whole and fractional gigabytes.
constexpr int64_t kGiB = int64_t(1) << 30;

// In kB: MemAvailable 3365304 of MemTotal 16262448, SwapFree 1048574 of 2097148, and commit space
// 10228372 − 4114186 = 6114186 of 10228372.
const QByteArray kMemInfo =
    "MemTotal:       16262448 kB\n"
    "MemFree:         1023456 kB\n"
    "MemAvailable:    3365304 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        1048574 kB\n"
    "CommitLimit:    10228372 kB\n"
    "Committed_AS:    4114186 kB\n";

class SystemPanelTest : public ::testing::Test {
 protected:
  // Built on first use, so a test can change files or disk before the panel's first refresh. The
  // sources read both on every call, so later changes reach the next refresh.
  SystemPanel& panel() {
    if (!panel_) {
      SystemPanel::Sources sources;
      sources.readFile = [this](const QString& path) -> std::optional<QByteArray> {
        if (!files.count(path)) return std::nullopt;
        return files[path];
      };
      sources.disk = [this](const QString& folder) -> std::optional<Amount> {
        // Records the folder asked for, so a test can check that setProgramFolder passes it on.
        diskFolder = folder;
        return disk;
      };
      panel_ = std::make_unique<SystemPanel>(scheduler, sources);
    }
    return *panel_;
  }
  QString caption(const char* name) { return panel().findChild<QLabel*>(name)->text(); }
  QProgressBar* gauge(const char* name) { return panel().findChild<QProgressBar*>(name); }

  ManualScheduler scheduler;
  // The first reading: busy 100 + 0 + 100 = 200 of total 1000.
  std::map<QString, QByteArray> files{{"/proc/meminfo", kMemInfo},
                                      {"/proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n"}};
  // 312.33 GiB free of 465.5 GiB. The caption rounds this to 312/466, while the gauge truncates it
  // to 312 of 465.
  std::optional<Amount> disk = Amount{312 * kGiB + kGiB / 3, 465 * kGiB + kGiB / 2};
  QString diskFolder;
  std::unique_ptr<SystemPanel> panel_;
};

TEST_F(SystemPanelTest, CaptionsAndGaugesComeFromTheKernelsFigures) {
  panel().setProgramFolder("/opt/doruzudo/");
  EXPECT_EQ(diskFolder, "/opt/doruzudo/");
  EXPECT_EQ(caption("LabelHd"), "312/466 GB");
  EXPECT_EQ(gauge("LMDProgressFill4")->maximum(), 465);
  EXPECT_EQ(gauge("LMDProgressFill4")->value(), 312);
  // Kilobytes in gigabytes, Brazilian decimals.
  EXPECT_EQ(caption("memLabel1"), "3,21/ 15,51 GB");
  // 6114186 kB / 1048576 ≈ 5.83, and 10228372 kB ≈ 9.75.
  EXPECT_EQ(caption("memLabel2"), "5,83/ 9,75 GB");  // 10228372 - 4114186 of 10228372
  // 1048574 kB is just under 1 GiB but rounds to 1,00.
  EXPECT_EQ(caption("memLabel3"), "1,00/ 2,00 GB");
  // Memory gauges are in megabytes: 16262448 / 1024 = 15881 and 3365304 / 1024 = 3286.
  EXPECT_EQ(gauge("LMDProgressFill1")->maximum(), 16262448 / 1024);
  EXPECT_EQ(gauge("LMDProgressFill1")->value(), 3365304 / 1024);
  EXPECT_EQ(panel().findChild<QLabel*>("memLabel1")->accessibleName(),
            "3,21/ 15,51 GB, Memória Física Livre");

  panel().setPlatform({"Linux", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC"});
  EXPECT_EQ(caption("LabelPlatform"), "Linux");
  EXPECT_EQ(caption("LabelVersion"), "6.1.0-18-amd64");
  EXPECT_EQ(caption("LabelBuild"), "#1 SMP PREEMPT_DYNAMIC");
}

TEST_F(SystemPanelTest, TheProcessorGaugeIsTheBusyShareBetweenTwoRefreshes) {
  panel().setProgramFolder("/");
  // The refresh from setProgramFolder takes only the first CPU reading.
  EXPECT_EQ(gauge("ZylCPUUsage1")->value(), 0) << "one reading is no rate yet";
  // 300 more busy of 400 more in total.
  files["/proc/stat"] = "cpu  300 0 200 900 0 0 0 0 0 0\ncpu0 1 2 3 4\n";
  // Second reading: busy 300 + 0 + 200 = 500 of total 1400, i.e. 300 more of 400 more, which is
  // 75. The cpu0 line is ignored.
  scheduler.advance(SystemPanel::kRefreshMs);
  EXPECT_EQ(gauge("ZylCPUUsage1")->value(), 75);
  EXPECT_EQ(gauge("ZylCPUUsage1")->orientation(), Qt::Vertical);
}

TEST_F(SystemPanelTest, ADiskOfThousandsOfGigabytesStillSetsItsGauge) {
  // Exactly 1234 and 1863 GiB, so caption and gauge agree, and the caption shows the locale's dot
  // thousands separator.
  disk = Amount{1234 * kGiB, 1863 * kGiB};
  panel().setProgramFolder("/");
  EXPECT_EQ(caption("LabelHd"), "1.234/1.863 GB");
  EXPECT_EQ(gauge("LMDProgressFill4")->maximum(), 1863);
  EXPECT_EQ(gauge("LMDProgressFill4")->value(), 1234);
}

// A figure that cannot be read ends that refresh; the next one tries again.
TEST_F(SystemPanelTest, AFailingReadEndsOneRefreshSilently) {
  // Without MemAvailable, parseMemInfo returns null. The disk, read earlier, is still shown, while
  // the memory labels stay empty.
  files["/proc/meminfo"] = "MemTotal: 1000 kB\n";  // no MemAvailable
  panel().setProgramFolder("/");
  EXPECT_EQ(caption("LabelHd"), "312/466 GB");
  EXPECT_EQ(caption("memLabel1"), "");
  files["/proc/meminfo"] = kMemInfo;
  scheduler.advance(SystemPanel::kRefreshMs);
  EXPECT_EQ(caption("memLabel1"), "3,21/ 15,51 GB");

  // With the disk failing, the refresh ends before the changed MemAvailable is read.
  disk.reset();
  files["/proc/meminfo"] =
      QByteArray(kMemInfo).replace("MemAvailable:    3365304", "MemAvailable:    1048576");
  scheduler.advance(SystemPanel::kRefreshMs);
  EXPECT_EQ(caption("memLabel1"), "3,21/ 15,51 GB") << "the disk failed first: memory untouched";
}

TEST(SystemFiguresTest, OvercommitAndNoSwapLeaveEmptyGaugesNotBusyOnes) {
  // Committed_AS 5000 exceeds CommitLimit 1000, and the swap total is 0.
  const auto m = parseMemInfo(
      "MemTotal: 2048 kB\nMemAvailable: 1024 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n"
      "CommitLimit: 1000 kB\nCommitted_AS: 5000 kB\n");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->virtual_.free, 0);
  const Gauge swap = memoryGauge(m->swap);
  // A zero swap total still gives maximum 1.
  EXPECT_GT(swap.maximum, 0) << "a range of 0..0 would animate as busy";
  EXPECT_EQ(swap.position, 0);
  EXPECT_EQ(memoryCaption(m->swap), "0,00/ 0,00 GB");
  // Text with no "cpu" line yields null.
  EXPECT_FALSE(parseCpuTimes("intr 1 2 3\n").has_value());
  // Equal readings mean no time passed, which gives 0.
  EXPECT_EQ(cpuPercent({10, 20}, {10, 20}), 0);
}

}  // namespace
}  // namespace doruzudo
