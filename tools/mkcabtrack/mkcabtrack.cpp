// mkcabtrack -- writes an arcade track's road data from a track description.
//
//   mkcabtrack TRACK.trk roaddat.rom [--svg top.svg] [--lib track.lib WORLD [--objects]]
//              [--checks track.cpp NAME] [--dpath dpath.rom] [--fltinfo fltinfo.rom]
//              [--weights temp0.rom]
//
// --lib writes a tools/mkcablib manifest: the library "TRACK" (the road's tiles, the walls
// and the cars' boxes) and the world WORLD, a tile a section and the walls beside it, turned
// with the section's frame into the engine's axes.
// The description (docs/cabinet-data.md): `width W`, `walls H` (0 for none), then the centre
// line's corners in order, closed back to the first (`point X Y RADIUS BANK`: a corner turned
// on an arc of RADIUS ft, banked BANK degrees; the first point lies on a straight), and what
// lies along the stretch from point I to the next (`stretch I surface S`, `... boost B FROM
// LEN`, `... jump FROM LEN HEIGHT`, `... bumps FROM LEN SLOPE`).
// --checks writes the game's table for the same road as C++ (game::TrackSource NAME): a
// checkpoint where each stretch starts, the first the finish, so the image and the volume it
// reads agree.
// --dpath writes the drones' path area (eight 48,000-byte sets, docs/cabinet-data.md) with the
// centre line as its base set and four lines beside it; --weights the drones' weight table;
// --fltinfo the track's 200-byte tuning record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mkcabtrack/roadwrite.h"

