// flow_fakes.cpp -- game-flow services for the engine core's tests.
#include "tests/support/boat/flow_fakes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/render_calls.h"
#include "boat/engine/tmu.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "console/ee/fileio.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"

[[gnu::weak]] uint32_t gameloop_FrameCounter;
[[gnu::weak]] int32_t game_TrackNumber;
[[gnu::weak]] uint32_t game_Adjustments[NVRAM_ADJUSTMENTS];
// Weak, as everything here that the game flow's own modules define: a test that links those
// takes theirs.
[[gnu::weak]] uint32_t nvram_StoredWord()
{
  return *boat_fakes::StoredWord();
}

namespace
{
constexpr uint32_t GUARD = 4096;
constexpr uint8_t GUARD_BYTE = 0xA5;
uint8_t* s_block;
uint32_t s_size;
uint8_t* s_base;
uint8_t* s_top;
uint8_t* s_low;
uint8_t* s_high;
std::vector<std::pair<uint32_t, uint32_t>>* s_allocLog;
bool s_refuseOverrun;
uint32_t s_frames;
uint32_t s_operator[NVRAM_ADJUSTMENTS];
uint32_t s_waits;
int s_credits;
int s_needed = 1;
bool s_abortRaised;

uint8_t* RoundUp(uint8_t* p)
{
  return console::ee::HostPtr<uint8_t>((console::ee::AddrOf(p) + 31) & ~31u);
}
uint8_t* RoundDown(uint8_t* p)
{
  return console::ee::HostPtr<uint8_t>(console::ee::AddrOf(p) & ~31u);
}
} // namespace

namespace boat_fakes
{
void Init(uint32_t levelHeapSize)
{
  console::ee::InitMemory();
  console::ee::InitHeap();
  if (s_block)
    console::ee::HeapFree(s_block);
  s_block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, levelHeapSize + 2 * GUARD));
  if (!s_block)
  {
    std::printf("boat_fakes: no %u bytes for the level heap\n", levelHeapSize);
    std::abort();
  }
  std::memset(s_block, GUARD_BYTE, GUARD);
  std::memset(s_block + GUARD + levelHeapSize, GUARD_BYTE, GUARD);
  s_size = levelHeapSize;
  levelheap_Init(s_block + GUARD, levelHeapSize);
  ResetCounters();
}

void ResetCounters()
{
  s_frames = 0;
  gameloop_FrameCounter = 0;
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  game_TrackNumber = 0;
  s_waits = 0;
  s_credits = 0;
  s_needed = 1;
  s_abortRaised = false;
  s_refuseOverrun = false;
  std::memset(s_operator, 0, sizeof(s_operator));
  std::memset(game_Adjustments, 0, sizeof(game_Adjustments));
}

bool GuardsIntact()
{
  static uint8_t guard[GUARD];
  if (guard[0] != GUARD_BYTE)
    std::memset(guard, GUARD_BYTE, GUARD);
  return std::memcmp(s_block, guard, GUARD) == 0 &&
         std::memcmp(s_block + GUARD + s_size, guard, GUARD) == 0;
}

uint8_t* LevelBase()
{
  return s_base;
}
uint8_t* LevelTop()
{
  return s_top;
}
void SetFrameCount(uint32_t count)
{
  s_frames = count;
}
uint32_t* OperatorAdjustments()
{
  return s_operator;
}
uint32_t* StoredWord()
{
  static uint32_t word;
  return &word;
}
uint32_t WaitDrawingCalls()
{
  return s_waits;
}
void SetCredits(int credits, int needed)
{
  s_credits = credits;
  s_needed = needed;
  s_abortRaised = false;
}
void LogAllocations(std::vector<std::pair<uint32_t, uint32_t>>* log)
{
  s_allocLog = log;
}
void RefuseOverruns(bool on)
{
  s_refuseOverrun = on;
}
} // namespace boat_fakes

[[gnu::weak]] void levelheap_Init(void* base, uint32_t size)
{
  auto* b = static_cast<uint8_t*>(base);
  s_base = RoundUp(b);
  s_top = RoundDown(b + size);
  s_low = s_base;
  s_high = s_top;
}

[[gnu::weak]] void* levelheap_Alloc(uint32_t size, int end)
{
  size = (size + 31) & ~31u;
  if (s_allocLog)
    s_allocLog->push_back({static_cast<uint32_t>(s_high - s_low), size});
  if (s_refuseOverrun && size > levelheap_BytesFree())
    return nullptr;
  if (end == 0)
  {
    uint8_t* p = s_low;
    s_low += size;
    return p;
  }
  s_high -= size;
  return s_high;
}

[[gnu::weak]] void* levelheap_GetEnd(int end)
{
  return end == 0 ? s_low : s_high;
}

[[gnu::weak]] void levelheap_SetEnd(void* address, int end)
{
  (end == 0 ? s_low : s_high) = static_cast<uint8_t*>(address);
}

