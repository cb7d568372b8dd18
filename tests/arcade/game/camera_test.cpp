// camera_test.cpp -- the race cameras: the modes as used, the basis, the follow placement,
// the player's views and their lamps, the zoom cheat's sweep, the chase view, the select
// rooms' moves and the field-of-view list.
#include <gtest/gtest.h>

#include <cmath>

#include "cabinet/coin/coin.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
using namespace game;

// The game clock moved on by `ms` as the kernel's ticks would move it.
uint32_t s_count = 0;
// Count runs at half the CPU clock, so hz / 200 is 10 ms: 500000 counts at 100 MHz. The time goes
// in as 10 ms ticks because clock_tick drops a long jump as a stall; a remainder under 10 ms is
// lost.
void Advance(int32_t ms)
{
  const uint32_t hz = CabClockHz() ? CabClockHz() : 100000000;
  // Brings the clock to s_count first, so that the steps below are measured from it.
  eng::clock_tick(s_count);
  for (int32_t k = 0; k < ms / 10; k++)
  {
    s_count += uint32_t(uint64_t(hz) / 200);
    eng::clock_tick(s_count);
  }
  eng::TimerCalc(false);
}

// A car at (100, 0, 200) heading along +z at `speed`, all wheels down.
CameraCar Car(float speed)
{
  CameraCar c{};
  c.pos[0] = 100;
  c.pos[2] = 200;
  // Row 2 of the orientation is the heading, so the identity faces +z and agrees with the
  // velocity.
  c.orient[0][0] = c.orient[1][1] = c.orient[2][2] = 1;
  c.velocity[2] = c.motion2[2] = speed;
  for (float& w : c.contact)
    w = 1;
  c.reset_state = -1;
  return c;
}

TEST(Cameras, ModesOutsideOneToTenAreTheChase)
{
  const struct
  {
    // Both ends of the range are tried: 1 and 10 stand, while 0, 11 and the largest byte fall back
    // to 3.
    uint8_t mode, used;
  } cases[] = {{0, 3}, {11, 3}, {255, 3}, {1, 1}, {7, 7}, {10, 10}};
  for (const auto& c : cases)
    EXPECT_EQ(camera_mode_used(c.mode), c.used) << int(c.mode);
}

TEST(Cameras, TheBasisLooksAlongItsDirectionAndTakesXWhenUpright)
{
  const struct
  {
    // For a vertical direction the cross product with the up axis vanishes, so right has to come
    // from a fixed axis, here +x.
    float dir[3], right[3];
  } cases[] = {
      {{0, 0, 5}, {1, 0, 0}},
      {{3, 0, 0}, {0, 0, -1}},
      {{0, 4, 0}, {1, 0, 0}},  // straight up
      {{0, -2, 0}, {1, 0, 0}}, // and down
  };
  for (const auto& c : cases)
  {
    float m[3][3];
    camera_basis(c.dir, nullptr, m);
    // The directions are not unit length, but the basis must be: (0, 0, 5) has to give a forward
    // row of (0, 0, 1).
    const float len = std::sqrt(c.dir[0] * c.dir[0] + c.dir[1] * c.dir[1] + c.dir[2] * c.dir[2]);
    for (int i = 0; i < 3; i++)
    {
      EXPECT_NEAR(m[0][i], c.right[i], 1e-5) << c.dir[1] << " " << i;
      EXPECT_NEAR(m[2][i], c.dir[i] / len, 1e-5) << i;
    }
    // Up is at right angles to both.
    EXPECT_NEAR(m[1][0] * m[0][0] + m[1][1] * m[0][1] + m[1][2] * m[0][2], 0, 1e-5);
    EXPECT_NEAR(m[1][0] * m[2][0] + m[1][1] * m[2][1] + m[1][2] * m[2][2], 0, 1e-5);
  }
}

TEST(Cameras, TheFollowPlacementSitsBehindAndAboveAndClosesWithSpeed)
{
  camera_reset();
  const struct
  {
    float speed, closeness;
  } cases[] = {{0, 1}, {40, 0.5f}, {100, 0}};
  for (const auto& c : cases)
  {
    // The offset is relative to the car, so its position (100, 0, 200) does not show in it. Speed
    // changes the closeness alone; close starts at -1, a value no case expects.
    float off[3], close = -1;
    follow_place(Car(c.speed), 16, 6, false, false, off, &close);
    EXPECT_NEAR(off[0], 0, 1e-4) << c.speed;
    EXPECT_NEAR(off[1], 6, 1e-4) << c.speed;
    EXPECT_NEAR(off[2], -16, 1e-4) << c.speed;
    EXPECT_FLOAT_EQ(close, c.closeness) << c.speed;
  }
  // In front with a negative distance.
  float off[3], close;
  follow_place(Car(100), -16, 6, false, false, off, &close);
  EXPECT_NEAR(off[2], 16, 1e-4);
  EXPECT_GT(off[1], 0);
}

TEST(Cameras, TheZoomSweepsFrom14To43AndBackEvery3600Ms)
{
  const struct
  {
    // One unit each 60 ms after the first second: 2620 is 27 steps, 16 + 27 = 43. Each end is held
    // for two steps (2620 and 2680, 4420 and 4480), so a cycle is 60 steps, and 6220 repeats 2620.
    int32_t held;
    float distance;
  } cases[] = {{1000, 16}, {1060, 17}, {2620, 43}, {2680, 43}, {2740, 42},
               {4420, 14}, {4480, 14}, {4540, 15}, {6220, 43}};
  for (const auto& c : cases)
    EXPECT_EQ(zoom_distance(c.held, 16), c.distance) << c.held;
}

