// temple_test.cpp -- the generated temple course through the track loader and the registries:
// every class-16 object reaches its handler, the race start finds the finale stretch, the
// figure and the flowing materials, the course's tripwires reach their handlers in course
// order, and the bricks, the circling light's world light, the flow, the speakers and the
// storm switch behave as the course runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/sector.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/finale.h"
#include "boat/sim/nileslab.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/objframe.h"
#include "boat/sim/path.h"
#include "boat/sim/racer.h"
#include "boat/sim/storm.h"
#include "boat/sim/water.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/sim/objframe_fixture.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkboattrack/temple_track.h"

// The registries' entries (their headers carry the engine's own view of the racer record).
void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward);
void tripwire_ResetAll();
int objectid_Dispatch(WorldOb* ob);
void objectid_ResetAll();

namespace
{
// Class and subtype are copied as they stand once the handler has returned, so later lookups
// compare the values of that moment and not whatever the object holds by then.
struct Dispatched
{
  WorldOb* ob;
  int obClass, obSubtype, result;
};
// Kept at file level because the loader takes a bare function with no context argument. It
// outlives a test, so SetUp empties it before each load.
std::vector<Dispatched> s_log;

// Stands between the loader and the real registry. The result goes back unchanged, so the load
// runs just as it would with objectid_Dispatch passed directly.
int LoggedDispatch(WorldOb* ob)
{
  const int result = objectid_Dispatch(ob);
  s_log.push_back({ob, ob->obClass, ob->obSubtype, result});
  return result;
}

// Gives the first logged match, or null when the course has no such object. A duplicate would stay
// hidden here; for class 16 the first test rules that out by counting.
WorldOb* Find(int cls, int sub)
{
  for (const Dispatched& d : s_log)
    if (d.obClass == cls && d.obSubtype == sub)
      return d.ob;
  return nullptr;
}

// Each test loads the whole course again, so tests may move objects and switch states freely; the
// course file alone is shared between them.
class TempleCourse : public testing::Test
{
protected:
  // The course's world written once for the program.
  static void SetUpTestSuite() { r2test::WriteR2("temple.r2", temple::Entries()); }

  void SetUp() override
  {
    objframe_fixture::ResetWorld();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the track
    // being loaded.
    ASSERT_EQ(r2_Open("temple.r2"), 1);
    obsys_Init();
    track_InitMarks();
    race_State.track = temple::TRACK_NUMBER;
    TrackRecord* track = nullptr;
    // The load's messages are captured instead of printed, because one test searches them for a
    // complaint and shows them when it fails.
    testing::internal::CaptureStdout();
    track_Load(temple::TRACK_NAME, &track);
    ASSERT_NE(track, nullptr);
    track_LoadSectors(&track);
    path_SetUpTrack();
    // Handlers fill their slots while the objects load, so both registries are emptied before
    // track_LoadObjects. Resetting afterwards would wipe the slots the tests look at.
    tripwire_ResetAll();
    objectid_ResetAll();
    s_log.clear();
    track_LoadObjects(LoggedDispatch);
    printed_ = testing::internal::GetCapturedStdout();
    // Drops whatever the load logged, so that Count sees just the calls a test causes itself.
    boat_game::Log().clear();
    // The viewed human, driven on this machine.
    for (RacerRecord& r : racer_Table)
      r = RacerRecord{};
    humanCount = 1;
    boat_ = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(boat_);
    racer_Table[0].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
    racer_Table[0].worldOb = boat_;
    // The link has to run both ways: the racer record points at the boat and the boat points back
    // at its racer.
    boat_->racer = &racer_Table[0];
    race_State.viewedHuman = 0;
  }

  // Puts the boat on the water surface, whose height depends on z alone. The bounds are refreshed
  // last, since they have to follow the new position.
  void PlaceBoat(float x, float z)
  {
    boat_->orient.pos[0] = x;
    boat_->orient.pos[1] = temple::WaterHeight(z);
    boat_->orient.pos[2] = z;
    worldob_UpdateBounds(boat_, 1);
  }

  // Counts log lines that begin with the prefix; rfind from position 0 can match nowhere else. A
  // short prefix such as "audio_FreeSpeaker" therefore counts the call whatever its arguments.
  static int Count(const std::string& prefix)
  {
    int n = 0;
    for (const std::string& l : boat_game::Log())
      n += l.rfind(prefix, 0) == 0;
    return n;
  }

