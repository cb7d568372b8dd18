// arena_test.cpp -- the arena games' events: the bomb's pass and its guard against a pass
// straight back, the flag's take with and without an impact, the derby's hit scores; the points
// each frame gives; the driving statistics and the rating with its suggestions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/truck/carai_standin.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/gfx.h"
#include "truck/engine/objcoll.h"
#include "truck/sim/arena.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"

namespace
{
// In the program's image: the records hold 32-bit addresses.
RacerRecord s_racers[3];
PhysTruck s_trucks[3];
ObjColl s_colls[3];

class Arena : public ::testing::Test
{
protected:
  // GoogleTest runs this once per test, and the table loops call it again by hand so that each row
  // starts from blank records. It links the racer, truck and collision record of the same index,
  // so a test can set a truck's values and read the outcome from its racer.
  void SetUp() override
  {
    truck_support::CarAI() = truck_support::CarAIStandins{};
    truck_support::Racers() = truck_support::RacerStandins{};
    // The result is dropped on purpose: this empties the log, so a count of calls covers the
    // current row and not the rows before it.
    truck_support::TakeCalls();
    for (int i = 0; i < 3; ++i)
    {
      s_racers[i] = RacerRecord{};
      s_trucks[i] = PhysTruck{};
      s_colls[i] = ObjColl{};
      s_racers[i].slot = static_cast<uint8_t>(i);
      s_racers[i].flags = RACER_RACING;
      s_racers[i].physics = &s_trucks[i];
      s_trucks[i].data = const_cast<TruckPhysData*>(&physdata_Default(0));
      s_trucks[i].gameColl = &s_colls[i];
      // No launch: these records have no path to land on.
      s_trucks[i].flags = PT_NO_AIDS;
    }
  }
  RacerRecord* R(int i) { return &s_racers[i]; }
  // Takes the whole log, so lines with another prefix are lost and a second call in the same row
  // sees only newer ones. The search is pinned to position 0, which makes it a test of how the
  // line starts.
  static std::vector<std::string> Calls(const char* prefix)
  {
    std::vector<std::string> out;
    for (const std::string& c : truck_support::TakeCalls())
      if (c.rfind(prefix, 0) == 0)
        out.push_back(c);
    return out;
  }
};

TEST_F(Arena, TheBombPassesUnlessTheReceiversGuardRunsOrEitherIsOver)
{
  // The first row is the one that passes; each later row changes a single condition, so a failure
  // points at that condition alone.
  const struct
  {
    const char* what;
    uint16_t receiverGuard;
    bool receiverOver, giverOver, passes;
  } cases[] = {
      {"both racing", 0, false, false, true},
      {"the receiver's guard runs", 1, false, false, false},
      {"the receiver is over", 0, true, false, false},
      {"the giver is over", 0, false, true, false},
  };
  for (const auto& c : cases)
  {
    SetUp();
    RacerRecord *giver = R(0), *receiver = R(1);
    giver->flags |= RACER_BOMB_CARRIER | (c.giverOver ? RACER_GAME_OVER : 0);
    receiver->flags |= c.receiverOver ? RACER_GAME_OVER : 0;
    receiver->takeGuard = c.receiverGuard;
    // With 40 on each side the sum is 80 while the bomb stays and 0 once it passes, so one check
    // covers both records.
    giver->boostFrames = receiver->boostFrames = 40;
    EXPECT_EQ(racer_PassBomb(receiver, giver), c.passes) << c.what;
    EXPECT_EQ((receiver->flags & RACER_BOMB_CARRIER) != 0, c.passes) << c.what;
    EXPECT_EQ((giver->flags & RACER_BOMB_CARRIER) != 0, !c.passes) << c.what;
    // The guard goes to the giver because a pass looks at the receiver's guard: the racer who just
    // got rid of the bomb is the one who cannot be handed it back.
    EXPECT_EQ(giver->takeGuard, c.passes ? 60 : 0) << c.what;
    EXPECT_EQ(giver->boostFrames + receiver->boostFrames, c.passes ? 0 : 80) << c.what;
    EXPECT_EQ(truck_support::Racers().bombHolder, c.passes ? receiver : nullptr) << c.what;
    EXPECT_EQ(Calls("raceflow_ItemMoved").size(), c.passes ? 1u : 0u) << c.what;
  }
}

TEST_F(Arena, ABombCannotGoStraightBackToItsGiverWithinSixtyFrames)
{
  RacerRecord *a = R(0), *b = R(1);
  a->flags |= RACER_BOMB_CARRIER;
  ASSERT_TRUE(racer_PassBomb(b, a));
  // The pass above leaves a guard of 60 on its giver, and each scoring call takes one off. After
  // 59 rounds it stands at 1 and must still refuse. The refused tries must not renew it, or the
  // 60th round below would not bring it to 0.
  for (int frame = 0; frame < 59; ++frame)
  {
    racer_Score(a), racer_Score(b);
    ASSERT_FALSE(racer_PassBomb(a, b)) << "frame " << frame;
  }
  racer_Score(a), racer_Score(b);
  EXPECT_EQ(a->takeGuard, 0);
  EXPECT_TRUE(racer_PassBomb(a, b));
  EXPECT_TRUE(a->flags & RACER_BOMB_CARRIER);
  EXPECT_EQ(b->takeGuard, 60);
}

TEST_F(Arena, TheFlagIsTakenOnlyWhenNoGuardRunsAndAnImpactBoostsTheTaker)
{
  // A refused take leaves both boosts at 7. A touch (impact 0) boosts the loser by 60, while an
  // impact clears the loser's boost and gives the taker 19, or 60 if human. The 500 points need a
  // local taker; the announcement needs an impact and a local racer on either side.
  const struct
  {
    const char* what;
    // Two separate guards can refuse a take: the carrier's flag guard protects the holder, and the
    // take guard bars the racer who wants the flag.
    uint16_t loserFlagGuard, takerTakeGuard;
    bool loserOver;
    uint32_t takerFlags, loserFlags;
    int impact;
    bool taken;
    uint16_t takerBoost, loserBoost, takerHits;
    int points;
    std::vector<std::string> lines;
  } cases[] = {
      {"the loser's flag guard", 1, 0, false, 0, 0, 1, false, 7, 7, 0, 0, {}},
      {"the taker's take guard", 0, 1, false, 0, 0, 1, false, 7, 7, 0, 0, {}},
      {"the loser is over", 0, 0, true, 0, 0, 1, false, 7, 7, 0, 0, {}},
      {"a touch", 0, 0, false, 0, 0, 0, true, 0, 60, 0, 0, {}},
      {"a drone knocks it off", 0, 0, false, 0, 0, 1, true, 19, 0, 1, 0, {}},
      {"a linked human knocks it off", 0, 0, false, RACER_HUMAN, 0, 1, true, 60, 0, 1, 0, {}},
      {"this unit's racer knocks it off",
       0,
       0,
       false,
       RACER_HUMAN | RACER_LOCAL,
       0,
       1,
       true,
       60,
       0,
       1,
       500,
       {"announce_Play 2"}},
      {"this unit's racer loses it",
       0,
       0,
       false,
       0,
       RACER_HUMAN | RACER_LOCAL,
       1,
       true,
       19,
       0,
       1,
       0,
       {"announce_Play 2"}},
  };
  for (const auto& c : cases)
  {
    SetUp();
    RacerRecord *loser = R(0), *taker = R(1);
    loser->flags |= RACER_FLAG_CARRIER | c.loserFlags | (c.loserOver ? RACER_GAME_OVER : 0);
    taker->flags |= c.takerFlags;
    loser->flagGuard = c.loserFlagGuard;
    taker->takeGuard = c.takerTakeGuard;
    // No successful take ends with a boost of 7 (the results are 0, 19 and 60), so a 7 afterwards
    // means the field was not touched.
    loser->boostFrames = taker->boostFrames = 7;
    taker->flagYaw = taker->flagSwing = 0.5f;
    EXPECT_EQ(racer_TakeFlag(loser, taker, c.impact), c.taken) << c.what;
    EXPECT_EQ((taker->flags & RACER_FLAG_CARRIER) != 0, c.taken) << c.what;
    EXPECT_EQ((loser->flags & RACER_FLAG_CARRIER) != 0, !c.taken) << c.what;
    EXPECT_EQ(taker->boostFrames, c.takerBoost) << c.what;
    EXPECT_EQ(loser->boostFrames, c.loserBoost) << c.what;
    EXPECT_EQ(taker->hitCount, c.takerHits) << c.what;
    EXPECT_EQ(truck_support::Racers().points, c.points) << c.what;
    // Each logged line is cut down to the function's name and its last argument, so whatever
    // stands between them is not compared.
    std::vector<std::string> lines;
    for (const std::string& l : Calls("announce_Play"))
      lines.push_back("announce_Play" + l.substr(l.rfind(' ')));
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(truck_support::CarAI().flagCarrier, c.taken ? taker : nullptr) << c.what;
    if (!c.taken)
      continue;
    // The new holder is protected for 60 scoring frames, but the loser is barred for 150. From
    // frame 60 to 150 another racer whose own guard is down may take the flag while the loser
    // still may not.
    EXPECT_EQ(taker->flagGuard, 60) << c.what;
    EXPECT_EQ(loser->takeGuard, 150) << c.what;
    // Both racers get six seconds' worth of frames, taken from the clock so that the check holds
    // at any frame rate; at 30 frames a second it would be 180.
    EXPECT_EQ(taker->flagFrames, 6 * static_cast<int>(gameloop_Clock.framesPerSecondInt)) << c.what;
    EXPECT_EQ(loser->flagFrames, taker->flagFrames) << c.what;
    EXPECT_EQ(taker->flagYaw + taker->flagSwing, 0.0f) << c.what;
  }
}

TEST_F(Arena, ADerbyHitScoresItsForceAndAWreckCountsDoubleOnAPlayer)
{
  // The score is ten times the force, capped at 15, and a force of 0.05 or less gives none: 0.0625
  // scores 0.625, while 4.0 would give 40 and is cut to 15. The hit count rises only with the hit
  // argument set, by 2 against a human or converted racer and by 1 against a drone.
  const struct
  {
    const char* what;
    int mode;
    uint32_t racerFlags, otherFlags;
    int hit;
    float force, score;
    uint16_t hits;
    int points;
  } cases[] = {
      {"not the derby", 3, RACER_LOCAL, 0, 1, 1.0f, 0.0f, 0, 0},
      {"a graze", 1, 0, 0, 0, 0.05f, 0.0f, 0, 0},
      {"just over the graze", 1, 0, 0, 0, 0.0625f, 0.625f, 0, 0},
      {"a hard hit is capped", 1, 0, 0, 0, 4.0f, 15.0f, 0, 0},
      {"a drone wrecked", 1, 0, 0, 1, 0.5f, 5.0f, 1, 0},
      {"a human wrecked", 1, 0, RACER_HUMAN, 1, 0.5f, 5.0f, 2, 0},
      {"a converted racer wrecked", 1, 0, RACER_CONVERTED, 1, 0.5f, 5.0f, 2, 0},
      {"this unit wrecks a human", 1, RACER_LOCAL, RACER_HUMAN, 1, 0.5f, 5.0f, 2, 4000},
  };
  for (const auto& c : cases)
  {
    SetUp();
    truck_support::Racers().raceMode = c.mode;
    R(0)->flags |= c.racerFlags;
    R(1)->flags |= c.otherFlags;
    racer_DerbyHit(R(0), c.hit, R(1), c.force);
    EXPECT_FLOAT_EQ(R(0)->derbyScore, c.score) << c.what;
    EXPECT_EQ(R(0)->hitCount, c.hits) << c.what;
    // Only the first racer is credited; the one it hit must come out with neither score nor hits.
    EXPECT_EQ(R(1)->derbyScore + R(1)->hitCount, 0.0f) << c.what;
    EXPECT_EQ(truck_support::Racers().points, c.points) << c.what;
  }
}

// Frames of scoring: the carriers' points every 30th frame for this unit's racer, the derby's
// whole points moved into the counter, the guards, nothing once over.
TEST_F(Arena, TheScoreCountsCarriedFramesAndTheDerbysWholePoints)
{
  // Points come once per 30 full frames carried, 200 for the flag and 100 for the bomb: 61 frames
  // with the flag hold two such steps, hence 400. In the derby 2.75 moves 2 into the counter for
  // 200 points and keeps 0.75 for later. A drone's counter runs too, but earns this unit nothing.
  const struct
  {
    const char* what;
    int mode;
    uint32_t flags;
    float derby;
    int frames;
    uint16_t counter;
    float derbyLeft;
    int points;
  } cases[] = {
      {"this unit carries the flag", 3, RACER_LOCAL | RACER_FLAG_CARRIER, 0, 61, 61, 0, 400},
      {"this unit carries the bomb", 4, RACER_LOCAL | RACER_BOMB_CARRIER, 0, 90, 90, 0, 300},
      {"a drone carries the flag", 3, RACER_FLAG_CARRIER, 0, 90, 90, 0, 0},
      {"no carrier", 3, RACER_LOCAL, 0, 90, 0, 0, 0},
      {"the derby's points", 1, RACER_LOCAL, 2.75f, 1, 2, 0.75f, 200},
      {"under a point", 1, RACER_LOCAL, 0.75f, 5, 0, 0.75f, 0},
      {"over", 3, RACER_LOCAL | RACER_FLAG_CARRIER | RACER_GAME_OVER, 0, 90, 0, 0, 0},
  };
  for (const auto& c : cases)
  {
    SetUp();
    truck_support::Racers().raceMode = c.mode;
    RacerRecord* r = R(0);
    r->flags |= c.flags;
    r->derbyScore = c.derby;
    // The short guard runs out within the longer rows and must then stay at 0 instead of wrapping
    // around; the long one outlasts every row, so its exact count shows one step per frame.
    r->flagGuard = 3, r->takeGuard = 150;
    for (int i = 0; i < c.frames; ++i)
      racer_Score(r);
    EXPECT_EQ(r->scoreCounter, c.counter) << c.what;
    EXPECT_FLOAT_EQ(r->derbyScore, c.derbyLeft) << c.what;
    EXPECT_EQ(truck_support::Racers().points, c.points) << c.what;
    const bool over = (c.flags & RACER_GAME_OVER) != 0;
    EXPECT_EQ(r->flagGuard, over ? 3 : std::max(0, 3 - c.frames)) << c.what;
    EXPECT_EQ(r->takeGuard, over ? 150 : 150 - c.frames) << c.what;
  }
}

TEST_F(Arena, TheStatisticsCountSpeedContactsAndOverRevWhileRacing)
{
  RacerRecord* r = R(0);
  const TruckPhysData& d = physdata_Default(0);
  const float top2 = 1.4666667f * d.TOP_SPEED_2ND[0] * d.TOP_SPEED_MPH[0];
  r->controls.gear = 2;
  r->overRev = 0.25f;
  s_trucks[0].latSlipFraction = 0.5f;
  // 0.3 and 0.4 at right angles make a horizontal speed of exactly 0.5 of second gear's top, which
  // is the first frame's share of the sum.
  s_trucks[0].body.LinearVelocity_WS[0] = 0.3f * top2;
  s_trucks[0].body.LinearVelocity_WS[2] = 0.4f * top2;
  s_trucks[0].body.LinearVelocity_WS[1] = 5.0f * top2; // climbing does not count
  s_colls[0].hits = OBJCOLL_HIT_OBJECT;
  racer_CountStats(r);
  // The object bit is set in both frames and the world bit only in this one, which gives the 2 and
  // 1 contact frames expected below.
  s_colls[0].hits = OBJCOLL_HIT_OBJECT | OBJCOLL_HIT_WORLD;
  r->controls.gear = 3; // no over-rev from third
  // Well above third gear's own top speed unless that is over twice second's, so the expected
  // value caps the fraction at 1 for the frame.
  s_trucks[0].body.LinearVelocity_WS[0] = 2.0f * top2;
  racer_CountStats(r);
  EXPECT_EQ(r->framesRaced, 2u);
  const float top3 = 1.4666667f * d.TOP_SPEED_3RD[0] * d.TOP_SPEED_MPH[0];
  const float h3 = std::hypot(2.0f * top2, 0.4f * top2);
  EXPECT_NEAR(r->speedFractionSum, 0.5f + std::min(h3 / top3, 1.0f), 1e-5f);
  EXPECT_EQ(r->contactFrames2, 2u);
  EXPECT_EQ(r->contactFrames1, 1u);
  // The over-rev value stays at 0.25 for both frames; a sum of 0.25 and not 0.5 shows that the
  // frame in third gear was left out.
  EXPECT_FLOAT_EQ(r->overRevSum, 0.25f);
  EXPECT_FLOAT_EQ(r->steerExcessSum, 1.0f);
  // Neutral adds no speed; a finished racer counts nothing.
  r->controls.gear = 0;
  racer_CountStats(r);
  EXPECT_EQ(r->framesRaced, 3u);
  EXPECT_NEAR(r->speedFractionSum, 0.5f + std::min(h3 / top3, 1.0f), 1e-5f);
  r->flags |= RACER_GAME_OVER;
  racer_CountStats(r);
  EXPECT_EQ(r->framesRaced, 3u);
}

// The rating's weighted mean less a point a place, and the suggestions weakest first.
TEST_F(Arena, TheRatingWeighsItsCategoriesAndSuggestsTheWeakestFirst)
{
  const TruckPhysData& d = physdata_Default(0);
  // The distance covered in one frame at top speed. An odometer of 100 frames times this times 0.5
  // therefore reads as a speed category of 0.5.
  const float perFrame = 1.4666667f * d.TOP_SPEED_MPH[0] * gameloop_Clock.frameSeconds;
  const struct
  {
    const char* what;
    uint32_t flags;
    // The winner loses nothing and each further place costs 0.01, so a flawless third is rated 1 -
    // 2 x 0.01 = 0.98.
    uint8_t place;
    float speed; // odometer a frame over the top speed's
    // A contact category joins the mean only when there were contacts: the divisor is 6 without
    // them and 8 with both kinds. Manual shifting adds one more, which makes 9 in the last row.
    uint32_t vehicles, walls;
    float overRev, steer; // sums over the 100 frames
    float rating;
    // Entries run from the weakest category up, and -1 ends the list if there is room. In the last
    // row vehicles (0.01) and walls (0.04) come before speed and shifting (about 0.1 each), and
    // steering (0.3) no longer fits.
    std::vector<int> list; // of four
  } cases[] = {
      // Turns 1 (weight 4), speed 1, steering 1.
      {"flawless winner", 0, 1, 1.0f, 0, 0, 0, 0, 1.0f, {-1}},
      {"flawless third", 0, 3, 1.0f, 0, 0, 0, 0, 0.98f, {-1}},
      // Speed 0.5 and steering 0.8: (4 + 0.5 + 0.8) / 6.
      {"slow and sliding", 0, 1, 0.5f, 0, 0, 0, 20, 5.3f / 6.0f, {1, 6, -1}},
      // Vehicles (1 - 0.1)^2 = 0.81, walls (1 - 0.5)^2 = 0.25.
      {"in the scenery", 0, 1, 1.0f, 10, 50, 0, 0, (6.0f + 0.81f + 0.25f) / 8.0f, {7, 3, -1}},
      // Shifting 0.4 only with the manual gearbox.
      {"manual, late shifts", RACER_MANUAL, 1, 1.0f, 0, 0, 60, 0, 6.4f / 7.0f, {5, -1}},
      {"automatic, late shifts", 0, 1, 1.0f, 0, 0, 60, 0, 1.0f, {-1}},
      // Five weak categories: the list of four is full, no end mark.
      {"everything weak",
       RACER_MANUAL,
       1,
       0.1f,
       90,
       80,
       90,
       70,
       (4.0f + 0.1f + 0.01f + 0.1f + 0.3f + 0.04f) / 9.0f,
       {3, 7, 1, 5}},
  };
  for (const auto& c : cases)
  {
    SetUp();
    RacerRecord* r = R(0);
    r->flags |= c.flags;
    r->place = c.place;
    r->framesRaced = 100;
    r->odometer = 100.0f * c.speed * perFrame;
    r->contactFrames2 = c.vehicles, r->contactFrames1 = c.walls;
    r->overRevSum = c.overRev, r->steerExcessSum = c.steer;
    // 9 is neither an expected suggestion nor the end mark, so an entry that was never written
    // shows up as a mismatch.
    int list[4] = {9, 9, 9, 9};
    EXPECT_NEAR(racer_DrivingRating(r, list, 4), c.rating, 1e-5f) << c.what;
    for (size_t i = 0; i < c.list.size(); ++i)
      EXPECT_EQ(list[i], c.list[i]) << c.what << ", entry " << i;
  }
}

TEST_F(Arena, ARacerWithNoFramesIsRatedFinitely)
{
  int list[8];
  // With no frames raced, a plain average per frame would divide by zero and could turn the rating
  // into NaN, which fails the finite check.
  const float rating = racer_DrivingRating(R(0), list, 8);
  EXPECT_TRUE(std::isfinite(rating));
  EXPECT_GE(rating, 0.0f);
  EXPECT_LE(rating, 1.0f);
  EXPECT_STREQ(racer_RatingSuggestion(RATING_STEERING), "Dont oversteer");
}
} // namespace
