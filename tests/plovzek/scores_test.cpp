// scores_test.cpp -- the zero-power RAM between the machine load and the persistent data: the
// image file's byte order and a short file, options with their check bytes, the 0xBAD0 sums, the
// six boards in and out (zero scores, board 2's zero, names cut inside their fields), a save after
// a load without settings, and the ROM patches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/source/PersistentData.h"
#include "framework/source/ps2/CrossLaunchBlock.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"

namespace
{
struct Data
{
  CrossLaunchBlock clb{PD_BLOCK_SIZE};
  cPersistentDataManager pd;
  Data() { pd.LoadGameInfoFromStorage(clb.GetPayload()); }
  uint8_t* settings() { return pd.GetGameSettings(PLOVZEK_GAME_ID); }
  // Every record of the six boards to an empty name and score 0.
  void ClearBoards()
  {
    for (int b = 0; b < 6; b++)
      for (int k = 0; k < 10; k++)
        pd.SetScoreEntry(PLOVZEK_GAME_ID, b, "", k, 0, 0);
  }
  uint32_t Score(int board, int position, std::string* name = nullptr)
  {
    char* n = nullptr;
    uint32_t s = 0;
    EXPECT_TRUE(pd.GetScoreEntry(PLOVZEK_GAME_ID, board, &n, position, &s, 0, nullptr));
    if (name)
      *name = n ? n : "";
    return s;
  }
};

uint8_t* Z()
{
  return PlovzekZpr();
}
uint16_t Word(int at)
{
  return static_cast<uint16_t>(Z()[at] << 8 | Z()[at + 1]);
}
uint16_t Sum(int first, int end)
{
  uint32_t s = 0;
  for (int at = first; at <= end; at += 2)
    s += Word(at);
  return static_cast<uint16_t>(s);
}

class PlovzekScores : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PlovzekAllocMemory();
    // An image file with a recognisable pattern.
    std::vector<uint8_t> file(PLOVZEK_ZPR_SIZE);
    for (size_t i = 0; i < file.size(); i++)
      file[i] = static_cast<uint8_t>(i * 7 + 3);
    PlovzekLoadZprImage(file.data(), file.size());
  }
};

