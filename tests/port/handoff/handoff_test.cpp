// handoff_test.cpp -- option records and the hand-off block: checksum, defaults, the round trip
// through graphics memory, damaged and cold-boot blocks, memory-card loads and the classic
// programs' view.
#include "port/handoff.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "console/hw/gs_memory.h"

namespace
{
namespace gs = console::hw::gs;

uint8_t* Bytes()
{
  return reinterpret_cast<uint8_t*>(&g_handoffBlock);
}

gs::GsMemory& Vram()
{
  return console::ee::GsDevice().Memory();
}

// Byte i of the block as it lies in graphics memory: pixel (i % 256, i / 256) of the 8-bit image.
uint8_t VramByte(int i)
{
  return static_cast<uint8_t>(
      Vram().ReadPixel(gs::PSMT8, i % 256, i / 256, HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH));
}
void SetVramByte(int i, uint8_t v)
{
  Vram().WritePixel(gs::PSMT8, i % 256, i / 256, HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH, v);
}

// A block with options of every kind and a save of n bytes, sealed.
std::vector<uint8_t> MakeBlock(int n)
{
  std::memset(Bytes(), 0, HANDOFF_BLOCK_SIZE);
  handoffSetDefaults(1, 1);
  g_handoffBlock.options[0].vibration = 0;
  g_handoffBlock.options[1].pad_config = 3;
  g_handoffBlock.options[2].game = 0xDEADBEEF;
  g_handoffBlock.options[4].autosave = 0;
  for (int i = 0; i < n; i++)
    g_handoffBlock.payload[i] = static_cast<uint8_t>(i * 7 + 1);
  handoffSetChecksum(n);
  return std::vector<uint8_t>(Bytes(), Bytes() + HANDOFF_BLOCK_SIZE);
}

// The memory card the save loads see: slot 1 ready or not, files by name.
struct FakeCard
{
  bool ready = true;
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> reads;
};
FakeCard s_card;

int CardReady(int index)
{
  return index == 0 && s_card.ready;
}

int CardRead(const char* name, void* buffer, int size)
{
  s_card.reads.push_back(name);
  auto it = s_card.files.find(name);
  if (it == s_card.files.end() || it->second.empty())
    return 0;
  std::memcpy(buffer, it->second.data(), std::min<size_t>(it->second.size(), size));
  return 1;
}

class HandoffCard : public testing::Test
{
protected:
  void SetUp() override
  {
    s_card = FakeCard{};
    handoffBindCard(CardReady, CardRead);
  }
  void TearDown() override { handoffBindCard(nullptr, nullptr); }
};
} // namespace

TEST(Handoff, ChecksumIsTheNotOfTheByteSum)
{
  std::memset(Bytes(), 0, HANDOFF_BLOCK_SIZE);
  EXPECT_EQ(handoffChecksum(0), 0xFFFFFFFFu);
  g_handoffBlock.payload[0] = 1;
  g_handoffBlock.payload[1] = 2;
  g_handoffBlock.payload[2] = 3;
  EXPECT_EQ(handoffChecksum(3), ~6u);
  // Bytes count unsigned; the size is clamped to the payload.
  std::memset(g_handoffBlock.payload, 0xFF, HANDOFF_PAYLOAD_MAX);
  EXPECT_EQ(handoffChecksum(HANDOFF_PAYLOAD_MAX), ~(255u * HANDOFF_PAYLOAD_MAX));
  EXPECT_EQ(handoffChecksum(HANDOFF_PAYLOAD_MAX + 100), handoffChecksum(HANDOFF_PAYLOAD_MAX));
  EXPECT_EQ(handoffChecksum(-5), 0xFFFFFFFFu);
  handoffSetChecksum(2);
  EXPECT_EQ(g_handoffBlock.size, 2u);
  EXPECT_EQ(g_handoffBlock.checksum, ~510u);
}

