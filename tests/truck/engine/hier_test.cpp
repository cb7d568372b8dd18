// hier_test.cpp -- the destructibles' preparation: hull directions of boxes and of two nearly
// parallel faces, a part extracted as a centred mesh of its own (re-indexed, unbuilt, with its
// lower level and attachments), the refusals (no part, past the tables, low heap) and the
// hierarchy nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/truck/engine/mesh_fixture.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/hier.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"

namespace
{
using truck_test::PrepareMesh;

// gtest builds the fixture anew for each test, so the demo world is opened before any mesh is
// prepared or level heap mark taken.
class TruckHier : public ::testing::Test
{
protected:
  void SetUp() override { truck_test::OpenWorld("hier", truck_test::Demo()); }
};

truckmesh::MaterialSpec Plain()
{
  truckmesh::MaterialSpec m;
  m.mode = 0;
  return m;
}

TEST_F(TruckHier, HullDirectionsKeepTheSidesThatHoldTheirShare)
{
  struct Case
  {
    const char* what;
    float hx, hy, hz, minShare;
    size_t kept;
  };
  // A direction is kept when its part of the total area reaches minShare. A cube's side has 1/6 =
  // 0.167, enough for 0.1 but not for 0.2. The long box has four sides of 1 x 4 and two ends of 1
  // x 1, 18 in all: a side has 0.222 and stays, an end has 0.056 and goes.
  const Case cases[] = {
      {"cube, a sixth each, share 0.1", 1, 1, 1, 0.1f, 6},
      {"cube, share 0.2", 1, 1, 1, 0.2f, 0},
      {"1 x 1 x 4: the four long sides (4/18 each)", 0.5f, 0.5f, 2, 0.2f, 4},
  };
  for (const Case& c : cases)
  {
    Mesh* m = PrepareMesh(truckmesh::Box(0, 0, 0, c.hx, c.hy, c.hz, 1, Plain())).mesh;
    ASSERT_NE(m, nullptr);
    // Starts at a value no case expects, so the call has to write the count even when it returns
    // null.
    uint16_t count = 99;
    float(*normals)[3] = mesh3d_FindHullNormals(m, &count, 0.01f, c.minShare);
    EXPECT_EQ(count, c.kept) << c.what;
    EXPECT_EQ(normals == nullptr, c.kept == 0) << c.what;
    // The absolute components of a unit vector add up to exactly 1 only when it lies along an
    // axis, as each side of these boxes does.
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(std::fabs(normals[i][0]) + std::fabs(normals[i][1]) + std::fabs(normals[i][2]),
                1.0f)
          << c.what;
    if (c.kept == 4)
    {
      for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(normals[i][2], 0.0f) << "a long side's direction";
    }
  }
}

TEST_F(TruckHier, NormalsWithinTheToleranceCountAsOneDirection)
{
  // Two faces over the origin far apart: one flat at y 10, one tilted 0.01 toward +x, each
  // behind the other's plane.
  const float s = 0.01f, c = std::sqrt(1 - s * s), drop = 2 * s / c;
  // The second face falls by drop, about 0.02, over its 2 units of x. Carried back to x -10, its
  // plane stands near y 10.18, above the flat face at 10; the tilted face's own points are at 10
  // or lower, so neither face has a point in front of it.
  truckmesh::MeshSpec spec;
  spec.materials = {Plain()};
  spec.coords = {{0, 0}};
  spec.normals = {{0, 1, 0}};
  spec.positions = {{-10, 10, -1}, {-10, 10, 1}, {-8, 10, -1},
                    {8, 10, -1},   {8, 10, 1},   {10, 10 - drop, -1}};
  spec.vertices.resize(6);
  truckmesh::GroupSpec g;
  // b is the first index of a triangle: 0 takes positions 0 to 2, 3 takes 3 to 5. Each corner
  // names its position and its vertex by the same number.
  for (uint16_t b : {0, 3})
    g.triangles.push_back({{{b, b, 0},
                            {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 1), 0},
                            {static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 2), 0}}});
  spec.parts = {truckmesh::PartSpec{1, {g}}};
  Mesh* m = PrepareMesh(spec).mesh;
  ASSERT_NE(m, nullptr);
  // Both faces have to count as hull first; otherwise a count of 1 below could mean a rejected
  // face instead of two merged directions.
  ASSERT_EQ(mesh3d_IsHullFace(m, &m->triangles[0]), 1);
  ASSERT_EQ(mesh3d_IsHullFace(m, &m->triangles[1]), 1);
  EXPECT_FLOAT_EQ(mesh3d_FaceArea(m, &m->triangles[0]), 2.0f);
  uint16_t count = 0;
  mesh3d_FindHullNormals(m, &count, 0.02f, 0.0f);
  EXPECT_EQ(count, 1) << "0.01 apart, tolerance 0.02";
  mesh3d_FindHullNormals(m, &count, 0.005f, 0.0f);
  EXPECT_EQ(count, 2) << "tolerance 0.005";
}

