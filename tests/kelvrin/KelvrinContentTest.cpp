// KelvrinContentTest.cpp -- both games from the generated archives, run as the framework runs
// them: the attract pages (title with the computer's cars, high-score table, self-test), a
// race driven round its track by a driver that steers for the next waypoint, its laps, place,
// score and sounds, the high-score entry and the score kept through the framework's board.
// Golden pictures of each screen.
//
// UPDATE_GOLDEN=1 rewrites tests/kelvrin/golden/*.png (run from the project root); look at
// the pictures before committing them.
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>

#include "framework/source/MC_CSound.h"
#include "voruzid/Kelvrin_Unit/include/SoundManager.h"

#include "tests/gs/gs_test_util.h"
#include "tests/kelvrin/kelvrin_test_support.h"

namespace kelvrintest
{
namespace
{
// The master program's variables (content/kelvrin_master.asm).
constexpr uint32_t kState = 0xE010, kPage = 0xE011, kPhase = 0xE015;
constexpr uint32_t kEeWords = 0xE050, kEeCopy = 0xE058, kTrackBase = 0xE061;
constexpr uint32_t kTimeLeft = 0xE073, kLaps = 0xE074, kNext = 0xE075, kPlace = 0xE076;
constexpr uint32_t kScore = 0xE07A, kBest = 0xE07C, kRaces = 0xE07E, kOver = 0xE088;
constexpr uint32_t kCars = 0xE100, kBankSums = 0xE190, kVideoTest = 0xE1A0, kEeTest = 0xE1A4;
constexpr uint32_t kStart = 0x10, kRight = 0x200, kLeft = 0x100, kPedal = 0x2000000;

class KelvrinContent : public BoardTest
{
protected:
  // The game made by CreateGame with the name, initialised; nothing pressed yet.
  GameKelvrin* Make(const char* name)
  {
    gGame = nullptr;
    CreateGame(name);
    auto* game = static_cast<GameKelvrin*>(gGame);
    game->Init();
    return game;
  }
  // Runs frames with the pad (rendered and mixed after each); m_sound holds the sum of the
  // absolute samples of each frame.
  void More(GameKelvrin* game, int frames, uint32_t pad = 0)
  {
    m_fw->SetPad(0, pad);
    for (int f = 0; f < frames; ++f)
      Frame(game);
  }
  void Frame(GameKelvrin* game)
  {
    std::vector<int16_t> l(800), r(800);
    game->RunFrame();
    game->Render();
    game->MixSound(l.data(), r.data(), 800, 1);
    int64_t sum = 0;
    for (int16_t v : l)
      sum += v < 0 ? -v : v;
    m_sound.push_back(sum);
  }
  // START pressed for a frame, then the countdown waited out.
  void StartRace(GameKelvrin* game)
  {
    More(game, 1, kStart);
    More(game, 200);
  }
  static int Byte(GameKelvrin* game, uint32_t a)
  {
    return game->m_Unit.m_Master.m_AddressSpace.ReadByte(a);
  }
  static int Word(GameKelvrin* game, uint32_t a) { return Byte(game, a) | Byte(game, a + 1) << 8; }
  // One frame driven for the player's next waypoint on the centre line: the pedal held, the
  // wheel turned towards it while the heading is more than a few steps off.
  void Drive(GameKelvrin* game)
  {
    const int x = Word(game, kCars) / 16, y = Word(game, kCars + 2) / 16;
    const int heading = Byte(game, kCars + 5);
    const uint32_t wp = static_cast<uint32_t>(Word(game, kTrackBase)) + 0x500 +
                        4 * static_cast<uint32_t>(Byte(game, kNext));
    const int wx = Word(game, wp), wy = Byte(game, wp + 2);
    const int want =
        static_cast<int>(std::lround(std::atan2(wy - y, wx - x) * 128 / 3.14159265358979)) & 0xFF;
    const int diff = static_cast<int8_t>(static_cast<uint8_t>(want - heading));
    m_fw->SetPad(0, kPedal | (diff > 6 ? kRight : diff < -6 ? kLeft : 0));
    Frame(game);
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

  static void ExpectGolden(const std::string& name, GameKelvrin* game)
  {
    const std::string path = "tests/kelvrin/golden/" + name + ".png";
    const std::vector<uint32_t> px = LayerPixels(game->m_Unit.m_pLayer, 320, 240);
    EXPECT_EQ(gstest::MatchGoldenPng(path, 320, 240, px, {.alpha = false}), "") << name;
  }
};

struct Variant
{
  const char* name;
  const char* archive;
  const char* nvTag;
  int laps;
};

const Variant kVariants[] = {{"kelvrin", "kelvrin.sr", "KELVRIN NV 0001", 10},
                             {"kelvrint", "kelvrint.sr", "KELVRINT NV 002", 9}};

TEST_F(KelvrinContent, TheAttractPagesShowTitleTableAndSelfTest)
{
  for (const Variant& c : kVariants)
  {
    SCOPED_TRACE(c.name);
    NEED_GENERATED(c.archive);
    RecordedReports().clear();
    GameKelvrin* game = Make(c.name);
    Kelvrin_Unit& u = game->m_Unit;
    const AddressSpace& master = u.m_Master.m_AddressSpace;
    More(game, 2);
    const int carX = Word(game, kCars + 16);
    More(game, 298);
    EXPECT_EQ(ReportCount(), 0u);
    EXPECT_EQ(m_fw->reports, "");
    // The master copied the battery RAM through bank 1 and the palette from bank 2 ...
    for (size_t i = 0; i < std::strlen(c.nvTag); ++i)
      EXPECT_EQ(master.ReadByte(0xE040 + static_cast<uint32_t>(i)), c.nvTag[i]) << i;
    EXPECT_NE(u.m_Palette[64], u.m_Palette[0]);
    // ... read its operator settings through the EEPROM and wrote word 15 ...
    for (int w = 0; w < 4; ++w)
    {
      static const int kWords[4] = {14, 57, 58, 59};
      EXPECT_EQ(Word(game, kEeWords + 2 * w), u.m_EEPROM.m_Contents[kWords[w]]) << kWords[w];
    }
    EXPECT_EQ(u.m_EEPROM.m_Contents[15], u.m_EEPROM.m_Contents[14]);
    EXPECT_EQ(Word(game, kEeCopy), u.m_EEPROM.m_Contents[14]);
    // ... found the best of the default scores (50), and shows the title while the
    // computer's cars drive, in interrupt mode 2, the title's tune playing.
    EXPECT_EQ(Word(game, kBest), 50);
    EXPECT_EQ(Byte(game, kState), 1);
    EXPECT_EQ(Byte(game, kPage), 0);
    EXPECT_EQ(u.m_Master.m_nInterruptMode, 2);
    EXPECT_NE(Word(game, kCars + 16), carX);
    EXPECT_TRUE(MC::Sound65::Channel(0x50).IsPlaying());
    EXPECT_EQ(game->IsGameRunning(), 0);
    ExpectGolden(std::string(c.name) + "_title", game);
    // The table after six seconds, the slave's flag drawn beside it.
    More(game, 100);
    EXPECT_EQ(Byte(game, kPage), 1);
    ExpectGolden(std::string(c.name) + "_scores", game);
    // The self-test after twelve: interrupt mode 0, frames from the status bit.
    More(game, 420);
    ASSERT_EQ(Byte(game, kPage), 2);
    EXPECT_EQ(u.m_Master.m_nInterruptMode, 0);
    // Its EEPROM word erased (0), then written (0x5AA5); the overlay pair written and read
    // back by modes 6, 5 and 3; selections 0 and 1 show the same window, bank set 2 another.
    EXPECT_EQ(Word(game, kEeTest), 0);
    EXPECT_EQ(Word(game, kEeTest + 2), 0x5AA5);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Byte(game, kVideoTest + i), i % 2 ? 0x34 : 0x12) << i;
    EXPECT_EQ(Byte(game, kBankSums), Byte(game, kBankSums + 1));
    EXPECT_NE(Byte(game, kBankSums), Byte(game, kBankSums + 2));
    ExpectGolden(std::string(c.name) + "_selftest", game);
    // The slave was reset and started again; its NMIs and interrupts still come.
    const int slaveFrames = u.m_Slave.m_AddressSpace.ReadByte(0xE002);
    More(game, 20);
    EXPECT_NE(u.m_Slave.m_AddressSpace.ReadByte(0xE002), slaveFrames);
    // Four seconds on, the title again in interrupt mode 2.
    More(game, 240);
    EXPECT_EQ(Byte(game, kPage), 0);
    EXPECT_EQ(u.m_Master.m_nInterruptMode, 2);
    EXPECT_GT(u.m_Slave.m_AddressSpace.ReadByte(0xE001), 0); // NMIs counted
    EXPECT_EQ(ReportCount(), 0u);
    Finish(game);
    m_sound.clear();
  }
}

// The ports each processor reaches, recorded on the way to the board's own handlers.
std::set<int> g_masterOut, g_masterIn, g_slaveOut, g_slaveIn;
int RecordMasterOut(uint8_t port, uint8_t value, uint16_t pc)
{
  g_masterOut.insert(port);
  return Kelvrin_Unit::MasterPortWriteHandler(port, value, pc);
}
int RecordMasterIn(uint8_t port, uint16_t pc)
{
  g_masterIn.insert(port);
  return Kelvrin_Unit::MasterPortReadHandler(port, pc);
}
int RecordSlaveOut(uint8_t port, uint8_t value, uint16_t pc)
{
  g_slaveOut.insert(port);
  return Kelvrin_Unit::SlavePortWriteHandler(port, value, pc);
}
int RecordSlaveIn(uint8_t port, uint16_t pc)
{
  g_slaveIn.insert(port);
  return Kelvrin_Unit::SlavePortReadHandler(port, pc);
}

TEST_F(KelvrinContent, AttractAndARaceReachEveryPortModeAndInterruptMode)
{
  NEED_GENERATED("kelvrin.sr");
  GameKelvrin* game = Make("kelvrin");
  Kelvrin_Unit& u = game->m_Unit;
  g_masterOut.clear(), g_masterIn.clear(), g_slaveOut.clear(), g_slaveIn.clear();
  u.m_Master.m_pfnPortWrite = &RecordMasterOut;
  u.m_Master.m_pfnPortRead = &RecordMasterIn;
  u.m_Slave.m_pfnPortWrite = &RecordSlaveOut;
  u.m_Slave.m_pfnPortRead = &RecordSlaveIn;
  // The attract pages (the self-test from frame 720), then a race begun from the title.
  std::set<int> modes;
  int slaveFramesBefore = 0, slaveFramesAfter = 0;
  for (int f = 0; f < 1260; ++f)
  {
    More(game, 1);
    modes.insert(u.m_Master.m_nInterruptMode);
    if (f == 715)
      slaveFramesBefore = u.m_Slave.m_AddressSpace.ReadByte(0xE002) |
                          u.m_Slave.m_AddressSpace.ReadByte(0xE003) << 8;
    if (f == 740)
      slaveFramesAfter = u.m_Slave.m_AddressSpace.ReadByte(0xE002) |
                         u.m_Slave.m_AddressSpace.ReadByte(0xE003) << 8;
  }
  StartRace(game);
  for (int f = 0; f < 300; ++f)
    Drive(game);
  EXPECT_EQ(modes, (std::set<int>{0, 2}));
  EXPECT_GT(slaveFramesBefore, 600);
  EXPECT_LT(slaveFramesAfter, 30) << "the self-test reset the slave";
  // The master: slave control and EEPROM lines, control latch, scrolls, banks, sound word
  // (both bytes), pedal select; the video ports' modes 1, 2, 3 (with and without the
  // increment), 5 and 6 ...
  for (int port : {0xC9, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xF0, 0xF2, 0xF4, 0xFE, 0x03, 0x05, 0x06,
                   0x09, 0x0A, 0x0B})
    EXPECT_EQ(g_masterOut.count(port), 1u) << std::hex << port;
  // ... every input port, and the video reads of modes 3, 5 and 6.
  for (int port :
       {0xC0, 0xC1, 0xC3, 0xD1, 0xD3, 0xF2, 0xF8, 0xF9, 0xFB, 0xFD, 0xFE, 0xFF, 0x05, 0x06, 0x0B})
    EXPECT_EQ(g_masterIn.count(port), 1u) << std::hex << port;
  // The slave: opaque and transparent mode 3 writes, mode 3 reads.
  EXPECT_EQ(g_slaveOut, (std::set<int>{0x0B, 0x1B}));
  EXPECT_EQ(g_slaveIn, (std::set<int>{0x0B}));
  EXPECT_EQ(ReportCount(), 0u);
  Finish(game);
}

TEST_F(KelvrinContent, AWholeRaceIsDrivenRoundTheTrackAndItsScoreEntered)
{
  NEED_GENERATED("kelvrin.sr");
  NEED_GENERATED("kelvrint.sr");
  GameKelvrin* game = Make("kelvrin");
  More(game, 10);
  More(game, 1, kStart);
  // The countdown: the cars wait, a beep each second.
  bool beeped = false;
  for (int f = 0; f < 70; ++f)
  {
    More(game, 1, kPedal);
    beeped = beeped || MC::Sound65::Channel(0x0E).IsPlaying();
  }
  EXPECT_TRUE(beeped);
  EXPECT_EQ(Byte(game, kState), 0x80);
  EXPECT_EQ(Byte(game, kPhase), 0);
  EXPECT_EQ(Word(game, kCars + 6) & 0xFF, 0);
  More(game, 117);
  EXPECT_EQ(Byte(game, kPhase), 1);
  EXPECT_TRUE(MC::Sound65::Channel(0x15).IsPlaying()); // the engine
  EXPECT_EQ(game->IsGameRunning(), 1);
  EXPECT_EQ(game->GetPlayersInGame(), 1u);
  // Driven: laps go by, each with its chime, until the race ends.
  int frames = 0, lapsSeen = 0, lastLaps = 0xFF;
  bool chimed = false;
  while (Byte(game, kPhase) == 1 && frames < 6000)
  {
    Drive(game);
    ++frames;
    const int laps = Byte(game, kLaps);
    if (laps != lastLaps && laps != 0xFF && laps > 0)
    {
      ++lapsSeen;
      chimed = chimed || MC::Sound65::Channel(0x0D).IsPlaying() ||
               MC::Sound65::Channel(0x10).IsPlaying();
    }
    lastLaps = laps;
    if (frames == 600)
      ExpectGolden("kelvrin_race", game);
  }
  EXPECT_GT(frames, 3000) << "a race of nearly a minute or more";
  EXPECT_EQ(Byte(game, kPhase), 2);
  EXPECT_GE(lapsSeen, 5);
  EXPECT_TRUE(chimed);
  for (size_t f = 300; f < m_sound.size(); ++f)
    ASSERT_GT(m_sound[f], 0) << "the engine is heard the whole race, frame " << f;
  // The score: 3 a lap, 25/15/8/0 for the place, a quarter of the seconds left.
  const int laps = Byte(game, kLaps), place = Byte(game, kPlace);
  ASSERT_GE(place, 1);
  ASSERT_LE(place, 4);
  static const int kBonus[4] = {25, 15, 8, 0};
  const int expected =
      3 * laps + kBonus[place - 1] + (Byte(game, kOver) ? 0 : Byte(game, kTimeLeft) / 4);
  EXPECT_EQ(Word(game, kScore), expected);
  EXPECT_EQ(Byte(game, kRaces), 1);
  EXPECT_TRUE(MC::Sound65::Channel(0x0A).IsPlaying()); // the finish
  EXPECT_FALSE(MC::Sound65::Channel(0x15).IsPlaying());
  // The entry: the wheel turns the first letter from Y to Z, a pedal press enters it; the
  // other two stand when the time runs out.
  More(game, 180);
  ASSERT_EQ(Byte(game, kState), 2);
  for (int f = 0; f < 10 && Byte(game, 0xE080) == 'Y'; ++f)
    More(game, 1, kRight);
  More(game, 2);
  EXPECT_EQ(Byte(game, 0xE080), 'Z');
  More(game, 1, kPedal);
  More(game, 2);
  EXPECT_EQ(Byte(game, 0xE083), 1);
  ExpectGolden("kelvrin_entry", game);
  More(game, 1300);
  EXPECT_EQ(Byte(game, kState), 1);
  EXPECT_EQ(Byte(game, kPage), 1);
  EXPECT_EQ(Word(game, kBest), std::max(50, expected));
  // The best is kept in EEPROM word 16 too.
  EXPECT_EQ(game->m_Unit.m_EEPROM.m_Contents[16], std::max(50, expected));
  More(game, 5);
  ExpectGolden("kelvrin_entered", game);
  // Leaving the game saves its scores to its board (game id 1) ...
  m_block.assign(PD_BLOCK_SIZE, 0);
  m_fw->LoadGameInfoFromStorage(m_block.data());
  game->SaveScores();
  bool found = false;
  for (int pos = 0; pos < 11; ++pos)
  {
    char* name = nullptr;
    uint32_t points = 0;
    ASSERT_TRUE(m_fw->GetScoreEntry(1, 0, &name, pos, &points, 0, nullptr));
    found = found || (std::string(name, 3) == "ZOU" && points == uint32_t(expected) * 1000u);
  }
  EXPECT_TRUE(found);
  Finish(game);
  // ... which the next start of the base game puts back into its battery RAM; the track
  // pack keeps its own board.
  m_fw->printed.clear();
  game = Make("kelvrin");
  More(game, 2);
  EXPECT_NE(m_fw->printed.find("Reading scores? Yes\n"), std::string::npos);
  EXPECT_EQ(Word(game, kBest), std::max(50, expected));
  Finish(game);
  m_fw->printed.clear();
  game = Make("kelvrint");
  More(game, 2);
  EXPECT_NE(m_fw->printed.find("Reading scores? No\n"), std::string::npos);
  EXPECT_EQ(Word(game, kBest), 50);
  Finish(game);
}

TEST_F(KelvrinContent, TheWheelTurnsThePlayersCarBothWaysAndTheGrassSlowsIt)
{
  NEED_GENERATED("kelvrin.sr");
  int headings[2];
  for (int side = 0; side < 2; ++side)
  {
    GameKelvrin* game = Make("kelvrin");
    More(game, 2);
    StartRace(game);
    EXPECT_EQ(Byte(game, kCars + 5), 0); // east, along the first stretch
    More(game, 6, kPedal | (side ? kRight : kLeft));
    headings[side] = static_cast<int8_t>(Byte(game, kCars + 5));
    Finish(game);
  }
  EXPECT_LT(headings[0], -8);
  EXPECT_GT(headings[1], 8);
  // Straight on: full speed on the road; turned off it onto the grass, held back.
  GameKelvrin* game = Make("kelvrin");
  More(game, 2);
  StartRace(game);
  More(game, 60, kPedal);
  EXPECT_EQ(Byte(game, kCars + 6), 40);
  More(game, 6, kPedal | kLeft);
  More(game, 60, kPedal);
  EXPECT_LE(Byte(game, kCars + 6), 14);
  Finish(game);
}

TEST_F(KelvrinContent, TheTrackPackTakesItsTwoTracksInTurn)
{
  NEED_GENERATED("kelvrint.sr");
  for (int race = 0; race < 2; ++race)
  {
    GameKelvrin* game = Make("kelvrint");
    More(game, 2);
    // The races finished so far pick the track.
    game->m_Unit.m_Master.m_AddressSpace.GetPointer(kRaces)[0] = static_cast<uint8_t>(race);
    StartRace(game);
    EXPECT_EQ(game->m_Unit.m_nRenderControl & 8, race * 8);
    EXPECT_EQ(Word(game, kTrackBase), 0x2000 + 0x800 * race);
    for (int f = 0; f < 400; ++f)
      Drive(game);
    EXPECT_EQ(Byte(game, 0xE064), 9); // laps of the track pack's races
    ExpectGolden("kelvrint_race" + std::to_string(race + 1), game);
    Finish(game);
  }
}
} // namespace
} // namespace kelvrintest
