// env_assets.cpp -- the environment behaviours' generated meshes. Every figure is fixed: two
// runs write the same bytes.
#include "tools/mkboatassets/env_assets.h"

#include <cmath>

#include "tools/mktps/picture_writer.h"

namespace boatassets
{
// Generates the environment's small meshes and textures from fixed figures, with no state kept
// between calls. Disc makes the flat shapes and Solid the closed ones; FlareSprite starts from a
// Disc and adds texture coordinates, while FishMesh and RockMesh only choose figures for Solid.
// FlareTexture draws the pixels both for the entries that EnvironmentEntries collects and for the
// picture FlareTps writes.
const char* const kSunMarkers[2] = {"GSUNMARKH00", "GSUNMARKH01"};

namespace
{
constexpr float kPi = 3.14159265f;

// A flat disc of n rim points in the x-y plane, two-sided and full bright.
r2build::Mesh Disc(float radius, int n, const float* color)
{
  r2build::Mesh m;
  m.positions.push_back({0.0f, 0.0f, 0.0f});
  for (int i = 0; i < n; ++i)
  {
    const float a = 2.0f * kPi * float(i) / float(n);
    m.positions.push_back({radius * std::cos(a), radius * std::sin(a), 0.0f});
  }
  m.pairs = {{0.0f, 0.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 0.0f, 1.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  r2build::MeshGroup g;
  // Four components are read here, while Solid reads three and sets the fourth itself, so a
  // three-float colour must not be passed to Disc.
  for (int c = 0; c < 4; ++c)
    g.color[c] = color[c];
  g.flags = 0x2 | 0x8;
  // A fan round position 0. The modulo closes it: with n = 8, the last triangle (i = 7) joins rim
  // positions 8 and 1.
  for (int i = 0; i < n; ++i)
    g.triangles.push_back({0, 0, 0, uint16_t(1 + i), 0, 0, uint16_t(1 + (i + 1) % n), 0, 0});
  r2build::MeshPart part;
  part.groups.push_back(g);
  // The disc has no depth, so bit 2 of c changes nothing and the eight corners are four points,
  // each given twice.
  for (int c = 0; c < 8; ++c)
    m.corners.push_back({(c & 1) ? radius : -radius, (c & 2) ? radius : -radius, 0.0f});
  part.corners = m.corners;
  m.sphere[3] = part.sphere[3] = radius;
  m.parts.push_back(part);
  return m;
}

// A closed solid over a ring of n points at each of the given (z, half width, half height)
// stations, with pointed ends.
r2build::Mesh Solid(const std::vector<std::array<float, 3>>& stations, int n, float tipBack,
                    float tipFront, const float* color, float jitter)
{
  r2build::Mesh m;
  m.positions.push_back({0.0f, 0.0f, tipBack});
  for (size_t s = 0; s < stations.size(); ++s)
    for (int i = 0; i < n; ++i)
    {
      const float a = 2.0f * kPi * float(i) / float(n);
      // A repeatable roughness in place of a random one: the factor runs from 1 to 1 + 0.8 x
      // jitter. With jitter 0.3, station 1 and point 2 give 13 % 5 = 3, so 1.18.
      const float k = 1.0f + jitter * float(((s * 7 + size_t(i) * 3) % 5)) / 5.0f;
      m.positions.push_back(
          {k * stations[s][1] * std::cos(a), k * stations[s][2] * std::sin(a), stations[s][0]});
    }
  m.positions.push_back({0.0f, 0.0f, tipFront});
  const auto last = uint16_t(m.positions.size() - 1);
  m.pairs = {{0.0f, 0.0f}};
  m.colorNormals = {0};
  m.normals = {{0.0f, 1.0f, 0.0f}};
  m.colorWeights = {{1, 1, 1, 1}};
  r2build::MeshGroup g;
  for (int c = 0; c < 3; ++c)
    g.color[c] = color[c];
  g.color[3] = 1.0f;
  g.flags = 0x2;
  // Position index of point i on ring s. The 1 skips the back tip, and the modulo lets callers
  // pass i + 1 at the seam.
  auto at = [n](size_t s, int i) { return uint16_t(1 + s * size_t(n) + size_t((i + n) % n)); };
  for (int i = 0; i < n; ++i)
  {
    // The ring points are taken in the opposite order to the front cap's, so that both caps face
    // outward.
    g.triangles.push_back({0, 0, 0, at(0, i + 1), 0, 0, at(0, i), 0, 0});
    for (size_t s = 0; s + 1 < stations.size(); ++s)
    {
      g.triangles.push_back({at(s, i), 0, 0, at(s, i + 1), 0, 0, at(s + 1, i + 1), 0, 0});
      g.triangles.push_back({at(s, i), 0, 0, at(s + 1, i + 1), 0, 0, at(s + 1, i), 0, 0});
    }
    const size_t e = stations.size() - 1;
    g.triangles.push_back({at(e, i), 0, 0, at(e, i + 1), 0, 0, last, 0, 0});
  }
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const auto& p : m.positions)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::fmin(lo[k], p[k]), hi[k] = std::fmax(hi[k], p[k]);
  r2build::MeshPart part;
  part.groups.push_back(g);
  for (int c = 0; c < 8; ++c)
    m.corners.push_back(
        {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]});
  part.corners = m.corners;
  float r = 0.0f;
  for (int k = 0; k < 3; ++k)
  {
    const float c = 0.5f * (lo[k] + hi[k]);
    m.sphere[k] = part.sphere[k] = c;
    // Adds up the squared half extents, so the root is half the box's diagonal and the sphere
    // encloses every position.
    r += 0.25f * (hi[k] - lo[k]) * (hi[k] - lo[k]);
  }
  m.sphere[3] = part.sphere[3] = std::sqrt(r);
  m.parts.push_back(part);
  return m;
}
} // namespace

// Both tables are indexed by the same kind, 0 to 3, as are those in FlareSprite; kind is not
// range-checked.
const char* const kFlareSprites[4] = {"G_FLENFCAHA", "G_FLENFCAHB", "G_FLENFCAHC", "G_FLENFCAHD"};
const char* const kFlareTextures[4] = {"T_FLENFCAHA", "T_FLENFCAHB", "T_FLENFCAHC", "T_FLENFCAHD"};

r2build::Mesh FlareSprite(int kind)
{
  // Blue, green, red, alpha; the flare sets each sprite's own colour on top.
  static const float kColors[4][4] = {{1.0f, 0.8f, 0.7f, 0.6f},
                                      {1.0f, 1.0f, 1.0f, 0.5f},
                                      {0.9f, 0.95f, 1.0f, 0.2f},
                                      {0.8f, 1.0f, 1.0f, 1.0f}};
  static const float kRadius[4] = {18.0f, 24.0f, 60.0f, 40.0f};
  static const int kRim[4] = {16, 12, 20, 8};
  r2build::Mesh m = Disc(kRadius[kind], kRim[kind], kColors[kind]);
  // The texture spread over the disc: its centre at the disc's, its rim on the texture's edge.
  m.pairs = {{0.5f, 0.5f}};
  for (int i = 0; i < kRim[kind]; ++i)
  {
    const float a = 2.0f * kPi * float(i) / float(kRim[kind]);
    m.pairs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  r2build::MeshGroup& g = m.parts[0].groups[0];
  g.texture = kFlareTextures[kind];
  // Pairs were added in the order of Disc's positions, centre first, so each corner's position
  // index also serves as its pair index. For kind 3, rim position 3 is at (0, 40) and takes pair
  // (0.5, 1).
  for (auto& t : g.triangles)
  {
    t[2] = t[0];
    t[5] = t[3];
    t[8] = t[6];
  }
  return m;
}

r2build::Texture FlareTexture(int kind)
{
  // White light whose alpha draws the shape: A a ring, B a soft disc, C a faint wide halo, D a
  // bright core with four rays. Integer arithmetic only.
  constexpr int N = 32, R2 = 31 * 31;
  r2build::Texture t;
  t.width = t.height = N;
  t.bytesPerPixel = 4;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
    {
      // Doubled coordinates put the centre between the middle pixels: dx and dy are odd, from -31
      // to 31. An edge pixel has d2 of at least 962, so the whole border stays transparent.
      const int dx = 2 * x - 31, dy = 2 * y - 31, d2 = dx * dx + dy * dy;
      int a = 0;
      if (d2 < R2)
        switch (kind)
        {
        case 0:
        {
          // The ring peaks at d2 = 540. At the centre d2 is 2, giving 255 - 482 = -227, which the
          // clamp below turns into an empty middle.
          const int off = d2 - R2 * 9 / 16; // the ring at three quarters of the radius
          a = 255 - off * off / 600;
          break;
        }
        case 1:
          a = 255 * (R2 - d2) / R2;
          break;
        case 2:
          // Multiplying by the falloff twice makes the halo fade faster than the soft disc; its
          // centre reaches 158.
          a = 160 * (R2 - d2) / R2 * (R2 - d2) / R2;
          break;
        default:
        {
          const int core = 255 * (R2 - 4 * d2) / R2;
          const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
          // The smaller offset costs far more than the larger, which keeps the rays thin along the
          // axes: (29, 1) still gives 6, while (29, 3) is negative.
          const int ray = 220 - 40 * (ax < ay ? ax : ay) - 6 * (ax < ay ? ay : ax);
          a = core > ray ? core : ray;
        }
        }
      a = a < 0 ? 0 : (a > 255 ? 255 : a);
      t.pixels.insert(t.pixels.end(), {255, 255, 255, static_cast<uint8_t>(a)});
    }
  return t;
}

bool FlareTps(int kind, std::vector<uint8_t>* out)
{
  const r2build::Texture t = FlareTexture(kind);
  pictools::Picture pic;
  pic.width = t.width;
  pic.height = t.height;
  // Repacks blue, green, red, alpha bytes into one word with alpha on top: white at alpha 158
  // becomes 0x9EFFFFFF. Widening to uint32_t first keeps the shift by 24 out of a signed int's
  // sign bit.
  for (size_t i = 0; i + 3 < t.pixels.size(); i += 4)
    pic.pixels.push_back(uint32_t{t.pixels[i + 3]} << 24 | uint32_t{t.pixels[i + 2]} << 16 |
                         uint32_t{t.pixels[i + 1]} << 8 | t.pixels[i]);
  std::string error;
  // Only success or failure reaches the caller; the error text is dropped.
  return pictools::MakeTps(pic, false, false, true, out, &error);
}

r2build::Mesh FishMesh(float length, const float* color)
{
  // All figures scale with half the length: length 2 gives tips at z -1 and 1, and a body taller
  // than wide, thickest ahead of the middle.
  const float h = 0.5f * length;
  return Solid({{-0.3f * h, 0.12f * h, 0.25f * h}, {0.3f * h, 0.16f * h, 0.3f * h}}, 6, -h, h,
               color, 0.0f);
}

r2build::Mesh RockMesh()
{
  static const float kGrey[3] = {0.2f, 0.3f, 0.45f};
  return Solid({{-0.6f, 0.8f, 0.7f}, {0.0f, 1.0f, 0.9f}, {0.6f, 0.75f, 0.8f}}, 7, -1.0f, 1.0f,
               kGrey, 0.3f);
}

std::vector<r2build::Entry> EnvironmentEntries()
{
  std::vector<r2build::Entry> out;
  static const float kSun[4] = {0.6f, 1.0f, 1.0f, 1.0f};
  for (const char* name : kSunMarkers)
    out.push_back(r2build::MeshEntry(name, Disc(6.0f, 8, kSun)));
  for (int k = 0; k < 4; ++k)
  {
    out.push_back(r2build::MeshEntry(kFlareSprites[k], FlareSprite(k)));
    r2build::Entry texture;
    // The same table names the texture inside the sprite's mesh group, so the two must stay in
    // step.
    texture.name = kFlareTextures[k];
    texture.data = r2build::TextureData(FlareTexture(k));
    out.push_back(texture);
  }
  static const float kGlow[4] = {0.5f, 0.85f, 1.0f, 0.8f};
  out.push_back(r2build::MeshEntry("GGFGLOWCAH0", Disc(3.0f, 10, kGlow)));
  // Components run blue, green, red, so the gold's 0.95 is its red.
  static const float kSilver[3] = {0.75f, 0.7f, 0.6f}, kGold[3] = {0.1f, 0.55f, 0.95f};
  out.push_back(r2build::MeshEntry("GJXFISH_AH0", FishMesh(2.0f, kSilver)));
  out.push_back(r2build::MeshEntry("GPXFISH_AH0", FishMesh(2.6f, kGold)));
  out.push_back(r2build::MeshEntry("GJXROCK_1H0", RockMesh()));
  return out;
}
} // namespace boatassets
