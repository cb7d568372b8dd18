// gcheck.cpp -- checkpoints, laps, the race clock and the finish (see gcheck.h).
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gpace.h"

#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/game/gplace.h"
#include "cabinet/game/gsound.h"
#include "cabinet/libc/cab_math.h"

namespace game
{
// Carries the race from its set-up to its end on state held in g_race and g_cars. race_setup fills
// both from a copy of the track's table and has to run before the other steps. Each frame
// check_frame tests the cars driven here against their next checkpoint and hands a hit to
// checkpoint_pass, which moves the car on and raises the finish event on the last lap. It then
// calls time_extend, which pays the shared clock as the cursor catches up with the leading human,
// and places_update, which ranks the cars. Events go out through race_send_* and are also handled
// here, so this cabinet's cars take the same path.
RaceClock g_race;
RaceCar g_cars[RACE_CARS];
int32_t g_race_car_count = 1;
int32_t g_viewed_car = LOCAL_CAR;
int32_t g_debug_car = LOCAL_CAR;
RoadDistance g_road_distance;

namespace
{
// Past the last entry the order goes back to loop_start, not to 0, so checkpoints before
// loop_start can be a one-time lead-in. With count 5 and loop_start 1, 3 gives 4 and 4 gives 1.
int16_t Following(int16_t cp)
{
  return int16_t(cp + 1 < g_race.count ? cp + 1 : g_race.record.loop_start);
}

// Where a car (or the cursor) stands along the race: its lap, then its next checkpoint's
// place in the order a lap passes them (the finish last).
int32_t Progress(int32_t lap, int16_t next)
{
  // Divides by the checkpoint count, so callers must rule out an empty table first.
  const int32_t n = g_race.count;
  // Counting from just after the finish keeps the value rising when the lap changes. With n 5 and
  // finish 0, lap 0 next 0 gives 4, and once the finish is passed lap 1 next 1 gives 5.
  const int32_t after_finish = (next - g_race.record.finish - 1 + n) % n;
  return lap * n + after_finish;
}

constexpr int32_t LEAD_SECOND_MS = 3000;
// Two cars side by side swap the lead frame by frame: a lead is over only once the viewed car
// has stayed behind this long, so regaining it sooner neither calls it again nor restarts it.
constexpr int32_t LEAD_LOST_MS = 1000;

// The marker outlives race_setup's reset of g_race, so what is still drawn can be erased at the
// next arming. A checkpoint of -1 means not armed, and shown 0 means nothing is on the screen.
struct Marker
{
  int16_t checkpoint;
  bool placed;
  int32_t row, column, shown;
} s_marker = {-1, false, 0, 0, 0};
} // namespace

int32_t race_laps(int32_t track, int32_t laps_option, int32_t tournament_laps)
{
  const int32_t laps = tournament_laps > 0 ? tournament_laps : laps_option;
  return track == 3 ? laps + 1 : laps;
}

uint32_t bonus_scale(const TrackRecord& rec, Checkpoint* checks, int32_t count, int32_t laps,
                     int32_t difficulty)
{
  if (count <= 0 || laps <= 0)
    return 0;
  uint32_t all = 0, last = 0;
  // Starts at checkpoint 1, as the cars and the extension cursor do in race_setup, so the sum
  // covers the passes of a real race.
  int32_t cp = count > 1 ? 1 : 0, lap = 0;
  // The guard ends the walk when the finish is not on the loop and the lap count would never be
  // reached.
  for (int32_t guard = 0; guard <= count * laps; guard++)
  {
    last = uint32_t(lap == 0 ? checks[cp].bonus_first : checks[cp].bonus_later);
    all += last;
    if (cp == rec.finish && ++lap == laps)
      break;
    cp = cp + 1 < count ? cp + 1 : rec.loop_start;
  }
  // The last finish adds no time, as time_extend stops before paying it, so it is left out of the
  // divisor. With bonuses of 10000, 20000 and 30000 on one lap, awarded is 30000; a start of 40000
  // and an extra of 5000 give a target of 25000 and a scale of about 0.83.
  const uint32_t awarded = all - last;
  const double target =
      double(all) - double(int32_t(rec.start_ms[difficulty & 7])) + rec.extra_ms[difficulty & 7];
  const uint32_t t = target > 0 ? uint32_t(target) : 0;
  if (awarded == 0)
    return t;
  const float scale = float(double(t) / double(awarded));
  for (int32_t i = 0; i < count; i++)
  {
    checks[i].bonus_first *= scale;
    checks[i].bonus_later *= scale;
  }
  return t;
}

void race_setup(const TrackData& track, int32_t track_index, int32_t laps_option,
                int32_t difficulty, const sim::Road* road, int32_t cars)
{
  g_race = RaceClock{};
  g_race.record = track.record;
  while (g_race.count < MAX_CHECKPOINTS && track.checks[g_race.count].field != -1)
  {
    g_race.checks[g_race.count] = track.checks[g_race.count];
    g_race.count++;
  }
  // The laps must be settled before bonus_scale, which walks that many laps.
  g_race.record.laps = int16_t(race_laps(track_index, laps_option, tournament_laps(track_index)));
  g_race.cursor_cp = int16_t(g_race.count > 1 ? 1 : 0);
  bonus_scale(g_race.record, g_race.checks, g_race.count, g_race.record.laps, difficulty);
  // Slots beyond `cars` are cleared too, because the finish ranking and a forced end go over all
  // RACE_CARS slots.
  for (RaceCar& car : g_cars)
  {
    car = RaceCar{};
    car.next = g_race.cursor_cp;
  }
  g_cars[LOCAL_CAR].human = g_cars[LOCAL_CAR].driven_here = true;
  g_race_car_count = cars < 1 ? 1 : cars > RACE_CARS ? RACE_CARS : cars;
  g_viewed_car = g_debug_car = LOCAL_CAR;
  // -1 stands for no time here, since 0 could be a real clock reading.
  g_race.lead_ms = g_race.behind_ms = -1;
  laps_marker(MARKER_ARM, g_race.record.finish);
  // Emptied even without a road, so no distances stay from the race before; lookups then give -1
  // and the lap length 0.
  g_road_distance.count = 0;
  if (road && road->section_count > 0 && g_race.count > 0)
    road_distance_build(*road, g_race.checks, g_race.count, track.direction, g_road_distance);
}

void race_clock_start()
{
  g_race.lap_start = game_clock();
  g_race.lead_ms = g_race.behind_ms = -1;
  g_race.lead_second = false;
}

void road_distance_build(const sim::Road& road, const Checkpoint* checks, int32_t count,
                         int32_t direction, RoadDistance& out)
{
  out.count = 0;
  for (int32_t k = 0; k < MAX_CHECKPOINTS; k++)
    out.check_entry[k] = -1;
  if (road.section_count == 0 || count <= 0)
    return;
  const int32_t points = road.path_end + 1;
  int32_t limit = 2 * points;
  if (limit > ROAD_TABLE_MAX)
    limit = ROAD_TABLE_MAX;
  int32_t at = checks[0].road_point, passes = 0;
  double dist = 0;
  for (int32_t n = 0; n < limit; n++)
  {
    // The sum stays a double and is cut down only when stored, so fractions are not lost from
    // point to point. Segments of length 100 add 2.5 each and are stored as 0, 2, 5, 7.
    out.point[n] = int16_t(at);
    out.dist[n] = int16_t(dist < 32767 ? dist : 32767);
    out.count = n + 1;
    // Only the first visit sets a checkpoint's entry, so points walked again on the second round
    // don't move it.
    for (int32_t k = 0; k < count && k < MAX_CHECKPOINTS; k++)
      if (checks[k].road_point == at && out.check_entry[k] < 0)
        out.check_entry[k] = int16_t(n);
    // One pass of the loop start is not enough when the walk began further round the loop: going
    // on to the second brings the starting point into the table again, which road_lap_length looks
    // for.
    if (at == road.path_loop && ++passes == 2)
      break;
    const int32_t next = road_step(road, at, direction);
    const int32_t* a = road.sections[at].path_pos;
    const int32_t* b = road.sections[next].path_pos;
    const double d[3] = {double(b[0] - a[0]), double(b[1] - a[1]), double(b[2] - a[2])};
    dist += double(int64_t(libc::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]))) / 40;
    at = next;
  }
}

