// di_image_test.cpp -- the disk-image layer: hash, load states, relocation into I/O-processor
// addresses, search by name in every spelling, file ids, packed blocks, and damaged images.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "iop/portserver/di_format.h"
#include "iop/portserver/di_hash.h"
#include "iop/portserver/di_main.h"
#include "tests/portserver/di_support.h"

namespace
{
using di_test::Bytes;
using di_test::File;

constexpr const char* IMAGE = "host:test.img";

uint32_t Word(const Bytes& b, size_t at)
{
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

void SetWord(Bytes& b, size_t at, uint32_t w)
{
  std::memcpy(b.data() + at, &w, 4);
}

DiImageEntry IopEntry(uint32_t addr)
{
  DiImageEntry e;
  std::memcpy(&e, console::iop::Translate(addr, sizeof(e)), sizeof(e));
  return e;
}

// The layer ready over in-memory images, loaded into a guarded I/O-processor buffer.
class DiImage : public ::testing::Test
{
protected:
  void SetUp() override
  {
    diSetVerbose(0);
    diInitImageLayer(m_images.Io());
  }
  void TearDown() override { diUnloadImage(); }

  // Builds and loads; returns the header size (0: refused).
  uint32_t Load(const Bytes& image, const char* path = IMAGE)
  {
    m_images.Put(path, image);
    const uint32_t size = diLoadImage(path, 0, 0);
    if (size == 0)
      return 0;
    m_buffer = std::make_unique<di_test::GuardedBuffer>(size);
    return diLoadImage(path, m_buffer->Address(), size);
  }

  static std::vector<mkimg::Input> Tree()
  {
    return {File("a.txt", di_test::Text(100, 1)), File("sub/rand.bin", di_test::Noise(50000, 2)),
            File("sub/deeper/text.dat", di_test::Text(40001, 3)),
            File("sub/deeper/tiny", Bytes{1, 2, 3}), File("zero", {})};
  }

  di_test::MemoryImages m_images;
  std::unique_ptr<di_test::GuardedBuffer> m_buffer;
};

TEST(DiHash, BucketsOfSignedSums)
{
  struct Case
  {
    std::string name;
    uint32_t bucket;
  };
  // Row |h1 rem 64|, column |h2 rem 64|; the last rows have negative sums.
  const Case cases[] = {
      {"A", 65},
      {"AB", 196},
      {"SUB\\RAND.BIN", 3224},
      {"LOADER\\NOON.MTT", 3104},
      {std::string(40, 'Z'), 1050}, // h2 wraps to -90
      {"\xff", 65},                 // -1, -1
      {"\xc0", 0},                  // -64, -64
      {"\x80\x80\x80", 0},          // -384, -896
  };
  for (const Case& c : cases)
    EXPECT_EQ(diHashName(c.name.data(), static_cast<uint32_t>(c.name.size())), c.bucket) << c.name;
}

TEST_F(DiImage, EverySpellingFindsTheSameFileAndItsBytes)
{
  for (const bool pack : {false, true})
  {
    SCOPED_TRACE(pack ? "packed" : "plain");
    const std::vector<mkimg::Input> inputs = Tree();
    const Bytes image = di_test::BuildImage(inputs, {.pack = pack});
    ASSERT_GT(Load(image), 0u);
    for (const mkimg::Input& in : inputs)
    {
      std::string upper = "\\" + in.path;
      for (char& c : upper)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const int32_t id = diSearchFile(in.path.c_str());
      ASSERT_GE(id, 0) << in.path;
      EXPECT_EQ(id & ~DI_FILE_INDEX_MASK, DI_FILE_ID_TAG);
      EXPECT_EQ(diSearchFile(upper.c_str()), id) << upper;
      EXPECT_EQ(diSearchFile(upper.c_str() + 1), id);
      EXPECT_EQ(diSearchFile(("/" + in.path).c_str()), id);

      char name[DI_NAME_LIMIT + 2];
      ASSERT_GT(diGetFileName(id, name, sizeof(name)), 0);
      EXPECT_EQ(std::string(name), upper);
      EXPECT_EQ(diGetFileSize(id), in.bytes.size());
      EXPECT_EQ(diIsFilePacked(id), pack && !in.bytes.empty());
      EXPECT_EQ(diGetFileOffset(id) % DI_SECTOR_SIZE, 0u);
      Bytes stored = di_test::StoredBytes(image, diGetFileOffset(id), diGetFileStoredSize(id));
      ASSERT_EQ(stored.size(), diGetFileStoredSize(id));
      if (diIsFilePacked(id))
      {
        bool ok = false;
        stored = di_test::Unpack(stored, &ok);
        ASSERT_TRUE(ok) << in.path;
      }
      EXPECT_EQ(stored, in.bytes) << in.path;
    }
    EXPECT_GE(diSearchFile("sub/deeper"), 0); // folders are entries too
    EXPECT_EQ(diSearchFile("sub/missing.bin"), -1);
    EXPECT_EQ(diSearchFile("rand.bin"), -1); // not flat: the folder is part of the name
    EXPECT_TRUE(m_buffer->GuardsIntact());
    diUnloadImage();
  }
}

TEST_F(DiImage, FlatImagesLookUpByFileNameOrExtensionFolder)
{
  const std::vector<mkimg::Input> inputs = {File("x/a.txt", Bytes{1}),
                                            File("y/z/README", Bytes{2})};
  {
    ASSERT_GT(Load(di_test::BuildImage(inputs, {.flat = true})), 0u);
    const int32_t id = diSearchFile("\\A.TXT");
    EXPECT_GE(id, 0);
    EXPECT_EQ(diSearchFile("any/where/a.txt"), id);
    EXPECT_GE(diSearchFile("q\\readme"), 0);
    diUnloadImage();
  }
  ASSERT_GT(Load(di_test::BuildImage(inputs, {.flat = true, .ext_folders = true})), 0u);
  const int32_t id = diSearchFile("deep/folder/a.txt");
  ASSERT_GE(id, 0);
  char name[DI_NAME_LIMIT + 2];
  ASSERT_GT(diGetFileName(id, name, sizeof(name)), 0);
  EXPECT_EQ(std::string(name), "\\TXT\\A.TXT");
  EXPECT_EQ(diSearchFile("TXT/A.TXT"), id);
  EXPECT_GE(diSearchFile("other/readme"), 0); // no '.': looked up bare
  // A long path counts only its file name and extension against the limit.
  EXPECT_EQ(diSearchFile((std::string(200, 'p') + "/a.txt").c_str()), id);
}

TEST_F(DiImage, NamesOfTheLimitOrLongerAreNotFound)
{
  // Full name of 79 characters: found; with a leading '\\' it is 80 before that is skipped.
  const std::string name79 = std::string(39, 'd') + "/" + std::string(39, 'f');
  ASSERT_GT(Load(di_test::BuildImage({File(name79, Bytes{7})})), 0u);
  EXPECT_GE(diSearchFile(name79.c_str()), 0);
  EXPECT_EQ(diSearchFile(("\\" + name79).c_str()), -1);
  EXPECT_EQ(diSearchFile((name79 + "x").c_str()), -1);
  EXPECT_EQ(diSearchFile(std::string(5000, 'd').c_str()), -1);
  EXPECT_EQ(diSearchFile(""), -1);
  EXPECT_EQ(diSearchFile(nullptr), -1);
}

TEST_F(DiImage, HighCharactersHashNegativeAndStillFindTheirBucket)
{
  const std::string high = "\xe9t\xe9/\xff\x80" + std::string(40, 'z');
  ASSERT_GT(Load(di_test::BuildImage({File(high, Bytes{1, 2}), File("b", Bytes{3})})), 0u);
  EXPECT_GE(diSearchFile(high.c_str()), 0);
}

TEST_F(DiImage, HeaderLinksBecomeIopAddresses)
{
  const Bytes image = di_test::BuildImage(Tree());
  const uint32_t size = Load(image);
  ASSERT_GT(size, 0u);
  const uint32_t base = m_buffer->Address();
  EXPECT_EQ(IopEntry(base).child, base + sizeof(DiImageEntry));

  const int32_t sub = diSearchFile("sub");
  const int32_t rand = diSearchFile("sub/rand.bin");
  ASSERT_GE(sub, 0);
  ASSERT_GE(rand, 0);
  const auto at = [base](int32_t id)
  { return base + static_cast<uint32_t>(id & DI_FILE_INDEX_MASK) * sizeof(DiImageEntry); };
  const DiImageEntry e = IopEntry(at(rand));
  EXPECT_EQ(e.parent, at(sub));
  EXPECT_EQ(IopEntry(at(sub)).parent, base);
  EXPECT_STREQ(static_cast<const char*>(console::iop::Translate(e.name, 9)), "RAND.BIN");

  const uint32_t hash = base + Word(image, 32) - DI_HEADER_START;
  const uint32_t entries_end = base + Word(image, 12) - DI_HEADER_START;
  for (uint32_t b = 0; b < DI_HASH_BUCKETS; ++b)
  {
    uint32_t w;
    std::memcpy(&w, console::iop::Translate(hash + b * 4, 4), 4);
    EXPECT_TRUE(w == 0 || (w > base && w < entries_end)) << b;
  }
}

TEST_F(DiImage, LoadStates)
{
  const Bytes image = di_test::BuildImage(Tree());
  m_images.Put("host:a.img", image);
  m_images.Put("host:b.img", di_test::BuildImage({File("only", Bytes{9})}));

  // A query opens the image; the load that follows reuses it.
  const uint32_t size = diLoadImage("host:a.img", 0, 0);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(diGetState(), DI_STATE_OPENED);
  EXPECT_GE(diGetImageHandle(), 0);
  EXPECT_EQ(diSearchFile("a.txt"), -1);
  di_test::GuardedBuffer buffer(size);
  EXPECT_EQ(diLoadImage("host:a.img", buffer.Address(), size - 1), 0u); // too small
  EXPECT_EQ(diLoadImage("host:a.img", console::iop::RAM_SIZE - 16, size), 0u);
  EXPECT_EQ(diLoadImage("host:a.img", buffer.Address() + 2, size), 0u); // not word-aligned
  EXPECT_EQ(diLoadImage("host:a.img", buffer.Address(), size), size);
  EXPECT_EQ(m_images.opens, 1);
  EXPECT_EQ(diGetState(), DI_STATE_LOADED);

  // Another image is refused while one is loaded.
  EXPECT_EQ(diLoadImage("host:b.img", 0, 0), 0u);
  EXPECT_GE(diSearchFile("a.txt"), 0);

  diUnloadImage();
  EXPECT_EQ(diGetState(), DI_STATE_READY);
  EXPECT_EQ(diGetImageHandle(), -1);
  EXPECT_EQ(m_images.closes, 1);
  EXPECT_EQ(diSearchFile("a.txt"), -1);

  // An image only queried gives way to another path, and is closed.
  EXPECT_GT(diLoadImage("host:a.img", 0, 0), 0u);
  EXPECT_GT(diLoadImage("host:b.img", 0, 0), 0u);
  EXPECT_EQ(m_images.closes, 2);
  diUnloadImage();
  EXPECT_EQ(m_images.closes, 3);

  EXPECT_EQ(diLoadImage("host:missing.img", 0, 0), 0u);
  EXPECT_EQ(diGetState(), DI_STATE_READY);
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST_F(DiImage, MessagesWhenVerbose)
{
  console::iop::CaptureOutput(true);
  diSetVerbose(1);
  ASSERT_GT(Load(di_test::BuildImage(Tree())), 0u);
  diSearchFile("nothing");
  const uint32_t offset = diGetFileOffset(diSearchFile("a.txt"));
  diUnloadImage();
  diSetVerbose(0);
  const std::vector<std::string> lines = console::iop::TakeCapturedLines();
  console::iop::CaptureOutput(false);
  const std::string image = IMAGE;
  const std::vector<std::string> expected = {
      "diSetVerbose: on",
      "diLoadImage: query, file=" + image + ", header_size=" + std::to_string(m_buffer->Size()),
      "diLoadImage: loaded, file=" + image,
      "diSearchFile: not found, nothing",
      "diSearchFile: a.txt",
      "    offset=" + std::to_string(offset),
      "    size=100",
      "diUnloadImage: unloaded, file=" + image,
      "diSetVerbose: off",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(DiImage, IdsOutsideTheImageAreRefused)
{
  ASSERT_GT(Load(di_test::BuildImage(Tree())), 0u);
  const uint32_t count = diGetEntryCount();
  ASSERT_EQ(count, 8u); // the root, two folders and five files
  for (const int32_t id : {-1, 0, 1, static_cast<int32_t>(count), diFileId(count),
                           diFileId(0x03FFFFFF), 0x08000001, diFileId(1) | 0x10000000})
  {
    EXPECT_FALSE(diIsValidFile(id)) << std::hex << id;
    EXPECT_EQ(diGetFileSize(id), 0u);
    EXPECT_EQ(diGetFileOffset(id), 0u);
    EXPECT_EQ(diGetFileStoredSize(id), 0u);
    char name[8];
    EXPECT_EQ(diGetFileName(id, name, sizeof(name)), -1);
  }
  char root[4];
  EXPECT_EQ(diGetFileName(diFileId(0), root, sizeof(root)), 1);
  EXPECT_STREQ(root, "\\");
  char small[4];
  EXPECT_EQ(diGetFileName(diSearchFile("sub/rand.bin"), small, sizeof(small)), -1);
  diUnloadImage();
  EXPECT_FALSE(diIsValidFile(diFileId(1)));
}

TEST_F(DiImage, DamagedImagesAreRefused)
{
  const Bytes good = di_test::BuildImage(Tree());
  const uint32_t header_end = Word(good, 4);
  const uint32_t names = Word(good, 16) - DI_HEADER_START;
  const uint32_t hash = Word(good, 32) - DI_HEADER_START;
  const uint32_t count = Word(good, 0);
  constexpr uint32_t E = sizeof(DiImageEntry);
  const auto entry = [](uint32_t i, uint32_t field) { return DI_HEADER_START + i * E + field; };
  // First bucket in use, and its entry.
  uint32_t used = 0;
  while (Word(good, DI_HEADER_START + hash + used * 4) == DI_HASH_EMPTY)
    ++used;
  const size_t bucket = DI_HEADER_START + hash + used * 4;
  const uint32_t first = Word(good, bucket);
  // An entry in another bucket than the first.
  uint32_t other = used + 1;
  while (Word(good, DI_HEADER_START + hash + other * 4) == DI_HASH_EMPTY)
    ++other;
  const uint32_t second = Word(good, DI_HEADER_START + hash + other * 4);

  struct Case
  {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  const Case cases[] = {
      {"entry table not at the header", [](Bytes& b) { SetWord(b, 8, 4096); }},
      {"header end before the header", [](Bytes& b) { SetWord(b, 4, DI_HEADER_START); }},
      {"header end past the file",
       [](Bytes& b) { SetWord(b, 4, static_cast<uint32_t>(b.size() + 4)); }},
      {"header end wraps", [](Bytes& b) { SetWord(b, 4, 0xFFFFFFF0u); }},
      {"entry table end not whole entries", [&](Bytes& b) { SetWord(b, 12, Word(b, 12) - 4); }},
      {"entry table end past the header", [&](Bytes& b) { SetWord(b, 12, header_end + E); }},
      {"no entries", [](Bytes& b) { SetWord(b, 12, DI_HEADER_START); }},
      {"names past the header", [&](Bytes& b) { SetWord(b, 16, header_end + 1); }},
      {"hash table past the header", [&](Bytes& b) { SetWord(b, 32, header_end - 100); }},
      {"hash table misaligned", [&](Bytes& b) { SetWord(b, 32, Word(b, 32) + 2); }},
      {"hash table before the header", [](Bytes& b) { SetWord(b, 32, 16); }},
      {"next misaligned", [&](Bytes& b) { SetWord(b, entry(1, 4), E + 4); }},
      {"next past the count", [&](Bytes& b) { SetWord(b, entry(1, 4), count * E); }},
      {"child past the count", [&](Bytes& b) { SetWord(b, entry(2, 12), count * E); }},
      {"root child past the count", [&](Bytes& b) { SetWord(b, entry(0, 12), 0x7FFFFFF0u); }},
      {"parent past the count", [&](Bytes& b) { SetWord(b, entry(3, 8), count * E + E); }},
      {"parent of itself", [&](Bytes& b) { SetWord(b, entry(3, 8), 3 * E); }},
      {"parents in a ring",
       [&](Bytes& b)
       {
         SetWord(b, entry(2, 8), 3 * E);
         SetWord(b, entry(3, 8), 2 * E);
       }},
      {"name past the header", [&](Bytes& b) { SetWord(b, entry(1, 0), header_end); }},
      {"name without its end",
       [&](Bytes& b)
       {
         SetWord(b, DI_HEADER_START + (header_end - DI_HEADER_START) - 4, DI_HASH_EMPTY);
         SetWord(b, entry(1, 0), header_end - DI_HEADER_START - names - 4);
       }},
      {"name holding a backslash",
       [&](Bytes& b) { b[DI_HEADER_START + names + Word(b, entry(1, 0))] = '\\'; }},
      {"file past the image end",
       [&](Bytes& b) { SetWord(b, entry(1, 24), static_cast<uint32_t>(b.size())); }},
      {"file offset wraps",
       [&](Bytes& b)
       {
         SetWord(b, entry(1, 32), 0xFFFFF000u);
         SetWord(b, entry(1, 24), 0x2000);
       }},
      {"bucket past the count", [&](Bytes& b) { SetWord(b, bucket, count * E); }},
      {"bucket misaligned", [&](Bytes& b) { SetWord(b, bucket, first + 1); }},
      {"bucket holds the root", [&](Bytes& b) { SetWord(b, bucket, 0); }},
      {"hash chain on itself", [&](Bytes& b) { SetWord(b, DI_HEADER_START + first + 44, first); }},
      {"hash chains run together",
       [&](Bytes& b) { SetWord(b, DI_HEADER_START + first + 44, second); }},
      {"hash next past the count",
       [&](Bytes& b) { SetWord(b, DI_HEADER_START + first + 44, count * E); }},
      {"header cut short", [&](Bytes& b) { b.resize(header_end - 1); }},
      {"section table cut short", [](Bytes& b) { b.resize(1000); }},
      {"empty file", [](Bytes& b) { b.clear(); }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    c.damage(bad);
    m_images.Put(IMAGE, bad);
    const uint32_t size = diLoadImage(IMAGE, 0, 0);
    uint32_t loaded = 0;
    if (size != 0)
    {
      di_test::GuardedBuffer buffer(size);
      loaded = diLoadImage(IMAGE, buffer.Address(), size);
      EXPECT_TRUE(buffer.GuardsIntact());
    }
    EXPECT_EQ(loaded, 0u);
    EXPECT_EQ(diGetState(), DI_STATE_READY);
    EXPECT_EQ(diSearchFile("a.txt"), -1);
    diUnloadImage();
  }
  EXPECT_EQ(m_images.opens, m_images.closes);
  ASSERT_GT(Load(good), 0u); // the undamaged image still loads
}

TEST_F(DiImage, SearchStaysBoundedWhenTheLoadedHeaderIsOverwritten)
{
  const Bytes image = di_test::BuildImage(Tree());
  ASSERT_GT(Load(image), 0u);
  const uint32_t base = m_buffer->Address();
  const int32_t id = diSearchFile("a.txt");
  ASSERT_GE(id, 0);
  const uint32_t at = base + static_cast<uint32_t>(id & DI_FILE_INDEX_MASK) * sizeof(DiImageEntry);
  // The entry chains to itself and names itself as its own parent.
  DiImageEntry e = IopEntry(at);
  e.hashNext = at;
  e.parent = at;
  std::memcpy(console::iop::Translate(at, sizeof(e)), &e, sizeof(e));
  const uint32_t bucket = diHashName("A.TXT", 5);
  const uint32_t hash = base + Word(image, 32) - DI_HEADER_START;
  std::memcpy(console::iop::Translate(hash + bucket * 4, 4), &at, 4);
  EXPECT_EQ(diSearchFile("a.txt"), -1);
  char name[DI_NAME_LIMIT + 2];
  EXPECT_EQ(diGetFileName(id, name, sizeof(name)), -1);
  EXPECT_TRUE(m_buffer->GuardsIntact());
}

TEST(DiPack, BlocksHoldAtMostABufferAndUnpackExactly)
{
  for (const size_t size : {1u, 2u, 3u, 4u, 5u, 16383u, 16384u, 16385u, 16384u * 3 + 3})
    for (const bool noise : {false, true})
    {
      SCOPED_TRACE(testing::Message() << size << (noise ? " noise" : " text"));
      const Bytes bytes = noise ? di_test::Noise(size, 7) : di_test::Text(size, 7);
      const Bytes packed = mkimg::PackBytes(bytes);
      EXPECT_EQ(packed.size() % 4, 0u);
      bool ok = false;
      EXPECT_EQ(di_test::Unpack(packed, &ok), bytes);
      EXPECT_TRUE(ok);
    }
}
} // namespace
