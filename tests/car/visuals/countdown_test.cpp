// countdown_test.cpp -- the race-start countdown over the generated "hud.lzs": the hidden first
// half second, each number's picture and sound once, the fly-in depth, every view in front of its
// own camera, leaving during the count, and a full label table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "car/core/camera.h"
#include "car/core/clock.h"
#include "car/core/gs.h"
#include "car/core/inst.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/probe/standins/standins.h"
#include "car/visuals/countdown.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkcarsets/set_builder.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr int HUD = RES_FIRST_FRONT_END + 7;

class Countdown : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[i],
                           i == HUD ? kesh_content::FileBytes(i) : carset::Empty(), false);
    const carset::TexturePair pair = carset::BuildTextures(kesh_content::SetTextures(HUD));
    fake_server::AddFile("ps2all\\hud.tdd", pair.tdd, false);
    fake_server::AddFile("ps2all\\hud.tdi", pair.tdi, false);
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
  void SetUp() override
  {
    inst_ResetTables();
    ASSERT_GE(res_Load(HUD, 0, 0, 0, nullptr), 0);
    for (int n = 1; n <= 3; ++n)
    {
      const std::string name = "CNTDWN" + std::to_string(n);
      ASSERT_NE(model_FindPicture(name.c_str(), &ids[n], 0, RES_SLOT_COUNT - 1), nullptr) << n;
    }
    g_countdown = {};
    gs_SetFrameRate(60);
    g_frameCounter = 1000;
    clock_Resume();
    clock_Init();
    // View v looks down a different world axis from its own place.
    for (int v = 0; v < CAMERA_VIEWS; ++v)
    {
      Camera& c = g_cameras[v];
      c.position = {100.0f * float(v), 10.0f, -50.0f};
      c.orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
      if (v == 1)
        c.orientation = {{0, 0, -1, 0, 1, 0, 1, 0, 0}}; // looking down +x
    }
    standins::Calls().clear();
    clock_TimerStart(3.5f);
  }
  void TearDown() override
  {
    countdown_Update(0);
    res_UnloadAll();
  }
  // One displayed frame of the countdown state: the count, then the camera publication's call.
  static void Frame()
  {
    ++g_frameCounter;
    raceaudio_CheckTimeUp();
    countdown_Update(g_timerSecondsLeft > 0 ? 1 : 0);
  }
  static std::vector<std::string> Sounds()
  {
    std::vector<std::string> out;
    for (const std::string& s : standins::Calls())
      if (s.rfind("raceaudio_Play:", 0) == 0)
        out.push_back(s);
    return out;
  }
  static Vec3 Centre(const Label* l)
  {
    Vec3 c{};
    for (const LabelVertex& v : l->vertices)
      c = {c.x + v.x / 4, c.y + v.y / 4, c.z + v.z / 4};
    return c;
  }
  uint16_t ids[4] = {};
};
} // namespace

TEST_F(Countdown, NumbersThreeTwoOneEachWithItsSoundOnceAfterAHiddenHalfSecond)
{
  g_numViews = 1;
  struct Seen
  {
    int frame;
    int number; // the count on that frame
    bool hidden;
    uint16_t picture;
  };
  std::vector<Seen> seen;
  std::vector<size_t> soundsAt; // how many sounds had played by each frame
  for (int f = 1; f <= 210; ++f)
  {
    Frame();
    const Label* l = g_countdown.labels[0];
    if (!l)
      break;
    seen.push_back({f, g_timerSecondsLeft, (l->flags & 0x8000) != 0, l->pictureId});
    soundsAt.push_back(Sounds().size());
  }
  ASSERT_EQ(seen.size(), 209u) << "the label goes with the count's last frame";
  for (const Seen& s : seen)
  {
    SCOPED_TRACE(s.frame);
    if (s.number == 4)
      EXPECT_TRUE(s.hidden) << "nothing shows in the first half second";
    else
    {
      EXPECT_FALSE(s.hidden);
      EXPECT_EQ(s.picture, ids[s.number]);
    }
  }
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"raceaudio_Play:88", "raceaudio_Play:90",
                                                "raceaudio_Play:78"}));
  // Each sound on the frame its number first shows.
  for (int n : {3, 2, 1})
  {
    const auto first =
        std::find_if(seen.begin(), seen.end(), [n](const Seen& s) { return s.number == n; });
    ASSERT_NE(first, seen.end());
    const size_t at = size_t(first - seen.begin());
    EXPECT_EQ(soundsAt[at], size_t(4 - n)) << n;
    EXPECT_EQ(soundsAt[at - 1], size_t(3 - n)) << n;
  }
  Frame();
  EXPECT_EQ(g_countdown.labels[0], nullptr);
  EXPECT_EQ(g_timerSecondsLeft, -1);
  EXPECT_EQ(g_labelCount, 0);
}

