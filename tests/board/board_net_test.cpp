// board_net_test.cpp -- the ethernet controller driven through its registers as a packet
// layer drives it, on the virtual clock (the segment's watch on the real one): the MMU and its
// interrupts, frames out and back in through loopback and the segment's side, the filter, the
// receive status bits, overrun, DMA.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/bus/ram.h"
#include "board/devices/board_regs.h"
#include "board/devices/sysctl.h"
#include "board/net/net_chip.h"
#include "board/net/net_segment.h"
#include "console/base/settings.h"
#include "tests/support/board_fresh.h"

namespace
{
using namespace board;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t K1 = 0xA0000000;
constexpr uint32_t NET = K1 | NET_BASE;
constexpr int BANK = 0xE, TCR = 0x0, EPH = 0x2, RCR = 0x4, MIR = 0x8, IA0 = 0x4, CONTROL = 0xC;
constexpr int MMU = 0x0, PNR = 0x2, FIFO = 0x4, POINTER = 0x6, DATA = 0x8, INT = 0xC;
constexpr int MT = 0x0, REVISION = 0xA;
constexpr uint8_t STATION[6] = {0x00, 0x40, 0x96, 0x80, 0x12, 0x34};

class NetTest : public ::testing::Test
{
protected:
  void SetUp() override { Start("virtual"); }
  static void Start(const char* clock)
  {
    boardfresh::Make(clock, [] {});
    Bank(1);
    for (int i = 0; i < 6; i += 2)
      W(IA0 + i, uint16_t(STATION[i] | STATION[i + 1] << 8));
    Bank(0);
    W(TCR, NET_TCR_TXENA | NET_TCR_PAD);
    W(RCR, NET_RCR_RXEN);
    Bank(2);
  }
  void TearDown() override { SetCurrent(nullptr); }

  static NetChip& Chip() { return Current().net(); }
  static void Bank(int b) { cab_io_w16(NET + 2 * BANK, uint16_t(b)); }
  static void W(int reg, uint16_t v) { cab_io_w16(NET + 2 * uint32_t(reg), v); }
  static uint16_t R(int reg) { return cab_io_r16(NET + 2 * uint32_t(reg)); }
  static uint8_t Status() { return uint8_t(R(INT)); }
  // Board time passes until `done`, at most 10 ms.
  template <typename Fn> static bool WaitFor(Fn done)
  {
    const uint64_t until = Current().Now() + 10 * NS_PER_MS;
    while (!done())
    {
      if (Current().Now() > until)
        return false;
      CabIdle();
    }
    return true;
  }

  static Bytes Frame(const uint8_t* destination, size_t size, uint8_t salt = 0)
  {
    Bytes f(size);
    std::memcpy(f.data(), destination, 6);
    std::memcpy(f.data() + 6, STATION, 6);
    for (size_t i = 12; i < size; i++)
      f[i] = uint8_t(i * 13 + salt);
    return f;
  }

  // Allocates, writes `frame` as a packet layer does (pointer 0x4002: count, data, control
  // byte) and queues it; the packet number.
  static int Send(const Bytes& frame)
  {
    const size_t count = (frame.size() & ~size_t(1)) + 6;
    W(MMU, uint16_t(0x20 | ((count - 1) / NET_PAGE)));
    if (!(Status() & NET_INT_ALLOC))
      return -1;
    const int n = R(PNR) >> 8;
    W(PNR, uint16_t(n));
    W(POINTER, 0x4002);
    W(DATA, uint16_t(count));
    size_t i = 0;
    for (; i + 2 <= frame.size(); i += 2)
      W(DATA, uint16_t(frame[i] | frame[i + 1] << 8));
    W(DATA, uint16_t(frame.size() & 1 ? (0x20 << 8) | frame[i] : 0));
    W(MMU, 0xC0);
    return n;
  }

