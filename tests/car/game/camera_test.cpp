// camera_test.cpp -- the view cameras: the director's change-view action, the finish hold, the
// attract shots, the ghost races' car cycling, the resets and publish step and the body scale;
// the chase family's smoothing and offsets; the views from the car, the orbit, the trackside
// shots, the fly-in and the path camera. The car stands at P on a level road unless a case
// turns it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/inst.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/sim/racetime.h"
#include "car/sim/route.h"

namespace
{
// Whole numbers, so the expected camera places below can be worked out in the head. The cameras
// aim at FOCUS, the racer's position raised by 0.25 ft; the body-scale test expects the drawn body
// at the same height.
constexpr Vec3 P{100.0f, 50.0f, 200.0f};
constexpr Vec3 FOCUS{P.x, P.y + 0.25f, P.z};
// SetUp binds these bits to action slots 8 and 9 of player 0. A test presses or holds an action by
// putting its bit in that player's pressed or held mask.
constexpr uint32_t CHANGE_VIEW = 0x100, LOOK_BACK = 0x200;

// Stores the three axes one after another as rows, so at(2, 0) is the x part of the forward axis.
// The checks on camera headings below rely on this order.
Matrix33 Rows(Vec3 side, Vec3 up, Vec3 forward)
{
  return Matrix33{{side.x, side.y, side.z, up.x, up.y, up.z, forward.x, forward.y, forward.z}};
}
const Matrix33 LEVEL = Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
// Heading along +x.
const Matrix33 EAST = Rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});

Vec3 Minus(Vec3 a, Vec3 b)
{
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(Vec3 a)
{
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Each vector argument is copied once, so a call passed in runs once, and do/while makes the macro
// a single statement. A braced Vec3 needs parentheses around it at the call, or the preprocessor
// splits it at its commas. A tolerance of 0 asks for exact equality.
#define EXPECT_VEC_NEAR(a, b, tol)                                                                 \
  do                                                                                               \
  {                                                                                                \
    const Vec3 a_ = (a), b_ = (b);                                                                 \
    EXPECT_NEAR(a_.x, b_.x, tol);                                                                  \
    EXPECT_NEAR(a_.y, b_.y, tol);                                                                  \
    EXPECT_NEAR(a_.z, b_.z, tol);                                                                  \
  } while (0)

// Static storage, because g_routeLines[0] is given a pointer to it rather than a copy. TearDown
// empties the route line again, so the pointer does not outlive the test that set it.
LinePoint s_line[40];

// Each test starts from the same race: one view, a human driver in car 0 and the other slots not
// in use. The camera code works on globals, so SetUp rewrites the ones the tests depend on.
class CarCamera : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_numViews = 1;
    g_numRacers = 6;
    g_numPlayers = 1;
    g_gameType = 0;
    g_gameMode = MODE_RACING;
    g_trackIndex = 7;
    g_raceTime = 10.0f;
    g_clockFrames = 1;
    g_frameSeconds = 1.0f / 60.0f;
    g_carBodyScaleSwitch = 0;
    // Leaves plenty on the countdown. With under three seconds left no attract shot starts, which
    // would stall the attract tests.
    clock_TimerStart(100.0f);
    for (int s = 0; s < CAR_SLOTS; ++s)
    {
      g_cars[s] = {};
      // Zero counts as a respawn under way and switches the look-at smoothing off, so the cleared
      // state is not enough and -1 has to be written.
      g_cars[s].respawnSequence = -1;
      g_cars[s].slot = static_cast<int16_t>(s);
      g_carRacers[s] = {};
      CarRacer& r = g_carRacers[s];
      // -1 means that no view follows this car. Car 0 gets view 0 further down, once the cameras
      // have been reset.
      r.flow.view = -1;
      r.bodyInstance = -1;
      r.orientation = r.displayOrientation = LEVEL;
      r.cameraMode = r.savedCameraMode = CAMERA_CHASE_FAR;
      r.position = P;
      g_finishOrbitState[s] = 0;
    }
    g_cars[0].inUse = 1;
    g_cars[0].driverKind = CAR_DRIVER_HUMAN;
    for (int v = 0; v < CAMERA_VIEWS; ++v)
    {
      g_camShake[v] = {};
      g_camDirBlend[v] = g_camUpBlend[v] = 0.0f;
      // The smoothed direction points from the car to the camera: -z is behind a car heading along
      // +z.
      g_camSmoothDir[v] = {0, 0, -1};
      g_camSmoothUp[v] = {0, 1, 0};
      g_camGroundedWheels[v] = 4;
      g_camGroundCompression[v] = 0.0f;
      g_camShotStart[v] = g_camShotLength[v] = 0.0f;
    }
    g_playerControls[0] = {};
    g_playerControls[0].actions[8] = CHANGE_VIEW;
    g_playerControls[0].actions[9] = LOOK_BACK;
    g_playerControls[0].profile = 1;
    g_portHeld[1] = g_portPressed[1] = 0;
    // The reset comes before the view, distance, height and snap assignments, so the values the
    // tests count on are the ones that stand afterwards.
    camera_ResetAll();
    R().flow.view = 0;
    g_camChaseDistance[0] = 16.0f;
    g_camChaseHeight[0] = 3.0f;
    // With the snap set, a chase takes its new direction at once and mixes in nothing from the
    // frame before. Tests of the lag clear it themselves.
    g_camSnap[0] = 1;
  }
  void TearDown() override
  {
    g_gameMode = MODE_MAINMENU;
    g_gameType = 0;
    g_routeLines[0] = {};
    g_carBodyScaleSwitch = 0;
  }
  static CarRacer& R(int s = 0) { return g_carRacers[s]; }
  static Camera& C(int v = 0) { return g_cameras[v]; }
  // Goes through camera_UpdateAll because the change-view action is handled there. The mask is
  // cleared afterwards, so a later update in the same test does not count as a second press.
  static void Press(uint32_t mask)
  {
    g_playerControls[0].pressed = mask;
    camera_UpdateAll();
    g_playerControls[0].pressed = 0;
  }
  static void Attract() { g_gameMode = MODE_RACING | MODE_ATTRACT; }
  // Route line 0: forty points, `step` ft apart along +x from `from`.
  static void Line(Vec3 from, float step)
  {
    // The casts cut off fractions, so `from` and `step` should be whole numbers that stay within
    // 16 bits. With step 10 from x = 0, point 5 lies at x = 50.
    for (int i = 0; i < 40; ++i)
      s_line[i] = {static_cast<int16_t>(from.x + step * static_cast<float>(i)),
                   static_cast<int16_t>(from.y), static_cast<int16_t>(from.z), 60, 0};
    g_routeLines[0] = {40, s_line};
  }
};