  std::string printed_;
  WorldOb* boat_ = nullptr;
};
} // namespace

TEST_F(TempleCourse, EveryClass16ObjectReachesItsHandler)
{
  const boattrack::Course course = temple::Course();
  std::map<int, int> seen;
  for (const Dispatched& d : s_log)
    if (d.obClass == 16)
    {
      ++seen[d.obSubtype];
      EXPECT_EQ(d.result, 0) << d.obSubtype;
    }
  // Reading an absent subtype from the map yields 0, so a missing object fails this check just as
  // a doubled one does with 2.
  for (int st : {1,  2,  3,  10, 11, 12, 20, 25, 26, 27, 30, 35, 40, 41, 42, 43, 44,
                 45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 57, 60, 61, 62, 63})
    EXPECT_EQ(seen[st], 1) << "subtype " << st;

  // The subtypes have a gap, so the slot order is spelled out: slot 3 belongs to subtype 10, not
  // 4.
  const int stampers[6] = {1, 2, 3, 10, 11, 12};
  for (int k = 0; k < 6; ++k)
  {
    ASSERT_NE(nile_Stampers[k], nullptr) << k;
    EXPECT_EQ(nile_Stampers[k]->ob, Find(16, stampers[k]));
  }
  // A drop block is made of three objects whose subtypes lie 3 apart: for k = 1 the block is 41,
  // its trigger 44 and its landing 47.
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_EQ(nile_DropBlocks[k].block, Find(16, 40 + k));
    EXPECT_EQ(nile_DropBlocks[k].trigger, Find(16, 43 + k));
    EXPECT_EQ(nile_DropBlocks[k].landing, Find(16, 46 + k));
  }
  // The gate slots do not follow subtype order: slot 0 pairs 61 with 62, and slot 1 pairs 60 with
  // 63.
  EXPECT_EQ(nile_Gates[0].gate, Find(16, 61));
  EXPECT_EQ(nile_Gates[0].partner, Find(16, 62));
  EXPECT_EQ(nile_Gates[1].gate, Find(16, 60));
  EXPECT_EQ(nile_Gates[1].partner, Find(16, 63));
  ASSERT_NE(nile_Slab, nullptr);
  EXPECT_EQ(nile_Slab->ob, Find(16, 20));
  ASSERT_NE(nile_Light, nullptr);
  EXPECT_EQ(nile_Light->ob, Find(16, 30));
  EXPECT_EQ(nile_Follower, Find(16, 35));
  // Subtypes 25 and 26 can fall and are entered; 27 only sways.
  ASSERT_EQ(sarcophagus_Table.count, 2) << printed_;
  EXPECT_EQ(sarcophagus_Table.entries[0].record->ob, Find(16, 25));
  EXPECT_EQ(printed_.find("not in a pathsector"), std::string::npos) << printed_;
  EXPECT_EQ(finale_State.body, Find(16, 50));
  EXPECT_EQ(finale_State.head, Find(16, 51));
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(finale_State.limbs[k], Find(16, 52 + k));
  // The storm's objects have their records.
  for (auto [cls, sub] : {std::pair{5, 41}, std::pair{5, 60}, std::pair{6, 20}})
  {
    WorldOb* ob = Find(cls, sub);
    ASSERT_NE(ob, nullptr);
    EXPECT_NE(ob->racer.get(), nullptr) << cls << "/" << sub;
  }
  // The racer pointer of this object leads to a LanternRecord, hence the cast. The loop above has
  // already stopped the test if the object itself is missing.
  EXPECT_NE(reinterpret_cast<LanternRecord*>(Find(5, 60)->racer.get())->glow, nullptr)
      << "the lantern has its glow";
  // Both brick meshes are there: the pool holds 25 free sinking bricks.
  ASSERT_NE(nile_Bricks.bricks, nullptr);
  for (int k = 0; k < NILE_BRICKS; ++k)
  {
    // Comparing the masked value with both flags demands both; a plain truth test would pass with
    // one of them set.
    EXPECT_EQ(nile_Bricks.bricks[k].flags & (WORLDOB_REMOVED | WORLDOB_SINKS),
              WORLDOB_REMOVED | WORLDOB_SINKS);
    // The slot's parity picks the mesh: of the 25 bricks, the 13 even slots use AH0 and the 12 odd
    // ones AH1.
    EXPECT_EQ(nile_Bricks.bricks[k].mesh.get(), obsys_Load(k & 1 ? "GNXBRIC_AH1" : "GNXBRIC_AH0"));
  }
  // The light's world light: a disabled spot at its home, 350 behind and 80 below it.
  ASSERT_NE(nile_Light->light, nullptr);
  const Light& l = nile_Light->light->light;
  EXPECT_EQ(l.type, LIGHT_SPOT);
  EXPECT_FALSE(l.flags & LIGHT_ENABLED);
  const float* p = nile_Light->ob->orient.pos;
  EXPECT_FLOAT_EQ(l.position[0], p[0]);
  EXPECT_FLOAT_EQ(l.position[1], p[1] - 80.0f);
  EXPECT_FLOAT_EQ(l.position[2], p[2] - 350.0f);
  EXPECT_FLOAT_EQ(l.range, 2000.0f);
  EXPECT_EQ(nile_Light->light->owner.get(), sector_TerrainMesh);
}

