// frontend_test.cpp -- the front end's pages driven by scripted pad input on a framework whose
// console services are fakes, with the built-in font measuring text; and the UI sound channel.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs.h"
#include "framework/source/FrontEnd.h"
#include "framework/source/PersistentData.h"
#include "framework/source/ZOR2resource.h"
#include "framework/source/fw.h"
#include "framework/source/platfile.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/ps2/builtin_font.h"
#include "framework/source/resfile.h"
#include "tests/framework/fw_test_support.h"

namespace
{
namespace fs = std::filesystem;

using fwtest::Picture;

// A w x h picture: a border of colour 1 around colour 0, colours taken from the seed.
std::vector<char> Framed(uint32_t w, uint32_t h, uint32_t seed)
{
  std::vector<char> v = {'i', 'a', static_cast<char>(w), static_cast<char>(h), 2};
  const uint8_t r = static_cast<uint8_t>(40 + seed * 53 % 180),
                g = static_cast<uint8_t>(40 + seed * 97 % 180),
                b = static_cast<uint8_t>(40 + seed * 31 % 180);
  v.insert(v.end(), {static_cast<char>(r / 2), static_cast<char>(g / 2), static_cast<char>(b / 2),
                     static_cast<char>(200)});
  v.insert(v.end(), {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b),
                     static_cast<char>(255)});
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      v.push_back(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 1 : 0);
  return v;
}