// ---- the director ---------------------------------------------------------------------------

TEST_F(CarCamera, ChangeViewCyclesTheFourViewsAndStoresTheChoice)
{
  // The first four cases go once round the cycle. The last three start from modes outside it, and
  // all of them land on 0.
  struct Case
  {
    int8_t from, to;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {7, 0}, {6, 0}, {10, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "from mode " << int(c.from));
    R().cameraMode = R().savedCameraMode = c.from;
    // 9 is a value no case ends on, so finding c.to in the profile proves that this press wrote
    // it.
    profile_SetCameraView(1, 9);
    g_camShake[0] = {1, 1, 1};
    // Zeroed first so that 16 and 3 can only come from the switch. Both chases store the same
    // pair; the near one takes its shorter arm from it later, when the camera is placed.
    g_camChaseDistance[0] = g_camChaseHeight[0] = 0.0f;
    Press(CHANGE_VIEW);
    EXPECT_EQ(R().cameraMode, c.to);
    EXPECT_EQ(R().savedCameraMode, c.to);
    EXPECT_EQ(profile_GetCameraView(1), c.to) << "written to the profile";
    // Compares two conditions, so it also fails if the shake is cleared on a switch to some other
    // view.
    EXPECT_EQ(g_camShake[0].x == 0.0f, c.to == CAMERA_IN_CAR) << "the shake starts afresh";
    if (c.to == CAMERA_CHASE_FAR || c.to == CAMERA_CHASE_NEAR)
    {
      EXPECT_EQ(g_camChaseDistance[0], 16.0f);
      EXPECT_EQ(g_camChaseHeight[0], 3.0f);
    }
  }
  // Without a profile nothing is written.
  g_playerControls[0].profile = 0;
  // The player now has no profile, but profile 1 still exists and holds the marker 9. A write to
  // it by mistake would show.
  profile_SetCameraView(1, 9);
  R().cameraMode = CAMERA_BUMPER;
  Press(CHANGE_VIEW);
  EXPECT_EQ(R().cameraMode, CAMERA_IN_CAR);
  EXPECT_EQ(profile_GetCameraView(1), 9);
}

TEST_F(CarCamera, TheWreckIgnoresChangeViewAndAFinishedCarHoldsTheOrbit)
{
  R().cameraMode = CAMERA_CHASE_NEAR;
  camera_BeginWreck(0);
  EXPECT_EQ(R().cameraMode, CAMERA_WRECK);
  Press(CHANGE_VIEW);
  EXPECT_EQ(R().cameraMode, CAMERA_WRECK);
  // The car finishes during the wreck. The wreck keeps the camera, and ending it brings back the
  // near chase; the finish takes over only at the next update, inside the loop.
  g_finishOrbitState[0] = 1;
  camera_UpdateAll();
  EXPECT_EQ(R().cameraMode, CAMERA_WRECK) << "the wreck outranks the finish";
  camera_EndWreck(0);
  EXPECT_EQ(R().cameraMode, CAMERA_CHASE_NEAR) << "the mode before the wreck";
  for (int i = 0; i < 3; ++i)
  {
    Press(CHANGE_VIEW);
    EXPECT_EQ(R().cameraMode, CAMERA_FINISH_ORBIT);
    EXPECT_EQ(R().savedCameraMode, CAMERA_FINISH_ORBIT);
  }
}

