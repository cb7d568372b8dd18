// clock_test.cpp -- the frame clock, the depth state, the rectangle fill, the triangle budget,
// the 2D point tests, the circle drawer, fog records and scale, the clip window and the moving
// sum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/view.h"

namespace
{
// Main memory for the frame-buffer lock's staging buffer and a frame packet for what it draws.
class Environment : public ::testing::Environment
{
public:
  void SetUp() override { truck_support::InitFrame(); }
};
// The initialiser runs before main, so the environment is registered before gtest starts and its
// SetUp comes ahead of the first test; gtest owns and deletes the object.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Taking the log also empties it, so a bare Log() throws away what earlier calls wrote and the
// next one returns only the calls made in between.
std::string Log()
{
  return truck_support::TakeDebugLog();
}

TEST(TruckClock, FramesAdvancePauseAndConvertPast2To31)
{
  gameloop_ResetFrameTiming();
  EXPECT_EQ(gameloop_Clock.frameCounter, 1u);
  gameloop_AdvanceFrame(1, 2);
  EXPECT_EQ(gameloop_Clock.frameCounter, 2u);
  EXPECT_FLOAT_EQ(gameloop_Clock.frameDelta, 1.0f);
  gameloop_Paused = 1;
  // The count is read first and compared as a difference, since frames paused earlier in the
  // program may already be in it.
  const uint32_t paused = gameloop_PausedFrames;
  gameloop_AdvanceFrame(1, 0);
  gameloop_Paused = 0;
  EXPECT_EQ(gameloop_Clock.frameCounter, 2u) << "a paused frame changes nothing";
  EXPECT_EQ(gameloop_PausedFrames, paused + 1);
  // 0x7FFFFFFF + 3 is 0x80000002, which a signed conversion would turn negative. Floats this large
  // lie 256 apart, so the check settles sign and magnitude, not the last digits.
  gameloop_ResetFrameCounter(0x7FFFFFFFu);
  gameloop_AdvanceFrame(3, 0);
  EXPECT_FLOAT_EQ(gameloop_Clock.frameCounterF, 2147483650.0f) << "unsigned conversion";
  gameloop_SetTickRate(2);
  EXPECT_FLOAT_EQ(gameloop_Clock.frameSeconds, 2 * 0.016666668f);
  EXPECT_EQ(gameloop_Clock.framesPerSecondInt, 29u) << "1 / 0.033333336 truncated";
  gameloop_ResetFrameTiming();
}

TEST(TruckClock, DepthModeAndBiasIssueOnlyWhatChanges)
{
  gfx_Init();
  Log();
  // The rows form one walk: each starts from the mode the row before left, and `returned` is that
  // earlier mode, so reordering them breaks the expectations. The first row relies on gfx_Init
  // leaving mode 1.
  struct Case
  {
    int mode, returned;
    const char* calls;
  } cases[] = {
      {1, 1, ""},
      {2, 1, "grDepthMask\n"},
      {3, 2, "grDepthBufferFunction\ngrDepthMask\n"},
      {0, 3, "grDepthMask\n"},
      {1, 0, "grDepthBufferFunction\ngrDepthMask\n"},
      {5, 1, ""},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(gfx_SetDepthMode(c.mode), c.returned) << c.mode;
    EXPECT_EQ(Log(), c.calls) << "to mode " << c.mode;
  }
  EXPECT_EQ(gfx_GetDepthMode(), 5) << "a mode above 3 is stored";
  // The setter returns the bias held before and stores the new one negated: 3 is read back as -3,
  // which the second identical call then returns.
  EXPECT_EQ(gfx_SetDepthBias(3), 0);
  EXPECT_EQ(gfx_GetDepthBias(), -3);
  EXPECT_EQ(Log(), "grDepthBiasLevel\n");
  EXPECT_EQ(gfx_SetDepthBias(3), -3);
  EXPECT_EQ(Log(), "") << "the same bias twice issues nothing";
  // The sum comes back in the caller's sign, 3 + 2 = 5, not negated as the getter gives it.
  EXPECT_EQ(gfx_AddDepthBias(2), 5);
  // The state is global, so mode 5 and the bias would otherwise reach the tests that follow.
  gfx_Init();
}

TEST(TruckClock, FillRectChecksItsCornersAndTheBudgetRefusesArea)
{
  gfx_Init();
  gfx_SetProjection(16384, 100000.0f);
  GrVertex v{};
  v.oow = 1.0f;
  // Each row after the first spoils one field: x gives 1, y gives 2, an oow too small gives 5 and
  // too large 6, and a position 501 units outside the screen on either axis gives 7.
  const struct
  {
    float x, y, oow;
    int code;
  } codes[] = {{0.5f, 0.5f, 1.0f, 0},     {0.03f, 0, 1.0f, 1}, {0, 0.03f, 1.0f, 2},
               {0, 0, 1e-6f, 5},          {0, 0, 1.5f, 6},     {-501.0f, 0, 1.0f, 7},
               {0, 448 + 501.0f, 1.0f, 7}};
  for (const auto& c : codes)
  {
    v.x = c.x, v.y = c.y, v.oow = c.oow;
    EXPECT_EQ(gfx_CheckVertex(&v), c.code) << c.x << ", " << c.y;
  }
  // No texture is bound: the fill's triangles reach grDrawTriangle and draw nothing here, so the
  // corners are read back from the fill vertices.
  gfx_FillRect(-501, 10, 0, 10);
  // Corners are moved half a pixel: -501 + 0.5 = -500.5, and likewise 639 becomes 639.5 in the
  // opposite corner, vertex 2.
  EXPECT_FLOAT_EQ(gfx_FillVertices[0].x, -500.5f);
  gfx_FillRect(0, 639, 0, 447);
  EXPECT_FLOAT_EQ(gfx_FillVertices[2].x, 639.5f);
  EXPECT_FLOAT_EQ(gfx_FillVertices[2].y, 447.5f);

  gfx_ResetTriangleArea();
  GrVertex a{}, b{}, c{};
  // With a left at the origin this is a right triangle of area 10 * 10 / 2 = 50, the figure
  // checked directly at the end.
  b.x = 10, c.y = 10;
  EXPECT_EQ(gfx_DrawTriangleBudgeted(&a, &b, &c), 0) << "budget 0 refuses any area";
  GrVertex d = a;
  EXPECT_EQ(gfx_DrawTriangleBudgeted(&a, &a, &d), 1) << "zero area passes";
  const float pa[2] = {0, 0}, pb[2] = {10, 0}, pc[2] = {0, 10};
  EXPECT_FLOAT_EQ(math_TriangleArea2D(pa, pb, pc), 50.0f);
}

TEST(TruckClock, PointTestsCountTheEdgeAsInside)
{
  const float tri[6] = {0, 0, 0, 10, 10, 0};
  EXPECT_EQ(gfx_PointInTriangle2D(tri, 2, 2), 1);
  EXPECT_EQ(gfx_PointInTriangle2D(tri, 0, 5), 1) << "on an edge";
  EXPECT_EQ(gfx_PointInTriangle2D(tri, 20, 20), 0);
  const float quad[8] = {0, 0, 0, 10, 10, 10, 10, 0};
  EXPECT_EQ(gfx_PointInQuad2D(quad, 5, 5), 1);
  EXPECT_EQ(gfx_PointInQuad2D(quad, 11, 5), 0);
  const float poly[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  // The right edge is at x = 10, so `near` is 0.5 past it and `far` 2 past it, on either side of
  // the margin of 1.
  const float in[2] = {5, 5}, near[2] = {10.5f, 5}, far[2] = {12, 5};
  EXPECT_EQ(gfx_PointInConvexPolygon(in, 4, poly, 0.0f), 1);
  EXPECT_EQ(gfx_PointInConvexPolygon(near, 4, poly, 1.0f), 1) << "within the margin";
  EXPECT_EQ(gfx_PointInConvexPolygon(far, 4, poly, 1.0f), 0);
}

TEST(TruckClock, CirclesClipToTheWindow)
{
  gfx_SetClipWindow(0, 639, 0, 447);
  Log();
  lfb_DrawCircle(-1, 100, 100, 0x7FFF);
  // Radius 5 about x = -10 spans -15 to -5, wholly left of the window.
  lfb_DrawCircle(5, -10, 100, 0x7FFF);
  EXPECT_EQ(Log(), "") << "a negative radius or a square outside the window locks nothing";
  lfb_DrawCircle(0, 100, 100, 0x7FFF);
  EXPECT_EQ(Log(), "grLfbLock\ngrLfbUnlock\n") << "radius 0: the centre alone";
}

TEST(TruckClock, FullScreenClipAndTheMovingSum)
{
  gfx_SetProjection(16384, 100000.0f);
  gfx_FullScreenClip();
  EXPECT_EQ(gfx_Clip.xMin, 0);
  EXPECT_EQ(gfx_Clip.xMax, 639);
  EXPECT_EQ(gfx_Clip.yMax, 447);
  float slots[3] = {};
  // The window holds three values in `slots`, which belongs to the caller and must outlive the
  // sum.
  MovingSum m{0, 3, 0, slots, 0.0f};
  std::vector<float> sums;
  // The fourth value pushes out the first: 2 - 1 + 1 = 2, where a plain running total would reach
  // 3.
  for (float v : {1.0f, 0.0f, 1.0f, 1.0f})
  {
    movingsum_Add(&m, v);
    sums.push_back(m.sum);
    if (sums.size() == 3)
    {
      EXPECT_EQ(m.full, 1u) << "full after the third value";
    }
  }
  EXPECT_EQ(sums, (std::vector<float>{1, 1, 2, 2}));
}

TEST(TruckFog, EnableBlendScaleAndClampedTables)
{
  fog_Init();
  Log();
  // The return value is the state before the call, hence 0 and then 1.
  EXPECT_EQ(fog_Enable(1), 0);
  EXPECT_EQ(Log(), "grFogMode\n");
  EXPECT_EQ(fog_Enable(1), 1);
  EXPECT_EQ(Log(), "") << "no mode call the second time";
  fog_Enable(0);
  FogSettings a{0.5f, 0.5f, 0.5f, {}}, b = a;
  for (uint8_t& t : a.table)
    t = 255;
  // The tables now differ: entry 0 is 255 against 200, the others 255 against 0.
  b.table[0] = 200;
  fog_SetScale(0.5f);
  // 255 * 0.5 = 127.5, truncated to 127.
  fog_Blend(&a, &a, 1, 0.5f);
  EXPECT_EQ(fog_Current().table[0], 127) << "identical records: the first, scaled";
  EXPECT_EQ(fog_Current().red, 0.5f);
  fog_SetScale(2.0f);
  // Entry 0 blends to 227.5 and doubles to 455, which would wrap to 199 in a byte. Entry 1 blends
  // to 127.5 and doubles to exactly 255; cutting the half off before scaling would give 254.
  fog_Blend(&a, &b, 1, 0.5f);
  EXPECT_EQ(fog_Current().table[0], 255) << "a scale above 1 on a blend clamps, not wraps";
  EXPECT_EQ(fog_Current().table[1], 255);
  fog_Blend(&a, &b, 1, 0.0f);
  EXPECT_EQ(fog_Current().table[0], 255) << "unblended records are not scaled up";
  fog_SetScale(1.0f);
  Log();
  fog_Blend(&a, &b, 0, 0.0f);
  EXPECT_EQ(Log(), "") << "unforced: nothing changed, nothing issued";
  fog_Init();
}
} // namespace
