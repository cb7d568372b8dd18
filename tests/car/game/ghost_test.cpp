// ghost_test.cpp -- the race against ghosts: the tick bytes, the recording's capacity, the rates
// a ghost replays at, coasting after its end, the set-up of the recordings and of the chosen
// ghosts (a damaged or unusable one dropped, the next taking its slot), a restart, the finish
// handing a finished recording over, and a human's drive on track 0's road recorded and replayed
// as a ghost car, position for position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/probe/standins/standins.h"
#include "car/sim/cartype.h"
#include "car/sim/colldata.h"
#include "car/sim/ghostrec.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"
#include "console/ee/heap.h"
#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
// A stored ghost's header: car type 0 with the default choices, recorded at `rate`.
GhostHeader Header(float rate = 1.0f / 60)
{
  GhostHeader h{};
  h.secondsPerTick = rate;
  const int8_t choices[10] = {0, 0, 0, 2, 0, 3, 0, 0, 25, 25};
  std::memcpy(h.choices, choices, sizeof choices);
  std::memcpy(h.name, "GHOST", 5);
  return h;
}

// `n` ticks of steering `steer` (a byte) in first gear with the throttle open.
std::vector<uint8_t> Ticks(int n, int8_t steer = 0)
{
  std::vector<uint8_t> t(3 * n);
  for (int i = 0; i < n; i++)
  {
    t[i] = 2;
    t[n + i] = static_cast<uint8_t>(steer);
    t[2 * n + i] = 0xF0;
  }
  return t;
}

class Ghost : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    console::ee::InitHeap();
    heap_Init(500, 250);
  }
  void SetUp() override
  {
    g_secondsPerTick = 1.0f / 60;
    g_ticksPerSecond = 60;
    g_gameMode = MODE_RACING;
    g_raceOver = 0;
    g_raceRestart = 0;
    g_trackIndex = 0;
    g_trackBackward = 0;
    car_ResetChoiceTables();
    standins::ClearGhosts();
  }
  void TearDown() override
  {
    ghostrec_Finish();
    for (GhostEntry*& e : g_ghostSlots)
      e = nullptr;
    standins::ClearGhosts();
    g_gameType = 0;
    g_numPlayers = 1;
    g_raceRestart = 0;
    g_pauseMenuOpen = 0;
    g_routeData = nullptr;
    g_collisionData = nullptr;
  }
  // A ghost race's set-up for one human and `ghosts` chosen from slot 1 on, as the race's
  // set-up runs it, the cars placed.
  static void Race(std::vector<GhostEntry*> ghosts)
  {
    g_gameType = 2;
    g_numPlayers = 1;
    g_raceOptions = {};
    g_raceOptions.laps = 3;
    for (int k = 0; k < GHOST_SLOTS; k++)
      g_ghostSlots[k] = k >= 1 && k - 1 < int(ghosts.size()) ? ghosts[k - 1] : nullptr;
    game_InitRaceField();
    race_InitCars();
    ghostrec_Init();
    race_BuildField();
    for (int s = 0; s < RACE_SLOTS; s++)
      if (s < g_numRacers)
        race_StartCar(0, s);
    race_SetTick(0);
  }
};

