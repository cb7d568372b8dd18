// display.cpp -- the flare's visibility test over the GS's depth buffer.
#include "tests/boat/boatsim/display.h"

#include <cstdint>

#include "boat/engine/gfx.h"
#include "boat/sim/flare.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"

namespace boatsim
{
namespace
{
namespace gs = console::hw::gs;

struct DepthBuffer
{
  const gs::GsMemory* memory;
  uint32_t block, width; // base in 64-word blocks, width in 64-pixel units
  float scaleX, scaleY;  // GS pixels per screen unit
  int gsWidth, gsHeight;
};

// (x, y) on the projection's screen (y up from its bottom row) to the GS pixel the 3D pipeline
// draws it on (rows down from the top, the screen's height fitted to the frame's).
uint32_t Read(void* context, int x, int y)
{
  const auto* d = static_cast<const DepthBuffer*>(context);
  const float hw = 0.5f * gfx_Projection.widthF, hh = 0.5f * gfx_Projection.heightF;
  int gx = static_cast<int>(0.5f * static_cast<float>(d->gsWidth) +
                            (static_cast<float>(x) - hw) * d->scaleX);
  int gy = static_cast<int>(0.5f * static_cast<float>(d->gsHeight) -
                            (static_cast<float>(y) - hh) * d->scaleY);
  gx = gx < 0 ? 0 : (gx >= d->gsWidth ? d->gsWidth - 1 : gx);
  gy = gy < 0 ? 0 : (gy >= d->gsHeight ? d->gsHeight - 1 : gy);
  return d->memory->ReadPixel(gs::PSMZ24, static_cast<uint32_t>(gx), static_cast<uint32_t>(gy),
                              d->block, d->width);
}
} // namespace

bool TestFlareVisibility()
{
  gs::Gs& device = console::ee::GsDevice();
  std::lock_guard<std::recursive_mutex> hold(device.Lock());
  // The depth buffer's page (2048 words) as the drawing context's ZBUF names it.
  const int w = GSettings.width, h = GSettings.height;
  if (w <= 0 || h <= 0 || gfx_Projection.width <= 0 || gfx_Projection.height <= 0)
  {
    flare_Visible = 0;
    return false;
  }
  DepthBuffer d{&device.Memory(),
                static_cast<uint32_t>(gsPktDepthPage()) * 32u,
                static_cast<uint32_t>(w + 63) / 64u,
                static_cast<float>(w) / gfx_Projection.widthF,
                static_cast<float>(h) / gfx_Projection.heightF,
                w,
                h};
  flare_Visible = flare_TestDepth(gfx_Projection.width, gfx_Projection.height, Read, &d) ? 1 : 0;
  return flare_Visible != 0;
}
} // namespace boatsim