  // The top receive frame: its status word and bytes (length by the odd bit).
  static Bytes ReadFrame(uint16_t& status)
  {
    W(POINTER, 0xE000);
    status = R(DATA);
    const size_t count = R(DATA) & 0x7FF;
    const size_t length = count - ((status & NET_RX_ODD) ? 5 : 6);
    Bytes f(length);
    for (size_t i = 0; i < length; i += 2)
    {
      const uint16_t w = R(DATA);
      f[i] = uint8_t(w);
      if (i + 1 < length)
        f[i + 1] = uint8_t(w >> 8);
    }
    return f;
  }
};

TEST_F(NetTest, BanksSelectTheirRegistersAndTheSignatureReadsBack)
{
  Bank(3);
  EXPECT_EQ(R(BANK), 0x3303);
  EXPECT_EQ(R(REVISION), NET_REVISION);
  Bank(1);
  EXPECT_EQ(R(BANK), 0x3301);
  EXPECT_EQ(R(IA0 + 2), STATION[2] | STATION[3] << 8);
  // The same offset in another bank is another register.
  Bank(0);
  EXPECT_EQ(R(EPH) & NET_EPH_LINK_OK, NET_EPH_LINK_OK);
  EXPECT_EQ(R(MIR), NET_PAGES << 8 | NET_PAGES);
}

TEST_F(NetTest, AllocationAnswersByItsInterruptUntilMemoryIsGone)
{
  // Eight pages three times: the third finds none left.
  W(MMU, 0x27);
  ASSERT_TRUE(Status() & NET_INT_ALLOC);
  const int first = R(PNR) >> 8;
  W(MMU, 0x27);
  W(MMU, 0x27);
  ASSERT_TRUE(Status() & NET_INT_ALLOC);
  W(MMU, 0x20);
  EXPECT_FALSE(Status() & NET_INT_ALLOC);
  EXPECT_EQ(R(PNR) >> 8, 0x80); // failed
  // The allocation result's byte alone, in the word's upper lanes.
  EXPECT_EQ(cab_io_r8(NET + 2 * PNR + 2), 0x80);
  // Releasing the first makes room; the MMU's reset frees everything.
  W(PNR, uint16_t(first));
  W(MMU, 0xA0);
  W(MMU, 0x20);
  EXPECT_TRUE(Status() & NET_INT_ALLOC);
  W(MMU, 0x40);
  Bank(0);
  EXPECT_EQ(R(MIR) >> 8, NET_PAGES);
}

TEST_F(NetTest, LoopbackReturnsAFrameWithItsOddByteAndInterrupts)
{
  Bank(0);
  W(TCR, NET_TCR_TXENA | NET_TCR_PAD | NET_TCR_EPH_LOOP);
  Bank(2);
  W(INT, uint16_t((NET_INT_RCV | NET_INT_TX) << 8)); // the mask
  cab_io_w32(K1 | BR_INT_SOURCES, SOURCE_NET);
  const Bytes sent = Frame(STATION, 61); // odd: a count of 66 holds 61 bytes
  const int n = Send(sent);
  ASSERT_GE(n, 0);
  EXPECT_FALSE(Status() & NET_INT_TX_EMPTY);
  ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_RCV) != 0; }));
  EXPECT_TRUE(cab_io_r32(K1 | BR_INT_PENDING) & SOURCE_NET);
  EXPECT_TRUE(Status() & NET_INT_TX);
  EXPECT_TRUE(Status() & NET_INT_TX_EMPTY);
  EXPECT_EQ(R(FIFO) & 0xFF, n); // the completed packet
  W(PNR, uint16_t(n));
  W(POINTER, 0x2000); // its status word, written back by the chip
  EXPECT_EQ(R(DATA) & (NET_EPH_TX_SUC | NET_EPH_LINK_OK), NET_EPH_TX_SUC | NET_EPH_LINK_OK);
  W(INT, uint16_t((NET_INT_RCV | NET_INT_TX) << 8 | NET_INT_TX)); // acknowledge
  EXPECT_FALSE(Status() & NET_INT_TX);
  uint16_t status = 0;
  EXPECT_EQ(ReadFrame(status), sent);
  EXPECT_EQ(status & 0xAC00, 0);
  EXPECT_TRUE(status & NET_RX_ODD);
  W(MMU, 0x80); // remove and release
  EXPECT_FALSE(Status() & NET_INT_RCV);
  EXPECT_FALSE(cab_io_r32(K1 | BR_INT_PENDING) & SOURCE_NET);
  W(PNR, uint16_t(n));
  W(MMU, 0xA0);
  Bank(0);
  EXPECT_EQ(R(MIR) >> 8, NET_PAGES);
}

