// board_test_image.cpp -- a host image on board_core for the tests that run `board`: each
// case (TESTIMAGE_CASE) drives the board as an image would and prints what it sees.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "board/bus/cab_io.h"
#include "board/glide/glide.h"
#include "board/net/net_chip.h"
#include "tests/support/board_sound.h"

namespace
{
constexpr uint32_t WATCHDOG = 0xB7100000, SOURCES = 0xB7300000, PENDING = 0xB7500000,
                   VSYNC_ACK = 0xB7700000, DIAG = 0xB6000000, MISC = 0xB6000004;
constexpr uint32_t SR_IE = 1, IM_VSYNC = 0x2000;

// RAM words that outlive a reset.
volatile uint32_t* const g_marker = reinterpret_cast<volatile uint32_t*>(0x80200000);
volatile uint32_t* const g_counter = reinterpret_cast<volatile uint32_t*>(0x80200004);
volatile uint32_t* const g_start = reinterpret_cast<volatile uint32_t*>(0x80200008);
volatile uint32_t* const g_last = reinterpret_cast<volatile uint32_t*>(0x8020000C);

volatile uint32_t g_retraces = 0;
bool g_feed = true;

void Entry(uint32_t)
{
  const uint32_t cause = cab_cp0_r(CAB_CP0_CAUSE);
  if (((cause >> 2) & 0x1F) == 0 && (cause & IM_VSYNC) && (cab_io_r32(PENDING) & 0x80))
  {
    cab_io_w32(VSYNC_ACK, 0);
    g_retraces = g_retraces + 1;
    *g_counter = *g_counter + 1;
    if (g_feed)
      cab_io_w32(WATCHDOG, 0);
  }
}

void StartInterrupts()
{
  cab_exception_set(Entry);
  cab_io_w32(SOURCES, 0x80);
  cab_cp0_w(CAB_CP0_STATUS, IM_VSYNC | SR_IE);
}

void WaitRetraces(uint32_t n)
{
  const uint32_t until = g_retraces + n;
  while (g_retraces < until)
    CabIdle();
}

int Retraces()
{
  StartInterrupts();
  WaitRetraces(1);
  const uint32_t start = cab_cp0_r(CAB_CP0_COUNT);
  WaitRetraces(600);
  const uint32_t counts = cab_cp0_r(CAB_CP0_COUNT) - start;
  std::printf("600 retraces in %.3f s\n", counts / 50e6);
  return 0;
}

int Reset()
{
  StartInterrupts();
  if (*g_marker != 0x5EED0001)
  {
    *g_marker = 0x5EED0001;
    std::printf("first run\n");
    WaitRetraces(30);
    std::printf("resetting at retrace 30\n");
    std::fflush(stdout);
    cab_board_reset();
  }
  std::printf("after the reset: RAM word 0x%08x\n", *g_marker);
  for (uint32_t n = 0;; n++)
  {
    WaitRetraces(1);
    if (n % 10 == 9)
      std::printf("second run retrace %u\n", n + 1);
  }
}

int Inputs()
{
  StartInterrupts();
  uint32_t misc = cab_io_r32(MISC), diag = cab_io_r32(DIAG);
  std::printf("retrace 0: MISC 0x%04x DIAG 0x%04x\n", misc, diag);
  for (;;)
  {
    WaitRetraces(1);
    const uint32_t m = cab_io_r32(MISC), d = cab_io_r32(DIAG);
    if (m != misc || d != diag)
      std::printf("retrace %u: MISC 0x%04x DIAG 0x%04x\n", g_retraces, m, d);
    misc = m;
    diag = d;
  }
}

int Watchdog()
{
  if (*g_marker == 0x5EED0002)
  {
    std::printf("reset after %.0f ms, ErrorEPC %s\n", (*g_last - *g_start) / 50000.0,
                cab_cp0_r(CAB_CP0_ERROREPC) ? "set" : "clear");
    return 0;
  }
  *g_marker = 0x5EED0002;
  g_feed = false;
  cab_io_w32(WATCHDOG, 0);
  *g_start = cab_cp0_r(CAB_CP0_COUNT);
  StartInterrupts();
  for (;;)
  {
    *g_last = cab_cp0_r(CAB_CP0_COUNT);
    cab_wait_count(*g_last + 5000); // 0.1 ms
  }
}
// For the benchmark: an image with nothing to do, waiting for each retrace in CabIdle.
int Idle()
{
  StartInterrupts();
  for (;;)
    CabIdle();
}

// ... or polling the vertical blank bit, as a boot-time frame wait does.
int PollVsync()
{
  constexpr uint32_t STATUS = 0xA8000000, VBLANK = 0x40;
  for (;;)
  {
    while (!(cab_io_r32(STATUS) & VBLANK))
    {
    }
    cab_io_w32(WATCHDOG, 0);
    while (cab_io_r32(STATUS) & VBLANK)
    {
    }
  }
}

// A picture through the library: a clear, bars and a framed box written through the frame
// buffer's lock (lower-left origin: the bars start at the bottom), a swap each retrace.
int Glide()
{
  StartInterrupts();
  GrHwConfiguration hw;
  if (!grSstQueryHardware(&hw))
    return 1;
  grSstSelect(0);
  if (!grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
                 GR_SMOOTHING_ENABLE, 2))
  {
    std::printf("grSstOpen failed\n");
    return 1;
  }
  for (uint32_t frame = 0;; frame++)
  {
    grBufferClear(0x00203060, 0, 0xFFFF);
    GrLfbInfo info;
    if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                   GR_ORIGIN_LOWER_LEFT, 0, &info))
      return 1;
    auto* px = static_cast<uint16_t*>(info.lfbPtr);
    const uint32_t stride = info.strideInBytes / 2;
    for (uint32_t y = 0; y < 64; y++)
      for (uint32_t x = 0; x < 512; x++)
        px[y * stride + x] = uint16_t((x / 64) % 2 ? (x >> 4) << 10 : (x >> 4) << 5);
    const uint32_t left = 100 + frame % 32 * 4;
    for (uint32_t y = 150; y <= 300; y++)
      for (uint32_t x = left; x <= left + 200; x++)
        px[y * stride + x] = y == 150 || y == 300 || x == left || x == left + 200 ? 0x7FFF : 0x7C00;
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    grBufferSwap(1);
    std::printf("frame %u swapped\n", frame);
    while (grSstStatus() & 0x80)
      CabIdle();
  }
}

