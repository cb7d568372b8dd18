// cab_exc.cpp -- the handler table and numbered vectors, the dispatchers, the crash record
// from a frame, the game's link block and the kernel start.
#include "cabinet/kernel/cab_exc.h"

#include "cabinet/kernel/cab_fptrap.h"

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/sound/snd.h"

// Routes each exception to its handler and brings the kernel up. CabExcDispatch sends interrupts
// to CabIrqDispatch and other codes to their handler-table word; a code with no handler, and no
// debug stub to take it, ends in the crash record and the fatal end. CabIrqDispatch calls the
// level handlers, which call the source slots that CabVecSet fills, and then runs the queued
// actions and ASTs. CabKernelInit has to install the level handlers and sources before interrupts
// can be served.
extern "C" const char _end[];
// The game link section's bounds, from the linker.
extern "C" const CabGameLink __start_cabgame[];
extern "C" const CabGameLink __stop_cabgame[];

CabExcCounters g_cab_exc;

// The kernel's own entry in the link section, so that it always exists; a game's carries the
// magic.
extern const CabGameLink g_cab_kernel_link;
__attribute__((section("cabgame"), used)) const CabGameLink g_cab_kernel_link = {0, nullptr};

// The image header names the table by its symbol.
extern "C" Fn32<CabHandler> cab_handler_table[CAB_HANDLER_WORDS];
// Words 0-7 are the interrupt levels; exception code n has word 11 + n, so code 1 is word 12 and
// code 15 is word 26.
Fn32<CabHandler> cab_handler_table[CAB_HANDLER_WORDS];

