// eobj_test.cpp -- the scene-object table's links, removal, hide and show; the views'
// projection and visibility; the reciprocal square root; the message ring.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/ram.h"

#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "console/base/settings.h"

namespace
{
// Exercises the scene-object table, the views, the reciprocal root table and the message ring, all
// of them state that outlives a test, so each test resets the part it uses. For objects the
// fixture empties the table, which makes the first record index 0, and the tests compare link
// walks with expected index lists. Both walks stop after ten entries, so a wrongly closed loop
// fails a comparison instead of hanging.
class EngineObjects : public ::testing::Test
{
protected:
  void SetUp() override { eng::obj_init(); }

  // The indices on root list k, in order.
  static std::vector<int> List(int k)
  {
    std::vector<int> out;
    for (int16_t i = eng::obj_head(k); i >= 0 && out.size() < 10; i = eng::obj(i)->next[k])
      out.push_back(i);
    return out;
  }
  static std::vector<int> Children(int16_t parent)
  {
    std::vector<int> out;
    for (int16_t i = eng::obj(parent)->child; i >= 0 && out.size() < 10; i = eng::obj(i)->next[0])
      out.push_back(i);
    return out;
  }
};

using V = std::vector<int>;

TEST_F(EngineObjects, RootListsTakeHeadAndTailInserts)
{
  // Bits 0 and 1 of the flags choose the root lists, so 0x3 joins both and 0x2 only list 1.
  const int16_t a = eng::obj_create(1, nullptr, nullptr, -1, 0x3);
  const int16_t b = eng::obj_create(1, nullptr, nullptr, -1, 0x3);
  // Head of the first list only; the tail of list 1.
  const int16_t c = eng::obj_create(1, nullptr, nullptr, -1, 0x3 | eng::OBJ_HEAD);
  const int16_t d = eng::obj_create(1, nullptr, nullptr, -1, 0x2 | eng::OBJ_HEAD_CREATE);
  EXPECT_EQ(List(0), (V{c, a, b}));
  EXPECT_EQ(List(1), (V{d, a, b, c}));
  EXPECT_EQ(eng::obj(c)->flags & eng::OBJ_HEAD, 0u);
  // A negative model is refused with -1 and takes no record, so the count stays at 4.
  EXPECT_EQ(eng::obj_create(-1, nullptr, nullptr, -1, 1), -1);
  EXPECT_EQ(eng::obj_count(), 4);
}

TEST_F(EngineObjects, ModelZeroIsHiddenYetTakesARecordAndChildren)
{
  const int16_t root = eng::obj_create(0, nullptr, nullptr, -1, 1);
  EXPECT_EQ(root, 0);
  EXPECT_TRUE(eng::obj(root)->flags & eng::OBJ_HIDDEN);
  const int16_t kid = eng::obj_create(3, nullptr, nullptr, root, 0);
  EXPECT_EQ(Children(root), (V{kid}));
  // Mode 0 leaves alone the OBJ_HIDDEN that model 0 brought; it takes mode 1 to clear it.
  eng::obj_show(root, 0);
  EXPECT_TRUE(eng::obj(root)->flags & eng::OBJ_HIDDEN); // given back in mode 0
  eng::obj_show(root, 1);
  EXPECT_FALSE(eng::obj(root)->flags & eng::OBJ_HIDDEN);
}

TEST_F(EngineObjects, ChildrenShareTheirNextLinks)
{
  const int16_t p = eng::obj_create(1, nullptr, nullptr, -1, 1);
  const int16_t a = eng::obj_create(1, nullptr, nullptr, p, 0);
  const int16_t b = eng::obj_create(1, nullptr, nullptr, p, 0);
  const int16_t c = eng::obj_create(1, nullptr, nullptr, p, 0);
  EXPECT_EQ(Children(p), (V{a, b, c}));
  for (int k = 0; k < 4; k++)
    EXPECT_EQ(eng::obj(a)->next[k], b) << k;
  // Removing b must join a to c; removing a, the first child, must then move the parent's child
  // link to c.
  eng::obj_remove(b);
  EXPECT_EQ(Children(p), (V{a, c}));
  eng::obj_remove(a);
  EXPECT_EQ(Children(p), (V{c}));
}

TEST_F(EngineObjects, RemovalTakesTheSubtreeAndReusesHolesFirst)
{
  const int16_t r0 = eng::obj_create(1, nullptr, nullptr, -1, 1);
  const int16_t r1 = eng::obj_create(1, nullptr, nullptr, -1, 1);
  const int16_t k1 = eng::obj_create(1, nullptr, nullptr, r1, 0);
  const int16_t k2 = eng::obj_create(1, nullptr, nullptr, k1, 0);
  const int16_t r2 = eng::obj_create(1, nullptr, nullptr, -1, 1);
  EXPECT_EQ(eng::obj_count(), 5);
  // Records 1, 2 and 3 become holes, marked by a model below -1. The count stays 5 because it
  // marks the end of the used range, and r2 still sits at index 4.
  eng::obj_remove(r1);
  EXPECT_EQ(List(0), (V{r0, r2}));
  for (int16_t i : {r1, k1, k2})
    EXPECT_LT(eng::obj(i)->model, -1) << i;
  EXPECT_EQ(eng::obj_count(), 5);
  // The last record's removal shrinks the count by one only, leaving the holes below.
  eng::obj_remove(r2);
  EXPECT_EQ(eng::obj_count(), 4);
  EXPECT_EQ(List(0), (V{r0}));
  // The lowest hole is filled first: index 1, then 2, while each new root still joins the list's
  // tail.
  EXPECT_EQ(eng::obj_create(1, nullptr, nullptr, -1, 1), r1);
  EXPECT_EQ(eng::obj_create(1, nullptr, nullptr, -1, 1), k1);
  EXPECT_EQ(List(0), (V{r0, r1, k1}));
}

TEST_F(EngineObjects, HideModes)
{
  const int16_t p = eng::obj_create(1, nullptr, nullptr, -1, 1);
  const int16_t a = eng::obj_create(1, nullptr, nullptr, p, 0);
  const int16_t a1 = eng::obj_create(1, nullptr, nullptr, a, 0);
  const int16_t b = eng::obj_create(1, nullptr, nullptr, p, 0);
  const int16_t b1 = eng::obj_create(1, nullptr, nullptr, b, 0);
  auto Hidden = [&]
  {
    std::string s;
    for (int16_t i : {p, a, a1, b, b1})
    {
      const uint32_t f = eng::obj(i)->flags;
      s += f & eng::OBJ_HIDDEN_TREE ? 'T' : f & eng::OBJ_HIDDEN ? 'H' : '.';
    }
    return s;
  };
  struct Case
  {
    int16_t index;
    int mode;
    const char* hidden;
  };
  // Modes 0 and 1 flag the object alone, with different flags. Mode 2 adds its descendants, and
  // mode 3 also its later siblings with theirs: from a it reaches b and b1, but from b it leaves a
  // untouched.
  const Case cases[] = {{a, 0, ".T..."}, {a, 1, ".H..."}, {a, 2, ".HH.."},
                        {a, 3, ".HHHH"}, {p, 2, "HHHHH"}, {b, 3, "...HH"}};
  for (const Case& c : cases)
  {
    eng::obj_hide(c.index, c.mode);
    EXPECT_EQ(Hidden(), c.hidden) << c.index << " mode " << c.mode;
    // Showing in the same mode must undo the hide completely, or the next case would start with
    // flags left over.
    eng::obj_show(c.index, c.mode);
    EXPECT_EQ(Hidden(), ".....") << c.index << " mode " << c.mode;
  }
  eng::obj_set_alpha(a, 0x40);
  EXPECT_TRUE(eng::obj(a)->flags & eng::OBJ_CONST_ALPHA);
  EXPECT_EQ(eng::obj(a)->alpha, 0x40);
  eng::obj_set_alpha(a, -1);
  EXPECT_FALSE(eng::obj(a)->flags & eng::OBJ_CONST_ALPHA);
  eng::obj_state(a) = 5;
  EXPECT_EQ(eng::obj_get_flags(a) & 7, 5u);
}

using EngineObjectsDeath = EngineObjects;

TEST_F(EngineObjectsDeath, BogusParentAndRemovalOutOfRangeStop)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A board on the virtual clock for the stop's waits.
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  console::SetSetting("CONSOLE_AUDIO", "headless");
  board::MapRam();
  board::SetCurrent(std::make_unique<board::Board>());
  eng::obj_create(1, nullptr, nullptr, -1, 1);
  // The fatal stop feeds the watchdog for ever: the child is ended by the test's timer.
  EXPECT_EXIT(
      {
        alarm(1);
        eng::obj_create(1, nullptr, nullptr, 7, 0);
      },
      testing::KilledBySignal(SIGALRM), "");
  // Index 1 is just past the only record, 0. Death by SIGALRM shows that the call never returned;
  // had it come back, the child would have outlived the statement and the check would fail.
  EXPECT_EXIT(
      {
        alarm(1);
        eng::obj_remove(1);
      },
      testing::KilledBySignal(SIGALRM), "");
  board::SetCurrent(nullptr);
}