// Triangles as the engine sends them: a textured square turning in a w-buffered, fogged scene
// over a gouraud floor, through the engine's colour path and the triangle calls, the chip's
// status polled every 128 triangles, a swap each retrace. The texture goes down through the
// library's texture calls; frame n's square is turned by n x 8 degrees.
struct EngineVertex
{
  float x, y, spare8, spare12, oow_two, s1, t1, normal_y, shade, spare36, oow, s0, t0, cam[3];
};

int Triangles()
{
  StartInterrupts();
  GrHwConfiguration hw;
  if (!grSstQueryHardware(&hw) ||
      !grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT,
                 GR_SMOOTHING_ENABLE, 2))
    return 1;
  static uint16_t texels[64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1];
  uint32_t at = 0;
  for (uint32_t size = 64; size >= 1; size /= 2)
    for (uint32_t y = 0; y < size; y++)
      for (uint32_t x = 0; x < size; x++)
      {
        const bool dark = ((x * 8 / size) + (y * 8 / size)) & 1;
        texels[at++] = uint16_t(dark ? 0x1082 : size == 64 ? 0xFD20 : 0x07FF);
      }
  const GrTexInfo info{GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels};
  grTexDownloadMipMap(GR_TMU0, 0x10000, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexSource(GR_TMU0, 0x10000, GR_MIPMAPLEVELMASK_BOTH, &info);
  grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
  grDepthBufferFunction(GR_CMP_LEQUAL);
  grDepthMask(FXTRUE);
  uint8_t fog[64];
  for (int i = 0; i < 64; i++)
  {
    const float w = guFogTableIndexToW(i);
    fog[i] = uint8_t(w <= 4 ? 0 : w >= 40 ? 220 : 220 * (w - 4) / 36);
  }
  grFogTable(fog);
  grFogColorValue(0x00506070);
  uint32_t triangles = 0;
  auto poll = [&triangles]
  {
    if ((++triangles & 127) == 0)
      (void)grSstStatus();
  };
  for (uint32_t frame = 0;; frame++)
  {
    grBufferClear(0x00506070, 0, 0xFFFF);
    // The floor: gouraud, fogged, from w 2 at the bottom to w 60 at the horizon.
    grFogMode(GR_FOG_WITH_TABLE);
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
    GrVertex floor[4] = {};
    const float fx[4] = {-200, 712, 400, 112}, fy[4] = {0, 0, 200, 200};
    const float fw[4] = {2, 2, 60, 60}, green[4] = {200, 160, 90, 120};
    for (int i = 0; i < 4; i++)
    {
      floor[i].x = fx[i];
      floor[i].y = fy[i];
      floor[i].r = 40;
      floor[i].g = green[i];
      floor[i].b = 30;
      floor[i].a = 255;
      floor[i].oow = 1 / fw[i];
    }
    grDrawTriangle(&floor[0], &floor[1], &floor[2]);
    grDrawTriangle(&floor[0], &floor[2], &floor[3]);
    triangles += 2;
    // The square: four triangles about its centre at w 6, shaded by how far it has turned.
    cab_io_w32(0xA8000104, 0x0C600C09);
    grConstantColorValue(0xFF000000);
    const float turn = float(frame % 45) * 8 * 3.14159265f / 180;
    const float c = __builtin_cosf(turn), s = __builtin_sinf(turn);
    EngineVertex v[5] = {};
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; i++)
    {
      // Turned about the vertical axis: x and depth change, y stays.
      const float x = corner[i][0] * c, z = 6 + corner[i][0] * s, y = corner[i][1];
      v[i].x = 256 + 300 * x / z;
      v[i].y = 200 + 300 * y / z;
      v[i].oow = 1 / z;
      v[i].s0 = (corner[i][0] + 1) * 128 / z;
      v[i].t0 = (corner[i][1] + 1) * 128 / z;
      v[i].shade = 120 * (1 - c);
    }
    v[4].x = 256 + 0;
    v[4].y = 200;
    v[4].oow = 1.0f / 6;
    v[4].s0 = 128.0f / 6;
    v[4].t0 = 128.0f / 6;
    v[4].shade = 120 * (1 - c);
    for (int i = 0; i < 4; i++)
    {
      grDrawTriangleTmu0(&v[4], &v[(i + 1) % 4], &v[i]);
      poll();
    }
    grFogMode(GR_FOG_DISABLE);
    grBufferSwap(1);
    std::printf("frame %u: %u triangles\n", frame, triangles);
    while (grSstStatus() & 0x80)
      CabIdle();
  }
}