TEST_F(CarCamera, AttractShotsLastTheirLengthsAndNeverSwapTheChases)
{
  Attract();
  camera_RaceInit();
  EXPECT_EQ(R().cameraMode, CAMERA_TRACKSIDE) << "an attract race opens trackside, no fly-in";
  EXPECT_EQ(g_camChaseDistance[0], 20.0f);
  EXPECT_EQ(g_camChaseHeight[0], 7.0f);
  std::set<int> seen;
  float start = g_camShotStart[0];
  int8_t mode = R().cameraMode;
  // Ten minutes of race time at 60 frames a second, long enough for all six modes to turn up. Only
  // the race time is moved by hand; the countdown is not touched here.
  for (int frame = 0; frame < 60 * 600; ++frame)
  {
    g_raceTime += 1.0f / 60.0f;
    camera_UpdateAll();
    if (g_camShotStart[0] == start)
      continue;
    // A cut comes on the first frame past the shot's length, so a shot may run up to one frame
    // long. The bound allows one and a half frames, as race time summed in floats drifts a little:
    // 3 s may measure up to 3.025 s.
    const float lasted = g_camShotStart[0] - start;
    if (mode == CAMERA_TRACKSIDE)
    {
      EXPECT_GT(lasted, 3.0f);
      EXPECT_LE(lasted, 3.0f + 1.5f / 60.0f);
    }
    else
    {
      EXPECT_GE(lasted, 2.5f);
      EXPECT_LE(lasted, 3.5f + 1.5f / 60.0f);
    }
    const int8_t next = R().cameraMode;
    EXPECT_FALSE(mode == CAMERA_CHASE_FAR && next == CAMERA_CHASE_NEAR);
    EXPECT_FALSE(mode == CAMERA_CHASE_NEAR && next == CAMERA_CHASE_FAR);
    seen.insert(next);
    start = g_camShotStart[0];
    mode = next;
  }
  // Holds only modes that a cut led to, so trackside has to come up again after the opening shot
  // to be counted.
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 6, 10}));
}

TEST_F(CarCamera, NoAttractShotStartsInTheDemosLastThreeSeconds)
{
  Attract();
  struct Case
  {
    float left;
    bool starts;
  } cases[] = {{2.9f, false}, {1.0f, false}, {3.25f, true}};
  for (const Case& c : cases)
  {
    clock_TimerStart(c.left);
    // Race time is 10, so a 3 s shot begun at 0 is long overdue and only the countdown can hold
    // the next one back. A start equal to the race time means that a new shot began in this
    // update.
    g_camShotStart[0] = 0.0f;
    g_camShotLength[0] = 3.0f;
    camera_UpdateAll();
    EXPECT_EQ(g_camShotStart[0] == g_raceTime, c.starts) << c.left << " s left";
  }
  // A race clock behind the shot's start starts a new one too.
  g_camShotStart[0] = g_raceTime + 5.0f;
  // The countdown still has the last case's 3.25 s on it, so it does not block this start.
  camera_UpdateAll();
  EXPECT_EQ(g_camShotStart[0], g_raceTime);
}

TEST_F(CarCamera, CyclingInGhostRacesSkipsEmptySlotsAndWraps)
{
  g_gameType = 2;
  g_cars[3].inUse = g_cars[5].inUse = 1;
  // Cycling takes two buttons on port 1: bit 2 held while bit 4 is pressed. From car 0 the next
  // slot in use is 3, then 5, and after 5 the search wraps to 0.
  g_portHeld[1] = 2;
  const int expected[] = {3, 5, 0, 3};
  int previous = 0;
  for (int slot : expected)
  {
    g_portPressed[1] = 4;
    camera_UpdateAll();
    EXPECT_EQ(C().carSlot, slot);
    EXPECT_EQ(R(slot).flow.view, 0);
    EXPECT_EQ(R(previous).flow.view, -1) << "the car left behind has no view";
    previous = slot;
  }
  g_portHeld[1] = 0;
  camera_UpdateAll();
  EXPECT_EQ(C().carSlot, 3) << "the press alone does not cycle";
  // A racer without a view is left alone by the per-view step.
  R(5).cameraMode = CAMERA_IN_CAR;
  // Car 5 lost its view when the camera moved on, so its view index is -1 and must not be used to
  // index the camera arrays. Returning unharmed is the whole check.
  camera_UpdateView(&R(5));
  g_portHeld[1] = g_portPressed[1] = 0;
}

