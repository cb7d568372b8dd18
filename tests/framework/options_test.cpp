// options_test.cpp -- the options menu's memory-card dialogs driven by scripted pad input over
// a memory card stand-in: screens and messages per card state, save and load round trips, a
// rejected copy, a card pulled at every step of a save, hold repeat and the autosave at game end.
#include "framework/source/MemoryCard.h"
#include "framework/source/OptionsMenu.h"
#include "framework/source/PersistentData.h"
#include "framework/source/fw.h"
#include "framework/source/ps2/CrossLaunchBlock.h"
#include "framework/source/ps2/PS2Framework.h"

#include "console/ee/kernel.h"
#include "console/ee/mc.h"
#include "console/hw/memcard.h"
#include "tests/framework/fw_test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace hw = console::hw;

class TestGame final : public Game
{
public:
  int saves = 0;
  int running = 1;
  void Init() override {}
  void RunFrame() override {}
  void Render() override {}
  // Both forms of the mixing call, so the game builds against either.
  void MixSound(int16_t*, int16_t*, int, int) {}
  void MixSound(void*, int, int, int) {}
  uint32_t GetPlayersInGame() override { return 1; }
  int IsGameRunning() override { return running; }
  void SaveScores() override { saves++; }
};

// One screen the dialog waited on for an answer.
struct Shown
{
  std::string title, message, prompt;
};

// Console services replaced by fakes; each options-loop pass moves the card one field on and
// asks `pad` for controller 0's buttons.
class DialogFramework final : public fwtest::FakeFramework
{
public:
  std::function<uint32_t()> pad;
  hw::MemoryCards* cards = nullptr;
  uint64_t* field = nullptr;
  int passes = 0;
  bool timed_out = false;

  void DrawLayers(Layer*) override {}
  void ReadControllers() override
  {
    m_controllers[0].raw = pad ? pad() : 0;
    m_controllers[0].connected = 1;
  }
  void PlatformTask() override
  {
    if (cards)
      cards->Update(++*field);
    if (++passes > 60000)
    {
      timed_out = true;
      m_bPaused = 0;
    }
  }
};

std::string Visible(const char* text)
{
  std::string s = text ? text : "";
  return s.rfind("_n", 0) == 0 ? s.substr(2) : s;
}

class OptionsTest : public fwtest::CardFixture
{
protected:
  void SetUp() override
  {
    console::ee::InitKernel();
    SetUpCards("fwopts_");
    gGame = &m_game;
    Fresh();
  }

  // A program started afresh: a new framework and persistent data block.
  void Fresh()
  {
    m_clb = std::make_unique<CrossLaunchBlock>(PD_BLOCK_SIZE);
    m_fw = std::make_unique<DialogFramework>();
    m_fw->cards = m_cards.get();
    m_fw->field = &m_field;
    gFramework = m_fw.get();
    Attach(*m_fw, *m_clb);
  }
  void TearDown() override
  {
    gFramework = nullptr;
    gGame = nullptr;
    gMemoryCardDialog.Attach(nullptr, nullptr);
    CardFixture::TearDown();
  }

  // Start-up as the framework does it: the block attached, started, the dialog initialised.
  void Attach(DialogFramework& fw, CrossLaunchBlock& clb)
  {
    fw.LoadGameInfoFromStorage(clb.GetPayload());
    fw.MarkStarted();
    const uint32_t size = uint32_t(fw.GetDataSize());
    std::memcpy(clb.GetPayload() + PD_SAVED_SIZE, &size, 4);
    gMemoryCardDialog.Attach(&fw, m_storage.get());
    InitOptionsMenu(&gMemoryCardDialog, fw.GetData(), fw.GetDataSize(), fw.GetScoreDataSize());
  }

