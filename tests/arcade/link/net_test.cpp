// net_test.cpp -- the packet layer on a fresh board's ethernet controller: frames looped back
// through the chip and fed to its receiver, endpoints and their callbacks, the send statuses,
// groups and the chip's hash, the link's loss and return; the network test's loopback and
// discovery on the same chip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/net/net_chip.h"
#include "cabinet/net/net.h"
#include "cabinet/selftest/st_net.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
alignas(8) uint8_t g_area[NET_BUF_COUNT_AREA];

struct Seen
{
  uint32_t status, length;
  std::vector<uint8_t> header, bytes;
};
std::vector<Seen> g_seen;
int g_answer = NET_TAKE;
uint16_t g_range_offset = 0, g_range_length = 0;

int Record(int phase, NetEndpoint*, uint32_t status, uint32_t length, uint32_t header_length,
           const void* data, NetBuf** out)
{
  if (phase == NET_OFFER)
  {
    Seen s{status, length, {}, {}};
    if (data)
      s.header.assign(static_cast<const uint8_t*>(data),
                      static_cast<const uint8_t*>(data) + header_length);
    g_seen.push_back(s);
    if (g_answer == NET_TAKE || g_answer == NET_TAKE_RANGE)
    {
      net_getbuf(out, 0, 0);
      NetBuf* second = nullptr;
      net_getbuf(&second, 0, 0);
      (*out)->next = second;
      (*out)->offset = g_range_offset;
      (*out)->length = g_range_length;
    }
    return g_answer;
  }
  if (phase == NET_DELIVER)
  {
    auto* chain = static_cast<NetBuf*>(const_cast<void*>(data));
    for (NetBuf* b = chain; b; b = b->next.get())
      g_seen.back().bytes.insert(g_seen.back().bytes.end(), b->data + b->offset,
                                 b->data + b->offset + b->length);
    g_seen.back().length = length;
    net_freebuf(chain, 0);
  }
  return 0;
}

class Net : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    InterruptsOn();
    g_seen.clear();
    g_answer = NET_TAKE;
    g_range_offset = g_range_length = 0;
    ASSERT_EQ(net_init(g_area, sizeof g_area, nullptr, 0), 2u);
  }
  void TearDown() override
  {
    net_stop();
    CabKernel::TearDown();
  }
  static board::NetChip& Chip() { return board::Current().net(); }
  // A chain of `n` bytes, i & 0xFF at byte i, in buffers of at most `per`.
  static NetBuf* Chain(size_t n, size_t per = 256)
  {
    NetBuf *head = nullptr, *tail = nullptr;
    for (size_t at = 0; at < n || !head;)
    {
      NetBuf* b = nullptr;
      if (net_getbuf(&b, 0, 0) != 1)
        return head;
      const size_t k = std::min(per, n - at);
      for (size_t i = 0; i < k; i++)
        b->data[i] = uint8_t(at + i);
      b->length = uint16_t(k);
      at += k;
      if (tail)
        tail->next = b;
      else
        head = b;
      tail = b;
    }
    return head;
  }
  static void Loop(uint32_t id, bool on) { net_ioctl(id, 3, 0x2000, on); }
  static void Settle()
  {
    for (int i = 0; i < 20; i++)
      WaitUs(500);
  }
  static std::vector<uint8_t> Frame(const uint8_t* destination, size_t n)
  {
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; i++)
      f[i] = uint8_t(0x40 + i);
    std::memcpy(f.data(), destination, 6);
    f[12] = 0x55;
    f[13] = 0x8F;
    return f;
  }
};