void Write(const fs::path& p, const std::vector<char>& data)
{
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

void Pack(const fs::path& folder, const fs::path& out, const std::string& infos = "")
{
  fs::create_directories(out.parent_path());
  const std::string cmd =
      std::string(MKSR_BIN) + infos + " " + out.string() + " " + folder.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Every picture the front end reads, in one archive.
void WriteFrontEndArchive(const fs::path& root)
{
  const fs::path in = root / "fe";
  fs::remove_all(in);
  fs::create_directories(in);
  std::vector<std::string> names = {"ps2loading.ia",
                                    "optionmenuback.ia",
                                    "pausemenu.ia",
                                    "optionmenubar.ia",
                                    "padconf1.ia",
                                    "padconf2.ia",
                                    "ps2_clines.ia",
                                    "arrowL.ia",
                                    "arrowR.ia",
                                    "history.ia",
                                    "galley.ia",
                                    "l1.ia",
                                    "r1.ia",
                                    "arrow_bonus_left.ia",
                                    "arrow_bonus.ia",
                                    "arrow_bonus2.ia",
                                    "arrow_bonus_up.ia",
                                    "arrow_bonus3.ia",
                                    "scrollbar.ia",
                                    "selected.ia",
                                    "bonus_back2.ia"};
  for (int k = 1; k <= 4; k++)
  {
    names.push_back("ga_img" + std::to_string(k) + ".ia");
    for (char t : {'a', 'b', 'c', 'd'})
      names.push_back("ga_img" + std::to_string(k) + "_" + t + ".ia");
  }
  for (int i = 0; i < 31; i++)
    names.push_back((i < 10 ? "back000" : "back00") + std::to_string(i) + ".ia");
  uint32_t seed = 0;
  for (const std::string& n : names)
    Write(in / n, n == "ps2loading.ia" ? Picture(200, 100, 3) : Framed(16, 16, seed++));
  Pack(in, root / "host/classic/fe.sr");
}

// A game that says whether it mixed.
class FeGame final : public Game
{
public:
  int mixes = 0;
  void Init() override {}
  void RunFrame() override {}
  void Render() override {}
  void MixSound(int16_t* left, int16_t* right, int count, int) override
  {
    mixes++;
    for (int i = 0; i < count; i++)
      left[i] = right[i] = 1234;
  }
  uint32_t GetPlayersInGame() override { return 1; }
  int IsGameRunning() override { return 1; }
  void SaveScores() override {}
};

int s_padState = 6;
int PadState(int, int)
{
  return s_padState;
}

// Console services replaced by fakes. The script holds one entry per two frames: the buttons
// pressed in the first frame (released in the second) and a check run after both.
class FeFramework final : public fwtest::FakeFramework
{
public:
  struct Step
  {
    uint32_t buttons;
    std::function<void()> check;
  };
  std::vector<Step> script;
  // Buttons held (not tapped) in every frame.
  uint32_t held = 0;
  int frame = 0;
  int draws = 0;
  std::vector<int> sounds;
  std::function<void(int)> on_frame; // before each read, with the frame number

  FeFramework()
  {
    m_pFont = fwtest::BuiltinFont();
    gLayerFont = m_pFont;
  }
  void DrawLayers(Layer*) override { draws++; }
  void ReadControllers() override
  {
    if (on_frame)
      on_frame(frame);
    const size_t k = static_cast<size_t>(frame / 2);
    if (frame % 2 == 0 && k > 0 && k - 1 < script.size() && script[k - 1].check)
      script[k - 1].check();
    uint32_t pad = held;
    if (k < script.size())
    {
      if (frame % 2 == 0)
        pad |= script[k].buttons;
    }
    else
      m_bQuit = 1; // the script has run out: stop the loop instead of hanging
    frame++;
    m_controllers[0].raw = pad;
    m_controllers[0].connected = s_padState == 6;
  }
  void PlayUiSound(int id) override
  {
    sounds.push_back(id);
    Framework::PlayUiSound(id);
  }
};

// A card whose state and save outcome the test sets.
class FakeCard final : public FrontEndCard
{
public:
  int state = 0;
  bool succeed = true;
  int saves = 0, loads = 0;
  bool cleared = false;
  int GetCardState(int) override { return state; }
  void ClearSaveIndicators() override { cleared = true; }
  bool SaveSucceeded() override { return cleared && succeed; }
  void Save(uint8_t*, int) override { saves++; }
  void Load(uint8_t*, int) override { loads++; }
};

std::string TextOf(const Layer* l)
{
  std::string s;
  for (int i = l->m_nTextOldest; i != l->m_nTextNext; i = (i + 1) % l->m_nTextCapacity)
    s += static_cast<char>(l->m_pTextItems[i].ch);
  return s;
}

std::string NoSpaces(std::string s)
{
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

bool Visible(const Layer* l)
{
  return l && l->m_bVisible;
}

// The pool entries shown now.
std::vector<int> ShownPool()
{
  std::vector<int> v;
  for (int i = 0; i < FE_POOL_SIZE; i++)
    if (Visible(gFrontEndLayers.pool[i]))
      v.push_back(i);
  return v;
}

int ShownSubBar()
{
  for (int i = 0; i < 12; i++)
    if (Visible(gFrontEndLayers.subBars[i]))
      return i;
  return -1;
}

constexpr uint32_t UP = BTN_UP, DOWN = BTN_DOWN, LEFT = BTN_LEFT, RIGHT = BTN_RIGHT;

class FrontEndTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitKernel();
    m_root = fs::temp_directory_path() / ("frontend-test-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    SetMediaMode(MEDIA_HOST);
    gFramework = &fw;
    gGame = &game;
    std::memset(m_block, 0, sizeof m_block);
    fw.LoadGameInfoFromStorage(m_block);
    fw.MarkStarted();
    s_padState = 6;
    gFrontEndPadState = PadState;
    SetFrontEndCard(&card);
    ResetFrontEnd();
    ResetUIResources();
  }
  void TearDown() override
  {
    SetFrontEndCard(nullptr);
    ResetFrontEnd();
    ResetUIResources();
    UnloadResFile();
    fw.DestroyLayers();
    gFramework = nullptr;
    gGame = nullptr;
    fs::remove_all(m_root);
  }
  // The layers made as the frame loop makes them before the front end, for game id.
  void Prepare(int game_id)
  {
    fw.SetCurrentGameId(static_cast<uint32_t>(game_id));
    fw.m_nGameId = game_id;
    WriteFrontEndArchive(m_root);
    ASSERT_GT(LoadResFile("fe.sr"), 0);
    CreateBonusPage(&fw);
    CreateFrontEndLayers(&fw);
    LoadBackgroundFrames(&fw);
    ASSERT_EQ(fw.reports, "");
    // The pad was there before the front end, so a press in its first frame counts.
    fw.m_controllers[0].connected = 1;
  }
  void Run()
  {
    RunFrontEnd(&fw);
    ASSERT_EQ(fw.reports, "");
  }
  // The script's checks all ran: the loop left by the script's own START.
  void RunToStart()
  {
    fw.script.push_back({BTN_START, nullptr});
    for (int i = 0; i < 25; i++) // room for the exit delay
      fw.script.push_back({0, nullptr});
    Run();
    EXPECT_FALSE(fw.m_bQuit) << "the front end did not leave on START";
  }
  int Item() const { return gFrontEnd.item; }
  int Page() const { return gFrontEnd.page; }
  uint8_t* Settings(int id) { return fw.GetGameSettings(id); }

  fs::path m_root;
  uint8_t m_block[PD_BLOCK_SIZE];
  FeFramework fw;
  FeGame game;
  FakeCard card;
};

// ---------------------------------------------------------------------------------------------
// Page flow
// ---------------------------------------------------------------------------------------------
TEST_F(FrontEndTest, TitleMainMenuAndBackWithTheirSoundsAndHighlights)
{
  Prepare(4);
  const FrontEndLayers& L = gFrontEndLayers;
  fw.script = {
      {0,
       [&]
       {
         EXPECT_EQ(Page(), FE_TITLE);
         EXPECT_TRUE(fw.m_bPaused);
         EXPECT_FALSE(Visible(L.loading));
         EXPECT_TRUE(Visible(L.titleFrame) && Visible(L.padPicture) && Visible(L.gameName));
         EXPECT_FALSE(Visible(L.controllerLines) || Visible(L.labels));
         EXPECT_EQ(NoSpaces(TextOf(L.gameName)), "TarnVelomar");
       }},
      {BTN_SQUARE,
       [&]
       {
         EXPECT_EQ(Page(), FE_MAIN_MENU);
         EXPECT_EQ(Item(), 0);
         EXPECT_TRUE(Visible(L.menuBars[0]) && Visible(L.menuFrame) && Visible(L.items[0]));
         EXPECT_FALSE(Visible(L.titleFrame) || Visible(L.startPrompt));
         EXPECT_TRUE(Visible(L.prompts[PROMPT_SELECT]) && Visible(L.prompts[PROMPT_BACK]));
       }},
      {UP,
       [&]
       {
         EXPECT_EQ(Item(), 6);
         EXPECT_TRUE(Visible(L.menuBars[6]));
         EXPECT_FALSE(Visible(L.menuBars[0]));
       }},
      {DOWN, [&] { EXPECT_EQ(Item(), 0); }},
      {BTN_LSTICK_DOWN, [&] { EXPECT_EQ(Item(), 1); }},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Page(), FE_SUB_PAGE);
         EXPECT_EQ(gFrontEnd.row, 1); // Controller Setup starts on row 1
         EXPECT_TRUE(Visible(L.prompts[PROMPT_ACCEPT]) && Visible(L.prompts[PROMPT_CANCEL]));
       }},
      {UP, [&] { EXPECT_EQ(gFrontEnd.row, 1) << "up and down do nothing on Controller Setup"; }},
      {BTN_TRIANGLE,
       [&]
       {
         EXPECT_EQ(Page(), FE_MAIN_MENU);
         EXPECT_EQ(gFrontEnd.pendingSetup, -1);
         EXPECT_EQ(ShownSubBar(), -1);
       }},
      {BTN_TRIANGLE,
       [&]
       {
         EXPECT_EQ(Page(), FE_TITLE);
         EXPECT_TRUE(Visible(L.controllerLines) && Visible(L.labels) && Visible(L.titleFrame));
         EXPECT_TRUE(Visible(L.startPrompt) && Visible(L.optionsPrompt));
         EXPECT_FALSE(Visible(L.menuFrame) || Visible(L.items[0]) ||
                      Visible(L.prompts[PROMPT_BACK]));
       }},
  };
  RunToStart();
  EXPECT_EQ(fw.sounds, (std::vector<int>{5, 7, 7, 7, 6, 4, 4}));
  EXPECT_FALSE(fw.m_bPaused);
  EXPECT_EQ(gFrontEndLeft, 1);
  EXPECT_EQ(gFrontEndLayers.startPrompt, nullptr) << "the title prompts are deleted on leaving";
}

