// save_test.cpp -- the truck racer's save image and its block, the typed record files, the
// operator's settings, the audits, the high scores and the coins, in process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "truck/game/audits.h"
#include "truck/game/coins.h"
#include "truck/game/gamesetup.h"
#include "truck/game/highscore.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/saveimage.h"

namespace
{
class Save : public ::testing::Test
{
protected:
  // The type database, the image and the hand-off block are globals, so each test starts by
  // emptying them. nvram2_ModuleInit follows the reset, as it does wherever a test resets the
  // database midway, and messages are switched on because many tests compare the printed text.
  void SetUp() override
  {
    nvram2_Reset();
    saveimage_Reset();
    std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
    nvram2_ModuleInit();
    nvram2_EnableMessages();
  }
  void TearDown() override
  {
    nvram2_Reset();
    saveimage_Reset();
  }

  // Returns what the body prints to stdout. Google Test allows one stdout capture at a time, so
  // calls must not nest, and a failed expectation inside the body prints into the returned text
  // while still failing the test.
  static std::string Run(const std::function<void()>& body)
  {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
  }

  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  static int Count(const std::string& text, const std::string& line)
  {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
      ++n;
    return n;
  }

  static std::string FullName(const char* name) { return std::string("/BASLUS-37580/") + name; }

  // A file of the image with these bytes, created afresh.
  // Files by their plain names, opened under the full name as the game opens them.
  static void PutFile(const char* name, const std::vector<uint8_t>& bytes)
  {
    // A fatal assertion needs a function returning void, and it leaves only this helper; the
    // calling test runs on.
    const int f = savefile_Open(FullName(name).c_str(), SAVEIMAGE_CREATE | SAVEIMAGE_WRITE);
    ASSERT_GE(f, 0);
    // Without a write the entry stays at size 0, while even one byte gives it a 64-byte size. The
    // empty file of the pack test depends on this.
    if (!bytes.empty())
      savefile_Write(f, bytes.data(), static_cast<int>(bytes.size()));
    savefile_Close(f);
  }

