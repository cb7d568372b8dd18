// turntables_test.cpp -- the drones' turning tables as mkturntables records them from the trucks'
// physics: the world holds what the physics drives now, and every block is a steady half-turn
// sampled where its heading says, tighter by level and wider by speed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/mktruckdata/truck_assets.h"
#include "tools/mkturntables/turn_recorder.h"
#include "truck/sim/caraiplan.h"

namespace
{
class TurnTables : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    std::string error;
    s_ready = s_recorder.Start(&error);
    s_error = error;
  }
  void SetUp() override { ASSERT_TRUE(s_ready) << s_error; }
  static turnrec::Recorder s_recorder;
  static bool s_ready;
  static std::string s_error;
};
turnrec::Recorder TurnTables::s_recorder;
bool TurnTables::s_ready = false;
std::string TurnTables::s_error;

// A record of the build's tool, run again here: the same physics drives the same bytes, so the
// world's tables are the trucks' own and a second recording repeats them.
TEST_F(TurnTables, TheWorldHoldsWhatThePhysicsDrives)
{
  for (int t = 0; t < 16; ++t)
  {
    std::string error;
    const std::vector<uint8_t> driven = s_recorder.Table(t, &error);
    ASSERT_FALSE(driven.empty()) << error;
    EXPECT_EQ(driven, truckassets::TurningTable(t)) << "truck " << t;
  }
}

TEST_F(TurnTables, EachBlockIsASteadyHalfTurnTighterByLevelWiderBySpeed)
{
  for (int truck : {0, 1, 12})
  {
    const r2build::Bytes b = truckassets::TurningTable(truck);
    const TurnTable* t = caraiplan_CheckTable(b.data(), static_cast<uint32_t>(b.size()), "T");
    ASSERT_NE(t, nullptr) << truck;
    const auto* s = reinterpret_cast<const TurnSample*>(t + 1);
    const uint32_t n = 180 / t->degreesPerSample;
    for (uint32_t c = 0; c < t->classes; ++c)
    {
      float across = 1e30f;
      for (uint32_t j = 0; j < t->levels; ++j)
      {
        const TurnSample* block = s + n * caraiplan_Block(t, c, j);
        // The way from one sample to the next runs at the heading between theirs: the samples
        // lie where the heading has turned by (k + 1) g, toward +x. A fast tight turn passes
        // more than one sample in a frame, whose step is a chord: off by up to a sample, never
        // on the whole.
        float off = 0.0f;
        for (uint32_t k = 0; k + 1 < n; ++k)
        {
          const float dx = block[k + 1].x - block[k].x, dz = block[k + 1].z - block[k].z;
          const float way = std::atan2(dx, dz) * 180.0f / 3.14159265f;
          const float want =
              static_cast<float>(t->degreesPerSample) * (static_cast<float>(k) + 1.5f);
          EXPECT_NEAR(way, want, 4.0f)
              << "truck " << truck << " class " << c << " level " << j << " sample " << k;
          off += (way - want) / static_cast<float>(n - 1);
          EXPECT_GT(block[k + 1].t, block[k].t);
        }
        EXPECT_NEAR(off, 0.0f, 0.5f) << "truck " << truck << " class " << c << " level " << j;
        // Half-way round the width of the turn, less at each tighter level.
        EXPECT_LT(block[n - 1].x, across) << "truck " << truck << " class " << c << " level " << j;
        across = block[n - 1].x;
        if (c > 0)
        {
          EXPECT_GT(block[n - 1].x, s[n * caraiplan_Block(t, c - 1, j) + n - 1].x)
              << "faster, wider: truck " << truck << " class " << c << " level " << j;
        }
      }
    }
  }
}
} // namespace