// The eight byte cases of the inputs, and what they read back as.
TEST_F(Ghost, TickBytes)
{
  struct Case
  {
    float steer, throttle, brake;
    int gear, reset, air;
    uint8_t control;
    int8_t steering;
    uint8_t pedals;
    float steerBack, throttleBack;
  };
  for (const Case& c : {
           Case{1.0f, 1.0f, 1.0f, 1, 0, 0, 2, 127, 0xFF, 1.0f, 1.0f},
           Case{-1.0f, 0, 0, 1, 0, 0, 2, -127, 0x00, -1.0f, 0},
           Case{0.5f, 0.5f, 0, 2, 0, 0, 3, 64, 0x80, 64 / 127.0f, 0.5333333f},
           Case{-0.5f, 0, 0.5f, 3, 0, 0, 4, -64, 0x08, -64 / 127.0f, 0},
           Case{15 / 127.0f, 0, 0, -1, 0, 0, 0, 15, 0, 15 / 127.0f, 0},
           Case{0, 0, 0, 4, 1, 0, 5 | 8, 0, 0, 0, 0},
           Case{0, 0, 0, 0, 0, 1, 1 | 16, 0, 0, 0, 0},
           Case{8 / 127.0f, 0, 0, 0, 1, 1, 1 | 8 | 16, 8, 0, 8 / 127.0f, 0},
       })
  {
    CarState car{};
    car.steerInput = c.steer;
    car.throttleInput = c.throttle;
    car.brakeInput = c.brake;
    car.gearInput = static_cast<int8_t>(c.gear);
    car.resetRequest = static_cast<uint8_t>(c.reset);
    car.airControlButton = static_cast<uint8_t>(c.air);
    const GhostTick t = ghost_EncodeTick(car);
    EXPECT_EQ(t.control, c.control) << c.steer << " gear " << c.gear;
    EXPECT_EQ(t.steering, c.steering) << c.steer;
    EXPECT_EQ(t.pedals, c.pedals) << c.throttle << " " << c.brake;
    CarState back{};
    ghost_DecodeTick(t, &back);
    EXPECT_EQ(back.gearInput, c.gear);
    EXPECT_EQ(back.resetRequest, c.reset);
    EXPECT_EQ(back.airControlButton, c.air);
    EXPECT_NEAR(back.steerInput, c.steerBack, 1e-6f);
    EXPECT_NEAR(back.throttleInput, c.throttleBack, 1e-6f);
  }
  // Past full lock or NaN the bytes do not wrap into the other nibble or the other sign.
  CarState wild{};
  wild.steerInput = 3.0f;
  wild.throttleInput = 2.0f;
  wild.brakeInput = std::nanf("");
  const GhostTick t = ghost_EncodeTick(wild);
  EXPECT_EQ(t.steering, 127);
  EXPECT_EQ(t.pedals, 0xF0);
}

// The time limit and 10 s more at the race's rate; 600 s on a track without a limit.
TEST_F(Ghost, RecordingCapacity)
{
  EXPECT_EQ(ghostrec_Capacity(0), 14100u);
  EXPECT_EQ(ghostrec_Capacity(3), 24000u);
  EXPECT_EQ(ghostrec_Capacity(6), 36600u);
  EXPECT_EQ(ghostrec_Capacity(-1), 36600u);
  g_ticksPerSecond = 50;
  EXPECT_EQ(ghostrec_Capacity(0), 11750u);
}

// At 60 ticks a second a 50 Hz recording rests on the ticks whose |tick| mod 6 is 2, the
// countdown's too; at 50 a 60 Hz one steps twice on those whose |tick| mod 5 is 2; any other rate
// replays a tick a tick at its own step.
TEST_F(Ghost, ReplayRates)
{
  struct Case
  {
    float race, recorded;
    int modulo, answer;
  };
  for (const Case& c : {Case{1.0f / 60, 0.02f, 6, -1}, Case{0.02f, 1.0f / 60, 5, 1},
                        Case{1.0f / 60, 0.025f, 0, 0}, Case{1.0f / 60, 1.0f / 60, 0, 0}})
  {
    g_gameType = 2;
    g_secondsPerTick = c.race;
    GhostHeader h = Header(c.recorded);
    h.mode = 1;
    h.count = 100;
    std::vector<uint8_t> ticks = Ticks(100);
    GhostEntry e{ticks.data(), &h};
    g_ghostSlots[1] = &e;
    uint32_t consumed = 0;
    for (int tick = -13; tick <= 13; tick++)
    {
      g_raceTick = tick;
      float step = 0;
      const int answer = ghostrec_PlayTick(1, &step);
      const int a = tick < 0 ? -tick : tick;
      const int want = c.modulo && a % c.modulo == 2 ? c.answer : 0;
      EXPECT_EQ(answer, want) << c.recorded << " at " << tick;
      EXPECT_EQ(step, c.recorded);
      consumed += answer >= 0;
    }
    EXPECT_EQ(h.index, consumed) << c.recorded;
    g_ghostSlots[1] = nullptr;
  }
}

