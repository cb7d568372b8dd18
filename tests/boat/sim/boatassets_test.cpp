// boatassets_test.cpp -- the craft's generated meshes: the same bytes from every build, a
// water-collision mesh for every craft of the physics table with its test points, and the
// physics set-up of each racing boat from its own hull and points, and every mesh set up for
// drawing without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rbody.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/worldob.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/env_assets.h"

TEST(BoatAssets, SameBytesEveryBuild)
{
  const std::vector<r2build::Entry> a = boatassets::Entries(), b = boatassets::Entries();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
  {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].data, b[i].data) << a[i].name;
  }
  r2build::Bytes x, y;
  std::string error;
  ASSERT_TRUE(r2build::Build(a, {}, &x, &error)) << error;
  ASSERT_TRUE(r2build::Build(b, {}, &y, &error)) << error;
  EXPECT_EQ(x, y);
}

TEST(BoatAssets, EveryCraftHasItsTestPoints)
{
  // 13 racing boats with a player and a drone hull, 8 chasers with points only, all named as
  // the physics table names their water-collision meshes.
  ASSERT_EQ(boatassets::Shapes().size(), static_cast<size_t>(PHYSDATA_RECORDS));
  int hulls = 0;
  for (int i = 0; i < PHYSDATA_RECORDS; ++i)
  {
    const boatassets::HullShape& s = boatassets::Shapes()[static_cast<size_t>(i)];
    EXPECT_EQ(s.waterCollisionMesh, physdata_Defaults[i].waterCollisionMesh);
    hulls += s.hullMesh.empty() ? 0 : 1;
    const r2build::Entry e = boatassets::WaterCollisionEntry(s);
    uint32_t count;
    std::memcpy(&count, &e.data[8], 4);
    EXPECT_EQ(count, static_cast<uint32_t>(boatassets::TEST_POINTS));
    // Every test point lies inside the hull's box and below the centre of mass, symmetric
    // across the keel.
    const r2build::Mesh hull = boatassets::HullMesh(s);
    const auto pts = boatassets::TestPoints(s);
    for (size_t p = 0; p < pts.size(); ++p)
    {
      for (int k = 0; k < 3; ++k)
      {
        EXPECT_GE(pts[p][static_cast<size_t>(k)], hull.corners[0][static_cast<size_t>(k)]);
        EXPECT_LE(pts[p][static_cast<size_t>(k)], hull.corners[7][static_cast<size_t>(k)]);
      }
      EXPECT_LT(pts[p][1], 0.0f);
      const auto& mirror =
          pts[p - p % boatassets::ACROSS + (boatassets::ACROSS - 1 - p % boatassets::ACROSS)];
      EXPECT_FLOAT_EQ(mirror[0], -pts[p][0]);
      EXPECT_FLOAT_EQ(mirror[1], pts[p][1]);
    }
  }
  EXPECT_EQ(hulls, 13);
}

TEST(BoatAssets, EachRacingBoatHasAShapeOfItsOwnInsideItsHullsBounds)
{
  // Fittings change the look, never the bounds the physics and the culling read: the box,
  // sphere and collision points stay the bare hull's, and every vertex lies inside that sphere
  // and over the hull's footprint. No two boats may share a shape (their vertices), player or
  // drone hull.
  std::vector<std::vector<std::array<float, 3>>> seen[2];
  for (const boatassets::HullShape& s : boatassets::Shapes())
  {
    if (s.hullMesh.empty())
      continue;
    EXPECT_NE(s.fittings, 0u) << s.hullMesh;
    boatassets::HullShape bare = s;
    bare.fittings = 0;
    for (int drone = 0; drone < 2; ++drone)
    {
      const r2build::Mesh m = boatassets::HullMesh(s, drone != 0);
      const r2build::Mesh b = boatassets::HullMesh(bare, drone != 0);
      EXPECT_EQ(m.corners, b.corners) << s.hullMesh;
      EXPECT_EQ(m.sphere[3], b.sphere[3]) << s.hullMesh;
      EXPECT_EQ(m.points, b.points) << s.hullMesh;
      EXPECT_GT(m.positions.size(), b.positions.size()) << s.hullMesh;
      const float r = m.sphere[3];
      for (const auto& p : m.positions)
      {
        EXPECT_LE(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), r)
            << s.hullMesh << " " << p[0] << "," << p[1] << "," << p[2];
        EXPECT_LE(std::fabs(p[0]), m.corners[7][0]) << s.hullMesh;
        EXPECT_GE(p[2], m.corners[0][2]) << s.hullMesh;
        EXPECT_LE(p[2], m.corners[7][2]) << s.hullMesh;
      }
      std::vector<std::array<float, 3>> shape = m.positions;
      std::sort(shape.begin(), shape.end());
      for (const auto& other : seen[drone])
        EXPECT_NE(shape, other) << s.hullMesh << (drone ? " drone" : "");
      seen[drone].push_back(shape);
    }
  }
  EXPECT_EQ(seen[0].size(), 13u);
}

TEST(BoatAssets, RacingBoatsSetUpFromTheirMeshes)
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  boat_boats::Reset();
  r2test::WriteR2("craft.r2", boatassets::Entries());
  ASSERT_EQ(r2_Open("craft.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
  for (int i = 0; i < 13; ++i)
  {
    const boatassets::HullShape& s = boatassets::Shapes()[static_cast<size_t>(i)];
    auto* hull = static_cast<Mesh3dObject*>(obsys_Load(s.hullMesh.c_str()));
    ASSERT_NE(hull, nullptr) << s.hullMesh;
    EXPECT_NE(obsys_Load(s.droneHullMesh.c_str()), nullptr) << s.droneHullMesh;
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    auto* body = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
    auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
    worldob_InitWithMesh(ob, hull);
    ob->body = body;
    testing::internal::CaptureStdout();
    ASSERT_EQ(phys_InitBoat(physdata_Defaults[i].name, boat, hull, ob, 0, 0, 1), 1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
    EXPECT_EQ(boat->hullPointCount, static_cast<uint32_t>(boatassets::TEST_POINTS));
    EXPECT_GT(boat->hullRadius, 0.4f * s.length);
    EXPECT_LT(boat->hullRadius, 0.5f * s.length);
    // The box inertia of the hull's bounds: rolling is easier than pitching or turning.
    EXPECT_GT(body->InvInertia_BS[8], body->InvInertia_BS[0]);
    EXPECT_GT(body->InvInertia_BS[8], body->InvInertia_BS[4]);
    phys_RemoveBoat(boat);
  }
}

// Every generated mesh passes the mesh set-up's checks when loaded for drawing: none is left
// undrawn for records that overlap (a mesh without texture pairs once put its colour records
// over its pair records).
TEST(BoatAssets, EveryMeshSetsUpForDrawing)
{
  r2test::Reset();
  boat_game::Reset();
  std::vector<r2build::Entry> entries = boatassets::Entries();
  for (r2build::Entry& e : boatassets::EnvironmentEntries())
    entries.push_back(std::move(e));
  r2test::WriteR2("meshes.r2", entries);
  ASSERT_EQ(r2_Open("meshes.r2"), 1);
  obsys_Init();
  int meshes = 0;
  for (const r2build::Entry& e : entries)
  {
    if (e.name[0] != 'G')
      continue;
    SCOPED_TRACE(e.name);
    testing::internal::CaptureStdout();
    EXPECT_NE(obsys_Load(e.name.c_str()), nullptr);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find(">>> Mesh object"), std::string::npos) << said;
    ++meshes;
  }
  EXPECT_GT(meshes, 100);
}