namespace
{
using cabtrack::V3;

struct Point
{
  double x, y, radius, bank;
};

struct Span
{
  int stretch;
  std::string kind;
  double from, len, value;
};

struct Track
{
  double width = 36, walls = 4;
  std::vector<Point> points;
  std::vector<int> surface; // per stretch
  std::vector<Span> spans;
};

// A centre-line sample: where, which way, how banked, which stretch.
struct Sample
{
  double x, y, z, heading, bank, s;
  int stretch;
  bool arc;
  double radius;
};

bool Parse(const char* path, Track& t)
{
  std::ifstream in(path);
  if (!in)
    return false;
  std::string line;
  while (std::getline(in, line))
  {
    if (const size_t hash = line.find('#'); hash != std::string::npos)
      line.resize(hash);
    std::istringstream ls(line);
    std::string word;
    if (!(ls >> word))
      continue;
    if (word == "width")
      ls >> t.width;
    else if (word == "walls")
      ls >> t.walls;
    else if (word == "point")
    {
      Point p{};
      ls >> p.x >> p.y >> p.radius >> p.bank;
      t.points.push_back(p);
      t.surface.push_back(0);
    }
    else if (word == "stretch")
    {
      Span sp{};
      ls >> sp.stretch >> sp.kind;
      if (sp.kind == "surface")
        ls >> sp.value;
      else if (sp.kind == "boost")
        ls >> sp.value >> sp.from >> sp.len;
      else
        ls >> sp.from >> sp.len >> sp.value;
      if (sp.kind == "surface" && sp.stretch >= 0 && sp.stretch < int(t.surface.size()))
        t.surface[sp.stretch] = int(sp.value);
      else
        t.spans.push_back(sp);
    }
    if (ls.fail())
    {
      std::fprintf(stderr, "mkcabtrack: %s: cannot read \"%s\"\n", path, line.c_str());
      return false;
    }
  }
  return t.points.size() >= 3;
}

// The centre line sampled at most every 10 ft and 5 degrees: the straights between the arcs
// that round each corner.
std::vector<Sample> CentreLine(const Track& t)
{
  const size_t n = t.points.size();
  struct Corner
  {
    V3 in, out, centre;
    double h_in, turn, radius, bank;
  };
  std::vector<Corner> corners(n);
  for (size_t i = 0; i < n; i++)
  {
    const Point &a = t.points[(i + n - 1) % n], &p = t.points[i], &b = t.points[(i + 1) % n];
    const double h_in = std::atan2(p.y - a.y, p.x - a.x), h_out = std::atan2(b.y - p.y, b.x - p.x);
    double turn = h_out - h_in;
    while (turn > M_PI)
      turn -= 2 * M_PI;
    while (turn < -M_PI)
      turn += 2 * M_PI;
    const double tan_len = std::fabs(turn) > 1e-9 ? p.radius * std::tan(std::fabs(turn) / 2) : 0;
    Corner& c = corners[i];
    c.h_in = h_in;
    c.turn = turn;
    c.radius = p.radius;
    c.bank = p.bank * M_PI / 180 * (turn >= 0 ? 1 : -1);
    c.in = {p.x - tan_len * std::cos(h_in), p.y - tan_len * std::sin(h_in), 0};
    c.out = {p.x + tan_len * std::cos(h_out), p.y + tan_len * std::sin(h_out), 0};
    // Heading h points (cos h, sin h); the right is (-sin h, cos h), a right turn's side.
    const double side = turn >= 0 ? 1 : -1;
    c.centre = {c.in.x - side * p.radius * std::sin(h_in),
                c.in.y + side * p.radius * std::cos(h_in), 0};
  }
  std::vector<Sample> out;
  double s = 0;
  for (size_t i = 0; i < n; i++)
  {
    // The straight from corner i's arc end to corner i + 1's arc start: stretch i.
    const Corner &c = corners[i], &d = corners[(i + 1) % n];
    const double dx = d.in.x - c.out.x, dy = d.in.y - c.out.y, len = std::hypot(dx, dy);
    const double h = std::atan2(dy, dx);
    const int steps = std::max(1, int(std::ceil(len / 10)));
    for (int k = 0; k < steps; k++)
    {
      const double f = double(k) / steps;
      out.push_back({c.out.x + dx * f, c.out.y + dy * f, 0, h, 0, s + len * f, int(i), false, 0});
    }
    s += len;
    // Corner i + 1's arc, still stretch i.
    const double arc = std::fabs(d.turn) * d.radius;
    const int arc_steps =
        std::max(1, int(std::ceil(std::max(arc / 10, std::fabs(d.turn) / (5 * M_PI / 180)))));
    if (std::fabs(d.turn) < 1e-9)
      continue;
    const double side = d.turn >= 0 ? 1 : -1;
    for (int k = 0; k < arc_steps; k++)
    {
      const double f = double(k) / arc_steps, hk = d.h_in + d.turn * f;
      // Banking builds over the arc's first and last fifth.
      const double ramp = std::min(1.0, std::min(f, 1 - f) * 5 + (k == 0 ? 0 : 0.2));
      out.push_back({d.centre.x + side * d.radius * std::sin(hk),
                     d.centre.y - side * d.radius * std::cos(hk), 0, hk, d.bank * ramp, s + arc * f,
                     int(i), true, d.radius});
    }
    s += arc;
  }
  return out;
}

// Sim axes (x forward, y right, z down) to the engine's (x right, y up, z forward).
V3 Engine(V3 v)
{
  return {v.y, -v.z, v.x};
}

// The trackside objects' models, frame by frame (the game's model-handle table names them):
// each frame a step further on (a fence falling, a window breaking, a tree bending, a crowd
// standing up, a flag waving), with the wreck and the finish banner.
void ObjectModels(FILE* f)
{
  // Small: the race's load reads them with the track. Flat quads but for the cones.
  std::fprintf(f, "texture CONE 8 8 10 checker FF7010 F0F0F0 2\n"
                  "texture METER 16 16 10 checker 206020 60C060 2\n"
                  "texture BARK 8 8 10 solid 604020\n"
                  "texture LEAVES 16 16 10 checker 208020 30A030 4\n"
                  "texture GLASSA 16 16 10 gradient A0C8FF 4060A0\n"
                  "texture GLASSB 16 16 10 gradient FFC8A0 A06040\n"
                  "texture POLE 8 8 10 checker E0E0E0 202020 2\n"
                  "texture FENCE 16 8 10 checker F0F0F0 C02020 4\n"
                  "texture CROWD 16 16 10 checker 2040C0 F0C040 4\n"
                  "texture FLAGS 16 16 10 checker FFFFFF 101010 4\n"
                  "texture FINISH 64 16 10 text FFFFFF 101010 FINISH\n"
                  "texture HULK 8 8 10 solid 202020\n"
                  "texture ARROWS 8 8 10 solid F0E020\n"
                  "model HULKL1 box 6 3 12 tex HULK lit\n"
                  "model MGUVARROWS box 1 1 10 tex ARROWS\n"
                  "model FINISH2O1 quad 44 4 tex FINISH range 1500\n"
                  "model CONE1L1 cylinder 0.9 2.5 6 tex CONE lit range 600\n"
                  "model CONE2L1 quad 2.5 0.9 tex CONE range 600\n");
  for (int k = 1; k <= 5; k++)
    std::fprintf(f, "model METERL%d quad %.1f 4 tex METER range 900\n", k, 4.0 - 0.5 * (k - 1));
  const int tree_frames[5] = {6, 3, 3, 3, 3};
  for (int t = 0; t < 5; t++)
    for (int k = 1; k <= tree_frames[t]; k++)
      std::fprintf(f, "model TREEHIT%dL%d quad %.1f %.1f tex %s range 1500\n", t, k, 5.0 + t,
                   (14.0 + 2 * t) * (1 - 0.6 * (k - 1) / tree_frames[t]),
                   k == 1 ? "LEAVES" : "BARK");
  for (int k = 1; k <= 7; k++)
  {
    std::fprintf(f, "model WINDOWAL%d quad 12 %.2f tex GLASSA range 900\n", k, 8.0 * (8 - k) / 7);
    std::fprintf(f, "model WINDOWBL%d quad 12 %.2f tex GLASSB range 900\n", k, 8.0 * (8 - k) / 7);
  }
  for (int p = 1; p <= 3; p++)
    for (int k = 1; k <= 2; k++)
      std::fprintf(f, "model POLE%dL%d quad 0.8 %.1f tex POLE range 900\n", p, k,
                   k == 1 ? 10.0 + 2 * p : 3.0);
  for (int k = 1; k <= 12; k++)
    std::fprintf(f, "model FENCEL%d quad 10 %.2f tex FENCE range 900\n", k, 4.0 * (13 - k) / 12);
  for (int c = 0; c < 3; c++)
    for (int k = 1; k <= 4; k++)
      std::fprintf(f, "model CROWD%dL%d quad %d %.1f tex CROWD range 1500\n", c, k, 10 + 2 * c,
                   4.0 + 0.6 * (k - 1));
  for (int g = 1; g <= 3; g++)
    for (int k = 0; k < 10; k++)
      std::fprintf(f, "model FLAG%dL%d quad %.2f 3 tex FLAGS range 1200\n", g, k,
                   3.0 + 0.8 * std::sin(k * 2 * M_PI / 10) + 0.5 * g);
}

// The cars' effects: each run's frames as screen-facing clouds that grow and fade (the
// game's model-handle table names them from 240: the blast, the spark, smoke, fast smoke,
// dark smoke, dust and splash), the textures the sparks and the body smoke's fireball draw
// with, the skid mark's and the shadow's.
void EffectModels(FILE* f)
{
  struct Run
  {
    const char* name;
    int frames;
    unsigned from, to; // the first frame's colour and the last's (RGB)
    double size, grow; // the first frame's side in ft and what each frame adds
  };
  const Run runs[] = {{"CARBLAST", 15, 0xFFF080, 0x402010, 6, 1.2},
                      {"SMOKE", 16, 0xD0D0D0, 0x808080, 1.5, 0.35},
                      {"SMOKE_FAST", 16, 0xF0F0F0, 0x909090, 2, 0.5},
                      {"SMOKE_DARK", 16, 0x505050, 0x202020, 2, 0.45},
                      {"DUST", 16, 0xC09050, 0x806040, 2, 0.5},
                      {"SPLASH", 16, 0xC0E0FF, 0x6080C0, 1.5, 0.3}};
  auto mix = [](unsigned a, unsigned b, double t)
  {
    unsigned out = 0;
    for (int sh = 0; sh <= 16; sh += 8)
      out |= unsigned(std::lround(double(a >> sh & 255) * (1 - t) + double(b >> sh & 255) * t))
             << sh;
    return out;
  };
  for (const Run& r : runs)
    for (int k = 1; k <= r.frames; k++)
    {
      const double t = double(k - 1) / (r.frames - 1);
      const unsigned alpha = unsigned(std::lround(230 * (1 - 0.8 * t)));
      std::fprintf(f, "texture %s%d 16 16 12 puff %02X%06X 00%06X\n", r.name, k, alpha,
                   mix(r.from, r.to, t), mix(r.from, r.to, t));
      std::fprintf(f, "model %s%d quad %.2f %.2f tex %s%d range 1200\n", r.name, k,
                   r.size + r.grow * (k - 1), r.size + r.grow * (k - 1), r.name, k);
    }
  std::fprintf(f, "texture SPARKO3 8 8 12 puff FFFFF0C0 00FFA020\n"
                  "model SPARKO3 quad 0.8 0.8 tex SPARKO3 range 600\n");
  // The 38 the car visuals load: six sparks, the fireball's 31 steps and the skid mark.
  for (int k = 1; k <= 6; k++)
    std::fprintf(f, "texture SPARK%02dA 8 8 12 puff FF%06X 00FF8000\n", k,
                 mix(0xFFFFC0, 0xFF6020, (k - 1) / 5.0));
  for (int k = 0; k <= 30; k++)
    std::fprintf(f, "texture FBALL%02d 16 16 12 puff %02X%06X 00%06X\n", k,
                 unsigned(std::lround(240 - 5.0 * k)), mix(0xFFD040, 0x303030, k / 30.0),
                 mix(0xFF6010, 0x202020, k / 30.0));
  std::fprintf(f, "texture SKID04 8 8 12 solid B0181818\n"
                  "texture SHADBLUR 16 16 12 puff 90000000 00000000\n");
}

// A typed node at section `i`: `side` ft across the road (right positive), `up` ft above it.
void Typed(FILE* f, const cabtrack::RoadFile& file, size_t i, const char* type, double side,
           double up, int param, int group)
{
  const size_t n = file.sections.size();
  const sim::RoadSection &a = file.sections[i % n], &b = file.sections[(i + 1) % n];
  const V3 X{a.frame[0][0], a.frame[1][0], a.frame[2][0]};
  const V3 Y{a.frame[0][1], a.frame[1][1], a.frame[2][1]};
  const V3 Z{a.frame[0][2], a.frame[1][2], a.frame[2][2]};
  const V3 rows[3] = {Engine(Y), Engine({-Z.x, -Z.y, -Z.z}), Engine(X)};
  const V3 at{(a.origin[0] + b.origin[0]) / 2.0 + side * Y.x - up * Z.x,
              (a.origin[1] + b.origin[1]) / 2.0 + side * Y.y - up * Z.y,
              (a.origin[2] + b.origin[2]) / 2.0 + side * Y.z - up * Z.z};
  const V3 e = Engine(at);
  std::fprintf(f, "node 0 %s %.3f %.3f %.3f matrix", type, e.x, e.y, e.z);
  for (const V3& r : rows)
    std::fprintf(f, " %.5f %.5f %.5f", r.x, r.y, r.z);
  std::fprintf(f, " flags 1 param %d group %d\n", param, group);
}

// Every type of trackside object, grouped by where it stands: the finish banner; the start's
// crowds and flags with the marker that sets them off; cones across the road; a time gate
// with its meter; fences and windows across the road; poles; trees beyond the walls (one of
// a parameter past the last, which is tree 0); a fog volume.
void Trackside(FILE* f, const cabtrack::RoadFile& file, const Track& t)
{
  const size_t n = file.sections.size();
  const double beyond = t.width / 2 + 8;
  auto At = [&](double fraction) { return size_t(fraction * double(n)); };
  Typed(f, file, 0, "FINISH", 0, 16, 0, 0);
  for (int k = 0; k < 3; k++)
  {
    Typed(f, file, size_t(4 + 4 * k), "Crowd", -beyond, 2.5, k, 0);
    Typed(f, file, size_t(3 + 4 * k), "Flag", beyond, 6, k, 0);
  }
  Typed(f, file, 6, "Marker", 0, 0, 0, 0);
  for (int k = 0; k < 6; k++)
    Typed(f, file, At(0.08) + size_t(k), "Cone", k % 2 ? -8 : k % 3 ? 8 : 0, 0, 0, 1);
  Typed(f, file, At(0.2), "Timer", 0, 0, 5, 2);
  Typed(f, file, At(0.2), "Meter", -t.width / 4, 3, 0, 2);
  for (int k = -1; k <= 1; k++)
    Typed(f, file, At(0.3), "Fence", 11 * k, 2, 0, 3);
  Typed(f, file, At(0.4), "WindowA", -11, 4, 0, 4);
  Typed(f, file, At(0.4), "WindowB", 0, 4, 0, 4);
  Typed(f, file, At(0.4), "WindowA", 11, 4, 0, 4);
  for (int k = 1; k <= 3; k++)
    Typed(f, file, At(0.5) + size_t(2 * k), "Pole", 6.0 * (k - 2), 6, k, 5);
  const int trees[6] = {0, 1, 2, 3, 4, 7};
  for (int k = 0; k < 6; k++)
    Typed(f, file, At(0.6) + size_t(3 * k), "Tree", k % 2 ? -beyond - 4 : beyond + 4, 7, trees[k],
          6);
  Typed(f, file, At(0.75), "Fog", 0, 0, 120, 7);
}

bool WriteLib(const char* path, const char* world, const cabtrack::RoadFile& file, const Track& t,
              bool objects)
{
  FILE* f = std::fopen(path, "w");
  if (!f)
    return false;
  std::fprintf(f,
               "# Written by mkcabtrack: the track's tiles and walls, and the cars.\n"
               "library TRACK\n"
               "texture ASPHALT 64 64 10 checker 505058 5C5C64 8\n"
               "texture LOOSE 64 64 10 checker A07848 8C6A40 8\n"
               "texture GRASS 64 64 10 checker 3C9640 348838 8\n"
               "texture BOOST 64 64 10 checker 2878F0 70B0FF 4\n"
               "texture WALL 64 32 10 checker C02020 E0E0E0 4\n"
               "texture CARRED 32 32 10 gradient FF3020 801010\n"
               "texture CARBLUE 32 32 10 gradient 3070FF 102080\n"
               "model TILEROAD box 36 0.3 10.6 tex ASPHALT lit range 1200\n"
               "model TILELOOSE box 36 0.3 10.6 tex LOOSE lit range 1200\n"
               "model TILEGRASS box 36 0.3 10.6 tex GRASS lit range 1200\n"
               "model TILEBOOST box 36 0.3 10.6 tex BOOST lit range 1200\n"
               "model TILEDROP box 36 0.3 10.6 tex WALL lit range 1200\n"
               "model WALLSEG box 0.6 %.1f 10.6 tex WALL lit range 800\n"
               "model CARRED box 6 4 12 tex CARRED lit\n"
               "model CARBLUE box 6 4 12 tex CARBLUE lit\n",
               t.walls + 1);
  if (objects)
  {
    ObjectModels(f);
    EffectModels(f);
  }
  std::fprintf(f, "world %s\n", world);
  const size_t n = file.sections.size();
  for (size_t i = 0; i < n; i++)
  {
    const sim::RoadSection &a = file.sections[i], &b = file.sections[(i + 1) % n];
    // The section's first polygon says what the tile is.
    uint16_t flags = 0;
    for (const cabtrack::Poly& p : file.polys)
      if (p.section == int(i) && (p.flags & sim::POLY_SURFACE) != sim::SURF_WALL)
      {
        flags = p.flags;
        break;
      }
      else if (p.section == int(i))
        flags = p.flags;
    const int surface = flags & sim::POLY_SURFACE;
    const char* model = (flags & sim::POLY_BOOST) ? "TILEBOOST"
                        : surface == 1            ? "TILELOOSE"
                        : surface == 2            ? "TILEGRASS"
                        : surface == 5            ? "TILEDROP"
                                                  : "TILEROAD";
    const V3 X{a.frame[0][0], a.frame[1][0], a.frame[2][0]};
    const V3 Y{a.frame[0][1], a.frame[1][1], a.frame[2][1]};
    const V3 Z{a.frame[0][2], a.frame[1][2], a.frame[2][2]};
    const V3 rows[3] = {Engine(Y), Engine({-Z.x, -Z.y, -Z.z}), Engine(X)};
    auto Node = [&](const char* m, V3 at)
    {
      const V3 e = Engine(at);
      std::fprintf(f, "node 0 %s %.3f %.3f %.3f matrix", m, e.x, e.y, e.z);
      for (const V3& r : rows)
        std::fprintf(f, " %.5f %.5f %.5f", r.x, r.y, r.z);
      std::fprintf(f, " flags 1\n");
    };
    const V3 mid{(a.origin[0] + b.origin[0]) / 2.0 + 0.15 * Z.x,
                 (a.origin[1] + b.origin[1]) / 2.0 + 0.15 * Z.y,
                 (a.origin[2] + b.origin[2]) / 2.0 + 0.15 * Z.z};
    Node(model, mid);
    if (t.walls > 0)
      for (int side = -1; side <= 1; side += 2)
      {
        const double out = side * (t.width / 2 + 0.8), up = (t.walls - 1) / 2;
        Node("WALLSEG", {mid.x + out * Y.x - up * Z.x, mid.y + out * Y.y - up * Z.y,
                         mid.z + out * Y.z - up * Z.z});
      }
  }
  if (objects)
    Trackside(f, file, t);
  return std::fclose(f) == 0;
}
} // namespace

