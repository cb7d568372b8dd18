// animob_test.cpp -- spinners (the class-8 table, speeds, axes, staggering), the start frames of
// animations playing without pause, and the sliding-texture table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/worldob.h"
#include "boat/sim/animob.h"
#include "boat/sim/slidetex.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
WorldOb* NewOb(uint16_t cls, uint16_t sub)
{
  auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  worldob_Init(ob);
  // Set after worldob_Init, so these values stand whatever it writes there.
  ob->obClass = cls;
  ob->obSubtype = sub;
  return ob;
}

// A spinner's record hangs from the object's racer pointer, so this cast holds only for objects
// given a spinner.
Spinner* SpinnerOf(WorldOb* ob)
{
  return reinterpret_cast<Spinner*>(ob->racer.get());
}

class BoatSpinners : public testing::Test
{
protected:
  void SetUp() override { boat_fakes::Init(1u << 20); }
};
} // namespace

TEST_F(BoatSpinners, SubtypesPickFlagsAndSpeeds)
{
  struct Case
  {
    uint16_t subtype;
    uint32_t flags, speed;
  };
  // 0x40 marks a spin about the object's own axis, with the axis code (1, 2 or 4) in the low three
  // bits; 0x80 marks a world axis, with the same code three bits higher. So 0x44 is own axis 4,
  // and 0x90 is 0x80 + (2 << 3), world axis 2.
  const Case cases[] = {
      {1, 0x41, 2184}, {2, 0x41, 436},   {3, 0x41, 218},  {19, 0x41, 109},
      {4, 0x42, 2184}, {6, 0x42, 218},   {20, 0x42, 109}, {9, 0x44, 218},
      {21, 0x44, 109}, {10, 0x88, 2184}, {22, 0x88, 109}, {13, 0x90, 2184},
      {14, 0x90, 436}, {23, 0x90, 109},  {18, 0xA0, 218}, {24, 0xA0, 109},
  };
  for (const Case& c : cases)
  {
    WorldOb* ob = NewOb(8, c.subtype);
    EXPECT_EQ(spinner_OnObject(ob, 0), 0);
    Spinner* s = SpinnerOf(ob);
    ASSERT_NE(s, nullptr) << c.subtype;
    EXPECT_EQ(s->flags, c.flags) << c.subtype;
    EXPECT_EQ(s->speed, c.speed) << c.subtype;
    EXPECT_EQ(ob->update.get(), &spinner_Update) << c.subtype;
  }
}

TEST_F(BoatSpinners, VariantsOutsideTheTableStandStillAndTheRecordIsCleared)
{
  EXPECT_EQ(spinner_Speed(0), 0u);
  EXPECT_EQ(spinner_Speed(5), 0u);
  EXPECT_EQ(spinner_Speed(-1), 0u);
  // A record left over in the heap must not leak into a new spinner.
  void* mark = level_GetMark();
  auto* junk = static_cast<uint32_t*>(level_Alloc(sizeof(Spinner)));
  for (size_t i = 0; i < sizeof(Spinner) / 4; ++i)
    junk[i] = 0xDEADBEEF;
  level_Release(mark);
  WorldOb* ob = NewOb(8, 1);
  orient_Identity(&ob->orient);
  // Variant 7 has no speed. The first angle is instance times speed, so instance 5 still starts at
  // 5 x 0 = 0.
  spinner_Create(0x42, ob, 7, 5);
  Spinner* s = SpinnerOf(ob);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->speed, 0u);
  EXPECT_EQ(s->angle, 0u);
  spinner_Update(ob);
  EXPECT_EQ(ob->orient.rot[0], 1.0f);
  EXPECT_EQ(ob->orient.rot[4], 1.0f);
}

TEST_F(BoatSpinners, InstanceStaggersTheFirstAngle)
{
  WorldOb* ob = NewOb(8, 5);
  spinner_Create(0x42, ob, 2, 3);
  // Variant 2 turns 436 a frame, and instance 3 starts three frames ahead: 3 x 436 = 1,308.
  EXPECT_EQ(SpinnerOf(ob)->angle, 1308u);
}

TEST_F(BoatSpinners, WorldAxisSpinTurnsAboutTheVerticalBy2184AFrame)
{
  // Subtype 13 is flags 0x90 at speed 2184. Created as instance 0, it starts at angle 0 and reads
  // 2184, 4368 and 6552 after the three updates.
  WorldOb* ob = NewOb(8, 13);
  // a tilted object: turning about the world's vertical keeps every axis's height
  orient_SetEuler(&ob->orient, 3000, 5000, -7000);
  Orient start = ob->orient;
  spinner_OnObject(ob, 0);
  for (int frame = 1; frame <= 3; ++frame)
  {
    spinner_Update(ob);
    EXPECT_EQ(SpinnerOf(ob)->angle, 2184u * frame);
    float spin[9];
    // Axis code 2 is the vertical. The rotation is built for the whole angle since the start, so
    // the check would show any error that builds up from frame to frame.
    ASSERT_TRUE(spinner_AxisRotation(spin, 2, static_cast<int32_t>(2184 * frame)));
    for (int row = 0; row < 3; ++row)
    {
      // Each row of rot is one of the object's axes, and its middle element is that axis's height.
      EXPECT_NEAR(ob->orient.rot[3 * row + 1], start.rot[3 * row + 1], 1e-5f) << frame;
      float want[3] = {0, 0, 0};
      // The row times the spin matrix. The spin stands on the right, which makes it a turn about
      // the world's axis and not the object's own.
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          want[j] += start.rot[3 * row + k] * spin[3 * k + j];
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(ob->orient.rot[3 * row + j], want[j], 1e-5f);
    }
  }
}