TEST_F(NetTest, SixtyByteCountWithTheOddBitReads55)
{
  Chip().Receive(Frame(STATION, 55).data(), 55);
  uint16_t status = 0;
  W(POINTER, 0xE000);
  status = R(DATA);
  EXPECT_EQ(R(DATA), 60);
  EXPECT_TRUE(status & NET_RX_ODD);
  EXPECT_EQ(ReadFrame(status).size(), 55u);
}

TEST_F(NetTest, FramesGoToTheSegmentPaddedAndNotWithoutALink)
{
  Bytes out;
  Chip().transmit = [&out](const uint8_t* f, size_t n) { out.assign(f, f + n); };
  static const uint8_t OTHER[6] = {0x00, 0x40, 0x96, 0x80, 0x00, 0x07};
  const Bytes sent = Frame(OTHER, 20);
  ASSERT_GE(Send(sent), 0);
  ASSERT_TRUE(WaitFor([&out] { return !out.empty(); }));
  ASSERT_EQ(out.size(), NET_FRAME_MIN);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), out.begin()));
  EXPECT_EQ(Status() & NET_INT_RCV, 0); // not looped back
  W(INT, NET_INT_TX);
  EXPECT_FALSE(Status() & NET_INT_TX);
  // The cable out: the frame is lost, the EPH status says so and interrupts.
  Bank(1);
  W(CONTROL, NET_CTL_TE | NET_CTL_LE);
  Bank(2);
  Chip().SetLink(false);
  EXPECT_TRUE(Status() & NET_INT_EPH);
  out.clear();
  ASSERT_GE(Send(sent), 0);
  ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_TX) != 0; }));
  EXPECT_TRUE(out.empty());
  Bank(0);
  EXPECT_EQ(R(EPH) & (NET_EPH_LOST_CARR | NET_EPH_LINK_OK), NET_EPH_LOST_CARR);
}

TEST_F(NetTest, TheFilterTakesItsStationBroadcastAndJoinedGroups)
{
  static const uint8_t OTHER[6] = {0x00, 0x40, 0x96, 0x80, 0x00, 0x07};
  static const uint8_t BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static const uint8_t GROUP[6] = {0x09, 0x00, 0x2B, 0x00, 0x00, 0x03};
  uint8_t other_group[6] = {0x09, 0x00, 0x2B, 0x00, 0x00, 0x04};
  while (NetMulticastHash(other_group) == NetMulticastHash(GROUP))
    other_group[5]++;
  const int h = NetMulticastHash(GROUP);
  Bank(3);
  W(MT + (h / 16) * 2, uint16_t(1u << (h % 16)));
  Bank(2);
  struct Case
  {
    const uint8_t* destination;
    bool taken;
    uint16_t kind;
  };
  const Case cases[] = {
      {STATION, true, 0},
      {OTHER, false, 0},
      {BROADCAST, true, NET_RX_BROADCAST},
      {GROUP, true, NET_RX_MULTICAST},
      {other_group, false, 0},
  };
  for (const Case& c : cases)
  {
    const uint64_t before = Chip().counts().received;
    Chip().Receive(Frame(c.destination, 64).data(), 64);
    EXPECT_EQ(Chip().counts().received - before, c.taken ? 1u : 0u) << int(c.destination[5]);
    if (!c.taken)
      continue;
    uint16_t status = 0;
    ReadFrame(status);
    EXPECT_EQ(status & (NET_RX_BROADCAST | NET_RX_MULTICAST), c.kind);
    W(MMU, 0x80);
  }
  // All multicast: the other group too.
  Bank(0);
  W(RCR, NET_RCR_RXEN | NET_RCR_ALMUL);
  Bank(2);
  EXPECT_TRUE(Chip().Receive(Frame(other_group, 64).data(), 64));
  EXPECT_TRUE(Status() & NET_INT_RCV);
}