TEST_F(CarCamera, ResetsPickTheFirstViewOfTheMaskAndPublishFlipsOnlyTheViewsShown)
{
  // The lowest set bit picks the view: 6 is bits 1 and 2, so view 1; 12 is bits 2 and 3, so view
  // 2. An empty mask falls through to the last view, 3.
  const std::pair<int16_t, int> resets[] = {{0, 3}, {6, 1}, {1, 0}, {4, 2}, {12, 2}, {8, 3}};
  for (auto [mask, view] : resets)
  {
    for (Camera& c : g_cameras)
    {
      // 9 and 1.0 mark a camera as untouched. The one that is reset gets its own number as car
      // slot and a jolt of zero.
      c.carSlot = 9;
      c.roadJolt = 1.0f;
    }
    camera_ResetOne(mask);
    for (int v = 0; v < CAMERA_VIEWS; ++v)
    {
      EXPECT_EQ(C(v).carSlot, v == view ? view : 9) << "mask " << mask;
      EXPECT_EQ(C(v).roadJolt, v == view ? 0.0f : 1.0f);
    }
  }
  const Matrix33 m{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
  C(0).orientation = C(1).orientation = m;
  C(0).position = {1, 2, 3};
  C(1).renderOrientation = LEVEL;
  camera_Publish();
  // An entry changes sign when exactly one of its row and column is 0, which mirrors the x axis on
  // both sides. The result is still a rotation if the input was one. The nine different inputs
  // show up any swapped entry.
  const Matrix33 flipped{{1, -2, -3, -4, 5, 6, -7, 8, 9}};
  for (int i = 0; i < 9; ++i)
  {
    EXPECT_EQ(C(0).renderOrientation.m[i], flipped.m[i]) << i;
    EXPECT_EQ(C(1).renderOrientation.m[i], LEVEL.m[i]) << "one view: camera 1 untouched";
  }
  EXPECT_VEC_NEAR(C(0).renderPosition, (Vec3{1, 2, 3}), 0.0f);
}

TEST_F(CarCamera, TheBodyScaleStretchesTheFollowedCarOnly)
{
  inst_ResetTables();
  R(0).bodyInstance = inst_Add(0, inst_AllocTransform(), -1, 0);
  R(1).bodyInstance = inst_Add(0, inst_AllocTransform(), -1, 0);
  g_cars[1].inUse = 1;
  g_cars[1].driverKind = CAR_DRIVER_COMPUTER;
  // A roll with 0.6 and 0.8 as its cosine and sine, so that a stretch along the world's y and one
  // along the car's own up axis give different results.
  const Matrix33 tilted = Rows({0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1});
  R(0).displayOrientation = R(1).displayOrientation = tilted;
  R(1).position = {5, 6, 7};
  g_carBodyScaleSwitch = 2;
  camera_UpdateAll();
  const Transform* human = inst_GetTransform(static_cast<int16_t>(R(0).bodyInstance));
  const Transform* computer = inst_GetTransform(static_cast<int16_t>(R(1).bodyInstance));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
    {
      // Column 1 is the world y part of each axis: the side row {0.6, 0.8, 0} becomes {0.6, 0.96,
      // 0}. The computer's car is placed too but keeps its size.
      EXPECT_FLOAT_EQ(human->orientation.at(i, j), tilted.at(i, j) * (j == 1 ? 1.2f : 1.0f));
      EXPECT_EQ(computer->orientation.at(i, j), tilted.at(i, j));
    }
  EXPECT_VEC_NEAR(human->position, FOCUS, 0.0f);
  EXPECT_VEC_NEAR(computer->position, (Vec3{5, 6.25f, 7}), 0.0f);
}

// ---- the chase family -------------------------------------------------------------------------

TEST_F(CarCamera, TheChaseAtRestSitsBehindAndAboveTheCar)
{
  struct Case
  {
    bool attract;
    int8_t mode;
    float behind, up;
  } cases[] = {{false, 2, 16, 7}, {false, 3, 10, 5}, {true, 2, 20, 11}, {true, 3, 14, 9}};
  // Heights are the chase height plus 4 ft: 3 + 4 = 7 for the far racing chase. The near chase
  // sits 6 ft closer and 2 ft lower, so 16 and 7 become 10 and 5.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << (c.attract ? " attract" : ""));
    g_gameMode = c.attract ? MODE_RACING | MODE_ATTRACT : MODE_RACING;
    camera_RaceInit();
    // Set after camera_RaceInit, which picks an opening mode of its own. The loop then calls the
    // per-view step alone, so the director cannot cut to another attract shot while the chase
    // settles.
    R().cameraMode = c.mode;
    for (int f = 0; f < 60; ++f)
      camera_UpdateView(&R());
    EXPECT_VEC_NEAR(C().position, (Vec3{FOCUS.x, FOCUS.y + c.up, FOCUS.z - c.behind}), 1e-3f);
    // Looking along the car's heading, its line of sight 4 ft over the focus.
    EXPECT_NEAR(C().orientation.at(0, 0), 1.0f, 1e-5f);
    // The far chase drops 3 ft over 16, which gives about 0.98. The steepest case, 5 ft over 14 in
    // attract, gives about 0.94.
    EXPECT_GT(C().orientation.at(2, 2), 0.9f);
  }
}

