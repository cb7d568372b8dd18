// strobe_test.cpp -- strobes: the class-argument word, the on/off curve with its two degenerate
// cycles, phase chases, the light-animation types and the lights the draw scales. Records in
// the static image, no world.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"
#include "truck/sim/strobe.h"

namespace
{
alignas(64) uint8_t s_heap[4096];
Mesh s_mesh;
LightDef s_defs[2];
WorldLight s_lights[2];
WorldOb s_ob;
R2Instance s_instance;

uint32_t Word(uint32_t on, uint32_t off, uint32_t step = 0, uint32_t spacing = 0, uint32_t type = 0)
{
  return on | off << 8 | step << 16 | spacing << 21 | type << 26;
}

class TruckStrobe : public ::testing::Test
{
protected:
  void SetUp() override
  {
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    strobe_ModuleInit();
    light_Init();
    s_mesh = Mesh{};
    s_mesh.lightCount = 2;
    s_mesh.lights = s_defs;
    for (LightDef& d : s_defs)
    {
      d = LightDef{};
      d.colour[0] = 0.2f, d.colour[1] = 0.4f, d.colour[2] = 0.8f;
    }
    s_defs[0].intensity = 2.0f, s_defs[0].range = 70.0f;
    s_defs[1].intensity = 5.0f, s_defs[1].range = 10.0f; // takes the first light's base
    s_ob = WorldOb{};
    s_ob.mesh = &s_mesh;
    list_Init(&s_ob.lights, WORLDLIGHT_LINK);
    for (WorldLight& l : s_lights)
    {
      l = WorldLight{};
      list_AddTail(&s_ob.lights, &l);
    }
    s_instance = R2Instance{};
    gameloop_Clock.frameCounter = 0;
    truck_support::TakeDebugLog();
  }

  static StrobeData* Make(uint32_t word)
  {
    s_instance.value = word;
    Strobe_Init(&s_ob, &s_instance);
    return static_cast<StrobeData*>(s_ob.record.get());
  }

  static float At(uint32_t frame)
  {
    gameloop_Clock.frameCounter = frame;
    strobe_Work(&s_ob);
    return static_cast<StrobeData*>(s_ob.record.get())->intensity;
  }
};

TEST_F(TruckStrobe, TheWordGivesTimesPhaseAndType)
{
  const StrobeData* d = Make(Word(10, 30, 3, 1, 36));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->onTime, 10u);
  EXPECT_EQ(d->offTime, 30u);
  EXPECT_EQ(d->phase, 6u) << "step 3, spacing 1";
  EXPECT_EQ(d->animType, 36);
  EXPECT_EQ(d->baseIntensity, 2.0f);
  EXPECT_EQ(d->baseRange, 70.0f);
  EXPECT_EQ(d->flags, STROBE_SET_LIGHTS) << "the lights still take the type";
  EXPECT_EQ(Make(Word(255, 255, 31, 31, 63))->phase, 31u * 32u);
  EXPECT_EQ(Make(Word(0, 0, 0, 0, 63))->animType, 63);
}

TEST_F(TruckStrobe, TheCycleRisesFastAndFallsFast)
{
  Make(Word(10, 30));
  struct Case
  {
    uint32_t frame;
    float intensity;
  };
  // Rising 2f - f^2, falling (1 - g)^2, the period 40.
  for (const Case& c : {Case{0, 0.0f}, Case{5, 0.75f}, Case{10, 1.0f}, Case{25, 0.25f},
                        Case{40, 0.0f}, Case{45, 0.75f}, Case{39, 1.0f / 900.0f}})
    EXPECT_NEAR(At(c.frame), c.intensity, 1e-6f) << "frame " << c.frame;
}

TEST_F(TruckStrobe, APhaseShiftsTheCycleAndTheScaleMultiplies)
{
  Make(Word(10, 30, 3, 1)); // 6 frames ahead
  EXPECT_NEAR(At(4), 1.0f, 1e-6f) << "frame 4 is cycle frame 10";
  EXPECT_NEAR(At(34), 0.0f, 1e-6f) << "cycle frame 0 again";
  strobe_Scale = 0.5f;
  EXPECT_NEAR(At(4), 0.5f, 1e-6f);
  strobe_ModuleReset();
  EXPECT_EQ(strobe_Scale, 1.0f);
}