int32_t road_distance_of(const RoadDistance& table, int32_t point)
{
  // The first match wins, so a point walked twice gives its distance from the first round.
  for (int32_t n = 0; n < table.count; n++)
    if (table.point[n] == point)
      return table.dist[n];
  return -1;
}

int32_t road_lap_length(const RoadDistance& table)
{
  for (int32_t n = 1; n < table.count; n++)
    if (table.point[n] == table.point[0])
      return table.dist[n];
  // When the start does not come up again, the whole walked distance stands in for the lap.
  return table.count ? table.dist[table.count - 1] : 0;
}

void laps_marker(int32_t mode, int32_t value)
{
  switch (mode)
  {
  case MARKER_ARM:
    // Erasing comes first because it needs the old row and column, which the next placing
    // overwrites.
    laps_marker(MARKER_ERASE, 0);
    s_marker.checkpoint = int16_t(value);
    s_marker.placed = false;
    break;
  case MARKER_SHOW:
  {
    laps_marker(MARKER_ERASE, 0);
    // One lap left or none shows no number; the old one has already been erased above.
    if (value <= 1 || g_demo || s_marker.checkpoint < 0 || s_marker.checkpoint >= g_race.count)
      break;
    if (!s_marker.placed)
    {
      // Its place on the screen is taken once, as the line is first seen.
      int16_t sx = 0, sy = 0;
      float cam[3];
      eng::view_project(0, g_race.checks[s_marker.checkpoint].pos, &sx, &sy, cam);
      s_marker.column = sx / 8;
      // Screen height runs up while text rows run down, in cells of 8: sy 383 is row 0 and sy 100
      // is row 35.
      s_marker.row = (383 - sy) / 8;
      s_marker.placed = true;
    }
    if (s_marker.row < 0 || s_marker.row >= 48 || s_marker.column < 0 || s_marker.column >= 62)
      break;
    eng::text_printf(s_marker.row, s_marker.column, 0x1C00, "%2d", int(value));
    s_marker.shown = value;
    break;
  }
  case MARKER_ERASE:
    if (s_marker.shown)
      eng::text_clear_rows(s_marker.row, s_marker.row, s_marker.column, s_marker.column + 1);
    s_marker.shown = 0;
    break;
  default:
    break;
  }
}

