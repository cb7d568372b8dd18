// puddle_test.cpp -- puddles: the frames a texture name gives, ping-pong and looping steps with
// their delays, the instance words decoded, the coordinate copy that lives for one draw (and
// its absence on a low heap), the point query's strict bounds, and the demo track's puddles
// and pond as the track loader makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/truck/truck_track.h"
#include "tests/truck/engine/draw_fixture.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/puddle.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/wavegen.h"
#include "truck/engine/worldob.h"

namespace
{
// Static image: the records keep 32-bit addresses.
WaveRecord s_wave;
// Place sets these statics up again on every call, so a test works with one puddle of its own at a
// time, and a Puddle pointer from an earlier call must not be used after the next.
R2Instance s_instance;
WorldOb s_ob;

// A texture name may fill its 12 characters with no terminator, so the length is bounded by hand.
// A null texture gives a text that matches no expected name, and the comparison then fails
// readably instead of crashing.
std::string Name(const TmuTexture* t)
{
  return t ? std::string(t->name, strnlen(t->name, 12)) : "(none)";
}

// Objects of class 5 without a record are left out, so callers may read the record without a
// check. The order is that of the active list, and Place relies on the first entry.
std::vector<WorldOb*> Puddles()
{
  std::vector<WorldOb*> out;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    if (ob->classType == 5 && ob->record.get() != nullptr)
      out.push_back(ob);
  }
  return out;
}

// The demo track loaded as the probe loads it, puddles as class 5.
class TruckPuddle : public truck_test::TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    // The class entry stands only for the load and is cleared before the ASSERT, which returns
    // from SetUp on failure. Clearing it later would leave puddles registered for other tests
    // after a failed load.
    truck_support::g_objectClasses[5] = {nullptr, puddle_Init};
    loaded = truck_support::LoadTrackObject(truckworld::DEMO_TRACK) != nullptr;
    log = truck_support::TakeDebugLog();
    truck_support::g_objectClasses[5] = {};
    ASSERT_TRUE(loaded) << log;
    // The wave is filled anew for every test because some tests change its amplitude, one of them
    // down to zero.
    s_wave = WaveRecord{};
    s_wave.amplitude = 0.01f;
    s_wave.frequency = 3000.0f;
    s_wave.speed = 900.0f;
    s_instance = R2Instance{};
  }

  // A puddle of our own over the mesh, unturned, 30 ft outward of the first demo puddle (the
  // ring is centred on the origin) so that the two never overlap.
  Puddle* Place(Mesh* mesh, uint32_t word, uint16_t drift)
  {
    const std::vector<WorldOb*> demo = Puddles();
    // ASSERT macros need a function returning void, so this helper records the failure with EXPECT
    // and then returns null for the caller to assert on.
    EXPECT_FALSE(demo.empty());
    if (demo.empty() || mesh == nullptr)
      return nullptr;
    worldob_Init(&s_ob);
    const float* at = demo[0]->orient.pos;
    // Scaling x and z by 1 + out lengthens the distance from the origin by 30 ft. At (300, 400)
    // the distance is 500, out is 0.06, and the new place is (318, 424), 530 ft out. Rounding to
    // whole feet keeps sums such as the position plus 6 exact, which the tests on the bounds need.
    const float out = 30.0f / std::hypot(at[0], at[2]);
    s_ob.orient.pos[0] = std::round(at[0] * (1 + out));
    s_ob.orient.pos[1] = std::round(at[1]);
    s_ob.orient.pos[2] = std::round(at[2] * (1 + out));
    s_ob.mesh = mesh;
    s_instance.value = word;
    s_instance.argument = drift;
    // The wave has to be set before each puddle_Add, because adding a puddle takes the record out
    // of the instance and leaves null there.
    s_instance.wave = &s_wave;
    puddle_Add(&s_ob, &s_instance);
    return static_cast<Puddle*>(s_ob.record.get());
  }

  Puddle* Own(const char* mesh, uint32_t word, uint16_t drift)
  {
    return Place(static_cast<Mesh*>(obsys_LoadFresh(mesh)), word, drift);
  }

  bool loaded = false;
  std::string log;
};

