// input_test.cpp -- controller input over the console's pads driven by an input script: the
// repeat every 13th frame, the stick's range, presses kept through a long load; and the car
// inputs of a tick from the players' maps.
#include <gtest/gtest.h>

#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "tests/support/scripted_pads.h"

namespace
{
namespace ee = console::ee;

// One field of the recorded run as port 0 saw it. The index in the recording equals
// g_frameCounter, so the tests look frames up by the field numbers of the script.
struct Frame
{
  uint32_t repeat, pressed, held;
  float stickX;
  int range;
  uint32_t portless; // the masks of a player without a port (5)
};

// Fields 20-80 hold CROSS and START; 100-110 the stick at +110, 120-170 at full right; 200-204
// CROSS is tapped while only the load's scans run; one read at 210.
std::vector<Frame> Run()
{
  // Named so that it lives until Run returns; an unnamed temporary would be gone before the loop
  // starts.
  const test_support::ScriptedPads pads("car-input",
                                        "20 0 press CROSS START\n80 0 release CROSS START\n"
                                        "100 0 stick left 0xEE 0x80\n120 0 stick left 0xFF 0x80\n"
                                        "170 0 stick left 0x80 0x80\n"
                                        "200 0 press CROSS\n204 0 release CROSS\n");
  gs_SetFrameRate(60);
  g_gameMode = MODE_RACING; // no stick as D-pad
  input_InitButtonMap();
  g_numPlayers = 2;
  g_playerControls[0].port = 0;
  g_playerControls[1].port = INPUT_NO_PORT;
  std::vector<Frame> frames;
  for (int f = 0; f < 230; f++)
  {
    ee::WaitVBlankStart();
    g_frameCounter = f;
    // CROSS goes down at 200 and up at 204, both inside this window, so at 210 the button is no
    // longer down and only a press kept from the scans can still be reported.
    if (f >= 195 && f < 210)
    {
      padRead(); // a long load's progress calls
      input_ScanPorts();
    }
    else
      input_Read();
    const PlayerControl& portless = g_playerControls[1];
    // The portless player's three masks and a bit for a stick off centre are merged into one word,
    // so a single comparison with zero covers all four.
    frames.push_back(
        {g_portRepeat[0], g_portPressed[0], g_portHeld[0], g_portStick[0][0], g_stickRange[0][0],
         portless.held | portless.pressed | portless.repeat | (portless.stickX != 0.0f ? 1u : 0u)});
  }
  g_numPlayers = 1;
  return frames;
}

const std::vector<Frame>& Frames()
{
  // Run plays once, on the first call, and every CarInput test reads that same recording; none of
  // them may depend on the globals Run sets.
  static const std::vector<Frame> frames = Run();
  return frames;
}

TEST(CarInput, AHeldButtonRepeatsAtOnceThenEveryThirteenthFrameButStartNever)
{
  std::vector<int> repeats;
  for (int f = 0; f < 90; f++)
  {
    if (Frames()[f].repeat & BTN_CROSS)
      repeats.push_back(f);
    EXPECT_FALSE(Frames()[f].repeat & BTN_START) << f;
  }
  // Stops the test before repeats[0] is read from an empty list. With a first repeat at 21, say,
  // the hold to 80 gives 21, 34, 47, 60 and 73.
  ASSERT_GE(repeats.size(), 4u);
  EXPECT_EQ(Frames()[repeats[0]].held & BTN_CROSS, BTN_CROSS) << "the first held frame";
  EXPECT_FALSE(Frames()[repeats[0] - 1].held & BTN_CROSS);
  for (size_t i = 1; i < repeats.size(); i++)
    EXPECT_EQ(repeats[i] - repeats[i - 1], 13) << i;
}

TEST(CarInput, APlayerWithoutAPortReadsNothing)
{
  // All three fields lie inside the hold from 20 to 80. The check that port 0 is busy keeps the
  // zero from passing merely because nothing was pressed.
  for (int f : {30, 50, 70})
  {
    EXPECT_NE(Frames()[f].held | Frames()[f].pressed, 0u) << "port 0 is busy at " << f;
    EXPECT_EQ(Frames()[f].portless, 0u) << f;
  }
}

TEST(CarInput, AStickReachesOneAtItsRangeAndFullDeflectionWidensItTo127)
{
  // 0xEE is 238, which is 110 above the centre of 128, so the stick reads 110 / 110 = 1. The later
  // 0xFF is 127 above it.
  EXPECT_FLOAT_EQ(Frames()[110].stickX, 1.0f) << "110 of a range of 110";
  EXPECT_EQ(Frames()[110].range, 110);
  // One step a scan from the first full-right scan on, up to 127.
  int first = -1;
  for (int f = 115; f < 170 && first < 0; f++)
    if (Frames()[f].range > 110)
      first = f;
  ASSERT_GT(first, 0);
  // From 111 at k = 0 to 127 at k = 16; the check at first + 30 then shows that the range stops
  // growing there.
  for (int k = 0; k < 17; k++)
    EXPECT_EQ(Frames()[first + k].range, 111 + k) << k;
  EXPECT_EQ(Frames()[first + 30].range, 127);
}

TEST(CarInput, APressDuringALongLoadIsReportedOnceAtTheNextRead)
{
  EXPECT_EQ(Frames()[210].pressed & BTN_CROSS, BTN_CROSS);
  EXPECT_EQ(Frames()[211].pressed & BTN_CROSS, 0u);
}

// ---- the car inputs of a tick ---------------------------------------------------------------
class CarControls : public ::testing::Test
{
protected:
  // The fixture's car is new for each test but the globals are not: the steering test leaves
  // g_mirrorTrack set and the pedal test g_noBrakeSwitch, so both are cleared here. The tests then
  // write the scan masks and the stick directly.
  void SetUp() override
  {
    uint8_t map[INPUT_ACTIONS];
    input_DefaultMapping(map);
    input_SetMapping(0, map);
    g_playerControls[0].port = 0;
    g_scanDown[0] = g_scanPressed[0] = 0;
    g_stick1[0][0] = g_stick1[0][1] = 0.0f;
    g_raceStopped = g_noBrakeSwitch = 0;
    g_screenInverted = g_mirrorTrack = g_steerFlipOption = 0;
    car = {};
    car.gear = 1;
  }
  CarInput car{};
};

TEST_F(CarControls, SteeringMovesInStepsOf127thsAboveAHundredth)
{
  g_stick1[0][0] = 0.5f; // 0.125 after shaping: 15.875 steps, 16/127
  input_SteerFromPad(&car, 0);
  EXPECT_FLOAT_EQ(car.steering, 16.0f / 127.0f);
  // The order matters, as each case starts from the steering the last one left. 0.5103 shapes to
  // about 0.133, or 17/127, only 0.0079 from the 16/127 held, so nothing moves; 18/127 is 0.0157
  // away and is taken.
  const struct
  {
    float stick, steering;
  } cases[] = {{0.5103f, 16.0f / 127.0f}, // rounds to 17/127: one step is below 0.01
               {0.5199f, 18.0f / 127.0f}, // rounds to 18/127: it changes
               {-1.0f, -1.0f}};
  for (const auto& c : cases)
  {
    g_stick1[0][0] = c.stick;
    input_SteerFromPad(&car, 0);
    EXPECT_FLOAT_EQ(car.steering, c.steering) << c.stick;
  }
  g_mirrorTrack = 1;
  g_stick1[0][0] = 1.0f;
  input_SteerFromPad(&car, 0);
  EXPECT_FLOAT_EQ(car.steering, -1.0f) << "a mirrored track steers the other way";
}

TEST_F(CarControls, GearsShiftInsideOneToFourAndReverseGivesFullThrottle)
{
  g_scanDown[0] = BTN_CROSS; // reverse
  input_PedalsFromPad(&car, 0);
  input_GearFromPad(&car, 0);
  EXPECT_EQ(car.gear, -1);
  EXPECT_FLOAT_EQ(car.throttle, 1.0f);
  g_scanDown[0] = 0;
  car.speedometer = 240.0f; // k = 60
  input_GearFromPad(&car, 0);
  EXPECT_EQ(car.gear, 2) << "out of reverse by the speed";
  // SQUARE shifts down and TRIANGLE up; each is tried at its end stop, where the gear stays, and
  // on the step that reaches it.
  const struct
  {
    int from;
    uint32_t press;
    int to;
  } cases[] = {{1, BTN_SQUARE, 1}, {2, BTN_SQUARE, 1}, {4, BTN_TRIANGLE, 4}, {3, BTN_TRIANGLE, 4}};
  for (const auto& c : cases)
  {
    car.gear = static_cast<int8_t>(c.from);
    g_scanDown[0] = g_scanPressed[0] = c.press;
    input_GearFromPad(&car, 0);
    EXPECT_EQ(car.gear, c.to) << c.from;
  }
  // CROSS gave reverse at the top of this test, so an unchanged gear 2 here is due to the crash
  // flag alone.
  car.crashed = 1;
  car.gear = 2;
  g_scanDown[0] = BTN_CROSS;
  input_GearFromPad(&car, 0);
  EXPECT_EQ(car.gear, 2) << "a crashed car keeps its gear";
}

TEST_F(CarControls, BattlesResetNoCarAndGhostRacesHaveNoAirControl)
{
  const struct
  {
    int gameType;
    uint8_t air, reset;
  } cases[] = {{0, 1, 1}, {2, 0, 1}, {6, 1, 0}};
  g_gameMode = MODE_RACING;
  g_numPlayers = 1;
  g_playerControls[0].car = 0;
  for (const auto& c : cases)
  {
    g_gameType = c.gameType;
    g_scanDown[0] = BTN_UP | BTN_CIRCLE; // the reset request and the air-control button
    g_scanPressed[0] = BTN_UP;
    // input_ApplyToCars takes no car, so the result is read from car 0's own input, not the
    // fixture's car. It is cleared for each case so that no flag carries over from the one before.
    CarInput* input = car_Input(0);
    ASSERT_NE(input, nullptr);
    *input = {};
    input->gear = 1;
    input_ApplyToCars();
    EXPECT_EQ(input->airControl, c.air) << c.gameType;
    EXPECT_EQ(input->resetRequest, c.reset) << c.gameType;
  }
  // SetUp does not reset the game type, so it is put back here for later tests.
  g_gameType = 0;
  g_scanDown[0] = g_scanPressed[0] = 0;
}

TEST_F(CarControls, PedalsComeInFifteenthsAndTheBrakeSwitchTakesTheBrakeAway)
{
  uint8_t map[INPUT_ACTIONS];
  input_DefaultMapping(map);
  // With the first two actions on one axis, pushing it positive gives throttle and negative gives
  // brake.
  map[0] = AXIS_PEDALS;
  map[1] = AXIS_PEDALS;
  input_SetMapping(0, map);
  const struct
  {
    // 0.5 is 7.5 fifteenths and comes out as 8/15. -0.19 would be nearly three fifteenths but
    // gives no brake, so it lies in a dead band.
    float y, throttle, brake;
  } cases[] = {{0.5f, 0.5333333f, 0.0f}, {-0.19f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.5333333f}};
  for (const auto& c : cases)
  {
    g_stick1[0][1] = c.y;
    input_PedalsFromPad(&car, 0);
    EXPECT_FLOAT_EQ(car.throttle, c.throttle) << c.y;
    EXPECT_FLOAT_EQ(car.brake, c.brake) << c.y;
  }
  // The stick is still at -0.5 from the last case, which gave a brake of 8/15 without the switch.
  g_noBrakeSwitch = 1;
  input_PedalsFromPad(&car, 0);
  EXPECT_FLOAT_EQ(car.brake, 0.0f);
}
} // namespace
