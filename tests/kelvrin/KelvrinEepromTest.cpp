// KelvrinEepromTest.cpp -- the board's serial EEPROM clocked through master port 0xC9 and read
// on port 0xD1, the operator-setting words, the high scores between the framework's board and
// the battery RAM's records, and the sound calls of the master's sound word.
#include <cstring>
#include <vector>

#include "framework/source/MC_CSound.h"
#include "tests/kelvrin/kelvrin_test_support.h"
#include "voruzid/Kelvrin_Unit/include/SoundManager.h"

namespace kelvrintest
{
namespace
{
class KelvrinEeprom : public BoardTest
{
protected:
  // Persistent data the framework's score boards and settings live in.
  void AttachData()
  {
    m_block.assign(PD_BLOCK_SIZE, 0);
    m_fw->LoadGameInfoFromStorage(m_block.data());
  }
  // Chip select, clock and data in; the slave-control bits stay inactive (high).
  static void Lines(Kelvrin_Unit& u, int cs, int clock, int data)
  {
    u.MasterPortWrite(0xC9, static_cast<uint8_t>(0x0F | data << 4 | clock << 5 | cs << 6), 0);
  }
  // One bit per clock pulse with chip select held; answers the data output after the edge.
  static int Clock(Kelvrin_Unit& u, int bit)
  {
    Lines(u, 1, 0, bit);
    Lines(u, 1, 1, bit);
    return u.MasterPortRead(0xD1, 0) & 1;
  }
  static void Send(Kelvrin_Unit& u, uint32_t value, int bits)
  {
    for (int b = bits - 1; b >= 0; --b)
      Clock(u, (value >> b) & 1);
  }
  static void Deselect(Kelvrin_Unit& u) { Lines(u, 0, 0, 0); }
  // Command bits (start bit and opcode) and a 6-bit address.
  static void Command(Kelvrin_Unit& u, uint32_t command, uint32_t address)
  {
    Send(u, command, 3);
    Send(u, address, 6);
  }
  static uint16_t ReadWord(Kelvrin_Unit& u, uint32_t address)
  {
    Command(u, 6, address);
    uint16_t w = 0;
    for (int i = 0; i < 16; ++i)
      w = static_cast<uint16_t>(w << 1 | Clock(u, 0));
    Deselect(u);
    return w;
  }