TEST_F(TruckPuddle, TheDemoTracksPuddlesTakeTheirFramesWavesAndSectors)
{
  const std::vector<WorldOb*> puddles = Puddles();
  // The size is asserted, not just expected, because the loop below indexes both entries.
  ASSERT_EQ(puddles.size(), 2u) << log;
  struct Expect
  {
    uint32_t frames;
    const char* first;
    bool pingPong;
  };
  const Expect expect[2] = {{4, "TPUDDLEA__0", true}, {3, "TPUDDLEB__0", false}};
  for (size_t i = 0; i < 2; ++i)
  {
    const WorldOb* ob = puddles[i];
    const auto* p = static_cast<const Puddle*>(ob->record.get());
    EXPECT_EQ(p->object.get(), ob);
    EXPECT_EQ(p->frameCount, expect[i].frames) << i;
    EXPECT_EQ((p->animFlags & PUDDLE_PING_PONG) != 0, expect[i].pingPong) << i;
    const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
    EXPECT_EQ(Name(mesh->materials[0].texture.get()), expect[i].first) << i;
    // The last character is the frame's number counted from 0, so 4 frames end in '3' and 3 frames
    // in '2'. The mesh itself already shows frame 0 by now.
    EXPECT_EQ(Name(p->textures.get()[p->frameCount - 1].get()).back(),
              static_cast<char>('0' + p->frameCount - 1))
        << "the last frame is the mesh's own picture";
    ASSERT_NE(p->wave.get(), nullptr) << i;
    EXPECT_GT(p->wave->amplitude, 0.0f);
    EXPECT_EQ(static_cast<const R2Instance*>(ob->instance.get())->wave.get(), nullptr)
        << "the puddle took the instance's wave record";
    EXPECT_TRUE(ob->flags & WOB_HIDDEN) << "drawn by its sectors' puddle lists only";
    // Every sector it touches lists it.
    uint32_t listed = 0;
    // Each membership link leads to a sector, and that sector's puddle list is searched for a link
    // back to this puddle. The total is then compared with the number of memberships.
    for (void* n = list_First(&ob->membership.links); n != nullptr;
         n = list_Next(&ob->membership.links, n))
    {
      List* l = &static_cast<TwsLink*>(n)->sector->cache->lists[SECTOR_LIST_PUDDLES];
      for (void* k = list_First(l); k != nullptr; k = list_Next(l, k))
        listed += static_cast<PuddleLink*>(k)->puddle.get() == p;
    }
    // Without this check, a puddle in no sector at all would pass the next comparison as 0 == 0.
    EXPECT_GE(listed, 1u) << i;
    EXPECT_EQ(listed, ob->membership.links.count) << i;
    // The water under its middle is found through its own membership.
    float point[3] = {ob->orient.pos[0], ob->orient.pos[1], ob->orient.pos[2]};
    EXPECT_EQ(puddle_FindAtPoint(point, &ob->membership), p) << i;
  }
  EXPECT_EQ(log.find("Puddle:"), std::string::npos) << log;
  EXPECT_EQ(log.find("puddle_Add"), std::string::npos) << log;
  // The pond: a plain object whose instance keeps its wave record for the object draw.
  bool pond = false;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    const auto* ob = static_cast<const WorldOb*>(n);
    const auto* inst = static_cast<const R2Instance*>(ob->instance.get());
    // An object of class 4 still has its wave here, unlike the puddles above, whose instances were
    // emptied. The 300 transition frames tell the pond's record.
    if (ob->classType == 4 && inst != nullptr && inst->wave)
      pond = static_cast<const WaveRecord*>(inst->wave.get())->transitionFrames == 300;
  }
  EXPECT_TRUE(pond);
}

