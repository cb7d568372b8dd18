// cab_boot.cpp -- the image header, the boot's portable steps, the crash record's check and
// the stops.
#include "cabinet/kernel/cab_boot.h"

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"

// The image's bounds, from the link: a reason text or a stack pair may point into the image.
extern "C" const char __executable_start[];
extern "C" const char _end[];

CabStartupBlock g_cab_startup;

namespace
{
#if !defined(__mips__)
// The host build's header, which its boot copies to 0x80000000 (the board's is linked there).
// The size is the link's.
const CabImageHeader s_header = {
    .branch = 0x10003FFF, // b 0x80010000
    .delay_slot = 0,
    .magic = CAB_IMAGE_MAGIC,
    .size = 0,
    .stub_start = 0,
    .stub_flag = 0,
    .stub_exception = 0,
    .stub_block = 0,
    .handler_table = 0,
    .stack_top = CAB_STACK_TOP,
    .boot_entry = CAB_BOOT_ENTRY,
    .exception_entry = 0,
    .reserved = {},
    .notice = "\0\0cabinet kernel",
};
#endif

void (*s_reboot_flush)() = nullptr;

// The wait for a vertical blank: a budget that each poll lowers.
constexpr int32_t VBLANK_BUDGET = 20000000, VBLANK_POLL_COST = 300;
constexpr uint32_t VIDEO_VSYNC = 0x40;

#if !defined(__mips__)
uint32_t ImageSize()
{
  return CabAddr(_end) - CabAddr(__executable_start);
}
#endif

bool InRam(uint32_t addr, uint32_t len)
{
  return CabAddrCheck(addr, len) == 0;
}

bool InImage(uint32_t addr)
{
  return addr >= CabAddr(__executable_start) && addr <= CabAddr(_end);
}

uint32_t CacheSize(uint32_t bits)
{
  return 4096u << (bits & 7);
}
} // namespace

bool CabVblankWait()
{
  int32_t budget = VBLANK_BUDGET;
  while ((cab_io_r32(CAB_VIDEO_STATUS) & VIDEO_VSYNC) && (budget -= VBLANK_POLL_COST) > 0)
    CabIdle();
  while (!(cab_io_r32(CAB_VIDEO_STATUS) & VIDEO_VSYNC) && (budget -= VBLANK_POLL_COST) > 0)
    CabIdle();
  return budget > 0;
}

bool CabCrashAddrValid(uint32_t addr)
{
  return addr == 0 || InRam(addr, 4) || InImage(addr);
}

void CabDelay(uint32_t n)
{
  if (n == 0)
    return;
  cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + 100 * n);
}

void CabLampBlink(uint32_t mask, uint32_t n)
{
  if (n == 0)
    n = 100000;
  cab_io_w32(CAB_LAMPS, cab_io_r32(CAB_LAMPS) ^ mask);
  CabDelay(n);
  cab_io_w32(CAB_LAMPS, cab_io_r32(CAB_LAMPS) ^ mask);
  CabDelay(n);
}

uint32_t CabTimerCatchUp()
{
  const uint32_t compare = cab_cp0_r(CAB_CP0_COMPARE);
  uint32_t periods = 0;
  for (;;)
  {
    const uint32_t count = cab_cp0_r(CAB_CP0_COUNT);
    // Count short of Compare: no period has passed (Count + 3 - Compare would wrap).
    if (count < compare || compare == 0)
      break;
    cab_cp0_w(CAB_CP0_COUNT, count + 3 - compare);
    periods++;
  }
  return periods ? periods : 1;
}

void CabBoardQuiet()
{
  static const uint32_t QUIET[] = {CAB_BOARD_RESET, CAB_SPARE_200, CAB_INT_ENABLE, CAB_INT_CONFIG,
                                   CAB_BATTERY,     CAB_VSYNC_ACK, CAB_IDE_BRACKET};
  for (uint32_t reg : QUIET)
    cab_io_w32(reg, 0);
  cab_io_w32(CAB_LAMPS, 0xFFFFFFFE);
}

void CabRebootFlushSet(void (*flush)())
{
  s_reboot_flush = flush;
}

void CabReboot()
{
  if (s_reboot_flush)
    s_reboot_flush();
  CabIntLevelSet(CAB_LEVEL_OFF);
  CabCrash()->count = CAB_COUNT_REBOOT;
  CabCrash()->reason = 0;
  for (int i = 0; i < 40; i++)
  {
    cab_io_w32(CAB_WATCHDOG, 0);
    CabVblankWait();
  }
  CabBoardQuiet();
  cab_io_w32(CAB_WATCHDOG, 0);
  cab_board_reset();
}

