// coll_test.cpp -- world objects, the object-id registry, the collision primitives, the world
// and game collision over the loop fixture (a printed scene on the virtual clock), and the
// pad helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/padio.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "port/ps2pad.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{

// Gives a test a fresh engine with one loaded track and quiet state: what the sector load prints
// is swallowed, the call log is emptied and the vibration fields are zeroed, so later checks see
// just what the test itself caused. A test may call it again to change the track or get its heap
// space back; objects made before that call must not be used after it.
void StartEngine(const r2build::Track& track = r2build::LoopTrack(), uint32_t heap = 4u << 20)
{
  boat_fakes::StartCollisionEngine(heap);
  padio_Reset();
  TrackRecord* t = boat_fakes::PlaceTrack(r2build::TrackEntry("HLOOP______", track));
  // A fatal ASSERT inside a void helper returns from the helper alone. The calling test carries
  // on, so after a failure here its later failures may be mere consequences.
  ASSERT_NE(t, nullptr);
  testing::internal::CaptureStdout();
  ASSERT_EQ(sector_LoadCache(t, 0), 1);
  testing::internal::GetCapturedStdout();
  boat_fakes::SimLog().clear();
  for (PadPort& p : g_padPorts)
  {
    p.removed = 0;
    p.vibrationTime = 0;
    p.vibrationLevel = 0;
  }
}

// Takes n objects from the level heap and zeroes them without running a constructor, so fields a
// test does not set are 0. The result goes straight to memset, which is why tests that fill the
// heap on purpose build their objects first.
template <typename T> T* Make(uint32_t n = 1)
{
  void* p = levelheap_Alloc(static_cast<uint32_t>(sizeof(T) * n), 0);
  std::memset(p, 0, sizeof(T) * n);
  return static_cast<T*>(p);
}

float Rad(float degrees)
{
  return degrees * static_cast<float>(M_PI) / 180.0f;
}

// Places an object at height 0 on a circle round the origin, but does not add it to the world, so
// the caller can still change position, scale or flags before worldob_Add. At radius 600 one
// degree is about 10.5 units, and two default spheres of 10 touch below 20: objects 1 degree apart
// overlap, objects 2 degrees apart (20.9) do not.
WorldOb* NewOb(uint32_t id, float degrees, float radius = 600.0f, float sphere = 10.0f)
{
  WorldOb* ob = Make<WorldOb>();
  worldob_Init(ob);
  ob->collisionId = id;
  ob->sphere[3] = sphere;
  ob->orient.pos[0] = radius * std::cos(Rad(degrees));
  ob->orient.pos[2] = radius * std::sin(Rad(degrees));
  return ob;
}

// The body is initialised with the address of the object's own orient, so it needs an object whose
// position is already in place. Whether an object has a body matters to several tests: it decides
// how a racer identifier is treated and where a velocity comes from.
RigidBody* GiveBody(WorldOb* ob)
{
  RigidBody* b = Make<RigidBody>();
  const float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  rbody_Init(b, &ob->orient, inv, 0, 1.0f, 0.0f);
  ob->body = b;
  return b;
}

// One sphere at the local origin. The radius is the first of the four floats here, while
// WorldOb::sphere keeps it in the last; the other three stay 0 from Make.
CollSphereList* Spheres(float r)
{
  auto* list = Make<CollSphereList>();
  float* s = Make<float>(4);
  s[0] = r;
  list->count = 1;
  list->spheres = s;
  return list;
}