// A used-up recording coasts: no steering, pedals, reset or air control, in its last gear; the
// index stays at the end.
TEST_F(Ghost, CoastsAfterTheEnd)
{
  g_gameType = 2;
  GhostHeader h = Header();
  h.mode = 1;
  h.count = 2;
  std::vector<uint8_t> ticks = {2, 3 | 8 | 16, 40, 90, 0xFF, 0xFF};
  GhostEntry e{ticks.data(), &h};
  g_ghostSlots[1] = &e;
  CarState& car = g_cars[1];
  float step;
  ghostrec_PlayTick(1, &step);
  ghostrec_PlayTick(1, &step);
  EXPECT_EQ(car.gearInput, 2);
  EXPECT_EQ(car.resetRequest, 1);
  car.gearInput = 0; // the pad of the ghost's port wrote over it
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(ghostrec_PlayTick(1, &step), 0);
  EXPECT_EQ(h.index, 2u);
  EXPECT_EQ(car.steerInput, 0);
  EXPECT_EQ(car.throttleInput, 0);
  EXPECT_EQ(car.brakeInput, 0);
  EXPECT_EQ(car.resetRequest, 0);
  EXPECT_EQ(car.airControlButton, 0);
  EXPECT_EQ(car.gearInput, 2);
}

// Three ghosts chosen, the second's file damaged: the third races as the second ghost car and
// the field has three cars, each ghost set up from its header.
TEST_F(Ghost, ADamagedGhostGivesUpItsSlot)
{
  GhostHeader a = Header(), b = Header(), c = Header(0.02f);
  c.carType = 5;
  c.transmission = 1;
  c.choices[0] = 2;
  c.choices[4] = 1;
  c.choices[5] = 7;
  c.choices[9] = -5;
  std::memcpy(c.name, "THIRD", 6);
  GhostEntry* first = standins::StoreGhost(a, Ticks(10));
  GhostEntry* damaged = standins::StoreGhost(b, Ticks(10), true);
  GhostEntry* third = standins::StoreGhost(c, Ticks(12, 5));
  Race({first, damaged, third});
  EXPECT_EQ(g_numRacers, 3);
  EXPECT_EQ(g_numPlayers, 3);
  EXPECT_EQ(g_humanCarCount, 3);
  EXPECT_EQ(g_ghostSlots[1], first);
  EXPECT_EQ(g_ghostSlots[2], third);
  EXPECT_EQ(g_ghostSlots[3], nullptr);
  EXPECT_EQ(third->header->mode, 1);
  EXPECT_EQ(third->header->count, 12u);
  EXPECT_EQ(g_raceSetup[2].carType, 5);
  EXPECT_EQ(g_raceSetup[2].paint, 7);
  EXPECT_EQ(g_raceSetup[2].grid, 2);
  EXPECT_EQ(g_raceSetup[2].kind, RACE_KIND_HUMAN);
  EXPECT_EQ(g_playerControls[2].port, 2);
  EXPECT_EQ(g_playerControls[2].settings[2], 1);
  EXPECT_STREQ(g_ghostNames[2], "THIRD");
  EXPECT_EQ(g_carChoiceTables.handling[3][5], 2);
  EXPECT_EQ(g_carChoiceTables.slotSelect[3][5], 1);
  EXPECT_FLOAT_EQ(g_carChoiceTables.factor[1][3][5], 0.70f);
  EXPECT_EQ(g_cars[2].carType, 5);
  EXPECT_EQ(g_cars[2].tuneChoice, 2);
  EXPECT_EQ(g_cars[2].automatic, 0);
  EXPECT_EQ(g_cars[2].stepLength, 0.02f);
  EXPECT_EQ(g_cars[2].driverKind, CAR_DRIVER_HUMAN);
  EXPECT_TRUE(g_carRacers[2].flow.ghostReplay);
  EXPECT_FALSE(g_carRacers[0].flow.ghostReplay);
  EXPECT_EQ(g_cars[3].inUse, 0);
  // The player's recording: on track 0's capacity, recording from index 0.
  ASSERT_NE(g_ghostSlots[0], nullptr);
  EXPECT_EQ(g_ghostSlots[0]->header->mode, -1);
  EXPECT_EQ(g_ghostSlots[0]->header->count, 14100u);
  EXPECT_NE(g_ghostSlots[0]->data, nullptr);
}

