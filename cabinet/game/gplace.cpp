// gplace.cpp -- the checkpoints fitted onto the road path (see gplace.h).
#include "cabinet/game/gplace.h"

#include "cabinet/engine/emsg.h"
#include "cabinet/game/game.h"
#include "cabinet/libc/cab_math.h"

namespace game
{
// Every track directory holds the loop's road for now, so every index names its table.
extern const TrackSource g_loop_track;
const TrackSource* const g_track_sources[8] = {&g_loop_track, &g_loop_track, &g_loop_track,
                                               &g_loop_track, &g_loop_track, &g_loop_track,
                                               &g_loop_track, &g_loop_track};

sim::Road g_race_road{};
TrackData g_track{};

namespace
{
constexpr uint32_t DEBUG_PATH_CHECKS = 0x8000000;
constexpr uint32_t COLOUR_PATH = 0x9000, COLOUR_ERROR = 0x1000;
constexpr float NEAREST_START = 9999999.0f;
constexpr int32_t FAR_STEP = 700;

// Squared distance in all three axes, height included; callers compare squares, so no root is
// taken.
float Dist2(const float a[3], const float b[3])
{
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The horizontal step from `from` to `to`, normalised unless shorter than 0.1; false then.
bool Flat(const float from[3], const float to[3], float out[3])
{
  // `out` is written before the length test, so after a false return it still holds the raw step,
  // under 0.1 long. The test also keeps the divisions below away from zero.
  out[0] = to[0] - from[0];
  out[1] = 0;
  out[2] = to[2] - from[2];
  const float len = float(libc::sqrt(double(out[0] * out[0] + out[2] * out[2])));
  if (len < 0.1f)
    return false;
  out[0] /= len;
  out[2] /= len;
  return true;
}
} // namespace

void road_point(const sim::Road& road, int32_t index, float out[3])
{
  // The integer division drops the fraction toward zero: 79 gives 1 and -79 gives -1. The file's
  // third coordinate becomes the height, negated.
  const int32_t* p = road.sections[index].path_pos;
  out[0] = float(p[1] / 40);
  out[1] = float(-p[2] / 40);
  out[2] = float(p[0] / 40);
}

int32_t road_step(const sim::Road& road, int32_t index, int32_t direction)
{
  // Going forward, the wrap leads to `path_loop`, not `path_start`, so points ahead of the loop
  // are not revisited. With a loop of 10 to 500, 500 steps on to 10 and 10 steps back to 500. A
  // direction of 0 counts as forward.
  if (direction >= 0)
    return index >= road.path_end ? road.path_loop : index + 1;
  return index <= road.path_loop ? road.path_end : index - 1;
}

void place_checkpoints(const TrackSource& src, const sim::Road& road, int32_t track, TrackData& out)
{
  out = TrackData{};
  for (int d = 0; d < 8; d++)
  {
    out.record.start_ms[d] = src.start_s[d] * 1000;
    out.record.extra_ms[d] = src.extra_s[d] * 1000;
  }
  out.record.loop_start = src.loop_start;
  out.record.finish = src.finish;
  out.record.last_before_finish = src.last_before_finish;
  out.direction = 1;

  int32_t count = 0;
  // The count is tested first, so a source list without its -1 is not read past MAX_CHECKPOINTS
  // entries.
  while (count < MAX_CHECKPOINTS && src.checks[count].field != -1)
  {
    const CheckSource& c = src.checks[count];
    Checkpoint& k = out.checks[count];
    for (int a = 0; a < 3; a++)
      k.pos[a] = c.pos[a];
    k.radius_sq = c.radius_sq;
    k.field = c.field;
    k.bonus_first = c.bonus_first_s * 1000;
    k.bonus_later = c.bonus_later_s * 1000;
    count++;
  }
  out.checks[count].field = -1;
  // Without a road or checkpoints the record, the end mark and direction 1 stand, and nothing is
  // fitted.
  if (road.section_count == 0 || count == 0)
    return;

  // Each checkpoint's nearest road point; the developers see the path's faults on the way.
  const bool checks = g_debug.level & DEBUG_PATH_CHECKS;
  float best[MAX_CHECKPOINTS];
  for (int32_t k = 0; k < count; k++)
    best[k] = NEAREST_START;
  int32_t messages = 0;
  float prev[3] = {};
  for (int32_t i = road.path_start; i <= road.path_end; i++)
  {
    float p[3];
    road_point(road, i, p);
    if (checks && i > road.path_start)
    {
      // Squared feet: the limit is 700 * 700 = 490000. The first point is skipped because `prev`
      // holds no point yet.
      const float d2 = Dist2(p, prev);
      if (d2 == 0)
        eng::text_printf(10 + messages++, 5, COLOUR_PATH, "Repeated path on track:%d (%g %g %g)",
                         int(track + 1), double(p[0]), double(p[1]), double(p[2]));
      else if (d2 > float(FAR_STEP * FAR_STEP))
        eng::text_printf(10 + messages++, 5, COLOUR_PATH,
                         "Shorten path on track:%d to < 700 (%g %g %g)", int(track + 1),
                         double(p[0]), double(p[1]), double(p[2]));
    }
    for (int32_t k = 0; k < count; k++)
    {
      const float d2 = Dist2(p, out.checks[k].pos);
      // Strictly less, so of equally near points the lowest index wins. A checkpoint with no point
      // nearer than about 3162 ft (the root of NEAREST_START) keeps the `road_point` of the reset
      // above.
      if (d2 < best[k])
      {
        best[k] = d2;
        out.checks[k].road_point = int16_t(i);
      }
    }
    for (int a = 0; a < 3; a++)
      prev[a] = p[a];
  }

  // Backward steps between consecutive checkpoints: one is the loop's wrap, more the track
  // driven against the points.
  int32_t backward = 0;
  for (int32_t k = 0; k < count; k++)
  {
    // Moved only now, since the search above measures from the table's own position.
    road_point(road, out.checks[k].road_point, out.checks[k].pos);
    if (k > 0 && out.checks[k].road_point < out.checks[k - 1].road_point)
      backward++;
  }
  // Road points 50, 200, 350, 20 step back once and give 1; 300, 200, 100 step back twice and give
  // -1.
  out.direction = backward > 1 ? -1 : 1;

  int32_t errors = 0;
  for (int32_t k = 0; k < count; k++)
  {
    Checkpoint& c = out.checks[k];
    float before[3], after[3], a[3], b[3];
    // Needs `out.direction` settled, so that before and after follow the way the track is driven.
    road_point(road, road_step(road, c.road_point, -out.direction), before);
    road_point(road, road_step(road, c.road_point, out.direction), after);
    if (!Flat(before, c.pos, a) && checks)
      eng::text_printf(13 + errors++, 30, COLOUR_ERROR, "error 1a near (%g %g %g) ",
                       double(c.pos[0]), double(c.pos[1]), double(c.pos[2]));
    if (!Flat(c.pos, after, b) && checks)
      eng::text_printf(13 + errors++, 30, COLOUR_ERROR, "error 1b near (%g %g %g) ",
                       double(c.pos[0]), double(c.pos[1]), double(c.pos[2]));
    const float zero[3] = {};
    // The mean of the two unit steps points along the bend's middle: (1, 0, 0) and (0, 0, 1) give
    // (0.5, 0, 0.5), normalised to about (0.71, 0, 0.71). A step too short to normalise adds
    // almost nothing.
    float mid[3] = {(a[0] + b[0]) / 2, 0, (a[2] + b[2]) / 2}, f[3];
    // Fails when the steps nearly cancel, as where the road doubles back; the checkpoint then
    // faces +z.
    if (!Flat(zero, mid, f))
    {
      if (checks)
        eng::text_printf(13 + errors++, 30, COLOUR_ERROR, "error 1c near (%g %g %g) ",
                         double(c.pos[0]), double(c.pos[1]), double(c.pos[2]));
      f[0] = 0;
      f[2] = 1;
    }
    // Rows are the sideways, up and forward axes, turned about the vertical only; facing +z gives
    // the identity.
    const float rows[3][3] = {{f[2], 0, -f[0]}, {0, 1, 0}, {f[0], 0, f[2]}};
    for (int r = 0; r < 3; r++)
      for (int col = 0; col < 3; col++)
        c.orient[r][col] = rows[r][col];
  }
}
} // namespace game
