// race_world_test.cpp -- a race through the race flow on the simulation harness's generated
// loop course: one human and fifteen computer racers set up by the game seed's set-up, the
// HUD's countdown releasing the grid, the boats under way, and the time running out ending the
// race to attract mode through race over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/obsys.h"
#include "boat/engine/padio.h"
#include "boat/engine/r2.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/hud.h"
#include "boat/game/link.h"
#include "boat/game/race.h"
#include "boat/game/race_world.h"
#include "tests/support/boat/standins_screens.h"
#include "tests/support/boat/world_fixture.h"
#include "boat/game/statemgr.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "tools/mkzelvodata/race_content.h"

#include <fstream>

// The program's display stand-in, named here so that the link takes it before the libraries that
// call it.
extern void (*volatile raceWorldTestDisplay[])();
void (*volatile raceWorldTestDisplay[])() = {gfx_FullScreenClip, ps2disp_Flip,
                                             gameloop_ResetGrStates};

namespace
{
constexpr int LOOP_TRACK = 10;
// The table's own object of that track (the loop-course races put the harness's in its place).
const char* const kLoopObject = track_Table[LOOP_TRACK].trackObject;

const std::filesystem::path kLinkedRoot =
    std::filesystem::temp_directory_path() / ("boat_race_world_" + std::to_string(getpid()));
struct RemoveLinkedRoot
{
  ~RemoveLinkedRoot()
  {
    std::error_code ec;
    std::filesystem::remove_all(kLinkedRoot, ec);
  }
} const s_removeLinkedRoot;

// The race ends in the high-score mode, which reopens the game's world file: the host root is
// `root`'s files with `world` also linked as "zq.r2".
bool OpenWorld(const char* world = "boatsim.r2", const char* root = BOATSIM_WORLD_DIR)
{
  const std::filesystem::path& linked = kLinkedRoot;
  std::string error;
  if (!boat_world_fixture::LinkRoot(linked, root, world, &error))
  {
    ADD_FAILURE() << error;
    return false;
  }
  console::SetSetting("CONSOLE_HOST_ROOT", linked.string());
  console::ee::InitMemory();
  console::ee::InitHeap();
  static void* heap = console::ee::HeapAllocAligned(64, 24u << 20);
  levelheap_Init(heap, 24u << 20);
  // The frame's packet, as the program has one open whenever it draws: the boats' markers bind
  // their textures into it (what overflows the one packet of the whole run is dropped).
  dmaPktInit();
  sector_Init();
  file_Init();
  r2_Init();
  if (r2_Open(world) != 1)
    return false;
  obsys_Init();
  static uint8_t surfaces[256];
  for (int i = 0; i < 256; ++i)
    surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
  coll_Init();
  worldcoll_InitList();
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
  sim_RunStartup();
  boattypes_InitAll();
  phys_LoadData(50, 1);
  chasecam_Startup();
  water_Init();
  hud_Init();
  track_InitTweaks();
  return true;
}

// Sets up the race on the loop course and runs it until two seconds into racing; a later race of
// the same session keeps the world the first opened.
void RaceUnderWay(float* startX, float* startZ, bool openWorld = true)
{
  if (openWorld)
  {
    ASSERT_TRUE(OpenWorld()) << "no boatsim.r2 in " << BOATSIM_WORLD_DIR;
  }
  // The loop course stands for the track table's loop (its name in the table's place).
  track_Table[LOOP_TRACK].trackObject = "HLOOPCOURSE";
  // No tuning file in this world: the track's built-in race-time block.
  track_ApplyTweakBlock(LOOP_TRACK, nullptr, 0);
  statemgr_Vars.chosenTrack = LOOP_TRACK;
  statemgr_Vars.chosenBoat[0] = 8;
  netlink_PrepareGameSeed();
  netlink_SendGameSeed();
  statemgr_SetupGame();
  ASSERT_EQ(racerCount, 16u);
  ASSERT_EQ(humanCount, 1u);
  padio_SetPadConfig(0, 1);
  padio_UseMenuConfig(); // as the front end leaves the pads
  testing::internal::CaptureStdout();
  race_Start(1);
  const std::string startOut = testing::internal::GetCapturedStdout();
  ASSERT_EQ(race_Flow.active, 1) << startOut;
  // The track's lap count, and the pads in the player's own race configuration.
  EXPECT_EQ(race_State.looped, 1);
  EXPECT_EQ(race_State.laps, 3);
  EXPECT_EQ(padio_GetActiveConfig(0), 1);
  EXPECT_EQ(hud_TimeLeft, 55.0f) << "the track's start time";
  EXPECT_EQ(startOut.find("no track object"), std::string::npos) << startOut;
  EXPECT_EQ(hud_Untimed, 0);
  for (uint32_t i = 0; i < racerCount; ++i)
    ASSERT_TRUE(racerList[i]->physBoat.body) << "racer " << i << "\n" << startOut;
  // The human behind the fifteen computer boats; a race in which pickups collide, the world
  // collision kept to what the one view sees.
  EXPECT_EQ(racer_Table[humanSlots[0]].gridPosition, 16u);
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    if (i != humanSlots[0])
    {
      EXPECT_LT(racerList[i]->gridPosition, 16u) << "racer " << i;
    }
  }
  EXPECT_EQ(racer_Table[humanSlots[0]].place, 16u) << "the first places are the grid's";
  EXPECT_EQ(race_Type, RACE_TYPE_PICKUPS);
  EXPECT_EQ(race_ActiveAreaMode, 1);
  EXPECT_EQ(race_Running, 1);

