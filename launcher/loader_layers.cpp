// loader_layers.cpp -- the main menu's still layers kept as pictures.
//
// Under the cursor the menu draws the background, the banner, the item column and the item's
// selection and title. Only the banner changes from frame to frame (its colour), and the column
// lies over it only inside the banner's rectangle. So the background, column, selection and
// title are drawn once per item and read back from the draw buffer; each frame copies that
// picture in and then the banner's rectangle: the background there, the banner, then the column
// and selection clipped to the rectangle. Every pixel is what the layers drawn one by one give,
// since each comes from the same pixels drawn in the same order.
//
// The banner's colour is three counters that step on their own: the rectangle's red bytes
// follow from the red counter alone, and so on (modulation, filtering, blending, dithering and
// clamping work a channel at a time; the alpha bytes follow from none). So each channel of the
// rectangle as drawn is kept per value of its counter, a few dozen each, and a frame whose
// three values are all kept puts the rectangle together from them instead of drawing it.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_regs.h"
#include "launcher/loader.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/sprite.h"

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

// Window pixels around the banner's corners that are drawn again every frame with it: a pixel
// more than its triangles cover.
constexpr int MARGIN = 1;

// A colour counter's values lie below this.
constexpr int LEVELS = 256;
// Channel planes kept at most (the counters take 89 values together).
constexpr int MAX_PLANES = 96;

int s_cacheOn = 1;
bool s_noMemory = false;
uint32_t* s_composite = nullptr;  // the still layers, the draw buffer's size
uint32_t* s_bannerBack = nullptr; // the background inside the banner's rectangle
int s_composedItem = -1;

uint32_t* s_rect = nullptr; // the banner's rectangle, read back or put together

// One byte of each pixel of the rectangle (red, green, blue or alpha) as drawn for the composed
// item. s_plane[c][v] is the plane of channel c drawn with its counter at v (-1: none yet);
// s_planeAlpha the alpha bytes (-1: none yet). Planes keep their memory from item to item.
uint8_t* s_planes[MAX_PLANES];
int s_planeCount = 0;      // with memory
int s_planeUsed = 0;       // holding a channel of the composed item
bool s_planesFull = false; // no memory for more
int16_t s_plane[3][LEVELS];
int16_t s_planeAlpha = -1;

// The banner's rectangle: window pixels [x0, x1) x [y0, y1) and layout rows top..bottom.
struct Area
{
  int x0, y0, x1, y1;
  float top, bottom;
};
Area s_area;

// What a menu frame drew over the still layers besides the banner (the cursor, the preview), in
// window pixels. Only those areas and the banner's differ from one frame to the next, so a frame
// that follows one drawn the same way puts back the still layers only where the last frame drew,
// and the display takes only those areas, the banner's and the new ones.
struct Box
{
  int x0, y0, x1, y1;
};
constexpr int MAX_BOXES = 6;
struct Boxes
{
  int count = 0;
  bool overflow = false; // more than MAX_BOXES: the whole screen
  Box box[MAX_BOXES];
};
Boxes s_drawn;   // this frame's, since its layers
Boxes s_putBack; // the last frame's, put back this frame
// The draw buffer holds s_composedItem's still layers with the banner and s_drawn over them, as
// left by the frame counted s_keptFrame (gsPktFrameCount).
bool s_kept = false;
unsigned s_keptFrame = 0;
// The display holds the draw buffer as that frame left it.
bool s_shown = false;
bool s_layersKept = false;   // this frame's layers came from the kept picture
bool s_putBackOnly = false;  // ... and only the last frame's boxes were put back
uint32_t* s_patch = nullptr; // a box's pixels of the still layers, rows packed
size_t s_patchPixels = 0;

// Window pixel of a layout-screen position, as the sprite routines place it (the 2D layer
// puts the window's origin at the screen's top left).
int WindowX(float x)
{
  return ps2ScaleX(static_cast<int>(x - 320)) + GSettings.width / 2;
}

int WindowY(float y)
{
  return ps2ScaleY(static_cast<int>(y - 224)) + GSettings.height / 2;
}

void ForgetPlanes();

