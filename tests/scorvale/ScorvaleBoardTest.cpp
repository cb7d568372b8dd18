// ScorvaleBoardTest.cpp -- the top-down racer board: start and its faults, the frame schedule,
// inputs, I/O writes and sound commands, the picture, players in game and high scores.
#include <cstring>

#include "framework/source/layer.h"
#include "framework/source/ps2/PS2Framework.h"
#include "tests/scorvale/scorvale_test_support.h"

namespace scorvaletest
{
namespace
{
// ---------------------------------------------------------------------------------------------
// Game object and start
// ---------------------------------------------------------------------------------------------

TEST_F(ScorvaleTest, GameObjectStartsTheBoardWithItsScreenAndTwoLayers)
{
  Pack(Plain());
  gGame = nullptr;
  CreateGame("scorvale");
  auto* game = static_cast<GameScorvale*>(gGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->m_bSplitCpu, 0);
  EXPECT_EQ(game->m_nPlayers, 2);
  EXPECT_EQ(game->m_uJoinButtons, 0x40000u);
  game->Init();
  EXPECT_EQ(game->m_nScreenWidth, 336);
  EXPECT_EQ(game->m_nScreenHeight, 240);
  EXPECT_EQ(game->m_nFrameRate, 60);
  ASSERT_NE(game->m_pPlayfieldLayer, nullptr);
  ASSERT_NE(game->m_pObjectLayer, nullptr);
  EXPECT_EQ(game->m_pPlayfieldLayer->m_nDepth, 1);
  EXPECT_EQ(game->m_pObjectLayer->m_nDepth, 2);
  // 255 warm-up frames, one vertical blank each.
  EXPECT_EQ(Word(kVblankCount), static_cast<uint16_t>(0xFFFF + 255));
  EXPECT_TRUE(RecordedReports().empty());
  gGame = nullptr;
  m_fw->DestroyLayers();
  delete game;
}

TEST_F(ScorvaleTest, MissingOrOversizeEntriesAreReportedAndNothingIsMapped)
{
  struct Case
  {
    const char* drop;
    uint32_t romSize;
    const char* report;
  };
  const Case cases[] = {
      {"scorvale.rom", 0, "No scorvale rom"},
      {"scorvaleplayfield.rom", 0, "No scorvale playfield rom"},
      {"scorvalesprite.rom", 0, "No scorvale sprite rom"},
      {nullptr, 0x40001, "Scorvale rom too large"},
      {nullptr, 0x80001, "Scorvale rom too large"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.report);
    RecordedReports().clear();
    Entries e = Plain();
    if (c.drop != nullptr)
      e.erase(c.drop);
    if (c.romSize != 0)
      e["scorvale.rom"].resize(c.romSize);
    Scorvale_Unit& u = Load(e);
    EXPECT_TRUE(Reported(c.report));
    if (c.drop != nullptr && std::strcmp(c.drop, "scorvale.rom") != 0)
      continue;
    // No ROM mapped: the I/O pages and RAM are still where the board puts them.
    EXPECT_EQ(u.m_pRom, nullptr);
    EXPECT_EQ(Byte(0), 0xFF);
    EXPECT_EQ(Byte(Scorvale_Unit::kSwitches) & 0xBF, 0xBF);
  }
  RecordedReports().clear();
  m_unit.reset();
  UnloadResFile();
  fs::remove(m_root / "host/classic/scorvale.sr");
  m_unit = std::make_unique<Scorvale_Unit>();
  m_unit->Init();
  EXPECT_TRUE(Reported("No scorvale.sr"));
  EXPECT_TRUE(Reported("No scorvale rom"));
}

TEST_F(ScorvaleTest, AnEntryACutArchiveDoesNotHoldWholeIsReported)
{
  // A byte short: the archive's last entry is cut; cut to a tenth, both graphics entries are
  // (mksr packs in name order: the program, then the playfield's and the objects' graphics).
  struct Case
  {
    int keptTenths; // 0: all but one byte
    size_t reports;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}})
  {
    SCOPED_TRACE(c.keptTenths);
    RecordedReports().clear();
    Pack(Plain());
    const fs::path archive = m_root / "host/classic/scorvale.sr";
    const uintmax_t size = fs::file_size(archive);
    fs::resize_file(archive, c.keptTenths == 0 ? size - 1 : size * c.keptTenths / 10);
    m_unit.reset();
    m_unit = std::make_unique<Scorvale_Unit>();
    m_unit->Init();
    size_t cut = 0;
    for (const std::string& r : RecordedReports())
      cut += r.find("is cut short") != std::string::npos;
    EXPECT_EQ(cut, c.reports);
  }
}