TEST_F(NetTest, ShortLongAndOverrunFramesAreMarked)
{
  uint16_t status = 0;
  Chip().Receive(Frame(STATION, 20).data(), 20);
  ReadFrame(status);
  EXPECT_EQ(status & 0xAC00, NET_RX_TOO_SHORT);
  W(MMU, 0x80);
  // Too long: cut at 1518 bytes, never past the packet's pages.
  const Bytes big = Frame(STATION, 1600);
  Chip().Receive(big.data(), big.size());
  const Bytes got = ReadFrame(status);
  EXPECT_EQ(status & 0xAC00, NET_RX_TOO_LONG);
  EXPECT_EQ(got.size(), NET_FRAME_MAX);
  W(MMU, 0x80);
  // Memory full: the overrun's interrupt, and the frames before it kept.
  int taken = 0;
  while (Chip().counts().overruns == 0 && taken < 100)
  {
    Chip().Receive(Frame(STATION, 1000).data(), 1000);
    taken++;
  }
  EXPECT_EQ(taken, NET_PAGES / 4 + 1);
  EXPECT_TRUE(Status() & NET_INT_RX_OVRN);
  W(INT, NET_INT_RX_OVRN);
  EXPECT_FALSE(Status() & NET_INT_RX_OVRN);
}

TEST_F(NetTest, DmaMovesALargeFrameThroughTheDataRegister)
{
  Bank(0);
  W(TCR, NET_TCR_TXENA | NET_TCR_EPH_LOOP);
  Bank(2);
  const Bytes sent = Frame(STATION, 1500);
  const size_t count = sent.size() + 6;
  W(MMU, uint16_t(0x20 | ((count - 1) / NET_PAGE)));
  const int n = R(PNR) >> 8;
  W(PNR, uint16_t(n));
  W(POINTER, 0x4002);
  W(DATA, uint16_t(count));
  // The frame in RAM, moved word by word into the data register.
  constexpr uint32_t BUFFER = 0x00100000;
  std::memcpy(reinterpret_cast<void*>(uintptr_t(RAM_UNCACHED_BASE | BUFFER)), sent.data(),
              sent.size());
  cab_io_w32(K1 | SC_DMA0_COUNT, uint32_t(sent.size()));
  cab_io_w32(K1 | SC_DMA0_SOURCE, BUFFER);
  cab_io_w32(K1 | SC_DMA0_DEST, NET_BASE + 2 * DATA);
  cab_io_w32(K1 | SC_DMA0_CONTROL, 0xA00 | DMA_DEST_HOLD);
  ASSERT_TRUE(WaitFor([] { return !(cab_io_r32(K1 | SC_DMA0_CONTROL) & DMA_ENABLE); }));
  W(DATA, 0); // the control byte: even
  W(MMU, 0xC0);
  ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_RCV) != 0; }));
  // And out again into RAM, after the status word and count.
  W(POINTER, 0xE004);
  constexpr uint32_t BACK = 0x00200000;
  cab_io_w32(K1 | SC_DMA0_COUNT, uint32_t(sent.size()));
  cab_io_w32(K1 | SC_DMA0_SOURCE, NET_BASE + 2 * DATA);
  cab_io_w32(K1 | SC_DMA0_DEST, BACK);
  cab_io_w32(K1 | SC_DMA0_CONTROL, 0xA00 | DMA_SOURCE_HOLD);
  ASSERT_TRUE(WaitFor([] { return !(cab_io_r32(K1 | SC_DMA0_CONTROL) & DMA_ENABLE); }));
  EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(uintptr_t(RAM_UNCACHED_BASE | BACK)), sent.data(),
                        sent.size()),
            0);
}