TEST_F(FrontEndTest, StartLeavesAtTheEndOfItsFrameButWaitsOutTheDelayAfterTheMenu)
{
  // START on the title at once: the loop ends in the frame of the press.
  Prepare(4);
  fw.script = {{BTN_START, nullptr}};
  Run();
  EXPECT_EQ(fw.frame, 1);
  EXPECT_FALSE(fw.m_bQuit);

  // CROSS leaves like START; after TRIANGLE from the main menu the press waits for 40 frames.
  fw.frame = 0;
  ResetFrontEnd();
  fw.DestroyLayers();
  Prepare(4);
  int pressed_at = -1;
  fw.script = {
      {BTN_SQUARE, nullptr}, {BTN_TRIANGLE, [&] { pressed_at = fw.frame; }}, {BTN_CROSS, nullptr}};
  for (int i = 0; i < 30; i++)
    fw.script.push_back({0, nullptr});
  Run();
  EXPECT_FALSE(fw.m_bQuit);
  // TRIANGLE is handled in frame 2 (delay 40, down to 39 by that frame's end); the loop leaves
  // in the frame where the delay goes below zero: 40 frames later.
  EXPECT_EQ(pressed_at, 4);
  EXPECT_EQ(fw.frame, 2 + 41);
}

TEST_F(FrontEndTest, TitlePromptsBlinkTogetherFortyNineFramesEach)
{
  Prepare(4);
  std::vector<int> seen;
  fw.on_frame = [&](int f)
  {
    if (f > 0)
      seen.push_back(gFrontEndLayers.startPrompt->m_bVisible * 2 +
                     gFrontEndLayers.optionsPrompt->m_bVisible);
  };
  for (int i = 0; i < 100; i++)
    fw.script.push_back({0, nullptr});
  fw.script.push_back({BTN_START, nullptr});
  Run();
  ASSERT_GE(seen.size(), 200u);
  // seen[f] is the state after frame f: visible through frame 47, then 49 hidden, 49 shown.
  for (int f = 0; f < 200; f++)
  {
    const int expected = f < 48 ? 3 : ((f - 48) / 49) % 2 == 0 ? 0 : 3;
    ASSERT_EQ(seen[static_cast<size_t>(f)], expected) << "frame " << f;
  }
}

TEST_F(FrontEndTest, RemovedControllerCoversThePageUntilStableAndCross)
{
  struct Case
  {
    bool pal;
    bool multitap;
    const char* line0;
    const char* line3;
    int x;
  };
  const Case cases[] = {
      {false, false,
       "TheDUALSHOCK\x7f"
       "2analogcontroller",
       "controllerport1andpress\x80to", 190},
      {true, true,
       "Theanalogcontroller(DUALSHOCK\x7f"
       "2)",
       "controllerport1-Aandpress\x80to", 185},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.pal ? "PAL" : "NTSC");
    fw.DestroyLayers();
    ResetFrontEnd();
    fw.sounds.clear();
    fw.frame = 0;
    fw.m_bPal = c.pal;
    fw.m_bMultitap = c.multitap;
    Prepare(4);
    const FrontEndLayers& L = gFrontEndLayers;
    fw.script = {
        {BTN_SQUARE, [&] { s_padState = 0; }},
        {0,
         [&]
         {
           EXPECT_TRUE(gFrontEnd.removed);
           EXPECT_TRUE(Visible(L.noticeBox) && Visible(L.notice[0]) && Visible(L.notice[5]));
           EXPECT_EQ(NoSpaces(TextOf(L.notice[0])), c.line0);
           EXPECT_EQ(NoSpaces(TextOf(L.notice[3])), c.line3);
           EXPECT_EQ(L.notice[3]->m_pTextItems[L.notice[3]->m_nTextOldest].x, c.x);
           EXPECT_EQ(NoSpaces(TextOf(L.notice[5])), "CONTROLLERREMOVED");
         }},
        // Buttons are ignored while the notice is up, and CROSS before the pad is stable.
        {DOWN, [&] { EXPECT_EQ(Item(), 0); }},
        {BTN_TRIANGLE, [&] { s_padState = 2; }},
        {BTN_CROSS,
         [&]
         {
           EXPECT_TRUE(gFrontEnd.removed);
           s_padState = 6;
         }},
        {0, nullptr},
        {BTN_CROSS,
         [&]
         {
           EXPECT_FALSE(gFrontEnd.removed);
           EXPECT_FALSE(Visible(L.noticeBox) || Visible(L.notice[0]));
           EXPECT_EQ(Page(), FE_MAIN_MENU) << "the page underneath is unchanged";
           EXPECT_EQ(Item(), 0);
         }},
        {BTN_TRIANGLE, nullptr},
    };
    RunToStart();
    EXPECT_EQ(fw.sounds, (std::vector<int>{5, 6, 4}));
  }
}

