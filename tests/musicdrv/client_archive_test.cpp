// client_archive_test.cpp -- the main processor's client reading a generated archive through
// the driver module: every file byte-identical (synchronous and queued reads, files across
// blocks, the last partial block), seek and tell against a host model, short reads, the
// bounce buffers' guard, device prefixes, and the liner file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/bgm_rpc_ee.h"
#include "tests/musicdrv/musicdrv_support.h"

namespace
{
using namespace musicdrv_test;

constexpr size_t GUARD = 256;

struct File
{
  std::string name; // as the archive stores it
  Bytes bytes;
};

std::vector<File>& Files()
{
  static std::vector<File>& f = *new std::vector<File>;
  return f;
}

// A main-memory buffer with a guard pattern behind it.
struct Guarded
{
  explicit Guarded(size_t n) : size(n)
  {
    data = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, n + GUARD));
    std::memset(data, 0xCD, n + GUARD);
  }
  ~Guarded() { console::ee::HeapFree(data); }
  bool GuardIntact() const
  {
    return std::all_of(data + size, data + size + GUARD, [](uint8_t b) { return b == 0xCD; });
  }
  uint8_t* data;
  size_t size;
};

class ClientArchiveTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Sizes around the block size and the client's 16 KB pieces, spanning blocks, and the
    // archive's last block partial.
    const size_t sizes[] = {0,     1,     100,   16383, 16384,  16385,
                            32767, 32768, 32769, 70000, 200001, 4097};
    std::vector<mkgdf::Input> inputs;
    uint32_t seed = 1;
    for (size_t size : sizes)
    {
      const std::string name =
          "data\\f" + std::to_string(seed) + "_" + std::to_string(size) + ".bin";
      Files().push_back({name, Noise(size, seed++)});
    }
    Files().push_back({"cddata\\l0_logo.lin", Noise(50000, 99)});
    Files().push_back({"top.txt", Noise(333, 98)});
    for (const File& f : Files())
      inputs.push_back({f.name, f.bytes});
    const Bytes archive = mkgdf::Build(inputs);
    ASSERT_EQ(archive.size() % 32768 == 0, false) << "the last block should be partial";
    InitEe();
    MakeDriverDisc("client", MUSICDRV_IRX, "MUSICDRV", "VXGDF/VTQUARN.GDF", archive);
    ASSERT_TRUE(BootDriver("MUSICDRV"));
    ASSERT_EQ(eeGdfInit(64, 64), 1);
  }

  static std::string DiscPath(const std::string& name)
  {
    // Callers write the names in any case with '/' separators.
    std::string p = name;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::transform(p.begin(), p.end(), p.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return "cdrom0:" + p;
  }
};

TEST_F(ClientArchiveTest, EveryFileReadsByteIdenticalInOneSynchronousRead)
{
  for (const File& f : Files())
  {
    SCOPED_TRACE(f.name);
    const int32_t h = eeGdfOpen(DiscPath(f.name).c_str(), 1);
    ASSERT_GT(h, 0);
    ASSERT_EQ(eeGdfSeek(h, 0, 2), static_cast<int32_t>(f.bytes.size()));
    ASSERT_EQ(eeGdfSeek(h, 0, 0), 0);
    Guarded buf(f.bytes.size());
    EXPECT_EQ(eeGdfRead(h, buf.data, static_cast<int32_t>(f.bytes.size()), 0x20),
              static_cast<int32_t>(f.bytes.size()));
    EXPECT_TRUE(std::equal(f.bytes.begin(), f.bytes.end(), buf.data));
    EXPECT_TRUE(buf.GuardIntact()) << "bytes past the caller's buffer changed";
    EXPECT_EQ(eeGdfTell(h), static_cast<int32_t>(f.bytes.size()));
    EXPECT_EQ(eeGdfClose(h), 1);
  }
}

TEST_F(ClientArchiveTest, EveryFileReadsByteIdenticalThroughTheQueue)
{
  for (const File& f : Files())
  {
    SCOPED_TRACE(f.name);
    const int32_t h = eeGdfOpen(DiscPath(f.name).c_str(), 1);
    ASSERT_GT(h, 0);
    Bytes got(f.bytes.size());
    for (size_t at = 0; at < got.size(); at += 16384)
    {
      const int32_t n = static_cast<int32_t>(std::min<size_t>(16384, got.size() - at));
      const int32_t slot = eeGdfReadAsync(h, n);
      ASSERT_GE(slot, 0);
      int polls = 0;
      while (eeGdfAsyncDone(slot) != 1)
      {
        ASSERT_LT(++polls, 100000);
        console::ee::DelayThread(1000);
      }
      eeGdfAsyncTake(got.data() + at, n);
    }
    EXPECT_EQ(got, f.bytes);
    eeGdfClose(h);
  }
}