namespace
{
Fn32<CabHandler> (&s_handlers)[CAB_HANDLER_WORDS] = cab_handler_table;

// Slots of the vectors that are not handler-table words.
uint32_t s_hooks[CAB_VEC_COUNT];

// One numbered vector: where its handler word lives and what must happen when it is set. The hook
// runs before the word is stored, and a nonzero answer replaces the previous handler that
// CabVecSet returns.
struct VecEntry
{
  uint32_t* slot;
  uint32_t (*hook)(const VecEntry& entry, uint32_t handler);
  uint32_t param;
};

uint32_t* Word(int n)
{
  return reinterpret_cast<uint32_t*>(&s_handlers[n]);
}

uint32_t EnableBoard(const VecEntry& e, uint32_t handler)
{
  // Setting a null handler leaves the enable bits as they are.
  if (handler)
    CabRegSet(CAB_INT_ENABLE, e.param);
  return 0;
}

uint32_t EnableSysctl(const VecEntry& e, uint32_t handler)
{
  if (handler)
    CabRegSet(CAB_SC_INT_MASK, e.param);
  return 0;
}

// Level 3's sources need the device reset released first.
uint32_t ReleaseLevel3(const VecEntry&, uint32_t)
{
  // Repeats until bit 0 reads back as 1, with up to 1000 polls after each write. There is no limit
  // on the retries, and CabVecSet keeps interrupts off meanwhile.
  while (!(cab_io_r32(CAB_DEV_RESET) & 1))
  {
    cab_io_w32(CAB_LAMPS, 0xFFFFFFFE);
    CabRegSet(CAB_DEV_RESET, 1);
    for (int i = 0; i < 1000 && !(cab_io_r32(CAB_DEV_RESET) & 1); i++)
      CabDelay(1);
    CabDelay(1000);
    CabRegSet(CAB_LAMPS, 1);
  }
  return 0;
}

VecEntry s_vectors[CAB_VEC_COUNT];

void BuildVectors()
{
  for (int n = 0; n < CAB_VEC_COUNT; n++)
    s_vectors[n] = {&s_hooks[n], nullptr, 0};
  for (int level = 0; level < 4; level++)
    s_vectors[CAB_VEC_LEVEL0 + level].slot = Word(level);
  // Level 4 has its own vector, CAB_VEC_IDE, so levels 5-7 sit one vector number lower than their
  // level: level 5 is CAB_VEC_LEVEL0 + 4.
  for (int level = 5; level < 8; level++)
    s_vectors[CAB_VEC_LEVEL0 + level - 1].slot = Word(level);
  for (int code = 1; code <= 13; code++)
    s_vectors[CAB_VEC_CODE1 + code - 1].slot = Word(11 + code);
  s_vectors[CAB_VEC_FPE].slot = Word(11 + 15);
  s_vectors[CAB_VEC_IDE].slot = Word(4);
  s_vectors[CAB_VEC_NET] = {&s_hooks[CAB_VEC_NET], EnableBoard, 0x02};
  s_vectors[CAB_VEC_SOUND] = {&s_hooks[CAB_VEC_SOUND], ReleaseLevel3, 0};
  s_vectors[CAB_VEC_IP7] = {&s_hooks[CAB_VEC_IP7], EnableBoard, 0x40};
  s_vectors[CAB_VEC_VSYNC] = {&s_hooks[CAB_VEC_VSYNC], EnableBoard, 0x80};
  s_vectors[CAB_VEC_DMA0] = {&s_hooks[CAB_VEC_DMA0], EnableSysctl, 0x10};
  s_vectors[CAB_VEC_SC20] = {&s_hooks[CAB_VEC_SC20], EnableSysctl, 0x20};
  s_vectors[CAB_VEC_SC40] = {&s_hooks[CAB_VEC_SC40], EnableSysctl, 0x40};
  s_vectors[CAB_VEC_SC80] = {&s_hooks[CAB_VEC_SC80], EnableSysctl, 0x80};
  s_vectors[CAB_VEC_TIMER] = {&s_hooks[CAB_VEC_TIMER], EnableSysctl, 0x800};
  s_vectors[CAB_VEC_SERIAL] = {&s_hooks[CAB_VEC_SERIAL], ReleaseLevel3, 0};
}

bool StubPresent()
{
  return CabHeader()->stub_block != 0;
}

uint32_t StubEntry(uint32_t offset)
{
  return StubPresent() ? *CabAt<uint32_t>(CabHeader()->stub_block + offset) : 0;
}

void CallSource(int vector)
{
  if (s_hooks[vector])
    CabAt<void()>(s_hooks[vector])();
}

// The level handlers: each calls its sources' slots in order.
void LevelSysctl(CabExceptionFrame*)
{
  // Calls every slot set in this range of vector numbers, whichever source interrupted, so a
  // handler has to check its own cause bit as CabTickInterrupt does. The numbering gives the order
  // of the calls.
  for (int v = CAB_VEC_DMA0; v <= CAB_VEC_TIMER; v++)
    CallSource(v);
}
void LevelBoard(CabExceptionFrame*)
{
  CallSource(CAB_VEC_SOUND);
  CallSource(CAB_VEC_SERIAL);
}
void LevelVsync(CabExceptionFrame*)
{
  CallSource(CAB_VEC_VSYNC);
}
void LevelNet(CabExceptionFrame*)
{
  CallSource(CAB_VEC_NET);
}
void Level7(CabExceptionFrame*)
{
  // Writing Compare with its own value clears the timer's pending bit and leaves the period alone.
  // It is skipped while the board still reports its own level 7 source, or when a stub owns the
  // level.
  CallSource(CAB_VEC_IP7);
  // Level 7 is also Count reaching Compare, every 2^32 counts, which no source slot
  // acknowledges: left pending it would hold the dispatcher in its passes for ever.
  if (!StubPresent() && (cab_cp0_r(CAB_CP0_CAUSE) & 0x8000) &&
      !(cab_io_r32(CAB_INT_PENDING) & 0x40))
    cab_cp0_w(CAB_CP0_COMPARE, cab_cp0_r(CAB_CP0_COMPARE));
}

const char* const EXC_NAMES[17] = {"Interrupt",
                                   "Write to read-only memory",
                                   "Read from non-existant memory",
                                   "Write to non-existant memory",
                                   "Address alignment error on read",
                                   "Address alignment error on write",
                                   "Bus error on I fetch",
                                   "Bus error on D fetch",
                                   "SYCALL",
                                   "Breakpoint",
                                   "Reserved Instruction",
                                   "CoProcessor unusable",
                                   "Arithmetic Overflow",
                                   "Trap exception",
                                   "Reserved exception",
                                   "Floating point exception",
                                   "Undefined exception"};

const char* const FP_NAMES[7] = {"FP Inexact",
                                 "FP Underflow",
                                 "FP Overflow",
                                 "FP Divide by zero",
                                 "FP Invalid operation",
                                 "FP Unimplemented operation",
                                 "FP Undefined exception"};

const CabGameInfo s_default_game = {
    .entry = st_nogame,
    .options = nullptr,
    .coin_options = nullptr,
    .version = "",
    .option_arg = 0x700,
    .zero = {},
    .options2 = nullptr,
};
const CabGameInfo* s_game = nullptr;

void StartTick()
{
  cab_io_w32(CAB_SC_TIMER3, 50000);
  cab_io_w32(CAB_SC_INT_CAUSE, ~0x800u);
  CabRegSet(CAB_SC_TIMER_CTL, 0xC0);
}
} // namespace