TEST_F(TruckPuddle, FramesComeFromTheTenthCharacterOfTheTextureName)
{
  struct Case
  {
    // The character sits at index 10 counted from 0, the '3' in TPUDDLEA__3. A digit d from 1 to 9
    // gives d + 1 frames.
    char at10;
    uint32_t frames;
  };
  // '0' and letters are no animation ('z' would count 75 frames); a digit past the archive's
  // frames still makes its frames, the missing ones showing the mesh's own picture.
  const Case cases[] = {{'3', 4}, {'0', 0}, {'z', 0}, {'A', 0}, {'9', 10}};
  for (const Case& c : cases)
  {
    auto* mesh = static_cast<Mesh*>(obsys_LoadFresh("APUDDLEA_P0"));
    ASSERT_NE(mesh, nullptr);
    TmuTexture* own = mesh->materials[0].texture.get();
    // The name is changed inside the loaded texture and put back straight after Place. The restore
    // has to come before the ASSERT, which would otherwise leave the test with the name still
    // altered.
    const char was = own->name[10];
    own->name[10] = c.at10;
    truck_support::TakeDebugLog();
    Puddle* p = Place(mesh, 0, 0);
    const std::string messages = truck_support::TakeDebugLog();
    own->name[10] = was;
    ASSERT_NE(p, nullptr) << c.at10;
    EXPECT_EQ(p->frameCount, c.frames) << c.at10;
    // Only the '3' case runs this loop. It stops at k = 2 because frame 3 is the mesh's own
    // texture, not one fetched for the animation.
    for (uint32_t k = 0; c.frames == 4 && k < 3; ++k)
      EXPECT_EQ(Name(p->textures.get()[k].get()), "TPUDDLEA__" + std::to_string(k));
    if (c.frames == 10)
    {
      // With '9' there are frames 0 to 9. Frame 2 exists in the archive and is used, while frame 5
      // does not and falls back to the mesh's texture, so no entry checked here is null.
      EXPECT_EQ(Name(p->textures.get()[2].get()), "TPUDDLEA__2");
      EXPECT_EQ(p->textures.get()[5].get(), own) << "a missing frame: " << messages;
    }
  }
}

