/*
 * Puts 8000 Hz 16-bit audio through what a telephone line does to it: an optional band limit, then
 * a per-sample G.711 A-law or mu-law encode and decode, or a GSM 06.10 round trip through
 * libsndfile on a file held in memory. applyCodec chooses the coder and throughLine band-limits
 * first. Codec names map to LineCodec by their index in kNames, so that array must stay in the
 * enumerators' order.
 */
#include "sim/line_codec.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "dialer/line/tones/signal_synth.h"

namespace doruzudo::sim {
namespace {

// The index is the LineCodec value: codecName indexes this array directly and codecFromName
// returns the matching index, scanning all four entries.
constexpr const char* kNames[] = {"none", "alaw", "ulaw", "gsm"};

// A growing byte buffer that libsndfile reads and writes as a file.
struct MemoryFile {
  std::vector<unsigned char> bytes;
  sf_count_t at = 0;

  static sf_count_t length(void* self) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size());
  }
  static sf_count_t seek(sf_count_t offset, int whence, void* self) {
    auto* f = static_cast<MemoryFile*>(self);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? f->at
                                                 : static_cast<sf_count_t>(f->bytes.size());
    // A seek never goes below 0 but may go past the end; a later write then grows the buffer.
    f->at = std::max<sf_count_t>(0, base + offset);
    return f->at;
  }
  static sf_count_t read(void* out, sf_count_t count, void* self) {
    auto* f = static_cast<MemoryFile*>(self);
    // A read near the end returns fewer bytes than asked, and none past the end: with 100 bytes,
    // at = 90 and count = 32 it copies 10.
    const sf_count_t n =
        std::clamp<sf_count_t>(static_cast<sf_count_t>(f->bytes.size()) - f->at, 0, count);
    std::memcpy(out, f->bytes.data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
  }
  static sf_count_t write(const void* in, sf_count_t count, void* self) {
    auto* f = static_cast<MemoryFile*>(self);
    // Writing at or past the end grows the buffer to at + count, and resize zero-fills any gap
    // left by an earlier seek.
    if (static_cast<size_t>(f->at + count) > f->bytes.size()) {
      f->bytes.resize(static_cast<size_t>(f->at + count));
    }
    std::memcpy(f->bytes.data() + f->at, in, static_cast<size_t>(count));
    f->at += count;
    return count;
  }
  static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->at; }
};

// Returns false, with the samples unchanged, when libsndfile cannot open the in-memory file for
// writing or reading; otherwise it writes the new samples over the input.
bool gsmRoundTrip(std::span<int16_t> samples) {
  SF_VIRTUAL_IO io{&MemoryFile::length, &MemoryFile::seek, &MemoryFile::read, &MemoryFile::write,
                   &MemoryFile::tell};
  MemoryFile file;
  SF_INFO info{};
  // A raw file has no header, so the reader below must be given the same rate, channel count and
  // format.
  info.samplerate = 8000, info.channels = 1, info.format = SF_FORMAT_RAW | SF_FORMAT_GSM610;
  SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!out) return false;
  sf_write_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing ends the encoded stream before it is read back through the same MemoryFile.
  sf_close(out);
  // The writer and the reader share one buffer, so it is rewound before reading.
  file.at = 0;
  SF_INFO back{};
  back.samplerate = 8000, back.channels = 1, back.format = SF_FORMAT_RAW | SF_FORMAT_GSM610;
  SNDFILE* in = sf_open_virtual(&io, SFM_READ, &back, &file);
  if (!in) return false;
  // One extra 160-sample GSM frame of room, because the coded length is rounded up to whole
  // frames: 1000 samples become 7 frames, or 1120 decoded samples.
  std::vector<int16_t> decoded(samples.size() + 160);
  const sf_count_t n = sf_read_short(in, decoded.data(), static_cast<sf_count_t>(decoded.size()));
  sf_close(in);
  // A negative count (a read error) is treated as nothing decoded.
  decoded.resize(static_cast<size_t>(std::max<sf_count_t>(n, 0)));
  decoded.resize(samples.size(), 0);  // the last frame is padded
  std::copy(decoded.begin(), decoded.end(), samples.begin());
  return true;
}

}  // namespace

