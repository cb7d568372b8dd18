// missbehave_test.cpp -- the Rizi Dovuzu by frame (booster deploy and stow, the nine-state fire
// with its ignition, dying, re-ignition and burn-out), its set-up at the three detail kinds
// from the generated craft assets (with a missing part or hull), and the boat-type tables'
// common path that the other twelve boats take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/racer.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
// Records in static storage, which has console addresses.
MissBehaveState s_states[RACER_COUNT];
// Counts the Boat fixtures made so far. Taken modulo RACER_COUNT it picks the next record, so
// fixtures made one after another get different slots until the count wraps.
int s_next;

// Joins a racer record to a booster state by hand, with no world file and no loader, so the step
// functions can be run frame by frame. It owns neither record: both members are references into
// static arrays.
struct Boat
{
  RacerRecord& racer;
  MissBehaveState& s;
  // Both initialisers read s_next before the body raises it, so the racer and its state share one
  // index. The body then overwrites both records, which keeps a slot used again after the wrap
  // from carrying anything over.
  Boat() : racer(racer_Table[s_next % RACER_COUNT]), s(s_states[s_next % RACER_COUNT])
  {
    ++s_next;
    racer = RacerRecord{};
    s = MissBehaveState{};
    racer.lodKind = BOAT_LOD_PLAYER;
    racer.loadStatus = 3;
    racer.boatState = &s;
  }
  // The booster step comes first, so the fire step works on the booster state of the same frame.
  // The burn-out case below expects booster state 3 and fire state 8 after a single call.
  void Frame()
  {
    missbehave_BoosterStep(&racer, &s);
    missbehave_FireStep(&racer, &s);
  }
  // The fire button is the bit of value 2. The whole word is replaced, so no other button stays
  // pressed.
  void Button(bool on) { racer.controls.buttons = on ? 2u : 0u; }
  // Frames until the predicate holds, at most limit (limit + 1 when it never did).
  template <typename F> int FramesUntil(F done, int limit = 200)
  {
    // The frame runs before the test, so the result is at least 1 even when the condition already
    // held. The predicate is called once a frame, which lets a caller put checks of its own in it.
    for (int n = 1; n <= limit; ++n)
    {
      Frame();
      if (done())
        return n;
    }
    return limit + 1;
  }
  // Deployed and armed: state 2 of the sequence, fire state 4.
  void Deploy()
  {
    racer.pickupSeconds = 10.0f;
    // The count is dropped here. A booster that never deployed shows up in the caller's own
    // checks, such as the one for fire state 4.
    FramesUntil([&] { return s.boosterState == 2; });
    Frame(); // the fire arms
  }
};

void StartGame()
{
  boat_game::Reset();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
}
} // namespace