// ---------------------------------------------------------------------------------------------
// Settings and option pages
// ---------------------------------------------------------------------------------------------
TEST_F(FrontEndTest, GameSettingsRowsPerGameWrapAndCommitOnlyOnAccept)
{
  struct Case
  {
    int game;
    int kind;
    int last_row;
    std::vector<int> first; // pool entries shown for all bytes 0
    int difficulty_max;
  };
  const Case cases[] = {
      {3, 4, 1, {0, 7}, 6},       {0, 5, 2, {11, 15, 51}, 3}, {4, 6, 1, {17, 51}, 3},
      {1, 7, 2, {18, 20, 51}, 7}, {2, 8, 2, {18, 20, 51}, 7},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("game " + std::to_string(c.game));
    fw.DestroyLayers();
    ResetFrontEnd();
    fw.frame = 0;
    std::memset(Settings(c.game), 0, 180);
    Prepare(c.game);
    EXPECT_EQ(GetSettingsPageKind(c.game), c.kind);
    EXPECT_EQ(GetSettingsSlot(c.kind), c.game);
    fw.script = {
        {BTN_SQUARE, nullptr},
        {BTN_CROSS,
         [&]
         {
           EXPECT_EQ(GetLastSubRow(&fw), c.last_row);
           EXPECT_EQ(ShownPool(), c.first);
           EXPECT_EQ(ShownSubBar(), 0);
           EXPECT_TRUE(Visible(gFrontEndLayers.arrows[0]) && Visible(gFrontEndLayers.arrows[1]));
         }},
        // Down on the first value wraps to the last; the stored record is untouched.
        {LEFT,
         [&]
         {
           EXPECT_EQ(gFrontEnd.editCopy[2], c.difficulty_max);
           EXPECT_EQ(Settings(c.game)[2], 0);
         }},
        {RIGHT, [&] { EXPECT_EQ(gFrontEnd.editCopy[2], 0); }},
        {RIGHT, nullptr},
        {BTN_TRIANGLE, [&] { EXPECT_EQ(Settings(c.game)[2], 0) << "TRIANGLE discards"; }},
        {BTN_CROSS, [&] { EXPECT_EQ(gFrontEnd.editCopy[2], 0) << "a new entry rereads"; }},
        {RIGHT, nullptr},
        {UP, [&] { EXPECT_EQ(gFrontEnd.row, c.last_row); }},
        {DOWN, [&] { EXPECT_EQ(gFrontEnd.row, 0); }},
        {BTN_CROSS, [&] { EXPECT_EQ(Page(), FE_MAIN_MENU); }},
        {BTN_TRIANGLE, nullptr},
    };
    RunToStart();
    EXPECT_EQ(Settings(c.game)[2], 1) << "CROSS commits the shown value";
    EXPECT_EQ(fw.GameSettings()[2], 1) << "the framework's controllers read the same record";
  }
}

TEST_F(FrontEndTest, SettingTextsAndSecondRowsOfTheTubeAndPolygonGames)
{
  // Tube racer: second row steps the four "Cont. skip" values of byte 3.
  Prepare(3);
  Settings(3)[2] = 6;
  Settings(3)[3] = 3;
  fw.script = {
      {BTN_SQUARE, nullptr},
      {BTN_CROSS,
       [&] {
         EXPECT_EQ(ShownPool(), (std::vector<int>{6, 10}));
       }},
      {DOWN, nullptr},
      {RIGHT,
       [&]
       {
         EXPECT_EQ(gFrontEnd.editCopy[3], 0);
         EXPECT_EQ(ShownPool(), (std::vector<int>{6, 7}));
         EXPECT_EQ(ShownSubBar(), 1);
       }},
      {BTN_TRIANGLE, nullptr},
      {BTN_TRIANGLE, nullptr},
  };
  RunToStart();
  EXPECT_EQ(NoSpaces(TextOf(gFrontEndLayers.pool[6])), "Difficulty:Nasty");

  // Polygon game: difficulty as a number, second row the continues byte 4 at y 173.
  fw.DestroyLayers();
  ResetFrontEnd();
  fw.frame = 0;
  Prepare(4);
  Settings(4)[2] = 2;
  Settings(4)[4] = 1;
  Settings(4)[3] = 5; // not this game's: ignored
  fw.script = {
      {BTN_SQUARE, nullptr},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(ShownPool(), (std::vector<int>{17, 50}));
         EXPECT_EQ(NoSpaces(TextOf(gFrontEndLayers.pool[17])), "Difficulty:2");
       }},
      {DOWN, nullptr},
      {RIGHT,
       [&] {
         EXPECT_EQ(ShownPool(), (std::vector<int>{17, 51}));
       }},
      {BTN_CROSS, nullptr},
      {BTN_TRIANGLE, nullptr},
  };
  RunToStart();
  EXPECT_EQ(Settings(4)[4], 0);
  EXPECT_EQ(Settings(4)[3], 5);
  const Layer* cont = gFrontEndLayers.pool[50];
  float sx = 0, sy = 0;
  cont->GetScale(&sx, &sy);
  EXPECT_EQ(cont->m_pTextItems[cont->m_nTextOldest].y, 173);
}

TEST_F(FrontEndTest, SavePageShowsSuccessOnlyWhenTheSaveCompleted)
{
  for (bool succeed : {true, false})
  {
    SCOPED_TRACE(succeed ? "saved" : "failed");
    fw.DestroyLayers();
    ResetFrontEnd();
    fw.frame = 0;
    card = FakeCard{};
    card.succeed = succeed;
    Prepare(4);
    fw.SetAutoSave(1);
    fw.script = {
        {BTN_SQUARE, nullptr},
        {DOWN, nullptr},
        {DOWN, nullptr},
        {BTN_CROSS,
         [&]
         {
           EXPECT_EQ(Item(), MM_SAVE);
           EXPECT_EQ(ShownPool(), (std::vector<int>{25, 26, 27, 28, 29, 30, 47, 48}));
           EXPECT_EQ(ShownSubBar(), 4);
           EXPECT_TRUE(Visible(gFrontEndLayers.prompts[PROMPT_ACCEPT]));
           EXPECT_FALSE(Visible(gFrontEndLayers.prompts[PROMPT_CANCEL]));
         }},
        {DOWN, [&] { EXPECT_EQ(ShownSubBar(), 5); }},
        {BTN_CROSS,
         [&]
         {
           EXPECT_EQ(card.saves, 1);
           if (succeed)
           {
             EXPECT_EQ(Page(), FE_SUB_PAGE);
             EXPECT_EQ(ShownPool(), (std::vector<int>{31, 32, 33}));
             EXPECT_TRUE(Visible(gFrontEndLayers.prompts[PROMPT_CONTINUE]));
           }
           else
             EXPECT_EQ(Page(), FE_MAIN_MENU);
         }},
        {succeed ? BTN_CROSS : 0u,
         [&]
         {
           EXPECT_EQ(Page(), FE_MAIN_MENU);
           EXPECT_EQ(gFrontEnd.saveDone, 0);
         }},
        {BTN_TRIANGLE, nullptr},
    };
    RunToStart();
    EXPECT_EQ(Settings(4)[6], 1) << "the record carries the autosave state";
  }
  // NO saves nothing.
  fw.DestroyLayers();
  ResetFrontEnd();
  fw.frame = 0;
  card = FakeCard{};
  Prepare(4);
  fw.script = {{BTN_SQUARE, nullptr},
               {DOWN, nullptr},
               {DOWN, nullptr},
               {BTN_CROSS, nullptr},
               {BTN_CROSS, [&] { EXPECT_EQ(Page(), FE_MAIN_MENU); }},
               {BTN_TRIANGLE, nullptr}};
  RunToStart();
  EXPECT_EQ(card.saves, 0);
}

