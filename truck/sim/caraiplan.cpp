// caraiplan.cpp -- the corridor planner: the turning tables, checked as they load, and the
// steering it plans from them through the sectors ahead.
#include "truck/sim/caraiplan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gfx.h"
#include "truck/engine/flow.h"
#include "truck/engine/math.h"
#include "truck/engine/obsys.h"
#include "truck/engine/path.h"
#include "truck/engine/seg.h"
#include "truck/sim/carai.h"
#include "truck/sim/racer.h"

const TurnTable* caraiplan_CheckTable(const void* object, uint32_t size, const char* name)
{
  // The size test comes first so that a header field is read only once the bytes are known to hold
  // a whole header.
  if (object == nullptr || size < sizeof(TurnTable))
  {
    debug_Print("carAI: turning table %s refused: no header\n", name);
    return nullptr;
  }
  const auto* t = static_cast<const TurnTable*>(object);
  const uint32_t g = t->degreesPerSample;
  // With g between 1 and 180, the divisions 180 / g here and in the sampling code give at least
  // one sample and never divide by zero.
  if (g == 0 || g > 180 || t->levels == 0 || t->classes == 0 || t->levels > 64 || t->classes > 64)
  {
    debug_Print("carAI: turning table %s refused: %u degrees a sample, %u levels, %u classes\n",
                name, g, t->levels, t->classes);
    return nullptr;
  }
  const uint64_t blocks = static_cast<uint64_t>(t->classes) * t->levels;
  // The header, then classes x levels blocks. With 10 degrees a sample, 8 levels and 4 classes
  // that is 16 + 32 x 18 x 12 = 6,928 bytes. The division is whole: 7 degrees a sample gives 25
  // samples, which reach 175 degrees.
  const uint64_t need = sizeof(TurnTable) + blocks * (180 / g) * sizeof(TurnSample);
  if (need > size)
  {
    debug_Print("carAI: turning table %s refused: its blocks run past its %u bytes\n", name, size);
    return nullptr;
  }
  // A sample that is no number would steer the truck by NaN: the whole table is refused.
  const auto* samples = reinterpret_cast<const TurnSample*>(t + 1);
  for (uint64_t k = 0; k < blocks * (180 / g); ++k)
    if (!std::isfinite(samples[k].x) || !std::isfinite(samples[k].z) ||
        !std::isfinite(samples[k].t))
    {
      debug_Print("carAI: turning table %s refused: sample %llu is no number\n", name,
                  static_cast<unsigned long long>(k));
      return nullptr;
    }
  return t;
}

const TurnTable* caraiplan_LoadTable(const char* name)
{
  if (!obsys_Exists(name))
    return nullptr;
  const void* object = obsys_Load(name);
  // The size is asked for only when the load gave an object; a null one goes on with size 0, so it
  // is refused with the same message as a short one.
  return caraiplan_CheckTable(object, object ? obsys_GetDataSize(name) : 0, name);
}