TEST_F(TempleCourse, RaceStartFindsTheStretchTheFigureAndTheFlow)
{
  objframe_RaceStart(temple::TRACK_NUMBER, static_cast<Mesh3dObject*>(sector_TerrainMesh));
  // A sector lies between two neighbouring lines, so the stretch holds as many sectors as the
  // difference of its line numbers.
  EXPECT_EQ(finale_State.stretchCount, temple::STRETCH_TO_LINE - temple::STRETCH_FROM_LINE);
  EXPECT_EQ(finale_State.enabled, 1) << "body, head, six limbs and the limbs' animation";
  for (WorldOb* limb : finale_State.limbs)
    EXPECT_EQ(limb->draw.get(), &finale_DrawLimb);
  EXPECT_NE(nile_FlowState.materials[0], nullptr);
  EXPECT_NE(nile_FlowState.materials[1], nullptr);
  EXPECT_TRUE(finale_Marker.flags & WORLDOB_FROZEN) << "no beam yet";
  EXPECT_FLOAT_EQ(finale_Marker.sphere[3], 250.0f);
  // The fade reaches every stretch sector's water.
  for (int i = 0; i < finale_State.stretchCount; ++i)
    EXPECT_FLOAT_EQ(*water_SectorOpacity(finale_State.stretch[i]), 1.0f);
  // A second start (no race end between) keeps the marker in the world once.
  objframe_RaceStart(temple::TRACK_NUMBER, static_cast<Mesh3dObject*>(sector_TerrainMesh));
  int markers = 0;
  for (auto* o = static_cast<WorldOb*>(list_First(&worldob_Active)); o;
       o = static_cast<WorldOb*>(list_Next(&worldob_Active, o)))
    markers += o == &finale_Marker;
  EXPECT_EQ(markers, 1);
}

