// race_test.cpp -- the race field and each game type's end over the simulation's stand-in: the
// ending that flickers until the last finisher's second has run, the time-up that a late
// finisher takes back for a second, and the battle's one-to-go sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/probe/standins/standins.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/stunt.h"
#include "tests/support/car/sound_asks.h"

namespace
{
long CountCalls(const std::string& call)
{
  const auto& calls = standins::Calls();
  return std::count(calls.begin(), calls.end(), call);
}

TEST(CarRaceField, DronesFillTheSixSlotsBehindNoneInStuntsObstaclesAndBattles)
{
  const struct
  {
    int players, drones, gameType;
    int racers;
  } cases[] = {{3, 5, 0, 6}, {1, 3, 1, 4}, {4, 5, 2, 6}, {2, 5, 4, 2},
               {1, 5, 5, 1}, {2, 3, 6, 2}, {1, 0, 0, 1}};
  for (const auto& c : cases)
  {
    g_numPlayers = static_cast<int8_t>(c.players);
    g_raceOptions.drones = static_cast<int8_t>(c.drones);
    g_gameType = c.gameType;
    g_trackIndex = 4;
    game_InitRaceField();
    const std::string what = std::to_string(c.players) + " players, " + std::to_string(c.drones) +
                             " drones, type " + std::to_string(c.gameType);
    ASSERT_EQ(g_numRacers, c.racers) << what;
    const int drones = c.racers - c.players;
    for (int s = 0; s < RACE_SLOTS; s++)
    {
      const RaceSetupEntry& e = g_raceSetup[s];
      EXPECT_EQ(e.track, 4) << what;
      if (s < c.players)
      {
        EXPECT_EQ(e.kind, RACE_KIND_HUMAN) << what;
        EXPECT_EQ(e.grid, drones + s) << what << ": humans start behind the drones";
      }
      else if (s < c.racers)
      {
        EXPECT_EQ(e.kind, RACE_KIND_COMPUTER) << what;
        EXPECT_EQ(e.grid, s - c.players) << what;
      }
      else
        EXPECT_EQ(e.kind, RACE_KIND_EMPTY) << what;
      EXPECT_EQ(e.presence, s < c.racers ? 0xB0 : 0) << what;
    }
  }
  g_gameType = 0;
  g_trackIndex = 0;
}

TEST(CarRaceField, ASeriesRacesDronesOnDistinctRandomPlaces)
{
  g_numPlayers = 2;
  g_raceOptions.drones = 4;
  g_gameType = 3;
  for (int round = 0; round < 20; round++)
  {
    game_InitRaceField();
    std::vector<int> grid;
    for (int s = 0; s < RACE_SLOTS; s++)
      grid.push_back(g_raceSetup[s].grid);
    std::sort(grid.begin(), grid.end());
    EXPECT_EQ(std::unique(grid.begin(), grid.end()), grid.end()) << "round " << round;
    EXPECT_LT(grid.back(), RACE_SLOTS);
  }
  g_gameType = 0;
}

TEST(CarRaceField, ARunningSeriesSetsTheGridFromItsStandings)
{
  // Player 1 leads the series: slot 0 takes racer 1's place, slot 1 racer 0's, the others
  // their own racer's; outside game type 3 the standings are not read.
  standins::SeriesStandings() = {1, 1, {4, 2, 0, 5, 1, 3}};
  g_numPlayers = 2;
  g_raceOptions.drones = 4;
  struct Case
  {
    int gameType;
    int grid[6];
  } const cases[] = {{3, {2, 4, 0, 5, 1, 3}}, {0, {4, 5, 0, 1, 2, 3}}};
  for (const Case& c : cases)
  {
    g_gameType = c.gameType;
    game_InitRaceField();
    for (int s = 0; s < RACE_SLOTS; s++)
    {
      const std::string what = "type " + std::to_string(c.gameType) + " slot " + std::to_string(s);
      EXPECT_EQ(g_raceSetup[s].grid, c.grid[s]) << what;
      EXPECT_EQ(g_raceSetup[s].kind, s < 2 ? RACE_KIND_HUMAN : RACE_KIND_COMPUTER) << what;
      EXPECT_EQ(g_raceSetup[s].presence, 0xB0) << what;
    }
  }
  standins::SeriesStandings() = {};
  g_gameType = 0;
}

// The reverb follows the echo byte under the first player's car (player 0's, here driving slot
// 2, whose byte differs from slot 0's), and only in a running race seen in one view.
TEST(CarRaceReverb, OnlyTheFirstPlayersEchoingRoadInAOneViewRaceAsksForIt)
{
  const struct
  {
    uint8_t startup;
    uint32_t mode;
    int8_t layout;
    uint8_t echoUnderPlayer, echoUnderSlot0;
    int expect;
  } cases[] = {
      {1, MODE_RACING, 0, 1, 0, 1}, // on an echoing road
      {1, MODE_RACING, 0, 0, 1, 2}, // only another car's road echoes
      {1, MODE_RACING, 2, 1, 1, 0}, // split screen
      {1, 0x200000, 0, 1, 1, 0},    // the countdown
      {0, MODE_RACING, 0, 1, 1, 0}, // before the start-up has finished
  };
  const uint8_t startup = g_startupDone;
  const uint8_t car = g_playerControls[0].car;
  const int8_t layout = g_viewLayout;
  const int8_t players = g_numPlayers;
  g_numPlayers = 1;
  g_playerControls[0].car = 2;
  for (const auto& c : cases)
  {
    g_startupDone = c.startup;
    g_gameMode = c.mode;
    g_viewLayout = c.layout;
    g_carRacers[2].flow.surfaceClass = c.echoUnderPlayer;
    g_carRacers[0].flow.surfaceClass = c.echoUnderSlot0;
    EXPECT_EQ(race_ReverbRequest(), c.expect)
        << int(c.startup) << " " << std::hex << c.mode << " " << int(c.layout);
  }
  g_carRacers[0].flow.surfaceClass = g_carRacers[2].flow.surfaceClass = 0;
  g_startupDone = startup;
  g_playerControls[0].car = car;
  g_viewLayout = layout;
  g_numPlayers = players;
  g_gameMode = 0;
}

TEST(CarRaceField, TheDemoFieldIsSixComputerCarsAndItsCameraCarMovesOnEachDemo)
{
  // Whatever the set-up before it: six computer cars on their own grid places, the camera car
  // one further on at each demo, back to the first after the sixth.
  g_numPlayers = 2;
  g_raceOptions.drones = 1;
  g_paceMode = 0;
  race_SetupDemoField(3);
  const int first = g_cameras[0].carSlot;
  for (int demo = 0; demo < 7; demo++)
  {
    if (demo > 0)
      race_SetupDemoField(static_cast<int16_t>(demo % 6));
    const int expect = (first + demo) % RACE_SLOTS;
    EXPECT_EQ(g_cameras[0].carSlot, expect) << demo;
    EXPECT_EQ(g_playerControls[0].car, expect) << demo;
    EXPECT_EQ(g_trackIndex, demo == 0 ? 3 : demo % 6) << demo;
  }
  EXPECT_EQ(g_numRacers, 6);
  EXPECT_EQ(g_paceMode, 2);
  for (int s = 0; s < RACE_SLOTS; s++)
  {
    EXPECT_EQ(g_raceSetup[s].grid, s);
    EXPECT_EQ(g_raceSetup[s].kind, RACE_KIND_COMPUTER);
    EXPECT_EQ(g_raceSetup[s].presence, 0xB0);
    EXPECT_EQ(g_raceSetup[s].track, 0);
  }
  g_playerControls[0].car = 0;
  g_cameras[0].carSlot = 0;
  g_trackIndex = 0;
  g_numPlayers = 1;
}

// A race in its racing state with one human on car 0 and a clock at 60 frames a second.
class CarRaceEnd : public ::testing::Test
{
protected:
  void SetUp() override
  {
    gs_SetFrameRate(60);
    g_frameCounter = 5000;
    clock_Resume();
    clock_Init();
    g_numPlayers = 1;
    g_numViews = 1;
    g_gameType = 0;
    g_raceOptions = {};
    g_raceOptions.laps = 3;
    g_raceOver = g_raceEnding = g_raceEndAnnounced = 0;
    g_battleOneToGo = 0;
    for (int p = 0; p < 4; p++)
      g_playerControls[p].car = static_cast<uint8_t>(p);
    // A new race's racers: nothing finished, view v watching racer v.
    for (int r = 0; r < 6; r++)
    {
      g_carRacers[r] = {};
      g_carRacers[r].flow.view = static_cast<int8_t>(r < g_numViews ? r : -1);
    }
    race_InitCars();
    Racing(true);
    Moving(true);
    standins::Calls().clear();
    g_gameMode = g_gameModeNext = MODE_RACING;
  }
  void TearDown() override
  {
    g_gameType = 0;
    g_numPlayers = 1;
    g_gameMode = g_gameModeNext = MODE_MAINMENU;
  }
  // One displayed frame of the race: the clock moves on, then the state machine runs.
  static void Frame()
  {
    g_frameCounter++;
    clock_Update();
    game_RaceStateMachine();
  }
  static RacerFlow& Racer(int slot) { return *race_Racer(slot); }
  // The four human cars racing normally, or placed back after a crash (not racing).
  static void Racing(bool on)
  {
    for (int p = 0; p < 4; p++)
    {
      g_cars[p].respawnSequence = -1;
      g_cars[p].crashed = g_cars[p].respawning = 0;
      g_cars[p].solidEstablished = 1;
      Racer(p).respawnState = on ? 0 : 1;
    }
  }
  // The four human cars still driving (the end waits for them), or come to rest.
  static void Moving(bool on)
  {
    for (int p = 0; p < 4; p++)
    {
      g_cars[p].inUse = 1;
      g_cars[p].driverKind = CAR_DRIVER_HUMAN;
      g_cars[p].speed = on ? 20.0f : 0.0f;
    }
  }
};

TEST_F(CarRaceEnd, AllFinishedFlickersTheEndingUntilTheLastFinishersSecondHasRun)
{
  clock_TimerStart(100.0f);
  Racer(0).finished = 1;
  Racer(0).lapsDone = 3;
  clock_TimerStart(1.0f); // the last human's finish gives the timer one more second
  for (int f = 1; f <= 70; f++)
  {
    Frame();
    ASSERT_EQ(g_raceEnding, f < 60 ? f % 2 : 1) << "frame " << f;
  }
  EXPECT_EQ(g_raceEndRule, 1) << "a human completed the laps";
  EXPECT_EQ(g_gameModeNext, MODE_RACING);
  Racing(false); // a human's car is still being placed back
  Moving(false);
  Frame();
  EXPECT_EQ(g_gameModeNext, MODE_RACING) << "the end waits for every human's car";
  Racing(true);
  Frame();
  EXPECT_EQ(g_gameModeNext, MODE_RACE_FINISHED);
}

TEST_F(CarRaceEnd, ALateFinisherTakesATimedUpEndBackForOneSecond)
{
  g_gameType = 3;
  clock_TimerStart(0.0f); // the time has already run out
  Frame();
  EXPECT_EQ(g_raceEnding, 1);
  EXPECT_EQ(g_raceEndAnnounced, 1);
  EXPECT_EQ(CountCalls("raceaudio_Play:87"), 1) << "time up for a human short of the laps";
  EXPECT_TRUE(soundasks::MusicFade(0.0f, 3.0f));
  soundasks::Reset();
  Frame();
  EXPECT_EQ(g_raceEnding, 1) << "run out: the ending holds";
  // The last human finishes: his finish makes the timer run out a second later.
  Racer(0).finished = 1;
  Racer(0).lapsDone = 3;
  clock_TimerAdd(1.0f - clock_TimerRemaining());
  const int second = static_cast<int32_t>(g_timerEndFrame - static_cast<uint32_t>(g_frameCounter));
  EXPECT_NEAR(second, 60, 1);
  for (int f = 1; f < second; f++)
  {
    Frame();
    ASSERT_EQ(g_raceEnding, 0) << "cleared until the second has passed: " << f;
    ASSERT_EQ(g_raceEndAnnounced, 0) << f;
  }
  Frame();
  EXPECT_EQ(g_raceEnding, 1);
  EXPECT_EQ(CountCalls("raceaudio_Play:87"), 1) << "every human has the laps now";
  EXPECT_TRUE(soundasks::MusicFade(0.0f, 3.0f)) << "faded out again";
}

TEST_F(CarRaceEnd, ABattleTeamOnePointShortPlaysItsSoundOnce)
{
  g_gameType = 6;
  g_numPlayers = 3;
  g_raceOptions.battleRule = 0;
  g_raceOptions.battleTarget = 5;
  standins::Race().team[0] = 0;
  standins::Race().team[1] = 1;
  standins::Race().team[2] = 9; // outside the four teams: adds nothing
  Racer(2).battlePoints = 7;
  const struct
  {
    int16_t points0, points1;
    long sounds;
    bool ending;
  } frames[] = {{3, 0, 0, false}, {4, 0, 1, false}, {4, 4, 1, false},
                {3, 4, 1, false}, {4, 4, 1, false}, {5, 4, 1, true}};
  for (const auto& f : frames)
  {
    Racer(0).battlePoints = f.points0;
    Racer(1).battlePoints = f.points1;
    Frame();
    EXPECT_EQ(CountCalls("raceaudio_Play:54"), f.sounds) << f.points0 << ":" << f.points1;
    EXPECT_EQ(g_raceEnding, f.ending ? 1 : 0) << f.points0 << ":" << f.points1;
    EXPECT_EQ(g_raceEndAnnounced, f.ending ? 1 : 0) << f.points0 << ":" << f.points1;
  }
  EXPECT_EQ(g_battleTeamScore[0], 5);
  EXPECT_EQ(g_battleTeamScore[1], 4);
}

TEST_F(CarRaceEnd, StuntsEndByTimeScoreOrEveryHumansCrashes)
{
  g_gameType = 4;
  g_numPlayers = 2;
  g_raceOptions.stuntRule = 2;
  g_raceOptions.stuntCountTarget = 3;
  g_playerCrashes[0] = 3;
  g_playerCrashes[1] = 2;
  clock_TimerStart(100.0f);
  Frame();
  EXPECT_EQ(Racer(0).raceStatus, 1) << "his crashes reached the target: finishing";
  EXPECT_EQ(Racer(1).raceStatus, 0);
  EXPECT_EQ(g_raceEnding, 0);
  g_playerCrashes[1] = 3;
  Frame();
  EXPECT_EQ(g_raceEnding, 1);
  // Set, the ending stays in stunts although the time has not run out; it ends when ready.
  Frame();
  EXPECT_EQ(g_raceEnding, 1);
  Moving(false);
  Frame();
  EXPECT_EQ(g_gameModeNext, MODE_RACE_FINISHED);
  EXPECT_EQ(CountCalls("progress_ComputeFinish"), 1);

  g_gameModeNext = MODE_RACING;
  g_raceEnding = g_raceEndAnnounced = 0;
  Moving(true);
  g_raceOptions.stuntRule = 1;
  g_raceOptions.stuntScoreTarget = 500;
  g_stuntScores[1].totalScore = 499;
  Frame();
  EXPECT_EQ(g_raceEnding, 0);
  g_stuntScores[1].totalScore = 500;
  Frame();
  EXPECT_EQ(g_raceEnding, 1) << "any human's score reaching the target";
  g_stuntScores[1].totalScore = 0;
  g_playerCrashes[0] = g_playerCrashes[1] = 0;
}

TEST_F(CarRaceEnd, AWreckCountsTheHumansCrashAndTheReturnRestoresTheCamera)
{
  g_numRacers = 2;
  g_raceSetup[0].kind = RACE_KIND_HUMAN;
  g_raceSetup[1].kind = RACE_KIND_COMPUTER;
  g_playerCrashes[0] = 0;
  g_cameras[0].carSlot = 0;
  g_carRacers[0].cameraMode = g_carRacers[0].savedCameraMode = CAMERA_CHASE_NEAR;
  Racer(0).crashEvent = -1;
  Racer(1).crashEvent = -1;
  clock_TimerStart(100.0f);
  Frame();
  EXPECT_EQ(g_playerCrashes[0], 1);
  EXPECT_EQ(Racer(0).crashEvent, 0) << "the event is taken";
  const std::vector<std::string> wreck = {"fx_Spawn:1,0", "raceaudio_Play:9", "fx_Spawn:1,1",
                                          "raceaudio_Play3D:9,1"};
  EXPECT_EQ(standins::Calls(), wreck) << "the computer's sound is placed; no view watches it";
  EXPECT_EQ(g_carRacers[0].cameraMode, CAMERA_WRECK) << "view 0 watches the wreck";
  EXPECT_EQ(g_carRacers[0].savedCameraMode, CAMERA_CHASE_NEAR);
  standins::Calls().clear();
  g_camShake[0] = {1.0f, 1.0f, 1.0f};
  Racer(0).crashEvent = 1;
  Frame();
  EXPECT_EQ(g_carRacers[0].cameraMode, CAMERA_CHASE_NEAR) << "the mode before the wreck";
  EXPECT_EQ(g_camShake[0].x, 0.0f);
  EXPECT_EQ(g_playerCrashes[0], 1);
  g_playerCrashes[0] = 0;
  g_raceSetup[0] = g_raceSetup[1] = {};
}
} // namespace
