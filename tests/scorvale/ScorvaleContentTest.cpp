// ScorvaleContentTest.cpp -- the generated archive on the board: the program starts, its
// attract walks the board's other paths, a start button begins a minute's race with its music,
// the wheel moves the car among the other cars, the status row shows the seconds and the score,
// START within the game over's ten seconds continues, else the score goes into the table and the
// next start shows it as the best; the samples load from the archive.
#include <algorithm>
#include <cstring>

#include "framework/source/MC_Sound.h"
#include "framework/source/layer.h"
#include "tests/scorvale/scorvale_test_support.h"

namespace scorvaletest
{
namespace
{
class ScorvaleContent : public ScorvaleTest
{
protected:
  bool UseGenerated()
  {
    const std::string dir = SCORVALE_CONTENT_DIR;
    if (dir.empty() || !fs::exists(fs::path(dir) / "scorvale.sr"))
      return false;
    fs::copy_file(fs::path(dir) / "scorvale.sr", m_root / "host/classic/scorvale.sr",
                  fs::copy_options::overwrite_existing);
    return true;
  }
  // The car's leftmost column on the object layer (-1 none).
  int CarColumn(Layer* mo)
  {
    for (int x = 0; x < 336; ++x)
      for (int y = 190; y < 220; ++y)
        if (mo->GetBuffer()[y * mo->m_nPitch + x] != 0)
          return x;
    return -1;
  }
  // The five digits the program shows at the top left (-1 where a cell is no digit tile).
  int ShownBest() { return Shown(1, 5); }
  // The number of digit tiles from column `col` of the status row.
  int Shown(int first, int count)
  {
    int value = 0;
    for (int col = first; col < first + count; ++col)
    {
      const uint16_t tile = Word(0xFFE000 + 2 * col) & 0x1FFF;
      if (tile < 0x30 || tile > 0x39)
        return -1;
      value = value * 10 + (tile - 0x30);
    }
    return value;
  }
};

TEST_F(ScorvaleContent, TheGeneratedProgramRacesAndEntersItsScore)
{
  if (!UseGenerated())
    GTEST_SKIP() << "the top-down racer archive was not generated (binutils for m68k were not "
                    "found when the project was configured)";
  m_unit = std::make_unique<Scorvale_Unit>();
  Scorvale_Unit& u = *m_unit;
  u.Init();
  EXPECT_TRUE(RecordedReports().empty());
  EXPECT_EQ(Byte(0xFFF24F), 5) << "attract";
  EXPECT_EQ(Mc68000Space().ReadLong(Scorvale_Unit::kScoreTablePointer), 0xFFF600u);
  EXPECT_EQ(Word(0xE0), 0);
  // The echo check at start-up: 9 replied 0xAA, 0x42 echoed.
  EXPECT_EQ(Byte(0xFFF418), 0x42);
  EXPECT_TRUE(u.GetPlayersInGame() == 0);
  EXPECT_TRUE(Scorvale_Unit::s_bSubstitute);
  // The effects were loaded from the archive when the table was handed over (the interpreter's
  // sample folder is not part of the entry names); the music calls' entries stream.
  for (int call : {32, 40, 74})
    EXPECT_TRUE(MC::Sound65::Channel(call).HasBuffer()) << call;
  for (const char* music : {"Sound\\scorvale-12.wav", "Sound\\scorvale-29.wav"})
  {
    const int h = ResFileOpen(music);
    ASSERT_GE(h, 0) << music;
    int channels = 0, rate = 0, bits = 0;
    ASSERT_NE(ResFileGetInfo(h, &channels, &rate, &bits), 0);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(ResFileSize(h), 22050 / 5 * 2) << "samples only, no header";
    ResFileClose(h);
  }

  // Attract, in turn: the sound board's reset and its reply, tile bank 1 and back, and the
  // move ending at 0x1740 that the core hands 0xE0. The status row's last cell holds map code
  // 0x1000, which draws as the best score's "1" (column 2) in bank 1 and as its "0" (column 1)
  // in bank 0.
  const LayerDesc desc = MakeDesc(0, 0, 336, 240);
  Layer* pf = m_fw->CreateLayer(5, desc, 1, 1);
  Layer* mo = m_fw->CreateLayer(5, desc, 2, 1);
  const auto sameCell = [pf](int a, int b)
  {
    for (int y = 0; y < 8; ++y)
      if (std::memcmp(pf->GetBuffer() + y * pf->m_nPitch + 8 * a,
                      pf->GetBuffer() + y * pf->m_nPitch + 8 * b, 8) != 0)
        return false;
    return true;
  };
  int bankOneFrames = 0;
  for (int i = 0; i < 520; ++i)
  {
    u.RunFrame();
    if (Scorvale_Unit::s_nTileBank == 0 && i % 64 != 63)
      continue;
    u.Render(pf, mo);
    const uint32_t bank = Scorvale_Unit::s_nTileBank;
    bankOneFrames += bank == 1;
    ASSERT_EQ(Word(0xFFE000 + 2 * 41), 0x3000) << i;
    EXPECT_TRUE(sameCell(41, bank == 1 ? 2 : 1)) << "frame " << i << " bank " << bank;
    EXPECT_FALSE(sameCell(41, bank == 1 ? 1 : 2)) << "frame " << i << " bank " << bank;
  }
  EXPECT_GT(bankOneFrames, 0);
  EXPECT_EQ(Scorvale_Unit::s_nTileBank, 0u);
  EXPECT_EQ(Byte(0xFFF420), 0xE0);
  EXPECT_TRUE(RecordedReports().empty());
  Calls().clear();
  m_fw->SetPad(0, 0x10);
  u.RunFrame();
  m_fw->SetPad(0, 0);
  u.RunFrame();
  EXPECT_EQ(Byte(0xFFF24F), 16) << "racing";
  EXPECT_EQ(u.GetPlayersInGame(), 1u);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front(), 12);
  u.Render(pf, mo);
  EXPECT_EQ(ShownBest(), 1000) << "the table's default best";
  const int start = CarColumn(mo);
  EXPECT_EQ(start, 160);
  const uint8_t side = pf->GetBuffer()[100 * pf->m_nPitch + 20];
  EXPECT_TRUE(side >= 1 && side <= 3) << "grass at the side: " << int(side);
  for (int i = 0; i < 10; ++i)
  {
    m_fw->SetPad(0, 0x2000 | 0x2000000);
    u.RunFrame();
  }
  // The program draws a frame's picture in the next frame's display, so one more frame shows
  // it all.
  const uint32_t scored = Long(0xFFF410);
  m_fw->SetPad(0, 0x2000000);
  u.RunFrame();
  u.Render(pf, mo);
  EXPECT_EQ(CarColumn(mo), start + 30) << "three pixels a step while racing";
  EXPECT_EQ(Shown(13, 2), 59) << "the race's seconds";
  EXPECT_EQ(Shown(24, 5), static_cast<int>(scored)) << "its score";
  // The race runs out after a minute, music 12 ends with its pair; the game over counts down.
  m_fw->SetPad(0, 0x2000000);
  Calls().clear();
  // The other cars come down the road and are passed; the one in the car's lane is run into.
  int frames = 12;
  bool crashed = false;
  for (; frames < 4000 && Byte(0xFFF24F) == 16; ++frames)
  {
    u.RunFrame();
    crashed = crashed || Word(0xFFF422) != 0;
    if (frames == 400)
    {
      u.Render(pf, mo);
      int cars = 0; // left halves of the other cars on the object layer's rows
      for (int y = 0; y < 180; ++y)
        for (int x = 1; x < 336; ++x)
          cars += mo->GetBuffer()[y * mo->m_nPitch + x] != 0 &&
                  mo->GetBuffer()[y * mo->m_nPitch + x - 1] == 0;
      EXPECT_GT(cars, 0) << "other cars on the road";
    }
  }
  EXPECT_GE(frames, 3600);
  EXPECT_TRUE(crashed);
  EXPECT_GT(Word(0xFFF424), 2) << "cars passed, by a car that never steers";
  EXPECT_EQ(Byte(0xFFF24F), 30);
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), 268), Calls().end());
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), 40), Calls().end()) << "engine tone";
  m_fw->SetPad(0, 0);
  for (int i = 0; i < 60; ++i)
    u.RunFrame();
  u.Render(pf, mo);
  EXPECT_EQ(Shown(40, 1), 9) << "the game over's seconds";
  // START within it continues the race with the score so far.
  const uint32_t firstScore = Long(0xFFF410);
  m_fw->SetPad(0, 0x10);
  u.RunFrame();
  m_fw->SetPad(0, 0);
  u.RunFrame();
  EXPECT_EQ(Byte(0xFFF24F), 16);
  EXPECT_EQ(Byte(0xFFF421), 1) << "one continue";
  EXPECT_EQ(Long(0xFFF410), firstScore);
  for (int i = 0; i < 4000 && Byte(0xFFF24F) == 16; ++i)
    u.RunFrame();
  // Left alone, the countdown ends the game after ten seconds. In its last 40 frames the player
  // is out of the game and START continues nothing; with no button after that, the board
  // reports no game running by the attract (as the framework asks every frame), so START there
  // begins a race at once instead of meeting the "must wait" pause menu.
  Calls().clear();
  frames = 0;
  for (; frames < 1000 && Byte(0xFFF24F) == 30; ++frames)
  {
    const uint32_t left = Long(0xFFF404);
    EXPECT_EQ((Word(0xFFF29E) & 0x8000) != 0, left >= 40) << left;
    m_fw->SetPad(0, left == 39 ? 0x10 : 0);
    u.RunFrame();
    u.GetPlayersInGame();
  }
  EXPECT_EQ(Byte(0xFFF24F), 5) << "back to attract";
  EXPECT_EQ(frames, 600);
  EXPECT_EQ(Byte(0xFFF421), 1) << "no continue in the last frames";
  EXPECT_EQ(Scorvale_Unit::s_nGameRunning, 0);
  EXPECT_EQ(Calls(), (std::vector<int>{20, 276}));
  u.SaveScores();
  char* name = nullptr;
  uint32_t score = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(0, 0, &name, 0, &score, 0, nullptr));
  EXPECT_EQ(std::string(name, 3), "CAR");
  EXPECT_GT(score, 500u);
  // The next start restores the board and shows the new best.
  m_unit.reset();
  m_unit = std::make_unique<Scorvale_Unit>();
  m_unit->Init();
  m_unit->RunFrame();
  EXPECT_EQ(ShownBest(), static_cast<int>(score * 2));
  m_fw->DestroyLayers();
}

