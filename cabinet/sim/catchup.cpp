// catchup.cpp -- the catch-up factor.
#include "cabinet/sim/catchup.h"

namespace sim
{
namespace
{
const CatchupTrack TRACKS[4] = {
    {400, 0.7f, 1.1f},
    {800, 0.8f, 1.05f},
    {800, 0.9f, 1.01f},
    {800, 0.9f, 1.01f},
};
} // namespace

const CatchupTrack& catchup_track(int32_t track)
{
  return TRACKS[track < 0 ? 0 : track > 3 ? 3 : track];
}

void catchup_step(int32_t track, const CatchupCar* cars, int32_t n, float* factor)
{
  const CatchupTrack& t = catchup_track(track);
  int32_t lead = -1;
  // On equal distances the lower index keeps the lead.
  for (int32_t c = 0; c < n; c++)
    if (cars[c].active && cars[c].human && (lead < 0 || cars[c].distance > cars[lead].distance))
      lead = c;
  if (lead < 0)
    return;
  for (int32_t c = 0; c < n; c++)
  {
    if (!cars[c].active || !cars[c].human)
      continue;
    const float d = cars[lead].distance - cars[c].distance;
    // On track 0 a car 200 behind gets 200 * 0.3 / 400 = 0.15; from 400 on it stays at 0.3.
    const float x = d <= t.window ? d * (1 - t.minimum) / t.window : 1 - t.minimum;
    // A factor that is not a number restarts at 1, or the blend would carry it on for good. From
    // 1, the 0.15 above gives 0.97 + 1.15 * 0.03 = 1.0045 after one frame.
    const float f = factor[c] == factor[c] ? factor[c] : 1.0f;
    factor[c] = f * 0.97f + (1 + x) * 0.03f;
  }
}

void catchup_handicap(int32_t track, const CatchupCar* cars, int32_t n, float* factor)
{
  // Half the handicap's distance from 1: 1.1 becomes 1.05.
  const float h = (catchup_track(track).handicap - 1) * 0.5f + 1;
  for (int32_t c = 0; c < n; c++)
    if (cars[c].here)
      factor[c] = h;
}

void catchup_reset(const CatchupCar* cars, int32_t n, float* factor)
{
  for (int32_t c = 0; c < n; c++)
    if (cars[c].here)
      factor[c] = 1.0f;
}
} // namespace sim
