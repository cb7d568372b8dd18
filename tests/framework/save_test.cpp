// save_test.cpp -- persistent data, the signed save through the memory card (file set, sizes,
// damaged copies, card faults at every step) and the cross-launch block in graphics memory.
#include "framework/source/MemoryCard.h"
#include "framework/source/PersistentData.h"
#include "framework/source/Sha1.h"
#include "framework/source/layer.h"
#include "framework/source/ps2/CrossLaunchBlock.h"

#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"
#include "console/hw/gs_memory.h"
#include "console/hw/memcard.h"
#include "tests/framework/fw_test_support.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace hw = console::hw;

std::string Hex(const uint8_t* d, int n)
{
  std::string s;
  char b[3];
  for (int i = 0; i < n; i++)
  {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

uint32_t U32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

TEST(Sha1Test, PublishedVectors)
{
  const struct
  {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases)
  {
    Sha1 sha;
    // Uneven runs cross the 64-byte blocks.
    for (size_t i = 0; i < c.text.size();)
    {
      const size_t n = std::min<size_t>(c.text.size() - i, 1 + i % 97);
      sha.Input(c.text.data() + i, n);
      i += n;
    }
    uint8_t d[20];
    sha.Result(d);
    EXPECT_EQ(Hex(d, 20), c.digest) << c.text.size();
  }
}

// A persistent data block attached and initialised as at start-up.
struct Block
{
  CrossLaunchBlock clb{PD_BLOCK_SIZE};
  cPersistentDataManager pd;
  // As the frame loop does at every start, the saved size is stored after the attach.
  Block()
  {
    pd.LoadGameInfoFromStorage(clb.GetPayload());
    const uint32_t size = uint32_t(pd.GetDataSize());
    std::memcpy(clb.GetPayload() + PD_SAVED_SIZE, &size, 4);
  }
  uint8_t* data() { return clb.GetPayload(); }
};

TEST(PersistentDataTest, FreshBlockAndBoardLayout)
{
  Block b;
  EXPECT_EQ(b.pd.GetVersion(), 23u);
  EXPECT_EQ(U32(b.data() + PD_MARKER), 0xDEADBEEFu);
  EXPECT_EQ(b.pd.GetAutoSave(), 1u);
  EXPECT_EQ(b.pd.GetDataSize(), 21732);
  EXPECT_EQ(b.pd.GetScoreDataSize(), 20700);
  const int16_t expect[5][5] = {// boards, positions, length, scoreBase, initialsBase
                                {1, 16, 3, 0, 0},
                                {1, 54, 3, 16, 48},
                                {1, 54, 3, 70, 210},
                                {6, 20, 20, 124, 372},
                                {4, 10, 20, 244, 2772}};
  for (int g = 0; g < 5; g++)
  {
    EXPECT_EQ(b.pd.Descriptor(g, SB_BOARDS), expect[g][0]);
    EXPECT_EQ(b.pd.Descriptor(g, SB_POSITIONS), expect[g][1]);
    EXPECT_EQ(b.pd.Descriptor(g, SB_INITIALS_LENGTH), expect[g][2]);
    EXPECT_EQ(b.pd.Descriptor(g, SB_SCORE_BASE), expect[g][3]);
    EXPECT_EQ(b.pd.Descriptor(g, SB_INITIALS_BASE), expect[g][4]);
  }
  EXPECT_EQ(b.pd.GetScoreIndex(4, 1, 3), 258);
  EXPECT_EQ(b.pd.GetInitialsIndex(4, 1, 3), 3033);
  // Out-of-range entries are refused, never read outside the tables.
  EXPECT_EQ(b.pd.GetScoreIndex(5, 0, 0), -1);
  EXPECT_EQ(b.pd.GetScoreIndex(4, 4, 0), -1);
  EXPECT_EQ(b.pd.GetInitialsIndex(4, 0, 10), -1);
  uint32_t score = 0;
  char* name = nullptr;
  EXPECT_FALSE(b.pd.GetScoreEntry(4, 0, &name, 10, &score, 0, nullptr));
  EXPECT_FALSE(b.pd.SetScoreEntry(0, 0, "ABC", 0, 1, 4));

  cPersistentDataManager detached;
  EXPECT_EQ(detached.GetData(), nullptr);
  EXPECT_EQ(detached.GetDataSize(), 0);
  EXPECT_TRUE(detached.AreContinuesAllowed());
  EXPECT_EQ(detached.GetGameSettings(0), nullptr);
}

TEST(PersistentDataTest, OldVersionKeepsContents)
{
  CrossLaunchBlock clb(PD_BLOCK_SIZE);
  uint32_t v = 22;
  std::memcpy(clb.GetPayload() + PD_VERSION, &v, 4);
  clb.GetPayload()[PD_SETTINGS + 7] = 0x5A;
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(clb.GetPayload());
  EXPECT_EQ(pd.GetVersion(), 22u);
  EXPECT_EQ(clb.GetPayload()[PD_SETTINGS + 7], 0x5A);
  EXPECT_EQ(U32(clb.GetPayload() + PD_MARKER), 0u);
}

TEST(PersistentDataTest, ScoreEntriesAndFlags)
{
  Block b;
  // Game 4, board 1, position 3 lands on score word 258 and name characters 3,033.
  ASSERT_TRUE(b.pd.SetScoreEntry(4, 1, "DRIVER", 3, 12345, 0));
  EXPECT_EQ(U32(b.data() + PD_SCORES + 4 * 258), 12345u | SCORE_PLAYER);
  EXPECT_EQ(std::memcmp(b.data() + PD_INITIALS + 3033, "DRIVER", 7), 0);
  char* name = nullptr;
  uint32_t score = 0, flags = 0;
  ASSERT_TRUE(b.pd.GetScoreEntry(4, 1, &name, 3, &score, 0, &flags));
  EXPECT_EQ(score, 12345u);
  EXPECT_EQ(flags, SCORE_PLAYER);
  EXPECT_EQ(name, reinterpret_cast<char*>(b.data() + PD_INITIALS + 3033));

  // The kept flag survives an unchanged rewrite only.
  uint8_t* word = b.data() + PD_SCORES + 4 * 258;
  uint32_t w = U32(word) | SCORE_KEPT;
  std::memcpy(word, &w, 4);
  b.pd.SetScoreEntry(4, 1, "DRIVER", 3, 12345, 0);
  EXPECT_TRUE(U32(word) & SCORE_KEPT);
  b.pd.SetScoreEntry(4, 1, "DRIVER", 3, 12346, 0);
  EXPECT_FALSE(U32(word) & SCORE_KEPT);
  w = U32(word) | SCORE_KEPT;
  std::memcpy(word, &w, 4);
  b.pd.SetScoreEntry(4, 1, "RIVAL", 3, 12346, 0);
  EXPECT_FALSE(U32(word) & SCORE_KEPT);

  // A default entry (the built-in table's score and name) is stored without the player flag.
  b.pd.SetScoreEntry(0, 0, "", 2, 0, 0);
  EXPECT_EQ(U32(b.data() + PD_SCORES + 4 * 3), 0u);
  // A full-length name is not terminated inside the block.
  b.pd.SetScoreEntry(4, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 7, 0);
  EXPECT_EQ(std::memcmp(b.data() + PD_INITIALS + 2773, "ABCDEFGHIJKLMNOPQRST", 20), 0);
  EXPECT_EQ(b.data()[PD_INITIALS + 2793], 0);

  EXPECT_EQ(b.pd.GetNewScore(4, 1, 0), 12346u);
  EXPECT_NE(b.pd.FindUnreportedScore(4, 1, 0), nullptr);
}

TEST(PersistentDataTest, ContinuesAndSafeRect)
{
  Block b;
  b.pd.SetCurrentGameId(3);
  b.pd.GetGameSettings(3)[4] = 0;
  EXPECT_TRUE(b.pd.AreContinuesAllowed());
  b.pd.SetCurrentGameId(4);
  EXPECT_FALSE(b.pd.AreContinuesAllowed());
  b.pd.GetGameSettings(4)[4] = 1;
  EXPECT_TRUE(b.pd.AreContinuesAllowed());

  gFullScreenRect = MakeDesc(0, 0, 640, 480);
  gSafeScreenRect = MakeDesc(32, 24, 608, 456);
  const int32_t good[4] = {10, 470, 20, 620}; // top, bottom, left, right
  std::memcpy(b.data() + PD_RECTS + 16 * 2, good, 16);
  int32_t* r = b.pd.GetSafeRect(2);
  EXPECT_EQ(std::memcmp(r, good, 16), 0);
  const int32_t wide[4] = {10, 470, -1, 620};
  std::memcpy(b.data() + PD_RECTS + 16 * 2, wide, 16);
  r = b.pd.GetSafeRect(2);
  EXPECT_EQ(r[0] | r[1] | r[2] | r[3], 0);
  EXPECT_EQ(b.pd.GetSafeRect(5), nullptr);
}

// --- cross-launch block ------------------------------------------------------------------
TEST(CrossLaunchBlockTest, SealAndValidity)
{
  CrossLaunchBlock clb(PD_BLOCK_SIZE);
  EXPECT_EQ(clb.GetAllocatedSize(), 23808u);
  EXPECT_EQ(U32(clb.GetBuffer()), 23564u);
  EXPECT_EQ(U32(clb.GetBuffer() + 4), 0xFFFFFFFFu);
  EXPECT_TRUE(clb.IsValid());
  clb.GetPayload()[1000]++;
  EXPECT_FALSE(clb.IsValid());
  clb.Seal();
  EXPECT_TRUE(clb.IsValid());
  clb.GetBuffer()[0]++;
  EXPECT_FALSE(clb.IsValid());

  std::vector<std::string> shown;
  static std::vector<std::string>* s_shown;
  s_shown = &shown;
  EXPECT_FALSE(clb.ValidateAtStart([](const char* t) { s_shown->push_back(t); }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Settings and Scores Lost\nPress \x80 To Continue.");
  EXPECT_TRUE(clb.IsValid());
  EXPECT_EQ(clb.GetPayload()[1000], 0);

  EXPECT_EQ(GetImageLayout(1).height, 1);
  EXPECT_EQ(GetImageLayout(1).address, 0x3FFF00u);
  EXPECT_EQ(GetImageLayout(81920).height, 320);
  EXPECT_EQ(GetImageLayout(81920).address, 0x3EC000u);
}

TEST(CrossLaunchBlockTest, RoundTripThroughGraphicsMemory)
{
  uint8_t options[CLB_OPTION_BYTES];
  for (int i = 0; i < CLB_OPTION_BYTES; i++)
    options[i] = uint8_t(i * 3 + 1);
  std::vector<uint8_t> payload;
  {
    Block sender;
    sender.pd.SetCurrentGameId(4);
    sender.pd.SetAutoSave(0);
    uint8_t* s = sender.pd.GetGameSettings(4);
    s[2] = 1;
    s[3] = 0xFF; // -1, sign-extended
    s[4] = 1;
    s[16] = 2;
    sender.pd.SetScoreEntry(4, 2, "HOME", 5, 99999, 0);
    sender.pd.MarkExiting();
    sender.clb.SaveBeforeLaunch(options, 4, s, sender.pd.GetAutoSave());
    payload.assign(sender.data(), sender.data() + PD_BLOCK_SIZE);
  }
  for (int r = 0; r < 9; r++)
    EXPECT_EQ(U32(options + 28 * r + 20), 0u);
  EXPECT_EQ(U32(options + 28 * 8 + 0), 1u);
  EXPECT_EQ(U32(options + 28 * 8 + 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32(options + 28 * 8 + 8), 1u);
  EXPECT_EQ(U32(options + 28 * 8 + 12), 2u);

  // The next program: a fresh block reads the image back.
  CrossLaunchBlock receiver(PD_BLOCK_SIZE);
  uint8_t arrived[CLB_OPTION_BYTES] = {};
  receiver.LoadAfterLaunch(arrived);
  EXPECT_TRUE(receiver.IsValid());
  EXPECT_EQ(std::memcmp(arrived, options, CLB_OPTION_BYTES), 0);
  EXPECT_EQ(std::memcmp(receiver.GetPayload(), payload.data(), PD_BLOCK_SIZE), 0);
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(receiver.GetPayload());
  EXPECT_TRUE(pd.IsExiting());
  uint32_t score = 0;
  char* name = nullptr;
  ASSERT_TRUE(pd.GetScoreEntry(4, 2, &name, 5, &score, 0, nullptr));
  EXPECT_EQ(score, 99999u);
  EXPECT_EQ(std::string(name, 4), "HOME");

  // A damaged byte in graphics memory is caught by the next program.
  auto& vram = console::ee::GsDevice().Memory();
  const int at = 264 + 5000;
  const uint32_t old = vram.ReadPixel(console::hw::gs::PSMT8, at % 256, at / 256, 0x3EC0, 4);
  vram.WritePixel(console::hw::gs::PSMT8, at % 256, at / 256, 0x3EC0, 4, (old + 1) & 0xFF);
  CrossLaunchBlock damaged(PD_BLOCK_SIZE);
  damaged.LoadAfterLaunch(arrived);
  EXPECT_FALSE(damaged.IsValid());
}

// --- memory card ---------------------------------------------------------------------------
class CardTest : public fwtest::CardFixture
{
protected:
  void SetUp() override { SetUpCards("fwsave_"); }

  int Run(int first, int limit = 5000)
  {
    int rc = first;
    for (int i = 0; rc == CARD_BUSY && i < limit; i++)
    {
      m_cards->Update(++m_field);
      rc = m_storage->ProcessCardCommand();
    }
    return rc;
  }

  int Save(Block& b)
  {
    const CardRequest request{b.data(), PD_SAVED_BYTES};
    m_storage->SignAndStage(request);
    return Run(m_storage->StartSave(0, m_storage->Staging(), CARD_STAGING_SIZE));
  }

  // The load a menu runs: the script, then verification; the status it reports.
  int Load(Block& b)
  {
    const int rc = Run(m_storage->StartLoad(0, m_storage->Staging(), CARD_LOAD_SIZE));
    const bool accepted = rc == CARD_DONE && m_storage->VerifyAndAccept({b.data(), PD_SAVED_BYTES});
    return LoadOutcomeStatus(rc, accepted);
  }

  int Check(int port)
  {
    int rc = 0;
    for (int i = 0; i < 1000 && rc == 0; i++)
    {
      m_cards->Update(++m_field);
      rc = m_storage->CheckCard(port);
    }
    return rc;
  }
};

TEST_F(CardTest, SaveCreatesFileSetAndLoadsBack)
{
  EXPECT_EQ(Check(0), 7);
  Block b;
  b.pd.SetScoreEntry(3, 5, "TUBE", 19, 4242, 0);
  b.pd.GetGameSettings(1)[16] = 2;
  ASSERT_EQ(Save(b), CARD_DONE);
  EXPECT_TRUE(m_storage->SaveCreated() && m_storage->SaveWritten() && m_storage->SaveClosed());

  const struct
  {
    const char* name;
    uintmax_t size;
  } files[] = {{"icon.sys", 964},   {"zor3.ico", 1500}, {"qtgames.sav", 24580},
               {"option.sav", 256}, {"zelvo.mc", 5120}, {"kesh.mc", 81920},
               {"klvrn.mc", 32768}, {"quarn.mc", 5120}, {"BASLUS-37580", 9}};
  for (const auto& f : files)
  {
    ASSERT_TRUE(fs::exists(Dir() / f.name)) << f.name;
    EXPECT_EQ(fs::file_size(Dir() / f.name), f.size) << f.name;
  }
  EXPECT_FALSE(fs::exists(Dir() / "qtgames.mc"));
  const auto marker = ReadFile(Dir() / "BASLUS-37580");
  EXPECT_EQ(std::memcmp(marker.data(), "VEXLORIN", 9), 0);
  const auto icon = ReadFile(Dir() / "icon.sys");
  EXPECT_EQ(std::memcmp(icon.data(), "PS2D", 4), 0);
  EXPECT_EQ(Check(0), 15);

  // The save file: word checksum, then the signed block and zeros.
  const auto save = ReadFile(Dir() / "qtgames.sav");
  EXPECT_EQ(U32(save.data()), SaveWordChecksum(save.data(), 24580 / 4));
  EXPECT_EQ(std::memcmp(save.data() + 4, b.data(), PD_SAVED_BYTES), 0);

  // Saving again in the same run does not rebuild the file set.
  fs::remove(Dir() / "zelvo.mc");
  ASSERT_EQ(Save(b), CARD_DONE);
  EXPECT_FALSE(fs::exists(Dir() / "zelvo.mc"));

  Block other;
  ASSERT_EQ(Load(other), CARD_STATUS_SUCCEEDED);
  EXPECT_EQ(std::memcmp(other.data(), b.data(), PD_SAVED_BYTES), 0);
  EXPECT_STREQ(LoadStatusMessage(CARD_STATUS_SUCCEEDED),
               "Your scores and settings were loaded successfully.");
}

TEST_F(CardTest, DamagedCopiesAreNotLoaded)
{
  Block b;
  b.pd.SetScoreEntry(0, 0, "ACE", 0, 777, 0);
  ASSERT_EQ(Save(b), CARD_DONE);
  const auto good = ReadFile(Dir() / "qtgames.sav");

  auto fix_checksum = [](std::vector<uint8_t>& f)
  {
    const uint32_t sum = SaveWordChecksum(f.data(), int(f.size() / 4));
    std::memcpy(f.data(), &sum, 4);
  };
  struct Case
  {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"checksum word off by one", [](std::vector<uint8_t>& f) { f[0]++; }},
      {"changed byte, checksum fixed",
       [&](std::vector<uint8_t>& f)
       {
         f[4 + 5000]++;
         fix_checksum(f);
       }},
      {"wrong digest",
       [&](std::vector<uint8_t>& f)
       {
         f[4 + 3] ^= 0x40;
         fix_checksum(f);
       }},
      {"version 22",
       [&](std::vector<uint8_t>& f)
       {
         f[4 + PD_VERSION] = 22;
         fix_checksum(f);
       }},
      {"saved size",
       [&](std::vector<uint8_t>& f)
       {
         f[4 + PD_SAVED_SIZE] ^= 1;
         fix_checksum(f);
       }},
  };
  for (const Case& c : cases)
  {
    auto file = good;
    c.damage(file);
    WriteFile(Dir() / "qtgames.sav", file);
    Block live;
    live.pd.SetScoreEntry(0, 0, "NEW", 0, 1, 0);
    std::vector<uint8_t> before(live.data(), live.data() + PD_BLOCK_SIZE);
    std::memset(m_storage->Staging(), 0xA5, 64);
    EXPECT_EQ(Load(live), CARD_STATUS_FAILED) << c.what;
    EXPECT_EQ(std::memcmp(live.data(), before.data(), PD_BLOCK_SIZE), 0) << c.what;
    if (c.what == cases[0].what)
    {
      EXPECT_EQ(m_storage->Staging()[0], 0xA5) << "a bad checksum delivers nothing";
    }
  }
  EXPECT_NE(std::string(LoadStatusMessage(CARD_STATUS_FAILED)).find("Load failed!"),
            std::string::npos);
}

TEST_F(CardTest, SpaceAndCardStates)
{
  hw::CardFaults faults;
  faults.free_clusters = 150;
  m_cards->SetFaults(0, 0, faults);
  EXPECT_EQ(Check(0), 71);
  faults.free_clusters = 196;
  m_cards->SetFaults(0, 0, faults);
  EXPECT_EQ(Check(0), 7);
  EXPECT_EQ(m_storage->GetCardState(0), 0);
  m_cards->Pull(0, 0);
  EXPECT_EQ(Check(0), 1);
  EXPECT_EQ(m_storage->GetCardState(0), -1);
}

// A fault at every operation of a save: the script fails or finishes, a following load takes
// the old copy or the new one whole, "option.sav" is whole, and the other programs' files stay
// as they were.
TEST_F(CardTest, FaultAtEveryStepOfTheSave)
{
  Block first;
  first.pd.SetScoreEntry(0, 0, "OLD", 0, 100, 0);
  ASSERT_EQ(Save(first), CARD_DONE);
  const fs::path foreign = m_cards->SlotFolder(0, 0) / "OTHERGAME";
  fs::create_directories(foreign);
  WriteFile(foreign / "data.bin", std::vector<uint8_t>(700, 0x3C));
  const auto old_copy = ReadFile(Dir() / "qtgames.sav");

  Block second;
  second.pd.SetScoreEntry(0, 0, "NEW", 0, 200, 0);
  const CardRequest request{second.data(), PD_SAVED_BYTES};
  m_storage->SignAndStage(request);
  std::vector<uint8_t> new_file(CARD_SAVE_FILE_SIZE, 0);
  std::memcpy(new_file.data() + 4, m_storage->Staging(), CARD_STAGING_SIZE);
  const uint32_t sum = SaveWordChecksum(new_file.data(), CARD_SAVE_FILE_SIZE / 4);
  std::memcpy(new_file.data(), &sum, 4);

  const auto old_option = ReadFile(Dir() / "option.sav");
  int failures = 0;
  for (uint32_t op = 1; op <= 60; op++)
  {
    for (int kind = 0; kind < 2; kind++)
    {
      WriteFile(Dir() / "qtgames.sav", old_copy);
      m_cards->Insert(0, 0);
      hw::CardFaults faults;
      (kind == 0 ? faults.pull_at : faults.refuse_at) = op;
      m_cards->SetFaults(0, 0, faults);
      Drain();
      const int rc = Save(second);
      failures += rc == CARD_FAILED;
      m_cards->SetFaults(0, 0, hw::CardFaults{});
      m_cards->Insert(0, 0);
      Drain();

      const auto on_card = ReadFile(Dir() / "qtgames.sav");
      EXPECT_EQ(ReadFile(Dir() / "option.sav").size(), old_option.size());
      Block reader;
      const int status = Load(reader);
      EXPECT_EQ(status, CARD_STATUS_SUCCEEDED) << "op " << op << " kind " << kind;
      {
        const bool is_old = on_card == old_copy, is_new = on_card == new_file;
        EXPECT_TRUE(is_old || is_new) << "op " << op << " kind " << kind;
        EXPECT_EQ(std::memcmp(reader.data() + PD_VERSION,
                              (is_new ? second : first).data() + PD_VERSION,
                              PD_SAVED_BYTES - PD_VERSION),
                  0);
      }
      if (rc == CARD_DONE)
      {
        EXPECT_EQ(on_card, new_file) << "op " << op << " kind " << kind;
      }
      EXPECT_EQ(ReadFile(foreign / "data.bin"), std::vector<uint8_t>(700, 0x3C));
    }
  }
  EXPECT_GT(failures, 10);
}

// A card without room for the new files beside the old ones: the save fails before anything is
// touched.
TEST_F(CardTest, FullCardLosesNothing)
{
  Block first;
  first.pd.SetScoreEntry(0, 0, "OLD", 0, 100, 0);
  ASSERT_EQ(Save(first), CARD_DONE);
  const auto old_copy = ReadFile(Dir() / "qtgames.sav");
  const auto old_option = ReadFile(Dir() / "option.sav");
  hw::CardFaults faults;
  faults.free_clusters = 20;
  m_cards->SetFaults(0, 0, faults);
  Block second;
  second.pd.SetScoreEntry(0, 0, "NEW", 0, 200, 0);
  EXPECT_EQ(Save(second), CARD_FAILED);
  EXPECT_EQ(ReadFile(Dir() / "qtgames.sav"), old_copy);
  EXPECT_EQ(ReadFile(Dir() / "option.sav"), old_option);
  EXPECT_FALSE(fs::exists(Dir() / "qtgames.sav.new"));
  m_cards->SetFaults(0, 0, hw::CardFaults{});
  Block reader;
  EXPECT_EQ(Load(reader), CARD_STATUS_SUCCEEDED);
}
} // namespace
