// pacing.cpp -- the drones' pacing against the humans.
#include "cabinet/sim/pacing.h"

namespace sim
{
namespace
{
// Steers two factors per drone, a and b, by how far the drone is from the cars around it.
// pace_step ranks the field with pace_rank, ties some drones to humans as escorts, picks one of
// the rules 0 to 12 for each drone driven here, and moves its factors toward that rule's targets
// in small steps. The factors carry over between calls, so pace_reset must run before the first
// one. The demo, the set display and the race's start write factors directly and return early.
constexpr int32_t START_MS = 5000;
constexpr float NEAR_HUMANS2 = 4900.0f; // two humans within 70
// Stands in for the distance from a car to itself or to one beyond the count; it is far above
// NEAR_HUMANS2, so such a pair never counts as near.
constexpr float SELF2 = 100000000.0f;
constexpr float STEP = 0.01f;

// The lead drone's time factor with Free Game for Winner, by track and difficulty.
const float FREE_PACE[4][4] = {
    {0.986f, 0.993f, 1.0f, 1.06f},
    {0.98f, 0.99f, 0.996f, 1.02f},
    {0.985f, 0.99f, 0.997f, 1.03f},
    {0.985f, 0.99f, 0.997f, 1.03f},
};

float Toward(float v, float target)
{
  // Only a value that is not a number differs from itself; going straight to the target stops it
  // from persisting.
  if (!(v == v))
    return target;
  // A hair over one step still lands: 0.01 added fifty times is not exactly 0.5 in a float.
  constexpr float REACH = STEP * 1.0001f;
  // From 1.0 toward 1.035 the results are 1.01, 1.02, 1.03 and then 1.035 exactly, with no swing
  // around the target.
  if (target > v + REACH)
    return v + STEP;
  if (target < v - REACH)
    return v - STEP;
  return target;
}

float Dist2(const PaceCar& a, const PaceCar& b)
{
  const float dx = a.pos[0] - b.pos[0], dy = a.pos[1] - b.pos[1], dz = a.pos[2] - b.pos[2];
  return dx * dx + dy * dy + dz * dz;
}
} // namespace

void pace_reset(PaceState& s)
{
  s = PaceState{};
  for (int32_t c = 0; c < PACE_CARS; c++)
  {
    s.a[c] = s.b[c] = s.a_target[c] = s.b_target[c] = 1.0f;
    // A car that is its own escort has no human; pace_step tests for exactly this.
    s.escort[c] = int16_t(c);
    s.case_of[c] = -1;
  }
}

float pace_line(float x0, float y0, float x1, float y1, float x)
{
  const float span = x1 - x0;
  // Ends that nearly coincide give the mean of the two values instead of a division by almost
  // zero.
  if (span < 0.001f && span > -0.001f)
    return (y0 + y1) * 0.5f;
  // x0 may be the larger end, since the sign cancels: from 0.99 at -150 to 1.075 at -300, an x of
  // -225 gives t = 0.5 and 1.0325. Outside the ends the nearer end's value holds.
  float t = (x - x0) / span;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return y0 + (y1 - y0) * t;
}

void pace_rank(const PaceInput& in, PaceState& s)
{
  s.car_count = s.human_count = s.drone_count = 0;
  const int32_t n = in.count < 0 ? 0 : in.count > PACE_CARS ? PACE_CARS : in.count;
  // Filling the order by car number is what lets the strict comparison in the sort settle ties by
  // number.
  for (int32_t c = 0; c < n; c++)
    if (in.car[c].present)
      s.order[s.car_count++] = c;
  // By place, the car number breaking ties: a stable insertion sort of at most eight.
  for (int32_t i = 1; i < s.car_count; i++)
    for (int32_t j = i; j > 0 && in.car[s.order[j]].place < in.car[s.order[j - 1]].place; j--)
    {
      const int32_t t = s.order[j];
      s.order[j] = s.order[j - 1];
      s.order[j - 1] = t;
    }
  // Splitting the sorted order leaves both lists sorted by place: drones[0] is the best placed
  // drone, and the last entry of humans the worst placed human.
  for (int32_t i = 0; i < s.car_count; i++)
  {
    const int32_t c = s.order[i];
    if (in.car[c].human)
      s.humans[s.human_count++] = c;
    else
    {
      s.drone_rank[c] = int16_t(s.drone_count);
      s.drones[s.drone_count++] = c;
    }
  }
}

void pace_step(const PaceInput& in, PaceState& s)
{
  pace_rank(in, s);
  // Cleared before the early returns, so a car that no rule handled in this call reads -1.
  for (int32_t c = 0; c < PACE_CARS; c++)
    s.case_of[c] = -1;
  if (in.switches & PACE_SHOW_SETS || in.demo)
  {
    // Only a and its target are reset, at once and without stepping; b keeps its value.
    for (int32_t k = 0; k < s.drone_count; k++)
      s.a[s.drones[k]] = s.a_target[s.drones[k]] = 1.0f;
    return;
  }
  // Code below reads drones[0], so an empty list must leave here.
  if (s.drone_count == 0)
    return;
  if (in.race_ms < START_MS)
  {
    // The start: the field strung out, the best placed drone the quickest.
    for (int32_t k = 0; k < s.drone_count; k++)
    {
      const int32_t c = s.drones[k];
      // Four drones get 1.04, 1.02, 1.00 and 0.98 in place order.
      s.b[c] = s.b_target[c] = float(s.drone_count - k - 1) * 0.02f + 0.98f;
      s.a[c] = s.a_target[c] = 1.0f;
    }
    return;
  }
  // Escorts: each human in place order takes its share of the drones in order.
  if (s.human_count > 0)
  {
    // This is drones per human, rounded to nearest with halves up. Five drones and two humans give
    // 3, so the first human takes three and the second the two left. Four drones and three humans
    // give 1, and the fourth drone keeps its earlier escort_place.
    const int32_t share = (2 * s.drone_count + s.human_count) / (2 * s.human_count);
    int32_t next = 0;
    for (int32_t h = 0; h < s.human_count; h++)
      for (int32_t k = 0; k < share && next < s.drone_count; k++)
        s.escort_place[s.drones[next++]] = uint8_t(in.car[s.humans[h]].place);
  }
  // The position in the order of every car, and the squared distances.
  int32_t at[PACE_CARS] = {};
  for (int32_t i = 0; i < s.car_count; i++)
    at[s.order[i]] = i;
  float d2[PACE_CARS][PACE_CARS];
  for (int32_t i = 0; i < PACE_CARS; i++)
    for (int32_t j = 0; j < PACE_CARS; j++)
      d2[i][j] = i == j || i >= in.count || j >= in.count ? SELF2 : Dist2(in.car[i], in.car[j]);
  for (int32_t c = 0; c < PACE_CARS; c++)
  {
    // On a human, mark counts escorts, and 10 or more bars any; on a drone, anything but 0 means
    // it can't be taken.
    s.mark[c] = 0;
    s.escort[c] = int16_t(c);
  }
  for (int32_t i = 0; i < s.human_count; i++)
    for (int32_t j = i + 1; j < s.human_count; j++)
      if (d2[s.humans[i]][s.humans[j]] < NEAR_HUMANS2)
      {
        s.mark[s.humans[i]] += 10;
        s.mark[s.humans[j]] += 10;
      }
  // This keeps the best placed drone from being picked as an escort, since rule 0 drives it in a
  // free game.
  if (in.free_game)
    s.mark[s.drones[0]] = 10;
  const int32_t passes = in.track == 0 ? 2 : 1;
  // With the passes outermost, every human gets a first choice before any gets a second. The first
  // drone taken is marked by then, so a second escort comes from the human's other side.
  for (int32_t pass = 0; pass < passes; pass++)
    for (int32_t k = 0; k < s.human_count; k++)
    {
      const int32_t h = s.humans[k];
      if (s.mark[h] >= 10)
        continue;
      int32_t ahead = at[h] > 0 ? s.order[at[h] - 1] : -1;
      int32_t behind = at[h] + 1 < s.car_count ? s.order[at[h] + 1] : -1;
      if (ahead >= 0 && (in.car[ahead].human || s.mark[ahead] != 0))
        ahead = -1;
      if (behind >= 0 && (in.car[behind].human || s.mark[behind] != 0))
        behind = -1;
      int32_t taken = ahead;
      // The test for no car ahead must come first, because ahead then can't index d2. At equal
      // distances the car ahead is taken.
      if (ahead < 0 || (behind >= 0 && d2[h][behind] < d2[h][ahead]))
        taken = behind;
      if (taken < 0)
        continue;
      s.escort[taken] = int16_t(h);
      s.mark[h]++;
      s.mark[taken]++;
    }
  // The targets of every drone driven here.
  const float last = s.car_count > 1 ? float(s.car_count - 1) : 0;
  int32_t last_human = -1;
  if (s.human_count > 0)
    last_human = s.humans[s.human_count - 1];
  for (int32_t k = 0; k < s.drone_count; k++)
  {
    const int32_t c = s.drones[k];
    // Drones driven elsewhere keep their factors, yet they still count in the order and can be
    // taken as escorts.
    if (!in.car[c].driven_here)
      continue;
    const PaceCar& me = in.car[c];
    const int32_t i = at[c];
    // With one car racing there is no field to place it in.
    const float p = last > 0 ? float(i) / last : 0;
    const float h = float(s.escort_place[c]) / 7;
    // p runs from 0 for the first car to 1 for the last, and h grows with the place of the human
    // assigned above. At p = 0.5 and h = 0, a0 is 0.99, a_low 0.85, b0 0.99 and b_high 1.075.
    const float a0 = (1 - 0.04f * h) - p * (0.02f + 0.03f * h);
    const float a_low = 0.9f - p * (0.1f + 0.5f * h);
    const float b0 = 1 - p * (0.02f + 0.04f * h);
    float b_high = (1.1f - 0.1f * h) - p * (0.05f + 0.1f * h);
    // Changes b_high in place, so a rule must call it before its pace_line. Beyond 300 behind,
    // 1.075 becomes 1.29.
    auto Raise = [&](float gap)
    {
      if (gap < -300)
        b_high *= 1.2f;
    };
    // Rules 1 to 12 each change at most one of the two targets; the other stays at its base value.
    float a_t = a0, b_t = b0, gap = 0;
    int32_t rule = -1;
    const int32_t ahead = i > 0 ? s.order[i - 1] : -1;
    const int32_t behind = i + 1 < s.car_count ? s.order[i + 1] : -1;
    if (in.free_game && k == 0)
    {
      rule = 0;
      gap = behind >= 0 ? me.distance - in.car[behind].distance : 0;
      const int32_t t = in.track < 0 ? 0 : in.track > 3 ? 3 : in.track;
      const int32_t d = in.free_difficulty < 0   ? 0
                        : in.free_difficulty > 3 ? 3
                                                 : in.free_difficulty;
      if (i == 0 && behind >= 0 && gap >= 700)
      {
        a_t = pace_line(1500, 1.0f, 700, 0.5f, gap);
        b_t = 1.0f;
      }
      else
      {
        a_t = 1.0f;
        b_t = FREE_PACE[t][d];
      }
    }
    else if (s.escort[c] != c)
    {
      const int32_t hum = s.escort[c];
      // Gaps are this car's distance less the other's, so negative means behind.
      gap = me.distance - in.car[hum].distance;
      if (gap < -20)
      {
        rule = 1;
        Raise(gap);
        b_t = pace_line(-300, b_high, -60, b0, gap);
      }
      else
      {
        rule = 2;
        // Beyond 60 ahead of its human the drone's a falls, reaching a_low at 200. With two
        // escorts on that human, a stays at a0.
        a_t = s.mark[hum] < 2 ? pace_line(60, a0, 200, a_low, gap) : a0;
      }
    }
    else if (ahead < 0)
    {
      // A car with nobody behind gets a gap of 0, and so the full b_high from rule 3.
      gap = behind >= 0 ? me.distance - in.car[behind].distance : 0;
      if (gap < 200)
      {
        rule = 3;
        b_t = pace_line(0, b_high, 200, b0, gap);
      }
      else
      {
        rule = 4;
        a_t = pace_line(200, a0, 500, a_low, gap);
      }
    }
    else if (behind < 0)
    {
      gap = me.distance - in.car[ahead].distance;
      if (gap < -150)
      {
        rule = 5;
        Raise(gap);
        b_t = pace_line(-150, b0, -300, b_high, gap);
      }
      else
      {
        rule = 6;
        a_t = pace_line(-150, a0, 0, a_low, gap);
      }
    }
    else
    {
      const float g1 = me.distance - in.car[ahead].distance;
      const float g2 = me.distance - in.car[behind].distance;
      int32_t humans_ahead = 0, humans_behind = 0;
      for (int32_t j = 0; j < s.car_count; j++)
        if (in.car[s.order[j]].human)
          (j < i ? humans_ahead : humans_behind)++;
      if (g1 > -150 && g2 < 150)
      {
        // m is the offset from the midpoint between the two neighbours. With g1 = -40 and g2 = 20,
        // m is -10: the drone lags the midpoint and rule 7 applies. There g1 - m is -30, half the
        // spacing, so b starts from b0 at the midpoint.
        const float m = (g1 + g2) / 2;
        if (m < 0)
        {
          rule = 7;
          gap = g1;
          b_t = pace_line(g1 - m, b0, -200, b_high, g1);
        }
        else
        {
          rule = 8;
          gap = g2;
          a_t = pace_line(g2 - m, a0, 200, a_low, g2);
        }
      }
      else if (humans_ahead >= humans_behind)
      {
        gap = g1;
        if (g1 < -150)
        {
          rule = 9;
          Raise(g1);
          b_t = pace_line(-150, b0, -300, b_high, g1);
        }
        else
        {
          rule = 10;
          a_t = pace_line(-150, a0, 0, a_low, g1);
        }
      }
      else
      {
        gap = g2;
        if (g2 < 150)
        {
          rule = 11;
          b_t = pace_line(150, b0, 0, b_high, g2);
        }
        else
        {
          rule = 12;
          a_t = pace_line(150, a0, 500, a_low, g2);
        }
      }
    }
    // Replaces b's target whichever rule set it, rule 0 included; a's target stands.
    if (in.out_of_time || in.end_lock)
      b_t = b0;
    // On the final lap a drone ahead of the worst placed human falls back to both base values.
    // case_of still records the rule chosen above.
    if (in.final_lap && last_human >= 0 && i < at[last_human])
    {
      a_t = a0;
      b_t = b0;
    }
    s.case_of[c] = rule;
    s.gap[c] = gap;
    s.a_target[c] = a_t;
    s.b_target[c] = b_t;
    // The targets are stored whole but the factors approach them gradually: going from 1.0 to 0.85
    // takes about 15 calls.
    s.a[c] = Toward(s.a[c], a_t);
    s.b[c] = Toward(s.b[c], b_t);
  }
}
} // namespace sim
