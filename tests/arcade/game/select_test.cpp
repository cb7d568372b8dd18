// select_test.cpp -- the track, car and transmission select stepped frame by frame: the lock
// and its timers, solo, the options the buttons reach and the slot flags they become, the
// gearbox with and without the shifter, and the race's cars.
#include <gtest/gtest.h>

#include "cabinet/game/game.h"
#include "cabinet/game/gload.h"
#include "cabinet/game/gselect.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
using namespace game;

class Selects : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    Reset();
  }

  // A fresh select at its first frame.
  static void Reset()
  {
    g_tournament = {};
    g_select = Select{};
    g_select.first = true;
    g_select.track = g_select.car = -1;
    g_state = TRKSEL;
  }

  static SelectInput At(int32_t now, int32_t wheel = 0, bool gas = false, uint32_t level = 0,
                        uint32_t edge = 0)
  {
    SelectInput in{};
    in.now = now;
    in.wheel4 = wheel;
    in.wheel2 = wheel > 1;
    in.gas = gas;
    in.level = level;
    in.edge = edge;
    in.shifter = true;
    return in;
  }

  // Frames 20 ms apart from `from` to `to` with the same input; the track once chosen.
  static int32_t TrackFrames(int32_t from, int32_t to, SelectInput in)
  {
    int32_t t = -1;
    for (in.now = from; in.now <= to && t < 0; in.now += 20)
      t = track_select_frame(in);
    return t;
  }

  // The track select run to the car select with the wheel at `wheel`: the lock at 1200 ms.
  static void ToCarSelect(int32_t wheel = 0)
  {
    ASSERT_EQ(TrackFrames(0, 1180, At(0, wheel)), -1);
    ASSERT_EQ(track_select_frame(At(1200, wheel, true)), -1);
    ASSERT_EQ(TrackFrames(1220, 3000, At(0, wheel)), wheel);
    ASSERT_EQ(g_state, CARSEL);
  }
};

TEST_F(Selects, TheGasLocksTheTrackOnlyAfterASecondAndALoneCabinetWaitsOneSecondMore)
{
  // The gas in the first second is not a lock; the wheel's detent is the track.
  EXPECT_EQ(track_select_frame(At(0, 2)), -1);
  EXPECT_EQ(g_timer_duration, 16000);
  EXPECT_EQ(track_select_frame(At(500, 2, true)), -1);
  EXPECT_FALSE(g_select.track_locked);
  EXPECT_EQ(g_select.flags, SLOT_START_FLAGS);
  EXPECT_EQ(track_select_frame(At(1000, 2, true)), -1);
  EXPECT_TRUE(g_select.track_locked);
  EXPECT_EQ(g_select.flags, SLOT_START_FLAGS | SLOT_T);
  // Nobody else to wait for: the wait is cut to a second, the last half of it the agreement.
  EXPECT_EQ(g_timer_duration - (1000 - g_timer_start), 1000);
  EXPECT_EQ(TrackFrames(1020, 1480, At(0, 0)), -1) << "the wheel moves nothing once locked";
  EXPECT_EQ(track_select_frame(At(1500, 0)), 2);
  EXPECT_EQ(g_state, CARSEL);
  EXPECT_EQ(g_timer_duration, 16000);
}

TEST_F(Selects, TheTimerLocksTheTrackWithASecondLeft)
{
  EXPECT_EQ(TrackFrames(0, 14980, At(0, 1)), -1);
  EXPECT_FALSE(g_select.track_locked);
  EXPECT_EQ(track_select_frame(At(15001, 1)), -1);
  EXPECT_TRUE(g_select.track_locked);
}

TEST_F(Selects, ReverseBeforeTheLockPlaysSoloAndSkipsTheWait)
{
  struct Case
  {
    int32_t held_from; // REVERSE held from this time on (-1 never)
    bool solo;
  } cases[] = {{0, true}, {600, true}, {-1, false}};
  for (const Case& c : cases)
  {
    Reset();
    int32_t t = -1;
    for (int32_t now = 0; now <= 1100 && t < 0; now += 20)
    {
      const uint32_t level = c.held_from >= 0 && now >= c.held_from ? uint32_t(BTN_REVERSE) : 0u;
      t = track_select_frame(At(now, 3, now == 1100, level));
    }
    EXPECT_EQ(g_select.solo, c.solo) << c.held_from;
    // Solo: the lock goes straight to the car select with T and S set.
    EXPECT_EQ(t, c.solo ? 3 : -1) << c.held_from;
    EXPECT_EQ(g_select.flags & (SLOT_T | SLOT_S), c.solo ? SLOT_T | SLOT_S : int(SLOT_T))
        << c.held_from;
  }
}

