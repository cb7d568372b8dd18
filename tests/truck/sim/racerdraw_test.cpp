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
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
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

// The tag's cell: the unit's colour (the second team's in mode 0 without the team flag), the
// carriers' in their modes, the drone's; the nitro flash on bit 3 of the frame + 3 x slot.
TEST_F(RacerDraw, ATagTakesItsRacersCell)
{
  RacerRecord* human = Make(SETUP_HUMAN | SETUP_LOCAL, 12, 5);
  RacerRecord* drone = Make(0, 0, 6);
  ASSERT_TRUE(human && drone);
  truck_support::Racers().slotUnits[5] = 2;
  const struct
  {
    const char* what;
    RacerRecord* racer;
    int mode;
    uint32_t flags, gameFlags, nitro, frame;
    int cell;
  } cases[] = {
      {"unit 2", human, 1, 0, 0, 0, 0, 2},
      {"team mode: the second team", human, 0, 0, 0, 0, 0, 6},
      {"team mode with the team flag", human, 0, 0, RACE_SECOND_TEAM, 0, 0, 2},
      {"flag carrier in mode 3", human, 3, RACER_FLAG_CARRIER, 0, 0, 0, TAG_CELL_FLAG},
      {"flag carrier outside mode 3", human, 1, RACER_FLAG_CARRIER, 0, 0, 0, 2},
      {"bomb carrier in mode 4", human, 4, RACER_BOMB_CARRIER, 0, 0, 0, TAG_CELL_BOMB},
      {"human nitro at frame 0 (15)", human, 1, 0, 0, 1, 0, TAG_CELL_HUMAN_NITRO},
      {"human nitro at frame 1 (16)", human, 1, 0, 0, 1, 1, 2},
      {"human without nitro at frame 0", human, 1, 0, 0, 0, 0, 2},
      {"drone", drone, 1, 0, 0, 0, 0, TAG_CELL_DRONE},
      {"drone in team mode", drone, 0, 0, 0, 0, 0, TAG_CELL_DRONE},
      {"drone nitro at frame 0 (18)", drone, 1, 0, 0, 1, 0, TAG_CELL_DRONE},
      {"drone nitro at frame 6 (24)", drone, 1, 0, 0, 1, 6, TAG_CELL_DRONE_NITRO},
  };
  for (const auto& c : cases)
  {
    const uint32_t flags = c.racer->flags;
    c.racer->flags |= c.flags;
    c.racer->physics->nitroActive = c.nitro;
    truck_support::Racers().gameFlags = c.gameFlags;
    EXPECT_EQ(racer_TagCell(c.racer, c.mode, c.frame), c.cell) << c.what;
    c.racer->flags = flags;
  }
}

class RacerTags : public RacerDraw
{
protected:
  void SetUp() override
  {
    RacerDraw::SetUp();
    ASSERT_TRUE(racer_LoadTags(1));
    human_ = Make(SETUP_HUMAN | SETUP_LOCAL, 12, 0);
    drone_ = Make(0, 0, 1);
    ASSERT_TRUE(human_ && drone_);
    truck_support::Racers().race = {human_, drone_};
    static Sector any{};
    camera_State.viewSector = &any;
    Place(human_, 0, 0, 0);
    Place(drone_, 0, 0, 0);
  }
  void TearDown() override
  {
    camera_State.viewSector = nullptr;
    xlucent_Reset();
  }

  static void Place(RacerRecord* r, float x, float y, float z)
  {
    float* p = r->truck->orient.pos;
    p[0] = x, p[1] = y, p[2] = z;
  }

  // The translucent records one tag queues, with the alpha of its first corner.
  static int Drawn(RacerRecord* r, float* alpha = nullptr)
  {
    xlucent_Reset();
    racer_DrawTag(r);
    const int n = xlucent_RecordCount();
    if (alpha != nullptr && n > 0)
      *alpha = xlucent_Record(0)->vertex[0]->a;
    return n;
  }

  RacerRecord *human_ = nullptr, *drone_ = nullptr;
};

