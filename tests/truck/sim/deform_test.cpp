// deform_test.cpp -- body deformation on a two-part mesh of boxes whose corners are each three
// vertices (one a face, as the generated trucks' are): the dent's reach and depth, the twins,
// the limit of 5 ft, the swap that leaves the shared mesh as it was, dents kept per truck, and
// the packets a dent makes stale. The mesh lives in the static image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/mesh3d.h"
#include "truck/sim/deform.h"

namespace
{
constexpr int BOXES = 2;
Mesh s_mesh;
MeshPart s_parts[BOXES];
MeshGroup s_groups[BOXES];
MeshTriangle s_triangles[12 * BOXES];
Material s_material;
PositionRecord s_positions[24 * BOXES];
VertexRecord s_vertices[24 * BOXES];
float s_normals[3 * 6 * BOXES];

// Box b: centre c, half sizes h; face f's four corners, normal f.
void Box(int b, const float* c, const float* h)
{
  static const float CORNER[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  static const int FACE[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                 {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
  static const float NORMAL[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0},
                                     {1, 0, 0},  {0, 1, 0}, {0, -1, 0}};
  for (int f = 0; f < 6; ++f)
  {
    const int n = 6 * b + f, base = 24 * b + 4 * f;
    std::memcpy(&s_normals[3 * n], NORMAL[f], 12);
    for (int k = 0; k < 4; ++k)
    {
      const float* q = CORNER[FACE[f][k]];
      s_positions[base + k] = {
          c[0] + h[0] * q[0], c[1] + h[1] * q[1], c[2] + h[2] * q[2], 0, 0, 0, 0};
      s_vertices[base + k] = VertexRecord{static_cast<uint16_t>(n), 0, 0, {}};
    }
    for (int t = 0; t < 2; ++t)
    {
      MeshTriangle& tri = s_triangles[12 * b + 2 * f + t];
      tri = MeshTriangle{};
      std::memcpy(tri.normal, NORMAL[f], 12);
      const int ks[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 2; ++i)
          tri.corner[k][i] = static_cast<uint16_t>(base + ks[t][k]);
    }
  }
  s_groups[b] = MeshGroup{12, 0, &s_triangles[12 * b], &s_material};
  MeshPart& p = s_parts[b];
  p = MeshPart{};
  p.groupCount = 1;
  p.groups = &s_groups[b];
  std::memcpy(p.bounds.centre, c, 12);
  p.bounds.radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  p.bounds.cornerCount = 8;
}

// The body: 4 x 2 x 8 ft about the origin (radius 4.58, so dents reach at most 2.29 ft); a 1 ft
// cube above it.
void MakeMesh()
{
  const float body[3] = {0, 0, 0}, bodyHalf[3] = {2, 1, 4};
  const float top[3] = {0, 3, 0}, topHalf[3] = {0.5f, 0.5f, 0.5f};
  Box(0, body, bodyHalf);
  Box(1, top, topHalf);
  s_mesh = Mesh{};
  s_mesh.partCount = BOXES, s_mesh.groupCount = BOXES, s_mesh.triangleCount = 12 * BOXES;
  s_mesh.positionCount = s_mesh.vertexCount = 24 * BOXES, s_mesh.normalCount = 6 * BOXES;
  s_mesh.parts = s_parts, s_mesh.groups = s_groups, s_mesh.triangles = s_triangles;
  s_mesh.positions = s_positions, s_mesh.vertices = s_vertices, s_mesh.normals = s_normals;
}

// Everything the swap may touch, to compare before and after.
struct Snapshot
{
  PositionRecord positions[24 * BOXES];
  float normals[3 * 6 * BOXES];
  MeshTriangle triangles[12 * BOXES];
  MeshPart parts[BOXES];
  MeshGroup groups[BOXES];
};

Snapshot Take()
{
  Snapshot s;
  std::memcpy(s.positions, s_positions, sizeof(s_positions));
  std::memcpy(s.normals, s_normals, sizeof(s_normals));
  std::memcpy(s.triangles, s_triangles, sizeof(s_triangles));
  std::memcpy(s.parts, s_parts, sizeof(s_parts));
  std::memcpy(s.groups, s_groups, sizeof(s_groups));
  return s;
}

bool Same(const Snapshot& a, const Snapshot& b)
{
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

class Deform : public ::testing::Test
{
protected:
  void SetUp() override
  {
    truck_test::OpenWorld("deform", truck_test::Demo());
    MakeMesh();
    list = nullptr;
    deform_InitTruck(&s_mesh, &list, 2);
  }
  DeformRecord* Body() { return deform_Find(list.get(), &s_mesh, 0); }
  // Vertex i of the body's record: where it is now and where it started.
  static const float* Now(const DeformRecord* r, uint32_t i) { return &r->copy[3 * i]; }
  static const float* Start(const DeformRecord* r, uint32_t i) { return &r->start[3 * i]; }
  Ptr32<void> list;
};

// The records hold each part's own vertices, with the corners' three vertices twins of the
// first at their spot.
TEST_F(Deform, EachPartHasARecordWithItsVerticesAndTheirTwins)
{
  for (uint32_t p = 0; p < BOXES; ++p)
  {
    const DeformRecord* r = deform_Find(list.get(), &s_mesh, p);
    ASSERT_NE(r, nullptr) << p;
    EXPECT_EQ(r->count, 24u) << p;
    EXPECT_EQ(r->normalCount, 6u) << p;
    EXPECT_EQ(r->triangleCount, 12u) << p;
    uint32_t leaders = 0;
    for (uint32_t i = 0; i < r->count; ++i)
    {
      EXPECT_EQ(r->positions[i] / 24u, p) << "part " << p << " holds only its own vertices";
      if (r->twins[i] == DEFORM_NO_TWIN)
        ++leaders;
      else
      {
        EXPECT_LT(r->twins[i], i);
        EXPECT_EQ(std::memcmp(Start(r, i), Start(r, r->twins[i]), 12), 0);
      }
    }
    EXPECT_EQ(leaders, 8u) << "a box has eight corners";
  }
  EXPECT_EQ(deform_Find(list.get(), &s_mesh, 2), nullptr);
}

// The dent's depth at distance d: (R2 - d2) / R2 x a quarter of the strength along the
// direction, the strength limited to R, the reach of half the part's radius (2.29 ft here);
// nothing beyond R, behind the impact plane, or in the other part.
TEST_F(Deform, TheDentPushesTheCornersNearTheImpactInAlongItsDirection)
{
  const float R = 0.5f * s_parts[0].bounds.radius;
  const struct
  {
    const char* what;
    float point[3], direction[3], strength;
    float expectedStrength;
  } cases[] = {
      // The front left top corner (-2, 1, 4) hit 1 ft to its right, inward along -z: the corner
      // below it (2.24 ft away) dents a little, the one at the right (3 ft) not at all.
      {"weak", {-1, 1, 4}, {0, 0, -1}, 1.5f, 1.5f},
      {"strong, limited", {-1, 1, 4}, {0, 0, -1}, 50.0f, R},
      // The direction need not be a unit.
      {"long direction", {-1, 1, 4}, {0, 0, -3}, 1.5f, 1.5f},
  };
  for (const auto& c : cases)
  {
    SetUp();
    DeformRecord* r = Body();
    deform_Apply(&s_mesh, list.get(), c.point, c.direction, c.strength);
    uint32_t moved = 0;
    for (uint32_t i = 0; i < r->count; ++i)
    {
      const float* o = Start(r, i);
      const float w[3] = {o[0] - c.point[0], o[1] - c.point[1], o[2] - c.point[2]};
      const float d2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
      const float depth =
          d2 < R * R && w[2] <= 0.0f ? (R * R - d2) / (R * R) * 0.25f * c.expectedStrength : 0.0f;
      moved += depth > 0.0f ? 1 : 0;
      EXPECT_NEAR(Now(r, i)[0], o[0], 1e-6f) << c.what << " vertex " << i;
      EXPECT_NEAR(Now(r, i)[1], o[1], 1e-6f) << c.what << " vertex " << i;
      EXPECT_NEAR(Now(r, i)[2], o[2] - depth, 1e-5f) << c.what << " vertex " << i;
    }
    EXPECT_EQ(moved, 6u) << c.what << ": two corners, three vertices each";
    EXPECT_TRUE(r->dented) << c.what;
    const DeformRecord* other = deform_Find(list.get(), &s_mesh, 1);
    EXPECT_FALSE(other->dented) << c.what << ": the cube above is out of reach";
  }
  // Behind the plane: the same corner hit from inside the body, pushing outward.
  SetUp();
  const float inside[3] = {-2, 1, 3.5f}, out[3] = {0, 0, -1};
  deform_Apply(&s_mesh, list.get(), inside, out, 1.5f);
  EXPECT_FALSE(Body()->dented) << "the corner lies behind the impact plane";
  // A zero, endless or missing strength, or no direction, moves nothing.
  for (float strength : {0.0f, -1.0f, INFINITY, NAN})
  {
    const float p[3] = {-1, 1, 4}, d[3] = {0, 0, -1};
    deform_Apply(&s_mesh, list.get(), p, d, strength);
    EXPECT_FALSE(Body()->dented) << strength;
  }
  const float p[3] = {-1, 1, 4}, none[3] = {0, 0, 0};
  deform_Apply(&s_mesh, list.get(), p, none, 1.0f);
  EXPECT_FALSE(Body()->dented);
}

// Dents add up, the three vertices of a corner always together, and no axis goes beyond 5 ft
// of where it started however often the truck is hit (here where the corner has got to, so
// that every hit moves it).
TEST_F(Deform, DentsAccumulateTwinsTogetherWithinFiveFeetOnEachAxis)
{
  DeformRecord* r = Body();
  const float corner[3] = {-2, 1, 4}, direction[3] = {1, 0, -1};
  uint32_t lead = 0;
  while (std::memcmp(Start(r, lead), corner, 12) != 0)
    ++lead;
  float previous = corner[0];
  for (int hit = 0; hit < 40; ++hit)
  {
    const float point[3] = {Now(r, lead)[0], Now(r, lead)[1], Now(r, lead)[2]};
    deform_Apply(&s_mesh, list.get(), point, direction, 5.0f);
    EXPECT_GE(Now(r, lead)[0], previous) << "hit " << hit;
    if (hit == 0)
    {
      EXPECT_NEAR(Now(r, lead)[0] - previous,
                  0.25f * 0.5f * s_parts[0].bounds.radius / std::sqrt(2.0f), 1e-5f)
          << "the strength limited to the reach";
    }
    previous = Now(r, lead)[0];
  }
  for (uint32_t i = 0; i < r->count; ++i)
  {
    const float* o = Start(r, i);
    const float* v = Now(r, i);
    for (int a = 0; a < 3; ++a)
      EXPECT_LE(std::fabs(v[a] - o[a]), DEFORM_LIMIT) << i << " axis " << a;
    if (r->twins[i] != DEFORM_NO_TWIN)
    {
      EXPECT_EQ(std::memcmp(v, Now(r, r->twins[i]), 12), 0) << "twin " << i;
    }
  }
  EXPECT_FLOAT_EQ(Now(r, lead)[0], corner[0] + DEFORM_LIMIT);
  EXPECT_FLOAT_EQ(Now(r, lead)[1], corner[1]);
  EXPECT_FLOAT_EQ(Now(r, lead)[2], corner[2] - DEFORM_LIMIT);
}

// The shared mesh never changes but inside a swap: swapped in it shows the truck's dents (the
// moved corners, the tilted face normals, a sphere reaching them without the corner box);
// swapped out it is as it was, to the byte. A second truck on the same mesh has its own dents.
TEST_F(Deform, TheSwapShowsThisTrucksDentsAndLeavesTheSharedMeshIntact)
{
  Ptr32<void> other = nullptr;
  deform_InitTruck(&s_mesh, &other, 2);
  const Snapshot before = Take();
  const float point[3] = {-2, 1, 4}, direction[3] = {0, 0, -1};
  deform_Apply(&s_mesh, list.get(), point, direction, 2.0f);
  EXPECT_TRUE(Same(Take(), before)) << "a dent leaves the shared mesh alone";
  EXPECT_EQ(deform_SwapIn(&s_mesh, other.get()), 0u);
  EXPECT_TRUE(Same(Take(), before)) << "the other truck has no dents";
  deform_SwapOut(&s_mesh, other.get());

  deform_SwapIn(&s_mesh, list.get());
  const Snapshot in = Take();
  EXPECT_FALSE(Same(in, before));
  // The front face (+z, triangles 2 and 3): its corner moved in 0.25 x 2 ft, so it tilts.
  for (int k : {0, 1, 2})
  {
    const PositionRecord& v = s_positions[4 + k];
    if (v.x == -2.0f && v.y == 1.0f)
    {
      EXPECT_FLOAT_EQ(v.z, 3.5f);
    }
  }
  const float* n = s_triangles[3].normal;
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
  EXPECT_LT(n[2], 1.0f) << "the dented face's normal tilts";
  EXPECT_GT(n[2], 0.8f) << "and still faces forward";
  EXPECT_LT(s_normals[3 * 1 + 2], 1.0f) << "so does the face's vertex normal";
  EXPECT_EQ(s_parts[0].bounds.cornerCount, 0u);
  EXPECT_GE(s_parts[0].bounds.radius, before.parts[0].bounds.radius);
  EXPECT_EQ(std::memcmp(&s_parts[1], &before.parts[1], sizeof(MeshPart)), 0)
      << "the cube without dents is not swapped";
  deform_SwapOut(&s_mesh, list.get());
  EXPECT_TRUE(Same(Take(), before));
  // Twice in a row, and the dents are still there to swap in again.
  deform_SwapIn(&s_mesh, list.get());
  EXPECT_TRUE(Same(Take(), in));
  deform_SwapOut(&s_mesh, list.get());
  EXPECT_TRUE(Same(Take(), before));
}

// The part's own packets: none until its first dented draw builds them (nothing to rebuild);
// once built, a later dent asks for them to be built again, once.
TEST_F(Deform, ADentMakesThePartsOwnPacketsStale)
{
  const float point[3] = {-2, 1, 4}, direction[3] = {0, 0, -1};
  deform_Apply(&s_mesh, list.get(), point, direction, 2.0f);
  EXPECT_EQ(deform_SwapIn(&s_mesh, list.get()), 0u) << "never built: built from the dents";
  s_groups[0].packetRef = 7; // the draw builds the part's packet
  deform_SwapOut(&s_mesh, list.get());
  EXPECT_EQ(s_groups[0].packetRef, 0) << "the shared mesh keeps its own packet";
  EXPECT_EQ(Body()->packetRefs[0], 7);
  EXPECT_EQ(deform_SwapIn(&s_mesh, list.get()), 0u) << "no dent since the build";
  deform_SwapOut(&s_mesh, list.get());
  deform_Apply(&s_mesh, list.get(), point, direction, 2.0f);
  EXPECT_EQ(deform_SwapIn(&s_mesh, list.get()), 1u);
  EXPECT_EQ(s_groups[0].packetRef, 7);
  deform_SwapOut(&s_mesh, list.get());
  EXPECT_EQ(deform_SwapIn(&s_mesh, list.get()), 1u) << "still stale until rebuilt";
  deform_Rebuilt(list.get(), &s_mesh, 0);
  deform_SwapOut(&s_mesh, list.get());
  EXPECT_EQ(deform_SwapIn(&s_mesh, list.get()), 0u);
  deform_SwapOut(&s_mesh, list.get());
}
} // namespace
