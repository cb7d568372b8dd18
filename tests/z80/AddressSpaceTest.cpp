// Paged address space: geometry, blank pages, mapping and folding.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/z80/ReportRecorder.h"
#include "voruzid/common/AddressSpace.h"

namespace
{
TEST(AddressSpace, GeometryFromSizeAndPageSize)
{
  AddressSpace space;
  // The size is the last address, not a byte count: 0x4FFFF >> 12 is 79, so 80 pages are needed,
  // and the count rounds up to 128 so that 127 works as an index mask.
  space.Create(0x4FFFF, 0x1000);
  EXPECT_EQ(space.PageShift(), 12u);
  EXPECT_EQ(space.OffsetMask(), 0xFFFu);
  EXPECT_EQ(space.IndexMask(), 127u);
  EXPECT_EQ(space.PageCount(), 128u);

  // 0x43FFF >> 10 is 271, so 272 pages round up to 512.
  space.Create(0x43FFF, 0x400); // the off-road master: 512 pages of 1 KB
  EXPECT_EQ(space.PageCount(), 512u);
  space.Create(0x10, 2);
  EXPECT_EQ(space.PageShift(), 1u);
}

TEST(AddressSpace, PageSizesThatAreNoPowerOfTwoAreReported)
{
  ScopedReportRecorder reports;
  // 1 is refused too, although it is a power of two; 2, used in the test above, is accepted.
  for (uint32_t pageSize : {1u, 3u, 0u})
  {
    AddressSpace space;
    // Cleared for each size, so that an earlier size's report can't satisfy this one's check.
    RecordedReports().clear();
    space.Create(0x10000, pageSize);
    EXPECT_TRUE(reports.Saw("AddressSpace pageSize must be a power of 2.")) << pageSize;
    EXPECT_EQ(space.PageTable(), nullptr);
  }
}

TEST(AddressSpace, FreshSpaceReadsBlankAndRefusesWrites)
{
  AddressSpace space;
  space.Create(0xFFFF, 0x400);
  for (uint32_t addr : {0x0000u, 0x1234u, 0xFFFFu})
  {
    EXPECT_EQ(space.ReadByte(addr), 0xFF);
    // The blank page's handler is called directly; its 0 tells the caller that there is nothing to
    // store.
    EXPECT_EQ(space.WriteHandlers()[space.PageIndex(addr)](addr, 0), 0);
  }
}

TEST(AddressSpace, MapRegionGivesOneBlankBlockAndFoldsHighAddresses)
{
  AddressSpace space;
  space.Create(0x7FFFF, 0x1000);
  // The end address is inclusive: pages 124 to 127, 0x4000 bytes in one block.
  uint8_t* block = space.MapRegion(124 * 0x1000, 128 * 0x1000 - 1, &AddressSpace::StoreHandler);
  ASSERT_NE(block, nullptr);
  for (uint32_t i = 0; i < 0x4000; ++i)
    ASSERT_EQ(block[i], 0xFF);
  // Only the block's first page is flagged as its owner, which lets a block spanning several pages
  // be released once.
  EXPECT_EQ(space.OwnerFlags()[124], 1);
  EXPECT_EQ(space.OwnerFlags()[125], 0);
  block[0x3000] = 0x5A;
  EXPECT_EQ(space.ReadByte(0x07F000), 0x5A);
  // Page 0xFFC & 127 is 124, the same page as 0x07C000.
  EXPECT_EQ(space.GetPointer(0xFFC000), space.GetPointer(0x07C000));

  // An end below the start maps nothing, and neither does a type outside 0 to 2.
  EXPECT_EQ(space.MapRegion(0x5000, 0x4000, &AddressSpace::StoreHandler), nullptr);
  EXPECT_EQ(space.MapMemory(0, 0xFFF, 3), nullptr);
}

TEST(AddressSpace, RemappingAndHandlersReplaceOnlyWhatTheyName)
{
  AddressSpace space;
  space.Create(0xFFFF, 0x400);
  uint8_t* first = space.MapMemory(0x0000, 0x0FFF, 0);
  // Takes page 1 out of the middle of the first block's pages 0 to 3; the pages around it keep
  // their memory and handlers.
  uint8_t* second = space.MapMemory(0x0400, 0x07FF, 1);
  EXPECT_EQ(space.GetPointer(0x0000), first);
  EXPECT_EQ(space.GetPointer(0x0400), second);
  EXPECT_EQ(space.WriteHandlers()[1], &AddressSpace::ReadOnlyHandler);
  EXPECT_EQ(space.WriteHandlers()[2], &AddressSpace::StoreHandler);
  space.SetPageWriteHandler(0x0800, 0x0BFF, &AddressSpace::NoWriteHandler);
  EXPECT_EQ(space.WriteHandlers()[2], &AddressSpace::NoWriteHandler);
  // Changing a page's handler leaves its memory where it was.
  EXPECT_EQ(space.GetPointer(0x0800), first + 0x800);
  space.Release();
  EXPECT_EQ(space.PageTable(), nullptr);
  space.Create(0xFFFF, 0x400); // usable again after Release
  EXPECT_EQ(space.ReadByte(0), 0xFF);
}

// A device page that records what reaches it and answers with its configured result.
struct SeenWrite
{
  uint32_t address, value;
};
// Shared by the tests below, so each clears the list and sets the answer before the write it
// checks.
std::vector<SeenWrite> g_seen;
int g_answer = 0;
// The result decides what WriteWord does next: 0 leaves memory alone, 1 has the word stored in the
// page as well.
int RecordingHandler(uint32_t address, uint32_t value)
{
  g_seen.push_back({address, value});
  return g_answer;
}

TEST(AddressSpace, WordWritesGoThroughThePageHandler)
{
  struct Case
  {
    const char* name;
    uint32_t type; // MapMemory type, or 3 for the recording device
    int answer;
    uint8_t high, low; // the bytes at 0x2000 and 0x2001 afterwards
  };
  const Case cases[] = {
      {"RAM stores high byte first", 0, 0, 0x12, 0x34},
      {"ROM keeps its bytes", 1, 0, 0xFF, 0xFF},
      {"no-write keeps its bytes", 2, 0, 0xFF, 0xFF},
      {"device answering 0 keeps its bytes", 3, 0, 0xAA, 0xBB},
      {"device answering 1 has the word stored", 3, 1, 0x12, 0x34},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    AddressSpace space;
    space.Create(0x4FFFF, 0x1000);
    uint8_t* block = c.type == 3 ? space.MapRegion(0x2000, 0x2FFF, &RecordingHandler)
                                 : space.MapMemory(0x2000, 0x2FFF, c.type);
    ASSERT_NE(block, nullptr);
    if (c.type == 3)
    {
      // Differs from both blank 0xFF and the written 0x1234, so kept bytes can be told from stored
      // ones.
      block[0] = 0xAA;
      block[1] = 0xBB;
    }
    g_seen.clear();
    g_answer = c.answer;
    // 0xF82 & 127 is 2.
    space.WriteWord(0xF82000, 0x1234); // folds onto page 2
    EXPECT_EQ(space.ReadByte(0x2000), c.high);
    EXPECT_EQ(space.ReadByte(0x2001), c.low);
    if (c.type == 3)
    {
      // One call carries the whole word, and the address arrives unfolded, as the writer gave it.
      ASSERT_EQ(g_seen.size(), 1u);
      EXPECT_EQ(g_seen[0].address, 0xF82000u);
      EXPECT_EQ(g_seen[0].value, 0x1234u);
    }
  }
}

TEST(AddressSpace, WordsAndLongsAcrossAPageEdgeReadAndWriteEachPage)
{
  AddressSpace space;
  space.Create(0x4FFFF, 0x1000);
  // Two separate blocks side by side in the address map, not in host memory.
  uint8_t* first = space.MapMemory(0x1000, 0x1FFF, 0);
  uint8_t* second = space.MapMemory(0x2000, 0x2FFF, 0);
  first[0xFFE] = 0x11;
  first[0xFFF] = 0x22;
  second[0] = 0x33;
  second[1] = 0x44;
  EXPECT_EQ(space.ReadWord(0x1FFE), 0x1122);
  EXPECT_EQ(space.ReadWord(0x1FFF), 0x2233);
  // The byte at 0x1FFD was never written, so its blank 0xFF leads the long; at 0x1FFF the blank
  // byte comes last instead.
  EXPECT_EQ(space.ReadLong(0x1FFD), 0xFF112233u);
  EXPECT_EQ(space.ReadLong(0x1FFE), 0x11223344u);
  EXPECT_EQ(space.ReadLong(0x1FFF), 0x223344FFu);
  // The high byte goes to the lower address, here the last byte of the first block.
  space.WriteWord(0x1FFF, 0xABCD);
  EXPECT_EQ(first[0xFFF], 0xAB);
  EXPECT_EQ(second[0], 0xCD);

  // Into a ROM page only the RAM half is stored; a device sees each half's address.
  space.MapMemory(0x3000, 0x3FFF, 1);
  space.WriteWord(0x2FFF, 0x5566);
  EXPECT_EQ(second[0xFFF], 0x55);
  EXPECT_EQ(space.ReadByte(0x3000), 0xFF);
  space.MapRegion(0x4000, 0x4FFF, &RecordingHandler);
  g_seen.clear();
  g_answer = 0;
  // 0x3FFF lies in the ROM page, so 0x77 is dropped without a record and the device is called for
  // its own half only.
  space.WriteWord(0x3FFF, 0x7788);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].address, 0x4000u);
}