// The background picture and room for the layers; false (drawn one by one) without them.
bool Ready()
{
  if (!s_cacheOn || s_noMemory || !loaderBackground())
    return false;
  if (s_composite)
    return true;
  const int w = GSettings.width, h = GSettings.height;
  float x1, y1, x2, y2;
  loaderPressStartArea(&x1, &y1, &x2, &y2);
  Area a;
  a.x0 = std::clamp(WindowX(x1) - MARGIN, 0, w);
  a.x1 = std::clamp(WindowX(x2) + MARGIN, 0, w);
  a.y0 = std::clamp(WindowY(y1) - MARGIN, 0, h);
  a.y1 = std::clamp(WindowY(y2) + MARGIN, 0, h);
  // Layout rows: a few more, as the screen's scale may round a row either way.
  a.top = y1 - 4;
  a.bottom = y2 + 4;
  const size_t area_bytes = static_cast<size_t>(a.x1 - a.x0) * (a.y1 - a.y0) * 4;
  auto* composite = static_cast<uint32_t*>(ee::HeapAllocAligned(64, size_t{4} * w * h));
  auto* back = static_cast<uint32_t*>(ee::HeapAllocAligned(64, std::max<size_t>(area_bytes, 64)));
  auto* rect = static_cast<uint32_t*>(ee::HeapAllocAligned(64, std::max<size_t>(area_bytes, 64)));
  if (!composite || !back || !rect || a.x0 >= a.x1 || a.y0 >= a.y1)
  {
    for (void* block :
         {static_cast<void*>(composite), static_cast<void*>(back), static_cast<void*>(rect)})
      if (block)
        ee::HeapFree(block);
    s_noMemory = true;
    return false;
  }
  const uint32_t* background = loaderBackground();
  for (int y = a.y0; y < a.y1; y++)
    std::memcpy(back + static_cast<size_t>(y - a.y0) * (a.x1 - a.x0),
                background + static_cast<size_t>(y) * w + a.x0,
                static_cast<size_t>(a.x1 - a.x0) * 4);
  s_area = a;
  s_composite = composite;
  s_bannerBack = back;
  s_rect = rect;
  ForgetPlanes();
  return true;
}

int DrawBlock()
{
  return gsPktDrawPage() * 32;
}

// Copies a rectangle of 32-bit pixels (rows packed, 64-byte aligned) into the draw buffer.
void UploadArea(const uint32_t* pixels, const Area& a)
{
  ee::GsImageTransfer transfer;
  sceGsSyncPath(0, 0);
  FlushCache(0);
  sceGsSetDefLoadImage(&transfer, static_cast<short>(DrawBlock()),
                       static_cast<short>(GSettings.width / 64), gs::PSMCT32,
                       static_cast<short>(a.x0), static_cast<short>(a.y0),
                       static_cast<short>(a.x1 - a.x0), static_cast<short>(a.y1 - a.y0));
  sceGsExecLoadImage(&transfer, pixels);
  sceGsSyncPath(0, 0);
}

void WriteScissor(int x0, int y0, int x1, int y1)
{
  gsPktWriteAD(g_gsPktPtr, gs::GS_SCISSOR_1,
               static_cast<uint64_t>(x0) | static_cast<uint64_t>(x1) << 16 |
                   static_cast<uint64_t>(y0) << 32 | static_cast<uint64_t>(y1) << 48);
  g_gsPktPtr += 16;
}

void SetScissor(int x0, int y0, int x1, int y1)
{
  gsPktOpen();
  gsPktOpenGifTag();
  WriteScissor(x0, y0, x1, y1);
  gsPktCloseGifTag();
  gsPktClose();
}

// The sprite routines place the window's centre at 2048. The frame's start sets the buffers
// but not the window, which is whatever was drawn last: before the first frame the loading
// screen's, which puts the layers off the window, and the kept still layers would keep that.
void SetWindow()
{
  const D2dSurface* draw = d2dGetDrawSurface();
  gsPktOpen();
  gsPktOpenGifTag();
  gsPktWriteAD(g_gsPktPtr, gs::GS_XYOFFSET_1,
               static_cast<uint64_t>(2048 - GSettings.width / 2) * 16 |
                   static_cast<uint64_t>(2048 - GSettings.height / 2) * 16 << 32);
  g_gsPktPtr += 16;
  WriteScissor(0, 0, draw->width - 1, draw->height - 1);
  gsPktCloseGifTag();
  gsPktClose();
}

// Sends the frame's packet so far and waits until it is drawn; the frame goes on in a new
// packet. False when the packet was dropped.
bool SendAndWait()
{
  const uint32_t dropped = dmaPktDropped();
  const int buffer = dmaPktBuilding();
  dmaPktEnd();
  dmaPktKick();
  // A transfer still on its way keeps the buffer waiting: it goes once the channel is free.
  while (dmaPktState(buffer) == DMA_PKT_READY)
  {
    sceGsSyncPath(0, 0);
    dmaPktKick();
  }
  dmaPktBegin();
  dmaPktClearFlag();
  sceGsSyncPath(0, 0);
  return dmaPktDropped() == dropped;
}

bool Store(uint32_t* pixels, int x0, int y0, int x1, int y1)
{
  ee::GsImageTransfer transfer;
  ee::GsSetDefStoreImage(&transfer, DrawBlock(), GSettings.width / 64, gs::PSMCT32, x0, y0, x1 - x0,
                         y1 - y0);
  return sceGsExecStoreImage(&transfer, pixels) == 0;
}