TEST_F(Selects, TheViewButtonsUnderMusicReachOnlyTwoDroneSettingsAndThreeFeels)
{
  ToCarSelect();
  // VIEW2 toggles the drones between on and off, VIEW3 steps the feel; without MUSIC they
  // do nothing.
  struct Step
  {
    uint32_t level, edge;
    uint8_t drones, feel;
  } steps[] = {
      {0, BTN_VIEW2, 1, 1},         {BTN_MUSIC, BTN_VIEW2, 0, 1}, {BTN_MUSIC, BTN_VIEW2, 1, 1},
      {BTN_MUSIC, BTN_VIEW2, 0, 1}, {BTN_MUSIC, BTN_VIEW3, 0, 2}, {BTN_MUSIC, BTN_VIEW3, 0, 0},
      {0, BTN_VIEW3, 0, 0},         {BTN_MUSIC, BTN_VIEW3, 0, 1},
  };
  int32_t now = 1600;
  for (const Step& s : steps)
  {
    EXPECT_FALSE(car_select_frame(At(now, 0, false, s.level, s.edge)));
    EXPECT_EQ(g_select.drones, s.drones) << now;
    EXPECT_EQ(g_select.force_feel, s.feel) << now;
    now += 20;
  }
}

TEST_F(Selects, TheChosenCarsOptionsBecomeTheSlotFlagsAndTheRacesCars)
{
  struct Case
  {
    uint8_t drones, catch_up;
    uint8_t flags; // D X K
    int8_t second_slot;
  } cases[] = {
      {1, 1, SLOT_D | SLOT_K, CAR_DRONE},
      {0, 1, SLOT_K, 0},
      // The grid deals drones only to a race whose cabinets all want them (D).
      {2, 0, SLOT_X, 0},
  };
  for (const Case& c : cases)
  {
    Reset();
    ToCarSelect(1);
    g_select.drones = c.drones;
    g_select.catch_up = c.catch_up;
    // Not before a third of a second into the car select.
    const int32_t entered = g_select.car_ms;
    EXPECT_FALSE(car_select_frame(At(entered + 300, 1, true)));
    EXPECT_FALSE(g_select.chosen);
    EXPECT_FALSE(car_select_frame(At(entered + 340, 1, true, BTN_VIEW1)));
    EXPECT_TRUE(g_select.chosen);
    EXPECT_EQ(g_select.flags & (SLOT_D | SLOT_X | SLOT_K), c.flags) << int(c.drones);
    // The chosen time plus 11 s: the timer no longer runs the gearbox out.
    EXPECT_GT(g_timer_duration, 16000);
    EXPECT_TRUE(car_select_frame(At(entered + 400, 1, true)));
    EXPECT_EQ(g_state, PREPLAY);
    EXPECT_EQ(g_car_slots[0].kind, CAR_HUMAN);
    EXPECT_EQ(g_car_slots[0].model, 1) << "the shown model, not the VIEW1 one pressed with it";
    EXPECT_EQ(g_car_slots[1].kind, c.second_slot) << int(c.drones);
    EXPECT_TRUE(g_select.flags & SLOT_C);
  }
}

TEST_F(Selects, TheGearboxFollowsTheWheelOnlyWithTheShifter)
{
  struct Case
  {
    bool shifter;
    int32_t wheel2;
    uint8_t transmission;
    bool confirmed_at_once;
  } cases[] = {
      {true, 0, 1, false},
      {true, 1, 0, false},
      {false, 1, 1, true},
  };
  for (const Case& c : cases)
  {
    Reset();
    ToCarSelect();
    const int32_t entered = g_select.car_ms;
    ASSERT_FALSE(car_select_frame(At(entered + 400, 0, true)));
    SelectInput in = At(entered + 420);
    in.wheel2 = c.wheel2;
    in.shifter = c.shifter;
    EXPECT_EQ(car_select_frame(in), c.confirmed_at_once) << c.shifter << c.wheel2;
    in.now += 20;
    in.gas = true;
    EXPECT_TRUE(g_select.locked || car_select_frame(in));
    EXPECT_EQ(g_local_transmission, c.transmission) << c.shifter << c.wheel2;
  }
}
} // namespace
