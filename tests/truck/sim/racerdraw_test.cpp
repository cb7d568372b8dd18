// racerdraw_test.cpp -- a racer's truck drawn over the generated world: the lamps' glows, the
// see-through truck after a pickup and the ramming glow (the caller's colour state kept), the
// wreck in place of a wrecked driven truck, and the carried flag's turn and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/mesh3d.h"
#include "port/dmaPkt.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/engine/draw_fixture.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

namespace
{
class RacerDraw : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("racerdraw", truck_test::Demo());
    truckanim_ModuleReset();
    shadow_ModuleInit();
    shadow_ModuleReset();
    surface_ModuleInit();
    physdata_ModuleInit();
    racer_ModuleInit();
    truck_support::Racers() = truck_support::RacerStandins{};
    truck_support::TakeCalls();
    truck_test::BeginFramePacket();
    gfx_SetProjection(16384, 100000.0f);
    truck_support::LookAt(&view_, 0, 12, -30, 0, 0, 0);
    gameloop_Clock.frameSeconds = 1.0f / 30.0f;
  }

  static RacerRecord* Make(uint16_t flags, uint8_t truck = 12, uint8_t slot = 5)
  {
    static RacerSetupEntry entries[4];
    static int next = 0;
    RacerSetupEntry& e = entries[next++ % 4];
    e = RacerSetupEntry{flags, 2, truck, slot, {}, nullptr};
    e.racer = racer_Create(&e);
    return e.racer.get();
  }

  // The vector unit's packets one draw of the truck calls.
  static std::vector<uint32_t> Drawn(RacerRecord* r)
  {
    ps2draw_ResetBatches();
    ps2draw_ResetDeferred();
    const uint32_t from = dmaPktCount();
    racer_DrawTruck(r->truck.get());
    Flush();
    return truck_test::CalledPackets(from);
  }

  static void Flush()
  {
    ps2draw_SwapBatch();
    ps2draw_FlushBins();
    ps2draw_FlushDeferred();
  }

  static View view_;
};
View RacerDraw::view_;

// Braking outshines the running lights; each glow closes a third of the way a frame.
TEST_F(RacerDraw, TheLampsGlowTowardTheirTargets)
{
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->brakeLamps[0].light.get(), nullptr) << "the truck has brake lamps";
  ASSERT_NE(r->headLamps[0].light.get(), nullptr) << "the truck has headlights";
  const struct
  {
    const char* what;
    bool lights;
    float brake;
    float brakeGlow, headGlow;
  } cases[] = {
      {"dark, no brake", false, 0.0f, 0.0f, 0.0f},
      {"lights on", true, 0.0f, 0.5f, 1.0f},
      {"braking in the dark", false, 0.8f, 1.0f, 0.0f},
      {"braking with lights on", true, 0.8f, 1.0f, 1.0f},
      {"a touch of the brake", false, 0.05f, 0.0f, 0.0f},
  };
  const RacerBrakeLamp brake = r->brakeLamps[0];
  const RacerHeadLamp head = r->headLamps[0];
  for (const auto& c : cases)
  {
    r->flags = c.lights ? r->flags | RACER_LIGHTS : r->flags & ~RACER_LIGHTS;
    r->controls.brake = c.brake;
    r->brakeGlow = r->headlightGlow = 0.0f;
    racer_UpdateLampGlows(r);
    EXPECT_FLOAT_EQ(r->brakeGlow, 0.33f * c.brakeGlow) << c.what << ": a third of the way";
    for (int f = 0; f < 100; ++f)
      racer_UpdateLampGlows(r);
    EXPECT_NEAR(r->brakeGlow, c.brakeGlow, 1e-4f) << c.what;
    EXPECT_NEAR(r->headlightGlow, c.headGlow, 1e-4f) << c.what;
    const float g = c.brakeGlow, h = c.headGlow;
    const LightDef* b = brake.light.get();
    EXPECT_NEAR(b->range, brake.range * (2 * g - g * g), 1e-3f) << c.what;
    EXPECT_NEAR(b->intensity, brake.intensity * (g + 0.3f * (1 - g)), 1e-4f) << c.what;
    EXPECT_NEAR(b->colour[0], brake.colour[0] * (g + 0.3f * (1 - g)), 1e-4f) << c.what;
    const LightDef* l = head.light.get();
    EXPECT_NEAR(l->range, head.range * (2 * h - h * h), 1e-3f) << c.what;
    EXPECT_NEAR(l->intensity, head.intensity * (h + 0.3f * (1 - h)), 1e-4f) << c.what;
  }
}

TEST_F(RacerDraw, APickedUpTruckIsSeeThroughAndTheRamPulses)
{
  const struct
  {
    int countdown;
    float alpha;
  } alphas[] = {{0, 1.0f}, {15, 0.75f}, {30, 0.5f}, {100, 0.5f}, {-5, 1.0f}};
  for (const auto& c : alphas)
    EXPECT_FLOAT_EQ(racer_PickupAlpha(c.countdown), c.alpha) << c.countdown;
  const float pulse[16] = {0,    0,    0,    0,    0.125f, 0.25f,  0.375f, 0.5f,
                           0.5f, 0.5f, 0.5f, 0.5f, 0.5f,   0.375f, 0.25f,  0.125f};
  for (uint32_t k = 0; k < 32; ++k)
    EXPECT_FLOAT_EQ(racer_RammingGlow(k + 160), pulse[k % 16]) << k;

  // Whatever the draw sets for the truck, the draws after it see the caller's state.
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  ASSERT_NE(r, nullptr);
  r->collisionCountdown = 30;
  r->physics->flags |= PT_NITRO_WINDOW_OVER;
  gameloop_Clock.frameCounter = 8;
  mesh3d_SetAlpha(0.9f);
  mesh3d_SetColorW(0.1f);
  const Mesh3dColorState before = mesh3d_ColorState;
  truck_support::Racers().lamps[r->slot] = 1;
  EXPECT_FALSE(Drawn(r).empty());
  EXPECT_EQ(mesh3d_ColorState.alpha, before.alpha);
  EXPECT_EQ(mesh3d_ColorState.packedAlpha, before.packedAlpha);
  EXPECT_EQ(mesh3d_GetColorW(), 0.1f);
  EXPECT_EQ(racer_State.lampIndex, -1) << "outside a truck's draw";
  EXPECT_EQ(ps2draw_Lighting.lampRecord, -1);
}

