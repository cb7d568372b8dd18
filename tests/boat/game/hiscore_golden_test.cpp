// hiscore_golden_test.cpp -- the high-score table on the text screen (no scene) after an entry,
// drawn headless through the render back end with the demo image's fonts 0 and 1, against
// golden pictures: the new row shown, then hidden in its blink.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/glide.h"
#include "boat/engine/padio.h"
#include "boat/engine/r2.h"
#include "boat/engine/text.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/hiscore.h"
#include "boat/game/menu.h"
#include "boat/game/standins_audio.h"
#include "console/base/settings.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/game/menu_driver_fake.h"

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
  hiscore_Draw(1.0f);
  text_Flush();
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  return backtest::MatchGolden(name, w, h, pixels);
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

  standin_audio::Reset();
  menu_driver_fake::Reset();
  padio_Reset();
  gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
  padio_Pads[0].connected = 1;
  padio_Pads[0].steering = 0.5f;
  menu_Init();
  hiscore_Init();
  letter_ResetAll();
  // Ten rows of 100 s, 110 s, ... 190 s with their boats and "OLD".
  constexpr int TRACK = 3;
  for (int i = 0; i < HISCORE_ENTRIES; ++i)
  {
    HiscoreEntry& e = hiscore_Tables[TRACK][i];
    e = HiscoreEntry{};
    e.initials[0] = static_cast<char>(i);
    std::memcpy(e.initials + 1, "OLD", 3);
    e.time = 100.0f + 10.0f * static_cast<float>(i);
  }
  // 105 s in boat 2 ranks second; "OK" entered, then the end sign.
  hiscore_Enter(1, TRACK, 2, 105.0f);
  ASSERT_EQ(hiscore_State.sceneLoaded, 0);
  ASSERT_EQ(hiscore_State.place, 1);
  for (const char* c = "OK"; *c; ++c)
  {
    MoveTo(static_cast<int>(std::strchr(HISCORE_ALPHABET, *c) - HISCORE_ALPHABET));
    Update(0x2);
  }
  MoveTo(HISCORE_CURSOR_END);
  Update(0x2);
  ASSERT_EQ(hiscore_State.state, HISCORE_ENTRY_FINISHED);

  testing::internal::CaptureStdout();
  EXPECT_EQ(Picture("hiscore_table_new_row_on", 40), "");  // 40 % 20 < 12: shown
  EXPECT_EQ(Picture("hiscore_table_new_row_off", 55), ""); // 15: hidden
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
}
} // namespace
