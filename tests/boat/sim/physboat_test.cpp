// physboat_test.cpp -- physics records: set-up from the physics data and the hull meshes, its
// failures leaving the memory as it was, the physics list and the small operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"

namespace
{
// A water-collision mesh of these points (the vertex count in header word 2).
r2build::Entry PointMesh(const std::string& name, const std::vector<std::array<float, 3>>& pts)
{
  r2build::Mesh mesh;
  mesh.positions = pts;
  r2build::Entry e = r2build::MeshEntry(name, mesh);
  const auto n = static_cast<uint32_t>(pts.size());
  std::memcpy(&e.data[8], &n, 4);
  return e;
}

const std::vector<std::array<float, 3>> kPoints = {
    {3, -1, 8}, {-3, -1, 8}, {3, -1, -8}, {-3, -1, -8}, {0, -2, 0}};

struct Craft
{
  WorldOb* ob;
  RigidBody* body;
  PhysBoat* boat;
};

Craft MakeCraft(float scale = 1.0f)
{
  Craft c;
  c.ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  c.body = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  c.boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
  worldob_InitWithMesh(c.ob, boat_boats::Hull());
  c.ob->body = c.body;
  c.ob->scale = scale;
  c.ob->orient.pos[0] = 100.0f;
  c.ob->orient.pos[2] = -50.0f;
  return c;
}

void Start()
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  boat_boats::Reset();
  std::vector<std::array<float, 3>> many(2000, {1, 2, 3});
  // A vertex count far past the object's data: the points stop where the data does.
  r2build::Entry boastful = PointMesh("GBBTIDAWCH0", kPoints);
  const uint32_t lie = 1000000;
  std::memcpy(&boastful.data[8], &lie, 4);
  r2test::WriteR2("boats.r2", {PointMesh("GBBCUTTWCH0", kPoints), PointMesh("GBBRAZRWCH0", {}),
                               PointMesh("GBBRADHWCH0", many), boastful,
                               r2test::TextureEntry("TBBCUTTSH00", 8, 8)});
  ASSERT_EQ(r2_Open("boats.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
}

struct Marks
{
  void* low;
  void* high;
  ObjectMark mesh;
  bool operator==(const Marks&) const = default;
};

Marks Now()
{
  return {levelheap_GetEnd(0), levelheap_GetEnd(1), obsys_GetMeshMark()};
}
} // namespace

TEST(BoatPhysBoat, SetUpFromDataAndHull)
{
  Start();
  Craft c = MakeCraft(2.0f);
  c.boat->path.distanceToGo = 1234.0f;
  c.boat->path.lapsDone = 2;
  c.boat->throttle = 0.7f;
  const Marks before = Now();
  ASSERT_EQ(phys_InitBoat("der izuriv", c.boat, boat_boats::Hull(), c.ob, 1, 1, 1), 1);
  PhysBoat& b = *c.boat;
  // The mesh is gone again; only the test points stay, at the level heap's long-lived end.
  EXPECT_EQ(levelheap_GetEnd(0), before.low);
  EXPECT_EQ(static_cast<uint8_t*>(before.high) - static_cast<uint8_t*>(levelheap_GetEnd(1)), 64);
  ASSERT_EQ(b.hullPointCount, 5u);
  EXPECT_EQ(b.hullPointWeight, 0.2f);
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(b.hullPoints[3 * i + k], 2.0f * kPoints[i][k]);
  EXPECT_EQ(b.hullRadius, std::sqrt(36.0f + 4.0f + 256.0f));
  EXPECT_EQ(b.data.get(), physdata_FindBoat("Der Izuriv"));
  EXPECT_EQ(b.dataChangeCount, 0);
  EXPECT_EQ(b.useKind, 1);
  EXPECT_EQ(b.body.get(), c.body);
  EXPECT_EQ(b.worldOb.get(), c.ob);
  EXPECT_EQ(b.throttle, 0.0f);
  EXPECT_EQ(b.path.distanceToGo, 1234.0f); // the tracker's progress is kept
  EXPECT_EQ(b.path.lapsDone, 2);
  EXPECT_EQ(b.forwardLevel, 1.0f);
  EXPECT_EQ(b.laneBonus, 1.0f);
  EXPECT_EQ(b.gravityScale, 1.0f);
  EXPECT_EQ(b.motorVolume, 1.0f);
  EXPECT_EQ(b.idleDelay, 30);
  EXPECT_EQ(b.capsizeTimer, 60);
  EXPECT_EQ(b.spinBase[3], 1.0f);
  EXPECT_EQ(b.recoverStartRot[3], 1.0f);
  // Three quarters of the way to the front of the hull's box (z -10..10), times the scale.
  EXPECT_EQ(b.soundPoint[2], 0.25f * 2.0f * (30.0f - 10.0f));
  // Body and collision mass from the data.
  EXPECT_EQ(c.body->Mass, 10000.0f);
  EXPECT_EQ(c.body->OrientRef.get(), &c.ob->orient);
  EXPECT_EQ(b.collMass, 10000.0f);
  EXPECT_EQ(b.collInvMass, 1.0f / 10000.0f);
  for (int k = 0; k < 9; ++k)
    EXPECT_FLOAT_EQ(b.collInvInertia[k], c.body->InvInertia_BS[k]) << k;
  EXPECT_NEAR(b.collInertia[0] * b.collInvInertia[0], 1.0f, 1e-5f);
  // The shadow slot and the camera state.
  ASSERT_NE(b.shadow.get(), nullptr);
  EXPECT_EQ(b.shadow->scaleX, 7.5f);
  EXPECT_EQ(b.shadow->offsetX, 124.0f);
  EXPECT_EQ(b.shadow->radiusScale, 1.1f);
  EXPECT_EQ(b.shadow->fade[0], 0.5f);
  EXPECT_EQ(b.shadow->center.get(), &c.ob->tws.x);
  EXPECT_EQ(b.viewState.forwardZ, 1.0f);
  EXPECT_EQ(b.viewState.lagFactor, 1.0f);
  EXPECT_EQ(phys_State.list.count, 1u);
  EXPECT_EQ(list_First(&phys_State.list), &b);

  // Without the sector-reuse setting the radius is left 0; without a shadow wish no slot.
  phys_State.sectorReuse = 0;
  Craft d = MakeCraft();
  const ObjectMark meshMark = obsys_GetMeshMark();
  ASSERT_EQ(phys_InitBoat("Der Izuriv", d.boat, boat_boats::Hull(), d.ob, 0, 0, 0), 1);
  EXPECT_EQ(obsys_GetMeshMark(), meshMark);
  EXPECT_EQ(d.boat->hullRadius, 0.0f);
  EXPECT_EQ(d.boat->shadow.get(), nullptr);
  EXPECT_EQ(phys_State.list.count, 2u);
  EXPECT_EQ(list_Next(&phys_State.list, &b), d.boat);

  phys_RemoveBoat(&b);
  EXPECT_EQ(b.shadow.get(), nullptr);
  EXPECT_EQ(phys_State.list.count, 1u);
  phys_RemoveBoat(&b); // not on the list any more
  phys_RemoveBoat(nullptr);
  EXPECT_EQ(phys_State.list.count, 1u);
  phys_RemoveAll();
  EXPECT_EQ(phys_State.list.count, 0u);
  phys_RemoveAll();
  EXPECT_EQ(phys_State.list.count, 0u);
}

TEST(BoatPhysBoat, FailedSetUpKeepsNothing)
{
  struct Case
  {
    const char* what;
    const char* craft;
    uint32_t heapLeft; // 0: plenty
    std::string out;
  } cases[] = {
      {"unknown craft", "Nobody", 0, "ERROR: Phys - Boat name 'Nobody' unknown.\n"},
      {"no mesh", "Vuduror", 0, "ERROR: Phys - Water collision mesh 'GBBBANSWCH0' not found.\n"},
      {"no points", "Zazazevav", 0,
       "ERROR: Phys - Water collision mesh 'GBBRAZRWCH0' has no points.\n"},
      {"no level heap for the points", "Dov Erezov", 1,
       "ERROR: Phys - No level heap for the 2000 water test points of 'Dov Erezov'.\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start();
    Craft craft = MakeCraft();
    craft.boat->throttle = 0.5f;
    if (c.heapLeft)
    {
      // The least free heap (in steps of 1 KB) the mesh of 2,000 points loads in: too little
      // for the 24,000 bytes of points after it.
      void* mark = level_GetMark();
      uint32_t leave = 0;
      for (;; leave += 1024)
      {
        level_Release(mark);
        ASSERT_NE(level_Alloc(levelheap_BytesFree() - leave), nullptr);
        const ObjectMark m = obsys_GetMark();
        testing::internal::CaptureStdout();
        const bool loaded = obsys_Load("GBBRADHWCH0") != nullptr;
        testing::internal::GetCapturedStdout();
        obsys_Release(m);
        if (loaded)
          break;
        ASSERT_LT(leave, 1u << 20);
      }
      level_Release(mark);
      ASSERT_NE(level_Alloc(levelheap_BytesFree() - leave), nullptr);
    }
    const Marks before = Now();
    testing::internal::CaptureStdout();
    EXPECT_EQ(phys_InitBoat(c.craft, craft.boat, boat_boats::Hull(), craft.ob, 1, 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_TRUE(Now() == before);
    EXPECT_EQ(phys_State.list.count, 0u);
    EXPECT_EQ(craft.boat->throttle, 0.5f);
  }
}

TEST(BoatPhysBoat, PlaceMarkAndCancel)
{
  Start();
  Craft c = MakeCraft();
  ASSERT_EQ(phys_InitBoat("Der Izuriv", c.boat, boat_boats::Hull(), c.ob, 0, 0, 0), 1);
  PhysBoat& b = *c.boat;
  // A boat mid-spin, recovering, capsized, moving.
  b.motionState = 2;
  b.spinCause = 4;
  b.spinEndFrame = 99;
  for (int k = 0; k < 9; ++k)
    b.spinDelta[k] = (k % 4 == 0) ? 1.0f : 0.01f * static_cast<float>(k);
  c.body->Flags |= 0x8;
  b.recoverState = 1;
  b.recoverTime = 0.5f;
  b.recoverRate = 0.1f;
  b.recoverSettle = 0.2f;
  b.status = 0x20 | 0x80 | 0x100;
  b.capsizeTimer = 3;
  b.hopFrames = 7;
  b.viewState.flags = 3;
  b.viewState.uprightCountdown = 60;
  b.viewState.launchBlend = 0.5f;
  c.body->LinearVelocity_WS[0] = 50.0f;
  c.body->AngularVelocity_WS[1] = 2.0f;
  Orient where{};
  where.pos[0] = 10.0f;
  where.pos[1] = 1.0f;
  where.pos[2] = 20.0f;
  where.rot[0] = where.rot[4] = where.rot[8] = 1.0f;
  phys_PlaceBoat(&b, &where);
  EXPECT_EQ(std::memcmp(&c.ob->orient, &where, sizeof(Orient)), 0);
  EXPECT_EQ(b.recoverState, 0);
  EXPECT_EQ(b.recoverTime, 0.0f);
  EXPECT_EQ(b.recoverRate, 0.0f);
  EXPECT_EQ(b.motionState, 0);
  EXPECT_EQ(b.spinCause, 0);
  EXPECT_EQ(b.spinEndFrame, 0u);
  EXPECT_EQ(c.body->Flags & 0x8, 0u);
  EXPECT_EQ(b.status, 0x100u); // no re-orient request
  EXPECT_EQ(b.capsizeTimer, 60);
  EXPECT_EQ(b.hopFrames, 0);
  EXPECT_EQ(b.viewState.flags, 1u);
  EXPECT_EQ(b.viewState.uprightCountdown, 0);
  EXPECT_EQ(b.viewState.launchBlend, 0.0f);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(c.body->LinearVelocity_WS[k], 0.0f);
    EXPECT_EQ(c.body->AngularVelocity_WS[k], 0.0f);
    EXPECT_EQ(c.body->AngularMomentum_WS[k], 0.0f);
  }
  phys_MarkFinished(&b);
  EXPECT_EQ(b.status, 0x4100u);
  // A collision's spin end keeps the last frame's turn and asks to re-orient.
  b.motionState = 2;
  b.spinDelta[5] = 0.2f;
  physcoll_EndSpin(&b, 1);
  EXPECT_EQ(b.motionState, 0);
  EXPECT_NE(c.body->AngularVelocity_WS[0], 0.0f);
  EXPECT_EQ(b.status & 0x2000, 0x2000u);
  // Cancelling with no recovery running changes nothing.
  b.recoverTime = 0.7f;
  phys_CancelRecovery(&b);
  EXPECT_EQ(b.recoverTime, 0.7f);
}

TEST(BoatPhysBoat, VertexCountBoundedByTheData)
{
  Start();
  Craft c = MakeCraft();
  ASSERT_EQ(phys_InitBoat("Zizav Adado", c.boat, boat_boats::Hull(), c.ob, 0, 0, 0), 1);
  // The vertex array runs to the end of the data at most (32 bytes a vertex).
  EXPECT_GE(c.boat->hullPointCount, 5u);
  EXPECT_LT(c.boat->hullPointCount, 100u);
  for (uint32_t k = 0; k < 3 * 5; ++k)
    EXPECT_EQ(c.boat->hullPoints[k], kPoints[k / 3][k % 3]);
}

TEST(BoatShadow, TheTextureLiesWhereTheRowsTexelsPerFootAndCentreTexelPutIt)
{
  // Scales in texels per foot, offsets the texel under the boat's centre, both in Glide's units
  // (256 along the longer side): a texture half as wide as long spans 128 units across.
  const struct
  {
    float scaleX, scaleZ, offsetX, offsetZ;
    uint32_t width, height;
    bool placed;
    float x0, x1, z0, z1, u, v;
  } cases[] = {
      {7.5f, 7, 124, 120, 64, 64, true, -124 / 7.5f, 132 / 7.5f, -120 / 7.0f, 136 / 7.0f, 256, 256},
      {7, 6.5f, 63.5f, 135, 32, 64, true, -63.5f / 7, 64.5f / 7, -135 / 6.5f, 121 / 6.5f, 128, 256},
      {6, 5, 34, 135.5f, 16, 64, true, -34 / 6.0f, 30 / 6.0f, -135.5f / 5, 120.5f / 5, 64, 256},
      {8, 8, 128, 64, 64, 32, true, -16, 16, -8, 8, 256, 128},
      {0, 7, 128, 128, 64, 64, false},
      {7, -1, 128, 128, 64, 64, false},
      {7, 7, 128, 128, 0, 64, false},
  };
  for (const auto& c : cases)
  {
    ShadowSlot s{};
    s.scaleX = c.scaleX, s.scaleZ = c.scaleZ, s.offsetX = c.offsetX, s.offsetZ = c.offsetZ;
    ShadowFootprint f{};
    ASSERT_EQ(shadow_Footprint(s, c.width, c.height, &f), c.placed) << c.scaleX << " " << c.width;
    if (!c.placed)
      continue;
    EXPECT_FLOAT_EQ(f.x0, c.x0);
    EXPECT_FLOAT_EQ(f.x1, c.x1);
    EXPECT_FLOAT_EQ(f.z0, c.z0);
    EXPECT_FLOAT_EQ(f.z1, c.z1);
    EXPECT_EQ(f.u, c.u);
    EXPECT_EQ(f.v, c.v);
  }
}
