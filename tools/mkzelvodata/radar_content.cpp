// radar_content.cpp -- the radar's maps and pictures, from integer hashes and float geometry only.
#include "tools/mkzelvodata/radar_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tools/mkhudart/hud_art.h"
#include "tools/mkzelvodata/race_content.h"

namespace zelvoradar
{
using zelvodata::Hash;
const char LETTERS[TRACKS + 1] = "GJVPANYRCLXZM";
// ORIGINS is defined with the courses it places (race_content.cpp).

namespace
{
constexpr int TILE = 32;
constexpr float MARGIN = 96.0f; // map pixels of land kept round the course and the origin

// Palette indices.
constexpr uint8_t LAND = 1;   // 1..8: field shades
constexpr uint8_t WATER = 32; // 32..34
constexpr uint8_t BANK = 48;
constexpr uint8_t CHECKPOINT = 56;
constexpr uint8_t FINISH = 57;

void Put32(r2build::Bytes& d, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Rgb
{
  int r, g, b;
};

// The land's colour per letter: a hue from the letter, kept earthy.
Rgb LandColour(char letter, float shade)
{
  const uint32_t h = Hash(static_cast<uint32_t>(letter) * 2654435761U);
  const float r = 70.0f + static_cast<float>(h & 63), g = 90.0f + static_cast<float>((h >> 8) & 63),
              b = 40.0f + static_cast<float>((h >> 16) & 31);
  return {static_cast<int>(r * shade), static_cast<int>(g * shade), static_cast<int>(b * shade)};
}

std::array<uint32_t, 256> Palette(char letter)
{
  std::array<uint32_t, 256> p{}; // 0 black
  auto put = [&p](int i, Rgb c)
  {
    p[static_cast<size_t>(i)] = static_cast<uint32_t>(std::clamp(c.r, 0, 255)) |
                                static_cast<uint32_t>(std::clamp(c.g, 0, 255)) << 8 |
                                static_cast<uint32_t>(std::clamp(c.b, 0, 255)) << 16;
  };
  for (int i = 0; i < 8; ++i)
    put(LAND + i, LandColour(letter, 0.62f + 0.05f * static_cast<float>(i)));
  put(WATER, {40, 90, 190});
  put(WATER + 1, {48, 104, 205});
  put(WATER + 2, {36, 80, 175});
  put(BANK, {225, 210, 160});
  put(CHECKPOINT, {250, 220, 40});
  put(FINISH, {255, 255, 255});
  return p;
}

// The course in map pixels: each sector a quad between two cross lines, and the timing lines.
struct Segment
{
  float x0, y0, x1, y1;
  uint8_t colour;
};
struct Geometry
{
  std::vector<std::array<float, 8>> quads; // four corners x, y
  std::vector<std::array<float, 4>> boxes; // each quad's min x, min y, max x, max y
  std::vector<Segment> lines;
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
};

Geometry CourseGeometry(int track)
{
  const zelvodata::RaceTrack& t = zelvodata::RaceTracks()[static_cast<size_t>(track)];
  const boattrack::Course c = zelvodata::RaceCourse(t);
  const int n = static_cast<int>(c.lines.size());
  const float ox = ORIGINS[track][0], oy = ORIGINS[track][1];
  // Both ends of each cross line, in map pixels.
  std::vector<std::array<float, 4>> ends;
  for (int i = 0; i < n; ++i)
  {
    int a = i - 1, b = i + 1;
    if (c.loop)
      a = (a + n) % n, b = b % n;
    else
      a = std::max(a, 0), b = std::min(b, n - 1);
    const auto& la = c.lines[static_cast<size_t>(a)];
    const auto& lb = c.lines[static_cast<size_t>(b)];
    const auto& l = c.lines[static_cast<size_t>(i)];
    float dx = lb.x - la.x, dz = lb.z - la.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    dx = len > 0 ? dx / len : 0.0f;
    dz = len > 0 ? dz / len : 1.0f;
    const float hx = dz * l.width / 2, hz = -dx * l.width / 2;
    ends.push_back({MAP_SCALE * (l.x - hx) + ox, oy - MAP_SCALE * (l.z - hz),
                    MAP_SCALE * (l.x + hx) + ox, oy - MAP_SCALE * (l.z + hz)});
  }
  Geometry g;
  const int sectors = c.loop ? n : n - 1;
  for (int k = 0; k < sectors; ++k)
  {
    const auto& e0 = ends[static_cast<size_t>(k)];
    const auto& e1 = ends[static_cast<size_t>((k + 1) % n)];
    const std::array<float, 8> q = {e0[0], e0[1], e0[2], e0[3], e1[2], e1[3], e1[0], e1[1]};
    std::array<float, 4> box = {1e30f, 1e30f, -1e30f, -1e30f};
    for (int v = 0; v < 4; ++v)
    {
      box[0] = std::fmin(box[0], q[2 * v]), box[1] = std::fmin(box[1], q[2 * v + 1]);
      box[2] = std::fmax(box[2], q[2 * v]), box[3] = std::fmax(box[3], q[2 * v + 1]);
    }
    g.quads.push_back(q);
    g.boxes.push_back(box);
    g.minX = std::fmin(g.minX, box[0]), g.minY = std::fmin(g.minY, box[1]);
    g.maxX = std::fmax(g.maxX, box[2]), g.maxY = std::fmax(g.maxY, box[3]);
  }
  for (int i = 0; i < n; ++i)
  {
    // The timing lines only: checkpoints 1-5, the finish 6 and the lap line 9.
    const uint32_t id = c.lines[static_cast<size_t>(i)].tripwires[0];
    if (id == 0 || (id > 6 && id != 9))
      continue;
    const auto& e = ends[static_cast<size_t>(i)];
    g.lines.push_back({e[0], e[1], e[2], e[3], id >= 1 && id <= 5 ? CHECKPOINT : FINISH});
  }
  return g;
}

bool InQuad(const std::array<float, 8>& q, float x, float y)
{
  // Inside when on the same side of all four edges (either winding).
  int sign = 0;
  for (int v = 0; v < 4; ++v)
  {
    const float ax = q[2 * v], ay = q[2 * v + 1];
    const float bx = q[(2 * v + 2) % 8], by = q[(2 * v + 3) % 8];
    const float cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    if (s != 0 && sign != 0 && s != sign)
      return false;
    if (s != 0)
      sign = s;
  }
  return true;
}

bool Water(const Geometry& g, float x, float y)
{
  for (size_t k = 0; k < g.quads.size(); ++k)
  {
    const auto& b = g.boxes[k];
    if (x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3] && InQuad(g.quads[k], x, y))
      return true;
  }
  return false;
}

float Distance(const Segment& s, float x, float y)
{
  const float vx = s.x1 - s.x0, vy = s.y1 - s.y0;
  const float l2 = vx * vx + vy * vy;
  const float t = l2 > 0 ? std::clamp(((x - s.x0) * vx + (y - s.y0) * vy) / l2, 0.0f, 1.0f) : 0.0f;
  const float dx = s.x0 + t * vx - x, dy = s.y0 + t * vy - y;
  return std::sqrt(dx * dx + dy * dy);
}

uint8_t PixelAt(const Geometry& g, char letter, int px, int py)
{
  const float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
  if (Water(g, x, y))
  {
    for (const Segment& s : g.lines)
      if (Distance(s, x, y) < 0.75f)
        return s.colour;
    return static_cast<uint8_t>(WATER + Hash(static_cast<uint32_t>(px >> 2) * 73856093U ^
                                             static_cast<uint32_t>(py >> 2) * 19349663U) %
                                            3);
  }
  const float d = 1.2f;
  if (Water(g, x - d, y) || Water(g, x + d, y) || Water(g, x, y - d) || Water(g, x, y + d))
    return BANK;
  // Fields of 8 x 8 pixels, shaded by a hash, with the tile grid a shade darker.
  const uint32_t cell =
      Hash(static_cast<uint32_t>(px >> 3) * 83492791U ^
           static_cast<uint32_t>(py >> 3) * 2971215073U ^ static_cast<uint32_t>(letter));
  int shade = 2 + static_cast<int>(cell % 6);
  if (px % TILE == 0 || py % TILE == 0)
    shade = 0;
  return static_cast<uint8_t>(LAND + shade);
}

bool Overlaps(float x0, float y0, float x1, float y1, float minX, float minY, float maxX,
              float maxY)
{
  return x1 > minX && x0 < maxX && y1 > minY && y0 < maxY;
}

float Smooth(float edge, float d)
{
  return std::clamp(edge - d + 0.5f, 0.0f, 1.0f);
}

int Clamp255(float v)
{
  return v < 0.0f ? 0 : (v > 255.0f ? 255 : static_cast<int>(v + 0.5f));
}

// A w x h texture with bytesPerPixel 4 (red, green, blue, alpha) or 2 (grey, value); pixel(x, y)
// with y from the top.
r2build::Entry Picture(const std::string& name, uint32_t w, uint32_t h, uint32_t bytesPerPixel,
                       const std::function<std::array<int, 4>(float x, float y)>& pixel)
{
  r2build::Texture t;
  t.bytesPerPixel = bytesPerPixel;
  t.width = w;
  t.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
    {
      const std::array<int, 4> c =
          pixel(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      if (bytesPerPixel == 2)
        t.pixels.insert(t.pixels.end(), {static_cast<uint8_t>(std::clamp(c[0], 0, 255)),
                                         static_cast<uint8_t>(std::clamp(c[3], 0, 255))});
      else
        for (int k = 0; k < 4; ++k)
          t.pixels.push_back(static_cast<uint8_t>(std::clamp(c[static_cast<size_t>(k)], 0, 255)));
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

// A flat sprite over [-half, half] squared (pixels, y up), the HUD's own quad.
r2build::Entry Sprite(const std::string& name, const std::string& texture, float half)
{
  return hudart::Quad(name, texture, -half, half, -half, half);
}

std::vector<r2build::Entry> Textures()
{
  std::vector<r2build::Entry> out;
  // The static: grey noise in streaks, a disc the panel's size.
  out.push_back(
      Picture("THWHUD_SA50", 64, 64, 4,
              [](float x, float y) -> std::array<int, 4>
              {
                const auto ix = static_cast<uint32_t>(x), iy = static_cast<uint32_t>(y);
                const uint32_t n = Hash(ix * 7919U + iy * 104729U);
                const uint32_t streak = Hash(iy * 31U + 7U) & 63U;
                const int v = 120 + static_cast<int>(n & 127U);
                const float dx = x - 32.0f, dy = y - 32.0f;
                const float disc = Smooth(31.0f, std::sqrt(dx * dx + dy * dy));
                return {v, v, v, Clamp255(disc * static_cast<float>(150 + (n >> 8) % 64 + streak))};
              }));
  // The blip: an arrow pointing up (the texture's first row at the sprite's top).
  out.push_back(Picture("THWRADAPLT0", 16, 16, 4,
                        [](float x, float y) -> std::array<int, 4>
                        {
                          // Inside the triangle tip (8, 1.5), base (2.5, 14.5) .. (13.5, 14.5),
                          // less the notch below (8, 11).
                          const float across = std::fabs(x - 8.0f);
                          const float fill = (y - 1.5f) / 13.0f * 5.5f;
                          const bool body = y >= 1.5f && y <= 14.5f && across <= fill;
                          const bool notch = y > 11.0f && across < (y - 11.0f) * 1.6f;
                          return {255, 255, 255, body && !notch ? 255 : 0};
                        }));
  // The frame: a light ring with a dark inner edge round the map's disc.
  out.push_back(Picture("THWRADAFRT0", 128, 128, 4,
                        [](float x, float y) -> std::array<int, 4>
                        {
                          const float dx = x - 64.0f, dy = y - 64.0f;
                          const float d = std::sqrt(dx * dx + dy * dy);
                          const float ring = Smooth(63.0f, d) * (1.0f - Smooth(58.0f, d));
                          const float inner = Smooth(58.0f, d) * (1.0f - Smooth(56.5f, d));
                          const int light = d > 60.5f ? 235 : 190;
                          return {inner > 0 ? 20 : light, inner > 0 ? 25 : light,
                                  inner > 0 ? 35 : 255,
                                  Clamp255(255.0f * std::fmax(ring, 0.8f * inner))};
                        }));
  return out;
}
} // namespace

r2build::Entry MapEntry(int track)
{
  const Geometry g = CourseGeometry(track);
  const char letter = LETTERS[track];
  const float ox = ORIGINS[track][0], oy = ORIGINS[track][1];
  // What the map keeps: the course and the origin, each with a margin.
  const float regions[2][4] = {{g.minX - MARGIN, g.minY - MARGIN, g.maxX + MARGIN, g.maxY + MARGIN},
                               {ox - MARGIN, oy - MARGIN, ox + MARGIN, oy + MARGIN}};
  float right = 1.0f, bottom = 1.0f;
  for (const auto& r : regions)
    right = std::fmax(right, r[2]), bottom = std::fmax(bottom, r[3]);
  const int tw = static_cast<int>(std::ceil(right / TILE)),
            th = static_cast<int>(std::ceil(bottom / TILE));
  const int n = tw * th;
  std::vector<int32_t> entries(static_cast<size_t>(n), -1);
  r2build::Bytes pixels;
  // Entries run row by row from the map's bottom tile row.
  for (int row = 0; row < th; ++row)
  {
    const int ty = th - 1 - row; // tile row counted from the top
    for (int tx = 0; tx < tw; ++tx)
    {
      const float x0 = static_cast<float>(tx * TILE), y0 = static_cast<float>(ty * TILE);
      bool keep = false;
      for (const auto& r : regions)
        keep = keep || Overlaps(x0, y0, x0 + TILE, y0 + TILE, r[0], r[1], r[2], r[3]);
      if (!keep)
        continue;
      entries[static_cast<size_t>(tx + row * tw)] = static_cast<int32_t>(pixels.size());
      for (int r = TILE - 1; r >= 0; --r) // the tile's bottom row first
        for (int c = 0; c < TILE; ++c)
          pixels.push_back(PixelAt(g, letter, tx * TILE + c, ty * TILE + r));
    }
  }
  r2build::Entry e;
  e.name = std::string("R") + letter + "WRADA_A90";
  Put32(e.data, static_cast<uint32_t>(n));
  Put32(e.data, static_cast<uint32_t>(tw));
  Put32(e.data, static_cast<uint32_t>(th));
  for (uint32_t c : Palette(letter))
    Put32(e.data, c);
  for (int32_t v : entries)
    Put32(e.data, static_cast<uint32_t>(v));
  e.data.insert(e.data.end(), pixels.begin(), pixels.end());
  return e;
}

std::vector<r2build::Entry> Entries()
{
  std::vector<r2build::Entry> out;
  for (int t = 0; t < TRACKS; ++t)
    out.push_back(MapEntry(t));
  // The mask: a disc of radius 61 with a soft edge, the value in the second byte.
  out.push_back(
      Picture("THWHUD_MP60", 128, 128, 2,
              [](float x, float y) -> std::array<int, 4>
              {
                const float dx = x - 64.0f, dy = y - 64.0f;
                return {255, 0, 0, Clamp255(255.0f * Smooth(61.0f, std::sqrt(dx * dx + dy * dy)))};
              }));
  for (r2build::Entry& e : Textures())
    out.push_back(std::move(e));
  out.push_back(Sprite("GHWRADAPLH0", "THWRADAPLT0", 5.0f));
  out.push_back(Sprite("GHWRADAFRH0", "THWRADAFRT0", 68.0f));
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>> Tps(std::string* error)
{
  return hudart::Tps(Textures(), error);
}
} // namespace zelvoradar