  // Answers every screen that waits for input with the next of `answers` (the visible text of
  // the item to choose; "" is the invisible continue item), recording the screens.
  void Answer(std::vector<std::string> answers)
  {
    m_shown.clear();
    m_answers = std::move(answers);
    m_next = 0;
    m_release = false;
    m_fw->pad = [this]() -> uint32_t
    {
      const MemoryCardDialog& d = gMemoryCardDialog;
      if (m_release || !d.IsOpen())
      {
        m_release = false;
        return 0;
      }
      const char* cursor = d.CursorText();
      if (!cursor || std::string(d.Prompt()).empty())
        return 0; // busy: no input is taken
      const Shown now{d.Title(), Visible(d.MessageText()), d.Prompt()};
      if (m_shown.empty() || m_shown.back().message != now.message ||
          m_shown.back().title != now.title || m_waitingNew)
      {
        if (m_waitingNew && !m_shown.empty() && m_shown.back().message == now.message &&
            m_shown.back().title == now.title)
          return 0;
        m_shown.push_back(now);
        m_waitingNew = false;
      }
      const std::string want = m_next < m_answers.size() ? m_answers[m_next] : std::string();
      m_release = true;
      if (want != cursor)
        return BTN_DOWN;
      m_next++;
      m_waitingNew = true;
      return BTN_CROSS;
    };
  }

  void FrontEndSave()
  {
    SaveToMemoryCard(&gMemoryCardDialog, m_fw->GetData(), m_fw->GetDataSize(), 1);
  }
  void FrontEndLoad()
  {
    LoadFromMemoryCard(&gMemoryCardDialog, m_fw->GetData(), m_fw->GetDataSize(), 0);
  }

  uint32_t Score(int game = 0)
  {
    uint32_t score = 0, flags = 0;
    char* name = nullptr;
    m_fw->GetScoreEntry(game, 0, &name, 0, &score, 0, &flags);
    return score & SCORE_VALUE_MASK;
  }
  std::string Messages() const
  {
    std::string s;
    for (const Shown& x : m_shown)
      s += "[" + x.title + "] " + x.message + "\n";
    return s;
  }

  std::unique_ptr<CrossLaunchBlock> m_clb;
  std::unique_ptr<DialogFramework> m_fw;
  TestGame m_game;
  std::vector<Shown> m_shown;
  std::vector<std::string> m_answers;
  size_t m_next = 0;
  bool m_release = false;
  bool m_waitingNew = false;
};

const std::string CARD = "(8MB)(for PlayStation\x7f"
                         "2)";

TEST(DialogMessages, TableSelectorsAndTexts)
{
  // The two leading characters of each of the 52 messages, by mode (LOAD, SAVE, AUTO-LOAD,
  // AUTO-SAVE); "" is a plain message.
  const struct
  {
    int status;
    const char* codes[4];
  } rows[] = {
      {0x0, {"_b", "_b", "_b", "_b"}},    {0x1, {"", "", "_d", "_d"}},
      {0x3, {"", "_f", "_q", "_f"}},      {0x7, {"", "_s", "_q", "_a"}},
      {0x47, {"", "", "_d", "_d"}},       {0xF, {"_l", "_s", "_l", "_a"}},
      {0x80F, {"_l", "_s", "_l", "_s"}},  {0x100F, {"_l", "_s", "_l", "_s"}},
      {0x80, {"_i", "_i", "_j", "_i"}},   {0x100, {"", "", "_k", ""}},
      {0x200, {"", "", "_k", ""}},        {0x400, {"", "", "_k", "_q"}},
      {0x2000, {"_q", "_q", "_d", "_d"}},
  };
  for (const auto& row : rows)
    for (int mode = 0; mode < 4; mode++)
    {
      const char* m = DialogMessage(row.status, mode);
      ASSERT_NE(m, nullptr) << std::hex << row.status << " " << mode;
      const std::string code = m[0] == '_' ? std::string(m, 2) : "";
      EXPECT_EQ(code, row.codes[mode]) << std::hex << row.status << " mode " << mode;
      // At most one %s, and no other conversion.
      const std::string s = m;
      size_t percents = 0;
      for (size_t i = s.find('%'); i != std::string::npos; i = s.find('%', i + 1))
      {
        EXPECT_EQ(s.substr(i, 2), "%s");
        percents++;
      }
      EXPECT_LE(percents, 1u);
    }
  for (int status : {0x2, 0x5, 0xE, 0x40, 0x800, 0x1000, 0x4000})
    EXPECT_EQ(DialogMessage(status, 1), nullptr) << status;
  EXPECT_EQ(DialogMessage(0x7, -1), nullptr);
  EXPECT_EQ(DialogMessage(0x7, 4), nullptr);
  EXPECT_STREQ(DialogMessage(0x80F, 1),
               "_sScores and settings have changed. Overwrite previous scores and settings?");
  EXPECT_EQ(std::string(DialogMessage(0x1, 0)),
            "No memory card             " + CARD +
                " in %s. If you continue, scores and settings will not be loaded.");
  EXPECT_EQ(std::string(DialogMessage(0x47, 1)),
            "Insufficient free space on memory card " + CARD +
                " in %s. Corvale Arcade Trovelle 3 requires (196)KB of free space to save all "
                "game data.");
  EXPECT_STREQ(DialogMessage(0x400, 0), "Your scores and settings were loaded successfully.");
}