TEST_F(ScorvaleTest, StartClearsTheRomWordAt0xE0AndSetsTheSwitches)
{
  Entries e = Plain();
  e["scorvale.rom"][0xE0] = 0x12;
  e["scorvale.rom"][0xE1] = 0x34;
  e["scorvale.rom"][0xE2] = 0x56;
  Load(e);
  EXPECT_EQ(Word(0xE0), 0);
  EXPECT_EQ(Byte(0xE2), 0x56);
  EXPECT_EQ(Byte(Scorvale_Unit::kSwitches), 0xFF) << "after a frame, inside vertical blank";
}

// ---------------------------------------------------------------------------------------------
// Frame schedule and inputs
// ---------------------------------------------------------------------------------------------

TEST_F(ScorvaleTest, AFrameIs264SlicesWithOneVerticalBlankBetweenTheGroups)
{
  Scorvale_Unit& u = Load();
  const uint16_t vblanks = Word(kVblankCount);
  const uint32_t display = Long(kDisplayLoops), blank = Long(kBlankLoops);
  u.RunFrame();
  EXPECT_EQ(Scorvale_Unit::s_nSlice, 264);
  EXPECT_EQ(static_cast<uint16_t>(Word(kVblankCount) - vblanks), 1);
  EXPECT_EQ(Byte(kVblankSwitches), 0xFF) << "the blank bit is set before level 1";
  // Equal loops on both sides: passes split 240 : 24 by the bit.
  const double d = Long(kDisplayLoops) - display, b = Long(kBlankLoops) - blank;
  ASSERT_GT(b, 0);
  EXPECT_NEAR(d / b, 10.0, 1.5) << "the blank slices also run the handler";
  // A held button clears its bit in both groups.
  m_fw->SetPad(0, 0x10);
  u.RunFrame();
  EXPECT_EQ(Byte(kVblankSwitches), 0xEF);
  m_fw->SetPad(0, 0);
  m_fw->SetPad(1, 0x40000);
  u.RunFrame();
  EXPECT_EQ(Byte(kVblankSwitches), 0xDF);
}

TEST_F(ScorvaleTest, PedalsHoldWhilePressedAndFallWrappingWhenReleased)
{
  Scorvale_Unit& u = Load();
  Scorvale_Unit::s_nPedal[0] = 1;
  Scorvale_Unit::s_nPedal[1] = 7;
  struct Step
  {
    uint32_t pad0;
    ShoulderState shoulder1;
    uint8_t pedal0, pedal1;
  };
  const Step steps[] = {
      {0, {0, 0}, 0x00, 7},            // player 1 released falls; player 2's button holds
      {0, {0, 0}, 0xFF, 7},            // through 0 to 0xFF
      {0x2000000, {0, 0}, 0xFF, 7},    // the pedal button holds player 1
      {0x2000000, {0x80, 1}, 0xFF, 7}, // an analog shoulder pressed holds player 2
      {0, {0x100, 1}, 0xFE, 6},        // only its low byte counts, whatever the button
      {0, {0, 1}, 0xFD, 5},
  };
  for (const Step& s : steps)
  {
    m_fw->SetPad(0, s.pad0);
    m_fw->SetPad(1, 0x2000000);
    m_fw->m_controllers[1].rawShoulders[1] = s.shoulder1;
    u.ReadInputs();
    EXPECT_EQ(Byte(0xFE6005), s.pedal0);
    EXPECT_EQ(Byte(0xFE6007), s.pedal1);
  }
}

TEST_F(ScorvaleTest, SteeringStepsByOneInRaceStates16And17AndByFourOtherwise)
{
  Scorvale_Unit& u = Load();
  struct Case
  {
    uint8_t race;
    uint32_t pad;
    uint8_t expected; // from 0x10
  };
  const Case cases[] = {{16, 0x2000, 0x11}, {17, 0x0200, 0x11}, {16, 0x1000, 0x0F},
                        {15, 0x2000, 0x14}, {0, 0x0100, 0x0C},  {18, 0x3300, 0x0C},
                        {16, 0, 0x10}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << int(c.race) << " " << c.pad);
    u.RamByte(0xFFF24F) = c.race;
    Scorvale_Unit::s_nSteer[0] = Scorvale_Unit::s_nSteer[1] = 0x10;
    m_fw->SetPad(0, c.pad);
    m_fw->SetPad(1, c.pad);
    u.ReadInputs();
    EXPECT_EQ(Byte(0xFE6001), c.expected);
    EXPECT_EQ(Byte(0xFE6003), c.expected);
    EXPECT_EQ(Scorvale_Unit::s_nPrevSteer[0], 0x10);
  }
  Scorvale_Unit::s_nSteer[0] = 0;
  u.RamByte(0xFFF24F) = 0;
  m_fw->SetPad(0, 0x1000);
  u.ReadInputs();
  EXPECT_EQ(Byte(0xFE6001), 0xFC) << "wraps below 0";
}

