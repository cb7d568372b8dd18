// drone.cpp -- the drones' controls on their maxpath sets.
#include "cabinet/sim/drone.h"

#include "cabinet/libc/cab_math.h"

namespace sim
{
DroneWorld g_drone_world{};
DronePath g_drone_path[CAR_COUNT];
DroneCtl g_drone_ctl[CAR_COUNT];

namespace
{
constexpr float MIN_SPEED = 28.0f;
constexpr float MIN_SEGMENT = 0.00001f;
constexpr float NEAR2 = 90000.0f; // other cars within 300
constexpr uint32_t CHOICE_MS = 500, WRONG_WAY_MS = 1000;
constexpr float FAR_OFF = 100.0f;

float Abs(float v)
{
  return v < 0 ? -v : v;
}

int32_t ClampI(int32_t v, int32_t lo, int32_t hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}

int32_t Count(const MpSet& s)
{
  return s.h.count < 0 ? 0 : s.h.count > MP_MAX_POINTS ? MP_MAX_POINTS : s.h.count;
}

// The set a drone follows, or none when it has fewer than two points.
const MpSet* SetOf(const DroneWorld& w, int32_t set)
{
  if (!w.mp || set < 0 || set >= MP_SETS || !w.mp->set[set])
    return nullptr;
  const MpSet* s = w.mp->set[set];
  return Count(*s) >= 2 ? s : nullptr;
}

// The unit direction in the x-y plane from point i to the next and the segment's length.
float Direction(const MpSet& s, int32_t i, float d[2])
{
  const MpPoint &a = s.p[i], &b = s.p[mp_next(s, i)];
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = libc::sqrtf(dx * dx + dy * dy);
  d[0] = len > 0 ? dx / len : 1;
  d[1] = len > 0 ? dy / len : 0;
  return len;
}

// The set's point nearest to `pos` in the x-y plane.
int32_t Nearest(const MpSet& s, const float pos[3])
{
  int32_t best = 0;
  float best2 = -1;
  for (int32_t k = 0; k < Count(s); k++)
  {
    const float dx = s.p[k].x - pos[0], dy = s.p[k].y - pos[1];
    const float d2 = dx * dx + dy * dy;
    if (best2 < 0 || d2 < best2)
    {
      best2 = d2;
      best = k;
    }
  }
  return best;
}

void WorldVelocity(const Car& car, float v[3])
{
  ToWorld(car.g.orient, car.g.velocity, v);
}

// Moves drone `p` onto point `m` of set `set`.
void GoTo(DronePath& p, int32_t set, int32_t m, uint32_t now_ms)
{
  p.set = int16_t(set);
  p.index = m;
  p.along = p.lateral = 0;
  p.advance_ms = now_ms;
  p.pending = -1;
}

// The switches each car last saw, for the test selection's press.
uint32_t s_seen[CAR_COUNT];

// The player's car onto set k = 4 x bit 28 + 2 x bit 29 + bit 30 of the switch word, at the
// point matching the base point its own point is linked to.
void TestSelection(const Car& car, DronePath& p, uint32_t now_ms)
{
  const DroneWorld& w = g_drone_world;
  const uint32_t sw = w.switches;
  uint32_t& seen = s_seen[car.number & (CAR_COUNT - 1)];
  const bool pressed = (sw & DRONE_TEST_PICK) && !(seen & DRONE_TEST_PICK);
  seen = sw;
  if (car.number != w.player || !(sw & DRONE_TEST_HOLD) || !pressed)
    return;
  const MpSet* cur = SetOf(w, p.set);
  if (!cur || p.index < 0 || p.index >= Count(*cur))
    return;
  const int32_t b = cur->p[p.index].link[1];
  const int32_t k = int32_t(4 * (sw >> 28 & 1) + 2 * (sw >> 29 & 1) + (sw >> 30 & 1));
  const MpSet* to = SetOf(w, k);
  if (b < 0 || b >= MP_MAX_POINTS || !to)
    return;
  const int32_t m = to->p[b].link[0];
  if (m >= 0 && m < Count(*to))
    GoTo(p, k, m, now_ms);
}

void SetChanges(Car& car, DronePath& p, uint32_t now_ms)
{
  const DroneWorld& w = g_drone_world;
  if (p.pending >= 0 && w.mp)
  {
    const MpSet* cur = SetOf(w, p.set);
    const int32_t b = p.pending;
    const int32_t link = cur && b < MP_MAX_POINTS ? cur->p[b].link[0] : -1;
    // A link outside its set is none.
    if (cur && link >= 0 && link < Count(*cur))
      GoTo(p, p.set, link, now_ms);
    else if (SetOf(w, 0) && b < Count(*w.mp->set[0]))
      GoTo(p, 0, b, now_ms);
    p.pending = -1;
    p.advance_ms = now_ms;
  }
  TestSelection(car, p, now_ms);
  drone_choose_set(car, p, now_ms);
}
} // namespace

float drone_lateral_factor(float lateral)
{
  const float l = Abs(lateral);
  if (l < 0.1f)
    return 1.0f;
  if (l > 80.0f)
    return 0.8f;
  return 1.0f - l * l * 0.00003125f;
}

void drone_track_position(const MpSet& s, DronePath& p, const float pos[3], uint32_t now_ms)
{
  if (p.index < 0 || p.index >= Count(s))
    p.index = 0;
  // A few steps a call at most: a drone moves some feet a step, the points 1-50 apart.
  for (int k = 0; k < 8; k++)
  {
    float d[2];
    const float len = Direction(s, p.index, d);
    const MpPoint& a = s.p[p.index];
    const MpPoint& b = s.p[mp_next(s, p.index)];
    const float rx = pos[0] - a.x, ry = pos[1] - a.y;
    p.seg_len = len;
    p.along = rx * d[0] + ry * d[1];
    p.lateral = -rx * d[1] + ry * d[0];
    p.next_lateral = -(pos[0] - b.x) * d[1] + (pos[1] - b.y) * d[0];
    if (p.along >= len)
    {
      p.index = mp_next(s, p.index);
      p.advance_ms = now_ms;
      continue;
    }
    if (p.along < 0 && p.index != s.h.loop_start)
    {
      p.index = mp_prev(s, p.index, false);
      continue;
    }
    break;
  }
}

float drone_target_speed(const MpSet& s, const DronePath& p, float scale)
{
  const MpPoint& a = s.p[p.index];
  const MpPoint& b = s.p[mp_next(s, p.index)];
  float f = p.seg_len > 0 ? p.along / p.seg_len : 0;
  f = f < 0 ? 0 : f > 1 ? 1 : f;
  const float v = (a.speed + (b.speed - a.speed) * f) * scale * drone_lateral_factor(p.lateral);
  // Also catches a speed that is not a number.
  return v >= MIN_SPEED ? v : MIN_SPEED;
}

void drone_look_ahead(const DroneWorld& w, const MpSet& s, DronePath& p)
{
  float left = w.look_ahead + (p.along > 0 ? p.along : 0);
  int32_t i = p.index;
  for (int32_t k = 0; k < MP_MAX_POINTS; k++)
  {
    const int32_t j = mp_next(s, i);
    const MpPoint &a = s.p[i], &b = s.p[j];
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float len = libc::sqrtf(dx * dx + dy * dy + dz * dz);
    if (!(len >= MIN_SEGMENT))
    {
      if (w.text)
        w.text(20, 10, 0x1000, "Corrupt Zezavev Data");
      p.target[0] = b.x;
      p.target[1] = b.y;
      p.target[2] = b.z;
      return;
    }
    if (left <= len || k + 1 == MP_MAX_POINTS)
    {
      const float f = left < len ? left / len : 1;
      p.target[0] = a.x + dx * f;
      p.target[1] = a.y + dy * f;
      p.target[2] = a.z + dz * f;
      return;
    }
    left -= len;
    i = j;
  }
}

void drone_pedals(DroneCtl& c, float target, float speed, bool front_locked, Controls& in)
{
  float error = target * 1.05f - speed;
  if (error < 0)
    error *= 0.5f;
  if (!(error == error))
    error = 0;
  error = error > 100 ? 100 : error < -100 ? -100 : error;
  c.throttle += int32_t(error * 750);
  if (c.throttle < -3000)
    c.brake -= (c.throttle + 3000) / 4;
  else
    c.brake = 0;
  c.throttle = ClampI(c.throttle, 0, 4096);
  c.brake = ClampI(c.brake, 0, 4096);
  if (front_locked)
    c.throttle = c.brake = 0;
  in.gas = c.throttle;
  in.brake = c.brake;
}

int32_t drone_steering(float forward, float lateral)
{
  if (!(forward == forward) || !(lateral == lateral))
    return 0; // a broken aim steers straight
  float a = libc::atan2f(forward, lateral * 2 * 1.8f);
  // Behind the car: the full lock towards its side.
  if (a < 0)
    a = a < -float(libc::PI) / 2 ? float(libc::PI) : 0;
  const int32_t s = int32_t(4096 - a * 2607.6f);
  return ClampI(s, -4096, 4096);
}

float drone_follow_factor(float along, float across)
{
  if (along < 0 || Abs(across) > 8)
    return 1.0f;
  if (along < 20)
    return 0.9f;
  if (along < 100)
    return 1.0f - (100 - along) / 799.9998f;
  return 1.0f;
}

void drone_choose_set(Car& car, DronePath& p, uint32_t now_ms)
{
  DroneWorld& w = g_drone_world;
  if (!w.mp || w.drone_count <= 0)
    return;
  const int32_t me = car.number & (CAR_COUNT - 1);
  if (!(w.turn < 0 || w.drones[w.turn] == me) || now_ms - w.turn_ms <= CHOICE_MS)
    return;
  // The turn moves on to the next drone in the race.
  for (int32_t k = 1; k <= w.drone_count; k++)
  {
    const int32_t t = ((w.turn < 0 ? -1 : w.turn) + k) % w.drone_count;
    if (w.active[w.drones[t] & (CAR_COUNT - 1)])
    {
      w.turn = t;
      break;
    }
  }
  w.turn_ms = now_ms;
  const MpSet* cur = SetOf(w, p.set);
  if (w.switches & DRONE_ALL_SETS || !cur || p.index < 0 || p.index >= Count(*cur))
    return;
  const int32_t b = cur->p[p.index].link[1];
  if (b < 0 || b >= MP_MAX_POINTS)
    return;
  int32_t drone = 0;
  for (int32_t k = 0; k < w.drone_count; k++)
    if (w.drones[k] == me)
      drone = k;
  const DroneWeights& wt = mp_weights(*w.mp, w.track, drone);
  float v[3];
  WorldVelocity(car, v);
  const float s2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const float h2 = v[0] * v[0] + v[1] * v[1];
  float best = 0;
  int32_t best_set = -1, best_m = -1;
  for (int32_t a = 0; a < w.mp->active_count; a++)
  {
    const int32_t i = w.mp->active[a];
    const MpSet* s = SetOf(w, i);
    if (!s)
      continue;
    const int32_t m = s->p[b].link[0];
    if (m < 0 || m >= Count(*s))
      continue; // a link outside its set is none
    const int32_t n = mp_next(*s, m);
    const MpPoint &pm = s->p[m], &pn = s->p[n];
    float score = 0;
    const float cx = car.pos[0] - pm.x, cy = car.pos[1] - pm.y;
    const float sx = pn.x - pm.x, sy = pn.y - pm.y;
    const float slen = libc::sqrtf(sx * sx + sy * sy);
    if (cx * cx + cy * cy < 400 && slen >= 0.01f)
    {
      const float e = Abs(cx * sy - cy * sx) / slen;
      if (e < 10)
        score += (1 - e * 0.1f) * wt.distance;
    }
    const float d = Abs(s2 - pm.speed * pm.speed);
    if (d < 73.335f)
      score += (1 - d / 73.335f) * wt.speed;
    if (i == p.default_set)
      score += wt.own_path;
    if (i == p.set)
    {
      const int32_t h = cur->p[p.index].hint;
      if (h == HINT_STAY_ON || h == HINT_STAY_PARALLEL || h == HINT_RESET_PARALLEL)
        score += wt.good_hint;
    }
    if (h2 < 2500 || slen < 0.01f)
      score += wt.direction;
    else
    {
      const float hl = libc::sqrtf(h2);
      score += ((v[0] / hl) * (sx / slen) + (v[1] / hl) * (sy / slen) + 1) * 0.5f * wt.direction;
    }
    score += float(s->h.priority) / 10 * wt.priority;
    if (score > best)
    {
      best = score;
      best_set = i;
      best_m = m;
    }
  }
  if (best_set >= 0 && best_set != p.set)
    GoTo(p, best_set, best_m, now_ms);
}

void drone_race_start(DroneWorld& w, const int16_t* set_of, uint32_t now_ms)
{
  for (int32_t c = 0; c < CAR_COUNT; c++)
  {
    DronePath& p = g_drone_path[c];
    p = DronePath{};
    p.pending = -1;
    p.set = p.default_set = set_of ? set_of[c] : 0;
    p.advance_ms = now_ms;
    g_drone_ctl[c] = DroneCtl{};
    for (float* r : g_drone_ctl[c].rel)
      r[0] = 300;
    g_drone_ctl[c].may_overtake = true;
  }
  w.turn = -1;
  w.turn_ms = now_ms;
}

void drone_controls(Car& car, uint32_t now_ms)
{
  const int32_t me = car.number & (CAR_COUNT - 1);
  DroneWorld& w = g_drone_world;
  DronePath& p = g_drone_path[me];
  DroneCtl& c = g_drone_ctl[me];
  Controls& in = car.in;
  in.clutch = 0;
  in.gear = 4;
  in.automatic = true;
  in.mode = 1;
  in.idle_hold = idle_hold(car);
  in.crash_setting = CRASH_SETTING;
  c.wrong_way = false;
  const MpSet* s0 = SetOf(w, p.set);
  if (car.rec.state != RESET_NONE)
  {
    // Flown back by the recovery: the time on its point starts again where it lands.
    p.advance_ms = now_ms;
    in.steer = in.gas = in.brake = 0;
    c.throttle = c.brake = 0;
    return;
  }
  if (w.off || !s0)
  {
    // Off, or no line to follow: it coasts.
    in.steer = in.gas = in.brake = 0;
    c.throttle = c.brake = 0;
    return;
  }
  SetChanges(car, p, now_ms);
  const MpSet* sp = SetOf(w, p.set);
  if (!sp)
    sp = s0;
  const MpSet& s = *sp;
  drone_track_position(s, p, car.pos, now_ms);
  if (Abs(p.along) > FAR_OFF || Abs(p.lateral) > FAR_OFF)
  {
    // Far from its point (a reset put it down elsewhere): on from the nearest one.
    p.index = Nearest(s, car.pos);
    p.advance_ms = now_ms;
    drone_track_position(s, p, car.pos, now_ms);
  }
  const float pace = w.pace[me] > 0 ? w.pace[me] : 1.0f;
  p.target_speed = drone_target_speed(s, p, w.speed_scale * pace);
  drone_look_ahead(w, s, p);
  float speed = car.speed;
  if (!(speed == speed))
    speed = 0;
  const MpPoint& here = s.p[p.index];
  // The target in the drone's frame.
  const float to[3] = {p.target[0] - car.pos[0], p.target[1] - car.pos[1],
                       p.target[2] - car.pos[2]};
  float rel[3];
  ToBody(car.g.orient, to, rel);
  float target_speed = p.target_speed;
  float f = 1.0f;
  // The path's right-hand normal at the target: where a lateral target sits.
  float d[2];
  Direction(s, p.index, d);
  float lat = p.lateral;
  if (car.dt <= 0 || speed < 0.1f)
  {
    c.last_case = 1;
    for (float* r : c.rel)
    {
      r[0] = 300;
      r[1] = r[2] = 0;
    }
    target_speed = 100;
  }
  else if (speed < 0.5f * here.speed)
  {
    c.last_case = 2;
    lat *= 0.2f;
    target_speed = 1.5f * here.speed;
  }
  else if (Abs(lat) > libc::sqrtf(to[0] * to[0] + to[1] * to[1]))
    c.last_case = 3;
  else
  {
    c.last_case = 4;
    c.may_overtake = true;
    for (int32_t o = 0; o < CAR_COUNT; o++)
    {
      const Car& other = g_cars[o];
      if (o == me || !other.present || !w.active[o])
        continue;
      const float dw[3] = {other.pos[0] - car.pos[0], other.pos[1] - car.pos[1],
                           other.pos[2] - car.pos[2]};
      if (!(dw[0] * dw[0] + dw[1] * dw[1] + dw[2] * dw[2] <= NEAR2))
        continue;
      ToBody(car.g.orient, dw, c.rel[o]);
      const float along = c.rel[o][0], across = c.rel[o][1];
      if (!other.human && Abs(across) < 60 && Abs(along) < 200)
        c.may_overtake = false;
      const float k = drone_follow_factor(along, across);
      f = k < f ? k : f;
    }
    // The hint of the point decides the aim's sideways part: the look-ahead point's own
    // (cur), last step's (the stored one) or a blend, so the steering is smoothed.
    const int32_t hint = here.hint;
    const float cur = rel[1];
    float side = cur;
    if (!c.lat_stored || hint == HINT_STAY_ON)
    {
      side = c.lat_stored ? cur : 0;
      target_speed *= 1 - (1 - f) * 0.3f;
    }
    else if (hint == HINT_GET_ON)
    {
      side = 0.15f * cur + 0.85f * c.lat_target;
      target_speed *= 1 - (1 - f) * 0.1f;
    }
    else if (hint == HINT_EASE_ON)
      side = cur * 0.4f;
    else if (hint == HINT_STAY_PARALLEL || hint == HINT_RESET_PARALLEL)
    {
      // Beside the line by the offset held: the parallel offset less the drone's own.
      const float moved[3] = {to[0] - d[1] * c.parallel, to[1] + d[0] * c.parallel, to[2]};
      float mrel[3];
      ToBody(car.g.orient, moved, mrel);
      side = mrel[1];
      if (hint == HINT_STAY_PARALLEL)
        c.parallel = lat; // the stored point renewed
    }
    else
      side = 0.5f * cur + 0.5f * c.lat_target;
    if (hint != HINT_STAY_PARALLEL && hint != HINT_RESET_PARALLEL)
      c.parallel = 0.9f * c.parallel; // away from a parallel stretch the offset fades
    if (!(side == side))
      side = 0;
    rel[1] = side;
    c.lat_target = side;
    c.lat_stored = true;
    // Nearly across the car's way: less of the sideways part behind a slower car.
    if (Abs(rel[1]) > 4 * Abs(rel[0]))
    {
      const float cut = (1 - f) * 8;
      rel[1] = rel[1] > 0 ? (rel[1] > cut ? rel[1] - cut : 0) : (rel[1] < -cut ? rel[1] + cut : 0);
    }
  }
  for (int i = 0; i < 3; i++)
    c.aim[i] = car.pos[i] + to[i];
  drone_pedals(c, target_speed, speed, car.tire[0].state == 40 || car.tire[1].state == 40, in);
  c.steer = drone_steering(rel[0], rel[1]);
  in.steer = c.steer;
  // Wrong way: stuck on a point (past the start's) or far off the line.
  c.wrong_way = c.wrong_way || (now_ms - p.advance_ms > WRONG_WAY_MS && p.index >= 11) ||
                Abs(p.along) > FAR_OFF || Abs(p.lateral) > FAR_OFF;
}
} // namespace sim