// Each card state through the front end's Save (an auto flow) and Load (a manual one): the
// screens that wait for an answer, their titles, messages and prompts, and what the card holds.
TEST_F(OptionsTest, ScreensForEachCardState)
{
  enum Card
  {
    NO_CARD,
    UNFORMATTED,
    EMPTY,
    FULL,
    OWN_SAVE,
    OTHER_SAVE,
    CORRUPT
  };
  const struct
  {
    Card card;
    bool save;
    std::vector<std::string> answers;
    std::vector<std::string> expect; // "[title] message-start|prompt"
    bool file_after;
  } cases[] = {
      {NO_CARD,
       true,
       {""},
       {"[AUTO-SAVE] No memory card           " + CARD +
        " in MEMORY CARD slot 1.  If you continue, auto-save will be disabled.|\x80 CONTINUE"},
       false},
      {UNFORMATTED,
       true,
       {"Yes"},
       {"[NOT FORMATTED] Memory card               " + CARD +
        " in MEMORY CARD slot 1 is unformatted.|\x80 SELECT"},
       true},
      {UNFORMATTED,
       true,
       {"No", ""},
       {"[NOT FORMATTED] Memory card ",
        "[AUTO-SAVE] If you continue, auto-save will be disabled.|\x80 CONTINUE"},
       false},
      {EMPTY, true, {}, {}, true},
      {FULL,
       true,
       {""},
       {"[AUTO-SAVE] Insufficient free space on memory card " + CARD + " in MEMORY CARD slot 1."},
       false},
      {OWN_SAVE, true, {}, {}, true},
      {OTHER_SAVE,
       true,
       {"Yes"},
       {"[AUTO-SAVE] Scores and settings have changed. Overwrite previous scores and "
        "settings?|\x80 SELECT"},
       true},
      {CORRUPT,
       true,
       {"Yes"},
       {"[AUTO-SAVE] Corrupt data was found on memory card                    " + CARD +
        " in MEMORY CARD slot 1.  Do you wish to overwrite it?"},
       true},
      {NO_CARD,
       false,
       {"Yes", ""},
       {"[LOAD SCORES AND SETTINGS] All unsaved scores and settings will be lost.",
        "[LOAD SCORES AND SETTINGS] No memory card             " + CARD +
            " in MEMORY CARD slot 1. If you continue, scores and settings will not be loaded."},
       false},
      {UNFORMATTED,
       false,
       {"Yes", ""},
       {"[LOAD", "[LOAD SCORES AND SETTINGS] No Corvale Arcade Trovelle 3 save data present on "
                 "memory card " +
                     CARD + " in MEMORY CARD slot 1."},
       false},
      {EMPTY,
       false,
       {"Yes", ""},
       {"[LOAD", "[LOAD SCORES AND SETTINGS] No Corvale Arcade Trovelle 3 save data present"},
       false},
      {FULL,
       false,
       {"Yes", ""},
       {"[LOAD", "[LOAD SCORES AND SETTINGS] No Corvale Arcade Trovelle 3 save data present"},
       false},
      // Nothing changed since this run's save: no question before the load.
      {OTHER_SAVE,
       false,
       {""},
       {"[LOAD SCORES AND SETTINGS] Your scores and settings were loaded successfully.|\x80 "
        "CONTINUE"},
       true},
      {CORRUPT,
       false,
       {""},
       {"[LOAD SCORES AND SETTINGS] Load failed! Check memory card " + CARD +
        " in MEMORY CARD slot 1 and please try again."},
       true},
  };
  int n = 0;
  for (const auto& c : cases)
  {
    SCOPED_TRACE("case " + std::to_string(n++));
    fs::remove_all(m_cards->SlotFolder(0, 0));
    m_cards->SetFaults(0, 0, hw::CardFaults{});
    m_cards->Insert(0, 0);
    Fresh();
    m_fw->SetScoreEntry(0, 0, "ABC", 0, 1000, 0);
    hw::CardFaults faults;
    if (c.card == OWN_SAVE || c.card == OTHER_SAVE || c.card == CORRUPT)
    {
      Answer({});
      FrontEndSave();
      ASSERT_TRUE(fs::exists(Dir() / "qtgames.sav"));
    }
    if (c.card == OTHER_SAVE)
    {
      // Another program of the family saved different scores.
      CrossLaunchBlock other(PD_BLOCK_SIZE);
      cPersistentDataManager pd;
      pd.LoadGameInfoFromStorage(other.GetPayload());
      pd.SetScoreEntry(0, 0, "XYZ", 0, 5000, 0);
      const uint32_t size = PD_SAVED_BYTES;
      std::memcpy(other.GetPayload() + PD_SAVED_SIZE, &size, 4);
      m_storage->SignAndStage({other.GetPayload(), PD_SAVED_BYTES});
      int rc = m_storage->StartSave(0, m_storage->Staging(), CARD_STAGING_SIZE);
      while (rc == CARD_BUSY)
      {
        m_cards->Update(++m_field);
        rc = m_storage->ProcessCardCommand();
      }
      ASSERT_EQ(rc, CARD_DONE);
    }
    if (c.card == CORRUPT)
      WriteFile(Dir() / "qtgames.sav", std::vector<uint8_t>(CARD_SAVE_FILE_SIZE, 0x5A));
    if (c.card == NO_CARD)
      m_cards->Pull(0, 0);
    if (c.card == UNFORMATTED)
      faults.unformatted = true;
    if (c.card == FULL)
      faults.free_clusters = 100;
    m_cards->SetFaults(0, 0, faults);
    Drain();

    Answer(c.answers);
    if (c.save)
      FrontEndSave();
    else
      FrontEndLoad();
    EXPECT_FALSE(m_fw->timed_out);
    EXPECT_FALSE(gMemoryCardDialog.IsOpen());
    ASSERT_EQ(m_shown.size(), c.expect.size()) << Messages();
    for (size_t i = 0; i < c.expect.size(); i++)
    {
      const std::string& e = c.expect[i];
      const size_t bar = e.find('|');
      const std::string head = e.substr(0, bar);
      const std::string got = "[" + m_shown[i].title + "] " + m_shown[i].message;
      EXPECT_EQ(got.substr(0, head.size()), head) << Messages();
      if (bar != std::string::npos)
      {
        EXPECT_EQ(m_shown[i].prompt, e.substr(bar + 1));
      }
    }
    if (c.card != NO_CARD)
    {
      EXPECT_EQ(fs::exists(Dir() / "qtgames.sav"), c.file_after);
    }
    if (c.save && c.file_after)
    {
      // What the card holds is this run's data, signed.
      CrossLaunchBlock reader(PD_BLOCK_SIZE);
      cPersistentDataManager pd;
      pd.LoadGameInfoFromStorage(reader.GetPayload());
      int rc = m_storage->StartLoad(0, m_storage->Staging(), CARD_LOAD_SIZE);
      while (rc == CARD_BUSY)
      {
        m_cards->Update(++m_field);
        rc = m_storage->ProcessCardCommand();
      }
      ASSERT_EQ(rc, CARD_DONE);
      ASSERT_TRUE(m_storage->VerifyAndAccept({reader.GetPayload(), PD_SAVED_BYTES}));
      EXPECT_EQ(std::memcmp(reader.GetPayload() + PD_VERSION, m_fw->GetData() + PD_VERSION,
                            PD_SAVED_BYTES - PD_VERSION),
                0);
    }
    // Auto-save stays on unless the answer switched it off.
    const bool off =
        c.save && (c.card == NO_CARD || c.card == FULL || (c.card == UNFORMATTED && !c.file_after));
    EXPECT_EQ(m_fw->GetAutoSave(), off ? 0u : 1u);
  }
}

