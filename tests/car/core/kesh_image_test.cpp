// kesh_image_test.cpp -- the generated KESH.IMG through the car racer's real port server in
// process: every row of the game file table reads whole and links, and the heap comes back.
#include <gtest/gtest.h>

#include <cstring>

#include "car/core/file.h"
#include "car/core/heap.h"
#include "car/core/res.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/support/car/car_fakes.h"
#include "tests/support/car/heap_check.h"
#include "tools/mkkeshdata/kesh_content.h"

int rpcIopStart(int argc, char** argv);

namespace
{
TEST(CarKeshImage, EverySetReadsWholeAndLinksThroughThePortServer)
{
  iop_test::InitConsole();
  console::ee::InitHeap();
  iop_test::MakeDisc("car_core_kesh_image");
  console::SetSetting("CONSOLE_HOST_ROOT", KESH_DATA_DIR);
  iop_test::RunOnIop([] { ASSERT_EQ(rpcIopStart(0, nullptr), 0); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  ASSERT_EQ(eeRpcIsBound(), 1);
  diInit();
  ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  heap_Init(500, 250);
  const uint32_t largest = heap_LargestFree(nullptr);

  int linkedSets = 0;
  for (int i = 0; i < RES_FILE_COUNT; ++i)
  {
    const int s = res_Load(i, 0, 0, 0, nullptr);
    ASSERT_GE(s, 0) << g_gameFileTable.name[i];
    ASSERT_EQ(res_IsLoaded(s), 1) << g_gameFileTable.name[i];
    const kesh_content::Bytes want = kesh_content::FileBytes(i);
    if (!g_gameFileTable.hasDisplayData[i])
      EXPECT_EQ(std::memcmp(res_Buffer(s), want.data(), want.size()), 0) << i;
    else
      linkedSets += res_IsReady(s);
    res_Unload(s, 0);
  }
  EXPECT_EQ(linkedSets, 16 + 212);
  EXPECT_EQ(heap_LargestFree(nullptr), largest);
  EXPECT_EQ(car_test::CheckHeapChain(g_mainHeap), "");

  // The small message file goes to the server's cache first, the large track set does not.
  car_fakes::Reset();
  uint32_t size = 0;
  void* small = file_Read("texte.lzs", nullptr, &size, 1);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(car_fakes::Preloads().empty()) << "11,000 bytes are past the preload limit";
  heap_Free(small);
  void* path = file_Read("obstacle1path.lzs", nullptr, &size, 1);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(car_fakes::Preloads(), (std::vector<std::string>{"ps2all\\obstacle1path.lzs"}));
  heap_Free(path);
}
} // namespace
