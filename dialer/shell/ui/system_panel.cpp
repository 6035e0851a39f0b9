/*
 * Lays out the system panel: a vertical CPU bar beside three memory gauges, the disk gauge and the
 * platform labels. Its figures come from Sources, which tests swap for fixed texts, and are
 * refreshed on a scheduler timer. refresh() reads the CPU, then the disk, then memory, and stops
 * at the first of the last two that fails, so later figures keep the values they last showed. The
 * CPU bar needs two successive readings, the older one kept in lastCpu_, before it shows anything.
 */
#include "dialer/shell/ui/system_panel.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include "dialer/shell/ui/control_names.h"

namespace doruzudo {

namespace {

// In the order of MemoryFigures' physical, virtual_ and swap, which refresh() follows with the
// same index.
const char* const kMemoryCaptions[3] = {"Memória Física Livre", "Memória Virtual Livre",
                                        "Memoria de Páginação"};
const char* const kPlatformCaptions[3] = {"SO", "Versão", "Build"};
const char* const kPlatformNames[3] = {"LabelPlatform", "LabelVersion", "LabelBuild"};

void setGauge(QProgressBar* bar, const Gauge& g) {
  // The range is set first because QProgressBar ignores a value outside its current range, such as
  // 312 on the initial 0..1.
  bar->setRange(0, g.maximum);
  bar->setValue(g.position);
}

QLabel* heading(const QString& text) {
  auto* label = new QLabel(text);
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

}  // namespace

SystemPanel::Sources SystemPanel::systemSources() {
  Sources s;
  s.readFile = [](const QString& path) -> std::optional<QByteArray> {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();  // /proc files report no size: read to the end
  };
  s.disk = diskSpace;
  return s;
}

SystemPanel::SystemPanel(Scheduler& scheduler, Sources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)) {
  setObjectName(QStringLiteral("Panel24"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setVerticalSpacing(2);

  cpu_ = gauge(QStringLiteral("ZylCPUUsage1"), QStringLiteral("CPU"));
  cpu_->setOrientation(Qt::Vertical);
  cpu_->setRange(0, 100);
  cpu_->setStyleSheet(
      QStringLiteral("QProgressBar { border: 1px solid #777; background: black; }"
                     "QProgressBar::chunk { background-color: rgb(0, 200, 0); }"));
  cpu_->setFixedWidth(22);
  cpu_->setMinimumHeight(120);
  // gauge() fixed the height at 14; the new minimum and unlimited maximum undo that, so the bar
  // grows over the rows it spans.
  cpu_->setMaximumHeight(QWIDGETSIZE_MAX);
  layout->addWidget(heading(QStringLiteral("CPU")), 0, 0, Qt::AlignHCenter);
  // Spans rows 1 to 8, beside the memory, disk and platform rows.
  layout->addWidget(cpu_, 1, 0, 8, 1, Qt::AlignHCenter);

  int row = 0;
  // Each memory figure takes two rows, a heading then its gauge and label (rows 0 to 5). The disk
  // then takes rows 6 and 7, and the platform grid row 8.
  for (int i = 0; i < 3; ++i) {
    const QString caption = QString::fromUtf8(kMemoryCaptions[i]);
    layout->addWidget(heading(caption), row++, 1);
    memory_[i] = gauge(QStringLiteral("LMDProgressFill%1").arg(i + 1), caption);
    memoryLabel_[i] = captionLabel(QStringLiteral("memLabel%1").arg(i + 1), QString(),
                                   QStringLiteral(", ") + caption);
    layout->addWidget(memory_[i], row, 1);
    layout->addWidget(memoryLabel_[i], row++, 2);
  }
  const QString hdCaption = QStringLiteral("Espaço livre no HD");
  layout->addWidget(heading(hdCaption), row++, 1);
  disk_ = gauge(QStringLiteral("LMDProgressFill4"), hdCaption);
  labelHd_ = captionLabel(QStringLiteral("LabelHd"), QString(), QStringLiteral(", ") + hdCaption);
  layout->addWidget(disk_, row, 1);
  layout->addWidget(labelHd_, row++, 2);

  auto* os = new QGridLayout;
  os->setHorizontalSpacing(10);
  for (int i = 0; i < 3; ++i) {
    const QString caption = QString::fromUtf8(kPlatformCaptions[i]);
    os->addWidget(heading(caption), i, 0);
    platform_[i] = captionLabel(QString::fromLatin1(kPlatformNames[i]), QString(),
                                QStringLiteral(", ") + caption);
    platform_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    os->addWidget(platform_[i], i, 1);
  }
  os->setColumnStretch(1, 1);
  layout->addLayout(os, row, 1, 1, 2);
  layout->setColumnStretch(1, 1);

  timer_ = scheduler.createTimer(QStringLiteral("IdleHandler"), kRefreshMs, [this] { refresh(); });
  timer_->start();
}

QProgressBar* SystemPanel::gauge(const QString& name, const QString& accessible) {
  auto* bar = named(new QProgressBar(this), name, accessible);
  bar->setTextVisible(false);
  // Range 0..1 at 0 shows an empty bar until the first refresh; a 0..0 range would show
  // QProgressBar's busy animation.
  bar->setRange(0, 1);
  bar->setValue(0);
  bar->setFixedHeight(14);
  return bar;
}

void SystemPanel::setProgramFolder(const QString& folder) {
  programFolder_ = folder;
  // Refreshes at once, so the new folder's disk appears without waiting for the timer.
  refresh();
}

void SystemPanel::setPlatform(const PlatformInfo& info) {
  setCaption(platform_[0], info.platform);
  setCaption(platform_[1], info.version);
  setCaption(platform_[2], info.build);
  platform_[2]->setToolTip(info.build);
}

void SystemPanel::refresh() {
  // Each figure that cannot be read ends the refresh; the next one tries again.
  if (const auto stat = sources_.readFile(QStringLiteral("/proc/stat"))) {
    if (const auto now = parseCpuTimes(*stat)) {
      // The first reading only fills lastCpu_; each later one shows the busy share since the
      // previous reading.
      if (lastCpu_) cpu_->setValue(cpuPercent(*lastCpu_, *now));
      lastCpu_ = now;
    }
  }
  const auto disk = sources_.disk(programFolder_);
  // A failed disk read returns before memory is read, so the memory gauges keep the values they
  // last showed.
  if (!disk) return;
  setCaption(labelHd_, diskCaption(*disk));
  setGauge(disk_, diskGauge(*disk));

  const auto meminfo = sources_.readFile(QStringLiteral("/proc/meminfo"));
  // An unreadable file and a missing figure both leave memory untouched.
  const auto memory = meminfo ? parseMemInfo(*meminfo) : std::nullopt;
  if (!memory) return;
  const Amount* amounts[3] = {&memory->physical, &memory->virtual_, &memory->swap};
  for (int i = 0; i < 3; ++i) {
    setGauge(memory_[i], memoryGauge(*amounts[i]));
    setCaption(memoryLabel_[i], memoryCaption(*amounts[i]));
  }
}

}  // namespace doruzudo