  std::vector<uint8_t> m_block;
};

TEST_F(KelvrinEeprom, ReadShiftsTheWordOutMostSignificantFirstThenOnes)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  u.m_EEPROM.m_Contents[5] = 0x4C35;
  EXPECT_EQ(u.MasterPortRead(0xD1, 0) & 1, 1); // idle
  Command(u, 6, 5);
  EXPECT_EQ(u.MasterPortRead(0xD1, 0) & 1, 1); // no dummy bit before the first clock
  std::vector<int> bits;
  for (int i = 0; i < 20; ++i)
    bits.push_back(Clock(u, 0));
  const std::vector<int> expected = {0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(bits, expected);
  // The rest of port 0xD1 is the status byte.
  EXPECT_EQ(u.MasterPortRead(0xD1, 0) & 0xFE, 0xFE);
  Deselect(u);
  EXPECT_EQ(u.MasterPortRead(0xD1, 0) & 1, 1);
  // The initial contents and the board's own operator words (no settings record: zeros).
  EXPECT_EQ(ReadWord(u, 0), 0x07BB);
  EXPECT_EQ(ReadWord(u, 9), 0xFEFF);
  EXPECT_EQ(ReadWord(u, 14), 0xFFFE);
  EXPECT_EQ(ReadWord(u, 57), 0xC0FF);
  EXPECT_EQ(ReadWord(u, 58), 0x93AD);
  EXPECT_EQ(ReadWord(u, 59), 0xFE67);
  EXPECT_EQ(ReadWord(u, 33), 0xFFFF);
  EXPECT_EQ(ReadWord(u, 63), 0xFFFF);
}

TEST_F(KelvrinEeprom, WritesErasesDroppedCommandsAndStreamsWithoutAStartBit)
{
  struct Case
  {
    const char* what;
    std::vector<std::pair<uint32_t, int>> stream; // (value, bits); (0, 0) drops chip select
    uint32_t word;
    uint16_t expected;
    const char* printed;
    const char* report;
  };
  const Case cases[] = {
      {"write 0x1234 to word 3", {{5, 3}, {3, 6}, {0x1234, 16}}, 3, 0x1234, "", ""},
      {"erase word 2", {{7, 3}, {2, 6}}, 2, 0x0000, "", ""},
      {"chip select dropped mid-write",
       {{5, 3}, {4, 6}, {0xAB, 8}, {0, 0}, {5, 3}, {4, 6}, {0x0042, 16}},
       4,
       0x0042,
       "",
       ""},
      {"no start bit, then a write",
       {{1, 3}, {5, 6}, {5, 3}, {6, 6}, {0xBEEF, 16}},
       6,
       0xBEEF,
       "Invalid Command: 1 [0005]\n",
       ""},
      {"command 4 on to 25 bits (write-all), then a write",
       {{4, 3},
        {0x10, 6},
        {0x5555, 16},
        {0, 0},
        {4, 3},
        {0x10, 6},
        {0x5555, 16},
        {0, 0},
        {5, 3},
        {7, 6},
        {0x0077, 16}},
       7,
       0x0077,
       "",
       "Expected EEPROM command to be write.  It isn't!"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Kelvrin_Unit& u = LoadBoard(0, Plain(0));
    m_fw->printed.clear();
    m_fw->reports.clear();
    const uint16_t before[4] = {u.m_EEPROM.m_Contents[0], u.m_EEPROM.m_Contents[4],
                                u.m_EEPROM.m_Contents[16], u.m_EEPROM.m_Contents[5]};
    for (const auto& [value, bits] : c.stream)
      if (bits == 0)
        Deselect(u);
      else
        Send(u, value, bits);
    Deselect(u);
    EXPECT_EQ(u.m_EEPROM.m_Contents[c.word], c.expected);
    EXPECT_EQ(ReadWord(u, c.word), c.expected);
    // Nothing else changed (word 4 only where it is the case's own).
    EXPECT_EQ(u.m_EEPROM.m_Contents[0], before[0]);
    if (c.word != 4)
    {
      EXPECT_EQ(u.m_EEPROM.m_Contents[4], before[1]);
    }
    EXPECT_EQ(u.m_EEPROM.m_Contents[16], before[2]);
    EXPECT_EQ(u.m_EEPROM.m_Contents[5], before[3]);
    const size_t printAt = m_fw->printed.find("Invalid Command");
    EXPECT_EQ(printAt == std::string::npos ? std::string() : m_fw->printed.substr(printAt),
              c.printed);
    if (*c.report)
    {
      // Reported once, not fatally, though the stream came twice.
      EXPECT_EQ(m_fw->reports.find("fatal:"), std::string::npos) << m_fw->reports;
      const size_t at = m_fw->reports.find(c.report);
      ASSERT_NE(at, std::string::npos) << m_fw->reports;
      EXPECT_EQ(m_fw->reports.find(c.report, at + 1), std::string::npos);
    }
    else
      EXPECT_EQ(m_fw->reports, "");
    EXPECT_EQ(ReportCount(), 0u);
  }
}

TEST_F(KelvrinEeprom, ClocksWithoutChipSelectOrARisingEdgeDoNothing)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  // Clock pulses with chip select low, then levels held high: no bit is taken.
  for (int i = 0; i < 40; ++i)
  {
    Lines(u, 0, 0, 1);
    Lines(u, 0, 1, 1);
  }
  Lines(u, 1, 1, 1);
  Lines(u, 1, 1, 1);
  EXPECT_EQ(u.m_EEPROM.m_nBitCount, 0u);
  Deselect(u);
  Send(u, 7, 3); // erase word 2 from a fresh start
  Send(u, 2, 6);
  EXPECT_EQ(u.m_EEPROM.m_Contents[2], 0);
}

TEST_F(KelvrinEeprom, OperatorWordsFollowTheSettingsAndTheVariant)
{
  struct Case
  {
    int s2, s3;
    uint32_t variant;
    uint16_t w14, w59;
  };
  const Case cases[] = {{4, 0, 0, 0xFFFA, 0xFE67},   {4, 0, 1, 0xFF7A, 0xFF67},
                        {4, 1, 1, 0xFFFA, 0xFF67},   {4, 1, 0, 0xFFFA, 0xFF67},
                        {0, 0, 0, 0xFFFE, 0xFE67},   {-1, 0, 0, 0xFFFF, 0xFE67},
                        {-2, -3, 1, 0xFFF0, 0xFF67}, {127, 0, 0, 0xFF7F, 0xFE67}};
  AttachData();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.s2 << " " << c.s3 << " " << c.variant);
    uint8_t* settings = m_fw->GetGameSettings(c.variant == 1 ? 2 : 1);
    ASSERT_NE(settings, nullptr);
    settings[2] = static_cast<uint8_t>(c.s2);
    settings[3] = static_cast<uint8_t>(c.s3);
    Kelvrin_Unit& u = LoadBoard(c.variant, Plain(c.variant));
    EXPECT_EQ(u.m_EEPROM.m_Contents[14], c.w14);
    EXPECT_EQ(u.m_EEPROM.m_Contents[57], 0xC0FF);
    EXPECT_EQ(u.m_EEPROM.m_Contents[58], 0x93AD);
    EXPECT_EQ(u.m_EEPROM.m_Contents[59], c.w59);
    EXPECT_EQ(u.m_EEPROM.m_Contents[9], 0xFEFF);
  }
}

