// truck_view.h -- the camera the truck engine's tests, targets and benchmarks set up by hand.
#pragma once

#include "truck/engine/view.h"

namespace truck_support
{
// The camera at the eye looking at the target, y up, made the current view.
inline void LookAt(View* view, float ex, float ey, float ez, float tx, float ty, float tz)
{
  view_SetLookAt(view, ex, ey, ez, tx, ty, tz);
  const float up[3] = {0, 1, 0};
  view_BuildLookAt(&view->xform, view->eye, view->target, up);
  view_SetXform(view);
}
} // namespace truck_support