// Returns what f prints. Googletest allows one stdout capture at a time, so f must not call
// Capture itself, and an expectation that fails inside f puts its message into the returned text
// instead of on the console.
std::string Capture(const std::function<void()>& f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// ---- primitives -----------------------------------------------------------------------------

TEST(BoatCollPrimitives, SegmentsAndEnclosingCircle)
{
  struct Case
  {
    float p[8];
    int result;
  };
  // Each row holds the two ends of the first segment, then the two of the second. The results are
  // 0 for a crossing, 1 for none and 2 for overlap on one line. In the last row the lines y = x
  // and x + y = 2 meet at (1, 1), but the second segment stops at (1.5, 0.5).
  const Case cases[] = {
      {{0, 0, 1, 1, 0, 1, 1, 0}, 0},       // crossing
      {{0, 0, 2, 0, 1, 0, 3, 0}, 2},       // one line, overlapping ranges
      {{0, 0, 1, 0, 0, 1, 1, 1}, 1},       // parallel side by side
      {{0, 0, 1, 1, 2, 2, 3, 0}, 1},       // disjoint ranges
      {{0, 0, 2, 2, 2, 0, 1.5f, 0.5f}, 1}, // would cross beyond the second's end
  };
  for (const Case& k : cases)
    EXPECT_EQ(gfx_SegmentsIntersect2D(k.p, k.p + 2, k.p + 4, k.p + 6), k.result) << k.p[4];
  const float square[8] = {0, 0, 2, 0, 2, 2, 0, 2};
  float r, c[2];
  // The farthest pair is a diagonal of length 2.83, so the centre is its midpoint (1, 1) and the
  // radius half of it, 1.41. The other two corners lie at just that distance and change nothing.
  gfx_EnclosingCircle2D(4, square, &r, c);
  EXPECT_FLOAT_EQ(c[0], 1);
  EXPECT_FLOAT_EQ(c[1], 1);
  EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
  // The farthest pair's midpoint stays; a point beyond grows the radius only.
  const float tri[6] = {0, 0, 10, 0, 5, 8};
  // The pair (0, 0) and (10, 0) is 10 apart, the third point only 9.43 from either. The circle
  // starts at (5, 0) with radius 5, and the point 8 above the centre raises the radius to 8.
  gfx_EnclosingCircle2D(3, tri, &r, c);
  EXPECT_FLOAT_EQ(c[0], 5);
  EXPECT_FLOAT_EQ(c[1], 0);
  EXPECT_FLOAT_EQ(r, 8);
}

TEST(BoatCollPrimitives, SphereAgainstAWall)
{
  StartEngine();
  CollPoly* wall = &sector_Track->collPolys.get()[0]; // sector 0's inner rim, facing outwards
  const float* n = wall->normal;
  // A point in the middle of the wall, 15 in front of it.
  const float mid[3] = {300 + 0, 10, 173};
  // Signed distance of mid from the wall's plane. The coordinates of mid are rounded, so it is not
  // exactly on the plane, and both the lambda below and the edge check subtract h to cancel that
  // error.
  const float h = n[0] * mid[0] + n[1] * mid[1] + n[2] * mid[2] + wall->d;
  // Moves mid along the normal until its plane distance is exactly the one asked for: h +
  // (distance - h) = distance for a unit normal. Negative distances lie behind the wall.
  auto at = [&](float distance, float* c)
  {
    for (int i = 0; i < 3; ++i)
      c[i] = mid[i] + (distance - h) * n[i];
  };
  float c[3];
  at(15, c);
  EXPECT_EQ(coll_SphereVsPoly(0, c, wall, 15.0f), -1) << "exactly r in front: a face contact";
  // The sphere is still 15 away, so a radius of 14.9 falls just short. Together with the line
  // above this pins the limit as inclusive.
  EXPECT_EQ(coll_SphereVsPoly(0, c, wall, 14.9f), 0);
  at(-30, c);
  EXPECT_EQ(coll_SphereVsPoly(0, c, wall, 10.0f), -1) << "deep behind, no motion known";
  // With a motion callback: came from the front, or was behind all along.
  static float s_motion[3];
  // The callback captures nothing, so the motion it reports has to live in static storage.
  // Changing s_motion between calls changes the answer without installing another callback.
  const CollMotionCallback motion = [](float* out, const float*)
  { std::memcpy(out, s_motion, sizeof(s_motion)); };
  WorldOb* ob = NewOb(0, 30);
  ob->sphere[3] = 50; // the bounding sphere gathers; the list's sphere of 10 meets the wall
  // The object now stands 30 behind the face. A motion of -50 along the normal means that it was
  // at -30 + 50 = 20 in front before, so it has passed through and must be reported.
  for (int i = 0; i < 3; ++i)
    s_motion[i] = -50 * n[i]; // moved 50 backwards through the face
  // Drive it through coll_ObjectVsWorld to install the callback: place it at the wall.
  for (int i = 0; i < 3; ++i)
    ob->orient.pos[i] = c[i];
  worldob_Add(ob);
  auto* list = Spheres(10);
  const float dir[3] = {-n[0], -n[1], -n[2]};
  EXPECT_EQ(coll_ObjectVsWorld(ob, dir, list, 0, motion), 1);
  EXPECT_EQ(coll_BestHit.poly.get(), wall);
  // Depth is the plane distance less the radius: -30 - 10 = -40.
  EXPECT_NEAR(coll_BestHit.depth, -40.0f, 1e-3);
  // With a motion of -5 the earlier position is -30 + 5 = -25, which is also behind the face.
  // Nothing was crossed, so the same place now gives no contact.
  for (int i = 0; i < 3; ++i)
    s_motion[i] = -5 * n[i]; // was already behind
  EXPECT_EQ(coll_ObjectVsWorld(ob, dir, list, 0, motion), 0);
  // Edges: below the wall's bottom (y -20) the sphere touches edge C-A or A-B.
  float low[3] = {mid[0], -28, mid[2]};
  for (int i = 0; i < 3; ++i)
    low[i] -= h * n[i];
  // The centre lies in the wall's plane, 8 below its bottom edge at y -20. A radius of 10 reaches
  // the edge and 7 does not. Positive results name an edge, whereas a face contact is -1.
  const int e = coll_SphereVsPoly(0, low, wall, 10.0f);
  EXPECT_GT(e, 0) << "an edge contact";
  EXPECT_EQ(coll_SphereVsPoly(0, low, wall, 7.0f), 0);
}

TEST(BoatCollPrimitives, EdgesNearASphere)
{
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  struct Case
  {
    float c[3];
    float r2;
    int plain, withB, withAB;
  };
  // The edge runs from x 0 to 10 and r2 is the squared radius, so 16 means 4 and 4 means 2. The
  // plain test accepts a sphere beside the span alone, the B form also one that holds b, the AB
  // form one that holds either end. The last centre is 3 beyond b, more than 2, so all three
  // refuse it.
  const Case cases[] = {
      {{5, 3, 0}, 16, 1, 1, 1}, // beside the middle
      {{5, 5, 0}, 16, 0, 0, 0}, // too far
      {{-1, 0, 0}, 4, 0, 0, 1}, // behind a, a inside
      {{11, 0, 0}, 4, 0, 1, 1}, // beyond b, b inside
      {{13, 0, 0}, 4, 0, 0, 0}, // beyond b, b outside
  };
  for (const Case& k : cases)
  {
    EXPECT_EQ(coll_EdgeTouchesSphere(k.c, a, b, k.r2), k.plain) << k.c[0] << "," << k.c[1];
    EXPECT_EQ(coll_EdgeTouchesSphereB(k.c, a, b, k.r2), k.withB) << k.c[0] << "," << k.c[1];
    EXPECT_EQ(coll_EdgeTouchesSphereAB(k.c, a, b, k.r2), k.withAB) << k.c[0] << "," << k.c[1];
  }
}

TEST(BoatCollPrimitives, HitListKeepsTheFirstHundredAndSharedPolygonsOnce)
{
  // Sector 0 gets 150 copies of one floor polygon under the object; sectors 0 and 1 share a
  // polygon.
  r2build::Track t = r2build::LoopTrack();
  const uint16_t v = static_cast<uint16_t>(t.vertices.size());
  t.vertices.push_back({500, 0, 100});
  t.vertices.push_back({560, 0, 400});
  t.vertices.push_back({700, 0, 100});
  for (int i = 0; i < 150; ++i)
  {
    // The index is taken before the polygon is appended, so size() is the number the new polygon
    // is about to get. Swapping these two steps would make the sector refer one past it.
    t.sectors[0].polys.push_back(static_cast<uint16_t>(t.polys.size()));
    t.polys.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, 3});
  }
  t.sectors[1].polys.push_back(t.sectors[0].polys.back());
  StartEngine(t);
  WorldOb* ob = NewOb(0, 25);
  ob->orient.pos[1] = 5;
  worldob_Add(ob);
  auto* list = Spheres(10);
  const float down[3] = {0, -1, 0};
  const std::string out = Capture(
      [&]
      {
        EXPECT_EQ(coll_ObjectVsWorld(ob, down, list, 0, nullptr), 1) << "the floor still stops it";
        // The frame counter has not moved between the two calls, so the warning may appear just
        // once in the captured text, although both calls run into the limit.
        EXPECT_EQ(coll_ObjectVsWorld(ob, down, list, 0, nullptr), 1);
      });
  EXPECT_EQ(out, "WARNING: more than 100 collision polygons near one object; the rest are not "
                 "tested.\n")
      << "once a frame";
  EXPECT_EQ(coll_HitCount(), 100u);
  // The object's centre is 5 above the floor and its sphere has radius 10, hence 5 - 10 = -5. The
  // surface checked next is the 3 given to the copies when they were built.
  EXPECT_NEAR(coll_BestHit.depth, -5.0f, 1e-4);
  EXPECT_EQ(coll_BestHit.surface, 3);

  // The shared polygon through two touched sectors: one examination.
  StartEngine();
  r2build::Track s = r2build::LoopTrack();
  s.vertices.push_back({200, 0, 400});
  s.vertices.push_back({300, 0, 700});
  s.vertices.push_back({450, 0, 450});
  const uint16_t w = static_cast<uint16_t>(s.vertices.size() - 3);
  s.polys.push_back({{w, static_cast<uint16_t>(w + 1), static_cast<uint16_t>(w + 2)}, 0});
  s.sectors[0].polys.push_back(static_cast<uint16_t>(s.polys.size() - 1));
  s.sectors[1].polys.push_back(static_cast<uint16_t>(s.polys.size() - 1));
  StartEngine(s);
  // At 59 degrees the object is about 10.5 from the border of the two sectors at 60 degrees, and
  // its sphere of 30 reaches across. It is therefore linked to both, which the check on
  // links.count confirms before the hit count can mean anything.
  WorldOb* two = NewOb(0, 59, 600, 30);
  two->orient.pos[1] = 10;
  worldob_Add(two);
  ASSERT_EQ(two->tws.links.count, 2u);
  EXPECT_EQ(coll_ObjectVsWorld(two, down, Spheres(30), 0, nullptr), 1);
  EXPECT_EQ(coll_HitCount(), 1u);
}