// Draws the still layers of item over the background and reads the draw buffer back. False
// when the packet was dropped (the draw buffer then holds the background only).
bool Compose(int item)
{
  loaderUploadBackground();
  loaderDrawItemColumn();
  loaderDrawSelection(item);
  ForgetPlanes();
  return SendAndWait() && Store(s_composite, 0, 0, GSettings.width, GSettings.height);
}

size_t AreaPixels()
{
  return static_cast<size_t>(s_area.x1 - s_area.x0) * (s_area.y1 - s_area.y0);
}

// Puts the still layers back over each box; false when there is no room for a box's pixels.
bool PutBack(const Boxes& boxes)
{
  if (boxes.overflow)
    return false;
  const int w = GSettings.width;
  for (int i = 0; i < boxes.count; i++)
  {
    const Box& b = boxes.box[i];
    if (b.x0 >= b.x1 || b.y0 >= b.y1)
      continue;
    const size_t pixels = static_cast<size_t>(b.x1 - b.x0) * (b.y1 - b.y0);
    if (pixels > s_patchPixels)
    {
      if (s_patch)
        ee::HeapFree(s_patch);
      s_patch = static_cast<uint32_t*>(ee::HeapAllocAligned(64, pixels * 4));
      s_patchPixels = s_patch ? pixels : 0;
      if (!s_patch)
        return false;
    }
    for (int y = b.y0; y < b.y1; y++)
      std::memcpy(s_patch + static_cast<size_t>(y - b.y0) * (b.x1 - b.x0),
                  s_composite + static_cast<size_t>(y) * w + b.x0,
                  static_cast<size_t>(b.x1 - b.x0) * 4);
    UploadArea(s_patch, Area{b.x0, b.y0, b.x1, b.y1, 0, 0});
  }
  return true;
}

void ForgetPlanes()
{
  for (auto& channel : s_plane)
    std::fill(std::begin(channel), std::end(channel), int16_t{-1});
  s_planeAlpha = -1;
  s_planeUsed = 0;
}

// The counters' values of a colour.
void Levels(int colour, int levels[3])
{
  for (int c = 0; c < 3; c++)
    levels[c] = (colour >> (8 * c)) & 0xFF;
}

// Puts the rectangle for colour together in s_rect; false when a channel is not kept.
bool Assemble(int colour)
{
  int levels[3];
  Levels(colour, levels);
  if (s_planeAlpha < 0)
    return false;
  const uint8_t* planes[4];
  for (int c = 0; c < 3; c++)
  {
    const int16_t index = s_plane[c][levels[c]];
    if (index < 0)
      return false;
    planes[c] = s_planes[index];
  }
  planes[3] = s_planes[s_planeAlpha];
  const size_t n = AreaPixels();
  for (size_t i = 0; i < n; i++)
    s_rect[i] = uint32_t{planes[0][i]} | uint32_t{planes[1][i]} << 8 |
                uint32_t{planes[2][i]} << 16 | uint32_t{planes[3][i]} << 24;
  return true;
}

// A plane for the composed item, or -1 when there is no memory for one.
int16_t NewPlane()
{
  if (s_planeUsed < s_planeCount)
    return static_cast<int16_t>(s_planeUsed++);
  if (s_planesFull || s_planeCount == MAX_PLANES)
    return -1;
  auto* plane = static_cast<uint8_t*>(ee::HeapAllocAligned(64, AreaPixels()));
  if (!plane)
  {
    s_planesFull = true;
    return -1;
  }
  s_planes[s_planeCount++] = plane;
  return static_cast<int16_t>(s_planeUsed++);
}

// Keeps the channels of the rectangle as drawn in colour that are not kept yet.
void KeepChannels(int colour)
{
  int levels[3];
  Levels(colour, levels);
  int16_t* slots[4] = {&s_plane[0][levels[0]], &s_plane[1][levels[1]], &s_plane[2][levels[2]],
                       &s_planeAlpha};
  bool wanted = false;
  for (const int16_t* slot : slots)
    wanted |= *slot < 0;
  if (!wanted || !SendAndWait() || !Store(s_rect, s_area.x0, s_area.y0, s_area.x1, s_area.y1))
    return;
  const size_t n = AreaPixels();
  for (int c = 0; c < 4; c++)
  {
    if (*slots[c] >= 0)
      continue;
    const int16_t index = NewPlane();
    if (index < 0)
      return;
    uint8_t* plane = s_planes[index];
    for (size_t i = 0; i < n; i++)
      plane[i] = static_cast<uint8_t>(s_rect[i] >> (8 * c));
    *slots[c] = index;
  }
}
} // namespace