// ---------------------------------------------------------------------------------------------
// High scores
// ---------------------------------------------------------------------------------------------

uint8_t Nv(const Kelvrin_Unit& u, uint32_t offset)
{
  return u.m_Master.m_AddressSpace.ReadByte(Kelvrin_Unit::kBatteryRam + offset);
}

uint32_t Record(uint32_t i, uint32_t byte)
{
  return Kelvrin_Unit::kScoreRecordBase + i * Kelvrin_Unit::kScoreRecordSize + byte;
}

TEST_F(KelvrinEeprom, NoSavedScoresAreFakedAndLeaveTheBatteryRamAlone)
{
  for (bool withData : {false, true})
  {
    SCOPED_TRACE(withData ? "empty board" : "no persistent data");
    if (withData)
      AttachData();
    Entries e = Plain(0);
    Bytes nv(0x4000, 0x5A);
    e["kelvrin.nv"] = nv;
    m_fw->printed.clear();
    Kelvrin_Unit& u = LoadBoard(0, e);
    for (int i = 0; i < Kelvrin_Unit::kScores; ++i)
    {
      EXPECT_EQ(g_KelvrinScores[i].score, 1) << i;
      EXPECT_EQ(std::string(g_KelvrinScores[i].initials, 3), "WWW") << i;
    }
    for (uint32_t i = 0; i < 0x4000; ++i)
      ASSERT_EQ(Nv(u, i), 0x5A) << i;
    EXPECT_NE(m_fw->printed.find("Faking score 0: WWW -   1\n"), std::string::npos);
    EXPECT_NE(m_fw->printed.find("Faking score 53: WWW -   1\n"), std::string::npos);
    EXPECT_NE(m_fw->printed.find("Reading scores? No\n"), std::string::npos);
    EXPECT_EQ(m_fw->printed.find("Reading score "), std::string::npos);
  }
}