int32_t laps_marker_shown()
{
  return s_marker.shown;
}

void places_update(RaceCar* cars, int32_t n)
{
  int32_t finished = 0;
  // Finished cars are counted first because the others' places start after them. With slot 0 home
  // and slots 1 to 3 at 500, 700 and 700, slot 2 gets place 1, slot 3 place 2 and slot 1 place 3;
  // the lower slot wins a tie, so no two share a place.
  for (int32_t c = 0; c < n; c++)
    finished += cars[c].result == 1;
  for (int32_t c = 0; c < n; c++)
  {
    if (cars[c].result == 1)
      continue;
    int32_t rank = 0;
    for (int32_t o = 0; o < n; o++)
      if (o != c && cars[o].result != 1 &&
          (cars[o].distance > cars[c].distance || (cars[o].distance == cars[c].distance && o < c)))
        rank++;
    cars[c].place = uint8_t(finished + rank);
  }
  // The viewed car's lead (an effects-less demo says nothing).
  const bool quiet = g_demo && !g_options.attract_effects;
  const RaceCar& viewed = cars[g_viewed_car < n ? g_viewed_car : 0];
  const int32_t now = game_clock();
  if (viewed.place != 0)
  {
    // The time behind runs only if a lead had been called, and is taken once, so later frames
    // behind don't push it on.
    if (g_race.lead_ms >= 0 && g_race.behind_ms < 0)
      g_race.behind_ms = now;
    if (g_race.behind_ms >= 0 && now - g_race.behind_ms >= LEAD_LOST_MS)
      g_race.lead_ms = g_race.behind_ms = -1;
    return;
  }
  // Back in front in time, the car keeps its old lead_ms. A lead from 10000 that is lost from
  // 11000 to 11500 still gets its second call at 13000.
  g_race.behind_ms = -1;
  if (!quiet && g_race.lead_ms < 0)
  {
    g_race.lead_ms = now;
    g_race.lead_second = false;
    gsnd_play(0x8088);
  }
  else if (!quiet && !g_race.lead_second && now - g_race.lead_ms >= LEAD_SECOND_MS)
  {
    g_race.lead_second = true;
    gsnd_play(0x8089);
  }
}