using CameraFlow = CabKernel;

TEST_F(CameraFlow, TheViewButtonsChooseTheModeAndItsLamp)
{
  g_demo = 0;
  camera_reset();
  const struct
  {
    uint32_t button;
    uint8_t mode;
    int32_t lamps;
  } cases[] = {{BTN_VIEW1, 1, 0x80}, {BTN_VIEW2, 2, 0x40}, {BTN_VIEW3, 3, 0x20}};
  for (const auto& c : cases)
  {
    // All three view lamps start lit, so the step must put out the other two as well as leave its
    // own on.
    lamp_set(0xE0);
    g_buttons = {c.button, c.button, 0};
    camera_step(Car(30));
    EXPECT_EQ(g_camera.mode, c.mode);
    // lamp_set returns the lamps as they were before the call, which is how they are read back
    // here.
    EXPECT_EQ(lamp_set(0) & 0xE0, c.lamps) << int(c.mode);
    EXPECT_EQ(g_camera.last_view, c.mode);
  }
  // The far chase keeps its mode whatever is pressed.
  g_camera.mode = CAM_FAR;
  g_buttons = {BTN_VIEW1, BTN_VIEW1, 0};
  camera_step(Car(30));
  EXPECT_EQ(g_camera.mode, CAM_FAR);
  g_buttons = {};
}

TEST_F(CameraFlow, TheZoomWantsTheCheatsAndTheButtonHeld)
{
  g_demo = 0;
  for (bool cheats : {false, true})
  {
    g_options.cheats = cheats;
    camera_reset();
    g_buttons = {BTN_VIEW3, BTN_VIEW3, 0};
    camera_step(Car(0));
    const int32_t pressed = game_clock();
    // The level stays set with the edge cleared: the button is held, not pressed again, so the
    // sweep keeps its start time.
    g_buttons.edge = 0;
    // No camera step runs during the wait; the distance follows from the time since the press, not
    // from a count of frames.
    while (game_clock() - pressed < 2620)
      Advance(10);
    camera_step(Car(0));
    const float swept = zoom_distance(game_clock() - pressed, 16);
    ASSERT_GT(swept, 30);
    EXPECT_EQ(g_camera.chase_d, cheats ? swept : 16) << cheats;
    // The height keeps 10 below the distance, as at rest (16 and 6): a sweep at 43 gives 33.
    EXPECT_EQ(g_camera.chase_h, cheats ? swept - 10 : 6) << cheats;
    // Let go: the sweep ends where it is.
    const float held = g_camera.chase_d;
    g_buttons = {};
    Advance(500);
    camera_step(Car(0));
    EXPECT_EQ(g_camera.chase_d, held);
  }
  g_options.cheats = false;
}

TEST_F(CameraFlow, AModeOfZeroChasesFromBehindAndAbove)
{
  g_demo = 0;
  camera_reset();
  g_camera.mode = 0;
  g_buttons = {};
  const CameraCar car = Car(0);
  camera_step(car);
  EXPECT_EQ(g_camera.mode, CAM_CHASE);
  const eng::View& v = eng::view(0);
  EXPECT_NEAR(v.cam_p[0], 100, 1e-3);
  EXPECT_NEAR(v.cam_p[1], 6, 1e-3);
  EXPECT_NEAR(v.cam_p[2], 200 - 16, 1e-3);
  // Looking at the car: forward down the offset.
  EXPECT_GT(v.cam_m[2][2], 0.9f);
  // From (100, 6, 184) to the car is (0, -6, 16), of length about 17.1, so forward z is about 0.94
  // and y is negative.
  EXPECT_LT(v.cam_m[2][1], 0);
}

TEST_F(CameraFlow, TheSelectRoomMovesInTwentyFrames)
{
  select_camera_reset();
  select_camera_step(false);
  const float eye0[3] = {14.14f, 9.14f, 17.46f}, eye1[3] = {-37.87f, 16.5f, -22.15f};
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(eng::view(0).cam_p[i], eye0[i], 1e-4);
  // This call is the move's first frame; the loop to 10 makes it half of the twenty.
  select_camera_step(true);
  for (int f = 2; f <= 10; f++)
    select_camera_step(false);
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(eng::view(0).cam_p[i], (eye0[i] + eye1[i]) / 2, 1e-3) << "half way";
  for (int f = 11; f < 20; f++)
    select_camera_step(false);
  // After 19 frames the station is still the old one; it changes on the twentieth, when the eye
  // arrives.
  EXPECT_EQ(select_camera_station(), 0);
  select_camera_step(false);
  EXPECT_EQ(select_camera_station(), 1);
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(eng::view(0).cam_p[i], eye1[i], 1e-3);
}

TEST_F(CameraFlow, TheFieldOfViewStepsThroughItsListAndWraps)
{
  eng::views_reset();
  camera_reset();
  const int32_t start = g_camera.fov_index;
  // The edge bit is left set, so each fov_step call counts as a new press, and FOV_COUNT calls
  // lead back to the start.
  g_debug = {0x200000, 0x200000, 0};
  for (int k = 1; k <= FOV_COUNT; k++)
  {
    fov_step();
    EXPECT_EQ(g_camera.fov_index, (start + k) % FOV_COUNT);
    // The list is in degrees, the view's angle in radians.
    EXPECT_FLOAT_EQ(eng::view(0).fov_h, g_fov_list[(start + k) % FOV_COUNT] * float(M_PI) / 180);
  }
  g_debug = {};
  fov_step();
  EXPECT_EQ(g_camera.fov_index, start);
}
} // namespace
