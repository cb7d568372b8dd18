// frame_test.cpp -- the packet buffers, the set-up packets word for word, frame pacing and the
// viewports and projections, over the headless GS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "car/core/gs.h"
#include "car/core/pkt.h"
#include "car/core/services.h"
#include "car/core/view.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "console/hw/gs_regs.h"
#include "port/ps2Helper.h"
#include "tests/car/core/frame_fixture.h"
#include "tests/support/car/car_fakes.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

class CarFrame : public ::testing::Test
{
protected:
  void SetUp() override { cartest::StartFrame(); }
};

// The set-up packets as the frame writes them: the clear, the full screen, and each view of
// the race layouts (the fog colour is the one the view set-up before copied).
TEST_F(CarFrame, SetupPacketsWordForWord)
{
  EXPECT_EQ(cartest::MatchText("frame_clear.txt", cartest::Dump(0, g_pktUsed)), "");
  struct Case
  {
    const char* golden;
    int views;
    bool pal;
  };
  for (const Case& c : {Case{"setup_1view.txt", 1, false}, Case{"setup_2views.txt", 2, false},
                        Case{"setup_3views.txt", 3, false}, Case{"setup_4views.txt", 4, false},
                        Case{"setup_pal.txt", 2, true}})
  {
    SCOPED_TRACE(c.golden);
    cartest::StartFrame(c.pal);
    g_numViews = static_cast<int16_t>(c.views);
    view_SetupRaceViews(c.views);
    const uint64_t from = g_pktUsed;
    gs_WriteFrameSetup();
    for (int v = 0; v < (c.views == 3 ? 4 : c.views); ++v)
    {
      g_vuFogColor = 0x102030u * static_cast<uint32_t>(v + 1);
      gs_WriteViewSetup(&g_viewports[v]);
    }
    EXPECT_EQ(cartest::MatchText(c.golden, cartest::Dump(from, g_pktUsed)), "");
  }
}

TEST_F(CarFrame, ScissorsFollowTheViewCount)
{
  struct Case
  {
    int views;
    uint64_t scissor; // of view 0
  };
  // Two race views of 480 still scissor the whole width; three or four their own.
  for (const Case& c : {Case{1, 0 | 639ull << 16 | 0ull << 32 | 447ull << 48},
                        Case{2, 0 | 639ull << 16 | 1ull << 32 | 224ull << 48},
                        Case{3, 0 | 319ull << 16 | 0ull << 32 | 223ull << 48}})
  {
    g_numViews = static_cast<int16_t>(c.views);
    view_SetupRaceViews(c.views);
    const uint64_t from = g_pktUsed;
    gs_WriteViewSetup(&g_viewports[0]);
    EXPECT_EQ(cartest::LastWrite(gs::GS_SCISSOR_1, from), static_cast<int64_t>(c.scissor))
        << c.views << " views";
    EXPECT_EQ(cartest::LastWrite(gs::GS_XYOFFSET_1, from),
              static_cast<int64_t>(((2048 - static_cast<int>(g_viewports[0].centreX)) * 16) |
                                   uint64_t((2048 - static_cast<int>(g_viewports[0].centreY)) * 16)
                                       << 32));
  }
}