// Bytes from the card that would index past the set-up's tables, or a step length that is 0,
// negative, NaN or longer than 0.05 s, refuse the ghost as one that did not load.
TEST_F(Ghost, UnusableGhostsAreRefused)
{
  struct Case
  {
    const char* what;
    void (*spoil)(GhostHeader&);
    bool usable;
  };
  for (const Case& c :
       {
           Case{"car type 13", [](GhostHeader& h) { h.carType = 13; }, false},
           Case{"transmission 8", [](GhostHeader& h) { h.transmission = 8; }, false},
           Case{"handling 3", [](GhostHeader& h) { h.choices[0] = 3; }, false},
           Case{"engine 9", [](GhostHeader& h) { h.choices[1] = 9; }, false},
           Case{"grip 5", [](GhostHeader& h) { h.choices[2] = 5; }, false},
           Case{"weight 6", [](GhostHeader& h) { h.choices[3] = 6; }, false},
           Case{"weight -1", [](GhostHeader& h) { h.choices[3] = -1; }, false},
           Case{"air control 3", [](GhostHeader& h) { h.choices[4] = 3; }, false},
           Case{"air control -1", [](GhostHeader& h) { h.choices[4] = -1; }, false},
           Case{"step 0", [](GhostHeader& h) { h.secondsPerTick = 0; }, false},
           Case{"step -0.02", [](GhostHeader& h) { h.secondsPerTick = -0.02f; }, false},
           Case{"step 0.0501", [](GhostHeader& h) { h.secondsPerTick = 0.0501f; }, false},
           Case{"step NaN", [](GhostHeader& h) { h.secondsPerTick = std::nanf(""); }, false},
           Case{"step 0.05", [](GhostHeader& h) { h.secondsPerTick = 0.05f; }, true},
           Case{"car type 12, weight 5", [](GhostHeader& h) { h.carType = 12, h.choices[3] = 5; },
                true},
       })
  {
    GhostHeader h = Header();
    c.spoil(h);
    GhostEntry* spoilt = standins::StoreGhost(h, Ticks(4));
    GhostEntry* next = standins::StoreGhost(Header(), Ticks(4));
    Race({spoilt, next});
    EXPECT_EQ(g_numRacers, c.usable ? 3 : 2) << c.what;
    EXPECT_EQ(g_ghostSlots[1], c.usable ? spoilt : next) << c.what;
    EXPECT_EQ(spoilt->data != nullptr, c.usable) << c.what << ": a refused ghost's data freed";
    ghostrec_Finish();
  }
}

// The human's inputs go into his recording tick by tick until his racer finishes; a finished
// recording is handed over with its ticks and time, an unfinished one freed. A restart records
// from index 0 into the same buffer with only one human. Outside game type 2 nothing happens.
TEST_F(Ghost, RecordingRestartAndFinish)
{
  g_numPlayers = 2;
  Race({});
  GhostEntry* rec = g_ghostSlots[0];
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->data, nullptr);
  uint8_t* buffer = rec->data;
  const uint32_t n = rec->header->count;
  CarState& car = g_cars[0];
  float step;
  for (int i = 0; i < 3; i++)
  {
    car.steerInput = 0.5f * float(i);
    car.throttleInput = 1.0f;
    car.gearInput = static_cast<int8_t>(i);
    EXPECT_EQ(ghostrec_PlayTick(0, &step), 0);
    EXPECT_EQ(step, g_secondsPerTick);
  }
  EXPECT_EQ(rec->header->index, 3u);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(int8_t(buffer[n + 1]), 64);
  EXPECT_EQ(buffer[2 * n + 2], 0xF0);
  g_carRacers[0].flow.finished = 1;
  ghostrec_PlayTick(0, &step);
  EXPECT_EQ(rec->header->index, 3u) << "a finished racer records nothing";
  g_carRacers[0].flow.finished = 0;

  // The in-race menu's restart: the buffer kept, index 0, one human.
  g_raceRestart = 1;
  g_numPlayers = 2;
  ghostrec_Init();
  g_raceRestart = 0;
  EXPECT_EQ(g_numPlayers, 1);
  EXPECT_EQ(g_numRacers, 1);
  EXPECT_EQ(g_ghostSlots[0], rec);
  EXPECT_EQ(rec->data, buffer);
  EXPECT_EQ(rec->header->index, 0u);
  EXPECT_EQ(rec->header->count, n);
  ghostrec_PlayTick(0, &step);
  ghostrec_PlayTick(0, &step);

  g_carRacers[0].flow.finished = 1;
  g_carRacers[0].finishTime = 61.25f;
  ghostrec_Finish();
  EXPECT_EQ(g_ghostToSave, rec);
  EXPECT_EQ(rec->header->mode, 0);
  EXPECT_EQ(rec->header->count, 2u);
  EXPECT_EQ(rec->header->finishTime, 61.25f);
  EXPECT_EQ(g_ghostSlots[0], nullptr);
  EXPECT_EQ(standins::PackRecording(*rec).size(), 6u);
  heap_Free(rec->data);
  rec->data = nullptr;

  // Not finished: no recording left.
  Race({});
  rec = g_ghostSlots[0];
  g_carRacers[0].flow.finished = 0;
  ghostrec_Finish();
  EXPECT_EQ(g_ghostToSave, nullptr);
  EXPECT_EQ(rec->data, nullptr);
  EXPECT_EQ(g_numPlayers, 1);

  g_gameType = 0;
  g_ghostSlots[1] = standins::StoreGhost(Header(), Ticks(4));
  ghostrec_Init();
  EXPECT_EQ(g_ghostSlots[0], nullptr);
  EXPECT_EQ(g_ghostSlots[1]->header->mode, 0) << "not loaded outside game type 2";
}

