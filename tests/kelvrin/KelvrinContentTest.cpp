// KelvrinContentTest.cpp -- both games from the generated archives, run as the framework runs
// them: what the master and slave programs do through the board, and golden pictures of a
// frame (the playfield scrolled, the slave's overlay drawn over it), a race steered both ways,
// its sounds mixed, and its score kept through the framework's board into the next start.
//
// UPDATE_GOLDEN=1 rewrites tests/kelvrin/golden/*.png (run from the project root); look at
// the pictures before committing them.
#include <cstring>

#include "framework/source/MC_CSound.h"
#include "voruzid/Kelvrin_Unit/include/SoundManager.h"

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
  // player 1 holding the pedal and a direction (right 0x200 unless told) and START in the
  // first frame, rendered and mixed after each frame; m_sound is the sum of the absolute
  // samples of each frame.
  GameKelvrin* Run(const char* name, int frames, uint32_t direction = 0x200)
  {
    gGame = nullptr;
    CreateGame(name);
    auto* game = static_cast<GameKelvrin*>(gGame);
    game->Init();
    m_fw->SetPad(0, 0x10 | 0x2000000 | direction);
    More(game, 1);
    m_fw->SetPad(0, 0x2000000 | direction);
    More(game, frames - 1);
    return game;
  }
  void More(GameKelvrin* game, int frames)
  {
    std::vector<int16_t> l(800), r(800);
    for (int f = 0; f < frames; ++f)
    {
      game->RunFrame();
      game->Render();
      game->MixSound(l.data(), r.data(), 800, 1);
      int64_t sum = 0;
      for (int16_t v : l)
        sum += v < 0 ? -v : v;
      m_sound.push_back(sum);
    }
  }
  void Finish(GameKelvrin* game)
  {
    delete game;
    gGame = nullptr;
    MC::Sound65::ReleaseAllSamples();
    UnloadResFile();
  }
  std::vector<int64_t> m_sound;
  std::vector<uint8_t> m_block;

  static void ExpectGolden(const std::string& name, const std::vector<uint32_t>& px)
  {
    const std::string path = "tests/kelvrin/golden/" + name + ".png";
    EXPECT_EQ(gstest::MatchGoldenPng(path, 320, 240, px, {.alpha = false}), "") << name;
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
    // ... read its operator settings through the EEPROM and wrote word 15 ...
    for (int w = 0; w < 4; ++w)
    {
      static const int kWords[4] = {14, 57, 58, 59};
      EXPECT_EQ(master.ReadByte(0xE050 + 2 * w) | master.ReadByte(0xE051 + 2 * w) << 8,
                u.m_EEPROM.m_Contents[kWords[w]])
          << kWords[w];
    }
    EXPECT_EQ(u.m_EEPROM.m_Contents[15], u.m_EEPROM.m_Contents[14]);
    EXPECT_EQ(master.ReadByte(0xE058) | master.ReadByte(0xE059) << 8, u.m_EEPROM.m_Contents[14]);
    // ... found the best of the default scores (50) ...
    EXPECT_EQ(master.ReadByte(0xE07C), 50);
    // ... starts the race at frame 1 and speeds up to 4 tiles a frame, follows player 1's
    // wheel and pedal, and steers.
    EXPECT_EQ(u.m_nScrollX, (1 + 2 + 3 + 4 * (kFrames - 4)) * 8);
    EXPECT_NE(u.m_nScrollY, 0x100 * (v + 1));
    // The start tone and the engine's loop were heard from the first frame, where the race
    // began.
    for (int f = 0; f < kFrames; ++f)
      EXPECT_GT(m_sound[static_cast<size_t>(f)], 0) << f;
    EXPECT_TRUE(MC::Sound65::Channel(0x15).IsPlaying());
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
    Finish(game);
    m_sound.clear();
  }
  int differ = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i)
    differ += pictures[0][i] != pictures[1][i];
  EXPECT_GT(differ, 320 * 240 / 2) << "the two games look different";
}
TEST_F(KelvrinContent, TheWheelSteersTheRoadBothWays)
{
  NEED_GENERATED("kelvrin.sr");
  GameKelvrin* game = Run("kelvrin", 20, 0x100);
  const uint16_t leftScroll = game->m_Unit.m_nScrollY;
  const std::vector<uint32_t> left = LayerPixels(game->m_Unit.m_pLayer, 320, 240);
  ExpectGolden("kelvrin_left_frame20", left);
  Finish(game);
  game = Run("kelvrin", 20, 0);
  const uint16_t straightScroll = game->m_Unit.m_nScrollY;
  Finish(game);
  game = Run("kelvrin", 20, 0x200);
  const uint16_t rightScroll = game->m_Unit.m_nScrollY;
  const std::vector<uint32_t> right = LayerPixels(game->m_Unit.m_pLayer, 320, 240);
  Finish(game);
  EXPECT_EQ(straightScroll, 0x100);
  EXPECT_NE(leftScroll, straightScroll);
  EXPECT_NE(rightScroll, straightScroll);
  EXPECT_NE(leftScroll, rightScroll);
  int differ = 0;
  for (size_t i = 0; i < left.size(); ++i)
    differ += left[i] != right[i];
  EXPECT_GT(differ, 320 * 240 / 4);
}