TEST_F(FrontEndTest, LoadExplainsAnUnformattedCardAndOtherwiseLoadsAtOnce)
{
  Prepare(4);
  card.state = -2;
  fw.script = {
      {BTN_SQUARE, nullptr},
      {UP, nullptr},
      {UP, nullptr},
      {UP, nullptr},
      {UP, [&] { EXPECT_EQ(Item(), MM_LOAD); }},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Page(), FE_SUB_PAGE);
         EXPECT_EQ(ShownPool(), (std::vector<int>{34, 52, 53, 54, 55}));
         EXPECT_TRUE(Visible(gFrontEndLayers.prompts[PROMPT_CONTINUE]));
         EXPECT_EQ(card.loads, 0);
       }},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Page(), FE_MAIN_MENU);
         EXPECT_EQ(gFrontEnd.cardUnformatted, 0);
         card.state = 0;
         Settings(4)[6] = 0;
         fw.SetAutoSave(1);
       }},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Page(), FE_MAIN_MENU) << "a load without confirmation page";
         EXPECT_EQ(card.loads, 1);
         EXPECT_EQ(gFrontEnd.settingsReload, 1);
         EXPECT_EQ(fw.GetAutoSave(), 0u) << "autosave follows the loaded settings";
       }},
      {0, [&] { EXPECT_EQ(NoSpaces(TextOf(gFrontEndLayers.items[MM_AUTOSAVE])), "AutoSave:Off"); }},
      {BTN_TRIANGLE, nullptr},
  };
  RunToStart();
}

TEST_F(FrontEndTest, ResetScoresAndAutoSavePages)
{
  Prepare(4);
  fw.SetAutoSave(0);
  // Scores where the game drivers keep them (board type 0), and a type-1 entry: YES clears
  // both of this game and leaves the other game's entries alone.
  ASSERT_TRUE(fw.SetScoreEntry(4, 1, "ABC", 3, 12345, 0));
  ASSERT_TRUE(fw.SetScoreEntry(4, 0, "DEF", 0, 777, 1));
  ASSERT_TRUE(fw.SetScoreEntry(1, 0, "XYZ", 2, 999, 0));
  auto score_of = [&](int id, int board, int position, int type)
  {
    char* name = nullptr;
    uint32_t score = 0;
    EXPECT_TRUE(fw.GetScoreEntry(id, board, &name, position, &score, type, nullptr));
    return std::to_string(score) + (name ? name : "");
  };
  fw.script = {
      {BTN_SQUARE, nullptr},
      {DOWN, nullptr},
      {DOWN, nullptr},
      {DOWN, nullptr},
      {DOWN, nullptr},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Item(), MM_RESET_SCORES);
         EXPECT_EQ(ShownPool(), (std::vector<int>{37, 38, 39, 40}));
       }},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Page(), FE_MAIN_MENU) << "NO returns";
         EXPECT_EQ(score_of(4, 1, 3, 0), "12345ABC") << "NO keeps the scores";
       }},
      {BTN_CROSS, nullptr},
      {DOWN, nullptr},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(score_of(4, 1, 3, 0), "0");
         EXPECT_EQ(score_of(4, 0, 0, 1), "0");
         EXPECT_EQ(score_of(1, 0, 2, 0), "999XYZ");
         EXPECT_EQ(gFrontEnd.resetDone, 1);
         EXPECT_EQ(ShownPool(), (std::vector<int>{41}));
         EXPECT_EQ(ShownSubBar(), -1);
         EXPECT_EQ(GetLastSubRow(&fw), 0);
       }},
      {BTN_CROSS, [&] { EXPECT_EQ(Page(), FE_MAIN_MENU); }},
      // AutoSave opens on the row of the current state (off: row 1).
      {DOWN, [&] { EXPECT_EQ(Item(), MM_AUTOSAVE); }},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(gFrontEnd.row, 1);
         EXPECT_EQ(ShownSubBar(), 9);
         EXPECT_EQ(ShownPool(), (std::vector<int>{42, 43, 44, 45, 46}));
       }},
      {UP, nullptr},
      {BTN_CROSS,
       [&]
       {
         EXPECT_EQ(Page(), FE_MAIN_MENU);
         EXPECT_EQ(fw.GetAutoSave(), 1u);
         EXPECT_EQ(Settings(4)[6], 1);
         EXPECT_EQ(NoSpaces(TextOf(gFrontEndLayers.items[MM_AUTOSAVE])), "AutoSave:On");
       }},
      {BTN_CROSS, [&] { EXPECT_EQ(gFrontEnd.row, 0); }},
      {BTN_TRIANGLE, nullptr},
      {BTN_TRIANGLE, nullptr},
  };
  RunToStart();
}

