// gs_lib_test.cpp -- the GS and DMA library calls on the console's own devices.
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/hw/gs.h"

namespace
{
using namespace console::ee;
namespace gs = console::hw::gs;

TEST(GsLib, LoadAndStoreImageOfTheHandoffBlock)
{
  auto* src = static_cast<uint8_t*>(HeapAllocAligned(64, 81920));
  auto* dst = static_cast<uint8_t*>(HeapAllocAligned(64, 81920));
  ASSERT_TRUE(src && dst);
  for (int i = 0; i < 81920; i++)
    src[i] = static_cast<uint8_t>(i * 31 + 7);
  std::memset(dst, 0, 81920);
  GsImageTransfer load, store;
  sceGsSetDefLoadImage(&load, 0x3EC000 / 256, 4, gs::PSMT8, 0, 0, 256, 320);
  EXPECT_EQ(sceGsExecLoadImage(&load, src), 0);
  EXPECT_EQ(sceGsSyncPath(0, 0), 0);
  GsSetDefStoreImage(&store, 0x3EC000 / 256, 4, gs::PSMT8, 0, 0, 256, 320);
  EXPECT_EQ(sceGsExecStoreImage(&store, dst), 0);
  EXPECT_EQ(std::memcmp(src, dst, 81920), 0);
  // A source outside main memory is refused, not read.
  EXPECT_EQ(sceGsExecLoadImage(&load, reinterpret_cast<void*>(0x100)), -1);
  HeapFree(src);
  HeapFree(dst);
}

TEST(GsLib, DoubleBufferSwapClearsAndShows)
{
  GsResetGraph(GS_INTERLACE, GS_NTSC, GS_FIELD);
  auto* db = static_cast<GsDBuff*>(HeapAllocAligned(64, sizeof(GsDBuff)));
  GsSetDefDBuff(db, gs::PSMCT32, 640, 448, GS_ZGEQUAL, gs::PSMZ24, true);
  db->clear1.rgbaq.value = 0x80102030;
  EXPECT_EQ(GsSwapDBuff(db, 0), 1); // buffer 0 shown, buffer 1 drawn and cleared
  gs::Gs& g = GsDevice();
  const uint32_t pages = 10 * 14;
  EXPECT_EQ(g.Memory().ReadPixel(gs::PSMCT32, 100, 200, pages * 32, 10), 0x80102030u);
  const gs::FrameReg frame{g.Ctx(0).frame.hex};
  EXPECT_EQ(frame.FBP(), pages);
  gs::FrameImage f;
  g.BuildFrame(f);
  EXPECT_EQ(f.width, 640u);
  EXPECT_EQ(f.height, 448u);
  EXPECT_TRUE(GsDumpFramePng(testing::TempDir() + "gs_lib_frame.png"));
  HeapFree(db);
}

TEST(GsLib, SyncPathReportsAnUnfinishedPacketUntilPathReset)
{
  auto* q = static_cast<uint64_t*>(HeapAllocAligned(64, 64));
  q[0] = 5 | (1ull << 15) | (1ull << 60); // five A+D writes announced
  q[1] = 0xE;
  q[2] = 0;
  q[3] = gs::GS_TEXFLUSH;
  DmaSendNormal(DMA_GIF, q, 2); // only one arrives
  EXPECT_EQ(DmaWait(DMA_GIF), 0);
  EXPECT_EQ(sceGsSyncPath(1, 0) & 8, 8);
  GsResetPath();
  EXPECT_EQ(sceGsSyncPath(0, 0), 0);
  // A chain through an address outside memory is an error the wait reports.
  q[0] = (uint64_t{0x0F000000} << 32) | (3u << 28) | 4; // ref outside memory
  q[1] = 0;
  DmaSendChain(DMA_GIF, q);
  EXPECT_EQ(DmaWait(DMA_GIF), 0); // the chain already ran (and stopped) at the kick
  EXPECT_NE(ReadHwReg(D_STAT) & (1u << 15), 0u);
  HeapFree(q);
}
} // namespace

namespace
{
TEST(GsLib, PacketTraceNamesTagsRegistersAndDmaTags)
{
  const std::string path = testing::TempDir() + "gs_trace.txt";
  GsTraceToFile(path);
  auto* q = static_cast<uint64_t*>(HeapAllocAligned(64, 64));
  q[0] = (7ull << 28) | 2; // end tag with two quadwords of data
  q[1] = 0;
  q[2] = 1 | (1ull << 15) | (1ull << 60);
  q[3] = 0xE;
  q[4] = 0x00FF00;
  q[5] = gs::GS_FOGCOL;
  DmaSendChain(DMA_GIF, q);
  GsTraceToFile("");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("dma GIF tag at"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("GIFTAG NLOOP=1 EOP=1"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("FOGCOL FCR=0 FCG=0xff FCB=0"), std::string::npos) << text.str();
  HeapFree(q);
}
} // namespace