  // The countdown, then racing: the grid let go, the human at full throttle.
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    startX[i] = racerList[i]->worldOb->orient.pos[0];
    startZ[i] = racerList[i]->worldOb->orient.pos[2];
  }
  int frames = 0;
  for (; frames < 600 && hudRacePhase != HUD_RACING; ++frames)
  {
    racer_Table[0].controls.throttle = racer_Table[0].controls.throttleRaw = 1.0f;
    race_Update(0);
    race_DrawView(0);
    gameloop_AdvanceFrame();
  }
  ASSERT_EQ(hudRacePhase, HUD_RACING) << frames;
  EXPECT_GT(hud_TimeLeft, 50.0f) << "the clock runs from the track's start time";
  for (int i = 0; i < 120 && race_Flow.active; ++i)
  {
    racer_Table[0].controls.throttle = racer_Table[0].controls.throttleRaw = 1.0f;
    race_Update(0);
    race_DrawView(0);
    gameloop_AdvanceFrame();
  }
  // Every frame stepped the effects and the spray; every view drew the late objects, the
  // waterfalls and the spray after the world.
  const RaceWorldCounts& n = race_WorldCounts;
  EXPECT_EQ(n.effectFrames, static_cast<uint32_t>(frames + 120));
  EXPECT_EQ(n.sprayUpdates, n.effectFrames);
  EXPECT_EQ(n.lateDraws, n.effectFrames);
  EXPECT_EQ(n.waterfallDraws, n.effectFrames);
  EXPECT_GT(n.sprayDraws, 0u);
}

// Race frames, the human at full throttle, until the race clock reaches `clock` seconds.
void RaceUntil(float clock)
{
  for (int i = 0; i < 6000 && race_Flow.active && hud_TimeElapsed < clock; ++i)
  {
    racer_Table[0].controls.throttle = racer_Table[0].controls.throttleRaw = 1.0f;
    race_Update(0);
    if (race_Flow.active)
      race_DrawView(0);
    gameloop_AdvanceFrame();
  }
}

// How a race stands: the computer boats' mean distance made from their start, the human's place
// and whether the places follow the distances to go.
struct Standing
{
  float droneProgress = 0.0f;
  uint32_t humanPlace = 0;
  bool placesByDistance = true;
};

Standing Stand()
{
  Standing s;
  uint32_t drones = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    if (r->flags & RACER_FLAG_HUMAN)
      s.humanPlace = r->place;
    else
    {
      s.droneProgress += r->physBoat.path.startDistanceToGo - r->physBoat.path.distanceToGo;
      ++drones;
    }
  }
  s.droneProgress /= static_cast<float>(drones ? drones : 1);
  for (uint32_t k = 1; k < placeCount; ++k)
    s.placesByDistance &= racer_Table[placeOrder[k - 1]].physBoat.path.distanceToGo <=
                          racer_Table[placeOrder[k]].physBoat.path.distanceToGo;
  return s;
}
} // namespace