// Takes one boat through the whole booster cycle, states 0, 1, 2, 3, 0 and again 1, and checks
// that the physics record's copy of the state follows. The steps build on each other: each part
// starts from the fan speed, button and pickup seconds the part before has left.
TEST(RiziDovuzu, BoosterDeploysOver40FramesAndStowsOver25)
{
  StartGame();
  Boat b;
  b.racer.pickupSeconds = 5.0f;
  // This frame only enters state 1. The 40 deploying frames are counted after it, so state 2 comes
  // 41 frames after rest.
  b.Frame();
  EXPECT_EQ(b.s.boosterState, 1);
  EXPECT_EQ(b.racer.physBoat.boosterState, 1);
  EXPECT_FLOAT_EQ(b.s.fanSpeed, -4.0f);
  // Starts below 0 so that the first height passes the strict comparison even if it is 0.
  float last = -1.0f;
  int deploying = 0;
  // The limit of 100 ends the loop if the booster never deploys; the count then differs from 40
  // and the test fails.
  while (b.s.boosterState == 1 && deploying < 100)
  {
    b.Frame();
    ++deploying;
    // The frame that reaches state 2 is left out, because the height is then 2.42 itself and would
    // fail the strict upper bound.
    if (b.s.boosterState == 1)
    {
      EXPECT_GT(b.s.raiseHeight, last);
      EXPECT_LT(b.s.raiseHeight, 2.42f);
      EXPECT_GE(b.s.fanSpeed, -130.0f);
      last = b.s.raiseHeight;
    }
  }
  EXPECT_EQ(deploying, 40);
  EXPECT_EQ(b.s.boosterState, 2);
  EXPECT_FLOAT_EQ(b.s.raiseHeight, 2.42f);
  EXPECT_FLOAT_EQ(b.s.fanSpeed, -130.0f);
  EXPECT_EQ(b.racer.pickupFlags & 1u, 1u);
  EXPECT_EQ(b.racer.physBoat.boosterState, 2);
  // Not driven on this machine: no announcement.
  for (const std::string& line : boat_game::Log())
    EXPECT_EQ(line.find("audio_Announce"), std::string::npos) << line;

  // Deployed: the fire button spins the fan up to its limit, and it runs down to -130 after.
  b.Button(true);
  // 100 frames is an upper limit, not the spin-up time. The exact -1900 shows that the speed stops
  // at its limit instead of passing it.
  for (int i = 0; i < 100; ++i)
    b.Frame();
  EXPECT_FLOAT_EQ(b.s.fanSpeed, -1900.0f);
  b.Button(false);
  for (int i = 0; i < 200; ++i)
    b.Frame();
  EXPECT_FLOAT_EQ(b.s.fanSpeed, -130.0f);
  // A finished racer's button does not count.
  b.racer.finishTime = 80.0f;
  // The button is held with a finish time set. The fan must stay within 10 of -130 rather than
  // start towards -1900.
  b.Button(true);
  b.Frame();
  EXPECT_LT(b.s.fanSpeed, -120.0f);
  EXPECT_GT(b.s.fanSpeed, -140.0f);

  // With the seconds gone, one frame is enough to go from deployed to stowing, even though the
  // button is still held.
  b.racer.pickupSeconds = 0.0f;
  b.Frame();
  EXPECT_EQ(b.s.boosterState, 3);
  EXPECT_EQ(b.racer.physBoat.boosterState, 3);
  // Stowing goes on whatever the pickup seconds do.
  b.racer.pickupSeconds = 3.0f;
  const int stowing = b.FramesUntil([&] { return b.s.boosterState == 0; });
  EXPECT_EQ(stowing, 25);
  EXPECT_EQ(b.racer.physBoat.boosterState, 0);
  EXPECT_EQ(b.s.raiseHeight, 0.0f);
  EXPECT_EQ(b.s.fanSpeed, 0.0f);
  // A new sequence starts from state 0 at the next frame with seconds.
  b.Frame();
  // The 3 seconds given during the stow are still there, so a single frame starts the next deploy.
  EXPECT_EQ(b.s.boosterState, 1);
}

// The human and local flags together bring the announcement, where the boat without flags in the
// test above gave none.
TEST(RiziDovuzu, DeployedLocalBoatAnnouncesTheBooster)
{
  StartGame();
  Boat b;
  b.racer.flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  // Lines logged during start-up must not count. Deploy runs one frame past state 2, so a count of
  // exactly 1 also shows that the call is not repeated on that next frame.
  boat_game::Log().clear();
  b.Deploy();
  EXPECT_EQ(std::count(boat_game::Log().begin(), boat_game::Log().end(), "audio_Announce 18"), 1);
}

// Running out of seconds in state 1 pauses the deploy: it neither stows nor loses the frames
// already run. Compare state 2, where the same loss leads to state 3.
TEST(RiziDovuzu, DeployingWaitsWhileTheSecondsAreGone)
{
  StartGame();
  Boat b;
  b.racer.pickupSeconds = 5.0f;
  // Of these 11 frames the first enters state 1 and the other 10 are deploying frames.
  for (int i = 0; i < 11; ++i)
    b.Frame();
  // A copy, not a reference, so it keeps the values from before the wait while b.s goes on
  // changing.
  const MissBehaveState held = b.s;
  b.racer.pickupSeconds = 0.0f;
  for (int i = 0; i < 30; ++i)
    b.Frame();
  EXPECT_EQ(b.s.boosterState, 1);
  EXPECT_EQ(b.s.boosterCount, held.boosterCount);
  EXPECT_EQ(b.s.raise, held.raise);
  b.racer.pickupSeconds = 5.0f;
  // 10 of the 40 deploying frames were run before the wait.
  EXPECT_EQ(b.FramesUntil([&] { return b.s.boosterState == 2; }), 30);
}