namespace
{
// Bounds the fixed arrays on the stack. Both the planner and the solver cut their counts to it
// before filling them.
constexpr int MAX_QUADS = 48;
// One degree a sample gives 180 samples, and one more slot takes the interpolated end.
constexpr int MAX_SAMPLES = 181;

struct Vec2
{
  float x, z;
};

Vec2 Sub(Vec2 a, Vec2 b)
{
  return {a.x - b.x, a.z - b.z};
}

float Dot(Vec2 a, Vec2 b)
{
  return a.x * b.x + a.z * b.z;
}

// Degrees of a 65,536-unit angle.
float Degrees(int32_t a)
{
  // The ratio is over 65,535, so 16,384 comes out at about 90.001 degrees. carAI_SolveTurn
  // converts the other way with the same ratio.
  return static_cast<float>(a) * (360.0f / 65535.0f);
}

// The truck's ground frame: x to its right of the way it moves, z along it.
struct Frame
{
  float hx, hz, tx, tz;
  // Point moves the origin to the truck and then turns; Dir only turns, for differences and
  // directions. With the truck moving along world +x (hx 1, hz 0), world (1, 0) becomes (0, 1),
  // straight ahead, and world (0, -1) becomes (1, 0), to its right.
  Vec2 Point(const float* p) const { return Dir(p[0] - tx, p[1] - tz); }
  Vec2 Dir(float x, float z) const { return {hz * x - hx * z, hx * x + hz * z}; }
};

struct Quad
{
  Vec2 c[4]; // far at lateral 0, far at 1, near at 1, near at 0
};

Quad QuadOf(const Frame& f, const PathSector* s)
{
  Quad q;
  float p[2];
  pathpoint_GetLateralPoint(p, s->farEdge.get(), 0.0f);
  q.c[0] = f.Point(p);
  pathpoint_GetLateralPoint(p, s->farEdge.get(), 1.0f);
  q.c[1] = f.Point(p);
  pathpoint_GetLateralPoint(p, s->nearEdge.get(), 1.0f);
  q.c[2] = f.Point(p);
  pathpoint_GetLateralPoint(p, s->nearEdge.get(), 0.0f);
  q.c[3] = f.Point(p);
  return q;
}

bool Inside(const Quad& q, Vec2 p)
{
  // The four corners are handed over as eight floats in a row, so Vec2 must stay two plain floats
  // and the corners must stay in order round the quad.
  return gfx_PointInPolygon2D(4, &q.c[0].x, p.x, p.z) != 0;
}

// The two tests report differently: gfx_SegmentsIntersect2D returns 0 for a crossing,
// seg_Intersect returns SEG_MEET.
bool Crosses(Vec2 a, Vec2 b, Vec2 c, Vec2 d, bool tolerant)
{
  const float p1[2] = {a.x, a.z}, p2[2] = {b.x, b.z}, p3[2] = {c.x, c.z}, p4[2] = {d.x, d.z};
  return tolerant ? seg_Intersect(p1, p2, p3, p4, nullptr) == SEG_MEET
                  : gfx_SegmentsIntersect2D(p1, p2, p3, p4) == 0;
}

struct Samples
{
  TurnSample s[MAX_SAMPLES];
  int n = 0;
};

const TurnSample* BlockOf(const TurnTable* t, uint32_t block)
{
  return reinterpret_cast<const TurnSample*>(t + 1) + block * (180 / t->degreesPerSample);
}

// Level j's trajectory of class c up to heading theta; false when the table gives none.
bool Trajectory(const TurnTable* t, uint32_t c, uint32_t j, float theta, Samples* out)
{
  TurnSample end;
  // A negative count means that many whole samples with the interpolated end after them, zero
  // means the scaled end alone, and a positive count already includes the end. At 10 degrees a
  // sample, 25 degrees gives -2: the samples at 10 and 20, then the end at 25.
  const int count = carAI_GetTurnSample(t, caraiplan_Block(t, c, j), theta, &end);
  if (count == 10000)
    return false;
  const TurnSample* b = BlockOf(t, caraiplan_Block(t, c, j));
  const int whole = count < 0 ? -count : count;
  out->n = 0;
  for (int i = 0; i < whole && out->n < MAX_SAMPLES - 1; ++i)
    out->s[out->n++] = b[i];
  if (count <= 0)
    out->s[out->n++] = end;
  return out->n > 0;
}

// A trace with the straight leg after a trajectory that ends short of the last quad.
struct Traced
{
  CarAITrace r;
  bool leg;
  TurnSample end;
};

// The samples must not be empty, as the last one is read for the end; Trajectory returns true only
// when it has put one there.
Traced Trace(const Quad* quads, int k, const Samples& t, int phi, Vec2 heading)
{
  Traced out{carAI_TraceCorridor(quads, k, t.s, t.n, phi, nullptr, 0), false, t.s[t.n - 1]};
  if (out.r.side == -1 && out.r.quad < k - 1)
  {
    const Vec2 e{out.end.x, out.end.z};
    // The leg runs on along the exit heading, far past the corridor, so that it has to leave by
    // some edge. It starts in the quad the trajectory had reached. The end field keeps the end of
    // the turn itself, which is what is later measured against the exit line.
    const TurnSample leg{e.x + 100000.0f * heading.x, e.z + 100000.0f * heading.z, 0.0f};
    const float from[2] = {e.x, e.z};
    out.r = carAI_TraceCorridor(quads, k, &leg, 1, phi, from, out.r.quad);
    out.leg = true;
  }
  return out;
}

// 0 runs wide, 1 passes, 2 cuts inside; -1 no class.
int ClassOf(int side)
{
  // The numbers rise with tightness, and Refine's comparisons depend on that order.
  switch (side)
  {
  case 0:
    return 0;
  case -1:
  case 2:
    return 1;
  case 1:
  case 3:
    return 2;
  default:
    return -1;
  }
}

struct Bracket
{
  // b stays -1 when no level failed on that side; there is then nothing to refine between.
  int a = -1, b = -1; // the answer's level and its failed neighbour's
  int ca = -1, cb = -1;
  TurnSample end{};
};

// The bracket's refined steering amount and its end sample; a value below -1 on failure.
float Refine(const Bracket& br, const TurnTable* t, uint32_t c, float theta, const Quad* quads,
             int k, int phi, Vec2 heading, bool tight, TurnSample* end)
{
  const float inv = 1.0f / static_cast<float>(t->levels);
  if (br.b < 0)
  {
    *end = br.end;
    // Level j stands for (j + 1) / levels of full lock, so level 3 of 8 gives 0.5.
    return static_cast<float>(br.a + 1) * inv;
  }
  Samples sa, sb, blend;
  if (!Trajectory(t, c, static_cast<uint32_t>(br.a), theta, &sa) ||
      !Trajectory(t, c, static_cast<uint32_t>(br.b), theta, &sb) || sa.n != sb.n)
    return -105.0f;
  // A bisection on the weight of level a: 1 is the answer's level, 0 its failed neighbour. Ten
  // halvings move the blend as near to the failed neighbour as it still passes, which gives the
  // limit of the usable steering on this side.
  float w = 0.5f, lo = 0.0f, hi = 1.0f;
  int ca = br.ca;
  const int cb = br.cb;
  float result = -105.0f;
  for (int step = 0; step < 10; ++step)
  {
    carAI_BlendSamples(sa.s, sb.s, blend.s, sa.n, w);
    blend.n = sa.n;
    const Traced tr = Trace(quads, k, blend, phi, heading);
    const int cl = ClassOf(tr.r.side);
    if (cl < 0)
      return -105.0f;
    // Only a blend that gets through to the last quad counts as an answer; the latest such blend
    // is the one returned.
    if (cl == 1 && tr.r.quad == k - 1)
    {
      // The blend's place between the two levels as a share of full lock. With a = 3, b = 4, 8
      // levels and w = 0.5 it is (-0.5 + 4 + 1) / 8 = 0.5625, midway between 0.5 and 0.625.
      result = (static_cast<float>(br.a - br.b) * w + static_cast<float>(br.b) + 1.0f) * inv;
      *end = tr.end;
    }
    // The blend fell on the far side of the answer's own class: wider when refining the tight
    // limit, tighter when refining the wide one. The result so far is dropped and the search goes
    // on toward the failed neighbour.
    if (tight ? cl < ca : cl > ca)
    {
      ca = cl, hi = w, w = (lo + w) * 0.5f;
      result = -105.0f;
    }
    else if (cl == cb)
      lo = w, w = (w + hi) * 0.5f;
    else
      ca = cl, hi = w, w = (lo + w) * 0.5f;
  }
  return result;
}

float Sign(float v)
{
  return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f;
}
} // namespace

