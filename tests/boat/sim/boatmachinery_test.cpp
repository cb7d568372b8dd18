// boatmachinery_test.cpp -- every boat type from the generated craft assets, from one table:
// set-up at each kind, each loaded object missing in turn, the level heap running out at each
// allocation and too small for the record; then the machinery by frame of the Hovercraft,
// Corvale, Dov Erezov, Zazazevav, Dor Eze and RE Ravi.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/corvale.h"
#include "boat/sim/game.h"
#include "boat/sim/hovercraft.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/mpboat.h"
#include "boat/sim/racer.h"
#include "boat/sim/radhazard.h"
#include "boat/sim/razorback.h"
#include "boat/sim/seadog.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
struct BoatCase
{
  int boat;
  const char* name;
  int phaseFactor;
  bool drone;              // takes the drone kind
  const char* refusal;     // the drone refusal's line
  const char* hullMessage; // a missing hull or boat record
  std::vector<const char*> listMessages;
  int lightMode; // 0: no engine light
  float lightRange;
  float lightAt[3];
  uint32_t lightWord;
  // Textures only its meshes name: without one the set-up still completes, and says so.
  std::vector<const char*> referenced = {};
};

#define MEMORY(what) "NOT ENOUGH MEMORY FOR ALL OF " what "!\n"

// All thirteen boats.
const std::vector<BoatCase>& Boats()
{
  static const std::vector<BoatCase> boats = {
      {0,
       "Vuduror",
       7,
       true,
       nullptr,
       MEMORY("VUDUROR"),
       {MEMORY("VUDUROR")},
       15,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0},
      {1,
       "Zizav Adado",
       0,
       true,
       nullptr,
       MEMORY("ZIZAV ADADO"),
       {MEMORY("ZIZAV ADADO")},
       15,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0},
      {2,
       "Dov Erezov",
       9,
       true,
       nullptr,
       MEMORY("DOV EREZOV"),
       {MEMORY("DOV EREZOV")},
       0,
       0.0f,
       {},
       0},
      {3,
       "Rizi Dovuzu",
       13,
       true,
       nullptr,
       MEMORY("RIZI DOVUZU"),
       {MEMORY("RIZI DOVUZU")},
       3,
       50.0f,
       {0.0f, 5.0f, -7.0f},
       0},
      {4,
       "Rivivuzoz",
       5,
       true,
       nullptr,
       MEMORY("DAMN"),
       {MEMORY("DAMN")},
       15,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0},
      {5,
       "Der Izuriv",
       11,
       true,
       nullptr,
       MEMORY("DER IZURIV"),
       {MEMORY("DER IZURIV")},
       15,
       25.0f,
       {0.0f, 4.5f, -8.5f},
       2},
      {6,
       "Zazazevav",
       0,
       true,
       nullptr,
       MEMORY("RAZORBACK"),
       {MEMORY("RAZORBACK")},
       0,
       0.0f,
       {},
       0},
      {7,
       "Vavizira",
       7,
       true,
       nullptr,
       MEMORY("VAVIZIRA"),
       {MEMORY("VAVIZIRA")},
       15,
       50.0f,
       {0.0f, 6.0f, -10.5f},
       2},
      {8, "Corvale", 4, true, nullptr, MEMORY("CORVALE"), {MEMORY("CORVALE")}, 0, 0.0f, {}, 0},
      {9,
       "Dor Eze",
       15,
       false,
       "ERROR: WHY IS THE SEADOG BEING LOADED AS A DRONE?\n",
       MEMORY("THE SEADOG"),
       {MEMORY("SEADOG")},
       3,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0},
      {10,
       "RE Ravi",
       8,
       false,
       "ERROR: WHY IS THE COP BOAT BEING LOADED AS A DRONE?\n",
       MEMORY("THE SECRET COP BOAT"),
       {MEMORY("THE SECRET COP BOAT"), MEMORY("THE RE RAVI")},
       3,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0},
      {11,
       "Hovercraft",
       3,
       false,
       "ERROR: WHY IS THE HOVERCRAFT BEING LOADED AS A DRONE?\n",
       MEMORY("THE HOVERCRAFT"),
       {MEMORY("THE HOVERCRAFT"), MEMORY("HOVERCRAFT")},
       15,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0},
      {12,
       "Vode Davar",
       6,
       false,
       "ERROR: WHY IS VODE DAVAR BEING LOADED AS A DRONE?\n",
       MEMORY("VODE DAVAR"),
       {MEMORY("VODE DAVAR")},
       3,
       50.0f,
       {0.0f, 5.0f, -15.0f},
       0,
       {"TBBEXHABU50"}},
  };
  return boats;
}

#undef MEMORY

const std::vector<r2build::Entry>& Assets()
{
  static const std::vector<r2build::Entry> entries = boatassets::Entries();
  return entries;
}

boattrack::Course Course()
{
  return boattrack::LoopCourse();
}

// The generated craft assets (less `leaveOut`) as the current world file on the loop course,
// the level heap and loader fresh.
void StartWorld(const std::string& leaveOut = "")
{
  static std::string written = "-";
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  if (written != leaveOut)
  {
    std::vector<r2build::Entry> entries;
    for (const r2build::Entry& e : Assets())
      if (e.name != leaveOut)
        entries.push_back(e);
    r2test::WriteR2("machinery.r2", entries);
    written = leaveOut;
  }
  ASSERT_EQ(r2_Open("machinery.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boats_Init();
  boattypes_InitAll();
  sector_Init();
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(Course())), 0);
  particle_Reset();
  testing::internal::GetCapturedStdout();
}

