// screensize_kesh_test.cpp -- the car racer's frame presentation: the draw buffer copied onto
// the display buffer shrunk by the screen-size inset behind black bands, enlarged and cut by a
// negative one, on the console's GS.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "car/portglue/screensize.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/base/settings.h"
#include "port/d2d_main.h"

namespace
{
namespace ee = console::ee;

enum Colour
{
  BLACK,
  RED,
  GREEN,
  BLUE,
};

// The colour of a surface's pixel, by its strongest component (black below a quarter).
Colour At(const D2dSurface* surface, int x, int y)
{
  static uint32_t* pixel = static_cast<uint32_t*>(ee::HeapAllocAligned(64, 64));
  ee::GsImageTransfer transfer;
  *pixel = 0;
  ee::GsSetDefStoreImage(&transfer, surface->base * 32, surface->bufferWidth, surface->format, x, y,
                         1, 1);
  sceGsExecStoreImage(&transfer, pixel);
  int r, g, b;
  if (surface->depth == 16)
  {
    r = static_cast<int>((*pixel & 0x1F) << 3);
    g = static_cast<int>((*pixel >> 5 & 0x1F) << 3);
    b = static_cast<int>((*pixel >> 10 & 0x1F) << 3);
  }
  else
  {
    r = static_cast<int>(*pixel & 0xFF);
    g = static_cast<int>(*pixel >> 8 & 0xFF);
    b = static_cast<int>(*pixel >> 16 & 0xFF);
  }
  if (r < 64 && g < 64 && b < 64)
    return BLACK;
  return r >= g && r >= b ? RED : g >= b ? GREEN : BLUE;
}

void Fill(const D2dSurface* surface, int x, int y, int w, int h, int r, int g, int b)
{
  const D2dDrawParams flat{r, g, b, 128, 0, 0, 0, 1};
  d2dDrawSprite(surface, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                static_cast<float>(h), nullptr, 0, 0, 0, 0, &flat);
}

class ScreenSizeKesh : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    ee::InitKernel();
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    d2dInitScreen(0);
    d2dInitBuffers16(32);
  }

  // The frame drawn: red over x < 160, green to the right of it and blue under y = 336, and
  // the display buffer blue, so that a pixel left alone shows.
  void SetUp() override
  {
    const D2dSurface* drawn = d2dGetDrawSurface();
    Fill(drawn, 0, 0, 160, 336, 255, 0, 0);
    Fill(drawn, 160, 0, 480, 336, 0, 255, 0);
    Fill(drawn, 0, 336, 640, 112, 0, 0, 255);
    Fill(d2dGetDisplaySurface(), 0, 0, 640, 448, 0, 0, 255);
  }
  void TearDown() override { screensize_SetInset(0); }
};

// Every case's pixels on the display after the present.
TEST_F(ScreenSizeKesh, TheInsetShrinksTheFrameBehindBands)
{
  struct Point
  {
    int x, y;
    Colour shown;
  };
  struct Case
  {
    int inset;
    std::vector<Point> points;
  };
  const Case cases[] = {
      // A plain copy.
      {0, {{0, 0, RED}, {159, 100, RED}, {160, 100, GREEN}, {639, 335, GREEN}, {0, 336, BLUE}}},
      // Bands of 20 left and right, 15 top and bottom; the picture scaled into 600 x 418.
      {20,
       {{19, 100, BLACK},
        {20, 100, RED},
        {620, 100, BLACK},
        {619, 100, GREEN},
        {300, 14, BLACK},
        {300, 15, GREEN},
        {300, 433, BLACK},
        {300, 432, BLUE},
        {0, 0, BLACK},
        {639, 447, BLACK},
        // the red edge moves to 20 + 160 x 600 / 640 = 170
        {168, 100, RED},
        {172, 100, GREEN}}},
      // An inset of 1 leaves no band at the top or the bottom.
      {1, {{0, 100, BLACK}, {1, 100, RED}, {639, 100, BLACK}, {300, 0, GREEN}, {300, 447, BLUE}}},
      // A negative inset enlarges the picture to 840 x 598 about the centre, cut to the display:
      // the red edge at 160 x 840 / 640 - 100 = 110, the blue one at 336 x 598 / 448 - 75 = 373.
      {-100,
       {{0, 0, RED},
        {108, 100, RED},
        {112, 100, GREEN},
        {639, 0, GREEN},
        {300, 371, GREEN},
        {300, 375, BLUE},
        {639, 447, BLUE}}},
  };
  for (const Case& c : cases)
  {
    SetUp();
    screensize_SetInset(c.inset);
    screensize_Present(0);
    for (const Point& p : c.points)
      EXPECT_EQ(At(d2dGetDisplaySurface(), p.x, p.y), p.shown)
          << "inset " << c.inset << " at " << p.x << "," << p.y;
    // The draw buffer is only read.
    EXPECT_EQ(At(d2dGetDrawSurface(), 0, 0), RED) << c.inset;
    EXPECT_EQ(At(d2dGetDrawSurface(), 639, 447), BLUE) << c.inset;
  }
}

// An inset that leaves no picture: the bands cover the screen and nothing is copied.
TEST_F(ScreenSizeKesh, AnInsetPastHalfTheWidthShowsOnlyBands)
{
  screensize_SetInset(400);
  screensize_Present(0);
  for (const auto& [x, y] : {std::pair{0, 0}, {320, 224}, {639, 447}})
    EXPECT_EQ(At(d2dGetDisplaySurface(), x, y), BLACK) << x << "," << y;
}

// The pause overlay's setting reaches the present through the old name.
TEST_F(ScreenSizeKesh, TheLevelIsTheInset)
{
  fade_SetLevel(20);
  EXPECT_EQ(screensize_Inset(), 20);
  screensize_Present(0);
  EXPECT_EQ(At(d2dGetDisplaySurface(), 19, 100), BLACK);
  EXPECT_EQ(At(d2dGetDisplaySurface(), 20, 100), RED);
}
} // namespace