int carAI_GetTurnSample(const TurnTable* t, uint32_t block, float theta, TurnSample* out)
{
  const float g = static_cast<float>(t->degreesPerSample);
  const int last = static_cast<int>(180 / t->degreesPerSample) - 1;
  const TurnSample* b = BlockOf(t, block);
  if (theta <= g)
  {
    // Below the first sample the path is scaled from the origin, w being theta / g: 4 degrees at
    // 10 a sample takes 0.4 of the first sample.
    const float w = 1.0f - (g - theta) / g;
    if (w < 0.001f)
      return 10000;
    *out = TurnSample{w * b[0].x, w * b[0].z, w * b[0].t};
    return 0;
  }
  int k = 0;
  float m = 2.0f * g;
  // Stops at the first sample heading above theta, so k and k + 1 index the samples on either side
  // of it. Theta 25 at 10 a sample ends with m = 30 and k = 1: samples 1 (20 degrees) and 2 (30
  // degrees), w = 0.5.
  while (!(m > theta || m >= 181.0f))
    ++k, m = static_cast<float>(k + 2) * g;
  const float w = 1.0f - (m - theta) / g;
  // Held to the block's last sample for a heading past the table's reach: at 7 degrees a sample,
  // 178 degrees gives k = 24, and both indices become 24.
  const int k0 = std::min(k, last), k1 = std::min(k + 1, last);
  if (w < 0.001f)
  {
    *out = b[k0];
    return -k0;
  }
  if (w > 0.999f)
  {
    *out = b[k1];
    return k1 + 1;
  }
  *out = TurnSample{b[k0].x + w * (b[k1].x - b[k0].x), b[k0].z + w * (b[k1].z - b[k0].z),
                    b[k0].t + w * (b[k1].t - b[k0].t)};
  return -(k0 + 1);
}

