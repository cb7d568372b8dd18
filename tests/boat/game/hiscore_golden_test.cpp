// hiscore_golden_test.cpp -- the high-score table on the text screen (no scene) after an entry,
// drawn headless through the render back end with the demo image's fonts 0 and 1, against
// golden pictures: the new row shown, then hidden in its blink; then the floating scene over
// the data image's generated high-score content: the alphabet with the cursor's letter lit and
// the table seen from above with the new row.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/engine/padio.h"
#include "boat/engine/r2.h"
#include "boat/engine/text.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/hiscore.h"
#include "boat/game/menu.h"
#include "boat/game/standins_audio.h"
#include "boat/sim/physdata.h"
#include "boat/sim/startup.h"
#include "boat/sim/water.h"
#include "console/base/settings.h"
#include "port/ps2LinearLoad.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/game/menu_driver_fake.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mkzelvodata/hiscore_content.h"
#include "tools/mkzelvodata/select_content.h"

namespace
{
namespace fs = std::filesystem;

void Update(uint32_t pressed)
{
  controls_Latched[0].pressed = pressed;
  hiscore_Update();
  controls_Latched[0].pressed = 0;
}

void MoveTo(int cursor)
{
  for (int i = 0; i < 50 && hiscore_State.cursor < cursor; ++i)
    Update(CONTROLS_RIGHT);
  for (int i = 0; i < 50 && hiscore_State.cursor > cursor; ++i)
    Update(CONTROLS_LEFT);
  ASSERT_EQ(hiscore_State.cursor, cursor);
}

std::string Picture(const std::string& name, uint32_t frame)
{
  gameloop_FrameCounter = frame;
  gameloop_DrawCounter += 2; // a frame later than the scene's load (and its bake)
  vu1_LoadMicrocode(); // the scene's meshes go through the mesh microprogram
  hiscore_Draw(1.0f);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  text_Flush();
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  return backtest::MatchGolden(name, w, h, pixels);
}

void Reset()
{
  standin_audio::Reset();
  menu_driver_fake::Reset();
  padio_Reset();
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  padio_Pads[0].connected = 1;
  padio_Pads[0].steering = 0.5f;
  menu_Init();
  hiscore_Init();
  letter_ResetAll();
}

// Ten rows of 100 s, 110 s, ... 190 s with their boats and "OLD" on a track.
void OldRows(int track)
{
  for (int i = 0; i < HISCORE_ENTRIES; ++i)
  {
    HiscoreEntry& e = hiscore_Tables[track][i];
    e = HiscoreEntry{};
    e.initials[0] = static_cast<char>(i);
    std::memcpy(e.initials + 1, "OLD", 3);
    e.time = 100.0f + 10.0f * static_cast<float>(i);
  }
}

void EnterLetters(const char* initials)
{
  for (const char* c = initials; *c; ++c)
  {
    MoveTo(static_cast<int>(std::strchr(HISCORE_ALPHABET, *c) - HISCORE_ALPHABET));
    Update(0x2);
  }
}

void Enter(const char* initials)
{
  EnterLetters(initials);
  MoveTo(HISCORE_CURSOR_END);
  Update(0x2);
}

TEST(HiscorePicture, TheTableBlinksTheNewRow)
{
  meshtest::Start();
  const fs::path root = console::GetSetting("CONSOLE_HOST_ROOT");
  fs::copy(BOAT_DATA_FOLDER, root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  text_Init();
  ASSERT_EQ(text_LoadFont(0), 1);
  ASSERT_EQ(text_LoadFont(1), 1);

  Reset();
  constexpr int TRACK = 3;
  OldRows(TRACK);
  // 105 s in boat 2 ranks second; "OK" entered, then the end sign.
  hiscore_Enter(1, TRACK, 2, 105.0f);
  ASSERT_EQ(hiscore_State.sceneLoaded, 0);
  ASSERT_EQ(hiscore_State.place, 1);
  Enter("OK");
  ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);

  testing::internal::CaptureStdout();
  EXPECT_EQ(Picture("hiscore_table_new_row_on", 40), "");  // 40 % 20 < 12: shown
  EXPECT_EQ(Picture("hiscore_table_new_row_off", 55), ""); // 15: hidden
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
}
} // namespace