#if !defined(__mips__)
// The board's own CabFatal (cabinet/target) stores the general registers first, one word
// each, and goes on in CabFatalRecord; the host build has none to store but the return
// address.
void CabFatal(const char* message)
{
  CabCrashRecord* r = CabCrash();
  for (uint32_t& reg : r->regs)
    reg = 0;
  r->regs[31] = CabAddr(__builtin_return_address(0));
  r->sp = r->sp_copy = 0;
  CabFatalRecord(message);
}
#endif

void CabFatalRecord(const char* message)
{
  cab_cp0_w(CAB_CP0_STATUS, cab_cp0_r(CAB_CP0_STATUS) & ~CAB_SR_IE);
  CabCrashRecord* r = CabCrash();
  const uint32_t text = CabAddr(message);
  r->reason = text;
  if (message && CabCrashAddrValid(text))
  {
    libc::strncpy(r->message, message, 62);
    r->message[62] = 0;
    r->reason = CabAddr(r->message);
  }
  // The registers are in, one word each, as CabCrashSave and the crash report read them.
  r->regs[0] = 0;
  r->stack_top = CAB_STACK_TOP;
  r->data_end = CabAddr(_end);
  r->pc = r->regs[31];
  r->status = cab_cp0_r(CAB_CP0_STATUS);
  r->cause = cab_cp0_r(CAB_CP0_CAUSE);
  r->badvaddr = cab_cp0_r(CAB_CP0_BADVADDR);
  r->count = r->count < 0 ? 1 : r->count + 1;
  CabFatalEnd();
}

void CabFatalEnd()
{
  if (CabHeader()->stub_start)
  {
    CabBoardQuiet();
    cab_board_reset();
  }
  for (;;)
  {
    cab_io_w32(CAB_LAMPS, cab_io_r32(CAB_LAMPS) | 7);
    CabDelay(50000);
    cab_io_w32(CAB_LAMPS, cab_io_r32(CAB_LAMPS) & ~7u);
    CabDelay(50000);
  }
}

void CabCrashCheck()
{
  CabCrashRecord* r = CabCrash();
  if (!CabCrashAddrValid(r->reason))
    r->reason = 0;
  if (!CabCrashAddrValid(r->sp))
    r->sp = r->sp_copy = r->stack_top = r->data_end = 0;
  if (!CabCrashAddrValid(r->stack_top) || !CabCrashAddrValid(r->data_end))
    r->stack_top = r->data_end = 0;
  if ((r->status & 0x09A80078) || (r->cause & 0x4FFF0083) || r->count < CAB_COUNT_REBOOT)
  {
    libc::memset(&r->reason, 0, 0xF8);
    return;
  }
  // Only a run that got as far as the kernel start can have been stopped by the watchdog;
  // a board fresh from power-up has a zero record too.
  if (r->count == 0 && r->marker == CAB_WARM_MARKER)
  {
    r->count = CAB_COUNT_WATCHDOG;
    r->pc = cab_cp0_r(CAB_CP0_ERROREPC);
  }
}

void CabBootSteps()
{
#if defined(__mips__)
  // The board's boot (cabinet/target) has done steps 1-8: the linked header is in place,
  // the vector stubs installed; it names the tables the kernel keeps.
  CabHeader()->handler_table = CabAddr(CabHandlerTable());
#else
  // What the board's loader and the RAM start leave: the header in place, kernel mode,
  // the exception entry installed.
  CabImageHeader header = s_header;
  header.size = ImageSize();
  header.handler_table = CabAddr(CabHandlerTable());
  header.exception_entry = CabAddr(CabExcEntryAddr());
  libc::memcpy(CabHeader(), &header, sizeof header);
  cab_cp0_w(CAB_CP0_STATUS, CAB_SR_BOOT);
  cab_cp0_w(CAB_CP0_COUNT, 0);
  cab_cp0_w(CAB_CP0_CAUSE, 0);
  cab_cp0_w(CAB_CP0_CONFIG, 0x33);
  CabDelay(0x80);
  cab_io_w32(CAB_DEV_RESET, 0);
  cab_io_w32(CAB_LAMPS, 7);
  CabExcInstall();
  cab_io_w32(CAB_LAMPS, 7);
  CabLampBlink(4, 0);
#endif

  // Step 9.
  CabCrashCheck();

  // Step 10.
  const uint32_t config = cab_cp0_r(CAB_CP0_CONFIG);
  g_cab_startup = {0x11F8,
                   cab_cp0_r(CAB_CP0_PRID),
                   CacheSize(config >> 9),
                   CacheSize(config >> 6),
                   (config & 0x20) ? 32u : 16u,
                   (config & 0x10) ? 32u : 16u};
}

void CabBoot()
{
  CabBootSteps();
  CabKernelStart();
}