void carAI_BlendSamples(const TurnSample* a, const TurnSample* b, TurnSample* out, int n, float w)
{
  // w is the weight of a: 1 gives a, 0 gives b.
  for (int i = 0; i < n; ++i)
    out[i] = TurnSample{b[i].x + w * (a[i].x - b[i].x), b[i].z + w * (a[i].z - b[i].z),
                        b[i].t + w * (a[i].t - b[i].t)};
}

CarAITrace carAI_TraceCorridor(const void* quadsIn, int k, const TurnSample* samples, int n,
                               int phi, const float* from, int startQuad)
{
  const auto* quads = static_cast<const Quad*>(quadsIn);
  int q = startQuad;
  Vec2 prev = from ? Vec2{from[0], from[1]} : Vec2{0.0f, 0.0f};
  for (int i = 0; i < n; ++i)
  {
    const Vec2 p{samples[i].x, samples[i].z};
    // A step through a quad's near edge is tested again against the next quad (its far edge,
    // the one just crossed, left out), so a trajectory that leaves the road past a quad's
    // corner is still seen to leave it; crossing nothing more, it goes on with the next step.
    for (bool entered = false;; entered = true)
    {
      int in = -1;
      // The search starts at the current quad and looks only onward, so the trace never falls back
      // to an earlier quad, though one long step may skip some.
      for (int j = q; j < k && in < 0; ++j)
        if (Inside(quads[j], p))
          in = j;
      if (in >= 0)
      {
        q = in;
        break;
      }
      // The step is doubled in length so that it reaches through the edge it crossed instead of
      // ending just beyond it: from (0, 0) to (0, 10) it is tested as far as (0, 20).
      const Vec2 far{prev.x + 2.0f * (p.x - prev.x), prev.z + 2.0f * (p.z - prev.z)};
      const Quad& c = quads[q];
      int side = 4;
      // The strict test tries all the edges first; the tolerant one runs only when none was hit,
      // so a graze cannot outrank a clear crossing.
      for (int pass = 0; pass < 2 && side == 4; ++pass)
      {
        const bool tolerant = pass == 1;
        // The edge at lateral 0 is the outer side of a bend with phi 1 and the inner side with phi
        // 0; the edge at lateral 1 is the reverse.
        if (Crosses(prev, far, c.c[3], c.c[0], tolerant))
          side = phi == 0 ? 1 : 0;
        else if (Crosses(prev, far, c.c[1], c.c[2], tolerant))
          side = phi == 0 ? 0 : 1;
        else if (Crosses(prev, far, c.c[2], c.c[3], tolerant))
          side = q == k - 1 ? 2 : -2;
        else if (!entered && Crosses(prev, far, c.c[0], c.c[1], tolerant))
          side = 3;
      }
      if (entered && side == 4)
        break; // nothing more crossed: on with the next step in this quad
      if (side != -2)
        return CarAITrace{q, side};
      ++q;
    }
    prev = p;
  }
  return CarAITrace{q, -1};
}