TEST_F(CarCamera, AtSpeedTheChaseStretchesAndLags)
{
  // |eye - focus - 4 up| is the stretched length; the lag mixes last frame's direction in.
  struct Case
  {
    int gameType;
    bool snap;
    float speed, stretch, lag;
  } cases[] = {{0, false, 0, 1.0f, 0.8f},
               {0, false, 70, 1.175f, 0.5f},
               {0, false, 100, 1.25f, 0.8f - 0.6f * 100 / 140},
               {0, false, 150, 1.25f, 0.2f},
               {6, false, 150, 1.25f, 0.0f},
               {0, true, 150, 1.25f, 0.0f}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " game type " << c.gameType);
    g_gameType = c.gameType;
    g_camSnap[0] = c.snap;
    // Last frame's direction is at right angles to the new one, {0, 0, -1}, so the x part of the
    // result shows the old one's share. A lag of 0.5 gives {0.5, 0, -0.5}, normalised to about
    // {0.707, 0, -0.707}.
    g_camSmoothDir[0] = {1, 0, 0};
    R().velocity = R().bodyVelocity = {0, 0, c.speed};
    camera_ModeChase(&R(), &FOCUS);
    const Vec3 dir{c.lag, 0, -(1 - c.lag)};
    const float k = 1.0f / Length(dir);
    EXPECT_VEC_NEAR(g_camSmoothDir[0], (Vec3{dir.x * k, 0, dir.z * k}), 1e-5f);
    const Vec3 arm = Minus(C().workPosition, {FOCUS.x, FOCUS.y + 4, FOCUS.z});
    // The square root of 265 is the arm for 16 back and 3 up, about 16.28 ft; at speed 70 it is
    // stretched to about 19.13.
    EXPECT_NEAR(Length(arm), std::sqrt(265.0f) * c.stretch, 1e-3f);
  }
}

TEST_F(CarCamera, ACarRollingBackwardsKeepsTheChaseBehindItsTailOnlyOnTheGround)
{
  struct Case
  {
    int8_t grounded;
    bool behindTail;
  } cases[] = {{4, true}, {3, true}, {2, false}};
  for (const Case& c : cases)
  {
    // The blend and the snap are set again for each case, since the update before may have moved
    // them. Three wheels still count as on the ground; with two the camera goes behind the
    // direction of travel, which is in front of the nose.
    g_camGroundedWheels[0] = c.grounded;
    g_camDirBlend[0] = 0.0f;
    g_camSnap[0] = 1;
    R().velocity = R().bodyVelocity = {0, 0, -40};
    camera_UpdateView(&R());
    EXPECT_EQ(C().position.z < FOCUS.z - 10.0f, c.behindTail) << int(c.grounded) << " wheels";
    EXPECT_EQ(C().position.z > FOCUS.z + 10.0f, !c.behindTail);
  }
}

TEST_F(CarCamera, OppositeDirectionsBlendedHalfFallBackToTheHeading)
{
  g_frameSeconds = 0.0f; // the blends stay where they are
  // Half of the heading and half of the opposite travel add up to a zero vector, which has no
  // direction and would turn into NaN when normalised. The finite check guards against that.
  g_camDirBlend[0] = 0.5f;
  g_camGroundedWheels[0] = 0;
  R().velocity = R().bodyVelocity = {0, 0, -40}; // in the air: travel is forward
  camera_UpdateView(&R());
  EXPECT_LT(C().position.z, FOCUS.z - 10.0f);
  EXPECT_TRUE(std::isfinite(C().orientation.at(2, 2)));
}

TEST_F(CarCamera, TheLookAtWeightFollowsTheFramesOfTheStep)
{
  // The weights fit 1.8 / (frames + 1) with a ceiling of 0.6: 3 frames give 0.45 and 5 give 0.3,
  // while 1 frame would give 0.9 and is held at 0.6. A longer step keeps less of the old place.
  const std::pair<int, float> cases[] = {{1, 0.6f}, {2, 0.6f}, {3, 0.45f}, {4, 0.36f}, {5, 0.3f}};
  const Vec3 offset{0, 0, -10};
  for (auto [frames, f] : cases)
  {
    g_clockFrames = frames;
    g_camSmoothWeight[0] = 1.0f;
    C().workPosition = {0, 0, 0};
    camera_LookAt(&R(), &FOCUS, nullptr, &offset);
    EXPECT_FLOAT_EQ(g_camSmoothFactor[0], f) << frames << " frames";
    // The factor is the share of the old position that is kept. That position was the origin, so
    // at 0.6 x becomes 100 * 0.4 = 40 and z becomes 190 * 0.4 = 76.
    EXPECT_VEC_NEAR(C().workPosition,
                    (Vec3{FOCUS.x * (1 - f), FOCUS.y * (1 - f), (FOCUS.z - 10) * (1 - f)}), 1e-3f);
  }
  g_cars[0].respawnSequence = 0;
  camera_LookAt(&R(), &FOCUS, nullptr, &offset);
  EXPECT_EQ(g_camSmoothFactor[0], 0.0f) << "no smoothing while the car is put back";
}