// Walks the fire through its states: 4 armed, 5 igniting, 6 dying, 7 burning, 8 burning out during
// a stow, then 0 and 1 until the next deploy. Each block makes its own Boat and deploys it afresh,
// so no block depends on the one before.
TEST(RiziDovuzu, FireByFrame)
{
  StartGame();
  {
    SCOPED_TRACE("ignition released after two frames dies within 7 frames");
    Boat b;
    b.Deploy();
    ASSERT_EQ(b.s.fireState, 4);
    b.Button(true);
    // The frame that sees the button goes from 4 to 5 at once, with the fire on and the intensity
    // at 0.25. The two frames after it are igniting frames.
    b.Frame();
    EXPECT_EQ(b.s.fireState, 5);
    EXPECT_EQ(b.s.fireOn, 1);
    EXPECT_FLOAT_EQ(b.s.fireIntensity, 0.25f);
    b.Frame();
    b.Frame();
    b.Button(false);
    const int out = b.FramesUntil([&] { return b.s.fireOn == 0; });
    EXPECT_LE(out, 7);
    // The fire goes back to armed, not to 0, because the booster is still deployed. Another press
    // can light it without a new deploy.
    EXPECT_EQ(b.s.fireState, 4);
    EXPECT_EQ(b.s.fireIntensity, 0.0f);
  }
  // All these hold times are below the 7 igniting frames that lead to state 7, so the release
  // falls within the ignition. With 0 the button goes up straight after the frame that lit the
  // fire.
  for (int heldFor : {0, 1, 3, 5})
  {
    SCOPED_TRACE("released after " + std::to_string(heldFor) + " igniting frames");
    Boat b;
    b.Deploy();
    b.Button(true);
    b.Frame();
    for (int i = 0; i < heldFor; ++i)
      b.Frame();
    b.Button(false);
    EXPECT_LE(b.FramesUntil([&] { return b.s.fireOn == 0; }), 7);
  }
  {
    SCOPED_TRACE("pressed again while dying: re-ignites from 0.25");
    Boat b;
    b.Deploy();
    b.Button(true);
    b.Frame();
    b.Frame();
    b.Button(false);
    // Four frames after the release the fire is below 0.25 but not yet out. The two ASSERT lines
    // make sure of that, since otherwise the return to 0.25 would prove nothing.
    for (int i = 0; i < 4; ++i)
      b.Frame();
    ASSERT_EQ(b.s.fireState, 6);
    ASSERT_LT(b.s.fireIntensity, 0.25f);
    b.Button(true);
    b.Frame();
    EXPECT_EQ(b.s.fireState, 5);
    EXPECT_FLOAT_EQ(b.s.fireIntensity, 0.25f);
    EXPECT_EQ(b.s.fireOn, 1);
  }
  {
    SCOPED_TRACE("held: burning at 0.75 after 7 frames, the flame wave and the texture cycle");
    Boat b;
    b.Deploy();
    b.Button(true);
    b.Frame();
    EXPECT_EQ(b.FramesUntil([&] { return b.s.fireState == 7; }), 7);
    EXPECT_FLOAT_EQ(b.s.fireIntensity, 0.75f);
    // The flicker runs up and down between 0 and 3 and repeats after six frames: 1, 2, 3, 2, 1, 0,
    // then 1, 2 again.
    const int wave[] = {1, 2, 3, 2, 1, 0, 1, 2};
    // Both start outside the expected range of 7 to 16, so the first sample replaces them.
    int minCount = 99, maxCount = 0;
    for (int w : wave)
    {
      b.Frame();
      EXPECT_EQ(b.s.flicker, w);
    }
    for (int i = 0; i < 30; ++i)
    {
      b.Frame();
      minCount = std::min<int>(minCount, b.s.fireCount);
      maxCount = std::max<int>(maxCount, b.s.fireCount);
    }
    EXPECT_EQ(minCount, 7);
    EXPECT_EQ(maxCount, 16);
    // The fire count is also the texture index. Counts 7 to 16 cover the ten burning textures, 2A
    // to 2J, and index 6 is the last of the ignition ones before them.
    EXPECT_STREQ(missbehave_FireTextureName(7), "TBFFIREBO2A");
    EXPECT_STREQ(missbehave_FireTextureName(16), "TBFFIREBO2J");
    EXPECT_STREQ(missbehave_FireTextureName(6), "TBFEXHABO26");
    // Released while burning: one frame to leave the burning state, then it dies as an
    // ignition does.
    b.Button(false);
    EXPECT_EQ(b.FramesUntil([&] { return b.s.fireOn == 0; }), 8);
  }
  {
    SCOPED_TRACE("pickup seconds run out while burning: out within 7 frames of the stow");
    Boat b;
    b.Deploy();
    b.Button(true);
    // One frame lights the fire and seven bring it to state 7, so about twelve of these twenty are
    // spent burning.
    for (int i = 0; i < 20; ++i)
      b.Frame();
    ASSERT_EQ(b.s.fireState, 7);
    b.racer.pickupSeconds = 0.0f;
    b.Frame();
    EXPECT_EQ(b.s.boosterState, 3);
    EXPECT_EQ(b.s.fireState, 8);
    float last = b.s.fireIntensity;
    // The predicate also checks that the intensity never rises from one frame to the next,
    // although the button is still held.
    const int out = b.FramesUntil(
        [&]
        {
          EXPECT_LE(b.s.fireIntensity, last);
          last = b.s.fireIntensity;
          return b.s.fireOn == 0;
        });
    EXPECT_LE(out, 7);
    // The fire ends in 0 here, not in 4 as after a plain release, because the booster is being
    // stowed and the fire may not be lit again.
    EXPECT_EQ(b.s.fireState, 0);
    // The fire resets and idles until the next deploy.
    b.Frame();
    EXPECT_EQ(b.s.fireState, 1);
  }
}

