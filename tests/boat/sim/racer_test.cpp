// racer_test.cpp -- the racer table: clearing, the game seed's lists, grid tables, hiding,
// the out-of-time cut, headlights and the free-race award.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/light.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boats.h"
#include "boat/sim/racer.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
// Every call resets the whole set-up again, so a test may call this several times, as the case
// loops do. The two arguments go into race_State after the resets and before RunStartup because
// startup already acts on them: Start(0, 5) leaves localSlot at 5, while Start(1, 5) leaves it at
// 0.
void Start(int twoPlayer = 0, int linkUnit = 0)
{
  boat_fakes::Init(4u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  race_State.twoPlayer = twoPlayer;
  race_State.linkUnit = linkUnit;
  // Startup may print; the text is captured and dropped to keep the test output readable.
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  testing::internal::GetCapturedStdout();
}

// Places come back in racerList order, not table order. The loop stops at racerCount because the
// entries after it can be null, as with two players.
std::vector<uint32_t> Grid()
{
  std::vector<uint32_t> g;
  for (uint32_t i = 0; i < racerCount; ++i)
    g.push_back(racerList[i]->gridPosition);
  return g;
}
} // namespace

TEST(BoatRacers, InitAllClearsAndListsBySlot)
{
  Start(0, 5);
  EXPECT_EQ(localSlot, 5u);
  // Stale values in a record other than the local one, so that the checks below show racer_InitAll
  // really clears the table.
  racer_Table[3].physBoat.speedMph = 12.0f;
  racer_Table[3].place = 9;
  racer_InitAll();
  EXPECT_EQ(humanCount, 1u);
  EXPECT_EQ(droneCount, 15u);
  EXPECT_EQ(racerCount, 16u);
  EXPECT_EQ(humanCatchUp, 1u);
  for (int i = 0; i < RACER_COUNT; ++i)
  {
    EXPECT_EQ(racer_Table[i].slot, i);
    EXPECT_EQ(racer_Table[i].place, 1u);
    EXPECT_EQ(racer_Table[i].gridPosition, 1u);
    EXPECT_EQ(racer_Table[i].physBoat.speedMph, 0.0f);
    EXPECT_EQ(racer_Table[i].flags, i == 5 ? 3u : 0u);
    EXPECT_EQ(racerList[i], &racer_Table[i]);
  }
  // The first record pointer follows the local slot, so here it is table entry 5 and not entry 0.
  EXPECT_EQ(racer_Records[0], &racer_Table[5]);
  // Two players on one machine: records 0 and 1, no computer racers, local slot 0.
  Start(1, 5);
  EXPECT_EQ(localSlot, 0u);
  EXPECT_EQ(humanCount, 2u);
  EXPECT_EQ(droneCount, 0u);
  EXPECT_EQ(racerCount, 2u);
  EXPECT_EQ(racer_Table[0].flags, 3u);
  EXPECT_EQ(racer_Table[1].flags, 3u);
  EXPECT_EQ(racerList[2], nullptr);
  EXPECT_EQ(racer_Records[1], &racer_Table[1]);
}