// A save and a load through the menu: unsaved changes ask first, a load right after a load
// does not, and the live data comes back as saved.
TEST_F(OptionsTest, SaveAndLoadRoundTrip)
{
  m_fw->SetScoreEntry(0, 0, "AAA", 0, 4242, 0);
  Answer({});
  FrontEndSave();
  EXPECT_TRUE(m_shown.empty()) << Messages();
  ASSERT_TRUE(fs::exists(Dir() / "qtgames.sav"));

  m_fw->SetScoreEntry(0, 0, "BBB", 0, 7, 0);
  Answer({"Yes", ""});
  FrontEndLoad();
  ASSERT_EQ(m_shown.size(), 2u) << Messages();
  EXPECT_EQ(m_shown[0].title, "LOAD SCORES AND SETTINGS");
  EXPECT_EQ(m_shown[0].prompt, "\x80 SELECT");
  EXPECT_EQ(m_shown[1].message, "Your scores and settings were loaded successfully.");
  EXPECT_EQ(Score(), 4242u);

  Answer({""});
  FrontEndLoad();
  ASSERT_EQ(m_shown.size(), 1u) << Messages();
  EXPECT_EQ(m_shown[0].message, "Your scores and settings were loaded successfully.");

  // Saving again with nothing changed on the card: no question, the dialog closes itself.
  Answer({});
  FrontEndSave();
  EXPECT_TRUE(m_shown.empty()) << Messages();
  EXPECT_FALSE(m_fw->timed_out);
}