// ---------------------------------------------------------------------------------------------
// Bonus pages
// ---------------------------------------------------------------------------------------------
TEST_F(FrontEndTest, BonusHistoryScrollStopsFiveLinesBeforeTheEnd)
{
  Prepare(4); // 35 lines
  const FrontEndLayers& L = gFrontEndLayers;
  fw.script = {{BTN_SQUARE, nullptr},
               {UP, [&] { EXPECT_EQ(Item(), MM_BONUS); }},
               {BTN_CROSS,
                [&]
                {
                  EXPECT_EQ(Page(), FE_BONUS);
                  EXPECT_TRUE(Visible(L.historyFrame) && Visible(L.infoText) && Visible(L.l1));
                  EXPECT_TRUE(Visible(L.history[0]) && Visible(L.history[6]));
                  EXPECT_FALSE(Visible(L.history[7]));
                  EXPECT_EQ(NoSpaces(TextOf(L.history[0])), "TARNVELOMAR");
                }},
               {UP, [&] { EXPECT_EQ(gBonus.scroll, 0); }}};
  for (int i = 0; i < 32; i++)
    fw.script.push_back({DOWN, nullptr});
  fw.script.push_back({0, [&]
                       {
                         EXPECT_EQ(gBonus.scroll, 30);
                         // The last view shows five lines, the first at the top.
                         int shown = 0;
                         for (int i = 0; i < FE_HISTORY_LINES; i++)
                           shown += Visible(L.history[i]);
                         EXPECT_EQ(shown, 5);
                         EXPECT_EQ(L.history[31]->m_pTextItems[L.history[31]->m_nTextOldest].y,
                                   140);
                         EXPECT_EQ(L.scrollBar->m_destRect.top, 150 + 150);
                         EXPECT_EQ(L.scrollBar->m_destRect.bottom, 200 + 150);
                       }});
  fw.script.push_back({BTN_TRIANGLE, [&]
                       {
                         EXPECT_EQ(Page(), FE_MAIN_MENU);
                         EXPECT_EQ(Item(), MM_BONUS);
                         EXPECT_TRUE(Visible(L.menuBars[6]));
                         EXPECT_EQ(gBonus.scroll, 0);
                         EXPECT_FALSE(Visible(L.historyFrame) || Visible(L.history[30]));
                       }});
  fw.script.push_back({BTN_TRIANGLE, nullptr});
  RunToStart();
  // Up at 0 and the two presses past the end are silent: 1 + 30 scroll sounds.
  int scrolls = 0;
  for (int s : fw.sounds)
    scrolls += s == 7;
  EXPECT_EQ(scrolls, 1 + 30);
}

TEST_F(FrontEndTest, BonusTabsByGameAndGalleryWrap)
{
  struct Case
  {
    int game;
    bool gallery;
    int pictures;
  };
  for (const Case& c : {Case{1, false, 0}, Case{0, true, 1}, Case{4, true, 4}})
  {
    SCOPED_TRACE("game " + std::to_string(c.game));
    fw.DestroyLayers();
    ResetFrontEnd();
    fw.frame = 0;
    fw.sounds.clear();
    Prepare(c.game);
    const FrontEndLayers& L = gFrontEndLayers;
    fw.script = {{BTN_SQUARE, nullptr},
                 {UP, nullptr},
                 {BTN_CROSS,
                  [&]
                  {
                    EXPECT_EQ(Visible(L.galleryText), c.gallery);
                    EXPECT_EQ(Visible(L.r1), c.gallery);
                  }},
                 {BTN_R1,
                  [&]
                  {
                    EXPECT_EQ(gBonus.tab, c.gallery ? BONUS_GALLERY : BONUS_INFO);
                    EXPECT_EQ(Visible(L.galleryFrame), c.gallery);
                    EXPECT_EQ(Visible(L.historyFrame), !c.gallery);
                  }},
                 {LEFT, [&] { EXPECT_EQ(gBonus.picture, c.pictures ? c.pictures - 1 : 0); }},
                 {RIGHT,
                  [&]
                  {
                    EXPECT_EQ(gBonus.picture, 0);
                    if (c.gallery)
                    {
                      const int x = 320 - 60 * c.pictures;
                      EXPECT_EQ(L.marker->m_destRect.left, x - 20);
                      EXPECT_EQ(L.marker->m_destRect.right, x + 120);
                      EXPECT_EQ(L.thumbnails[0]->m_destRect.left, x);
                    }
                  }},
                 {BTN_L1, [&] { EXPECT_EQ(gBonus.tab, BONUS_INFO); }},
                 {BTN_TRIANGLE, nullptr},
                 {BTN_TRIANGLE, nullptr}};
    RunToStart();
    // Gallery games: tab, two picture moves, tab back; the off-road game: nothing.
    const std::vector<int> expected =
        c.gallery ? std::vector<int>{5, 7, 6, 7, 7, 7, 7, 4, 4} : std::vector<int>{5, 7, 6, 4, 4};
    EXPECT_EQ(fw.sounds, expected);
  }
}

TEST_F(FrontEndTest, PictureViewPansAndZoomsWithinItsLimits)
{
  Prepare(3); // two pictures, NTSC display 640 x 448
  const FrontEndLayers& L = gFrontEndLayers;
  fw.script = {{BTN_SQUARE, nullptr},
               {UP, nullptr},
               {BTN_CROSS, nullptr},
               {BTN_R1, nullptr},
               {RIGHT, nullptr},
               {BTN_CROSS, [&]
                {
                  EXPECT_EQ(gBonus.tab, BONUS_PICTURE);
                  EXPECT_TRUE(Visible(L.backdrop) && Visible(L.viewFrame) && Visible(L.helpLine));
                  EXPECT_TRUE(Visible(L.tiles[1][0]) && Visible(L.tiles[1][3]));
                  EXPECT_FALSE(Visible(L.tiles[0][0]) || Visible(L.galleryFrame) ||
                               Visible(L.infoText));
                  fw.held = BTN_RSTICK_UP | BTN_RIGHT | BTN_UP;
                }}};
  for (int i = 0; i < 60; i++)
    fw.script.push_back({0, nullptr});
  fw.script.push_back({0, [&]
                       {
                         EXPECT_FLOAT_EQ(gBonus.zoom, 1.2f);
                         EXPECT_EQ(gBonus.panX, 200);
                         EXPECT_EQ(gBonus.panY, -200);
                         const int s = static_cast<int>(1.2f * 512.0f);
                         const int x0 = (640 - static_cast<int>(1.2f * 792.0f)) / 2 + 200;
                         const int y0 = (448 - static_cast<int>(1.2f * 1024.0f) + 40) / 2 - 200;
                         EXPECT_EQ(L.tiles[1][3]->m_destRect.left, x0 + s);
                         EXPECT_EQ(L.tiles[1][3]->m_destRect.top, y0 + s);
                         EXPECT_EQ(L.tiles[1][3]->m_destRect.right, x0 + 2 * s);
                         fw.held = BTN_RSTICK_DOWN | BTN_LEFT;
                       }});
  for (int i = 0; i < 100; i++)
    fw.script.push_back({0, nullptr});
  fw.script.push_back({0, [&]
                       {
                         EXPECT_FLOAT_EQ(gBonus.zoom, 0.43f);
                         EXPECT_EQ(gBonus.panX, -200);
                         fw.held = 0;
                       }});
  fw.script.push_back({BTN_TRIANGLE, [&]
                       {
                         EXPECT_EQ(gBonus.tab, BONUS_GALLERY);
                         EXPECT_EQ(gBonus.panX, 0);
                         EXPECT_FLOAT_EQ(gBonus.zoom, 0.43f);
                         EXPECT_FALSE(Visible(L.backdrop) || Visible(L.tiles[1][0]));
                         EXPECT_TRUE(Visible(L.galleryFrame) && Visible(L.infoText));
                         EXPECT_EQ(Page(), FE_BONUS);
                       }});
  fw.script.push_back({BTN_TRIANGLE, nullptr});
  fw.script.push_back({BTN_TRIANGLE, nullptr});
  RunToStart();
}

