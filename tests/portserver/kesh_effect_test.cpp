// kesh_effect_test.cpp -- the car racer's server: the effect settings command takes three
// words and the batch keeps step after it; settings reach the SPU2 at the next commit, only
// when they change; the music volume word without bit 31.
#include <gtest/gtest.h>

#include "console/iop/libsd.h"
#include "iop/portserver/rpc_iop.h"
#include "tests/portserver/server_support.h"

namespace
{
using namespace ps_test;
namespace sd = console::iop::sd;

uint32_t g_key_off = 0;
void LogSwitch(uint16_t entry, uint32_t mask)
{
  if (entry == sd::CoreEntry(0, sd::KOFF))
    g_key_off |= mask;
}
} // namespace

#include "iop/portserver/sound_rpc_iop.h"

namespace
{
TEST(KeshEffectTest, EffectSettingsAreThreeWordsAndApplyAtTheCommit)
{
  StartServer(false);
  sndIopSetSwitchHook(LogSwitch);
  Args batch;
  batch.W(0x00030005).W(sd::EFFECT_HALL).W(0x1234).W(0x2345);
  batch.W(0x00030004).W(0).W(7);
  batch.W(0x00030011).W(0x3000);
  batch.W(0x00030004).W(0).W(8);
  batch.W(RPC_BATCH_END);
  SendBatch(batch.bytes());
  EXPECT_EQ(g_key_off, (1u << 7) | (1u << 8)) << "the walk lost step after the effect settings";
  sd::EffectAttr attr;
  ASSERT_EQ(sd::GetEffectAttr(1, &attr), 0);
  EXPECT_EQ(attr.mode, sd::EFFECT_HALL);
  EXPECT_EQ(attr.depth_l, 0x1234);
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::EVOLL)), 0x2345);
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::EVOLR)), 0x2345);
  // Unchanged settings are not written again: a volume set behind the server's back stays.
  sd::SetParam(sd::CoreEntry(1, sd::EVOLL), 0x0101);
  SendBatch(Args().W(0x00030005).W(sd::EFFECT_HALL).W(0x1234).W(0x2345).W(RPC_BATCH_END).bytes());
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::EVOLL)), 0x0101);
}
} // namespace
