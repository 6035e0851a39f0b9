#include "dialer/line/tones/goertzel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/case_names.h"

namespace doruzudo {
namespace {

struct FeedCase {
  const char* name;
  std::vector<int> pieces;  // sample counts fed in turn, then one take()
};
DORUZUDO_PRINTS_CASE_NAME(FeedCase)

class GoertzelFeeds : public ::testing::TestWithParam<FeedCase> {};

// However a block is fed (one piece, cut in halves inside the bank, pieces of
// any length after it), the values are the block's DFT at the eight
// frequencies and the energy its sum of squares; and the next block starts
// afresh.
TEST_P(GoertzelFeeds, GiveTheBlocksDft) {
  const std::array<double, 8> hz = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
  GoertzelBank bank(hz, 8000);
  int total = 0;
  for (int n : GetParam().pieces) total += n;
  for (int round = 0; round < 2; ++round) {
    // A loud key with a tone between the filters and a ramp, different each round.
    std::vector<int16_t> x(total);
    for (int i = 0; i < total; ++i) {
      x[i] = static_cast<int16_t>(9000 * std::sin(2 * std::numbers::pi * 770 * i / 8000 + round) +
                                  9000 * std::sin(2 * std::numbers::pi * 1400 * i / 8000) + 40 * i -
                                  800);
    }
    int at = 0;
    for (int n : GetParam().pieces) bank.feed(x.data() + at, n), at += n;
    EXPECT_EQ(bank.count(), total);
    double energy = 0;
    for (int16_t v : x) energy += double(v) * v;
    EXPECT_NEAR(bank.energy(), energy, energy * 1e-6);
    GoertzelBank::Values got;
    bank.take(got);
    EXPECT_EQ(bank.count(), 0);
    for (int k = 0; k < 8; ++k) {
      std::complex<double> want = 0;
      for (int i = 0; i < total; ++i) {
        want += double(x[i]) * std::polar(1.0, -2 * std::numbers::pi * hz[k] * i / 8000);
      }
      EXPECT_NEAR(got[k].real(), want.real(), 2e-5 * 9000 * total) << hz[k] << " Hz";
      EXPECT_NEAR(got[k].imag(), want.imag(), 2e-5 * 9000 * total) << hz[k] << " Hz";
    }
  }
}

// Full-scale samples: the energy of a block is counted without overflow.
TEST(GoertzelBank, CountsTheEnergyOfFullScaleBlocks) {
  GoertzelBank bank({697, 770, 852, 941, 1209, 1336, 1477, 1633}, 8000);
  const std::vector<int16_t> x(41, -32768);
  bank.feed(x.data(), 41);
  EXPECT_NEAR(bank.energy(), 41 * 32768.0 * 32768.0, 41 * 32768.0 * 32768.0 * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pieces, GoertzelFeeds,
                         ::testing::Values(FeedCase{"OneBlock", {40}}, FeedCase{"OddBlock", {41}},
                                           FeedCase{"ShortPieces", {7, 8, 25}},
                                           FeedCase{"HalvesThenMore", {40, 3, 17}},
                                           FeedCase{"OddHalvesThenMore", {17, 20}},
                                           FeedCase{"SampleBySample", std::vector<int>(40, 1)},
                                           FeedCase{"LongBlock", {400}}),
                         CaseName());

}  // namespace
}  // namespace doruzudo
