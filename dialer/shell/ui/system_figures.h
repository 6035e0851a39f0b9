// The figures of the system panel, read from the kernel's texts: processor
// use (/proc/stat), physical memory, commit space and swap (/proc/meminfo),
// and the free space of the program's disk (statvfs), with the captions the
// panel shows.
//
// Threads: any; pure functions apart from diskSpace().
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace doruzudo {

// Free and total, in kilobytes (memory) or bytes (disk).
struct Amount {
  int64_t free = 0, total = 0;
};

struct MemoryFigures {
  Amount physical;  // MemAvailable of MemTotal
  Amount virtual_;  // CommitLimit - Committed_AS of CommitLimit (0 when overcommitted)
  Amount swap;      // SwapFree of SwapTotal
};

// Null when a figure the panel needs is missing.
std::optional<MemoryFigures> parseMemInfo(const QByteArray& text);

// The processor's busy and total time so far (the "cpu" line of /proc/stat).
struct CpuTimes {
  uint64_t busy = 0, total = 0;
};
std::optional<CpuTimes> parseCpuTimes(const QByteArray& text);
// Percentage of busy time between two readings (0 when no time passed).
int cpuPercent(const CpuTimes& before, const CpuTimes& after);

// "3,21/ 15,51 GB": kilobytes in gigabytes, two decimals, thousands separated.
QString memoryCaption(const Amount& kilobytes);
// "312/465 GB", "1.234/1.863 GB": bytes in whole gigabytes.
QString diskCaption(const Amount& bytes);
// A gauge's maximum and position (whole units that fit an int): memory in
// megabytes, disk in gigabytes.
struct Gauge {
  int maximum = 1, position = 0;
};
Gauge memoryGauge(const Amount& kilobytes);
Gauge diskGauge(const Amount& bytes);

// The disk holding `folder`; null when it cannot be read.
std::optional<Amount> diskSpace(const QString& folder);

}  // namespace doruzudo
