/*
 * Mixes the players' buffers into output blocks: start loads a player's slot, and mix adds each
 * active, unfinished slot into an int sum clipped to 16 bits. A slot that runs out stays active,
 * with finishedAt set, until stop or start.
 */
#include "dialer/line/audio/audio_mixer.h"

#include <algorithm>

namespace doruzudo {

void AudioMixer::start(Player player, std::vector<int16_t> samples) {
  Slot& s = slot(player);
  s.active = true;
  s.samples = std::move(samples);
  s.position = 0;
  s.finishedAt.reset();
}

void AudioMixer::stop(Player player) {
  slot(player) = Slot();
}

bool AudioMixer::anyActive() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.active; });
}

void AudioMixer::mix(std::span<int16_t> out, int64_t firstIndex) {
  sum_.assign(out.size(), 0);
  for (Slot& s : slots_) {
    if (!s.active || s.finishedAt) continue;
    const size_t n = std::min(out.size(), s.samples.size() - s.position);
    for (size_t i = 0; i < n; ++i) sum_[i] += s.samples[s.position + i];
    s.position += n;
    if (s.position == s.samples.size()) {
      // finishedAt is the output index where the slot ran out. With 150 samples left in a
      // 160-sample block at firstIndex 8000, it is 8150.
      s.finishedAt = firstIndex + static_cast<int64_t>(n);
      s.samples = {};
      s.position = 0;
    }
  }
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<int16_t>(std::clamp(sum_[i], -32768, 32767));
  }
}

}  // namespace doruzudo