TEST_F(ClientArchiveTest, SeekAndTellAgreeWithAHostModel)
{
  const File& f = Files()[10]; // 200,001 bytes over seven blocks
  const int32_t size = static_cast<int32_t>(f.bytes.size());
  const int32_t h = eeGdfOpen(DiscPath(f.name).c_str(), 1);
  ASSERT_GT(h, 0);
  std::mt19937 rng(5);
  int32_t pos = 0;
  for (int step = 0; step < 300; ++step)
  {
    const int32_t whence = static_cast<int32_t>(rng() % 4); // 3 is no origin
    const int32_t offset = static_cast<int32_t>(rng() % 260000) - 130000;
    // Model: SET needs offset >= 0, END offset <= 0; positions stay inside the file.
    int32_t expect_reply = -1;
    int64_t to = pos;
    if (whence == 0 && offset >= 0)
      to = offset, expect_reply = offset;
    else if (whence == 1)
      to = static_cast<int64_t>(pos) + offset, expect_reply = offset;
    else if (whence == 2 && offset <= 0)
      to = static_cast<int64_t>(size) + offset, expect_reply = size - pos;
    const int32_t reply = eeGdfSeek(h, offset, whence);
    ASSERT_EQ(reply, expect_reply) << "step " << step;
    if (expect_reply != -1)
      pos = static_cast<int32_t>(std::clamp<int64_t>(to, 0, size));
    ASSERT_EQ(eeGdfTell(h), pos) << "step " << step;
    // The bytes read from there are the file's own.
    uint8_t got[40];
    const int32_t n = eeGdfRead(h, got, 40, 0x20);
    const int32_t expect_n = std::min(40, size - pos);
    ASSERT_EQ(n, expect_n);
    ASSERT_TRUE(std::equal(got, got + n, f.bytes.begin() + pos));
    pos += n;
  }
  eeGdfClose(h);
}

TEST_F(ClientArchiveTest, ShortReadGivesTheBytesReallyReadAndLeavesTheRestAlone)
{
  const File& f = Files()[9]; // 70,000 bytes
  const int32_t h = eeGdfOpen(DiscPath(f.name).c_str(), 1);
  ASSERT_GT(h, 0);
  ASSERT_EQ(eeGdfSeek(h, 70000 - 10, 0), 70000 - 10);
  Guarded buf(40000);
  EXPECT_EQ(eeGdfRead(h, buf.data, 40000, 0x20), 10);
  EXPECT_TRUE(std::equal(buf.data, buf.data + 10, f.bytes.end() - 10));
  EXPECT_TRUE(
      std::all_of(buf.data + 10, buf.data + 40000 + GUARD, [](uint8_t b) { return b == 0xCD; }));
  EXPECT_EQ(eeGdfRead(h, buf.data, 100, 0x20), 0);
  eeGdfClose(h);
}

TEST_F(ClientArchiveTest, DevicePrefixesAndMissingNames)
{
  const File& f = Files()[2];
  std::string host = "host0:" + f.name;
  const int32_t h = eeGdfOpen(host.c_str(), 1);
  EXPECT_GT(h, 0) << "a host0: path must not lose the name's first character";
  eeGdfClose(h);
  EXPECT_LT(eeGdfOpen("cdrom0:data\\nothing.bin", 1), 0);
  EXPECT_LT(eeGdfOpen("cdrom0:", 1), 0);
  EXPECT_EQ(eeGdfSeek(12345, 0, 0), -1) << "a word that is no handle";
  EXPECT_EQ(eeGdfTell(0), 0);
  EXPECT_EQ(eeGdfClose(77), -1);
}

TEST_F(ClientArchiveTest, LinerFileReadsThroughItsHandle)
{
  const File& lin = Files()[Files().size() - 2];
  EXPECT_EQ(eeLinerOpen("l0_logo.lin", 1), 0) << "liner files are off until enabled";
  EXPECT_EQ(eeLinerEnable(0), 1);
  ASSERT_GT(eeLinerOpen("l0_logo.lin", 1), 0);
  Guarded buf(lin.bytes.size());
  EXPECT_EQ(eeLinerRead(buf.data, static_cast<int32_t>(lin.bytes.size())),
            static_cast<int32_t>(lin.bytes.size()));
  EXPECT_TRUE(std::equal(lin.bytes.begin(), lin.bytes.end(), buf.data));
  EXPECT_TRUE(buf.GuardIntact());
  EXPECT_EQ(eeLinerClose(), 1);
  EXPECT_EQ(eeLinerRead(buf.data, 10), 0);
  EXPECT_EQ(eeLinerClose(), 1) << "closing with none open still answers 1";
}

TEST(SysfileDirect, FlagFollowsBeginAndEnd)
{
  EXPECT_FALSE(sysfile_IsDirect());
  sysfile_BeginDirect();
  EXPECT_TRUE(sysfile_IsDirect());
  sysfile_EndDirect();
  EXPECT_FALSE(sysfile_IsDirect());
}
} // namespace