// The box spans z 2 to 4. The origin lies in front of the -z face's plane at z 2, so that face is
// refused, and behind the +z face's plane at z 4, so that one passes.
TEST_F(TruckHier, AFaceWithAPositionInFrontOrFacingInIsNotHull)
{
  // A cube about (0, 0, 3): its -z face (toward the origin) faces in.
  Mesh* m = PrepareMesh(truckmesh::Box(0, 0, 3, 1, 1, 1, 1, Plain())).mesh;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(mesh3d_IsHullFace(m, &m->triangles[0]), 0) << "the -z face";
  EXPECT_EQ(mesh3d_IsHullFace(m, &m->triangles[2]), 1) << "the +z face";
  // One corner of the +z face pulled out past the other triangle's plane.
  m->positions[8].z = 4.5f;
  // Triangle 3 still lies in the plane z 4, and the single position at 4.5 in front of it is
  // enough to refuse it.
  EXPECT_EQ(mesh3d_IsHullFace(m, &m->triangles[3]), 0);
}

// Three parts (ids 1-3) of boxes about x -10, 0 and 10, the middle one with a lower level.
struct Pieces
{
  Mesh* mesh;
  Mesh* lower;
};
// The lower level is prepared first because the top mesh refers to it by the name LOWER, which is
// resolved to a mesh while the top is prepared. Only the middle box's half width in x differs
// between the two, 0.5 against 1, so a test can tell which level a piece came from.
Pieces ThreeParts()
{
  const truckmesh::MaterialSpec red = Plain();
  truckmesh::MaterialSpec blue = Plain();
  blue.color[0] = 1, blue.color[2] = 0;
  auto make = [&](float size)
  {
    return truckmesh::Join({truckmesh::Box(-10, 1, 0, 1, 1, 1, 1, red),
                            truckmesh::Box(0, 2, 5, size, 2, size, 1, blue),
                            truckmesh::Box(10, 1, 0, 1, 1, 1, 1, red)},
                           {1, 2, 3});
  };
  Mesh* lower = PrepareMesh(make(0.5f)).mesh;
  truckmesh::MeshSpec top = make(1);
  top.nextLevel = "LOWER";
  Mesh* mesh = PrepareMesh(top, {{"LOWER", lower}}).mesh;
  return {mesh, lower};
}

// Attachments of the source (static image: 32-bit addresses).
struct Attach
{
  uint16_t unused, id;
  float value;
  float pos[3];
};
// Id 7 is never asked for below and id 9 is, so the pair shows that attachments are picked by id
// and not by position in the table.
Attach s_attach[2] = {{0, 7, 1.5f, {1, 2, 8}}, {0, 9, 2.5f, {0, 0, 0}}};
struct AttachTable
{
  uint32_t count;
  Ptr32<Attach> entries;
} s_table;

TEST_F(TruckHier, AnExtractedPartIsACentredMeshOfItsOwn)
{
  Pieces p = ThreeParts();
  ASSERT_NE(p.mesh, nullptr);
  s_table = {2, s_attach};
  p.mesh->attachments = &s_table;
  // The source's groups built: the piece must not take their packets.
  for (uint32_t g = 0; g < p.mesh->groupCount; ++g)
    p.mesh->groups[g].packetRef = 5;
  float centre[3] = {};
  // The first entry is the number of ids that follow: two, 9 and 4.
  const uint16_t ids[] = {2, 9, 4};
  Mesh* piece = mesh3d_ExtractPart(p.mesh, 2, 1, centre, ids);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(centre[0], 0.0f);
  EXPECT_EQ(centre[1], 2.0f);
  EXPECT_EQ(centre[2], 5.0f);
  EXPECT_EQ(piece->partCount, 1u);
  EXPECT_EQ(piece->positionCount, 24u);
  EXPECT_EQ(piece->vertexCount, 24u);
  EXPECT_EQ(piece->normalCount, 6u);
  EXPECT_EQ(piece->materialCount, 1u);
  EXPECT_EQ(piece->coordCount, 4u);
  EXPECT_EQ(piece->triangleCount, 12u);
  // The piece's only part gets id 0; the source's id 2 is not carried over.
  EXPECT_EQ(piece->parts[0].id, 0);
  EXPECT_EQ(piece->parts[0].groups[0].packetRef, 0) << "unbuilt: it builds its own";
  EXPECT_EQ(piece->flags, p.mesh->flags);
  // The geometry moves so that the part's centre becomes the origin. The move leaves the radius as
  // it was.
  EXPECT_EQ(piece->bounds.centre[1], 0.0f);
  EXPECT_FLOAT_EQ(piece->bounds.radius, p.mesh->parts[1].bounds.radius);
  EXPECT_EQ(piece->materials[0].color[0], 1.0f) << "the blue material";
  for (uint32_t i = 0; i < piece->positionCount; ++i)
  {
    EXPECT_EQ(std::fabs(piece->positions[i].x), 1.0f);
    EXPECT_EQ(std::fabs(piece->positions[i].y), 2.0f) << "moved by -centre";
    EXPECT_EQ(piece->positions[i].slot, 0);
    // One behind the current stamp, so the zero slot does not match as a current cache entry.
    EXPECT_EQ(piece->positions[i].stamp, mesh3d_CacheStamp() - 1);
  }
  for (uint32_t t = 0; t < piece->triangleCount; ++t)
    for (const auto& c : piece->triangles[t].corner)
    {
      // The middle part follows another box in the source, so position numbers kept from there
      // would run past the piece's 24.
      EXPECT_LT(c[0], piece->positionCount);
      EXPECT_LT(c[1], piece->vertexCount);
      EXPECT_LT(piece->vertices[c[1]].normal, piece->normalCount);
    }
  // The lower level's part 2, half as wide; the attachments in the order asked.
  ASSERT_NE(piece->nextLod.get(), nullptr);
  EXPECT_EQ(std::fabs(piece->nextLod->positions[0].x), 0.5f);
  const auto* table = static_cast<const AttachTable*>(piece->attachments.get());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count, 2u);
  EXPECT_EQ(table->entries[0].id, 9);
  EXPECT_EQ(table->entries[0].value, 2.5f);
  // Attachments move with the geometry: z 0 in the source less the centre's 5 gives -5.
  EXPECT_EQ(table->entries[0].pos[2], -5.0f);
  EXPECT_EQ(table->entries[1].id, 4) << "missing from the source: its id at the centre";
  EXPECT_EQ(table->entries[1].value, 0.0f);
  // Without LODs: no lower level.
  EXPECT_EQ(mesh3d_ExtractPart(p.mesh, 3, 0, nullptr, nullptr)->nextLod.get(), nullptr);
}