TEST_F(Net, LoopsAChainBackAsOneFrameAndLeavesTheChainToTheCaller)
{
  const uint32_t id = net_open("SMC0", Record, NET_EP_PEEK | NET_EP_DELIVER, 8, 6);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(id >> 28, 0xFu);
  Loop(id, true);
  const uint32_t free_before = net_free_buffers();
  NetBuf* chain = Chain(300, 200);
  ASSERT_EQ(net_send(id, net_station(), chain, 0), NET_SENT);
  // Only the layer's header buffer went back; the chain is the caller's.
  EXPECT_EQ(net_free_buffers(), free_before - 2);
  Settle();
  ASSERT_EQ(g_seen.size(), 1u);
  const Seen& s = g_seen[0];
  EXPECT_EQ(s.length, 316u);
  // The peeked header: the source (this station) and the link's type.
  ASSERT_EQ(s.header.size(), 8u);
  EXPECT_EQ(0, std::memcmp(s.header.data(), net_station(), 6));
  EXPECT_EQ(s.header[6], 0x55);
  EXPECT_EQ(s.header[7], 0x8F);
  ASSERT_EQ(s.bytes.size(), 316u);
  for (size_t i = 0; i < 300; i++)
    ASSERT_EQ(s.bytes[16 + i], uint8_t(i)) << i;
  const NetEndpoint* e = net_endpoint(id);
  EXPECT_EQ(e->sends, 1u);
  EXPECT_EQ(e->taken, 1u);
  EXPECT_EQ(net_stats()->unicast, 1u);
  net_freebuf(chain, 0);
  EXPECT_EQ(net_free_buffers(), free_before);
}

TEST_F(Net, ReportsAnOddFrameByItsCountAndCopiesOnlyARange)
{
  ASSERT_NE(net_open("SMC0", Record, NET_EP_PEEK | NET_EP_DELIVER, 4, 12), 0u);
  // 61 bytes: the chip's count is 66 with the odd bit set. 55 (count 60, odd) is a runt,
  // counted and dropped.
  Chip().Receive(Frame(net_station(), 55).data(), 55);
  Chip().Receive(Frame(net_station(), 61).data(), 61);
  Settle();
  EXPECT_EQ(net_stats()->too_short, 1u);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].length, 61u);
  EXPECT_TRUE(g_seen[0].status & 0x1000);
  ASSERT_EQ(g_seen[0].bytes.size(), 61u);
  EXPECT_EQ(g_seen[0].bytes[60], uint8_t(0x40 + 60));
  // Answer 5: the range the endpoint names, cut to the frame.
  g_seen.clear();
  g_answer = NET_TAKE_RANGE;
  g_range_offset = 40;
  g_range_length = 1000;
  Chip().Receive(Frame(net_station(), 100).data(), 100);
  Settle();
  ASSERT_EQ(g_seen.size(), 1u);
  ASSERT_EQ(g_seen[0].bytes.size(), 60u);
  EXPECT_EQ(g_seen[0].bytes[0], uint8_t(0x40 + 40));
  EXPECT_EQ(net_free_buffers(), 100u);
}

TEST_F(Net, OffersAFrameUntilAnEndpointTakesIt)
{
  // The first declines, the second handles it without a copy, the third never sees it.
  static int order[3];
  static int calls;
  calls = 0;
  auto decline = [](int phase, NetEndpoint*, uint32_t, uint32_t, uint32_t, const void*, NetBuf**)
  { return phase == NET_OFFER ? (order[0] = ++calls, 2) : 0; };
  auto handle = [](int phase, NetEndpoint*, uint32_t, uint32_t, uint32_t, const void*, NetBuf**)
  { return phase == NET_OFFER ? (order[1] = ++calls, 6) : 0; };
  auto never = [](int phase, NetEndpoint*, uint32_t, uint32_t, uint32_t, const void*, NetBuf**)
  { return phase == NET_OFFER ? (order[2] = ++calls, 4) : 0; };
  order[0] = order[1] = order[2] = 0;
  net_open("SMC0", decline, NET_EP_PEEK, 2, 12);
  net_open("SMC0", handle, NET_EP_PEEK, 2, 12);
  net_open("SMC0", never, NET_EP_PEEK, 2, 12);
  Chip().Receive(Frame(net_station(), 64).data(), 64);
  Settle();
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
  EXPECT_EQ(order[2], 0);
  EXPECT_EQ(net_free_buffers(), 100u);
}

