// Paged address space: geometry, blank pages, mapping and folding.
#include <gtest/gtest.h>

#include "tests/z80/ReportRecorder.h"
#include "voruzid/Scorvale_Unit/include/AddressSpace.h"

namespace
{
TEST(AddressSpace, GeometryFromSizeAndPageSize)
{
  AddressSpace space;
  space.Create(0x4FFFF, 0x1000);
  EXPECT_EQ(space.PageShift(), 12u);
  EXPECT_EQ(space.OffsetMask(), 0xFFFu);
  EXPECT_EQ(space.IndexMask(), 127u);
  EXPECT_EQ(space.PageCount(), 128u);

  space.Create(0x43FFF, 0x400); // the off-road master: 512 pages of 1 KB
  EXPECT_EQ(space.PageCount(), 512u);
  space.Create(0x10, 2);
  EXPECT_EQ(space.PageShift(), 1u);
}

TEST(AddressSpace, PageSizesThatAreNoPowerOfTwoAreReported)
{
  ScopedReportRecorder reports;
  for (uint32_t pageSize : {1u, 3u, 0u})
  {
    AddressSpace space;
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
    EXPECT_EQ(space.WriteHandlers()[space.PageIndex(addr)](addr, 0), 0);
  }
}

TEST(AddressSpace, MapRegionGivesOneBlankBlockAndFoldsHighAddresses)
{
  AddressSpace space;
  space.Create(0x7FFFF, 0x1000);
  uint8_t* block = space.MapRegion(124 * 0x1000, 128 * 0x1000 - 1, &AddressSpace::StoreHandler);
  ASSERT_NE(block, nullptr);
  for (uint32_t i = 0; i < 0x4000; ++i)
    ASSERT_EQ(block[i], 0xFF);
  EXPECT_EQ(space.OwnerFlags()[124], 1);
  EXPECT_EQ(space.OwnerFlags()[125], 0);
  block[0x3000] = 0x5A;
  EXPECT_EQ(space.ReadByte(0x07F000), 0x5A);
  EXPECT_EQ(space.GetPointer(0xFFC000), space.GetPointer(0x07C000));

  EXPECT_EQ(space.MapRegion(0x5000, 0x4000, &AddressSpace::StoreHandler), nullptr);
  EXPECT_EQ(space.MapMemory(0, 0xFFF, 3), nullptr);
}

TEST(AddressSpace, RemappingAndHandlersReplaceOnlyWhatTheyName)
{
  AddressSpace space;
  space.Create(0xFFFF, 0x400);
  uint8_t* first = space.MapMemory(0x0000, 0x0FFF, 0);
  uint8_t* second = space.MapMemory(0x0400, 0x07FF, 1);
  EXPECT_EQ(space.GetPointer(0x0000), first);
  EXPECT_EQ(space.GetPointer(0x0400), second);
  EXPECT_EQ(space.WriteHandlers()[1], &AddressSpace::ReadOnlyHandler);
  EXPECT_EQ(space.WriteHandlers()[2], &AddressSpace::StoreHandler);
  space.SetPageWriteHandler(0x0800, 0x0BFF, &AddressSpace::NoWriteHandler);
  EXPECT_EQ(space.WriteHandlers()[2], &AddressSpace::NoWriteHandler);
  EXPECT_EQ(space.GetPointer(0x0800), first + 0x800);
  space.Release();
  EXPECT_EQ(space.PageTable(), nullptr);
  space.Create(0xFFFF, 0x400); // usable again after Release
  EXPECT_EQ(space.ReadByte(0), 0xFF);
}
} // namespace
