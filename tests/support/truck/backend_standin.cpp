// backend_standin.cpp -- the render back end until it lands: the packet-reference count and
// release, the path sync and the batch flush the mesh-memory release calls, the camera the
// view passes (recorded).
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

namespace
{
uint32_t s_packets = 0;
}

uint32_t pktref_Count()
{
  return s_packets;
}

void pktref_ReleaseTo(uint32_t mark)
{
  if (mark < s_packets)
    s_packets = mark;
}

void ps2disp_SyncPath()
{
  truck_support::Record("ps2disp_SyncPath");
}

void ps2draw_FlushBatch()
{
  truck_support::Record("ps2draw_FlushBatch");
}

void ps2view_SetCamera(const float* cameraAxes)
{
  truck_support::Record(cameraAxes != nullptr ? "ps2view_SetCamera axes" : "ps2view_SetCamera");
}