  // Gives the file at its entry size, slack included: three bytes put come back as 64. A missing
  // file and an empty one both come back as an empty vector, so tests that care check the size as
  // well.
  static std::vector<uint8_t> GetFile(const char* name)
  {
    const int f = saveimage_Open(FullName(name).c_str(), SAVEIMAGE_READ);
    if (f < 0)
      return {};
    std::vector<uint8_t> out(saveimage_Entry(f)->size);
    out.resize(static_cast<size_t>(saveimage_Read(out.data(), static_cast<int>(out.size()), f)));
    saveimage_Close(f);
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// The image's files
// ---------------------------------------------------------------------------------------------
TEST_F(Save, AFullNameDropsTheTitleAndACreateAgainRewindsTheSameEntry)
{
  const int first =
      saveimage_Open(FullName("audt1.nvr").c_str(), SAVEIMAGE_CREATE | SAVEIMAGE_WRITE);
  ASSERT_EQ(first, 0);
  // The "/BASLUS-37580" part is cut off and the slash before the file name stays.
  EXPECT_STREQ(saveimage_Entry(first)->name, "/audt1.nvr");
  EXPECT_EQ(saveimage_Count(), 1);
  const char bytes[5] = "abcd";
  saveimage_Write(bytes, 4, first);
  // Kept to show that the second create reuses the same allocation and only moves the position
  // back to 0.
  const uint8_t* buffer = saveimage_Entry(first)->data.get();
  const int again =
      saveimage_Open(FullName("audt1.nvr").c_str(), SAVEIMAGE_CREATE | SAVEIMAGE_WRITE);
  EXPECT_EQ(again, first);
  EXPECT_EQ(saveimage_Entry(again)->position, 0u);
  EXPECT_EQ(saveimage_Entry(again)->data.get(), buffer);
  EXPECT_EQ(saveimage_Count(), 1);
  // A read-only open finds it; another name is not there.
  EXPECT_EQ(saveimage_Open(FullName("audt1.nvr").c_str(), SAVEIMAGE_READ), first);
  EXPECT_EQ(saveimage_Open(FullName("audt2.nvr").c_str(), SAVEIMAGE_READ), -1);
}

TEST_F(Save, AppendsGrowByTheLargerOfSixtyFourAndTheLength)
{
  const int f = saveimage_Open("x.nvr", SAVEIMAGE_CREATE | SAVEIMAGE_WRITE);
  const std::vector<uint8_t> bytes(60, 7);
  struct Step
  {
    int length;
    uint32_t size, position;
  };
  // A write that does not fit sets the size to the position plus the larger of 64 and its length.
  // 10 bytes at 0 give 64; 60 bytes at 10 would end at 70, so the size becomes 10 + 64 = 74; 4
  // bytes at 70 end exactly at 74 and nothing grows.
  for (const Step& step : {Step{10, 64, 10}, Step{60, 74, 70}, Step{4, 74, 74}})
  {
    EXPECT_EQ(saveimage_Write(bytes.data(), step.length, f), step.length);
    EXPECT_EQ(saveimage_Entry(f)->size, step.size) << step.length;
    EXPECT_EQ(saveimage_Entry(f)->position, step.position) << step.length;
  }
  // A read stops at the size and answers what it copied.
  saveimage_Close(f);
  std::vector<uint8_t> out(100);
  // The position stood at 74 after the writes, so a full read of 74 bytes also shows that the
  // close rewound it. The next read starts at the end and answers 0.
  EXPECT_EQ(saveimage_Read(out.data(), 100, f), 74);
  EXPECT_EQ(saveimage_Read(out.data(), 100, f), 0);
}

TEST_F(Save, ReadOnlyOpensWaitForLoadedOrStartedData)
{
  // Built but not valid is the state with no save data behind it: a read-only open is refused
  // until a create makes the image valid.
  SaveImage_bBuilt = 1;
  SaveImage_bValid = 0;
  EXPECT_EQ(savefile_Open(FullName("a.nvr").c_str(), SAVEIMAGE_READ), -1);
  PutFile("a.nvr", {1, 2, 3});
  EXPECT_EQ(SaveImage_bValid, 1);
  const std::vector<uint8_t> file = GetFile("a.nvr");
  // The three bytes sit in a first allocation of 64, and the read returns the slack with them.
  ASSERT_EQ(file.size(), 64u);
  EXPECT_EQ(file[2], 3);
}

// ---------------------------------------------------------------------------------------------
// The block
// ---------------------------------------------------------------------------------------------
TEST_F(Save, APackedImageComesBackFromTheBlockAsItWas)
{
  // Marks the image in memory as the current one. The pack sets this back to 0, and the next open
  // then rebuilds the image from the block.
  SaveImage_bBuilt = 1;
  // The three files cover a size rounded up to 64, a size of 0 and a size above 64 that is kept
  // exactly.
  PutFile("one.nvr", {1, 2, 3, 4, 5});
  PutFile("two.nvr", {});
  PutFile("three.nvr", std::vector<uint8_t>(300, 9));
  const std::string packed = Run([] { EXPECT_EQ(saveimage_Pack(), 1); });
  EXPECT_NE(packed.find("Set the MCSaveData!\n"), std::string::npos);
  EXPECT_EQ(SaveImage_bBuilt, 0);
  // The pack empties the image in memory, so from here the block holds the only copy and the reads
  // below can't be served by old entries.
  EXPECT_EQ(saveimage_Count(), 0);
  // 4 + 3 x 48 + the data (each file's size, slack included).
  uint32_t count;
  // The payload starts with the file count. With sizes 64, 0 and 300 the packed part comes to 4 +
  // 144 + 364 = 512 bytes.
  std::memcpy(&count, g_handoffBlock.payload, 4);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(g_handoffBlock.checksum, handoffChecksum(static_cast<int>(g_handoffBlock.size)));

  const std::string verified =
      Run([] { EXPECT_GE(saveimage_Open(FullName("one.nvr").c_str(), SAVEIMAGE_READ), 0); });
  // The open itself verifies the block and builds the image, which is why a plain open prints this
  // line.
  EXPECT_EQ(Count(verified, "Set the MCSaveData!\n"), 1);
  EXPECT_EQ(GetFile("one.nvr").size(), 64u);
  EXPECT_EQ(GetFile("one.nvr")[4], 5);
  EXPECT_EQ(GetFile("two.nvr").size(), 0u);
  EXPECT_EQ(GetFile("three.nvr"), std::vector<uint8_t>(300, 9));
}

TEST_F(Save, ATamperedBlockSaysSoOnceAndIsAnEmptyImageThatStillTakesNewFiles)
{
  SaveImage_bBuilt = 1;
  PutFile("one.nvr", {1, 2, 3});
  saveimage_Pack();
  // The data starts at 4 + 48 = 52, so byte 60 is byte 8 of the file, in the slack behind its
  // three bytes. The checksum covers slack as well, so this flip is enough to refuse the block.
  g_handoffBlock.payload[60] ^= 0x40;
  const std::string text = Run(
      []
      {
        // The first open checks the block and leaves an empty image marked as built; the second
        // looks in that image and does not check again, hence one message for two failures.
        EXPECT_EQ(saveimage_Open(FullName("one.nvr").c_str(), SAVEIMAGE_READ), -1);
        EXPECT_EQ(saveimage_Open(FullName("one.nvr").c_str(), SAVEIMAGE_READ), -1);
      });
  EXPECT_EQ(Count(text, "CheckSum checking ERROR!\n"), 1);
  PutFile("new.nvr", {4});
  EXPECT_EQ(GetFile("new.nvr").size(), 64u);
}

// Blocks whose checksum holds but whose table does not: an empty image, said so, no reads past.
TEST_F(Save, ABlockThatDoesNotHoldTogetherIsAnEmptyImage)
{
  struct Case
  {
    const char* what;
    uint32_t count;
    uint32_t fileSize;
    bool terminated;
    uint32_t packed; // 0: the true size
  };
  // Each case breaks one number and leaves the rest plausible. In the last one the table promises
  // 4 data bytes, but a packed size of 4 + 48 + 2 leaves room for 2.
  const Case cases[] = {
      {"a count past the packed bytes", 1000, 4, true, 0},
      {"a file size past the packed bytes", 1, 0x7FFFFFF0, true, 0},
      {"a name without its end", 1, 4, false, 0},
      {"a packed size past the card file", 1, 4, true, SAVEIMAGE_PACKED_MAX + 4},
      {"a packed size past the block", 1, 4, true, 0xFFFFFFF0},
      {"fewer bytes than the table says", 1, 4, true, 4 + 48 + 2},
  };
  for (const Case& c : cases)
  {
    // The open of the case before left a built, empty image; without the reset this case's block
    // would not be looked at.
    saveimage_Reset();
    std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
    std::memcpy(g_handoffBlock.payload, &c.count, 4);
    SaveImageEntry entry{};
    // For the unterminated case the whole field is filled with 'x' and seven characters are laid
    // over it, so the name has no zero byte anywhere in its field.
    std::memset(entry.name, c.terminated ? 0 : 'x', sizeof entry.name);
    std::memcpy(entry.name, "one.nvr", 7);
    entry.size = c.fileSize;
    entry.inUse = 1;
    std::memcpy(g_handoffBlock.payload + 4, &entry, sizeof entry);
    // The true size is the count, one 48-byte entry and 4 data bytes: 56.
    const uint32_t packed = c.packed ? c.packed : 4 + 48 + 4;
    g_handoffBlock.size = packed;
    // The length is limited to the payload so that the test does not read past the block itself
    // when the case claims a size near 4 GB.
    g_handoffBlock.checksum =
        handoffChecksum(static_cast<int>(std::min<uint32_t>(packed, HANDOFF_PAYLOAD_MAX)));
    const std::string text = Run([] { EXPECT_EQ(saveimage_Open("one.nvr", SAVEIMAGE_READ), -1); });
    EXPECT_EQ(saveimage_Count(), 0) << c.what;
    // Either message will do: with an oversized packed size the refusal may come from the checksum
    // or from the table checks.
    EXPECT_TRUE(text.find("does not hold together") != std::string::npos ||
                text.find("CheckSum checking ERROR!") != std::string::npos)
        << c.what << ": " << text;
  }
}

TEST_F(Save, APackThatWouldNotFitTheCardFileLeavesTheBlockAsItWas)
{
  SaveImage_bBuilt = 1;
  PutFile("small.nvr", {1});
  // A good pack comes first, so there is a block with real content that the failed pack could
  // spoil.
  saveimage_Pack();
  const HandoffBlock before = g_handoffBlock;
  // The pack cleared this flag. Setting it again keeps the next create working on the emptied
  // image in memory rather than on the block just packed.
  SaveImage_bBuilt = 1;
  // The data alone is as large as the limit, so the count and one entry push the packed size 4 +
  // 48 = 52 bytes past it.
  PutFile("big.nvr", std::vector<uint8_t>(SAVEIMAGE_PACKED_MAX, 3));
  const std::string text = Run([] { EXPECT_EQ(saveimage_Pack(), 0); });
  EXPECT_NE(text.find("does not fit"), std::string::npos);
  // The whole block is compared, size and checksum included, so a pack must measure before it
  // writes anything.
  EXPECT_EQ(std::memcmp(&before, &g_handoffBlock, sizeof before), 0);
}

TEST_F(Save, AnEmptiedSavePartIsAGoodEmptyImage)
{
  // Cleared (checksum word 0) or sealed empty (the checksum of nothing).
  for (uint32_t checksum : {0u, handoffChecksum(0)})
  {
    // The checksum is set after the clear, since both forms of an empty part have to be met with
    // the same cleared bytes.
    handoffClearSave();
    g_handoffBlock.checksum = checksum;
    const std::string text = Run([] { EXPECT_EQ(saveimage_Verify(), 1); });
    EXPECT_EQ(text, "Set the MCSaveData!\n");
    EXPECT_EQ(saveimage_Count(), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Typed record files
// ---------------------------------------------------------------------------------------------
TEST(NvramCrc, IsTheReflectedCrc32)
{
  // Published check values of CRC-32; the one for "123456789" is its standard test value. Empty
  // input gives 0 because the initial and final inversions cancel out.
  EXPECT_EQ(nvram2_Crc32("abc", 3), 0x352441C2u);
  EXPECT_EQ(nvram2_Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(nvram2_Crc32("", 0), 0u);
}

// One field for each life a field can have: present throughout, added later, and dropped. The
// single byte at the end shows that the file packs fields without the structure's padding.
struct Rec
{
  int32_t a;
  int32_t added; // first version 2
  float f;
  int32_t dropped; // versions 1 only
  uint8_t b;
  uint8_t pad[3];
};

// Registers the layout at the given version; the order of the calls is the order of the fields in
// the file. The short helpers take just a first version, so the dropped field goes through
// nvram2_AddField, which also takes a last one.
void AddRec(int version)
{
  // The addresses registered here only mark places within the record: the test writes from and
  // reads into other Rec objects.
  static Rec r;
  nvram2_AddType("Recd", version, sizeof r, &r);
  nvram2_AddIntField(&r.a, 1);
  nvram2_AddIntField(&r.added, 2);
  nvram2_AddFloatField(&r.f, 1);
  nvram2_AddField(&r.dropped, NVRAM2_INT, 1, nullptr, 1, 1);
  nvram2_AddByteField(&r.b, 1);
}

TEST_F(Save, AFileOfOneVersionReadsIntoTheOtherByTheFilesVersion)
{
  SaveImage_bValid = 1;
  SaveImage_bBuilt = 1;
  AddRec(1);
  const Rec v1{11, 22, 3.5f, 44, 55, {}};
  ASSERT_EQ(nvram2_WriteFile("r.nvr", "Recd", &v1), 1);
  // Version 1 writes a, f, dropped, b: 13 bytes after the array's header.
  uint32_t dataSize;
  std::memcpy(&dataSize, GetFile("r.nvr").data() + 4, 4);
  // Two ints, a float and a byte are 4 + 4 + 4 + 1 = 13, behind 16 bytes of array header.
  EXPECT_EQ(dataSize, 16u + 13);

  // Resets the type database alone; the file stays in the image and is read next by a type of
  // another version.
  nvram2_Reset();
  nvram2_ModuleInit();
  AddRec(2);
  // Each field starts with a value the file does not hold, so a field left alone can be told from
  // one that was read.
  Rec read{-1, -2, -3.0f, -4, 0xEE, {}};
  ASSERT_EQ(nvram2_ReadFile("r.nvr", "Recd", &read), 1);
  EXPECT_EQ(read.a, 11);
  EXPECT_EQ(read.added, -2); // not in a version 1 file: keeps its default
  EXPECT_EQ(read.f, 3.5f);
  EXPECT_EQ(read.dropped, 44); // the file's version has it
  EXPECT_EQ(read.b, 55);

  // Written at version 2: added in, dropped out; read back by a version 1 type the other way.
  const Rec v2{1, 2, 3.0f, 4, 5, {}};
  ASSERT_EQ(nvram2_WriteFile("r.nvr", "Recd", &v2), 1);
  nvram2_Reset();
  nvram2_ModuleInit();
  AddRec(1);
  Rec back{0, 0, 0, -9, 0, {}};
  // The file's version decides which fields are taken, not the registered type's. A version 2 file
  // therefore fills added although the type is version 1, and dropped keeps its -9.
  ASSERT_EQ(nvram2_ReadFile("r.nvr", "Recd", &back), 1);
  EXPECT_EQ(back.a, 1);
  EXPECT_EQ(back.added, 2);
  EXPECT_EQ(back.dropped, -9);
  EXPECT_EQ(back.b, 5);
}

TEST_F(Save, AnEmptyDataSizeIsAHeaderOnlyFile)
{
  SaveImage_bValid = 1;
  SaveImage_bBuilt = 1;
  // Closing with no record written still has to produce a complete header.
  ASSERT_EQ(nvram2_OpenForWriting("e.nvr"), 1);
  ASSERT_EQ(nvram2_CloseFile(), 1);
  const int f = saveimage_Open(FullName("e.nvr").c_str(), SAVEIMAGE_READ);
  ASSERT_GE(f, 0);
  EXPECT_EQ(saveimage_Entry(f)->position, 0u);
  std::vector<uint8_t> bytes(64);
  // Written as 4 + 12 bytes into a 64-byte buffer: the size ends at 16.
  saveimage_Close(f);
  const std::vector<uint8_t> file = GetFile("e.nvr");
  ASSERT_GE(file.size(), 16u);
  EXPECT_EQ(std::memcmp(file.data(), "NVRM", 4), 0);
  // Behind the magic come the data size, the CRC and the file version: no data, the CRC of
  // nothing, and version 2.
  const uint32_t header[3] = {0, 0, 2};
  EXPECT_EQ(std::memcmp(file.data() + 4, header, 12), 0);
  // A data size of 0 must not count as a failed read, so the header-only file opens again.
  ASSERT_EQ(nvram2_OpenForReading("e.nvr"), 1);
  EXPECT_EQ(nvram2_CloseFile(), 1);
}

TEST_F(Save, ATypeRegisteredTwiceIsRefusedAndItsFieldsGoNowhere)
{
  static int32_t x[2];
  EXPECT_EQ(nvram2_AddType("HiSc", 1, 4, &x[0]), 1);
  EXPECT_EQ(nvram2_AddIntField(&x[0], 1), 1);
  const std::string text = Run(
      []
      {
        // The refused type is given x[1], and the field call after it must fail as well. Were that
        // field attached to the type registered first, the count checked below would be 2.
        EXPECT_EQ(nvram2_AddType("HiSc", 1, 4, &x[1]), 0);
        EXPECT_EQ(nvram2_AddIntField(&x[1], 1), 0);
      });
  EXPECT_EQ(text, "nvram2_AddType: Type name 'HiSc' already exists in database.\n");
  EXPECT_EQ(nvram2_FindType(nvram2_TagFromName("HiSc"))->fields.count, 1);
}

// Damaged files of one int record: each refused with its message, the structure untouched.
TEST_F(Save, DamagedFilesAreRefusedWhole)
{
  SaveImage_bValid = 1;
  SaveImage_bBuilt = 1;
  // Static so that its address stays good for the type database and the lambdas can use it without
  // capturing it.
  static int32_t value;
  nvram2_AddType("Vall", 1, 4, &value);
  nvram2_AddIntField(&value, 1);
  value = 1234;
  ASSERT_EQ(nvram2_WriteFile("v.nvr", "Vall", &value), 1);
  // The file is 16 bytes of header, 16 of array header and the 4-byte int, 36 in all; what follows
  // is slack.
  const std::vector<uint8_t> good = GetFile("v.nvr");
  ASSERT_GE(good.size(), 36u);
  struct Case
  {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // An empty message is found in any text, so such a case checks just the refusal and the
    // untouched value.
    const char* message;
  };
  const auto word = [](std::vector<uint8_t>& f, size_t at, uint32_t v)
  { std::memcpy(&f[at], &v, 4); };
  // The offsets used are 0 magic, 4 data size, 8 CRC, 12 version, 16 type tag, 24 item count and
  // 32 the int. The file cut to 10 bytes ends before its version word, which is why the version
  // check is the one that refuses it.
  const Case cases[] = {
      {"a data byte", [](std::vector<uint8_t>& f) { f[32] ^= 1; }, "CRCs do not match"},
      {"the magic", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, "Header name invalid"},
      {"the version", [&](std::vector<uint8_t>& f) { word(f, 12, 3); }, "Different file version"},
      {"a size past the file", [&](std::vector<uint8_t>& f) { word(f, 4, 0x7FFFFFFF); },
       "data read failed"},
      {"cut short", [](std::vector<uint8_t>& f) { f.resize(10); }, "Different file version"},
      {"another tag",
       [&](std::vector<uint8_t>& f)
       {
         // The CRC is made to match again over the 20 data bytes; otherwise the CRC check would
         // refuse the file before the tag is compared.
         word(f, 16, nvram2_TagFromName("Othr"));
         const uint32_t crc = nvram2_Crc32(&f[16], 20);
         word(f, 8, crc);
       },
       "Expecting type Vall"},
      {"a count past the data",
       [&](std::vector<uint8_t>& f)
       {
         // Also resealed, so the impossible count gets past the CRC and has to be refused by the
         // array reader itself.
         word(f, 24, 0xFFFFFFFF);
         const uint32_t crc = nvram2_Crc32(&f[16], 20);
         word(f, 8, crc);
       },
       ""},
  };
  for (const Case& c : cases)
  {
    // Starts from the good file each time and drops the slack, so damage does not add up from case
    // to case.
    std::vector<uint8_t> bad(good.begin(), good.begin() + 36);
    c.damage(bad);
    PutFile("v.nvr", bad);
    // A value the file does not hold: if the refused read had stored anything, it would show.
    value = -1;
    const std::string text = Run([] { EXPECT_EQ(nvram2_ReadFile("v.nvr", "Vall", &value), 0); });
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(value, -1) << c.what;
  }
}

TEST_F(Save, NestedArraysOfOtherCountsReadWhatFitsAndStayInStep)
{
  SaveImage_bValid = 1;
  SaveImage_bBuilt = 1;
  struct Outer
  {
    int32_t items[4];
    int32_t after;
  };
  static Outer o;
  nvram2_AddType("Outr", 1, sizeof o, &o);
  // The array goes into the file with a header of its own that carries its item count, 4. The
  // reader can therefore compare that count with its own room.
  nvram2_AddTypeArrayField(o.items, 1, "_int", 4);
  nvram2_AddIntField(&o.after, 1);
  o = {{1, 2, 3, 4}, 99};
  ASSERT_EQ(nvram2_WriteFile("o.nvr", "Outr", &o), 1);

  // Read with room for 2 and for 6.
  for (int room : {2, 6})
  {
    // The same type name has to be registered with another item count, which the database refuses
    // unless it is emptied first. The reset is followed by enabling messages again because the
    // text is checked below.
    nvram2_Reset();
    nvram2_ModuleInit();
    nvram2_EnableMessages();
    // Six items in memory for both runs, so with room for 2 the four places behind them show
    // whether the reader wrote past its room.
    struct Wide
    {
      int32_t items[6];
      int32_t after;
    };
    static Wide w;
    nvram2_AddType("Outr", 1, sizeof w, &w);
    nvram2_AddTypeArrayField(w.items, 1, "_int", room);
    nvram2_AddIntField(&w.after, 1);
    w = {{-1, -1, -1, -1, -1, -1}, -1};
    const std::string text = Run([&] { EXPECT_EQ(nvram2_ReadFile("o.nvr", "Outr", &w), 1); });
    // The message is expected just when the file holds more items than there is room for: 4
    // against 2 prints it, 4 against 6 does not.
    EXPECT_EQ(text.find("Array item counts differ") != std::string::npos, room < 4) << room;
    EXPECT_EQ(w.items[0], 1);
    EXPECT_EQ(w.items[1], 2);
    EXPECT_EQ(w.items[2], room < 4 ? -1 : 3);
    EXPECT_EQ(w.items[4], -1);
    // Reading 99 here shows that the surplus items were stepped over in the file. Had the reader
    // stopped after two, this field would have received the item 3.
    EXPECT_EQ(w.after, 99) << room;
  }
}

// ---------------------------------------------------------------------------------------------
// Operator settings
// ---------------------------------------------------------------------------------------------
TEST_F(Save, OperatorSettingsFallBackAndAWrongStampIsReplacedAndWritten)
{
  SaveImage_bValid = 1;
  SaveImage_bBuilt = 1;
  operator_RegisterTypes();
  // No files: the defaults, written to both.
  std::string text = Run([] { operator_Load(); });
  EXPECT_NE(text.find("** operator.c: Something went wrong.  Trying second file...\n"),
            std::string::npos);
  EXPECT_NE(text.find("** operator.c: Something is very wrong.  Using default values...\n"),
            std::string::npos);
  EXPECT_EQ(Operator_stSettings.nSetting68, 60);
  EXPECT_EQ(Operator_stSettings.stPricing.nScheme, 2);
  EXPECT_EQ(Operator_stSettings.aTracks[18].aWords[0], 20);
  // More than the 16-byte header, so a real record was written and the comparison of the two files
  // is not one of two missing files.
  EXPECT_GT(GetFile("Oper1.nvr").size(), 16u);
  EXPECT_EQ(GetFile("Oper1.nvr"), GetFile("Oper2.nvr"));
  EXPECT_EQ(operator_GetVolume(), 50);

  // Stamp 2 in the first file: replaced by the defaults and written again.
  Operator_stSettings.nStamp = 2;
  // The file is well formed and its CRC holds, so only the stamp can cause the refusal; the 7
  // marks the settings that have to disappear.
  Operator_stSettings.nGameVolume = 7;
  ASSERT_EQ(nvram2_WriteFile("Oper1.nvr", "Oper", &Operator_stSettings), 1);
  operator_Load();
  EXPECT_EQ(Operator_stSettings.nStamp, 3);
  EXPECT_EQ(Operator_stSettings.nGameVolume, 60);
  // Cleared in memory first, so the 60 read next can come from nowhere but the file that
  // operator_Load rewrote.
  Operator_stSettings.nGameVolume = 0;
  ASSERT_EQ(nvram2_ReadFile("Oper1.nvr", "Oper", &Operator_stSettings), 1);
  EXPECT_EQ(Operator_stSettings.nGameVolume, 60);

  // Language 7 is read as it is and becomes 0; a good first file is taken alone.
  Operator_stSettings.nLanguage = 7;
  // The second file still holds 60, so reading 80 tells which file was used.
  Operator_stSettings.nSetting68 = 80;
  ASSERT_EQ(nvram2_WriteFile("Oper1.nvr", "Oper", &Operator_stSettings), 1);
  text = Run([] { operator_Load(); });
  // No output means neither fallback ran; the language is put right without a message.
  EXPECT_EQ(text, "");
  EXPECT_EQ(Operator_stSettings.nLanguage, 0);
  EXPECT_EQ(Operator_stSettings.nSetting68, 80);
  EXPECT_EQ(operator_FeedbackSetting(), 80);
  // Both calls answer 0, so the field read afterwards is what shows that 4 was taken.
  EXPECT_EQ(operator_SetLanguage(5), 0);
  EXPECT_EQ(operator_SetLanguage(4), 0);
  EXPECT_EQ(Operator_stSettings.nLanguage, 4);
}

TEST_F(Save, OperatorRecordIsItsSizeInTheFile)
{
  SaveImage_bValid = 1;
  SaveImage_bBuilt = 1;
  operator_RegisterTypes();
  operator_SetDefaults();
  ASSERT_EQ(nvram2_WriteFile("Oper1.nvr", "Oper", &Operator_stSettings), 1);
  const std::vector<uint8_t> file = GetFile("Oper1.nvr");
  uint32_t dataSize;
  std::memcpy(&dataSize, file.data() + 4, 4);
  // The array header, 3 ints, the pricing array (header, a char, 22 ints), 13 ints and 5
  // chars in their places, the tracks' array (header, 19 x 3 ints), 8 spare ints.
  EXPECT_EQ(dataSize, 16u + 12 + 105 + 4 + 36 + 12 + 1 + 4 + 1 + 4 + 1 + 12 + 1 + 1 + 244 + 32);
}
// ---------------------------------------------------------------------------------------------
// Audits
// ---------------------------------------------------------------------------------------------
class Audits : public Save
{
protected:
  // The base set-up empties the type database, so the audit types can only be registered after it.
  // The transient state and the record are globals and would otherwise carry a race over from the
  // test before.
  void SetUp() override
  {
    Save::SetUp();
    SaveImage_bValid = 1;
    SaveImage_bBuilt = 1;
    audits_RegisterTypes();
    audits_ClearTransient();
    std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
  }

  // A solo race on track 2 with the local player in truck 3 among two drones.
  static GameSetup Race()
  {
    GameSetup g{};
    g.track = 2;
    g.racerCount = 3;
    // Both flags are needed: an entry that is human but not local is not taken as the player, and
    // its truck counters stay still.
    g.racers[0].tagFlags = RACERTAG_HUMAN | RACERTAG_LOCAL;
    g.racers[0].truck = 3;
    g.racers[1].truck = 4;
    g.racers[2].truck = 5;
    return g;
  }
};

TEST_F(Audits, SystemCountersAreWrittenInTheirFileOrder)
{
  audits_Read(); // no files yet: the defaults, and the audits count as loaded
  auto* words = reinterpret_cast<int32_t*>(&Audits_stRecord.stSystem);
  // Each word is given its own index, so a value found in the file tells which memory word it came
  // from.
  for (int i = 0; i < 22; ++i)
    words[i] = i;
  ASSERT_EQ(audits_Write(), 1);
  const std::vector<uint8_t> file = GetFile("audt1.nvr");
  // The file header, the "Audt" array's header, the "Syst" array's header, then its words.
  ASSERT_GE(file.size(), 16u + 16 + 16 + 88);
  // Word 6 is written last and the words behind it move up one place; the rest keep their order.
  const int order[22] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11,
                         12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 6};
  for (int i = 0; i < 22; ++i)
  {
    int32_t v;
    // The words begin at 48, behind three headers of 16 bytes each.
    std::memcpy(&v, file.data() + 48 + 4 * i, 4);
    EXPECT_EQ(v, order[i]) << "file word " << i;
  }
  // Read back into memory order.
  std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
  ASSERT_EQ(audits_Read(), 1);
  for (int i = 0; i < 22; ++i)
    EXPECT_EQ(words[i], i);
}

TEST_F(Audits, ADamagedFirstFileIsReadFromTheSecondAndTheNextWriteRepairsIt)
{
  audits_Read(); // no files yet: the defaults, and the audits count as loaded
  Audits_stRecord.stPlay.nRaces = 5;
  Audits_stRecord.aTrucks[11].nDistance = 77;
  ASSERT_EQ(audits_Write(), 1);
  std::vector<uint8_t> bad = GetFile("audt1.nvr");
  // One flipped bit in the data breaks the CRC, so the first file is refused whole rather than
  // read in part.
  bad[100] ^= 0x10;
  PutFile("audt1.nvr", bad);
  // Cleared so that the 5 and the 77 have to come from the second file.
  std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
  const std::string text = Run([] { EXPECT_EQ(audits_Read(), 1); });
  EXPECT_NE(text.find("** Audits.c: Something went wrong.  Trying second file...\n"),
            std::string::npos);
  EXPECT_NE(text.find("CRCs do not match"), std::string::npos);
  EXPECT_EQ(Audits_stRecord.stPlay.nRaces, 5);
  EXPECT_EQ(Audits_stRecord.aTrucks[11].nDistance, 77);
  // A write goes to both files, so writing what was recovered replaces the damaged copy.
  audits_Write();
  EXPECT_EQ(GetFile("audt1.nvr"), GetFile("audt2.nvr"));
  // Neither readable: all zero.
  PutFile("audt1.nvr", {1});
  PutFile("audt2.nvr", {2});
  // With both files refused the answer is 0 and the record is zeroed, so the races counted earlier
  // must not linger.
  EXPECT_EQ(audits_Read(), 0);
  EXPECT_EQ(Audits_stRecord.stPlay.nRaces, 0);
}

TEST_F(Audits, ARaceStartedAndFinishedMovesItsCounters)
{
  GameSetup g = Race();
  g.racers[0].tagFlags |= RACERTAG_0800;
  audits_RecordStartedGame(&g, 0, 1, 0);
  // The first argument is the finishing place, with 0 a win. The two ranks behind it differ on
  // purpose: the 0 counts as a record and as a best, while the 3 counts as a record only.
  audits_RecordRace(0, 0, 0, 3);
  const AuditPlay& p = Audits_stRecord.stPlay;
  const AuditTrack& t = Audits_stRecord.aTracks[2];
  const AuditTruck& k = Audits_stRecord.aTrucks[3];
  EXPECT_EQ(Audits_stRecord.stSystem.nGamesStarted, 1);
  EXPECT_EQ(p.nRaces, 1);
  EXPECT_EQ(p.nNewGameRaces, 1);
  EXPECT_EQ(p.nFreeRaces, 1);
  EXPECT_EQ(p.aRacesByLink[0], 1);
  EXPECT_EQ(p.nRacesFlag800, 1);
  // The two drones carry no human flag, so this race does not count here.
  EXPECT_EQ(p.nSoloAllHuman, 0);
  EXPECT_EQ(p.nSoloFinished, 1);
  EXPECT_EQ(p.nSoloWon, 1);
  EXPECT_EQ(t.nStarts, 1);
  EXPECT_EQ(t.aTruckStarts[3], 1);
  EXPECT_EQ(t.aTruckWins[3], 1);
  EXPECT_EQ(t.nLapRecords, 1);
  EXPECT_EQ(t.nRaceRecords, 1);
  EXPECT_EQ(k.nStarts, 1);
  EXPECT_EQ(k.nFlag800Starts, 1);
  EXPECT_EQ(k.nWon, 1);
  EXPECT_EQ(k.nBestLaps, 1);
  EXPECT_EQ(k.nBestRaces, 0);
  EXPECT_EQ(k.nRaceRecords, 1);
}

TEST_F(Audits, AQuitRaceCountsOnlyTheNotFinished)
{
  for (int linked : {0, 2})
    for (int argument2 : {0, 1})
    {
      std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
      GameSetup g = Race();
      g.linkedUnits = static_cast<uint8_t>(linked);
      audits_RecordStartedGame(&g, 0, 0, 0);
      // The snapshot after the start is the base: the expected record is built from it by hand and
      // compared as a whole, so a counter that moved by mistake shows up too.
      const AuditRecord started = Audits_stRecord;
      audits_RecordRace(-1, argument2, 0, 0);
      AuditRecord expected = started;
      ++expected.stPlay.nRacesNotFinished;
      // The linked counter needs both a link and a nonzero second argument; the other three
      // combinations move the general counter alone.
      if (linked && argument2)
        ++expected.stPlay.nLinkedNotFinished;
      EXPECT_EQ(std::memcmp(&expected, &Audits_stRecord, sizeof expected), 0)
          << "linked " << linked << " argument " << argument2;
    }
}

TEST_F(Audits, DistanceCarriesItsFractionToTheRacesEnd)
{
  struct Case
  {
    float units;
    int during, after;
  };
  // Whole units are added at once and the fraction waits for the end of the race, where it is
  // rounded. 1.7 counts 1 during the race and its 0.7 makes 2; a fraction of 0.4 is dropped.
  for (const Case& c : {Case{0.6f, 0, 1}, Case{1.7f, 1, 2}, Case{0.4f, 0, 0}, Case{2.0f, 2, 2}})
  {
    std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
    GameSetup g = Race();
    audits_RecordStartedGame(&g, 0, 0, 0);
    audits_AddDistance(c.units);
    EXPECT_EQ(Audits_stRecord.aTrucks[3].nDistance, c.during) << c.units;
    // A second place with both ranks at -1, so no record counters get mixed into the check.
    audits_RecordRace(1, 0, -1, -1);
    EXPECT_EQ(Audits_stRecord.aTrucks[3].nDistance, c.after) << c.units;
  }
  // No race: nothing is remembered to add to.
  audits_AddDistance(5.0f);
  // The end of the race has dropped the remembered truck, so these late calls have nothing to
  // count for.
  audits_AddPowerups(3);
  EXPECT_EQ(Audits_stRecord.aTrucks[3].nPowerups, 0);
}

// Set-ups whose numbers lie past the tables: the counters that would need them are skipped and
// nothing else is touched.
TEST_F(Audits, NumbersPastTheTablesSkipTheirCounters)
{
  struct Case
  {
    const char* what;
    std::function<void(GameSetup&)> change;
    bool track, truck, link;
  };
  // The limits are 12 trucks, 19 tracks and 4 link values, so 12, 19 and 4 are the first numbers
  // outside. The three flags say which groups still count: a bad track must not stop the truck's
  // counters, nor the other way round.
  const Case cases[] = {
      {"no human entry", [](GameSetup& g) { g.racers[0].tagFlags = RACERTAG_HUMAN; }, true, false,
       true},
      {"truck 12", [](GameSetup& g) { g.racers[0].truck = 12; }, true, false, true},
      {"truck 255", [](GameSetup& g) { g.racers[0].truck = 255; }, true, false, true},
      {"track 19", [](GameSetup& g) { g.track = 19; }, false, true, true},
      {"link 4", [](GameSetup& g) { g.linkedUnits = 4; }, true, true, false},
      {"racer count past the list", [](GameSetup& g) { g.racerCount = 200; }, true, true, true},
  };
  for (const Case& c : cases)
  {
    std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
    GameSetup g = Race();
    c.change(g);
    audits_RecordStartedGame(&g, 0, 0, 0);
    audits_RecordRace(0, 1, 0, 0);
    // Called after the race has ended, so it must add nothing. The truck total below is therefore
    // 2, one start and one win, rather than 5.
    audits_AddDistance(3.0f);
    int trackTotal = 0, truckTotal = 0, linkTotal = 0;
    for (const AuditTrack& t : Audits_stRecord.aTracks)
      trackTotal += t.nStarts;
    for (const AuditTruck& k : Audits_stRecord.aTrucks)
      truckTotal += k.nStarts + k.nWon + k.nDistance;
    for (int w : Audits_stRecord.stPlay.aRacesByLink)
      linkTotal += w;
    EXPECT_EQ(trackTotal, c.track ? 1 : 0) << c.what;
    EXPECT_EQ(truckTotal, c.truck ? 2 : 0) << c.what;
    EXPECT_EQ(linkTotal, c.link ? 1 : 0) << c.what;
    // The general race counter depends on none of the tables, so it moves in each case.
    EXPECT_EQ(Audits_stRecord.stPlay.nRaces, 1) << c.what;
  }
  // Coin slots past the five.
  audits_CountCoin(5);
  // A negative slot is ignored like one past the end; the call after it shows that the last slot,
  // 4, still counts.
  audits_CountCoin(-1);
  audits_CountCoin(4);
  EXPECT_EQ(Audits_stRecord.stSystem.aCoins[4], 1);
  EXPECT_EQ(Audits_stRecord.stSystem.nSpare20, 0);
  // Counters wrap, never limited.
  Audits_stRecord.stSystem.nCreditsUsed = INT32_MAX;
  // One more than INT32_MAX comes out as INT32_MIN, so whoever reads these counters has to expect
  // negative values.
  audits_CountCredit();
  EXPECT_EQ(Audits_stRecord.stSystem.nCreditsUsed, INT32_MIN);
}

// ---------------------------------------------------------------------------------------------
// High scores
// ---------------------------------------------------------------------------------------------
class HighScore : public Save
{
protected:
  // Types are registered after the base reset, and the defaults give each test the same full
  // tables to rank against.
  void SetUp() override
  {
    Save::SetUp();
    SaveImage_bValid = 1;
    SaveImage_bBuilt = 1;
    highscore_RegisterTypes();
    highscore_SetDefaults();
  }

  // Copies exactly three initials without a terminator, so callers must pass at least three
  // characters. The value is a time in hundredths, or the points in the tables that rank higher
  // first.
  static HighScoreEntry Entry(int value, const char* initials, int truck = 1)
  {
    HighScoreEntry e{};
    e.nTimeHundredths = value;
    e.nTruckId = static_cast<uint8_t>(truck);
    std::memcpy(e.aInitials, initials, 3);
    return e;
  }
};

TEST_F(HighScore, TheDefaultsHoldTheirTellingRows)
{
  struct Row
  {
    HighScoreTable* table;
    int best, tenth;
  };
  // Up to track 17 the tables hold times, where lower is better: 12859 is 2:08.59. Tracks 18 to 20
  // hold scores, so there the best is larger than the tenth.
  const Row rows[] = {
      {highscore_GetTrackTable(0), 12859, 13504}, {highscore_GetLapTable(0), 4272, 4710},
      {highscore_GetTrackTable(8), 10202, 12004}, {highscore_GetLapTable(8), 2517, 2760},
      {highscore_GetTrackTable(9), 12859, 13504}, {highscore_GetLapTable(17), 2517, 2760},
      {highscore_GetTrackTable(18), 10000, 5500}, {highscore_GetTrackTable(19), 10000, 5500},
      {highscore_GetTrackTable(20), 12000, 5000},
  };
  for (const Row& r : rows)
  {
    ASSERT_NE(r.table, nullptr);
    EXPECT_EQ(r.table->aHotTimes[0].nTimeHundredths, r.best);
    EXPECT_EQ(r.table->aHotTimes[9].nTimeHundredths, r.tenth);
    for (const HighScoreEntry& e : r.table->aHotTimes)
    {
      EXPECT_GE(e.nTruckId, 1);
      EXPECT_LE(e.nTruckId, 5);
    }
  }
  // There are 21 track tables and 18 lap tables, so 21 and 18 are the first indexes outside.
  // Lookups answer null and the rank and insert calls answer -1.
  EXPECT_EQ(highscore_GetTrackTable(21), nullptr);
  EXPECT_EQ(highscore_GetLapTable(18), nullptr);
  EXPECT_EQ(highscore_RankRaceTime(1, 21, nullptr), -1);
  EXPECT_EQ(highscore_RankLapTime(1, 18, nullptr), -1);
  EXPECT_EQ(highscore_InsertLap(nullptr, -1), -1);
}

TEST_F(HighScore, ATieAtTheTenthRanksOutButInsertsWithLowerInitials)
{
  // Ranking looks at the value alone and needs a strictly better one, so a tie with the tenth
  // gives -1 and one hundredth less gives 9. Inserting also compares initials and truck, which is
  // how a tied entry can still get in.
  EXPECT_EQ(highscore_RankRaceTime(13504, 0, nullptr), -1);
  EXPECT_EQ(highscore_RankRaceTime(13503, 0, nullptr), 9);
  const HighScoreEntry tenth = highscore_GetTrackTable(0)->aHotTimes[9];
  const HighScoreEntry lower = Entry(13504, "AAA");
  EXPECT_EQ(highscore_InsertRace(&lower, 0), 9);
  EXPECT_TRUE(highscore_SameEntry(&highscore_GetTrackTable(0)->aHotTimes[9], &lower));
  // The tenth dropped out; the same result again is refused; higher initials do not enter.
  EXPECT_FALSE(highscore_SameEntry(&highscore_GetTrackTable(0)->aHotTimes[9], &tenth));
  const HighScoreEntry higher = Entry(13504, "ZZZ");
  EXPECT_EQ(highscore_InsertRace(&higher, 0), -1);
  const HighScoreEntry best = Entry(100, "BOB", 2);
  // Everything below moves down one place, so the former best is found at index 1 afterwards. The
  // identical entry is then refused instead of being listed twice.
  EXPECT_EQ(highscore_InsertRace(&best, 0), 0);
  EXPECT_EQ(highscore_InsertRace(&best, 0), -1);
  EXPECT_EQ(highscore_GetTrackTable(0)->aHotTimes[1].nTimeHundredths, 12859);
  // Equal value and initials: the lower truck first.
  const HighScoreEntry a = Entry(5, "ABC", 1), b = Entry(5, "ABC", 2);
  EXPECT_TRUE(highscore_RanksBefore(&a, &b, false));
  EXPECT_FALSE(highscore_RanksBefore(&b, &a, false));
}

TEST_F(HighScore, ScoreTablesRankHigherFirst)
{
  // The rows fall by 500 from 10000, so 9600 goes between 10000 and 9500. After the insert the
  // 5500 has dropped off and the former ninth, 6000, is last.
  EXPECT_EQ(highscore_RankRaceTime(9600, 19, nullptr), 1);
  const HighScoreEntry e = Entry(9600, "KEN");
  EXPECT_EQ(highscore_InsertRace(&e, 19), 1);
  EXPECT_EQ(highscore_GetTrackTable(19)->aHotTimes[2].nTimeHundredths, 9500);
  EXPECT_EQ(highscore_GetTrackTable(19)->aHotTimes[9].nTimeHundredths, 6000);
  EXPECT_EQ(highscore_RankRaceTime(5000, 19, nullptr), -1);
  const HighScoreEntry lap = Entry(2600, "LAP");
  HighScoreEntry* at = nullptr;
  // Finds the place without inserting: it answers the index and sets the pointer to the row that
  // is there now.
  EXPECT_EQ(highscore_FindLapSlot(8, &lap, &at), 4);
  EXPECT_EQ(at, &highscore_GetLapTable(8)->aHotTimes[4]);
}

TEST_F(HighScore, TheTablesComeBackFromTheirFiles)
{
  // No files exist yet, so the read answers 0 and says that it falls back to the defaults.
  const std::string text = Run([] { EXPECT_EQ(highscore_Read(), 0); });
  EXPECT_NE(text.find("** highscore.c: Something is very wrong.  Using default values...\n"),
            std::string::npos);
  const HighScoreEntry e = Entry(1234, "XYZ", 4);
  highscore_InsertLap(&e, 3);
  highscore_Write();
  const HighScores written = Highscore_stTables;
  // Puts the defaults back over the inserted lap, so a read that did nothing could not pass the
  // comparison.
  highscore_SetDefaults();
  EXPECT_EQ(highscore_Read(), 1);
  EXPECT_EQ(std::memcmp(&written, &Highscore_stTables, sizeof written), 0);
}
// ---------------------------------------------------------------------------------------------
// Coins
// ---------------------------------------------------------------------------------------------
// The database's place of a scheme by its name.
OperatorPricing Named(const char* name)
{
  // Searches by name so that tests need not hold positions, and returns the first match. An
  // unknown name fails the test and returns zeros, which is itself a valid place: the first scheme
  // of the first country.
  OperatorPricing p{};
  for (int r = 0; r < COINS_REGIONS; ++r)
    for (int c = 0; c < coins_CountryCount(r); ++c)
      for (int k = 0; k < coins_SchemeCount(r, c); ++k)
        if (std::strcmp(coins_Scheme(r, c, k)->name, name) == 0)
        {
          p.nRegion = r;
          p.nCountry = c;
          p.nScheme = k;
          return p;
        }
  ADD_FAILURE() << name;
  return p;
}

class Coins : public ::testing::Test
{
protected:
  void SetUp() override
  {
    coins_ModuleInit();
    // coins_CoinIn also counts each coin in the audit record, a global that would carry counts
    // between tests.
    std::memset(&Audits_stRecord, 0, sizeof Audits_stRecord);
  }
  // Checks the name after applying, since pricing that can't be used turns into "USA 3" without an
  // error code. The state is cleared last so that credits and units of the case before don't
  // count.
  static void Use(const char* name)
  {
    const OperatorPricing p = Named(name);
    coins_ApplyPricing(&p);
    ASSERT_STREQ(coins_SchemeName(), name);
    coins_ClearState();
  }
  static void Insert(int slot, int n)
  {
    for (int i = 0; i < n; ++i)
      coins_CoinIn(slot);
  }
};

TEST_F(Coins, TheDatabaseHoldsItsSchemesAndTheirTellingRows)
{
  EXPECT_EQ(coins_TotalSchemes(), 85);
  EXPECT_STREQ(coins_SchemeName(), "USA 10");
  EXPECT_STREQ(coins_Scheme(0, 0, 2)->name, "USA 3");
  // An index past the regions, countries or schemes answers null, so callers can probe without
  // knowing the sizes.
  EXPECT_EQ(coins_Scheme(6, 0, 0), nullptr);
  EXPECT_EQ(coins_Scheme(0, 2, 0), nullptr);
  EXPECT_EQ(coins_Scheme(0, 0, 14), nullptr);
  // The first five words are the units a coin in each slot is worth. They are followed by the
  // units per credit, the units for a bonus and the minimum; the eleventh word is the credit cap.
  struct Row
  {
    const char* name;
    int32_t words[11];
    int32_t faces[5];
  };
  const Row rows[] = {
      {"USA 3", {1, 1, 0, 0, 4, 1, 0, 0, 1, 1, 32}, {1, 1, 0, 0, 4}},
      {"USA 1", {1, 1, 0, 0, 4, 1, 0, 0, 2, 2, 32}, {1, 1, 0, 0, 4}},
      {"USA 5", {3, 3, 0, 0, 12, 4, 12, 6, 2, 1, 32}, {1, 1, 0, 0, 4}},
      {"USA 10", {1, 1, 0, 0, 4, 1, 0, 0, 3, 3, 32}, {1, 1, 0, 0, 4}},
      {"USA ECA", {20, 5, 2, 1, 20, 5, 0, 0, 2, 2, 32}, {20, 5, 2, 1, 20}},
      {"GERMAN 2", {6, 30, 0, 0, 0, 5, 30, 0, 2, 1, 32}, {1, 5, 0, 0, 0}},
      {"U.K. 7 ECA", {30, 15, 6, 3, 60, 10, 0, 30, 1, 1, 32}, {10, 5, 2, 1, 20}},
  };
  for (const Row& row : rows)
  {
    const OperatorPricing p = Named(row.name);
    const PricingScheme* s = coins_Scheme(p.nRegion, p.nCountry, p.nScheme);
    EXPECT_EQ(std::memcmp(s->words, row.words, sizeof row.words), 0) << row.name;
    EXPECT_EQ(std::memcmp(s->words + PRICE_FACE0, row.faces, sizeof row.faces), 0) << row.name;
  }
  EXPECT_EQ(coins_Scheme(Named("USA ECA").nRegion, 0, 13)->words[PRICE_DIVISOR], 20);
  // Every scheme turns coins into credits and caps at 32.
  for (int r = 0; r < COINS_REGIONS; ++r)
    for (int c = 0; c < coins_CountryCount(r); ++c)
      for (int k = 0; k < coins_SchemeCount(r, c); ++k)
      {
        // These are the floors the coin code needs from any scheme: with less than 1 unit per
        // credit, for example, no coin would ever buy one.
        const PricingScheme* s = coins_Scheme(r, c, k);
        EXPECT_GE(s->words[PRICE_UNITS_PER_CREDIT], 1) << s->name;
        EXPECT_EQ(s->words[PRICE_MAXIMUM], 32) << s->name;
        EXPECT_GE(s->words[PRICE_START], 1) << s->name;
        EXPECT_GE(s->words[PRICE_CONTINUE], 1) << s->name;
        EXPECT_LE(s->words[PRICE_CURRENCY], 12) << s->name;
      }
}

TEST_F(Coins, CoinsBecomeCreditsByTheScheme)
{
  struct Case
  {
    const char* scheme;
    int slot, coins;
    int credits, units;
  };
  // For "USA 5" a coin in slot 0 is 3 units, a credit costs 4, the first needs 6 and 12 units earn
  // a bonus. Three coins make 9 units: two credits and 1 unit over. Four make 12: three credits
  // and the bonus, nothing over.
  const Case cases[] = {
      {"USA 5", 0, 1, 0, 3},       // below the minimum
      {"USA 5", 0, 3, 2, 1},       // 9 units: two credits, no bonus yet
      {"USA 5", 0, 4, 4, 0},       // 12 bonus units: a bonus credit
      {"GERMAN 2", 1, 1, 7, 0},    // 30 units: six credits and a bonus one
      {"GERMAN 2", 0, 1, 1, 1},    // 6 units: one credit
      {"U.K. 7 ECA", 3, 9, 0, 27}, // the minimum of 30 holds back the first credit
      {"U.K. 7 ECA", 3, 10, 3, 0}, // 30 units: three
      {"USA 3", 4, 9, 32, 0},      // 36 credits capped at 32
  };
  for (const Case& c : cases)
  {
    Use(c.scheme);
    Insert(c.slot, c.coins);
    int units = -1, perCredit = 0;
    coins_GetUnits(&units, &perCredit);
    EXPECT_EQ(coins_GetCredits(), c.credits) << c.scheme << " x" << c.coins;
    EXPECT_EQ(units, c.units) << c.scheme << " x" << c.coins;
  }
  // Only the last case uses slot 4, and its nine coins are all counted although the cap cut 36
  // credits to 32.
  EXPECT_EQ(Audits_stRecord.stSystem.aCoins[4], 9);
  EXPECT_EQ(coins_Capped(), 1);
  // Taking the flag clears it, so the second call answers 0.
  EXPECT_EQ(coins_TakeCoinFlag(), 1);
  EXPECT_EQ(coins_TakeCoinFlag(), 0);
  // Past the cap: still 32, the units cleared.
  Insert(0, 5);
  EXPECT_EQ(coins_GetCredits(), 32);
  coins_CoinIn(5); // no such slot
  // The flag does not count coins: all those put in since the last take answer 1 once.
  EXPECT_EQ(coins_TakeCoinFlag(), 1);
  EXPECT_EQ(coins_TakeCoinFlag(), 0);
}

TEST_F(Coins, PricingThatNamesNoSchemeOrNeverGivesACreditFallsBackToUsa3)
{
  // Zero units per credit would leave the scheme unable to give a credit, so it counts as
  // unusable.
  OperatorPricing custom{};
  custom.bCustom = 1;
  custom.aCustom[PRICE_UNITS0] = 2;
  custom.aCustom[PRICE_UNITS_PER_CREDIT] = 0;
  std::vector<OperatorPricing> cases = {custom};
  // Unit counts no coin mechanism has.
  OperatorPricing huge = custom;
  huge.aCustom[PRICE_UNITS_PER_CREDIT] = 1;
  // Two such coins would add up to 2908278696, past the 2147483647 an int32_t holds.
  huge.aCustom[PRICE_UNITS0] = 1454139348;
  cases.push_back(huge);
  OperatorPricing negative = huge;
  // Keeps the valid 1 unit per credit of the case before, so the negative coin value is the one
  // thing wrong.
  negative.aCustom[PRICE_UNITS0] = -5;
  cases.push_back(negative);
  // Three fields with two bad values each make six cases, one below and one past the lists; the
  // other two fields stay at a valid 0.
  for (int32_t OperatorPricing::*field :
       {&OperatorPricing::nRegion, &OperatorPricing::nCountry, &OperatorPricing::nScheme})
    for (int32_t v : {-1, 99})
    {
      OperatorPricing p{};
      p.*field = v;
      cases.push_back(p);
    }
  for (const OperatorPricing& p : cases)
  {
    testing::internal::CaptureStdout();
    coins_ApplyPricing(&p);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(coins_SchemeName(), "USA 3");
    EXPECT_NE(text.find("using \"USA 3\""), std::string::npos) << text;
    coins_ClearState();
    // With "USA 3" a coin is one unit and a unit is one credit, so two coins giving two credits
    // shows that the fallback really works and not just its name.
    Insert(0, 2);
    EXPECT_EQ(coins_GetCredits(), 2);
  }
  // A custom scheme that gives credits is taken as it is.
  custom.aCustom[PRICE_UNITS_PER_CREDIT] = 4;
  coins_ApplyPricing(&custom);
  EXPECT_STREQ(coins_SchemeName(), "CUSTOM");
  coins_ClearState();
  Insert(0, 3);
  EXPECT_EQ(coins_GetCredits(), 1);
}
} // namespace