// Puts the racer on slot `slot`'s world object in the loop course's band and sets it up.
std::string Load(int boat, int kind, int slot, RacerRecord* racer)
{
  *racer = RacerRecord{};
  racer->boat = static_cast<uint16_t>(boat);
  WorldOb* ob = &boats_Slots[slot];
  worldob_Init(ob);
  racer->worldOb = ob;
  ob->racer = racer;
  racer->boatXform = &ob->orient.rot[6];
  boattrack::BandCentre(Course(), 2, &ob->orient.pos[0], &ob->orient.pos[2]);
  testing::internal::CaptureStdout();
  boatLoadFns[boat](kind, slot, racer, kind != BOAT_LOD_DRONE ? 1 : 0);
  return testing::internal::GetCapturedStdout();
}

// One frame of the boat: its update, then its draw and the effect particles' draws.
void Frame(RacerRecord* r)
{
  WorldOb* ob = r->worldOb.get();
  const int32_t top = particle_HighTop;
  boatFrameFns[r->boat](ob);
  Xform at;
  xform_Translation(&at, 0.0f, 0.0f, 60.0f);
  mstack_Push(&at);
  boatDrawFns[r->boat](ob);
  for (int32_t i = particle_HighTop + 1; i <= top; ++i)
    particle_Pool[i].draw.get()(&particle_Pool[i]);
  mstack_Pop();
  ps2mesh_ResetBuffers();
  particle_UpdateAll();
  particle_UpdateAll();
  ++gameloop_FrameCounter;
}

// A run through the booster with the fire button held, then its end.
void RunThrough(RacerRecord* r, int boosting = 150, int after = 120)
{
  r->pickupSeconds = 5.0f;
  r->controls.buttons = 2;
  r->physBoat.boostRequest = 1;
  for (int i = 0; i < boosting; ++i)
    Frame(r);
  r->pickupSeconds = 0.0f;
  for (int i = 0; i < after; ++i)
    Frame(r);
}

bool Said(const std::string& out, const std::vector<const char*>& messages)
{
  for (const char* m : messages)
    if (out.find(m) != std::string::npos)
      return true;
  return false;
}

std::vector<int> Kinds(const BoatCase& b)
{
  return b.drone ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
}

// Meshes one draw of the boat puts out.
uint32_t MeshesDrawn(const RacerRecord& r)
{
  Xform at;
  xform_Translation(&at, 0.0f, 0.0f, 60.0f);
  mstack_Push(&at);
  mesh3d_ResetStats();
  ++gameloop_FrameCounter;
  boatDrawFns[r.boat](r.worldOb.get());
  mstack_Pop();
  ps2mesh_ResetBuffers();
  uint32_t meshes, materials, frame, generation;
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  return meshes;
}

// Frames with the booster asked for throughout: 0 afterwards when no booster ran.
int BoosterAfterAsking(RacerRecord* r, int frames = 20)
{
  r->pickupSeconds = 5.0f;
  r->controls.buttons = 2;
  r->physBoat.boostRequest = 1;
  for (int i = 0; i < frames; ++i)
    Frame(r);
  return r->physBoat.boosterState;
}
} // namespace

// ---- every boat: set-up at each kind, each object missing, the level heap running out -------

TEST(BoatKinds, SetUpAtEachKind)
{
  for (const BoatCase& b : Boats())
    for (int kind : {0, 1, 2})
    {
      SCOPED_TRACE(std::string(b.name) + " kind " + std::to_string(kind));
      StartWorld();
      RacerRecord& r = racer_Table[3];
      const std::string said = Load(b.boat, kind, 6, &r);
      if (kind == BOAT_LOD_DRONE && !b.drone)
      {
        // Its line and nothing else: no record, no hull, no kind written.
        EXPECT_EQ(said, b.refusal);
        EXPECT_EQ(r.boatState.get(), nullptr);
        EXPECT_EQ(r.boatObject.get(), nullptr);
        EXPECT_EQ(r.loadStatus, 0);
        EXPECT_EQ(r.lodKind, 0);
        continue;
      }
      EXPECT_EQ(said.find("NOT ENOUGH"), std::string::npos) << said;
      EXPECT_EQ(said.find(">>>"), std::string::npos) << said;
      EXPECT_EQ(r.loadStatus, 3);
      EXPECT_EQ(r.lodKind, kind);
      ASSERT_NE(r.boatObject.get(), nullptr);
      ASSERT_NE(r.boatState.get(), nullptr);
      char hulls[3][12] = {}, name[16] = {};
      ASSERT_GE(boattypes_HullNames(b.boat, kind, hulls), 1);
      obsys_GetName(r.boatObject.get(), name);
      EXPECT_STREQ(name, hulls[0]);
      EXPECT_EQ(static_cast<BoatCommonState*>(r.boatState.get())->phase, 6 * b.phaseFactor);
      const bool light = b.lightMode != 0 && kind != BOAT_LOD_DRONE;
      auto* wl = static_cast<WorldLight*>(list_First(&boats_Slots[6].lights));
      EXPECT_EQ(wl != nullptr, light);
      if (light && wl)
      {
        EXPECT_EQ(wl->light.colorMode, b.lightMode);
        EXPECT_EQ(wl->light.range, b.lightRange);
        for (int i = 0; i < 3; ++i)
          EXPECT_EQ(wl->local[i], b.lightAt[i]) << i;
        EXPECT_EQ(wl->templateFlags, b.lightWord);
        EXPECT_EQ(wl->light.flags & LIGHT_ENABLED, 0);
      }
      EXPECT_GE(MeshesDrawn(r), 1u);
      // The whole booster runs and draws at this kind; every draw puts animated colours 17
      // and 18 back as it found them, the fire's glow included.
      const float before[2][3] = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}};
      for (int c = 0; c < 3; ++c)
      {
        light_ColorSlots[17][c] = before[0][c];
        light_ColorSlots[18][c] = before[1][c];
      }
      r.pickupSeconds = 5.0f;
      r.controls.buttons = 2;
      r.physBoat.boostRequest = 1;
      r.pickupFlags = 1;
      for (int f = 0; f < 200; ++f)
      {
        if (f == 150)
          r.pickupSeconds = 0.0f;
        Frame(&r);
        for (int c = 0; c < 3; ++c)
        {
          ASSERT_EQ(light_ColorSlots[17][c], before[0][c]) << f;
          ASSERT_EQ(light_ColorSlots[18][c], before[1][c]) << f;
        }
      }
      RunThrough(&r);
      EXPECT_EQ(r.physBoat.boosterState, 0) << "the booster over";
    }
}