// ---- world objects and object ids -------------------------------------------------------------

TEST(BoatWorldObjects, BoundsSinkingDriftingAndRemovalInsideTheWalk)
{
  StartEngine();
  WorldOb* big = NewOb(0, 30);
  big->scale = 2;
  big->sphere[0] = 5; // local centre offset
  worldob_Add(big);
  EXPECT_FLOAT_EQ(big->tws.radius, 20.0f) << "twice the mesh radius";
  // The local offset is scaled like the radius: 5 x 2 = 10 added to the object's x, as 10 x 2 = 20
  // was the radius above.
  EXPECT_NEAR(big->tws.x, 600 * std::cos(Rad(30)) + 10, 1e-3);

  struct Case
  {
    uint32_t flags;
    float water;           // fixed height; pos y 0, radius 10: the top lies at 10
    float degrees, radius; // where it ends up
    bool removed;
  };
  // Water must stand at least 20 above the top for a sinking object to go: 30 - 10 = 20 removes
  // it, 29.9 - 10 = 19.9 does not. Radius 2000 is well off the track, where WORLDOB_KEEP_OFF_TRACK
  // saves the object even under deep water.
  const Case cases[] = {
      {WORLDOB_SINKS, 30.0f, 30, 600, true}, // exactly 20 above the top
      {WORLDOB_SINKS, 29.9f, 30, 600, false},
      {WORLDOB_KEEP_OFF_TRACK, 0, 30, 2000, false}, // drifting off: kept, no sector
      {0, 0, 30, 2000, false},                      // off, its last sector's water is low
      {0, 30.0f, 30, 2000, true},                   // off, and under its last sector's water
      {WORLDOB_KEEP_OFF_TRACK, 100.0f, 30, 2000, false},
  };
  for (const Case& k : cases)
  {
    WorldOb* ob = NewOb(0, 30);
    ob->flags = k.flags;
    GiveBody(ob);
    // The object is added while still at radius 600, so it has found a sector before the next
    // lines move it. That remembered sector is what the off-track rows depend on; an object that
    // starts outside is tested separately below.
    worldob_Add(ob);
    ob->orient.pos[0] = k.radius * std::cos(Rad(k.degrees));
    ob->orient.pos[2] = k.radius * std::sin(Rad(k.degrees));
    boat_fakes::SetWaterHeight(k.water);
    worldob_UpdateAll(1);
    boat_fakes::SetWaterHeight(0, false);
    EXPECT_EQ((ob->flags & WORLDOB_REMOVED) != 0, k.removed) << k.flags << " " << k.water;
    if (k.radius > 1000)
    {
      EXPECT_FALSE(ob->tws.sector);
    }
    // Survivors are taken out by hand. Otherwise they would be updated again under the next row's
    // water height and would also be counted in the sector check at the end of the test.
    if (!k.removed)
      worldob_Remove(ob);
  }
  // Without a sector ever found, an object off the track is removed.
  WorldOb* lost = NewOb(0, 30, 2000);
  worldob_Add(lost);
  worldob_UpdateAll(1);
  EXPECT_TRUE(lost->flags & WORLDOB_REMOVED);

  // An update callback that removes its own object does not break the walk.
  static int s_calls;
  // The counter is static because the callbacks capture nothing, and it is set here because static
  // storage would keep its value if the test ran again in the same process.
  s_calls = 0;
  const WorldObCallback self = [](WorldOb* o)
  {
    ++s_calls;
    worldob_Remove(o);
  };
  const WorldObCallback count = [](WorldOb*) { ++s_calls; };
  WorldOb* a = NewOb(0, 30);
  WorldOb* b = NewOb(0, 40);
  a->update = self;
  b->update = count;
  worldob_Add(a);
  worldob_Add(b);
  worldob_UpdateAll(1);
  // Both callbacks must have run. If removing a during its own update cut the walk short, or led
  // it back to a, the count would not be 2.
  EXPECT_EQ(s_calls, 2);
  EXPECT_TRUE(a->flags & WORLDOB_REMOVED);
  EXPECT_FALSE(b->flags & WORLDOB_REMOVED);
  EXPECT_EQ(sector_Caches[0].objects.count, 2u) << "big and b";
}

TEST(BoatWorldObjects, LightsFromTheMeshFollowTheObject)
{
  StartEngine();
  // A mesh header with two light templates: one follows the position, one is offset.
  auto* mesh = Make<Mesh3dObject>();
  auto* t = Make<LightTemplate>(2);
  t[0].flags = WORLDLIGHT_FOLLOW_POSITION;
  t[0].range = 50;
  t[1].position[0] = 10;
  t[1].range = 50;
  t[1].flags = 0x4;
  mesh->templateCount = 2;
  mesh->templates = console::ee::AddrOf(t);
  mesh->bounds.radius = 12;
  WorldOb* ob = Make<WorldOb>();
  worldob_InitWithMesh(ob, mesh);
  EXPECT_FLOAT_EQ(ob->sphere[3], 12);
  ob->orient.pos[0] = 600;
  ob->orient.pos[2] = 50;
  ob->scale = 2;
  orient_SetRotationY(&ob->orient, 16384);
  // The sector already holds lights that belong to the track, so the checks compare with this
  // count, taken before the object is added, instead of with 0.
  const uint32_t terrain = sector_Caches[0].lights.count;
  EXPECT_EQ(worldob_Add(ob), 1);
  ASSERT_EQ(ob->lights.count, 2u);
  worldob_UpdateAttachedLights();
  auto* l0 = static_cast<WorldLight*>(list_First(&ob->lights));
  auto* l1 = static_cast<WorldLight*>(list_Next(&ob->lights, l0));
  EXPECT_FLOAT_EQ(l0->light.position[0], 600);
  EXPECT_FLOAT_EQ(l0->light.position[2], 50);
  // The second light sits at the template offset times the scale, 10 x 2 = 20, turned with the
  // object. Measuring the distance in x and z keeps the check independent of the direction of the
  // turn.
  EXPECT_NEAR(std::hypot(l1->light.position[0] - 600, l1->light.position[2] - 50), 20, 1e-3)
      << "offset 10, scale 2, turned";
  EXPECT_TRUE(l1->light.flags & LIGHT_NO_NORMAL);
  EXPECT_EQ(sector_Caches[0].lights.count, terrain + 2);
  worldob_EnableLights(ob, 0);
  EXPECT_FALSE(l0->light.flags & LIGHT_ENABLED);
  worldob_Remove(ob);
  EXPECT_EQ(ob->lights.count, 0u);
  EXPECT_EQ(sector_Caches[0].lights.count, terrain) << "the lights left their sectors";
  // The pool runs out: the object keeps what it got, with the message.
  for (uint32_t i = 0; i < WORLDLIGHT_POOL - 1; ++i)
    worldlight_Alloc();
  WorldOb* late = Make<WorldOb>();
  worldob_InitWithMesh(late, mesh);
  late->orient.pos[0] = 600;
  int r = 1;
  EXPECT_EQ(Capture([&] { r = worldob_Add(late); }),
            "Not enough memory for World Object lights.\n");
  EXPECT_EQ(r, 0);
  EXPECT_EQ(late->lights.count, 1u);
}