TEST(AddressSpace, ReleaseTwiceAndDestroyAfterReleaseFreeNothingTwice)
{
  AddressSpace space;
  space.Create(0x4FFFF, 0x1000);
  space.MapMemory(0x0000, 0x3FFF, 1);
  // Page 1 no longer points into the four-page block, yet Release must still free that block
  // exactly once, along with this newer one.
  space.MapMemory(0x1000, 0x1FFF, 0); // a page of the first block mapped again
  space.Release();
  space.Release();
  EXPECT_EQ(space.PageTable(), nullptr);
  space.Create(0x4FFFF, 0x1000);
  // The last word of the 128 rounded-up pages, beyond the 0x4FFFF asked for, is still backed by a
  // blank page.
  EXPECT_EQ(space.ReadWord(0x7FFFE), 0xFFFF);
}
TEST(AddressSpace, BlocksOfAReleasedSpaceComeBackBlankAndNeverShared)
{
  // A released space's written blocks, of the very sizes mapped next, in another space and in
  // the same one created again; two spaces alive at once never share memory.
  AddressSpace first;
  first.Create(0x7FFFF, 0x400);
  for (uint32_t start : {0x0000u, 0x8000u, 0x30000u})
  {
    uint8_t* block = first.MapMemory(start, start + 0x7FFF, 0);
    // Zeroes make reused memory visible: a block handed out again without being blanked would fail
    // the 0xFF check below.
    std::fill(block, block + 0x8000, 0x00);
  }
  first.Release();
  AddressSpace second;
  second.Create(0x7FFFF, 0x400);
  // Both spaces are now alive and map the same addresses, so the six blocks must all be distinct.
  first.Create(0x7FFFF, 0x400);
  std::vector<uint8_t*> blocks;
  for (AddressSpace* space : {&second, &first})
    for (uint32_t start : {0x0000u, 0x8000u, 0x30000u})
    {
      uint8_t* block = space->MapMemory(start, start + 0x7FFF, 0);
      ASSERT_NE(block, nullptr);
      for (uint32_t i = 0; i < 0x8000; ++i)
        ASSERT_EQ(block[i], 0xFF) << std::hex << start << " + " << i;
      for (uint8_t* other : blocks)
        EXPECT_NE(block, other);
      blocks.push_back(block);
      // Marked only after the blank check; the last byte of the block at 0x30000 is address
      // 0x37FFF, and of the one at 0x8000 it is 0x0FFFF.
      block[0x7FFF] = 0x11;
    }
  EXPECT_EQ(second.ReadByte(0x37FFF), 0x11);
  EXPECT_EQ(first.ReadByte(0x0FFFF), 0x11);
}
} // namespace