// A car's pose and motion bits.
uint32_t CarHash(const CarState& c, uint32_t h)
{
  const float words[] = {c.position.x,       c.position.y,       c.position.z,
                         c.velocity.x,       c.velocity.y,       c.velocity.z,
                         c.orientation.m[0], c.orientation.m[1], c.orientation.m[2],
                         c.orientation.m[4], c.orientation.m[8]};
  for (float w : words)
  {
    uint32_t bits;
    std::memcpy(&bits, &w, sizeof bits);
    for (int i = 0; i < 4; i++)
      h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 16777619u;
  }
  return h;
}

// On track 0's road: the human drives 15 s of scripted controls (pedals, steering both ways, a
// reset; values a pad's bytes give, which the tick bytes hold exactly) while they are recorded; the
// recording, saved and loaded, then drives a ghost car beside an idle human, and the ghost's pose
// is the human's tick for tick, in two races.
TEST_F(Ghost, AReplayedDriveFollowsTheRecordingTickForTick)
{
  std::vector<uint8_t> road = cartrack::BuildRoad(0);
  g_collisionData = road.data();
  g_collisionBytes = static_cast<uint32_t>(road.size());
  coll_MapData();
  std::vector<uint8_t> routes = cartrack::BuildRoutes(0, false);
  g_routeData = routes.data();
  route_NewBlock();
  route_Reset();
  route_Load();
  g_pauseMenuOpen = 1; // no pad: the test writes the human's inputs
  constexpr int TICKS = 900;
  auto drive = [](int slot, bool script)
  {
    std::vector<uint32_t> hashes;
    for (int t = 0; t < TICKS; t++)
    {
      CarInput& in = *car_Input(0);
      in = {};
      in.gear = 1;
      if (script)
      {
        // Values the tick bytes hold exactly, as a pad's are.
        in.throttle = t < 500 ? 1.0f : 6 / 15.0f;
        in.brake = t >= 700 && t < 760 ? 12 / 15.0f : 0;
        in.steering = std::round(76.0f * std::sin(float(t) / 50.0f)) / 127.0f;
        in.resetRequest = t == 600;
      }
      race_Tick();
      hashes.push_back(CarHash(g_cars[slot], 2166136261u));
    }
    return hashes;
  };
  Race({});
  const std::vector<uint32_t> recorded = drive(0, true);
  g_carRacers[0].flow.finished = 1;
  g_carRacers[0].finishTime = 15.0f;
  ghostrec_Finish();
  ASSERT_NE(g_ghostToSave, nullptr);
  EXPECT_EQ(g_ghostToSave->header->count, uint32_t(TICKS));
  GhostEntry* ghost =
      standins::StoreGhost(*g_ghostToSave->header, standins::PackRecording(*g_ghostToSave));
  heap_Free(g_ghostToSave->data);
  g_ghostToSave->data = nullptr;
  EXPECT_GT(std::fabs(g_cars[0].position.x - 1136.0f) + std::fabs(g_cars[0].position.z), 100.0f)
      << "the scripted drive leaves the grid";
  for (int race = 0; race < 2; race++)
  {
    Race({ghost});
    ASSERT_EQ(g_numRacers, 2);
    const std::vector<uint32_t> replayed = drive(1, false);
    int differ = 0;
    for (int t = 0; t < TICKS; t++)
      if (replayed[t] != recorded[t] && differ++ == 0)
        ADD_FAILURE() << "race " << race << ": the ghost leaves the recorded drive at tick " << t;
    EXPECT_EQ(differ, 0);
    ghostrec_Finish();
  }
}
} // namespace
