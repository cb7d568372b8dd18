// recover.cpp -- the reset point, the flight, the stuck and wrong-way checks, the blinking,
// and the shifter and pedal words.
#include "cabinet/sim/recover.h"

#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/car.h"

namespace sim
{
namespace
{
bool Finite(float v)
{
  return v - v == 0; // false for infinities and NaNs
}

float Lerp(float a, float b, float s)
{
  return a + (b - a) * s;
}

void QuatOf(const float m[3][3], float q[4])
{
  mat_to_quat(m, q);
}

void MatOf(const float q[4], float m[3][3])
{
  quat_to_mat(q, m);
}

// Between two orientations the shorter way, normalised.
void Nlerp(const float a[4], const float b[4], float s, float out[4])
{
  const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  const float sign = d < 0 ? -1.0f : 1.0f;
  float l2 = 0;
  for (int i = 0; i < 4; i++)
  {
    out[i] = Lerp(a[i], sign * b[i], s);
    l2 += out[i] * out[i];
  }
  const float inv = l2 > 1e-12f ? 1.0f / libc::sqrtf(l2) : 1.0f;
  for (int i = 0; i < 4; i++)
    out[i] *= inv;
}

float PathDistance(const RoadSection& a, const RoadSection& b)
{
  float d2 = 0;
  for (int i = 0; i < 3; i++)
  {
    const float d = float(b.path_pos[i] - a.path_pos[i]) / 40.0f;
    d2 += d * d;
  }
  return libc::sqrtf(d2);
}

// Sets the car's orientation, its quaternion and 16-bit copy, and its contact and corner
// points from pos.
void Pose(Car& car, const float m[3][3])
{
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
    {
      car.g.orient[i][j] = m[i][j];
      car.orient16[i][j] = int16_t(m[i][j] * 16384.0f);
    }
  QuatOf(m, car.quat);
  for (int i = 0; i < 3; i++)
  {
    car.coarse[i] = car.pos[i];
    car.fine[i] = 0;
  }
  for (int w = 0; w < 4; w++)
    for (int i = 0; i < 3; i++)
    {
      const float off[3] = {car.mount[w][0], car.mount[w][1],
                            car.mount[w][2] - car.g.wheel[w].carried};
      car.g.contact[w][i] = car.pos[i] + m[i][0] * off[0] + m[i][1] * off[1] + m[i][2] * off[2];
      const float* c = car.g.corner_off[w];
      car.g.corner[w][i] = car.pos[i] + m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
    }
}
} // namespace

float flight_ease(float t_ms)
{
  return 2 * t_ms * t_ms / float(FLIGHT_MS);
}

void recover_choose(Car& car, const Road& road, uint32_t now_ms)
{
  Recovery& r = car.rec;
  r.point = -1;
  r.to_grid = false;
  // A segment outside the path counts as none.
  const bool segmented = r.segment.last > r.segment.first && r.segment.first >= 0 &&
                         r.segment.last < road.section_count;
  if (road.section_count == 0)
    return;
  const PathSegment seg = segmented ? r.segment : PathSegment{road.path_start, road.path_end};
  // The nearest path point, in path units.
  float best = -1;
  const float p[3] = {car.pos[0] * 40, car.pos[1] * 40, car.pos[2] * 40};
  for (int32_t i = seg.first; i <= seg.last; i++)
  {
    const RoadSection& s = road.sections[i];
    float d2 = 0;
    for (int k = 0; k < 3; k++)
    {
      const float d = p[k] - float(s.path_pos[k]);
      d2 += d * d;
    }
    if (best < 0 || d2 < best)
    {
      best = d2;
      r.point = i;
    }
  }
  // The grid lies behind the first checkpoint: a car that crashes there has no checkpoint's
  // segment to be put back on. Ours lies past the start's checkpoint, so a car is on it only
  // up to its front: one sent back from the bend beyond would meet the bend again, standing.
  const bool on_grid =
      r.grid_sections <= 0 || r.point < 0 || r.point - seg.first <= r.grid_sections;
  if (segmented && r.checkpoints <= 0 && on_grid)
  {
    r.point = -1;
    // No checkpoint yet: back to the grid slot, standing.
    r.to_grid = true;
    MatOf(car.start_quat, r.target_frame);
    float off[3];
    ToWorld(r.target_frame, car.start_off, off);
    for (int k = 0; k < 3; k++)
      r.target_pos[k] = car.start_pos[k] + off[k];
    QuatOf(r.target_frame, r.target_quat);
    r.target_speed = 0;
    return;
  }
  if (r.point < 0)
    r.point = seg.first;
  const float speed = float(road.sections[r.point].path_value);
  r.target_speed = speed * (r.first_phase ? 1.1f : 0.8f);
  // Ahead by what the path's speed covers until the flight ends; the walk stops at the
  // path's end, and in the last lap's last segment at half the way to the next checkpoint.
  float ahead = speed * float(now_ms - r.crash_ms + FLIGHT_MS) * 0.001f;
  if (segmented && r.last_segment)
  {
    float to_next = 0;
    for (int32_t i = r.point; i <= seg.last && i < road.path_end; i++)
      to_next += PathDistance(road.sections[i], road.sections[i + 1]);
    if (ahead > 0.5f * to_next)
      ahead = 0.5f * to_next;
  }
  float walked = 0;
  int32_t i = r.point;
  while (i < road.path_end && walked < ahead)
  {
    walked += PathDistance(road.sections[i], road.sections[i + 1]);
    i++;
  }
  r.point = i;
  const RoadSection& s = road.sections[i];
  for (int k = 0; k < 3; k++)
  {
    r.target_pos[k] = float(s.path_pos[k]) / 40.0f;
    for (int j = 0; j < 3; j++)
      r.target_frame[k][j] = float(s.path_frame[k][j]) / 16384.0f;
  }
  r.target_pos[2] -= 2.0f;
  QuatOf(r.target_frame, r.target_quat);
}

void recover_start(Car& car, const Road& road, uint32_t now_ms)
{
  Recovery& r = car.rec;
  r.state = 0;
  r.start_ms = now_ms;
  if (r.crash_ms == 0 || now_ms - r.crash_ms > FLIGHT_MS)
    r.crash_ms = now_ms;
  recover_choose(car, road, now_ms);
}

void recover_request(Car& car)
{
  car.rec.state = RESET_REQUESTED;
}

bool recover_step(Car& car, const Road& road, uint32_t now_ms)
{
  Recovery& r = car.rec;
  if (r.state == RESET_NONE)
    return false;
  if (r.state == RESET_REQUESTED)
  {
    recover_start(car, road, now_ms);
    r.start_ms = now_ms - FLIGHT_MS; // at once
  }
  if (r.state == 0)
  {
    // In the air the car neither pushes nor is pushed.
    r.collide = car.collide;
    car.collide = false;
    r.crash_speed = car.speed < 100 ? car.speed : 100.0f;
    r.status |= STATUS_CRASHED;
    // A car whose state went non-finite (which counts as a crash) flies from the target
    // itself: from where it is every point of the flight would be as bad.
    bool finite = true;
    for (int i = 0; i < 3; i++)
      finite &= Finite(car.pos[i]);
    for (int i = 0; i < 4; i++)
      finite &= Finite(car.quat[i]);
    for (int i = 0; i < 3; i++)
      r.from_pos[i] = finite ? car.pos[i] : r.target_pos[i];
    for (int i = 0; i < 4; i++)
      r.from_quat[i] = finite ? car.quat[i] : r.target_quat[i];
    if (!finite)
      for (float& v : car.g.velocity)
        v = 0;
  }
  r.state++;
  const float t = float(now_ms - r.start_ms);
  if (t < float(FLIGHT_MS))
  {
    if (car.human)
      r.outputs |= OUT_RESETTING;
    const float eased = t < FLIGHT_MS / 2 ? flight_ease(t) : t;
    const float s = eased / float(FLIGHT_MS);
    for (int i = 0; i < 3; i++)
      car.pos[i] = Lerp(r.from_pos[i], r.target_pos[i], s);
    float q[4], m[3][3];
    Nlerp(r.from_quat, r.target_quat, s, q);
    MatOf(q, m);
    if (car.human && t < FLIGHT_MS / 2)
      for (float& v : car.g.velocity)
      {
        const float k = 1 - 2 * eased / float(FLIGHT_MS);
        v *= v > 0 ? k * k : k;
        if (v < 0.01f && v > -0.01f)
          v = 0;
      }
    Pose(car, m);
    return true;
  }
  // Released on the path at its speed.
  for (int i = 0; i < 3; i++)
    car.pos[i] = r.target_pos[i];
  const int32_t keep_class = car.class_index;
  car_setup(car, keep_class);
  for (int w = 0; w < 4; w++)
  {
    car.g.wheel[w] = WheelContact{};
    car.g.wheel[w].surface = car.g.wheel[w].code = SURF_NO_CONTACT;
    car.g.wheel[w].carried = car.rest[w];
  }
  Pose(car, r.target_frame);
  car.g.velocity[0] = r.target_speed;
  // The wheels roll at the new speed and the engine turns with them in the gear the
  // automatic box would take, or the one engaged.
  const CarClass& cc = car_class(car.class_index);
  for (int w = 0; w < 4; w++)
    car.tire[w].spin = r.target_speed / car.tire[w].radius;
  if (car.in.automatic)
  {
    car.gear = cc.gears;
    for (int g = 1; g <= cc.gears; g++)
      if (car.tire[2].spin * cc.gear_ratio[g + 1] * cc.final_drive < cc.up_shift)
      {
        car.gear = g;
        break;
      }
    car.last_shift = car.time;
  }
  car.engine_speed = car.tire[2].spin * cc.gear_ratio[car.gear + 1] * cc.final_drive;
  for (int i = 0; i < 3; i++)
    car.g.angular[i] = 0;
  car.crashed = false;
  car.collide = r.collide;
  r.state = RESET_NONE;
  r.outputs &= ~OUT_RESETTING;
  r.status &= ~STATUS_CRASHED;
  r.reset_ms = now_ms;
  r.done = true;
  r.camera_jump = car.human;
  r.stuck_ms = 0;
  r.blink_counter = 0;
  r.blink_expiries = 0;
  road_ground(road, car.g);
  return false;
}

bool stuck_check(Car& car, const Road& road, uint32_t now_ms, int stuck_setting, uint32_t switches,
                 bool race_running)
{
  Recovery& r = car.rec;
  bool on_road = false;
  for (int w = 0; w < 4; w++)
    on_road |= car.g.wheel[w].surface != SURF_NO_CONTACT && car.g.wheel[w].code != 1;
  r.on_road = on_road;
  // Against the path: the velocity's part along the nearest section's direction.
  if (road.section_count > 0)
  {
    const int32_t found = road_nearest_section(road, car.pos, road.path_start, road.path_end);
    const int32_t near = found < 0 ? road.path_start : found;
    const RoadSection& s = road.sections[near];
    float vw[3];
    for (int i = 0; i < 3; i++)
      vw[i] = car.g.orient[i][0] * car.g.velocity[0] + car.g.orient[i][1] * car.g.velocity[1] +
              car.g.orient[i][2] * car.g.velocity[2];
    const float along = vw[0] * s.frame[0][0] + vw[1] * s.frame[1][0] + vw[2] * s.frame[2][0];
    const bool against = along < -5.0f;
    if (!against)
      r.wrong_since = 0;
    else if (r.wrong_since == 0)
      r.wrong_since = now_ms ? now_ms : 1;
    const bool long_against = against && now_ms - r.wrong_since >= 500;
    r.wrong_way = long_against && !car.human;
    r.arrow_shown = long_against && car.human;
    if (r.arrow_shown)
    {
      // Five points on, round the loop past the path's end.
      int32_t ahead = near + 5;
      if (ahead > road.path_end)
        ahead = road.path_loop + (ahead - road.path_end - 1);
      if (ahead > road.path_end)
        ahead = road.path_end;
      const RoadSection& a = road.sections[ahead];
      r.arrow = libc::atan2f(a.origin[1] - car.pos[1], a.origin[0] - car.pos[0]);
    }
  }
  // Off the road the stuck timer does not run, and a car that went over a drop and landed on
  // the floor below the road, or drives over the void, would race there for ever.
  const bool free = race_running && !car.crashed && r.state == RESET_NONE && !car.finished;
  if (!free || on_road)
    r.off_road_ms = 0;
  else if (r.off_road_ms == 0)
    r.off_road_ms = now_ms ? now_ms : 1;
  else if (now_ms - r.off_road_ms > OFF_ROAD_MS)
  {
    r.off_road_ms = 0;
    r.stuck_ms = 0;
    recover_start(car, road, now_ms);
    return true;
  }
  // Slow while driven forward: the gas pressed (a forward measure above 0.1) in a forward
  // gear. A car left to roll creeps on at the idle's torque; stuck, it would be flown on along
  // the path at the path's speed every few seconds, round the track with no gas at all.
  const bool slow = car.throttle > 0.1f && car.gear >= 0 && car.speed < 25;
  if (!race_running || !on_road || !(slow || r.wrong_way) || car.crashed || r.state != RESET_NONE ||
      car.finished)
  {
    r.stuck_ms = 0;
    return false;
  }
  if (r.wrong_way)
  {
    recover_start(car, road, now_ms);
    return true;
  }
  if (r.stuck_ms == 0)
    r.stuck_ms = now_ms ? now_ms : 1;
  const int n = stuck_setting + 1 + (switches & SW_STUCK_LONGER ? 1 : 0);
  if (n >= 4 || now_ms - r.stuck_ms <= uint32_t(n) * 3000)
    return false;
  r.stuck_ms = 0;
  recover_start(car, road, now_ms);
  return true;
}

uint8_t blink_step(Car& car, uint32_t now_ms)
{
  Recovery& r = car.rec;
  if (!r.done)
    return 0;
  const uint32_t since = now_ms - r.reset_ms;
  if (since >= 5000)
  {
    r.done = false;
    r.blink_code = 0;
    return 0;
  }
  if (r.blink_counter == 0)
  {
    r.blink_counter = 8;
    if (++r.blink_expiries % 2 == 0)
    {
      static const uint8_t codes[3] = {0x21, 8, 5};
      const uint32_t seconds = since / 1000;
      r.blink_code = seconds < 3 ? codes[seconds] : 0;
    }
  }
  r.blink_counter--;
  return r.blink_code;
}

int32_t shifter_gear(uint32_t switches, bool automatic, bool demo)
{
  if (automatic || demo)
    return 4;
  if (switches & SW_NO_GEAR)
    return 0xFFFF;
  for (int g = 0; g < 4; g++)
    if (switches & (0x100u << g))
      return g + 1;
  return 0;
}

uint32_t switches_pressed(uint32_t current, uint32_t previous)
{
  return current & ~previous;
}

uint32_t analog_normalise(uint16_t value)
{
  const uint32_t low = value & 0x7FFF;
  uint32_t r;
  if (low == 0 || low == 0x7FFF)
    r = (uint32_t(value) << 16 >> 4) | (uint32_t(value) << 16 & 0xE0000000u);
  else
    r = uint32_t(value) << 16;
  return r & 0x7FFF0000u;
}

int32_t pedal_scale(int32_t value, int32_t minimum, int32_t maximum)
{
  if (maximum <= minimum)
    return 0;
  const int32_t v = value < minimum ? minimum : value > maximum ? maximum : value;
  return (v - minimum) * 4096 / (maximum - minimum);
}
} // namespace sim
