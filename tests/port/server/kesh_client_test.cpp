// kesh_client_test.cpp -- the car racer's builds of client and server agree on the effect
// settings command: three words, after which the batch keeps step.
#include <gtest/gtest.h>

#include <unistd.h>

#include "console/ee/heap.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"

// The car racer's game heap, which its build of the port layer allocates from, and the flag
// its streamed files raise.
void* heap_Alloc(void*, int size)
{
  return console::ee::HeapAlloc(static_cast<size_t>(size));
}
void heap_Free(const void* block)
{
  console::ee::HeapFree(const_cast<void*>(block));
}
int32_t g_diStreamSearching = 0;

// The server module's start (its header shares the command names with the client's).
int rpcIopStart(int argc, char** argv);

namespace
{
namespace sd = console::iop::sd;

TEST(KeshClientTest, EffectSettingsThenAVoiceInOneBatch)
{
  iop_test::InitConsole();
  console::ee::InitHeap();
  iop_test::MakeDisc("port_kesh_client");
  static console::hw::spu2::Spu2& spu = *new console::hw::spu2::Spu2;
  sd::Attach(&spu);
  iop_test::RunOnIop([] { ASSERT_EQ(rpcIopStart(0, nullptr), 0); }, 8);
  sceSifInitRpc(0);
  eeRpcInit(0);
  ASSERT_EQ(eeRpcIsBound(), 1);

  const SndEffectSettings effect{sd::EFFECT_HALL, 0x1234, 0x2345};
  eeRpcSendCommand(SND_CMD_EFFECT | RPC_CMD_BATCH, &effect);
  const SndVoicePlay play{0, 9, SND_SPU_BASE, 0x0777, 0x1000, 0x0800, 0};
  eeRpcSendCommand(SND_CMD_PLAY | RPC_CMD_BATCH, &play);
  EXPECT_EQ(eeRpcBatchBytes(), 16 + 32);
  eeRpcFlushBatch();
  EXPECT_EQ(eeRpcGetError(), 0);

  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(0, 9, sd::PITCH)), 0x0777) << "the batch lost step";
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(0, 9, sd::VOLL)), 0x1000);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(0, 9, sd::VOLR)), 0x0800);
  EXPECT_EQ(sd::GetAddr(sd::VoiceEntry(0, 9, sd::SSA)), SND_SPU_BASE);
  sd::EffectAttr attr;
  ASSERT_EQ(sd::GetEffectAttr(1, &attr), 0);
  EXPECT_EQ(attr.mode, sd::EFFECT_HALL);
  EXPECT_EQ(attr.depth_l, 0x1234);
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::EVOLL)), 0x2345);

  // The car racer's music volume goes out at once, without bit 31.
  sndStreamSetVolume(0x3000);
  EXPECT_EQ(eeRpcGetError(), 0);
}
} // namespace