TEST_F(KelvrinEeprom, SavedScoresReachTheBatteryRamRecordsAndComeBackSorted)
{
  AttachData();
  // The board's initials are three characters with the next entry's right after them.
  ASSERT_TRUE(m_fw->SetScoreEntry(2, 0, "ABC", 0, 30000, 0));
  ASSERT_TRUE(m_fw->SetScoreEntry(2, 0, "DEF", 1, 10999, 0));
  ASSERT_TRUE(m_fw->SetScoreEntry(2, 0, "GHI", 2, 0x3FFFFFFF, 0));
  m_fw->printed.clear();
  Kelvrin_Unit& u = LoadBoard(1, Plain(1));
  EXPECT_NE(m_fw->printed.find("Reading score 0: ABC -  30\n"), std::string::npos);
  EXPECT_NE(m_fw->printed.find("Reading score 1: DEF -  10\n"), std::string::npos);
  EXPECT_NE(m_fw->printed.find("Faking score 3: WWW -   1\n"), std::string::npos);
  EXPECT_NE(m_fw->printed.find("Reading scores? Yes\n"), std::string::npos);
  // Records 0-53 hold the table with marker 0x40; the markers of 54-164 are cleared.
  EXPECT_EQ(Nv(u, Record(0, 0)), 'A');
  EXPECT_EQ(Nv(u, Record(0, 2)), 'C');
  EXPECT_EQ(Nv(u, Record(0, 12)), 30);
  EXPECT_EQ(Nv(u, Record(0, 13)), 0);
  EXPECT_EQ(Nv(u, Record(0, 14)), 0x40);
  EXPECT_EQ(Nv(u, Record(1, 0)), 'D');
  // A score beyond 16 bits of thousands stays the largest the record holds.
  EXPECT_EQ(Nv(u, Record(2, 12)), 0xFF);
  EXPECT_EQ(Nv(u, Record(2, 13)), 0xFF);
  EXPECT_EQ(Nv(u, Record(53, 0)), 'W');
  EXPECT_EQ(Nv(u, Record(53, 14)), 0x40);
  EXPECT_EQ(Nv(u, Record(54, 14)), 0);
  EXPECT_EQ(Nv(u, Record(164, 14)), 0);
  // The game changes its records; saving reads them back, sorted, into the board.
  AddressSpace& space = u.m_Master.m_AddressSpace;
  auto put = [&](uint32_t i, const char* name, uint16_t score)
  {
    for (uint32_t k = 0; k < 3; ++k)
      space.PageTable()[space.PageIndex(Kelvrin_Unit::kBatteryRam + Record(i, k))]
                       [(Kelvrin_Unit::kBatteryRam + Record(i, k)) & space.OffsetMask()] =
          static_cast<uint8_t>(name[k]);
    const uint8_t bytes[3] = {static_cast<uint8_t>(score), static_cast<uint8_t>(score >> 8), 1};
    for (uint32_t k = 0; k < 3; ++k)
    {
      const uint32_t a = Kelvrin_Unit::kBatteryRam + Record(i, 12 + k);
      space.PageTable()[space.PageIndex(a)][a & space.OffsetMask()] = bytes[k];
    }
  };
  for (uint32_t i = 0; i < 54; ++i)
  {
    const uint32_t a = Kelvrin_Unit::kBatteryRam + Record(i, 14);
    space.PageTable()[space.PageIndex(a)][a & space.OffsetMask()] = 0;
  }
  put(3, "TEN", 10);
  put(70, "THI", 30);  // valid records beyond the first 54 count too
  put(164, "TWE", 20); // the last record
  m_fw->printed.clear();
  u.SaveScores();
  EXPECT_EQ(std::string(g_KelvrinScores[0].initials, 3), "THI");
  EXPECT_EQ(g_KelvrinScores[0].score, 30);
  EXPECT_EQ(g_KelvrinScores[1].score, 20);
  EXPECT_EQ(g_KelvrinScores[2].score, 10);
  char* name = nullptr;
  uint32_t points = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(2, 0, &name, 0, &points, 0, nullptr));
  EXPECT_EQ(std::string(name, 3), "THI");
  EXPECT_EQ(points, 30000u);
  ASSERT_TRUE(m_fw->GetScoreEntry(2, 0, &name, 2, &points, 0, nullptr));
  EXPECT_EQ(std::string(name, 3), "TEN");
  EXPECT_EQ(points, 10000u);
  // Entries past the records read keep what they held (here the faked ones).
  ASSERT_TRUE(m_fw->GetScoreEntry(2, 0, &name, 3, &points, 0, nullptr));
  EXPECT_EQ(std::string(name, 3), "WWW");
  EXPECT_EQ(points, 1000u);
  EXPECT_NE(m_fw->printed.find("Writing score 0: THI -  30\n"), std::string::npos);
  EXPECT_NE(m_fw->printed.find("Writing score 53: WWW -   1\n"), std::string::npos);
  // The other game's board is untouched.
  ASSERT_TRUE(m_fw->GetScoreEntry(1, 0, &name, 0, &points, 0, nullptr));
  EXPECT_EQ(points, 0u);
}

TEST_F(KelvrinEeprom, EveryRecordValidFillsTheTableOnlyToItsSize)
{
  AttachData();
  Entries e = Plain(0);
  Bytes nv(0x4000, 0);
  for (uint32_t i = 0; i < Kelvrin_Unit::kScoreRecords; ++i)
  {
    nv[Record(i, 0)] = 'A' + static_cast<uint8_t>(i % 26);
    nv[Record(i, 1)] = 'B';
    nv[Record(i, 2)] = 'C';
    nv[Record(i, 12)] = static_cast<uint8_t>(i);
    nv[Record(i, 13)] = 0;
    nv[Record(i, 14)] = 0xFF;
  }
  e["kelvrin.nv"] = nv;
  Kelvrin_Unit& u = LoadBoard(0, e);
  u.SaveScores();
  // The first 54 valid records, highest first.
  EXPECT_EQ(g_KelvrinScores[0].score, 53);
  EXPECT_EQ(g_KelvrinScores[53].score, 0);
  char* name = nullptr;
  uint32_t points = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(1, 0, &name, 0, &points, 0, nullptr));
  EXPECT_EQ(points, 53000u);
  EXPECT_EQ(ReportCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------------------------

TEST(KelvrinSoundTable, HoldsItsCallsWithTheirSamplesAndActions)
{
  const MC::SoundCallRecord* t = SoundManager::s_Table;
  int samples = 0, records = 0;
  for (; t[records].call != MC::SOUND_TABLE_END; ++records)
  {
    const MC::SoundCallRecord& r = t[records];
    EXPECT_EQ(r.param, 0);
    if (r.file)
    {
      ++samples;
      char expected[16];
      std::snprintf(expected, sizeof expected, "20%02x.wav", r.call);
      EXPECT_STREQ(reinterpret_cast<const char*>(r.file), expected);
    }
  }
  EXPECT_EQ(records, SoundManager::kRecords);
  EXPECT_EQ(samples, 51);
  struct Row
  {
    uint32_t call, action;
    bool sample;
  };
  const Row rows[] = {{0x00, 27, false}, {0x03, 27, false}, {0x04, 3, true},  {0x0A, 3, true},
                      {0x13, 3, true},   {0x15, 5, true},   {0x20, 3, true},  {0x2F, 3, true},
                      {0x50, 14, true},  {0x51, 27, false}, {0x54, 14, true}, {0x55, 13, true},
                      {0x5E, 14, true},  {0x60, 13, true},  {0x61, 14, true}, {0x64, 14, true},
                      {0x6B, 13, true}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.call);
    const MC::SoundCallRecord* found = nullptr;
    for (int i = 0; i < records && !found; ++i)
      if (t[i].call == row.call)
        found = &t[i];
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->action, row.action);
    EXPECT_EQ(found->file != 0, row.sample);
  }
  for (uint32_t absent : {0x01u, 0x14u, 0x25u, 0x62u, 0x6Cu, 0x7Fu})
    for (int i = 0; i < records; ++i)
      EXPECT_NE(t[i].call, absent);
}