TEST(BoatObjectIds, CountsResetsAndUnknownIds)
{
  StartEngine();
  int entries = 0;
  // The table has no stored length; a count of ~0 marks its end. An entry added or dropped without
  // changing OBJECTID_ENTRIES shows up here.
  for (const ObjectIdEntry* e = objectid_Table; e->count != ~0u; ++e)
    ++entries;
  EXPECT_EQ(entries, OBJECTID_ENTRIES);
  WorldOb* ob = NewOb(0, 30);
  ob->obClass = 8;
  ob->obSubtype = 1;
  for (int i = 0; i < 3; ++i)
    objectid_Dispatch(ob);
  boat_fakes::SetObjectIdResult(2);
  EXPECT_EQ(objectid_Dispatch(ob), 2);
  boat_fakes::SimLog().clear();
  objectid_ResetAll();
  // The comparison is on the whole list, so the order of the reset calls counts as well as their
  // presence.
  EXPECT_EQ(boat_fakes::SimLog(),
            (std::vector<std::string>{"objclass7_Reset", "objclass5_Reset", "displaygroup_Reset",
                                      "slidemesh_Reset", "objclass16_ResetA", "objclass16_ResetB",
                                      "objclass16_ResetC", "objclass17_Reset"}));
  boat_fakes::SimLog().clear();
  objectid_Dispatch(ob);
  ob->obClass = 0;
  EXPECT_EQ(objectid_Dispatch(ob), 0) << "class 0: no registry";
  ob->obClass = 3;
  ob->obSubtype = 2;
  EXPECT_EQ(Capture([&] { EXPECT_EQ(objectid_Dispatch(ob), 0); }),
            "OBJECTID: Unknown worldob id or arg field 3 2\n");
  ob->obClass = 16;
  ob->obSubtype = 55;
  objectid_Dispatch(ob);
  // Class 0 and the unknown 3/2 leave no line in the log. The trailing 0 for 8/1 comes after four
  // earlier dispatches of the same object and objectid_ResetAll, so the numbering has started
  // again.
  EXPECT_EQ(boat_fakes::SimLog(),
            (std::vector<std::string>{"spinner_OnObject 8/1 0", "finale_OnObject 16/55 0"}));
}

// ---- game collision -----------------------------------------------------------------------------

struct Scene
{
  // Tests declare Scene with empty braces, which makes these pointers null. Frame relies on that
  // to skip a racer that was never made.
  RacerRecord* racer[2];
  WorldOb* boat[2];
  std::vector<WorldOb*> objects;
  std::string text;

  // Index 0 becomes identifier 110, a local human; index 1 becomes 111 with no flags, a drone.
  // Racer record and world object point at each other, and the object must have its body and be in
  // the world before gamecoll_AddBoat is called.
  void Racer(int i, float degrees)
  {
    racer[i] = Make<RacerRecord>();
    racer[i]->flags = i == 0 ? RACER_HUMAN | RACER_LOCAL : 0;
    racer[i]->gridPosition = static_cast<uint32_t>(i + 1);
    boat[i] = NewOb(static_cast<uint32_t>(110 + i), degrees);
    GiveBody(boat[i]);
    boat[i]->racer = racer[i];
    racer[i]->worldOb = boat[i];
    racer_Records[i] = racer[i];
    worldob_Add(boat[i]);
    EXPECT_EQ(gamecoll_AddBoat(racer[i], Spheres(10)), 1);
  }

  // Adds the object to the world, registers it for collision under its identifier and remembers
  // it, so that Frame can report when it is removed.
  WorldOb* Object(uint32_t id, float degrees, bool body, float radius = 600.0f)
  {
    WorldOb* ob = NewOb(id, degrees, radius);
    if (body)
      GiveBody(ob);
    worldob_Add(ob);
    EXPECT_EQ(gamecoll_AddForId(id, ob, nullptr, nullptr, Spheres(10)), 1) << id;
    objects.push_back(ob);
    return ob;
  }

  // One frame of the pass; prints its contacts, responses and vibration pulses.
  void Frame(const char* title)
  {
    // The counter stands for the clock here. It has to advance before the pass, since work done
    // once a frame and velocities taken from displacement both depend on it.
    ++gameloop_FrameCounter;
    boat_fakes::SimLog().clear();
    float before[2][3];
    for (int i = 0; i < 2; ++i)
      if (boat[i])
        std::memcpy(before[i], boat[i]->orient.pos, sizeof(before[i]));
    text += std::string("frame ") + std::to_string(gameloop_FrameCounter) + ": " + title + "\n";
    // Remembers which objects were already removed, so that a removal is printed in the frame
    // where it happens and not in each later one.
    std::vector<bool> gone;
    for (WorldOb* o : objects)
      gone.push_back(o->flags & WORLDOB_REMOVED);
    text += Capture([] { worldcoll_Update(); });
    uint32_t n;
    const WorldCollPair* p = worldcoll_Pairs(&n);
    char line[200];
    for (uint32_t k = 0; k < n; ++k)
    {
      // A pair can be withdrawn after it was recorded. It keeps its place in the table with a null
      // a, so a must be checked before either side is used.
      if (!p[k].a)
      {
        text += "  contact withdrawn\n";
        continue;
      }
      std::snprintf(line, sizeof(line), "  contact %s / %s half push %.3f\n",
                    coll_IdentifierNames[p[k].a->collisionId],
                    coll_IdentifierNames[p[k].b->collisionId],
                    static_cast<double>(std::sqrt(p[k].halfPush[0] * p[k].halfPush[0] +
                                                  p[k].halfPush[2] * p[k].halfPush[2])));
      text += line;
    }
    for (const std::string& l : boat_fakes::SimLog())
      text += "  " + l + "\n";
    for (size_t i = 0; i < objects.size(); ++i)
      if ((objects[i]->flags & WORLDOB_REMOVED) && !gone[i])
        text += std::string("  removed ") + coll_IdentifierNames[objects[i]->collisionId] + "\n";
    for (int i = 0; i < 2; ++i)
    {
      // before[i] was filled under this same condition; without it, the difference would be taken
      // from uninitialised values.
      if (!boat[i])
        continue;
      const float dx = boat[i]->orient.pos[0] - before[i][0];
      const float dz = boat[i]->orient.pos[2] - before[i][2];
      if (dx != 0 || dz != 0)
      {
        std::snprintf(line, sizeof(line), "  racer %d pushed %.3f\n", i + 1,
                      static_cast<double>(std::sqrt(dx * dx + dz * dz)));
        text += line;
      }
    }
    for (int pad = 0; pad < 2; ++pad)
      if (g_padPorts[pad].vibrationTime > 0)
      {
        text += "  vibration pad " + std::to_string(pad) + " strength " +
                std::to_string(g_padPorts[pad].vibrationLevel) + "\n";
        // The pulse is cleared after it is printed. No time passes for the pads between frames, so
        // it would otherwise be reported again in the next one.
        g_padPorts[pad].vibrationTime = 0;
      }
  }
};

