// carstate.cpp -- the car-state snapshot and packet.
#include "cabinet/sim/carstate.h"

#include "cabinet/libc/cab_libc.h"
#include "cabinet/sim/car.h"

namespace sim
{
namespace
{
void Put32(uint8_t* p, uint32_t v)
{
  // Low byte first by shifting, so the packet's layout does not depend on the machine's byte
  // order.
  for (int i = 0; i < 4; i++)
    p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutF(uint8_t* p, const float* v, int n)
{
  for (int i = 0; i < n; i++)
  {
    uint32_t bits;
    libc::memcpy(&bits, &v[i], 4);
    Put32(p + 4 * i, bits);
  }
}
uint32_t Get32(const uint8_t* p)
{
  // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would shift
  // into the sign bit.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void GetF(const uint8_t* p, float* v, int n)
{
  for (int i = 0; i < n; i++)
  {
    const uint32_t bits = Get32(p + 4 * i);
    libc::memcpy(&v[i], &bits, 4);
  }
}

// The range check of n values; false with the message at the first outside lo..hi.
bool InRange(const char* name, const float* v, int n, float lo, float hi, char* why, size_t size)
{
  for (int i = 0; i < n; i++)
    if (!(v[i] >= lo && v[i] <= hi))
    {
      if (why && size)
        libc::snprintf(why, size, "Bad %s[%ld] caught (%8.3g)", name, long(i), double(v[i]));
      return false;
    }
  return true;
}
} // namespace

bool snapshot_due(const Car& car, const Snapshot& last, uint32_t now_ms)
{
  if (car.rec.state != RESET_NONE)
    return false;
  // The unsigned difference stays right when the millisecond counter wraps. Before a first send
  // the stored place means nothing, so that case must be settled here.
  if (!last.sent_once || now_ms - last.sent_ms >= SNAPSHOT_MAX_MS)
    return true;
  // Repeats the straight-line guess from the last sent place and velocity, its time stretched by
  // the sent fudge. With a fudge of 1, a velocity 5 ft/s off for 60 ms is 0.3 ft out: 0.09 exceeds
  // 0.0625 and a snapshot is due.
  const float t = float(now_ms - last.sent_ms) * 0.001f * last.fudge;
  float d2 = 0;
  for (int i = 0; i < 3; i++)
  {
    const float d = last.pos[i] + last.vel[i] * t - car.pos[i];
    d2 += d * d;
  }
  return d2 > SNAPSHOT_DRIFT2;
}

void carstate_pack(const Car& car, uint32_t now_ms, uint8_t out[CARSTATE_BYTES])
{
  // Bytes not written below go out as 0, among them the two lap bytes at 177 and 178 that
  // carstate_check reads.
  libc::memset(out, 0, CARSTATE_BYTES);
  Put16(out + 16, CARSTATE_NODE);
  Put16(out + 18, uint16_t(car.number));
  float vel[3];
  // Sent in world axes, like the position it is added to in dead reckoning; the car itself keeps
  // it in body axes.
  ToWorld(car.g.orient, car.g.velocity, vel);
  PutF(out + 24, car.pos, 3);
  PutF(out + 36, vel, 3);
  float quat[4];
  mat_to_quat(car.g.orient, quat);
  PutF(out + 48, quat, 4);
  // Limited before the cast, because converting a float outside the integer's range is undefined;
  // the rpm below is held to 0..65535 for the same reason.
  const float torque = car.engine_torque < -32768  ? -32768
                       : car.engine_torque > 32767 ? 32767
                                                   : car.engine_torque;
  Put16(out + 64, uint16_t(int16_t(torque)));
  const float rpm = car.rpm < 0 ? 0 : car.rpm > 65535 ? 65535 : car.rpm;
  Put16(out + 66, uint16_t(rpm));
  Put32(out + 68, car.rec.status);
  // Bits 4-6 the gear, 8 on the road, 9 finished, 10-21 the wheels' surface codes (wheel 0
  // highest); the lap sub-state (bits 0-3) is the race bookkeeping's.
  uint32_t packed = (uint32_t(car.gear) & 7) << 4;
  if (car.rec.on_road)
    packed |= 1u << 8;
  if (car.finished)
    packed |= 1u << 9;
  // Three bits a wheel: wheel 0 lands at bit 19, then 16, 13 and 10. The mask keeps a larger code
  // out of its neighbour's bits.
  for (int w = 0; w < 4; w++)
    packed |= (uint32_t(car.g.wheel[w].code) & 7) << (19 - 3 * w);
  Put32(out + 72, packed);
  PutF(out + 76, &car.steer, 1);
  float spin[4], comp[4];
  for (int w = 0; w < 4; w++)
  {
    spin[w] = car.tire[w].spin;
    comp[w] = car.g.wheel[w].compression;
  }
  PutF(out + 80, spin, 4);
  PutF(out + 96, comp, 4);
  Put32(out + 112, now_ms);
  PutF(out + 116, &car.fudge, 1);
  // 120-151: the wheels' shadow values, the car visuals'; 0 until they are built.
  float acc[3];
  ToWorld(car.g.orient, car.accel, acc);
  PutF(out + 152, acc, 3);
  // Unlike the velocity and acceleration, the angular velocity goes out unturned, as the car holds
  // it.
  PutF(out + 164, car.g.angular, 3);
  // Tracks have up to 20 checkpoints: the index is sent whole, never wrapped into 4 bits.
  out[176] = uint8_t(car.rec.checkpoints < 0    ? 0
                     : car.rec.checkpoints > 19 ? 19
                                                : car.rec.checkpoints);
}

int carstate_check(const uint8_t in[CARSTATE_BYTES], CarState& s, char* why, size_t why_size)
{
  // Every field is copied before any is checked, so s holds the packet's values even when -2 is
  // returned; callers must go by the result.
  s.node = uint16_t(in[16] | in[17] << 8);
  s.number = uint16_t(in[18] | in[19] << 8);
  GetF(in + 24, s.pos, 3);
  GetF(in + 36, s.vel, 3);
  GetF(in + 48, s.quat, 4);
  s.torque = int16_t(in[64] | in[65] << 8);
  s.rpm = uint16_t(in[66] | in[67] << 8);
  s.status = Get32(in + 68);
  s.packed = Get32(in + 72);
  GetF(in + 76, &s.steer, 1);
  GetF(in + 80, s.tire_v, 4);
  GetF(in + 96, s.compression, 4);
  s.time_ms = Get32(in + 112);
  GetF(in + 116, &s.fudge, 1);
  GetF(in + 120, s.shadow_h, 4);
  GetF(in + 136, s.shadow_v, 4);
  GetF(in + 152, s.acc, 3);
  GetF(in + 164, s.angv, 3);
  s.checkpoint = in[176];
  s.lap = int8_t(in[177]);
  s.path_lap = int8_t(in[178]);
  constexpr float BIG = 1e6f;
  // The integer fields are widened to floats so that InRange can take each as an array of one.
  const float torque = s.torque, rpm = s.rpm, checkpoint = s.checkpoint, lap = s.lap,
              path_lap = s.path_lap;
  // The chain stops at the first failure, so `why` keeps that field's message. The quaternion's
  // parts are only bounded here, not normalised.
  const bool ok = InRange("pos", s.pos, 3, -BIG, BIG, why, why_size) &&
                  InRange("vel", s.vel, 3, -BIG, BIG, why, why_size) &&
                  InRange("quat", s.quat, 4, -6, 6, why, why_size) &&
                  InRange("torque", &torque, 1, -BIG, BIG, why, why_size) &&
                  InRange("rpm", &rpm, 1, -BIG, BIG, why, why_size) &&
                  InRange("steerangle", &s.steer, 1, -BIG, BIG, why, why_size) &&
                  InRange("tireV", s.tire_v, 4, -BIG, BIG, why, why_size) &&
                  InRange("suscomp", s.compression, 4, -BIG, BIG, why, why_size) &&
                  InRange("timeFudge", &s.fudge, 1, 0.1f, 2.0f, why, why_size) &&
                  InRange("shadow_h", s.shadow_h, 4, -BIG, BIG, why, why_size) &&
                  InRange("shadow_v", s.shadow_v, 4, -BIG, BIG, why, why_size) &&
                  InRange("acc", s.acc, 3, -BIG, BIG, why, why_size) &&
                  InRange("angv", s.angv, 3, -BIG, BIG, why, why_size) &&
                  // Up to 19: a car past checkpoints 16-19 is still in the race.
                  InRange("checkpt", &checkpoint, 1, 0, 19, why, why_size) &&
                  InRange("lap", &lap, 1, -40, 40, why, why_size) &&
                  InRange("mpath_lap", &path_lap, 1, -40, 40, why, why_size);
  return ok ? 0 : -2;
}

void snapshot_after_step(const Car& car, Snapshot& last, uint32_t now_ms, bool countdown,
                         void (*send)(const uint8_t* packet, size_t n))
{
  if (!snapshot_due(car, last, now_ms))
  {
    last.skipped++;
    return;
  }
  // A drift alone can make a snapshot due sooner than 125 ms; here it waits. The stored place
  // stays as it was, so the drift is still measured from the last one sent. A car's first snapshot
  // is not held back.
  if (countdown && last.sent_once && now_ms - last.sent_ms < SNAPSHOT_COUNTDOWN_MS)
  {
    last.skipped++;
    return;
  }
  // Recorded even without a `send`, so the due test and the counts work the same in a solo race.
  last.sent_once = true;
  last.sent_ms = now_ms;
  float vel[3];
  ToWorld(car.g.orient, car.g.velocity, vel);
  for (int i = 0; i < 3; i++)
  {
    last.pos[i] = car.pos[i];
    last.vel[i] = vel[i];
  }
  last.fudge = car.fudge;
  last.sent++;
  if (send)
  {
    // The packet lives on the stack, so `send` must copy or finish with it before returning.
    uint8_t packet[CARSTATE_BYTES];
    carstate_pack(car, now_ms, packet);
    send(packet, sizeof packet);
  }
}
} // namespace sim