TEST_F(TruckPuddle, FramesStepPingPongOrLoopingByTheirDelay)
{
  struct Case
  {
    const char* what;
    bool pingPong;
    uint32_t count;
    int8_t delay;
    std::vector<int> shown; // the frame after each draw
  };
  // Delay 2 steps on every draw and delay 4 on every second, so one draw is worth two units of
  // delay; 0 and 1 cannot go faster than a step per draw. Ping-pong turns at the ends without
  // showing an end frame twice: 2, 3, 2, not 2, 3, 3, 2.
  const Case cases[] = {
      {"looping 4, delay 2", false, 4, 2, {1, 2, 3, 0, 1, 2}},
      {"ping-pong 4, delay 2", true, 4, 2, {1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
      {"ping-pong 2, delay 2", true, 2, 2, {1, 0, 1, 0}},
      {"looping 4, delay 4: every second draw", false, 4, 4, {0, 1, 1, 2, 2, 3, 3, 0}},
      {"delay 0 steps every draw", false, 3, 0, {1, 2, 0, 1, 2, 0, 1}},
      {"delay 1 steps every draw", true, 3, 1, {1, 2, 1, 0, 1, 2}},
      {"one frame never steps", false, 1, 2, {0, 0, 0}},
  };
  for (const Case& c : cases)
  {
    // Stepping needs only these four fields, so no mesh, texture or world object is made. The
    // counter starts at the full delay, as it does in a record made by puddle_Add.
    Puddle p{};
    p.frameCount = c.count;
    p.frameDelay = p.frameCounter = c.delay;
    p.animFlags = c.pingPong ? PUDDLE_PING_PONG : 0;
    std::vector<int> shown;
    // A long run: the counter never leaves its range.
    for (size_t i = 0; i < 600; ++i)
    {
      puddle_StepFrame(&p);
      // Only the first draws are compared with the listed frames; the remaining ones of the 600
      // are there for the two range checks.
      if (i < c.shown.size())
        shown.push_back(p.frame);
      ASSERT_LT(p.frame, c.count < 1 ? 1 : c.count) << c.what;
      ASSERT_GE(p.frameCounter, -2) << c.what;
    }
    EXPECT_EQ(shown, c.shown) << c.what;
  }
}

TEST_F(TruckPuddle, InstanceWordsDecodeIntoTheRecord)
{
  struct Case
  {
    uint32_t word;
    uint16_t drift;
    int8_t delay;
    bool pingPong;
    float rate, amplitude, speed;
    uint32_t angle;
  };
  // In the word, bit 31 is ping-pong, the field at bit 24 the amplitude in halves (20 gives 10),
  // the field at bit 18 the rate as 8 x (n + 1) (3 gives 32), and the low six bits the delay. The
  // drift has degrees in its low nine bits and the speed in halves above them. Angles use 65536 to
  // the turn and drop the fraction: 45 gives 8192, and 359 gives 65353.9, kept as 65353.
  const Case cases[] = {
      {1u << 31 | 20u << 24 | 3u << 18 | 4u, 45u | 2u << 9, 4, true, 32, 10, 1, 8192},
      {63u << 24 | 63u << 18 | 63u, 359u | 31u << 9, 63, false, 512, 31.5f, 15.5f, 65353},
      {0, 0, 0, false, 8, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    Puddle* p = Own("APUDDLEB_P0", c.word, c.drift);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->frameDelay, c.delay);
    EXPECT_EQ(p->frameCounter, c.delay);
    EXPECT_EQ((p->animFlags & PUDDLE_PING_PONG) != 0, c.pingPong);
    EXPECT_EQ(p->wobbleRate, c.rate);
    EXPECT_EQ(p->wobbleAmplitude, c.amplitude);
    EXPECT_EQ(p->driftSpeed, c.speed);
    EXPECT_EQ(p->driftAngle, c.angle);
  }
  // Room for the waves: the box grows by 32 x intensity below and above.
  auto* fresh = static_cast<Mesh*>(obsys_LoadFresh("APUDDLEB_P0"));
  // The box must exist before its heights are read as the baseline. The mesh is loaded fresh
  // because the growth is written into its bounds, and a shared mesh would bring growth from
  // earlier puddles. With intensity 0.25 the growth is 32 x 0.25 = 8.
  mesh_EnsureBox(fresh);
  const float bottom = fresh->bounds.corners[0][1], top = fresh->bounds.corners[7][1];
  s_wave.amplitude = 0.25f;
  ASSERT_NE(Place(fresh, 0, 0), nullptr);
  EXPECT_FLOAT_EQ(fresh->bounds.corners[0][1], bottom - 8.0f);
  EXPECT_FLOAT_EQ(fresh->bounds.corners[7][1], top + 8.0f);
  s_wave.amplitude = 0.0f;
  truck_support::TakeDebugLog();
  EXPECT_NE(Own("APUDDLEB_P0", 0, 0), nullptr) << "made all the same";
  EXPECT_EQ(truck_support::TakeDebugLog(), "Puddle: wavegen has 0 intensity!\n");
}

TEST_F(TruckPuddle, CoordinateCopyLivesForOneDrawAndNotOnALowHeap)
{
  // Amplitude 10, rate 32 and a drift of speed 1 at 45 degrees: both wobble and drift are
  // non-zero, so the coordinates have a reason to move.
  Puddle* p = Own("APUDDLEA_P0", 20u << 24 | 3u << 18 | 2u, 45u | 2u << 9);
  ASSERT_NE(p, nullptr);
  auto* mesh = static_cast<Mesh*>(s_ob.mesh.get());
  // The address tells the copy from the mesh's own array, and the saved values show later that the
  // own array was never written to.
  const uint32_t coords = mesh->coords.addr();
  const std::vector<float> before(mesh->coords.get(), mesh->coords.get() + 2 * mesh->coordCount);
  gameloop_Clock.frameCounterF = 50.0f;
  void* high = level_GetMark();
  puddle_AnimateTexCoords(p, mesh);
  ASSERT_NE(mesh->coords.addr(), coords) << "a copy on the level heap";
  uint32_t moved = 0;
  // Each coordinate is two floats, so more than coordCount changed values means that at least one
  // pair moved in both of its parts.
  for (uint32_t i = 0; i < 2 * mesh->coordCount; ++i)
    moved += mesh->coords.get()[i] != before[i];
  EXPECT_GT(moved, mesh->coordCount) << "the wobble and drift move the coordinates";
  puddle_RestoreTexCoords(mesh);
  EXPECT_EQ(mesh->coords.addr(), coords);
  EXPECT_EQ(level_GetMark(), high) << "the copy is given back";
  EXPECT_EQ(std::vector<float>(mesh->coords.get(), mesh->coords.get() + 2 * mesh->coordCount),
            before);
  // With too little heap: a message, and the mesh keeps its own coordinates.
  const uint32_t room = level_BytesFree();
  // A copy takes 8 bytes per coordinate, and the filler leaves 8 bytes less than that. For 4
  // coordinates the copy needs 32 bytes and about 24 are left.
  void* filler = level_Alloc(room - 8 * mesh->coordCount + 8);
  ASSERT_NE(filler, nullptr);
  truck_support::TakeDebugLog();
  puddle_AnimateTexCoords(p, mesh);
  EXPECT_EQ(truck_support::TakeDebugLog(),
            "Puddle: Not enough mem for saving TCs, animation aborted\n");
  EXPECT_EQ(mesh->coords.addr(), coords);
  // Restoring after an aborted copy must change nothing, since a caller may pair the two calls
  // without knowing whether the copy was made.
  puddle_RestoreTexCoords(mesh);
  EXPECT_EQ(mesh->coords.addr(), coords);
  level_Release(high);
}

TEST_F(TruckPuddle, PointsOnTheSphereOrTheBoundsAreOutside)
{
  Puddle* p = Own("APUDDLEB_P0", 0, 0); // 12 x 12 ft, unturned
  ASSERT_NE(p, nullptr);
  const float* at = s_ob.orient.pos;
  struct Case
  {
    const char* what;
    float dx, dz;
    // A radius of 5 lies within the bound at 6, so in those cases the sphere alone decides: 5 is
    // out although the box would take it, and 4.5 is in.
    float sphere; // the local sphere's radius set for the case, 0 to keep the puddle's
    bool inside;
  };
  const Case cases[] = {
      {"the middle", 0, 0, 0, true},
      {"just inside the x bound", 5.99f, 0, 0, true},
      {"on the x bound", 6, 0, 0, false},
      {"on the low z bound", 0, -6, 0, false},
      {"past the low x bound", -6.5f, 0, 0, false},
      {"on the sphere", 5, 0, 5, false},
      {"inside the sphere", 4.5f, 0, 5, true},
  };
  // The cases overwrite the sphere of the shared object, so the puddle's own values are put back
  // at the start of each one.
  const float sphere[4] = {s_ob.localSphere[0], s_ob.localSphere[1], s_ob.localSphere[2],
                           s_ob.localSphere[3]};
  for (const Case& c : cases)
  {
    std::memcpy(s_ob.localSphere, sphere, sizeof(sphere));
    if (c.sphere != 0)
      s_ob.localSphere[0] = s_ob.localSphere[1] = s_ob.localSphere[2] = 0,
      s_ob.localSphere[3] = c.sphere;
    float point[3] = {at[0] + c.dx, at[1], at[2] + c.dz};
    Puddle* found = puddle_FindAtPoint(point, &s_ob.membership);
    EXPECT_EQ(found, c.inside ? p : nullptr) << c.what;
    if (found == p)
    {
      // The query writes the water height into the point it is given. The same height is asked for
      // here from y = 0 instead of the puddle's y, so the two agree only if the incoming y plays
      // no part.
      float expect[3] = {point[0], 0, point[2]};
      puddle_GetHeight(p, expect);
      EXPECT_EQ(point[1], expect[1]) << c.what;
      // With the amplitude at 0.01 the water may stand at most 2 x 24 x 0.01 = 0.48 from the
      // puddle's own height, plus a little for rounding.
      EXPECT_LE(std::fabs(point[1] - at[1]), 2 * 24 * s_wave.amplitude + 1e-4f) << c.what;
    }
  }
}
} // namespace