// The sound processor as the image drives it: the boot through the ports, the port's hello
// and version, then sounds at fixed retraces for the WAV: a tune 10-70, effects 0x8040 at 100
// and 0x8080 at 120, an engine at rpm 1600 from 140 and 4800 from 170, the stop-all at 200.
void SoundSend(std::initializer_list<uint16_t> words)
{
  for (uint16_t w : words)
  {
    while (!(cab_io_r32(0xB6000028) & 0x80))
      CabIdle();
    cab_io_w32(0xB6000024, w);
  }
}

int SoundReceive()
{
  for (int frames = 0; frames < 10;)
  {
    if (cab_io_r32(0xB6000028) & 0x40)
      return int(cab_io_r32(0xB600002C) & 0xFFFF);
    const uint32_t before = g_retraces;
    CabIdle();
    frames += g_retraces != before;
  }
  return -1;
}

int Sound()
{
  StartInterrupts();
  std::printf("boot %s\n", boardsound::Boot() == 0 ? "done" : "failed");
  cab_io_w32(0xB6000020, 0);
  cab_io_w32(0xB6000020, 1);
  std::printf("hello 0x%04x\n", SoundReceive() & 0xFFFF);
  SoundSend({0x8008});
  std::printf("version 0x%04x\n", SoundReceive() & 0xFFFF);
  struct Step
  {
    uint32_t retrace;
    std::initializer_list<uint16_t> words;
  } steps[] = {{10, {0x8050}},
               {70, {0x8051}},
               {100, {0x8040, 0x0100, 0x00FF}},
               {120, {0x8080, 0x0100, 0x00FF}},
               {140, {0x8033, 1600, 0x00C0}},
               {170, {0x8033, 4800, 0x00C0}},
               {200, {0x8000}}};
  for (const Step& step : steps)
  {
    WaitRetraces(step.retrace - g_retraces);
    SoundSend(step.words);
    std::printf("retrace %u: 0x%04x\n", g_retraces, *step.words.begin());
  }
  for (;;)
    WaitRetraces(1);
}

// ---- net: frames to the other cabinet of a segment of two, printed as they arrive ----

