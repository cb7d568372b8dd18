// physcoll_pass_test.cpp -- the boats' world response behind the engine's own collision pass: a
// computer boat driven into the outer wall of the engine's ring track, the wall's surface being
// the collision class. An ordinary wall and a graded one let the engine push the boat out; a
// launch object at launch speed throws it and the engine applies nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
constexpr float PI = 3.14159265f;

struct Boat
{
  WorldOb* ob;
  PhysBoat* boat;
};

// A computer boat 8 from the outer wall at 30 degrees, moving outwards at mph.
Boat StartAtTheWall(uint8_t surface, float mph)
{
  boat_fakes::StartCollisionEngine(4u << 20);
  boat_game::Reset();
  physcoll_Startup();
  r2build::Track track = r2build::LoopTrack();
  for (r2build::TrackPoly& p : track.polys)
    p.surface = surface;
  TrackRecord* t = boat_fakes::PlaceTrack(r2build::TrackEntry("HLOOP______", track));
  testing::internal::CaptureStdout();
  EXPECT_EQ(sector_LoadCache(t, 0), 1);
  testing::internal::GetCapturedStdout();
  auto* data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(data, 0);
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
  auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
  worldob_Init(ob);
  ob->collisionId = 111;
  ob->scale = 1.0f;
  ob->sphere[3] = 10.0f;
  const float a = 30.0f * PI / 180.0f, chord = 800.0f * std::cos(a);
  ob->orient.pos[0] = (chord - 8.0f) * std::cos(a);
  ob->orient.pos[2] = (chord - 8.0f) * std::sin(a);
  const float inv[9] = {1e-4f, 0, 0, 0, 1e-4f, 0, 0, 0, 1e-4f};
  rbody_Init(rb, &ob->orient, inv, 0, data->MASS, 0.0f);
  ob->body = rb;
  rb->LinearVelocity_WS[0] = mph / 0.6818182f * std::cos(a);
  rb->LinearVelocity_WS[2] = mph / 0.6818182f * std::sin(a);
  boat->body = rb;
  boat->worldOb = ob;
  boat->data = data;
  boat->useKind = 1;
  boat->gravityScale = 0.5f;
  boat->status = 0x4;
  worldob_Add(ob);
  auto* spheres = static_cast<CollSphereList*>(level_AllocClear(sizeof(CollSphereList)));
  auto* s = static_cast<float*>(level_AllocClear(4 * sizeof(float)));
  s[0] = 10.0f;
  spheres->count = 1;
  spheres->spheres = s;
  EXPECT_EQ(gamecoll_AddForId(111, ob, boat, nullptr, spheres), 1);
  worldob_UpdateBounds(ob, 0);
  return {ob, boat};
}

float Radius(const WorldOb* ob)
{
  return std::hypot(ob->orient.pos[0], ob->orient.pos[2]);
}
} // namespace

TEST(BoatCollisionPass, WallClassesThroughTheEnginesPass)
{
  struct Case
  {
    uint8_t surface;
    float mph;
    bool pushed;   // the engine applied its push
    float gravity; // after the contact
    int motionState;
  };
  const Case cases[] = {
      {12, 20, true, 1.0f, 0},            // an ordinary wall gives the full gravity back
      {4, 20, true, 0.5f - 1.0f / 15, 0}, // a graded wall lowers it
      {25, 100, true, 1.0f, 0},           // a launch object below launch speed bounces
      {25, 300, false, 1.0f, 2},          // at launch speed it throws the boat
  };
  const float chord = 800.0f * std::cos(30.0f * PI / 180.0f);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << int(c.surface) << " at " << c.mph);
    Boat b = StartAtTheWall(c.surface, c.mph);
    worldcoll_Update();
    EXPECT_TRUE(b.ob->coll->frameState & 1);
    if (c.pushed)
      EXPECT_NEAR(Radius(b.ob), chord - 10.0f, 1e-2f);
    else
      EXPECT_NEAR(Radius(b.ob), chord - 8.0f, 1e-3f);
    EXPECT_FLOAT_EQ(b.boat->gravityScale, c.gravity);
    EXPECT_EQ(b.boat->motionState, c.motionState);
    EXPECT_TRUE(b.boat->status & PHYS_STATUS_COLLIDED);
  }
}
