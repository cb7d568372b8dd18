// net_fuzz_frames.cpp -- frames off the wire through the controller's receiver and the packet
// layer: endpoints with headers inside, across and past the common peek range answer each
// offer by a byte of the input (decline, take whole, take a range the input names, handle), and
// the network test's discovery reads what arrived. No buffer is lost or handed out twice, and
// the node table keeps to its eight entries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "board/net/net_chip.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/net/net.h"
#include "cabinet/selftest/st_net.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
const uint8_t* g_data;
size_t g_size, g_at;

uint8_t Next()
{
  return g_size ? g_data[g_at++ % g_size] : 0;
}

// Chains handed to the layer, still the endpoints' own.
NetBuf* g_given[64];
int g_given_count;

void Forget(NetBuf* chain)
{
  for (int i = 0; i < g_given_count; i++)
    if (g_given[i] == chain)
    {
      g_given[i] = g_given[--g_given_count];
      return;
    }
  __builtin_trap(); // delivered a chain the endpoint never gave
}

int Answer(NetBuf** out)
{
  const int answer = 1 + Next() % 7;
  if (answer == NET_TAKE || answer == NET_TAKE_RANGE)
  {
    // A chain of one to three buffers, or none at all.
    const int n = Next() % 4;
    NetBuf* head = nullptr;
    for (int i = 0; i < n; i++)
    {
      NetBuf* b = nullptr;
      if (net_getbuf(&b, 0, 0) != 1)
        break;
      b->next = head;
      head = b;
    }
    if (head)
    {
      if (g_given_count == 64)
        __builtin_trap();
      g_given[g_given_count++] = head;
      head->offset = uint16_t(Next() << 8 | Next());
      head->length = uint16_t(Next() << 8 | Next());
    }
    *out = head;
  }
  return answer;
}

int Deliver(int phase, NetEndpoint*, uint32_t, uint32_t, uint32_t, const void* data, NetBuf** out)
{
  if (phase == NET_DELIVER)
  {
    auto* chain = static_cast<NetBuf*>(const_cast<void*>(data));
    Forget(chain);
    net_freebuf(chain, 0);
    return 0;
  }
  return phase == NET_OFFER ? Answer(out) : 0;
}

alignas(8) uint8_t g_area[NET_BUF_COUNT_AREA];

// The next frame of the input: a length pair, then its bytes (cut to what is left) copied
// into `frame`; 0 past the end.
size_t NextFrame(const uint8_t* data, size_t size, size_t& at, uint8_t frame[1600])
{
  if (at + 2 > size)
    return 0;
  size_t n = size_t(data[at] << 8 | data[at + 1]) % 1600;
  at += 2;
  n = n < size - at ? n : size - at;
  std::memcpy(frame, data + at, n);
  at += n;
  return n;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // Three endpoints (deliver flag, header length, offset), then length-prefixed frames:
        // one to this station taken whole, one discovery answer.
        std::vector<uint8_t> in = {1, 8, 6, 0, 2, 12, 1, 40, 0};
        const uint8_t hello[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x4B, 0x56,
                                 0x80, 0x00, 0x01, 0x55, 0x8E, 0x00, 0x00, 0xC9, 0xB9};
        std::vector<uint8_t> frame(64, 0x41);
        in.push_back(0);
        in.push_back(uint8_t(frame.size()));
        in.insert(in.end(), frame.begin(), frame.end());
        std::vector<uint8_t> answer(hello, hello + sizeof hello);
        answer.resize(66, 'C');
        in.push_back(0);
        in.push_back(uint8_t(answer.size()));
        in.insert(in.end(), answer.begin(), answer.end());
        fuzz_seeds::Write("frames", in);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool s_started = []
  {
    CabFuzzBoard();
    CabKernelInit();
    CabIntLevelSet(CAB_LEVEL_ON);
    return true;
  }();
  (void)s_started;
  g_data = data;
  g_size = size;
  g_at = 0;
  g_given_count = 0;
  board::NetChip& chip = board::Current().net();
  // The packet layer with endpoints over the input's first bytes.
  if (net_init(g_area, sizeof g_area, nullptr, 0) != 2)
    __builtin_trap();
  for (int i = 0; i < 3; i++)
    net_open("SMC0", Deliver, NET_EP_PEEK | (Next() & 1 ? uint32_t(NET_EP_DELIVER) : 0u),
             Next() % 48, Next() % 64);
  // The rest, cut into frames by a length byte pair each.
  size_t at = g_at;
  uint8_t frame[1600];
  for (int frames = 0; frames < 8 && at < size; frames++)
  {
    const size_t n = NextFrame(data, size, at, frame);
    if (n >= 6)
    {
      std::memcpy(frame, net_station(), frames & 1 ? 0 : 6); // some to this station
      chip.Receive(frame, n);
    }
    CabFuzzRunUs(2000);
  }
  // Every buffer is back once the endpoints give theirs back: none lost, none twice.
  while (g_given_count)
    net_freebuf(g_given[--g_given_count], 0);
  if (net_free_buffers() != 100)
    __builtin_trap();
  net_stop();
  // The same frames to the network test's discovery.
  if (net_discover(NET_DISCOVER_START) != 0)
    __builtin_trap();
  at = 0;
  for (int frames = 0; frames < 12 && at < size; frames++)
  {
    const size_t n = NextFrame(data, size, at, frame);
    if (n >= 14)
    {
      std::memset(frame, 0xFF, 6);
      frame[12] = 0x55;
      frame[13] = 0x8E;
      chip.Receive(frame, n);
    }
    CabFuzzRunUs(1000);
    const int found = net_discover(0);
    if (found > NET_NODES - 1 || (found < 0 && found != -6))
      __builtin_trap();
  }
  net_discover(NET_DISCOVER_STOP);
  return 0;
}
