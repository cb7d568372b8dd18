// KelvrinVideoTest.cpp -- the off-road board's video: the overlay's port write and read modes,
// the video address, the palette, the dirty blocks and the renderer's map, tile and colour
// lookups.
#include <cstring>

#include "framework/source/layer.h"
#include "tests/kelvrin/kelvrin_test_support.h"

namespace kelvrintest
{
namespace
{
class KelvrinVideo : public BoardTest
{
protected:
  void SetUp() override
  {
    BoardTest::SetUp();
    LoadBoard(0, Plain(0));
    // Palette entry i draws as the value i, so a pixel names the entry it used.
    for (int i = 0; i < 1024; ++i)
      m_board->m_Palette[i] = static_cast<uint16_t>(i);
  }
  Kelvrin_Unit& U() { return *m_board; }
  uint16_t Screen(int x, int y)
  {
    Layer* l = U().m_pLayer;
    return reinterpret_cast<const uint16_t*>(l->GetBuffer() + y * l->m_nPitch)[x];
  }
  void SetAddress(uint32_t cpu, uint16_t address)
  {
    // Through the processors' device regions, as programs set it.
    auto write = cpu == 0 ? &Kelvrin_Unit::MasterMemoryWrite : &Kelvrin_Unit::SlaveMemoryWrite;
    (U().*write)(0xF800, address & 0xFF);
    (U().*write)(0xF801, address >> 8);
  }
};

TEST_F(KelvrinVideo, PortWriteModes)
{
  struct Write
  {
    uint32_t port;
    uint8_t value;
  };
  struct Case
  {
    const char* what;
    uint32_t cpu;
    uint16_t address;
    uint8_t first, second; // the pair's bytes before
    std::vector<Write> writes;
    uint8_t firstAfter, secondAfter;
    uint16_t addressAfter;
  };
  const Case cases[] = {
      {"mode 6 with increment", 1, 0x10, 0, 0, {{0x0E, 0x5A}}, 0x5A, 0, 0x11},
      {"mode 5 transparent", 1, 0x10, 0, 0x47, {{0x15, 0x30}}, 0, 0x37, 0x10},
      {"mode 5 transparent zero", 1, 0x10, 0, 0x47, {{0x15, 0x00}}, 0, 0x47, 0x10},
      {"mode 5 from the master", 0, 0x10, 0, 0x47, {{0x15, 0x30}}, 0, 0x30, 0x10},
      {"mode 6 transparent low nibble", 1, 0x10, 0x50, 0, {{0x16, 0x0F}}, 0x5F, 0, 0x10},
      {"mode 3 pair with increment",
       1,
       0x200,
       0,
       0,
       {{0x0B, 0x12}, {0x0B, 0x34}},
       0x12,
       0x34,
       0x201},
      {"mode 3 pair without increment",
       0,
       0x200,
       0,
       0,
       {{0x03, 0x12}, {0x03, 0x34}},
       0x12,
       0x34,
       0x200},
      {"mode 3 one byte holds the address", 1, 0x200, 0, 9, {{0x0B, 0x12}}, 0x12, 9, 0x200},
      {"mode 3 transparent", 1, 0x200, 0x11, 0x22, {{0x1B, 0x30}, {0x1B, 0x04}}, 0x31, 0x24, 0x201},
      {"modes 0, 4 and 7 draw nothing",
       1,
       0x40,
       1,
       2,
       {{0x08, 9}, {0x0C, 9}, {0x0F, 9}},
       1,
       2,
       0x43},
      {"a pair address wraps past 0x7FFF", 0, 0x7FFF, 0, 0, {{0x0E, 0x66}}, 0x66, 0, 0x0000},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Kelvrin_Unit& u = U();
    SetAddress(c.cpu, c.address);
    u.m_Bitmap[c.address * 2] = c.first;
    u.m_Bitmap[c.address * 2 + 1] = c.second;
    for (const Write& w : c.writes)
      u.VideoPortWrite(w.port, w.value, c.cpu);
    EXPECT_EQ(u.m_Bitmap[c.address * 2], c.firstAfter);
    EXPECT_EQ(u.m_Bitmap[c.address * 2 + 1], c.secondAfter);
    EXPECT_EQ(u.m_VideoRegs[c.cpu].address, c.addressAfter);
  }
  // Modes 6 and 5 keep their values in the latches, which modes 1 and 2 then use.
  Kelvrin_Unit& u = U();
  SetAddress(1, 0x300);
  u.VideoPortWrite(0x06, 0xAB, 1);
  u.VideoPortWrite(0x05, 0xCD, 1);
  SetAddress(1, 0x301);
  u.VideoPortWrite(0x01, 0x77, 1);
  EXPECT_EQ(u.m_Bitmap[0x602], 0xAB);
  EXPECT_EQ(u.m_Bitmap[0x603], 0x77);
  u.VideoPortWrite(0x02, 0x88, 1);
  EXPECT_EQ(u.m_Bitmap[0x602], 0x88);
  EXPECT_EQ(u.m_Bitmap[0x603], 0xCD);
  EXPECT_EQ(u.m_VideoRegs[0].lowLatch, 0x66) << "the master keeps its own latch (the wrap case)";
}

TEST_F(KelvrinVideo, AddressBytesMaskTheHighByteAndRestartTheToggle)
{
  Kelvrin_Unit& u = U();
  u.VideoPortWrite(0x03, 1, 1);
  EXPECT_EQ(u.m_VideoRegs[1].toggle, 1);
  u.SlaveMemoryWrite(0xF801, 0xFF);
  EXPECT_EQ(u.m_VideoRegs[1].address, 0x7F00);
  EXPECT_EQ(u.m_VideoRegs[1].toggle, 0);
  u.MasterMemoryWrite(0xF800, 0x34);
  u.MasterMemoryWrite(0xF801, 0x92);
  EXPECT_EQ(u.m_VideoRegs[0].address, 0x1234);
  // The address registers are not memory; the line location is.
  EXPECT_EQ(u.SlaveMemoryWrite(0xF800, 1), 0);
  EXPECT_EQ(u.SlaveMemoryWrite(0xF802, 1), 1);
  EXPECT_EQ(u.MasterMemoryWrite(0xF801, 1), 0);
  EXPECT_EQ(u.MasterMemoryWrite(0xF3FF, 1), 1);
  EXPECT_EQ(u.MasterMemoryWrite(0xF400, 1), 0);
}

TEST_F(KelvrinVideo, PortReadModesAndTheUnknownOnesOnce)
{
  Kelvrin_Unit& u = U();
  u.m_Bitmap[0x40] = 0x11;
  u.m_Bitmap[0x41] = 0x22;
  u.m_Bitmap[0x42] = 0x33;
  u.m_Bitmap[0x43] = 0x44;
  SetAddress(1, 0x20);
  EXPECT_EQ(u.VideoPortRead(0x06, 1), 0x11);
  EXPECT_EQ(u.VideoPortRead(0x05, 1), 0x22);
  EXPECT_EQ(u.VideoPortRead(0x0B, 1), 0x11);
  EXPECT_EQ(u.m_VideoRegs[1].address, 0x20) << "mode 3 holds the address after the first byte";
  EXPECT_EQ(u.VideoPortRead(0x0B, 1), 0x22);
  EXPECT_EQ(u.VideoPortRead(0x06, 1), 0x33);
  EXPECT_EQ(u.VideoPortRead(0x0D, 1), 0x44);
  EXPECT_EQ(u.m_VideoRegs[1].address, 0x22);
  // Through the slave's ports (bit 6 forced on) and the master's (0x40-0x4F).
  SetAddress(1, 0x20);
  EXPECT_EQ(u.SlavePortRead(0x06, 0), 0x11);
  SetAddress(0, 0x21);
  EXPECT_EQ(u.MasterPortRead(0x45, 0), 0x44);
  EXPECT_EQ(u.SlavePortRead(0x80, 0), 0) << "the slave's other ports read 0";
  // A running game may read in any mode or port: 0, reported once and never fatally.
  for (uint32_t port : {0u, 1u, 4u, 7u})
    EXPECT_EQ(u.VideoPortRead(port, 0), 0);
  EXPECT_EQ(u.SlavePortRead(0x5B, 0), 0);
  EXPECT_EQ(u.SlavePortRead(0x5B, 0), 0);
  const std::string& r = m_fw->reports;
  EXPECT_EQ(r.find("Unknown video port read mode!"), r.rfind("Unknown video port read mode!"));
  EXPECT_NE(r.find("Unknown video port read mode!"), std::string::npos);
  EXPECT_NE(r.find("Video Port Read is out of range!"), std::string::npos);
  EXPECT_EQ(r.find("fatal:"), std::string::npos);
  EXPECT_EQ(ReportCount(), 0u);
}

TEST_F(KelvrinVideo, CheckedCallersOfTheWritePortAreReportedAndWriteNothing)
{
  Kelvrin_Unit& u = U();
  u.VideoPortWrite(32, 1, 0);
  u.VideoPortWrite(6, 1, 2);
  EXPECT_TRUE(Reported("Video Port is out of range!"));
  EXPECT_TRUE(Reported("VideoPortWrite called with invalid CPU!"));
  EXPECT_EQ(u.m_Bitmap[0], 0);
}

TEST_F(KelvrinVideo, PaletteBytesArePackedForTheLayerAndRedrawEverything)
{
  Kelvrin_Unit& u = U();
  u.Render();
  ASSERT_EQ(u.m_bFullRedraw, 0u);
  Layer* l = u.m_pLayer;
  for (int y = 0; y < 240; ++y)
    std::memset(l->GetBuffer() + y * l->m_nPitch, 0xEE, 640);
  u.Render();
  EXPECT_EQ(Screen(100, 100), 0xEEEE) << "nothing changed, nothing drawn";
  u.MasterMemoryWrite(0xF005, 0xFF);
  EXPECT_EQ(u.m_Palette[5], l->PackColour(252, 252, 216));
  u.PaletteWrite(6, 0x49); // 1, 1, 1
  EXPECT_EQ(u.m_Palette[6], l->PackColour(36, 36, 72));
  EXPECT_EQ(u.m_bFullRedraw, 1u);
  u.Render();
  for (int y : {0, 100, 239})
    for (int x : {0, 160, 319})
      EXPECT_NE(Screen(x, y), 0xEEEE) << x << "," << y;
}

TEST_F(KelvrinVideo, WrittenBlocksAreDrawnInTheNextTwoRendersOnly)
{
  Kelvrin_Unit& u = U();
  u.Render();
  // Pair 0x0102 is bitmap bytes 0x204, 0x205: row 2, pixels 8-11: block row 0, column 1.
  SetAddress(1, 0x0102);
  u.VideoPortWrite(0x06, 0x50, 1);
  EXPECT_EQ(u.m_DirtyCounters[1], 2u);
  u.m_DisplayCopy[0x204] = 0x50;
  Layer* l = u.m_pLayer;
  for (int y = 0; y < 240; ++y)
    std::memset(l->GetBuffer() + y * l->m_nPitch, 0xEE, 640);
  u.Render();
  EXPECT_EQ(u.m_DirtyCounters[1], 1u);
  EXPECT_EQ(Screen(8, 2), 5 * 64);
  EXPECT_EQ(Screen(0, 0), 0xEEEE) << "the unwritten block beside it";
  u.m_DisplayCopy[0x204] = 0x70;
  u.Render();
  EXPECT_EQ(u.m_DirtyCounters[1], 0u);
  EXPECT_EQ(Screen(8, 2), 7 * 64) << "the second render shows the beam's later copy";
  u.m_DisplayCopy[0x204] = 0x20;
  u.Render();
  EXPECT_EQ(Screen(8, 2), 7 * 64) << "then the block rests";
}

TEST_F(KelvrinVideo, MapTileAndColourLookups)
{
  Kelvrin_Unit& u = U();
  // Tile t's pixel (r, c) is (t + r + c) & 7 unless a case sets its own.
  for (int t = 0; t < Kelvrin_Unit::kTiles; ++t)
    for (int i = 0; i < 64; ++i)
      u.m_TileCache[t][i] = static_cast<uint8_t>((t + i / 8 + i % 8) & 7);
  uint8_t* rom = u.m_pScreenROM;
  std::memset(rom, 0, Kelvrin_Unit::kScreenRomSize);

  // Scroll X 8: screen tile 0 shows map column 1; the overlay stays at its screen place.
  rom[0x0001] = 0xE3;        // group 7, tile 0xE3
  rom[0x0000] = 0x21;        // group 1
  u.m_DisplayCopy[0] = 0xF0; // pixel (0, 0) overlay 15, pixel (1, 0) overlay 0
  u.MasterPortWrite(0xCC, 8, 0);
  u.Render();
  EXPECT_EQ(Screen(0, 0), 15 * 64 + 7 * 8 + ((0xE3 + 0) & 7));
  EXPECT_EQ(Screen(1, 0), 0 * 64 + 7 * 8 + ((0xE3 + 1) & 7));
  EXPECT_TRUE(Screen(0, 0) >= 1016 && Screen(0, 0) <= 1023) << "group 7 over overlay 15";
  // Map rows: bits 0-4 to address bits 8-12, bits 5-7 to 14-16, bits 6-7 to tile bits 8-9;
  // render control bit 3 to address bit 13 and bits 4-5 to tile bits 10-11.
  struct Case
  {
    const char* what;
    uint16_t scrollY;
    uint8_t control;
    uint32_t mapAddress;
    uint32_t tileHigh;
  };
  const Case cases[] = {
      {"row 33", 33 * 8, 0, 0x4000 | 1 << 8, 0},
      {"row 70 with control 0x38", 70 * 8, 0x38, 0x8000 | 6 << 8 | 0x2000, 1 << 8 | 3 << 10},
      {"row 165", 165 * 8, 0x10, 0x14000 | 5 << 8, 2 << 8 | 1 << 10},
  };
  u.MasterPortWrite(0xCC, 0, 0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    rom[c.mapAddress] = 0x45; // group 2
    u.MasterPortWrite(0xCE, c.scrollY & 0xFF, 0);
    u.MasterPortWrite(0xCF, c.scrollY >> 8, 0);
    u.MasterPortWrite(0xCB, c.control, 0);
    u.Render();
    const uint32_t tile = 0x45 | c.tileHigh;
    EXPECT_EQ(Screen(3, 2), 2 * 8 + ((tile + 2 + 3) & 7));
    rom[c.mapAddress] = 0;
  }
  // Rows with bits 5-7 all set lie past the screen ROM: the map byte reads 0.
  u.MasterPortWrite(0xCB, 0, 0);
  u.MasterPortWrite(0xCE, (224 * 8) & 0xFF, 0);
  u.MasterPortWrite(0xCF, (224 * 8) >> 8, 0);
  for (int i = 0; i < 64; ++i)
    u.m_TileCache[0x300][i] = 5;
  u.Render();
  EXPECT_EQ(Screen(10, 10), 5);
  EXPECT_EQ(Screen(319, 239), 5);
}

TEST_F(KelvrinVideo, AFineScrollIsDrawnInWholeTilesAndReportedOnce)
{
  Kelvrin_Unit& u = U();
  for (int i = 0; i < 64; ++i)
    u.m_TileCache[0][i] = static_cast<uint8_t>(i % 8);
  u.MasterPortWrite(0xCC, 3, 0);
  u.Render();
  EXPECT_EQ(Screen(1, 0), 1) << "column 1 of tile 0, as without the fine scroll";
  u.MasterPortWrite(0xCE, 5, 0);
  u.Render();
  const std::string text = "xfine and yfine are always zero -- can optimise them away!";
  const std::string& r = m_fw->reports;
  EXPECT_NE(r.find(text), std::string::npos);
  EXPECT_EQ(r.find(text), r.rfind(text));
  EXPECT_EQ(r.find("fatal:"), std::string::npos);
}

TEST_F(KelvrinVideo, TilesAreBuiltFromTheThreePlanes)
{
  Entries e = Plain(0);
  Bytes planes(0x18000);
  planes[5 * 8 + 2] = 0x80;           // tile 5, row 2, column 0: bit 2
  planes[0x8000 + 5 * 8 + 2] = 0x81;  // columns 0 and 7: bit 1
  planes[0x10000 + 4095 * 8 + 7] = 1; // tile 4095, row 7, column 7: bit 0
  e["kelvrinplayfield.rom"] = planes;
  Kelvrin_Unit& u = LoadBoard(0, e);
  EXPECT_EQ(u.m_TileCache[5][2 * 8 + 0], 6);
  EXPECT_EQ(u.m_TileCache[5][2 * 8 + 7], 2);
  EXPECT_EQ(u.m_TileCache[5][2 * 8 + 1], 0);
  EXPECT_EQ(u.m_TileCache[4095][63], 1);
}
} // namespace
} // namespace kelvrintest