TEST(BoatKinds, EachLoadedObjectMissingInTurn)
{
  // What each set-up loads at each kind, from a complete load.
  struct Use
  {
    const BoatCase* b;
    int kind;
    std::set<std::string> names;
  };
  std::vector<Use> uses;
  std::set<std::string> all;
  for (const BoatCase& b : Boats())
    for (int kind : Kinds(b))
    {
      StartWorld();
      RacerRecord& r = racer_Table[2];
      Load(b.boat, kind, 1, &r);
      ASSERT_EQ(r.loadStatus, 3) << b.name;
      char player[3][12] = {};
      boattypes_HullNames(b.boat, BOAT_LOD_PLAYER, player);
      Use u{&b, kind, {}};
      for (const r2build::Entry& e : Assets())
        if (obsys_FindLoaded(e.name.c_str()) || (kind != BOAT_LOD_PLAYER && e.name == player[0]))
          u.names.insert(e.name);
      ASSERT_GE(u.names.size(), 2u);
      all.insert(u.names.begin(), u.names.end());
      uses.push_back(u);
    }
  // One world without each name, every set-up that loads it.
  for (const std::string& name : all)
    for (const Use& u : uses)
    {
      if (!u.names.count(name))
        continue;
      const BoatCase& b = *u.b;
      const int kind = u.kind;
      SCOPED_TRACE(std::string(b.name) + " kind " + std::to_string(kind) + " without " + name);
      StartWorld(name);
      RacerRecord& r = racer_Table[2];
      const std::string said = Load(b.boat, kind, 1, &r);
      char hulls[3][12] = {}, player[3][12] = {};
      const int hullCount = boattypes_HullNames(b.boat, kind, hulls);
      boattypes_HullNames(b.boat, BOAT_LOD_PLAYER, player);
      bool hull = false;
      for (int i = 0; i < hullCount; ++i)
        hull |= name == hulls[i];
      // The Hovercraft and Dor Eze load their player hull three times over.
      hull |= kind == BOAT_LOD_PLAYER && name == player[0];
      const bool borrowed = kind != BOAT_LOD_PLAYER && name == player[0];
      if (name == "G_FGLOWRDHA")
      {
        // Without the roof glow only the roof lights are left out.
        EXPECT_EQ(r.loadStatus, 3);
        EXPECT_EQ(static_cast<MpBoatState*>(r.boatState.get())->roofGlow.get(), nullptr);
        continue;
      }
      if (std::find(b.referenced.begin(), b.referenced.end(), name) != b.referenced.end())
      {
        EXPECT_EQ(r.loadStatus, 3);
        EXPECT_NE(said.find("references non-existant object " + name + "."), std::string::npos)
            << said;
        continue;
      }
      if (hull || borrowed)
      {
        EXPECT_EQ(r.loadStatus, 0);
        EXPECT_EQ(r.boatObject.get(), nullptr);
        // The borrowed player hull fails without a message of its own.
        EXPECT_EQ(said.find(b.hullMessage) != std::string::npos, !borrowed) << said;
        EXPECT_EQ(MeshesDrawn(r), 0u);
      }
      else
      {
        EXPECT_EQ(r.loadStatus, 1);
        EXPECT_NE(r.boatObject.get(), nullptr);
        EXPECT_TRUE(Said(said, b.listMessages)) << said;
        EXPECT_GE(MeshesDrawn(r), 1u) << "the hull still drawn";
      }
      EXPECT_EQ(BoosterAfterAsking(&r), 0) << "no frame work below status 2";
    }
}