TEST(BoatGameColl, SceneOnTheVirtualClock)
{
  StartEngine();
  Scene s{};
  // Racer 1 (human, pad 0) in sector 0, racer 2 (drone, pad 1) in sector 2.
  s.Racer(0, 20);
  s.Racer(1, 140);
  // Two buoys overlapping each other in sector 1; a junk raft; a wall; a pickup; a sensor.
  WorldOb* buoyA = s.Object(50, 90, true);
  WorldOb* buoyB = s.Object(51, 90.5f, true);
  WorldOb* junk = s.Object(35, 100, true);
  WorldOb* wall = s.Object(96, 21, false);
  WorldOb* pickup = s.Object(77, 160, false);
  WorldOb* sensor = s.Object(123, 200, false);
  (void)junk;
  (void)sensor;
  // A racer identifier on an object without a body.
  WorldOb* ghost = NewOb(112, 250);
  worldob_Add(ghost);
  // Identifier 112 is a racer type, but this object has no body to be driven by. The registration
  // goes through with the type changed to breakaway, and the message is kept for the check at the
  // end.
  s.text += Capture([&] { gamecoll_AddForId(112, ghost, ghost, nullptr, Spheres(10)); });
  EXPECT_EQ(ghost->coll->game->ident.type, COLL_BREAKAWAY);
  WorldOb* noSpheres = NewOb(50, 260);
  s.text +=
      Capture([&] { EXPECT_EQ(gamecoll_AddForId(50, noSpheres, nullptr, nullptr, nullptr), 0); });

  s.Frame("racer 1 against the wall, buoys side by side");
  const float wallPush = [&]
  {
    uint32_t n;
    const WorldCollPair* p = worldcoll_Pairs(&n);
    for (uint32_t k = 0; k < n; ++k)
      if (p[k].a && (p[k].a == wall || p[k].b == wall))
        return std::sqrt(p[k].halfPush[0] * p[k].halfPush[0] + p[k].halfPush[2] * p[k].halfPush[2]);
    return 0.0f;
  }();
  EXPECT_GT(wallPush, 0.0f);
  // Racer 1 sits a degree from the wall: 10.5 apart against radii 20.
  ASSERT_FALSE(s.text.find("racer 1 pushed") == std::string::npos) << s.text;

  // Racer 1 onto the pickup: ignored outside race types 3 and 4. (A drone's weight 4 and the
  // pickup's 1 never add up to more than 5.)
  race_Type = 1;
  s.boat[0]->orient.pos[0] = pickup->orient.pos[0] + 5;
  s.boat[0]->orient.pos[2] = pickup->orient.pos[2];
  // The position was written directly, so the bounds have to be brought up to date before the
  // pass; the same is done after each such move below.
  worldob_UpdateBounds(s.boat[0], 0);
  s.Frame("racer 1 on the pickup, race type 1");
  race_Type = 3;
  s.Frame("racer 1 on the pickup, race type 3");
  // Racer 2 into a buoy: the boats' handler decides and removes the buoy.
  boat_fakes::SetPhysResults(1, 2);
  // The racer is sqrt(17 x 17 + 8 x 8) = 18.8 from buoy A and 23.6 from buoy B, while two radii
  // make 20. It touches A alone, so B must survive. The result bits 2 set above mean the second
  // party, here the buoy.
  s.boat[1]->orient.pos[0] = buoyA->orient.pos[0] + 17; // 18.8 from A, 23.6 from B
  s.boat[1]->orient.pos[2] = buoyA->orient.pos[2] - 8;
  worldob_UpdateBounds(s.boat[1], 0);
  s.Frame("racer 2 into a buoy");
  boat_fakes::SetPhysResults(1, 0);
  // Racer 1 through the sensor while a race runs, then while it does not.
  s.boat[0]->orient.pos[0] = sensor->orient.pos[0];
  s.boat[0]->orient.pos[2] = sensor->orient.pos[2] + 8;
  worldob_UpdateBounds(s.boat[0], 0);
  s.Frame("racer 1 in the sensor");
  statemgr_GameState = 4;
  s.Frame("racer 1 in the sensor, no race");
  std::printf("%s", s.text.c_str());

  const std::string& t = s.text;
  EXPECT_NE(t.find("gamecoll: Object Identifier 'BOATPOAC':\n"
                   "          RACER set with no intelligence!\n"
                   "          Overriding to type BREAKAWAY.\n"),
            std::string::npos);
  EXPECT_NE(t.find("gamecoll: Object Identifier 'BUOYLARG':\n"
                   "          No collision sphere list.\n"
                   "          Collisions for this object have been disabled.\n"),
            std::string::npos);
  EXPECT_EQ(t.find("BUOYLARG / BUOYMEDI"), std::string::npos) << "two buoys never collide";
  EXPECT_EQ(t.find("BUOYMEDI / BUOYLARG"), std::string::npos);
  EXPECT_NE(t.find("vibration pad 0 strength 200"), std::string::npos) << "event 2 at level 7";
  // The searches include the frame number, so they depend on the counter being 0 after StartEngine
  // and on the order of the Frame calls. Adding a frame earlier in the test shifts all later
  // numbers.
  EXPECT_NE(t.find("frame 3: racer 1 on the pickup, race type 3\n  contact"), std::string::npos);
  EXPECT_EQ(t.find("frame 2: racer 1 on the pickup, race type 1\n  contact"), std::string::npos);
  EXPECT_NE(t.find("powerup_OnCollect ob 77 by ob 110"), std::string::npos);
  EXPECT_NE(t.find("removed BUOYLARG"), std::string::npos);
  EXPECT_NE(t.find("vibration pad 1 strength 8"), std::string::npos) << "event 4 at level 3";
  EXPECT_TRUE(buoyA->flags & WORLDOB_REMOVED) << "removed by the boats' handler";
  EXPECT_FALSE(buoyB->flags & WORLDOB_REMOVED);
  EXPECT_NE(t.find("sensor_OnEnter racer 1 ob 123"), std::string::npos);
  EXPECT_EQ(t.find("frame 6: racer 1 in the sensor, no race\n  contact RACERHUM / TURBDSEN half "
                   "push 0.000\n  sensor"),
            std::string::npos);
}

TEST(BoatGameColl, RacerAtTheWallMovesByTwiceTheHalfPush)
{
  StartEngine();
  Scene s{};
  s.Racer(0, 20);
  WorldOb* wall = s.Object(96, 21, false);
  (void)wall;
  const float x = s.boat[0]->orient.pos[0], z = s.boat[0]->orient.pos[2];
  s.Frame("racer at the wall");
  uint32_t n;
  const WorldCollPair* p = worldcoll_Pairs(&n);
  ASSERT_EQ(n, 1u);
  const float half =
      std::sqrt(p[0].halfPush[0] * p[0].halfPush[0] + p[0].halfPush[1] * p[0].halfPush[1] +
                p[0].halfPush[2] * p[0].halfPush[2]);
  const float moved = std::hypot(s.boat[0]->orient.pos[0] - x, s.boat[0]->orient.pos[2] - z);
  // The wall has no body and cannot give way, so the racer takes both halves of the push. Two
  // floating objects take one half each, as ResponsesAndCreation shows.
  EXPECT_NEAR(moved, 2 * half, 1e-3) << s.text;
  EXPECT_NE(s.text.find("phys_CollideWorldObject ob 110"), std::string::npos) << s.text;
  // When the racer's handler declines, nothing moves.
  boat_fakes::SetPhysResults(0, 0);
  s.boat[0]->orient.pos[0] = x;
  s.boat[0]->orient.pos[2] = z;
  worldob_UpdateBounds(s.boat[0], 0);
  s.Frame("declined");
  EXPECT_FLOAT_EQ(s.boat[0]->orient.pos[0], x);
}

