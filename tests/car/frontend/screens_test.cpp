// screens_test.cpp -- the front-end screens' shared pieces over the generated menu set: the
// background's quads for each view count (corners, views, picture), its whole-quad wrap, the
// scroll kept from one screen's background to the next, the background's band by screen, full
// label and sprite tables; and the return path screen by screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/core/clock.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/frontend/screens.h"
#include "car/visuals/sprite.h"
#include "tests/car/frontend/menu_set.h"
#include "tests/support/car/port_disc.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
constexpr float FAR = 16777000.0f;

class MenuBackground : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { menu_set::StartDisc(); }
  void SetUp() override
  {
    menu_set::Load();
    g_gameMode = MODE_MAINMENU;
    g_numViews = 1;
    g_frameSeconds = 1.0f / 60.0f;
    for (auto& views : BgQuadTable)
      for (BgQuad& q : views)
        for (int k = 0; k < 4; k++)
          q.u[k] = q.v[k] = 0.0f;
    for (int32_t& f : BgResumeFlag)
      f = 0;
  }
  void TearDown() override
  {
    menubg_Free();
    res_UnloadAll();
    g_numViews = 1;
  }
};

TEST_F(MenuBackground, EachViewCountsQuadsCoverItsViewsAtTheFarDistance)
{
  uint16_t sfx = 0;
  ASSERT_TRUE(model_FindPicture("BACKGROUND_SFX", &sfx, 0, g_displaySetLimit - 1));
  struct Case
  {
    int views;
    float corners[4][4]; // a, b, c, d of quads 0-3
    uint8_t masks[4];
  };
  const Case cases[] = {
      {1, {{-1, 0, -1, 0}, {1, 0, -1, 0}, {1, 0, 1, 0}, {-1, 0, 1, 0}}, {1, 1, 1, 1}},
      // Two views: quads 0-1 only in view 1, 2-3 only in view 0.
      {2, {{-2, 0, -1, 1}, {2, 0, -1, 1}, {2, 0, 1, -1}, {-2, 0, 1, -1}}, {2, 2, 1, 1}},
      {3, {{-1, 1, -1, 1}, {1, -1, -1, 1}, {1, -1, 1, -1}, {-1, 1, 1, -1}}, {4, 8, 2, 1}},
      {4, {{-1, 1, -1, 1}, {1, -1, -1, 1}, {1, -1, 1, -1}, {-1, 1, 1, -1}}, {4, 8, 2, 1}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.views);
    g_numViews = static_cast<int16_t>(c.views);
    menubg_Create();
    for (int q = 0; q < 4; q++)
    {
      SCOPED_TRACE(q);
      const Label* l = BgQuadLabel[q];
      ASSERT_TRUE(l);
      EXPECT_EQ(l->vertexCount, 4);
      // View mask, view space, both diagonals, the picture; shown.
      EXPECT_EQ(l->flags, c.masks[q] | 0x1210 | 0x400);
      EXPECT_EQ(l->pictureId, sfx);
      const float a = c.corners[q][0], b = c.corners[q][1], cc = c.corners[q][2],
                  d = c.corners[q][3];
      const float want[4][2] = {{b, d}, {a, d}, {a, cc}, {b, cc}};
      for (int k = 0; k < 4; k++)
      {
        EXPECT_EQ(l->vertices[k].x, want[k][0] * FAR) << k;
        EXPECT_EQ(l->vertices[k].y, want[k][1] * FAR) << k;
        EXPECT_EQ(l->vertices[k].z, FAR) << k;
      }
      // The colour word's bytes (blue, green, red, alpha) come out as red 0xc0.
      EXPECT_EQ(l->vertices[0].c[0], 0xc0);
      EXPECT_EQ(l->vertices[0].c[1] | l->vertices[0].c[2], 0);
    }
    menubg_Free();
    for (const Label* l : BgQuadLabel)
      EXPECT_FALSE(l);
  }
}

