// physwheel.cpp -- the spheres through which a truck touches the world.
#include <cstring>

#include "truck/engine/orient.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"

float* physics_WorldAttach(float* out, const PhysTruck* truck, const PhysWheel* w)
{
  return orient_LocalToWorld(out, w->attach, &truck->truckOb->orient);
}

void physics_BuildWheelSpheres(PhysTruck* truck)
{
  const float* up = truck->truckOb->orient.rot + 3; // row 1
  for (int i = 0; i < 4; ++i)
  {
    const PhysWheel& w = truck->wheels[i];
    PhysSphere& s = truck->wheelSpheres[i];
    s.wheel = static_cast<uint16_t>(i);
    s.radius = 0.55f * w.width;
    const float down = 0.95f * w.radius - s.radius;
    for (int k = 0; k < 3; ++k)
      s.centre[k] = w.worldAttach[k] - down * up[k];
  }
}

void physics_BuildSecondarySpheres(PhysTruck* truck, int skipInContact)
{
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
  {
    const PhysWheel& w = truck->wheels[i];
    if (w.secondaryOffset == -1.0f || (skipInContact && (w.flags & WHEEL_CONTACT)))
      continue;
    PhysSphere& s = truck->secondarySpheres[n++];
    s.wheel = static_cast<uint16_t>(i);
    s.radius = 1.1f * 0.5f * w.width;
    const float body[3] = {
        w.attach[0], w.restHeight - w.travelMax - w.secondaryOffset - w.radius + 0.5f * w.width,
        w.attach[2]};
    orient_LocalToWorld(s.centre, body, &truck->truckOb->orient);
  }
  truck->secondarySphereList.count = n;
}