// ---------------------------------------------------------------------------------------------
// I/O writes and sound commands
// ---------------------------------------------------------------------------------------------

TEST_F(ScorvaleTest, SoundCommandSequencesReplyAndCall)
{
  Load();
  struct Case
  {
    const char* name;
    bool substitute;
    std::vector<uint8_t> commands;
    std::vector<int> calls;
    std::vector<int> replies; // reply latch after each command, -1 none
  };
  const Case cases[] = {
      {"echo", false, {9, 0x42, 0x42}, {0x42}, {0xAA, 0x42, -1}},
      {"replies", false, {3, 4, 5, 6, 7}, {}, {0, 0, 0, 0xFA, 0}},
      {"music pair 18", false, {12, 18, 18}, {12, 268, 18}, {-1, -1, -1}},
      {"music pair 24", false, {20, 24}, {20, 276}, {-1, -1}},
      {"mismatched pair", false, {20, 18, 12, 24}, {20, 18, 12, 24}, {-1, -1, -1, -1}},
      {"26 clears", false, {17, 26, 18}, {17, 26, 18}, {-1, -1, -1}},
      {"substitution",
       true,
       {50, 0, 10, 18, 23, 24, 26, 28, 30, 25, 255},
       {1, 0, 10, 266, 23, 279, 26, 28, 30, 1, 1},
       {}},
      {"no substitution", false, {50, 0, 25, 255}, {50, 0, 25, 255}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Calls().clear();
    Scorvale_Unit::s_nMusicCommand = 0;
    Scorvale_Unit::s_bEchoPending = false;
    Scorvale_Unit::s_bSubstitute = c.substitute;
    for (size_t i = 0; i < c.commands.size(); ++i)
    {
      Scorvale_Unit::IoByte(Scorvale_Unit::kReplyLatch) = 0xEE;
      EXPECT_EQ(Scorvale_Unit::IoWrite(0xFE8000, c.commands[i] << 8 | 0x77), 0);
      if (i >= c.replies.size())
        continue;
      if (c.replies[i] >= 0)
      {
        EXPECT_EQ(Byte(Scorvale_Unit::kReplyLatch), c.replies[i]);
      }
      else
      {
        EXPECT_EQ(Byte(Scorvale_Unit::kReplyLatch), 0xEE);
      }
    }
    EXPECT_EQ(Calls(), c.calls);
  }
  // A reply raises level 2: the program's handler reads the latch when it next runs.
  Scorvale_Unit::s_bEchoPending = false;
  const uint16_t replies = Word(kReplyCount);
  Scorvale_Unit::IoWrite(0xFE8000, 6 << 8);
  Mc68000Run(Scorvale_Unit::kSliceCycles);
  EXPECT_EQ(Byte(kReplySeen), 0xFA);
  EXPECT_GE(static_cast<uint16_t>(Word(kReplyCount) - replies), 1);
}

TEST_F(ScorvaleTest, ByteWritesTileBankAndSoundResetThroughThe68000)
{
  Scorvale_Unit& u = Load();
  // A byte write to the latch's high byte carries the command; one to its low byte arrives as
  // a word whose high byte is the image's own (0xFF).
  Calls().clear();
  Mc68000WriteByte(0xFE8000, 0x05);
  EXPECT_EQ(Byte(Scorvale_Unit::kReplyLatch), 0);
  Mc68000WriteByte(0xFE8001, 0x05);
  EXPECT_EQ(Calls(), std::vector<int>{0xFF});
  EXPECT_EQ(Byte(0xFE8000), 0xFF) << "writes never reach the image";
  struct Bank
  {
    uint16_t value;
    uint32_t bank;
  };
  for (const Bank& b : {Bank{1, 1}, Bank{2, 1}, Bank{0x100, 0}, Bank{0x101, 1}, Bank{0xFF, 1}})
  {
    Mc68000WriteWord(0xFEC000, b.value);
    EXPECT_EQ(Scorvale_Unit::s_nTileBank, b.bank) << b.value;
  }
  // The reset request is answered at the frame's end with 0xFF on level 2.
  u.RunFrame(); // serves the replies above
  const uint16_t replies = Word(kReplyCount);
  Mc68000WriteWord(0xFC0000, 0);
  EXPECT_TRUE(Scorvale_Unit::s_bSoundReset);
  u.RunFrame();
  EXPECT_FALSE(Scorvale_Unit::s_bSoundReset);
  EXPECT_EQ(Byte(Scorvale_Unit::kReplyLatch), 0xFF);
  u.RunFrame();
  EXPECT_EQ(static_cast<uint16_t>(Word(kReplyCount) - replies), 1);
  EXPECT_EQ(Byte(kReplySeen), 0xFF);
}

TEST_F(ScorvaleTest, SoundTableHas54SamplesAndThePairsNameTheirCommand)
{
  int samples = 0, wav = 0, music = 0;
  std::map<uint32_t, const MC::SoundCallRecord*> byCall;
  const MC::SoundCallRecord* r = ScorvaleSoundTable();
  for (; r->call != MC::SOUND_TABLE_END; ++r)
  {
    EXPECT_TRUE(byCall.emplace(r->call, r).second) << "call " << r->call << " twice";
    if (r->action == 3 || r->action == 19)
    {
      ++samples;
      (r->action == 3 ? wav : music)++;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->file)),
                "scorvale-" + std::to_string(r->call) + ".wav");
    }
    EXPECT_EQ(r->priority, 0);
  }
  EXPECT_EQ(samples, 54);
  EXPECT_EQ(wav, 38);
  EXPECT_EQ(music, 16);
  struct Pair
  {
    uint32_t call, action;
    int32_t param;
  };
  for (const Pair& p : {Pair{266, 21, 10}, Pair{273, 21, 17}, Pair{275, 21, 19}, Pair{279, 21, 23},
                        Pair{282, 21, 25}, Pair{44, 18, 43}, Pair{28, 20, 27}, Pair{46, 15, 45},
                        Pair{61, 15, 60}, Pair{0, 27, 0}})
  {
    ASSERT_TRUE(byCall.count(p.call)) << p.call;
    EXPECT_EQ(byCall[p.call]->action, p.action) << p.call;
    EXPECT_EQ(byCall[p.call]->param, p.param) << p.call;
  }
  const auto* list = reinterpret_cast<const uint32_t*>(byCall[42]->file);
  EXPECT_EQ(std::vector<uint32_t>(list, list + 5), (std::vector<uint32_t>{38, 39, 40, 41, 0}));
  EXPECT_FALSE(byCall.count(18));
  EXPECT_FALSE(byCall.count(24));
}