TEST_F(MenuBackground, AQuadWrapsOnlyWhenAllItsCornersHaveCrossed)
{
  struct Case
  {
    float su;
    float before[4];
    float after[4];
  };
  // One frame of 0.5 s at the given rate.
  const Case cases[] = {
      {0.2f, {0.95f, 0.95f, 0.95f, 0.95f}, {0.05f, 0.05f, 0.05f, 0.05f}},
      {0.2f, {0.95f, 0.95f, 0.5f, 0.5f}, {1.05f, 1.05f, 0.6f, 0.6f}},
      {0.5f, {0.75f, 0.75f, 0.75f, 0.75f}, {0.0f, 0.0f, 0.0f, 0.0f}}, // exactly 1: wraps
      {-0.2f, {-0.95f, -0.95f, -0.95f, -0.95f}, {-0.05f, -0.05f, -0.05f, -0.05f}},
      {-0.2f, {-0.95f, -0.5f, -0.95f, -0.95f}, {-1.05f, -0.6f, -1.05f, -1.05f}},
  };
  g_frameSeconds = 0.5f;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.before[1]);
    menubg_Create();
    Label* l = BgQuadLabel[0];
    ASSERT_TRUE(l);
    BgQuadTable[0][0].su = c.su;
    BgQuadTable[0][0].sv = 0.0f;
    for (int k = 0; k < 4; k++)
      l->vertices[k].u = c.before[k], l->vertices[k].v = 0.25f;
    menubg_Animate();
    for (int k = 0; k < 4; k++)
    {
      EXPECT_NEAR(l->vertices[k].u, c.after[k], 1e-5f) << k;
      EXPECT_FLOAT_EQ(l->vertices[k].v, 0.25f) << k;
      EXPECT_EQ(BgQuadTable[0][0].u[k], l->vertices[k].u) << k;
    }
    menubg_Free();
  }
  BgQuadTable[0][0].su = BgQuadTable[0][0].sv = 0.2f;
}

TEST_F(MenuBackground, TheNextScreensBackgroundGoesOnFromTheSameScroll)
{
  menubg_Create();
  float fresh[4][2];
  for (int k = 0; k < 4; k++)
    fresh[k][0] = BgQuadLabel[2]->vertices[k].u, fresh[k][1] = BgQuadLabel[2]->vertices[k].v;
  for (int f = 0; f < 100; f++)
    menubg_Animate();
  EXPECT_EQ(BgResumeFlag[0], 1);
  float saved[4][2];
  for (int k = 0; k < 4; k++)
  {
    saved[k][0] = BgQuadLabel[2]->vertices[k].u, saved[k][1] = BgQuadLabel[2]->vertices[k].v;
    // 100 frames of a 60th at 0.2 a second, less a whole wrap or none.
    EXPECT_NE(saved[k][0], fresh[k][0]);
  }
  menubg_Free();
  // The background is gone: the dispatcher's animation changes nothing.
  menubg_Animate();
  g_gameMode = MODE_TITLE;
  menubg_Create();
  for (int k = 0; k < 4; k++)
  {
    EXPECT_EQ(BgQuadLabel[2]->vertices[k].u, saved[k][0]) << k;
    EXPECT_EQ(BgQuadLabel[2]->vertices[k].v, saved[k][1]) << k;
  }
  menubg_Free();
  // Another view count keeps its own scroll: two views start from the picture's coordinates.
  g_numViews = 2;
  menubg_Create();
  for (int k = 0; k < 4; k++)
    EXPECT_EQ(BgQuadLabel[2]->vertices[k].u, fresh[k][0]) << k;
  EXPECT_EQ(BgResumeFlag[1], 0);
}

TEST_F(MenuBackground, ThePictureIsKeptUndrawnInTheScreensBand)
{
  struct Case
  {
    uint32_t mode;
    int top, bottom;
  };
  const Case cases[] = {
      {MODE_MAINMENU, 16, 463}, {MODE_TITLE, 16, 463}, {MODE_RACESETUP, 560, 1007}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.mode);
    g_gameMode = c.mode;
    menubg_Create();
    ASSERT_TRUE(BgGroup);
    EXPECT_STREQ(BgGroup->name, "BACKGROUND");
    ASSERT_TRUE(BgGroup->picture);
    EXPECT_EQ(BgGroup->srcTop, c.top);
    EXPECT_EQ(BgGroup->srcBottom, c.bottom);
    EXPECT_EQ(BgGroup->srcLeft, 0);
    EXPECT_EQ(BgGroup->srcRight, 639);
    ASSERT_GE(BgGroup->element, 0);
    EXPECT_EQ(g_sprites[BgGroup->element].state, 1); // hidden
    menubg_Free();
    EXPECT_FALSE(BgGroup);
  }
}

TEST_F(MenuBackground, FullTablesLeaveHandlesEmptyAndEveryUseSkipsThem)
{
  // All but two labels taken: quads 0-1 are built, 2-3 are not.
  std::vector<Label*> taken;
  const float p[3] = {0, 0, 1};
  const uint8_t colour[4] = {1, 2, 3, 4};
  while (g_labelCount < LABEL_MAX - 2)
    taken.push_back(label_Create(1, p, 0, colour, 0, 0));
  // The sprite pool full: no group.
  std::vector<SpriteNode*> nodes;
  while (SpriteNode* n = ui_NewSprite(nullptr, 0, 0, 0))
    nodes.push_back(n);
  menubg_Create();
  EXPECT_TRUE(BgQuadLabel[0] && BgQuadLabel[1]);
  EXPECT_FALSE(BgQuadLabel[2] || BgQuadLabel[3]);
  EXPECT_FALSE(BgGroup);
  const float u0 = BgQuadLabel[1]->vertices[0].u;
  menubg_Animate();
  EXPECT_GT(BgQuadLabel[1]->vertices[0].u, u0);
  menubg_Free();
  EXPECT_FALSE(BgQuadLabel[0] || BgQuadLabel[1]);
  menubg_Free(); // twice: nothing left to free
  ui_ResetSprites();
}

