// waterspray_test.cpp -- spray emitters (emission points along an outline, normals, groups, the
// 30-point warning), the pool (a failed size leaves no capacity) and the slots of a full pool.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/waterspray.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
WorldOb* Owner(float scale = 1.0f)
{
  auto* ob = new (levelheap_Alloc(sizeof(WorldOb), 1)) WorldOb{};
  ob->scale = scale;
  return ob;
}

void Start(uint32_t heap = 1u << 20)
{
  boat_fakes::Init(heap);
  sector_Init();
  waterspray_Startup();
}

TEST(BoatWaterSpray, EmissionPointsAlongAnOutline)
{
  struct Case
  {
    int kind;
    float scale;
    std::vector<float> outline;
    std::vector<float> xs; // emission points' x
  } cases[] = {
      {0, 1, {0, 0, 0, 12, 0, 0}, {0, 5, 10}},
      {1, 1, {0, 0, 0, 6, 0, 0}, {0, 2.5f, 5}},
      {0, 2, {0, 0, 0, 6, 0, 0}, {0, 5, 10}},
      // The distance carries over from segment to segment.
      {0, 1, {0, 0, 0, 3, 0, 0, 8, 0, 0}, {0, 5}},
  };
  for (const Case& c : cases)
  {
    Start();
    SprayEmitter* e = waterspray_AddEmitter(c.kind, nullptr, Owner(c.scale),
                                            static_cast<int>(c.outline.size() / 3),
                                            c.outline.data(), nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->pointCount, c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i)
    {
      EXPECT_FLOAT_EQ(e->points[i][0], c.xs[i]) << c.kind << " " << i;
      // Along +x the outward normal is (0, 0, -1).
      EXPECT_FLOAT_EQ(e->points[i][5], -1.0f);
    }
    EXPECT_EQ(e->phase, 2);
    EXPECT_EQ(e->countdown, 2);
    EXPECT_EQ(*e->scale, 1.0f);
    EXPECT_EQ(*e->heightOffset, 0.0f);
  }
}

TEST(BoatWaterSpray, GroupsLimitsAndRemoval)
{
  Start();
  const float two[] = {0, 0, 0, 1, 0, 0};
  EXPECT_EQ(waterspray_AddEmitter(0, nullptr, Owner(), 1, two, nullptr, nullptr), nullptr);
  WorldOb* a = Owner();
  WorldOb* b = Owner();
  SprayEmitter* a1 = waterspray_AddEmitter(0, nullptr, a, 2, two, nullptr, nullptr);
  SprayEmitter* a2 = waterspray_AddEmitter(1, nullptr, a, 2, two, nullptr, nullptr);
  SprayEmitter* b1 = waterspray_AddEmitter(0, nullptr, b, 2, two, nullptr, nullptr);
  EXPECT_EQ(a1->group, a2->group);
  EXPECT_EQ(a1->group->count, 2);
  EXPECT_NE(b1->group, a1->group);
  waterspray_RemoveForObject(a);
  EXPECT_EQ(a1->inUse, 0);
  EXPECT_EQ(b1->inUse, 1);
  EXPECT_EQ(waterspray_Emitter(0)->inUse, 0);
  // 200 units at 5 would be 41 points: the 31st warns and ends the placement.
  const float longer[] = {0, 0, 0, 200, 0, 0};
  testing::internal::CaptureStdout();
  SprayEmitter* l = waterspray_AddEmitter(0, nullptr, b, 2, longer, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: Out of water spray emitters.\n");
  EXPECT_EQ(l->pointCount, WATERSPRAY_POINTS);
  // Every slot taken: silently none.
  for (int i = 0; i < WATERSPRAY_EMITTERS; ++i)
    waterspray_AddEmitter(0, nullptr, b, 2, two, nullptr, nullptr);
  EXPECT_EQ(waterspray_AddEmitter(0, nullptr, b, 2, two, nullptr, nullptr), nullptr);
}

TEST(BoatWaterSpray, PoolSizeAndAFailedSize)
{
  Start();
  testing::internal::CaptureStdout();
  const uint32_t bytes = waterspray_Init(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Allocated " + std::to_string(bytes) + " bytes for waterspray system.\n");
  EXPECT_EQ(bytes, 200 * sizeof(SprayParticle));
  EXPECT_EQ(waterspray_Capacity(), 200u);
  // Too big for the level heap: nothing, and no capacity left for a release to write through.
  EXPECT_EQ(waterspray_Init(1u << 24), 0u);
  EXPECT_EQ(waterspray_Capacity(), 0u);
  EXPECT_EQ(waterspray_TakeParticle(1.0f, 0), nullptr);
  waterspray_Reset();
  EXPECT_EQ(waterspray_TakeParticle(1.0f, 0), nullptr);
}

TEST(BoatWaterSpray, AFullPoolGivesUpItsFarthestOnly)
{
  Start();
  testing::internal::CaptureStdout();
  waterspray_Init(3);
  testing::internal::GetCapturedStdout();
  for (float d : {10.0f, 30.0f, 20.0f})
    ASSERT_NE(waterspray_TakeParticle(d, 0), nullptr);
  EXPECT_EQ(waterspray_Farthest(), 1);
  // Farther than every replaceable particle: dropped.
  EXPECT_EQ(waterspray_TakeParticle(40.0f, 0), nullptr);
  // Nearer: takes the farthest's slot; the next farthest is then the one at 20.
  SprayParticle* p = waterspray_TakeParticle(5.0f, 0);
  EXPECT_EQ(p, waterspray_Particle(1));
  EXPECT_EQ(waterspray_Farthest(), 2);
  // A particle whose owner keeps its spray (bit 1) is never given up.
  ASSERT_NE(waterspray_TakeParticle(2.0f, 2), nullptr); // takes the one at 20
  EXPECT_EQ(waterspray_Farthest(), 0);
  ASSERT_NE(waterspray_TakeParticle(3.0f, 2), nullptr); // takes the one at 10
  EXPECT_EQ(waterspray_Farthest(), 1);
  ASSERT_NE(waterspray_TakeParticle(4.0f, 2), nullptr); // takes the one at 5
  EXPECT_EQ(waterspray_Farthest(), -1);
  EXPECT_EQ(waterspray_TakeParticle(1.0f, 0), nullptr);
  // One not drawn is reused before the farthest.
  waterspray_Particle(1)->notDrawn = 1;
  EXPECT_EQ(waterspray_TakeParticle(100.0f, 0), nullptr); // kept: its owner keeps its spray
  waterspray_Particle(1)->visFlags = 0;
  EXPECT_EQ(waterspray_TakeParticle(100.0f, 0), waterspray_Particle(1));
}

TEST(BoatWaterSpray, ParticlesOutOfTheSectorsDie)
{
  Start();
  testing::internal::CaptureStdout();
  waterspray_Init(4);
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 4; ++i)
    waterspray_TakeParticle(static_cast<float>(i), 0);
  // No track: no sector holds any of them.
  waterspray_UpdateParticles();
  EXPECT_EQ(waterspray_Live(), 0u);
  EXPECT_EQ(waterspray_Farthest(), -1);
}
} // namespace