// The segment's side, with this test as cabinet 1 of a segment of its own ports.
class SegmentTest : public NetTest
{
protected:
  void SetUp() override
  {
    // Eight ports of their own for each test process, so parallel runs never meet.
    m_port = uint16_t(20000 + (getpid() % 4000) * 8);
    console::SetSetting("BOARD_NET_PORT", std::to_string(m_port));
    console::SetSetting("BOARD_NET_ID", "0");
    console::SetSetting("BOARD_NET_PEERS", "0-1");
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_EQ(Bind(m_fd, uint16_t(m_port + 1)), 0);
    NetTest::SetUp();
  }
  void TearDown() override
  {
    NetTest::TearDown();
    close(m_fd);
    for (const char* name :
         {"BOARD_NET_PORT", "BOARD_NET_ID", "BOARD_NET_PEERS", "BOARD_NET_FAULTS", "BOARD_NET"})
      console::SetSetting(name, "");
  }
  static int Bind(int fd, uint16_t port)
  {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  // A datagram from `fd` to cabinet 0.
  void SendTo0(int fd, const Bytes& frame) const
  {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(
        sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a),
        ssize_t(frame.size()));
  }
  int Datagrams() const
  {
    uint8_t buffer[2048];
    int n = 0;
    while (recv(m_fd, buffer, sizeof buffer, 0) > 0)
      n++;
    return n;
  }
  uint16_t m_port = 0;
  int m_fd = -1;
};

TEST_F(SegmentTest, FramesCrossTheSegmentBothWays)
{
  static const uint8_t ONE[6] = {0x00, 0x40, 0x96, 0x80, 0x00, 0x01};
  ASSERT_TRUE(Current().net_segment().Joined());
  ASSERT_GE(Send(Frame(ONE, 100)), 0);
  ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_TX) != 0; }));
  uint8_t buffer[2048];
  ASSERT_EQ(recv(m_fd, buffer, sizeof buffer, 0), 100);
  EXPECT_EQ(std::memcmp(buffer, ONE, 6), 0);
  // In: a whole frame for this station; the poll hands it to the chip.
  SendTo0(m_fd, Frame(STATION, 80, 7));
  ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_RCV) != 0; }));
  uint16_t status = 0;
  EXPECT_EQ(ReadFrame(status), Frame(STATION, 80, 7));
}

TEST_F(SegmentTest, HostileDatagramsAreDroppedAndCounted)
{
  SendTo0(m_fd, Bytes(13, 0xFF));                      // no ethernet header
  SendTo0(m_fd, Frame(STATION, 1519));                 // past the longest frame
  const int stranger = socket(AF_INET, SOCK_DGRAM, 0); // a port outside the segment
  ASSERT_EQ(Bind(stranger, uint16_t(m_port + 8)), 0);
  SendTo0(stranger, Frame(STATION, 64));
  close(stranger);
  const NetSegment& segment = Current().net_segment();
  ASSERT_TRUE(
      WaitFor([&segment]
              { return segment.counts().dropped_size + segment.counts().dropped_stranger == 3; }));
  EXPECT_EQ(segment.counts().dropped_size, 2u);
  EXPECT_EQ(segment.counts().received, 0u);
  EXPECT_FALSE(Status() & NET_INT_RCV);
}

TEST_F(SegmentTest, AnInjectedLossDropsItsShare)
{
  console::SetSetting("BOARD_NET_FAULTS", "lose=30");
  NetTest::SetUp(); // a board that reads it
  static const uint8_t ONE[6] = {0x00, 0x40, 0x96, 0x80, 0x00, 0x01};
  int got = 0;
  for (int i = 0; i < 400; i++)
  {
    ASSERT_GE(Send(Frame(ONE, 64)), 0);
    ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_TX) != 0; }));
    W(INT, NET_INT_TX);
    W(MMU, 0xE0);
    W(MMU, 0x40);
    got += Datagrams();
  }
  EXPECT_EQ(Current().net_segment().counts().lost, uint64_t(400 - got));
  EXPECT_GT(got, 400 * 60 / 100);
  EXPECT_LT(got, 400 * 80 / 100);
}