TEST_F(TempleCourse, TheCoursesTripwiresReachTheirHandlersInOrder)
{
  // The race start sets up the finale, which ids 203, 200 and 204 then act on.
  objframe_RaceStart(temple::TRACK_NUMBER, static_cast<Mesh3dObject*>(sector_TerrainMesh));
  // Every id the course's links carry, crossed forward by the local human in course order.
  const TrackRecord* track = sector_Track;
  ASSERT_NE(track, nullptr);
  std::vector<uint32_t> crossed;
  for (int line = 1; line < temple::LINES; ++line)
  {
    // A line carries up to four ids, and 0 marks an empty place. All four must agree for a link to
    // count as this line's.
    const std::array<uint32_t, 4> ids = temple::LineTripwires(line);
    bool onTrack = false;
    for (uint32_t i = 0; i < track->linkCount && !onTrack; ++i)
      onTrack = std::equal(ids.begin(), ids.end(), track->links.get()[i].tripwire);
    // A line of four zeros would match any link without tripwires, so finding it would prove
    // nothing.
    if (ids[0] || ids[3])
    {
      EXPECT_TRUE(onTrack) << "line " << line;
    }
    for (uint32_t id : ids)
    {
      if (!id)
        continue;
      // No update runs between crossings, so the checks below see what the handlers themselves
      // set. The expected states also build on earlier crossings, as with 60 switching the storm
      // on and 61 switching it off.
      tripwire_Dispatch(boat_, id, 1);
      crossed.push_back(id);
      switch (id)
      {
      case 197:
        EXPECT_EQ(nile_Light->state, 1);
        break;
      case 201:
        EXPECT_FALSE(nile_Follower->flags & WORLDOB_FROZEN);
        break;
      case 202:
        EXPECT_TRUE(nile_Follower->flags & WORLDOB_FROZEN);
        break;
      case 193:
        for (Stamper* s : nile_Stampers)
          EXPECT_FALSE(s->ob->flags & WORLDOB_FROZEN);
        break;
      case 196:
        EXPECT_EQ(nile_Slab->state, 1);
        break;
      case 194:
        EXPECT_EQ(sarcophagus_Table.armedRacers, 1);
        break;
      case 195:
        EXPECT_EQ(sarcophagus_Table.armedRacers, 0);
        break;
      case 60:
        EXPECT_EQ(storm_State.active, 1);
        break;
      case 61:
        EXPECT_EQ(storm_State.active, 0);
        break;
      case 203:
        EXPECT_EQ(finale_State.lights, 1);
        break;
      case 200:
        EXPECT_EQ(finale_State.running, 1);
        break;
      case 204:
        EXPECT_EQ(finale_State.lights, 0);
        break;
      default:
        break;
      }
    }
  }
  EXPECT_EQ(nile_Flicker, 0) << "switched on at line 1 and off at line 12";
  std::vector<uint32_t> want;
  // The switch checks an id only if the course carries it, so a lost id would pass unnoticed. This
  // list of 19 ids, 190 to 206 plus 60 and 61, catches that.
  for (uint32_t id = 190; id <= 206; ++id)
    want.push_back(id);
  want.push_back(60);
  want.push_back(61);
  for (uint32_t id : want)
    EXPECT_NE(std::find(crossed.begin(), crossed.end(), id), crossed.end()) << id;
}

