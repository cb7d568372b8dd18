// ps2LoadEffect.cpp -- the loading-screen thread, its modes, lock and stop handshake.
#include "port/ps2LoadEffect.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/base/fuzz_mark.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/ps2File.h"
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#endif
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
#include "port/ps2pad.h"
#endif

namespace
{
namespace ee = console::ee;

constexpr uint32_t PIC_FADE = 1;
constexpr uint32_t PIC_ZOOM = 2;
constexpr uint32_t PIC_MOVE = 4;
// The boat racer's stop waits for no field: its loading thread runs above the main thread, and
// its frame present paces every frame the program draws after the stop.
constexpr bool FAST_STOP = PORT_PROGRAM == PORT_PROGRAM_ZELVO;

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
using Picture = LoadEffectPicture;
#else
struct Picture
{
  uint32_t flags;
  D2dSurface* surface;
  float srcCx, srcCy, srcW, srcH;
  float dstCx, dstCy, dstW, dstH;
  float alphaStart, alphaEnd;
  int32_t fadeLength, fadeStart;
  float zoomStart, zoomEnd;
  int32_t zoomLength, zoomStartFrame;
  float moveStartX, moveStartY, moveEndX, moveEndY;
  int32_t moveLength, moveStartFrame;
  float alpha, x, y, w, h; // the results
};
#endif

struct State
{
  int discFlag;
  int threadId = -1; // -1 also before loadEffectInit
  int priority;
  int stackSize;
  void* stack;
  int wakeSema;
  int lockSema;
  std::atomic<int> lockOwner;
  int lockCount;
  std::atomic<int> active;
  std::atomic<uint8_t> stopRequest; // 0 run, 1 stop requested, 2 stopped
  std::atomic<uint32_t> frame;
  uint32_t modeStart;
  uint32_t lastPresent;
  std::atomic<uint8_t> mode;
  int32_t subState;
  Picture picture;
  int32_t fadeIn, fadeOut, fadeOutAfter;
  float target;
  float progressStart, progressEnd;
  uint32_t progressStartFrame;
  int32_t progressLength;
  int32_t text;
  D2dSurface mainPicture, textPicture[2], padPicture, choosePicture, startPicture;
  int padPresent;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
  std::atomic<int> command;
  void (*content)(int command);
#endif
};
State s;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
// Outside the state: the start-up's reset of the module keeps the count.
uint32_t s_starts = 0;
#endif

float DrawWidth()
{
  return static_cast<float>(d2dGetDrawSurface()->width);
}
float DrawHeight()
{
  return static_cast<float>(d2dGetDrawSurface()->height);
}

int32_t Elapsed(uint32_t since)
{
  return static_cast<int32_t>(s.frame.load() - since);
}

float Lerp(float a, float b, int32_t elapsed, int32_t length)
{
  if (length <= 0 || elapsed >= length)
    return b;
  return a + (b - a) * static_cast<float>(elapsed) / static_cast<float>(length);
}

// The picture fills the draw surface, fading from a to b over length frames from now.
void UsePicture(D2dSurface* surface, float a, float b, int32_t length)
{
  Picture& p = s.picture;
  p = {};
  p.flags = PIC_FADE;
  p.surface = surface;
  p.srcW = static_cast<float>(surface->width);
  p.srcH = static_cast<float>(surface->height);
  p.srcCx = p.srcW / 2;
  p.srcCy = p.srcH / 2;
  p.dstW = DrawWidth();
  p.dstH = DrawHeight();
  p.dstCx = p.dstW / 2;
  p.dstCy = p.dstH / 2;
  p.alphaStart = a;
  p.alphaEnd = b;
  p.fadeLength = length;
  p.fadeStart = static_cast<int32_t>(s.frame.load());
}

[[maybe_unused]] void FadeStep()
{
  if (s.subState == 0 && Elapsed(s.modeStart) >= s.fadeIn)
  {
    if (!s.fadeOutAfter)
    {
      s.mode = LOADEFFECT_NONE;
      return;
    }
    s.subState = 1;
    s.modeStart = s.frame;
    UsePicture(&s.mainPicture, s.target, 0.0f, s.fadeOut);
  }
  else if (s.subState == 1 && Elapsed(s.modeStart) >= s.fadeOut)
  {
    s.mode = LOADEFFECT_NONE;
    return;
  }
  loadEffectFill(0, 0, 0, 1.0f);
}

[[maybe_unused]] void ProgressStep()
{
  const float progress =
      Lerp(s.progressStart, s.progressEnd, Elapsed(s.progressStartFrame), s.progressLength);
  d2dDrawAlpha(&s.mainPicture, 0, 0, DrawWidth(), DrawHeight(), 1.0f);
  d2dFillDrawRect(172, 428, static_cast<float>(static_cast<int>(314 * progress)), 6, 189, 190, 174,
                  0.7f);
}

[[maybe_unused]] void DrawPicture()
{
  Picture& p = s.picture;
  const uint32_t now = s.frame;
  p.alpha = (p.flags & PIC_FADE) ? Lerp(p.alphaStart, p.alphaEnd,
                                        static_cast<int32_t>(now) - p.fadeStart, p.fadeLength)
                                 : 1.0f;
  if (p.flags & PIC_ZOOM)
  {
    const float scale =
        Lerp(p.zoomStart, p.zoomEnd, static_cast<int32_t>(now) - p.zoomStartFrame, p.zoomLength);
    p.w = scale * p.srcW;
    p.h = scale * p.srcH;
  }
  else
  {
    p.w = DrawWidth();
    p.h = DrawHeight();
  }
  p.x = p.dstCx - p.w / 2;
  p.y = p.dstCy - p.h / 2;
  if (p.flags & PIC_MOVE)
  {
    const int32_t e = static_cast<int32_t>(now) - p.moveStartFrame;
    p.x += Lerp(p.moveStartX, p.moveEndX, e, p.moveLength);
    p.y += Lerp(p.moveStartY, p.moveEndY, e, p.moveLength);
  }
  if (p.surface)
    d2dDrawSubRectAlpha(p.surface, p.srcCx - p.srcW / 2, p.srcCy - p.srcH / 2, p.srcW, p.srcH, p.x,
                        p.y, p.w, p.h, p.alpha);
}

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// The boat racer's frame: the game's content for the command, the animated picture, and a
// present once per blank.
void Step()
{
  FlushCache(ee::WRITEBACK_DCACHE);
  const int command = s.command;
  if (command != 0 && s.content)
    s.content(command);
  if (s.picture.surface)
    DrawPicture();
  loadEffectPresent(0);
}
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
LoadEffectScreen s_screen{};

// The logo's blink: in over 30 frames, out over 30.
float LogoAlpha()
{
  const int32_t t = Elapsed(s_screen.placeStartFrame) % 60;
  return t < 30 ? static_cast<float>(t) / 30.0f : static_cast<float>(60 - t) / 30.0f;
}

void ScreenStep(int mode, bool force = false)
{
  ++s_screen.counter;
  float fade = 1.0f;
  if (s_screen.fadeActive)
    fade = Lerp(s_screen.fadeStart, s_screen.fadeEnd, Elapsed(s_screen.fadeStartFrame),
                s_screen.fadeFrames);
  loadEffectFill(0, 0, 0, 1.0f);
  const D2dSurface& capture = s_screen.capture;
  if (mode == 1)
    d2dDrawAlpha(&capture, 0, 0, capture.width, capture.height, fade);
  else
    d2dDrawAlpha(&capture, 0, 0, DrawWidth(), DrawHeight(), fade);
  const D2dSurface& logo = s_screen.logo;
  d2dDrawAlpha(&logo, s_screen.logoX, s_screen.logoY, logo.width, logo.height, LogoAlpha());
  if (mode == 8)
  {
    const D2dSurface& press = s_screen.second;
    d2dDrawAlpha(&press, (DrawWidth() - press.width) / 2, s_screen.logoY - 40 - press.height,
                 press.width, press.height, 1.0f);
  }
  loadEffectPresent(force ? 1 : 0);
}

void Step()
{
  FlushCache(ee::WRITEBACK_DCACHE);
  const int mode = s.mode;
  if (mode == 1 || mode == 8)
    ScreenStep(mode);
}
#else
void Step()
{
  FlushCache(ee::WRITEBACK_DCACHE);
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  const int command = s.command;
  if (command != 0 && s.content)
    s.content(command);
#endif
  const int mode = s.mode;
  if (mode == LOADEFFECT_FADE)
    FadeStep();
  else if (mode == LOADEFFECT_PROGRESS)
    ProgressStep();
  else if (mode == LOADEFFECT_FADEOUT)
  {
    if (Elapsed(s.modeStart) > s.fadeOut)
      s.mode = LOADEFFECT_NONE;
    else
      loadEffectFill(0, 0, 0, 1.0f);
  }
  if (s.mode != LOADEFFECT_NONE)
    DrawPicture();
  if (mode == 2 || mode == 3 || mode == 4 || mode == 7)
    loadEffectPresent(0);
}
#endif

void ThreadMain(void*)
{
  while (!s.stopRequest)
  {
    ee::WaitSema(s.wakeSema);
    loadEffectLock();
    if (!s.stopRequest)
      Step();
    loadEffectUnlock();
  }
  s.stopRequest = 2;
  ee::ExitThread();
}

[[maybe_unused]] void PictureFailed(int line)
{
  std::printf("d2dAssert Failed: %s[%d]", "ps2LoadEffect", line);
  ps2Stop("the loading screen's picture is damaged");
}

// Sets the alpha bit of every pixel but 0, which stays transparent.
FUZZ_NO_HOOKS void MarkOpaquePixels(uint16_t* pixels, uint32_t count)
{
  for (uint32_t i = 0; i < count; i++)
    if (pixels[i])
      pixels[i] |= 0x8000;
}
} // namespace