TEST(BoatKinds, LevelHeapRunningOutAtEachAllocation)
{
  for (const BoatCase& b : Boats())
    for (int kind : Kinds(b))
    {
      SCOPED_TRACE(std::string(b.name) + " kind " + std::to_string(kind));
      StartWorld();
      RacerRecord& r = racer_Table[2];
      std::vector<std::pair<uint32_t, uint32_t>> log;
      const uint32_t free0 = levelheap_BytesFree();
      boat_fakes::LogAllocations(&log);
      Load(b.boat, kind, 1, &r);
      boat_fakes::LogAllocations(nullptr);
      ASSERT_EQ(r.loadStatus, 3);
      ASSERT_FALSE(log.empty());
      std::set<int> statuses;
      for (const auto& [freeBefore, size] : log)
      {
        // Just too little left for this allocation.
        const uint32_t limit = free0 - freeBefore + size - 32;
        StartWorld();
        const uint32_t now = levelheap_BytesFree();
        if (now > limit)
          levelheap_Alloc((now - limit) & ~31u, 1);
        const std::string said = Load(b.boat, kind, 1, &r);
        statuses.insert(r.loadStatus);
        EXPECT_TRUE(r.loadStatus == 0 || r.loadStatus == 1 || r.loadStatus == 3) << r.loadStatus;
        if (r.loadStatus == 0)
        {
          EXPECT_EQ(r.boatObject.get(), nullptr);
        }
        if (!r.boatState)
        {
          EXPECT_EQ(r.loadStatus, 0);
          EXPECT_NE(said.find(b.hullMessage), std::string::npos) << said;
        }
        else if (r.loadStatus == 1)
        {
          EXPECT_TRUE(Said(said, b.listMessages)) << said;
        }
        // Drawing may find no heap for its packets either; it says so and goes on.
        testing::internal::CaptureStdout();
        RunThrough(&r, 20, 10);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(boat_fakes::GuardsIntact());
      }
      // Both a missing hull and a missing part were reached.
      EXPECT_TRUE(statuses.count(0));
      EXPECT_EQ(statuses.count(1), kind == BOAT_LOD_DRONE ? 0u : 1u);
    }
}

TEST(BoatKinds, LevelHeapTooSmallForTheRecord)
{
  for (const BoatCase& b : Boats())
    for (int kind : {BOAT_LOD_PLAYER, BOAT_LOD_HIGH})
    {
      SCOPED_TRACE(std::string(b.name) + " kind " + std::to_string(kind));
      StartWorld();
      // 32 bytes between the two ends: less than any boat's record.
      void* low = levelheap_GetEnd(0);
      levelheap_SetEnd(static_cast<uint8_t*>(low) + 32, 1);
      RacerRecord& r = racer_Table[2];
      const std::string said = Load(b.boat, kind, 1, &r);
      EXPECT_EQ(r.loadStatus, 0);
      EXPECT_EQ(r.boatState.get(), nullptr);
      EXPECT_EQ(r.boatObject.get(), nullptr);
      EXPECT_NE(said.find(b.hullMessage), std::string::npos) << said;
      EXPECT_EQ(BoosterAfterAsking(&r, 3), 0);
      EXPECT_EQ(MeshesDrawn(r), 0u);
    }
}

// ---- the machinery by frame ------------------------------------------------------------------

namespace
{
template <typename S> S* Set(int boat, int kind, RacerRecord* r, int slot = 0)
{
  StartWorld();
  Load(boat, kind, slot, r);
  EXPECT_EQ(r->loadStatus, 3);
  return static_cast<S*>(r->boatState.get());
}

template <typename F> int FramesUntil(RacerRecord* r, F done, int limit = 400)
{
  for (int n = 1; n <= limit; ++n)
  {
    Frame(r);
    if (done())
      return n;
  }
  return limit + 1;
}

} // namespace

TEST(Hovercraft, BladesByThrottle)
{
  const struct
  {
    float throttle, slow, blurred;
  } cases[] = {{0.5f, 0.45f, 0.55f}, {0.0f, 1.0f, 0.0f},  {-0.5f, 1.0f, 0.0f},
               {0.9f, 0.01f, 0.99f}, {0.91f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.throttle);
    float slow, blurred;
    hovercraft_BladeAlphas(c.throttle, &slow, &blurred);
    EXPECT_NEAR(slow, c.slow, 1e-5f);
    EXPECT_NEAR(blurred, c.blurred, 1e-5f);
  }
}

