// standin_ps2disp.cpp -- STAND-IN of the display back end (boat/game/ps2disp.cpp) for programs
// without it: one frame buffer, each frame begun with its context (cleared unless the fuzz
// targets turn that off), the flips, uploads and kept frames counted.
#include <cstdio>
#include <cstring>

#include "boat/engine/glide.h"
#include "boat/engine/render_calls.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/flow_knobs.h"

int ps2disp_WaitDrawing()
{
  ++boat_fakes::knobs::waits;
  // Every transfer started (also a deferred one) runs to its end.
  console::ee::DmaWait(console::ee::DMA_VIF1);
  return sceGsSyncPath(0, 0);
}

namespace
{
namespace gsr = console::hw::gs;
uint32_t s_flips, s_uploads, s_keepFrames;

// In main memory: the GS library reads uploads from there.
uint32_t* s_picture;
bool s_picturePending;

void PutPicture()
{
  const int w = GSettings.width, h = GSettings.height;
  int y = 0;
  for (int band : {128, 128, 128, h - 384})
  {
    if (band <= 0)
      break;
    console::ee::GsImageTransfer t;
    sceGsSetDefLoadImage(&t, static_cast<short>(gsPktDrawPage() * 32), static_cast<short>(w / 64),
                         gsr::PSMCT32, 0, static_cast<short>(y), static_cast<short>(w),
                         static_cast<short>(band));
    sceGsExecLoadImage(&t, s_picture + static_cast<size_t>(y) * w);
    sceGsSyncPath(0, 0);
    y += band;
  }
  s_picturePending = false;
}

void FrameContext(bool keepPicture)
{
  if (s_picturePending)
    PutPicture();
  gsPktBeginFrame(0);
  const uint64_t w = GSettings.width, h = GSettings.height;
  gsPktOpen();
  gsPktOpenGifTag();
  auto ad = [](uint64_t reg, uint64_t value)
  {
    gsPktWriteAD(g_gsPktPtr, reg, value);
    g_gsPktPtr += 16;
  };
  ad(gsr::GS_FRAME_1, static_cast<uint64_t>(gsPktDrawPage()) | (w / 64) << 16 |
                          (keepPicture ? 0xFFFFFFFFull << 32 : 0));
  ad(gsr::GS_XYOFFSET_1, ((2048 - w / 2) << 4) | ((2048 - h / 2) << 4) << 32);
  ad(gsr::GS_SCISSOR_1, (w - 1) << 16 | (h - 1) << 48);
  ad(gsr::GS_PRMODECONT, 1);
  ad(gsr::GS_ZBUF_1, static_cast<uint64_t>(gsPktDepthPage()) | uint64_t{gsr::PSMZ24} << 24);
  ad(gsr::GS_TEST_1, 0x30000);
  if (boat_fakes::knobs::clearFrames)
  {
    ad(gsr::GS_PRIM, 6);
    ad(gsr::GS_RGBAQ, 0);
    ad(gsr::GS_XYZ2, ((2048 - w / 2) << 4) | ((2048 - h / 2) << 4) << 16);
    ad(gsr::GS_XYZ2, ((2048 + w / 2) << 4) | ((2048 + h / 2) << 4) << 16);
  }
  ad(gsr::GS_TEST_1, 0x50000);
  ad(gsr::GS_ALPHA_1, 0x44 | 0x7Full << 32);
  gsPktCloseGifTag();
  gsPktClose();
}
} // namespace

namespace boat_fakes
{
uint32_t Flips()
{
  return s_flips;
}
uint32_t PictureUploads()
{
  return s_uploads;
}
uint32_t KeptFrames()
{
  return s_keepFrames;
}
} // namespace boat_fakes

void ps2disp_Flip()
{
  if (sceGsSyncPath(0, 0) != 0)
    std::printf("gs sync path error!\n");
  ++s_flips;
  console::ee::GsDispEnv env;
  console::ee::GsSetDefDispEnv(&env, gsr::PSMCT32, GSettings.width, GSettings.height,
                               gsPktDrawPage());
  console::ee::GsPutDispEnv(&env);
}

// The fake has one frame buffer and runs each packet when it is sent: an uploaded picture is
// put in when the next frame context (the one that keeps it) is begun, after the packet sent
// meanwhile has drawn.
void ps2disp_UploadPicture(int, const uint32_t* pixels)
{
  ++s_uploads;
  const size_t n = static_cast<size_t>(GSettings.width) * GSettings.height;
  if (!s_picture)
    s_picture = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 1024 * 1024 * 4));
  std::memcpy(s_picture, pixels, n * 4);
  s_picturePending = true;
}

void ps2disp_BeginFrame()
{
  FrameContext(false);
}

void ps2disp_BeginFrameKeepPicture()
{
  ++s_keepFrames;
  FrameContext(true);
}