// The card writes "option.sav" from the framework's live option area, and the first creation's
// words reach the records the hand-off takes.
TEST_F(OptionsTest, OptionFileIsTheLiveOptionArea)
{
  m_storage->SetOptionArea(m_fw->OptionAreaBytes());
  for (int r = 0; r < 9; r++)
    for (int w = 0; w < 7; w++)
      m_fw->m_optionArea.records[r][w] = uint32_t(0x100 * r + w);
  m_fw->m_optionArea.tail = 0xA5A5A5A5;
  Answer({});
  FrontEndSave();
  ASSERT_TRUE(fs::exists(Dir() / "option.sav")) << Messages();
  for (int r = 0; r < 4; r++)
  {
    EXPECT_EQ(m_fw->m_optionArea.records[r][2], 1u) << "record " << r;
    EXPECT_EQ(m_fw->m_optionArea.records[r][5], 1u) << "record " << r;
  }
  const auto live = [&](size_t n)
  { return std::vector<uint8_t>(m_fw->OptionAreaBytes(), m_fw->OptionAreaBytes() + n); };
  const auto file = ReadFile(Dir() / "option.sav");
  ASSERT_GE(file.size(), 252u);
  EXPECT_EQ(file, live(file.size()));
}

// A copy whose word checksum is right but whose signature is not: the load fails, the live
// data stays, and the next save still counts the card copy as foreign.
TEST_F(OptionsTest, RejectedCopyIsNeverReportedAsLoaded)
{
  m_fw->SetScoreEntry(0, 0, "AAA", 0, 900, 0);
  Answer({});
  FrontEndSave();
  auto file = ReadFile(Dir() / "qtgames.sav");
  ASSERT_EQ(file.size(), size_t(CARD_SAVE_FILE_SIZE));
  for (const int offset : {4 + PD_SCORES, 4 + PD_VERSION, 4 + 3})
  {
    auto bad = file;
    bad[size_t(offset)] ^= 0x40;
    const uint32_t sum = SaveWordChecksum(bad.data(), int(bad.size() / 4));
    std::memcpy(bad.data(), &sum, 4);
    WriteFile(Dir() / "qtgames.sav", bad);
    m_fw->SetScoreEntry(0, 0, "CCC", 0, 55, 0);
    const std::vector<uint8_t> before(m_fw->GetData() + PD_VERSION,
                                      m_fw->GetData() + PD_SAVED_BYTES);
    Answer({"Yes", ""});
    FrontEndLoad();
    ASSERT_EQ(m_shown.size(), 2u) << Messages();
    EXPECT_EQ(m_shown[1].message.rfind("Load failed!", 0), 0u) << offset << Messages();
    EXPECT_EQ(std::vector<uint8_t>(m_fw->GetData() + PD_VERSION, m_fw->GetData() + PD_SAVED_BYTES),
              before);
  }
  // The rejected copy was not remembered: saving asks before overwriting it.
  Answer({"Yes"});
  FrontEndSave();
  ASSERT_EQ(m_shown.size(), 1u) << Messages();
  EXPECT_EQ(m_shown[0].message.rfind("Scores and settings have changed.", 0), 0u) << Messages();
}

