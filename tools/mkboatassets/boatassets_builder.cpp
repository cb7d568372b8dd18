// boatassets_builder.cpp -- the craft's generated hull and water-collision meshes.
#include "tools/mkboatassets/boatassets_builder.h"

#include "tools/mkboatassets/ambient_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <set>

#include "boat/sim/physdata.h"
#include "tools/mkboatassets/spray_builder.h"
#include "tools/mkphysdata/physdata_builder.h"

namespace boatassets
{
namespace
{
// The physics table's craft: asset letters, drone hull letters, then length, beam and colour.
struct Row
{
  const char* prefix; // letters 1-7 of the asset names ("BBCUTT")
  const char* drone;  // letters 1-7 of the drone hull ("BBDCUT"), empty: no hull mesh
  float length, beam, keelY;
  float color[3];
};

const Row kRows[] = {
    {"BBCUTT", "BBDCUT", 19.0f, 7.0f, -1.35f, {0.15f, 0.2f, 0.75f}},
    {"BBRAZR", "BBDRAZ", 18.5f, 6.5f, -1.3f, {0.2f, 0.7f, 0.8f}},
    {"BBBANS", "BBDBAN", 18.0f, 6.5f, -1.3f, {0.7f, 0.25f, 0.2f}},
    {"BBRADH", "BBDRAD", 20.0f, 7.5f, -1.4f, {0.2f, 0.75f, 0.3f}},
    {"BBTIDA", "BBDTID", 16.5f, 6.0f, -1.2f, {0.8f, 0.6f, 0.2f}},
    {"BBMISS", "BBDMIS", 17.5f, 6.5f, -1.3f, {0.7f, 0.3f, 0.75f}},
    {"BBDAMN", "BBDDAM", 18.0f, 6.5f, -1.3f, {0.3f, 0.3f, 0.3f}},
    {"BBTHRE", "BBDTHR", 18.0f, 6.5f, -1.3f, {0.6f, 0.6f, 0.6f}},
    {"BBCRVL", "BBDCRV", 18.0f, 6.5f, -1.3f, {0.2f, 0.45f, 0.8f}},
    {"BBSEAD", "BBDSEA", 18.0f, 6.5f, -1.3f, {0.45f, 0.35f, 0.2f}},
    {"BBCOPB", "BBDCOP", 18.0f, 6.5f, -1.3f, {0.75f, 0.75f, 0.75f}},
    {"BBHOVR", "BBDHOV", 18.0f, 7.0f, -1.0f, {0.3f, 0.8f, 0.8f}},
    {"BBTINY", "BBDTIN", 18.0f, 6.5f, -1.3f, {0.85f, 0.85f, 0.85f}},
    {"VXCOPB", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"PXCOPB", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"GXCOPB", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"AXCHAS", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"JXJUCR", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"CXCOPB", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"RXCOPB", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
    {"YXRESC", "", 18.0f, 6.5f, -1.3f, {0.2f, 0.2f, 0.2f}},
};

// Each racing boat has fittings of its own on the deck, so that no two look alike from the
// chase camera or the select screen's turntable.
struct Fit
{
  uint32_t bits;
  float deck[3], trim[3];
};

const Fit kFits[] = {
    {FIT_COCKPIT | FIT_FINS, {0.9f, 0.9f, 0.9f}, {0.1f, 0.1f, 0.3f}},
    {FIT_COCKPIT | FIT_WING, {0.15f, 0.15f, 0.15f}, {0.9f, 0.9f, 0.9f}},
    {FIT_CABIN | FIT_FIN, {0.55f, 0.75f, 0.85f}, {0.2f, 0.15f, 0.5f}},
    {FIT_WHEELHOUSE | FIT_FUNNELS, {0.35f, 0.55f, 0.6f}, {0.85f, 0.85f, 0.8f}},
    {FIT_CABIN | FIT_COCKPIT, {0.6f, 0.85f, 0.9f}, {0.3f, 0.3f, 0.6f}},
    {FIT_COCKPIT | FIT_FINS | FIT_WING, {0.2f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.9f}},
    {FIT_WHEELHOUSE | FIT_FUNNEL, {0.1f, 0.1f, 0.6f}, {0.1f, 0.6f, 0.9f}},
    {FIT_CABIN | FIT_WING, {0.2f, 0.2f, 0.8f}, {0.95f, 0.95f, 0.95f}},
    {FIT_WHEELHOUSE | FIT_COCKPIT | FIT_BULWARK, {0.85f, 0.85f, 0.8f}, {0.6f, 0.25f, 0.1f}},
    {FIT_CABIN | FIT_FUNNEL | FIT_FINS, {0.3f, 0.6f, 0.7f}, {0.15f, 0.25f, 0.15f}},
    {FIT_WHEELHOUSE | FIT_LIGHTBAR, {0.9f, 0.9f, 0.9f}, {0.6f, 0.15f, 0.1f}},
    {FIT_SKIRT | FIT_CABIN | FIT_FINS, {0.7f, 0.7f, 0.75f}, {0.12f, 0.12f, 0.12f}},
    {FIT_COCKPIT | FIT_BULWARK | FIT_FIN, {0.25f, 0.35f, 0.9f}, {0.7f, 0.2f, 0.2f}},
};

std::vector<HullShape> MakeShapes()
{
  std::vector<HullShape> out;
  for (const Row& r : kRows)
  {
    HullShape s;
    const std::string p = r.prefix;
    s.waterCollisionMesh = "G" + p + "WCH0";
    if (r.drone[0])
    {
      s.hullMesh = "G" + p + "HUP0";
      s.droneHullMesh = "G" + std::string(r.drone) + "HUH0";
    }
    s.length = r.length;
    s.beam = r.beam;
    s.keelY = r.keelY;
    std::memcpy(s.color, r.color, sizeof(s.color));
    const size_t i = out.size();
    if (s.hullMesh.size() && i < std::size(kFits))
    {
      s.fittings = kFits[i].bits;
      std::memcpy(s.deckColor, kFits[i].deck, sizeof(s.deckColor));
      std::memcpy(s.trimColor, kFits[i].trim, sizeof(s.trimColor));
    }
    out.push_back(s);
  }
  return out;
}

// Station i's z, half beam and keel height: full beam over the after two thirds, narrowing to a
// quarter at the bow, and a keel that rises towards the bow (the bow rides up).
struct Station
{
  float z, halfBeam, keelY, chineY;
};

Station StationAt(const HullShape& s, int i)
{
  const float u = static_cast<float>(i) / static_cast<float>(STATIONS - 1); // 0 stern, 1 bow
  Station st;
  st.z = -0.45f * s.length + u * 0.9f * s.length;
  const float taper = u <= 0.6f ? 1.0f : 1.0f - 0.75f * (u - 0.6f) / 0.4f;
  st.halfBeam = 0.5f * s.beam * taper;
  st.keelY = s.keelY + (u <= 0.6f ? 0.0f : (s.chineY - s.keelY) * 0.6f * (u - 0.6f) / 0.4f);
  st.chineY = s.chineY + (u <= 0.6f ? 0.0f : 0.3f * (u - 0.6f) / 0.4f);
  return st;
}
} // namespace

const std::vector<HullShape>& Shapes()
{
  static const std::vector<HullShape> shapes = MakeShapes();
  return shapes;
}

std::vector<std::array<float, 3>> TestPoints(const HullShape& shape)
{
  std::vector<std::array<float, 3>> pts;
  for (int i = 0; i < STATIONS; ++i)
  {
    const Station st = StationAt(shape, i);
    for (int j = 0; j < ACROSS; ++j)
    {
      const float a = -1.0f + 2.0f * static_cast<float>(j) / (ACROSS - 1); // -1 .. 1 across
      const float y = st.keelY + (st.chineY - st.keelY) * std::fabs(a);
      pts.push_back({a * st.halfBeam, y, st.z});
    }
  }
  return pts;
}

namespace
{
using Corner = std::array<float, 3>;

// A six-sided block: its bottom face's four corners (stern left, stern right, bow right, bow
// left), then its top face's in the same order.
using Block = std::array<Corner, 8>;

// A block over the deck: the bottom x0..x1, z0..z1 at y0, the top tx0..tx1, tz0..tz1 at y1.
Block Upright(float x0, float x1, float z0, float z1, float y0, float y1, float tx0, float tx1,
              float tz0, float tz1)
{
  return {Corner{x0, y0, z0},   Corner{x1, y0, z0},   Corner{x1, y0, z1},   Corner{x0, y0, z1},
          Corner{tx0, y1, tz0}, Corner{tx1, y1, tz0}, Corner{tx1, y1, tz1}, Corner{tx0, y1, tz1}};
}

// The blocks of the fittings a hull carries, in feet about its centre of mass.
std::vector<Block> FittingBlocks(const HullShape& s)
{
  std::vector<Block> out;
  const float hb = 0.5f * s.beam, L = s.length, D = s.deckY;
  auto centred =
      [&](float half, float z0, float z1, float y0, float y1, float topHalf, float tz0, float tz1)
  { out.push_back(Upright(-half, half, z0, z1, y0, y1, -topHalf, topHalf, tz0, tz1)); };
  if (s.fittings & FIT_COCKPIT) // raked back: the top edge behind the bottom one
    centred(0.75f * hb, 0.0f, 0.03f * L, D, D + 1.1f, 0.65f * hb, -0.05f * L, -0.03f * L);
  if (s.fittings & FIT_CABIN)
    centred(0.6f * hb, -0.22f * L, 0.08f * L, D, D + 1.5f, 0.5f * hb, -0.2f * L, 0.02f * L);
  if (s.fittings & FIT_WHEELHOUSE)
  {
    centred(0.55f * hb, -0.12f * L, 0.06f * L, D, D + 2.8f, 0.5f * hb, -0.11f * L, 0.04f * L);
    centred(0.65f * hb, -0.15f * L, 0.09f * L, D + 2.8f, D + 3.1f, 0.65f * hb, -0.15f * L,
            0.09f * L);
    if (s.fittings & FIT_LIGHTBAR)
      centred(0.4f * hb, -0.04f * L, -0.01f * L, D + 3.1f, D + 3.4f, 0.4f * hb, -0.04f * L,
              -0.01f * L);
  }
  if (s.fittings & FIT_FUNNEL)
    centred(0.16f * hb, -0.3f * L, -0.22f * L, D, D + 3.4f, 0.13f * hb, -0.29f * L, -0.23f * L);
  if (s.fittings & FIT_FUNNELS)
    for (float x : {-0.3f * hb, 0.3f * hb})
      out.push_back(Upright(x - 0.13f * hb, x + 0.13f * hb, -0.3f * L, -0.23f * L, D, D + 3.0f,
                            x - 0.11f * hb, x + 0.11f * hb, -0.29f * L, -0.24f * L));
  if (s.fittings & FIT_FINS) // swept back
    for (float x : {-0.8f * hb, 0.8f * hb})
      out.push_back(Upright(x - 0.06f, x + 0.06f, -0.42f * L, -0.28f * L, D, D + 2.0f, x - 0.06f,
                            x + 0.06f, -0.42f * L, -0.38f * L));
  if (s.fittings & FIT_FIN)
    centred(0.06f, -0.4f * L, -0.25f * L, D, D + 2.4f, 0.06f, -0.4f * L, -0.36f * L);
  if (s.fittings & FIT_WING)
  {
    centred(0.85f * hb, -0.44f * L, -0.37f * L, D + 1.5f, D + 1.7f, 0.85f * hb, -0.44f * L,
            -0.37f * L);
    for (float x : {-0.5f * hb, 0.5f * hb})
      out.push_back(Upright(x - 0.06f, x + 0.06f, -0.42f * L, -0.39f * L, D, D + 1.5f, x - 0.06f,
                            x + 0.06f, -0.42f * L, -0.39f * L));
  }
  if (s.fittings & FIT_BULWARK) // along the deck edges where the bow narrows
    for (int i = 4; i + 1 < STATIONS; ++i)
    {
      const Station a = StationAt(s, i), b = StationAt(s, i + 1);
      for (float side : {-1.0f, 1.0f})
      {
        const float ai = side * (a.halfBeam - 0.2f), ao = side * (a.halfBeam - 0.05f);
        const float bi = side * (b.halfBeam - 0.2f), bo = side * (b.halfBeam - 0.05f);
        out.push_back({Corner{ai, D, a.z}, Corner{ao, D, a.z}, Corner{bo, D, b.z},
                       Corner{bi, D, b.z}, Corner{ai, D + 0.6f, a.z}, Corner{ao, D + 0.6f, a.z},
                       Corner{bo, D + 0.6f, b.z}, Corner{bi, D + 0.6f, b.z}});
      }
    }
  return out;
}
} // namespace

r2build::Mesh HullMesh(const HullShape& shape, bool drone)
{
  r2build::Mesh m;
  // Per station: deck left, chine left, keel, chine right, deck right; then the bow point.
  for (int i = 0; i < STATIONS; ++i)
  {
    const Station st = StationAt(shape, i);
    m.positions.push_back({-st.halfBeam, shape.deckY, st.z});
    m.positions.push_back({-st.halfBeam, st.chineY, st.z});
    m.positions.push_back({0.0f, st.keelY, st.z});
    m.positions.push_back({st.halfBeam, st.chineY, st.z});
    m.positions.push_back({st.halfBeam, shape.deckY, st.z});
  }
  const auto bow = static_cast<uint16_t>(m.positions.size());
  m.positions.push_back({0.0f, shape.deckY, 0.5f * shape.length});
  const size_t hullVertices = m.positions.size();
  m.pairs = {{0.0f, 0.0f}}; // corners name pair 0
  // The bare hull is one group; a fitted one has its deck and fittings in groups of their own.
  const bool fitted = shape.fittings != 0;
  auto group = [](const float* color)
  {
    r2build::MeshGroup g;
    std::memcpy(g.color, color, 3 * sizeof(float));
    g.color[3] = 1.0f;
    g.flags = 0x2; // two-sided: the winding need not face out
    return g;
  };
  r2build::MeshGroup hull = group(shape.color), deck = group(shape.deckColor),
                     trim = group(shape.trimColor);
  r2build::MeshGroup& deckGroup = fitted ? deck : hull;
  r2build::MeshGroup& bottomGroup = shape.fittings & FIT_SKIRT ? trim : hull;
  // Each face has its own colour record and normal, so that the lights shade the hull's sides,
  // bottom and deck apart; one normal for every corner lit the whole hull one flat colour. The
  // normal faces out: along the gradient of the ellipsoid `reach` round `centre` at the face's
  // centre (the hull's own, or a fitting block's).
  const float hullCentre[3] = {0.0f, 0.5f * (shape.keelY + shape.deckY), 0.0f};
  const float hullReach[3] = {0.5f * shape.beam, 0.5f * (shape.deckY - shape.keelY),
                              0.5f * shape.length};
  auto face = [&](r2build::MeshGroup& g, uint16_t a, uint16_t b, uint16_t c, const float* centre,
                  const float* reach)
  {
    const auto& pa = m.positions[a];
    const auto& pb = m.positions[b];
    const auto& pc = m.positions[c];
    const float u[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const float v[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len <= 0.0f)
      return; // a face of no area shows nothing
    float out = 0.0f;
    for (int k = 0; k < 3; ++k)
      out += n[k] * ((pa[k] + pb[k] + pc[k]) / 3.0f - centre[k]) / (reach[k] * reach[k]);
    const float s = out < 0.0f ? -1.0f / len : 1.0f / len;
    m.normals.push_back({n[0] * s, n[1] * s, n[2] * s});
    const auto record = static_cast<uint16_t>(m.colorNormals.size());
    m.colorNormals.push_back(static_cast<uint16_t>(m.normals.size() - 1));
    m.colorWeights.push_back({1, 1, 1, 1});
    g.triangles.push_back({a, record, 0, b, record, 0, c, record, 0});
  };
  auto tri = [&](r2build::MeshGroup& g, uint16_t a, uint16_t b, uint16_t c)
  { face(g, a, b, c, hullCentre, hullReach); };
  for (int i = 0; i + 1 < STATIONS; ++i)
    for (int k = 0; k < 4; ++k)
    {
      const auto a = static_cast<uint16_t>(5 * i + k), b = static_cast<uint16_t>(a + 1);
      r2build::MeshGroup& g = k == 1 || k == 2 ? bottomGroup : hull;
      tri(g, a, b, static_cast<uint16_t>(a + 5));
      tri(g, b, static_cast<uint16_t>(b + 5), static_cast<uint16_t>(a + 5));
    }
  // Transom, bow and deck.
  for (int k = 0; k < 4; ++k)
    tri(bottomGroup, 0, static_cast<uint16_t>(k), static_cast<uint16_t>(k + 1));
  const int last = 5 * (STATIONS - 1);
  for (int k = 0; k < 4; ++k)
    tri(hull, static_cast<uint16_t>(last + k), static_cast<uint16_t>(last + k + 1), bow);
  for (int i = 0; i + 1 < STATIONS && !drone; ++i)
  {
    const auto l = static_cast<uint16_t>(5 * i), r = static_cast<uint16_t>(5 * i + 4);
    tri(deckGroup, l, r, static_cast<uint16_t>(l + 5));
    tri(deckGroup, r, static_cast<uint16_t>(r + 5), static_cast<uint16_t>(l + 5));
  }
  if (!drone)
    tri(deckGroup, static_cast<uint16_t>(last), static_cast<uint16_t>(last + 4), bow);
  // The fittings: five faces a block (it stands on the deck, or on the wheelhouse under the
  // lamps), two triangles a face.
  for (const Block& blk : FittingBlocks(shape))
  {
    const auto first = static_cast<uint16_t>(m.positions.size());
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Corner& c : blk)
    {
      m.positions.push_back(c);
      for (int k = 0; k < 3; ++k)
      {
        lo[k] = std::min(lo[k], c[k]);
        hi[k] = std::max(hi[k], c[k]);
      }
    }
    const float centre[3] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]),
                             0.5f * (lo[2] + hi[2])};
    const float reach[3] = {0.5f * (hi[0] - lo[0]), 0.5f * (hi[1] - lo[1]), 0.5f * (hi[2] - lo[2])};
    static const uint8_t kQuads[5][4] = {
        {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& q : kQuads)
    {
      const auto v = [&](int k) { return static_cast<uint16_t>(first + q[k]); };
      face(trim, v(0), v(1), v(2), centre, reach);
      face(trim, v(0), v(2), v(3), centre, reach);
    }
  }
  r2build::MeshPart part;
  part.groups.push_back(hull);
  if (fitted)
  {
    part.groups.push_back(deck);
    part.groups.push_back(trim);
  }
  // Box corners and sphere from the hull's own vertices: the fittings lie inside the sphere,
  // and the physics reads these bounds as the bare hull's.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  float r2 = 0.0f;
  for (size_t i = 0; i < hullVertices; ++i)
  {
    const auto& p = m.positions[i];
    for (int k = 0; k < 3; ++k)
    {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
    r2 = std::max(r2, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  }
  const float radius = std::sqrt(r2);
  for (int c = 0; c < 8; ++c)
    m.corners.push_back(
        {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]});
  part.corners = m.corners;
  m.sphere[3] = part.sphere[3] = radius;
  m.parts.push_back(part);
  // Collision spheres {radius, x, y, z}: three along the keel line, as wide as the hull.
  const float r = 0.5f * shape.beam;
  for (float z : {-shape.length / 3.0f, 0.0f, shape.length / 3.0f})
    m.points.push_back({r, 0.0f, 0.0f, z});
  return m;
}

r2build::Entry WaterCollisionEntry(const HullShape& shape)
{
  r2build::Mesh mesh;
  mesh.positions = TestPoints(shape);
  r2build::Entry e = r2build::MeshEntry(shape.waterCollisionMesh, mesh);
  const auto n = static_cast<uint32_t>(mesh.positions.size());
  std::memcpy(&e.data[8], &n, 4);
  return e;
}

// A hull's water shadow: its outline, blurred and cast a little to the right and astern as by a
// high sun, so that it shows beside the hull. The physics table's row places the texture under
// the boat (texels per foot, and the texel under its centre); the texture is as wide as the row's
// centre texel needs (64, 128 or 256 units of 256 along its length), 16 units a pixel and at
// least 8 pixels a side (soft as it is, the shadow needs no more, and every boat of a race holds
// its texture).
r2build::Entry ShadowEntry(const std::string& name, const HullShape& hull)
{
  const PhysDataDefaults* row = nullptr;
  for (const PhysDataDefaults& d : physdata_Defaults)
    if (name == d.shadowTexture)
    {
      row = &d;
      break;
    }
  const float units = !row || row->shadowOffsetX > 96.0f ? 256.0f
                      : row->shadowOffsetX > 48.0f       ? 128.0f
                                                         : 64.0f;
  const float scaleX = row ? row->shadowScaleX : 7.0f, scaleZ = row ? row->shadowScaleZ : 7.0f;
  const float offsetX = row ? row->shadowOffsetX : units / 2,
              offsetZ = row ? row->shadowOffsetZ : 128;
  constexpr float SUN_RIGHT = 2.0f, SUN_ASTERN = 2.5f, SOFT = 1.5f;
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = std::max(8u, static_cast<uint32_t>(units / 16));
  t.height = 16;
  const float across = units / static_cast<float>(t.width); // units a pixel across
  for (uint32_t y = 0; y < t.height; ++y)
    for (uint32_t x = 0; x < t.width; ++x)
    {
      // The pixel's centre in feet from the cast outline's centre (x across, z forward).
      const float fx = ((across * (x + 0.5f)) - offsetX) / scaleX - SUN_RIGHT;
      const float fz = ((16.0f * y + 8.0f) - offsetZ) / scaleZ + SUN_ASTERN;
      // The outline narrows to the bow: half the beam at mid-length, none at the stem.
      const float half = hull.length / 2;
      const float along = std::clamp(fz / half, -1.0f, 1.0f);
      const float width = hull.beam / 2 * (along > 0.0f ? std::sqrt(1.0f - along * along) : 1.0f);
      const float outside = std::max(std::fabs(fx) - width, std::fabs(fz) - half);
      const float a = std::clamp(0.5f - outside / (2.0f * SOFT), 0.0f, 1.0f);
      t.pixels.insert(t.pixels.end(), {0, 0, 0, static_cast<uint8_t>(200.0f * a)});
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

std::string PhysicsText()
{
  // The lift multiplier keeps the propeller from standing a boat on its tail over a crest. The
  // defaults hold a generated hull on the plane too little sideways: boats slid through bends
  // pointing well inside their travel and left the water on the outside. A lateral plane drag
  // holds them (it turns nothing into forward drive, unlike a stronger keel).
  std::string text;
  for (int d = 0; d < PHYSICS_DIFFICULTIES; ++d)
  {
    text += "DIFFICULTY " + std::to_string(d) + "\n";
    for (int i = 0; i < PHYSDATA_RECORDS; ++i)
      text += std::string("SELECT_BOAT \"") + physdata_Defaults[i].name +
              "\"\nAPPLY_POINT_LIFT_MULTIPLIER 1\nDRAG_ONPLANE_LATERAL 15000\nMIST_OFFSET_Y 1\n";
  }
  return text;
}

std::vector<r2build::Entry> Entries()
{
  std::vector<r2build::Entry> out;
  std::vector<physbuild::File> files;
  std::string error;
  if (!physbuild::ParseText(PhysicsText(), &files, &error))
    std::abort(); // the text is the builder's own
  out = physbuild::Entries(files);
  for (const HullShape& s : Shapes())
  {
    if (!s.hullMesh.empty())
    {
      out.push_back(r2build::MeshEntry(s.hullMesh, HullMesh(s, false)));
      out.push_back(r2build::MeshEntry(s.droneHullMesh, HullMesh(s, true)));
      // The shadow texture of the physics table's row ("TBB" + asset letters + "SH00").
      out.push_back(ShadowEntry("T" + s.hullMesh.substr(1, 6) + "SH00", s));
    }
    out.push_back(WaterCollisionEntry(s));
  }
  const std::vector<r2build::Entry> types = BoatTypeEntries();
  out.insert(out.end(), types.begin(), types.end());
  const std::vector<r2build::Entry> race = RaceEffectEntries();
  out.insert(out.end(), race.begin(), race.end());
  const std::vector<r2build::Entry> spray = SprayEntries();
  out.insert(out.end(), spray.begin(), spray.end());
  const std::vector<r2build::Entry> machinery = MachineryEntries();
  out.insert(out.end(), machinery.begin(), machinery.end());
  const std::vector<r2build::Entry> pilot = PilotFireBoatEntries();
  out.insert(out.end(), pilot.begin(), pilot.end());
  const std::vector<r2build::Entry> ambient = AmbientEntries();
  out.insert(out.end(), ambient.begin(), ambient.end());
  // Boats share some effects: each name once.
  std::vector<r2build::Entry> unique;
  std::set<std::string> names;
  for (r2build::Entry& e : out)
    if (names.insert(e.name).second)
      unique.push_back(std::move(e));
  return unique;
}

std::vector<r2build::Entry> RaceEffectEntries()
{
  // An upright two-sided plate of half sizes w, h in the x-y plane, its texture spread over it:
  // the plates are drawn as screen sprites too, and the sprite writer always samples the bound
  // texture, so a plate without one of its own would show whatever was bound last.
  auto plate = [](float w, float h, float b, float g, float r, const std::string& texture)
  {
    r2build::Mesh m;
    m.positions = {{-w, -h, 0.0f}, {w, -h, 0.0f}, {w, h, 0.0f}, {-w, h, 0.0f}};
    m.pairs = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    m.colorNormals = {0};
    m.normals = {{0.0f, 0.0f, 1.0f}};
    m.colorWeights = {{1, 1, 1, 1}};
    r2build::MeshGroup grp;
    grp.texture = texture;
    grp.color[0] = b;
    grp.color[1] = g;
    grp.color[2] = r;
    grp.color[3] = 1.0f;
    grp.flags = 0x2 | 0x8; // two-sided, full bright
    grp.triangles.push_back({0, 0, 0, 1, 0, 1, 2, 0, 2});
    grp.triangles.push_back({0, 0, 0, 2, 0, 2, 3, 0, 3});
    r2build::MeshPart part;
    part.groups.push_back(grp);
    for (int c = 0; c < 8; ++c)
      m.corners.push_back({(c & 1) ? w : -w, (c & 2) ? h : -h, 0.0f});
    part.corners = m.corners;
    m.sphere[3] = part.sphere[3] = std::sqrt(w * w + h * h);
    m.parts.push_back(part);
    return m;
  };
  // A marker's picture: a disc of its colour inside a white ring, a player's number in white on
  // it (digit 0: none), clear around the disc. 16 x 16, blue, green, red, alpha. Round, since
  // the edge markers sit part-way past the screen's edges and a cut disc still reads as a badge.
  auto markerTexture = [](const std::string& name, float b, float g, float r, int digit)
  {
    // 3 x 5 digits, a row of three bits a line, top line first.
    static const uint8_t kDigits[5][5] = {
        {0, 0, 0, 0, 0}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1}};
    r2build::Texture t;
    t.bytesPerPixel = 4;
    t.width = t.height = 16;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
      {
        // Squared distance from the centre (7.5, 7.5), in quarter texels squared.
        const int dx = 2 * x - 15, dy = 2 * y - 15, d2 = dx * dx + dy * dy;
        const bool inside = d2 <= 15 * 15;
        const bool rim = d2 > 11 * 11;
        // The digit's cells are 2 x 2 texels, the glyph 6 x 10 in the middle.
        const int gx = (x - 5) / 2, gy = (y - 3) / 2;
        const bool ink = digit > 0 && x >= 5 && x < 11 && y >= 3 && y < 13 &&
                         ((kDigits[digit][gy] >> (2 - gx)) & 1) != 0;
        const auto byte = [&](float c)
        { return static_cast<uint8_t>(rim || ink ? 255 : static_cast<int>(255.0f * c)); };
        t.pixels.insert(t.pixels.end(), {byte(b), byte(g), byte(r), uint8_t(inside ? 255 : 0)});
      }
    r2build::Entry e;
    e.name = name;
    e.data = r2build::TextureData(t);
    return e;
  };
  std::vector<r2build::Entry> out;
  // Player 1 red, 2 blue, 3 green, 4 yellow; computer racers grey; the radar's craft orange.
  const float colors[6][3] = {{0.2f, 0.2f, 1.0f}, {1.0f, 0.3f, 0.2f}, {0.2f, 1.0f, 0.2f},
                              {0.1f, 0.9f, 1.0f}, {0.7f, 0.7f, 0.7f}, {0.1f, 0.5f, 1.0f}};
  const char* const markers[6] = {"GHWPLAYIDH1", "GHWPLAYIDH2", "GHWPLAYIDH3",
                                  "GHWPLAYIDH4", "GHWCPU_IDH1", "GHWCHASIDH0"};
  const char* const pictures[6] = {"THWPLAYIDH1", "THWPLAYIDH2", "THWPLAYIDH3",
                                   "THWPLAYIDH4", "THWCPU_IDH1", "THWCHASIDH0"};
  for (int i = 0; i < 6; ++i)
  {
    out.push_back(r2build::MeshEntry(
        markers[i], plate(4.0f, 4.0f, colors[i][0], colors[i][1], colors[i][2], pictures[i])));
    out.push_back(
        markerTexture(pictures[i], colors[i][0], colors[i][1], colors[i][2], i < 4 ? i + 1 : 0));
  }
  // The collision flash: a white plate whose light fades to its rim.
  out.push_back(
      r2build::MeshEntry("GBFCOLLFLH0", plate(1.0f, 1.0f, 0.8f, 1.0f, 1.0f, "TBFCOLLFLH0")));
  {
    r2build::Texture t;
    t.bytesPerPixel = 4;
    t.width = t.height = 16;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
      {
        const int dx = 2 * x - 15, dy = 2 * y - 15, d2 = dx * dx + dy * dy;
        const int a = d2 >= 225 ? 0 : 255 * (225 - d2) / 225;
        t.pixels.insert(t.pixels.end(), {204, 255, 255, static_cast<uint8_t>(a)});
      }
    r2build::Entry e;
    e.name = "TBFCOLLFLH0";
    e.data = r2build::TextureData(t);
    out.push_back(std::move(e));
  }
  // Pickups: short fat closed shapes, the large one larger and brighter.
  for (int large = 0; large < 2; ++large)
  {
    HullShape p;
    p.length = large ? 8.0f : 5.0f;
    p.beam = p.length;
    p.keelY = -0.4f * p.beam;
    p.chineY = -0.2f * p.beam;
    p.deckY = 0.4f * p.beam;
    p.color[0] = 0.1f;
    p.color[1] = large ? 0.9f : 0.6f;
    p.color[2] = 1.0f;
    r2build::Mesh m = HullMesh(p, false);
    m.points = {{0.5f * p.beam, 0.0f, 0.0f, 0.0f}};
    out.push_back(r2build::MeshEntry(large ? "GHWPICKLGH0" : "GHWPICKSMH0", m));
  }
  return out;
}

std::vector<r2build::Entry> BoatTypeEntries()
{
  std::vector<r2build::Entry> out;
  for (const HullShape& s : Shapes())
  {
    if (s.hullMesh.empty())
      continue;
    const std::string stem = s.hullMesh.substr(0, 7); // "GBBMISS"
    out.push_back(r2build::MeshEntry(stem + "HUP1", HullMesh(s, false)));
    out.push_back(r2build::MeshEntry(stem + "HUP2", HullMesh(s, false)));
    out.push_back(r2build::MeshEntry(stem + "HUH0", HullMesh(s, false)));
    out.push_back(r2build::MeshEntry(stem + "HUH1", HullMesh(s, false)));
  }
  // Small closed parts, coloured by what they are.
  auto part = [](float length, float beam, float b, float g, float r)
  {
    HullShape p;
    p.length = length;
    p.beam = beam;
    p.keelY = -0.25f * beam;
    p.chineY = -0.1f * beam;
    p.deckY = 0.25f * beam;
    p.color[0] = b;
    p.color[1] = g;
    p.color[2] = r;
    return HullMesh(p, false);
  };
  // cutout: the darker texels clear, for a texture the engine alpha-tests.
  auto texture =
      [](const std::string& name, uint8_t b, uint8_t g, uint8_t r, uint8_t a, bool cutout = false)
  {
    r2build::Texture t;
    t.bytesPerPixel = 4;
    t.width = t.height = 8;
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
      {
        const bool light = (x + y) & 1;
        const auto shade = static_cast<uint8_t>(light ? 255 : 192);
        t.pixels.insert(t.pixels.end(), {static_cast<uint8_t>(b * shade / 255),
                                         static_cast<uint8_t>(g * shade / 255),
                                         static_cast<uint8_t>(r * shade / 255),
                                         static_cast<uint8_t>(cutout && !light ? 0 : a)});
      }
    r2build::Entry e;
    e.name = name;
    e.data = r2build::TextureData(t);
    return e;
  };
  out.push_back(r2build::MeshEntry("GBBMISSFIP0", part(1.6f, 0.3f, 0.3f, 0.3f, 0.3f)));
  out.push_back(r2build::MeshEntry("GBBMISSCWP0", part(0.6f, 0.6f, 0.5f, 0.5f, 0.5f)));
  auto textured = [](r2build::Mesh m, const char* name)
  {
    m.parts[0].groups[0].texture = name;
    return m;
  };
  out.push_back(r2build::MeshEntry("GBBMISSENP0", part(0.4f, 3.0f, 0.2f, 0.2f, 0.2f)));
  out.push_back(r2build::MeshEntry("GBBMISSENP1",
                                   textured(part(0.4f, 3.2f, 0.6f, 0.6f, 0.6f), "TBFMISSBO11")));
  out.push_back(texture("TBFMISSBO11", 200, 200, 200, 128));
  out.push_back(texture("TBFMISSBO12", 220, 220, 220, 96));
  out.push_back(r2build::MeshEntry("GBBBOATPRP0",
                                   textured(part(0.3f, 1.4f, 0.7f, 0.7f, 0.2f), "TBBBOATPR10")));
  out.push_back(texture("TBBBOATPR10", 80, 200, 220, 255));
  // The blurred blades: alpha-tested, so a cut-out (an alpha under the test's reference would
  // hide the whole propeller).
  out.push_back(texture("TBBBOATPR11", 120, 200, 220, 255, true));
  const char* const flames[] = {"GBFMISS_AH1", "GBFMISS_AH2", "GBFMISS_AH3", "GBFMISS_AH4",
                                "GBFMISS_BH1", "GBFMISS_BH2", "GBFMISS_BH3", "GBFMISS_BH4",
                                "GBFMISSFLP1", "GBFMISS_AH0", "GBFMISSFLPA", "GBFMISS_CH1"};
  // Textured, so that the boat's fire frames (bound to their first material) show on them.
  for (int i = 0; i < 12; ++i)
  {
    const r2build::Mesh m = part(1.2f + 0.2f * static_cast<float>(i % 4), 0.6f, 0.2f, 0.6f, 1.0f);
    out.push_back(
        r2build::MeshEntry(flames[i], textured(m, i == 8 ? "TBFEXHABO20" : "TBFFIREBO2A")));
  }

  // Fire textures: seven ignition frames brightening, ten fire frames.
  for (int i = 0; i < 7; ++i)
    out.push_back(texture("TBFEXHABO2" + std::to_string(i), static_cast<uint8_t>(30 + 20 * i),
                          static_cast<uint8_t>(120 + 15 * i), 255, 160));
  for (int i = 0; i < 10; ++i)
    out.push_back(texture(std::string("TBFFIREBO2") + static_cast<char>('A' + i),
                          static_cast<uint8_t>(20 + 10 * (i % 3)),
                          static_cast<uint8_t>(140 + 10 * (i % 5)), 255, 200));
  return out;
}
} // namespace boatassets
