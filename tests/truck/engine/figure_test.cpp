// figure_test.cpp -- the figure model on the demo world: files refused for what they would read
// past, the current model forgotten with the level heap, billboards, node transforms, copy
// trees and the clipper's side planes.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/truck/engine/draw_fixture.h"
#include "tools/mktruckdata/truck_figure.h"
#include "truck/engine/figure.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/view.h"

namespace
{
using namespace truck_test;
using truckfigure::Figure;

// Every test starts with the world open, no figure model and the camera at the origin. Load here
// hides the base fixture's texture loader of the same name.
class TruckFigure : public TruckDraw
{
protected:
  void SetUp() override
  {
    TruckDraw::SetUp();
    // Marked after the world is opened, so that TearDown releases the models a test loaded and
    // leaves what the world put on the level heap below them.
    m_mark = level_GetMark();
    figure_ModuleInit();
    LookDownZ(&m_view);
    mesh3d_ResetLightWindow();
  }
  void TearDown() override { level_Release(m_mark); }
  FigureModel* Load(const Figure& f)
  {
    // The bytes are kept in the fixture, so they stay valid after the call until the next Load
    // replaces them.
    m_bytes = truckfigure::Build(f);
    return figure_Load(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
  }
  // Triangles sent for instances of tree `tree` at `at`.
  uint32_t Draw(const float at[3], uint16_t tree, uint16_t flags = 0, uint16_t copy = 0)
  {
    // The nodes are transformed before anything is drawn. The count returned covers this call
    // alone: successive draws give 14 and then 6, not 20.
    figure_Update(nullptr);
    FigureInstance in{{at[0], at[1], at[2]}, flags, tree, copy, 0};
    figure_DrawInstances(1, &in);
    return figure_TriangleCount();
  }
  void* m_mark = nullptr;
  View m_view{};
  std::vector<uint8_t> m_bytes;
};

// One triangle with corners in view space (the camera looks down +z from the origin).
Figure OneTriangle(const float p[3][3])
{
  Figure f;
  f.textures = {"TROAD_MUDBA"};
  truckfigure::Mesh m;
  for (int i = 0; i < 3; ++i)
    m.vertices.push_back({p[i][0], p[i][1], p[i][2]});
  // One polygon over the three corners, its normal pointing back along -z at the camera, using
  // texture 0.
  m.polygons = {{{0, 1, 2}, {0, 0, 16, 0, 0, 16}, {0, 0, -1}, 0}};
  f.meshes = {m};
  f.trees = {{{0, 0, 0}, {0}}};
  return f;
}

TEST_F(TruckFigure, FilesReachingPastTheirTablesAreRefusedAndForgetTheModel)
{
  const Figure good = truckfigure::DemoTrees();
  const struct
  {
    const char* what;
    // Captureless lambdas convert to this pointer type; each one damages a fresh copy of the good
    // figure in a single respect.
    void (*spoil)(Figure&);
  } cases[] = {
      {"a mesh of seven vertices",
       [](Figure& f)
       {
         f.meshes[2].vertices.push_back({1, 1, 1});
         f.meshes[2].vertices.push_back({2, 2, 2});
       }},
      {"a vertex index past the mesh's", [](Figure& f) { f.meshes[1].polygons[1].index[2] = 4; }},
      {"a texture index past the names", [](Figure& f) { f.meshes[0].polygons[0].texture = 2; }},
      {"a node naming a mesh past the table",
       [](Figure& f) { f.trees[1].root.children[0].mesh = 3; }},
      {"a tree deeper than the walks go",
       [](Figure& f)
       {
         truckfigure::Node* n = &f.trees[0].root;
         // Each pass hangs one child and steps into it, giving FIGURE_NODE_DEPTH levels below the
         // root. The pointer stays valid because a node's child list is not touched again once the
         // walk has moved down.
         for (int d = 0; d < FIGURE_NODE_DEPTH; ++d)
         {
           n->children = {truckfigure::Node{0}};
           n = &n->children[0];
         }
       }},
  };
  for (const auto& c : cases)
  {
    // A good model is made current first, so that finding none afterwards is the refusal's doing.
    ASSERT_NE(Load(good), nullptr) << truck_support::TakeDebugLog();
    Figure bad = good;
    c.spoil(bad);
    EXPECT_EQ(Load(bad), nullptr) << c.what;
    EXPECT_EQ(figure_Current(), nullptr) << c.what << ": a half-built model would be drawn";
    EXPECT_NE(truck_support::TakeDebugLog().find(">>> Figure"), std::string::npos) << c.what;
  }
  // Counts that run past the file's end: every cut of a good file.
  const std::vector<uint8_t> whole = truckfigure::Build(good);
  for (size_t cut = 4; cut < whole.size(); cut += 4)
  {
    // Each cut gets a buffer of its own: a read past its end leaves the allocation instead of
    // quietly finding the rest of the good file.
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
    EXPECT_EQ(figure_Load(part.data(), static_cast<uint32_t>(cut)), nullptr) << cut;
  }
  // A wrong magic is not a figure file: the model stays.
  FigureModel* kept = Load(good);
  ASSERT_NE(kept, nullptr);
  Figure other = good;
  other.magic = 21870;
  EXPECT_EQ(Load(other), nullptr);
  EXPECT_EQ(figure_Current(), kept);
  EXPECT_EQ(figure_Update(nullptr), 1);
}

TEST_F(TruckFigure, TheModelGoesWithTheLevelHeapThatHoldsIt)
{
  // Taken before the load, so the model lies above this mark and releasing to it takes the model
  // away.
  void* before = level_GetMark();
  ASSERT_NE(Load(truckfigure::DemoTrees()), nullptr);
  level_Release(level_GetMark()); // nothing released
  EXPECT_NE(figure_Current(), nullptr);
  level_Release(before);
  EXPECT_EQ(figure_Current(), nullptr);
  const float at[3] = {0, 0, 40};
  // With no model both calls answer 0 and do not follow a pointer into released heap.
  EXPECT_EQ(figure_Update(nullptr), 0);
  FigureInstance in{{at[0], at[1], at[2]}, 0, 0, 0, 0};
  EXPECT_EQ(figure_DrawInstances(1, &in), 0);
}

TEST_F(TruckFigure, OnlyAFlatBillboardGetsAQuadAndCopyTreesDrawInstead)
{
  FigureModel* m = Load(truckfigure::DemoTrees());
  ASSERT_NE(m, nullptr);
  // A reference into the model itself, so the view corners written by a later figure_Update are
  // seen through it.
  const FigureNode& crown = *m->trees[0].root->firstChild;
  EXPECT_EQ(crown.hasQuad, 1u);
  EXPECT_FLOAT_EQ(crown.quadHeight, 14.0f);
  EXPECT_FLOAT_EQ(crown.quadHalfWidth, 8.0f);
  EXPECT_FLOAT_EQ(crown.meshOffset[0], -8.0f) << "centred on its x extent";
  EXPECT_EQ(m->trees[1].root->hasQuad, 0u) << "the shrub's leaf is bent out of its plane";
  // Far ahead and small: nothing clipped. Tree 0: trunk 6, crown 2, bough 6; tree 1: 3 + 3.
  const float at[3] = {0, -10, 400};
  EXPECT_EQ(Draw(at, 0), 14u);
  EXPECT_EQ(Draw(at, 1), 6u);
  EXPECT_EQ(Draw(at, 0, FIGURE_INSTANCE_COPY, 1), 6u) << "flag bit 0 draws the copy tree";
  EXPECT_EQ(Draw(at, 7), 0u) << "a tree past the model's";
  // The crown turned to the camera: its corners level across the view at the crown's depth.
  figure_Update(nullptr);
  EXPECT_NEAR(crown.view[0][1], crown.view[1][1], 1e-3f);
  // The width is twice the half width, 2 * 8 = 16. The absolute value leaves open which of the two
  // corners is on the left.
  EXPECT_NEAR(std::fabs(crown.view[1][0] - crown.view[0][0]), 16.0f, 1e-3f);
  EXPECT_NEAR(crown.view[2][1] - crown.view[1][1], 14.0f, 1e-3f);
}

TEST_F(TruckFigure, ChildrenHangFromTheirParentsTurn)
{
  // The zero corners only fill the argument and are replaced on the next line; the temporary array
  // lives until the call has copied them.
  Figure f = OneTriangle(std::array<float[3], 3>{}.data());
  f.meshes[0].vertices = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  truckfigure::Node child{0};
  child.offset = {2, 0, 0};
  // A full turn is 65536 units, so 16384 is 90 degrees.
  f.trees[0].root.angles = {0, 16384, 0}; // a quarter turn about y
  f.trees[0].reference = {1, 0, 0};
  f.trees[0].root.children = {child};
  FigureModel* m = Load(f);
  ASSERT_NE(m, nullptr);
  figure_Update(nullptr);
  const FigureNode& c = *m->trees[0].root->firstChild;
  // Vertex 0 is the mesh's origin, so its world position is the child's offset alone: (2, 0, 0)
  // turned a quarter about y has x = 0 and z = 2 or -2.
  EXPECT_NEAR(c.world[0][0], 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(c.world[0][2]), 2.0f, 1e-4f) << "the child's offset turned with the root";
  EXPECT_NEAR(m->trees[0].turnedReference[0], 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(m->trees[0].turnedReference[2]), 1.0f, 1e-4f);
  EXPECT_EQ(figure_NodeCount(), 2u);
}

TEST_F(TruckFigure, TheClipperRejectsCutsAndFansBySidePlane)
{
  // A plane that cuts off one corner puts two in its place, and a fan of n corners takes n - 2
  // triangles: 3 corners give 1, 4 after one cut give 2, 5 after two cuts give 3.
  const struct
  {
    float p[3][3];
    uint32_t triangles;
    const char* what;
  } cases[] = {
      {{{-1, -1, 50}, {1, -1, 50}, {0, 1, 50}}, 1, "inside every plane"},
      {{{-5000, -1, 50}, {-4000, -1, 50}, {-4500, 1, 50}}, 0, "wholly behind the left plane"},
      {{{-100, -1, 50}, {0, -1, 50}, {0, 1, 50}}, 2, "cut by the left plane: a quad"},
      {{{-100, 0, 50}, {100, 100, 50}, {0, -20, 50}}, 3, "cut by the left and upper planes"},
  };
  // With the instance and the camera both at the origin, the corners listed are already view
  // coordinates.
  const float origin[3] = {0, 0, 0};
  for (const auto& c : cases)
  {
    ASSERT_NE(Load(OneTriangle(c.p)), nullptr) << c.what;
    EXPECT_EQ(Draw(origin, 0), c.triangles) << c.what;
  }
}
} // namespace