Fn32<CabHandler>* CabHandlerTable()
{
  return s_handlers;
}

CabVecFn CabVecSet(int n, CabVecFn handler)
{
  if (n < 0 || n >= CAB_VEC_COUNT)
    return nullptr;
  // BuildVectors gives every entry a slot, so a null slot in entry 0 means the table is not built
  // yet.
  if (!s_vectors[0].slot)
    BuildVectors();
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const VecEntry& e = s_vectors[n];
  uint32_t previous = e.slot ? *e.slot : 0;
  if (e.hook)
  {
    const uint32_t answer = e.hook(e, CabAddr(handler));
    if (answer)
      previous = answer;
  }
  if (e.slot)
    *e.slot = CabAddr(handler);
  CabIntLevelSet(level);
  return CabAt<void()>(previous);
}

CabVecFn CabVecGet(int n)
{
  if (n < 0 || n >= CAB_VEC_COUNT)
    return nullptr;
  if (!s_vectors[0].slot)
    BuildVectors();
  return s_vectors[n].slot ? CabAt<void()>(*s_vectors[n].slot) : nullptr;
}

uint32_t CabIntLevelSet(uint32_t level)
{
  const uint32_t status = cab_cp0_r(CAB_CP0_STATUS);
  // Only the level bits change. Callers hand the returned status back later, and other status bits
  // changed in between survive.
  cab_cp0_w(CAB_CP0_STATUS, (status & ~CAB_LEVEL_MASK) | (level & CAB_LEVEL_MASK));
  return status;
}

int CabAddrCheck(uint32_t addr, uint32_t len)
{
  // The last byte, inclusive; a zero length is checked as one byte. A range that wraps past the
  // top of the address space gives last < addr and is refused.
  const uint32_t last = addr + (len ? len - 1 : 0);
  if (last < addr)
    return -1;
  const uint32_t seg = addr & 0xE0000000;
  // Both unmapped segments reach the same 8 MB: 0x807FFFFC with length 4 ends at 0x807FFFFF and
  // passes, with length 5 it fails.
  if (seg == 0x80000000 || seg == 0xA0000000)
    return (last & 0xE0000000) == seg && (last & 0x1FFFFFFF) < 0x00800000 ? 0 : -1;
#if defined(__mips__)
  // Mapped addresses, page by page (4 KB pages, even and odd in one entry).
  int index = -1;
  // The end test comes before the step, so the last page cannot make the loop wrap. The result is
  // the last page's TLB index, or negative at the first page without an entry.
  for (uint32_t page = addr & ~0xFFFu;; page += 0x1000)
  {
    index = cab_tlb_probe(page);
    if (index < 0 || page >= (last & ~0xFFFu))
      return index;
  }
#else
  return -1; // the host build maps nothing
#endif
}

uint32_t CabExcTime(int clear)
{
  const uint32_t t = g_cab_exc.exc_time;
  if (clear)
    g_cab_exc.exc_time = 0;
  return t;
}

const char* CabExcName(uint32_t code)
{
  return EXC_NAMES[code > 16 ? 16 : code];
}

const char* CabFpTrapName(uint32_t index)
{
  return FP_NAMES[index > 6 ? 6 : index];
}