// ---------------------------------------------------------------------------------------------
// Picture
// ---------------------------------------------------------------------------------------------

class ScorvaleVideo : public ScorvaleTest
{
protected:
  void SetUp() override
  {
    ScorvaleTest::SetUp();
    const LayerDesc desc = MakeDesc(0, 0, 336, 240);
    m_pf = m_fw->CreateLayer(5, desc, 1, 1);
    m_mo = m_fw->CreateLayer(5, desc, 2, 1);
  }
  void TearDown() override
  {
    m_fw->DestroyLayers();
    ScorvaleTest::TearDown();
  }
  // Blank RAM: palettes, tile map (tile 0 everywhere) and objects all zero, objects off
  // screen (y field 0 is position 511).
  void Blank(Scorvale_Unit& u) { std::memset(u.m_pRam, 0, 0x4000); }
  void SetObject(Scorvale_Unit& u, int i, uint16_t code, uint16_t second, uint16_t third)
  {
    auto put = [&](uint32_t a, uint16_t v)
    {
      u.RamByte(a) = static_cast<uint8_t>(v >> 8);
      u.RamByte(a + 1) = static_cast<uint8_t>(v);
    };
    put(0xFFF000 + 4 * i, code);
    put(0xFFF080 + 4 * i, second);
    put(0xFFF180 + 4 * i, third);
  }
  // Second word for an object of one tile whose lower edge is at y.
  static uint16_t AtY(int y) { return static_cast<uint16_t>((~(y & 0x1FF) & 0x1FF) << 7); }
  uint8_t Pf(int x, int y) const { return m_pf->GetBuffer()[y * m_pf->m_nPitch + x]; }
  uint8_t Mo(int x, int y) const { return m_mo->GetBuffer()[y * m_mo->m_nPitch + x]; }
  Layer* m_pf = nullptr;
  Layer* m_mo = nullptr;
};

