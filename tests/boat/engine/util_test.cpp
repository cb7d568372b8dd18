// util_test.cpp -- intrusive lists, timers, the watchdog stack, string helpers and the gamma
// start-up step.
#include <gtest/gtest.h>

#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/list.h"
#include "boat/engine/mem.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/timer.h"
#include "boat/engine/util.h"
#include "boat/engine/watchdog.h"
#include "tests/support/boat/flow_fakes.h"

namespace
{
// The two words before link put it 8 bytes in, which is the offset the test passes to list_Init.
// The list finds a node from its link by that number, so the two have to change together.
struct Node
{
  uint32_t id;
  uint32_t pad;
  ListLink link; // offset 8, as in the sector-touch records
};

// Statics live in the program image, which 32-bit links may point at.
Node g_nodes[5];

// Walks by the links and not by count, so comparing the result checks the chain itself. list_First
// and list_Next hand back nodes, with null at the end.
std::vector<uint32_t> Ids(const List& list)
{
  std::vector<uint32_t> ids;
  for (void* n = list_First(&list); n; n = list_Next(&list, n))
    ids.push_back(static_cast<Node*>(n)->id);
  return ids;
}

TEST(BoatList, AddRemoveAndWalk)
{
  List list;
  list_Init(&list, 8);
  for (uint32_t i = 0; i < 5; ++i)
    g_nodes[i].id = i;
  list_AddBlock(&list, g_nodes, sizeof(Node), 5);
  EXPECT_EQ(list.count, 5u);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.head.get(), &g_nodes[0].link) << "head points at a link, not a node";

  EXPECT_EQ(list_Remove(&list, &g_nodes[2]), &g_nodes[2]);
  EXPECT_FALSE(g_nodes[2].link.next);
  // The list is 0, 1, 3, 4 at this point; taking both ends leaves 1 and 3.
  EXPECT_EQ(static_cast<Node*>(list_RemoveHead(&list))->id, 0u);
  EXPECT_EQ(static_cast<Node*>(list_RemoveTail(&list))->id, 4u);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(list_AddTail(&list, nullptr), nullptr);
  list_Remove(&list, &g_nodes[1]);
  list_Remove(&list, &g_nodes[3]);
  EXPECT_FALSE(list.head);
  EXPECT_FALSE(list.tail);
  EXPECT_EQ(list.count, 0u) << "removing the only node empties the list";
  EXPECT_EQ(list_RemoveHead(&list), nullptr);

  // A node removed from an empty list only has its link cleared.
  g_nodes[0].link.next = console::ee::Ptr32<ListLink>(&g_nodes[1].link);
  list_Remove(&list, &g_nodes[0]);
  EXPECT_FALSE(g_nodes[0].link.next);
  EXPECT_EQ(list.count, 0u);
}

