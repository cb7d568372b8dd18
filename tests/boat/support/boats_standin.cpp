// boats_standin.cpp -- the boat types' stand-in: its box hull, log and knobs (its tables are
// boats_standin_tables.cpp, linked only where the boat types' own are not).
#include "tests/boat/support/boats_standin.h"

#include "boat/engine/mesh3d.h"

namespace
{
Mesh3dObject s_hull;
std::vector<std::string> s_log;
bool s_failLoads;

void MakeHull()
{
  s_hull = Mesh3dObject{};
  s_hull.bounds.radius = 11.0f;
  s_hull.bounds.cornerCount = 8;
  for (int c = 0; c < 8; ++c)
  {
    s_hull.bounds.corners[c][0] = (c & 1) ? 4.0f : -4.0f;
    s_hull.bounds.corners[c][1] = (c & 2) ? 2.0f : -2.0f;
    s_hull.bounds.corners[c][2] = (c & 4) ? 10.0f : -10.0f;
  }
}
} // namespace

namespace boat_boats
{
void Reset()
{
  s_log.clear();
  s_failLoads = false;
  MakeHull();
}

std::vector<std::string>& Log()
{
  return s_log;
}

Mesh3dObject* Hull()
{
  if (s_hull.bounds.cornerCount == 0)
    MakeHull();
  return &s_hull;
}

bool LoadsFail()
{
  return s_failLoads;
}

void SetFailLoads(bool fail)
{
  s_failLoads = fail;
}
} // namespace boat_boats
