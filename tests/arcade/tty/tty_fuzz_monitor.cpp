// tty_fuzz_monitor.cpp -- command lines from the far end of the serial port through the
// driver and the dump monitor: the ring stays bounded and every record the monitor sends
// holds its own length and checksum.
#include <cstdint>
#include <string>

#include "board/uart/uart.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/tty/tty.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"

namespace
{
constexpr size_t MAX_LINE = 64;
// Board time a case runs for: its characters, then a dump's worth of records at most.
constexpr uint32_t CASE_US = 150000;

int Hex2(const std::string& s, size_t at)
{
  int v = 0;
  for (size_t i = at; i < at + 2; i++)
  {
    const char c = i < s.size() ? s[i] : 0;
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0)
      return -1;
    v = v * 16 + d;
  }
  return v;
}

// The input carries no '%' (see below), so every one sent starts a record of the monitor's.
void Check(const std::string& sent)
{
  for (size_t at = sent.find('%'); at != std::string::npos; at = sent.find('%', at + 1))
  {
    const size_t end = sent.find('\r', at);
    if (end == std::string::npos)
      continue; // cut by the case's end
    const std::string body = sent.substr(at + 1, end - at - 1);
    if (body == "0781010")
      continue; // the termination record
    const int len = Hex2(body, 0), sum = Hex2(body, 3);
    if (body.size() < 7 || body[2] != '6' || len != int(body.size()) || sum < 0 ||
        uint32_t(sum) != mon_checksum(body.c_str(), len))
      __builtin_trap();
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool s_started = []
  {
    CabFuzzBoard();
    CabKernelInit();
    qio_init();
    tty_init(0);
    mon_start();
    CabIntLevelSet(CAB_LEVEL_ON);
    return true;
  }();
  (void)s_started;
  board::Uart& uart = board::Current().uart();
  const size_t before = uart.Sent().size();
  std::string line(reinterpret_cast<const char*>(data), size < MAX_LINE ? size : MAX_LINE);
  // An echoed '%' would pass for a record; to the monitor it is only a character that is no
  // hex digit, as '.' is.
  for (char& c : line)
    if (c == '%')
      c = '.';
  uart.Send(line + "\r");
  CabFuzzRunUs(CASE_US);
  if (tty_state()->ring_count > TTY_RING)
    __builtin_trap();
  Check(uart.Sent().substr(before));
  return 0;
}