TEST(EngineViews, DefaultsProjectionAndFieldOfView)
{
  eng::views_reset();
  const eng::View& v = eng::view(0);
  EXPECT_EQ(v.cx, 256);
  EXPECT_EQ(v.cy, 192);
  EXPECT_NEAR(v.tan_h, std::tan(0.7853975 / 2), 1e-6);
  // Scale is the half width over the half-angle's tangent: 256 / 0.4142 is about 618.
  EXPECT_NEAR(v.scale_x, 256 / std::tan(0.7853975 / 2), 1e-3);
  EXPECT_NEAR(v.scale_y, 192 / std::tan(0.5890481 / 2), 1e-3);
  int16_t x, y;
  float cam[3];
  // Depth 1 is projected as depth 3.
  const float near[3] = {3, 1, 1};
  eng::view_project(0, near, &x, &y, cam);
  // With depth raised to 3, x is 3/3 of the scale: 256 + 618 = 874. cam still reports the true
  // depth of 1.
  EXPECT_EQ(x, int16_t(256 + 1.0f * v.scale_x));
  EXPECT_EQ(y, int16_t(192 + 1.0f / 3 * v.scale_y));
  EXPECT_EQ(cam[2], 1.0f);
  const float far_out[3] = {1e9f, -1e9f, 3};
  // Both offsets are far beyond 16 bits and must stop at the type's limits, not wrap.
  eng::view_project(0, far_out, &x, &y, nullptr);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(y, -32768);
  // Half of 90 degrees has tangent 1, and the minus sign must not reach the tangent.
  eng::view_set_fov(1, -90);
  EXPECT_NEAR(eng::view(1).tan_h, 1.0, 1e-6);
  EXPECT_NEAR(eng::view(1).scale_x, 256, 1e-3);
  // The camera goes only to the views of the mask.
  const float pos[3] = {0, 0, -10};
  const float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  eng::view_set_camera(pos, m, 0x4);
  EXPECT_EQ(eng::view(2).cam_p[2], -10);
  EXPECT_EQ(eng::view(0).cam_p[2], 0);
}