TEST(Hovercraft, BoosterFansAndHousings)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<HovercraftState>(11, 0, &r);
  EXPECT_EQ(s->boosterFrames, 24);
  // The particle goes out every frame, fire or not (it carries the blades).
  const int32_t free0 = particle_FreeCount;
  boatFrameFns[11](r.worldOb.get());
  EXPECT_EQ(particle_FreeCount, free0 - 1);
  particle_UpdateAll();
  particle_UpdateAll();
  r.pickupSeconds = 5.0f;
  r.controls.throttle = 1.0f;
  r.controls.steer = -1.0f;
  const int deploy = FramesUntil(&r, [&] { return s->boosterState == 2; });
  EXPECT_EQ(deploy, 24);
  EXPECT_EQ(r.pickupFlags & 1u, 1u);
  EXPECT_EQ(s->fireState, 4);
  // The fans approach their target by a tenth of the gap and never reach it.
  EXPECT_LT(s->fanSpeed, 6666.0f);
  EXPECT_GT(s->fanSpeed, 6666.0f * 0.9f);
  EXPECT_GT(s->housingYaw, 7280.0f * 0.97f);
  EXPECT_LT(s->housingYaw, 7280.0f);
  r.pickupSeconds = 0.0f;
  const int stow = FramesUntil(&r, [&] { return s->boosterState == 0; });
  EXPECT_EQ(stow, 24);
  // The high kind puts the fire at the housings without drawing them.
  Set<HovercraftState>(11, 1, &r);
  r.pickupSeconds = 5.0f;
  r.controls.buttons = 2;
  for (int i = 0; i < 40; ++i)
    Frame(&r);
  s = static_cast<HovercraftState*>(r.boatState.get());
  EXPECT_EQ(s->fireState, 7);
  EXPECT_EQ(s->leftHousing.trans[0], -6.0f);
  EXPECT_EQ(s->rightHousing.trans[2], -7.1f);
  EXPECT_EQ(s->leftHousing.kind, XFORM_TRANSLATION);
}

namespace
{
// The boat-spray sources (pool 5) started since the last call, their positions; the pool
// emptied.
std::vector<std::array<float, 3>> TakeSprays()
{
  std::vector<std::array<float, 3>> out;
  for (CollSource& src : collpart_Pools[5].sources)
    if (src.flags & COLLSOURCE_ACTIVE)
    {
      out.push_back({src.position[0], src.position[1], src.position[2]});
      src.flags = 0;
    }
  return out;
}
} // namespace

TEST(Corvale, ExhaustDiesBelowPointTwo)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<CorvaleState>(8, 0, &r);
  // Held without an active pickup timer: no exhaust.
  r.physBoat.boostRequest = 1;
  corvale_UpdateExhaust(&r, s);
  EXPECT_EQ(s->exhaustOn, 0);
  EXPECT_EQ(s->exhaustLevel, 0.0f);
  s->exhaustLevel = 0.9f;
  r.physBoat.boostRequest = 0;
  gameloop_FrameCounter = 12; // a puffing frame
  const float want[] = {0.495f, 0.27225f, 0.0f};
  for (float w : want)
  {
    corvale_UpdateExhaust(&r, s);
    EXPECT_NEAR(s->exhaustLevel, w, 1e-5f);
    EXPECT_EQ(s->exhaustOn, w > 0.0f ? 1 : 0);
  }
}

TEST(Corvale, StacksInTurnAndNoPuffFromStackZeroAfterTheDarkPhase)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<CorvaleState>(8, 0, &r);
  r.physBoat.boostRequest = 1;
  r.pickupFlags = 1;
  gameloop_FrameCounter = 0;
  std::vector<int> stacks, puffs;
  for (int f = 0; f < 24; ++f)
  {
    const int before = s->stack;
    gameloop_FrameCounter = static_cast<uint32_t>(f);
    corvale_UpdateExhaust(&r, s);
    stacks.push_back(s->stack);
    if (s->stack != before)
      puffs.push_back(f % 12);
    if (f % 12 < 9)
    {
      EXPECT_EQ(s->exhaustOn, 1) << f;
      const float big = s->exhaustLevel + 0.45f;
      EXPECT_FLOAT_EQ(s->flameScale, f % 3 == 1 ? big : big * 0.6f) << f;
    }
    else
      EXPECT_EQ(s->flameScale, 0.0f) << f;
  }
  const std::vector<int> want = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0,
                                 0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0};
  EXPECT_EQ(stacks, want);
  // Puffs where the stack changes: into 1, into 2, and into the dark phase; none at frame 0.
  EXPECT_EQ(puffs, (std::vector<int>{3, 6, 9, 3, 6, 9}));

  // Through the per-frame function: one spray source per change, at the new stack's place on
  // the boat; none for the high kind.
  for (int kind : {0, 1})
  {
    SCOPED_TRACE(kind);
    s = Set<CorvaleState>(8, kind, &r);
    r.physBoat.boostRequest = 1;
    r.pickupFlags = 1;
    r.pickupSeconds = 0.0f;
    TakeSprays();
    const Orient& o = r.worldOb->orient;
    std::vector<int> at;
    for (int f = 0; f < 24; ++f)
    {
      gameloop_FrameCounter = static_cast<uint32_t>(f);
      boatFrameFns[8](r.worldOb.get());
      for (const auto& p : TakeSprays())
      {
        float local[3];
        orient_WorldToLocal(local, p.data(), &o);
        at.push_back(f % 12);
        EXPECT_NEAR(local[2], corvale_StackPos[s->stack][2], 1e-3f) << f;
        EXPECT_NEAR(local[1], corvale_StackPos[s->stack][1], 1e-3f) << f;
      }
    }
    EXPECT_EQ(at, kind == 0 ? (std::vector<int>{3, 6, 9, 3, 6, 9}) : std::vector<int>{});
  }
}

