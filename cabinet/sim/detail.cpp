// detail.cpp -- the detail governor.
#include "cabinet/sim/detail.h"

namespace sim
{
DetailGovernor g_detail;

namespace
{
constexpr int32_t SAMPLES = 16;
const int32_t CLASS_PERCENT[DETAIL_CLASSES] = {67, 23, 66, 55, 55, 2};

// Each class's scale from the level, its divisor held to lo..hi.
void Scales(DetailGovernor& g, int32_t lo, int32_t hi)
{
  for (int k = 0; k < DETAIL_CLASSES; k++)
  {
    int32_t d = g.level * CLASS_PERCENT[k] / 100;
    d = d < lo ? lo : d > hi ? hi : d;
    g.scale[k] = 0x10000 / d;
  }
}
} // namespace

void detail_governor(DetailGovernor& g, int32_t mode, uint32_t frame_time)
{
  if (mode == 0)
  {
    g.sum = 0;
    g.samples = 0;
    g.level = DETAIL_START;
    Scales(g, 2, 256);
    return;
  }
  if (g.samples >= SAMPLES)
    g.sum -= g.sum / SAMPLES;
  else
    g.samples++;
  g.sum += frame_time;
  if (g.sum > DETAIL_SLOW)
  {
    // At least one: a sixteenth of a level under 16 is none, and 8 would never be reached.
    g.level -= g.level >= 32 ? g.level / 16 : 1;
    if (g.level < DETAIL_MIN)
      g.level = DETAIL_MIN;
    // Slow frames: the divisor only kept from 0.
    Scales(g, 1, 0x7FFFFFFF);
  }
  else if (g.sum < DETAIL_FAST)
  {
    if (g.level < DETAIL_MAX)
      g.level++;
    Scales(g, 2, 256);
  }
}
} // namespace sim
