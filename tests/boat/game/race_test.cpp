// race_test.cpp -- the race flow's synchronised draw from the first-placed racer and its end
// without an active race, over the program's own modules.
#include <gtest/gtest.h>

#include "boat/engine/flow.h"
#include "boat/engine/worldob.h"
#include "boat/game/gameloop.h"
#include "boat/game/race.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rand.h"
#include "boat/engine/track.h"
#include "boat/game/hud.h"

#include <string>

// The program's display stand-in, named here so that the link takes it before the libraries that
// call it.
extern void (*volatile raceTestDisplay[])();
void (*volatile raceTestDisplay[])() = {gfx_FullScreenClip, ps2disp_Flip,
                                            gameloop_ResetGrStates};

namespace
{
// In the program's static image: racer records keep 32-bit addresses.
WorldOb s_leaderOb;
float s_hull[3] = {0.6f, 0.0f, 0.8f};

void PlaceLeader(uint8_t slot, float x)
{
  RacerRecord& r = racer_Table[slot];
  s_leaderOb.orient.pos[0] = x;
  s_leaderOb.orient.pos[1] = 2.0f;
  s_leaderOb.orient.pos[2] = -300.0f;
  r.worldOb = &s_leaderOb;
  r.boatXform = s_hull;
  r.controls.steerRaw = 0.25f;
  r.controls.throttleRaw = 1.0f;
  placeOrder[0] = slot;
  placeCount = 1;
}
} // namespace

TEST(RaceFlow, SyncRandomFollowsTheLeaderAndTheClock)
{
  rand_Seed();
  race_InitRandomTable();
  race_SetDroneLevel(0.5f);
  gameloop_FrameCounterF = 100.0f;
  gameloop_FrameTime = 1.0f / 60.0f;
  PlaceLeader(3, 1000.0f);
  const float a = race_SyncRandom(2, 9);
  // The same state on another machine (here: again) draws the same value.
  EXPECT_EQ(race_SyncRandom(2, 9), a);
  RaceSyncInputs in{};
  in.pos[0] = 1000.0f, in.pos[1] = 2.0f, in.pos[2] = -300.0f;
  in.hull[0] = 0.6f, in.hull[2] = 0.8f;
  in.steer = 0.25f, in.throttle = 1.0f, in.droneLevel = 0.5f;
  in.frameCount = 100.0f, in.frameSeconds = 1.0f / 60.0f;
  EXPECT_EQ(a, race_RandomTable()[race_SyncRandomIndex(in, 2, 9)]);
  // The leader's boat somewhere else: the index follows it.
  int moved = 0;
  for (int k = 1; k <= 8; ++k)
  {
    PlaceLeader(3, 1000.0f + 37.0f * static_cast<float>(k));
    in.pos[0] = s_leaderOb.orient.pos[0];
    EXPECT_EQ(race_SyncRandom(2, 9), race_RandomTable()[race_SyncRandomIndex(in, 2, 9)]);
    moved += race_SyncRandomIndex(in, 2, 9) != race_SyncRandomIndex(RaceSyncInputs{}, 2, 9);
  }
  EXPECT_GE(moved, 6);
}

TEST(RaceFlow, EndWithoutARaceDoesNothing)
{
  race_Flow = RaceFlow{};
  race_End(1, 1);
  race_End(0, 0);
  EXPECT_EQ(race_Flow.active, 0);
}

TEST(RaceFlow, TwoPlayersOnOneBoatRaceConsecutiveNumbersAndTheEndUnloads)
{
  // No world is open: the track object is missing (reported) and the race still sets up.
  obsys_Init();
  racer_InitAll();
  humanCount = 2;
  droneCount = 0;
  racerCount = 2;
  for (uint32_t i = 0; i < RACER_COUNT; ++i)
  {
    racer_Table[i].flags = i < 2 ? (RACER_FLAG_HUMAN | RACER_FLAG_LOCAL) : 0u;
    racerList[i] = i < 2 ? &racer_Table[i] : nullptr;
  }
  humanSlots[0] = 0;
  humanSlots[1] = 1;
  racer_Table[0].boat = 12;
  racer_Table[1].boat = 12;
  race_State.twoPlayer = 1;
  track_Current = 10;
  testing::internal::CaptureStdout();
  race_Start(1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("RACE: no track object"), std::string::npos) << out;
  EXPECT_EQ(race_Flow.active, 1);
  EXPECT_EQ(race_Flow.twoPlayer, 1);
  EXPECT_EQ(hud_Untimed, 1) << "two players on this machine";
  EXPECT_EQ(racer_Table[0].boat, 12);
  EXPECT_EQ(racer_Table[1].boat, 0) << "past the last boat to the first, never 13";
  race_End(0, 0);
  EXPECT_EQ(race_Flow.active, 0);
  race_State.twoPlayer = 0;
}