TEST(Handoff, DefaultsClearTheOptionAreaAndSetTheTwoSwitches)
{
  std::memset(Bytes(), 0xA5, HANDOFF_BLOCK_SIZE);
  handoffSetDefaults(1, 0);
  for (const GameOptionInfo& info : g_handoffBlock.options)
  {
    const GameOptionInfo expected{0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
  }
  EXPECT_EQ(g_handoffBlock.optionEnd, 0u);
  EXPECT_EQ(g_handoffBlock.size, 0xA5A5A5A5u); // the rest of the block is left alone
}

TEST(Handoff, OptionCopiesInAndOut)
{
  GameOptionInfo table[HANDOFF_OPTION_RECORDS] = {};
  table[3] = {0, 0, 1, 2, 0, 1, 77};
  testing::internal::CaptureStdout();
  SetGameOptionInfo(table, sizeof table);
  GameOptionInfo back[HANDOFF_OPTION_RECORDS] = {};
  GetGameOptionInfo(back, sizeof back);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Set the GameOptionInfo!\nSet the GameOptionInfo!\n");
  EXPECT_EQ(std::memcmp(back, table, sizeof table), 0);
  EXPECT_EQ(g_handoffBlock.options[3].game, 77u);
}

TEST(Handoff, RoundTripThroughGraphicsMemoryIsByteExact)
{
  const std::vector<uint8_t> block = MakeBlock(5000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(handoffSaveToVram(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("**QT**:Save VRAMAddr:0x3ec000\n**QT**:data[0] = 0\n", 0), 0u) << out;
  EXPECT_NE(out.find("**QT**:data[2] = 0\n**QT**:data[3] = 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("**QT**:data[20] = -559038737\n"), std::string::npos) << out;
  EXPECT_NE(out.find("**QT**:data[9] = 1\n**QT**:data[10] = 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("**QT**:data[49] = 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("data[50]"), std::string::npos);

  // In graphics memory as an 8-bit image: byte i is pixel (i % 256, i / 256).
  int misplaced = 0;
  for (int i = 0; i < HANDOFF_BLOCK_SIZE; i++)
    misplaced += VramByte(i) != block[i];
  EXPECT_EQ(misplaced, 0);
  // Nothing below the block's place was written.
  EXPECT_EQ(Vram().Bytes()[HANDOFF_VRAM_ADDR - 1], 0);

  std::memset(Bytes(), 0, HANDOFF_BLOCK_SIZE);
  EXPECT_EQ(handoffLoadFromVram(), 1);
  EXPECT_EQ(std::memcmp(Bytes(), block.data(), HANDOFF_BLOCK_SIZE), 0);
  EXPECT_EQ(handoffIsValid(), 1);
  EXPECT_EQ(handoffOptionsValid(), 1);
}

TEST(Handoff, DamagedByteIsDetectedByTheChecksum)
{
  struct Case
  {
    const char* what;
    int offset;
    int delta;
    int valid;
  } cases[] = {
      {"first payload byte", HANDOFF_PAYLOAD_OFFSET, 1, 0},
      {"last payload byte", HANDOFF_PAYLOAD_OFFSET + 4999, -1, 0},
      {"size word lowered", 256, -1, 0},
      {"checksum word", 262, 1, 0},
      {"a byte past the payload", HANDOFF_PAYLOAD_OFFSET + 5000, 1, 1},
      // The sum cannot tell a payload that grew over zero bytes: the classic programs' view
      // also compares the size with their own.
      {"size word raised over zero bytes", 256, 1, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    MakeBlock(5000);
    handoffSaveToVram();
    SetVramByte(c.offset, static_cast<uint8_t>(VramByte(c.offset) + c.delta));
    handoffLoadFromVram();
    EXPECT_EQ(handoffIsValid(), c.valid);
  }
  // A size beyond the payload is never taken.
  MakeBlock(10);
  g_handoffBlock.size = HANDOFF_PAYLOAD_MAX + 1;
  g_handoffBlock.checksum = handoffChecksum(HANDOFF_PAYLOAD_MAX + 1);
  EXPECT_EQ(handoffIsValid(), 0);
}

TEST(Handoff, ColdBootOrGarbageGivesTheDefaults)
{
  std::mt19937 rng(7);
  struct Case
  {
    const char* what;
    int fill; // -1 random bytes, else this byte everywhere, -2 a written block
    int startedByProgram;
    int taken;
  } cases[] = {
      {"power-on garbage, started by a program", -1, 1, 0},
      {"power-on garbage, cold start", -1, 0, 0},
      {"all ones", 0xFF, 1, 0},
      {"a written block, cold start", -2, 0, 0},
      {"a written block, started by a program", -2, 1, 1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> written;
    if (c.fill == -2)
    {
      written = MakeBlock(300);
      handoffSaveToVram();
    }
    else
    {
      for (int i = 0; i < HANDOFF_BLOCK_SIZE; i++)
        SetVramByte(i, static_cast<uint8_t>(c.fill == -1 ? rng() : c.fill));
    }
    std::memset(Bytes(), 0x5A, HANDOFF_BLOCK_SIZE);
    EXPECT_EQ(handoffLoadOptions(c.startedByProgram), c.taken);
    if (c.taken)
    {
      EXPECT_EQ(std::memcmp(Bytes(), written.data(), HANDOFF_BLOCK_SIZE), 0);
      continue;
    }
    for (const GameOptionInfo& info : g_handoffBlock.options)
    {
      const GameOptionInfo expected{0, 0, 1, 0, 0, 1, 0};
      EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);
    }
    EXPECT_EQ(g_handoffBlock.optionEnd, 0u);
    EXPECT_EQ(g_handoffBlock.size, 0u);
    EXPECT_EQ(g_handoffBlock.checksum, 0xFFFFFFFFu);
    EXPECT_EQ(handoffIsValid(), 1); // an empty save, so a launch passes nothing stale
  }
}

TEST(Handoff, OptionAreaValidity)
{
  MakeBlock(0);
  EXPECT_EQ(handoffOptionsValid(), 1);
  // The classic programs keep settings in their records' other words.
  g_handoffBlock.options[6].vibration = 0xFFFFFF80;
  g_handoffBlock.options[6].reserved0 = 0xFFFFFFFF;
  EXPECT_EQ(handoffOptionsValid(), 1);
  g_handoffBlock.options[6].autosave = 2;
  EXPECT_EQ(handoffOptionsValid(), 0);
  MakeBlock(0);
  g_handoffBlock.options[3].vibration = 0x100;
  EXPECT_EQ(handoffOptionsValid(), 0);
}

TEST_F(HandoffCard, SaveLoadsFromTheCard)
{
  std::vector<uint8_t> options(256);
  for (int i = 0; i < 256; i++)
    options[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> kesh(81920 - 256);
  for (size_t i = 0; i < kesh.size(); i++)
    kesh[i] = static_cast<uint8_t>(i * 13 + 5);
  s_card.files["option.sav"] = options;
  s_card.files["kesh.sav"] = kesh;
  s_card.files["zelvo.sav"] = {};

  std::memset(Bytes(), 0, HANDOFF_BLOCK_SIZE);
  testing::internal::CaptureStdout();
  EXPECT_EQ(handoffLoadSave(SAVE_OPTION), 1);
  EXPECT_EQ(handoffLoadSave(SAVE_KESH), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Loaded the GameOptionInfo data form MC\nLoaded the Savedata from MC\n");
  EXPECT_EQ(std::memcmp(Bytes(), options.data(), 256), 0);
  // The file's size less 256 bytes from offset 256: its first two words are the size and
  // checksum, and the largest save fills the block exactly.
  EXPECT_EQ(std::memcmp(Bytes() + 256, kesh.data(), kesh.size()), 0);
  EXPECT_EQ(s_card.reads, (std::vector<std::string>{"option.sav", "kesh.sav"}));

  // An unreadable file fails; no card fails without touching the card; so does a bad index.
  EXPECT_EQ(handoffLoadSave(SAVE_ZELVO), -1);
  EXPECT_EQ(handoffLoadSave(SAVE_KLVRN), -1);
  s_card.reads.clear();
  s_card.ready = false;
  EXPECT_EQ(handoffLoadSave(SAVE_KESH), -1);
  EXPECT_TRUE(s_card.reads.empty());
  s_card.ready = true;
  EXPECT_EQ(handoffLoadSave(SAVE_QTGAMES), -1);
  EXPECT_EQ(handoffLoadSave(-1), -1);
  EXPECT_TRUE(s_card.reads.empty());
  // Unbound, no card is ready.
  handoffBindCard(nullptr, nullptr);
  EXPECT_EQ(handoffLoadSave(SAVE_OPTION), -1);
}

namespace
{
// A classic save file as the classic games write it: the word checksum, then their block with
// its version (23) and saved size (21,732) words.
std::vector<uint8_t> ClassicFile()
{
  std::vector<uint8_t> file(24580);
  for (size_t i = 4; i < file.size(); i++)
    file[i] = static_cast<uint8_t>(i * 3 + 11);
  const uint32_t version = 23, saved = 21732;
  std::memcpy(file.data() + 24, &version, 4);
  std::memcpy(file.data() + 28, &saved, 4);
  uint32_t sum = 0;
  for (size_t i = 4; i < file.size(); i += 4)
  {
    uint32_t w;
    std::memcpy(&w, file.data() + i, 4);
    sum += w;
  }
  std::memcpy(file.data(), &sum, 4);
  return file;
}

std::vector<std::pair<std::string, std::string>> s_renames;
int CardRename(const char* name, const char* newName)
{
  s_renames.emplace_back(name, newName);
  return 1;
}
} // namespace

TEST_F(HandoffCard, ClassicSaveIsSealedForTheClassicProgramsView)
{
  constexpr int CLASSIC_PAYLOAD = 23564; // the classic programs' cross-launch payload
  EXPECT_EQ(SaveFileTable[SAVE_QTGAMES].size, static_cast<uint32_t>(CLASSIC_PAYLOAD));
  const std::vector<uint8_t> file = ClassicFile();
  s_card.files["qtgames.sav"] = file;

  MakeBlock(0);
  std::memset(g_handoffBlock.payload, 0x42, HANDOFF_PAYLOAD_MAX);
  EXPECT_EQ(handoffLoadClassicSave(), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(handoffUploadWithChecksum(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "***QT***:loader VRAMAddr:4112384\n");
  // The file's first 4 bytes land on the checksum word and are replaced; the payload is the
  // file from its fifth byte, and the checksum spans 4 bytes of the block past the file.
  EXPECT_EQ(g_handoffBlock.size, static_cast<uint32_t>(CLASSIC_PAYLOAD));
  EXPECT_EQ(std::memcmp(g_handoffBlock.payload, file.data() + 4, CLASSIC_PAYLOAD - 4), 0);
  EXPECT_EQ(g_handoffBlock.payload[CLASSIC_PAYLOAD - 1], 0x42);
  uint32_t sum = 0;
  for (int i = 0; i < CLASSIC_PAYLOAD; i++)
    sum += g_handoffBlock.payload[i];
  EXPECT_EQ(g_handoffBlock.checksum, ~sum);

  // What a classic program reads back is valid for its payload size, and only for that.
  std::memset(Bytes(), 0, HANDOFF_BLOCK_SIZE);
  handoffLoadFromVram();
  EXPECT_EQ(handoffClassicIsValid(CLASSIC_PAYLOAD), 1);
  EXPECT_EQ(handoffClassicIsValid(CLASSIC_PAYLOAD - 1), 0);
  g_handoffBlock.payload[100] ^= 1;
  EXPECT_EQ(handoffClassicIsValid(CLASSIC_PAYLOAD), 0);

  s_card.files.erase("qtgames.sav");
  testing::internal::CaptureStdout();
  EXPECT_EQ(handoffLoadClassicSave(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Read the Quintar's game MC data Failed!\n");
}

// A classic save that fails the launcher's checks is never sealed for the games: the block is
// left as it was, the file is set aside under another name, and the upload's seal does not hold.
TEST_F(HandoffCard, DamagedClassicSaveIsSetAsideAndNotSealed)
{
  handoffBindCard(CardReady, CardRead, CardRename);
  struct Case
  {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"random bytes",
       [](std::vector<uint8_t>& f)
       {
         for (size_t i = 0; i < f.size(); i++)
           f[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
       }},
      {"a byte changed", [](std::vector<uint8_t>& f) { f[9000] ^= 0x20; }},
      {"cut short", [](std::vector<uint8_t>& f) { f.resize(12000); }},
      {"all zeros", [](std::vector<uint8_t>& f) { std::fill(f.begin(), f.end(), 0); }},
  };
  for (const Case& c : cases)
  {
    std::vector<uint8_t> file = ClassicFile();
    c.damage(file);
    s_card.files["qtgames.sav"] = file;
    s_renames.clear();
    MakeBlock(0);
    std::memset(g_handoffBlock.payload, 0x42, HANDOFF_PAYLOAD_MAX);
    EXPECT_EQ(handoffLoadClassicSave(), -2) << c.what;
    EXPECT_EQ(g_handoffBlock.payload[100], 0x42) << c.what;
    ASSERT_EQ(s_renames.size(), 1u) << c.what;
    EXPECT_EQ(s_renames[0], std::make_pair(std::string("qtgames.sav"), std::string("qtgames.bad")));
    handoffUploadUnsealed();
    std::memset(Bytes(), 0, HANDOFF_BLOCK_SIZE);
    handoffLoadFromVram();
    EXPECT_EQ(handoffClassicIsValid(23564), 0) << c.what;
  }
}
