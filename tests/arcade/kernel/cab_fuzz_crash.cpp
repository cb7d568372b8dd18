// cab_fuzz_crash.cpp -- crash records through the boot's check and CabCrashSave: the check
// leaves only pointers it can vouch for, and a saved record names its exception.
#include <cstdint>
#include <cstring>

#include "tests/arcade/kernel/cab_fuzz_board.h"

#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CabFuzzBoard();
  CabCrashRecord* r = CabCrash();
  std::memset(r, 0, sizeof *r);
  const size_t record = size < sizeof *r ? size : sizeof *r;
  if (record)
    std::memcpy(r, data, record);
  CabCrashCheck();
  if (!CabCrashAddrValid(r->reason) || !CabCrashAddrValid(r->sp) ||
      !CabCrashAddrValid(r->stack_top) || !CabCrashAddrValid(r->data_end))
    __builtin_trap(); // a pointer the report would follow is not RAM or the image
  if (r->count < CAB_COUNT_REBOOT)
    __builtin_trap();

  CabExceptionFrame frame{};
  const size_t rest = size - record;
  if (rest)
    std::memcpy(&frame, data + record, rest < sizeof frame ? rest : sizeof frame);
  const int32_t before = r->count;
  CabCrashSave(&frame);
  const uint32_t code = (uint32_t(frame.cause) >> 2) & 0x1F;
  if (r->reason != CabAddr(CabExcName(code)) || r->count != (before < 0 ? 1 : before + 1))
    __builtin_trap();
  return 0;
}