TEST(BoatTimer, SlotsElapsedAdjustAndFullTable)
{
  boat_fakes::Init(1u << 20);
  timer_Init();
  // Timers see a new frame count only after timer_Sample, so each change of the count is followed
  // by one.
  boat_fakes::SetFrameCount(1000);
  timer_Sample();
  int slots[TIMER_SLOTS];
  for (int i = 0; i < TIMER_SLOTS; ++i)
    EXPECT_EQ(slots[i] = timer_Alloc(), i);
  EXPECT_EQ(timer_Alloc(), -1) << "a full table is told apart from slot 0";
  // At frame 1000 an elapsed time of 40 means a start at 960, so frame 1010 reads 50. Adjusting by
  // 20 moves the start to 980 and gives 30; a further 500 would put it at 1480, past the current
  // frame.
  timer_Set(3, 40);
  EXPECT_EQ(timer_GetElapsed(3), 40u);
  boat_fakes::SetFrameCount(1010);
  timer_Sample();
  EXPECT_EQ(timer_GetElapsed(3), 50u);
  timer_Adjust(20, 3);
  EXPECT_EQ(timer_GetElapsed(3), 30u);
  timer_Adjust(500, 3);
  EXPECT_EQ(timer_GetElapsed(3), 0u) << "adjusting past now holds the timer at 0";

  timer_Free(5);
  testing::internal::CaptureStdout();
  timer_Set(5, 7);
  timer_Set(TIMER_SLOTS, 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: Timer 5, Is not allocated\nERROR: Timer 10, Is not allocated\n");
  // Slot 5 is the only free one, so it must be handed out again.
  EXPECT_EQ(timer_Alloc(), 5);

  // Frame counts wrap.
  boat_fakes::SetFrameCount(5);
  timer_Sample();
  // The start is 5 - 10, which wraps to 4294967291; at frame 7 the unsigned difference is 12
  // again.
  timer_Set(0, 10);
  boat_fakes::SetFrameCount(7);
  timer_Sample();
  EXPECT_EQ(timer_GetElapsed(0), 12u);
}

TEST(BoatWatchdog, StackOfOneHundred)
{
  watchdog_SetTimeout(1);
  for (int i = 0; i < WATCHDOG_DEPTH; ++i)
    watchdog_PushTimeout(100 + i);
  EXPECT_EQ(watchdog_GetTimeout(), 199u);
  watchdog_PushTimeout(5000);
  EXPECT_EQ(watchdog_GetTimeout(), 199u) << "the 101st push is ignored";
  // The ignored push must not have been counted: exactly 100 pops lead back to the base value of
  // 1, and one more pop leaves it there.
  for (int i = 0; i < WATCHDOG_DEPTH; ++i)
    watchdog_PopTimeout();
  EXPECT_EQ(watchdog_GetTimeout(), 1u);
  watchdog_PopTimeout();
  EXPECT_EQ(watchdog_GetTimeout(), 1u);
  EXPECT_EQ(watchdog_SetTimeout(10000), 1u);
}

TEST(BoatUtil, CaseRulesAndCopies)
{
  struct Cmp
  {
    const char *a, *b;
    int n, cmp, icmp, nicmp;
  };
  // The results are exactly -1, 0 or 1. "\x80" sorts before "a" because characters compare as
  // signed, making it -128. "{" and "[" differ by 0x20 just as a letter's two cases do, but they
  // are not letters and must stay different.
  const Cmp cases[] = {
      {"abc", "ABC", 3, 1, 0, 0}, {"abc", "ABCD", 3, 1, -1, 0}, {"abX", "ABy", 2, 1, -1, 0},
      {"ABC", "ABC", 0, 0, 0, 0}, {"A", "B", 1, -1, -1, -1},    {"\x80", "a", 1, -1, -1, -1},
      {"{", "[", 1, 1, 1, 1},
  };
  for (const Cmp& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(util_StrCmp(c.a, c.b), c.cmp);
    EXPECT_EQ(util_StrICmp(c.a, c.b), c.icmp);
    EXPECT_EQ(util_StrNICmp(c.a, c.b, c.n), c.nicmp);
  }
  char s[16] = "ab{z}09";
  EXPECT_STREQ(util_StrUpper(s), "AB{Z}09");
  util_StrCat(util_StrCpy(s, "AB"), "cd");
  EXPECT_STREQ(s, "ABcd");
  EXPECT_EQ(util_StrLen(s), 4);
  // Digits run 0 to 9 and then A to Z, so 10 + 25 = 35 is the last one and 36 gives 0.
  EXPECT_EQ(util_DigitChar(35), 'Z');
  EXPECT_EQ(util_DigitChar(36), 0);

  alignas(4) uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  alignas(4) uint8_t dst[12] = {};
  // An unaligned target and a length that is no multiple of 4: bytes 1 to 6 are written, and byte
  // 7 staying 0 shows that no whole word was stored past the end.
  util_MemCpy(dst + 1, src, 6);
  EXPECT_EQ(std::memcmp(dst + 1, src, 6), 0);
  EXPECT_EQ(dst[7], 0);
  // Only the low byte of the value is used, so 0x1AB fills with 0xAB.
  util_MemSet(dst, 0x1AB, 12);
  EXPECT_EQ(dst[11], 0xAB);
  util_MemCpy(dst, src, 8);
  EXPECT_EQ(std::memcmp(dst, src, 8), 0);
  EXPECT_EQ(dst[8], 0xAB);
}

TEST(BoatUtil, GammaAdjustmentAndAlignedBlocks)
{
  boat_fakes::Init(1u << 20);
  standins_Reset();
  const float g = 1.75f;
  // The adjustments are 32-bit words, so the float goes in as its bit pattern; an assignment would
  // convert 1.75 to 1.
  std::memcpy(&boat_fakes::OperatorAdjustments()[8], &g, 4);
  boat_fakes::OperatorAdjustments()[3] = 77;
  EXPECT_EQ(gfx_ApplyGammaAdjustment(), 1);
  // gfx_SetGamma returns the gamma it replaces, which is how the test reads the value just
  // applied. 1.75 is exact in a float, so plain equality holds.
  EXPECT_EQ(gfx_SetGamma(1.0f), 1.75f) << "the gamma came from adjustment 8";
  EXPECT_EQ(game_Adjustments[3], 77u);
  EXPECT_EQ(game_Adjustments[15], 1u);

  void* b = mem_Alloc(100);
  EXPECT_EQ(console::ee::AddrOf(b) % 64, 0u);
  mem_Free(b);
}
} // namespace