void CabIrqDispatch(CabExceptionFrame* frame)
{
  g_cab_exc.interrupts++;
  if (StubPresent() && (cab_cp0_r(CAB_CP0_CAUSE) & 0x8000))
  {
    if (const uint32_t poll = StubEntry(0x1C))
      if (CabAt<int()>(poll)())
        if (const uint32_t brk = StubEntry(0x18))
          CabAt<void(CabExceptionFrame*)>(brk)(frame);
  }
  // Raised before the handlers run, so that CabAstQueue called from one of them does not request a
  // software interrupt.
  g_cab_exc.nesting++;
  bool work = true;
  for (int first = 0; work; first = 2)
  {
    work = false;
    // Only levels enabled in the interrupted code are served. Each pass reads Cause again to catch
    // what arrived meanwhile, but software levels 0 and 1 are taken in the first pass alone.
    const uint32_t pending = cab_cp0_r(CAB_CP0_CAUSE) & uint32_t(frame->status) & 0xFF00;
    for (int i = first; i < 8; i++)
    {
      const uint32_t bit = 0x100u << i;
      if (!(pending & bit))
        continue;
      if (i < 2)
      {
        // Cleared before the handler runs, and in the frame as well: the entry writes these two
        // bits back from the frame on return, which would raise the interrupt again.
        cab_cp0_w(CAB_CP0_CAUSE, cab_cp0_r(CAB_CP0_CAUSE) & ~bit);
        frame->cause &= ~uint64_t(bit);
      }
      const bool stub_level = i == 7 && StubPresent();
      if (!s_handlers[i])
      {
        // A spurious source is switched off.
        if (i >= 2 && !stub_level)
        {
          // The frame's status is restored on return and also masks the next pass, so clearing the
          // live register alone would bring the source back.
          frame->status &= ~uint64_t(bit);
          cab_cp0_w(CAB_CP0_STATUS, cab_cp0_r(CAB_CP0_STATUS) & ~bit);
        }
        continue;
      }
      s_handlers[i].get()(frame);
      CabFpuCheck();
      // A stub's level 7 asks for no further pass, since it may stay pending and keep the loop
      // going.
      if (!stub_level)
        work = true;
    }
  }
  if (const uint32_t end = StubEntry(0x20))
    CabAt<void()>(end)();
  if (g_cab_exc.nesting == 1)
  {
    g_cab_exc.last_interrupted = uint32_t(frame->epc);
    const uint32_t live = cab_cp0_r(CAB_CP0_STATUS);
    // Nesting is still 1 while actions run with interrupts on, so an interrupt that arrives now
    // counts 2 and does not start a second runner.
    CabActRun(live, live | CAB_LEVEL_ON);
  }
  g_cab_exc.nesting--;
  if (g_cab_exc.nesting == 0 && g_cab_ast_level < 0)
  {
    // ASTs run with nesting back at 0, so an interrupt during one is outermost again and runs its
    // actions at once; g_cab_ast_level keeps it from entering CabAstRun.
    const uint32_t live = cab_cp0_r(CAB_CP0_STATUS);
    CabAstRun(live, live | CAB_LEVEL_ON);
  }
  if (g_cab_exc.nesting == 0)
    CabRegSet(CAB_LAMPS, 2);
  else
    CabRegClear(CAB_LAMPS, 2);
}

CabExceptionFrame* CabExcDispatch(CabExceptionFrame* frame)
{
  const uint32_t sp = uint32_t(frame->gpr[29]);
  // Only a stack pointer within the 1 MB below the top counts: 0x807FF000 gives a depth of 0xFFC.
  if (sp > 0x806FFFFC && sp <= CAB_STACK_TOP && CAB_STACK_TOP - sp > g_cab_exc.deepest_stack)
    g_cab_exc.deepest_stack = CAB_STACK_TOP - sp;
  g_cab_exc.exceptions++;
  const uint32_t code = (uint32_t(frame->cause) >> 2) & 0x1F;
  if (code == 0)
  {
    CabIrqDispatch(frame);
    return frame;
  }
  if (s_handlers[11 + code])
  {
    s_handlers[11 + code].get()(frame);
    CabFpuCheck();
    return frame;
  }
  // Bus errors without a handler go to the debug stub's break-in when there is one.
  if ((code == 6 || code == 7) && StubEntry(0x18))
  {
    CabAt<void(CabExceptionFrame*)>(StubEntry(0x18))(frame);
    return frame;
  }
  CabCrashSave(frame);
  CabFatalEnd();
}

