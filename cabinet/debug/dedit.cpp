// dedit.cpp -- the maxpath editor's set operations.
#include "cabinet/debug/dedit.h"

#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"

namespace game
{
namespace
{
// Changes one path set in place for the editor's menus. The operations on a marked range pass both
// markers through edit_range first and leave the set untouched when it refuses, so a false result
// means nothing was changed. Curve and move work differently: edit_mode_toggle keeps a snapshot in
// the editor, and edit_mode_frame rebuilds the marked points from it with the offset built up so
// far, which lets edit_cancel put the whole set back.
constexpr int32_t PRIORITY_TOP = 10;
constexpr float OFFSET_RATE = 400; // ft a second at full pedal
constexpr int32_t HALF_PEDAL = 0x800, BRAKE_FLOOR = 9;

// The header's count held within 0 to MP_MAX_POINTS, so that a bad header cannot lead an index out
// of the point array.
int32_t Count(const sim::MpSet& s)
{
  return s.h.count < 0 ? 0 : s.h.count > sim::MP_MAX_POINTS ? sim::MP_MAX_POINTS : s.h.count;
}

// The unit vector across the set's path at point i (x, y), (1, 0) where it has no length.
void Across(const sim::MpSet& s, int32_t i, float out[2])
{
  const int32_t n = Count(s);
  // An end point uses itself and its one neighbour; a lone point gives a == b, no length and so
  // (1, 0). The set must hold a point, or b would be -1.
  const int32_t a = i > 0 ? i - 1 : 0, b = i + 1 < n ? i + 1 : n - 1;
  const float dx = s.p[b].x - s.p[a].x, dy = s.p[b].y - s.p[a].y;
  const float len = libc::sqrtf(dx * dx + dy * dy);
  out[0] = len > 0 ? -dy / len : 1;
  out[1] = len > 0 ? dx / len : 0;
}
} // namespace

bool edit_range(const sim::MpSet& s, int32_t a, int32_t b, int32_t* lo, int32_t* hi)
{
  *lo = a < b ? a : b;
  *hi = a < b ? b : a;
  // On an empty set no pair passes. lo and hi are written even when the range is refused.
  return *lo >= 0 && *hi < Count(s);
}

void edit_forward(MpEditor& e, const sim::MpSet& s)
{
  if (e.point + 1 < Count(s))
    e.point++;
}

void edit_backward(MpEditor& e)
{
  if (e.point > 0)
    e.point--;
}

bool edit_line(sim::MpSet& s, int32_t a, int32_t b)
{
  int32_t lo, hi;
  if (!edit_range(s, a, b, &lo, &hi))
    return false;
  const sim::MpPoint p = s.p[lo], q = s.p[hi];
  for (int32_t i = lo + 1; i < hi; i++)
  {
    const float t = float(i - lo) / float(hi - lo);
    s.p[i].x = p.x + (q.x - p.x) * t;
    s.p[i].y = p.y + (q.y - p.y) * t;
  }
  return true;
}

bool edit_copy(sim::MpSet& s, int32_t a, int32_t b, int32_t at)
{
  int32_t lo, hi;
  const int32_t count = Count(s);
  if (!edit_range(s, a, b, &lo, &hi) || at < 0 || at > count)
    return false;
  const int32_t n = hi - lo + 1;
  if (at + n > sim::MP_MAX_POINTS)
    return false;
  // Source and target may overlap, as when points 2-5 go to 4, so this has to be memmove.
  libc::memmove(&s.p[at], &s.p[lo], size_t(n) * sizeof(sim::MpPoint));
  if (at + n > count)
    s.h.count = at + n;
  return true;
}

bool edit_insert(sim::MpSet& s, int32_t a, int32_t b, int32_t at)
{
  int32_t lo, hi;
  const int32_t count = Count(s);
  if (!edit_range(s, a, b, &lo, &hi) || at < 0 || at > count)
    return false;
  const int32_t n = hi - lo + 1;
  if (count + n > sim::MP_MAX_POINTS)
    return false;
  libc::memmove(&s.p[at + n], &s.p[at], size_t(count - at) * sizeof(sim::MpPoint));
  // The source's points from `at` on moved up with the rest; none lands in the gap.
  for (int32_t k = 0; k < n; k++)
  {
    // With points 2-4 inserted at 3, the gap is 3-5: point 2 is still in place, while the old 3
    // and 4 are now read from 6 and 7.
    const int32_t from = lo + k < at ? lo + k : lo + k + n;
    s.p[at + k] = s.p[from];
  }
  s.h.count = count + n;
  return true;
}

bool edit_delete(sim::MpSet& s, int32_t a, int32_t b)
{
  int32_t lo, hi;
  const int32_t count = Count(s);
  if (!edit_range(s, a, b, &lo, &hi))
    return false;
  libc::memmove(&s.p[lo], &s.p[hi + 1], size_t(count - hi - 1) * sizeof(sim::MpPoint));
  s.h.count = count - (hi - lo + 1);
  return true;
}

bool edit_hint(sim::MpSet& s, int32_t point, int32_t hint)
{
  if (point < 0 || point >= Count(s))
    return false;
  s.p[point].hint = hint;
  return true;
}

bool edit_hint_range(sim::MpSet& s, int32_t a, int32_t b, int32_t hint)
{
  int32_t lo, hi;
  if (!edit_range(s, a, b, &lo, &hi))
    return false;
  for (int32_t i = lo; i <= hi; i++)
    s.p[i].hint = hint;
  return true;
}

bool edit_loop(sim::MpSet& s, int32_t a, int32_t b)
{
  int32_t lo, hi;
  if (!edit_range(s, a, b, &lo, &hi))
    return false;
  s.h.loop_start = int16_t(lo);
  s.h.loop_end = int16_t(hi);
  s.h.loop_length = int16_t(hi - lo + 1);
  return true;
}

void edit_priority(sim::MpSet& s, int32_t step)
{
  // Worked in 32 bits because the field is unsigned: 0 - 1 has to be seen as -1, not 255.
  int32_t p = int32_t(s.h.priority) + step;
  if (p > PRIORITY_TOP)
    p = 0;
  else if (p < 0)
    p = PRIORITY_TOP;
  s.h.priority = uint8_t(p);
}

void edit_copy_set(sim::MpSet& to, const sim::MpSet& from)
{
  if (&to != &from)
    libc::memcpy(&to, &from, sizeof to);
}

bool edit_mode_toggle(MpEditor& e, const sim::MpSet& s, int32_t mode)
{
  if (e.mode == mode)
  {
    e.mode = EDIT_NONE;
    return true;
  }
  // Entering the other mode here would replace the snapshot with shifted points, and a cancel
  // could no longer restore the set.
  if (e.mode != EDIT_NONE)
    return false;
  libc::memcpy(&e.work, &s, sizeof s);
  e.bend = e.offset = e.turn = 0;
  e.mode = mode;
  return true;
}

void edit_cancel(MpEditor& e, sim::MpSet& s)
{
  if (e.mode != EDIT_NONE)
    libc::memcpy(&s, &e.work, sizeof s);
  e.mode = EDIT_NONE;
}

void edit_mode_frame(MpEditor& e, sim::MpSet& s, float dt, int32_t gas, int32_t brake,
                     int32_t wheel, int32_t gear)
{
  if (e.mode == EDIT_NONE)
    return;
  int32_t lo, hi;
  if (!edit_range(e.work, e.mark_a, e.mark_b, &lo, &hi))
    return;
  const float times = float(gear > 0 ? gear : 1);
  // At 60 frames a second in gear 1, full gas adds 400 / 60 x 3 = 20 ft a frame and exactly half
  // gas 3.33, since the tripling starts above 0x800. Gas wins when both pedals are down.
  if (gas > 0)
    e.offset += OFFSET_RATE * dt * float(gas) / 4096.0f * (gas > HALF_PEDAL ? 3.0f : 1.0f) * times;
  else if (brake > BRAKE_FLOOR)
    e.offset -=
        OFFSET_RATE * dt * float(brake) / 4096.0f * (brake > HALF_PEDAL ? 3.0f : 1.0f) * times;
  // The wheel turns the way the points are pushed, half a turn a second at full lock.
  e.turn += dt * float(libc::PI) * float(wheel) / 2048.0f;
  float across[2];
  // Taken at the range's middle in the snapshot, so the direction does not drift as the points
  // move.
  Across(e.work, (lo + hi) / 2, across);
  const float c = libc::cosf(e.turn), sn = libc::sinf(e.turn);
  const float way[2] = {across[0] * c - across[1] * sn, across[0] * sn + across[1] * c};
  const float bend = e.bend < -1 ? -1 : e.bend > 1 ? 1 : e.bend;
  for (int32_t i = lo; i <= hi; i++)
  {
    float w = 1;
    if (e.mode == EDIT_CURVE)
    {
      // A sine across the range, its top leaning towards a marker by the bend.
      float t = hi > lo ? float(i - lo) / float(hi - lo) : 0.5f;
      // The added term is 0 at both ends. A bend of 1 turns t = 0.29 into about 0.5, so a positive
      // bend brings the top nearer to lo; within +-1, t still rises steadily from 0 to 1.
      t += bend * t * (1 - t);
      w = libc::sinf(float(libc::PI) * t);
    }
    s.p[i].x = e.work.p[i].x + way[0] * e.offset * w;
    s.p[i].y = e.work.p[i].y + way[1] * e.offset * w;
  }
}

float& edit_weight_ref(sim::DroneWeights& w, int32_t weight)
{
  switch (weight)
  {
  case 1:
    return w.direction;
  case 2:
    return w.speed;
  case 3:
    return w.own_path;
  case 4:
    return w.priority;
  case 5:
    return w.good_hint;
  default:
    return w.distance;
  }
}

void edit_weight(sim::DroneWeights& w, int32_t weight, int32_t how, int32_t dir)
{
  float& v = edit_weight_ref(w, weight);
  switch (how)
  {
  case 0:
    v += float(dir);
    break;
  case 1:
    v += float(dir) * 0.1f;
    break;
  case 2:
    v = 0;
    break;
  case 3:
    v = 1;
    break;
  default:
    break;
  }
}
} // namespace game