TEST_F(BoatSpinners, OwnAxisSpinKeepsTheLocalAxisAndAxisCodesZeroAndSevenChangeNothing)
{
  WorldOb* ob = NewOb(8, 1);
  orient_SetEuler(&ob->orient, 3000, 5000, -7000);
  const Orient start = ob->orient;
  spinner_Create(0x41, ob, 1, 0); // about the object's own X
  spinner_Update(ob);
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(ob->orient.rot[j], start.rot[j], 1e-5f); // row 0: the local X stays
  // Row 0 would also stay put if nothing had turned, so another row has to have moved.
  EXPECT_GT(std::fabs(ob->orient.rot[4] - start.rot[4]), 1e-3f);

  // Axis codes 0 and 7 for an own-axis spin (0x40, 0x47) and for a world-axis one (0x80, 0xB8,
  // where 7 << 3 is 0x38), then flags with neither kind set. The comparison below is exact: the
  // orientation has to be left untouched, not merely close.
  for (uint32_t flags : {0x40u, 0x47u, 0x80u, 0xB8u, 0x00u})
  {
    WorldOb* still = NewOb(8, 1);
    orient_SetEuler(&still->orient, 100, 200, 300);
    const Orient before = still->orient;
    spinner_Create(flags, still, 1, 0);
    spinner_Update(still);
    for (int j = 0; j < 9; ++j)
      EXPECT_EQ(still->orient.rot[j], before.rot[j]) << flags;
  }
}

TEST(BoatAnimatedObjects, StartFrameStaysInsideTheCycle)
{
  struct Case
  {
    int instance, frames, start;
  };
  // Starts run from 1 to frames - 1, since frame 0 isn't part of the loop. With six frames,
  // instances 0, 1 and 2 start at 2, 3 and 5, though instances may share a start: 0 and 3 both get
  // 2. Counts of 0 and 1 have no such range and still give 1, which is why the bounds below are
  // checked from two frames up.
  const Case cases[] = {
      {3, 6, 2}, {2, 6, 5}, {0, 6, 2}, {1, 6, 3}, {5, 6, 1},      {4, 6, 3},
      {0, 2, 1}, {7, 2, 1}, {0, 1, 1}, {9, 0, 1}, {1000, 31, 12},
  };
  for (const Case& c : cases)
  {
    const int f = animob_StartFrame(c.instance, c.frames);
    EXPECT_EQ(f, c.start) << c.instance << " of " << c.frames;
    if (c.frames >= 2)
    {
      EXPECT_GE(f, 1);
      EXPECT_LT(f, c.frames);
    }
  }
}

namespace
{
struct Scroll
{
  Mesh3dObject* mesh;
  float du, dv;
};
// Global because slidetex_Scroll is a plain function pointer, and a function put there can't carry
// state of its own.
std::vector<Scroll> g_scrolls;
void Record(Mesh3dObject* mesh, float du, float dv)
{
  g_scrolls.push_back({mesh, du, dv});
}

// Puts Record in place of the scroll hook for the length of a test. TearDown has to put the saved
// function back, or later tests would go on recording.
class BoatSlidingTextures : public testing::Test
{
protected:
  void SetUp() override
  {
    boat_fakes::Init(1u << 20);
    slidetex_Reset();
    g_scrolls.clear();
    saved_ = slidetex_Scroll;
    slidetex_Scroll = Record;
  }
  void TearDown() override { slidetex_Scroll = saved_; }
  WorldOb* Sliding(uint16_t code, uintptr_t meshTag)
  {
    WorldOb* ob = NewOb(10, code);
    (void)meshTag;
    // Each call makes a new block, so each object counts as a separate mesh. Record keeps only the
    // address and never reads the block.
    ob->mesh = level_AllocClear(16);
    meshes_.push_back(ob->mesh.get());
    return ob;
  }
  void (*saved_)(Mesh3dObject*, float, float) = nullptr;
  std::vector<void*> meshes_;
};
} // namespace