TEST(RaceWorld, TheCountdownReleasesTheGridAndTheTimeRunningOutEndsTheRace)
{
  float startX[RACER_COUNT], startZ[RACER_COUNT];
  RaceUnderWay(startX, startZ);
  if (HasFatalFailure())
    return;
  int moved = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const float* p = racerList[i]->worldOb->orient.pos;
    const float dx = p[0] - startX[i], dz = p[2] - startZ[i];
    moved += dx * dx + dz * dz > 100.0f; // more than 10 ft from the grid
  }
  EXPECT_GE(moved, 12);

  // Out of time: the HUD reports it and the race ends to attract mode.
  hud_TimeLeft = 0.05f;
  testing::internal::CaptureStdout();
  int frames = 0;
  for (; frames < 1200 && race_Flow.active; ++frames)
  {
    race_Update(0);
    if (race_Flow.active)
      race_DrawView(0);
    gameloop_AdvanceFrame();
  }
  const std::string endOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(race_Flow.active, 0) << frames;
  EXPECT_EQ(statemgr_GameState, STATEMGR_ATTRACT) << endOut;
  EXPECT_NE(endOut.find("STATEMGR: race over"), std::string::npos) << endOut;
}

TEST(RaceWorld, TheHumanFinishingEndsTheRaceToTheHighScores)
{
  float startX[RACER_COUNT], startZ[RACER_COUNT];
  RaceUnderWay(startX, startZ);
  if (HasFatalFailure())
    return;
  // The lap line crossed forward once a lap, as the course's tripwire reports it: the third
  // crossing is the finish.
  testing::internal::CaptureStdout();
  for (int lap = 1; lap <= 3; ++lap)
  {
    EXPECT_EQ(racer_Table[0].finishTime, 0.0f) << "finished before lap " << lap;
    hud_OnLapLine(racer_Table[0].worldOb.get(), 0, 1);
  }
  // The place the human crossed the line in; the boats still ahead of it on the course have not
  // finished, so from the next frame on it leads the finished list.
  const uint32_t crossedIn = racer_Table[0].place;
  int frames = 0;
  for (; frames < 1200 && race_Flow.active; ++frames)
  {
    race_Update(0);
    if (race_Flow.active)
      race_DrawView(0);
    gameloop_AdvanceFrame();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(racer_Table[0].finishTime, 0.0f);
  EXPECT_EQ(race_Flow.active, 0) << frames;
  EXPECT_EQ(statemgr_GameState, STATEMGR_HISCORE) << out;
  EXPECT_EQ(statemgr_Vars.hiscoreFromRace, 1);
  EXPECT_EQ(padio_GetActiveConfig(0), 10) << "the pads back to the menus' configuration";
  // The place the race gave the human is the one recorded; the track's unlock follows the place
  // it crossed the line in (the loop track wants a place of 1 to 3).
  const uint32_t place = racer_Table[0].place;
  ASSERT_GE(place, 1u);
  ASSERT_LE(place, 16u);
  EXPECT_NE(out.find("race over: place " + std::to_string(place) + ","), std::string::npos) << out;
  EXPECT_EQ(track_IsCompleted(LOOP_TRACK), crossedIn < 4 ? 1u : 0u) << crossedIn;
}

namespace
{
// A race that `ahead` computer boats finish before the human, the human two laps up on every
// other boat when it crosses the line for the last time: the place it finishes in is ahead + 1,
// and that place, not a win, goes into the results.
void FinishBehind(uint32_t ahead, bool completes)
{
  float startX[RACER_COUNT], startZ[RACER_COUNT];
  RaceUnderWay(startX, startZ);
  if (testing::Test::HasFatalFailure())
    return;
  const MovingAverage wins = racectl_State.trackWins[LOOP_TRACK];
  // The lap line crossed forward three times is the finish, for a computer boat as for the
  // human.
  uint32_t finished = 0;
  for (uint32_t i = 0; i < racerCount && finished < ahead; ++i)
    if (!(racerList[i]->flags & RACER_FLAG_HUMAN))
    {
      for (int lap = 0; lap < 3; ++lap)
        hud_OnLapLine(racerList[i]->worldOb.get(), 0, 1);
      ASSERT_NE(racerList[i]->finishTime, 0.0f) << "racer " << i;
      ++finished;
    }
  testing::internal::CaptureStdout();
  for (int lap = 0; lap < 2; ++lap)
    hud_OnLapLine(racer_Table[0].worldOb.get(), 0, 1);
  for (int i = 0; i < 2; ++i)
  {
    race_Update(0);
    race_DrawView(0);
    gameloop_AdvanceFrame();
  }
  ASSERT_EQ(racer_Table[0].place, ahead + 1) << "the finished boats, then the human";
  hud_OnLapLine(racer_Table[0].worldOb.get(), 0, 1);
  ASSERT_NE(racer_Table[0].finishTime, 0.0f);
  // Unlocks follow the place: the loop is completed in the first three.
  EXPECT_EQ(track_IsCompleted(LOOP_TRACK), completes ? 1u : 0u);
  int frames = 0;
  for (; frames < 1200 && race_Flow.active; ++frames)
  {
    race_Update(0);
    if (race_Flow.active)
      race_DrawView(0);
    gameloop_AdvanceFrame();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(race_Flow.active, 0) << frames;
  EXPECT_EQ(racer_Table[0].place, ahead + 1);
  EXPECT_NE(out.find("race over: place " + std::to_string(ahead + 1) + ","), std::string::npos)
      << out;
  // The win histories take one more race, and it is not a win.
  const MovingAverage& now = racectl_State.trackWins[LOOP_TRACK];
  EXPECT_EQ(now.count, wins.count + 1);
  EXPECT_EQ(now.sum, wins.sum);
}
} // namespace

TEST(RaceWorld, AHumanFinishingFifthIsRecordedFifth)
{
  FinishBehind(4, false);
}

TEST(RaceWorld, AHumanFinishingThirdCompletesTheLoop)
{
  FinishBehind(2, true);
}

TEST(RaceWorld, ASecondRaceOfTheSessionPacesAndPlacesItsBoatsAsTheFirst)
{
  // The first race runs well past the moment both are looked at, so that its clock is far ahead
  // of the second's when that one starts (and past any race run before it in this process).
  constexpr float LOOK_AT = 15.0f, FIRST_RUNS_TO = 35.0f;
  float startX[RACER_COUNT], startZ[RACER_COUNT];
  RaceUnderWay(startX, startZ);
  if (HasFatalFailure())
    return;
  RaceUntil(LOOK_AT);
  const Standing first = Stand();
  RaceUntil(FIRST_RUNS_TO);
  ASSERT_EQ(race_Flow.active, 1);
  race_End(0, 0);

  RaceUnderWay(startX, startZ, false);
  if (HasFatalFailure())
    return;
  RaceUntil(LOOK_AT);
  const Standing then = Stand();
  ASSERT_EQ(race_Flow.active, 1);
  race_End(0, 0);
  ASSERT_GT(first.droneProgress, 500.0f) << "the computer boats under way in the first race";
  // The computer boats keep the pace of the first race, and the places are handed out by it.
  EXPECT_GT(then.droneProgress, 0.8f * first.droneProgress);
  EXPECT_LT(then.droneProgress, 1.25f * first.droneProgress);
  EXPECT_TRUE(first.placesByDistance);
  EXPECT_TRUE(then.placesByDistance);
  EXPECT_EQ(then.humanPlace, first.humanPlace);
}

TEST(RaceWorld, TwoPlayersOnOneBoatRaceConsecutiveNumbersInTwoViews)
{
  ASSERT_TRUE(OpenWorld());
  track_Table[LOOP_TRACK].trackObject = "HLOOPCOURSE";
  track_ApplyTweakBlock(LOOP_TRACK, nullptr, 0);
  statemgr_Vars.chosenTrack = LOOP_TRACK;
  statemgr_Vars.chosenBoat[0] = statemgr_Vars.chosenBoat[1] = 8;
  menu_TwoPlayer = 1;
  netlink_PrepareGameSeed();
  netlink_SendGameSeed();
  statemgr_SetupGame();
  ASSERT_EQ(humanCount, 2u);
  ASSERT_EQ(racerCount, 2u) << "no drones with two players";
  EXPECT_EQ(humanSlots[0], 0u);
  EXPECT_EQ(humanSlots[1], 1u) << "each player's view follows a racer of its own";
  testing::internal::CaptureStdout();
  race_Start(1);
  const std::string out = testing::internal::GetCapturedStdout();
  menu_TwoPlayer = 0;
  ASSERT_EQ(race_Flow.active, 1) << out;
  EXPECT_EQ(race_Flow.twoPlayer, 1);
  EXPECT_EQ(hud_Untimed, 1) << "the time left stands still";
  EXPECT_EQ(racer_Table[0].boat, 8);
  EXPECT_EQ(racer_Table[1].boat, 9);
  EXPECT_TRUE(racer_Table[1].physBoat.body) << out;
  EXPECT_NE(racer_Table[0].gridPosition, racer_Table[1].gridPosition) << "one boat on the other";
  // Each view's chase camera follows its own boat; player 0's is the current one.
  EXPECT_EQ(chasecam_GetBoat(), &racer_Table[0].physBoat);
  chasecam_RestoreSlot(1);
  EXPECT_EQ(chasecam_GetBoat(), &racer_Table[1].physBoat);
  EXPECT_EQ(chasecam_GetMode(), race_ViewTable[0]) << "the view choice's mode, not a blank slot";
  chasecam_RestoreSlot(0);
  EXPECT_EQ(chasecam_GetBoat(), &racer_Table[0].physBoat);
  // Frames of both views, one above the other.
  for (int i = 0; i < 300 && race_Flow.active; ++i)
  {
    racer_Table[0].controls.throttle = racer_Table[1].controls.throttle = 1.0f;
    race_Update(0);
    const uint32_t pass = gameloop_DrawCounter;
    race_UpdateDraw(0);
    // The second view draws on a pass of its own: its boat was not already drawn by the first.
    EXPECT_EQ(gameloop_DrawCounter, pass + 2);
    if (i == 0 && race_Flow.active)
    {
      EXPECT_EQ(racer_Table[1].worldOb.get()->drawStamp, pass + 1);
    }
    gameloop_AdvanceFrame();
  }
  EXPECT_EQ(race_Flow.active, 1);
  EXPECT_EQ(race_Flow.currentPlayer, 0);
  EXPECT_GE(hudRacePhase, HUD_START);
  race_End(0, 0);
  EXPECT_EQ(race_Flow.active, 0);
  race_State.twoPlayer = 0;
}

TEST(RaceWorld, EveryTrackOfTheTableLoadsWithItsTimingLines)
{
  // The race content's names are the track table's, loops where the table has mode 3.
  track_Table[LOOP_TRACK].trackObject = kLoopObject;
  const auto& tracks = zelvodata::RaceTracks();
  ASSERT_EQ(tracks.size(), static_cast<size_t>(TRACK_COUNT));
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    EXPECT_STREQ(tracks[static_cast<size_t>(t)].objectName, track_Table[t].trackObject) << t;
    EXPECT_EQ(tracks[static_cast<size_t>(t)].loop, track_Table[t].mode == 3) << t;
    EXPECT_EQ(tracks[static_cast<size_t>(t)].water[0], track_Table[t].waterLetters[0]) << t;
    EXPECT_EQ(tracks[static_cast<size_t>(t)].water[1], track_Table[t].waterLetters[1]) << t;
  }
  // A world of the race content, written where the test's host root is.
  r2build::Bytes bytes;
  std::string error;
  ASSERT_TRUE(r2build::Build(zelvodata::RaceEntries(), {}, &bytes, &error)) << error;
  {
    std::ofstream out(std::string(RACE_WORLD_DIR) + "/zelvorace.r2", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(OpenWorld("zelvorace.r2", RACE_WORLD_DIR));
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    SCOPED_TRACE(t);
    auto* track = static_cast<TrackRecord*>(obsys_Load(track_Table[t].trackObject));
    ASSERT_TRUE(track);
    sector_LoadCache(track, 0);
    const bool loop = track_Table[t].mode == 3;
    // A loop's lap line gives its checkpoints (the first layout's loop also has lines of them).
    for (uint32_t id = 1; id <= 5 && !loop; ++id)
      EXPECT_TRUE(sector_FindTripwireEdge(id)) << "checkpoint " << id;
    EXPECT_EQ(sector_FindTripwireEdge(6) != nullptr, !loop) << "finish line";
    EXPECT_EQ(sector_FindTripwireEdge(9) != nullptr, loop) << "lap line";
    // The music zone's lines and the radar's interference lines.
    for (uint32_t id : {zelvodata::kZoneMusicOn, zelvodata::kRadarStaticZone,
                        zelvodata::kRadarClearZone, zelvodata::kRadarBurst})
      EXPECT_TRUE(sector_FindTripwireEdge(id)) << "line " << id;
    EXPECT_EQ(sector_FindTripwireEdge(zelvodata::kZoneMusicBack) != nullptr, loop) << "music back";
  }
}