// The first two pairs fail on the load status and the third on the drone kind, although its status
// is the full 3. Seconds and steering are both set, so the booster and the fins would have
// something to answer.
TEST(RiziDovuzu, NoFrameWorkBelowStatusTwoOrForTheDroneKind)
{
  StartGame();
  for (const auto& [status, kind] : {std::pair<int, int>{1, 0}, {0, 1}, {3, 2}})
  {
    Boat b;
    WorldOb& ob = boats_Slots[0];
    worldob_Init(&ob);
    ob.racer = &b.racer;
    b.racer.loadStatus = static_cast<uint16_t>(status);
    b.racer.lodKind = static_cast<int16_t>(kind);
    b.racer.pickupSeconds = 5.0f;
    b.racer.controls.steer = 1.0f;
    // Goes in by the world object, which leads to the state through its racer pointer, instead of
    // calling the step functions as Frame does.
    missbehave_Update(&ob);
    EXPECT_EQ(b.s.boosterState, 0);
    EXPECT_EQ(b.s.finAngle, 0);
  }
}

namespace
{
// The generated craft assets as the current world file; the level heap and loader fresh.
void StartWorld(const std::vector<std::string>& leaveOut = {})
{
  r2test::Reset();
  standins_Log().recordOnly = true;
  boat_game::Reset();
  std::vector<r2build::Entry> entries;
  // Entries whose name is in leaveOut are skipped, which is how a test makes one part fail to
  // load. The match is on the whole name.
  for (const r2build::Entry& e : boatassets::Entries())
    if (std::find(leaveOut.begin(), leaveOut.end(), e.name) == leaveOut.end())
      entries.push_back(e);
  r2test::WriteR2("types.r2", entries);
  ASSERT_EQ(r2_Open("types.r2"), 1);
  obsys_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boats_Init();
  testing::internal::GetCapturedStdout();
}

// Meshes the draw put out (its own, with the world object's transform pushed by the caller).
uint32_t MeshesDrawn(void (*draw)(WorldOb*), WorldOb* ob)
{
  Xform at;
  xform_Translation(&at, 0.0f, 0.0f, 60.0f);
  mstack_Push(&at);
  // Cleared just before the draw, so the figure returned covers this one call.
  mesh3d_ResetStats();
  draw(ob);
  mstack_Pop();
  uint32_t meshes, materials, frame, generation;
  mesh3d_GetStats(&meshes, &materials, &frame, &generation);
  return meshes;
}

// Links the racer and the slot's world object both ways before the loader runs, then calls the
// boat's entry in the load table. The last argument is 1 for the player and high kinds and 0 for
// the drone. The captured output is returned so that callers can look for messages.
std::string Load(int boat, int kind, int slot, RacerRecord* racer)
{
  racer->worldOb = &boats_Slots[slot];
  worldob_Init(&boats_Slots[slot]);
  boats_Slots[slot].racer = racer;
  testing::internal::CaptureStdout();
  boatLoadFns[boat](kind, slot, racer, kind != BOAT_LOD_DRONE ? 1 : 0);
  return testing::internal::GetCapturedStdout();
}
} // namespace

