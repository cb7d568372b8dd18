// menu_enter_test.cpp -- entering the main menu and the volume screen over the generated scene
// files, with the loading-screen thread running: a successful entry leaves the loading screen
// stopped, the stream closed and the screen size as it was; so does a failed one, which leaves
// the menus inactive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <algorithm>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/track.h"
#include "boat/game/gameloop.h"
#include "boat/game/llstream.h"
#include "boat/game/menu.h"
#include "tests/support/boat/standins_audio.h"
#include "tests/support/boat/world_fixture.h"
#include "car/portglue/loadscr.h"
#include "car/portglue/screensize.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"
#include "tools/mkzelvodata/menu_content.h"

namespace
{
namespace fs = std::filesystem;
namespace ee = console::ee;

fs::path Folder()
{
  static const fs::path folder = []
  {
    const fs::path p = fs::temp_directory_path() / ("boat_menu_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

class MenuEnter : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_HOST_ROOT", Folder().string());
    std::string error;
    ASSERT_TRUE(boat_world_fixture::WriteWorld(Folder(), &error)) << error;
    ee::InitKernel();
    static char arg0[] = "menu", arg1[] = "-hdd";
    static char* argv[] = {arg0, arg1};
    ps2ParseArgs(2, argv);
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    ee::ChangeThreadPriority(0, 3);
    loadEffectInit(0, 1, 4096, 0);
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    padInit();
    static void* heap = ee::HeapAllocAligned(64, 8u << 20);
    levelheap_Init(heap, 8u << 20);
    file_Init();
    r2_Init();
    obsys_Init();
  }
  static void TearDownTestSuite()
  {
    std::error_code ec;
    fs::remove_all(Folder(), ec);
  }

  void SetUp() override
  {
    for (const char* f : {"optisel.r2", "volsel.r2", "wkj_opti.lin", "wkj_vol.lin"})
      fs::remove(Folder() / f);
    standin_audio::Reset();
    menu_Init();
    llSetMode(1); // recording: the phase's stream is a real open file
    fade_SetLevel(20);
  }
  void TearDown() override
  {
    llClose();
    llSetMode(0);
  }

  static void WriteScene(const char* file, const std::vector<std::string>& names,
                         const std::vector<std::string>& leaveOut = {})
  {
    loaderdata::Fonts fonts;
    std::string error;
    ASSERT_TRUE(fonts.Open(FONT_REGULAR, FONT_BOLD, &error)) << error;
    const r2build::Bytes bytes =
        zelvomenu::SceneFile(zelvomenu::SceneEntries(fonts, names, leaveOut), &error);
    ASSERT_FALSE(bytes.empty()) << error;
    std::ofstream(Folder() / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // The three things an entry puts up and must take down again.
  static void ExpectLoadingUndone()
  {
    EXPECT_EQ(loadscr_IsIdle(), 1) << "the loading screen's thread is stopped";
    EXPECT_EQ(s_ll._fd, -1) << "no load stream left open";
    EXPECT_EQ(fade_GetLevel(), 20) << "the screen size as before the entry";
  }
};

TEST_F(MenuEnter, MainMenuFromItsScene)
{
  WriteScene("optisel.r2", zelvomenu::MainMenuNames());
  menu_SetInputEnabled(0); // as the volume screen's done leaves it
  menu_EnterOptionSelect();
  menu_SetScreen(MENU_SCREEN_MAIN);
  EXPECT_EQ(menu_State.inputEnabled, 1);
  ASSERT_EQ(menu_GetScreen(), MENU_SCREEN_MAIN);
  EXPECT_EQ(menu_GetSelection(), 1) << "one player highlighted";
  for (const MainMenuItem& item : menu_MainItems)
    EXPECT_NE(item.icon, nullptr) << item.value;
  EXPECT_EQ(menu_State.mainGroup, 1);
  ExpectLoadingUndone();
}

TEST_F(MenuEnter, FailedMainMenuTakesTheLoadingScreenStreamAndScreenSizeDown)
{
  // The scene lacks one object of the list: the list load fails after the stream opened.
  WriteScene("optisel.r2", zelvomenu::MainMenuNames(), {"GWWSELE__H1"});
  menu_EnterOptionSelect();
  EXPECT_EQ(menu_State.active, 0);
  EXPECT_EQ(menu_GetScreen(), 0);
  EXPECT_EQ(menu_GetSelection(), -1);
  ExpectLoadingUndone();
  // No scene file at all.
  fs::remove(Folder() / "optisel.r2");
  menu_EnterOptionSelect();
  EXPECT_EQ(menu_State.active, 0);
  ExpectLoadingUndone();
}

TEST_F(MenuEnter, VolumeScreenStartsTheTestStreamAndKeepsTheEntryVolumes)
{
  WriteScene("volsel.r2", zelvomenu::VolumeNames());
  menu_SetInputEnabled(0); // as the main menu's confirmation leaves it
  menu_EnterVolumeSelect();
  menu_SetScreen(MENU_SCREEN_VOLUME);
  EXPECT_EQ(menu_State.inputEnabled, 1) << "the sliders must move";
  ASSERT_EQ(menu_GetScreen(), MENU_SCREEN_VOLUME);
  EXPECT_EQ(menu_State.currentVolumeItem->index, static_cast<uint32_t>(MENU_VOLUME_MUSIC));
  const auto& log = standin_audio::Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "audio_Call 350 255 255 0 127"), log.end());
  EXPECT_EQ(menu_State.volumeAtEntry[0], menu_Sliders[0].value);
  EXPECT_EQ(menu_State.volumeAtEntry[1], menu_Sliders[1].value);
  EXPECT_NE(menu_Sliders[0].knob, nullptr);
  EXPECT_EQ(fade_GetLevel(), 20);
  EXPECT_EQ(s_ll._fd, -1) << "the stream closes once the screen is built";
  fs::remove(Folder() / "volsel.r2");
  menu_EnterVolumeSelect();
  EXPECT_EQ(menu_State.active, 0);
  ExpectLoadingUndone();
}

// Each screen's scene loads inside its stream: the recording holds the scene's reads, and a replay
// of it builds the screen with the scene file on disc spoilt (same size, every byte 0xFF), its
// bytes coming from the stream alone.
TEST_F(MenuEnter, EachScreenLoadsInsideItsStreamAndReplaysFromIt)
{
  struct Screen
  {
    const char* scene;
    const std::vector<std::string>& names;
    const char* stream;
    void (*enter)();
  };
  const Screen screens[] = {
      {"optisel.r2", zelvomenu::MainMenuNames(), "wkj_opti.lin", menu_EnterOptionSelect},
      {"volsel.r2", zelvomenu::VolumeNames(), "wkj_vol.lin", menu_EnterVolumeSelect}};
  for (const Screen& screen : screens)
  {
    SCOPED_TRACE(screen.scene);
    SetUp();
    WriteScene(screen.scene, screen.names);
    const auto sceneSize = fs::file_size(Folder() / screen.scene);
    screen.enter();
    ASSERT_EQ(menu_State.active, 1);
    ASSERT_EQ(s_ll._fd, -1) << "the stream is closed when the entry returns";
    ASSERT_TRUE(fs::exists(Folder() / screen.stream));
    EXPECT_GT(fs::file_size(Folder() / screen.stream), 0u) << "the scene's reads are the stream's";

    // Replayed from "lins\" as a disc run opens it.
    fs::create_directories(Folder() / "lins");
    fs::copy_file(Folder() / screen.stream, Folder() / "lins" / screen.stream,
                  fs::copy_options::overwrite_existing);
    std::ofstream(Folder() / screen.scene, std::ios::binary | std::ios::trunc)
        << std::string(sceneSize, '\xff');
    menu_Init();
    llSetMode(2);
    testing::internal::CaptureStdout();
    screen.enter();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("failed to open lin"), std::string::npos) << out;
    EXPECT_EQ(out.find("ran short"), std::string::npos) << out;
    EXPECT_EQ(menu_State.active, 1) << out;
    EXPECT_EQ(s_ll._fd, -1);
    TearDown();
    fs::remove_all(Folder() / "lins");
  }
}
} // namespace
