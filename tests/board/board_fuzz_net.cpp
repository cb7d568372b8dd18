// board_fuzz_net.cpp -- random datagrams and register traffic into the ethernet controller:
// an input is a stream of steps (a frame from the segment, a register write or read, a burst
// through the data register, board time passing). Packet memory is only ever reached inside
// its packets (the library's bounds assertions), and the MMU never hands out more pages than
// there are.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/host/board_settings.h"
#include "board/net/net_chip.h"
#include "console/base/settings.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace board;
constexpr uint32_t NET = 0xA0000000 | NET_BASE;

struct Reader
{
  const uint8_t* p;
  size_t n;
  uint8_t Byte()
  {
    if (!n)
      return 0;
    n--;
    return *p++;
  }
  uint16_t Word()
  {
    const uint8_t low = Byte();
    return uint16_t(low | Byte() << 8);
  }
};

// Steps as the seeds spell them: a register write (bank-relative register r), a datagram.
void Put(std::vector<uint8_t>& v, int r, uint16_t value)
{
  v.insert(v.end(), {uint8_t(1 | r << 3), uint8_t(value), uint8_t(value >> 8)});
}

void Seeds()
{
  // The receiver on, a broadcast frame in, read through the pointer and freed; then a frame
  // allocated, written and sent through the internal loop.
  std::vector<uint8_t> v;
  Put(v, 7, 0);
  Put(v, 2, 0x0100);
  v.insert(v.end(), {0, 60, 0});
  v.insert(v.end(), 60, 0xFF);
  Put(v, 7, 2);
  Put(v, 3, 0xE000);
  v.insert(v.end(), {0x44, 0x20});
  Put(v, 0, 0x80);
  fuzz_seeds::Write("receive", v);
  v.clear();
  Put(v, 7, 0);
  Put(v, 2, 0x0100);
  Put(v, 0, 0x2081);
  Put(v, 7, 2);
  Put(v, 0, 0x20);
  Put(v, 1, 0);
  Put(v, 3, 0x4002);
  Put(v, 4, 70);
  v.insert(v.end(), {0x04, 0x20});
  Put(v, 0, 0xC0);
  v.insert(v.end(), {0x07, 0xFF});
  fuzz_seeds::Write("loop", v);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool s_settings = []
  {
    RegisterBoardSettings();
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_AUDIO", "headless");
    return true;
  }();
  (void)s_settings;
  SetCurrent(std::make_unique<Board>());
  Current().reset_handler = [](ResetKind, uint32_t) {};
  NetChip& chip = Current().net();
  uint64_t sent = 0;
  chip.transmit = [&sent](const uint8_t*, size_t n)
  {
    if (n > NET_PACKET_PAGES * NET_PAGE)
      __builtin_trap();
    sent++;
  };
  Reader in{data, size};
  for (int steps = 0; in.n && steps < 256; steps++)
  {
    const uint8_t op = in.Byte();
    const uint32_t reg = NET + 4 * uint32_t((op >> 3) & 7);
    switch (op & 7)
    {
    case 0: // a datagram from the segment
    {
      uint8_t frame[NET_FRAME_MAX + 64];
      const size_t length = size_t(in.Word()) % sizeof frame;
      for (size_t i = 0; i < length; i++)
        frame[i] = in.Byte();
      chip.Receive(frame, length);
      break;
    }
    case 1:
      cab_io_w16(reg, in.Word());
      break;
    case 2:
      (void)cab_io_r16(reg);
      break;
    case 3:
      cab_io_w8(reg + ((op & 0x40) ? 2 : 0), in.Byte());
      break;
    case 4: // a burst through the data register of the current bank
      for (int i = in.Byte(); i > 0; i--)
        (op & 0x40) ? (void)cab_io_r32(NET + 0x10) : cab_io_w32(NET + 0x10, 0x5A5A5A5Au);
      break;
    case 5:
      chip.SetLink(op & 0x40);
      break;
    default: // board time: a frame's worth or more
      cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + 50u * (1u + in.Byte()) * 100u);
      break;
    }
    if (chip.FreePages() < 0 || chip.FreePages() > NET_PAGES)
      __builtin_trap();
  }
  SetCurrent(nullptr);
  return 0;
}