// The road's left column on tile row `row` as drawn (-1 when the row shows no left kerb).
int DrawnLeft(int row)
{
  for (int col = 0; col < 42; ++col)
  {
    const int tile = Mc68000Space().ReadWord(0xFFE000 + row * 128 + 2 * col) & 0x1FFF;
    const int kind = tile >= 11 && tile <= 16 ? tile - 8 : tile;
    if (kind == 3 || kind == 5)
      return col; // straight on, or bending right from this column
    if (kind == 6)
      return col + 1; // bending left across the column before
  }
  return -1;
}

TEST_F(ScorvaleContent, TheTrackWindsJoinsUpIsDrawnWholeAndTheGrassSlows)
{
  if (!UseGenerated())
    GTEST_SKIP() << "the top-down racer archive was not generated";
  m_unit = std::make_unique<Scorvale_Unit>();
  Scorvale_Unit& u = *m_unit;
  u.Init();
  // The track: 512 rows, a column at most each row, bends both ways, joined up, on the screen.
  std::vector<int> track(512);
  for (int i = 0; i < 512; ++i)
    track[i] = Byte(0xFFD000 + i);
  int rights = 0, lefts = 0;
  for (int i = 0; i < 512; ++i)
  {
    const int step = track[(i + 1) % 512] - track[i];
    ASSERT_LE(std::abs(step), 1) << i;
    rights += step > 0;
    lefts += step < 0;
    ASSERT_GE(track[i], 1) << i;
    ASSERT_LE(track[i] + 22, 41) << i;
  }
  EXPECT_GT(rights, 40);
  EXPECT_EQ(rights, lefts) << "joined up";
  EXPECT_GE(*std::max_element(track.begin(), track.end()) -
                *std::min_element(track.begin(), track.end()),
            12);

  m_fw->SetPad(0, 0x10);
  u.RunFrame();
  m_fw->SetPad(0, 0);
  u.RunFrame();
  ASSERT_EQ(Byte(0xFFF24F), 16);
  // A driver that reads the road from the picture (the row just ahead of the car) keeps to it
  // with the pedal down until it has made a lap: every picture is whole (each row's road where
  // the track puts it for one position) with no car over the status row, and the lap is scored
  // with its chime.
  const LayerDesc desc = MakeDesc(0, 0, 336, 240);
  Layer* pf = m_fw->CreateLayer(5, desc, 1, 1);
  Layer* mo = m_fw->CreateLayer(5, desc, 2, 1);
  Calls().clear();
  int onRoad = 0, f = 0;
  bool lap = false;
  for (; f < 3400 && !lap; ++f)
  {
    const int left = DrawnLeft(24);
    const int middle = Word(0xFFF408) + 16;
    uint32_t pad = 0x2000000;
    if (left >= 0 && middle < left * 8 + 80)
      pad |= 0x2000;
    else if (left >= 0 && middle > left * 8 + 96)
      pad |= 0x1000;
    m_fw->SetPad(0, pad);
    const uint32_t score = Long(0xFFF410);
    u.RunFrame();
    if (f % 7 == 0)
    {
      bool whole = false;
      for (int at = 0; at < 512 && !whole; ++at)
      {
        whole = true;
        for (int row = 1; row < 30 && whole; ++row)
          whole = DrawnLeft(row) == track[(at + 29 - row) & 511];
      }
      ASSERT_TRUE(whole) << "a torn picture at frame " << f;
      u.Render(pf, mo);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 336; ++x)
          ASSERT_EQ(mo->GetBuffer()[y * mo->m_nPitch + x], 0) << "a car over the status row";
    }
    const int carRow = ((Word(0xFFF40C) >> 3) + 3) & 511;
    onRoad += middle >= track[carRow] * 8 && middle < (track[carRow] + 22) * 8;
    lap = std::find(Calls().begin(), Calls().end(), 32) != Calls().end();
    if (lap)
    {
      EXPECT_GE(Long(0xFFF410) - score, 500u);
    }
  }
  ASSERT_TRUE(lap);
  EXPECT_GE(Word(0xFFF40C), 512 * 8);
  EXPECT_GT(onRoad, f * 95 / 100) << "on the road " << onRoad << " of " << f << " frames";

  // Off the road onto the grass: a pixel a frame, no score, the rumble.
  for (int i = 0; i < 60; ++i)
  {
    m_fw->SetPad(0, 0x1000 | 0x2000000);
    u.RunFrame();
  }
  ASSERT_EQ(Word(0xFFF408), 8) << "at the screen's left";
  Calls().clear();
  const uint32_t before = Long(0xFFF410);
  const uint16_t scroll = Word(0xFFF40C);
  m_fw->SetPad(0, 0x2000000);
  for (int i = 0; i < 32; ++i)
    u.RunFrame();
  EXPECT_EQ(Word(0xFFF40C) - scroll, 32);
  EXPECT_EQ(Long(0xFFF410), before);
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), 34), Calls().end()) << "the rumble";
  m_fw->DestroyLayers();
}
} // namespace
} // namespace scorvaletest