TEST_F(CarCamera, TheChaseOffsetAtRestAndForTheRearAndFixedChases)
{
  struct Case
  {
    int8_t mode;
    float d, h;
    Vec3 out;
  } cases[] = {
      {CAMERA_CHASE_FAR, 16, 3, {-16, 3, 0}},    // behind an east-bound car
      {CAMERA_REAR_CHASE, -16, 3, {16, 3, 0}},   // negative d: in front
      {CAMERA_FIXED_CHASE, 16, -3, {0, 3, -16}}, // world axes, height made positive
  };
  // Turned away from the world axes so that the modes differ: the first two follow the car along
  // x, while the fixed chase stays on -z whatever the heading.
  R().orientation = EAST;
  for (const Case& c : cases)
  {
    R().cameraMode = c.mode;
    Vec3 out;
    camera_ChaseOffset(&R(), &out, c.d, c.h);
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    EXPECT_VEC_NEAR(out, c.out, 1e-5f);
  }
  // From speed 100 on: d back along the travel, raised by the angle of h / d.
  R().cameraMode = CAMERA_CHASE_FAR;
  R().velocity = {150, 0, 0};
  Vec3 out;
  camera_ChaseOffset(&R(), &out, 16, 3);
  EXPECT_VEC_NEAR(out, (Vec3{-16, 3, 0}), 1e-4f);
  EXPECT_EQ(g_camSmoothWeight[0], 0.0f);
}

TEST_F(CarCamera, TheWreckCameraClosesInOnItsTarget)
{
  C().workPosition = FOCUS;
  camera_ModeWreck(&R(), &FOCUS, &R().displayOrientation);
  // Here the factor is the share of the way covered, the reverse of the look-at factor. The target
  // is 16 ft up and 30 ft behind, so one step from the focus moves 2.08 ft up and 3.9 ft back.
  EXPECT_EQ(g_camSmoothFactor[0], 0.13f);
  EXPECT_VEC_NEAR(C().workPosition, (Vec3{FOCUS.x, FOCUS.y + 0.13f * 16, FOCUS.z - 0.13f * 30}),
                  1e-3f);
}

// ---- the views from the car, the orbit and the shots ----------------------------------------

TEST_F(CarCamera, TheBumperViewSitsOverTheFrontAxle)
{
  struct Case
  {
    float travel, up;
    bool back;
  } cases[] = {{0.2f, 1.2f, false}, {0.3f, 1.2f, false}, {0.5f, 1.4f, false}, {0.0f, 1.2f, true}};
  R().orientation = EAST;
  R().cameraMode = CAMERA_BUMPER;
  for (const Case& c : cases)
  {
    // Heights fit 0.9 plus the travel with a floor of 1.2: 0.5 gives 1.4, while 0.3 and below give
    // 1.2. Both front wheels get the same travel, so how two different ones combine is not
    // covered.
    g_cars[0].displayTravel[0] = g_cars[0].displayTravel[1] = c.travel;
    g_playerControls[0].held = c.back ? LOOK_BACK : 0;
    camera_UpdateView(&R());
    // Looking back leaves the eye where it is, 4 ft ahead of the focus; only the view direction
    // turns round.
    EXPECT_VEC_NEAR(C().position, (Vec3{FOCUS.x + 4, FOCUS.y + c.up, FOCUS.z}), 1e-5f);
    EXPECT_EQ(C().orientation.at(2, 0), c.back ? -1.0f : 1.0f) << "looking along the heading";
  }
  g_playerControls[0].held = 0;
}

TEST_F(CarCamera, TheInCarShakeDecaysAndTakesTheForcePeaks)
{
  R().cameraMode = CAMERA_IN_CAR;
  g_camShake[0] = {1, 1, 1};
  camera_UpdateView(&R());
  // With no forces and no jolt this is pure decay. The vertical shake dies away faster, keeping
  // 0.35 a step against 0.85 for the other two.
  EXPECT_VEC_NEAR(g_camShake[0], (Vec3{0.85f, 0.35f, 0.85f}), 1e-6f);
  C().roadJolt = 0.1f;
  g_camShake[0] = {};
  CarState& car = g_cars[0];
  car.externalForceMax = {250000, 7, 0};
  car.externalForceMin = {-50000, -7, 0};
  car.cornerForceMax = {0, 0, 40000};
  car.cornerForceMin = {0, 0, -300000};
  camera_UpdateView(&R());
  // 0.14999998f is 1 - 0.85 in single precision, the share given to the new force. The 50000 fits
  // peaks held to 100000 either way and then added: 100000 - 50000 along x, and 40000 - 100000 =
  // -60000 along z.
  EXPECT_FLOAT_EQ(g_camShake[0].x, 0.14999998f * 0.00002f * 50000);
  EXPECT_FLOAT_EQ(g_camShake[0].z, 0.14999998f * 0.00002f * -60000);
  EXPECT_FLOAT_EQ(g_camShake[0].y, -0.1f);
  // The peaks are used up once read, so one hit does not feed the shake again on the next frame.
  EXPECT_EQ(car.externalForceMax.x, 0.0f);
  EXPECT_EQ(car.cornerForceMin.z, 0.0f);
  EXPECT_EQ(car.externalForceMax.y, 7.0f) << "the vertical peaks are neither read nor cleared";
}