[[gnu::weak]] uint32_t levelheap_BytesFree()
{
  return s_high > s_low ? static_cast<uint32_t>(s_high - s_low) : 0;
}

[[gnu::weak]] uint32_t sys_GetFrameCount()
{
  return s_frames;
}

[[gnu::weak]] void sys_ResetTickBase() {}

[[gnu::weak]] void nvram_GetAdjustments(uint32_t* buffer)
{
  std::memcpy(buffer, s_operator, sizeof(s_operator));
}

[[gnu::weak]] int ps2disp_WaitDrawing()
{
  ++s_waits;
  // Every transfer started (also a deferred one) runs to its end.
  console::ee::DmaWait(console::ee::DMA_VIF1);
  return sceGsSyncPath(0, 0);
}

// The phase control is weak: a test that links the game's own ahead of these takes that one.
[[gnu::weak]] void llSetMode(int mode)
{
  s_ll.mode = static_cast<uint8_t>(mode);
}

[[gnu::weak]] void llOpen(const char* name)
{
  if (s_ll.mode == 1)
  {
    const std::string path = std::string("host0:") + name;
    s_ll._fd = console::ee::FioOpen(path.c_str(), console::ee::FIO_WRONLY | console::ee::FIO_CREAT |
                                                      console::ee::FIO_TRUNC);
  }
  else if (s_ll.mode == 2)
  {
    const std::string path = std::string("lins\\") + name;
    s_ll._fd = ps2FileOpen(path.c_str(), 1);
  }
  if ((s_ll.mode == 1 || s_ll.mode == 2) && s_ll._fd < 0)
    std::printf("failed to open lin: %s\n", name);
  s_ll.suspended = 0;
}

[[gnu::weak]] void llClose()
{
  if (s_ll._fd < 0)
    return;
  // The pending textures' reads fall inside the phase.
  tex_ResolvePending();
  if (s_ll.mode == 1)
    console::ee::FioClose(s_ll._fd);
  else if (s_ll.mode == 2)
    ps2FileClose(s_ll._fd);
  s_ll._fd = -1;
}

[[gnu::weak]] void llSuspend()
{
  s_ll.suspended = 1;
}

[[gnu::weak]] void llResume()
{
  s_ll.suspended = 0;
}

[[gnu::weak]] void llEndShortReplay(int32_t, int32_t) {}

void attract_CheckAbortLoad()
{
  if (s_credits >= s_needed && !s_abortRaised)
  {
    s_abortRaised = true;
    obsys_RequestAbort();
  }
}

// ---- display -----------------------------------------------------------------------------------

[[gnu::weak]] int32_t gfx_ClipLeft, gfx_ClipRight, gfx_ClipTop, gfx_ClipBottom;

namespace
{
namespace gsr = console::hw::gs;
uint32_t s_flips, s_uploads, s_keepFrames, s_resets;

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

bool s_clearFrames = true;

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
  if (s_clearFrames)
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
void SetFrameClear(bool on)
{
  s_clearFrames = on;
}
uint32_t PictureUploads()
{
  return s_uploads;
}
uint32_t KeptFrames()
{
  return s_keepFrames;
}
uint32_t GrResets()
{
  return s_resets;
}
} // namespace boat_fakes

[[gnu::weak]] void ps2disp_Flip()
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
[[gnu::weak]] void ps2disp_UploadPicture(int, const uint32_t* pixels)
{
  ++s_uploads;
  const size_t n = static_cast<size_t>(GSettings.width) * GSettings.height;
  if (!s_picture)
    s_picture = static_cast<uint32_t*>(console::ee::HeapAllocAligned(64, 1024 * 1024 * 4));
  std::memcpy(s_picture, pixels, n * 4);
  s_picturePending = true;
}

[[gnu::weak]] void ps2disp_BeginFrame()
{
  FrameContext(false);
}

[[gnu::weak]] void ps2disp_BeginFrameKeepPicture()
{
  ++s_keepFrames;
  FrameContext(true);
}

[[gnu::weak]] void gameloop_ResetGrStates()
{
  ++s_resets;
}

[[gnu::weak]] void gfx_FullScreenClip()
{
  int32_t w, h;
  gfx_GetScreenSize(&w, &h);
  gfx_ClipLeft = 0;
  gfx_ClipTop = 0;
  gfx_ClipRight = w - 1;
  gfx_ClipBottom = h - 1;
  grClipWindow(0, 0, static_cast<uint32_t>(gfx_ClipRight), static_cast<uint32_t>(gfx_ClipBottom));
}

namespace
{
// The operator record's high-score words (an initials word and a time word per entry).
uint32_t s_hiscores[13 * 10 * 2];
} // namespace

namespace boat_fakes
{
uint32_t* OperatorHiscores()
{
  return s_hiscores;
}
} // namespace boat_fakes

[[gnu::weak]] void nvram_StoreHiscores(void* tables)
{
  std::memcpy(tables, s_hiscores, sizeof(s_hiscores));
}
