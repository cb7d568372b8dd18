// r2_test.cpp -- the world data file reader and its file layer over host files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "tests/boat/engine/r2_fixture.h"
#include "tools/mktps/picture_writer.h"

namespace
{
using namespace r2test;

std::vector<Entry> Sample()
{
  std::vector<Entry> e;
  e.push_back(Data("GBOAT_HULL1", 256, {{"", 8}, {"TWOOD_PLANK", 16}, {"GBOAT_MAST1", 200}}));
  Entry gap;
  gap.name = "_UNUSED____";
  gap.unused = true;
  e.push_back(gap);
  e.push_back(Data("GBOAT_MAST1", 64));
  e.push_back(TextureEntry("TWOOD_PLANK", 8, 4));
  e.push_back(Data("A_SETTINGS_", 12));
  return e;
}

TEST(BoatR2, OpenListsFindsAndReadsEntries)
{
  Reset();
  const std::vector<Entry> entries = Sample();
  r2build::Options options;
  options.headerWord = 0xC0FFEE;
  WriteR2("sample.r2", entries, options);
  void* high = levelheap_GetEnd(1);
  void* low = levelheap_GetEnd(0);
  ASSERT_EQ(r2_Open("sample.r2"), 1);
  EXPECT_EQ(levelheap_GetEnd(0), low) << "the directory's scratch copy is given back";
  EXPECT_EQ(levelheap_GetEnd(1), high) << "the index is not kept in level memory";
  ASSERT_NE(r2_GetIndex(), nullptr);
  EXPECT_EQ(r2_EntryCount(), 4u) << "the unused entry is left out; later indices close up";
  EXPECT_EQ(r2_GetCheckValue(), r2build::CheckValue(entries));
  EXPECT_EQ(r2_GetHeaderWord(), 0xC0FFEEu);

  const std::vector<uint32_t> offsets = r2build::RecordOffsets(entries, options);
  char name[12];
  EXPECT_STREQ(r2_EntryName(name, r2_EntryAt(1)), "GBOAT_MAST1");
  EXPECT_EQ(r2_FindEntryIndex("gboat_mast1"), 1) << "lower case finds the entry";
  EXPECT_EQ(r2_FindEntryIndex("GBOAT_MAST"), -1) << "other than 11 characters never match";
  EXPECT_EQ(r2_FindEntryIndex("GBOAT_MAST11"), -1);
  EXPECT_EQ(r2_FindEntry("_UNUSED____"), nullptr);
  R2IndexRecord* hull = r2_FindEntry("GBOAT_HULL1");
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(r2_IndexOf(hull), 0);
  R2EntryInfo info;
  r2_GetEntryInfo(hull, &info);
  EXPECT_EQ(info.offset, offsets[0]);
  EXPECT_EQ(info.size, 256u);
  EXPECT_EQ(info.refCount, 3u);
  EXPECT_EQ(r2_EntrySize(&info), 256u + 20 + 48);
  EXPECT_TRUE(r2_IsTextureName("tWOOD"));
  EXPECT_TRUE(r2_IsTextureName("MSKY"));
  EXPECT_FALSE(r2_IsTextureName("GBOAT"));

  R2Reference refs[3];
  ASSERT_EQ(r2_ReadReferences(refs, hull), 1);
  EXPECT_STREQ(refs[1].name, "TWOOD_PLANK");
  EXPECT_EQ(refs[2].place, 200u);
  uint8_t data[256];
  ASSERT_EQ(r2_ReadAt(data, 256, static_cast<int32_t>(info.offset + 4)), 1);
  EXPECT_EQ(std::memcmp(data, entries[0].data.data(), 256), 0);
  EXPECT_EQ(r2_ReadAt(nullptr, 0, -1), 1) << "a count of 0 succeeds without the file";
  uint8_t tail[64];
  R2EntryInfo last;
  r2_GetEntryInfo(r2_EntryAt(3), &last);
  EXPECT_EQ(r2_ReadAt(tail, 64, static_cast<int32_t>(last.offset + r2_EntrySize(&last) - 8)), 0)
      << "a read past the end delivers short and fails";

  // The same still-open file again: its record and kept index.
  const FileRecord* file = r2_GetFile();
  const R2IndexRecord* index = r2_GetIndex();
  EXPECT_EQ(r2_Open("sample.r2"), 1);
  EXPECT_EQ(r2_GetFile(), file);
  EXPECT_EQ(r2_GetIndex(), index);
  EXPECT_EQ(r2_EntryCount(), 4u);
  EXPECT_EQ(r2_GetCheckValue(), r2build::CheckValue(entries));
  EXPECT_EQ(r2_GetHeaderWord(), 0xC0FFEEu);
  EXPECT_EQ(r2_Close(), 1);
  EXPECT_EQ(file->handle, -1);
  EXPECT_EQ(r2_Close(), 1) << "closing with no file open";
}

// Setting the reader or the file layer up again closes the file left open: the host has 32
// handles, so forgetting one per set-up runs out well inside 40 rounds.
TEST(BoatR2, SetUpAgainClosesTheOpenFile)
{
  Reset();
  WriteR2("again.r2", Sample());
  WriteBytes("a_plain.r2", Bytes(8, 1));
  for (int round = 0; round < 40; ++round)
  {
    ASSERT_EQ(r2_Open("again.r2"), 1) << "round " << round;
    const FileRecord* file = r2_GetFile();
    r2_Init();
    EXPECT_EQ(file->handle, -1) << "round " << round;
    EXPECT_EQ(r2_GetFile(), nullptr);
  }
  for (int round = 0; round < 40; ++round)
  {
    ASSERT_EQ(r2_Open("again.r2"), 1) << "round " << round;
    ASSERT_NE(file_Open("a_plain.r2"), nullptr) << "round " << round;
    Reset(); // the file layer first, then the reader
  }
}

TEST(BoatR2, HeaderChecks)
{
  Reset();
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(r2build::Build(Sample(), {}, &bytes, &error));
  struct Case
  {
    const char* file;
    size_t at;
    uint8_t value;
    const char* message;
  };
  const Case cases[] = {
      {"sig19.r2", 19, 'X', ">>> Invalid R2 header signature: 'Tobiq Ferneld RulesX\x88'\n"},
      {"sig0.r2", 0, 't', ">>> Invalid R2 header signature: 'tobiq Ferneld Rules'\n"},
      {"size.r2", 20, 140, ">>> Unsupported R2 header size: 140\n"},
      {"version.r2", 24, 2, ">>> Unsupported R2 version: 2\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    Bytes bad = bytes;
    bad[c.at] = c.value;
    WriteBytes(c.file, bad);
    void* high = levelheap_GetEnd(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(r2_Open(c.file), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(levelheap_GetEnd(1), high) << "the header block is given back";
    EXPECT_EQ(r2_GetFile(), nullptr);
    for (int i = 0; i < FILE_RECORDS; ++i)
      EXPECT_EQ(file_GetRecords()[i].handle, -1) << "the refused file is closed";
  }
  // The signature is cut after 21 characters when nothing ends it.
  Bytes noNul = bytes;
  std::memset(noNul.data(), 'Z', 40);
  WriteBytes("long.r2", noNul);
  testing::internal::CaptureStdout();
  EXPECT_EQ(r2_Open("long.r2"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            ">>> Invalid R2 header signature: 'ZZZZZZZZZZZZZZZZZZZZZ'\n");
  WriteBytes("short.r2", Bytes(bytes.begin(), bytes.begin() + 100));
  EXPECT_EQ(r2_Open("short.r2"), 0);
  EXPECT_EQ(r2_Open("missing.r2"), 0);
}

TEST(BoatR2, EmptyAndUntrustedDirectories)
{
  Reset();
  WriteR2("empty.r2", {});
  ASSERT_EQ(r2_Open("empty.r2"), 1);
  EXPECT_EQ(r2_EntryCount(), 0u);
  EXPECT_EQ(r2_GetCheckValue(), 0u);
  EXPECT_EQ(r2_FindEntry("GBOAT_HULL1"), nullptr);
  r2_Close();

  Bytes bytes;
  std::string error;
  std::vector<Entry> entries = Sample();
  ASSERT_TRUE(r2build::Build(entries, {}, &bytes, &error));
  // A count far beyond the file: refused before anything is taken.
  Bytes huge = bytes;
  huge[44] = 0xFF;
  huge[45] = 0xFF;
  huge[46] = 0xFF;
  WriteBytes("huge.r2", huge);
  void* high = levelheap_GetEnd(1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(r2_Open("huge.r2"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> R2 directory of 16777215 entries does not fit"), std::string::npos);
  EXPECT_NE(out.find(">>> Error reading R2 directory.\n"), std::string::npos);
  EXPECT_EQ(r2_EntryCount(), 0u);
  EXPECT_EQ(levelheap_GetEnd(1), high);
  r2_Close();

  // Entries breaking the rules are left out with a message; the others stay.
  struct Break
  {
    size_t entry, at;
    uint32_t value;
  };
  const Break breaks[] = {
      {0, 0, 2},        // offset not a multiple of 4 (added to it)
      {2, 4, 0x800000}, // size of 8 MB
      {3, 8, 16384},    // reference count
      {4, 12 + 3, 'a'}, // a lower-case name character
  };
  Bytes broken = bytes;
  for (const Break& b : breaks)
  {
    const size_t d = 0x200000 + 76 * b.entry + b.at;
    if (b.at == 0)
      broken[d] = static_cast<uint8_t>(broken[d] + b.value);
    else if (b.at == 15)
      broken[d] = static_cast<uint8_t>(b.value);
    else
      std::memcpy(&broken[d], &b.value, 4);
  }
  WriteBytes("broken.r2", broken);
  testing::internal::CaptureStdout();
  ASSERT_EQ(r2_Open("broken.r2"), 1);
  const std::string msgs = testing::internal::GetCapturedStdout();
  EXPECT_NE(msgs.find(">>> R2 entry 0 'GBOAT_HULL1' is broken"), std::string::npos) << msgs;
  EXPECT_NE(msgs.find(">>> R2 entry 2 'GBOAT_MAST1' is broken"), std::string::npos);
  EXPECT_NE(msgs.find(">>> R2 entry 3 'TWOOD_PLANK' is broken"), std::string::npos);
  EXPECT_NE(msgs.find(">>> R2 entry 4 'A_SaTTINGS_' is broken"), std::string::npos);
  EXPECT_EQ(r2_EntryCount(), 0u);
  r2_Close();

  // A record running past the file's end.
  Bytes cut(bytes.begin(), bytes.end() - 4);
  WriteBytes("cut.r2", cut);
  testing::internal::CaptureStdout();
  ASSERT_EQ(r2_Open("cut.r2"), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("'A_SETTINGS_' is broken"),
            std::string::npos);
  EXPECT_EQ(r2_EntryCount(), 3u);
  r2_Close();
}

// The program reads the world file's directory at start-up; the menus close it and open it
// again (and open their scene files between), the state manager releases level memory to marks
// taken before those reopens, and the next loads fill that memory. Every entry must still be
// found after all of it, with the first reading's check value.
TEST(BoatR2, KeptIndexOutlivesReopensReleasesAndLaterLoads)
{
  Reset();
  std::vector<Entry> world;
  for (int i = 0; i < 1300; ++i)
  {
    char name[12];
    std::snprintf(name, sizeof name, "GWORLD%05d", i);
    world.push_back(Data(name, 4 + 4 * static_cast<size_t>(i % 5)));
  }
  WriteR2("zq.r2", world);
  WriteR2("scene_a.r2", {Data("GSCENE_A_01", 16), Data("GSCENE_A_02", 16)});
  WriteR2("scene_b.r2", {Data("GSCENE_B_01", 16)});
  for (const char* n : {"scene_c.r2", "scene_d.r2", "scene_e.r2"})
    WriteR2(n, {Data("GSCENE_X_01", 8)});
  auto findsEveryEntry = [&world](const char* when)
  {
    for (size_t i = 0; i < world.size(); i += 13)
      ASSERT_EQ(r2_FindEntryIndex(world[i].name.c_str()), static_cast<int32_t>(i))
          << world[i].name << " " << when;
    ASSERT_EQ(r2_EntryCount(), world.size()) << when;
    EXPECT_EQ(r2_GetCheckValue(), r2build::CheckValue(world)) << when;
  };

  void* const topMark = levelheap_GetEnd(1);
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  findsEveryEntry("at start-up");
  for (int round = 0; round < 3; ++round)
  {
    // A front-end scene: a mark, the scene's file, then back on the world file by close and
    // reopen, as the selection screens do.
    void* const mark = levelheap_GetEnd(1);
    ASSERT_NE(levelheap_Alloc(64 * 1024, 1), nullptr);
    r2_Close();
    ASSERT_EQ(r2_Open("scene_a.r2"), 1);
    EXPECT_EQ(r2_EntryCount(), 2u);
    r2_Close();
    void* const beforeReopen = levelheap_GetEnd(1);
    EXPECT_EQ(r2_Open("zq.r2"), 1);
    EXPECT_EQ(levelheap_GetEnd(1), beforeReopen) << "a reopen takes no level memory";
    // Back to the mark and beyond (a track unload to marks of the start), then a race's loads
    // over all the released memory.
    levelheap_SetEnd(round == 2 ? topMark : mark, 1);
    const uint32_t free = levelheap_BytesFree();
    auto* fill = static_cast<uint8_t*>(levelheap_Alloc(free, 1));
    ASSERT_NE(fill, nullptr);
    std::memset(fill, 0xA5, free);
    findsEveryEntry(round == 2 ? "after the release to the first mark" : "after a scene");
    levelheap_SetEnd(mark, 1);
  }
  // A second open file between: the world file's record stays open and takes its kept index
  // back without reading.
  const R2IndexRecord* const kept = r2_GetIndex();
  ASSERT_EQ(r2_Open("scene_b.r2"), 1);
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  EXPECT_EQ(r2_GetIndex(), kept);
  findsEveryEntry("back from a second open file");
  r2_Close();
  r2_Close();

  // More names than are kept: the least recently opened index is given up and read again.
  for (const char* n : {"scene_a.r2", "scene_b.r2", "scene_c.r2", "scene_d.r2", "scene_e.r2"})
  {
    ASSERT_EQ(r2_Open(n), 1) << n;
    r2_Close();
  }
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  findsEveryEntry("read again after it was given up");
  r2_Close();

  // A file of the same name that changed size is read again, not taken for the kept one.
  WriteR2("scene_a.r2", {Data("GSCENE_A_01", 16), Data("GSCENE_A_02", 16), Data("GSCENE_A_03", 8)});
  ASSERT_EQ(r2_Open("scene_a.r2"), 1);
  EXPECT_EQ(r2_EntryCount(), 3u);
  EXPECT_EQ(r2_FindEntryIndex("GSCENE_A_03"), 2);
  r2_Close();
}

TEST(BoatR2, IndexPackingRoundTrips)
{
  const struct
  {
    const char* name;
    uint32_t offset, size, refs;
  } cases[] = {{"GBOAT_HULL1", 0x1FFFFFFC, 0x7FFFFC, 16383},
               {"_ !\"#$%&'()", 4, 4, 0},
               {"^_]\\[ZYXWVU", 0x12345678 & ~3u, 0x654320, 0x2AAA}};
  for (const auto& c : cases)
  {
    R2IndexRecord r;
    r2_PackIndexEntry(&r, c.name, c.offset, c.size, c.refs);
    R2EntryInfo info;
    r2_GetEntryInfo(&r, &info);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_EQ(info.offset, c.offset);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.refCount, c.refs);
  }
}

TEST(BoatFileLayer, RecordsNamesAndPaths)
{
  Reset();
  for (const char* n : {"a.bin", "b.bin", "c.bin", "d.bin"})
    WriteBytes(n, Bytes(100, 1));
  WriteBytes("name_of_sixteen_", Bytes(4, 1));
  FileRecord* a = file_Open("a.bin");
  FileRecord* b = file_Open("b.bin");
  FileRecord* c = file_Open("c.bin");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(file_Open("b.bin"), b) << "an open file is not opened twice";
  EXPECT_EQ(file_Open("d.bin"), nullptr) << "a fourth file is refused";
  EXPECT_NE(a->handle, -1);
  EXPECT_EQ(file_Open("name_of_sixteen_"), nullptr) << "names over 15 characters are refused";
  EXPECT_EQ(a->size, 100u);
  uint8_t buf[200];
  EXPECT_EQ(file_Seek(a, 90, 0), 1);
  EXPECT_EQ(file_Read(buf, 1, 50, a), 10) << "cut at the end of the file";
  EXPECT_EQ(a->position, 100u);
  EXPECT_EQ(file_Seek(a, -20, 1), 1);
  EXPECT_EQ(a->position, 80u);
  EXPECT_EQ(file_Close(b), 1);
  FileRecord* d = file_Open("d.bin");
  EXPECT_EQ(d, b) << "the freed record is taken";
  EXPECT_EQ(file_SetAccessLog(1), 0);
  EXPECT_EQ(file_SetAccessLog(0), 1);
}
} // namespace
