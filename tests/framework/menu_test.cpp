// menu_test.cpp -- the UI archive, the menu base class, the in-game menus and their manager, on
// a framework whose pads the test scripts frame by frame, with the built-in font measuring text.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/InGameUI.h"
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

// The UI archive of the polygon game, written by mksr from a folder; `skip` leaves an entry out
// and `info` overrides the format of "scroll.wav".
void WriteUiArchive(const fs::path& root, const std::string& skip = "",
                    const std::string& info = "")
{
  const fs::path in = root / "ui";
  fs::remove_all(in);
  fs::create_directories(in);
  const std::pair<const char*, std::vector<char>> entries[] = {
      {"pausemenu.ia", Picture(64, 48, 4)},
      {"pausehighlight.ia", Picture(32, 8, 2)},
      {"padconf1.ia", Picture(40, 20, 3)},
      {"padconf2.ia", Picture(20, 40, 3)},
      {"backbutton.wav", std::vector<char>(400, 1)},
      {"popup.wav", std::vector<char>(500, 2)},
      {"selectbutton.wav", std::vector<char>(600, 3)},
      {"scroll.wav", std::vector<char>(700, 4)},
  };
  std::string infos;
  for (const auto& [name, data] : entries)
  {
    if (name == skip)
      continue;
    std::ofstream(in / name, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
    if (std::strstr(name, ".wav"))
      infos += std::string(" --info ") + name + "=" +
               (info.empty() || std::strcmp(name, "scroll.wav") ? "1,22050,16" : info);
  }
  fs::create_directories(root / "host/classic");
  const std::string cmd = std::string(MKSR_BIN) + infos + " " +
                          (root / "host/classic/uitar.sr").string() + " " + in.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// The framework carries the persistent data (directly once it derives from the manager).
struct NoBase
{
};
using PdBase = std::conditional_t<std::is_base_of_v<cPersistentDataManager, Framework>, NoBase,
                                  cPersistentDataManager>;

// The game's sound entry point, whatever its parameters: these tests play no sound.
template <typename Signature> struct SilentGame;
template <typename... Args> struct SilentGame<void (Game::*)(Args...)> : public Game
{
  void MixSound(Args...) override {}

protected:
  ~SilentGame() = default;
};

// A game whose players the test sets; it counts its frames.
class MenuGame final : public SilentGame<decltype(&Game::MixSound)>
{
public:
  uint32_t in_game = 0;
  int running = 1;
  int frames = 0;
  int saves = 0;
  void Init() override {}
  void RunFrame() override { frames++; }
  void Render() override {}
  uint32_t GetPlayersInGame() override { return in_game; }
  int IsGameRunning() override { return running; }
  void SaveScores() override { saves++; }
};

// Console services replaced by fakes: pads from `pads` (or the script), layers as PS2Layers.
class MenuFramework final : public fwtest::FakeFramework, public PdBase
{
public:
  uint32_t pads[4] = {};
  bool plugged[4] = {true, true, true, true};
  // Called before each read with the frame number; may change pads and plugs.
  std::function<void(int)> script;
  std::function<void()> on_draw;
  int frame = 0;
  std::vector<int> sounds;

  MenuFramework()
  {
    // The font is parsed in place, so it is set up once for all tests.
    m_pFont = fwtest::BuiltinFont();
    gLayerFont = m_pFont;
  }
  cPersistentDataManager& Pd() { return *this; }

  void DrawLayers(Layer*) override
  {
    if (on_draw)
      on_draw();
  }
  void ReadControllers() override
  {
    if (script)
      script(frame);
    frame++;
    for (int c = 0; c < 4; c++)
    {
      m_controllers[c].raw = plugged[c] ? pads[c] : 0;
      m_controllers[c].connected = plugged[c];
    }
  }
  void SimpleRun(const char*, ...) override { launched = true; }
  void PlayUiSound(int id) override { sounds.push_back(id); }

  // One pass of the frame loop's controller, menu and game work.
  void Step()
  {
    UpdateControllers();
    gInGameMenuManager->Update(m_bPlayersActive ? 0 : 1);
    if (!m_bPaused)
    {
      if (m_bPlayersActive)
      {
        UpdatePlayers();
        UpdateBlockedButtons(1);
      }
      if (gGame)
        gGame->RunFrame();
    }
    UpdateBlockedButtons(0);
  }
  void Steps(int n)
  {
    for (int i = 0; i < n; i++)
      Step();
  }
  // A button pressed for one frame and released in the next.
  void Tap(int c, uint32_t b)
  {
    pads[c] |= b;
    Step();
    pads[c] &= ~b;
    Step();
  }
  void RunLoop() { Run(); }

  bool launched = false;
};

// The characters printed into a text layer (spaces are not stored), oldest first.
std::string TextOf(const Layer* l)
{
  std::string s;
  for (int i = l->m_nTextOldest; i != l->m_nTextNext; i = (i + 1) % l->m_nTextCapacity)
    s += static_cast<char>(l->m_pTextItems[i].ch);
  return s;
}

// The position of the first character of `word` (without spaces) in the layer, or {-1, -1}.
std::pair<int, int> PlaceOf(const Layer* l, const std::string& word)
{
  const std::string all = TextOf(l);
  const size_t at = all.find(word);
  if (at == std::string::npos)
    return {-1, -1};
  const TextItem& t =
      l->m_pTextItems[(l->m_nTextOldest + static_cast<int>(at)) % l->m_nTextCapacity];
  return {t.x, t.y};
}

std::string NoSpaces(std::string s)
{
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

class MenuTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitKernel();
    m_root = fs::temp_directory_path() / ("menu-test-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    SetMediaMode(MEDIA_HOST);
    gFramework = &fw;
    gGame = &game;
    gSafeScreenRect = MakeDesc(32, 24, 608, 456);
    gFullScreenRect = MakeDesc(0, 0, 640, 480);
    gScreenRect = gSafeScreenRect;
    std::memset(m_block, 0, sizeof m_block);
    fw.Pd().LoadGameInfoFromStorage(m_block);
    fw.Pd().SetCurrentGameId(4);
    fw.m_nGameId = 4;
    game.m_nPlayers = 4;
    gInGameMenuManager->Reset();
    ResetUIResources();
  }
  void TearDown() override
  {
    gInGameMenuManager->Reset();
    ResetUIResources();
    UnloadResFile();
    fw.DestroyLayers();
    gFramework = nullptr;
    gGame = nullptr;
    fs::remove_all(m_root);
  }
  // The archive loaded and the manager's menus created, as at start-up.
  void StartUp()
  {
    WriteUiArchive(m_root);
    LoadUIResources();
    ASSERT_EQ(fw.reports, "");
    gInGameMenuManager->Init();
    fw.UpdateControllers();
  }
  // The players of mask play on their own pads, and the framework has seen them playing.
  void Playing(uint32_t mask)
  {
    game.in_game = mask;
    fw.Steps(2);
  }
  InGameMenuManager& M() { return *gInGameMenuManager; }

  fs::path m_root;
  uint8_t m_block[PD_BLOCK_SIZE];
  MenuFramework fw;
  MenuGame game;
};

// ---------------------------------------------------------------------------------------------
// UI resources
// ---------------------------------------------------------------------------------------------
TEST_F(MenuTest, UiArchiveLoadsPicturesAsLayersAndKeepsSounds)
{
  WriteUiArchive(m_root);
  LoadUIResources();
  EXPECT_EQ(fw.reports, "");
  const int sizes[4][2] = {{64, 48}, {32, 8}, {40, 20}, {20, 40}};
  for (int n = 0; n < 4; n++)
  {
    Layer* l = GetResourceLayer(n);
    ASSERT_NE(l, nullptr) << n;
    EXPECT_EQ(l->m_desc.right, sizes[n][0]);
    EXPECT_EQ(l->m_desc.bottom, sizes[n][1]);
    EXPECT_EQ(l->m_nDepth, 30000);
    EXPECT_EQ(l->m_bVisible, 0);
    EXPECT_EQ(l->m_virtualRect.right, 640);
    EXPECT_EQ(GetResourceData(n), nullptr) << "a picture keeps no data";
  }
  for (int n = 4; n < 8; n++)
  {
    uint32_t size = 0, rate = 0;
    const uint8_t* d = GetResourceSound(n, &size, &rate);
    ASSERT_NE(d, nullptr) << n;
    EXPECT_EQ(size, 400u + 100u * static_cast<uint32_t>(n - 4));
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(d[0], n - 3);
    EXPECT_EQ(GetResourceLayer(n), nullptr);
  }
  // Numbers outside 0..7 are reported and read nothing.
  for (int bad : {-1, 8})
  {
    fw.reports.clear();
    uint32_t size = 1, rate = 1;
    EXPECT_EQ(GetResourceSound(bad, &size, &rate), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(rate, 0u);
    EXPECT_EQ(GetResourceLayer(bad), nullptr);
    EXPECT_EQ(GetResourceSize(bad), 0u);
    EXPECT_NE(fw.reports.find("fatal:ASSERTION FAILED:\n     Description:Invalid resource number.\n"
                              "     Expression:resourceNumber >= 0 && resourceNumber < "
                              "eTOTAL_RESOURCES\n"),
              std::string::npos)
        << fw.reports;
  }
}

TEST_F(MenuTest, UiArchiveFaultsAreReportedAndTheRestLoads)
{
  struct Case
  {
    const char* skip;
    const char* info;
    const char* report;
    bool scroll_kept;
  };
  const Case cases[] = {
      {"scroll.wav", "", "Description:Missing ZOR2 resource.\n     Expression:0\n", false},
      {"", "2,22050,16", "Description:Only mono supported\n     Expression:channels == 1\n", true},
      {"", "1,22050,8",
       "Description:Only 16 bits/sample supported\n     Expression:bitsPerSample == 16\n", true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.report);
    ResetUIResources();
    UnloadResFile();
    fw.reports.clear();
    WriteUiArchive(m_root, c.skip, c.info);
    LoadUIResources();
    EXPECT_NE(fw.reports.find(c.report), std::string::npos) << fw.reports;
    EXPECT_EQ(fw.reports.find("fatal:ASSERTION FAILED:"), 0u) << fw.reports;
    // One report per fault site: the missing entry is one, a format fault is one per check.
    EXPECT_EQ(fw.reports.find("ASSERTION", 7), std::string::npos) << fw.reports;
    for (int n = 0; n < 4; n++)
      EXPECT_NE(GetResourceLayer(n), nullptr);
    for (int n = 4; n < 7; n++)
      EXPECT_NE(GetResourceData(n), nullptr);
    EXPECT_EQ(GetResourceData(eSCROLL) != nullptr, c.scroll_kept);
  }
}

// ---------------------------------------------------------------------------------------------
// Menu base class
// ---------------------------------------------------------------------------------------------
// A menu that records its selections and backs.
class ProbeMenu final : public ZOR2Menu
{
public:
  std::vector<int> selected, backed;
  void OnSelect(int item) override { selected.push_back(item); }
  void OnBack(int item) override { backed.push_back(item); }
};

TEST_F(MenuTest, OpeningGrowsInElevenStepsAndFadesTheBackdrop)
{
  StartUp();
  ProbeMenu m;
  m.CreateLayers(30100);
  EXPECT_EQ(m.m_pDim->m_pPalette[3], 160);
  EXPECT_NE(m.m_pDim->m_pPalette, GetResourceLayer(0)->m_pPalette);
  m.Open(0);
  EXPECT_EQ(m.m_pDim->m_pPalette[3], 0) << "scale 0: no backdrop";
  EXPECT_EQ(m.m_pPanel->m_destRect.left, 320);
  EXPECT_EQ(m.m_pPanel->m_destRect.right, 320);
  std::vector<float> scales;
  int steps = 0;
  while (m.UpdateTransition())
  {
    steps++;
    scales.push_back(m.m_fScale);
  }
  EXPECT_EQ(steps, 11);
  EXPECT_EQ(scales.back(), 1.0f);
  for (size_t i = 1; i < scales.size(); i++)
    EXPECT_GT(scales[i], scales[i - 1]);
  EXPECT_EQ(m.m_nProgress, 110);
  EXPECT_EQ(m.m_pDim->m_pPalette[3], 160);
  const LayerDesc& p = m.m_pPanel->m_destRect;
  EXPECT_EQ(std::vector<int>({p.left, p.top, p.right, p.bottom}),
            std::vector<int>({68, 56, 572, 423}));
  // Half way through a closing transition the panel is half its size about its centre.
  m.RequestClose(320, 240);
  for (int i = 0; i < 6; i++)
    m.UpdateTransition();
  EXPECT_FLOAT_EQ(m.m_fScale, 0.5f);
  EXPECT_EQ(p.left, 34 + 160);
  EXPECT_EQ(p.right, 286 + 160);
  EXPECT_EQ(m.m_pDim->m_pPalette[3], 80);
  for (int i = 0; i < 5; i++)
    m.UpdateTransition();
  EXPECT_EQ(m.m_bActive, 1) << "hidden only on the twelfth call";
  EXPECT_EQ(m.UpdateTransition(), 0);
  EXPECT_EQ(m.m_bActive, 0);
  EXPECT_EQ(m.m_nProgress, 111);
  EXPECT_EQ(m.m_pText->m_bVisible + m.m_pPanel->m_bVisible + m.m_pDim->m_bVisible, 0);
  // The shared template kept its alpha.
  EXPECT_EQ(m.m_pDim->m_pPalette[3], 0);
}

TEST_F(MenuTest, ItemsFooterAndHighlightLayout)
{
  StartUp();
  ProbeMenu m;
  m.CreateLayers(30100);
  m.Open(0);
  const char* labels[] = {"ONE", "TWO", "THREE", "*FOUR", "*FIVE", nullptr};
  m.SetContent("TITLE", labels, nullptr);
  EXPECT_EQ(m.m_nItemCount, 3);
  const std::string text = TextOf(m.m_pText);
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  EXPECT_NE(text.find("FOURFIVE"), std::string::npos);
  EXPECT_EQ(PlaceOf(m.m_pText, "TITLE"), std::make_pair(123, 50));
  // Centred on x 320; each label one line height less 2 below the last.
  const int h = m.m_pText->GetTextHeight("ONE") - 2;
  EXPECT_EQ(PlaceOf(m.m_pText, "ONE"),
            std::make_pair(320 - m.m_pText->GetTextWidth("ONE") / 2, 125));
  EXPECT_EQ(PlaceOf(m.m_pText, "TWO").second, 125 + h);
  EXPECT_EQ(PlaceOf(m.m_pText, "FOUR").first, 320 - m.m_pText->GetTextWidth("*FOUR") / 2);
  EXPECT_EQ(PlaceOf(m.m_pText, "\x80SELECT\x82"
                               "BACK"),
            std::make_pair(325, 385));
  EXPECT_EQ(m.m_pHighlight->m_destRect.left, 91);
  EXPECT_EQ(m.m_pHighlight->m_destRect.top, 130);

  // Two columns: the first half at x 130, the second at x 320, both from the items' top.
  m.m_bTwoColumns = 1;
  const char* eight[] = {"A0", "A1", "A2", "A3", "B4", "B5", "B6", "B7", nullptr};
  m.SetContent("T", eight,
               "A message that is long enough to wrap between x 100 and x 540 at "
               "least once, so the items start lower.");
  EXPECT_GT(m.m_nItemsTop, 125 + m.m_pText->GetTextHeight("M"));
  for (int k = 0; k < 8; k++)
  {
    const std::string label = eight[k];
    EXPECT_EQ(PlaceOf(m.m_pText, label).first, k < 4 ? 130 : 320) << label;
  }
  EXPECT_EQ(PlaceOf(m.m_pText, "A0").second, m.m_nItemsTop);
  EXPECT_EQ(PlaceOf(m.m_pText, "B4").second, m.m_nItemsTop);

  // Footers by switch.
  struct Footer
  {
    int select, back, accept;
    const char* text;
    int x;
  };
  const int select_w = m.m_pText->GetTextWidth("\x80 SELECT ");
  const int back_w = m.m_pText->GetTextWidth("\x82 BACK ");
  const Footer footers[] = {
      {1, 1, 0,
       "\x80SELECT\x82"
       "BACK",
       325},
      {0, 0, 1,
       "\x80"
       "ACCEPT\x82"
       "CANCEL",
       285},
      {1, 0, 0, "\x80SELECT", 325 + back_w},
      {0, 1, 0,
       "\x82"
       "BACK",
       325 + select_w},
  };
  m.m_bTwoColumns = 0;
  const char* none[] = {nullptr};
  for (const Footer& f : footers)
  {
    m.m_bHasSelect = f.select;
    m.m_bHasBack = f.back;
    m.m_bAcceptCancel = f.accept;
    m.SetContent("T", none, nullptr);
    EXPECT_EQ(PlaceOf(m.m_pText, f.text), std::make_pair(f.x, 385)) << NoSpaces(f.text);
  }
  m.m_bHasSelect = m.m_bHasBack = 0;
  m.SetContent("T", none, nullptr);
  EXPECT_EQ(TextOf(m.m_pText), "T") << "no footer";
}

TEST_F(MenuTest, InputWrapsGoesBackAndListensOnlyToItsController)
{
  StartUp();
  ProbeMenu m;
  m.CreateLayers(30100);
  m.Open(1);
  const char* labels[] = {"ONE", "TWO", "THREE", "*FOUR", "*FIVE", nullptr};
  m.SetContent("TITLE", labels, nullptr);
  auto press = [&](int c, uint32_t b)
  {
    fw.pads[c] = b;
    fw.UpdateControllers();
    m.Update();
    fw.pads[c] = 0;
    fw.UpdateControllers();
    m.Update();
  };
  press(1, BTN_CROSS);
  EXPECT_TRUE(m.selected.empty()) << "no input during the opening transition";
  for (int i = 0; i < 11; i++)
    m.Update();
  fw.sounds.clear();
  struct Move
  {
    int c;
    uint32_t button;
    int cursor;
  };
  const Move moves[] = {{1, BTN_DOWN, 1}, {1, BTN_LSTICK_DOWN, 2}, {1, BTN_DOWN, 0},
                        {1, BTN_UP, 2},   {0, BTN_UP, 2},          {1, BTN_LSTICK_UP, 1}};
  for (const Move& mv : moves)
  {
    press(mv.c, mv.button);
    EXPECT_EQ(m.m_nCursor, mv.cursor) << mv.c << " " << mv.button;
  }
  EXPECT_EQ(fw.sounds, std::vector<int>(5, eSCROLL));
  EXPECT_EQ(m.m_pHighlight->m_destRect.top, 130 + 34);
  press(1, BTN_CROSS);
  EXPECT_EQ(m.selected, std::vector<int>{1});
  // TRIANGLE goes back only with has back; START always does.
  m.m_bHasBack = 0;
  press(1, BTN_TRIANGLE);
  EXPECT_TRUE(m.backed.empty());
  EXPECT_FALSE(m.IsTransitioning());
  gconfig = 2;
  press(1, BTN_START);
  EXPECT_EQ(m.backed, std::vector<int>{1});
  EXPECT_EQ(gconfig, -1);
  EXPECT_TRUE(m.IsTransitioning());
  EXPECT_EQ(fw.sounds.back(), eBACK_BUTTON);
  // In the frame the closing transition hides the menu, the buttons are read once more.
  for (int i = 0; i < 10; i++)
    m.Update();
  EXPECT_EQ(m.m_nProgress, 110);
  fw.pads[1] = BTN_CROSS;
  fw.UpdateControllers();
  m.Update();
  EXPECT_EQ(m.m_bActive, 0);
  EXPECT_EQ(m.selected, std::vector<int>({1, 1}));
}

TEST_F(MenuTest, TooFewItemsNeverLeaveTheList)
{
  StartUp();
  for (int n : {0, 1, 2, 5})
  {
    SCOPED_TRACE(n);
    ProbeMenu m;
    m.CreateLayers(30100);
    m.Open(0);
    std::vector<const char*> labels = {"A", "B", "C", "D", "E"};
    labels.resize(static_cast<size_t>(n));
    labels.push_back(nullptr);
    m.m_bTwoColumns = n == 1; // a single label in two-column mode
    m.SetContent("T", labels.data(), nullptr);
    EXPECT_EQ(m.m_nItemCount, n);
    EXPECT_EQ(m.m_pHighlight->m_bVisible, n > 0);
    for (int i = 0; i < 11; i++)
      m.Update();
    fw.sounds.clear();
    for (uint32_t b : {BTN_UP, BTN_UP, BTN_DOWN, BTN_DOWN, BTN_DOWN, BTN_DOWN, BTN_DOWN, BTN_DOWN})
    {
      fw.pads[0] = b;
      fw.UpdateControllers();
      m.Update();
      fw.pads[0] = 0;
      fw.UpdateControllers();
      m.Update();
      EXPECT_GE(m.m_nCursor, 0);
      EXPECT_LT(m.m_nCursor, n > 0 ? n : 1);
      EXPECT_GE(m.m_pHighlight->m_destRect.top, m.m_nItemsTop);
    }
    EXPECT_EQ(fw.sounds.size(), n >= 2 ? 8u : 0u);
    fw.pads[0] = BTN_CROSS;
    fw.UpdateControllers();
    m.Update();
    fw.pads[0] = 0;
    EXPECT_EQ(m.selected.size(), 1u);
  }
}

TEST_F(MenuTest, DelayedSelectFiresFortyTwoFramesAfterThePress)
{
  StartUp();
  ProbeMenu m;
  m.CreateLayers(30100);
  m.Open(0);
  const char* labels[] = {"NO", "YES", nullptr};
  m.SetContent("T", labels, nullptr);
  for (int i = 0; i < 11; i++)
    m.Update();
  gDelayedSelect = 1;
  fw.pads[0] = BTN_CROSS;
  fw.UpdateControllers();
  m.Update();
  fw.pads[0] = 0;
  int frames = 0;
  while (m.selected.empty() && frames < 100)
  {
    frames++;
    fw.UpdateControllers();
    // The cursor may still move meanwhile: the item under it at the end is the one chosen.
    fw.pads[0] = frames == 10 ? BTN_DOWN : 0;
    m.Update();
  }
  EXPECT_EQ(frames, 42);
  EXPECT_EQ(m.selected, std::vector<int>{1});
  // CROSS then BACK: the menu closes with the choice still pending.
  fw.pads[0] = BTN_CROSS;
  fw.UpdateControllers();
  m.Update();
  fw.pads[0] = BTN_START;
  fw.UpdateControllers();
  m.Update();
  fw.pads[0] = 0;
  EXPECT_TRUE(m.m_bClosing);
  EXPECT_EQ(gDelayedSelectPending, 1);
  EXPECT_EQ(m.selected.size(), 1u);
  gDelayedSelect = 0;
}

// ---------------------------------------------------------------------------------------------
// The menus through the manager
// ---------------------------------------------------------------------------------------------
TEST_F(MenuTest, StartPausesTheGameAndTheMenuGrowsOverItsFrames)
{
  StartUp();
  Playing(0x1);
  ASSERT_EQ(fw.m_players[0].state, PLAYER_PLAYING);
  game.frames = 0;
  fw.pads[0] = BTN_START;
  fw.Step();
  ASSERT_EQ(M().sp, 0);
  EXPECT_EQ(M().TopMenu(), &M().m_pauseMenu);
  EXPECT_EQ(fw.m_bPaused, 1);
  EXPECT_EQ(fw.sounds, std::vector<int>{ePOPUP});
  EXPECT_EQ(NoSpaces(TextOf(M().m_pauseMenu.m_pText)).substr(0, 20), "PAUSEMENU-PLAYER1RES");
  std::vector<int> widths;
  for (int i = 0; i < 11; i++)
  {
    fw.Step();
    const LayerDesc& p = M().m_pauseMenu.m_pPanel->m_destRect;
    widths.push_back(p.right - p.left);
  }
  fw.pads[0] = 0;
  EXPECT_EQ(widths.back(), 504);
  for (size_t i = 1; i < widths.size(); i++)
    EXPECT_GT(widths[i], widths[i - 1]);
  EXPECT_EQ(game.frames, 0) << "no game frame while the menu is open";
  // RESUME GAME: the menu shrinks away (and once more, unseen), then the game runs again.
  fw.Steps(2);
  fw.Tap(0, BTN_CROSS);
  int frames = 0;
  while (fw.m_bPaused && frames < 60)
  {
    fw.Step();
    frames++;
  }
  EXPECT_EQ(M().sp, -1);
  EXPECT_EQ(fw.m_bPaused, 0);
  // Eleven steps of the closing transition from the release, eleven of the second one and the
  // call that hides the menu; the pass that pops it runs the game again.
  EXPECT_EQ(frames, 22);
  EXPECT_EQ(M().m_pauseMenu.m_pText->m_bVisible, 0);
  EXPECT_EQ(game.frames, 1);
}

TEST_F(MenuTest, ExitThenYesQuitsFortyTwoFramesAfterThePressThroughTheFrameLoop)
{
  StartUp();
  // The whole run loop: the player joins, START opens the pause menu, EXIT GAME, YES.
  game.in_game = 0x1;
  int yes_frame = -1, quit_frame = -1;
  int exit_opened = -1;
  fw.script = [&](int f)
  {
    struct Key
    {
      int frame;
      uint32_t pad;
    };
    // Pause at 3; the menu takes input from 15; down three times to EXIT GAME, select.
    static const Key keys[] = {{3, BTN_START},  {4, 0},  {16, BTN_DOWN}, {17, 0},
                               {18, BTN_DOWN},  {19, 0}, {20, BTN_DOWN}, {21, 0},
                               {22, BTN_CROSS}, {23, 0}, {40, BTN_DOWN}, {41, 0},
                               {42, BTN_CROSS}, {43, 0}};
    for (const Key& k : keys)
      if (k.frame == f)
        fw.pads[0] = k.pad;
    if (f == 42)
      yes_frame = f;
  };
  fw.on_draw = [&]
  {
    if (exit_opened < 0 && M().TopMenu() == &M().m_exitConfirmMenu)
      exit_opened = fw.frame - 1;
    if (quit_frame < 0 && fw.m_bQuit)
      quit_frame = fw.frame - 1;
  };
  fw.RunLoop();
  EXPECT_TRUE(fw.launched);
  EXPECT_EQ(exit_opened, 22);
  EXPECT_EQ(game.saves, 1);
  // The loop leaves before drawing the quitting frame: it is the frame after the last draw.
  EXPECT_EQ(fw.frame - 1, yes_frame + 42);
  EXPECT_EQ(quit_frame, -1);
  EXPECT_EQ(M().m_exitConfirmMenu.m_bActive, 0) << "hidden at once";
  EXPECT_EQ(fw.m_bPaused, 1);
}

TEST_F(MenuTest, ExitGameWithoutARunningGameLeavesAtOnce)
{
  StartUp();
  game.running = 0;
  fw.m_players[0].state = PLAYER_PLAYING;
  fw.UpdateBlockedButtons(0);
  fw.Tap(0, BTN_START);
  fw.Steps(12);
  for (int i = 0; i < 3; i++)
    fw.Tap(0, BTN_DOWN);
  fw.Tap(0, BTN_CROSS);
  EXPECT_EQ(fw.m_bQuit, 1);
  EXPECT_EQ(game.saves, 1);
  fw.Steps(24);
  EXPECT_EQ(M().sp, -1) << "popped after its closing animation";
  EXPECT_EQ(fw.m_bPaused, 1) << "the game does not run again before the program ends";
}

TEST_F(MenuTest, RemovedControllerOpensTheNoticeAndPluggingBackCloses)
{
  StartUp();
  Playing(0x1);
  fw.plugged[0] = false;
  fw.Step();
  ASSERT_EQ(M().TopMenu(), &M().m_unpluggedMenu);
  EXPECT_EQ(fw.m_bPaused, 1);
  const std::string text = TextOf(M().m_unpluggedMenu.m_pText);
  EXPECT_EQ(text.rfind("CONTROLLERREMOVED", 0), 0u) << text;
  EXPECT_NE(text.find("TheDUALSHOCK\x7F"
                      "2analogcontrollerisnotdetected."),
            std::string::npos);
  EXPECT_NE(text.find("port1,andpress\x80tocontinue."), std::string::npos) << text;
  EXPECT_EQ(M().m_unpluggedMenu.m_bControllerAllowed[0], 1);
  fw.Steps(20);
  EXPECT_EQ(M().sp, 0) << "buttons of the missing pad do nothing";
  fw.plugged[0] = true;
  fw.Step();
  fw.Tap(0, BTN_CROSS);
  EXPECT_TRUE(fw.sounds.empty()) << "CROSS closes without a sound";
  fw.Steps(12);
  EXPECT_EQ(M().sp, -1);
  EXPECT_EQ(fw.m_bPaused, 0);
}

TEST_F(MenuTest, PortNamesOfTheRemovedNotice)
{
  StartUp();
  struct Case
  {
    int controller, multitap, pal;
    const char* port;
  };
  const Case cases[] = {{0, 0, 0, "port1,"},   {1, 0, 0, "port2,"},   {3, 0, 0, "port1-D,"},
                        {2, 0, 0, "port1-C,"}, {1, 1, 0, "port1-B,"}, {0, 0, 1, "port1andpress"}};
  for (const Case& c : cases)
  {
    fw.m_bMultitap = c.multitap;
    fw.m_bPal = c.pal;
    M().m_unpluggedMenu.m_bJoinMode = 0;
    M().m_unpluggedMenu.Open(c.controller);
    M().m_unpluggedMenu.BuildContent(c.controller);
    const std::string text = TextOf(M().m_unpluggedMenu.m_pText);
    EXPECT_NE(text.find(c.port), std::string::npos) << c.controller << " " << text;
    if (c.pal)
    {
      EXPECT_NE(text.find("Theanalogcontroller(DUALSHOCK\x7F"
                          "2)isnotdetected."),
                std::string::npos);
    }
  }
}

TEST_F(MenuTest, ControllerOrderAndStacking)
{
  StartUp();
  // START on 1 and 3 in the same frame: the lower number pauses.
  Playing(0xF);
  fw.pads[1] = fw.pads[3] = BTN_START;
  fw.Step();
  EXPECT_EQ(M().m_nPausingController, 1);
  EXPECT_EQ(M().m_pauseMenu.m_nPlayer, 1);
  fw.pads[1] = fw.pads[3] = 0;
  fw.Steps(12);
  // Pulling two needed pads during the pause: the notice for pad 2 goes on top, the pause
  // menu shrinks away and comes back when the notice closes.
  fw.plugged[0] = fw.plugged[2] = false;
  fw.Step();
  ASSERT_EQ(M().sp, 1);
  EXPECT_EQ(M().TopMenu(), &M().m_unpluggedMenu);
  EXPECT_EQ(M().m_unpluggedMenu.m_nIndex, 2);
  fw.Steps(11);
  EXPECT_EQ(M().m_pauseMenu.m_fScale, 0.0f);
  EXPECT_EQ(M().m_pauseMenu.m_bActive, 1);
  fw.plugged[2] = true;
  fw.Step();
  fw.Tap(2, BTN_START);
  EXPECT_EQ(fw.sounds.back(), eBACK_BUTTON);
  fw.Steps(12);
  // The notice popped; the checks run again at once and open pad 0's.
  EXPECT_EQ(M().TopMenu(), &M().m_unpluggedMenu);
  EXPECT_EQ(M().m_unpluggedMenu.m_nIndex, 0);
  fw.Steps(11);
  fw.plugged[0] = true;
  fw.Step();
  fw.Tap(0, BTN_CROSS);
  fw.Steps(12);
  EXPECT_EQ(M().sp, 0);
  EXPECT_EQ(M().TopMenu(), &M().m_pauseMenu);
  fw.Steps(11);
  EXPECT_EQ(M().m_pauseMenu.m_fScale, 1.0f);
  // Opening an active menu pushes it without opening it again.
  M().m_pauseMenu.m_nCursor = 2;
  M().OpenMenu(InGameMenuManager::eMenuPause, 3);
  EXPECT_EQ(M().sp, 1);
  EXPECT_EQ(M().m_pauseMenu.m_nCursor, 2);
  EXPECT_EQ(M().m_pauseMenu.m_nPlayer, 1);
}

TEST_F(MenuTest, NoPauseKeepsStartOutAndAWaitingPlayerJoins)
{
  StartUp();
  Playing(0x1);
  fw.m_bPlayersActive = 0;
  fw.Tap(0, BTN_START);
  EXPECT_EQ(M().sp, -1);
  fw.m_bPlayersActive = 1;
  // A player the game took in without a controller: the join notice, which only a free
  // controller's START dismisses.
  fw.m_players[2] = {PLAYER_NEEDS_START, -1, 0, 0};
  fw.Step();
  ASSERT_EQ(M().TopMenu(), &M().m_unpluggedMenu);
  EXPECT_EQ(NoSpaces(TextOf(M().m_unpluggedMenu.m_pText)).substr(0, 7), "PLAYER3");
  fw.Steps(12);
  fw.Tap(0, BTN_START | BTN_CROSS | BTN_TRIANGLE);
  EXPECT_EQ(M().sp, 0) << "buttons of a controller in use do nothing";
  fw.pads[3] = BTN_START;
  fw.Step();
  fw.pads[3] = 0;
  EXPECT_EQ(fw.m_players[2].state, PLAYER_HOLD_START);
  EXPECT_EQ(fw.m_players[2].controller, 3);
  fw.Steps(13);
  EXPECT_EQ(M().sp, -1);
}

TEST_F(MenuTest, PauseTitleAndTheDebugAccessCode)
{
  StartUp();
  struct Title
  {
    int game;
    const char* title;
  };
  for (const Title& t : {Title{3, "PAUSEMENURESUME"}, Title{4, "PAUSEMENU-PLAYER1RESUME"}})
  {
    fw.m_nGameId = t.game;
    M().m_pauseMenu.Open(0);
    EXPECT_EQ(NoSpaces(TextOf(M().m_pauseMenu.m_pText)).rfind(t.title, 0), 0u) << t.game;
    M().m_pauseMenu.ZOR2Menu::Hide();
  }
  fw.m_nGameId = 4;
  Playing(0x1);
  const uint32_t* code = PauseMenu::s_debugCode;
  auto enter = [&](bool hold_start, uint32_t extra)
  {
    fw.pads[0] = BTN_START;
    fw.Step();
    fw.Steps(11);
    for (int i = 0; i < 4; i++)
    {
      fw.pads[0] = (hold_start ? BTN_START : 0) | code[i] | extra;
      fw.Step();
      fw.pads[0] = hold_start ? BTN_START : 0;
      fw.Step();
    }
    fw.pads[0] = 0;
    fw.Step();
  };
  // Two face buttons at once never advance the code.
  enter(true, code[0] == BTN_CIRCLE ? BTN_SQUARE : BTN_CIRCLE);
  EXPECT_EQ(gDebugUnlocked, 0);
  M().m_pauseMenu.ZOR2Menu::Hide();
  M().sp = -1;
  fw.Step();
  // START released first: the code cannot be entered; the menu's own input works.
  enter(false, 0);
  EXPECT_EQ(gDebugUnlocked, 0);
  EXPECT_EQ(M().m_pauseMenu.m_nCodeStep, -1);
  M().m_pauseMenu.ZOR2Menu::Hide();
  M().sp = -1;
  fw.Step();
  enter(true, 0);
  EXPECT_EQ(gDebugUnlocked, 1);
  EXPECT_NE(TextOf(M().m_pauseMenu.m_pText).find("DEBUG"), std::string::npos);
  EXPECT_EQ(M().m_pauseMenu.m_nItemCount, 5);
}

TEST_F(MenuTest, DebugMenuCyclesTimingsAndSwitchesVsyncAndGameState)
{
  StartUp();
  gDebugUnlocked = 1;
  M().m_nPausingController = 0;
  M().OpenMenu(InGameMenuManager::eMenuDebug, 0);
  fw.Steps(11);
  DebugMenu& d = M().m_debugMenu;
  EXPECT_NE(TextOf(d.m_pText).find("EstimatedFreeMemory:"), std::string::npos);
  const char* names[] = {"TIMINGSVISIBLE", "TIMINGGRAPHONLY", "TIMINGLABELSONLY", "TIMINGSHIDDEN"};
  fw.Tap(0, BTN_DOWN);
  for (const char* name : names)
  {
    fw.Tap(0, BTN_CROSS);
    EXPECT_NE(TextOf(d.m_pText).find(name), std::string::npos) << name;
    EXPECT_EQ(d.m_nCursor, 1) << "the cursor stays on the item";
  }
  EXPECT_EQ(gDebugTimingMode, 0);
  fw.Tap(0, BTN_DOWN);
  fw.Tap(0, BTN_CROSS);
  EXPECT_EQ(fw.m_bWaitForSwap, 0);
  EXPECT_NE(TextOf(d.m_pText).find("IGNORINGVSYNC"), std::string::npos);
  fw.Tap(0, BTN_DOWN);
  fw.Tap(0, BTN_CROSS);
  EXPECT_EQ(M().m_bOverlayShown, 1);
  ASSERT_EQ(M().m_bOverlayCreated, 1);
  EXPECT_NE(TextOf(d.m_pText).find("GAMESTATEON"), std::string::npos);
  game.in_game = 0x2;
  fw.plugged[3] = false;
  fw.Step();
  const uint8_t* sq1 = M().m_pOverlaySquares[1]->m_pPalette;
  const uint8_t* sq3 = M().m_pOverlaySquares[3]->m_pPalette;
  EXPECT_EQ(std::vector<int>({sq1[0], sq1[1], sq1[3]}), std::vector<int>({0, 255, 255}));
  EXPECT_EQ(std::vector<int>({sq3[0], sq3[1], sq3[3]}), std::vector<int>({255, 0, 0x40}));
  EXPECT_EQ(TextOf(M().m_pOverlayTexts[2]), "3");
  EXPECT_EQ(TextOf(M().m_pOverlayTexts[4]), "S");
  EXPECT_EQ(M().m_pOverlayTexts[0]->m_destRect.left, 228);
  EXPECT_EQ(M().m_pOverlaySquares[4]->m_destRect.left, 380);
}

TEST_F(MenuTest, ScreenSizeFollowsTheHeldDirectionAndCancelRestores)
{
  StartUp();
  int32_t* value = reinterpret_cast<int32_t*>(m_block + PD_SAFE_VALUES + 4 * 4);
  int32_t* rect = reinterpret_cast<int32_t*>(m_block + PD_RECTS + 16 * 4);
  // Never set: the first update fills the rectangle and starts at step 15.
  M().OpenMenu(InGameMenuManager::eMenuSafeRect, 0);
  fw.Step();
  EXPECT_EQ(*value, 15);
  EXPECT_EQ(M().m_safeRectMenu.m_nSizeStep, 15);
  EXPECT_EQ(gScreenRect.left, 16);
  fw.Steps(11);
  // Held right for 40 frames from step 20: 30 (the full display) and no further.
  M().m_safeRectMenu.m_nSizeStep = 20;
  fw.pads[0] = BTN_RIGHT;
  fw.Steps(40);
  fw.pads[0] = 0;
  EXPECT_EQ(M().m_safeRectMenu.m_nSizeStep, 30);
  EXPECT_EQ(gScreenRect.left, 0);
  EXPECT_EQ(gScreenRect.bottom, 480);
  EXPECT_EQ(std::vector<int>(rect, rect + 4), std::vector<int>({0, 480, 0, 640}));
  // Step 7 of 30 from the safe area: 32 - 32 x 7 / 30 = 25 (truncated).
  fw.pads[0] = BTN_LSTICK_LEFT;
  fw.Steps(23);
  EXPECT_EQ(gScreenRect.left, 25);
  // Cancel with left still held: both rectangles go back to the stored step 15 and stay.
  fw.pads[0] = BTN_LSTICK_LEFT | BTN_TRIANGLE;
  fw.Step();
  fw.pads[0] = BTN_LSTICK_LEFT;
  fw.Steps(15);
  fw.pads[0] = 0;
  EXPECT_EQ(M().sp, -1);
  EXPECT_EQ(gScreenRect.left, 16);
  EXPECT_EQ(gScreenRect.top, 12);
  EXPECT_EQ(std::vector<int>(rect, rect + 4), std::vector<int>({12, 468, 16, 624}));
  EXPECT_EQ(*value, 15);
  // ACCEPT stores the step.
  M().OpenMenu(InGameMenuManager::eMenuSafeRect, 0);
  fw.Steps(12);
  fw.pads[0] = BTN_RIGHT;
  fw.Steps(3);
  fw.pads[0] = 0;
  fw.Tap(0, BTN_CROSS);
  EXPECT_EQ(*value, 18);
  EXPECT_EQ(fw.sounds.back(), eSELECT_BUTTON);
}

TEST_F(MenuTest, ControlsMenuShowsTheConfigurationAndItsPicture)
{
  StartUp();
  struct Case
  {
    int config;
    const char* message;
    bool other_picture;
  };
  const Case cases[] = {
      {0, "", false}, {1, "Configuration:<Alternate>", true}, {2, "Configuration:<Custom2>", true}};
  for (const Case& c : cases)
  {
    fw.GameSettings()[16 + 1] = static_cast<uint8_t>(c.config);
    gconfig = -1;
    ControlsMenu& m = M().m_controlsMenu;
    m.Open(1);
    EXPECT_EQ(gconfig, c.config);
    const std::string text = TextOf(m.m_pText);
    EXPECT_EQ(text.rfind(std::string("CONTROLSFORPLAYER2") + c.message +
                             "\x82"
                             "BACK",
                         0),
              0u)
        << text;
    EXPECT_EQ(m.m_pPicture2->m_bVisible, c.other_picture);
    EXPECT_EQ(m.m_pPicture1->m_bVisible, !c.other_picture);
    m.Hide();
  }
  gconfig = 7;
  fw.reports.clear();
  M().m_controlsMenu.Open(0);
  EXPECT_NE(
      fw.reports.find("Description:Bad controller setup number\n     Expression:gconfig >= -1 "
                      "&& gconfig < 3\n"),
      std::string::npos)
      << fw.reports;
}

TEST_F(MenuTest, ContinueWarningOncePerPlayerGame)
{
  StartUp();
  // Continues off (settings byte 4 of the running game).
  m_block[PD_SETTINGS + 4 * PD_SETTINGS_SIZE + 4] = 0;
  Playing(0x1);
  game.in_game = 0;
  fw.Step();
  ASSERT_EQ(fw.m_players[0].state, PLAYER_GAME_OVER);
  EXPECT_EQ(M().TopMenu(), &M().m_continueWarningMenu);
  EXPECT_EQ(NoSpaces(TextOf(M().m_continueWarningMenu.m_pText)).rfind("GAMEOVERPLAYER1Your", 0),
            0u);
  fw.Steps(11);
  fw.Tap(0, BTN_START);
  fw.Steps(12);
  EXPECT_EQ(M().sp, -1);
  fw.Steps(5);
  EXPECT_EQ(M().sp, -1) << "opened once per player game";
  // Left alone the warning closes itself, and the game runs on.
  fw.m_players[0] = {PLAYER_PLAYING, 0, 0, 0};
  fw.Step();
  ASSERT_EQ(M().TopMenu(), &M().m_continueWarningMenu);
  fw.Steps(ContinueWarningMenu::kShownFields + 20);
  EXPECT_EQ(M().sp, -1);
  EXPECT_EQ(fw.m_bPaused, 0);
  // The pause menu now tells the player to wait.
  fw.m_players[0].state = PLAYER_GAME_OVER;
  M().m_pauseMenu.Open(0);
  EXPECT_NE(TextOf(M().m_pauseMenu.m_pText).find("Youmustwaitforyourgametoend"), std::string::npos);
}

TEST_F(MenuTest, GameOverPlayerKeepsOutOfTheGameOnlyWhenContinuesAreOff)
{
  struct Case
  {
    int remap, continues;
    uint32_t blocked; // buttons withheld from the game-over player's pad
  };
  const Case cases[] = {
      {1, 0, BTN_START | BTN_CROSS},
      {1, 1, 0},
      // Without remapping the settings are not trusted: START stays free to rejoin.
      {0, 0, 0},
  };
  StartUp();
  game.m_uJoinButtons = BTN_CROSS;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "remap " << c.remap << " continues " << c.continues);
    m_block[PD_SETTINGS + 4 * PD_SETTINGS_SIZE + 4] = static_cast<uint8_t>(c.continues);
    fw.m_bRemapActive = c.remap;
    fw.m_players[0] = {PLAYER_GAME_OVER, 0, 0, 1};
    fw.pads[0] = BTN_START | BTN_CROSS;
    fw.UpdateControllers();
    fw.UpdateBlockedButtons(1);
    EXPECT_EQ(fw.m_blockedButtons[0], c.blocked);
    EXPECT_EQ(fw.IsButtonDown(0, BTN_START), (c.blocked & BTN_START) ? 0 : 1);
    // Between game frames the START the game may not have goes to the menus instead: a player
    // kept out opens the pause menu, which tells it to wait.
    fw.UpdateBlockedButtons(0);
    EXPECT_EQ(fw.IsButtonDown(0, BTN_START), (c.blocked & BTN_START) ? 1 : 0);
    fw.pads[0] = 0;
    fw.UpdateControllers();
  }
}
} // namespace