TEST_F(CarFrame, ReservationsKeepTheEndTagsQuadword)
{
  // The last quadword is the end tag's: a request that would take it is refused whole.
  const uint64_t start = g_pktUsed;
  testing::internal::CaptureStdout();
  void* sink = pkt_Reserve(PKT_BUFFER_QWC - start);
  EXPECT_EQ(g_pktUsed, start) << "refused: nothing counted";
  EXPECT_FALSE(sink >= g_pktBase.get() && sink < g_pktBase.get() + PKT_BUFFER_BYTES);
  pkt_Reserve(PKT_BUFFER_QWC + 1 - start);
  pkt_Reserve(1);
  EXPECT_EQ(g_pktUsed, start) << "the rest of the frame is dropped";
  gs_WriteFrameSetup();
  EXPECT_EQ(g_pktUsed, start);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("pkt: "), out.rfind("pkt: ")) << "one warning a frame:\n" << out;
  pkt_Close();
  pkt_Kick();
  ee::DmaWait(ee::DMA_VIF1);

  // On a fresh frame the largest grant leaves exactly the end tag's quadword.
  gs_StartFrame();
  EXPECT_FALSE(pkt_FrameDropped());
  const uint64_t used = g_pktUsed;
  uint8_t* at = static_cast<uint8_t*>(pkt_Reserve(PKT_BUFFER_QWC - 1 - used));
  EXPECT_EQ(at, g_pktBase.get() + 16 * used);
  EXPECT_EQ(g_pktUsed, PKT_BUFFER_QWC - 1);
  pkt_Close();
  EXPECT_EQ(g_pktUsed, PKT_BUFFER_QWC);
  uint64_t end[2];
  std::memcpy(end, g_pktBase.get() + 16 * (PKT_BUFFER_QWC - 1), 16);
  EXPECT_EQ(end[0], PKT_TAG_END);
  pkt_Kick();
  ee::DmaWait(ee::DMA_VIF1);

  // A set-up packet larger than the room it asked for is dropped whole when it is closed, and
  // nothing is written past the end.
  gs_StartFrame();
  const uint64_t room = PKT_PACKET_ROOM_QWC + 14;
  const uint64_t opened = g_pktUsed;
  pkt_Reserve(PKT_BUFFER_QWC - 1 - room - g_pktUsed);
  for (uint64_t q = opened; q < PKT_BUFFER_QWC; ++q)
  {
    const uint64_t nop[2] = {0, 0}; // a cnt of 0 quadwords
    std::memcpy(g_pktBase.get() + 16 * q, nop, 16);
    g_pktBase.get()[16 * q + 3] = 0x10;
  }
  const uint64_t before = g_pktUsed;
  GsPacket big;
  big.Tag(room, 0);
  for (uint64_t q = 0; q < room; ++q)
    big.Quad(~uint64_t{0}, ~uint64_t{0});
  EXPECT_FALSE(big.Close());
  EXPECT_EQ(g_pktUsed, before);
  EXPECT_EQ(pkt_FrameContinued(), 0);
  std::memcpy(end, g_pktBase.get() + 16 * (PKT_BUFFER_QWC - 1), 16);
  EXPECT_EQ(end[0], PKT_TAG_CNT) << "the end tag's quadword is untouched";
  pkt_Close();
  pkt_Kick();
  ee::DmaWait(ee::DMA_VIF1);
}

// A frame larger than one buffer goes on in the other: the part built so far is closed and
// sent after the previous frame is shown, and the present then shows no frame of its own.
TEST_F(CarFrame, AFrameLargerThanABufferGoesOnInTheOther)
{
  struct Case
  {
    const char* what;
    uint64_t free; // quadwords left before the end tag's
    void (*write)();
    uint64_t usedAfter; // in the other buffer
  };
  const Case cases[] = {
      {"a reservation that cuts into the tail", PKT_TAIL_QWC + 16,
       []
       {
         auto* q = static_cast<uint8_t*>(pkt_Reserve(17));
         std::memset(q, 0, 16 * 17);
         for (int k = 0; k < 17; ++k)
           q[16 * k + 3] = 0x10;
       },
       17},
      {"a set-up packet short of its room", PKT_PACKET_ROOM_QWC - 1, gs_WriteFrameSetup, 15},
  };
  for (const Case& c : cases)
  {
    const uint64_t fill = PKT_BUFFER_QWC - 1 - c.free - g_pktUsed;
    const uint8_t* kept = static_cast<uint8_t*>(pkt_Reserve(fill));
    ASSERT_EQ(kept + 16 * fill, g_pktBase.get() + 16 * g_pktUsed) << c.what;
    std::memset(const_cast<uint8_t*>(kept), 0, 16 * fill); // cnt tags of 0 quadwords
    for (uint64_t q = 0; q < fill; ++q)
      const_cast<uint8_t*>(kept)[16 * q + 3] = 0x10;
    const int first = g_pktCurrent;
    const uint64_t firstEnd = g_pktUsed;
    const int32_t shown = g_displayCount;
    c.write();
    EXPECT_NE(g_pktCurrent, first) << c.what;
    EXPECT_EQ(g_pktState[first], PKT_SENT) << c.what;
    EXPECT_EQ(g_pktState[g_pktCurrent], PKT_FILLING) << c.what;
    EXPECT_EQ(g_pktUsed, c.usedAfter) << c.what;
    EXPECT_EQ(pkt_FrameContinued(), 1) << c.what;
    EXPECT_TRUE(pkt_FrameFlipped()) << c.what;
    EXPECT_EQ(g_displayCount, shown + 1) << c.what << ": the previous frame, shown first";
    uint64_t end[2];
    std::memcpy(end, g_pktBuffers[first].get() + 16 * firstEnd, 16);
    EXPECT_EQ(end[0], PKT_TAG_END) << c.what;
    EXPECT_FALSE(pkt_FrameDropped()) << c.what;
    cartest::SendFrame();
    EXPECT_EQ(g_displayCount, shown + 1) << c.what << ": one flip a frame";
    EXPECT_EQ(g_pktState[g_pktCurrent], PKT_SENT) << c.what;
    gs_StartFrame();
    EXPECT_EQ(pkt_FrameContinued(), 0);
    EXPECT_FALSE(pkt_FrameFlipped());
  }
}

