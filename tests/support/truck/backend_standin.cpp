// backend_standin.cpp -- the graphics back end's camera until the world draw lands: the camera
// the view passes (recorded).
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

void ps2view_SetCamera(const float* cameraAxes)
{
  truck_support::Record(cameraAxes != nullptr ? "ps2view_SetCamera axes" : "ps2view_SetCamera");
}