TEST_F(BoatSlidingTextures, CodesGiveTheirSteps)
{
  struct Case
  {
    uint32_t code;
    int du, dv;
  };
  // Codes come in runs of three, for steps of 4, 15 and 30: 1 to 3 move v forward, 6 to 8 back, 11
  // to 13 move u forward, 16 to 18 back. The codes between the runs are refused below.
  const Case cases[] = {{1, 0, 4},   {2, 0, 15},  {3, 0, 30},   {6, 0, -4},
                        {7, 0, -15}, {8, 0, -30}, {11, 4, 0},   {12, 15, 0},
                        {13, 30, 0}, {16, -4, 0}, {17, -15, 0}, {18, -30, 0}};
  for (const Case& c : cases)
  {
    // Starting at 99 shows that both outputs are written, the zero one included.
    int du = 99, dv = 99;
    ASSERT_TRUE(slidetex_Step(c.code, &du, &dv)) << c.code;
    EXPECT_EQ(du, c.du) << c.code;
    EXPECT_EQ(dv, c.dv) << c.code;
  }
  for (uint32_t bad : {0u, 4u, 5u, 9u, 10u, 14u, 15u, 19u, 20u, 21u, 65535u})
  {
    int du = 0, dv = 0;
    EXPECT_FALSE(slidetex_Step(bad, &du, &dv)) << bad;
  }
}

TEST_F(BoatSlidingTextures, SharedMeshMovesOnceAFrame)
{
  WorldOb* a = Sliding(12, 0);
  WorldOb* b = NewOb(10, 12);
  WorldOb* c = NewOb(10, 12);
  b->mesh = a->mesh;
  c->mesh = a->mesh;
  WorldOb* d = Sliding(3, 1);
  WorldOb* e = Sliding(16, 2);
  for (WorldOb* ob : {a, b, c, d, e})
  {
    EXPECT_EQ(slidetex_Create(ob, 0), 0);
    EXPECT_EQ(ob->update.get(), &slidetex_Update);
  }
  // Five objects but three meshes: a, b and c share one table entry.
  EXPECT_EQ(slidetex_State.count, 3);
  gameloop_FrameCounter = 0; // the first update after a reset always runs
  for (WorldOb* ob : {a, b, c, d, e})
    slidetex_Update(ob);
  // The first object's update moves the whole table, in the order the meshes were entered; the
  // other four find the frame already done.
  ASSERT_EQ(g_scrolls.size(), 3u);
  EXPECT_EQ(g_scrolls[0].mesh, a->mesh.get());
  EXPECT_EQ(g_scrolls[0].du, 15.0f);
  EXPECT_EQ(g_scrolls[0].dv, 0.0f);
  EXPECT_EQ(g_scrolls[1].dv, 30.0f);
  EXPECT_EQ(g_scrolls[2].du, -4.0f);
  slidetex_Update(a); // same frame: nothing more
  EXPECT_EQ(g_scrolls.size(), 3u);
  gameloop_FrameCounter = 1;
  // It needn't be the first object: e alone moves all three meshes in the new frame.
  slidetex_Update(e);
  EXPECT_EQ(g_scrolls.size(), 6u);
}

TEST_F(BoatSlidingTextures, TwentyFirstMeshIsRefusedAndUnknownCodesMoveNothing)
{
  for (int i = 0; i < SLIDETEX_MAX_MESHES; ++i)
    slidetex_Create(Sliding(1, i), i);
  WorldOb* extra = Sliding(1, 99);
  testing::internal::CaptureStdout();
  EXPECT_EQ(slidetex_Create(extra, 20), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sliding-texture meshes"), std::string::npos);
  // Create returns 0 for a refused object as well, so the missing update function is what tells
  // the two apart.
  EXPECT_EQ(extra->update.get(), nullptr);
  EXPECT_EQ(slidetex_State.count, SLIDETEX_MAX_MESHES);

  WorldOb* none = NewOb(10, 1);
  EXPECT_EQ(slidetex_Create(none, 0), 0);
  EXPECT_EQ(none->update.get(), nullptr);

  slidetex_Reset();
  // Code 5 has no step. The entry is written straight into the table, so that the update is what
  // meets the unknown code.
  slidetex_State.entries[0] = {5, static_cast<Mesh3dObject*>(extra->mesh.get())};
  slidetex_State.count = 1;
  gameloop_FrameCounter = 7;
  testing::internal::CaptureStdout();
  slidetex_Update(extra);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown Sliding TC arg!\n");
  EXPECT_TRUE(g_scrolls.empty());
}

TEST(BoatFlipBooks, CountsAndStaggeredStart)
{
  EXPECT_EQ(flipbook_Count(20), 30);
  EXPECT_EQ(flipbook_Count(21), 45);
  EXPECT_EQ(flipbook_Count(22), 60);
  EXPECT_EQ(flipbook_Count(23), 0);
  EXPECT_EQ(flipbook_Count(19), 0);
  // instance 5 of 30: counter 35 - 30 = 5, showing mesh 2
  EXPECT_EQ(flipbook_StartCounter(5, 30), 5);
  // The counter moves in half-mesh steps, so each mesh is shown for two counts.
  EXPECT_EQ(flipbook_StartCounter(5, 30) / 2, 2);
  EXPECT_EQ(flipbook_StartCounter(0, 45), 0);
  // The start is instance x 7 reduced by the count: 13 x 7 = 91, and 91 - 60 = 31.
  EXPECT_EQ(flipbook_StartCounter(13, 60), 31);
  // the product is taken as a 16-bit value before the reduction
  EXPECT_EQ(flipbook_StartCounter(10000, 60), static_cast<uint16_t>(70000) % 60);
}