TEST_F(ScorvaleVideo, ColourWordsWidenWithTheSharedIntensityBit)
{
  Scorvale_Unit& u = Load();
  Blank(u);
  struct Case
  {
    uint16_t word;
    uint8_t r, g, b;
  };
  const Case cases[] = {{0xFFFF, 255, 255, 255}, {0x7FFF, 251, 251, 251}, {0x8000, 4, 4, 4},
                        {0x7C00, 251, 0, 0},     {0x03E0, 0, 251, 0},     {0x801F, 4, 4, 255}};
  for (int i = 0; i < 6; ++i)
  {
    u.RamByte(0xFFC000 + 4 * (i + 1)) = static_cast<uint8_t>(cases[i].word >> 8);
    u.RamByte(0xFFC002 + 4 * (i + 1)) = static_cast<uint8_t>(cases[i].word);
    u.RamByte(0xFFC200 + 4 * (i + 16)) = static_cast<uint8_t>(cases[i].word >> 8);
    u.RamByte(0xFFC202 + 4 * (i + 16)) = static_cast<uint8_t>(cases[i].word);
  }
  m_pf->m_bChanged = 0;
  m_mo->m_bChanged = 0;
  u.Render(m_pf, m_mo);
  EXPECT_TRUE(m_pf->m_bChanged && m_mo->m_bChanged);
  for (int i = 0; i < 6; ++i)
  {
    SCOPED_TRACE(cases[i].word);
    const uint8_t* p = m_pf->m_pPalette + 4 * (i + 1);
    EXPECT_EQ(p[0], cases[i].r);
    EXPECT_EQ(p[1], cases[i].g);
    EXPECT_EQ(p[2], cases[i].b);
    EXPECT_EQ(p[3], 0xFF);
    const uint8_t* m = m_mo->m_pPalette + 4 * (i + 16);
    EXPECT_EQ(m[0], cases[i].r);
    EXPECT_EQ(m[3], i == 0 ? 0 : 0xFF) << "pen 0 of each object colour is transparent";
  }
  EXPECT_EQ(m_pf->m_pPalette[3], 0xFF);
  EXPECT_EQ(m_mo->m_pPalette[3], 0);
  EXPECT_EQ(m_mo->m_pPalette[4 * 112 + 3], 0);
  EXPECT_EQ(m_mo->m_pPalette[4 * 113 + 3], 0xFF);
}

TEST_F(ScorvaleVideo, TileMapEntriesWithTheBankAndTilesPastTheGraphics)
{
  Entries e = Plain();
  e["scorvaleplayfield.rom"] = Tiles(0x2001, 64);
  Scorvale_Unit& u = Load(e);
  struct Case
  {
    uint8_t b0, b1;
    uint32_t bank;
    int tile; // -1: past the graphics
    uint8_t colour;
  };
  const Case cases[] = {{0x10, 0x00, 1, 0x2000, 0},    {0x10, 0x00, 0, 0x1000, 0},
                        {0x0F, 0xFF, 1, 0x0FFF, 0},    {0x0F, 0xFF, 0, 0x0FFF, 0},
                        {0xE1, 0x23, 0, 0x0123, 0x70}, {0x1F, 0xFF, 1, -1, 0},
                        {0x1F, 0xFF, 0, 0x1FFF, 0}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int(c.b0) << " " << int(c.b1) << " bank " << c.bank);
    Blank(u);
    Scorvale_Unit::s_nTileBank = c.bank;
    // Row 29, column 41: the last cell shown.
    u.RamByte(0xFFE000 + (29 * 64 + 41) * 2) = c.b0;
    u.RamByte(0xFFE000 + (29 * 64 + 41) * 2 + 1) = c.b1;
    u.Render(m_pf, m_mo);
    const uint8_t expected = c.tile < 0 ? 0 : static_cast<uint8_t>(((c.tile % 15) + 1) | c.colour);
    EXPECT_EQ(Pf(41 * 8, 29 * 8), expected);
    EXPECT_EQ(Pf(335, 239), expected);
    EXPECT_EQ(Pf(0, 0), 1) << "tile 0";
  }
  // Smaller graphics: the bank's tiles are past them and draw nothing.
  e["scorvaleplayfield.rom"] = Tiles(0x1000, 64);
  Scorvale_Unit& small = Load(e);
  Blank(small);
  small.RamByte(0xFFE000) = 0x10;
  small.Render(m_pf, m_mo);
  EXPECT_EQ(Pf(0, 0), 0);
  EXPECT_EQ(Pf(8, 0), 1);
}