void race_finish_event(int32_t slot, uint32_t ms, int32_t flag)
{
  if (slot < 0 || slot >= RACE_CARS)
    return;
  RaceCar& car = g_cars[slot];
  // The others get at most 5 s once a human is home (a tournament's all finish, unless Quick).
  if (car.human && !g_race.end_lock && (!g_tournament.on || g_tournament.quick) &&
      timer_remaining() > 5000)
    g_timer_duration = timer_elapsed() + 5000;
  // A race-over event records no time or place for the car; it only changes the state.
  if (flag)
  {
    game_state_set(ENDGAME);
    return;
  }
  car.finish_ms = ms;
  car.result = 1;
  // The finished cars by their times, first home first.
  for (int32_t c = 0; c < RACE_CARS; c++)
  {
    if (g_cars[c].result != 1)
      continue;
    int32_t rank = 0;
    for (int32_t o = 0; o < RACE_CARS; o++)
      if (o != c && g_cars[o].result == 1 &&
          (g_cars[o].finish_ms < g_cars[c].finish_ms ||
           (g_cars[o].finish_ms == g_cars[c].finish_ms && o < c)))
        rank++;
    g_cars[c].place = uint8_t(rank);
  }
  // A tournament's race is over once every human car is home.
  bool all_home = true;
  for (int32_t c = 0; c < g_race_car_count; c++)
    all_home = all_home && (!g_cars[c].human || g_cars[c].result == 1);
  if (g_tournament.on && all_home)
  {
    // The lock keeps a later human finish from applying the 5 s limit above again.
    g_race.end_lock = true;
    g_timer_duration = timer_elapsed() + 1000;
  }
}

void race_checkpoint_event(int32_t, uint32_t, int32_t forced)
{
  if (!forced)
    return;
  // A developer's forced checkpoint: the race is over for everybody.
  g_timer_duration = timer_elapsed() + 600000;
  // Any non-zero result makes check_frame skip the car, and 0xFF also keeps checkpoint_pass from
  // raising a finish or showing the results.
  for (RaceCar& car : g_cars)
    car.result = 0xFF;
  gsnd_play(0x803D);
  g_race.end_lock = false;
}

// The cursor is shared, so each checkpoint pays once, for the first human to reach it, and cars
// behind add nothing. Drones don't move it.
uint32_t time_extend(const RaceCar* cars, int32_t n)
{
  if (g_race.count == 0)
    return 0;
  uint32_t added = 0;
  bool given = false;
  for (int32_t c = 0; c < n; c++)
  {
    if (!cars[c].human)
      continue;
    while (Progress(cars[c].laps, cars[c].next) > Progress(g_race.cursor_lap, g_race.cursor_cp))
    {
      const int16_t cp = g_race.cursor_cp;
      if (cp == g_race.record.finish && g_race.cursor_lap + 1 >= g_race.record.laps)
        break;
      const Checkpoint& k = g_race.checks[cp];
      uint32_t bonus = uint32_t(g_race.cursor_lap == 0 ? k.bonus_first : k.bonus_later);
      // Time owed is taken out of the bonus before the clock gets any: a bonus of 8000 with 3000
      // owed adds 5000 and leaves nothing owed.
      const uint32_t paid = bonus < g_race.owed ? bonus : g_race.owed;
      g_race.owed -= paid;
      bonus -= paid;
      g_timer_duration += int32_t(bonus);
      g_race.bonus_total += bonus;
      added += bonus;
      given = true;
      if (cp == g_race.record.finish)
        g_race.cursor_lap++;
      g_race.cursor_cp = Following(cp);
    }
  }
  if (given)
  {
    gsnd_play(0x8085);
    hud_extended();
  }
  return added;
}

void checkpoint_pass(int32_t slot, bool forced)
{
  if (slot < 0 || slot >= g_race_car_count || g_race.count == 0)
    return;
  RaceCar& car = g_cars[slot];
  const TrackRecord& rec = g_race.record;
  const int16_t passed = car.next;
  // The lap is counted before `left` is worked out, so at the finish `left` no longer includes the
  // lap just ended.
  if (passed == rec.finish)
    car.laps++;
  car.prev = passed;
  car.next = Following(passed);
  if (car.passed < INT16_MAX)
    car.passed++;
  const int32_t left = rec.laps - car.laps;
  if (slot == LOCAL_CAR && passed == rec.finish)
    race_record_lap();
  if (slot == LOCAL_CAR)
  {
    if (passed == rec.finish)
    {
      laps_marker(MARKER_SHOW, left);
      if (left == 1)
      {
        hud_final_lap();
        gsnd_play(0x80A2);
      }
      else if (left == 0)
      {
        if (car.result != 0xFF)
          results_show();
        gsnd_play(0x803C);
      }
      else if (left >= 2 && left <= 9)
        gsnd_play(uint16_t(0x80A1 + left));
    }
    else
    {
      if (passed == rec.last_before_finish && left == 1)
        world_final_lap();
      gsnd_play(0x8084);
    }
  }
  // Set again on every pass, so it drops back to false as the car goes through the finish.
  car.final_lap = passed == rec.last_before_finish && left == 1;
  if (slot == g_viewed_car)
  {
    const int32_t now = game_clock();
    g_race.last_lap_ms = now - g_race.lap_start;
    g_race.lap_start = now;
    hud_lap_time(g_race.last_lap_ms);
  }
  // The car's own finish event, handled as the link would hand it back.
  if (passed == rec.finish && car.laps == rec.laps && car.result == 0)
  {
    race_send_finish(slot, uint32_t(timer_elapsed()), 11, 0);
    race_finish_event(slot, uint32_t(timer_elapsed()), 0);
  }
  if (forced && !g_demo)
  {
    // The developers' key ends the race for everybody, this cabinet too, as the link hands
    // the event to every cabinet.
    const uint32_t packed =
        uint32_t(car.laps) << 16 | uint32_t(uint8_t(car.prev)) << 8 | uint32_t(uint8_t(car.next));
    // The packed word holds the laps from bit 16, the checkpoint just passed in bits 8 to 15 and
    // the next in the low 8: laps 2, prev 4, next 1 is 0x20401.
    race_send_checkpoint(slot, packed, 1);
    race_checkpoint_event(slot, packed, 1);
  }
}

