// sound_test.cpp -- SPU2 uploads of the port server: the transfer queue's pieces of at most
// 4,096 bytes and its priority order, and sound banks loaded from the image into SPU2 memory
// through the loader.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "console/hw/spu2.h"
#include "console/iop/ram.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "iop/portserver/asd_iop.h"
#include "tests/iop/iop_fixture.h"
#include "tests/portserver/di_support.h"
#include "tests/portserver/server_support.h"

namespace
{
using namespace ps_test;
namespace iop = console::iop;

struct Piece
{
  uint32_t dst, bytes;
  bool operator==(const Piece&) const = default;
};
std::mutex g_lock;
std::vector<Piece> g_pieces;
// While set, the piece at this address queues an urgent transfer first.
std::atomic<uint32_t> g_urgent_at{0};
uint32_t g_urgent_src = 0;
std::atomic<int> g_done{0};

void Done(void*)
{
  ++g_done;
}

void LogPiece(uint32_t dst, uint32_t bytes)
{
  {
    std::lock_guard lock(g_lock);
    g_pieces.push_back({dst, bytes});
  }
  uint32_t at = dst;
  if (dst != 0 && g_urgent_at.compare_exchange_strong(at, 0))
    asdRequestTransfer(g_urgent_src, 0, 0x60000, 0, 512, 0, 0, Done, nullptr);
}

class SoundTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    StartServer(false);
    asdSetPieceHook(LogPiece);
  }
  void SetUp() override
  {
    std::lock_guard lock(g_lock);
    g_pieces.clear();
    g_done = 0;
  }
  static std::vector<Piece> Pieces()
  {
    std::lock_guard lock(g_lock);
    return g_pieces;
  }
  static void WaitDone(int n)
  {
    iop_test::RunOnIop(
        [n]
        {
          while (g_done < n)
            iop::DelayThread(100);
        });
  }
};

TEST_F(SoundTest, TransfersGoInPiecesOfAtMost4096BytesUrgentOnesBetweenThem)
{
  const di_test::Bytes data = di_test::Noise(10000, 3);
  iop_test::RunOnIop(
      [&]
      {
        const uint32_t src = iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, 10240);
        std::memcpy(iop::Translate(src, 10000), data.data(), 10000);
        g_urgent_src = src;
        g_urgent_at = 0x40000 + 4096; // while the second piece goes
        ASSERT_GE(asdRequestTransfer(src, 0, 0x40000, 0, 10000, 0, 255, Done, nullptr), 0);
      });
  WaitDone(2);
  const std::vector<Piece> expect = {
      {0x40000, 4096}, {0x41000, 4096}, {0x60000, 512}, {0x42000, 1808}};
  EXPECT_EQ(Pieces(), expect);
  EXPECT_EQ(std::memcmp(Spu().memory() + 0x40000, data.data(), 10000), 0);
}

TEST_F(SoundTest, AHostBankGoesUpInPiecesOf131072BytesToConsecutiveAddresses)
{
  const di_test::Bytes bank = di_test::Noise(300000, 11);
  std::filesystem::create_directories(HostFolder() / "ps2data" / "sound");
  WriteHostFile("ps2data/sound/bnk_05.sb", bank);
  EXPECT_EQ(Call(0x80030001, Args().W(5).W(0xFFFFFFFFu).W(0x80000).W(300000), 4)[0], 1u);
  EXPECT_EQ(std::memcmp(Spu().memory() + 0x80000, bank.data(), bank.size()), 0);
  size_t pieces = 0;
  for (const Piece& p : Pieces())
    pieces += p.bytes > 0;
  EXPECT_EQ(pieces, 74u); // 32 + 32 + 10 pieces of the 131,072 + 131,072 + 37,856 bytes
  EXPECT_EQ(Call(0x80030001, Args().W(6).W(0xFFFFFFFFu).W(0x80000).W(16), 4)[0], 0u);
}

TEST_F(SoundTest, BanksLoadFromTheImageIntoSoundMemory)
{
  const di_test::Bytes bank = di_test::Noise(40000, 9);
  WriteHostFile("BANKS.IMG",
                di_test::BuildImage({di_test::File("ps2data/sound/bnk_01.sb", bank),
                                     di_test::File("ps2data/sound/bnk_02_03.sb", bank)}));
  ASSERT_NE(Call(0x80010002, Args().S("host:BANKS.IMG"), 4)[0], 0xFFFFFFFFu);
  struct Case
  {
    int32_t bank, sub;
    uint32_t address, size, ok;
  } cases[] = {{1, -1, 0x20000, 40000, 1},
               {2, 3, 0x30000, 40000, 1},
               {1, -1, 0x50000, 40016, 0},
               {4, -1, 0x50000, 40000, 0}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(Call(0x80030001, Args().W(uint32_t(c.bank)).W(uint32_t(c.sub)).W(c.address).W(c.size),
                   4)[0],
              c.ok)
        << c.bank;
    if (c.ok)
    {
      EXPECT_EQ(std::memcmp(Spu().memory() + c.address, bank.data(), bank.size()), 0) << c.bank;
    }
  }
  Call(0x80010003);
}
} // namespace
