/*
 * Renders offline what the far end of one channel plays after a number is dialed, for a given
 * number of seconds. It builds a FarEnd from the scenario and the party voice, dials, and runs it
 * frame by frame with no incoming audio, collecting its output.
 */
#include "sim/call_render.h"

#include <algorithm>
#include <memory>

#include "sim/far_end.h"

namespace doruzudo::sim {

std::vector<int16_t> renderNumber(const Scenario& scenario, const QString& number, double seconds,
                                  const RenderOptions& options) {
  auto shared = std::make_shared<const Scenario>(scenario);
  auto voice = std::make_shared<PartyVoice>(PartyVoice::forScenario(scenario, options.espeak));
  FarEndOptions o;
  o.channel = options.channel;
  // The line's seed is derived from the scenario's seed and the channel.
  o.seed = lineSeed(scenario.seed, options.channel);
  FarEnd farEnd(shared, voice, o);
  farEnd.dial(number);
  // The sample count is rounded to the nearest sample, and negative seconds give an empty result.
  const auto total = static_cast<size_t>(std::max(0.0, seconds) * FarEnd::kRate + 0.5);
  std::vector<int16_t> out(total);
  for (size_t at = 0; at < total; at += FarEnd::kFrame) {
    // The last frame is shorter when the total is not a whole number of frames.
    const size_t n = std::min<size_t>(FarEnd::kFrame, total - at);
    farEnd.process({}, std::span<int16_t>(out).subspan(at, n));
  }
  return out;
}

}  // namespace doruzudo::sim