TEST_F(CarCamera, UpsideDownTheInCarEyeKeepsThirtyPerCentOfItsDrop)
{
  R().cameraMode = CAMERA_IN_CAR;
  R().displayOrientation = Rows({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
  camera_UpdateView(&R());
  // The eye is 0.55 ft to the side and 3.2 ft up in the car's own axes. Rolled over, both change
  // sign, but the drop is cut to 0.3 * 3.2 = 0.96 ft; the sideways part stays whole.
  EXPECT_VEC_NEAR(C().position, (Vec3{FOCUS.x + 0.55f, FOCUS.y - 0.3f * 3.2f, FOCUS.z}), 1e-4f);
  R().displayOrientation = LEVEL;
  camera_UpdateView(&R());
  EXPECT_VEC_NEAR(C().position, (Vec3{FOCUS.x - 0.55f, FOCUS.y + 3.2f, FOCUS.z}), 1e-4f);
}

TEST_F(CarCamera, TheOrbitTurnsOnRaceTimeAndFreezesTenSecondsAfterTheFinish)
{
  R().cameraMode = CAMERA_FINISH_ORBIT;
  const auto eye = [](float angle) {
    return Vec3{FOCUS.x + 15 * std::cos(angle), FOCUS.y + 10, FOCUS.z + 15 * std::sin(angle)};
  };
  g_finishOrbitState[0] = 1;
  g_finishOrbitTime[0] = 2.0f;
  g_raceTime = 7.5f; // 1500 of 6000 ms: a quarter turn
  camera_UpdateView(&R());
  EXPECT_VEC_NEAR(C().position, eye(6.283185f * 0.25f), 1e-3f);
  g_raceTime = 12.5f; // 10.5 s after the finish: it stops
  camera_UpdateView(&R());
  EXPECT_EQ(g_finishOrbitState[0], 2);
  // The stored finish time is overwritten with the moment of stopping, and the angle comes from it
  // from then on: 12500 ms is two turns of 6000 and 500 over. At 40 s a running orbit would stand
  // elsewhere.
  EXPECT_EQ(g_finishOrbitTime[0], 12.5f);
  const Vec3 frozen = C().position;
  EXPECT_VEC_NEAR(frozen, eye(6.283185f * 500 / 6000), 1e-3f);
  g_raceTime = 40.0f;
  camera_UpdateView(&R());
  EXPECT_VEC_NEAR(C().position, frozen, 0.0f);
  // Race times past the millisecond range saturate instead of wrapping.
  g_finishOrbitState[0] = 0;
  for (float t : {1e12f, -5.0f, NAN})
  {
    g_raceTime = t;
    camera_UpdateView(&R());
    EXPECT_TRUE(std::isfinite(C().position.x)) << t;
  }
}

TEST_F(CarCamera, TracksideShotsLookAheadBySpeedAndPickTheFirstSpotInReach)
{
  Line({0, 20, 0}, 10);
  R().flow.view = 0;
  struct Case
  {
    int16_t speedometer;
    float x;
  } cases[] = {{0, 50}, {63, 50}, {64, 60}, {640, 150}};
  for (const Case& c : cases)
  {
    R().speedometer = c.speedometer;
    camera_PlaceTrackside(&R());
    EXPECT_EQ(g_camTracksideSpot[0].x, c.x) << "speedometer " << c.speedometer;
    EXPECT_GE(g_camTracksideSpot[0].y, 20 + 7.0f) << "the fallback over the line point";
    EXPECT_LT(g_camTracksideSpot[0].y, 20 + 12.0f);
    EXPECT_EQ(g_camTracksideZoom[0], 0);
  }
  // On track 0 a line near its first spot takes that zoom spot.
  g_trackIndex = 0;
  // Five points ahead is x = 1405, about 87 ft from the spot expected below, which is near enough
  // for it to be taken.
  Line({1400, 560, 1900}, 1);
  R().speedometer = 0;
  camera_PlaceTrackside(&R());
  EXPECT_VEC_NEAR(g_camTracksideSpot[0], (Vec3{1490, 560, 1920}), 0.0f);
  EXPECT_EQ(g_camTracksideZoom[0], 1);
  // Far from every spot of track 0: the fallback.
  Line({-9000, 0, -9000}, 1);
  camera_PlaceTrackside(&R());
  EXPECT_EQ(g_camTracksideSpot[0].x, -8995.0f);
  EXPECT_EQ(g_camTracksideZoom[0], 0);
}

TEST_F(CarCamera, AZoomSpotPullsInWhileAPlainSpotStays)
{
  const Vec3 spot{FOCUS.x + 30, FOCUS.y, FOCUS.z + 40}; // 50 ft off
  R().cameraMode = CAMERA_TRACKSIDE;
  for (int16_t zoom : {1, 0})
  {
    camera_ModeTrackside(zoom, &R(), &spot, nullptr);
    camera_UpdateView(&R());
    // The zoom camera stays on the line from the car to the spot but moves in to 20 ft, so the
    // offsets of 30 and 40 shrink to 12 and 16.
    const float k = zoom ? 20.0f / 50.0f : 1.0f;
    EXPECT_VEC_NEAR(C().position, (Vec3{FOCUS.x + 30 * k, FOCUS.y, FOCUS.z + 40 * k}), 1e-3f);
  }
  // 400 ft off, a zoom spot stands 75 ft from the car.
  const Vec3 far{FOCUS.x + 240, FOCUS.y, FOCUS.z + 320};
  camera_ModeTrackside(1, &R(), &far, nullptr);
  camera_UpdateView(&R());
  EXPECT_NEAR(Length(Minus(C().position, FOCUS)), 75.0f, 1e-2f);
}

TEST_F(CarCamera, TheFlyInSweepsBehindSettlesAndHandsOverToTheStoredView)
{
  struct Case
  {
    uint32_t profile;
    uint8_t stored;
    int8_t mode;
  } cases[] = {{1, 0, 0}, {1, 3, 3}, {1, 1, 1}, {0, 0, 2}, {1, 200, 2}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "profile " << c.profile << " view " << int(c.stored));
    g_playerControls[0].profile = c.profile;
    profile_SetCameraView(1, c.stored);
    camera_RaceInit();
    EXPECT_EQ(R().cameraMode, CAMERA_START_FLY_IN);
    EXPECT_VEC_NEAR(C().workPosition, (Vec3{P.x + 20, P.y + 5, P.z + 80}), 1e-4f);
    g_camShake[0] = {1, 1, 1};
    int frames = 0;
    // The frame limit ends the loop if the stage does not advance, so a fault fails the count
    // check instead of hanging the run.
    while (g_camIntroStage[0] == 0 && frames < 1000)
    {
      camera_UpdateView(&R());
      frames++;
    }
    EXPECT_NEAR(frames, 84, 1) << "1.4 s";
    // Stage 0 ends 40 ft behind and 5 + 4 ft up.
    EXPECT_VEC_NEAR(C().position, (Vec3{P.x, P.y + 9, P.z - 40}), 2.0f);
    frames = 0;
    while (g_camIntroStage[0] == 1 && frames < 1000)
    {
      camera_UpdateView(&R());
      frames++;
    }
    EXPECT_NEAR(frames, 60, 1) << "1.0 s";
    // Stage 1 ends at the far chase's resting place, 16 ft behind and 7 ft up, whichever view is
    // stored. The stored view is taken on one further update.
    EXPECT_VEC_NEAR(C().position, (Vec3{FOCUS.x, FOCUS.y + 3 + 4, FOCUS.z - 16}), 1.0f);
    camera_UpdateView(&R());
    EXPECT_EQ(R().cameraMode, c.mode);
    EXPECT_EQ(R().savedCameraMode, c.mode);
    EXPECT_EQ(g_camShake[0].x == 0.0f, c.mode == CAMERA_IN_CAR);
  }
}

TEST_F(CarCamera, ThePathCameraSkipsZeroLengthSegments)
{
  // Nodes 0 and 1 coincide, so the first segment has no length to divide by when the camera is
  // placed along it.
  s_line[0] = {0, 0, 0, 60, 0};
  s_line[1] = {0, 0, 0, 60, 0};
  s_line[2] = {10, 0, 0, 60, 0};
  s_line[3] = {20, 0, 0, 60, 0};
  g_routeLines[0] = {4, s_line};
  R().position = {0, 0, -30};
  const Vec3 start{0, 0, 0};
  camera_ModePath(0, &R(), &start, nullptr);
  R().cameraMode = CAMERA_PATH_FOLLOW;
  // That is 100 ft a second for a standing car. The empty segment uses up none of the 5 ft, so the
  // camera ends halfway along the 10 ft segment after node 1, 10 ft above the line.
  g_raceTime += 0.05f; // 5 ft at speedometer 0
  camera_UpdateView(&R());
  EXPECT_EQ(g_camPathNode[0], 1) << "the zero-length segment is passed";
  EXPECT_VEC_NEAR(C().position, (Vec3{5, 10, 0}), 1e-3f);
  // Travelled ahead of the clock: a zero-length segment keeps its node's point.
  g_camPathNode[0] = 0;
  // 100 ft is more than the clock has made due, so the camera does not step on to the next node
  // and has to be placed on the empty segment itself.
  g_camPathTravelled[0] = 100.0f;
  camera_UpdateView(&R());
  EXPECT_VEC_NEAR(C().position, (Vec3{0, 10, 0}), 1e-3f);
}
} // namespace
