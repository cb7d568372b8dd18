// KelvrinContentTest.cpp -- both games from the generated archives, run as the framework runs
// them: what the master and slave programs do through the board, and golden pictures of a
// frame (the playfield scrolled, the slave's overlay drawn over it).
//
// FW_UPDATE_GOLDEN=1 rewrites tests/kelvrin/golden/*.png (run from the project root); look at
// the pictures before committing them.
#include <cstring>

#include "tests/gs/gs_test_util.h"
#include "tests/kelvrin/kelvrin_test_support.h"

namespace kelvrintest
{
namespace
{
class KelvrinContent : public BoardTest
{
protected:
  // The game made by CreateGame with the name, initialised and run for `frames` frames with
  // player 1 holding START, the pedal and right, rendered after each frame.
  GameKelvrin* Run(const char* name, int frames)
  {
    gGame = nullptr;
    CreateGame(name);
    auto* game = static_cast<GameKelvrin*>(gGame);
    game->Init();
    m_fw->SetPad(0, 0x10 | 0x2000000 | 0x200);
    for (int f = 0; f < frames; ++f)
    {
      game->RunFrame();
      game->Render();
    }
    return game;
  }

  static void ExpectGolden(const std::string& name, const std::vector<uint32_t>& px)
  {
    const std::string path = "tests/kelvrin/golden/" + name + ".png";
    if (std::getenv("FW_UPDATE_GOLDEN"))
    {
      ASSERT_TRUE(gstest::WritePng(path, 320, 240, px)) << path;
      return;
    }
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> golden;
    ASSERT_TRUE(gstest::ReadPng(path, w, h, golden)) << path << " missing (FW_UPDATE_GOLDEN=1)";
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 240u);
    int bad = 0;
    for (size_t i = 0; i < px.size(); ++i)
      bad += (golden[i] | 0xFF000000u) != px[i];
    EXPECT_EQ(bad, 0) << name << ": " << bad << " pixels differ";
  }
};

struct Variant
{
  const char* name;
  const char* archive;
  const char* nvTag;
  uint16_t scrollStep;
  uint8_t barByte;
};

const Variant kVariants[] = {{"kelvrin", "kelvrin.sr", "KELVRIN NV 0001", 8, 0x66},
                             {"kelvrint", "kelvrint.sr", "KELVRINT NV 002", 16, 0xCC}};

TEST_F(KelvrinContent, BothProgramsDriveTheBoardAndTheFrameMatchesItsPicture)
{
  std::vector<uint32_t> pictures[2];
  for (int v = 0; v < 2; ++v)
  {
    const Variant& c = kVariants[v];
    SCOPED_TRACE(c.name);
    NEED_GENERATED(c.archive);
    RecordedReports().clear();
    constexpr int kFrames = 20;
    GameKelvrin* game = Run(c.name, kFrames);
    Kelvrin_Unit& u = game->m_Unit;
    EXPECT_EQ(ReportCount(), 0u);
    EXPECT_EQ(m_fw->reports, "");
    const AddressSpace& master = u.m_Master.m_AddressSpace;
    const AddressSpace& slave = u.m_Slave.m_AddressSpace;
    // The master copied the battery RAM through bank 1 and the palette from bank 2 ...
    for (size_t i = 0; i < std::strlen(c.nvTag); ++i)
      EXPECT_EQ(master.ReadByte(0xE040 + static_cast<uint32_t>(i)), c.nvTag[i]) << i;
    EXPECT_NE(u.m_Palette[65], u.m_Palette[0]);
    // ... scrolls every frame, follows player 1's wheel and pedal, and starts the race.
    EXPECT_EQ(u.m_nScrollX, kFrames * c.scrollStep);
    EXPECT_EQ(master.ReadByte(0xE030), u.m_PlayerInputs[0].wheel);
    EXPECT_EQ(master.ReadByte(0xE031), 0xFF);
    EXPECT_EQ(u.m_nGameStateCopy, 0x80);
    EXPECT_EQ(game->IsGameRunning(), 1);
    EXPECT_EQ(game->GetPlayersInGame(), 1u);
    // The slave drew its picture, then grew its bar on each of the master's interrupts and
    // counted the NMI of frame 16.
    const int bar = slave.ReadByte(0xE000);
    EXPECT_GT(bar, kFrames - 5);
    EXPECT_LT(bar, kFrames);
    EXPECT_EQ(slave.ReadByte(0xE001), 1);
    EXPECT_EQ(u.m_Bitmap[224 * 256 + 2 * (bar - 1)], c.barByte);
    EXPECT_EQ(u.m_Bitmap[224 * 256 + 2 * bar], 0);
    EXPECT_TRUE(u.m_Slave.m_bHalted);
    pictures[v] = LayerPixels(u.m_pLayer, 320, 240);
    ExpectGolden(std::string(c.name) + "_frame20", pictures[v]);
    delete game;
    gGame = nullptr;
    UnloadResFile();
  }
  int differ = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i)
    differ += pictures[0][i] != pictures[1][i];
  EXPECT_GT(differ, 320 * 240 / 2) << "the two games look different";
}
} // namespace
} // namespace kelvrintest