TEST_F(KelvrinContent, ARaceScoreIsKeptThroughTheBoardIntoTheNextStartOfItsGameOnly)
{
  NEED_GENERATED("kelvrin.sr");
  NEED_GENERATED("kelvrint.sr");
  m_block.assign(PD_BLOCK_SIZE, 0);
  m_fw->LoadGameInfoFromStorage(m_block.data());
  // The base game's race: 120 frames, then the finish.
  GameKelvrin* game = Run("kelvrin", 130, 0);
  Kelvrin_Unit& u = game->m_Unit;
  const AddressSpace& master = u.m_Master.m_AddressSpace;
  EXPECT_EQ(master.ReadByte(0xE07E), 1); // races finished
  const int score = master.ReadByte(0xE07A) | master.ReadByte(0xE07B) << 8;
  EXPECT_EQ(score, (1 + 2 + 3 + 4 * 117) / 8);
  EXPECT_EQ(game->IsGameRunning(), 0);
  // The finish tone (call 0x0a) follows the sounds' reset; the engine stopped.
  EXPECT_FALSE(MC::Sound65::Channel(0x15).IsPlaying());
  EXPECT_TRUE(MC::Sound65::Channel(0x0A).IsPlaying());
  // Leaving the game saves its scores to its board (game id 1).
  game->SaveScores();
  char* name = nullptr;
  uint32_t points = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(1, 0, &name, 0, &points, 0, nullptr));
  EXPECT_EQ(std::string(name, 3), "YOU");
  EXPECT_EQ(points, static_cast<uint32_t>(score) * 1000u);
  ASSERT_TRUE(m_fw->GetScoreEntry(1, 0, &name, 1, &points, 0, nullptr));
  EXPECT_EQ(std::string(name, 3), "KEL");
  EXPECT_EQ(points, 50000u);
  Finish(game);
  // The next start of the base game restores the board into the battery RAM: its master sees
  // the race's score as the best.
  m_fw->printed.clear();
  game = Run("kelvrin", 2, 0);
  EXPECT_NE(m_fw->printed.find("Reading score 0: YOU -  " + std::to_string(score) + "\n"),
            std::string::npos);
  EXPECT_EQ(game->m_Unit.m_Master.m_AddressSpace.ReadByte(0xE07C), score);
  Finish(game);
  // The track pack keeps its own board: nothing saved yet, its defaults in its battery RAM.
  m_fw->printed.clear();
  game = Run("kelvrint", 2, 0);
  EXPECT_NE(m_fw->printed.find("Reading scores? No\n"), std::string::npos);
  EXPECT_EQ(game->m_Unit.m_Master.m_AddressSpace.ReadByte(0xE07C), 50);
  Finish(game);
  ASSERT_TRUE(m_fw->GetScoreEntry(2, 0, &name, 0, &points, 0, nullptr));
  EXPECT_EQ(points, 0u);
}
} // namespace
} // namespace kelvrintest
