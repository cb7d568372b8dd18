// carai_test.cpp -- the car AI's lists, hints, pace and catch-up: racers filed by class with a
// full list refused, a hand-over nobody chases, ranking with ties kept; the driving hint words,
// look-ahead and power-up pull; the pace fractions, the throttle's step against the progress
// error, the flag chase, the derby hunt and a chase dropped past 800 ft, a race without a human;
// the catch-up scale's difficulty, advantage and excitement; the race statistics switched off.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "tests/support/truck/carai_standin.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/gfx.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/sim/carai.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/racestat.h"

namespace
{
// Racers in the static image, so the car AI's 32-bit pointers may hold them.
RacerRecord s_racers[20];
WorldOb s_obs[20];
PhysTruck s_trucks[20];

class CarAI : public ::testing::Test
{
protected:
  void SetUp() override
  {
    path_Reset();
    carAI_ModuleReset();
    truck_support::CarAI() = truck_support::CarAIStandins{};
    truck_support::Racers() = truck_support::RacerStandins{};
    truck_support::Racers().track = 0;
    carAI_curScoreScale = 0.0f;
    // Ninety frames since the start: the pace's opening fall is over.
    gameloop_AdvanceFrame(100, 0);
    truck_support::CarAI().startFrame = gameloop_Clock.frameCounter - 90;
    truck_support::TakeDebugLog();
  }

  // Racer i with its truck at race distance d (its lap distance too), filed with the car AI.
  static RacerRecord* Racer(int i, uint32_t flags, float d, bool add = true)
  {
    RacerRecord& r = s_racers[i];
    r = RacerRecord{};
    s_obs[i] = WorldOb{};
    s_trucks[i] = PhysTruck{};
    r.flags = flags;
    r.slot = static_cast<uint8_t>(i);
    r.truck = &s_obs[i];
    r.physics = &s_trucks[i];
    s_trucks[i].data = const_cast<TruckPhysData*>(&physdata_Default(0));
    s_trucks[i].heading[1] = s_trucks[i].velocityDir[1] = 1.0f;
    s_obs[i].orient.pos[0] = 1000.0f * static_cast<float>(i); // apart: nobody alongside
    r.raceDistance = r.lapDistance = r.prevRaceDistance = r.odometer = d;
    r.place = static_cast<uint8_t>(i + 1);
    r.lap = 1;
    if (add)
      carAI_AddRacer(&r);
    return &r;
  }
};

TEST_F(CarAI, RacersGoToTheirClassesListAndAFullListRefusesTheSeventeenth)
{
  Racer(0, RACER_HUMAN, 0);
  Racer(1, RACER_CONVERTED, 0);
  for (int i = 2; i < 5; ++i)
    Racer(i, 0, 0);
  EXPECT_EQ(carAI_numHumans, 1);
  EXPECT_EQ(carAI_numConverted, 1);
  EXPECT_EQ(carAI_numDrones, 3);
  EXPECT_EQ(carAI_invNumDrones, static_cast<float>(1.0 / 3.0));
  EXPECT_EQ(carAI_humans[0], &s_racers[0]);
  EXPECT_EQ(carAI_converted[0], &s_racers[1]);
  for (int i = 5; i < 18; ++i)
    Racer(i, 0, 0);
  EXPECT_EQ(carAI_numDrones, 16);
  EXPECT_EQ(truck_support::TakeDebugLog().find("full"), std::string::npos);
  Racer(18, 0, 0);
  EXPECT_EQ(carAI_numDrones, 16) << "the seventeenth is refused";
  // Each racer's smoke is set up; with no track loaded it finds no smoke particles.
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("carAI: list of drones full, racer 18 left out"), std::string::npos);
  EXPECT_NE(log.find("\nError:  Couldn't load particle ID 82!"), std::string::npos);
}