TEST_F(CarFrame, BufferStatesCycleThroughOpenCloseAndKick)
{
  pkt_Close();
  pkt_Kick();
  ee::DmaWait(ee::DMA_VIF1);
  pkt_Kick();
  ASSERT_EQ(g_pktState[0], PKT_FREE);
  ASSERT_EQ(g_pktState[1], PKT_FREE);
  pkt_Open();
  EXPECT_EQ(g_pktCurrent, 0) << "the first free one";
  pkt_Close();
  pkt_Open();
  pkt_Close();
  EXPECT_EQ(g_pktState[0], PKT_CLOSED);
  EXPECT_EQ(g_pktState[1], PKT_CLOSED);
  // Both closed: the next frame takes buffer 0 and overwrites its unsent frame.
  pkt_Open();
  EXPECT_EQ(g_pktCurrent, 0);
  pkt_Close();

  // Two kicks: the first sends the first closed buffer, the second frees it.
  pkt_Kick();
  EXPECT_EQ(g_pktState[0], PKT_SENT);
  ee::DmaWait(ee::DMA_VIF1);
  pkt_Kick();
  EXPECT_EQ(g_pktState[0], PKT_FREE);
  EXPECT_EQ(g_pktState[1], PKT_SENT);
  ee::DmaWait(ee::DMA_VIF1);
  pkt_Kick();
  EXPECT_EQ(g_pktState[1], PKT_FREE);
  pkt_Kick(); // nothing closed: nothing happens
  EXPECT_EQ(g_pktState[0], PKT_FREE);
}

TEST_F(CarFrame, FramesArePacedToTheVerticalBlank)
{
  struct Case
  {
    int fps;
    int mode;
    uint64_t blanks;
  };
  for (const Case& c :
       {Case{60, 3, 1}, Case{30, 0, 2}, Case{40, 1, 2}, Case{45, 2, 2}, Case{50, 3, 1}})
  {
    gs_SetFrameRate(c.fps);
    EXPECT_EQ(gs_GetFrameRateMode(), c.mode) << c.fps;
    EXPECT_FLOAT_EQ(g_secondsPerTick, 1.0f / static_cast<float>(c.fps));
    EXPECT_EQ(g_ticksPerSecond, c.fps);
  }
  for (const Case& c : {Case{60, 3, 1}, Case{30, 0, 2}})
  {
    gs_SetFrameRate(c.fps);
    const int32_t shown = g_displayCount, frames = g_frameCounter;
    gs_FlipFrame();
    const uint64_t target = g_vblankTarget;
    gs_FlipFrame(); // the second flip of the blank waits for its target
    EXPECT_GE(g_vblankCount, target) << c.fps;
    EXPECT_GE(g_vblankTarget, target + c.blanks);
    EXPECT_EQ(g_displayCount, shown + 2);
    EXPECT_EQ(g_frameCounter, frames + 2);
  }
}

TEST_F(CarFrame, APresentedFrameReachesTheDisplay)
{
  // The clear draws the draw buffer black over whatever lay there.
  ee::GsDevice().Memory().Bytes()[static_cast<size_t>(g_gsDrawEnv.page1) * 8192 + 4 * 700] = 0xFF;
  car_fakes::Reset();
  cartest::PresentFrame();
  uint32_t w, h;
  const auto pixels = cartest::DrawBuffer(&w, &h);
  EXPECT_EQ(pixels[700], 0xFF000000u);
  EXPECT_EQ(car_fakes::Count("pause_DrawOverlay"), 1u);
  EXPECT_EQ(car_fakes::Count("cam_DebugPrint"), 1u);
}

TEST(CarDrawEnv, BuffersFollowTheScreen)
{
  cartest::StartFrame();
  EXPECT_EQ(g_gsDrawEnv.bufferWidth, 10);
  EXPECT_EQ(g_gsDrawEnv.page1, 70);
  EXPECT_EQ(g_gsDrawEnv.depthPage, 210);
  EXPECT_EQ(g_gsDrawEnv.frameFormat, 0);
  cartest::StartFrame(true);
  EXPECT_EQ(g_gsDrawEnv.bufferWidth, 8);
  EXPECT_EQ(g_gsDrawEnv.page1, 64);
  cartest::StartFrame();
}

