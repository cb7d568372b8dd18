// course.cpp -- the tracks' centre lines (see course.h).
#include "tools/mkcartrack/course.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "car/core/spots.h"
#include "tools/mkcartrack/track_builder.h"

namespace cartrack
{
namespace
{
constexpr float TWO_PI = 6.2831853f;
constexpr float SEGMENT = 24.0f;    // the spot courses' segment length
constexpr float SPOT_INSET = 45.0f; // the road passes this far inside each spot
constexpr float CLEARANCE = 25.0f;  // and this far below it at most
constexpr float GRADE = 0.08f;      // the steepest climb
constexpr float MIN_RADIUS = 80.0f; // the tightest bend of the centre line
constexpr size_t LEVEL_STATIONS = 40, LEVEL_BEHIND = 12; // the level start straight
constexpr float HAIRPIN_COS = -0.17f; // a turn past some 100 degrees is a hairpin

struct P2
{
  float x, z;
};

float Dist(P2 a, P2 b)
{
  return std::hypot(b.x - a.x, b.z - a.z);
}

P2 Lerp(P2 a, P2 b, float t0, float t1, float t)
{
  const float d = t1 - t0;
  if (d <= 0)
    return a;
  const float u = (t - t0) / d;
  return {a.x + (b.x - a.x) * u, a.z + (b.z - a.z) * u};
}

// A centripetal spline through control points p1 and p2 (p0 and p3 either side): no cusps or
// loops where the spots lie close together.
P2 Spline(P2 p0, P2 p1, P2 p2, P2 p3, float u)
{
  const float t0 = 0, t1 = t0 + std::sqrt(Dist(p0, p1)), t2 = t1 + std::sqrt(Dist(p1, p2));
  const float t3 = t2 + std::sqrt(Dist(p2, p3));
  const float t = t1 + (t2 - t1) * u;
  const P2 a1 = Lerp(p0, p1, t0, t1, t), a2 = Lerp(p1, p2, t1, t2, t), a3 = Lerp(p2, p3, t2, t3, t);
  const P2 b1 = Lerp(a1, a2, t0, t2, t), b2 = Lerp(a2, a3, t1, t3, t);
  return Lerp(b1, b2, t1, t2, t);
}

// Points at equal lengths (about step apart) along the closed polyline p.
std::vector<P2> Resample(const std::vector<P2>& p, float step)
{
  std::vector<float> along(p.size() + 1, 0);
  for (size_t i = 0; i < p.size(); i++)
    along[i + 1] = along[i] + Dist(p[i], p[(i + 1) % p.size()]);
  const float length = along.back();
  const int count = std::max(3, int(std::lround(length / step)));
  std::vector<P2> c(static_cast<size_t>(count));
  size_t at = 0;
  for (int i = 0; i < count; i++)
  {
    const float s = length * float(i) / float(count);
    while (at + 1 < p.size() && along[at + 1] < s)
      at++;
    const float u = (s - along[at]) / std::max(1e-6f, along[at + 1] - along[at]);
    const P2 a = p[at], b = p[(at + 1) % p.size()];
    c[size_t(i)] = {a.x + (b.x - a.x) * u, a.z + (b.z - a.z) * u};
  }
  return c;
}

std::vector<Station> Ring(int track)
{
  const float radius = RingRadius(track);
  const int segments = std::max(24, int(TWO_PI * radius / 30.0f));
  const float step = TWO_PI / float(segments);
  std::vector<Station> s(static_cast<size_t>(segments));
  for (int i = 0; i < segments; i++)
  {
    const float a = step * float(i), c = std::cos(a), n = std::sin(a);
    s[size_t(i)] = {{radius * c, 0, radius * n}, {c, 0, n}, {-n, 0, c}, 1.0f / radius};
  }
  return s;
}

// The station nearest point p horizontally.
size_t Nearest(const std::vector<Station>& s, float x, float z)
{
  size_t best = 0;
  float bestD = 1e30f;
  for (size_t i = 0; i < s.size(); i++)
  {
    const float d = std::hypot(s[i].centre[0] - x, s[i].centre[2] - z);
    if (d < bestD)
      bestD = d, best = i;
  }
  return best;
}

std::vector<Station> PastTheSpots(int track)
{
  const TracksideSpotList& list = g_tracksideSpots[track];
  std::vector<TracksideSpot> spots;
  for (int i = 0; i < list.count && list.spots[i].position.y != TRACKSIDE_SPOT_END; i++)
    spots.push_back(list.spots[i]);
  const size_t n = spots.size();
  P2 mid{0, 0};
  for (const TracksideSpot& s : spots)
    mid.x += s.position.x / float(n), mid.z += s.position.z / float(n);
  // Each control point a little way from its spot toward the middle of the course.
  std::vector<P2> ctrl;
  for (const TracksideSpot& s : spots)
  {
    const P2 p{s.position.x, s.position.z};
    const float d = std::max(1.0f, Dist(p, mid));
    ctrl.push_back({p.x + SPOT_INSET * (mid.x - p.x) / d, p.z + SPOT_INSET * (mid.z - p.z) / d});
  }
  // A hairpin's spot is rounded by two control points either side of it, a U wide enough for
  // the road's tightest bend.
  std::vector<P2> wide;
  for (size_t k = 0; k < n; k++)
  {
    const P2 p = ctrl[(k + n - 1) % n], q = ctrl[k], r = ctrl[(k + 1) % n];
    const float ax = q.x - p.x, az = q.z - p.z, al = std::max(1.0f, std::hypot(ax, az));
    const float bx = r.x - q.x, bz = r.z - q.z, bl = std::max(1.0f, std::hypot(bx, bz));
    const float cosTurn = (ax * bx + az * bz) / (al * bl);
    if (cosTurn > HAIRPIN_COS)
    {
      wide.push_back(q);
      continue;
    }
    // Across the bend: the side the road comes in on first.
    float nx = ax / al - bx / bl, nz = az / al - bz / bl;
    const float nl = std::max(1e-6f, std::hypot(nx, nz));
    nx /= nl, nz /= nl;
    float sx = -nz, sz = nx;
    if ((p.x - q.x) * sx + (p.z - q.z) * sz < 0)
      sx = -sx, sz = -sz;
    const float w = 1.25f * MIN_RADIUS;
    wide.push_back({q.x + w * sx, q.z + w * sz});
    wide.push_back({q.x - w * sx, q.z - w * sz});
  }
  ctrl = wide;
  const size_t nc = ctrl.size();
  // The closed spline, finely sampled, then stations at equal lengths along it.
  constexpr int FINE = 400;
  std::vector<P2> fine;
  for (size_t k = 0; k < nc; k++)
    for (int j = 0; j < FINE; j++)
      fine.push_back(Spline(ctrl[(k + nc - 1) % nc], ctrl[k], ctrl[(k + 1) % nc],
                            ctrl[(k + 2) % nc], float(j) / FINE));
  std::vector<P2> c = Resample(fine, SEGMENT);
  // Hairpins eased until no bend is tighter than the road takes: the points of a tight bend and
  // their neighbours drawn toward their neighbours' middle, the tip pulled in.
  for (int pass = 0; pass < 2000; pass++)
  {
    const size_t m = c.size();
    std::vector<bool> ease(m, false);
    bool any = false;
    for (size_t i = 0; i < m; i++)
    {
      const P2 p = c[(i + m - 1) % m], q = c[(i + 1) % m];
      float turn = std::atan2(q.z - c[i].z, q.x - c[i].x) - std::atan2(c[i].z - p.z, c[i].x - p.x);
      turn = turn > 3.14159265f ? turn - TWO_PI : turn < -3.14159265f ? turn + TWO_PI : turn;
      if (std::fabs(turn) * MIN_RADIUS > 0.5f * Dist(p, q))
      {
        any = true;
        for (int d = -4; d <= 4; d++)
          ease[(i + m + size_t(d + int(m))) % m] = true;
      }
    }
    if (!any)
      break;
    std::vector<P2> e = c;
    for (size_t i = 0; i < m; i++)
      if (ease[i])
      {
        const P2 p = c[(i + m - 1) % m], q = c[(i + 1) % m];
        e[i] = {0.5f * c[i].x + 0.25f * (p.x + q.x), 0.5f * c[i].z + 0.25f * (p.z + q.z)};
      }
    c = pass % 20 == 19 ? Resample(e, SEGMENT) : e;
  }
  c = Resample(c, SEGMENT);
  const size_t m = c.size();
  // The start where the course runs straightest over the level straight's length, so that the
  // grid, and track 0's bank and tube, lie on a straight.
  {
    std::vector<float> turn(m);
    for (size_t i = 0; i < m; i++)
    {
      const P2 p = c[(i + m - 1) % m], q = c[(i + 1) % m];
      float t = std::atan2(q.z - c[i].z, q.x - c[i].x) - std::atan2(c[i].z - p.z, c[i].x - p.x);
      t = t > 3.14159265f ? t - TWO_PI : t < -3.14159265f ? t + TWO_PI : t;
      turn[i] = std::fabs(t);
    }
    size_t start = 0;
    float least = 1e30f;
    for (size_t k = 0; k < m; k++)
    {
      float most = 0;
      for (size_t j = 0; j <= LEVEL_BEHIND + LEVEL_STATIONS; j++)
        most = std::max(most, turn[(k + m - LEVEL_BEHIND + j) % m]);
      if (most < least)
        least = most, start = k;
    }
    std::rotate(c.begin(), c.begin() + long(start), c.end());
  }
  const float length = [&]
  {
    float l = 0;
    for (size_t i = 0; i < m; i++)
      l += Dist(c[i], c[(i + 1) % m]);
    return l;
  }();
  std::vector<Station> st(m);
  for (size_t i = 0; i < m; i++)
  {
    const P2 p = c[(i + m - 1) % m], q = c[(i + 1) % m];
    const float fx = q.x - p.x, fz = q.z - p.z, fl = std::max(1e-6f, std::hypot(fx, fz));
    st[i].centre = {c[i].x, 0, c[i].z};
    st[i].forward = {fx / fl, 0, fz / fl};
    st[i].lateral = {fz / fl, 0, -fx / fl};
    const float h0 = std::atan2(c[i].z - p.z, c[i].x - p.x);
    float turn = std::atan2(q.z - c[i].z, q.x - c[i].x) - h0;
    turn = turn > 3.14159265f ? turn - TWO_PI : turn < -3.14159265f ? turn + TWO_PI : turn;
    // Positive toward the left (away from the lateral), like the ring's.
    st[i].curve = -turn / (0.5f * fl);
  }
  // Heights: the lowest profile below every spot's clearance that climbs no steeper than the
  // grade, then eased over a hundred feet either side so that no crest throws a car.
  const float seg = length / float(m);
  std::vector<float> h(m, 1e30f);
  for (const TracksideSpot& s : spots)
  {
    const size_t k = Nearest(st, s.position.x, s.position.z);
    for (size_t i = 0; i < m; i++)
    {
      const size_t d = std::min((i + m - k) % m, (k + m - i) % m);
      h[i] = std::min(h[i], s.position.y - CLEARANCE + GRADE * seg * float(d));
    }
  }
  // The start straight is level: the grid behind the start, and track 0's bank and tube after
  // it. The heights are worked on from the straight's first station.
  std::vector<float> r(m);
  for (size_t j = 0; j < m; j++)
    r[j] = h[(j + m - LEVEL_BEHIND) % m];
  const size_t flat = LEVEL_BEHIND + LEVEL_STATIONS;
  const float level = std::floor(*std::min_element(r.begin(), r.begin() + long(flat) + 1));
  for (size_t j = 0; j < m; j++)
  {
    const size_t d = j <= flat ? 0 : std::min(j - flat, m - j);
    r[j] = std::min(r[j], level + GRADE * seg * float(d));
  }
  for (int pass = 0; pass < 4; pass++)
  {
    std::vector<float> e(m);
    for (size_t j = 0; j < m; j++)
    {
      if (j <= flat)
      {
        e[j] = level;
        continue;
      }
      float sum = 0;
      for (int d = -4; d <= 4; d++)
        sum += r[(j + 2 * m + size_t(d)) % m];
      e[j] = sum / 9.0f;
    }
    r = e;
  }
  // Easing next to the level straight must not steepen the slopes off it: each step held to
  // the grade from either end until both agree.
  const float step = GRADE * seg;
  for (int pass = 0; pass < 8; pass++)
  {
    for (size_t j = flat + 1; j < m; j++)
      r[j] = std::clamp(r[j], r[j - 1] - step, r[j - 1] + step);
    for (size_t j = m - 1; j > flat; j--)
      r[j] = std::clamp(r[j], r[(j + 1) % m] - step, r[(j + 1) % m] + step);
  }
  for (size_t j = 0; j < m; j++)
    h[(j + m - LEVEL_BEHIND) % m] = r[j];
  for (size_t i = 0; i < m; i++)
    st[i].centre[1] = h[i];
  return st;
}

std::vector<Station> Build(int track)
{
  return track >= 0 && track < 6 ? PastTheSpots(track) : Ring(track);
}

// The stations either side of fraction f and the weight of the later.
void Locate(const std::vector<Station>& s, float f, size_t* a, size_t* b, float* u)
{
  const float m = float(s.size());
  float x = (f - std::floor(f)) * m;
  if (x >= m)
    x = 0;
  *a = std::min(s.size() - 1, size_t(x));
  *b = (*a + 1) % s.size();
  *u = x - float(*a);
}
} // namespace

float RingRadius(int track)
{
  return 8.0f * float(TopLevelAreas(track)) + 200.0f;
}

const std::vector<Station>& TrackCourse(int track)
{
  static std::map<int, std::vector<Station>> cache;
  auto it = cache.find(track);
  if (it == cache.end())
    it = cache.emplace(track, Build(track)).first;
  return it->second;
}

bool CourseIsRing(int track)
{
  return !(track >= 0 && track < 6);
}

P3 CourseAt(int track, float f, float lateral, float up)
{
  const std::vector<Station>& s = TrackCourse(track);
  if (CourseIsRing(track))
  {
    const float a = TWO_PI * f, r = RingRadius(track) + lateral;
    return {r * std::cos(a), up, r * std::sin(a)};
  }
  size_t a, b;
  float u;
  Locate(s, f, &a, &b, &u);
  P3 p;
  for (int k = 0; k < 3; k++)
  {
    const size_t q = size_t(k);
    const float c = s[a].centre[q] + (s[b].centre[q] - s[a].centre[q]) * u;
    const float l = s[a].lateral[q] + (s[b].lateral[q] - s[a].lateral[q]) * u;
    p[q] = c + lateral * l;
  }
  p[1] += up;
  return p;
}

P3 CourseForward(int track, float f)
{
  if (CourseIsRing(track))
  {
    const float a = TWO_PI * f;
    return {-std::sin(a), 0, std::cos(a)};
  }
  const std::vector<Station>& s = TrackCourse(track);
  size_t a, b;
  float u;
  Locate(s, f, &a, &b, &u);
  P3 v;
  for (size_t k = 0; k < 3; k++)
    v[k] = s[a].forward[k] + (s[b].forward[k] - s[a].forward[k]) * u;
  const float l = std::max(1e-6f, std::hypot(v[0], v[2]));
  return {v[0] / l, 0, v[2] / l};
}

float CourseCurve(int track, float f)
{
  const std::vector<Station>& s = TrackCourse(track);
  size_t a, b;
  float u;
  Locate(s, f, &a, &b, &u);
  return s[a].curve + (s[b].curve - s[a].curve) * u;
}

float CourseLength(int track)
{
  const std::vector<Station>& s = TrackCourse(track);
  float l = 0;
  for (size_t i = 0; i < s.size(); i++)
  {
    const P3 &a = s[i].centre, &b = s[(i + 1) % s.size()].centre;
    l += std::hypot(b[0] - a[0], b[2] - a[2]);
  }
  return l;
}

void CourseSpotClearance(int track, int spot, float* lateral, float* height)
{
  const std::vector<Station>& s = TrackCourse(track);
  const Vec3& p = g_tracksideSpots[track].spots[spot].position;
  const Station& n = s[Nearest(s, p.x, p.z)];
  *lateral = (p.x - n.centre[0]) * n.lateral[0] + (p.z - n.centre[2]) * n.lateral[2];
  *height = p.y - n.centre[1];
}
} // namespace cartrack