QString codecName(LineCodec codec) {
  return QString::fromLatin1(kNames[static_cast<int>(codec)]);
}

std::optional<LineCodec> codecFromName(const QString& name) {
  for (int i = 0; i < 4; ++i) {
    if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) {
      return static_cast<LineCodec>(i);
    }
  }
  return std::nullopt;
}

QStringList codecNames() {
  QStringList names;
  for (const char* n : kNames) names << QString::fromLatin1(n);
  return names;
}

// G.711 as the recommendation's reference code: 13-bit (A-law) or 14-bit
// (mu-law) magnitudes in eight segments.
uint8_t alawEncode(int16_t sample) {
  int pcm = sample >> 3;  // 13 bits
  uint8_t mask = 0xD5;    // sign bit set (positive) and even bits inverted
  // Negative values use the magnitude -pcm - 1, so -1 and 0 share a magnitude; their masks differ
  // only in the sign bit.
  if (pcm < 0) mask = 0x55, pcm = -pcm - 1;
  static constexpr int kEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int seg = 0;
  while (seg < 8 && pcm > kEnds[seg]) ++seg;
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  // Segments 0 and 1 share a step of 2, and segment s uses a step of 2^s. For example, pcm 100
  // falls in segment 2 with mantissa (100 >> 2) & 15 = 9, which gives 0x29 ^ 0xD5 = 0xFC.
  const int mantissa = seg < 2 ? (pcm >> 1) & 0x0F : (pcm >> seg) & 0x0F;
  return static_cast<uint8_t>(((seg << 4) | mantissa) ^ mask);
}

int16_t alawDecode(uint8_t code) {
  // Continuing the example above, 0xFC ^ 0x55 = 0xA9, which is segment 2 with mantissa 9: t = 144
  // + 0x108 = 408, shifted once to 816, and positive.
  code ^= 0x55;
  int t = (code & 0x0F) << 4;
  const int seg = (code & 0x70) >> 4;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    if (seg > 1) t <<= seg - 1;
  }
  return static_cast<int16_t>((code & 0x80) ? t : -t);
}

uint8_t ulawEncode(int16_t sample) {
  constexpr int kBias = 0x84, kClip = 32635;
  int pcm = sample;
  const int sign = pcm < 0 ? 0x80 : 0;
  if (sign) pcm = -pcm;
  // Clipping at 32635 keeps pcm plus the 0x84 bias within 32767, and the bias makes each segment
  // start at a power of two.
  pcm = std::min(pcm, kClip) + kBias;
  int seg = 7;
  // The segment is the highest set bit minus 7. For example, sample 1000 becomes 1132 (0x46C),
  // with bit 10 the highest, so seg is 3 and the mantissa is (1132 >> 6) & 15 = 1, giving ~0x31 =
  // 0xCE.
  for (int mask = 0x4000; seg > 0 && !(pcm & mask); mask >>= 1) --seg;
  const int mantissa = (pcm >> (seg + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (seg << 4) | mantissa));
}

int16_t ulawDecode(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  const int seg = (code >> 4) & 0x07;
  // Decoding 0xCE gives t = (8 + 132) << 3 = 1120, and 1120 - 132 = 988.
  const int t = (((code & 0x0F) << 3) + 0x84) << seg;
  return static_cast<int16_t>((code & 0x80) ? 0x84 - t : t - 0x84);
}

bool applyCodec(std::span<int16_t> samples, LineCodec codec) {
  switch (codec) {
    case LineCodec::None:
      return true;
    case LineCodec::ALaw:
      for (int16_t& s : samples) s = alawDecode(alawEncode(s));
      return true;
    case LineCodec::MuLaw:
      for (int16_t& s : samples) s = ulawDecode(ulawEncode(s));
      return true;
    case LineCodec::Gsm:
      return gsmRoundTrip(samples);
  }
  // Reached only for a value that is none of the four enumerators.
  return false;
}

bool throughLine(std::span<int16_t> samples, LineCodec codec, bool band_limit) {
  if (band_limit) synth::bandLimit(samples);
  return applyCodec(samples, codec);
}

}  // namespace doruzudo::sim