TEST(BoatGameColl, FilterTable)
{
  StartEngine();
  Scene s{};
  s.Racer(0, 20);
  s.Racer(1, 140);
  WorldOb* buoy = s.Object(50, 90, true);
  WorldOb* buoy2 = s.Object(51, 95, true);
  WorldOb* breakaway = s.Object(72, 100, false);
  WorldOb* reg = s.Object(77, 110, false);
  WorldOb* hov = s.Object(76, 115, false);
  WorldOb* poac = s.Object(112, 120, true);
  WorldOb* sensor = s.Object(123, 125, false);
  auto rec = [](WorldOb* o) { return o->coll.get(); };
  struct Case
  {
    WorldOb* a;
    WorldOb* b;
    int race;
    float pickupY, racerY;
    int result;
  };
  // Two weights must add up to more than 5: the human's 5 + 1 passes, the drone's 4 + 1 does not.
  // Pickups further need race type 3 or 4, a proper racer, and for the hov row a racer higher than
  // 30 below the pickup: -29 passes, -30 is refused.
  const Case cases[] = {
      {buoy, buoy2, 3, 0, 0, 0},          // 2 + 2
      {s.boat[0], breakaway, 3, 0, 0, 1}, // 5 + 1
      {s.boat[1], breakaway, 3, 0, 0, 0}, // 4 + 1
      {s.boat[0], sensor, 3, 0, 0, 1},
      {reg, s.boat[0], 3, 0, 0, 1},
      {s.boat[0], reg, 4, 0, 0, 1},
      {reg, s.boat[0], 2, 0, 0, 0}, // race type 2
      {reg, s.boat[0], 5, 0, 0, 0},
      {hov, s.boat[0], 3, 0, -29, 1}, // above the pickup - 30
      {hov, s.boat[0], 3, 0, -30, 0},
      {reg, poac, 3, 0, 0, 0}, // a racer of kind 3
      {reg, buoy, 3, 0, 0, 0}, // 1 + 2 anyway
  };
  for (const Case& k : cases)
  {
    race_Type = k.race;
    k.a->orient.pos[1] = k.pickupY;
    k.b->orient.pos[1] = k.racerY;
    // The filter is called directly, so how far apart the objects stand has no influence. The
    // heights are set for the row and put back to 0 afterwards, because the rows share the same
    // objects.
    EXPECT_EQ(gamecoll_PairFilter(rec(k.a), rec(k.b)), k.result)
        << coll_IdentifierNames[k.a->collisionId] << " / " << coll_IdentifierNames[k.b->collisionId]
        << " race " << k.race;
    k.a->orient.pos[1] = k.b->orient.pos[1] = 0;
  }
}

TEST(BoatGameColl, ResponsesAndCreation)
{
  StartEngine();
  Scene s{};
  s.Racer(0, 20);
  WorldOb* a = s.Object(35, 90, true);
  WorldOb* b = s.Object(34, 92, true);
  const float point[3] = {0, 0, 600}, normal[3] = {1, 0, 0}, half[3] = {2, 0, 0};
  const float ax = a->orient.pos[0], bx = b->orient.pos[0];
  // The half push points along +x, so a moves by +2 and b by -2. The result 0 says that neither is
  // to be removed.
  EXPECT_EQ(gamecoll_CollideObjects(a->coll.get(), b->coll.get(), point, normal, half), 0);
  EXPECT_FLOAT_EQ(a->orient.pos[0], ax + 2) << "two floating objects part by half each";
  EXPECT_FLOAT_EQ(b->orient.pos[0], bx - 2);
  // The racer as B: the handler sees the racer first and its bits come back in pair order.
  boat_fakes::SetPhysResults(1, 1);
  boat_fakes::SimLog().clear();
  // The handler is given the racer first and answers 1, meaning its first party. In this pair the
  // racer is B, so the bit has to be swapped and comes back as 2.
  EXPECT_EQ(gamecoll_CollideObjects(a->coll.get(), s.boat[0]->coll.get(), point, normal, half), 2);
  EXPECT_EQ(boat_fakes::SimLog().front().rfind("phys_CollideBoats ob 110 with ob 35", 0), 0u);
  boat_fakes::SetPhysResults(1, 0);
  // Track objects: the instance record adjusts hits-world, weight and the instance bits.
  int32_t inst[16] = {};
  inst[10] = 2 | 8;
  inst[11] = 1;
  inst[12] = 0;
  WorldOb* t = NewOb(50, 130);
  GiveBody(t);
  worldob_Add(t);
  EXPECT_EQ(gamecoll_AddTrackObject(inst, 50, t, Spheres(4)), 1);
  // The instance word 2 | 8 arrives as 5, and the weight of 0 replaces the 2 that a buoy normally
  // has. With no weight, collision with objects is off and only the world flag is left.
  EXPECT_EQ(t->coll->game->ident.instanceBits, 5u);
  EXPECT_EQ(t->coll->game->ident.weight, 0u);
  EXPECT_EQ(t->coll->flags, WORLDCOLL_WORLD);
  inst[11] = -1;
  inst[12] = 0;
  WorldOb* u = NewOb(47, 132);
  worldob_Add(u);
  // The text before the name, up to and including the opening quote, is 29 characters long.
  // Finding the name there shows that the usual identifier message is the very first thing
  // printed.
  EXPECT_EQ(Capture([&] { gamecoll_AddTrackObject(inst, 47, u, Spheres(4)); }).find("BUOYCHEC"),
            29u);
  EXPECT_EQ(u->coll->flags, WORLDCOLL_OFF) << "no weight, no world: off";
  EXPECT_EQ(gamecoll_AddForId(9999, u, nullptr, nullptr, Spheres(4)), 0) << "silently";
  EXPECT_EQ(gamecoll_GetIdentifier(0), nullptr);
  int rows = 0;
  // The table ends with a row whose id is 0, which is also why looking up identifier 0 must give
  // null instead of that row.
  for (const CollIdentifier* c = gamecoll_Identifiers; c->id; ++c)
    ++rows;
  EXPECT_EQ(rows, COLL_IDENTIFIERS);
  // Out of level heap: the second record does not fit and the first is given back.
  WorldOb* v = Make<WorldOb>();
  GiveBody(v);
  CollSphereList* vs = Spheres(4);
  // Leaves 100 bytes, enough for the first record but not for the second. The object and its
  // spheres were made beforehand, because no further Make could succeed now.
  levelheap_Alloc(levelheap_BytesFree() - 100, 0);
  void* high = levelheap_GetEnd(1);
  EXPECT_EQ(Capture([&] { EXPECT_EQ(gamecoll_AddForId(35, v, nullptr, nullptr, vs), 0); }),
            "gamecoll_Alloc(): Out of memory (2).\n");
  // An unchanged heap end shows that the first record was returned and that the failed
  // registration left nothing behind.
  EXPECT_EQ(levelheap_GetEnd(1), high);
  EXPECT_TRUE(boat_fakes::GuardsIntact());
  // Both records fit but the world spheres do not: the record stays off.
  StartEngine();
  v = Make<WorldOb>();
  GiveBody(v);
  vs = Spheres(4);
  // Leaves 192 bytes, just what the two records need at 96 each, and nothing for the world
  // spheres. Registration still returns 1, but the record is switched off and has no sphere
  // pointer.
  levelheap_Alloc(levelheap_BytesFree() - (96 + 96), 0); // the heap keeps 32-byte granules
  EXPECT_EQ(Capture([&] { EXPECT_EQ(gamecoll_AddForId(35, v, nullptr, nullptr, vs), 1); }),
            "worldcoll_Setup(): Out of memory for 1 world spheres; the object does not collide.\n");
  EXPECT_EQ(v->coll->flags & WORLDCOLL_OFF, WORLDCOLL_OFF);
  EXPECT_FALSE(v->coll->worldSpheres);
  EXPECT_TRUE(boat_fakes::GuardsIntact());
}