TEST_F(KelvrinEeprom, TheSoundWordPlaysItsCall)
{
  // Every sample the table names, at 24 kHz: call n's samples are all n * 100.
  Entries e = Plain(0);
  std::vector<std::string> infos;
  for (const MC::SoundCallRecord* r = SoundManager::s_Table; r->call != MC::SOUND_TABLE_END; ++r)
    if (r->file)
    {
      Bytes pcm(4800);
      for (size_t i = 0; i < pcm.size(); i += 2)
      {
        const int16_t v = static_cast<int16_t>(r->call * 100);
        pcm[i] = static_cast<uint8_t>(v);
        pcm[i + 1] = static_cast<uint8_t>(v >> 8);
      }
      e[reinterpret_cast<const char*>(r->file)] = pcm;
    }
  Pack("kelvrin.sr", e, "1,24000,16");
  m_board = std::make_unique<Kelvrin_Unit>();
  m_board->Load(0);
  Kelvrin_Unit& u = *m_board;
  auto mix = [&]()
  {
    std::vector<int16_t> l(800), r(800);
    g_KelvrinSound.Update();
    MC::DFSound_Mix(l.data(), r.data(), 800, 1);
    return l[400];
  };
  EXPECT_EQ(mix(), 0);
  // 0x84: call 4 ("2004.wav"), the high bit is not the call's.
  u.MasterPortWrite(0xF2, 0x84, 0);
  EXPECT_EQ(u.m_nSoundWord & 0xFF, 0x84);
  EXPECT_TRUE(MC::Sound65::Channel(0x04).IsPlaying());
  EXPECT_EQ(mix(), 400);
  // 0x51 resets the interpreter: everything stops, no sample.
  u.MasterPortWrite(0xF2, 0x51, 0);
  EXPECT_FALSE(MC::Sound65::Channel(0x04).IsPlaying());
  EXPECT_EQ(mix(), 0);
  // The high byte from port 0xF4 travels with the word but does not choose the call.
  u.MasterPortWrite(0xF4, 0x12, 0);
  u.MasterPortWrite(0xF2, 0x0A, 0);
  EXPECT_EQ(u.m_nSoundWord, 0x120A);
  EXPECT_TRUE(MC::Sound65::Channel(0x0A).IsPlaying());
  // 0x62 has no record: the interpreter traces it and plays nothing.
  u.MasterPortWrite(0xF2, 0x00, 0);
  EXPECT_EQ(g_KelvrinSound.FindSoundCall(0x62), nullptr);
  u.MasterPortWrite(0xF2, 0x62, 0);
  EXPECT_FALSE(MC::Sound65::Channel(0x62).IsPlaying());
  EXPECT_EQ(mix(), 0);
  // The looped call 0x15 keeps playing frame after frame.
  u.MasterPortWrite(0xF2, 0x15, 0);
  for (int f = 0; f < 10; ++f)
    EXPECT_EQ(mix(), 0x15 * 100) << f;
  EXPECT_EQ(ReportCount(), 0u);
  MC::Sound65::ReleaseAllSamples();
}
} // namespace
} // namespace kelvrintest