TEST_F(CarAI, AHandedOverRacerJoinsItsListAndNobodyChasesItAfter)
{
  const struct
  {
    uint32_t flags; // as the human controller leaves them
    int drones, converted;
  } cases[] = {{0, 2, 0}, {RACER_CONVERTED, 1, 1}};
  for (const auto& c : cases)
  {
    SetUp();
    RacerRecord* h = Racer(0, RACER_HUMAN, 500);
    RacerRecord* d = Racer(1, 0, 900);
    d->ai.target = h, d->ai.aiMode = 2, d->ai.modeFrames = 40;
    h->flags = c.flags;
    h->ai.aiThrottle = 0.7f;
    carAI_ForgetRacer(h);
    EXPECT_EQ(carAI_numHumans, 0);
    EXPECT_EQ(carAI_numDrones, c.drones) << c.flags;
    EXPECT_EQ(carAI_numConverted, c.converted) << c.flags;
    EXPECT_EQ(carAI_invNumDrones, 1.0f / static_cast<float>(c.drones));
    EXPECT_EQ(d->ai.target.get(), nullptr);
    EXPECT_EQ(d->ai.aiMode, 0);
    EXPECT_EQ(d->ai.modeFrames, 0);
    EXPECT_EQ(h->ai.aiThrottle, 0.0f) << "its AI block reset";
    EXPECT_EQ(h->ai.aggression, 0.26f);
  }
}

TEST_F(CarAI, RankingSortsByRaceDistanceTiesKeepTheirOrderAndAParkedDroneLeaves)
{
  RacerRecord* a = Racer(0, 0, 100);
  RacerRecord* b = Racer(1, 0, 300);
  RacerRecord* c = Racer(2, 0, 100);
  RacerRecord* d = Racer(3, 0, 200);
  carAI_RankDrones();
  const RacerRecord* order[] = {b, d, a, c};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(carAI_drones[i], order[i]) << i;
    EXPECT_EQ(carAI_drones[i]->ai.droneRank, i);
  }
  // The last moves into its slot, and the ranking keeps the tie so.
  carAI_FindRacer(d);
  ASSERT_EQ(carAI_numDrones, 3);
  EXPECT_EQ(carAI_drones[0], b);
  EXPECT_EQ(carAI_drones[1], c);
  EXPECT_EQ(carAI_drones[2], a);
  EXPECT_EQ(carAI_invNumDrones, static_cast<float>(1.0 / 3.0));
  carAI_FindRacer(d); // not in the list: nothing changes
  EXPECT_EQ(carAI_numDrones, 3);
}

TEST_F(CarAI, TheRaceStartResetsTheDronesKeepsTiesAndSeedsTheGenerator)
{
  // Without a path every drone has as far to go: the grid keeps its order.
  RacerRecord* a = Racer(0, 0, 0);
  RacerRecord* b = Racer(1, 0, 0);
  a->ai.aiMode = 3, a->ai.damage = 0.5f, b->ai.wreckCountdown = 7;
  truck_support::CarAI().difficulty[0] = 50;
  carAI_StartRace();
  EXPECT_EQ(carAI_drones[0], a);
  EXPECT_EQ(carAI_drones[1], b);
  EXPECT_EQ(a->ai.aiMode, 0);
  EXPECT_EQ(a->ai.damage, 0.0f);
  EXPECT_EQ(b->ai.wreckCountdown, 0);
  EXPECT_EQ(a->ai.aggression, 0.26f);
  EXPECT_EQ(truck_support::CarAI().powerupActive, 1);
  EXPECT_FLOAT_EQ(carAI_curScoreScale, 1.25f) << "the catch-up scale set";
  const float drawn = rand_AIFloat();
  rand_AISeed(0x789ABCDEu);
  EXPECT_EQ(rand_AIFloat(), drawn);
}