// Loads boat 3 at each detail kind and checks what each gets: three hulls for the player, two for
// high and one for the drone, with an engine light on the first two.
TEST(RiziDovuzu, SetUpAtEachKind)
{
  struct Case
  {
    int kind;
    const char* first;
    int hulls;
    bool light;
  };
  const Case cases[] = {{BOAT_LOD_PLAYER, "GBBMISSHUP0", 3, true},
                        {BOAT_LOD_HIGH, "GBBMISSHUH0", 2, true},
                        {BOAT_LOD_DRONE, "GBBDMISHUH0", 1, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.first);
    // A fresh world for each case, so that objects loaded for one kind cannot be found by the
    // next.
    StartWorld();
    RacerRecord& r = racer_Table[7];
    r = RacerRecord{};
    const std::string said = Load(3, c.kind, 5, &r);
    EXPECT_EQ(said.find("NOT ENOUGH"), std::string::npos) << said;
    EXPECT_EQ(r.loadStatus, 3);
    EXPECT_EQ(r.lodKind, c.kind);
    ASSERT_NE(r.boatObject.get(), nullptr);
    char name[16] = {};
    obsys_GetName(r.boatObject.get(), name);
    EXPECT_STREQ(name, c.first);
    auto* s = static_cast<MissBehaveState*>(r.boatState.get());
    ASSERT_NE(s, nullptr);
    // 65 is 5 x 13 for slot 5, in line with the common path below, where the phase is the slot
    // number times the boat's flash factor. The racer index 7 plays no part.
    EXPECT_EQ(s->phase, 65);
    // Hull slots past the kind's count must be 0, not just unused.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(s->hulls[i] != 0, i < c.hulls) << i;
    EXPECT_EQ(list_First(&boats_Slots[5].lights) != nullptr, c.light);
    EXPECT_EQ(s->engineLight.templateFlags, 0u);
    if (c.light)
    {
      EXPECT_EQ(s->engineLight.light.colorMode, 3);
      EXPECT_EQ(s->engineLight.light.range, 50.0f);
      EXPECT_EQ(s->engineLight.local[1], 5.0f);
      EXPECT_EQ(s->engineLight.local[2], -7.0f);
      // The light is in the object's list from set-up on, but it starts switched off.
      EXPECT_EQ(s->engineLight.light.flags & LIGHT_ENABLED, 0);
    }
    if (c.kind != BOAT_LOD_PLAYER)
    {
      // The player hull's bounds and collision table, kept over its release.
      auto* hull = static_cast<Mesh3dObject*>(r.boatObject.get());
      const r2build::Mesh p0 = boatassets::HullMesh(boatassets::Shapes()[5]);
      EXPECT_FLOAT_EQ(hull->bounds.radius, p0.sphere[3]);
      EXPECT_EQ(hull->bounds.cornerCount, 8u);
      EXPECT_FLOAT_EQ(hull->bounds.corners[7][2], p0.corners[7][2]);
      // The player mesh is no longer loaded at this point, so the bounds checked above cannot
      // depend on it still being there.
      EXPECT_EQ(obsys_FindLoaded("GBBMISSHUP0"), nullptr);
    }
  }
}

