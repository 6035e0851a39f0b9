// The system panel Panel24 of the page "Principal": processor use, free
// physical memory, commit space and swap, the free space of the program's
// disk, and the operating system's name, release and build. Refreshed every
// kRefreshMs on a scheduler timer; a refresh that cannot read a figure ends
// there silently and the next one tries again.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "common/scheduler.h"
#include "dialer/shell/folders.h"
#include "dialer/shell/ui/system_figures.h"

class QLabel;
class QProgressBar;

namespace doruzudo {

class SystemPanel : public QWidget {
 public:
  static constexpr int kRefreshMs = 2000;

  // Where the figures come from: production reads the kernel's files and
  // statvfs; tests hand fixed texts.
  struct Sources {
    std::function<std::optional<QByteArray>(const QString& path)> readFile;
    std::function<std::optional<Amount>(const QString& folder)> disk;
  };
  static Sources systemSources();

  // The first refresh comes with setProgramFolder() or the timer.
  explicit SystemPanel(Scheduler& scheduler, Sources sources = systemSources(),
                       QWidget* parent = nullptr);

  // The folder whose disk the panel shows (ProgramFolder); refreshes.
  void setProgramFolder(const QString& folder);
  // LabelPlatform, LabelVersion, LabelBuild.
  void setPlatform(const PlatformInfo& info);
  // One refresh (the timer's).
  void refresh();

 private:
  QProgressBar* gauge(const QString& name, const QString& accessible);

  QString programFolder_;
  Sources sources_;
  std::optional<CpuTimes> lastCpu_;
  QProgressBar* cpu_;
  QProgressBar* memory_[3];
  QLabel* memoryLabel_[3];
  QProgressBar* disk_;
  QLabel* labelHd_;
  QLabel* platform_[3];
  std::unique_ptr<Timer> timer_;
};

}  // namespace doruzudo