namespace
{
loaderdata::Fonts& Fonts()
{
  static loaderdata::Fonts fonts;
  static const bool open = [] {
    std::string error;
    return fonts.Open(FONT_REGULAR, FONT_BOLD, &error);
  }();
  EXPECT_TRUE(open);
  return fonts;
}

TEST(HiscorePicture, TheSceneFloatsTheAlphabetThenTheTableWithTheNewRow)
{
  meshtest::Start();
  // The high-score content and the craft as the world file "zq.r2", every texture's picture
  // beside it (the scene's own drawn through their alpha).
  const std::vector<r2build::Entry> craft = boatassets::Entries();
  const std::vector<r2build::Entry> scene = zelvohiscore::Entries(Fonts(), craft);
  std::vector<r2build::Entry> entries = scene;
  entries.insert(entries.end(), craft.begin(), craft.end());
  // The sprites the selection screens carry for both (digits, legend).
  for (const r2build::Entry& e : zelvoselect::Entries(Fonts()))
    if (e.name.rfind("GWWTIME__H", 0) == 0 || e.name.rfind("TWXTIME__H", 0) == 0 ||
        e.name.find("SELE__H1") != std::string::npos || e.name.find("ACCE__H1") != std::string::npos ||
        e.name.find("WHEEICH1") != std::string::npos || e.name.find("THOTICH0") != std::string::npos ||
        e.name.find("ARRO__H1") != std::string::npos)
      entries.push_back(e);
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("zq.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  for (const auto& [file, bytes] : r2build::TpsFiles(entries, &error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  for (const auto& [file, bytes] : zelvoselect::TextureTps(entries, &error))
    pictools::WriteFile(root + "/ps2data/textures/" + file, bytes);
  ASSERT_EQ(error, "");
  sector_Init();
  file_Init();
  r2_Init();
  obsys_Init();
  static uint8_t surfaces[256];
  coll_Init();
  worldcoll_InitList();
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces, 256);
  sim_RunStartup();
  phys_LoadData(50, 1);
  water_Init();
  track_InitTweaks();
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  Reset();
  constexpr int TRACK = 3;
  OldRows(TRACK);

  testing::internal::CaptureStdout();
  hiscore_Enter(1, TRACK, 2, 105.0f);
  tex_ResolvePending();
  const std::string loading = testing::internal::GetCapturedStdout();
  ASSERT_EQ(hiscore_State.sceneLoaded, 1) << loading;
  testing::internal::CaptureStdout();
  EXPECT_EQ(letter_Pool.used, HISCORE_ALPHABET_SIZE);
  EnterLetters("OK");
  for (int i = 0; i < 20; ++i)
    Update(0);
  // The alphabet round the cursor's letter ('K', lit), the two initials upright in their slots
  // and the slot cursor on the third.
  EXPECT_EQ(Picture("hiscore_scene_entry", 200), "");
  MoveTo(HISCORE_CURSOR_END);
  Update(0x2);
  ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);
  // The alphabet and the ten rows: 9 letters and the non-blank initials each, the tenth one more.
  EXPECT_EQ(letter_Pool.used, HISCORE_ALPHABET_SIZE + 8 * (9 + 3) + (9 + 2) + (10 + 3));
  for (int i = 0; i < 400 && !hiscore_IsTableShown(); ++i)
  {
    ++gameloop_FrameCounter;
    Update(0);
  }
  EXPECT_TRUE(hiscore_IsTableShown());
  // The upper half from above: the new second row lit (frame & 8 == 0).
  EXPECT_EQ(Picture("hiscore_scene_table", 512), "");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
  // The rows' placement holds the load stream and gives it back, but keeps a caller's hold.
  EXPECT_EQ(s_ll.suspended, 0);
  s_ll.suspended = 1;
  letter_RemoveAll();
  letter_PlaceTable(1);
  EXPECT_EQ(s_ll.suspended, 1);
  s_ll.suspended = 0;
  EXPECT_EQ(letter_BoatCount, HISCORE_ENTRIES);
  hiscore_UnloadScene();
  EXPECT_EQ(letter_Pool.used, 0);
  EXPECT_EQ(letter_BoatCount, 0);
}
} // namespace