TEST(Corvale, EnginesSwingBackTheShorterWayBeforeFolding)
{
  for (const float steer : {1.0f, -1.0f})
  {
    SCOPED_TRACE(steer);
    RacerRecord& r = racer_Table[0];
    auto* s = Set<CorvaleState>(8, 0, &r);
    r.pickupSeconds = 5.0f;
    r.controls.steer = steer;
    FramesUntil(&r, [&] { return s->boosterState == 2; });
    for (int i = 0; i < 60; ++i)
      Frame(&r);
    const int32_t out = s->engineYaw;
    // Eased with truncation toward zero: it settles 4 short of the full turn.
    EXPECT_EQ(out, steer > 0 ? 65536 - 4000 : 4000);
    r.pickupSeconds = 0.0f;
    Frame(&r);
    ASSERT_EQ(s->boosterState, 3);
    const int16_t count = s->boosterCount;
    int frames = 0;
    int32_t last = out;
    while (s->engineYaw != 0 && frames < 200)
    {
      Frame(&r);
      ++frames;
      // Toward 0 through the near side: never across the half turn.
      if (s->engineYaw != 0)
      {
        EXPECT_EQ(s->engineYaw > 32768, out > 32768);
        EXPECT_EQ(s->engineYaw > last, out > 32768);
      }
      last = s->engineYaw;
    }
    EXPECT_LT(frames, 60);
    // The fold-back waited for the engines.
    EXPECT_GE(s->boosterCount, count - 1);
    FramesUntil(&r, [&] { return s->boosterState == 0; });
    EXPECT_EQ(r.physBoat.boosterState, 0);
  }
}

TEST(DovErezov, FireDropsToFrameFiveAndDiesInSixFrames)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<RadHazardState>(2, 0, &r);
  r.pickupSeconds = 5.0f;
  const int deploy = FramesUntil(&r, [&] { return s->boosterState == 2; });
  EXPECT_EQ(deploy, 30); // the animation's 30 frames
  EXPECT_EQ(r.pickupFlags & 1u, 1u);
  // The glow goes out with the particle for the whole sequence.
  const int32_t free0 = particle_FreeCount;
  boatFrameFns[2](r.worldOb.get());
  EXPECT_EQ(particle_FreeCount, free0 - 1);
  particle_UpdateAll();
  particle_UpdateAll();
  r.controls.buttons = 2;
  std::vector<int> frames;
  for (int i = 0; i < 18; ++i)
  {
    Frame(&r);
    frames.push_back(s->fireFrame);
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6, 7, 8}));
  EXPECT_EQ(s->fireOn, 1);
  r.controls.buttons = 0;
  frames.clear();
  for (int i = 0; i < 8; ++i)
  {
    Frame(&r);
    frames.push_back(s->fireOn ? s->fireFrame : -9);
  }
  EXPECT_EQ(frames, (std::vector<int>{5, 4, 3, 2, 1, 0, -9, -9}));
  EXPECT_EQ(s->fireFrame, -1);
  // The next firing: part B's texture from frame 3, part A's from 1.
  r.controls.buttons = 2;
  Frame(&r);
  EXPECT_EQ(s->frameB, 3);
  EXPECT_EQ(s->frameA, 1);
  EXPECT_EQ(s->showA, 1);
  // The booster's end stows over the animation with the fire winding down.
  r.pickupSeconds = 0.0f;
  const int stow = FramesUntil(&r, [&] { return s->boosterState == 0; });
  EXPECT_EQ(stow, 30);
  EXPECT_EQ(s->fireOn, 0);
}

TEST(Zazazevav, Deploys110StowsIn94)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<RazorbackState>(6, 0, &r);
  r.pickupSeconds = 5.0f;
  Frame(&r);
  ASSERT_EQ(s->boosterState, 1);
  // Deploying goes on while the seconds are gone; the timer is activated only at its end.
  r.pickupSeconds = 0.0f;
  int deploy = 0;
  bool early = false;
  while (s->boosterState == 1 && deploy < 300)
  {
    Frame(&r);
    ++deploy;
    early |= s->boosterState == 1 && (r.pickupFlags & 1u);
    if (deploy == 60)
      r.pickupSeconds = 5.0f;
  }
  EXPECT_EQ(deploy, 110);
  EXPECT_FALSE(early);
  EXPECT_EQ(r.pickupFlags & 1u, 1u);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(s->hatchAngle[i], 0) << i;
    EXPECT_LT(s->enginePitch[i], -32768) << i;
  }
  EXPECT_NEAR(s->leftShift, -0.2f, 0.011f);
  EXPECT_NEAR(s->rightShift, 0.2f, 0.006f);
  r.pickupSeconds = 0.0f;
  Frame(&r);
  ASSERT_EQ(s->boosterState, 3);
  const int stow = FramesUntil(&r, [&] { return s->boosterState == 0; });
  EXPECT_EQ(stow, 94);
  EXPECT_EQ(r.physBoat.boosterState, 0);
}