// The widest radius a checkpoint can take: the game passes it for a car within the radius
// (across the ground) and past its line, so no part of the road between the previous
// checkpoint and this one may be both. The widest lets a car flown back onto the road well
// ahead of a crash still take the checkpoints it was carried past.
static double SafeRadius(const std::vector<Sample>& line, size_t from, size_t to, double width)
{
  const Sample& p = line[to];
  const double dx = std::cos(p.heading), dy = std::sin(p.heading);
  double best = 500;
  for (size_t j = from; j != to; j = (j + 1) % line.size())
  {
    const Sample& q = line[j];
    for (const double side : {-0.5, 0.0, 0.5})
    {
      const double x = q.x - side * width * std::sin(q.heading) - p.x;
      const double y = q.y + side * width * std::cos(q.heading) - p.y;
      if (x * dx + y * dy > 0)
        best = std::min(best, std::hypot(x, y));
    }
  }
  return best;
}

// The game's checkpoint table, in the engine's axes: the image fits each checkpoint onto the
// road's nearest point. Each radius is nine tenths of the widest safe one, at most 450 ft and
// at least the road's width. Times: the start time falls 2 s a difficulty step and the extra time
// with it; a checkpoint gives 8 s on the first lap and 6 s after, the finish line 10 s and 8 s,
// before the race set-up scales them.
static bool WriteChecks(const char* path, const char* name, const std::vector<Sample>& line,
                        const Track& t)
{
  FILE* f = std::fopen(path, "w");
  if (!f)
    return false;
  std::fprintf(f, "// Written by tools/mkcabtrack: do not edit.\n");
  std::fprintf(f, "#include \"cabinet/game/gplace.h\"\n\nnamespace game\n{\nnamespace\n{\n");
  const size_t count = std::min<size_t>(t.points.size(), 20);
  std::vector<size_t> at(count);
  for (size_t k = 0; k < count; k++)
  {
    size_t i = 0;
    while (i < line.size() && line[i].stretch != int(k))
      i++;
    at[k] = i < line.size() ? i : 0;
  }
  std::fprintf(f, "const CheckSource k_checks[%zu] = {\n", count + 1);
  for (size_t k = 0; k < count; k++)
  {
    const Sample& p = line[at[k]];
    const double safe = SafeRadius(line, at[(k + count - 1) % count], at[k], t.width);
    const int radius = int(std::max(t.width, 0.9 * safe));
    const V3 e = Engine({p.x, p.y, p.z});
    std::fprintf(f, "    {{%.2ff, %.2ff, %.2ff}, %d, %zu, %d.0f, %d.0f},\n", e.x, e.y, e.z,
                 radius * radius, k, k ? 8 : 10, k ? 6 : 8);
  }
  std::fprintf(f, "    {{0, 0, 0}, 0, -1, 0, 0},\n};\n} // namespace\n\n");
  std::fprintf(f, "extern const TrackSource %s;\nconst TrackSource %s = {\n  {", name, name);
  for (int d = 0; d < 8; d++)
    std::fprintf(f, "%s%d.0f", d ? ", " : "", 40 - 2 * d);
  std::fprintf(f, "},\n  {");
  for (int d = 0; d < 8; d++)
    std::fprintf(f, "%s%d.0f", d ? ", " : "", 30 - 2 * d);
  std::fprintf(f, "},\n  0, 0, %zu, k_checks,\n};\n} // namespace game\n", count - 1);
  return std::fclose(f) == 0;
}