TEST(EngineViews, VisibilityPlanes)
{
  eng::views_reset();
  eng::view_set_fov(0, 90); // tangents 1 both ways... the vertical is three quarters
  const eng::View& v = eng::view(0);
  struct Case
  {
    float x, y, z, range, radius;
    bool visible;
    uint32_t planes;
  };
  const float tv = v.tan_v;
  // The mask's bits are 1 near, 2 right, 4 left, 8 top and 16 bottom, set where the sphere
  // straddles a plane. Depth 1.2 with radius 0.5 spans 0.7 to 1.7 and crosses the near plane; 0.5
  // with 0.5 reaches only 1.0 and is out. At x -60 the centre is about 7 outside the left plane,
  // far more than the radius 1.
  const Case cases[] = {
      {0, 0, 50, 1000, 1, true, 0},         // wholly inside
      {0, 0, 50, 50, 1, false, 0},          // at its visibility range
      {0, 0, 0.5f, 1000, 0.5f, false, 0},   // behind the near plane
      {0, 0, 1.2f, 1000, 0.5f, true, 1},    // across it
      {50, 0, 50, 1000, 1, true, 2},        // on the right edge
      {-50, 0, 50, 1000, 1, true, 4},       // on the left edge
      {-60, 0, 50, 1000, 1, false, 0},      // beyond the left
      {0, 50 * tv, 50, 1000, 1, true, 8},   // the top edge
      {0, -50 * tv, 50, 1000, 1, true, 16}, // the bottom edge
      {0, -60 * tv, 50, 1000, 1, false, 0}, // below
  };
  for (const Case& c : cases)
  {
    const float p[3] = {c.x, c.y, c.z};
    uint32_t planes = 0xFF;
    EXPECT_EQ(eng::visible(v, p, c.range, c.radius, &planes), c.visible)
        << c.x << "," << c.y << "," << c.z;
    if (c.visible)
    {
      EXPECT_EQ(planes, c.planes) << c.x << "," << c.y << "," << c.z;
    }
  }
}