// The card pulled at every operation of a save started from the menu: the dialog reports the
// failure or closes after a whole save; a following load never takes a damaged copy as good;
// another program's file is never touched.
TEST_F(OptionsTest, CardPulledAtEveryStepOfTheSave)
{
  fs::create_directories(m_cards->SlotFolder(0, 0) / "OTHERGAME");
  const fs::path foreign = m_cards->SlotFolder(0, 0) / "OTHERGAME" / "data.bin";
  WriteFile(foreign, std::vector<uint8_t>(700, 0x3C));
  int failed = 0, saved = 0;
  for (uint32_t op = 1; op <= 40; op++)
  {
    SCOPED_TRACE("op " + std::to_string(op));
    fs::remove_all(Dir());
    m_cards->SetFaults(0, 0, hw::CardFaults{});
    m_cards->Insert(0, 0);
    Drain();
    Fresh();
    m_fw->SetScoreEntry(0, 0, "NEW", 0, 1000 + op, 0);
    hw::CardFaults faults;
    faults.pull_at = op;
    m_cards->SetFaults(0, 0, faults);
    Answer({""});
    FrontEndSave();
    ASSERT_FALSE(m_fw->timed_out);
    const bool reported = !m_shown.empty();
    if (reported)
    {
      failed++;
      EXPECT_TRUE(m_shown[0].message.rfind("Save failed!", 0) == 0 ||
                  m_shown[0].message.rfind("No memory card", 0) == 0)
          << Messages();
    }
    else
      saved++;

    m_cards->SetFaults(0, 0, hw::CardFaults{});
    m_cards->Insert(0, 0);
    Drain();
    Fresh();
    Answer({"Yes", ""});
    FrontEndLoad();
    ASSERT_EQ(m_shown.size(), 2u) << Messages();
    if (m_shown[1].message == "Your scores and settings were loaded successfully.")
    {
      // The only copy ever written: a save reported as failed may still have landed whole.
      EXPECT_EQ(Score(), 1000 + op);
    }
    else
      EXPECT_TRUE(reported) << "a save that closed by itself does not load: " << Messages();
    EXPECT_EQ(ReadFile(foreign), std::vector<uint8_t>(700, 0x3C));
  }
  EXPECT_GT(failed, 5);
  EXPECT_GT(saved, 0);
}