// ---------------------------------------------------------------------------------------------
// Pictures and layers
// ---------------------------------------------------------------------------------------------
TEST_F(FrontEndTest, TitleLayersControlLabelsAndTheTubeRacersPicture)
{
  fw.SetControlLabel(0, 0, "Gas");   // right half: starts 10 right of 448
  fw.SetControlLabel(0, 4, "Shift"); // left half: ends 10 left of 192
  fw.SetControlLabel(0, 5, "Not Used");
  fw.SetControlLabel(0, 6, "EMPTY");
  Prepare(3);
  const FrontEndLayers& L = gFrontEndLayers;
  EXPECT_EQ(L.padPicture->m_destRect.left, 77);
  EXPECT_EQ(L.padPicture->m_destRect.bottom, 322);
  EXPECT_TRUE(Visible(L.loading));
  EXPECT_EQ(L.loading->m_destRect.left, 220);
  EXPECT_EQ(L.loading->m_destRect.top, 190);
  EXPECT_EQ(L.titleFrame->m_destRect.left, 58);
  EXPECT_EQ(fw.draws, 2);
  EXPECT_EQ(NoSpaces(TextOf(L.labels)), "GasShift");
  const TextItem& gas = L.labels->m_pTextItems[L.labels->m_nTextOldest];
  EXPECT_EQ(gas.x, static_cast<int>((448 + 10) * (4.0f / 3.0f)));
  const TextItem& shift = L.labels->m_pTextItems[L.labels->m_nTextOldest + 3];
  EXPECT_EQ(shift.x,
            static_cast<int>((192 - 10) * (4.0f / 3.0f)) - L.labels->GetTextWidth("Shift"));

  fw.DestroyLayers();
  ResetFrontEnd();
  Prepare(1);
  EXPECT_EQ(gFrontEndLayers.padPicture->m_destRect.left, (640 - 395) / 2);
  EXPECT_EQ(gFrontEndLayers.padPicture->m_destRect.top, (440 - 215) / 2);
  FreeFrontEndLayers(&fw);
  EXPECT_EQ(gFrontEndLayers.padPicture, nullptr);
  EXPECT_EQ(gFrontEndLayers.background[30], nullptr);
}

TEST_F(FrontEndTest, WithoutTheStartedFlagOnlyTheBackdropIsMade)
{
  const uint32_t none = 0;
  std::memcpy(fw.GetData() + PD_RUN_FLAGS, &none, 4);
  ASSERT_FALSE(fw.IsStarted());
  Prepare(4);
  EXPECT_NE(gFrontEndLayers.backdrop, nullptr);
  EXPECT_EQ(gFrontEndLayers.loading, nullptr);
  EXPECT_EQ(gFrontEndLayers.titleFrame, nullptr);
  EXPECT_EQ(gFrontEndLayers.backdrop->m_nDepth, 14999);
  EXPECT_EQ(gFrontEndLayers.backdrop->m_pPalette[4 * 200 + 2], 15);
  EXPECT_EQ(gFrontEndLayers.backdrop->m_pPalette[4 * 200 + 3], 255);
}

TEST_F(FrontEndTest, BackgroundAdvancesEveryThirdFrame)
{
  Prepare(4);
  std::vector<int> index, shown;
  fw.on_frame = [&](int f)
  {
    if (f == 0)
      return;
    index.push_back(gFrontEnd.backgroundFrame);
    int n = 0;
    for (Layer* l : gFrontEndLayers.background)
      n += Visible(l);
    shown.push_back(n);
  };
  for (int i = 0; i < 50; i++)
    fw.script.push_back({0, nullptr});
  fw.script.push_back({BTN_START, nullptr});
  Run();
  // After call n the frame is 1 + (n - 1) / 3, wrapping after 30; each step hides the frame
  // it leaves, so once round all but the current one are hidden.
  ASSERT_GE(index.size(), 99u);
  for (size_t n = 1; n <= 99; n++)
    ASSERT_EQ(index[n - 1], static_cast<int>((1 + (n - 1) / 3) % 31)) << "call " << n;
  EXPECT_EQ(shown[0], 30);
  EXPECT_EQ(shown[3 * 31], 1);
}

// ---------------------------------------------------------------------------------------------
// Pictures of pages through the GS
// ---------------------------------------------------------------------------------------------
// UPDATE_GOLDEN=1 rewrites tests/framework/golden/frontend_*.png (run from the project root);
// look at the pictures before committing them.
PS2Framework& Gs()
{
  static PS2Framework* fw = new PS2Framework();
  // Each test starts the kernel afresh, so the display is set up again.
  InitScreen(1, 0, 0);
  return *fw;
}

