// What a telephone line does to the sound it carries: the 300-3400 Hz band
// limit and the voice codec of the exchange or network (G.711 A-law or
// mu-law, GSM 06.10 full rate), applied to whole stretches of 8000 Hz audio.
// Used by the virtual exchange for the party's voice and by the benchmarks to
// put recorded speech and music through a real line's conditions.
// Thread-safety: pure functions.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace doruzudo::sim {

enum class LineCodec { None, ALaw, MuLaw, Gsm };

// "none", "alaw", "ulaw", "gsm".
QString codecName(LineCodec codec);
std::optional<LineCodec> codecFromName(const QString& name);
QStringList codecNames();

// G.711 for one sample.
uint8_t alawEncode(int16_t sample);
int16_t alawDecode(uint8_t code);
uint8_t ulawEncode(int16_t sample);
int16_t ulawDecode(uint8_t code);

// Encodes and decodes `samples` in place (8000 Hz). GSM goes through
// libsndfile's GSM 06.10 coder; it is false (the samples unchanged) only when
// that coder is missing.
bool applyCodec(std::span<int16_t> samples, LineCodec codec);

// The whole line: band limit (when `band_limit`), then the codec.
bool throughLine(std::span<int16_t> samples, LineCodec codec, bool band_limit = true);

}  // namespace doruzudo::sim