namespace
{
void Init(int discFlag, int priority, int stackSize, int palFlag)
{
  d2dInitScreen(palFlag);
  s.~State();
  new (&s) State{};
  s.discFlag = discFlag;
  s.threadId = -1;
  s.priority = priority;
  s.stackSize = stackSize;
  s.wakeSema = ee::CreateSema({0, 1});
  s.lockSema = ee::CreateSema({1, 1});
  s.lockOwner = -1;
  ps2SetVBlankHook(loadEffectVBlank);
}
} // namespace

void loadEffectInit(int discFlag, int priority, int stackSize, int palFlag)
{
  Init(discFlag, priority, stackSize, palFlag);
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
void loadEffectInit(int discFlag, int priority, int stackSize)
{
  Init(discFlag, priority, stackSize, GSettings.bPal);
}
#endif

void loadEffectVBlank()
{
  s.frame = static_cast<uint32_t>(ps2GetFrameCount());
  if (s.active)
    ee::iSignalSema(s.wakeSema);
}

namespace
{
void Lock(int sema, std::atomic<int>& owner, int& count)
{
  const int self = ee::GetThreadId();
  if (owner != self)
  {
    ee::WaitSema(sema);
    owner = self;
  }
  count++;
}

void Unlock(int sema, std::atomic<int>& owner, int& count)
{
  if (owner != ee::GetThreadId())
    return;
  if (--count == 0)
  {
    owner = -1;
    ee::SignalSema(sema);
  }
}
} // namespace

#if PORT_PROGRAM == PORT_PROGRAM_KESH
void loadEffectLock(LoadEffectLockRec* lock)
{
  if (lock)
    Lock(lock->sema, lock->owner, lock->count);
  else
    Lock(s.lockSema, s.lockOwner, s.lockCount);
}

void loadEffectUnlock(LoadEffectLockRec* lock)
{
  if (lock)
    Unlock(lock->sema, lock->owner, lock->count);
  else
    Unlock(s.lockSema, s.lockOwner, s.lockCount);
}
#else
void loadEffectLock()
{
  Lock(s.lockSema, s.lockOwner, s.lockCount);
}

void loadEffectUnlock()
{
  Unlock(s.lockSema, s.lockOwner, s.lockCount);
}
#endif

void loadEffectStart()
{
  if (s.threadId >= 0)
    return;
  loadEffectLock();
  sceGsSyncV(0);
  sceGsSyncPath(0, 0);
  s.stack = ee::HeapAllocAligned(64, static_cast<size_t>(s.stackSize));
  s.stopRequest = 0;
  s.mode = LOADEFFECT_NONE;
  s.subState = 0;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  s.command = 0;
  padq_SetPortCheck(0);
#endif
  ee::ThreadParam param;
  param.entry = ThreadMain;
  param.priority = s.priority;
  param.stack_size = static_cast<uint32_t>(s.stackSize);
  param.name = "loadEffect";
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  s_starts++;
#endif
  s.threadId = ee::CreateThread(param);
  ee::SignalSema(s.wakeSema);
  ee::StartThread(s.threadId, nullptr);
  s.active = 1;
  loadEffectUnlock();
}

void loadEffectStop()
{
  if (s.threadId < 0)
    return;
  s.active = 0;
  s.stopRequest = 1;
  while (s.stopRequest != 2)
  {
    ee::SignalSema(s.wakeSema);
    // Woken while it waits, the thread (above the main thread) has seen the request and ended
    // before the signal returns.
    if (FAST_STOP && s.stopRequest == 2)
      break;
    sceGsSyncV(0);
  }
  ee::DeleteThread(s.threadId);
  s.threadId = -1;
  ee::HeapFree(s.stack);
  s.stack = nullptr;
  s.mode = LOADEFFECT_NONE;
  s.subState = 0;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  s.command = 0; // the page ends with its thread
#endif
  // The thread's last frame is presented; only its drawing has to be over before the program
  // draws again.
  if (!FAST_STOP)
    sceGsSyncV(0);
  sceGsSyncPath(0, 0);
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  padq_SetPortCheck(1);
#endif
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
LoadEffectScreen* loadEffectScreen()
{
  return &s_screen;
}

void loadEffectStoreMode(int mode)
{
  s.mode = static_cast<uint8_t>(mode);
  s.subState = 0;
  s.modeStart = s.frame;
}

uint32_t loadEffectFrame()
{
  return s.frame;
}

void loadEffectShowScreen()
{
  const int mode = s.mode;
  if (mode == 1 || mode == 8)
    ScreenStep(mode, true);
}
#endif

void loadEffectSetMode(int mode, const void* parameter)
{
  s.mode = static_cast<uint8_t>(mode);
  s.subState = 0;
  s.modeStart = s.frame;
  switch (mode)
  {
  case LOADEFFECT_BACKGROUND:
    if (parameter)
    {
      d2dResetVram();
      if (loadEffectLoadPicture("LoadingEffect\\bg.x16", &s.mainPicture, 0))
      {
        d2dDrawAlpha(&s.mainPicture, 0, 0, DrawWidth(), DrawHeight(), 1.0f);
        d2dPresent(1);
      }
    }
    s.mode = LOADEFFECT_NONE;
    break;
  case LOADEFFECT_PROGRESS:
    s.padPresent = 0;
    s.picture.surface = nullptr;
    s.progressStart = 0.0f;
    s.progressEnd = parameter ? *static_cast<const float*>(parameter) : 1.0f;
    s.progressStartFrame = s.frame;
    s.progressLength = 1200;
    break;
  case LOADEFFECT_FADE:
  {
    const auto* fade = static_cast<const LoadEffectFade*>(parameter);
    d2dResetVram();
    if (!loadEffectLoadPicture(fade->picture, &s.mainPicture, 0))
    {
      s.mode = LOADEFFECT_NONE;
      break;
    }
    loadEffectFill(0, 0, 0, 1.0f);
    loadEffectPresent(1);
    sceGsSyncPath(0, 0);
    sceGsSyncV(0);
    s.fadeIn = fade->fadeInFrames;
    s.fadeOutAfter = fade->fadeOut;
    s.fadeOut = fade->fadeOutFrames;
    s.target = fade->targetAlpha;
    s.modeStart = s.frame;
    UsePicture(&s.mainPicture, 0.0f, s.target, s.fadeIn);
    break;
  }
  case LOADEFFECT_FADEOUT:
  {
    s.fadeOut = *static_cast<const int*>(parameter);
    d2dResetVram();
    const D2dSurface* display = d2dGetDisplaySurface();
    if (!d2dAllocSurface(&s.mainPicture, display->width, display->height, 16, 0))
    {
      s.mode = LOADEFFECT_NONE;
      break;
    }
    d2dDraw(&s.mainPicture, display, 0, 0, static_cast<float>(display->width),
            static_cast<float>(display->height));
    loadEffectFill(0, 0, 0, 1.0f);
    UsePicture(&s.mainPicture, 1.0f, 0.0f, s.fadeOut);
    break;
  }
  case LOADEFFECT_CHOOSE:
    loadEffectLoadPicture("loader\\pad.x16", &s.padPicture, 1);
    loadEffectLoadPicture("loader\\txt_choose.x16", &s.choosePicture, 1);
    loadEffectLoadPicture("loader\\txt_start.x16", &s.startPicture, 1);
    s.fadeIn = s.fadeOut = 10;
    s.text = parameter ? 1 : 0;
    s.subState = 2;
    break;
  default:
    break;
  }
}

void loadEffectShow(float seconds)
{
  loadEffectWaitIdle();
  loadEffectLock();
  const int frames = static_cast<int>(60.0f * seconds);
  loadEffectSetMode(LOADEFFECT_FADEOUT, &frames);
  loadEffectUnlock();
}

void loadEffectWaitIdle()
{
  while (s.mode != LOADEFFECT_NONE)
    sceGsSyncV(0);
}

int loadEffectPresent(int force)
{
  const uint32_t frame = s.frame;
  if (!force && frame == s.lastPresent)
    return 0;
  d2dPresent(0);
  s.lastPresent = frame;
  return 1;
}

int loadEffectPresentAreas(const int* areas, int count)
{
  const uint32_t frame = s.frame;
  if (frame == s.lastPresent)
    return 0;
  for (int i = 0; i < count; i++)
  {
    const int* a = areas + 4 * i;
    if (!d2dPresentArea(a[0], a[1], a[2], a[3]))
      return 0;
  }
  s.lastPresent = frame;
  return 1;
}

int loadEffectIdle()
{
  return s.mode == LOADEFFECT_NONE;
}

void loadEffectFill(int red, int green, int blue, float alpha)
{
  d2dFillDrawRect(0, 0, DrawWidth(), DrawHeight(), red, green, blue, alpha);
}

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
namespace
{
// The picture's header and pixels streamed from the disk image; nullptr when the file is not
// there, or its header disagrees with its size (width x height x 2 against the byte count and
// the file), or the pixels cannot be had.
uint16_t* StreamPicture(const char* name, X16Header* header)
{
  const int channel = diStreamOpen(name);
  if (channel < 0)
    return nullptr;
  uint8_t head[X16_HEADER_SIZE];
  const int32_t size = diStreamGetSize(channel);
  uint16_t* pixels = nullptr;
  if (size >= static_cast<int32_t>(X16_HEADER_SIZE) &&
      diStreamRead(channel, head, X16_HEADER_SIZE) == static_cast<int32_t>(X16_HEADER_SIZE))
  {
    std::memcpy(header, head, sizeof(*header));
    if (d2dX16Valid(*header, static_cast<uint32_t>(size)))
    {
      pixels = static_cast<uint16_t*>(d2dMalloc(header->bytes));
      const auto want = static_cast<int32_t>(header->bytes);
      if (pixels && diStreamRead(channel, pixels, want) != want)
      {
        d2dFree(pixels);
        pixels = nullptr;
      }
    }
  }
  diStreamClose(channel);
  return pixels;
}

// The same from a plain file (the disc or the host, as the whole-file loader names it).
uint16_t* FilePicture(const char* name, X16Header* header)
{
  ps2SetDataFile(name);
  char path[300];
  if (GSettings.bCd)
  {
    char upper[256];
    std::snprintf(upper, sizeof(upper), "%s", name);
    for (char* p = upper; *p; ++p)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    std::snprintf(path, sizeof(path), "cdrom0:\\%s;1", upper);
  }
  else
    std::snprintf(path, sizeof(path), "host0:%s", name);
  const int fd = ee::FioOpen(path, ee::FIO_RDONLY);
  if (fd < 0)
    return nullptr;
  uint16_t* pixels = nullptr;
  uint8_t head[X16_HEADER_SIZE];
  const int size = ee::FioLseek(fd, 0, ee::FIO_SEEK_END);
  if (size >= static_cast<int>(X16_HEADER_SIZE) && ee::FioLseek(fd, 0, ee::FIO_SEEK_SET) == 0 &&
      ee::FioRead(fd, head, X16_HEADER_SIZE) == static_cast<int>(X16_HEADER_SIZE))
  {
    std::memcpy(header, head, sizeof(*header));
    if (d2dX16Valid(*header, static_cast<uint32_t>(size)))
    {
      pixels = static_cast<uint16_t*>(d2dMalloc(header->bytes));
      const auto want = static_cast<int>(header->bytes);
      if (pixels && ee::FioRead(fd, pixels, want) != want)
      {
        d2dFree(pixels);
        pixels = nullptr;
      }
    }
  }
  ee::FioClose(fd);
  return pixels;
}
} // namespace

int loadEffectLoadPicture(const char* name, D2dSurface* surface, int markOpaque, int fromImage)
{
  X16Header header;
  auto* pixels =
      fromImage && diIsImageOpen() ? StreamPicture(name, &header) : FilePicture(name, &header);
  if (!pixels)
    return 0;
#else
int loadEffectLoadPicture(const char* name, D2dSurface* surface, int markOpaque)
{
  // Every picture comes through the whole-file load, from the disc or the host.
  X16Header header;
  auto* pixels = static_cast<uint16_t*>(d2dLoadFile(name, &header));
  if (!pixels)
    return 0;
#endif
  // A header that promises more pixels than the file holds would upload past the block.
  if (header.bytes < static_cast<uint32_t>(header.width) * header.height * 2)
  {
    d2dFree(pixels);
    return 0;
  }
  if (markOpaque)
  {
    MarkOpaquePixels(pixels, header.bytes / 2);
    header.flags |= 1;
  }
  if (!d2dAllocSurface(surface, header.width, header.height, 16, header.flags & 1))
  {
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
    // A picture graphics memory has no room for is refused, not a stop: the truck racer's
    // loading screen then stays off for the phase.
    d2dFree(pixels);
    return 0;
#else
    PictureFailed(365);
#endif
  }
  d2dUploadImage(surface, pixels, 2);
  d2dFree(pixels);
  return 1;
}

int loadEffectGetMode()
{
  return s.mode;
}

int loadEffectThreadId()
{
  return s.threadId;
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
uint32_t loadEffectStartCount()
{
  return s_starts;
}
#endif

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
LoadEffectPicture* loadEffectPicture()
{
  return &s.picture;
}
#endif

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KESH
int loadEffectGetCommand()
{
  return s.command;
}

void loadEffectSetCommand(int command)
{
  s.command = command;
}

void loadEffectSetContentHook(void (*draw)(int command))
{
  s.content = draw;
}

int loadEffectIsIdle()
{
  return s.threadId < 0 ? 1 : 0;
}

uint32_t loadEffectFrame()
{
  return s.frame;
}
#endif