TEST_F(Countdown, EachViewsNumberFliesInFromTwelveFeetToFiveBeforeItsOwnCamera)
{
  g_numViews = 2;
  // Frames into the count and the depth they show the number at: 12 ft as a second begins,
  // closing in, then held at 5 ft for the second's last 5/12.
  const struct
  {
    int frames;
    float depth;
  } cases[] = {{31, 11.8f}, {45, 8.8f}, {60, 5.8f}, {75, 5.0f}, {89, 5.0f}, {91, 11.8f}};
  int done = 0;
  for (const auto& c : cases)
  {
    while (done < c.frames)
      Frame(), ++done;
    SCOPED_TRACE(c.frames);
    for (int v = 0; v < 2; ++v)
    {
      const Label* l = g_countdown.labels[v];
      ASSERT_NE(l, nullptr) << v;
      const Camera& cam = g_cameras[v];
      const Vec3 centre = Centre(l), forward{cam.orientation.at(2, 0), cam.orientation.at(2, 1),
                                             cam.orientation.at(2, 2)};
      const Vec3 d{centre.x - cam.position.x, centre.y - cam.position.y, centre.z - cam.position.z};
      EXPECT_NEAR(d.x * forward.x + d.y * forward.y + d.z * forward.z, c.depth, 0.21f) << v;
      EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), c.depth, 0.21f) << v;
      EXPECT_EQ(l->flags & 0x000F, 1 << v) << "seen in its own view only";
      EXPECT_FALSE(l->flags & 0x8000);
    }
  }
}

TEST_F(Countdown, ViewsBeforeTheLastCatchUpWithTheNewNumberOnTheNextFrame)
{
  g_numViews = 3;
  while (g_timerSecondsLeft != 2)
    Frame();
  // The frame the count became 2: the last view swapped, the others kept 3 for this frame.
  EXPECT_EQ(g_countdown.labels[0]->pictureId, ids[3]);
  EXPECT_EQ(g_countdown.labels[1]->pictureId, ids[3]);
  EXPECT_EQ(g_countdown.labels[2]->pictureId, ids[2]);
  Frame();
  for (int v = 0; v < 3; ++v)
    EXPECT_EQ(g_countdown.labels[v]->pictureId, ids[2]) << v;
  EXPECT_EQ(Sounds().size(), 2u) << "one sound a number, not one a view";
}

TEST_F(Countdown, LeavingDuringTheCountFreesEveryViewsLabel)
{
  g_numViews = 4;
  for (int f = 0; f < 100; ++f)
    Frame();
  for (Label* l : g_countdown.labels)
    ASSERT_NE(l, nullptr);
  // The race is left for the front end, which has one view.
  g_numViews = 1;
  countdown_Update(0);
  for (Label* l : g_countdown.labels)
    EXPECT_EQ(l, nullptr);
  EXPECT_EQ(g_labelCount, 0);
  EXPECT_EQ(g_timerSecondsLeft, -1);
}

TEST_F(Countdown, AFullLabelTableLeavesTheViewWithoutOneUntilThereIsRoom)
{
  g_numViews = 1;
  const float corners[12] = {};
  const uint8_t white[4] = {255, 255, 255, 255};
  std::vector<Label*> filler;
  while (Label* l = label_Create(4, corners, 0, white, 1, 0))
    filler.push_back(l);
  Frame();
  EXPECT_EQ(g_countdown.labels[0], nullptr);
  label_Free(filler.back());
  Frame();
  ASSERT_NE(g_countdown.labels[0], nullptr);
  EXPECT_TRUE(g_countdown.labels[0]->flags & 0x8000);
  for (size_t k = 0; k + 1 < filler.size(); ++k)
    label_Free(filler[k]);
}
