// flame_test.cpp -- the FLAME module over the generated world's exhaust flame: the flicker's
// stretch and widening, a flame of rate 0 standing still, the module off drawing nothing, and
// the flames a truck's boost channel carries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/draw_fixture.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mktruckdata/truck_assets.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/rand.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/flame.h"
#include "truck/sim/trucks.h"

namespace
{
std::string ExhaustName()
{
  std::string name = truckassets::FLAME_TEMPLATE;
  name.replace(9, 2, "EX");
  return name;
}

class Flames : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("flame", truck_test::Demo());
    truck_test::BeginFramePacket();
    static View view;
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&view, 0, 3, 10, 0, 0, -1);
    xlucent_Reset();
    flame_State = FlameModule{};
    rand_FastState = 1234;
    const std::string name = ExhaustName();
    ASSERT_TRUE(obsys_Exists(name.c_str())) << name;
    base_ = static_cast<Mesh*>(obsys_Load(name.c_str()));
    ASSERT_NE(base_, nullptr);
  }

  static std::vector<PositionRecord> Positions(const FlameRecord* f)
  {
    const Mesh* m = f->animated.get();
    return {m->positions.get(), m->positions.get() + m->positionCount};
  }

  Mesh* base_ = nullptr;
};

// d = phase x amplitude: z drawn back by d x stretch, x and y widened by 1 + (1 - d) x gain.
TEST_F(Flames, TheFlickerStretchesAndWidensEachVertex)
{
  FlameRecord* f = flame_Create(base_, 1.0f, 2.0f, 0.0f, 0.5f);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->count, base_->positionCount);
  const struct
  {
    float phase, amplitude, d;
  } cases[] = {{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.4f, 0.2f}, {1.0f, 0.2f, 0.2f}};
  for (const auto& c : cases)
  {
    for (uint32_t i = 0; i < f->count; ++i)
    {
      f->vertices[i].phase = c.phase;
      f->vertices[i].amplitude = c.amplitude;
      f->vertices[i].speed = 0.0f;
    }
    flame_Animate(f);
    for (uint32_t i = 0; i < f->count; ++i)
    {
      const PositionRecord& b = base_->positions[i];
      const PositionRecord& a = f->animated->positions[i];
      EXPECT_FLOAT_EQ(f->vertices[i].d, c.d);
      EXPECT_FLOAT_EQ(a.z, b.z - c.d * 2.0f) << i;
      EXPECT_FLOAT_EQ(a.x, b.x * (1.0f + (1.0f - c.d) * 0.5f)) << i;
      EXPECT_FLOAT_EQ(a.y, b.y * (1.0f + (1.0f - c.d) * 0.5f)) << i;
    }
    EXPECT_EQ(base_->positions[0].x, f->base->positions[0].x) << "the base mesh is left as it is";
  }
  // A phase run past either end turns back from it.
  f->rate = 0.5f;
  f->vertices[0].phase = 0.9f, f->vertices[0].speed = 0.3f;
  f->vertices[1].phase = 0.1f, f->vertices[1].speed = -0.3f;
  flame_Animate(f);
  EXPECT_EQ(f->vertices[0].phase, 1.0f);
  EXPECT_LE(f->vertices[0].speed, 0.0f);
  EXPECT_EQ(f->vertices[1].phase, 0.0f);
  EXPECT_GE(f->vertices[1].speed, 0.0f);
}

TEST_F(Flames, AFlameOfRateZeroStandsStillAndOneAboveFlickers)
{
  for (float rate : {0.0f, 0.3f})
  {
    FlameRecord* f = flame_Create(base_, 1.0f, 1.0f, rate, 0.3f);
    ASSERT_NE(f, nullptr);
    flame_Animate(f);
    const std::vector<PositionRecord> first = Positions(f);
    int moved = 0;
    for (int frame = 0; frame < 30; ++frame)
    {
      flame_Animate(f);
      const std::vector<PositionRecord> now = Positions(f);
      moved += std::memcmp(now.data(), first.data(), sizeof(PositionRecord) * now.size()) != 0;
    }
    EXPECT_EQ(moved > 0, rate > 0.0f) << rate;
  }
}

// Off before its start-up: nothing queued; on, the flame's triangles go to the translucent bins
// under the module's state, fading toward the tip.
TEST_F(Flames, TheModuleOffDrawsNothing)
{
  FlameRecord* f = flame_Create(base_, 1.0f, 1.0f, 0.2f, 0.3f);
  ASSERT_NE(f, nullptr);
  flame_DrawFlames(f);
  EXPECT_EQ(xlucent_RecordCount(), 0);
  EXPECT_EQ(flame_ModuleInit(), 1);
  flame_ModuleReset();
  ASSERT_GE(flame_State.handle, 0);
  EXPECT_EQ(flame_State.state.blendSrc, 1u);
  EXPECT_EQ(flame_State.state.blendDst, 5u);
  flame_DrawFlames(f);
  ASSERT_GT(xlucent_RecordCount(), 0);
  EXPECT_EQ(xlucent_Record(0)->stateIndex, flame_State.handle);
  EXPECT_EQ(flame_State.current.get(), nullptr) << "none current after the draw";
}

// The truck whose world holds its exhaust flame carries two on its burning nitro's channel, one
// a pipe.
TEST_F(Flames, ATrucksNitroChannelCarriesItsExhaustFlames)
{
  Ptr32<TruckAnimChannel> channels;
  ASSERT_EQ(trucks_LoadAssets(0, 0, &channels), 0);
  const TruckAnimChannel& c = channels.get()[3];
  ASSERT_EQ(c.itemCount, 3);
  const TruckFlipbook* book = c.items.get();
  ASSERT_EQ(book->kind, 1);
  float x[2];
  int k = 0;
  for (const TruckFlipbook* b = book->next.get(); b != nullptr; b = b->next.get(), ++k)
  {
    ASSERT_LT(k, 2);
    EXPECT_EQ(b->kind, 2);
    ASSERT_NE(b->flame.get(), nullptr);
    EXPECT_EQ(b->flame->base.get(), base_);
    x[k] = b->at[0];
  }
  EXPECT_EQ(k, 2);
  EXPECT_EQ(x[0], -EXHAUST_X);
  EXPECT_EQ(x[1], EXHAUST_X);
  // Another truck's template names no flame mesh in this world: its channel stays a flipbook.
  for (int t = 1; t < TRUCKS_COUNT; ++t)
  {
    Ptr32<TruckAnimChannel> other;
    trucks_LoadAssets(t, 0, &other);
    if (other.get() != nullptr && other.get()[3].items.get() != nullptr)
    {
      EXPECT_EQ(other.get()[3].itemCount, 1) << t;
    }
  }
}
} // namespace
