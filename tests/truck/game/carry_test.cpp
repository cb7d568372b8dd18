// carry_test.cpp -- the truck racer's save taken through the launcher: a "klvrn.sav" the game's
// own code packs (its six files with a few counters of a played machine) lies on the card; the
// launcher's truck entry loads it into the hand-off block and starts KLVRN_VX.ELF with "-vrv",
// and the game reads all three file pairs from the image without a fall-back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/handoff.h"
#include "tests/support/boot_run.h"
#include "truck/game/audits.h"
#include "truck/game/highscore.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/saveimage.h"

namespace
{
namespace fs = std::filesystem;

// The save part of a block packed from the game's files, as the card file holds it.
std::vector<char> PackedSave()
{
  nvram2_Reset();
  saveimage_Reset();
  std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
  nvram2_ModuleInit();
  operator_RegisterTypes();
  audits_RegisterTypes();
  highscore_RegisterTypes();
  SaveImage_bBuilt = 1;
  SaveImage_bValid = 1;
  operator_Load();
  audits_Read();
  Audits_stRecord.stPlay.nRaces = 12;
  audits_Write();
  highscore_Read();
  EXPECT_EQ(saveimage_Pack(), 1);
  const auto* part = reinterpret_cast<const char*>(&g_handoffBlock) + HANDOFF_OPTION_AREA;
  return std::vector<char>(part, part + SaveFileTable[SAVE_KLVRN].size - HANDOFF_OPTION_AREA);
}

TEST(KlvrnCarry, TheLaunchersTruckEntryHandsTheCardsSaveOverWithVrv)
{
  const fs::path cards = fs::temp_directory_path() / ("klvrn_carry_" + std::to_string(getpid()));
  fs::remove_all(cards);
  const fs::path title = cards / "slot1" / "BASLUS-37580";
  fs::create_directories(title);
  const std::vector<char> save = PackedSave();
  std::ofstream(title / "klvrn.sav", std::ios::binary).write(save.data(), save.size());

  const std::string script = "[hub]\n" + bootrun::Press(40, "DOWN", 8) +
                             bootrun::Press(60, "DOWN", 8) + bootrun::Press(80, "CROSS", 8) +
                             "[klvrn_vx]\n" + bootrun::Press(150, "START");
  const bootrun::Result r = bootrun::Run({.disc = "klvrn_hub",
                                          .script = script,
                                          .frames = 500,
                                          .env = "CONSOLE_MEMCARD_DIR=" + cards.string(),
                                          .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  fs::remove_all(cards);
  bootrun::ExpectInOrder(r.out, {"launch: cdrom0:\\KLVRN_VX.ELF", "Loaded the Savedata from MC",
                                 "g_stGameOptionInfo.vibration", "Set the MCSaveData!",
                                 "Gameloop started."});
  const size_t game = r.out.find("launch: cdrom0:\\KLVRN_VX.ELF");
  ASSERT_NE(game, std::string::npos) << r.out;
  const std::string klvrn = r.out.substr(game);
  for (const char* fallback :
       {"**MC**:No memcard", "**QT**:load from Loader", "CheckSum checking ERROR!",
        "Something went wrong", "Something is very wrong", "Could not open"})
    EXPECT_EQ(klvrn.find(fallback), std::string::npos) << fallback << "\n" << klvrn;
}
} // namespace