TEST_F(Net, RefusesSendsWithTheirStatusesAndKeepsTheChain)
{
  const uint32_t id = net_open("SMC0", Record, NET_EP_PEEK, 0, 0);
  ASSERT_NE(id, 0u);
  const uint8_t to[6] = {0x02, 0, 0, 0, 0, 9};
  // One frame's worth: 1,514 with the header; a byte more is refused whole.
  NetBuf* fits = Chain(1514 - 16);
  NetBuf* over = Chain(1514 - 16 + 1);
  EXPECT_EQ(net_send(id, to, fits, 0), NET_SENT);
  EXPECT_EQ(net_send(id, to, over, 0), NET_TOO_LONG);
  // A buffer whose data would lie past its area.
  NetBuf* bad = Chain(10);
  bad->offset = 250;
  EXPECT_EQ(net_send(id, to, bad, 0), NET_TOO_LONG);
  // An id naming slot 15, a closed endpoint's id.
  EXPECT_EQ(net_send(0xF000001Fu, to, fits, 0), NET_BAD_ID);
  const uint32_t closed = net_open("SMC0", Record, 0, 0, 0);
  EXPECT_EQ(net_close(closed), 0u);
  EXPECT_EQ(net_close(closed), NET_BAD_ID);
  EXPECT_EQ(net_send(closed, to, fits, 0), NET_BAD_ID);
  net_freebuf(fits, 0);
  net_freebuf(over, 0);
  net_freebuf(bad, 0);
  EXPECT_EQ(net_free_buffers(), 100u);
  // No buffer left for the header.
  NetBuf* all = Chain(100 * 256);
  EXPECT_EQ(net_free_buffers(), 0u);
  NetBuf* one = all->next.get();
  all->next = nullptr;
  EXPECT_EQ(net_send(id, to, all, 0), NET_NO_BUFFER);
  net_freebuf(all, 0);
  net_freebuf(one, 0);
  // With the interrupt action held off, the transmit ring's four slots stay taken.
  Settle();
  NetBuf* small = Chain(40);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(net_send(id, to, small, 0), NET_SENT) << i;
  EXPECT_EQ(net_send(id, to, small, 0), NET_RING_FULL);
  CabIntLevelSet(level);
  Settle();
  EXPECT_EQ(net_send(id, to, small, 0), NET_SENT);
  net_freebuf(small, 0);
}

TEST_F(Net, KeepsEndpointsToFifteenAndBuffersOffTheFreeListOnce)
{
  for (int i = 0; i < NET_ENDPOINTS; i++)
    EXPECT_NE(net_open("SMC0", Record, 0, 0, 0), 0u) << i;
  EXPECT_EQ(net_open("SMC0", Record, 0, 0, 0), 0u);
  EXPECT_EQ(net_open("SMC1", Record, 0, 0, 0), 0u);
  NetBuf* b = nullptr;
  ASSERT_EQ(net_getbuf(&b, 0, 0), 1u);
  EXPECT_EQ(net_free_buffers(), 99u);
  net_freebuf(b, 0);
  net_freebuf(b, 0);
  EXPECT_EQ(net_free_buffers(), 100u);
  // The pool still hands out each buffer once.
  std::vector<NetBuf*> taken;
  while (net_getbuf(&b, 0, 0) == 1)
    taken.push_back(b);
  EXPECT_EQ(taken.size(), 100u);
  EXPECT_EQ(net_getbuf(&b, 0, 0), NET_NO_BUFFER);
}