// The return path: with another screen marked each screen on it requests the next one and
// runs nothing; the marked one clears the mark and runs.
struct PathStep
{
  uint32_t screen;
  uint32_t next; // 0: the screen runs
};
std::vector<PathStep> Walk(uint32_t mark)
{
  g_gameModeMark = mark;
  std::vector<PathStep> steps;
  uint32_t screen = MODE_INTRO;
  for (int guard = 0; guard < 10; guard++)
  {
    g_gameModeNext = screen;
    const bool runs = screen_Enter(screen);
    steps.push_back({screen, runs ? 0 : g_gameModeNext});
    if (runs || g_gameModeNext == screen)
      break;
    screen = g_gameModeNext;
    if (screen == MODE_RACE_REQUESTED)
      break;
  }
  return steps;
}

bool operator==(const PathStep& a, const PathStep& b)
{
  return a.screen == b.screen && a.next == b.next;
}
void PrintTo(const PathStep& s, std::ostream* os)
{
  *os << std::hex << "{0x" << s.screen << ", 0x" << s.next << "}";
}

TEST(ReturnPath, EachScreenPassesOnUntilTheMarkedOneRunsWithTheMarkCleared)
{
  const std::vector<PathStep> toCarsel = {
      {MODE_INTRO, MODE_TITLE},       {MODE_TITLE, MODE_PROFILES},
      {MODE_PROFILES, MODE_MAINMENU}, {MODE_MAINMENU, MODE_RACESETUP},
      {MODE_RACESETUP, MODE_CARSEL},  {MODE_CARSEL, 0}};
  EXPECT_EQ(Walk(MODE_CARSEL), toCarsel);
  EXPECT_EQ(g_gameModeMark, MODE_STARTUP);
  // The series is on the way only when it is the mark.
  const std::vector<PathStep> toSeries = {{MODE_INTRO, MODE_TITLE},
                                          {MODE_TITLE, MODE_PROFILES},
                                          {MODE_PROFILES, MODE_MAINMENU},
                                          {MODE_MAINMENU, MODE_SERIES},
                                          {MODE_SERIES, 0}};
  EXPECT_EQ(Walk(MODE_SERIES), toSeries);
  EXPECT_EQ(g_gameModeMark, MODE_STARTUP);
  // Straight into a new race: the car selection passes on to the race start.
  const std::vector<PathStep> toRace = {
      {MODE_INTRO, MODE_TITLE},       {MODE_TITLE, MODE_PROFILES},
      {MODE_PROFILES, MODE_MAINMENU}, {MODE_MAINMENU, MODE_RACESETUP},
      {MODE_RACESETUP, MODE_CARSEL},  {MODE_CARSEL, MODE_RACE_REQUESTED}};
  EXPECT_EQ(Walk(MODE_RACE_REQUESTED), toRace);
  EXPECT_EQ(g_gameModeMark, MODE_RACE_REQUESTED); // cleared when the race starts
  // No return pending: the first screen runs.
  EXPECT_EQ(Walk(MODE_STARTUP), (std::vector<PathStep>{{MODE_INTRO, 0}}));
  const std::vector<PathStep> toMainMenu = {{MODE_INTRO, MODE_TITLE},
                                            {MODE_TITLE, MODE_PROFILES},
                                            {MODE_PROFILES, MODE_MAINMENU},
                                            {MODE_MAINMENU, 0}};
  EXPECT_EQ(Walk(MODE_MAINMENU), toMainMenu);
  g_gameModeMark = MODE_STARTUP;
}

TEST(ReturnPath, AScreenOffThePathRunsWhileAnotherIsMarked)
{
  for (uint32_t own : {MODE_LOGO, MODE_ATTRACT, 0x200u, 0x2000u})
  {
    g_gameModeMark = MODE_CARSEL;
    g_gameModeNext = own;
    EXPECT_TRUE(screen_Enter(own)) << own;
    EXPECT_EQ(g_gameModeNext, own);
    EXPECT_EQ(g_gameModeMark, MODE_CARSEL);
  }
  g_gameModeMark = MODE_STARTUP;
}
} // namespace