// From wreckCountdown 30 a driven truck is its wreck; a drone is always its truck.
TEST_F(RacerDraw, AWreckedDrivenTruckIsDrawnAsItsWreck)
{
  RacerRecord* human = Make(SETUP_HUMAN | SETUP_LOCAL);
  RacerRecord* drone = Make(0, 0, 6);
  ASSERT_TRUE(human && drone);
  // Any mesh stands for the wreck: the bomb's, its packets built as the track's first pass does.
  ASSERT_TRUE(racer_LoadTags(4));
  auto* wreckMesh = static_cast<Mesh*>(racer_State.carriedFrames.get()[0].get());
  ASSERT_NE(wreckMesh, nullptr);
  mesh3d_BuildAllLODs(wreckMesh);
  ps2draw_ResetBatches();
  ps2draw_ResetDeferred();
  const uint32_t from = dmaPktCount();
  mesh3d_DrawMeshCulled(wreckMesh, 15, nullptr);
  Flush();
  const std::vector<uint32_t> wreck = truck_test::CalledPackets(from);
  ASSERT_FALSE(wreck.empty());
  const std::vector<uint32_t> humanTruck = Drawn(human), droneTruck = Drawn(drone);
  ASSERT_NE(humanTruck, wreck);
  const struct
  {
    const char* what;
    RacerRecord* racer;
    int countdown;
    bool wreck;
  } cases[] = {
      {"human at 29", human, 29, false},
      {"human at 30", human, 30, true},
      {"human at 90", human, 90, true},
      {"drone at 30", drone, 30, false},
  };
  for (const auto& c : cases)
  {
    c.racer->ai.wreck.mesh = wreckMesh;
    c.racer->ai.wreckCountdown = c.countdown;
    const std::vector<uint32_t> drawn = Drawn(c.racer);
    EXPECT_EQ(drawn, c.wreck ? wreck : c.racer == human ? humanTruck : droneTruck) << c.what;
  }
  // A wreck without a mesh leaves the truck drawn.
  human->ai.wreck.mesh = nullptr;
  human->ai.wreckCountdown = 40;
  EXPECT_EQ(Drawn(human), humanTruck);
}

// The flag turns to trail the sideways motion and its frames run 15 a second standing, 30 at
// full speed.
TEST_F(RacerDraw, TheCarriedFlagTrailsAndRunsFasterWithSpeed)
{
  ASSERT_TRUE(racer_LoadTags(3));
  ASSERT_EQ(racer_State.carriedHighest, 11);
  RacerRecord* r = Make(SETUP_HUMAN | SETUP_LOCAL);
  ASSERT_NE(r, nullptr);
  r->flags |= RACER_FLAG_CARRIER;
  const std::vector<uint32_t> bare = [&]
  {
    r->flags &= ~RACER_FLAG_CARRIER;
    std::vector<uint32_t> p = Drawn(r);
    r->flags |= RACER_FLAG_CARRIER;
    return p;
  }();
  const struct
  {
    float speedFraction;
    int framesInASecond;
  } cases[] = {{0.0f, 15}, {1.0f, 30}, {0.5f, 26}};
  for (const auto& c : cases)
  {
    racer_State.carriedTimer = 0.0f;
    racer_State.carriedCurrent = 0;
    r->physics->speedFraction = c.speedFraction;
    int advances = 0, last = 0;
    for (int f = 0; f < 30; ++f)
    {
      EXPECT_GT(Drawn(r).size(), bare.size()) << "the flag drawn with the truck";
      if (racer_State.carriedCurrent != last)
        advances += (racer_State.carriedCurrent - last + 12) % 12;
      last = racer_State.carriedCurrent;
    }
    EXPECT_NEAR(advances, c.framesInASecond, 1) << c.speedFraction;
  }
  // Sliding to the truck's right at top speed: the yaw closes 40 % of the way to a half turn.
  const float top = 1.4666667f * r->physics->data->TOP_SPEED_MPH[0];
  const float* side = r->truck->orient.rot; // the truck's own x axis in the world
  for (int i = 0; i < 3; ++i)
    r->physics->body.LinearVelocity_WS[i] = top * side[i];
  r->flagYaw = r->flagSwing = 0.0f;
  Drawn(r);
  EXPECT_NEAR(r->flagYaw, 0.4f * 32768.0f, 1.0f);
  // The swing comes of the motion along the flag's own turn: here the sine of that turn.
  const float a = std::fabs(std::sin(6.2831853f * 13107.0f / 65536.0f));
  EXPECT_NEAR(std::fabs(r->flagSwing), 8192.0f * (2 * a - a * a) * (0.6f * a + 0.1f * (1 - a)),
              2.0f);
  // Not a carrier: nothing more than the truck.
  r->flags &= ~RACER_FLAG_CARRIER;
  EXPECT_EQ(Drawn(r).size(), bare.size());
}
} // namespace