TEST(CarAIDrive, TheHintWordGivesTheLateralTargetAndThrottle)
{
  const struct
  {
    uint32_t word;
    float v, lateral, throttle, h;
  } cases[] = {
      {0x0000, 0, 0.5f, 1.0f, 0.0f},                      // all clear: the centre, full throttle
      {0x0001, 0, 0.8f, 1.0f, 0.0f},                      // bit 0
      {0x0003, 0, 0.8f, 1.0f, 0.0f},                      // bit 0 over bit 1
      {0x0002, 0, 0.2f, 1.0f, 0.0f},                      // bit 1
      {0x0004 | (22 << 3), 0, 53.0f / 62.0f, 1.0f, 0.8f}, // index 22: 0.8
      {0x0004 | (22 << 3) | 0x100, 0, 9.0f / 62.0f, 1.0f, -0.8f}, // its sign set
      {1 << 9, 0, 0.5f, 0.75f, 0.0f},                             // index 1 at rest
      {1 << 9, 530, 0.5f, 0.0f, 0.0f},                            // index 1 at 530 and over
      {1 << 9, 800, 0.5f, 0.0f, 0.0f},
      {15 << 9, 265, 0.5f, 0.75f + 0.5f * 0.25f * 0.75f, 0.0f}, // 0.75 at half of 530
  };
  for (const auto& c : cases)
  {
    float lateral = -1, throttle = -1, h = -1;
    carAI_ReadHint(c.word, c.v, &lateral, &throttle, &h);
    EXPECT_FLOAT_EQ(lateral, c.lateral) << std::hex << c.word;
    EXPECT_FLOAT_EQ(throttle, c.throttle) << std::hex << c.word << " at " << c.v;
    EXPECT_FLOAT_EQ(h, c.h) << std::hex << c.word;
  }
  const struct
  {
    float v, look;
  } ahead[] = {{0, 100}, {100, 100}, {265, 150}, {530, 300}, {531, 300}, {2000, 300}};
  for (const auto& a : ahead)
    EXPECT_FLOAT_EQ(carAI_LookAhead(a.v), a.look) << a.v;
}

TEST_F(CarAI, APowerUpAheadPullsTheSteeringTowardItAndOnlyThen)
{
  RacerRecord* r = Racer(0, 0, 0);
  carAI_chooserRacer = CarAIChooser{r, 0, 0};
  const float motion[2] = {0.0f, 1.0f}, at[2] = {0.0f, 0.0f};
  EXPECT_EQ(carAI_SteerToPowerup(motion, at), 0.0f) << "no power-ups";
  const struct
  {
    float x, y, z;
    int sign; // of the pull
  } cases[] = {
      {50, 0, 400, 1},   // ahead to the right (+x with z forward): toward it
      {-50, 0, 400, -1}, // to the left
      {0, 0, -400, 0},   // behind
      {400, 0, 200, 0},  // more than 35 degrees off the motion
      {50, 150, 400, 0}, // over 100 above the truck
      {50, 0, 700, 0},   // 600 or further
  };
  for (const auto& c : cases)
  {
    truck_support::CarAI().powerups = {c.x, c.y, c.z};
    const float s = carAI_SteerToPowerup(motion, at);
    EXPECT_EQ((s > 0) - (s < 0), c.sign) << c.x << " " << c.z;
    EXPECT_LE(std::fabs(s), 0.45f);
  }
}

TEST(CarAISpeed, ThePaceFractionFallsFromOneOverNinetyFramesToTheRanksShare)
{
  const struct
  {
    int k, n, frames, mode;
    float p;
  } cases[] = {
      {0, 4, 90, 0, 0.625f}, {3, 4, 90, 0, 0.49225f}, {0, 4, 500, 0, 0.625f}, {0, 4, 0, 0, 1.0f},
      {3, 4, 0, 0, 1.0f},    {0, 4, 45, 0, 0.8125f},  {0, 4, 90, 1, 0.25f},   {0, 0, 90, 0, 0.25f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(carAI_PaceFraction(c.k, c.n, c.frames, c.mode), c.p)
        << c.k << " of " << c.n << " at " << c.frames;
}

// One drone against one human: the drone's desired distance is the human's plus twice the lead
// allowance of 100, or 0.9 of the spacing (652.5) ahead once it is that far ahead.
TEST_F(CarAI, TheThrottleStepsAFifthOfAPercentAFootOfErrorNeverBelowThePace)
{
  const float motion[2] = {0, 1};
  const struct
  {
    float drone, leader, before, after; // leader: a second drone ahead (0: none)
  } cases[] = {
      {944, 0, 0.5f, 0.6f},      // 256 behind: +0.1
      {1908.5f, 0, 0.7f, 0.6f},  // 256 beyond: -0.1
      {1908.5f, 0, 0.6f, 0.55f}, // never below the pace fraction 0.55
      // Second of two, 10 beyond its place 725 behind the leader's: within 500 of the human
      // the pace fraction (0.5115) is 0.6.
      {1100, 2000, 0.3f, 0.6f},
  };
  for (const auto& c : cases)
  {
    SetUp();
    Racer(0, RACER_HUMAN, 1000);
    RacerRecord* d = Racer(1, 0, c.drone);
    if (c.leader > 0)
      Racer(2, 0, c.leader);
    d->ai.aiThrottle = c.before;
    const float e = carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(d->ai.aiThrottle, c.after) << c.drone << " error " << e;
    EXPECT_EQ(carAI_leadingHuman, &s_racers[0]);
  }
  // The hint throttle caps it; the lap counter below 0 gives the hint throttle and -1000.
  SetUp();
  Racer(0, RACER_HUMAN, 1000);
  RacerRecord* d = Racer(1, 0, 944);
  d->ai.aiThrottle = 0.5f;
  EXPECT_FLOAT_EQ(carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0.0f, 0.4f), 256.0f);
  EXPECT_FLOAT_EQ(d->ai.aiThrottle, 0.4f);
  d->lap = -1;
  EXPECT_EQ(carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0.0f, 0.9f), -1000.0f);
  EXPECT_FLOAT_EQ(d->ai.aiThrottle, 0.9f);
}