namespace
{
// The slot a race car stands for on the link; none outside a linked race.
bool LinkedSlot(int32_t car, int32_t& slot)
{
  if (g_demo || link_race_solo() || car < 0 || car >= int32_t(g_link_race.cars))
    return false;
  slot = car == LOCAL_CAR ? link_own_slot() : int32_t(g_link_race.car_slot[car]);
  return slot >= 0 && slot < 8;
}
} // namespace

void race_send_checkpoint(int32_t car, uint32_t packed, int32_t forced)
{
  int32_t slot;
  if (!LinkedSlot(car, slot))
    return;
  const LinkPair pairs[4] = {{1, link_own_slot()}, {3, slot}, {10, int32_t(packed)}, {11, forced}};
  link_send_event(LINK_EV_CHECKPOINT, 4, pairs);
}

void race_send_finish(int32_t car, uint32_t ms, uint32_t flag_tag, int32_t flag)
{
  int32_t slot;
  if (!LinkedSlot(car, slot))
    return;
  const LinkPair pairs[4] = {{1, link_own_slot()}, {16, slot}, {8, int32_t(ms)}, {flag_tag, flag}};
  link_send_event(LINK_EV_FINISH, 4, pairs);
}

void check_frame(const float (*pos)[3])
{
  for (int32_t slot = 0; g_race.count > 0 && slot < g_race_car_count; slot++)
  {
    const RaceCar& car = g_cars[slot];
    if (!car.driven_here || car.result || car.reset)
      continue;
    // Only the car's next checkpoint is tested, so none can be skipped or taken out of order, and
    // a car passes at most one a frame.
    const Checkpoint& k = g_race.checks[car.next];
    const float d[3] = {pos[slot][0] - k.pos[0], pos[slot][1] - k.pos[1], pos[slot][2] - k.pos[2]};
    const float way = d[0] * k.orient[2][0] + d[1] * k.orient[2][1] + d[2] * k.orient[2][2];
    // The range ignores height, and a positive `way` means the car is beyond the checkpoint's
    // plane. An offset of (30, 5, 40) gives 2500, inside a radius_sq of 10000, and with a way
    // through of (0, 0, 1) it counts as passed.
    if (d[0] * d[0] + d[2] * d[2] < float(k.radius_sq) && way > 0)
      checkpoint_pass(slot, false);
  }
  // Runs after every car has been tested, so the cursor sees all of this frame's passes at once.
  time_extend(g_cars, g_race_car_count);
  places_update(g_cars, g_race_car_count);
}

int32_t next_car_in_place(int32_t slot)
{
  const int32_t n = g_race_car_count;
  if (slot < 0 || slot >= n)
    return LOCAL_CAR;
  const int32_t want = (g_cars[slot].place + 1) % n;
  for (int32_t c = 0; c < n; c++)
    if (g_cars[c].place == want)
      return c;
  // Reached when no car holds the wanted place, as right after race_setup when every place is 0;
  // stepping by slot still moves the view on.
  return (slot + 1) % n;
}

void check_debug_keys()
{
  // A forced checkpoint sets every result to 0xFF outside a demo, so the key then does nothing
  // more until the next set-up.
  if (g_debug.edge & DEBUG_FORCE_CHECKPOINT && g_cars[g_viewed_car].result == 0)
    checkpoint_pass(g_viewed_car, true);
}

bool check_local_finished()
{
  return g_cars[0].result == 1;
}
} // namespace game