TEST_F(Net, JoinsGroupsByTheChipsHash)
{
  const uint8_t addresses[][6] = {{0x01, 0, 0x5E, 0, 0, 1},
                                  {0x03, 0x4B, 0x56, 0, 1, 3},
                                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
                                  {0x33, 0x33, 0, 0, 0, 0x16}};
  for (const auto& a : addresses)
    EXPECT_EQ(net_hash(a), board::NetMulticastHash(a));
  const uint32_t id = net_open("SMC0", Record, NET_EP_PEEK | NET_EP_DELIVER, 0, 0);
  uint8_t g3[6], g4[6];
  ASSERT_EQ(net_join_group(id, 3, g3), 1u);
  ASSERT_EQ(net_join_group(id, 4, g4), 1u);
  EXPECT_EQ(g4[5], uint8_t(g3[5] + 1));
  EXPECT_TRUE(g3[0] & 1);
  ASSERT_EQ(net_leave_group(id, 4, g4), 1u);
  // Leaving group 3 with group 4's address is refused: group 3 still hears its frames.
  EXPECT_EQ(net_leave_group(id, 3, g4), NET_BAD_ID);
  Chip().Receive(Frame(g3, 64).data(), 64);
  Chip().Receive(Frame(g4, 64).data(), 64);
  Settle();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(g_seen[0].status & 0x0001);
  EXPECT_EQ(net_stats()->multicast, 1u);
  ASSERT_EQ(net_leave_group(id, 3, g3), 1u);
  Chip().Receive(Frame(g3, 64).data(), 64);
  Settle();
  EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(Net, LosesFramesWhileTheCableIsOutAndComesBackWhole)
{
  const uint32_t id = net_open("SMC0", Record, NET_EP_PEEK | NET_EP_DELIVER, 0, 0);
  const uint8_t to[6] = {0x02, 0, 0, 0, 0, 9};
  NetBuf* chain = Chain(64);
  Chip().SetLink(false);
  Settle();
  EXPECT_FALSE(net_link_up());
  EXPECT_EQ(net_send(id, to, chain, 0), NET_SENT);
  Settle();
  EXPECT_EQ(net_stats()->tx_errors[2], 1u); // no carrier
  EXPECT_EQ(net_stats()->tx_failed, 1u);
  Chip().SetLink(true);
  Settle();
  EXPECT_TRUE(net_link_up());
  EXPECT_GE(net_stats()->eph, 2u);
  // The chip was set up again: the station address still takes frames.
  Chip().Receive(Frame(net_station(), 64).data(), 64);
  Settle();
  EXPECT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(net_send(id, to, chain, 0), NET_SENT);
  net_freebuf(chain, 0);
}

// ---- the network test ----

TEST_F(Net, LoopbackPassesInEachModeWhileOtherCabinetsBroadcast)
{
  net_stop();
  // Another cabinet's discovery frames, of the test's own type, arrive all through the test.
  static std::vector<uint8_t> hello(66, 'B');
  std::memset(hello.data(), 0xFF, 6);
  hello[12] = 0x55;
  hello[13] = 0x8E;
  hello[16] = 0xC9;
  hello[17] = 0xB9;
  board::Board& b = board::Current();
  for (int ms = 1; ms < 400; ms += 7)
    b.Schedule(b.Now() + uint64_t(ms) * 1000000,
               [] { Chip().Receive(hello.data(), hello.size()); });
  for (uint32_t mode : {0x2000u, 2u, 0x2002u})
    EXPECT_EQ(net_loop_test(mode), 0) << mode;
}

TEST_F(Net, DiscoveryCountsCabinetsUntilTheTableIsFull)
{
  net_stop();
  ASSERT_EQ(net_discover(NET_DISCOVER_START), 0);
  EXPECT_EQ(net_discover(0), 0);
  // Answers from other cabinets: the payload's mark, then three full 16-byte texts.
  auto hello = [](int cabinet)
  {
    std::vector<uint8_t> f(16 + 50, 0);
    std::memset(f.data(), 0xFF, 6);
    const uint8_t source[6] = {0x02, 0x4B, 0x56, 0x80, 0, uint8_t(cabinet)};
    std::memcpy(f.data() + 6, source, 6);
    f[12] = 0x55;
    f[13] = 0x8E;
    f[16] = 0xC9;
    f[17] = 0xB9;
    std::memset(f.data() + 18, 'A' + cabinet, 48);
    return f;
  };
  for (int c = 1; c <= 3; c++)
    Chip().Receive(hello(c).data(), 66);
  Chip().Receive(hello(2).data(), 66);
  Settle();
  EXPECT_EQ(net_discover(0), 3);
  const NetNode* two = nullptr;
  for (int i = 1; i < NET_NODES; i++)
    if (const NetNode* n = net_node(i); n && n->address[5] == 2)
      two = n;
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->received, 2u);
  EXPECT_EQ(std::string(two->texts[1], 16), std::string(16, 'C'));
  // Nine others in all: the table of eight is full.
  for (int c = 4; c <= 9; c++)
    Chip().Receive(hello(c).data(), 66);
  Settle();
  EXPECT_EQ(net_discover(0), NET_LOOP_NODE);
  EXPECT_EQ(net_discover(NET_DISCOVER_STOP), 0);
}
} // namespace