TEST_F(CarAI, InTheFlagModeTheFirstDroneTakesTheFlagAndTheOthersChaseItTo95Percent)
{
  truck_support::CarAI().gameMode = 3;
  truck_support::CarAI().laps = 3;
  const float race = 3.0f * path_GetLength(0);
  RacerRecord* h = Racer(0, RACER_HUMAN, 100);
  RacerRecord* a = Racer(1, 0, 150);
  RacerRecord* b = Racer(2, 0, 120);
  const float motion[2] = {0, 1};
  carAI_UpdateSpeed(a, nullptr, nullptr, 0, motion, 0, 1);
  carAI_UpdateSpeed(b, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_EQ(truck_support::CarAI().flagCarrier, a);
  EXPECT_EQ(a->ai.target.get(), nullptr);
  EXPECT_EQ(b->ai.target.get(), a);
  EXPECT_EQ(b->ai.aiMode, 2);
  EXPECT_EQ(b->ai.aggression, 0.4125f);
  EXPECT_FLOAT_EQ(b->ai.progressError, a->raceDistance + 45.0f - b->raceDistance);
  // The carrier keeps 195 ahead of the human.
  EXPECT_FLOAT_EQ(carAI_UpdateSpeed(a, nullptr, nullptr, 0, motion, 0, 1), 100 + 195 - 150.0f);
  // From 95 % of the race on the chase is over and the drones run 320 ahead of the human.
  h->raceDistance = 0.95f * race;
  carAI_UpdateSpeed(b, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_EQ(b->ai.target.get(), nullptr);
  EXPECT_EQ(b->ai.aiMode, 0);
  EXPECT_EQ(b->ai.aggression, 0.0f);
}

TEST_F(CarAI, ADerbyRacerHuntsAHumanAndRepicksEvery500Frames)
{
  truck_support::CarAI().gameMode = 1;
  Racer(0, RACER_HUMAN, 100);
  Racer(1, RACER_HUMAN, 200);
  RacerRecord* c = Racer(2, RACER_CONVERTED, 150);
  const float motion[2] = {0, 1};
  int picks = 0;
  for (int f = 0; f < 1001; ++f)
  {
    carAI_UpdateSpeed(c, nullptr, nullptr, 0, motion, 0, 1);
    EXPECT_EQ(c->ai.aggression, 0.8f);
    ASSERT_NE(c->ai.target.get(), nullptr);
    EXPECT_EQ(c->ai.aiMode, 3);
    if (c->ai.modeFrames == 499)
      ++picks;
  }
  EXPECT_EQ(picks, 3) << "at frames 0, 499 and 998: the timer's last frame picks again";
}

TEST_F(CarAI, AChaseEndsOnTheStepAfterTheDroneIsMoreThan800AheadOfItsTarget)
{
  RacerRecord* h = Racer(0, RACER_HUMAN, 1000);
  RacerRecord* d = Racer(1, 0, 1800);
  d->ai.target = h, d->ai.aiMode = 2, d->ai.modeFrames = 300;
  const float motion[2] = {0, 1};
  carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_EQ(d->ai.aiMode, 2) << "800 ahead keeps it";
  EXPECT_EQ(d->ai.modeFrames, 299);
  d->raceDistance = 1801;
  carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_EQ(d->ai.aiMode, 0);
  EXPECT_EQ(d->ai.modeFrames, 0);
  EXPECT_EQ(d->ai.target.get(), nullptr);
}

TEST_F(CarAI, WithoutAHumanTheDroneRunsItsOwnPaceAndNothingIsInfinite)
{
  RacerRecord* a = Racer(0, 0, 500);
  RacerRecord* b = Racer(1, 0, 300);
  EXPECT_EQ(carAI_GetHumanGap(a), FLT_MAX);
  const float motion[2] = {0, 1};
  for (RacerRecord* r : {a, b})
  {
    const float e = carAI_UpdateSpeed(r, nullptr, nullptr, 1, motion, 0, 0.85f);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_FLOAT_EQ(r->ai.aiThrottle, 0.85f);
    EXPECT_TRUE(std::isfinite(carAI_GetUrgency(r)));
    EXPECT_TRUE(std::isfinite(r->controls.steering));
  }
}

TEST_F(CarAI, UrgencyGrowsWithTheDistanceBehindTheNearestHuman)
{
  Racer(0, RACER_HUMAN, 5000);
  RacerRecord* d = Racer(1, 0, 0);
  const struct
  {
    float drone, error, u;
  } cases[] = {
      {4990, 0, 10.0f / 625.0f + 0.561f * 0.5f},          // 10 behind: w = a / 20
      {4000, 0, 1.0f + 375.0f / 875.0f + 0.44f * 0.275f}, // 1000 behind: w at least 0.275
      {4000, 80, 1.0f + 375.0f / 875.0f + 0.44f * 0.8f},  // a large error raises w
      {3000, 0, 2.0f},                                    // 1500 and more behind
      {5300, 100, 100.0f / 625.0f},                       // ahead: the smaller of lead and error
      {5300, 1000, 300.0f / 625.0f},
  };
  for (const auto& c : cases)
  {
    d->raceDistance = d->lapDistance = c.drone;
    d->ai.progressError = c.error;
    EXPECT_FLOAT_EQ(carAI_GetUrgency(d), c.u) << c.drone << " error " << c.error;
  }
}

TEST_F(CarAI, TheCatchUpScaleComesFromDifficultyAdvantageAndTheLink)
{
  truck_support::CarAIStandins& s = truck_support::CarAI();
  const struct
  {
    uint32_t difficulty, won, played;
    bool audits;
    float base, scale;
  } cases[] = {
      {0, 0, 0, false, 1.75f, 1.75f}, // no data: current = target, no adjustment
      {50, 0, 0, false, 1.25f, 1.25f},   {100, 0, 0, false, 0.75f, 0.75f},
      {50, 45, 100, true, 1.25f, 1.5f},  // giving advantage 0.25
      {50, 35, 100, true, 1.25f, 2.0f},  // 0.75
      {50, 25, 100, true, 1.25f, 2.25f}, // 1.0
      {50, 55, 100, true, 1.25f, 0.25f}, // taking advantage: -1.0
      {50, 50, 100, true, 1.25f, 1.25f}, // exactly the target: taking, 0
      {100, 90, 100, true, 0.75f, 0.0f}, // below 0 held at 0
      {50, 0, 100, false, 1.25f, 2.25f}, // audits off: the current ratio is 0
  };
  for (const auto& c : cases)
  {
    s = truck_support::CarAIStandins{};
    s.difficulty[0] = c.difficulty;
    s.audits = c.audits;
    s.gamesWon = c.won;
    s.gameCounters[0] = c.played / 2, s.gameCounters[2] = c.played - c.played / 2;
    carAI_UpdateRubberBand();
    EXPECT_FLOAT_EQ(carAI_stats[STAT_BASE], c.base) << c.difficulty;
    EXPECT_FLOAT_EQ(carAI_stats[STAT_EXCITEMENT], 1.0f) << "no race stored";
    EXPECT_NEAR(carAI_curScoreScale, c.scale, 1e-5f) << c.won << " of " << c.played;
    EXPECT_EQ(std::memcmp(s.localStats, carAI_stats, sizeof(carAI_stats)), 0) << "published";
  }
  // A difficulty over 100 keeps the base as it was.
  s.difficulty[0] = 101;
  carAI_UpdateRubberBand();
  EXPECT_FLOAT_EQ(carAI_stats[STAT_BASE], 1.25f);
  // Linked: the units' blocks merged (the best current, the least of the rest), the result
  // negative, and never positive when it comes to 0 or less.
  s = truck_support::CarAIStandins{};
  s.link = true;
  s.unitMasks[0] = 0x1, s.unitMasks[1] = 0x4;
  const float one[4] = {0.5f, 0.5f, 1.0f, 1.25f}, two[4] = {0.4f, 0.6f, 0.8f, 1.5f};
  std::memcpy(s.unitStats[0], one, sizeof(one));
  std::memcpy(s.unitStats[2], two, sizeof(two));
  std::memcpy(s.unitStats[1], two, sizeof(two)); // not present
  carAI_UpdateRubberBand();
  EXPECT_FLOAT_EQ(carAI_stats[STAT_CURRENT], 0.5f);
  EXPECT_FLOAT_EQ(carAI_stats[STAT_TARGET], 0.5f);
  EXPECT_FLOAT_EQ(carAI_stats[STAT_EXCITEMENT], 0.8f);
  EXPECT_FLOAT_EQ(carAI_stats[STAT_BASE], 1.25f);
  EXPECT_FLOAT_EQ(carAI_curScoreScale, -1.0f);
  s.unitStats[0][0] = 0.9f; // taking 1.0 from 1.0
  carAI_UpdateRubberBand();
  EXPECT_FLOAT_EQ(carAI_curScoreScale, -1e-07f);
}

TEST(CarAIStats, TheExcitementOfTheRecentRacesWeighsTheNewestMost)
{
  const struct
  {
    float results[5];
    int n;
    float excitement;
  } cases[] = {
      {{1, 0, 0, 0, 0}, 5, 0.8f},                             // S = 1.4995
      {{1, 1, 0, 0, 0}, 5, 0.3f},                             // 2.65
      {{1, 1, 1, 1, 1}, 5, 0.1f},                             // 3.2725
      {{0, 0, 0, 0, 0}, 5, 1.0f}, {{1, 1, 1, 1, 1}, 0, 1.0f}, // no race
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(carAI_Excitement(c.results, c.n), c.excitement) << c.n;
}

TEST(RaceStat, TheSwitchedOffStoreKeepsNoRaceAndReportsNone)
{
  racestat_RaceStart();
  for (int lap = 1; lap <= 5; ++lap)
    racestat_AddLap(lap);
  racestat_RaceDone();
  EXPECT_EQ(racestat_RaceCount(), 0);
  int count = 5;
  float results[5] = {7, 7, 7, 7, 7};
  EXPECT_EQ(racestat_WinRate(&count, results), 0.0f);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(results[0], 7.0f) << "nothing written";
}
} // namespace

namespace
{
// A fork: two arms side by side across z = 100, arm 0 from x 0 to 40, arm 1 from 60 to 100.
struct Fork
{
  PathPoint edges[4];
  PathSector branch, arms[2];
  Ptr32<PathSector> armList[2];
  PathSectorList list;
};
Fork s_fork;

void MakeFork()
{
  Fork& f = s_fork;
  f = Fork{};
  for (int i = 0; i < 2; ++i)
  {
    PathPoint& e = f.edges[i];
    e.x = 60.0f * static_cast<float>(i), e.z = 100.0f, e.dirX = 1.0f, e.width = 40.0f;
    f.arms[i].farEdge = &f.edges[i];
    f.arms[i].nearEdge = &f.edges[2 + i];
    f.arms[i].flags = PATH_BRANCH_ARM;
    f.arms[i].pPrev = Ptr32<PathSector>(&f.branch).addr();
    f.armList[i] = &f.arms[i];
  }
  f.list.count = 2;
  f.list.arms = f.armList;
  f.branch.flags = PATH_NEXT_LIST;
  f.branch.pNext = Ptr32<PathSectorList>(&f.list).addr();
}
} // namespace

TEST_F(CarAI, AtAForkTheDroneTakesTheArmItsWayCrossesOrTheNearest)
{
  MakeFork();
  const struct
  {
    float x;
    int arm;
  } cases[] = {{20, 0}, {80, 1}, {50, 0} /* equally near: the first */, {52, 1}, {-30, 0}};
  for (const auto& c : cases)
  {
    carAI_chooserRacer = CarAIChooser{nullptr, c.x, 50.0f};
    EXPECT_EQ(carAI_ChooseByGeometry(&s_fork.list, false), c.arm) << c.x;
  }
}

TEST_F(CarAI, AChasingDroneFollowsItsTargetsArmUnlessTheTargetIsOutOfReach)
{
  MakeFork();
  RacerRecord* d = Racer(0, 0, 1000);
  RacerRecord* t = Racer(1, RACER_HUMAN, 1500);
  const struct
  {
    PathSector* at; // the target's sector
    float ahead;
    int result;
  } cases[] = {
      {&s_fork.arms[1], 500, 1},                       // on arm 1: that arm
      {&s_fork.arms[0], 500, 0},   {nullptr, 500, -1}, // no sector
      {&s_fork.arms[1], -10, -1},                      // behind
      {&s_fork.arms[1], 4000, -2},                     // more than 3500 ahead
      {&s_fork.branch, 500, -1},                       // in the branching sector itself
  };
  for (const auto& c : cases)
  {
    t->pathSector = c.at;
    t->raceDistance = d->raceDistance + c.ahead;
    EXPECT_EQ(carAI_ChooseTowardTarget(d, t, &s_fork.list, &s_fork.branch), c.result) << c.ahead;
  }
  // The next-sector chooser: a drone in chase mode takes its target's arm over the geometry;
  // out of reach, the geometry's.
  d->ai.target = t, d->ai.aiMode = 2;
  carAI_chooserRacer = CarAIChooser{d, 20.0f, 50.0f};
  t->pathSector = &s_fork.arms[1];
  t->raceDistance = d->raceDistance + 500;
  EXPECT_EQ(carAI_ChooseNextSector(&s_fork.list, &s_fork.branch, nullptr), 1);
  t->raceDistance = d->raceDistance + 4000;
  EXPECT_EQ(carAI_ChooseNextSector(&s_fork.list, &s_fork.branch, nullptr), 0);
}

// In the race's first frame no frame has passed: the leading drone leaves the human's skill as
// it was; a converted racer runs after the last drone (its pace fraction of rank N of N).
TEST_F(CarAI, TheFirstFrameKeepsTheSkillAndAConvertedRacerRunsBehindTheDrones)
{
  RacerRecord* h = Racer(0, RACER_HUMAN, 1000);
  RacerRecord* d = Racer(1, 0, 1200);
  RacerRecord* c = Racer(2, RACER_CONVERTED, 1100);
  h->ai.skill = 0.5f;
  carAI_avgSkill = 0.75f;
  truck_support::CarAI().startFrame = gameloop_Clock.frameCounter;
  const float motion[2] = {0, 1};
  const float e = carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_TRUE(std::isfinite(e));
  EXPECT_EQ(h->ai.skill, 0.5f);
  EXPECT_EQ(carAI_avgSkill, 0.75f);
  // Ninety frames on, the leading drone rates the human; the converted racer, far from every
  // human, takes the pace of rank 1 of 1 with no frame of the opening fall left.
  truck_support::CarAI().startFrame = gameloop_Clock.frameCounter - 90;
  carAI_UpdateSpeed(d, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_NE(h->ai.skill, 0.5f);
  EXPECT_TRUE(std::isfinite(h->ai.skill));
  h->raceDistance = h->lapDistance = -5000; // far behind
  c->ai.aiThrottle = 0.0f;
  c->raceDistance = c->lapDistance = 100000;
  carAI_UpdateSpeed(c, nullptr, nullptr, 0, motion, 0, 1);
  EXPECT_FLOAT_EQ(carAI_PaceFraction(1, 1, 90, 0), (0.65f - 0.2f) * 0.86f);
  EXPECT_FLOAT_EQ(c->ai.aiThrottle, (0.65f - 0.2f) * 0.86f) << "beyond its desired distance";
}