// Neither degenerate cycle divides by zero: no cycle at all is a steady full light, and an on
// time of 0 starts each cycle falling from full.
TEST_F(TruckStrobe, CyclesWithoutARiseOrWithoutLengthStayFinite)
{
  Make(Word(0, 0));
  for (uint32_t f : {0u, 1u, 7u, 1000u})
    EXPECT_EQ(At(f), 1.0f) << f;
  Make(Word(0, 20));
  EXPECT_EQ(At(0), 1.0f);
  EXPECT_NEAR(At(10), 0.25f, 1e-6f);
  EXPECT_NEAR(At(19), 0.0025f, 1e-6f);
  EXPECT_EQ(At(20), 1.0f);
  Make(Word(8, 0)); // the rise alone, every t at most the on time
  EXPECT_NEAR(At(4), 0.75f, 1e-6f);
  EXPECT_EQ(At(8), 0.0f) << "period 8: frame 8 starts again";
}

TEST_F(TruckStrobe, TheDrawScalesTheMeshAndObjectLights)
{
  Make(Word(10, 30));
  At(5);
  strobe_Draw(&s_ob);
  for (int k = 0; k < 2; ++k)
  {
    EXPECT_NEAR(s_defs[k].intensity, 1.5f, 1e-6f) << k << ": 0.75 x the first light's 2";
    EXPECT_NEAR(s_defs[k].range, 52.5f, 1e-4f) << k;
    EXPECT_EQ(s_lights[k].intensity, s_defs[k].intensity) << k;
    EXPECT_EQ(s_lights[k].range, s_defs[k].range) << k;
    EXPECT_EQ(s_defs[k].colour[2], 0.8f) << k << ": type 0 keeps the colours";
    EXPECT_EQ(s_lights[k].colourSource, 0) << k;
  }
  At(0);
  strobe_Draw(&s_ob);
  EXPECT_EQ(s_defs[0].range, 0.0f);
  EXPECT_EQ(s_lights[0].intensity, 0.0f);
  EXPECT_EQ(s_lights[0].range, 1.0f) << "a dark light keeps a foot of range";
}

TEST_F(TruckStrobe, AnAnimationTypeDrivesIntensityAndColour)
{
  const int type = 20;
  light_AnimColor[type][0] = 0.1f, light_AnimColor[type][1] = 0.3f;
  light_AnimColor[type][2] = 0.9f, light_AnimColor[type][3] = 0.5f;
  Make(Word(10, 30, 0, 0, type));
  EXPECT_NEAR(At(5), 0.5f, 1e-6f) << "the type's level, not the cycle";
  for (const WorldLight& l : s_lights)
    EXPECT_EQ(l.colourSource, type);
  EXPECT_EQ(static_cast<StrobeData*>(s_ob.record.get())->flags, 0u);
  strobe_Draw(&s_ob);
  EXPECT_NEAR(s_defs[1].colour[0], 0.05f, 1e-6f);
  EXPECT_NEAR(s_defs[1].colour[2], 0.45f, 1e-6f);
  EXPECT_NEAR(s_lights[1].colour[2], 0.45f, 1e-6f);
  EXPECT_NEAR(s_defs[1].intensity, 1.0f, 1e-6f);
  // Type 1 is the light's own level: full, its colour left as it is.
  s_defs[0].colour[2] = 0.8f;
  Make(Word(10, 30, 0, 0, 1));
  EXPECT_EQ(At(5), 1.0f);
  strobe_Draw(&s_ob);
  EXPECT_EQ(s_defs[0].colour[2], 0.8f);
}

TEST_F(TruckStrobe, ANoLightMeshNeedsNoTypeAndAFullHeapMakesNoStrobe)
{
  s_mesh.lightCount = 0;
  const StrobeData* d = Make(Word(10, 30, 0, 0, 5));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags, 0u);
  EXPECT_EQ(d->baseIntensity, 0.0f);
  s_ob.record = nullptr;
  while (level_AllocClearChecked(16) != nullptr)
  {
  }
  truck_support::TakeDebugLog();
  Make(Word(10, 30));
  EXPECT_EQ(s_ob.record.get(), nullptr);
  EXPECT_EQ(truck_support::TakeDebugLog(), "Strobe_Init: Not enough memory to init data\n");
  strobe_Work(&s_ob); // nothing, not even a draw
  strobe_Draw(&s_ob);
}
} // namespace
