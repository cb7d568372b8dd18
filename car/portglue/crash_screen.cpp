// crash_screen.cpp -- the crash entry and its screen.
//
// The program runs as host code, so the walk over the processor's code cannot read it: the
// backtrace is the host's frame chain the exception hook hands on, written as the walk writes
// its entries. The map lookup and the screen are those of the console program.
#include "car/portglue/crash_screen.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "car/portglue/crash.h"
#include "console/ee/dbgcon.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "console/ee/vu0.h"
#include "console/hw/gs.h"

namespace ee = console::ee;
namespace gs = console::hw::gs;

// Entries into crash_ExceptionEntry so far. Zero marks the first crash, the one that waits for the
// pad; a later entry finds it nonzero and goes straight to drawing.
uint32_t g_crashCount = 0;

namespace
{
// Causes 8 and 9, the processor's system call and breakpoint, are left out.
constexpr int CRASH_CAUSES[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12};
constexpr int MAP_PIECE = 32768;

ee::GsDBuff s_db;
int s_frame = 0;
int s_console = -1;
alignas(64) uint8_t s_padArea[ee::PAD_AREA_SIZE];
// The result text and the map image behind it (the map plus its four zero bytes).
std::string s_result;
std::vector<char> s_mapImage;
// Counter behind the background colour while the map is read and searched. The search goes on from
// the value the read left.
uint32_t s_progress = 0;

// The register takes red in the low byte, then green, then blue, so 0x000044 is a dark red and
// s_progress << 16 a blue.
void SetBackground(uint32_t rgb)
{
  ee::GsPrivWrite(gs::GS_PRIV_BASE + gs::GS_BGCOLOR, rgb);
}

// Handed to crash_Backtrace as onMiss, so the colour moves with each map line passed over. 64
// misses add 256, which carries from the red byte into the green.
void Progress()
{
  s_progress += 4;
  SetBackground(s_progress);
}

// To the console and the debug output.
void Show(const char* text)
{
  ee::DbgConsolePrint(s_console, text);
  std::fputs(text, stdout);
}
} // namespace

void crash_Install()
{
  for (int cause : CRASH_CAUSES)
    ee::SetExceptionHandler(cause, crash_ExceptionEntry);
}

void crash_ExceptionEntry(const ee::ExceptionContext& context)
{
  char text[CRASH_BACKTRACE_BYTES];
  // The text stays empty when neither the counter nor a frame lies in the program; it then ends as
  // the backtrace error line.
  crash_FramesText(text, context.epc, context.frames, context.frameCount);
  if (g_crashCount == 0)
  {
    crash_WaitForPad();
    SetBackground(0x001122);
  }
  ++g_crashCount;
  crash_DrawScreen(text);
}

void crash_WaitForPad()
{
  scePadEnd();
  ee::PadInit(0);
  ee::PadPortOpen(0, 0, s_padArea);
  std::printf("crashed: press L1+R1 to show info\n");
  std::fflush(stdout);
  auto held = []
  {
    uint8_t data[32] = {};
    if (ee::PadGetState(0, 0) != ee::PAD_STATE_STABLE || ee::PadRead(0, 0, data) == 0)
      return uint16_t{0};
    // A pressed button reads as 0, hence the inversion: bytes 0xFF and 0xF3 give ~0xFFF3 & 0x000C
    // = 0x000C, both held. L1 or R1 alone leaves one bit, which does not end the first loop.
    return static_cast<uint16_t>(~(data[2] << 8 | data[3]) & CRASH_PAD_L1_R1);
  };
  while (held() != CRASH_PAD_L1_R1)
    ee::WaitVBlankStart();
  // A pad that cannot be read counts as released here.
  while (held() != 0)
    ee::WaitVBlankStart();
}

void crash_BacktraceFromDisc(const char* backtrace, std::string* result)
{
  // Tested before the disc is touched, so an empty backtrace costs no map read.
  if (!backtrace || !*backtrace)
  {
    std::printf("backtrace error\n");
    *result += "backtrace error\n";
    return;
  }
  const int fd = ee::FioOpen(CRASH_MAP_PATH, ee::FIO_RDONLY);
  if (fd < 0)
  {
    char line[128];
    std::snprintf(line, sizeof line, "Can't open xMap file, %s.\n", CRASH_MAP_PATH);
    std::fputs(line, stdout);
    *result += line;
    return;
  }
  const int fileSize = ee::FioLseek(fd, 0, ee::FIO_SEEK_END);
  ee::FioLseek(fd, 0, ee::FIO_SEEK_SET);
  bool cut = false;
  // A seek that fails or finds an empty file gives size 0: nothing is read and each address is
  // listed as unknown.
  const size_t size = crash_MapReadSize(fileSize > 0 ? size_t(fileSize) : 0, CRASH_MAP_ROOM, &cut);
  s_mapImage.assign(size + 4, 0);
  s_progress = 0;
  size_t got = 0;
  while (got < size)
  {
    SetBackground(s_progress << 16);
    s_progress += 4;
    const int n = ee::FioRead(fd, s_mapImage.data() + got,
                              static_cast<int>(std::min<size_t>(MAP_PIECE, size - got)));
    // An error or an early end of the file stops the read; the lookup below gets got, not size,
    // and searches what has arrived.
    if (n <= 0)
      break;
    got += size_t(n);
  }
  ee::FioClose(fd);
  if (cut)
  {
    std::printf("xMap file cut to %zu bytes\n", size);
    *result += "xMap file cut\n";
  }
  crash_Backtrace(backtrace, s_mapImage.data(), got, result, Progress);
}

