// read_test.cpp -- disk-image reads through the port server: every file of an image read back
// byte-identical through ten asynchronous requests (plain and packed images, from the host or
// the disc), the eleventh refused, reads cut at the file's stored size, bad files, the file
// cache and the status block's memory figures, the read profile, and disc read errors retried.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>

#include "console/hw/disc.h"
#include "console/iop/stdio.h"
#include "iop/portserver/di_format.h"
#include "iop/portserver/rpc_iop.h"
#include "tests/portserver/di_support.h"
#include "tests/portserver/server_support.h"

#ifndef READ_FROM_DISC
#define READ_FROM_DISC 0
#endif

namespace
{
using namespace ps_test;
using di_test::Bytes;

constexpr uint32_t NOT_FOUND = 0xFFFFFFFFu;
constexpr uint8_t GUARD = 0xCD;

struct FileInfo
{
  uint32_t id, size, offset, stored, flags;
};

std::vector<mkimg::Input> Inputs()
{
  std::vector<mkimg::Input> inputs;
  const uint32_t sizes[] = {0, 1, 15, 16, 2047, 2048, 16383, 16384, 16385, 40000, 100003, 300000};
  int n = 0;
  for (uint32_t size : sizes)
  {
    Bytes bytes = n % 2 ? di_test::Text(size, static_cast<uint32_t>(n) + 1)
                        : di_test::Noise(size, static_cast<uint32_t>(n) + 1);
    inputs.push_back(di_test::File("data/f" + std::to_string(n) + ".bin", std::move(bytes)));
    ++n;
  }
  return inputs;
}

struct Image
{
  std::string path; // as the server opens it
  Bytes bytes;
};

class ReadTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    StartServer(READ_FROM_DISC);
    mkimg::Options packed;
    packed.pack = true;
    s_images[0].bytes = di_test::BuildImage(Inputs());
    s_images[1].bytes = di_test::BuildImage(Inputs(), packed);
    const char* names[] = {"LOADER.IMG", "PACKED.IMG"};
    for (int i = 0; i < 2; ++i)
    {
      if (READ_FROM_DISC)
      {
        WriteDiscFile(names[i], s_images[i].bytes);
        s_images[i].path = std::string("\\") + names[i] + ";1";
      }
      else
      {
        WriteHostFile(names[i], s_images[i].bytes);
        s_images[i].path = std::string("host:") + names[i];
      }
    }
  }

  void Open(int image)
  {
    const std::vector<uint32_t> handle = Call(0x80010002, Args().S(s_images[image].path), 4);
    ASSERT_NE(handle[0], NOT_FOUND);
    m_image = &s_images[image];
  }
  void TearDown() override { Call(0x80010003); }

  FileInfo Find(const std::string& name)
  {
    const std::vector<uint32_t> r = Call(0x80010005, Args().S(name), 20);
    return {r[0], r[1], r[2], r[3], r[4]};
  }
  uint32_t Start(uint32_t file, const void* dst, uint32_t offset, uint32_t size,
                 uint32_t priority = 10)
  {
    return Call(0x80010010, Args().W(file).W(EeAddress(dst)).W(offset).W(size).W(priority), 4)[0];
  }
  // Polls until done; the bytes the server reports.
  uint32_t Finish(uint32_t request)
  {
    for (int i = 0; i < 100000; ++i)
    {
      const std::vector<uint32_t> r = Call(0x80010011, Args().W(request), 8);
      if (r[0])
        return r[1];
    }
    ADD_FAILURE() << "request " << request << " never finished";
    return 0;
  }
  std::vector<uint32_t> Status() { return Call(RPC_CMD_STATUS, {}, 56); }

  static Image s_images[2];
  Image* m_image = nullptr;
};
Image ReadTest::s_images[2];

