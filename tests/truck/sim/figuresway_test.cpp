// figuresway_test.cpp -- the figure trees in the wind: the 50-slot table, the sway's stiffness
// and spring, a truck knocking an instance onto its own copy that springs back and is released
// 120 frames after the truck has left, and a copy that cannot be had leaving the instance on
// the shared tree. Over the demo world's two trees.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/truck/truck_log.h"
#include "tools/mktruckdata/truck_figure.h"
#include "truck/engine/figure.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/rand.h"
#include "truck/sim/figuresway.h"

namespace
{
alignas(64) uint8_t s_heap[1 << 20];

class TruckFigureSway : public ::testing::Test
{
protected:
  void SetUp() override
  {
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    figure_ModuleInit();
    rand_Seed();
    m_bytes = truckfigure::Build(truckfigure::DemoTrees());
    m_model = figure_Load(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    ASSERT_NE(m_model, nullptr);
    ASSERT_EQ(figure_SetupSway(m_model), 1);
    figure_Update(nullptr);
    truck_support::TakeDebugLog();
  }
  void TearDown() override { figure_SwayReset(); }
  FigureTree& Slot(int k) { return m_model->trees.get()[k]; }
  std::vector<uint8_t> m_bytes;
  FigureModel* m_model = nullptr;
};

TEST_F(TruckFigureSway, TheModelTakesFiftySlotsItsOwnTreesFirstAndPermanent)
{
  EXPECT_EQ(m_model->treeCount, FIGURE_SWAY_SLOTS);
  EXPECT_EQ(Slot(0).flags, FIGURE_TREE_PERMANENT);
  EXPECT_EQ(Slot(1).flags, FIGURE_TREE_PERMANENT);
  EXPECT_NE(Slot(1).root.get(), nullptr);
  for (int k = 2; k < static_cast<int>(FIGURE_SWAY_SLOTS); ++k)
    EXPECT_EQ(Slot(k).root.get(), nullptr) << k;
  // The model still updates and draws over the empty slots; a permanent tree is never freed.
  EXPECT_EQ(figure_Update(nullptr), 1);
  EXPECT_EQ(figure_ReleaseTree(0), 0);
  EXPECT_NE(Slot(0).root.get(), nullptr);
  EXPECT_EQ(figure_ReleaseTree(7), -1) << "an empty slot";
  EXPECT_EQ(figure_SetupSway(nullptr), 0);
  EXPECT_FALSE(figure_SwayReady());
}

TEST_F(TruckFigureSway, StiffnessStopsTheWindOnItsAxisAndTheSpringStillActs)
{
  FigureNode node{};
  node.stiffness[0] = 1.0f, node.stiffness[1] = 0.0f, node.stiffness[2] = 0.5f;
  node.restAngles[0] = 100.0f;
  const float wind[3] = {0.25f, 0.25f, 0.25f};
  for (int f = 0; f < 4; ++f)
    figure_SwayNode(&node, wind, 1);
  // x: no wind (stiffness 1), only the spring pulling toward the rest angle 100.
  EXPECT_GT(node.angles[0], 0.0f);
  EXPECT_LT(node.angles[0], 100.0f);
  // y takes the wind's y in full, z the wind's x by half.
  EXPECT_GT(node.angles[1], 0.0f);
  EXPECT_GT(node.angles[2], 0.0f);
  EXPECT_LT(node.angles[2], node.angles[1]);
  // Without wind the spring brings every axis back to rest, the damping settling it.
  const float calm[3] = {};
  for (int f = 0; f < 600; ++f)
    figure_SwayNode(&node, calm, 1);
  EXPECT_NEAR(node.angles[0], 100.0f, 1.0f);
  EXPECT_NEAR(node.angles[1], 0.0f, 1.0f);
}

TEST_F(TruckFigureSway, ATruckKnocksItsOwnCopyThatSpringsBackAndIsReleasedAfterItLeaves)
{
  // Two instances of the tall tree; the truck drives into the first only.
  FigureInstance in[2] = {{{0, 0, 0}, 0, 0, 0, 0}, {{500, 0, 0}, 0, 0, 0, 0}};
  const float inside[3] = {3, 3, -4}, away[3] = {200, 3, 200};
  figure_TestInstances(in, 2, inside, 10.0f);
  ASSERT_EQ(in[0].flags, FIGURE_INSTANCE_COPY | FIGURE_INSTANCE_INSIDE);
  EXPECT_EQ(in[1].flags, 0) << "the other instance stays on the shared tree";
  const int copy = in[0].copyTree;
  EXPECT_GE(copy, 2);
  FigureTree& c = Slot(copy);
  EXPECT_EQ(c.flags, FIGURE_TREE_PUSHED);
  EXPECT_EQ(c.useCount, 1u);
  // The push points from the truck to the instance in the ground plane: (dz, dx) / L.
  EXPECT_NEAR(c.push[0], 4.0f / 5.0f, 1e-5f);
  EXPECT_NEAR(c.push[1], -3.0f / 5.0f, 1e-5f);
  ASSERT_NE(c.root.get(), Slot(0).root.get());
  EXPECT_EQ(c.root->childCount, Slot(0).root->childCount) << "the whole tree is copied";
  // Each frame inside pushes the copy's root 2500 x the direction; the shared tree only sways.
  const float wind[3] = {};
  const float start = c.root->angles[0];
  for (int f = 0; f < 4; ++f)
  {
    figure_Update(nullptr);
    figure_SwayAll(wind);
    figure_TestInstances(in, 2, inside, 10.0f);
  }
  EXPECT_NEAR(c.root->angles[0] - start, 4 * 2500.0f * 0.8f, 1.0f);
  // Out: the push stops, the copy springs back, the countdown runs 120 frames.
  figure_CheckInstances(2, in); // no racer: nothing tested, the countdown not yet started
  figure_TestInstances(in, 2, away, 10.0f);
  EXPECT_EQ(in[0].flags, FIGURE_INSTANCE_COPY);
  EXPECT_EQ(in[0].releaseCountdown, FIGURE_RELEASE_FRAMES);
  EXPECT_EQ(c.flags & FIGURE_TREE_PUSHED, 0);
  const float knocked = std::fabs(c.root->angles[0] - c.root->restAngles[0]);
  for (int f = 0; f < 119; ++f)
  {
    figure_SwayAll(wind);
    figure_CheckInstances(2, in);
  }
  EXPECT_LT(std::fabs(c.root->angles[0] - c.root->restAngles[0]), knocked);
  EXPECT_EQ(in[0].flags, FIGURE_INSTANCE_COPY) << "119 frames on";
  figure_CheckInstances(2, in);
  EXPECT_EQ(in[0].flags, 0) << "released at 120";
  EXPECT_EQ(Slot(copy).root.get(), nullptr);
  // The spare records came back: the next knock gets a copy again.
  figure_TestInstances(in, 2, inside, 10.0f);
  EXPECT_EQ(in[0].flags, FIGURE_INSTANCE_COPY | FIGURE_INSTANCE_INSIDE);
}

TEST_F(TruckFigureSway, ACopyThatCannotBeHadLeavesTheInstanceOnItsSharedTree)
{
  // The one spare tree record in use by the first instance: the second keeps its tree.
  FigureInstance in[2] = {{{0, 0, 0}, 0, 0, 0, 0}, {{500, 0, 0}, 0, 1, 0, 0}};
  const float first[3] = {0, 3, 0}, second[3] = {500, 3, 0};
  figure_TestInstances(in, 1, first, 10.0f);
  ASSERT_TRUE(in[0].flags & FIGURE_INSTANCE_COPY);
  figure_TestInstances(in + 1, 1, second, 10.0f);
  EXPECT_EQ(in[1].flags, 0);
  EXPECT_EQ(in[1].tree, 1);
  EXPECT_EQ(in[1].copyTree, 0) << "never a slot that holds no tree";
  // It draws its shared tree meanwhile.
  figure_Update(nullptr);
  EXPECT_EQ(figure_DrawInstances(2, in), 1);
}
} // namespace