TEST_F(ScorvaleVideo, MotionObjectsClipWrapAndLayerByPenAndPriority)
{
  Scorvale_Unit& u = Load();
  struct Case
  {
    uint16_t xField;
    int firstColumn; // the object's column 0 on screen
  };
  // Tile 2 has pen 3 everywhere.
  for (const Case& c : {Case{330, 330}, Case{353, -159}, Case{500, -12}, Case{0, 0}})
  {
    SCOPED_TRACE(c.xField);
    Blank(u);
    SetObject(u, 0, 2, AtY(100), static_cast<uint16_t>(c.xField << 7 | 5));
    u.Render(m_pf, m_mo);
    int shown = 0;
    for (int x = 0; x < 336; ++x)
      if (Mo(x, 95) != 0)
      {
        ++shown;
        EXPECT_EQ(Mo(x, 95), 0x53);
        EXPECT_GE(x, c.firstColumn);
        EXPECT_LT(x, c.firstColumn + 16);
      }
    EXPECT_EQ(shown, std::max(0, std::min(336, c.firstColumn + 16) - std::max(0, c.firstColumn)));
    EXPECT_EQ(Mo(std::max(0, c.firstColumn), 91), 0) << "rows above the tile";
    EXPECT_EQ(Mo(std::max(0, c.firstColumn), 100), 0) << "y is the lower edge";
  }
  // Heights: two tiles stacked upwards, code + 1 above... below code.
  Blank(u);
  SetObject(u, 0, 4, static_cast<uint16_t>(AtY(50) | 1), 100 << 7);
  u.Render(m_pf, m_mo);
  EXPECT_EQ(Mo(100, 34) & 15, 5);
  EXPECT_EQ(Mo(100, 42) & 15, 6);
  EXPECT_EQ(Mo(100, 33), 0);
  EXPECT_EQ(Mo(100, 50), 0);

  // Overlap: the higher pen stays whichever comes first; priority writes over anything; a
  // playfield pen of 8 or more hides a plain object.
  struct Overlap
  {
    uint16_t firstCode, secondCode;
    bool secondPriority;
    uint8_t playfieldPen; // tile number whose pen is wanted - 1
    uint8_t expected;
  };
  const Overlap overlaps[] = {
      {2, 5, false, 0, 6}, // 3 then 6: 6
      {5, 2, false, 0, 6}, // 6 then 3: 6
      {5, 2, true, 0, 3},  // priority wins
      {2, 2, false, 0, 3}, // equal pen: the first stays
      {2, 5, false, 7, 0}, // playfield pen 8 hides both
      {2, 5, true, 7, 6},  // only the priority object shows
      {2, 5, false, 6, 6}, // playfield pen 7 does not hide
  };
  for (const Overlap& o : overlaps)
  {
    SCOPED_TRACE(testing::Message() << o.firstCode << " " << o.secondCode << " " << o.secondPriority
                                    << " pf " << int(o.playfieldPen));
    Blank(u);
    for (uint32_t a = 0xFFE000; a < 0xFFE000 + 30 * 128; a += 2)
      u.RamByte(a + 1) = o.playfieldPen;
    SetObject(u, 3, o.firstCode, AtY(120), 200 << 7);
    SetObject(u, 9, o.secondCode, AtY(120),
              static_cast<uint16_t>(200 << 7 | (o.secondPriority ? 8 : 0)));
    u.Render(m_pf, m_mo);
    EXPECT_EQ(Mo(205, 115) & 15, o.expected);
    EXPECT_EQ(Mo(199, 115), 0) << "transparent elsewhere";
  }
}

TEST_F(ScorvaleVideo, ObjectCodesPastTheGraphicsDrawNothing)
{
  Scorvale_Unit& u = Load();
  Blank(u);
  // Graphics hold 0x40 tiles: code 0x3F of height 2 draws its first tile only; 0xFFF + 15 none.
  SetObject(u, 0, 0x3F, static_cast<uint16_t>(AtY(60) | 1), 10 << 7);
  SetObject(u, 1, 0xFFF, static_cast<uint16_t>(AtY(200) | 15), 100 << 7);
  u.Render(m_pf, m_mo);
  EXPECT_EQ(Mo(10, 44) & 15, (0x3F % 15) + 1);
  EXPECT_EQ(Mo(10, 52), 0);
  for (int y = 0; y < 240; ++y)
    EXPECT_EQ(Mo(100, y), 0);
}