TEST(BoatWorldColl, PairSearchRulesAndTheFullTable)
{
  StartEngine();
  // 30 junk rafts stacked on one point: 435 pairs, the table keeps 100.
  WorldOb* raft[30];
  for (auto& r : raft)
    r = []
    {
      WorldOb* ob = NewOb(35, 30);
      GiveBody(ob);
      worldob_Add(ob);
      gamecoll_AddForId(35, ob, nullptr, nullptr, Spheres(10));
      return ob;
    }();
  // They all sit on the same point: D = 0 gives no contact. Spread them 1 apart in x.
  for (int i = 0; i < 30; ++i)
  {
    // The rafts now lie 0 to 29 apart and touch below 20, which gives 29 + 28 + ... + 11 = 380
    // touching pairs. That is far more than the table holds.
    raft[i]->orient.pos[0] += static_cast<float>(i);
    worldob_UpdateBounds(raft[i], 0);
  }
  ++gameloop_FrameCounter;
  const std::string out = Capture([] { worldcoll_Update(); });
  uint32_t n;
  worldcoll_Pairs(&n);
  EXPECT_EQ(n, WORLDCOLL_PAIRS_MAX);
  EXPECT_EQ(out.find("worldcoll: Maximum collisions per frame exceded!\n"), 0u);
  // Moving apart: no pair. With flag 8 a height difference does not count.
  StartEngine();
  WorldOb* a = NewOb(35, 30);
  WorldOb* b = NewOb(35, 30.5f);
  for (WorldOb* o : {a, b})
  {
    GiveBody(o);
    worldob_Add(o);
    gamecoll_AddForId(35, o, nullptr, nullptr, Spheres(10));
  }
  float p[3], nrm[3], h[3];
  // The overlap test works on world-space copies of the spheres, so these must be refreshed after
  // an object moves and before the pair is tested. The change of height further down needs the
  // same step.
  worldcoll_UpdateSpheres(a->coll.get());
  worldcoll_UpdateSpheres(b->coll.get());
  EXPECT_EQ(worldcoll_SpheresOverlap(a->coll.get(), b->coll.get(), p, nrm, h), 1);
  // The vector from b to a, used as the velocity of a, drives it straight away from b. The spheres
  // still overlap by the same amount, so only the direction of motion turns the result to 0.
  const float d = a->orient.pos[0] - b->orient.pos[0], dz = a->orient.pos[2] - b->orient.pos[2];
  a->body->LinearVelocity_WS[0] = d;
  a->body->LinearVelocity_WS[2] = dz;
  EXPECT_EQ(worldcoll_SpheresOverlap(a->coll.get(), b->coll.get(), p, nrm, h), 0) << "moving apart";
  a->body->LinearVelocity_WS[0] = a->body->LinearVelocity_WS[2] = 0;
  a->orient.pos[1] = 50;
  worldcoll_UpdateSpheres(a->coll.get());
  // The centres are now 50 apart in height against radii of 20. With the flat flag the height is
  // left out, the 5.2 between them in the plane counts alone, and the pair touches again.
  EXPECT_EQ(worldcoll_SpheresOverlap(a->coll.get(), b->coll.get(), p, nrm, h), 0);
  a->coll->flags |= WORLDCOLL_FLAT;
  EXPECT_EQ(worldcoll_SpheresOverlap(a->coll.get(), b->coll.get(), p, nrm, h), 1) << "flat";
  // A body-less object's velocity: zero on the first frame, then displacement x frame rate.
  WorldOb* c = NewOb(96, 200);
  worldob_Add(c);
  gamecoll_AddForId(96, c, nullptr, nullptr, Spheres(10));
  ++gameloop_FrameCounter;
  worldcoll_Update();
  EXPECT_EQ(c->coll->velocity[0], 0.0f);
  c->orient.pos[0] += 0.5f;
  ++gameloop_FrameCounter;
  worldcoll_Update();
  // A step of 0.5 in one frame at 60 frames a second gives 30. The first update had no earlier
  // position to compare with and therefore gave 0.
  EXPECT_FLOAT_EQ(c->coll->velocity[0], 30.0f);
  // Modes.
  worldcoll_ClearModes(c->coll.get(), 1, 1);
  // Clearing both modes leaves exactly the off flag, and setting one again drops it. The null
  // record passed last must simply be accepted.
  EXPECT_EQ(c->coll->flags, WORLDCOLL_OFF);
  worldcoll_SetModes(c->coll.get(), 0, 1);
  EXPECT_EQ(c->coll->flags, WORLDCOLL_OBJECTS);
  worldcoll_SetModes(nullptr, 1, 1);
}

TEST(BoatWorldColl, ActiveAreaModeTreatsOnlyObjectsInView)
{
  StartEngine();
  Scene s{};
  s.Racer(0, 20);
  WorldOb* wall = s.Object(96, 21, false);
  (void)wall;
  race_ActiveAreaMode = 1;
  // The camera sees sector 3 alone, while the racer and the wall overlap in sector 0, so the
  // contact must not be found.
  boat_fakes::SetCameraSectors({console::ee::AddrOf(&sector_Sectors[3])});
  s.Frame("out of view");
  uint32_t n;
  worldcoll_Pairs(&n);
  EXPECT_EQ(n, 0u);
  // The same kind of address with one more high bit set must still be recognised as sector 0.
  boat_fakes::SetCameraSectors({console::ee::AddrOf(&sector_Sectors[0]) | 0x20000000});
  s.Frame("in view");
  worldcoll_Pairs(&n);
  EXPECT_EQ(n, 1u);
}

TEST(BoatWorldColl, ActiveAreaModeWithoutACameraRecordLeavesNoObjectOut)
{
  // A view that has not found its sector yet gives nothing to tell the area by: everything
  // collides rather than nothing.
  StartEngine();
  Scene s{};
  s.Racer(0, 20);
  s.Object(96, 21, false);
  race_ActiveAreaMode = 1;
  camera_Current = nullptr;
  s.Frame("no camera record");
  uint32_t n;
  worldcoll_Pairs(&n);
  EXPECT_EQ(n, 1u);
}