TEST_F(ReadTest, EveryFileReadsBackThroughTenRequestsPlainAndPacked)
{
  for (int image = 0; image < 2; ++image)
  {
    Open(image);
    for (int n = 0; n < 12; ++n)
    {
      const FileInfo f = Find("DATA\\F" + std::to_string(n) + ".BIN");
      ASSERT_NE(f.id, NOT_FOUND);
      EXPECT_EQ(f.flags & DI_FLAG_PACKED, image == 1 && f.size > 0 ? 1u : 0u);
      const Bytes expect = di_test::StoredBytes(m_image->bytes, f.offset, f.stored);
      const uint32_t rounded = (f.stored + 15) & ~15u;
      uint8_t* dst = EeBuffer(rounded + 64);
      std::memset(dst, GUARD, rounded + 64);
      // Pieces of 5,008 bytes (a multiple of 16, crossing block boundaries), up to ten in flight.
      constexpr uint32_t PIECE = 5008;
      std::deque<uint32_t> flight;
      for (uint32_t at = 0; at < rounded || at == 0; at += PIECE)
      {
        if (flight.size() == 10)
        {
          Finish(flight.front());
          flight.pop_front();
        }
        const uint32_t length = rounded - at < PIECE ? rounded - at : PIECE;
        const uint32_t r = Start(f.id, dst + at, at, length);
        ASSERT_LT(r, 10u);
        flight.push_back(r);
        if (rounded == 0)
          break;
      }
      while (!flight.empty())
      {
        Finish(flight.front());
        flight.pop_front();
      }
      if (!expect.empty())
      {
        ASSERT_EQ(std::memcmp(dst, expect.data(), expect.size()), 0)
            << "file " << n << " image " << image;
      }
      EXPECT_EQ(dst[rounded], GUARD);
      if (image == 1 && f.size > 0)
      {
        bool ok = false;
        const Bytes unpacked = di_test::Unpack(Bytes(dst, dst + f.stored), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(unpacked.size(), f.size);
      }
    }
    Call(0x80010003);
  }
}

TEST_F(ReadTest, AnEleventhReadIsRefusedUntilOneIsReleased)
{
  Open(0);
  const FileInfo f = Find("data/f11.bin");
  uint8_t* dst = EeBuffer(11 * 4096);
  std::vector<uint32_t> requests;
  for (int i = 0; i < 10; ++i)
  {
    requests.push_back(Start(f.id, dst + i * 4096, static_cast<uint32_t>(i) * 4096, 4096));
    ASSERT_LT(requests.back(), 10u);
  }
  EXPECT_EQ(Start(f.id, dst + 10 * 4096, 0, 4096), NOT_FOUND);
  EXPECT_EQ(Finish(requests[3]), 4096u);
  const uint32_t again = Start(f.id, dst + 10 * 4096, 0, 4096);
  EXPECT_EQ(again, requests[3]);
  requests[3] = again;
  for (uint32_t r : requests)
    Finish(r);
}

TEST_F(ReadTest, ReadsAreCutAtTheStoredSizeRoundedUpTo16AndBadFilesAnswerMinusOne)
{
  Open(0);
  const FileInfo f = Find("data/f10.bin"); // 100,003 bytes: 100,016 readable
  ASSERT_EQ(f.stored, 100003u);
  const Bytes expect = di_test::StoredBytes(m_image->bytes, f.offset, f.stored);
  struct Case
  {
    uint32_t offset, size, bytes;
  } cases[] = {{99984, 4096, 32}, {100016, 4096, 0}, {200000, 64, 0}, {0, 16, 16}, {99968, 48, 48}};
  for (const Case& c : cases)
  {
    uint8_t* dst = EeBuffer(c.size + 64);
    std::memset(dst, GUARD, c.size + 64);
    const uint32_t r = Start(f.id, dst, c.offset, c.size);
    ASSERT_LT(r, 10u);
    EXPECT_EQ(Finish(r), c.bytes) << c.offset;
    const uint32_t real = c.offset < f.stored ? std::min(c.bytes, f.stored - c.offset) : 0;
    if (real)
    {
      EXPECT_EQ(std::memcmp(dst, expect.data() + c.offset, real), 0);
    }
    EXPECT_EQ(dst[c.bytes], GUARD) << "wrote past the cut at offset " << c.offset;
  }
  uint8_t* dst = EeBuffer(64);
  for (uint32_t bad : {NOT_FOUND, 0u, uint32_t(DI_FILE_ID_TAG) | 9999u, 0x7FFFFFFFu})
    EXPECT_EQ(Start(bad, dst, 0, 16), NOT_FOUND) << bad;
}

TEST_F(ReadTest, CachedFilesAreServedAtOnceClampedAndTheStatusBlockFollowsMemory)
{
  Open(0);
  const FileInfo f = Find("data/f11.bin"); // 300,000 bytes
  const Bytes expect = di_test::StoredBytes(m_image->bytes, f.offset, f.stored);
  const std::vector<uint32_t> before = Status();
  Call(0x80010013, Args().S("data/f11.bin"));
  const std::vector<uint32_t> cached = Status();
  EXPECT_GE(before[1] - cached[1], 300000u);
  EXPECT_LE(cached[2], before[2]);
  Call(0x80010013, Args().S("DATA\\F11.BIN")); // already cached: nothing changes
  EXPECT_EQ(Status()[1], cached[1]);

  uint8_t* dst = EeBuffer(300000 + 64);
  std::memset(dst, GUARD, 300000 + 64);
  EXPECT_EQ(Start(f.id, dst, 0, 300000), 10u);
  EXPECT_EQ(std::memcmp(dst, expect.data(), 300000), 0);
  EXPECT_EQ(Call(0x80010011, Args().W(10), 8)[0], 1u);
  // Past the cached bytes: cut at their end (300,000 rounded up to 16).
  std::memset(dst, GUARD, 4096 + 64);
  EXPECT_EQ(Start(f.id, dst, 299984, 4096), 10u);
  EXPECT_EQ(std::memcmp(dst, expect.data() + 299984, 16), 0);
  EXPECT_EQ(dst[16], GUARD);
  EXPECT_EQ(Start(f.id, dst, 400000, 4096), 10u);
  EXPECT_EQ(dst[0], expect[299984]);

  Call(0x80010014);
  const std::vector<uint32_t> dropped = Status();
  EXPECT_EQ(dropped[1], before[1]);
  EXPECT_GT(dropped[0], 0u);
}

// Opening an image with files still cached from the one before gives their memory back.
TEST_F(ReadTest, OpeningAnImageFreesWhatTheCacheStillHeld)
{
  Open(0);
  const std::vector<uint32_t> before = Status();
  Call(0x80010013, Args().S("data/f11.bin"));
  EXPECT_GE(before[1] - Status()[1], 300000u);
  Open(0);
  EXPECT_EQ(Status()[1], before[1]);
}

TEST_F(ReadTest, DiscReadErrorsAreRetriedAndTheBytesStillArrive)
{
  if (!READ_FROM_DISC)
    GTEST_SKIP() << "read errors are the disc's";
  Open(0);
  const FileInfo f = Find("data/f10.bin");
  const Bytes expect = di_test::StoredBytes(m_image->bytes, f.offset, f.stored);
  uint8_t* dst = EeBuffer(100016);
  std::memset(dst, GUARD, 100016);
  console::iop::CaptureOutput(true);
  console::hw::CurrentDisc()->InjectReadError(console::hw::DISC_ERROR_READ, 2);
  console::hw::CurrentDisc()->InjectReadError(console::hw::DISC_ERROR_TRAY, 1);
  EXPECT_EQ(Finish(Start(f.id, dst, 0, 100016)), 100016u);
  EXPECT_EQ(std::memcmp(dst, expect.data(), expect.size()), 0);
  int errors = 0;
  for (const std::string& line : console::iop::TakeCapturedLines())
    errors += line.rfind("on_read_error: ", 0) == 0;
  console::iop::CaptureOutput(false);
  EXPECT_EQ(errors, 3);
}

TEST_F(ReadTest, TheProfileHasABeginAndAnEndLinePerRead)
{
  Open(0);
  Call(0x80010020, Args().W(256));
  Call(0x80010021, Args().S("host:reads.diprofile"));
  const FileInfo f = Find("data/f9.bin");
  uint8_t* dst = EeBuffer(40016);
  for (int i = 0; i < 6; ++i)
    Finish(Start(f.id, dst, 0, 40000));
  Call(0x80010022);
  std::ifstream in(HostFolder() / "reads.diprofile", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  size_t begins = 0, ends = 0;
  for (size_t at = 0; (at = s.find("BEGIN: ", at)) != std::string::npos; ++at)
    ++begins;
  for (size_t at = 0; (at = s.find("  END: ", at)) != std::string::npos; ++at)
    ++ends;
  EXPECT_EQ(begins, 6u);
  EXPECT_EQ(ends, 6u);
  char offset[16];
  std::snprintf(offset, sizeof(offset), "%010u", f.offset);
  EXPECT_NE(s.find(std::string("\t") + offset + "\t0000040000\t\\DATA\\F9.BIN\r\n"),
            std::string::npos)
      << s;
}
} // namespace
