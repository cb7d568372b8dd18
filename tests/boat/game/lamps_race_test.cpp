// lamps_race_test.cpp -- the leader lamps' race rule through lamps that record their state:
// who leads (the place in the race, or among the humans), the steady lead from the start, the
// 120-frame flash of a lead taken after frame 75, the flash after the finish, the simple mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "boat/engine/flow.h"
#include "boat/game/controls.h"
#include "boat/game/lamps.h"
#include "boat/sim/racer.h"

namespace
{
uint32_t s_lamps;
} // namespace

void lamp_On(uint32_t mask)
{
  s_lamps |= mask;
}
void lamp_Off(uint32_t mask)
{
  s_lamps &= ~mask;
}

namespace
{
constexpr uint32_t LEADER = 0x30;

// One race frame's standing: the local racer's place, its place among the humans, finished.
struct Standing
{
  uint32_t place;
  uint32_t humanPlace;
  bool finished;
};

class LampsRace : public testing::Test
{
protected:
  void SetUp() override
  {
    game_Adjustments[60] = 0;
    localSlot = 3;
    humanCount = 1;
    racer_Table[localSlot] = RacerRecord{};
    s_lamps = LEADER;
    lamp_StartRace();
  }

  // Race frames from..to (the game clock restarts at 1 with the race) with the standing of
  // each; the leader lamps after each frame as 0/1 ('?' when the pair is split).
  std::string Run(uint32_t from, uint32_t to, Standing standing)
  {
    std::string lit;
    for (uint32_t frame = from; frame <= to; ++frame)
    {
      gameloop_FrameCounter = frame;
      racer_Table[localSlot].place = standing.place;
      localHumanPlace = standing.humanPlace;
      racer_Table[localSlot].finishTime = standing.finished ? 83.25f : 0.0f;
      lamp_Update();
      lit += (s_lamps & LEADER) == LEADER ? '1' : (s_lamps & LEADER) == 0 ? '0' : '?';
    }
    return lit;
  }
};

TEST_F(LampsRace, StartClearsTheLampsAndTheFlash)
{
  EXPECT_EQ(s_lamps & LEADER, 0u);
  Run(80, 80, {2, 2, false});
  EXPECT_EQ(lamp_RaceFlash(), 1);
  Run(81, 90, {1, 1, false});
  EXPECT_EQ(lamp_RaceCounter(), 10u);
  lamp_StartRace();
  EXPECT_EQ(s_lamps & LEADER, 0u);
  EXPECT_EQ(lamp_RaceCounter(), 0u);
  EXPECT_EQ(lamp_RaceFlash(), 0);
}

TEST_F(LampsRace, WhoLeads)
{
  struct Case
  {
    uint32_t humans;
    Standing standing;
    char lit;
  };
  const Case cases[] = {
      {1, {1, 1, false}, '1'}, {1, {2, 1, false}, '0'}, // a computer boat ahead
      {0, {1, 0, false}, '1'}, // a machine with no human of its own racing: its racer's place
      {2, {3, 1, false}, '1'}, // ahead of the other human, behind computer boats
      {2, {1, 2, false}, '0'}, {4, {5, 1, false}, '1'}, {4, {2, 2, false}, '0'},
  };
  for (const Case& c : cases)
  {
    humanCount = c.humans;
    lamp_StartRace();
    EXPECT_EQ(Run(10, 10, c.standing), std::string(1, c.lit))
        << c.humans << " humans, place " << c.standing.place << ", human place "
        << c.standing.humanPlace;
  }
}

TEST_F(LampsRace, ALeadFromTheStartIsSteady)
{
  // Led from frame 1; behind from 40 to 60 (before 75), then in front again: no flash.
  EXPECT_EQ(Run(1, 39, {1, 1, false}), std::string(39, '1'));
  EXPECT_EQ(Run(40, 60, {2, 2, false}), std::string(21, '0'));
  EXPECT_EQ(lamp_RaceFlash(), 0);
  EXPECT_EQ(Run(61, 400, {1, 1, false}), std::string(340, '1'));
  // Frame 74 is still early, 75 is not.
  Run(74, 74, {2, 2, false});
  EXPECT_EQ(lamp_RaceFlash(), 0);
  Run(75, 75, {2, 2, false});
  EXPECT_EQ(lamp_RaceFlash(), 1);
}

TEST_F(LampsRace, ALeadTakenLateFlashes120FramesThenStays)
{
  EXPECT_EQ(Run(1, 99, {2, 2, false}), std::string(99, '0'));
  // The lead at frame 100: the counter 1, 2, 3 ... lights the pair while its bit 4 is set.
  const std::string flash = Run(100, 219, {1, 1, false});
  EXPECT_EQ(flash.substr(0, 16), "0001111000011110");
  EXPECT_EQ(flash.substr(112), "00011110"); // counter 113..120
  EXPECT_EQ(lamp_RaceCounter(), 120u);
  EXPECT_EQ(lamp_RaceFlash(), 1);
  // Counter 121: flash over, steady from then on.
  EXPECT_EQ(Run(220, 300, {1, 1, false}), std::string(81, '1'));
  EXPECT_EQ(lamp_RaceCounter(), 0u);
  EXPECT_EQ(lamp_RaceFlash(), 0);
  // Losing the lead in the middle of a flash ends it; taken again it starts from the beginning.
  Run(301, 301, {2, 2, false});
  Run(302, 350, {1, 1, false});
  EXPECT_EQ(Run(351, 352, {3, 3, false}), "00");
  EXPECT_EQ(Run(353, 360, {1, 1, false}), "00011110");
}

TEST_F(LampsRace, AfterTheFinishTheLeaderFlashesAsLongAsItLeads)
{
  // Steady before the finish (led from the start), flashing after it and past 121 frames.
  EXPECT_EQ(Run(1, 50, {1, 1, false}), std::string(50, '1'));
  const std::string after = Run(51, 350, {1, 1, true});
  EXPECT_EQ(after.substr(0, 8), "00011110");
  EXPECT_EQ(after.substr(120, 8), "00011110"); // counter 121..128: no end to it
  EXPECT_EQ(after.substr(292), "11100001");    // counter 293..300
  EXPECT_EQ(lamp_RaceCounter(), 300u);
  // Passed after the finish: off.
  EXPECT_EQ(Run(351, 360, {2, 2, true}), std::string(10, '0'));
}

TEST_F(LampsRace, SimpleModeIsOnWhileLeading)
{
  game_Adjustments[60] = 1;
  EXPECT_EQ(Run(1, 99, {2, 2, false}), std::string(99, '0'));
  EXPECT_EQ(Run(100, 300, {1, 1, false}), std::string(201, '1'));
  EXPECT_EQ(Run(301, 310, {1, 1, true}), std::string(10, '1'));
  EXPECT_EQ(Run(311, 320, {4, 4, true}), std::string(10, '0'));
  EXPECT_EQ(lamp_RaceFlash(), 0);
}
} // namespace