TEST_F(SegmentTest, AnInjectedDelayHoldsItsShareBackAndLosesNone)
{
  console::SetSetting("BOARD_NET_FAULTS", "delay=50:1000");
  NetTest::SetUp();
  static const uint8_t ONE[6] = {0x00, 0x40, 0x96, 0x80, 0x00, 0x01};
  constexpr int FRAMES = 40;
  int on_time = 0;
  for (int i = 0; i < FRAMES; i++)
  {
    ASSERT_GE(Send(Frame(ONE, 64)), 0);
    ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_TX) != 0; }));
    W(INT, NET_INT_TX);
    W(MMU, 0xE0);
    W(MMU, 0x40);
    on_time += Datagrams();
  }
  const uint64_t delayed = Current().net_segment().counts().delayed;
  EXPECT_EQ(on_time, FRAMES - int(delayed));
  EXPECT_GT(delayed, uint64_t(FRAMES * 30 / 100));
  EXPECT_LT(delayed, uint64_t(FRAMES * 70 / 100));
  // Held back a second of board time, then every one of them goes.
  const uint64_t until = Current().Now() + 1100 * NS_PER_MS;
  while (Current().Now() < until)
    CabIdle();
  EXPECT_EQ(Datagrams(), int(delayed));
  EXPECT_EQ(Current().net_segment().counts().lost, 0u);
  EXPECT_EQ(Current().net_segment().counts().sent, uint64_t(FRAMES));
}

// On the real clock an idle cabinet sleeps watching its socket, and reads what comes in
// batches, from the watch's wakes and from the polls of wakes for its own events: a stream of
// bursts must reach the chip whole and in order, with no frame left waiting in the socket.
TEST_F(SegmentTest, AnIdleCabinetOnTheRealClockTakesEveryFrameOfAStream)
{
  SetCurrent(nullptr);
  Start("real");
  constexpr int BURSTS = 12, PER_BURST = 10, FRAMES = BURSTS * PER_BURST;
  // A burst goes once the last is taken, so that a test held off the processor never sees
  // packet memory overrun.
  std::atomic<int> taken{0};
  std::thread sender(
      [this, &taken]
      {
        for (int b = 0; b < BURSTS; b++)
        {
          for (int i = 0; i < PER_BURST; i++)
            SendTo0(m_fd, Frame(STATION, 64, uint8_t(b * PER_BURST + i)));
          const timespec gap = {0, 3000000}; // past the hold-off, so each burst wakes it
          nanosleep(&gap, nullptr);
          for (int spins = 0; taken < (b + 1) * PER_BURST && spins < 2000; spins++)
            nanosleep(&gap, nullptr);
        }
      });
  std::vector<int> salts;
  const uint64_t until = Current().Now() + 5000 * NS_PER_MS;
  while (int(salts.size()) < FRAMES && Current().Now() < until)
  {
    CabIdle();
    while (!(R(FIFO) & 0x8000))
    {
      uint16_t status = 0;
      const Bytes f = ReadFrame(status);
      salts.push_back(f.size() == 64 ? int(uint8_t(f[12] - 12 * 13)) : -1);
      W(MMU, 0x80);
    }
    taken = int(salts.size());
  }
  sender.join();
  ASSERT_EQ(int(salts.size()), FRAMES);
  for (int i = 0; i < FRAMES; i++)
    EXPECT_EQ(salts[size_t(i)], i) << "frame " << i;
  EXPECT_EQ(Current().net_segment().counts().received, uint64_t(FRAMES));
}

TEST_F(SegmentTest, UnpluggedThereIsNoLinkAndNothingGoesOut)
{
  console::SetSetting("BOARD_NET", "off");
  console::SetSetting("BOARD_NET_ID", "3");
  NetTest::SetUp();
  Bank(0);
  EXPECT_EQ(R(EPH) & NET_EPH_LINK_OK, 0);
  Bank(2);
  EXPECT_FALSE(Current().net_segment().Joined());
  ASSERT_GE(Send(Frame(STATION, 64)), 0);
  ASSERT_TRUE(WaitFor([] { return (Status() & NET_INT_TX) != 0; }));
  EXPECT_EQ(Datagrams(), 0);
  // The identity register says the cabinet's number all the same.
  EXPECT_EQ(cab_io_r32(K1 | BR_IDENTITY), 3u);
}

TEST_F(SegmentTest, APortInUseLeavesTheCabinetUnplugged)
{
  SetCurrent(nullptr); // its socket closed, the port taken by another
  const int taker = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_EQ(Bind(taker, m_port), 0);
  NetTest::SetUp();
  close(taker);
  EXPECT_FALSE(Current().net_segment().Joined());
  Bank(0);
  EXPECT_EQ(R(EPH) & NET_EPH_LINK_OK, 0);
}
} // namespace