void CabCrashSave(CabExceptionFrame* frame)
{
  CabCrashRecord* r = CabCrash();
  for (int n = 0; n < 32; n++)
    r->regs[n] = uint32_t(frame->gpr[n]);
  r->regs[0] = 0;
  r->cause = uint32_t(frame->cause);
  r->sp = r->sp_copy = uint32_t(frame->gpr[29]);
  r->stack_top = CAB_STACK_TOP;
  r->data_end = CabAddr(_end);
  r->badvaddr = uint32_t(frame->badvaddr);
  r->pc = uint32_t(frame->epc);
  r->status = uint32_t(frame->status);
  // Counts crashes in a row; the negative reboot and watchdog marks restart it, so -42 becomes 1
  // and 3 becomes 4.
  r->count = r->count < 0 ? 1 : r->count + 1;
  r->reason = CabAddr(CabExcName((r->cause >> 2) & 0x1F));
}

void CabBreak()
{
  cab_exception_raise(9);
}

void CabSysctlStart()
{
  cab_io_w32(CAB_WATCHDOG, 0);
  CabDelay(1000);
  cab_io_w32(0xAC000C04, 0x00FF070F);
  cab_io_w32(0xAC000C00, 1);
  cab_io_w32(0xAC000C28, 0x3F);
  cab_io_w32(CAB_SC_INT_CAUSE, 0);
}

const CabGameInfo* CabGameInfoGet()
{
  if (!s_game)
  {
    s_game = &s_default_game;
    // The scan does not stop at a match, so the last valid entry in the section wins. The kernel's
    // own entry has a null info and is passed over.
    for (const CabGameLink* l = __start_cabgame; l < __stop_cabgame; l++)
      if (l->magic == CAB_GAME_MAGIC && l->info)
        s_game = l->info.get();
  }
  return s_game;
}

void CabKernelInit()
{
  // 1-2.
  cab_io_w32(CAB_BOARD_RESET, 0x3F);
  g_cab_ast_level = -1;
  CabImageHeader* header = CabHeader();
  if (header->stub_start && header->stub_flag == 0)
    CabAt<void()>(header->stub_start)();
  if (StubPresent())
    CabRegSet(CAB_INT_ENABLE, 0x40);
  // 3.
  snd_boot();
  CabDelay(100000);
  // The timer runs from here, but its interrupt is unmasked only when CAB_VEC_TIMER is set below.
  StartTick();
  // 4-5.
  s_game = nullptr;
  CabGameInfoGet();
  CabFpuModeSet();
  CabVecSet(CAB_VEC_FPE, CabFpTrap);
  // The level handlers and the kernel's own sources.
  CabVecSet(CAB_VEC_LEVEL0 + 2, LevelSysctl);
  CabVecSet(CAB_VEC_LEVEL0 + 3, LevelBoard);
  CabVecSet(CAB_VEC_LEVEL0 + 5 - 1, LevelVsync);
  CabVecSet(CAB_VEC_LEVEL0 + 6 - 1, LevelNet);
  CabVecSet(CAB_VEC_LEVEL0 + 7 - 1, Level7);
  // Sources follow their level handlers because setting one enables its interrupt, and the
  // dispatcher switches off a level that has no handler.
  CabVecSet(CAB_VEC_TIMER, CabTickInterrupt);
  CabVecSet(CAB_VEC_SOUND, snd_interrupt);
  CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameWaitDefault);
  cab_io_w32(CAB_INT_CONFIG, 0x7008);
}

void CabKernelStart()
{
  CabKernelInit();
  // 6.
  const uint32_t old = CabCrash()->marker;
  // Written after CabKernelInit, with the old value read first. The XOR passed to st_start is 0
  // when the marker outlived a restart; a cleared record gives 0xC0EDBABE.
  CabCrash()->marker = CAB_WARM_MARKER;
  libc::stdio_init();
  st_start(old ^ CAB_WARM_MARKER);
}