// Finds the tightest and the widest steering that take the corridor, then picks between them by
// where each trajectory ends against the exit line. Successes lie within -1 to 1, negative for phi
// 0, which is why callers test for failure with below -1.
float carAI_SolveTurn(const float* normal, const float* exitPoint, const void* quadsIn, int k,
                      const TurnTable* t, uint32_t c, int found, float theta, float invLevels,
                      int phi, float sigma, float h)
{
  if (!found)
    return -1001.0f;
  if (theta < 5.0f)
    return -1000.0f;
  if (theta >= 180.0f)
    return -2000.0f;
  float hs, hc;
  // The heading after the turn, with x toward the bend: at 30 degrees the angle is 60, which gives
  // about (0.5, 0.866).
  math_SinCos(static_cast<int32_t>((90.0f - theta) * (65535.0f / 360.0f)), &hs, &hc);
  const Vec2 heading{hc, hs};
  Quad quads[MAX_QUADS];
  k = std::min(k, MAX_QUADS);
  std::memcpy(quads, quadsIn, sizeof(Quad) * static_cast<size_t>(k));
  // The table's trajectories all turn toward +x, so for a bend the other way the copied corridor
  // is mirrored instead of the samples.
  if (phi == 0)
    for (int i = 0; i < k; ++i)
      for (Vec2& v : quads[i].c)
        v.x = -v.x;
  const int levels = static_cast<int>(t->levels);
  Samples s;
  // From the tight side: the tightest level that does not cut inside.
  Bracket tight;
  int tooTight = -1, tooTightClass = -1;
  int answerSide = 4;
  for (int j = levels - 1; j >= 0; --j)
  {
    if (!Trajectory(t, c, static_cast<uint32_t>(j), theta, &s))
      return -105.0f;
    const Traced tr = Trace(quads, k, s, phi, heading);
    const int side = tr.r.side;
    if (side == 1 || side == 3)
    {
      // The last level stored here is the gentlest that still cuts inside, the neighbour the tight
      // limit is refined against.
      tooTight = j, tooTightClass = ClassOf(side);
      continue;
    }
    if (side == 0 || (side == -1 && tr.r.quad == k - 1) || (side == 2 && tr.leg))
    {
      tight.a = j, tight.ca = ClassOf(side), tight.end = tr.end;
      answerSide = side;
      break;
    }
    // The trajectory left by the last near edge before its turn was finished, so this level says
    // nothing of either limit and is passed over.
    if (side == 2)
      continue;
    return -105.0f;
  }
  if (tight.a < 0)
    return tooTight < 0 ? -105.0f : -101.0f;
  float r1, r2;
  TurnSample ea, eb;
  // No level cuts inside and the tightest one judged still runs wide: full lock is both limits,
  // and the scan from the wide side is skipped.
  if (tooTight < 0 && answerSide == 0)
  {
    r1 = r2 = 1.0f;
    ea = eb = tight.end;
  }
  else
  {
    tight.b = tooTight, tight.cb = tooTightClass;
    // From the wide side: the widest level that does not run wide.
    Bracket wide;
    int tooWide = -1;
    for (int j = 0; j < levels; ++j)
    {
      if (!Trajectory(t, c, static_cast<uint32_t>(j), theta, &s))
        return -105.0f;
      const Traced tr = Trace(quads, k, s, phi, heading);
      const int side = tr.r.side;
      if (side == 0)
      {
        tooWide = j;
        continue;
      }
      // If even the gentlest level goes back out through a far edge, no weaker level is left to
      // try.
      if (side == 3 && j == 0)
        return -101.0f;
      if (side == 1 || (side == -1 && tr.r.quad == k - 1) || (side == 2 && tr.leg) || side == 3)
      {
        wide.a = j, wide.ca = ClassOf(side), wide.end = tr.end;
        break;
      }
      if (side == 2)
        continue;
      return -105.0f;
    }
    if (wide.a < 0)
      return -105.0f;
    wide.b = tooWide, wide.cb = tooWide < 0 ? -1 : 0;
    r1 = Refine(tight, t, c, theta, quads, k, phi, heading, true, &ea);
    if (r1 < -1.0f)
      return -103.0f;
    r2 = Refine(wide, t, c, theta, quads, k, phi, heading, false, &eb);
    if (r2 < -1.0f)
      return -104.0f;
    // invLevels is the amount of level 0, the weakest in the table; a wide limit no greater than
    // that counts as a failure.
    if (r2 <= invLevels)
      return -101.0f;
  }
  if (h < 0.0f)
  {
    // The hint moves both limits together, scaled by sigma, and they stay within 0 to 1: a hint of
    // -0.2 with sigma 0.5 takes 0.1 off each.
    const float d = std::fabs(h) * sigma;
    r1 = std::max(0.0f, r1 - d), r2 = std::max(0.0f, r2 - d);
  }
  else
    r1 = std::min(1.0f, r1 + h * sigma), r2 = std::min(1.0f, r2 + h * sigma);
  const Vec2 p{exitPoint[0], exitPoint[1]}, n{normal[0], normal[1]};
  // The exit line is in the unmirrored frame, so the two ends are mirrored back before they are
  // measured against it.
  if (phi == 0)
    ea.x = -ea.x, eb.x = -eb.x;
  const float da = Dot(Sub({ea.x, ea.z}, p), n), db = Dot(Sub({eb.x, eb.z}, p), n);
  if (phi == 1)
  {
    if (db <= 0.0f)
      return r2;
    if (da >= 0.0f)
      return r1;
    // The amount whose end would lie on the exit line if the distance changed evenly between the
    // limits. With r1 = 0.8, r2 = 0.4, da = -10 and db = 30 it is 0.8 - 0.4 x 0.25 = 0.7.
    return r1 + (r2 - r1) * da / (da - db);
  }
  if (db >= 0.0f)
    return -r2;
  if (da <= 0.0f)
    return -r1;
  return -(r1 + (r2 - r1) * da / (da - db));
}