// The load status tells how much arrived: 3 for everything the kind needs, 1 for a hull without
// all its parts, 0 for no usable hull. The same missing flame gives 1 at the high kind and 3 for
// the drone, which does not use it.
TEST(RiziDovuzu, MissingPiecesByStatus)
{
  struct Case
  {
    const char* what;
    std::vector<std::string> leaveOut;
    int kind;
    int status;
    bool message;
    bool hull;
  };
  const Case cases[] = {
      {"a fire texture missing", {"TBFFIREBO2C"}, BOAT_LOD_PLAYER, 1, true, true},
      {"a fin missing", {"GBBMISSFIP0"}, BOAT_LOD_PLAYER, 1, true, true},
      {"a high flame missing", {"GBFMISS_CH1"}, BOAT_LOD_HIGH, 1, true, true},
      {"the drone needs no effects", {"GBFMISS_CH1"}, BOAT_LOD_DRONE, 3, false, true},
      {"a player hull missing", {"GBBMISSHUP2"}, BOAT_LOD_PLAYER, 0, true, false},
      {"the borrowed player hull missing", {"GBBMISSHUP0"}, BOAT_LOD_DRONE, 0, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    StartWorld(c.leaveOut);
    RacerRecord& r = racer_Table[7];
    r = RacerRecord{};
    const std::string said = Load(3, c.kind, 0, &r);
    EXPECT_EQ(r.loadStatus, c.status);
    EXPECT_EQ(said.find("NOT ENOUGH MEMORY FOR ALL OF RIZI DOVUZU!\n") != std::string::npos,
              c.message)
        << said;
    EXPECT_EQ(r.boatObject.get() != nullptr, c.hull);
    // Status 1: no sequences and no fire particle; the draw still draws the hull.
    if (c.status == 1)
    {
      // These seconds would start a deploy on a fully loaded boat. The booster staying at 0 shows
      // that the update does nothing at status 1.
      r.pickupSeconds = 5.0f;
      missbehave_Update(r.worldOb.get());
      EXPECT_EQ(static_cast<MissBehaveState*>(r.boatState.get())->boosterState, 0);
    }
    // The draw is called for the boats without a hull too, and must then put out nothing.
    EXPECT_EQ(MeshesDrawn(missbehave_Draw, r.worldOb.get()) > 0, c.hull);
  }
}

// Checks the name and function tables, then loads, updates and draws the common-path boats at all
// three kinds.
TEST(BoatTypes, TablesAndTheCommonPath)
{
  EXPECT_STREQ(boatNames[3], "Rizi Dovuzu");
  EXPECT_STREQ(boatNames[12], "Vode Davar");
  EXPECT_STREQ(boatLodNames[0], "Player Lod");
  EXPECT_STREQ(boatLodNames[2], "Drone Lod");
  // A null entry ends the list after the three kinds.
  EXPECT_EQ(boatLodNames[3], nullptr);
  EXPECT_EQ(boatLoadFns[3], missbehave_Load);
  EXPECT_EQ(boatFrameFns[3], missbehave_Update);
  EXPECT_EQ(boatDrawFns[3], missbehave_Draw);
  // The boats that still take the common path (the others have their own tests).
  for (int boat : {0, 1, 4, 5, 7, 12})
  {
    for (int kind = 0; kind < 3; ++kind)
    {
      SCOPED_TRACE(std::string(boatNames[boat]) + " kind " + std::to_string(kind));
      StartWorld();
      RacerRecord& r = racer_Table[7];
      r = RacerRecord{};
      const std::string said = Load(boat, kind, 2, &r);
      // A boat that does not take the drone kind prints its message and is left without state or
      // object, so the remaining checks are skipped for it.
      if (kind == BOAT_LOD_DRONE && !boattypes_TakesDrone(boat))
      {
        EXPECT_NE(said.find("BEING LOADED AS A DRONE?"), std::string::npos) << said;
        EXPECT_EQ(r.boatState.get(), nullptr);
        EXPECT_EQ(r.boatObject.get(), nullptr);
        continue;
      }
      EXPECT_EQ(r.loadStatus, 3) << said;
      ASSERT_NE(r.boatObject.get(), nullptr);
      char names[3][12], name[16] = {};
      ASSERT_GE(boattypes_HullNames(boat, kind, names), 1);
      obsys_GetName(r.boatObject.get(), name);
      EXPECT_STREQ(name, names[0]);
      // Load was given slot 2, hence the factor of 2.
      EXPECT_EQ(static_cast<BoatCommonState*>(r.boatState.get())->phase,
                2 * boattypes_FlashFactor(boat));
      boatFrameFns[boat](r.worldOb.get());
      EXPECT_EQ(MeshesDrawn(boatDrawFns[boat], r.worldOb.get()), 1u);
    }
  }
  // A missing hull: status 0 and the boat's own message.
  StartWorld({"GBBCUTTHUH1"});
  RacerRecord& r = racer_Table[7];
  r = RacerRecord{};
  const std::string said = Load(5, BOAT_LOD_HIGH, 0, &r);
  EXPECT_EQ(r.loadStatus, 0);
  EXPECT_EQ(r.boatObject.get(), nullptr);
  EXPECT_NE(said.find("NOT ENOUGH MEMORY FOR ALL OF DER IZURIV!\n"), std::string::npos) << said;
}

// At frame 0 the sine is 0, giving 0.75 x 0.25 = 0.1875. The peak is 0.75 x 1.25 = 0.9375, and
// where the sine falls below -0.25 the value is held at 0.
TEST(BoatTypes, FlashGrey)
{
  // 0.75 x (0.25 + sin), never below 0; the phase shifts the wave by whole frames.
  EXPECT_FLOAT_EQ(boattypes_FlashGrey(0, 0), 0.1875f);
  for (uint32_t f = 0; f < 20; ++f)
  {
    const float v = boattypes_FlashGrey(f, 0);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 0.9375f);
    // Exact equality holds because frame 0 with phase 13 and frame 13 with phase 0 are the same
    // point of the wave.
    EXPECT_EQ(boattypes_FlashGrey(f, 13), boattypes_FlashGrey(f + 13, 0));
  }
}