void loaderDropMenuLayers()
{
  for (int i = 0; i < s_planeCount; i++)
    ee::HeapFree(s_planes[i]);
  s_planeCount = 0;
  s_planesFull = false;
  ForgetPlanes();
  for (uint32_t** block : {&s_composite, &s_bannerBack, &s_rect, &s_patch})
  {
    if (*block)
      ee::HeapFree(*block);
    *block = nullptr;
  }
  s_patchPixels = 0;
  s_composedItem = -1;
  s_noMemory = false;
  s_kept = s_shown = false;
}

void loaderSetLayerCache(int on)
{
  s_cacheOn = on;
  s_composedItem = -1;
  s_kept = s_shown = false;
  ForgetPlanes();
}

void loaderDrawMenuLayers(int item)
{
  const bool follows = s_kept && gsPktFrameCount() == s_keptFrame + 1;
  s_kept = false;
  s_layersKept = s_putBackOnly = false;
  s_putBack = s_drawn;
  s_drawn = Boxes{};
  SetWindow();
  if (!Ready())
  {
    loaderUploadBackground();
    loaderDrawPressStart();
    loaderDrawItemColumn();
    loaderDrawSelection(item);
    return;
  }
  if (item != s_composedItem)
  {
    s_composedItem = Compose(item) ? item : -1;
    if (s_composedItem < 0)
    {
      // The background is in; the rest as usual.
      loaderDrawPressStart();
      loaderDrawItemColumn();
      loaderDrawSelection(item);
      return;
    }
  }
  else if (follows && item == s_composedItem && PutBack(s_putBack))
  {
    s_putBackOnly = true;
  }
  else
  {
    sprUploadBackground(s_composite);
  }
  s_layersKept = true;
  const int colour = loaderPressStartColour();
  if (Assemble(colour))
  {
    UploadArea(s_rect, s_area);
    loaderSkipPressStart();
    return;
  }
  UploadArea(s_bannerBack, s_area);
  loaderDrawPressStart();
  // The column starts right of the rectangle's left edge, so its rows are only cut short.
  SetScissor(s_area.x0, s_area.y0, s_area.x1 - 1, s_area.y1 - 1);
  loaderDrawColumnRows(item, s_area.top, s_area.bottom);
  SetWindow();
  // The rectangle is kept before anything is drawn over it.
  KeepChannels(colour);
}

void loaderMenuDrew(float x1, float y1, float x2, float y2)
{
  // Two pixels more each way than the corners (triangles cover no pixel past them), widened to
  // whole 16 x 8 blocks of the 16-bit display, which the present copies a block row at a time,
  // and so to whole quadwords of the put-back's rows.
  constexpr int SLACK = MARGIN + 1;
  const int w = GSettings.width, h = GSettings.height;
  const Box b{std::clamp((WindowX(std::min(x1, x2)) - SLACK) & ~15, 0, w),
              std::clamp((WindowY(std::min(y1, y2)) - SLACK) & ~7, 0, h),
              std::clamp((WindowX(std::max(x1, x2)) + SLACK + 16) & ~15, 0, w),
              std::clamp((WindowY(std::max(y1, y2)) + SLACK + 8) & ~7, 0, h)};
  if (s_drawn.count == MAX_BOXES)
    s_drawn.overflow = true;
  else
    s_drawn.box[s_drawn.count++] = b;
}

void loaderPresentMenu(int plain)
{
  sceGsSyncV(0);
  plain = plain && s_layersKept && !s_drawn.overflow && loadEffectIdle();
  int presented = 0;
  if (plain && s_putBackOnly && s_shown)
  {
    // The display differs from the draw buffer only where this frame or the last drew.
    int areas[4 * (2 * MAX_BOXES + 1)];
    int n = 0;
    auto add = [&](const Box& b)
    {
      if (b.x0 >= b.x1 || b.y0 >= b.y1)
        return;
      int* a = areas + 4 * n++;
      a[0] = b.x0;
      a[1] = b.y0;
      a[2] = b.x1 - b.x0;
      a[3] = b.y1 - b.y0;
    };
    // The banner's in whole blocks as the boxes are.
    add(Box{s_area.x0 & ~15, s_area.y0 & ~7, std::min<int>((s_area.x1 + 15) & ~15, GSettings.width),
            std::min<int>((s_area.y1 + 7) & ~7, GSettings.height)});
    for (const Boxes* boxes : {&s_putBack, &s_drawn})
      for (int i = 0; i < boxes->count; i++)
        add(boxes->box[i]);
    presented = loadEffectPresentAreas(areas, n);
  }
  else
  {
    presented = loadEffectPresent(0);
  }
  // A frame that was not presented leaves the display behind the draw buffer.
  s_shown = plain && presented;
  s_kept = plain;
  s_keptFrame = gsPktFrameCount();
}