TEST(Zazazevav, TwoSprayFramesThenExhaustsBurnTwoFrames)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<RazorbackState>(6, 0, &r);
  r.pickupFlags = 1;
  r.physBoat.boostRequest = 1;
  TakeSprays();
  for (int i = 0; i < 2; ++i)
  {
    const int32_t free0 = particle_FreeCount;
    razorback_UpdateExhaust(&r, s);
    EXPECT_EQ(s->glow, 0.0f) << i;
    EXPECT_EQ(particle_FreeCount, free0) << i; // no flame
    EXPECT_EQ(TakeSprays().size(), 3u) << i;   // spray from all three
    for (int e = 0; e < 3; ++e)
      EXPECT_EQ(s->exhaustPos[e][1], 2.5f) << i;
  }
  // From the third frame: each exhaust that lights burns s, then 1.3 s, then is dark.
  std::vector<std::vector<float>> sizes(3);
  for (int i = 0; i < 400; ++i)
  {
    razorback_UpdateExhaust(&r, s);
    for (int e = 0; e < 3; ++e)
      sizes[e].push_back(s->exhaustSize[e]);
    EXPECT_TRUE(TakeSprays().empty()) << i;
  }
  int lit = 0;
  for (int e = 0; e < 3; ++e)
    for (size_t i = 1; i + 1 < sizes[e].size(); ++i)
      if (sizes[e][i] > 0.0f && sizes[e][i - 1] == 0.0f)
      {
        ++lit;
        EXPECT_GE(sizes[e][i], 0.55f);
        EXPECT_LE(sizes[e][i], 0.8f);
        EXPECT_FLOAT_EQ(sizes[e][i + 1], sizes[e][i] * 1.3f);
        if (i + 2 < sizes[e].size())
        {
          EXPECT_EQ(sizes[e][i + 2], 0.0f);
        }
      }
  EXPECT_GT(lit, 20);
  // Released: everything out, and the next press bursts again.
  r.physBoat.boostRequest = 0;
  razorback_UpdateExhaust(&r, s);
  EXPECT_EQ(s->burstFrames, 0u);
  EXPECT_EQ(s->glow, 0.0f);
}

namespace
{
// Rivals for the watchers: racers 1.. at (x, z), the watcher in racer 0 at the origin facing
// +z, all in the race list.
void PlaceRivals(const std::vector<std::pair<float, float>>& at, uint32_t localRival = 99)
{
  racerCount = static_cast<uint32_t>(at.size() + 1);
  racerList[0] = &racer_Table[0];
  for (size_t i = 0; i < at.size(); ++i)
  {
    RacerRecord& o = racer_Table[i + 1];
    o = RacerRecord{};
    WorldOb* ob = &boats_Slots[i + 1];
    worldob_Init(ob);
    o.worldOb = ob;
    ob->racer = &o;
    ob->tws.x = at[i].first;
    ob->tws.z = at[i].second;
    ob->tws.radius = 8.0f;
    o.flags = i == localRival ? RACER_FLAG_LOCAL : 0;
    racerList[i + 1] = &o;
  }
  WorldOb* own = racer_Table[0].worldOb.get();
  orient_SetEuler(&own->orient, 0, 0, 0);
  own->tws.x = own->tws.z = 0.0f;
  own->tws.radius = 10.0f;
}

float Deg(float a)
{
  return a * 3.14159265f / 180.0f;
}
} // namespace

TEST(DorEze, WatchesOnlyRivalsAheadWithinSeventyDegrees)
{
  const struct
  {
    float angle; // off the bow, degrees
    float distance;
    bool watched;
  } cases[] = {{0, 100, true},    {65, 100, true},  {-65, 100, true}, {75, 100, false},
               {-75, 100, false}, {180, 60, false}, {120, 60, false}, {0, 300, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.angle) + " degrees at " + std::to_string(c.distance));
    RacerRecord& r = racer_Table[0];
    auto* s = Set<SeadogState>(9, 0, &r);
    PlaceRivals({{c.distance * std::sin(Deg(c.angle)), c.distance * std::cos(Deg(c.angle))}});
    hudRacePhase = 4;
    boat_game::Log().clear();
    const int frames = FramesUntil(
        &r, [&] { return s->target.get() != nullptr; }, 64);
    EXPECT_EQ(frames <= 32, c.watched) << frames;
    if (!c.watched)
      continue;
    EXPECT_EQ(
        std::count(boat_game::Log().begin(), boat_game::Log().end(), "audio_Call 505 255 0 19 0"),
        1);
    for (int i = 0; i < 20; ++i)
      Frame(&r);
    EXPECT_GT(std::fabs(s->bowYaw), 0.0f);
    EXPECT_EQ(s->bowYaw < 0.0f, c.angle < 0.0f);
    // Released as soon as it leaves the cone, with the sound stopped.
    racer_Table[1].worldOb->tws.z = -50.0f;
    Frame(&r);
    EXPECT_EQ(s->target.get(), nullptr);
    EXPECT_NE(std::find(boat_game::Log().begin(), boat_game::Log().end(), "audio_StopId 505"),
              boat_game::Log().end());
  }
}

TEST(DorEze, NoWatchBeforeTheRaceAndNoneOfThisMachinesBoats)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<SeadogState>(9, 0, &r);
  PlaceRivals({{0.0f, 80.0f}}, 0);
  hudRacePhase = 4;
  EXPECT_GT(FramesUntil(
                &r, [&] { return s->target.get() != nullptr; }, 70),
            70);
  PlaceRivals({{0.0f, 80.0f}});
  hudRacePhase = 2;
  EXPECT_GT(FramesUntil(
                &r, [&] { return s->target.get() != nullptr; }, 70),
            70);
  // Before the start the gesture goes to its held pose at once and stays.
  EXPECT_EQ(s->gestureFrame, 10);
}