// ---------------------------------------------------------------------------------------------
// Players in game and high scores
// ---------------------------------------------------------------------------------------------

TEST_F(ScorvaleTest, InitialsEncodeAndDecodeInBase40)
{
  struct Case
  {
    const char* text;
    uint16_t number;
    const char* back;
  };
  const Case cases[] = {{"ABC", 1683, "ABC"},
                        {"   ", 0, "   "},
                        {"<<<", 63999, "<<<"},
                        {"A", 1600, "A  "},
                        {"Z9:", 26 * 1600 + 36 * 40 + 37, "Z9:"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scorvale_Unit::InitialsToNumber(c.text), c.number);
    char out[4];
    Scorvale_Unit::NumberToInitials(c.number, out);
    EXPECT_STREQ(out, c.back);
  }
  char out[4];
  Scorvale_Unit::NumberToInitials(64000, out);
  EXPECT_STREQ(out, "   ") << "the first digit modulo 40";
  Scorvale_Unit::NumberToInitials(65535, out);
  EXPECT_STREQ(out, " ;O");
  // A character outside the chart is reported, not fatally, and counts as a blank.
  std::string notices;
  static std::string* s_notices;
  s_notices = &notices;
  SetMachineNoticeHandler([](const char* d, const char*, bool*, const char*, int)
                          { *s_notices += d; });
  EXPECT_EQ(Scorvale_Unit::InitialsToNumber("aBc"), 2 * 40);
  SetMachineNoticeHandler(nullptr);
  EXPECT_EQ(notices, "Could not find the ascii character in the ROT40 chart!");
  EXPECT_TRUE(RecordedReports().empty()) << "not a fatal report";
}

TEST_F(ScorvaleTest, ScoresMoveBetweenTheTableAndThePersistentBoard)
{
  Scorvale_Unit& u = Load();
  auto entry = [&](uint32_t table, int i) { return table + 30 + 5 * static_cast<uint32_t>(i); };
  auto setPointer = [&](uint32_t table)
  {
    for (int b = 0; b < 4; ++b)
      u.RamByte(Scorvale_Unit::kScoreTablePointer + b) =
          static_cast<uint8_t>(table >> (24 - 8 * b));
  };
  const uint32_t table = 0xFFF800;
  setPointer(table);
  for (int i = 0; i < 15; ++i)
  {
    const uint32_t at = entry(table, i);
    const uint32_t score = 24691 + 2 * static_cast<uint32_t>(i);
    u.RamByte(at) = static_cast<uint8_t>(score >> 16);
    u.RamByte(at + 1) = static_cast<uint8_t>(score >> 8);
    u.RamByte(at + 2) = static_cast<uint8_t>(score);
    u.RamByte(at + 3) = 0x06;
    u.RamByte(at + 4) = 0x93;
  }
  ASSERT_TRUE(m_fw->SetScoreEntry(0, 0, "KEEP", 15, 777, 0));
  u.SaveScores();
  char* name = nullptr;
  uint32_t score = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(0, 0, &name, 0, &score, 0, nullptr));
  EXPECT_EQ(score, 12345u);
  EXPECT_EQ(std::string(name, 3), "ABC");
  ASSERT_TRUE(m_fw->GetScoreEntry(0, 0, &name, 14, &score, 0, nullptr));
  EXPECT_EQ(score, 12345u + 14);
  ASSERT_TRUE(m_fw->GetScoreEntry(0, 0, &name, 15, &score, 0, nullptr));
  EXPECT_EQ(score, 777u) << "the board's 16th position is left alone";

  // Restore: 12,345 becomes 24,690; a zero score keeps the game's entry; a lower-case name
  // from elsewhere is stored with a blank.
  ASSERT_TRUE(m_fw->SetScoreEntry(0, 0, "xYZ", 1, 12345, 0));
  ASSERT_TRUE(m_fw->SetScoreEntry(0, 0, "   ", 2, 0, 0));
  u.RamByte(entry(table, 2) + 4) = 0x55;
  u.RestoreScores();
  EXPECT_EQ(Mc68000Space().ReadLong(entry(table, 1)) >> 8, 24690u);
  EXPECT_EQ(Word(entry(table, 1) + 3), 25 * 40 + 26);
  EXPECT_EQ(Byte(entry(table, 2) + 4), 0x55);
  EXPECT_TRUE(RecordedReports().empty());

  // A pointer into ROM or the I/O pages reads there and writes nothing; one past the top of the
  // 24-bit space wraps inside it.
  for (uint32_t bad : {0x00000000u, 0x00FE0000u, 0xFFFFFFF0u})
  {
    SCOPED_TRACE(bad);
    setPointer(bad);
    const Bytes rom(u.m_pRom, u.m_pRom + u.m_nRomSize);
    const uint8_t switches = Byte(Scorvale_Unit::kSwitches);
    u.SaveScores();
    u.RestoreScores();
    EXPECT_EQ(Bytes(u.m_pRom, u.m_pRom + u.m_nRomSize), rom);
    EXPECT_EQ(Byte(Scorvale_Unit::kSwitches), switches);
  }
}

