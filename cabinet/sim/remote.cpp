// remote.cpp -- the followed cars: receive, apply, dead reckoning.
#include "cabinet/sim/remote.h"

#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/car.h"

namespace sim
{
int remote_receive(RemoteCar* cars, int32_t count, const uint8_t* packet, size_t n,
                   const bool* ignore, char* why, size_t why_size)
{
  if (n < CARSTATE_BYTES)
    return -2;
  CarState s{};
  const int rc = carstate_check(packet, s, why, why_size);
  if (s.number >= uint32_t(count))
    return -2;
  RemoteCar& r = cars[s.number];
  if (rc != 0)
  {
    // The whole packet is dropped: the previous state stays in use.
    r.dropped++;
    return rc;
  }
  if (ignore && ignore[s.number])
    return 0;
  // The receive path may interrupt the tick: the tick copies `rx` with interrupts masked.
  r.rx = s;
  r.fresh = true;
  r.taken++;
  return 0;
}

namespace
{
void Apply(RemoteCar& r)
{
  const CarState& s = r.rx;
  if (r.started)
  {
    // The quaternion's sign towards the current one, so that the turn is the short way.
    float dot = 0;
    for (int i = 0; i < 4; i++)
      dot += s.quat[i] * r.quat[i];
    const float sign = dot < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; i++)
      r.quat[i] = s.quat[i] * sign;
    for (int w = 0; w < 4; w++)
      r.wheel_step[w] = (s.compression[w] - r.wheel[w]) / float(BLEND_TICKS);
    r.blend_left = BLEND_TICKS;
  }
  else
  {
    for (int i = 0; i < 4; i++)
      r.quat[i] = s.quat[i];
    for (int w = 0; w < 4; w++)
    {
      r.wheel[w] = s.compression[w];
      r.wheel_step[w] = 0;
    }
    r.blend_left = 0;
    r.started = true;
  }
  r.now = s;
  r.frozen = false;
  r.settle = 0;
  r.gear = int32_t(s.packed >> 4 & 7);
  r.lap_state = int32_t(s.packed & 15);
  r.on_road = s.packed >> 8 & 1;
  r.finished = s.packed >> 9 & 1;
  for (int w = 0; w < 4; w++)
    r.surface[w] = uint8_t(s.packed >> (19 - 3 * w) & 7);
}
} // namespace

void remote_tick(RemoteCar& r, uint32_t now_ms)
{
  if (r.fresh)
  {
    r.fresh = false;
    Apply(r);
  }
  if (!r.started)
    return;
  const CarState& s = r.now;
  const float t = float(int32_t(now_ms - s.time_ms)) * 0.001f * s.fudge;
  if (t > FREEZE_S)
  {
    if (!r.frozen)
    {
      // Nothing for 2 s: put down where twice the velocity takes it, once, and held.
      for (int i = 0; i < 3; i++)
      {
        r.pos[i] = s.pos[i] + s.vel[i] * 2.0f;
        r.vel[i] = 0;
      }
      r.settle = FROZEN_SETTLE;
      r.blend_left = 0;
      r.frozen = true;
    }
  }
  else
    for (int i = 0; i < 3; i++)
    {
      r.pos[i] = s.pos[i] + s.vel[i] * (t > 0 ? t : 0);
      r.vel[i] = s.vel[i];
    }
  for (int w = 0; w < 4; w++)
    r.shadow[w] = s.shadow_h[w] + s.shadow_v[w] * (t > 0 && t <= FREEZE_S ? t : 0);
  if (r.blend_left > 0)
  {
    for (int w = 0; w < 4; w++)
      r.wheel[w] += r.wheel_step[w];
    r.blend_left--;
  }
  quat_to_mat(r.quat, r.orient);
  r.speed = 0;
  for (float v : r.vel)
    r.speed += v * v;
  r.speed = r.speed > 0 ? libc::sqrtf(r.speed) : 0;
}
} // namespace sim