TEST_F(PlovzekScores, ImageWordsAreSwappedAndAShortFileLeavesFF)
{
  const uint8_t file[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  PlovzekLoadZprImage(file, sizeof file);
  EXPECT_EQ(Word(0), 0x3412);
  EXPECT_EQ(Word(2), 0x7856);
  EXPECT_EQ(Word(4), 0xFF9A);
  EXPECT_EQ(Word(PLOVZEK_ZPR_SIZE - 2), 0xFFFF);
  PlovzekLoadZprImage(nullptr, 0);
  EXPECT_EQ(Word(100), 0xFFFF);
}

TEST_F(PlovzekScores, OptionsAndTheirCheckBytes)
{
  Data d;
  d.settings()[2] = 1;
  d.settings()[3] = 0;
  d.ClearBoards();
  std::vector<uint8_t> before(Z(), Z() + 128);
  PlovzekInjectPersistentData(d.pd);
  const uint8_t a = before[31], b = before[33];
  EXPECT_EQ(Z()[31], (a & 0x1F) | 5 << 5);
  EXPECT_EQ(Z()[33], (b & 0x3F) | 3 << 6);
  EXPECT_EQ(Z()[91], (before[91] & 0x1F) | 5 << 5);
  EXPECT_EQ(Z()[93], (before[93] & 0x3F) | 3 << 6);
  const uint8_t da = static_cast<uint8_t>((a ^ 0xA0) & 0xE0),
                db = static_cast<uint8_t>((b ^ 0xC0) & 0xC0);
  const uint8_t ca = static_cast<uint8_t>((before[91] ^ 0xA0) & 0xE0),
                cb = static_cast<uint8_t>((before[93] ^ 0xC0) & 0xC0);
  struct
  {
    int at;
    uint8_t change;
  } checks[] = {{35, static_cast<uint8_t>(da ^ db)}, {43, da},
                {39, static_cast<uint8_t>(da ^ db)}, {45, db},
                {95, static_cast<uint8_t>(ca ^ cb)}, {103, ca},
                {99, static_cast<uint8_t>(ca ^ cb)}, {105, cb}};
  for (const auto& c : checks)
    EXPECT_EQ(Z()[c.at], before[c.at] ^ c.change) << c.at;
}

TEST_F(PlovzekScores, ChecksumWraps)
{
  struct
  {
    uint16_t words;
    uint16_t expected;
  } cases[] = {{0xBAD0, 0}, {0xBAD1, 0xFFFF}, {0, 0xBAD0}, {0xFFFF, 0xBAD1}};
  for (const auto& c : cases)
  {
    std::memset(Z() + 200, 0, 8);
    Z()[202] = static_cast<uint8_t>(c.words >> 8);
    Z()[203] = static_cast<uint8_t>(c.words);
    PlovzekZprChecksum(200, 208);
    EXPECT_EQ(Word(208), c.expected) << c.words;
  }
}

TEST_F(PlovzekScores, BoardsInAndOut)
{
  Data d;
  d.ClearBoards();
  ASSERT_TRUE(d.pd.SetScoreEntry(PLOVZEK_GAME_ID, 0, "ACE", 1, 123456, 0));
  ASSERT_TRUE(d.pd.SetScoreEntry(PLOVZEK_GAME_ID, 1, "BOB", 0, 777, 0));
  ASSERT_TRUE(d.pd.SetScoreEntry(PLOVZEK_GAME_ID, 4, "CAT", 4, 0x12345, 0));
  const std::vector<uint8_t> before(Z(), Z() + PLOVZEK_ZPR_SIZE);
  PlovzekInjectPersistentData(d.pd);
  // Board 0: the zero records keep the image's bytes, position 1 is written.
  EXPECT_EQ(0, std::memcmp(Z() + PLOVZEK_BOARD0, before.data() + PLOVZEK_BOARD0, 24));
  EXPECT_EQ(Word(PLOVZEK_BOARD0 + 24), 0x0001);
  EXPECT_EQ(Word(PLOVZEK_BOARD0 + 26), 0xE240);
  EXPECT_STREQ(reinterpret_cast<const char*>(Z() + PLOVZEK_BOARD0 + 28), "ACE");
  // Board 2's zero score is stored, board 1's zero records are not.
  EXPECT_EQ(Word(PLOVZEK_BOARD12 + 4), 0);
  EXPECT_EQ(Word(PLOVZEK_BOARD12 + 6), 0);
  EXPECT_EQ(Word(PLOVZEK_BOARD12 + 2), 777);
  EXPECT_EQ(0, std::memcmp(Z() + PLOVZEK_BOARD12 + 28, before.data() + PLOVZEK_BOARD12 + 28, 4));
  // Board 4 keeps the score's low 16 bits.
  EXPECT_EQ(Word(PLOVZEK_BOARD_SMALL[1] + 88), 0x2345);
  EXPECT_STREQ(reinterpret_cast<const char*>(Z() + PLOVZEK_BOARD_SMALL[1] + 90), "CAT");
  // Every board's sum comes to 0xBAD0, the sum word included.
  EXPECT_EQ(Sum(PLOVZEK_BOARD0, PLOVZEK_BOARD0_SUM), 0xBAD0);
  EXPECT_EQ(Sum(PLOVZEK_BOARD12, PLOVZEK_BOARD12_SUM), 0xBAD0);
  for (int base : PLOVZEK_BOARD_SMALL)
    EXPECT_EQ(Sum(base, base + PLOVZEK_BOARD_SMALL_BYTES), 0xBAD0) << base;

  // Read back: the written records, and board 2 sharing board 1's names.
  Data out;
  PlovzekSaveScores(out.pd);
  std::string name;
  EXPECT_EQ(out.Score(0, 1, &name), 123456u);
  EXPECT_EQ(name, "ACE");
  EXPECT_EQ(out.Score(1, 0, &name), 777u);
  EXPECT_EQ(name, "BOB");
  EXPECT_EQ(out.Score(2, 0), 0u);
  EXPECT_EQ(out.Score(4, 4, &name), 0x2345u);
  EXPECT_EQ(name, "CAT");
}

// A name of 25 characters goes in as 19 and a NUL; a field of 20 non-NUL bytes comes out as 19.
TEST_F(PlovzekScores, NamesEndInsideTheirFields)
{
  Data d;
  d.ClearBoards();
  const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  const uint8_t next = Z()[PLOVZEK_BOARD_SMALL[0] + 22];
  ASSERT_TRUE(d.pd.SetScoreEntry(PLOVZEK_GAME_ID, 3, longName, 0, 5, 0));
  char* stored = nullptr;
  uint32_t s = 0;
  ASSERT_TRUE(d.pd.GetScoreEntry(PLOVZEK_GAME_ID, 3, &stored, 0, &s, 0, nullptr));
  PlovzekInjectPersistentData(d.pd);
  const char* field = reinterpret_cast<const char*>(Z() + PLOVZEK_BOARD_SMALL[0] + 2);
  EXPECT_EQ(field[PLOVZEK_NAME_BYTES - 1], 0);
  EXPECT_EQ(std::string(field), std::string(stored).substr(0, PLOVZEK_NAME_BYTES - 1));
  EXPECT_EQ(Z()[PLOVZEK_BOARD_SMALL[0] + 22], next);
  std::memset(Z() + PLOVZEK_BOARD0 + 4, 'Z', PLOVZEK_NAME_BYTES);
  Data out;
  PlovzekSaveScores(out.pd);
  std::string name;
  out.Score(0, 0, &name);
  EXPECT_LE(name.size(), size_t{PLOVZEK_NAME_BYTES - 1});
  EXPECT_EQ(name.find_first_not_of('Z'), std::string::npos);
}

// Without settings nothing is written, and a save gives back the image's records as they are.
TEST_F(PlovzekScores, SaveAfterALoadWithoutSettings)
{
  const uint8_t record0[8] = {0, 0, 0x10, 0x92, 'I', 'M', 'G', 0};
  std::memcpy(Z() + PLOVZEK_BOARD0 + 48, record0, sizeof record0);
  const uint8_t record3[6] = {0, 99, 'S', 'M', 'L', 0};
  std::memcpy(Z() + PLOVZEK_BOARD_SMALL[0] + 22, record3, sizeof record3);
  const std::vector<uint8_t> before(Z(), Z() + PLOVZEK_ZPR_SIZE);
  cPersistentDataManager empty;
  PlovzekInjectPersistentData(empty);
  EXPECT_EQ(0, std::memcmp(Z(), before.data(), PLOVZEK_ZPR_SIZE));
  Data out;
  PlovzekSaveScores(out.pd);
  std::string name;
  EXPECT_EQ(out.Score(0, 2, &name), 0x1092u);
  EXPECT_EQ(name, "IMG");
  EXPECT_EQ(out.Score(3, 1, &name), 99u);
  EXPECT_EQ(name, "SML");
  EXPECT_EQ(0, std::memcmp(Z(), before.data(), PLOVZEK_ZPR_SIZE));
}

TEST_F(PlovzekScores, RomPatches)
{
  uint8_t* rom = PlovzekRom();
  rom[0x244A0] = 0x00;
  rom[0x244A1] = 0x10;
  rom[0x2A8D0] = 0x60;
  rom[0x2A8D1] = 0x00;
  rom[0x480A4 + 40 * 23 + 1] = 7;
  rom[0x28E32] = 0;
  rom[0x28E33] = 28;
  PlovzekPatchRom();
  EXPECT_EQ(rom[0x244A0] << 8 | rom[0x244A1], 0x30);
  EXPECT_EQ(rom[0x2A8D0] << 8 | rom[0x2A8D1], 0x2000); // 0x6000 x 3 truncated
  EXPECT_EQ(rom[0x480A4 + 40 * 23 + 1], 21);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rom + 0x4EE96), 5), "FIRE2");
  EXPECT_EQ(rom[0x28E32] << 8 | rom[0x28E33], 60);
}
} // namespace