// The test framework's layers drawn by the console framework, read back from the frame buffer.
void ExpectPage(Framework& owner, const std::string& name)
{
  constexpr uint32_t w = 640, h = 448;
  PS2Framework& gs = Gs();
  gFullScreenRect = MakeDesc(0, 0, 640, 448);
  gScreenRect = gFullScreenRect;
  Framework* const was = gFramework;
  gFramework = &gs;
  gs.m_pFont = owner.m_pFont; // the font data is parsed in place: one font for both
  gs.m_pLayers = owner.m_pLayers;
  gs.m_bClearScreen = 1;
  gs.DrawLayers(nullptr);
  gs.m_pLayers = nullptr;
  gFramework = was;
  fwtest::ExpectGolden(name, w, h, fwtest::ReadDrawBuffer(w, h));
}

TEST_F(FrontEndTest, TitleAndSavePagesDrawnThroughTheGs)
{
  fw.SetControlLabel(0, 0, "Gas");
  fw.SetControlLabel(0, 4, "Shift");
  Prepare(4);
  fw.script = {{0, [&] { ExpectPage(fw, "frontend_title"); }},
               {BTN_SQUARE, nullptr},
               {DOWN, nullptr},
               {DOWN, nullptr},
               {BTN_CROSS, [&] { ExpectPage(fw, "frontend_save"); }},
               {BTN_TRIANGLE, nullptr},
               {BTN_TRIANGLE, nullptr}};
  RunToStart();
}

// ---------------------------------------------------------------------------------------------
// UI sound channel
// ---------------------------------------------------------------------------------------------
class UiSoundTest : public FrontEndTest
{
protected:
  // The UI archive of game 4 with the four sounds: `samples` 16-bit values at `rate`.
  void Sounds(const std::vector<int16_t>& samples, int rate, int extra_byte = 0)
  {
    const fs::path in = m_root / "ui";
    fs::remove_all(in);
    fs::create_directories(in);
    for (const char* n : {"pausemenu.ia", "pausehighlight.ia", "padconf1.ia", "padconf2.ia"})
      Write(in / n, Picture(8, 8, 2));
    std::vector<char> pcm(reinterpret_cast<const char*>(samples.data()),
                          reinterpret_cast<const char*>(samples.data() + samples.size()));
    for (int i = 0; i < extra_byte; i++)
      pcm.push_back(0x7f);
    std::string infos;
    for (const char* n : {"backbutton.wav", "popup.wav", "selectbutton.wav", "scroll.wav"})
    {
      Write(in / n, pcm);
      infos += std::string(" --info ") + n + "=1," + std::to_string(rate) + ",16";
    }
    Pack(in, m_root / "host/classic/uitar.sr", infos);
    fw.m_nGameId = 4;
    ResetUIResources();
    LoadUIResources();
    ASSERT_EQ(fw.reports, "");
  }
  std::vector<int16_t> l = std::vector<int16_t>(16, 99), r = std::vector<int16_t>(16, 99);
  void Fill(int count = 16) { fw.FillAudio(l.data(), r.data(), count, 1); }
};

TEST_F(UiSoundTest, PausedOutputCarriesOnlyUiSoundsNearestNeighbourAt48k)
{
  Sounds({100, 200, 300, 400}, 24000);
  fw.m_bPaused = 1;
  fw.PlayUiSound(eSCROLL);
  Fill();
  EXPECT_EQ(game.mixes, 0);
  // Each sample twice at half the output rate, then silence; the channel goes idle.
  const std::vector<int16_t> want = {100, 100, 200, 200, 300, 300, 400, 400,
                                     0,   0,   0,   0,   0,   0,   0,   0};
  EXPECT_EQ(l, want);
  EXPECT_EQ(r, want);
  EXPECT_EQ(fw.m_uiSound.m_nId, -1);

  // During the game only the game's mix.
  fw.m_bPaused = 0;
  fw.PlayUiSound(eSCROLL);
  Fill();
  EXPECT_EQ(game.mixes, 1);
  EXPECT_EQ(l[0], 1234);
}

TEST_F(UiSoundTest, RestartSaturationQuitAndBadIds)
{
  Sounds({30000, -30000, 30000, -30000, 5, 6}, 48000, 1);
  fw.m_bPaused = 1;
  fw.PlayUiSound(eBACK_BUTTON);
  Fill(2);
  EXPECT_EQ(fw.m_uiSound.m_nPosition, 4);
  // A new sound restarts from its beginning with its id.
  fw.PlayUiSound(eSELECT_BUTTON);
  EXPECT_EQ(fw.m_uiSound.m_nId, eSELECT_BUTTON);
  EXPECT_EQ(fw.m_uiSound.m_nPosition, 0);

  // Two loud sounds overlapping saturate instead of wrapping; the odd last byte is not read.
  Fill(16);
  fw.m_uiSound.Start(ePOPUP);
  fw.m_uiSound.Mix(l.data(), r.data(), 16, 1);
  EXPECT_EQ(l[0], 32767);
  EXPECT_EQ(l[1], -32768);
  EXPECT_EQ(l[4], 10);
  EXPECT_EQ(l[6], 0);
  EXPECT_EQ(fw.m_uiSound.m_nId, -1);

  // Quit: silence. Ids 0 or less and beyond the table play nothing and do not stop the program.
  fw.m_bQuit = 1;
  fw.PlayUiSound(eSCROLL);
  Fill();
  EXPECT_EQ(l, std::vector<int16_t>(16, 0));
  fw.m_bQuit = 0;
  for (int id : {0, -5, 8, 1000})
  {
    fw.PlayUiSound(id);
    Fill();
    EXPECT_EQ(l, std::vector<int16_t>(16, 0)) << id;
  }
  EXPECT_EQ(fw.reports, "");

  // Stride: every other sample of the buffers.
  fw.PlayUiSound(eSCROLL);
  std::fill(l.begin(), l.end(), 77);
  fw.FillAudio(l.data(), nullptr, 4, 2);
  EXPECT_EQ(l[0], 30000);
  EXPECT_EQ(l[1], 77);
  EXPECT_EQ(l[2], -30000);
}
} // namespace