// Lays the sectors ahead out as quads in the truck's frame of motion, solves the farthest bend it
// can and writes the steering. The result is 0, or negative with steer left untouched: -1 no next
// sector, -7 too slow, -6 no table or no bend solved.
int carAI_PlanSteering(RacerRecord* drone, PathSector* sector, const float* position,
                       const float* velocity, const float* facing, int found, float lateral,
                       float hint, float* steer)
{
  PathSector* next = nullptr;
  pathsector_GetNext(&next, sector, nullptr);
  if (next == nullptr)
    return -1;
  const float v2 = velocity[0] * velocity[0] + velocity[1] * velocity[1];
  // The frame takes its direction from the velocity, which must not be near zero; 2,000 is a
  // squared speed, about 44.7.
  if (v2 < 2000.0f)
    return -7;
  const auto* t = static_cast<const TurnTable*>(drone->ai.turnTable.get());
  if (t == nullptr)
    return -6;
  int n = 2;
  if (found)
  {
    int steps = 0;
    path_GetSectorAhead(sector, 0.0f, 1000.0f, &steps);
    n = std::max(1, steps) + 1;
  }
  n = std::min(n, MAX_QUADS);
  // The two classes nearest the truck's speed; a class moves in only when strictly better.
  int best = -1, second = -1;
  float eBest = 0.0f, eSecond = 0.0f;
  for (uint32_t c = 0; c < t->classes; ++c)
  {
    const TurnSample& f = BlockOf(t, caraiplan_Block(t, c, 0))[0];
    // The class's speed from the first sample of its level-0 block, at 30 frames a second: (6, 8)
    // in 4 frames is 10 / 4 x 30 = 75.
    const float speed = f.t > 0.0f ? std::sqrt(f.x * f.x + f.z * f.z) / f.t * 30.0f : 0.0f;
    const float e = std::fabs(speed * speed - v2);
    // The old best moves down to second. With a single class, second stays -1 and only one
    // solution is tried.
    if (best < 0 || e < eBest)
      second = best, eSecond = eBest, best = static_cast<int>(c), eBest = e;
    else if (second < 0 || e < eSecond)
      second = static_cast<int>(c), eSecond = e;
  }
  const float speed = std::sqrt(v2);
  const Frame frame{velocity[0] / speed, velocity[1] / speed, position[0], position[1]};
  Quad quads[MAX_QUADS];
  Vec2 d[MAX_QUADS], p[MAX_QUADS];
  float theta[MAX_QUADS];
  quads[0] = QuadOf(frame, sector);
  int built = 1;
  PathSector* s = sector;
  // Slot 0 of d, p and theta is never filled, as the truck's own sector is only a quad; the search
  // for a bend below stops at 1 for that reason.
  for (int k = 1; k < n; ++k)
  {
    PathSector* after = nullptr;
    pathsector_GetNext(&after, s, nullptr);
    if (after == nullptr)
      break;
    s = after;
    float nearP[2], farP[2];
    pathpoint_GetOffsetPoint(nearP, s->nearEdge.get(), lateral);
    pathpoint_GetOffsetPoint(farP, s->farEdge.get(), lateral);
    d[k] = frame.Dir(nearP[0] - farP[0], nearP[1] - farP[1]);
    // Compares the turn from the previous sector with the turn since sector 1. At k = 2 the two
    // are the same, so the test starts at 3.
    if (k >= 3 &&
        Sign(d[k].x * d[k - 1].z - d[k - 1].x * d[k].z) != Sign(d[1].z * d[k].x - d[1].x * d[k].z))
      break; // an S-bend: the corridor ends before it
    quads[k] = QuadOf(frame, s);
    p[k] = frame.Point(farP);
    // The bend's size from the truck's direction of motion, without its side: d = (-1, 1) gives 45
    // degrees, and phi later takes the side from the sign of x.
    theta[k] = Degrees(math_Atan2(std::fabs(d[k].x), d[k].z));
    built = k + 1;
  }
  const float invLevels = 1.0f / static_cast<float>(t->levels);
  const float invClasses = 1.0f / static_cast<float>(t->classes);
  int chosen = -1, phi = 1;
  float a = -2.0f, b = -2.0f;
  // The farthest exit is tried first and nearer ones only when it fails, so the plan covers as
  // much of the corridor as can be solved.
  for (int k = built - 1; k >= 1 && chosen < 0; --k)
  {
    if (theta[k] > 180.0f)
      continue;
    phi = d[k].x >= 0.0f ? 1 : 0;
    const float l = std::sqrt(Dot(d[k], d[k]));
    if (!(l > 0.0f))
      continue;
    const float nrm[2] = {-d[k].z / l, d[k].x / l}, exitP[2] = {p[k].x, p[k].z};
    a = carAI_SolveTurn(nrm, exitP, quads, k + 1, t, static_cast<uint32_t>(best), found, theta[k],
                        invLevels, phi, static_cast<float>(best + 1) * invClasses, hint);
    b = second < 0 ? -2.0f
                   : carAI_SolveTurn(nrm, exitP, quads, k + 1, t, static_cast<uint32_t>(second),
                                     found, theta[k], invLevels, phi,
                                     static_cast<float>(second + 1) * invClasses, hint);
    if (a >= -1.0f || b >= -1.0f)
      chosen = k;
  }
  if (chosen < 0)
    return -6;
  float out;
  // When only one of the two speed classes was solved, its amount is used alone.
  if (a < -1.0f)
    out = b;
  else if (b < -1.0f)
    out = a;
  else
  {
    const float sum = eBest + eSecond;
    const float w = sum > 0.0f ? eBest / sum : 0.5f;
    out = w * a + (1.0f - w) * b;
  }
  const Vec2 f = frame.Dir(facing[0], facing[1]);
  // Only a truck whose nose already points to the bend's side is checked. If it points backward
  // against its motion, or 25 degrees or more beyond the bend, steering is released: a nose at 70
  // degrees in a 40-degree bend gives 0.
  if ((f.x >= 0.0f && phi == 1) || (f.x < 0.0f && phi == 0))
  {
    if (f.z < 0.0f)
      out = 0.0f;
    else if (Degrees(math_Atan2(std::fabs(f.x), f.z)) - theta[chosen] >= 25.0f)
      out = 0.0f;
  }
  *steer = out;
  return 0;
}