TEST(EngineViews, LevelOfDetailAndReciprocalRoot)
{
  const float switches[3] = {400, 100, 0};
  // The first level whose switch distance does not exceed the distance wins: 400 takes 0, 399
  // takes 1 and 10 takes 2.
  EXPECT_EQ(eng::choose_lod(switches, 3, 1000), 0);
  EXPECT_EQ(eng::choose_lod(switches, 3, 400), 0);
  EXPECT_EQ(eng::choose_lod(switches, 3, 399), 1);
  EXPECT_EQ(eng::choose_lod(switches, 3, 10), 2);
  EXPECT_EQ(eng::choose_lod(switches, 1, 1e9f), 0);

  eng::rsqrt_init();
  EXPECT_EQ(eng::rsqrt_table()[1000], 0.00001f);
  // Entry 0 stands for 0.05, not 0, which keeps it finite, near 4.47.
  EXPECT_FLOAT_EQ(eng::rsqrt_table()[0], 1 / std::sqrt(0.05f));
  EXPECT_FLOAT_EQ(eng::rsqrt_table()[999], 1 / std::sqrt(2000000.0f));
  // Each band within a step of the true value.
  for (float x :
       {0.5f, 3.0f, 9.99f, 10.0f, 150.0f, 250.0f, 3999.0f, 4000.0f, 50000.0f, 1e5f, 1.5e6f})
    EXPECT_NEAR(eng::rsqrt(x), 1 / std::sqrt(x), 0.06f / std::sqrt(x)) << x;
  // Past the table's range the answer is the fixed entry 1000, not a computed root.
  EXPECT_EQ(eng::rsqrt(3e6f), 0.00001f);
}

TEST(EngineMessages, RingLinesClassesAndFreshness)
{
  eng::msg_reset();
  eng::msg_quiet(false);
  eng::msg(0, "first");
  EXPECT_STREQ(eng::msg_line(eng::msg_newest()), "GENERIC ERR: first");
  struct Case
  {
    int cls;
    const char* line;
  };
  const Case cases[] = {{1, "MBOX T-OUT: x"}, {2, "ANIM ERR: x"}, {3, "MATH ERR: x"},     {4, "x"},
                        {5, "MBOX ERR: x"},   {7, "x"},           {9, "UNKNOWN ERR 9: x"}};
  for (const Case& c : cases)
  {
    eng::msg(c.cls, "x");
    EXPECT_STREQ(eng::msg_line(eng::msg_newest()), c.line);
  }
  // 70 characters take two lines; four such messages push the first one's lines out.
  const std::string seventy(70, 'a');
  std::vector<std::string> texts;
  for (int n = 0; n < 4; n++)
  {
    std::string t = seventy;
    t[0] = char('0' + n);
    eng::msg(4, t.c_str());
  }
  const int w = eng::msg_newest();
  // A line holds 64 characters, so 70 split into 64 and 6. Four messages make eight lines for six
  // slots; after the newest slot w, w + 1 is the oldest left, the start of message 1.
  EXPECT_EQ(std::string(eng::msg_line(w)), std::string(6, 'a'));
  EXPECT_EQ(std::string(eng::msg_line((w + 5) % 6)), "3" + std::string(63, 'a'));
  EXPECT_EQ(std::string(eng::msg_line((w + 1) % 6)), "1" + std::string(63, 'a'));
  for (int k = 0; k < 6; k++)
    EXPECT_NE(eng::msg_line(k)[0], '0') << k; // the first message is gone
  EXPECT_TRUE(eng::msg_fresh(w));
  EXPECT_TRUE(eng::msg_fresh((w + 5) % 6));
  EXPECT_FALSE(eng::msg_fresh((w + 4) % 6));
  // Quiet drops messages but still marks one seen.
  eng::msg_seen_clear();
  eng::msg_quiet(true);
  eng::msg(0, "dropped");
  EXPECT_TRUE(eng::msg_seen());
  EXPECT_EQ(eng::msg_newest(), w);
  eng::msg_quiet(false);
}
} // namespace