// On screen a tag is its cell and the frame over it; off the screen or behind the eye it is one
// half-opaque marker held inside the screen's edge.
TEST_F(RacerTags, OnScreenATagAndItsFrameElseAnEdgeMarker)
{
  const struct
  {
    const char* what;
    float x, z;
    int records;
  } cases[] = {
      {"ahead", 0, 0, 4},
      {"far to the side", 400, 0, 2},
      {"behind the eye", 0, -100, 2},
  };
  for (const auto& c : cases)
  {
    Place(human_, c.x, 0, c.z);
    float alpha = 0.0f;
    EXPECT_EQ(Drawn(human_, &alpha), c.records) << c.what;
    EXPECT_FLOAT_EQ(alpha, c.records == 2 ? 127.5f : 255.0f) << c.what;
    for (int k = 0; k < xlucent_RecordCount(); ++k)
      for (int i = 0; i < 3; ++i)
      {
        const GrVertex* v = xlucent_Record(k)->vertex[i].get();
        // The translucent path's screen is 512 x 400.
        EXPECT_TRUE(v->x >= 0.0f && v->x <= 512.0f) << c.what;
        EXPECT_TRUE(v->y >= 0.0f && v->y <= 400.0f) << c.what;
      }
  }
}

// A drone's tag fades by 12 a frame on screen and is whole again once off it; a human's stays.
TEST_F(RacerTags, ADronesTagFadesOnScreenAndReturnsOffIt)
{
  float alpha = 0.0f;
  // A race starts with the drones' tags faded; the first time off the screen makes them whole.
  Drawn(drone_, &alpha);
  EXPECT_FLOAT_EQ(alpha, 0.0f);
  Place(drone_, 0, 0, -100);
  Drawn(drone_);
  Place(drone_, 0, 0, 0);
  for (int k = 0; k < 3; ++k)
    Drawn(drone_, &alpha);
  EXPECT_FLOAT_EQ(racer_State.tagAlpha[1], 255.0f - 36.0f);
  EXPECT_FLOAT_EQ(alpha, 255.0f - 36.0f);
  for (int k = 0; k < 30; ++k)
    Drawn(drone_);
  EXPECT_FLOAT_EQ(racer_State.tagAlpha[1], 0.0f);
  Place(drone_, 0, 0, -100);
  Drawn(drone_);
  EXPECT_FLOAT_EQ(racer_State.tagAlpha[1], 255.0f);
  Place(drone_, 0, 0, 0);
  Drawn(drone_, &alpha);
  EXPECT_FLOAT_EQ(alpha, 243.0f);
  for (int k = 0; k < 5; ++k)
    Drawn(human_, &alpha);
  EXPECT_FLOAT_EQ(alpha, 255.0f);
}

// No tag without a view, without the texture, for an inactive truck, or for this unit's own in
// mode 2; the local flag carrier's blinks through its last three seconds.
TEST_F(RacerTags, WhenNoTagIsDrawn)
{
  EXPECT_EQ(Drawn(human_), 4);
  truck_support::Racers().raceMode = 2;
  EXPECT_EQ(Drawn(human_), 0) << "own tag in mode 2";
  EXPECT_EQ(Drawn(drone_), 4) << "others' in mode 2";
  truck_support::Racers().raceMode = 1;
  drone_->truck->flags |= WOB_INACTIVE;
  EXPECT_EQ(Drawn(drone_), 0) << "inactive truck";
  drone_->truck->flags &= ~WOB_INACTIVE;
  camera_State.viewSector = nullptr;
  EXPECT_EQ(Drawn(human_), 0) << "no view";
  static Sector any{};
  camera_State.viewSector = &any;
  racer_State.tagTexture = nullptr;
  EXPECT_EQ(Drawn(human_), 0) << "no texture";
  ASSERT_TRUE(racer_LoadTags(3));
  // 2.5 seconds left: hidden on frames with bit 2 set.
  human_->flags |= RACER_FLAG_CARRIER;
  human_->flagFrames = 75;
  const struct
  {
    uint32_t frame;
    int records;
  } blink[] = {{0, 8}, {3, 8}, {4, 4}, {7, 4}, {8, 8}};
  for (const auto& b : blink)
  {
    gameloop_Clock.frameCounter = b.frame;
    xlucent_Reset();
    racer_DrawTags();
    EXPECT_EQ(xlucent_RecordCount(), b.records) << b.frame;
  }
  human_->flagFrames = 200;
  gameloop_Clock.frameCounter = 4;
  xlucent_Reset();
  racer_DrawTags();
  EXPECT_EQ(xlucent_RecordCount(), 8) << "more than 3 seconds left";
}