namespace
{
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
  for (int k = 0; k < 4; k++)
    b[at + k] = uint8_t(v >> 8 * k);
}
void PutF(std::vector<uint8_t>& b, size_t at, float v)
{
  uint32_t u;
  std::memcpy(&u, &v, 4);
  Put32(b, at, u);
}
void Put16(std::vector<uint8_t>& b, size_t at, int v)
{
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
  FILE* f = std::fopen(path, "wb");
  if (!f)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The drones' sets, each looped whole over the centre line's samples, so that point i of
// every set lies beside base point i and the links are the index itself both ways (what the
// game's Link computes for them). The speeds are what a car can hold there: at most
// sqrt(0.6 g r) on an arc and 150 ft/s, lowered before each arc to brake into it at 12 ft/s^2.
struct SetPlan
{
  double offset; // ft to the right of the centre line
  double pace;   // of the base speeds
  int priority;
  int hint_arc, hint_straight;
};
// The base set; a line inside each way; a slower one dealt only under the developer switch; an
// easy one on the centre line. Sets 5-7 are left empty.
const SetPlan k_sets[] = {
    {0, 1.0, 10, 2, 2}, {5, 1.0, 8, 1, 0},  {-5, 0.97, 6, 0, 3},
    {2, 0.9, 3, 0, 4},  {0, 0.95, 7, 5, 2},
};

std::vector<double> PathSpeeds(const std::vector<Sample>& line, const Track& t)
{
  const size_t n = line.size();
  std::vector<double> v(n);
  // Stretches with loose or grass surfaces, bumps or a jump are taken slower.
  std::vector<double> cap(t.points.size(), 150.0);
  for (size_t k = 0; k < cap.size(); k++)
    if (k < t.surface.size() && t.surface[k] != 0)
      cap[k] = t.surface[k] == 1 ? 70.0 : 60.0;
  for (const Span& sp : t.spans)
    if (sp.kind == "bumps" || sp.kind == "jump")
      cap[size_t(sp.stretch)] = std::min(cap[size_t(sp.stretch)], 65.0);
  for (size_t i = 0; i < n; i++)
    v[i] = std::min(cap[size_t(line[i].stretch)],
                    line[i].arc ? std::sqrt(0.6 * 32.2 * line[i].radius) : 150.0);
  // Twice round backwards: v_i^2 <= v_next^2 + 2 a d.
  for (size_t pass = 0; pass < 2 * n; pass++)
  {
    const size_t i = n - 1 - pass % n, j = (i + 1) % n;
    const double dx = line[j].x - line[i].x, dy = line[j].y - line[i].y;
    const double d = std::sqrt(dx * dx + dy * dy);
    v[i] = std::min(v[i], std::sqrt(v[j] * v[j] + 2 * 12.0 * d));
  }
  return v;
}

bool WriteDpath(const char* path, const std::vector<Sample>& line, const Track& t)
{
  constexpr size_t AREA = 384000, SET = 48000, HEADER = 24, POINT = 24, MAX_POINTS = 1999;
  std::vector<uint8_t> b(AREA, 0);
  const size_t n = std::min(line.size(), MAX_POINTS);
  const std::vector<double> speed = PathSpeeds(line, t);
  for (size_t k = 0; k < std::size(k_sets); k++)
  {
    const SetPlan& plan = k_sets[k];
    const size_t base = k * SET;
    Put32(b, base, uint32_t(n));
    Put32(b, base + 4, 1);
    b[base + 8] = uint8_t(plan.priority);
    Put16(b, base + 10, 0);
    Put16(b, base + 12, int(n) - 1);
    Put16(b, base + 14, int(n));
    for (size_t i = 0; i < n; i++)
    {
      // The right-hand normal from the neighbours' chord.
      const Sample &a = line[(i + n - 1) % n], &c = line[(i + 1) % n];
      const double dx = c.x - a.x, dy = c.y - a.y, len = std::hypot(dx, dy);
      const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 0;
      const size_t at = base + HEADER + i * POINT;
      PutF(b, at, float(line[i].x + nx * plan.offset));
      PutF(b, at + 4, float(line[i].y + ny * plan.offset));
      PutF(b, at + 8, float(line[i].z));
      PutF(b, at + 12, float(speed[i] * plan.pace));
      Put32(b, at + 16, uint32_t(line[i].arc ? plan.hint_arc : plan.hint_straight));
      Put16(b, at + 20, int(i));
      Put16(b, at + 22, int(i));
    }
  }
  return WriteFile(path, b);
}

// The drones' weight table: 3 tracks x 8 drones x (distance, direction, speed, own path,
// priority, on good hint). Each drone keeps mostly to its own set; the later ones weigh the
// sets' priorities a little more, so the field spreads over the lines.
bool WriteWeights(const char* path)
{
  std::vector<uint8_t> b(576, 0);
  size_t at = 0;
  for (int t = 0; t < 3; t++)
    for (int d = 0; d < 8; d++)
    {
      const float w[6] = {1.0f, 1.0f, 0.5f, 1.5f, 0.5f + 0.1f * float(d), 0.5f};
      for (float v : w)
      {
        PutF(b, at, v);
        at += 4;
      }
    }
  return WriteFile(path, b);
}

// The tuning record: its name, and the byte the game clears on reading set.
bool WriteFltinfo(const char* path, const char* track)
{
  std::vector<uint8_t> b(200, 0);
  // The description's own name, not where it lies, so the file is the same in every tree.
  const char* slash = std::strrchr(track, '/');
  std::snprintf(reinterpret_cast<char*>(b.data()), 32, "%s", slash ? slash + 1 : track);
  b[0x40] = 1;
  return WriteFile(path, b);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::fprintf(stderr, "usage: mkcabtrack TRACK.trk roaddat.rom [--svg top.svg]\n");
    return 2;
  }
  Track t;
  if (!Parse(argv[1], t))
  {
    std::fprintf(stderr, "mkcabtrack: %s: not a track description\n", argv[1]);
    return 1;
  }
  std::vector<Sample> line = CentreLine(t);
  // Where each stretch starts along the line, for the spans' distances.
  std::vector<double> start(t.points.size(), -1);
  for (const Sample& p : line)
    if (start[p.stretch] < 0)
      start[p.stretch] = p.s;
  const size_t n = line.size();
  std::vector<int> drop(n, 0), boost(n, 0);
  std::vector<double> slope(n, 0);
  for (size_t i = 0; i < n; i++)
  {
    Sample& p = line[i];
    const double along = p.s - start[p.stretch];
    for (const Span& sp : t.spans)
    {
      if (sp.stretch != p.stretch || along < sp.from || along >= sp.from + sp.len)
        continue;
      if (sp.kind == "jump")
        p.z = -sp.value * (along - sp.from) / sp.len;
      else if (sp.kind == "boost")
        boost[i] = int(sp.value);
      else if (sp.kind == "bumps")
        slope[i] = -sp.value;
    }
  }
  // A jump's last sample is its crest: the section after it is the drop, a wall.
  for (size_t i = 0; i < n; i++)
    if (line[i].z < 0 && line[(i + 1) % n].z >= 0)
      drop[i] = 1;

  cabtrack::RoadFile file;
  const double hw = t.width / 2;
  auto Lateral = [](const Sample& p)
  {
    return V3{-std::sin(p.heading) * std::cos(p.bank), std::cos(p.heading) * std::cos(p.bank),
              std::sin(p.bank)};
  };
  auto Centre = [](const Sample& p) { return V3{p.x, p.y, p.z}; };
  auto Edge = [&](const Sample& p, double u)
  {
    const V3 c = Centre(p), l = Lateral(p);
    return V3{c.x + (u - 0.5) * t.width * l.x, c.y + (u - 0.5) * t.width * l.y,
              c.z + (u - 0.5) * t.width * l.z};
  };
  for (size_t i = 0; i < n; i++)
  {
    const Sample &a = line[i], &b = line[(i + 1) % n];
    const V3 ao = Centre(a), bo = Centre(b), la = Lateral(a), lb = Lateral(b);
    V3 X{bo.x - ao.x, bo.y - ao.y, bo.z - ao.z};
    const double len = std::sqrt(X.x * X.x + X.y * X.y + X.z * X.z);
    X = {X.x / len, X.y / len, X.z / len};
    const double ld = la.x * X.x + la.y * X.y + la.z * X.z;
    V3 Y{la.x - ld * X.x, la.y - ld * X.y, la.z - ld * X.z};
    const double yl = std::sqrt(Y.x * Y.x + Y.y * Y.y + Y.z * Y.z);
    Y = {Y.x / yl, Y.y / yl, Y.z / yl};
    const V3 Z{X.y * Y.z - X.z * Y.y, X.z * Y.x - X.x * Y.z, X.x * Y.y - X.y * Y.x};
    sim::RoadSection sec{};
    const double o3[3] = {ao.x, ao.y, ao.z};
    for (int r = 0; r < 3; r++)
    {
      sec.origin[r] = float(o3[r]);
      const double row[3] = {r == 0   ? X.x
                             : r == 1 ? X.y
                                      : X.z,
                             r == 0   ? Y.x
                             : r == 1 ? Y.y
                                      : Y.z,
                             r == 0   ? Z.x
                             : r == 1 ? Z.y
                                      : Z.z};
      for (int c = 0; c < 3; c++)
        sec.frame[r][c] = float(row[c]);
    }
    sec.lateral[0] = float(la.x);
    sec.lateral[1] = float(la.y);
    sec.lateral[2] = float(la.z);
    for (int r = 0; r < 3; r++)
      sec.dir_neg[r] = sec.dir_pos[r] = sec.frame[r][0];
    sec.width = float(t.width);
    sec.length = float(len);
    auto Slope = [&](V3 l)
    {
      const double lx = l.x * X.x + l.y * X.y + l.z * X.z, ly = l.x * Y.x + l.y * Y.y + l.z * Y.z;
      return float(lx / ly);
    };
    sec.start_slope = Slope(la);
    sec.end_slope = Slope(lb);
    sec.neg_edge = float(-hw);
    sec.pos_edge = float(hw);
    sec.slope_neg = sec.slope_pos = float(slope[i]);
    for (int r = 0; r < 3; r++)
    {
      sec.path_pos[r] = int32_t(std::lround(o3[r] * 40));
      for (int c = 0; c < 3; c++)
        sec.path_frame[r][c] = int16_t(std::lround(sec.frame[r][c] * 16383));
    }
    // The path's speed (ft/s): what the tires hold round an arc, with a margin.
    sec.path_value = int16_t(a.arc ? std::min(150.0, std::sqrt(0.8 * 2.6 * 32.2 * a.radius)) : 150);
    file.sections.push_back(sec);

    const int surface = drop[i] ? sim::SURF_WALL : t.surface[a.stretch];
    const bool curved =
        a.arc || a.bank != 0 || b.bank != 0 || slope[i] != 0 || slope[(i + 1) % n] != 0;
    const uint16_t codes = uint16_t(surface | (surface == sim::SURF_WALL ? 5 : surface + 2) << 4 |
                                    (boost[i] & 15) << 8 | (curved ? sim::POLY_CURVED : 0));
    for (int lane = 0; lane < 2; lane++)
    {
      const double u0 = lane * 0.5, u1 = u0 + 0.5;
      const V3 c0 = Edge(a, u0), c1 = Edge(b, u0), c2 = Edge(b, u1), c3 = Edge(a, u1);
      cabtrack::Poly p;
      p.flags = codes;
      p.code_a = uint16_t(a.stretch);
      p.code_b = uint16_t(lane + 1);
      p.section = int(i);
      if (curved)
      {
        // Curved quads may twist: two triangles, each flat, sharing a diagonal.
        p.corners = {c0, c1, c2};
        file.polys.push_back(p);
        p.corners = {c0, c2, c3};
        file.polys.push_back(p);
      }
      else
      {
        p.corners = {c0, c1, c2, c3};
        file.polys.push_back(p);
      }
    }
    if (t.walls > 0)
      for (int side = 0; side < 2; side++)
      {
        const double u = side ? 1 + 0.5 / t.width : -0.5 / t.width;
        const V3 e0 = Edge(a, u), e1 = Edge(b, u);
        const V3 lat = side ? la : V3{-la.x, -la.y, -la.z};
        cabtrack::Poly w;
        w.flags = uint16_t(sim::SURF_WALL | 5 << 4);
        w.code_a = uint16_t(a.stretch);
        w.into = {lat.x, lat.y, 0};
        w.corners = {{e0.x, e0.y, e0.z + 1},
                     {e1.x, e1.y, e1.z + 1},
                     {e1.x, e1.y, e1.z - t.walls},
                     {e0.x, e0.y, e0.z - t.walls}};
        file.polys.push_back(w);
      }
  }
  file.path_start = 0;
  file.path_end = uint16_t(n - 1);
  file.path_loop = 0;
  const std::vector<uint8_t> bytes = cabtrack::write_road(file);
  if (FILE* f = std::fopen(argv[2], "wb"))
  {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  else
  {
    std::fprintf(stderr, "mkcabtrack: cannot write %s\n", argv[2]);
    return 1;
  }
  const char *svg_path = nullptr, *lib_path = nullptr, *world = "TRACK";
  const char *checks_path = nullptr, *checks_name = nullptr;
  const char *dpath_path = nullptr, *fltinfo_path = nullptr, *weights_path = nullptr;
  for (int a = 3; a + 1 < argc; a++)
    if (std::strcmp(argv[a], "--svg") == 0)
      svg_path = argv[++a];
    else if (std::strcmp(argv[a], "--lib") == 0 && a + 2 < argc)
    {
      lib_path = argv[++a];
      world = argv[++a];
    }
    else if (std::strcmp(argv[a], "--checks") == 0 && a + 2 < argc)
    {
      checks_path = argv[++a];
      checks_name = argv[++a];
    }
    else if (std::strcmp(argv[a], "--dpath") == 0)
      dpath_path = argv[++a];
    else if (std::strcmp(argv[a], "--fltinfo") == 0)
      fltinfo_path = argv[++a];
    else if (std::strcmp(argv[a], "--weights") == 0)
      weights_path = argv[++a];
  if (dpath_path && !WriteDpath(dpath_path, line, t))
  {
    std::fprintf(stderr, "mkcabtrack: cannot write %s\n", dpath_path);
    return 1;
  }
  if (weights_path && !WriteWeights(weights_path))
  {
    std::fprintf(stderr, "mkcabtrack: cannot write %s\n", weights_path);
    return 1;
  }
  if (fltinfo_path && !WriteFltinfo(fltinfo_path, argv[1]))
  {
    std::fprintf(stderr, "mkcabtrack: cannot write %s\n", fltinfo_path);
    return 1;
  }
  if (checks_path && !WriteChecks(checks_path, checks_name, line, t))
  {
    std::fprintf(stderr, "mkcabtrack: cannot write %s\n", checks_path);
    return 1;
  }
  bool objects = false;
  for (int a = 3; a < argc; a++)
    objects = objects || std::strcmp(argv[a], "--objects") == 0;
  if (lib_path && !WriteLib(lib_path, world, file, t, objects))
  {
    std::fprintf(stderr, "mkcabtrack: cannot write %s\n", lib_path);
    return 1;
  }
  if (svg_path)
  {
    FILE* svg = std::fopen(svg_path, "w");
    if (!svg)
      return 1;
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& p : file.polys)
      for (const V3& c : p.corners)
      {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x);
        y1 = std::max(y1, c.y);
      }
    std::fprintf(svg,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.0f %.0f %.0f %.0f\">\n",
                 x0 - 10, y0 - 10, x1 - x0 + 20, y1 - y0 + 20);
    static const char* colours[6] = {"#555", "#a85", "#6a4", "#555", "#555", "#c22"};
    for (const auto& p : file.polys)
    {
      const int s = p.flags & sim::POLY_SURFACE;
      const char* fill = (p.flags & sim::POLY_BOOST) ? "#38f" : colours[s < 6 ? s : 0];
      std::fprintf(svg, "<polygon fill=\"%s\" stroke=\"%s\" stroke-width=\"0.3\" points=\"", fill,
                   s == sim::SURF_WALL ? "#c22" : "#333");
      for (const V3& c : p.corners)
        std::fprintf(svg, "%.2f,%.2f ", c.x, c.y);
      std::fprintf(svg, "\"/>\n");
    }
    std::fprintf(svg, "</svg>\n");
    std::fclose(svg);
  }
  return 0;
}
