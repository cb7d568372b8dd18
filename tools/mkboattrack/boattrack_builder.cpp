// boattrack_builder.cpp -- courses to boat racer track entries with water fields and the path.
#include "tools/mkboattrack/boattrack_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "tools/mkr2/r2_track.h"

namespace boattrack
{
namespace
{
using r2build::Bytes;

// Sizes of one path edge and one path sector record. TrackEntry places both tables with them, and
// PathEdgeOf leaves the words at 20, 40 and 44 of its 48 bytes unwritten, so they keep the zeros
// of the resize.
constexpr uint32_t PATH_EDGE_BYTES = 48;
constexpr uint32_t PATH_SECTOR_BYTES = 20;
// Half the island's width between the fork's branches, as a fraction of the course's width.
constexpr float ISLAND_HALF_WIDTH = 0.05f;

// Writes a 32-bit word at byte offset `at` in the host's byte order. A word that ends past the
// buffer grows it with zeros first, which may move the storage, so callers hold offsets and not
// addresses.
void PutU(Bytes& d, uint32_t at, uint32_t v)
{
  if (d.size() < at + 4)
    d.resize(at + 4, 0);
  std::memcpy(&d[at], &v, 4);
}
// Copies the float's bits without converting the number: 1.0f is stored as 0x3F800000.
void PutF(Bytes& d, uint32_t at, float v)
{
  uint32_t w;
  std::memcpy(&w, &v, 4);
  PutU(d, at, w);
}
// Unlike PutU this does not grow the buffer: at + 4 must already lie within it.
uint32_t GetU(const Bytes& d, uint32_t at)
{
  uint32_t v;
  std::memcpy(&v, &d[at], 4);
  return v;
}

int SectorCount(const Course& c)
{
  const int n = static_cast<int>(c.lines.size());
  return c.loop ? n : n - 1;
}

// The unit direction of the course at line i.
void Direction(const Course& c, int i, float* dx, float* dz)
{
  // The direction runs from the line before to the line after, so a line in a bend lies along the
  // chord between its neighbours. At an open course's ends the missing neighbour is replaced by
  // the line itself. If the two points coincide, the result is +z, so callers get a unit vector
  // without a division by zero.
  const int n = static_cast<int>(c.lines.size());
  int a = i - 1, b = i + 1;
  if (c.loop)
  {
    a = (a + n) % n;
    b = b % n;
  }
  else
  {
    a = a < 0 ? 0 : a;
    b = b >= n ? n - 1 : b;
  }
  float x = c.lines[static_cast<size_t>(b)].x - c.lines[static_cast<size_t>(a)].x;
  float z = c.lines[static_cast<size_t>(b)].z - c.lines[static_cast<size_t>(a)].z;
  const float l = std::sqrt(x * x + z * z);
  *dx = l > 0 ? x / l : 0;
  *dz = l > 0 ? z / l : 1;
}

// One end of line i's cross line and the direction across it (pointing over the width).
void CrossEnd(const Course& c, int i, float* ex, float* ez, float* ax, float* az)
{
  // The across vector is the direction turned a quarter, (dz, -dx). For a line at x 0, 300 wide,
  // with the course running along +z, it is +x and the end returned is at x -150. Fractions of the
  // width elsewhere count from this end: 0 is here, 0.5 the line's centre, 1 the far end.
  float dx, dz;
  Direction(c, i, &dx, &dz);
  *ax = dz;
  *az = -dx;
  const CrossLine& l = c.lines[static_cast<size_t>(i)];
  *ex = l.x - *ax * l.width / 2;
  *ez = l.z - *az * l.width / 2;
}

// A path edge over [from, to] (fractions of the line's width), band 10%..90% of that part.
void PathEdgeOf(Bytes& d, uint32_t at, const Course& c, int i, float from, float to)
{
  // `from` and `to` move the start along the cross line and scale the width, while the across
  // direction stays that of the whole line. The part 0 to 0.45 of a 300 wide line gives width 135,
  // with its band starting at 13.5 and 108 long.
  float ex, ez, ax, az;
  CrossEnd(c, i, &ex, &ez, &ax, &az);
  const float w = c.lines[static_cast<size_t>(i)].width * (to - from);
  const float start = c.lines[static_cast<size_t>(i)].width * from;
  PutF(d, at, ex + ax * start);
  PutF(d, at + 4, ez + az * start);
  PutF(d, at + 8, ax);
  PutF(d, at + 12, az);
  PutF(d, at + 16, w);
  PutF(d, at + 24, 0.1f * w);
  PutF(d, at + 28, 0.8f * w);
  PutF(d, at + 32, 0);
  PutF(d, at + 36, w);
}
// The sectors sector k sees: itself and its window along the course (all without one).
std::vector<int> VisibleFrom(const Course& c, int k)
{
  const int nS = SectorCount(c);
  std::vector<int> out;
  // A window that would cover the whole course also takes this path, so the wrapping below can't
  // list a sector twice.
  if (c.visibleBehind < 0 || c.visibleAhead < 0 || c.visibleBehind + c.visibleAhead + 1 >= nS)
  {
    for (int v = 0; v < nS; ++v)
      out.push_back(v);
    return out;
  }
  for (int d = -c.visibleBehind; d <= c.visibleAhead; ++d)
  {
    // Adding nS once is enough to keep the remainder positive, since the window is shorter than
    // the course. With 38 sectors, 2 behind and 5 ahead, sector 0 of a loop sees 36, 37, 0 to 5;
    // on an open course the two before the start are dropped.
    const int v = c.loop ? (k + d + nS) % nS : k + d;
    if (v >= 0 && v < nS)
      out.push_back(v);
  }
  return out;
}

// The waterfall objects a course makes: its records and its waterfall edges that have one.
int WaterfallCount(const Course& c)
{
  int count = static_cast<int>(c.waterfalls.size());
  const int n = static_cast<int>(c.lines.size());
  for (int k = 0; k < SectorCount(c); ++k)
  {
    // Each sector is asked about its far line, the one where the water drops from heightIn to
    // heightOut. Bit 0 of waterfallFlags marks an edge that makes no object, so it takes no slot.
    const CrossLine& to = c.lines[static_cast<size_t>((k + 1) % n)];
    count += to.heightIn > to.heightOut && !(to.waterfallFlags & 1) ? 1 : 0;
  }
  return count;
}
} // namespace

// Sets the yaw only; the other angles and fields keep the record's defaults for the caller to fill
// in.
r2build::TrackObject Object(uint16_t cls, uint16_t sub, const std::string& mesh, float x, float y,
                            float z, uint16_t yaw)
{
  r2build::TrackObject o;
  o.position[0] = x;
  o.position[1] = y;
  o.position[2] = z;
  o.angles[0] = yaw;
  o.obClass = cls;
  o.obSubtype = sub;
  o.mesh = mesh;
  return o;
}

// Returns the message for the first limit the course breaks, or an empty string if it breaks none
// of those tested. Totals such as the craft count are compared after the whole object list has
// been read, while subtypes and identifiers are tested object by object.
std::string CheckLimits(const Course& c, const Limits& limits)
{
  char text[160];
  // Formats into the shared buffer and returns a copy. snprintf cuts a message at 159 characters,
  // so a long course name shortens the text and doesn't overrun it.
  auto over = [&](const char* what, int count, int most, const char* why)
  {
    std::snprintf(text, sizeof text, "track %s: %d %s, at most %d (%s)", c.name.c_str(), count,
                  what, most, why);
    return std::string(text);
  };
  const int nS = SectorCount(c);
  if (nS > limits.sectors)
    return over("sectors", nS, limits.sectors, "the sector search follows 300 links");
  for (int k = 0; k < nS; ++k)
  {
    const int seen = static_cast<int>(VisibleFrom(c, k).size());
    if (seen > limits.visible)
      return over("sectors seen from one sector", seen, limits.visible,
                  "the water drawing holds 100 sectors of a view");
  }
  if (const int w = WaterfallCount(c); w > limits.waterfalls)
    return over("waterfalls", w, limits.waterfalls, "the waterfall slots");
  if (const int e = static_cast<int>(c.effects.size()); e > limits.effects)
    return over("effects", e, limits.effects, "the steam plume slots");
  int craft = 0, lateDraws = 0;
  for (const r2build::TrackObject& o : c.objects)
  {
    // Here the subtype is itself the slot number, counted from 1, so its value is limited and not
    // the number of such objects.
    if (o.obClass == 15 && (o.obSubtype < 1 || o.obSubtype > limits.cameraPoints))
      return over("as a camera point's subtype", o.obSubtype, limits.cameraPoints,
                  "the camera point slots");
    if (static_cast<int>(o.identifier.size()) > limits.identifier)
      return over(("characters in identifier " + o.identifier).c_str(),
                  static_cast<int>(o.identifier.size()), limits.identifier,
                  "the record's name field");
    craft += o.obClass == 14 ? 1 : 0;
    lateDraws += o.obClass == 17 ? 1 : 0;
  }
  if (craft > limits.craft)
    return over("physics craft", craft, limits.craft, "the radar's craft list");
  if (lateDraws > limits.lateDraws)
    return over("late-drawn objects", lateDraws, limits.lateDraws, "the late draw list");
  for (int k = 0; k < nS; ++k)
  {
    const CrossLine& l = c.lines[static_cast<size_t>(k)];
    // An index equal to the list's size is already out of range. A negative light or fog passes
    // this test, and a line with meshCount 0 needs no valid meshFirst.
    if (l.light >= static_cast<int>(c.lights.size()) || l.fog >= static_cast<int>(c.fogs.size()) ||
        (l.meshCount > 0 && l.meshFirst + l.meshCount > static_cast<int>(c.terrain.parts.size())))
    {
      std::snprintf(text, sizeof text, "track %s: line %d names a light, fog or mesh it lacks",
                    c.name.c_str(), k);
      return text;
    }
  }
  return {};
}

// Works on the finished entry, because the references and bytes are known only after TrackEntry
// has added the path. Both bounds are exclusive: 16383 references pass and 16384 fail. An entry
// over both limits is reported for its references.
std::string CheckEntryLimits(const r2build::Entry& e)
{
  char text[160];
  if (e.refs.size() >= 16384)
    std::snprintf(text, sizeof text,
                  "track %s: %zu references, at most 16383 (the world file's reader)",
                  e.name.c_str(), e.refs.size());
  else if (e.data.size() >= (1u << 23))
    std::snprintf(text, sizeof text, "track %s: %zu bytes, under 8388608 (the world file's reader)",
                  e.name.c_str(), e.data.size());
  else
    return {};
  return text;
}

// Appends upright walls along both sides of each sector, and round the island of a fork. Lines,
// heights and fork must be final before the call, since the walls are computed from them once.
// Each wall adds four vertices and two triangles, each with its sector in polySector: LoopCourse
// gets 84 walls, two for each of 38 sectors and two more for the 4 fork sectors.
void AddBanks(Course* c, uint8_t surface)
{
  const int n = static_cast<int>(c->lines.size());
  const int nS = SectorCount(*c);
  const bool fork = c->forkFrom >= 0 && c->forkTo > c->forkFrom;
  // The point at fraction f across line i, and the across direction.
  auto at = [&](int i, float f, float y) -> std::array<float, 3>
  {
    float ex, ez, ax, az;
    CrossEnd(*c, i, &ex, &ez, &ax, &az);
    const float w = c->lines[static_cast<size_t>(i)].width;
    return {ex + ax * w * f, y, ez + az * w * f};
  };
  // Taking the lower of a line's two heights here and the higher one below makes the wall span
  // both water levels of a waterfall: heights 40 and 0 give a wall from -20 to 80.
  auto low = [&](int i)
  {
    const CrossLine& l = c->lines[static_cast<size_t>(i)];
    return std::fmin(l.heightIn, l.heightOut) - 20.0f;
  };
  auto high = [&](int i)
  {
    const CrossLine& l = c->lines[static_cast<size_t>(i)];
    return std::fmax(l.heightIn, l.heightOut) + 40.0f;
  };
  // A bank from line k at fraction fk to line j at fj, facing towards fraction `towards`.
  auto bank = [&](int k, float fk, int j, float fj, float towards)
  {
    const std::array<float, 3> p[4] = {at(k, fk, low(k)), at(j, fj, low(j)), at(j, fj, high(j)),
                                       at(k, fk, high(k))};
    // Triangle indices are 16 bits wide, so the course's vertices, earlier ones included, must
    // stay within 65536.
    const auto base = static_cast<uint16_t>(c->vertices.size());
    for (const auto& v : p)
      c->vertices.push_back(v);
    const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // Two components of the cross product of the bottom edge and the diagonal. The vertical one is
    // left out, as only the horizontal side matters. If the normal points away from the point at
    // `towards`, the dot product below is negative and the triangles are wound the other way
    // round.
    const float nx = u[1] * v[2] - u[2] * v[1], nz = u[0] * v[1] - u[1] * v[0];
    const std::array<float, 3> inside = at(k, towards, 0);
    const bool flip = nx * (inside[0] - p[0][0]) + nz * (inside[2] - p[0][2]) < 0;
    const auto q = [&](int i) { return static_cast<uint16_t>(base + i); };
    if (!flip)
    {
      c->polys.push_back({{q(0), q(1), q(2)}, surface});
      c->polys.push_back({{q(0), q(2), q(3)}, surface});
    }
    else
    {
      c->polys.push_back({{q(0), q(2), q(1)}, surface});
      c->polys.push_back({{q(0), q(3), q(2)}, surface});
    }
    // Once for each triangle: polySector runs parallel to polys, and TrackEntry pairs them by
    // index.
    c->polySector.push_back(k);
    c->polySector.push_back(k);
  };
  for (int k = 0; k < nS; ++k)
  {
    const int j = (k + 1) % n;
    bank(k, 0.0f, j, 0.0f, 0.5f);
    bank(k, 1.0f, j, 1.0f, 0.5f);
    if (fork && k >= c->forkFrom && k < c->forkTo)
    {
      // The island between the branches, closed at the fork's and the merge's lines.
      auto gap = [&](int line)
      { return line == c->forkFrom || line == c->forkTo ? 0.0f : ISLAND_HALF_WIDTH; };
      bank(k, 0.5f - gap(k), j, 0.5f - gap(j), 0.0f);
      bank(k, 0.5f + gap(k), j, 0.5f + gap(j), 1.0f);
    }
  }
}

// Gives the centre of the whole line. Between a fork's two ends that point lies in the island, not
// in a branch.
void BandCentre(const Course& course, int i, float* x, float* z)
{
  *x = course.lines[static_cast<size_t>(i)].x;
  *z = course.lines[static_cast<size_t>(i)].z;
}

// Works in two stages. It first fills an r2build::Track and has r2build::TrackEntry turn it into
// bytes; then it patches the water fields into those bytes and appends the path tables behind
// them. A fork needs forkFrom of at least 1 and forkTo below the sector count, because the
// branches link to a full sector on either side.
r2build::Entry TrackEntry(const Course& c)
{
  const int n = static_cast<int>(c.lines.size());
  const int nS = SectorCount(c);
  r2build::Track t;
  // Water sectors with edges of their own (a waterfall line has two heights).
  for (int k = 0; k < nS; ++k)
  {
    for (int side = 0; side < 2; ++side)
    {
      const int i = side == 0 ? k : (k + 1) % n;
      r2build::TrackEdge e;
      float ax, az;
      CrossEnd(c, i, &e.x, &e.z, &ax, &az);
      e.dx = ax * c.lines[static_cast<size_t>(i)].width;
      e.dz = az * c.lines[static_cast<size_t>(i)].width;
      // Water leaves line i at heightOut and arrives at heightIn, so the near edge takes the first
      // and the far edge the second. At a waterfall line the sector before ends at the upper level
      // and the next begins at the lower one.
      e.height = side == 0 ? c.lines[static_cast<size_t>(i)].heightOut
                           : c.lines[static_cast<size_t>(i)].heightIn;
      t.edges.push_back(e);
    }
    r2build::TrackSector s;
    s.nearEdge = 2 * k;
    s.farEdge = 2 * k + 1;
    for (int v : VisibleFrom(c, k))
      s.visible.push_back(v);
    const CrossLine& from = c.lines[static_cast<size_t>(k)];
    s.light = from.light;
    s.meshFirst = from.meshFirst;
    s.meshCount = from.meshCount;
    s.mirror = from.mirror;
    t.edges[t.edges.size() - 2].fog = from.fog;
    t.edges.back().fog = c.lines[static_cast<size_t>((k + 1) % n)].fog;
    t.sectors.push_back(s);
    if (k + 1 < nS)
      t.links.push_back({k, k + 1, c.lines[static_cast<size_t>(k + 1)].tripwires});
  }
  if (c.loop)
    t.links.push_back({nS - 1, 0, c.lines[0].tripwires});
  // Sixteen starts in four rows of four past the first line, start 1 in the front row. An open
  // course has no water behind its first line: its back row starts far enough in for the chase
  // camera behind it to stay over the course. Each start of a row lies a little behind the one
  // before it: places are ranked by distance to go, so a row abreast would read in an order of
  // its own through the countdown (the last boat of the grid shown 13th).
  const float backRow = c.loop ? 20.0f : 70.0f;
  constexpr float STAGGER = 8.0f;
  for (int s = 0; s < 16; ++s)
  {
    float dx, dz;
    Direction(c, 0, &dx, &dz);
    const CrossLine& l = c.lines[0];
    r2build::TrackStartRecord st;
    const float ahead =
        backRow + 40.0f * static_cast<float>(3 - s / 4) + STAGGER * static_cast<float>(3 - s % 4);
    const float across = (static_cast<float>(s % 4) - 1.5f) * 20.0f;
    st.x = l.x + dx * ahead + dz * across;
    st.z = l.z + dz * ahead - dx * across;
    st.y = l.heightOut;
    // A full turn is 65536 and 0 faces +z, so +x is 16384. The mask wraps negative angles: -16384
    // becomes 49152.
    st.heading =
        static_cast<uint32_t>(std::lround(std::atan2(dx, dz) / 6.2831853f * 65536.0f)) & 0xFFFF;
    t.starts.push_back(st);
  }
  t.vertices = c.vertices;
  t.polys = c.polys;
  // A polygon without a polySector entry, or with a sector out of range, stays in the track's
  // polygons but joins no sector's list.
  for (size_t i = 0; i < c.polys.size() && i < c.polySector.size(); ++i)
    if (c.polySector[i] >= 0 && c.polySector[i] < nS)
      t.sectors[static_cast<size_t>(c.polySector[i])].polys.push_back(static_cast<uint16_t>(i));
  t.objects = c.objects;
  t.terrain = c.terrain;
  t.lights = c.lights;
  t.fogs = c.fogs;
  t.templates = c.templates;
  t.effects = c.effects;
  for (const Course::WaterfallRecord& w : c.waterfalls)
  {
    // Word 0 is 0 (made), word 1 unused; lip, width, height, direction, flags.
    auto word = [](float x)
    {
      uint32_t u;
      std::memcpy(&u, &x, 4);
      return u;
    };
    // The record is eleven words, so the floats go in as their bit patterns.
    t.waterfalls.push_back({0, 0, word(w.lip[0]), word(w.lip[1]), word(w.lip[2]), word(w.width),
                            word(w.height), word(w.direction[0]), word(w.direction[1]),
                            word(w.direction[2]), w.flags});
  }
  r2build::Entry e = r2build::TrackEntry(c.name, t);
  Bytes& d = e.data;
  // Stores a target as an offset from the start of the entry's data and adds the place to the
  // entry's references. Each call therefore counts towards the limit in CheckEntryLimits.
  auto pointer = [&](uint32_t place, uint32_t target)
  {
    PutU(d, place, target);
    e.refs.push_back({"", place});
  };
  // The water fields of the edges and sectors.
  const uint32_t sectors = GetU(d, 94 * 4), edges = GetU(d, 95 * 4);
  for (int k = 0; k < nS; ++k)
  {
    const CrossLine& from = c.lines[static_cast<size_t>(k)];
    const CrossLine& to = c.lines[static_cast<size_t>((k + 1) % n)];
    float dx, dz;
    Direction(c, k, &dx, &dz);
    for (int side = 0; side < 2; ++side)
    {
      // Edge 2k + side relies on the order in which the edges were pushed above: near, then far,
      // for each sector.
      const uint32_t at = edges + 68 * static_cast<uint32_t>(2 * k + side);
      const bool falls = side == 1 && to.heightIn > to.heightOut;
      PutU(d, at + 16, falls ? 1u : static_cast<uint32_t>(from.waterType));
      PutF(d, at + 28, dx);
      PutF(d, at + 32, dz);
      PutF(d, at + 36, 0.2f);
      PutF(d, at + 40, 0.05f);
      PutU(d, at + 44, 0);
      PutF(d, at + 48, 0.1f);
      PutF(d, at + 52, 0.9f);
      PutU(d, at + 56, side == 1 ? to.waterfallFlags : 0u);
    }
    PutF(d, sectors + 212 * static_cast<uint32_t>(k) + 8, c.amplitude);
    PutF(d, sectors + 212 * static_cast<uint32_t>(k) + 12, 0.6f);
  }
  // The path: an edge per line (and the loop's closing edge), the fork's half edges.
  const bool fork = c.forkFrom >= 0 && c.forkTo > c.forkFrom;
  const int halfLines = fork ? c.forkTo - c.forkFrom + 1 : 0;
  // LoopCourse has 38 lines and a fork from 3 to 7: 5 half lines per branch give 38 + 1 + 10 = 49
  // edges, and 34 full sectors plus two branches of 4 give 42 sectors.
  const int nE = n + (c.loop ? 1 : 0) + 2 * halfLines;
  const int branchLen = fork ? c.forkTo - c.forkFrom : 0;
  const int nFull = nS - branchLen;
  const int nP = nFull + 2 * branchLen;
  // All offsets are fixed before anything is written, since the records point forwards and
  // backwards at each other. The single resize then zeroes the whole area, and a word not written
  // later stays 0.
  uint32_t at = static_cast<uint32_t>(d.size());
  const uint32_t pathEdges = at;
  at += PATH_EDGE_BYTES * static_cast<uint32_t>(nE);
  const uint32_t pathSectors = at;
  at += PATH_SECTOR_BYTES * static_cast<uint32_t>(nP);
  const uint32_t lists = at;
  at += fork ? 2 * (12 + 4 + 8) : 0;
  const uint32_t finish = at;
  at += c.loop ? 20 : 0;
  const uint32_t circlers = at;
  at += 28 * static_cast<uint32_t>(c.circlers.size());
  d.resize(at, 0);
  auto edgeAt = [&](int i) { return pathEdges + PATH_EDGE_BYTES * static_cast<uint32_t>(i); };
  for (int i = 0; i < n; ++i)
    PathEdgeOf(d, edgeAt(i), c, i, 0, 1);
  if (c.loop)
    PathEdgeOf(d, edgeAt(n), c, 0, 0, 1);
  // The branches meet at the fork's and the merge's lines, so a boat crossing either line
  // anywhere is in a branch; the island opens between them.
  for (int h = 0; h < halfLines; ++h)
  {
    const float gap = h == 0 || h == halfLines - 1 ? 0.0f : ISLAND_HALF_WIDTH;
    PathEdgeOf(d, edgeAt(n + (c.loop ? 1 : 0) + h), c, c.forkFrom + h, 0, 0.5f - gap);
    PathEdgeOf(d, edgeAt(n + (c.loop ? 1 : 0) + halfLines + h), c, c.forkFrom + h, 0.5f + gap, 1);
  }
  // Sector indices: the full sectors in course order, then the two branches.
  std::vector<int> fullIndex(static_cast<size_t>(nS), -1);
  int next = 0;
  for (int k = 0; k < nS; ++k)
    if (!fork || k < c.forkFrom || k >= c.forkTo)
      fullIndex[static_cast<size_t>(k)] = next++;
  auto sectorAt = [&](int index)
  { return pathSectors + PATH_SECTOR_BYTES * static_cast<uint32_t>(index); };
  // The branches follow the full sectors, side 0 first: in LoopCourse sector 3 is index 34 on side
  // 0 and 38 on side 1.
  auto branchIndex = [&](int side, int k) { return nFull + side * branchLen + (k - c.forkFrom); };
  auto halfEdge = [&](int side, int line)
  { return n + (c.loop ? 1 : 0) + side * halfLines + (line - c.forkFrom); };
  for (int k = 0; k < nS; ++k)
  {
    if (fullIndex[static_cast<size_t>(k)] < 0)
      continue;
    const uint32_t s = sectorAt(fullIndex[static_cast<size_t>(k)]);
    const int exitLine = (k + 1) % n;
    PutU(d, s, c.lines[static_cast<size_t>(k)].pathFlags);
    pointer(s + 4, edgeAt(c.loop && k == nS - 1 ? n : exitLine));
    pointer(s + 8, edgeAt(k));
    if (k > 0)
    {
      if (fork && k == c.forkTo)
      {
        // Bit 0x2 says that the word at 12 leads to a list of sectors instead of a single one; bit
        // 0x1 below says the same of the word at 16. Bit and pointer must be set together.
        PutU(d, s, GetU(d, s) | 0x2);
        pointer(s + 12, lists + 24);
      }
      else
        pointer(s + 12, sectorAt(fullIndex[static_cast<size_t>(k - 1)]));
    }
    if (k + 1 < nS)
    {
      if (fork && k + 1 == c.forkFrom)
      {
        PutU(d, s, GetU(d, s) | 0x1);
        pointer(s + 16, lists);
      }
      else
        pointer(s + 16, sectorAt(fullIndex[static_cast<size_t>(k + 1)]));
    }
  }
  for (int side = 0; fork && side < 2; ++side)
    for (int k = c.forkFrom; k < c.forkTo; ++k)
    {
      const uint32_t s = sectorAt(branchIndex(side, k));
      // Only the first sector of each branch gets 0x8, added to the flags of its line. Both
      // branches share the line's flags.
      PutU(d, s, c.lines[static_cast<size_t>(k)].pathFlags | (k == c.forkFrom ? 0x8u : 0u));
      pointer(s + 4, edgeAt(halfEdge(side, k + 1)));
      pointer(s + 8, edgeAt(halfEdge(side, k)));
      pointer(s + 12, k == c.forkFrom ? sectorAt(fullIndex[static_cast<size_t>(k - 1)])
                                      : sectorAt(branchIndex(side, k - 1)));
      pointer(s + 16, k + 1 == c.forkTo ? sectorAt(fullIndex[static_cast<size_t>(k + 1)])
                                        : sectorAt(branchIndex(side, k + 1)));
    }
  if (fork)
    for (int l = 0; l < 2; ++l)
    {
      // {count, masks, sectors}, then the masks (4 bytes) and the two sector words.
      const uint32_t list = lists + 24 * static_cast<uint32_t>(l);
      PutU(d, list, 2);
      pointer(list + 4, list + 12);
      pointer(list + 8, list + 16);
      d[list + 12] = l == 0 ? c.forkMasks[0] : 0;
      d[list + 13] = l == 0 ? c.forkMasks[1] : 0;
      const int k = l == 0 ? c.forkFrom : c.forkTo - 1;
      pointer(list + 16, sectorAt(branchIndex(0, k)));
      pointer(list + 20, sectorAt(branchIndex(1, k)));
    }
  if (c.loop)
  {
    float ex, ez, ax, az;
    CrossEnd(c, 0, &ex, &ez, &ax, &az);
    PutF(d, finish, ex);
    PutF(d, finish + 4, ez);
    PutF(d, finish + 8, ax);
    PutF(d, finish + 12, az);
    PutF(d, finish + 16, c.lines[0].width);
    pointer(91 * 4, finish);
  }
  for (size_t i = 0; i < c.circlers.size(); ++i)
  {
    const auto& r = c.circlers[i];
    const uint32_t a = circlers + 28 * static_cast<uint32_t>(i);
    PutU(d, a, static_cast<uint32_t>(r[0]));
    PutF(d, a + 8, r[1]);
    PutF(d, a + 12, r[2]);
    PutF(d, a + 16, r[3]);
    PutF(d, a + 20, r[4]);
    // Keeps the low 16 bits: 8192 is stored as it is, 65536 would become 0. The word at 4 of the
    // record stays 0.
    const auto angle = static_cast<uint16_t>(static_cast<uint32_t>(r[5]));
    std::memcpy(&d[a + 24], &angle, 2);
  }
  // The header is filled in last, when the tables exist: counts in words 87, 89 and 92, and each
  // table's offset in the word after its count.
  PutU(d, 87 * 4, static_cast<uint32_t>(nP));
  pointer(88 * 4, pathSectors);
  PutU(d, 89 * 4, static_cast<uint32_t>(nE));
  pointer(90 * 4, pathEdges);
  PutU(d, 92 * 4, static_cast<uint32_t>(c.circlers.size()));
  if (!c.circlers.empty())
    pointer(93 * 4, circlers);
  return e;
}

// A closed course of 38 lines that exercises a fork, bends, several water types and height changes
// without a waterfall: each line has equal heights in and out.
Course LoopCourse()
{
  Course c;
  c.name = "HLOOPCOURSE";
  c.loop = true;
  auto add = [&c](float x, float z, float width, float in, float out, int32_t type)
  {
    CrossLine l;
    l.x = x;
    l.z = z;
    l.width = width;
    l.heightIn = in;
    l.heightOut = out;
    l.waterType = type;
    c.lines.push_back(l);
  };
  // Back straight along +z at x 0 (lines 0-9, the fork round an island at 3-7).
  for (int i = 0; i < 10; ++i)
    add(0, 200.0f * static_cast<float>(i), 300, 0, 0, i < 5 ? 0 : 3);
  // A boat put back in the sector before the fork starts at its entry, not at the island's nose.
  c.lines[2].pathFlags = 0x40000u;
  // Hairpin to x 1200 (lines 10-17).
  for (int i = 0; i < 8; ++i)
  {
    const float a = 3.14159265f * static_cast<float>(i + 1) / 9.0f;
    add(600.0f - 600.0f * std::cos(a), 1800.0f + 600.0f * std::sin(a), 260, 0, 0, 4);
  }
  // S-bend down the home straight, a flume falling 20 (lines 18-27).
  for (int i = 0; i < 10; ++i)
  {
    const float z = 1800.0f - 180.0f * static_cast<float>(i);
    const float h = i < 4 ? 0.0f : (i < 6 ? -10.0f * static_cast<float>(i - 3) : -20.0f);
    add(1200.0f + 150.0f * std::sin(static_cast<float>(i) * 0.7f), z, 240, h, h, 0);
  }
  // The last bend back to the start, a flume rising to 0 (lines 28-37).
  for (int i = 0; i < 10; ++i)
  {
    const float a = 3.14159265f * static_cast<float>(i) / 10.0f;
    const float h = i < 6 ? -20.0f : -20.0f + 5.0f * static_cast<float>(i - 5);
    add(600.0f + 600.0f * std::cos(a), -200.0f - 300.0f * std::sin(a), 260, h, h, 2);
  }
  c.forkFrom = 3;
  c.forkTo = 7;
  c.circlers = {{0, 120, 120, -400, 600, 0}, {1, 200, 100, 1600, 900, 8192}};
  // Must stay after the fork is set, or the island would get no walls.
  AddBanks(&c, 12);
  return c;
}

// An open course of 16 lines and 15 sectors, 250 apart along z, swaying up to 40 to each side. It
// has a single waterfall and no fork, and no banks are added.
Course SprintCourse()
{
  Course c;
  c.name = "HSPRINT____";
  for (int i = 0; i < 16; ++i)
  {
    CrossLine l;
    l.x = 40.0f * std::sin(static_cast<float>(i) * 0.3f);
    l.z = 250.0f * static_cast<float>(i);
    l.width = 220;
    l.heightIn = l.heightOut = i <= 8 ? 40.0f : 0.0f;
    if (i == 8)
      l.heightOut = 0.0f; // the waterfall: the sector before ends 40 up, the next starts at 0
    l.pathFlags = i == 4 ? 0x10000u : (i == 11 ? 0x20000u : (i == 14 ? 0x40000u : 0u));
    c.lines.push_back(l);
  }
  c.circlers = {{2, 150, 150, 300, 2000, 16384}};
  return c;
}

// Draws the course from above, with z negated because SVG's y axis points down: +z runs up the
// page.
std::string Svg(const Course& c)
{
  float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
  for (const CrossLine& l : c.lines)
  {
    // The margin is a line's full width while its ends lie only half a width from the centre, so
    // they fit whichever way the line is turned.
    minX = std::fmin(minX, l.x - l.width);
    maxX = std::fmax(maxX, l.x + l.width);
    minZ = std::fmin(minZ, l.z - l.width);
    maxZ = std::fmax(maxZ, l.z + l.width);
  }
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << minX << " " << -maxZ << " "
      << (maxX - minX) << " " << (maxZ - minZ) << "\">\n";
  const int n = static_cast<int>(c.lines.size());
  for (int k = 0; k < SectorCount(c); ++k)
  {
    const int b = (k + 1) % n;
    float e0x, e0z, a0x, a0z, e1x, e1z, a1x, a1z;
    CrossEnd(c, k, &e0x, &e0z, &a0x, &a0z);
    CrossEnd(c, b, &e1x, &e1z, &a1x, &a1z);
    const float w0 = c.lines[static_cast<size_t>(k)].width,
                w1 = c.lines[static_cast<size_t>(b)].width;
    const CrossLine& l = c.lines[static_cast<size_t>(k)];
    const bool flume = l.heightOut != c.lines[static_cast<size_t>(b)].heightIn;
    // The flag colours win over the flume's: 0x20000 first, then 0x10000. In SprintCourse sector
    // 11 is drawn in #c66 and sector 4 in #cc6.
    const char* fill = l.pathFlags & 0x20000
                           ? "#c66"
                           : (l.pathFlags & 0x10000 ? "#cc6" : (flume ? "#69c" : "#9cf"));
    char poly[256];
    // The corners go round the sector, across the near line and back along the far one, so the
    // outline doesn't cross itself. With %g a number takes at most about a dozen characters, so
    // eight of them and the fixed text fit the buffer.
    std::snprintf(poly, sizeof(poly),
                  "<polygon points=\"%g,%g %g,%g %g,%g %g,%g\" fill=\"%s\" stroke=\"#036\" "
                  "stroke-width=\"2\"/>\n",
                  static_cast<double>(e0x), static_cast<double>(-e0z),
                  static_cast<double>(e0x + a0x * w0), static_cast<double>(-(e0z + a0z * w0)),
                  static_cast<double>(e1x + a1x * w1), static_cast<double>(-(e1z + a1z * w1)),
                  static_cast<double>(e1x), static_cast<double>(-e1z), fill);
    out << poly;
    if (c.lines[static_cast<size_t>(b)].heightIn > c.lines[static_cast<size_t>(b)].heightOut)
      out << "<line x1=\"" << e1x << "\" y1=\"" << -e1z << "\" x2=\"" << e1x + a1x * w1
          << "\" y2=\"" << -(e1z + a1z * w1) << "\" stroke=\"#fff\" stroke-width=\"8\"/>\n";
  }
  if (c.forkFrom >= 0)
    for (int i = c.forkFrom + 1; i < c.forkTo; ++i)
    {
      float ex, ez, ax, az;
      CrossEnd(c, i, &ex, &ez, &ax, &az);
      const float w = c.lines[static_cast<size_t>(i)].width;
      const float a = 0.5f - ISLAND_HALF_WIDTH, b = 0.5f + ISLAND_HALF_WIDTH;
      out << "<line x1=\"" << ex + ax * a * w << "\" y1=\"" << -(ez + az * a * w) << "\" x2=\""
          << ex + ax * b * w << "\" y2=\"" << -(ez + az * b * w)
          << "\" stroke=\"#3a3\" stroke-width=\"12\"/>\n";
    }
  for (int i = 0; i < n; ++i)
    out << "<circle cx=\"" << c.lines[static_cast<size_t>(i)].x << "\" cy=\""
        << -c.lines[static_cast<size_t>(i)].z << "\" r=\"6\" fill=\"#000\"/>\n";
  out << "</svg>\n";
  return out.str();
}
} // namespace boattrack