TEST(DorEze, TwoDeployStagesAndTheFireArmedOnlyWhenDeployed)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<SeadogState>(9, 0, &r);
  r.pickupSeconds = 5.0f;
  r.controls.buttons = 2;
  std::vector<int> stages;
  int frames = 0;
  while (s->boosterState != 2 && frames < 100)
  {
    Frame(&r);
    ++frames;
    EXPECT_EQ(s->fireOn, 0) << frames;
    if (stages.empty() || stages.back() != s->deployStage)
      stages.push_back(s->deployStage);
  }
  EXPECT_EQ(frames, 1 + 20 + 16);
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3}));
  FramesUntil(
      &r, [&] { return s->fireState == 7; }, 20);
  EXPECT_EQ(s->fireOn, 1);
  r.pickupSeconds = 0.0f;
  stages.clear();
  const int stow = FramesUntil(&r,
                               [&]
                               {
                                 if (stages.empty() || stages.back() != s->deployStage)
                                   stages.push_back(s->deployStage);
                                 return s->boosterState == 0;
                               });
  EXPECT_EQ(stages, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(stow, 1 + 15 + 19);
  EXPECT_EQ(s->fireOn, 0);
}

TEST(REravi, AimStraightAlongTheAxisIs12740)
{
  const float b[2] = {0.0f, -1.0f};
  const float ahead[2] = {0.0f, -1.0f};
  EXPECT_NEAR(mpboat_Aim(b, ahead), 12740.0f, 1.0f);
  const float edge[2] = {std::sqrt(1.0f - 0.34202015f * 0.34202015f), 0.34202015f};
  const float atEdge[2] = {edge[0], -edge[1]};
  EXPECT_NEAR(mpboat_Aim(b, atEdge), 0.0f, 1e-3f);
  const float left[2] = {-0.6f, -0.8f}, right[2] = {0.6f, -0.8f};
  EXPECT_GT(mpboat_Aim(b, left) * mpboat_Aim(b, right), -1e9f);
  EXPECT_FLOAT_EQ(mpboat_Aim(b, left), -mpboat_Aim(b, right));
}

TEST(REravi, SirenNotBefore30FramesAndOnlyOtherMachinesTargets)
{
  struct Case
  {
    const char* what;
    int kind;
    float finish;
    uint32_t localRival;
    int32_t mode;
    bool target, siren;
  };
  const Case cases[] = {{"player kind", 0, 0.0f, 99, MPBOAT_STATE_RACE, true, true},
                        {"high kind", 1, 0.0f, 99, MPBOAT_STATE_RACE, true, false},
                        {"finished", 0, 80.0f, 99, MPBOAT_STATE_RACE, true, false},
                        {"this machine's boat", 0, 0.0f, 0, MPBOAT_STATE_RACE, false, false},
                        {"attract", 0, 0.0f, 99, 2, false, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    RacerRecord& r = racer_Table[0];
    auto* s = Set<MpBoatState>(10, c.kind, &r);
    r.finishTime = c.finish;
    // Straight along its search axis.
    PlaceRivals({{0.0f, -60.0f}}, c.localRival);
    StateMgrMode = c.mode;
    boat_game::Log().clear();
    int sirenAt = -1, targetAt = -1, blinks = 0;
    for (int f = 1; f <= 120; ++f)
    {
      Frame(&r);
      if (targetAt < 0 && s->mastTarget)
        targetAt = f;
      if (sirenAt < 0 && s->sirenOn)
        sirenAt = f;
      blinks += s->sirenBlink;
    }
    EXPECT_EQ(targetAt > 0, c.target) << targetAt;
    const auto calls =
        std::count(boat_game::Log().begin(), boat_game::Log().end(), "audio_Call 433 255 0 19 102");
    EXPECT_EQ(calls > 0, c.siren);
    if (c.target)
    {
      // The timer set at the sweep's start runs 30 frames first.
      EXPECT_GE(sirenAt, 31);
      EXPECT_GT(blinks, 0);
      EXPECT_NEAR(s->mastAngle, 12740.0f, 400.0f);
    }
    else
    {
      EXPECT_EQ(sirenAt, -1);
      EXPECT_LT(std::fabs(s->mastAngle), 12741.0f);
    }
  }
}

TEST(REravi, RoofLightsTwelveAndElevenStepsApart)
{
  RacerRecord& r = racer_Table[0];
  auto* s = Set<MpBoatState>(10, 0, &r);
  for (int f = 0; f < 60; ++f)
  {
    EXPECT_EQ((s->roofPhase[2] - s->roofPhase[0] + 24) % 24, 12) << f;
    EXPECT_EQ((s->roofPhase[3] - s->roofPhase[1] + 24) % 24, 11) << f;
    Frame(&r);
  }
  const float rhythm[24] = {0.4f, 0.8f, 0.8f, 0.8f, 0.4f, 0, 0, 0.4f, 0.8f, 0.8f, 0.8f, 0.4f};
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(mpboat_Rhythm(i), rhythm[i]) << i;
  // The booster raises mast and engine over 40 frames, lowers them over 25.
  r.pickupSeconds = 5.0f;
  EXPECT_EQ(FramesUntil(&r, [&] { return s->boosterState == 2; }), 41);
  EXPECT_EQ(s->raiseHeight, 4.0f);
  r.pickupSeconds = 0.0f;
  EXPECT_EQ(FramesUntil(&r, [&] { return s->boosterState == 0; }), 26);
}
