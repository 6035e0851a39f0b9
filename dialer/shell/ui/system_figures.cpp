/*
 * Turns the texts of /proc/meminfo and /proc/stat, and a statvfs result, into the amounts, the CPU
 * percentage, the captions and the int gauges the system panel shows. The parsers return null when
 * a needed figure is missing or malformed. Captions round in the Brazilian locale, while gauges
 * truncate to whole megabytes or gigabytes clamped into int.
 */
#include "dialer/shell/ui/system_figures.h"

#include <sys/statvfs.h>

#include <QFile>
#include <QList>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <map>

namespace doruzudo {

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// Dates and numbers are Brazilian whatever the system's locale.
const QLocale& brazilian() {
  // Built once. Its decimal comma and dot thousands separator give captions such as "3,21" and
  // "1.234".
  static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
  return locale;
}

int clampToInt(int64_t v) {
  return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

Gauge gauge(int64_t free, int64_t total) {
  // A zero total, as with no swap, gives the range 0..1 at position 0.
  if (total <= 0) return {1, 0};  // a gauge of nothing shows empty, not busy
  // Free is capped at the total, and both are clamped into 0..INT_MAX.
  return {clampToInt(total), clampToInt(std::min(free, total))};
}

}  // namespace

std::optional<MemoryFigures> parseMemInfo(const QByteArray& text) {
  std::map<QByteArray, int64_t> kb;
  for (const QByteArray& line : text.split('\n')) {
    const int colon = line.indexOf(':');
    // Lines with no name before a colon are skipped. Only the first number after the colon is
    // kept, so "MemTotal: 2048 kB" maps MemTotal to 2048.
    if (colon <= 0) continue;
    const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
    bool ok = false;
    const int64_t value = fields.value(0).toLongLong(&ok);
    if (ok) kb[line.left(colon)] = value;
  }
  for (const char* name :
       {"MemTotal", "MemAvailable", "CommitLimit", "Committed_AS", "SwapTotal", "SwapFree"}) {
    if (!kb.count(name)) return std::nullopt;
  }
  MemoryFigures m;
  m.physical = {kb["MemAvailable"], kb["MemTotal"]};
  // Committed_AS above CommitLimit, e.g. 5000 against 1000, gives free 0 instead of a negative
  // amount.
  m.virtual_ = {std::max<int64_t>(0, kb["CommitLimit"] - kb["Committed_AS"]), kb["CommitLimit"]};
  m.swap = {kb["SwapFree"], kb["SwapTotal"]};
  return m;
}

std::optional<CpuTimes> parseCpuTimes(const QByteArray& text) {
  for (const QByteArray& line : text.split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    // Only the aggregate "cpu" line counts; "cpu0" and the like differ in their first field.
    if (f.value(0) != "cpu") continue;
    // user nice system idle iowait irq softirq steal: idle and iowait are not busy.
    if (f.size() < 5) return std::nullopt;
    CpuTimes t;
    // At most fields 1 to 8 are read, and fields 4 and 5 are left out of busy. "cpu 100 0 100 800
    // 0 …" gives busy 200 of total 1000.
    for (int i = 1; i < std::min<int>(f.size(), 9); ++i) {
      bool ok = false;
      const uint64_t v = f[i].toULongLong(&ok);
      if (!ok) return std::nullopt;
      t.total += v;
      if (i != 4 && i != 5) t.busy += v;
    }
    return t;
  }
  return std::nullopt;
}

int cpuPercent(const CpuTimes& before, const CpuTimes& after) {
  // Counters that did not advance give 0 rather than a division by zero. 300 more busy of 400 more
  // total gives 75.
  if (after.total <= before.total || after.busy < before.busy) return 0;
  const double share = double(after.busy - before.busy) / double(after.total - before.total);
  return std::clamp(int(share * 100 + 0.5), 0, 100);
}

// Kilobytes divided by 1048576 to two decimals: 3365304 kB shows "3,21".
QString memoryCaption(const Amount& kilobytes) {
  const QLocale& l = brazilian();
  return QStringLiteral("%1/ %2 GB")
      .arg(l.toString(kilobytes.free / 1024.0 / 1024.0, 'f', 2),
           l.toString(kilobytes.total / 1024.0 / 1024.0, 'f', 2));
}

// Rounded to whole gigabytes, so 465.5 GiB shows "466" while diskGauge truncates it to 465.
QString diskCaption(const Amount& bytes) {
  const QLocale& l = brazilian();
  return QStringLiteral("%1/%2 GB")
      .arg(l.toString(bytes.free / kGiB, 'f', 0), l.toString(bytes.total / kGiB, 'f', 0));
}

Gauge memoryGauge(const Amount& kilobytes) {
  // Megabytes by integer division: 16262448 kB gives a maximum of 15881.
  return gauge(kilobytes.free / 1024, kilobytes.total / 1024);
}

Gauge diskGauge(const Amount& bytes) {
  return gauge(int64_t(bytes.free / kGiB), int64_t(bytes.total / kGiB));
}

std::optional<Amount> diskSpace(const QString& folder) {
  struct statvfs s {};
  if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0) return std::nullopt;
  // f_bavail counts the blocks available to unprivileged users, multiplied by the fragment size to
  // give bytes.
  return Amount{int64_t(s.f_bavail) * int64_t(s.f_frsize),
                int64_t(s.f_blocks) * int64_t(s.f_frsize)};
}

}  // namespace doruzudo
