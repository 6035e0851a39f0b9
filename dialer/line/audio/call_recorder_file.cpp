/*
 * Validates and names the recording formats, and writes one recording to disk through libsndfile.
 * Valid formats come from recordFormatFor() or are checked by checkRecordFormat(), which create()
 * repeats before it opens anything. create() makes the file exclusively and sets the MP3 encoder
 * up before any sample is written. write() then appends samples and, for WAV, refreshes the header
 * about once per second of audio. close() or the destructor finishes the file. Error texts carry
 * kDiskFull for a full disk, which isDiskFull() looks for.
 */
#include "dialer/line/audio/call_recorder_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace doruzudo {

namespace {

// The bit-rate range of LAME's MPEG version for a rate: the compression level
// picks a constant bit rate in it, 0 the highest and 1 the lowest.
struct BitRateRange {
  double lowest, highest;
};
// The rate picks LAME's MPEG version, each with its own bit-rate span: 8000 and 11025 Hz fall in
// MPEG-2.5 and 22050 Hz in MPEG-2.
BitRateRange mpegRange(int rate) {
  if (rate <= 12000) return {8, 64};   // MPEG-2.5
  if (rate <= 24000) return {8, 160};  // MPEG-2
  return {32, 320};                    // MPEG-1
}

// Maps the bit rate linearly onto the compression level. At 8000 Hz and 24 kbit/s: (64 - 24) / (64
// - 8) ≈ 0.714. At 22050 Hz and 32 kbit/s: (160 - 32) / 152 ≈ 0.842.
double compressionFor(const RecordFormat& format) {
  const BitRateRange r = mpegRange(format.sampleRate);
  return (r.highest - format.bitRateKbps) / (r.highest - r.lowest);
}

// Why a system call failed: kDiskFull for a full disk or quota, else the
// system's text.
QString systemError(int error) {
  if (error == ENOSPC || error == EDQUOT) return kDiskFull;
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

// Works because systemError() puts kDiskFull into the message of a full-disk failure.
bool isDiskFull(const Status& status) {
  return !status.ok() && status.message().contains(kDiskFull);
}

Result<RecordFormat> recordFormatFor(int tipoArquivo, int sampleRate) {
  RecordFormat f;
  f.kind = tipoArquivo == 1 ? RecordFormat::Kind::Mp3 : RecordFormat::Kind::Wave;
  f.sampleRate = sampleRate;
  if (f.kind == RecordFormat::Kind::Mp3) f.bitRateKbps = sampleRate == 22050 ? 32 : 24;
  if (tipoArquivo != 0 && tipoArquivo != 1) {
    return Result<RecordFormat>::Error(QStringLiteral("no recording type %1").arg(tipoArquivo));
  }
  const Status ok = checkRecordFormat(f);
  if (!ok) return ok;
  return f;
}

Status checkRecordFormat(const RecordFormat& f) {
  const bool rateOk = f.sampleRate == 8000 || f.sampleRate == 11025 || f.sampleRate == 22050 ||
                      f.sampleRate == 44100;
  if (!rateOk) return Status::Error(QStringLiteral("no recording rate %1 Hz").arg(f.sampleRate));
  if (f.kind == RecordFormat::Kind::Mp3) {
    if (f.sampleRate == 44100) {
      return Status::Error(QStringLiteral("MP3 recordings at 44100 Hz are not offered"));
    }
    const int expected = f.sampleRate == 22050 ? 32 : 24;
    if (f.bitRateKbps != expected) {
      return Status::Error(QStringLiteral("MP3 at %1 Hz records at %2 kbit/s, not %3")
                               .arg(f.sampleRate)
                               .arg(expected)
                               .arg(f.bitRateKbps));
    }
  }
  return Status::Ok();
}

QString recordFormatName(const RecordFormat& f) {
  const QString thousands = QString::number(f.sampleRate / 1000);
  // Pads the part below a thousand to three digits, so 11025 Hz gives "11" and "025".
  const QString rest = QStringLiteral("%1").arg(f.sampleRate % 1000, 3, 10, QLatin1Char('0'));
  if (f.kind == RecordFormat::Kind::Mp3) {
    return QStringLiteral("Lame MP3 %1 kBit/s, %2,%3 Hz, Mono")
        .arg(f.bitRateKbps)
        .arg(thousands, rest);
  }
  return QStringLiteral("PCM %1.%2 kHz; 16 Bit; Mono").arg(thousands, rest);
}

// Holds the libsndfile handle, so destroying a RecordingFile closes the file.
struct RecordingFile::Handle {
  SNDFILE* file = nullptr;
  ~Handle() {
    if (file) sf_close(file);
  }
};

RecordingFile::RecordingFile(QString path, RecordFormat format, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), format_(format), handle_(std::move(handle)) {}

RecordingFile::~RecordingFile() = default;

Result<std::unique_ptr<RecordingFile>> RecordingFile::create(const QString& path,
                                                             const RecordFormat& format) {
  using R = Result<std::unique_ptr<RecordingFile>>;
  const Status ok = checkRecordFormat(format);
  if (!ok) return ok;
  const bool mp3 = format.kind == RecordFormat::Kind::Mp3;
  SF_INFO info{};
  info.samplerate = format.sampleRate;
  info.channels = 1;
  info.format =
      mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  auto handle = std::make_unique<Handle>();
  const QByteArray name = QFile::encodeName(path);
  // O_EXCL makes an existing path fail with EEXIST instead of being truncated, and 0600 limits the
  // file to its owner.
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    return R::Error(QStringLiteral("cannot create %1: %2")
                        .arg(path, error == EEXIST ? QStringLiteral("the file exists already")
                                                   : systemError(error)));
  }
  // errno is cleared first, so a nonzero value afterwards comes from this open; otherwise
  // libsndfile's own text for the failed open is used.
  errno = 0;
  // With SF_TRUE libsndfile owns fd from here and closes it with the handle.
  handle->file = sf_open_fd(fd, SFM_WRITE, &info, /*close_desc=*/SF_TRUE);
  if (!handle->file) {
    const int error = errno;
    const QString why = error ? systemError(error) : QString::fromUtf8(sf_strerror(nullptr));
    ::close(fd);
    ::unlink(name.constData());
    return R::Error(QStringLiteral("cannot create %1: %2").arg(path, why));
  }
  if (mp3) {
    // Both settings must come before the first sample is written.
    int mode = SF_BITRATE_MODE_CONSTANT;
    double level = compressionFor(format);
    // Setting the mode answers nothing useful: read it back.
    sf_command(handle->file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    const bool constant =
        sf_command(handle->file, SFC_GET_BITRATE_MODE, nullptr, 0) == SF_BITRATE_MODE_CONSTANT;
    if (!constant || !sf_command(handle->file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
      const QString why = QString::fromUtf8(sf_strerror(handle->file));
      // Resetting the handle closes the file before it is removed.
      handle.reset();
      QFile::remove(path);
      return R::Error(QStringLiteral("cannot set the MP3 bit rate of %1: %2").arg(path, why));
    }
  }
  return std::unique_ptr<RecordingFile>(new RecordingFile(path, format, std::move(handle)));
}

Status RecordingFile::write(std::span<const int16_t> samples) {
  if (!handle_ || !handle_->file) return Status::Error(QStringLiteral("%1 is closed").arg(path_));
  if (samples.empty()) return Status::Ok();
  // errno is saved right after the write, before sf_command can change it.
  errno = 0;
  const sf_count_t n =
      sf_write_short(handle_->file, samples.data(), static_cast<sf_count_t>(samples.size()));
  const int error = errno;
  // Counts what was actually written, even when the write fell short.
  written_ += n;
  // Runs before the failure check, so a short write still leaves a header that covers the samples
  // that landed. At 8000 Hz with 160-sample blocks, this fires every 50 blocks.
  if (format_.kind == RecordFormat::Kind::Wave && written_ - headerAt_ >= format_.sampleRate) {
    sf_command(handle_->file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    headerAt_ = written_;
  }
  if (n != static_cast<sf_count_t>(samples.size())) {
    const QString why = error ? systemError(error) : QString::fromUtf8(sf_strerror(handle_->file));
    return Status::Error(QStringLiteral("cannot write %1: %2").arg(path_, why));
  }
  return Status::Ok();
}

// Can be called again safely: after the first call handle_ is null, and later writes report the
// file as closed.
Status RecordingFile::close() {
  if (!handle_) return Status::Ok();
  const int rc = sf_close(handle_->file);
  // Clearing the pointer keeps Handle's destructor from closing the file a second time.
  handle_->file = nullptr;
  handle_.reset();
  if (rc != 0) return Status::Error(QStringLiteral("cannot finish %1").arg(path_));
  return Status::Ok();
}

}  // namespace doruzudo