TEST(CarView, LayoutsByCount)
{
  g_defaultFov = 90.0f;
  view_SetFullScreen();
  EXPECT_EQ(view_SetupRaceViews(3), 2) << "three views take all four quadrants";
  EXPECT_FLOAT_EQ(g_viewports[3].centreX, 480);
  EXPECT_EQ(g_viewports[3].rect.get(), &g_viewRects[6]);
  EXPECT_EQ(g_viewRects[6].x0, 320);
  const Viewport before = g_viewports[0];
  for (int count : {0, -1, 7})
  {
    EXPECT_EQ(view_SetupRaceViews(count), 2) << count;
    EXPECT_EQ(std::memcmp(&before, &g_viewports[0], sizeof before), 0) << count;
  }
  EXPECT_EQ(view_SetupRaceViews(2), 1);
  EXPECT_FLOAT_EQ(g_viewports[0].centreY, 113);
  EXPECT_FLOAT_EQ(g_viewports[0].width, 480);
  EXPECT_EQ(view_SetupMenuViews(2), 1);
  EXPECT_NEAR(g_viewports[0].fovX, 127.0f * 0.01745329f, 1e-5);
  EXPECT_EQ(view_SetupMenuViews(1), 0);
  EXPECT_FLOAT_EQ(g_viewports[0].width, 640);
  EXPECT_EQ(g_viewports[0].fogColor[3], 255);
}

TEST(CarView, FieldOfView)
{
  Viewport* v = view_SetFov(0, 0, 60, 640, 448, 320, 224);
  EXPECT_EQ(v->fovDefaulted, 1) << "no horizontal field: 90 degrees, the 60 ignored";
  EXPECT_FLOAT_EQ(v->fovX, 1.570796f);
  EXPECT_NEAR(v->fovY, 2 * std::atan(448.0 / 640.0), 1e-4);
  EXPECT_NEAR(v->projScaleX, 0.5, 1e-5);
  v = view_SetFov(0, 60, 40, 640, 448, 320, 224);
  EXPECT_EQ(v->fovDefaulted, 0);
  EXPECT_NEAR(v->fovY, 40 * 0.01745329, 1e-6);
  EXPECT_NEAR(v->tanHalfFovX, std::tan(30 * 0.01745329), 1e-4);
}

TEST(CarView, ProjectionAndItsInverse)
{
  view_SetFullScreen();
  CameraMatrix cam{};
  cam.rotation.m[0] = cam.rotation.m[4] = cam.rotation.m[8] = 1;
  cam.position = {10, 0, 0};
  int16_t s[2] = {1, 1};
  Vec3 c{};
  const Vec3 ahead{12, 1, 10};
  view_Project(0, &ahead, &cam, &c, s);
  EXPECT_FLOAT_EQ(c.z, 10);
  EXPECT_EQ(s[0], static_cast<int16_t>(320 + 640 * 0.5f * 0.2f));
  EXPECT_EQ(s[1], static_cast<int16_t>(224 - 0.93333f * 448 * g_viewports[0].projScaleY * 0.1f));
  Vec3 back{};
  view_Unproject(0, s, &cam, &back, 10);
  EXPECT_NEAR(back.x, 12, 0.05);
  EXPECT_NEAR(back.z, 10, 1e-5);

  // Behind the camera: the depth floors at 0.01 and the screen position saturates.
  const Vec3 behind{13, -3, -5};
  view_Project(0, &behind, &cam, &c, s);
  EXPECT_FLOAT_EQ(c.z, 0.01f);
  EXPECT_EQ(s[0], 32767);
  EXPECT_EQ(s[1], 32767);
  const Vec3 left{7, 3, -5};
  view_Project(0, &left, &cam, nullptr, s);
  EXPECT_EQ(s[0], -32768);
  EXPECT_EQ(s[1], -32768);

  // A point right of and above the centre, as the VU1 camera draws: x turns with the mirror
  // alone, y with the inverted screen.
  struct Case
  {
    uint8_t mirror, inverted;
    bool left, below;
  };
  const int16_t upRight[2] = {420, 124};
  for (const Case& k : {Case{0, 0, false, false}, Case{1, 0, true, false}, Case{0, 1, false, true},
                        Case{1, 1, true, true}})
  {
    g_mirrorTrack = k.mirror;
    g_screenInverted = k.inverted;
    view_Unproject(0, upRight, &cam, &back, 1);
    EXPECT_EQ(back.x < 10, k.left) << int(k.mirror) << int(k.inverted);
    EXPECT_EQ(back.y < 0, k.below) << int(k.mirror) << int(k.inverted);
  }
  g_mirrorTrack = g_screenInverted = 0;
}
} // namespace
