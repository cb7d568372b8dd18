// race_grid.h -- what trucksim's race and the race-frame benchmark both do with racers on the
// demo track: the road's height, the pilot's steer toward the road's middle ahead, and the
// grid's places (two a row, 50 ft between rows from 30 ft past the start line, a third of the
// road in from either side, facing along the path).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "truck/engine/path.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"

namespace truck_support
{
// The road's height under (x, z): the road's classes only.
inline float RoadHeight(float x, float z)
{
  const uint32_t roadOnly[4] = {1, 1, 0, 0};
  worldcoll_SetClassFilter(roadOnly, 4);
  float p[3] = {x, 20.0f, z};
  const float y = worldcoll_FindGroundHeight(p, 1.0f) ? p[1] : 0.0f;
  worldcoll_SetClassFilter(nullptr, 0);
  return y;
}

// Toward the road's middle 250 ft ahead of the racer's place on the path; straight on off it.
inline float PilotSteer(RacerRecord* r)
{
  PathSector* s = r->pathSector.get();
  if (s == nullptr)
    return 0.0f;
  float p[2];
  path_GetPointAhead(p, &s, r->pathFraction, 250.0f, 0.5f);
  const float* pos = r->truck->orient.pos;
  float dx = p[0] - pos[0], dz = p[1] - pos[2];
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d > 0.0f)
    dx /= d, dz /= d;
  const float* h = r->physics->heading;
  return std::clamp(-4.0f * (h[0] * dz - h[1] * dx), -1.0f, 1.0f);
}

// Racer `r`'s truck on grid place k, 6 ft over the road, filed in its sector.
inline void PlaceOnGrid(int k, RacerRecord* r)
{
  PathSector* s = path_GetFirstSector(0);
  const float along = 30.0f + 50.0f * static_cast<float>(k / 2);
  const float side = (k % 2) ? 0.67f : 0.33f;
  float p[2], q[2];
  PathSector* at = s;
  path_GetPointAhead(p, &at, 0.0f, along, side);
  at = s;
  path_GetPointAhead(q, &at, 0.0f, along + 10.0f, side);
  float dx = q[0] - p[0], dz = q[1] - p[1];
  const float l = std::sqrt(dx * dx + dz * dz);
  if (l > 0.0f)
    dx /= l, dz /= l;
  WorldOb* ob = r->truck.get();
  const float rot[9] = {dz, 0, -dx, 0, 1, 0, dx, 0, dz};
  std::memcpy(ob->orient.rot, rot, sizeof(rot));
  ob->orient.pos[0] = p[0], ob->orient.pos[1] = RoadHeight(p[0], p[1]) + 6.0f;
  ob->orient.pos[2] = p[1];
  ob->membership.sector = sector_Find(nullptr, p[0], p[1]);
  worldob_UpdateBounds(ob, 0);
}
} // namespace truck_support