TEST_F(ScorvaleTest, PlayersInGameFollowTheStatusWordsAndTheIdleCounter)
{
  Scorvale_Unit& u = Load();
  auto set = [&](uint8_t race, uint16_t status1, uint16_t status2)
  {
    u.RamByte(0xFFF24F) = race;
    u.RamByte(0xFFF253) = 12;
    u.RamByte(0xFFF29E) = static_cast<uint8_t>(status1 >> 8);
    u.RamByte(0xFFF29F) = static_cast<uint8_t>(status1);
    u.RamByte(0xFFF31E) = static_cast<uint8_t>(status2 >> 8);
    u.RamByte(0xFFF31F) = static_cast<uint8_t>(status2);
    u.RamByte(0xFFF2CF) = 0;
    u.RamByte(0xFFF34F) = 0;
  };
  // Player 1 in (bit 0), nobody running: the mask is 1 and the counter rises 2 a frame.
  set(12, 0x0001, 0x0000);
  Scorvale_Unit::s_nGameRunning = 1;
  Scorvale_Unit::s_nIdleCounter = 0;
  for (int frame = 1; frame <= 36; ++frame)
  {
    EXPECT_EQ(u.GetPlayersInGame(), 1u);
    EXPECT_EQ(Scorvale_Unit::s_nIdleCounter, 2 * frame);
    EXPECT_EQ(u.IsGameRunning(), frame < 36) << frame;
  }
  EXPECT_FALSE(Scorvale_Unit::s_bSubstitute);
  // Bit 15 sets it running again; bit 12 counts as in.
  set(12, 0x8001, 0x1000);
  EXPECT_EQ(u.GetPlayersInGame(), 2u);
  EXPECT_TRUE(u.IsGameRunning());
  // A held button resets the counter.
  set(12, 0x0001, 0);
  Scorvale_Unit::s_nIdleCounter = 60;
  m_fw->SetPad(1, 0x8);
  u.GetPlayersInGame();
  EXPECT_EQ(Scorvale_Unit::s_nIdleCounter, 0);
  m_fw->SetPad(1, 0);

  struct Sub
  {
    uint8_t race;
    bool substitute;
  };
  for (const Sub& s :
       {Sub{9, true}, Sub{10, false}, Sub{21, false}, Sub{22, true}, Sub{27, true}, Sub{28, false}})
  {
    set(s.race, 0, 0);
    u.GetPlayersInGame();
    EXPECT_EQ(Scorvale_Unit::s_bSubstitute, s.substitute) << int(s.race);
  }

  // Race state 15: a single start latches the counts and keeps its player.
  set(15, 0x0001, 0);
  EXPECT_EQ(u.GetPlayersInGame(), 1u);
  EXPECT_TRUE(u.m_bRaceLatch);
  EXPECT_TRUE(u.m_bSingleStart);
  u.RamByte(0xFFF2CF) = 1; // nonzero now, but count 1 is not below the latched 1
  EXPECT_EQ(u.GetPlayersInGame(), 1u);
  set(15, 0x0001, 0x0001);
  u.m_bRaceLatch = false;
  u.RamByte(0xFFF2CF) = 2;
  u.RamByte(0xFFF34F) = 2;
  // Latched 3 and 3, no single start: both players with nonzero count bytes are dropped.
  Scorvale_Unit::s_nGameRunning = 0;
  EXPECT_EQ(u.GetPlayersInGame(), 0u);
  EXPECT_TRUE(u.IsGameRunning());
  set(14, 0x0001, 0);
  u.GetPlayersInGame();
  EXPECT_FALSE(u.m_bRaceLatch);
}
} // namespace
} // namespace scorvaletest