constexpr uint32_t NET = 0xB6C00000, IDENTITY = 0xB7A00000;
enum NetKind : uint8_t
{
  UNICAST = 1,
  BROADCAST = 2,
  GROUP = 3,
  OTHER_GROUP = 4,
};
constexpr uint8_t GROUP_ADDRESS[6] = {0x09, 0x00, 0x2B, 0x00, 0x00, 0x03};
constexpr uint8_t OTHER_GROUP_ADDRESS[6] = {0x09, 0x00, 0x2B, 0x00, 0x00, 0x05};
constexpr uint8_t BROADCAST_ADDRESS[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void NetBank(int b)
{
  cab_io_w16(NET + 0x1C, uint16_t(b));
}
void NetW(int reg, uint16_t v)
{
  cab_io_w16(NET + 2 * uint32_t(reg), v);
}
uint16_t NetR(int reg)
{
  return cab_io_r16(NET + 2 * uint32_t(reg));
}

void NetStation(uint8_t* address, uint32_t id)
{
  const uint8_t station[6] = {0x00, 0x40, 0x96, 0x80, 0x00, uint8_t(id)};
  std::memcpy(address, station, 6);
}

// One frame of `size` bytes (at most 250): the kind and the sender after the header. False
// when packet memory has no room for it.
bool NetSend(const uint8_t* destination, uint32_t id, uint8_t kind, size_t size = 64)
{
  uint8_t frame[250] = {};
  std::memcpy(frame, destination, 6);
  NetStation(frame + 6, id);
  frame[12] = 0x55;
  frame[13] = 0x8F;
  frame[14] = kind;
  frame[15] = uint8_t(id);
  NetW(0x0, 0x20); // one page
  if (!(NetR(0xC) & 0x08))
    return false;
  NetW(0x2, uint16_t(NetR(0x2) >> 8));
  NetW(0x6, 0x4002);
  NetW(0x8, uint16_t(size + 6));
  for (size_t i = 0; i < size; i += 2)
    NetW(0x8, uint16_t(frame[i] | frame[i + 1] << 8));
  NetW(0x8, 0);
  NetW(0x0, 0xC0);
  return true;
}

// The station address from the cabinet's identity, the transmitter and receiver on; bank 0
// selected after. The cabinet's number.
uint32_t NetStart(const uint8_t* group)
{
  const uint32_t id = cab_io_r32(IDENTITY);
  uint8_t station[6];
  NetStation(station, id);
  NetBank(1);
  for (int i = 0; i < 6; i += 2)
    NetW(0x4 + i, uint16_t(station[i] | station[i + 1] << 8));
  if (group)
  {
    NetBank(3);
    const int h = board::NetMulticastHash(group);
    NetW((h / 16) * 2, uint16_t(1u << (h % 16)));
  }
  NetBank(0);
  NetW(0x0, 0x0081); // transmitter on, padding
  NetW(0x4, 0x0100); // receiver on
  return id;
}

int Net()
{
  StartInterrupts();
  const uint32_t id = NetStart(GROUP_ADDRESS);
  std::printf("cabinet %u link %s\n", id, (NetR(0x2) & 0x4000) ? "up" : "down");
  NetBank(2);
  uint8_t other[6];
  NetStation(other, 1 - id);
  bool seen[5][2] = {};
  static const char* const NAMES[] = {"", "unicast", "broadcast", "group", "other group"};
  for (uint32_t r = 0;; r++)
  {
    // Again and again: the other cabinet may not be listening yet.
    if (r % 10 == 0)
    {
      NetSend(other, id, UNICAST);
      NetSend(BROADCAST_ADDRESS, id, BROADCAST);
      NetSend(GROUP_ADDRESS, id, GROUP);
      NetSend(OTHER_GROUP_ADDRESS, id, OTHER_GROUP);
    }
    WaitRetraces(1);
    // Sent frames give their packets back.
    while (!(NetR(0x4) & 0x80))
    {
      NetW(0x2, NetR(0x4) & 0x3F);
      NetW(0x0, 0xA0);
      NetW(0xC, 0x02);
    }
    while (!(NetR(0x4) & 0x8000))
    {
      NetW(0x6, 0xE000 | (4 + 14)); // the kind and the sender, after the header
      const uint16_t w = NetR(0x8);
      const uint8_t kind = uint8_t(w), from = uint8_t(w >> 8);
      if (kind >= UNICAST && kind <= OTHER_GROUP && from < 2 && !seen[kind][from])
      {
        seen[kind][from] = true;
        std::printf("cabinet %u: %s from %u\n", id, NAMES[kind], from);
      }
      NetW(0x0, 0x80);
    }
  }
}

// ---- net-load: TESTIMAGE_NET_RATE broadcast frames of 180 bytes a second (default 200) to
// the segment, every frame heard counted by its sender, a line a second ----

constexpr uint32_t IM_NET = 0x4000, NET_SOURCE = 0x02;
constexpr uint8_t LOAD = 5;
constexpr size_t LOAD_FRAME = 180;
uint32_t g_load_id = 0, g_load_rate = 200;
volatile uint32_t g_load_sent = 0, g_load_no_room = 0, g_load_heard[8] = {};

void LoadSend()
{
  if (NetSend(BROADCAST_ADDRESS, g_load_id, LOAD, LOAD_FRAME))
    g_load_sent = g_load_sent + 1;
  else
    g_load_no_room = g_load_no_room + 1;
}

// Everything that moves the pointer runs here, so sending and receiving never interleave.
void LoadEntry(uint32_t)
{
  const uint32_t cause = cab_cp0_r(CAB_CP0_CAUSE);
  if ((cause & IM_NET) && (cab_io_r32(PENDING) & NET_SOURCE))
  {
    while (!(NetR(0x4) & 0x8000))
    {
      NetW(0x6, 0xE000 | (4 + 14));
      const uint16_t w = NetR(0x8);
      if (uint8_t(w) == LOAD && (w >> 8) < 8)
        g_load_heard[w >> 8] = g_load_heard[w >> 8] + 1;
      NetW(0x0, 0x80);
    }
    while (!(NetR(0x4) & 0x80))
    {
      NetW(0x2, NetR(0x4) & 0x3F);
      NetW(0x0, 0xA0);
      cab_io_w8(NET + 2 * 0xC, 0x02); // steps the done FIFO on
    }
    cab_io_w8(NET + 2 * 0xC, 0x10); // overrun seen
  }
  if ((cause & IM_VSYNC) && (cab_io_r32(PENDING) & 0x80))
  {
    cab_io_w32(VSYNC_ACK, 0);
    cab_io_w32(WATCHDOG, 0);
    const uint32_t r = g_retraces;
    for (uint32_t n = (r + 1) * g_load_rate / 60 - r * g_load_rate / 60; n > 0; n--)
      LoadSend();
    g_retraces = r + 1;
  }
}

int NetLoad()
{
  if (const char* rate = std::getenv("TESTIMAGE_NET_RATE"))
    g_load_rate = uint32_t(std::strtoul(rate, nullptr, 10));
  g_load_id = NetStart(nullptr);
  NetBank(2);
  cab_io_w8(NET + 2 * 0xD, 0x01 | 0x02 | 0x10); // the mask: received, sent, overrun
  cab_exception_set(LoadEntry);
  cab_io_w32(SOURCES, 0x80 | NET_SOURCE);
  cab_cp0_w(CAB_CP0_STATUS, IM_VSYNC | IM_NET | SR_IE);
  for (uint32_t second = 1;; second++)
  {
    WaitRetraces(60);
    char line[256];
    int at = std::snprintf(line, sizeof line, "cabinet %u second %u: sent %u, no room %u, heard",
                           g_load_id, second, g_load_sent, g_load_no_room);
    for (int k = 0; k < 8; k++)
      if (g_load_heard[k])
        at += std::snprintf(line + at, sizeof line - size_t(at), " %u from %d", g_load_heard[k], k);
    std::printf("%s\n", line);
  }
}
} // namespace

int main(int argc, char** argv)
{
  cab_board_start(argc, argv);
  const char* which = std::getenv("TESTIMAGE_CASE");
  const char* name = which ? which : "";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!std::strcmp(name, "retraces"))
    return Retraces();
  if (!std::strcmp(name, "reset"))
    return Reset();
  if (!std::strcmp(name, "inputs"))
    return Inputs();
  if (!std::strcmp(name, "watchdog"))
    return Watchdog();
  if (!std::strcmp(name, "idle"))
    return Idle();
  if (!std::strcmp(name, "poll-vsync"))
    return PollVsync();
  if (!std::strcmp(name, "sound"))
    return Sound();
  if (!std::strcmp(name, "glide"))
    return Glide();
  if (!std::strcmp(name, "net"))
    return Net();
  if (!std::strcmp(name, "net-load"))
    return NetLoad();
  if (!std::strcmp(name, "triangles"))
    return Triangles();
  std::fprintf(stderr, "board_test_image: TESTIMAGE_CASE names no case\n");
  return 1;
}
