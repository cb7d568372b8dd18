// scene_test.cpp -- the scene renderer's instance walk over the probe's camera, read back from
// the frame packet as the mesh calls it made: levels of detail by distance, inherited and fixed,
// hidden and removed subtrees, the walk's depth limit, the view-dependent state without angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/inst.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/rend.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/xform.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/support/car/render_start.h"

namespace
{
namespace ee = console::ee;

constexpr int SLOT = 63;

template <typename T> T* InRam(size_t n = 1)
{
  auto* p = static_cast<T*>(heap_Alloc(nullptr, static_cast<int>(sizeof(T) * n)));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
  return p;
}

// An object of one untextured mesh: drawn at once, its call naming `word`.
ObjectRecord* Object(uint32_t word)
{
  auto* o = InRam<ObjectRecord>();
  auto* m = InRam<ee::Ptr32<void>>();
  auto* w = InRam<uint32_t>();
  *w = word;
  o->meshCount = 1;
  o->materials = m;
  o->meshes = w;
  return o;
}

// The mesh calls from quadword `from`.
std::vector<uint32_t> Calls(uint64_t from)
{
  std::vector<uint32_t> out;
  for (uint64_t q = from; q < g_pktUsed; ++q)
  {
    const auto* w = reinterpret_cast<const uint32_t*>(g_pktBase.get() + 16 * q);
    if ((w[0] & 0xF000FFFF) == 0x50000010 && w[3] == 0x6C0F0000)
    {
      out.push_back(w[1] & PKT_ADDR_MASK);
      q += 16;
    }
  }
  return out;
}

class CarScene : public ::testing::Test
{
protected:
  void SetUp() override
  {
    static bool once = false;
    if (!once)
    {
      cartest::StartRenderer(false);
      once = true;
    }
    gs_StartFrame();
    inst_ResetTables();
    view_SetupRaceViews(1);
    g_viewports[0].farZ = 4000.0f;
    // One model of three levels: switch distances 50, 150, 400.
    model = InRam<ModelRecord>();
    std::strcpy(model->name, "VIEWED");
    model->radius = 1.0f;
    model->lodCount = 3;
    const float switches[3] = {50, 150, 400};
    for (int k = 0; k < 3; ++k)
    {
      model->lods[k].switchDistance = switches[k];
      model->lods[k].object = Object(0x1000 * uint32_t(k + 1));
    }
    // The model's set as the resource sets keep a linked one.
    g_modelSets[SLOT] = {model, 1};
    DataSetSlot& s = g_dataSetSlots[SLOT];
    s.fileIndex = RES_FIRST_CAR;
    s.data = model;
    s.linked = s.hasDisplayData = 1;
    savedLimit = g_displaySetLimit;
    g_displaySetLimit = SLOT + 1;
    g_numViews = 1;
    cartest::OverheadCamera();
    camera_GetViewCamera(0, &camera);
  }
  void TearDown() override
  {
    g_modelSets[SLOT] = {};
    g_dataSetSlots[SLOT] = {};
    g_displaySetLimit = savedLimit;
    inst_ResetTables();
    // The calls name addresses nothing holds: the frame is dropped, not sent.
    pkt_Close();
    g_pktState[g_pktCurrent] = PKT_SENT;
    pkt_Kick();
  }
  // An instance of the model at `distance` along the camera's view axis.
  int16_t At(float distance, uint32_t flags = 0, int16_t parent = -1, float scale = 2.0f)
  {
    Transform* t = inst_AllocTransform();
    t->orientation = {};
    t->orientation.at(0, 0) = t->orientation.at(1, 1) = t->orientation.at(2, 2) = 1.0f;
    const Matrix33& r = camera.rotation;
    t->position = {camera.position.x + distance * r.at(2, 0),
                   camera.position.y + distance * r.at(2, 1),
                   camera.position.z + distance * r.at(2, 2)};
    if (parent >= 0)
      t->position = {0, 0, 0};
    const int16_t i = inst_Add(uint16_t(SLOT << 10), t, parent, flags);
    g_instances[i].scale = scale;
    return i;
  }
  std::vector<uint32_t> Frame()
  {
    const uint64_t from = g_pktUsed;
    rend_RenderFrame(0);
    return Calls(from);
  }
  ModelRecord* model = nullptr;
  CameraMatrix camera{};
  uint8_t savedLimit = 0;
};

using Calls_ = std::vector<uint32_t>;

TEST_F(CarScene, DistanceChoosesTheLevelAndCullsPastTheLast)
{
  struct Case
  {
    float distance;
    Calls_ drawn;
  };
  // Scale 2: levels up to 100, 300 and 800.
  const Case cases[] = {{80, {0x1000}}, {120, {0x2000}}, {500, {0x3000}}, {900, {}}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.distance);
    inst_ResetTables();
    At(c.distance);
    EXPECT_EQ(Frame(), c.drawn);
  }
}

TEST_F(CarScene, ADistanceIsMeasuredOnlyWhenTheStartingLevelHasALimit)
{
  model->lods[2].switchDistance = 0.0f; // the last level without limit
  struct Case
  {
    float distance;
    uint32_t flags;
    Calls_ drawn;
  };
  const Case cases[] = {
      {500, 0, {0x1000}},     // never measured: level 0
      {500, 8, {0x3000}},     // bit 3 measures it
      {120, 8, {0x2000}},     //
      {5, 4 | 2, {0x3000}},   // bit 2 with level 2 fixed, however near
      {900, 4 | 1, {0x2000}}, // and level 1 however far
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.distance) + " flags " + std::to_string(c.flags));
    inst_ResetTables();
    At(c.distance, c.flags);
    EXPECT_EQ(Frame(), c.drawn);
  }
}

TEST_F(CarScene, HiddenParentsPassTheirTransformOnAndBit31RemovesTheSubtree)
{
  // A parent hidden in view 0 with a child: the child alone, placed by the parent's transform.
  const int16_t parent = At(60, 1u << 8);
  At(0, 0, parent);
  EXPECT_EQ(Frame(), (Calls_{0x1000}));
  inst_ResetTables();
  const int16_t gone = At(60, 0x80000000u);
  At(0, 0, gone);
  EXPECT_TRUE(Frame().empty());
  // Hidden without children: nothing.
  inst_ResetTables();
  At(60, 1u << 8);
  EXPECT_TRUE(Frame().empty());
}

TEST_F(CarScene, AWalkDeeperThanTenLevelsStopsThereAndKeepsTheStackBalanced)
{
  int16_t at = At(60);
  for (int depth = 1; depth < 14; ++depth)
    at = At(0, 0, at);
  Matrix44* const top = g_viewStack.top;
  testing::internal::CaptureStdout();
  const Calls_ drawn = Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(drawn.size(), 10u) << "depths 0 to 9";
  EXPECT_EQ(g_viewStack.top, top) << "every push popped";
  EXPECT_NE(out.find("deeper than 10 levels"), std::string::npos) << out;
}

TEST_F(CarScene, AViewDependentLevelWithoutAnglesTakesIdentityRows)
{
  model->lods[0].lodFlags = 0x10;
  g_viewUVRows[0][0] = 5.0f;
  At(60, 1u << 19); // a root instance: no parent to take the angles from
  Frame();
  EXPECT_EQ(g_viewUVRows[0][0], 1.0f);
  EXPECT_EQ(g_viewUVRows[0][1], 0.0f);
  EXPECT_EQ(g_viewUVRows[1][1], 1.0f);
  EXPECT_EQ(g_viewUVCentre[0], 0.5f);
  EXPECT_EQ(g_viewUVCentre[1], 0.5f);
}
} // namespace
