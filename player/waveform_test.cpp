#include "player/waveform.h"

#include <gtest/gtest.h>

#include <vector>

namespace doruzudo {
namespace {

TEST(Waveform, BlocksOfTenMillisecondsKeepTheirPeaksAcrossBuffers) {
  PeakAccumulator peaks;
  // 8000 Hz: 80 samples a block. 200 samples in two uneven buffers.
  std::vector<float> samples(200, 0.0f);
  samples[10] = 0.5f;
  samples[79] = -0.25f;
  samples[80] = 2.0f;  // clipped to 1
  samples[199] = -1.0f;
  peaks.add(std::span(samples).first(90), 8000);
  peaks.add(std::span(samples).subspan(90), 8000);
  const Waveform w = peaks.finish();
  ASSERT_EQ(w.blocks.size(), 3u);  // 80 + 80 + a partial 40
  EXPECT_FLOAT_EQ(w.blocks[0].high, 0.5f);
  EXPECT_FLOAT_EQ(w.blocks[0].low, -0.25f);
  EXPECT_FLOAT_EQ(w.blocks[1].high, 1.0f);
  EXPECT_FLOAT_EQ(w.blocks[1].low, 0.0f);
  EXPECT_FLOAT_EQ(w.blocks[2].low, -1.0f);
  EXPECT_EQ(w.durationMs, 25);
}

TEST(Waveform, ColumnsTakeTheExtremesOfTheBlocksTheyCover) {
  Waveform w;
  for (int i = 0; i < 10; ++i) w.blocks.push_back({-0.1f * i, 0.1f * i});
  const auto two = peaksForColumns(w, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FLOAT_EQ(two[0].high, 0.4f);
  EXPECT_FLOAT_EQ(two[1].low, -0.9f);
  // More columns than blocks: each column shows the block under it.
  const auto many = peaksForColumns(w, 40);
  ASSERT_EQ(many.size(), 40u);
  EXPECT_FLOAT_EQ(many[39].high, 0.9f);
  EXPECT_FLOAT_EQ(many[0].high, 0.0f);
  EXPECT_TRUE(peaksForColumns(Waveform{}, 40).empty());
  EXPECT_TRUE(peaksForColumns(w, 0).empty());
}

}  // namespace
}  // namespace doruzudo
