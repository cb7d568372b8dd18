// maxpath.cpp -- the drones' path sets, their checks and links, the dealing of sets, the
// weight table and the path recorder.
#include "cabinet/sim/maxpath.h"

#include <cstdarg>

#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"

namespace sim
{
// Holds pointers into one area of point sets that the caller owns, and does the lookups on them.
// mp_attach aims the pointers, mp_link lists, checks and cross-links the sets, and mp_next and
// mp_prev walk them. Checking, linking and dealing all read the active list, so code that changes
// a header's active flag must call mp_list_active afterwards. The recorder goes from rec_start
// through rec_step on each frame to rec_lap_end, which may copy the lap over a set.
MpHooks g_mp_hooks{};
Maxpaths g_mp{};
Recorder g_recorder{nullptr, 0, -1, 0, 0};

namespace
{
// These are squared distances, which saves a square root: neighbouring points must lie 1 to 50
// apart, and a link reaches less than 50.
constexpr float MIN_STEP2 = 1.0f, MAX_STEP2 = 2500.0f, LINK_NEAR2 = 2500.0f;
constexpr int32_t LINK_WINDOW = 4;
constexpr float RECORD_STEP = 20.0f;
constexpr uint32_t LAP_COLOUR = 0x9C00, SHOW_COLOUR = 0x800;

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...)
{
  if (!g_mp_hooks.say)
    return;
  char line[96];
  va_list ap;
  va_start(ap, fmt);
  libc::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // The text lives in this stack frame, so a hook that keeps it must copy it.
  g_mp_hooks.say(line);
}

void Show(int32_t row, int32_t column, uint32_t colour, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void Show(int32_t row, int32_t column, uint32_t colour, const char* fmt, ...)
{
  if (!g_mp_hooks.text)
    return;
  char line[96];
  va_list ap;
  va_start(ap, fmt);
  libc::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_mp_hooks.text(row, column, colour, line);
}

// A set's count as a reader may use it: 0 to 1999 whatever the header says.
int32_t Count(const MpSet& s)
{
  return s.h.count < 0 ? 0 : s.h.count > MP_MAX_POINTS ? MP_MAX_POINTS : s.h.count;
}

float Dist2(const MpPoint& a, const MpPoint& b)
{
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool LoopOk(const MpSet& s)
{
  // The raw count is used here, so mp_check clips it first. An empty set fails, and so does a loop
  // that starts and ends on the same point.
  const int32_t n = s.h.count;
  return s.h.loop_start >= 0 && s.h.loop_start < n && s.h.loop_end < n &&
         s.h.loop_start < s.h.loop_end;
}

// The nearest point of `to` (among 0..limit-1) to `p` within LINK_NEAR2, near `prev` when
// `held`; -1 none.
int32_t Nearest(const MpSet& to, int32_t limit, const MpPoint& p, int32_t prev, bool held)
{
  int32_t first = 0, last = limit - 1;
  if (held)
  {
    // With prev at 2 the window is points 0 to 6. A limit of 0 leaves last at -1, so nothing is
    // scanned and -1 comes back.
    first = prev - LINK_WINDOW > 0 ? prev - LINK_WINDOW : 0;
    last = prev + LINK_WINDOW < last ? prev + LINK_WINDOW : last;
  }
  int32_t best = -1;
  // Starting at the limit rejects a point exactly 50 away, and the strict comparison below keeps
  // the lower index on a tie.
  float best2 = LINK_NEAR2;
  for (int32_t k = first; k <= last; k++)
  {
    const float d2 = Dist2(to.p[k], p);
    if (d2 < best2)
    {
      best2 = d2;
      best = k;
    }
  }
  return best;
}
} // namespace

void mp_list_active(Maxpaths& mp)
{
  mp.active_count = 0;
  // Ascending order puts the base set first, whatever its active flag says.
  for (int32_t i = 0; i < MP_SETS; i++)
    if (mp.set[i] && (i == 0 || mp.set[i]->h.active != 0))
      mp.active[mp.active_count++] = i;
}

void mp_attach(Maxpaths& mp, uint8_t* area, uint32_t bytes)
{
  // The test also keeps the unsigned subtraction from wrapping when more bytes were read than the
  // area holds.
  if (bytes < MP_AREA_BYTES)
    libc::memset(area + bytes, 0, MP_AREA_BYTES - bytes);
  // Nothing is copied: the area must outlive mp, and edits made through a set change the area
  // itself.
  for (int32_t i = 0; i < MP_SETS; i++)
    mp.set[i] = reinterpret_cast<MpSet*>(area + i * MP_SET_BYTES);
  mp_list_active(mp);
}

bool mp_check(Maxpaths& mp)
{
  if (!mp.set[0])
    return false;
  bool ok = true;
  MpSet& base = *mp.set[0];
  // Clipping comes before LoopOk, which tests the loop points against the count.
  if (base.h.count > MP_MAX_POINTS)
  {
    base.h.count = MP_MAX_POINTS;
    Say("BaseSet Error: Too many points (clipped).");
  }
  if (base.h.count < 0)
    base.h.count = 0;
  if (!LoopOk(base))
  {
    Say("BaseSet Error: Bad Loop points.");
    ok = false;
  }
  // The base set is in this list too, so its steps are measured here. Only flags change inside the
  // loop; the list is rebuilt once the loop is done.
  for (int32_t a = 0; a < mp.active_count; a++)
  {
    const int32_t i = mp.active[a];
    MpSet& s = *mp.set[i];
    bool good = true;
    if (s.h.count > MP_MAX_POINTS)
    {
      s.h.count = MP_MAX_POINTS;
      Say("Set%d Error: Too many points (clipped).", int(i));
    }
    if (s.h.count < 0)
      s.h.count = 0;
    // Every set's loop, not the base set's alone: a drone wraps at it.
    if (i != 0 && !LoopOk(s))
    {
      Say("Set%d Error: Bad Loop points.", int(i));
      good = false;
    }
    // The loop stops at the first bad step, so a set reports one at most.
    for (int32_t k = 1; good && k < s.h.count; k++)
    {
      const float d2 = Dist2(s.p[k - 1], s.p[k]);
      // Written so that a non-finite step fails too.
      if (!(d2 >= MIN_STEP2 && d2 <= MAX_STEP2))
      {
        Say("Set%d Error: Funky points at %d. %f", int(i), int(k), double(d2));
        good = false;
      }
    }
    if (!good)
    {
      ok = false;
      // The base set can't be switched off, so its failure shows only in the return value.
      if (i != 0)
        s.h.active = 0;
    }
  }
  mp_list_active(mp);
  return ok;
}

bool mp_link(Maxpaths& mp, void (*watchdog)())
{
  mp_list_active(mp);
  // One bad set stops all linking. If only sets other than the base failed, they are now inactive,
  // and a second call can succeed with the rest.
  if (!mp_check(mp))
    return false;
  const MpSet& base = *mp.set[0];
  const int32_t base_limit = base.h.loop_end; // base points 0 .. loop end - 1
  for (int32_t a = 0; a < mp.active_count; a++)
  {
    MpSet& s = *mp.set[mp.active[a]];
    int32_t prev = 0;
    // The first search looks only at points 0 to 4. After a miss the next search covers the whole
    // range, and after a hit it stays within four points of that hit.
    bool held = true;
    for (int32_t j = 0; j < s.h.count; j++)
    {
      if (watchdog)
        watchdog();
      const int32_t m = Nearest(base, base_limit, s.p[j], prev, held);
      s.p[j].link[1] = int16_t(m);
      held = m >= 0;
      if (held)
        prev = m;
    }
    prev = 0;
    held = true;
    for (int32_t b = 0; b < base.h.count; b++)
    {
      if (watchdog)
        watchdog();
      const int32_t m = Nearest(s, s.h.count, base.p[b], prev, held);
      // The index is the base point's, not this set's. With 800 base points and a set of 500,
      // entries 500 to 799 carry a link though they lie past the set's count.
      s.p[b].link[0] = int16_t(m);
      held = m >= 0;
      if (held)
        prev = m;
    }
  }
  return true;
}

int32_t mp_next(const MpSet& s, int32_t i)
{
  // The loop end itself is visited before the wrap: with a loop of 10 to 200, 199 gives 200 and
  // 200 gives 10. The last stored point wraps too, and an unusable loop start falls back to 0.
  if (i >= s.h.loop_end || i + 1 >= Count(s))
    return s.h.loop_start >= 0 && s.h.loop_start < Count(s) ? s.h.loop_start : 0;
  return i < 0 ? 0 : i + 1;
}

int32_t mp_prev(const MpSet& s, int32_t i, bool base, bool* wrapped)
{
  // An index beyond the count is pulled back to the last point.
  if (i > 0)
    return i - 1 < Count(s) ? i - 1 : (Count(s) > 0 ? Count(s) - 1 : 0);
  if (!base)
  {
    // The flag is only ever set, so the caller must clear it before the call.
    if (wrapped)
      *wrapped = true;
    return 0;
  }
  return s.h.loop_end >= 0 && s.h.loop_end < Count(s) ? s.h.loop_end : 0;
}

void mp_assign(const Maxpaths& mp, const int32_t* drones, int32_t n, bool all, int16_t* set_out)
{
  int32_t deal[MP_SETS], deal_count = 0;
  for (int32_t a = 0; a < mp.active_count; a++)
  {
    const int32_t i = mp.active[a];
    if (all || mp.set[i]->h.priority > 5)
      deal[deal_count++] = i;
  }
  for (int32_t k = 0; k < n; k++)
    // With nothing to deal every drone keeps to the base set.
    set_out[drones[k]] = int16_t(deal_count ? deal[k % deal_count] : 0);
}

void mp_weights_take(Maxpaths& mp, const uint8_t* file, uint32_t bytes)
{
  uint8_t* to = reinterpret_cast<uint8_t*>(&mp.weights);
  // A longer file is cut at the table's size; a shorter one leaves its missing weights at zero.
  const uint32_t n = bytes < MP_WEIGHT_BYTES ? bytes : MP_WEIGHT_BYTES;
  libc::memcpy(to, file, n);
  libc::memset(to + n, 0, MP_WEIGHT_BYTES - n);
}

const DroneWeights& mp_weights(const Maxpaths& mp, int32_t track, int32_t drone)
{
  // The table has three tracks; the fourth and the alternates take its last row.
  const int32_t t = track < 0 ? 0 : track >= MP_TRACKS ? MP_TRACKS - 1 : track;
  const int32_t d = drone < 0 ? 0 : drone >= MP_DRONES ? MP_DRONES - 1 : drone;
  return mp.weights.w[t][d];
}

void mp_prepare(Maxpaths& mp, int32_t road_count, void (*road_point)(int32_t i, float out[3]))
{
  if (!mp.set[0])
    return;
  const MpSet& base = *mp.set[0];
  const int32_t n = Count(base);
  float along = 0;
  int32_t road = -1;
  for (int32_t i = 0; i < n; i++)
  {
    if (i > 0)
      along += libc::sqrtf(Dist2(base.p[i - 1], base.p[i]));
    // The sum is held at 65535 because converting a larger float to 16 bits is undefined.
    mp.distance[i] = uint16_t(along < 65535.0f ? along : 65535.0f);
    // In step with the road: near the last match, the whole road for the first point.
    int32_t best = 0;
    float best2 = -1;
    // Later points scan 64 road points, from 16 behind the last match to 47 ahead. On a road of
    // 1000 with the last match at 5, that is 989 to 999 and then 0 to 52.
    const int32_t span = road < 0 ? road_count : 64;
    for (int32_t k = 0; k < span && road_count > 0; k++)
    {
      const int32_t r = road < 0 ? k : (road - span / 4 + k + road_count) % road_count;
      float q[3];
      road_point(r, q);
      const float dx = q[0] - base.p[i].x, dy = q[1] - base.p[i].y, dz = q[2] - base.p[i].z;
      const float d2 = dx * dx + dy * dy + dz * dz;
      // A negative best2 means nothing has been measured yet, so the first candidate is taken
      // however far away it is.
      if (best2 < 0 || d2 < best2)
      {
        best2 = d2;
        best = r;
      }
    }
    road = road_count > 0 ? best : -1;
    mp.road_point[i] = uint16_t(road < 0 ? 0 : road);
  }
}

void rec_start(Recorder& r, MpPoint* buffer, int32_t set, int32_t now_ms)
{
  r.buffer = buffer;
  // best_s is kept, so a restart doesn't lower the time that rec_lap_end compares with.
  r.count = 0;
  r.set = set;
  r.lap_start_ms = now_ms;
  if (set >= 0)
  {
    Show(40, 34, SHOW_COLOUR, "Point set %ld", long(set));
    Show(41, 34, SHOW_COLOUR, "MAX PATH RECORD:");
  }
}

bool rec_step(Recorder& r, const Maxpaths& mp, const float pos[3], const float velocity[3])
{
  if (r.set < 0 || r.set >= MP_SETS || !r.buffer || r.count >= MP_MAX_POINTS)
    return false;
  if (r.count > 0)
  {
    const MpPoint& last = r.buffer[r.count - 1];
    const float dx = pos[0] - last.x, dy = pos[1] - last.y, dz = pos[2] - last.z;
    // Written as a negation so that a position that is not a number is refused as well. The first
    // point of a lap skips this test.
    if (!(dx * dx + dy * dy + dz * dz > RECORD_STEP * RECORD_STEP))
      return false;
  }
  MpPoint& p = r.buffer[r.count];
  p.x = pos[0];
  p.y = pos[1];
  p.z = pos[2];
  p.speed = libc::sqrtf(velocity[0] * velocity[0] + velocity[1] * velocity[1] +
                        velocity[2] * velocity[2]);
  // The hint comes from the same index of the set being recorded over, so hints keep their index,
  // not their place on the road, when the lap is stored.
  p.hint = mp.set[r.set] ? mp.set[r.set]->p[r.count].hint : 0;
  // These count up and down, 10 and 1988 for point 10, and aren't matches to the base set; mp_link
  // computes those.
  p.link[0] = int16_t(r.count);
  p.link[1] = int16_t(MP_MAX_POINTS - 1 - r.count);
  Show(30, 1, SHOW_COLOUR, "path index = %ld", long(r.count));
  Show(31, 1, SHOW_COLOUR, "xpos = %f", double(p.x));
  Show(32, 1, SHOW_COLOUR, "ypos = %f", double(p.y));
  Show(33, 1, SHOW_COLOUR, "zpos = %f", double(p.z));
  Show(34, 1, SHOW_COLOUR, "speed = %f", double(p.speed));
  r.count++;
  return true;
}

bool rec_lap_end(Recorder& r, Maxpaths& mp, float lap_s, bool forced, bool cancelled,
                 int32_t now_ms)
{
  if (r.set < 0 || r.set >= MP_SETS || !mp.set[r.set])
    return false;
  bool stored = false;
  if (cancelled)
    Show(36, 1, LAP_COLOUR, "Cancelled Lap              ");
  else
  {
    Show(36, 1, LAP_COLOUR, "Cur Lap Time:  %8.3f ", double(lap_s));
    // A best time of 0 means none yet. A forced lap is stored even when slower, and its time then
    // becomes the best.
    if (forced || r.best_s <= 0 || lap_s < r.best_s)
    {
      // The caller masks the interrupts: the drones read the set from the tick.
      MpSet& s = *mp.set[r.set];
      libc::memcpy(s.p, r.buffer, size_t(r.count) * sizeof(MpPoint));
      // Loop points and priority stay as the header had them; mp_next also wraps at the count, so
      // a loop end beyond a shorter lap isn't run past.
      s.h.count = r.count;
      s.h.active = 1;
      r.best_s = lap_s;
      stored = true;
      mp_list_active(mp);
    }
    Show(37, 1, LAP_COLOUR, "Best Lap Time: %8.3f ", double(r.best_s));
  }
  // The buffer is reused from its start for the next lap, whether this one was stored, too slow or
  // cancelled.
  r.count = 0;
  r.lap_start_ms = now_ms;
  return stored;
}
} // namespace sim