// Manual save: "No" keeps auto-save; the auto flow's "No, disable auto-save" switches it off.
TEST_F(OptionsTest, DecliningTheOverwrite)
{
  CrossLaunchBlock other(PD_BLOCK_SIZE);
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(other.GetPayload());
  pd.SetScoreEntry(1, 0, "OTH", 0, 77, 0);
  const uint32_t size = PD_SAVED_BYTES;
  std::memcpy(other.GetPayload() + PD_SAVED_SIZE, &size, 4);
  m_storage->SignAndStage({other.GetPayload(), PD_SAVED_BYTES});
  int rc = m_storage->StartSave(0, m_storage->Staging(), CARD_STAGING_SIZE);
  while (rc == CARD_BUSY)
  {
    m_cards->Update(++m_field);
    rc = m_storage->ProcessCardCommand();
  }
  ASSERT_EQ(rc, CARD_DONE);
  const auto on_card = ReadFile(Dir() / "qtgames.sav");

  Answer({"No"});
  SaveToMemoryCard(&gMemoryCardDialog, m_fw->GetData(), m_fw->GetDataSize(), 0);
  ASSERT_EQ(m_shown.size(), 1u) << Messages();
  EXPECT_EQ(m_shown[0].title, "SAVE SCORES AND SETTINGS");
  EXPECT_EQ(m_fw->GetAutoSave(), 1u);

  Answer({"No, disable auto-save"});
  FrontEndSave();
  ASSERT_EQ(m_shown.size(), 1u) << Messages();
  EXPECT_EQ(m_fw->GetAutoSave(), 0u);
  EXPECT_EQ(ReadFile(Dir() / "qtgames.sav"), on_card);
}

// A held direction on a question moves the cursor at once, after 90 frames and then every 30,
// wrapping between "No" and "Yes".
TEST_F(OptionsTest, HoldRepeat)
{
  m_fw->SetScoreEntry(0, 0, "AAA", 0, 1, 0); // unsaved changes: the load asks first
  std::vector<std::string> cursor;
  int frame = 0;
  m_fw->pad = [&]() -> uint32_t
  {
    const MemoryCardDialog& d = gMemoryCardDialog;
    if (!d.IsOpen() || !d.CursorText())
      return 0;
    cursor.push_back(d.CursorText());
    frame++;
    if (frame <= 200)
      return BTN_DOWN;
    if (frame == 201)
      return 0;
    return d.CursorText() == std::string("No") ? BTN_CROSS : 0;
  };
  FrontEndLoad();
  ASSERT_GE(cursor.size(), 200u);
  // The first press moves at once; the held button repeats 90 frames later, then every 30.
  std::vector<int> moves;
  for (size_t i = 1; i < 201; i++)
    if (cursor[i] != cursor[i - 1])
      moves.push_back(int(i));
  ASSERT_EQ(moves.size(), 5u);
  EXPECT_LE(moves[0], 2);
  std::vector<int> gaps;
  for (size_t i = 1; i < moves.size(); i++)
    gaps.push_back(moves[i] - moves[i - 1]);
  EXPECT_EQ(gaps, (std::vector<int>{90, 30, 30, 30}));
  EXPECT_EQ(cursor[0], "No");
  EXPECT_EQ(cursor[size_t(moves[0])], "Yes");
  EXPECT_EQ(cursor[size_t(moves[1])], "No");
}

// Game end: with players active and auto-save on the framework saves through the dialog;
// with auto-save off, or without active players, no dialog opens.
TEST_F(OptionsTest, AutosaveAtGameEnd)
{
  const struct
  {
    int players_active;
    uint32_t autosave;
    bool saved;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& c : cases)
  {
    fs::remove_all(Dir());
    m_game.saves = 0;
    m_fw->m_bQuit = 0;
    m_fw->m_bPaused = 0;
    m_fw->m_bPlayersActive = c.players_active;
    m_fw->SetAutoSave(c.autosave);
    m_fw->SetScoreEntry(0, 0, "END", 0, 31337, 0);
    Answer({});
    m_fw->passes = 0;
    m_fw->ExitGame();
    EXPECT_EQ(m_fw->m_bQuit, 1);
    EXPECT_EQ(m_fw->m_bPaused, 1);
    EXPECT_EQ(m_game.saves, c.players_active);
    EXPECT_EQ(fs::exists(Dir() / "qtgames.sav"), c.saved) << c.players_active << c.autosave;
    EXPECT_EQ(m_fw->passes > 0, c.saved);
    EXPECT_FALSE(gMemoryCardDialog.IsOpen());
  }
}
} // namespace
