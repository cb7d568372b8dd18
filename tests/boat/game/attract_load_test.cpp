// The attract scripts loaded from the world file: a good script's commands at the level heap's
// high end, a bad or missing one returning the level heap and the object memory to their marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/game/attract_script.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/support/game_standin.h"
#include "tools/mkzelvodata/attract_content.h"

// The overlays the scripts start are attract mode's; these runs only prepare and play scripts.
void attract_StartOverlay(int, int, uint32_t, uint32_t) {}
void attract_UpdateOverlay() {}

namespace
{
// The generated scripts as the world file, script 2 with an unknown keyword and script 5 left out.
void World()
{
  meshtest::Start();
  boat_game::Reset();
  std::vector<r2build::Entry> entries = zelvoattract::Entries();
  std::vector<zelvoattract::Line> bad = zelvoattract::ScriptLines(2);
  bad[3].keyword = "ZOOM_CAMERA";
  entries[2].data = zelvoattract::ScriptBytes(bad);
  entries.erase(entries.begin() + 5);
  std::string error;
  ASSERT_TRUE(meshtest::WriteWorld("attracttest.r2", entries, &error)) << error;
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("attracttest.r2"), 1);
  obsys_Init();
}

TEST(AttractScriptLoad, GoodScriptLoadsBadAndMissingOnesLeaveNothing)
{
  World();
  const uint32_t freeBefore = level_BytesFree();
  ASSERT_TRUE(attract_LoadScript(0));
  EXPECT_EQ(attract_ScriptCommandCount(), zelvoattract::ScriptLines(0).size());
  EXPECT_LT(level_BytesFree(), freeBefore);
  EXPECT_EQ(attract_ScriptCommands()[0].startTick, 1);

  const struct
  {
    int index;
    AttractScriptError error;
  } cases[] = {{2, ATTRACT_UNKNOWN_COMMAND}, {5, ATTRACT_NO_OBJECT}, {7, ATTRACT_NO_OBJECT}};
  for (const auto& c : cases)
  {
    const uint32_t free = level_BytesFree();
    const ObjectMark mark = obsys_GetMark();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(attract_LoadScript(c.index)) << c.index;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(attract_LastScriptError(), c.error) << c.index;
    EXPECT_EQ(attract_ScriptCommandCount(), 0u) << c.index;
    EXPECT_EQ(level_BytesFree(), free) << c.index;
    EXPECT_EQ(obsys_GetMark(), mark) << c.index;
    EXPECT_EQ(obsys_FindLoaded(attract_ScriptNames[c.index < 7 ? c.index : 0]) != nullptr,
              c.index == 7)
        << c.index; // the refused object is dropped; script 0 stays loaded
  }
}
} // namespace