TEST_F(TempleCourse, BricksFallFromThePoolSplashOnceAndComeBackFree)
{
  const float centre[3] = {17950.0f, 0.0f, 13645.0f};
  // Over the slab's hall (water at -2300): 30 asked, the pool's 25 given.
  EXPECT_EQ(brick_Spawn(centre, 30, nullptr, 500.0f, -2065.0f, 9.0f, 1.08f), NILE_BRICKS);
  EXPECT_EQ(brick_Spawn(centre, 1, nullptr, 500.0f, -2065.0f, 9.0f, 1.08f), 0) << "exhausted";
  for (int k = 0; k < NILE_BRICKS; ++k)
  {
    const WorldOb& b = nile_Bricks.bricks[k];
    const float dx = b.orient.pos[0] - centre[0], dz = b.orient.pos[2] - centre[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    // Bricks keep clear of the exact centre: with a radius of 500 they land between 50 and 500
    // away, with half a unit allowed for rounding.
    EXPECT_GE(d, 0.1f * 500.0f - 0.5f);
    EXPECT_LE(d, 500.0f + 0.5f);
    // The start height comes from the argument; the centre's own y of 0 plays no part.
    EXPECT_FLOAT_EQ(b.orient.pos[1], -2065.0f);
    EXPECT_GE(b.scale, 0.25f);
    EXPECT_LE(b.scale, 3.25f);
  }
  int frames = 0;
  auto freeCount = []
  {
    int n = 0;
    for (int k = 0; k < NILE_BRICKS; ++k)
      n += (nile_Bricks.bricks[k].flags & WORLDOB_REMOVED) != 0;
    return n;
  };
  // The cap of 200 frames turns a brick that never sinks into a failed check instead of an endless
  // loop.
  while (freeCount() < NILE_BRICKS && frames < 200)
  {
    worldob_UpdateAll(2);
    ++gameloop_FrameCounter;
    ++frames;
  }
  EXPECT_LT(frames, 200) << "every brick sank and is free again";
  // The splash mark outlives the brick's return to the pool, so it can still be read here; the
  // next spawn has to clear it, as checked below.
  for (int k = 0; k < NILE_BRICKS; ++k)
    EXPECT_EQ(nile_Bricks.states[k].splashed, 1) << k;
  EXPECT_EQ(brick_Spawn(centre, 2, nullptr, 500.0f, -2065.0f, 11.0f, 1.15f), 2);
  // Slot 0 is handed out again first, and its splash size of 9 from the first spawn gives way to
  // the new 11.
  EXPECT_FLOAT_EQ(nile_Bricks.states[0].splashSize, 11.0f);
  EXPECT_EQ(nile_Bricks.states[0].splashed, 0);
}

TEST_F(TempleCourse, TheCirclingLightDimsBrightensAndCirclesWithItsWorldLight)
{
  NileLight* l = nile_Light;
  const float* home = l->home;
  PlaceBoat(l->ob->orient.pos[0], l->ob->orient.pos[2] + 1000.0f);
  nile_OnLightTripwire(boat_, 0, 1);
  ASSERT_EQ(l->state, 1);
  // A reference, so the checks below read the light's current values after each update.
  const Light& light = l->light->light;
  int brightAt = 0, circleAt = 0;
  // Stops at the first frame of state 4. That is expected at frame 45, so the limit of 60 matters
  // only when the light gets stuck.
  for (int f = 1; f <= 60 && !circleAt; ++f)
  {
    ++gameloop_FrameCounter;
    nile_UpdateLight(l->ob);
    if (l->state == 3 && !brightAt)
    {
      brightAt = f;
      EXPECT_TRUE(light.flags & LIGHT_ENABLED);
      // The world light is switched on at zero intensity, so it fades in instead of appearing at
      // once.
      EXPECT_FLOAT_EQ(light.intensity, 0.0f);
    }
    if (l->state == 4)
      circleAt = f;
  }
  // Armed at once (within 1700), 22 frames down, 22 up.
  EXPECT_EQ(brightAt, 1 + 22);
  EXPECT_EQ(circleAt, 1 + 22 + 22);
  EXPECT_FLOAT_EQ(light.intensity, 0.01f);
  EXPECT_EQ(l->drawBrightness, 1.0f);
  // Forty steps cover both the ramp and the level part after it: step 21 gives 0.01 + 21/22, about
  // 0.965, and from step 22 the sum passes 1 and is held there.
  for (int step = 1; step <= 40; ++step)
  {
    ++gameloop_FrameCounter;
    nile_UpdateLight(l->ob);
    const float dx = light.position[0] - home[0], dy = light.position[1] - home[1];
    // The circle lies in the x-y plane around the home point, so x and y together keep the radius
    // of 500 while z stays put.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 500.0f, 0.5f) << step;
    EXPECT_FLOAT_EQ(light.position[2], home[2]);
    EXPECT_NEAR(light.intensity, std::fmin(1.0f, 0.01f + step / 22.0f), 1e-5f) << step;
    // The colour swings between 1 and 0.5. At 1024 angle units a frame and 65536 to a turn, a full
    // swing takes 64 frames, with the low point 32 frames after startFrame.
    const float g =
        0.75f +
        0.25f * math_Cos(static_cast<int32_t>((gameloop_FrameCounter - l->startFrame) * 1024u));
    EXPECT_FLOAT_EQ(light_ColorSlots[18][0], g);
  }
  int falling = 0;
  for (int k = 0; k < NILE_BRICKS; ++k)
    falling += !(nile_Bricks.bricks[k].flags & WORLDOB_REMOVED);
  EXPECT_GT(falling, 0) << "a brick a frame while circling";
  // Crossing the tripwire again while the light circles puts it back to rest and switches the
  // world light off.
  nile_OnLightTripwire(boat_, 0, 1);
  EXPECT_EQ(l->state, 0);
  EXPECT_FALSE(light.flags & LIGHT_ENABLED);
}

TEST_F(TempleCourse, FlowScrollsBothMaterialsAndWrapsPast2048)
{
  nile_InitFlow(static_cast<Mesh3dObject*>(sector_TerrainMesh));
  // cos(frame x 512): frame 0 gives v = 1 (step -24); frame 64 gives v = -0.1 (step +6.4).
  struct Case
  {
    uint32_t frame;
    float step;
  };
  for (const Case& c : {Case{0, -24.0f}, Case{64, 6.4f}})
  {
    // Starting both offsets from zero makes the offset after one update equal to that frame's
    // step.
    nile_FlowState.offsets[0] = nile_FlowState.offsets[1] = 0.0f;
    gameloop_FrameCounter = c.frame;
    nile_UpdateFlow();
    EXPECT_NEAR(nile_FlowState.offsets[0], c.step, 1e-3f) << c.frame;
    EXPECT_NEAR(nile_FlowState.offsets[1], c.step, 1e-3f) << c.frame;
  }
  nile_FlowState.offsets[0] = -2050.0f;
  gameloop_FrameCounter = 0;
  nile_UpdateFlow();
  // The wrap adds one full 2048, so the offset ends at -26 and not at -2074.
  EXPECT_NEAR(nile_FlowState.offsets[0], -2050.0f + 2048.0f - 24.0f, 1e-3f);
  // A scenery mesh without the materials scrolls nothing.
  nile_InitFlow(nullptr);
  // With no mesh the materials are null, and the update has to cope with that.
  nile_UpdateFlow();
  EXPECT_EQ(nile_FlowState.materials[0], nullptr);
}

TEST_F(TempleCourse, SoundsGoToTheGameSpeakersAndTheFinaleSwitchesTheStorm)
{
  objframe_RaceStart(temple::TRACK_NUMBER, static_cast<Mesh3dObject*>(sector_TerrainMesh));
  WorldOb* s = nile_Stampers[0]->ob;
  tripwire_Dispatch(boat_, 190, 1);
  // State 3 is the rise, so by the time the loop ends the falling sound, the impact and the start
  // of the rising sound have all been logged.
  for (int f = 0; f < 400 && nile_Stampers[0]->state != 3; ++f)
  {
    ++gameloop_FrameCounter;
    nile_UpdateStamper(s);
  }
  EXPECT_EQ(Count("audio_AddSpeaker 481 5 1.0 600 0.25"), 2) << "falling, then rising";
  EXPECT_EQ(Count("audio_AddSpeaker 482 7 1.0 1000 0.70"), 1);
  EXPECT_EQ(Count("audio_FreeSpeaker"), 1) << "the falling sound freed at the impact";
  for (int f = 0; f < 400 && nile_Stampers[0]->state != 0; ++f)
  {
    ++gameloop_FrameCounter;
    nile_UpdateStamper(s);
  }
  EXPECT_EQ(Count("audio_FreeSpeaker"), 2) << "and the rising one at the top";
  // No free speakers: a whole cycle frees nothing.
  boat_game::Log().clear();
  boat_game::SetFreeSpeakers(0);
  tripwire_Dispatch(boat_, 190, 1);
  // The stamper is in state 0 both before and after a cycle. The f > 2 part gives it a few updates
  // to get going, so the loop cannot end on the starting state.
  for (int f = 0; f < 400 && !(s->flags & WORLDOB_FROZEN && nile_Stampers[0]->state == 0 && f > 2);
       ++f)
  {
    ++gameloop_FrameCounter;
    nile_UpdateStamper(s);
  }
  // Both sounds are still asked for, which shows that the cycle ran in full although no speaker
  // was given.
  EXPECT_EQ(Count("audio_AddSpeaker 481 refused"), 2);
  EXPECT_EQ(Count("audio_FreeSpeaker"), 0);

  // The storm: on at the finale's step 45, off at 204 forward, on again at 204 reverse.
  tripwire_Dispatch(boat_, 203, 1);
  tripwire_Dispatch(boat_, 200, 1);
  // Stops one step short, so the check before and the check after the next update pin the switch
  // to step 45 exactly.
  for (int step = 1; step <= 44; ++step)
    finale_Update();
  EXPECT_EQ(storm_State.active, 0);
  finale_Update();
  EXPECT_EQ(storm_State.active, 1);
  EXPECT_TRUE(storm_State.lights[0].flags & LIGHT_ENABLED);
  tripwire_Dispatch(boat_, 204, 1);
  EXPECT_EQ(storm_State.active, 0);
  // The last argument is the direction: 0 crosses the line backwards, into the finale again, which
  // brings the storm back.
  tripwire_Dispatch(boat_, 204, 0);
  EXPECT_EQ(storm_State.active, 1);
}