// A boat with its fire on takes one particle from the pool in each update, and a hidden boat takes
// none.
TEST(RiziDovuzu, OneFrameFireParticle)
{
  // On the loop course, so that the particle has a sector.
  StartWorld();
  sector_Init();
  const boattrack::Course course = boattrack::LoopCourse();
  ASSERT_EQ(sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0), 1);
  particle_Reset();
  for (const bool hidden : {false, true})
  {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    RacerRecord& r = racer_Table[4];
    r = RacerRecord{};
    Load(3, BOAT_LOD_PLAYER, 4, &r);
    ASSERT_EQ(r.loadStatus, 3);
    WorldOb* ob = r.worldOb.get();
    // Puts the boat in the middle of one of the course's bands, where a sector can be found for
    // it.
    boattrack::BandCentre(course, 2, &ob->orient.pos[0], &ob->orient.pos[2]);
    r.flags = hidden ? RACER_FLAG_HIDDEN : 0;
    auto* s = static_cast<MissBehaveState*>(r.boatState.get());
    // The burning state is written in directly instead of being reached by frames: state 7 with a
    // count of 9, inside the 7 to 16 cycle. The button is held as well, or the update would start
    // to put the fire out.
    s->fireOn = 1;
    s->fireState = 7;
    s->fireCount = 9;
    r.controls.buttons = 2;
    const int32_t before = particle_FreeCount;
    missbehave_Update(ob);
    if (hidden)
    {
      EXPECT_EQ(particle_FreeCount, before);
      continue;
    }
    ASSERT_EQ(particle_FreeCount, before - 1);
    // The new particle lies just above particle_HighTop, as this end of the pool is filled
    // downwards.
    const PoolParticle& p = particle_Pool[particle_HighTop + 1];
    EXPECT_EQ(p.draw.get(), missbehave_DrawEffects);
    // The word at this offset from the flags holds the racer's console address, which is how the
    // draw callback gets from the particle to its boat.
    EXPECT_EQ((&p.flags)[MISSBEHAVE_OWNER_WORD], console::ee::AddrOf(&r));
    EXPECT_EQ(p.x, ob->orient.pos[0]);
    EXPECT_EQ(p.z, ob->orient.pos[2]);
    EXPECT_EQ(p.f[4], 1.0f);
    // Its first update is skipped, the second ends it.
    particle_UpdateAll();
    EXPECT_EQ(particle_FreeCount, before - 1);
    particle_UpdateAll();
    EXPECT_EQ(particle_FreeCount, before);
  }
}