TEST_F(TruckHier, ExtractionRefusesAMissingPartABigMeshAndALowHeap)
{
  Pieces p = ThreeParts();
  ASSERT_NE(p.mesh, nullptr);
  EXPECT_EQ(mesh3d_ExtractPart(p.mesh, 4, 0, nullptr, nullptr), nullptr) << "no part 4";
  // Raising the count alone stands in for a mesh too big for the table. It has to be put back
  // before the low heap check, or that call would be refused for its size instead.
  const uint32_t positions = p.mesh->positionCount;
  p.mesh->positionCount = MESH3D_EXTRACT_ENTRIES + 1;
  EXPECT_EQ(mesh3d_ExtractPart(p.mesh, 1, 0, nullptr, nullptr), nullptr) << "past the table";
  p.mesh->positionCount = positions;
  // Leave less than the piece needs (416 + 24 x 24 + ...).
  void* mark = level_GetMark();
  level_Alloc(level_BytesFree() - 600);
  // Measured rather than taken as 600, since the allocation above rounds its size up to 4 and may
  // leave slightly less.
  const uint32_t before = level_BytesFree();
  EXPECT_EQ(mesh3d_ExtractPart(p.mesh, 1, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(level_BytesFree(), before) << "nothing taken";
  level_Release(mark);
  // Six directions need 72 bytes.
  uint16_t count = 9;
  // The box is prepared while there is still room and before the mark, so filling the heap and
  // releasing it leave the mesh alone.
  Mesh* box = PrepareMesh(truckmesh::Box(0, 0, 0, 1, 1, 1, 1, Plain())).mesh;
  mark = level_GetMark();
  level_Alloc(level_BytesFree() - 40);
  // A share of 0.1 keeps all six sides of the cube, at three floats or 12 bytes each; with about
  // 40 bytes left the result is null and the count goes from 9 to 0.
  EXPECT_EQ(mesh3d_FindHullNormals(box, &count, 0.01f, 0.1f), nullptr);
  EXPECT_EQ(count, 0);
  level_Release(mark);
}

HierNode s_a, s_b, s_child;

TEST_F(TruckHier, NodesInitialiseOnFirstUseAndMoveBetweenParents)
{
  HierNode &a = s_a, &b = s_b, &child = s_child;
  // Junk bytes make a and child look like nodes never set up, so hier_AddChild has to notice the
  // missing marker and initialise them itself; b is initialised by hand instead.
  std::memset(static_cast<void*>(&a), 0xAB, sizeof(a));
  std::memset(static_cast<void*>(&child), 0xCD, sizeof(child));
  hier_InitNode(&b);
  EXPECT_EQ(hier_AddChild(&a, &child), &child);
  EXPECT_EQ(a.marker, HIER_MARKER) << "initialised by its first use";
  EXPECT_EQ(hier_GetChildCount(&a), 1);
  EXPECT_EQ(child.parent.get(), &a);
  // No detach is needed first: adding to b takes the child out of a's list, so a node is never in
  // two lists at once.
  hier_AddChild(&b, &child);
  EXPECT_EQ(hier_GetChildCount(&a), 0) << "moved: the old parent lost it";
  EXPECT_EQ(hier_GetChildCount(&b), 1);
  EXPECT_EQ(list_First(&b.children), &child);
  EXPECT_EQ(list_First(&a.children), nullptr);
  hier_Detach(&child);
  EXPECT_EQ(child.parent.get(), nullptr);
  EXPECT_EQ(hier_GetChildCount(&b), 0);
  hier_Detach(&child); // no parent: nothing
  // The lowest byte comes first, so 78 56 34 12 reads as 0x12345678.
  const uint8_t word[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(util_ReadWord(word), 0x12345678);
}
} // namespace