void crash_SetupDisplay()
{
  sceDevVif0Reset();
  sceDevVu0Reset();
  ee::GsResetPath();
  sceDmaReset(1);
  ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FRAME);
  ee::GsSetDefDBuff(&s_db, gs::PSMCT32, 400, 300, ee::GS_ZGEQUAL, gs::PSMZ24, true);
  gs::RgbaqReg clear;
  clear.set_R(64);
  clear.set_G(64);
  clear.set_B(128);
  clear.set_A(0x80);
  s_db.clear0.rgbaq.value = clear.hex;
  s_db.clear1.rgbaq.value = clear.hex;
  ee::GsPutDispEnv(&s_db.disp[0]);
  ee::GsPutDrawEnv(&s_db.giftag0);
  sceGsSyncV(0);
}

void crash_InitGs()
{
  s_frame = 0;
  // A console left from an earlier entry is closed before its handle is overwritten.
  if (s_console >= 0)
    ee::DbgConsoleClose(s_console);
  crash_SetupDisplay();
  ee::DbgConsoleInit();
  s_console = ee::DbgConsoleOpen(0x7400, 0x7720, CRASH_CONSOLE_COLS, CRASH_CONSOLE_ROWS);
  sceGsSyncPath(0, 0);
}

void crash_DrawScreen(const char* backtrace)
{
  // Thread 0 is the calling thread, and a lower number runs first.
  ee::ChangeThreadPriority(0, 1);
  SetBackground(0x000044);
  s_result.clear();
  crash_BacktraceFromDisc(backtrace, &s_result);
  crash_InitGs();
  ee::GsResetPath();
  sceGsSyncV(0);
  sceGsSyncPath(0, 0);
  const std::string shown = crash_ScreenText(s_result);
  for (int frame = 0; frame < CRASH_SCREEN_FRAMES; ++frame)
  {
    ee::GsSwapDBuff(&s_db, s_frame);
    const int drawn = s_frame & 1;
    ++s_frame;
    ee::DbgConsoleClear(s_console, 0, 0, CRASH_CONSOLE_COLS, CRASH_CONSOLE_ROWS);
    ee::DbgConsoleSetAttr(s_console, 7);
    ee::DbgConsoleLocate(s_console, 0, 0);
    char title[64];
    std::snprintf(title, sizeof title, "Crash - %s\n", CRASH_BUILD_TAG);
    Show(title);
    size_t from = 0;
    while (from < shown.size())
    {
      // crash_ScreenText ends each line with a line feed, so one is found on every pass.
      const size_t to = shown.find('\n', from);
      std::string line = shown.substr(from, to - from);
      from = to + 1;
      size_t at = 0;
      // A line of 40 characters goes out as 20 here and 20 with the line feed below; one of 20 or
      // fewer skips this loop.
      for (; line.size() - at > 20; at += 20)
        Show(line.substr(at, 20).c_str());
      Show((line.substr(at) + "\n").c_str());
    }
    std::fflush(stdout);
    ee::DbgConsoleDraw(s_console);
    // The coming field's half-pixel offset in the environment being drawn.
    sceGsSyncV(0);
    const bool odd = gs::CsrReg{ee::GsPrivRead(gs::GS_PRIV_BASE + gs::GS_CSR)}.FIELD();
    ee::GsDrawEnv& env = drawn ? s_db.draw1 : s_db.draw0;
    gs::XyoffsetReg offset{env.xyoffset1.value};
    // The offset has four fraction bits, so 8 is half a pixel: 1898 * 16 = 30368 for an even
    // field, 30376 for an odd one. 150 is half the picture's 300 lines.
    offset.set_OFY(((2048 - 150) << 4) + (odd ? 8 : 0));
    env.xyoffset1.value = offset.hex;
    ee::SyncDCache(nullptr, nullptr);
    sceGsSyncPath(0, 0);
    sceGsSyncV(0);
  }
  // The last picture stays shown.
  for (;;)
    ee::WaitVBlankStart();
}