TEST(BoatRacers, GridTables)
{
  struct Case
  {
    const char* what;
    int twoPlayer;
    // One entry per human, holding a boat number rather than a slot; the list's length sets how
    // many humans race.
    std::vector<int> humans;
    uint32_t options;
    // The humans get the last places and the computer racers fill the front. With 16 racers and 3
    // humans the first human place is 16 - 3 + 1 = 14, giving 14, 15, 16 and then 1 to 13.
    std::vector<uint32_t> grid; // in racer-list order
  } cases[] = {
      {"one human, computer racers",
       0,
       {4},
       0,
       {16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"two humans, no computer racers", 1, {0, 1}, 1, {15, 16}},
      {"three linked humans, computer racers",
       0,
       {2, 5, 7},
       0,
       {14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {"one human alone", 0, {3}, 1, {16}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start(c.twoPlayer);
    boat_game::SetupGame(c.humans, c.options);
    boat_game::StartRace();
    EXPECT_EQ(Grid(), c.grid);
    // Every racer's boat was put into the world at its place, of the right kind.
    ASSERT_EQ(boat_boats::Log().size(), racerCount);
    for (uint32_t i = 0; i < racerCount; ++i)
    {
      const RacerRecord* r = racerList[i];
      // The local bit has to be tested first: a local player also carries the human bit and would
      // otherwise come out as kind 1.
      const int kind = (r->flags & RACER_FLAG_LOCAL) ? 0 : (r->flags & RACER_FLAG_HUMAN) ? 1 : 2;
      // For example, a local racer with boat 4 in slot 0 gives "boat_Load 4 0 0 1"; the last
      // number is 0 only for computer racers.
      EXPECT_EQ(boat_boats::Log()[i], "boat_Load " + std::to_string(r->boat) + " " +
                                          std::to_string(kind) + " " + std::to_string(r->slot) +
                                          " " + std::to_string(kind == 2 ? 0 : 1));
      EXPECT_EQ((r->physBoat.visFlags & 2) != 0, kind == 0);
      ASSERT_EQ(r->worldOb.get(), &boats_Slots[r->slot]);
      EXPECT_EQ(r->worldOb->racer.get(), r);
    }
  }
}

TEST(BoatRacers, SeparateGridMovesLaterRecordsBack)
{
  Start();
  // Places 1 and 5 are shared, and nobody holds 3 or 4 at the start.
  const uint32_t before[RACER_COUNT] = {1, 1, 2, 5, 5, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int i = 0; i < RACER_COUNT; ++i)
    racer_Table[i].gridPosition = before[i];
  racer_SeparateGrid();
  // Record 0 keeps 1; 1 takes 2, which moves 2 to 3; 3 keeps 5, 4 and 5 move to 6, then 5 to 7
  // ... each record in slot order pushes the others off its place.
  std::vector<uint32_t> after;
  for (const RacerRecord& r : racer_Table)
    after.push_back(r.gridPosition);
  // Only distinctness is required of the records as a whole. Record 3 must stay on 5 even though 4
  // was free, so gaps need not be closed.
  for (size_t i = 0; i < after.size(); ++i)
    for (size_t j = i + 1; j < after.size(); ++j)
      EXPECT_NE(after[i], after[j]) << i << " and " << j;
  EXPECT_EQ(after[0], 1u);
  EXPECT_EQ(after[3], 5u);
}

TEST(BoatRacers, HiddenOutOfTimeAndHeadlights)
{
  Start();
  boat_game::SetupGame({0});
  // Set before the race starts, because the headlight checked further down is already mounted and
  // lit for the track once StartRace returns.
  race_State.track = 2;
  boat_game::StartRace();
  RacerRecord& me = racer_Table[0];
  WorldOb* ob = me.worldOb.get();
  const uint32_t obFlags = ob->flags;
  racer_SetHidden(&me, 0); // not hidden: nothing changes
  EXPECT_EQ(ob->flags, obFlags);
  EXPECT_EQ(me.flags, 3u);
  // Hiding adds one bit on each side: 2 on the world object and 4 on the record, so 3 becomes 7.
  // Showing again must restore both values exactly.
  racer_SetHidden(&me, 1);
  EXPECT_EQ(ob->flags, obFlags | 2u);
  EXPECT_EQ(me.flags, 7u);
  racer_SetHidden(&me, 0);
  EXPECT_EQ(ob->flags, obFlags);
  EXPECT_EQ(me.flags, 3u);

  racer_SetAllOutOfTime(1);
  for (uint32_t i = 0; i < racerCount; ++i)
    EXPECT_TRUE(racerList[i]->physBoat.controlFlags & 0x80);
  EXPECT_TRUE(me.physBoat.controlFlags & 0x10);
  // Passing 0 takes back only bit 0x80; bit 0x10 on the local racer has to survive it.
  racer_SetAllOutOfTime(0);
  for (uint32_t i = 0; i < racerCount; ++i)
    EXPECT_FALSE(racerList[i]->physBoat.controlFlags & 0x80);
  EXPECT_TRUE(me.physBoat.controlFlags & 0x10);

  // One headlight on racer 0, mounted once, switched on for track 2.
  ASSERT_NE(me.headlight.get(), nullptr);
  EXPECT_EQ(ob->lights.count, 1u);
  const Light* light = me.headlight.get();
  EXPECT_EQ(light->range, 1000.0f);
  EXPECT_EQ(light->position[1], 5.0f);
  // Mounting again must keep the same light and not add a second one to the object.
  racer_InitHeadlight(0);
  EXPECT_EQ(ob->lights.count, 1u);
  EXPECT_EQ(me.headlight.get(), light);
  EXPECT_EQ(racer_Table[1].headlight.get(), nullptr);
  // A slot without a boat in the world, or outside 0..1, mounts nothing.
  racer_Table[1].worldOb = nullptr;
  racer_InitHeadlight(1);
  racer_InitHeadlight(7);
  EXPECT_EQ(racer_Table[1].headlight.get(), nullptr);

  racer_RemoveAll();
  EXPECT_EQ(phys_State.list.count, 0u);
}

TEST(BoatRacers, FreeRaceOfferAndAward)
{
  // Two separate rules can give the award. forFirst rewards overall place 1; minHumans rewards the
  // best human, whatever the overall place, once at least that many humans race. A minHumans of 0
  // turns the second rule off, so "nothing set" offers nothing even with three humans.
  struct Case
  {
    const char* what;
    uint32_t options;
    int freePlay, forFirst, minHumans;
    uint32_t humans;
    uint32_t offered;
    // racer_CheckFreeRace for (place 1, human place 1), (2, 1), (1, 2), (3, 3)
    int awards[4];
  } cases[] = {
      {"first wins", 0, 0, 1, 0, 1, 1, {1, 0, 1, 0}},
      {"no computer racers", 1, 0, 1, 0, 1, 0, {0, 0, 0, 0}},
      {"no catch-up", 2, 0, 1, 0, 1, 0, {0, 0, 0, 0}},
      {"free play", 0, 1, 1, 2, 2, 0, {0, 0, 0, 0}},
      {"best of three humans", 0, 0, 0, 2, 3, 1, {1, 1, 0, 0}},
      {"too few humans", 0, 0, 0, 3, 2, 0, {0, 0, 0, 0}},
      {"nothing set", 0, 0, 0, 0, 3, 0, {0, 0, 0, 0}},
      {"both, three humans", 0, 0, 1, 2, 3, 1, {1, 1, 1, 0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start();
    // These settings must be in place before SetupGame, since freeRaceOffered is read straight
    // after it.
    race_State.freePlay = c.freePlay;
    race_State.freeRaceForFirst = c.forFirst;
    race_State.freeRaceMinHumans = c.minHumans;
    // All humans take boat 0; only the number of entries matters here.
    std::vector<int> boats(c.humans, 0);
    boat_game::SetupGame(boats, c.options);
    EXPECT_EQ(freeRaceOffered, c.offered);
    EXPECT_EQ(racer_CheckFreeRace(1, 1), c.awards[0]);
    // Second overall but best human: this pays only under the human rule, so "first wins" expects
    // 0 and "best of three humans" expects 1.
    EXPECT_EQ(racer_CheckFreeRace(2, 1), c.awards[1]);
    EXPECT_EQ(racer_CheckFreeRace(1, 2), c.awards[2]);
    EXPECT_EQ(racer_CheckFreeRace(3, 3), c.awards[3]);
  }
}