TEST(BoatWorldColl, RacerAgainstTheTrackWall)
{
  StartEngine();
  Scene s{};
  s.Racer(0, 30);
  // 8 from the outer rim's wall (the chord at 800 cos 30), moving outwards.
  const float chord = 800 * std::cos(Rad(30));
  s.boat[0]->orient.pos[0] = (chord - 8) * std::cos(Rad(30));
  s.boat[0]->orient.pos[2] = (chord - 8) * std::sin(Rad(30));
  s.boat[0]->body->LinearVelocity_WS[0] = 10 * std::cos(Rad(30));
  s.boat[0]->body->LinearVelocity_WS[2] = 10 * std::sin(Rad(30));
  worldob_UpdateBounds(s.boat[0], 0);
  s.Frame("outer wall");
  EXPECT_TRUE(s.boat[0]->coll->frameState & 1);
  const float r = std::hypot(s.boat[0]->orient.pos[0], s.boat[0]->orient.pos[2]);
  EXPECT_NEAR(r, chord - 10, 1e-2) << "pushed out of the wall: " << s.text;
  EXPECT_NE(s.text.find("phys_CollideWorldObject ob 110"), std::string::npos) << s.text;
  EXPECT_NE(s.text.find("surface 12"), std::string::npos) << s.text;
}

// ---- pad helpers ----------------------------------------------------------------------------

TEST(BoatPadio, AnalogButtonsAndVibration)
{
  padio_Reset();
  controls_CurrentPlayer = 0;
  // The second and later fields are buttons, steering and throttle. Pad 1 begins with 0, which
  // means no controller, and has other values set on purpose so that the checks below can show
  // they are ignored.
  padio_Pads[0] = {1, 0, 0.25f, 0.5f};
  padio_Pads[1] = {0, 0x40, 0.9f, 0.9f};
  padio_UseRaceConfig();
  struct Case
  {
    float throttle;
    uint32_t buttons;
    int config;
    float steer, read;
  };
  // In a race a throttle from 0.35 to 0.65 reads as 0.7, while 0.34 and 0.66 pass unchanged.
  // Buttons override the stick: 0x20 gives 0 and wins over 0x40, which gives 1. Configuration 0
  // takes full and no throttle from 0x1000 and 0x2000, configuration 1 from 0x2 and 0x800, and
  // full wins when both are held.
  const Case cases[] = {
      {0.5f, 0, 0, 0.25f, 0.7f},
      {0.34f, 0, 0, 0.25f, 0.34f},
      {0.66f, 0, 0, 0.25f, 0.66f},
      {0.35f, 0, 0, 0.25f, 0.7f},
      {0.65f, 0, 0, 0.25f, 0.7f},
      {0.9f, 0x20 | 0x40, 0, 0.0f, 0.9f}, // both steer buttons: full left
      {0.9f, 0x40, 0, 1.0f, 0.9f},
      {0.9f, 0x1000, 0, 0.25f, 1.0f},
      {0.9f, 0x2000, 0, 0.25f, 0.0f},
      {0.9f, 0x1000 | 0x2000, 0, 0.25f, 1.0f},
      {0.9f, 0x2, 1, 0.25f, 1.0f},
      {0.9f, 0x800, 1, 0.25f, 0.0f},
      {0.9f, 0x1000, 1, 0.25f, 0.9f},
  };
  for (const Case& k : cases)
  {
    padio_SetPadConfig(0, k.config);
    padio_UseRaceConfig();
    padio_Pads[0].throttle = k.throttle;
    padio_Pads[0].buttons = k.buttons;
    EXPECT_FLOAT_EQ(padio_GetAnalog(0), k.steer) << k.throttle << " " << k.buttons;
    EXPECT_FLOAT_EQ(padio_GetAnalog(1), k.read) << k.throttle << " " << k.buttons;
  }
  padio_Pads[0].throttle = 0.5f;
  padio_UseMenuConfig();
  padio_Pads[0].buttons = 0x20;
  // The stored 0.5 lies in the band that becomes 0.7, so the read alters the pad's field even
  // though menus are given 0.5. The next check must therefore come after this one.
  EXPECT_FLOAT_EQ(padio_GetAnalog(1), 0.5f) << "menus: throttle at rest";
  EXPECT_FLOAT_EQ(padio_Pads[0].throttle, 0.7f) << "the stored value changed";
  EXPECT_FLOAT_EQ(padio_GetAnalog(0), 0.25f) << "menus: the stick";
  EXPECT_EQ(padio_GetActiveConfig(0), 10);
  controls_CurrentPlayer = 1;
  // Stick, throttle and buttons of pad 1 hold 0.9, 0.9 and 0x40, yet a pad without a controller
  // reports the centre value 0.5 and no buttons.
  EXPECT_FLOAT_EQ(padio_GetAnalog(0), 0.5f) << "no controller";
  EXPECT_FLOAT_EQ(padio_GetAnalog(1), 0.5f);
  EXPECT_EQ(padio_GetButtons(), 0u);
  EXPECT_EQ(padio_CountPads(), 1);
  controls_CurrentPlayer = 0;

  for (PadPort& p : g_padPorts)
    p.removed = 0, p.vibrationTime = 0, p.vibrationLevel = 0;
  padio_SetVibrationLevel(2, 9, 1);
  // The level 9 is held to 7, the highest, where event 2 pulses with strength 200.
  EXPECT_EQ(padio_GetVibrationLevel(2, 1), 7u);
  padio_Vibrate(2, 1);
  EXPECT_EQ(g_padPorts[1].vibrationLevel, 200u);
  // The time is cleared before the second pulse, so that a value above 0 afterwards can only come
  // from the call at level 0.
  g_padPorts[1].vibrationTime = 0;
  padio_SetVibrationLevel(2, 0, 1);
  padio_Vibrate(2, 1);
  EXPECT_EQ(g_padPorts[1].vibrationLevel, 0u);
  EXPECT_GT(g_padPorts[1].vibrationTime, 0.0f) << "level 0 pulses with strength 0";
  g_padPorts[0].vibrationTime = 0;
  padio_SetVibrationOff(1);
  padio_Vibrate(0, 0);
  EXPECT_EQ(g_padPorts[0].vibrationTime, 0.0f);
  padio_SetVibrationValue(12, 0.25f);
  // Written at index 12 and read back at index 7: an index beyond the end is held to the last one.
  EXPECT_FLOAT_EQ(padio_GetVibrationValue(7), 0.25f);
  // The starting values differ from the masks 5 and 6, so each check proves that its output was
  // written. Passing null for the other output must be allowed.
  uint32_t m1 = 1, m2 = 2;
  padio_SetOutputMasks(5, 6);
  padio_GetOutputMasks(&m1, nullptr);
  padio_GetOutputMasks(nullptr, &m2);
  EXPECT_EQ(m1, 5u);
  EXPECT_EQ(m2, 6u);
  EXPECT_EQ(padio_MenuQuery(), 1);
  EXPECT_EQ(hook_SelectValueB(), 0);
}
} // namespace
