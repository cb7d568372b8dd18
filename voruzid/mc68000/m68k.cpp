// m68k.cpp -- the 68010 interpreter's state, run loop, reset, interrupts and memory entry points.
#include "voruzid/mc68000/m68k.h"

#include <cstdlib>
#include <cstring>

#include "voruzid/mc68000/m68k_bus.h"
#include "voruzid/mc68000/m68k_ops.h"

M68kState g_m68k;

namespace m68k
{
namespace
{
uint8_t NullRead8(uint32_t)
{
  return 0;
}
uint16_t NullRead16(uint32_t)
{
  return 0;
}
uint32_t NullRead32(uint32_t)
{
  return 0;
}
void NullWrite8(uint32_t, uint8_t) {}
void NullWrite16(uint32_t, uint16_t) {}
void NullWrite32(uint32_t, uint32_t) {}

constexpr PageHandlers NULL_PAGE = {NullRead8,   NullWrite8, NullRead16,
                                    NullWrite16, NullRead32, NullWrite32};
constexpr PageHandlers NULL_PAGES[16] = {
    NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE,
    NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE, NULL_PAGE};

M68kJsrHook s_jsrHook = nullptr;
void (*s_resetHook)() = nullptr;
void (*s_sliceEnd)() = nullptr;
void (*s_debugSink)(const char*) = nullptr;

using Core = Ops<PageBus>;
} // namespace

const PageHandlers* g_pages = NULL_PAGES;
Threaded g_threaded[0x10000];
Threaded* g_next = g_threaded;
uintptr_t g_stackFloor = 0;
const uint8_t* g_fastRead[FLAT_BLOCKS];
uint8_t* g_fastWrite[FLAT_BLOCKS];

uint32_t PageBus::JsrHook(uint32_t callSite, uint32_t target)
{
  return s_jsrHook ? s_jsrHook(callSite, target) : target;
}
void PageBus::EndSlice()
{
  if (s_sliceEnd)
    s_sliceEnd();
  else
    M68kEndSlice();
}
} // namespace m68k

using m68k::Core;
using m68k::PageBus;

namespace
{
// Room the handler chain may use below the run loop's frame before it unwinds to the loop.
constexpr uintptr_t CHAIN_STACK = 256 * 1024;

m68k::Threaded s_stopTable[0x10000];

// Every assigned entry of the handlers table: runs just the current instruction.
void StepCurrent()
{
  if (!s_stopTable[0])
    for (m68k::Threaded& entry : s_stopTable)
      entry = &Core::StopBeforeNext;
  m68k::Threaded* const next = m68k::g_next;
  m68k::g_next = s_stopTable;
  m68k::g_threaded[g_m68k.opcode & 0xFFFF](g_m68k.opcode, g_m68k.pc, g_m68k.cycles, 0, 0);
  m68k::g_next = next;
}

// The run loop's entry for an opcode whose handler was installed from outside.
void CallInstalled(uint32_t opcode, uint32_t pc, int32_t cycles, uintptr_t, uint32_t)
{
  g_m68k.opcode = opcode;
  g_m68k.pc = pc;
  g_m68k.cycles = cycles;
  g_m68k.handlers[opcode]();
}
} // namespace

void M68kSetPageTable(const PageHandlers* pages)
{
  m68k::g_pages = pages ? pages : m68k::NULL_PAGES;
}

void M68kMapFlat(uint32_t start, uint32_t end, uint8_t* host, bool writable)
{
  using m68k::FLAT_BLOCK_BITS;
  constexpr uint32_t MAP_BLOCKS = 1u << (24 - FLAT_BLOCK_BITS);
  start &= 0xFFFFFF;
  end &= 0xFFFFFF;
  const uint32_t first = start >> FLAT_BLOCK_BITS, last = end >> FLAT_BLOCK_BITS;
  // Row by row of the 24-bit map's mirrors, each row's blocks one run.
  for (uint32_t row = 0; row < m68k::FLAT_BLOCKS; row += MAP_BLOCKS)
    for (uint32_t block = first; block <= last; block++)
    {
      uint8_t* p = host + ((block - first) << FLAT_BLOCK_BITS);
      m68k::g_fastRead[row + block] = p;
      m68k::g_fastWrite[row + block] = writable ? p : nullptr;
    }
}

void M68kUnmapFlat(uint32_t start, uint32_t end)
{
  using m68k::FLAT_BLOCK_BITS;
  constexpr uint32_t MAP_BLOCKS = 1u << (24 - FLAT_BLOCK_BITS);
  start &= 0xFFFFFF;
  end &= 0xFFFFFF;
  const uint32_t first = start >> FLAT_BLOCK_BITS, last = end >> FLAT_BLOCK_BITS;
  if (first > last)
    return;
  const uint32_t count = last - first + 1;
  // A board connects with the whole map cleared: 2 x 131,072 entries, so one clear per mirror
  // row (null pointers are zero bytes).
  for (uint32_t row = 0; row < m68k::FLAT_BLOCKS; row += MAP_BLOCKS)
  {
    std::memset(static_cast<void*>(m68k::g_fastRead + row + first), 0,
                count * sizeof m68k::g_fastRead[0]);
    std::memset(static_cast<void*>(m68k::g_fastWrite + row + first), 0,
                count * sizeof m68k::g_fastWrite[0]);
  }
}

void M68kSetJsrHook(M68kJsrHook hook)
{
  m68k::s_jsrHook = hook;
}
void M68kSetResetHook(void (*hook)())
{
  m68k::s_resetHook = hook;
}
void M68kSetSliceEnd(void (*end)())
{
  m68k::s_sliceEnd = end;
}
void M68kSetDebugSink(void (*sink)(const char*))
{
  m68k::s_debugSink = sink;
}

void M68kDebugPrint(const char* text)
{
  if (m68k::s_debugSink)
    m68k::s_debugSink(text);
}

// ---- opcode table -----------------------------------------------------------------------------

void M68kSetOpcodeHandler(M68kCpu*, OpcodeHandler handler, uint32_t opcode)
{
  opcode &= 0xFFFF;
  g_m68k.handlers[opcode] = handler;
  if (handler == &M68kUnassignedOpcode)
    m68k::g_threaded[opcode] = &Core::Unassigned;
  else if (handler != &StepCurrent)
    m68k::g_threaded[opcode] = &CallInstalled;
}

void M68kSetOpcodeHandlers(M68kCpu* cpu, OpcodeHandler handler, uint32_t pattern, uint32_t mask)
{
  for (uint32_t op = 0; op < 0x10000; op++)
    if ((op & mask) == pattern)
      M68kSetOpcodeHandler(cpu, handler, op);
}

void M68kSetOpcodeHandlersExcept(M68kCpu* cpu, OpcodeHandler handler, uint32_t pattern,
                                 uint32_t mask, uint32_t exceptPattern, uint32_t exceptMask)
{
  for (uint32_t op = 0; op < 0x10000; op++)
    if ((op & mask) == pattern && (op & exceptMask) != exceptPattern)
      M68kSetOpcodeHandler(cpu, handler, op);
}

void M68kSetOpcodeHandlersSized(M68kCpu* cpu, OpcodeHandler handler, uint32_t pattern,
                                uint32_t mask)
{
  M68kSetOpcodeHandlersExcept(cpu, handler, pattern, mask, 0x00C0, 0x00C0);
}

void M68kBuildOpcodeTable(M68kCpu*)
{
  // Built once and kept for the life of the program.
  if (!g_m68k.handlers)
    g_m68k.handlers = static_cast<OpcodeHandler*>(std::malloc(0x10000 * sizeof(OpcodeHandler)));
  Core::Build(m68k::g_threaded);
  for (uint32_t op = 0; op < 0x10000; op++)
    g_m68k.handlers[op] =
        m68k::g_threaded[op] == &Core::Unassigned ? &M68kUnassignedOpcode : &StepCurrent;
}

// The slice ends after one more instruction, the restarted program's first. Should that one be
// unassigned as well (the counter stood at 1 when it began), it resets again without granting
// another, or a program whose entry is unassigned would never give the slice back.
void M68kUnassignedOpcode()
{
  const bool extra = g_m68k.cycles == 1 - 4;
  M68kReset();
  if (!extra)
    g_m68k.cycles = 1;
}

// ---- running ----------------------------------------------------------------------------------

bool M68kShouldStop()
{
  return true;
}

// Each pass starts a chain of handlers that runs until the counter is negative (or the chain's
// stack room is used up, when a build does not turn the handlers' last calls into jumps).
void M68kExecute(M68kCpu*)
{
  M68kState& s = g_m68k;
  const uintptr_t floor = m68k::g_stackFloor;
  m68k::g_stackFloor = m68k::StackPointer() - CHAIN_STACK;
  for (;;)
  {
    const uint32_t word = PageBus::Read16(s.pc);
    s.opcode = word;
    m68k::g_threaded[word](word, s.pc + 2, s.cycles - 4, 0, 0);
    if (s.cycles >= 0)
      continue;
    if (M68kShouldStop())
      break;
  }
  m68k::g_stackFloor = floor;
}

void M68kReset()
{
  M68kState& s = g_m68k;
  for (int i = 0; i < 16; i++)
    s.regs[i] = 0;
  for (uint32_t& p : s.pendingIrq)
    p = 0;
  s.cycles = 1;
  s.pc = m68k::g_pages[0].read32(4);
  s.cycles -= 8;
  s.a[7] = m68k::g_pages[0].read32(0);
  s.cycles -= 8;
  s.sr = 0xFFFF;
  s.flagC = s.flagZ = s.flagN = s.flagV = s.flagX = 1;
  M68kCheckInterrupts();
  if (m68k::s_resetHook)
    m68k::s_resetHook();
}

void M68kAssembleSr()
{
  M68kState& s = g_m68k;
  s.sr = static_cast<uint16_t>((s.sr & 0xFFE0) | (s.flagC & 1) | ((s.flagV & 1) << 1) |
                               ((s.flagZ & 1) << 2) | ((s.flagN & 1) << 3) | ((s.flagX & 1) << 4));
}

void M68kSplitSr()
{
  M68kState& s = g_m68k;
  s.flagC = s.sr & 1;
  s.flagV = (s.sr >> 1) & 1;
  s.flagZ = (s.sr >> 2) & 1;
  s.flagN = (s.sr >> 3) & 1;
  s.flagX = (s.sr >> 4) & 1;
}

void M68kInterrupt(uint32_t level)
{
  M68kTakeException(level, level);
}

// The 68000's six-byte frame, autovectored through vbr; S and T are left alone.
void M68kTakeException(uint32_t level, uint32_t vectorLevel)
{
  M68kState& s = g_m68k;
  level &= 7;
  vectorLevel &= 7;
  const uint32_t mask = (s.sr >> 8) & 7;
  if (level <= mask)
  {
    s.pendingIrq[vectorLevel] = 1;
    return;
  }
  s.cycles -= 46;
  s.a[7] -= 4;
  M68kWrite32(s.a[7], s.pc);
  M68kAssembleSr();
  s.a[7] -= 2;
  M68kWrite16(s.a[7], s.sr);
  s.sr = static_cast<uint16_t>((s.sr & ~0x0700u) | (level << 8));
  s.pc = PageBus::Read32(s.vbr + 0x60 + 4 * vectorLevel);
  s.cycles -= 8;
  s.pendingIrq[vectorLevel] = 0;
}

void M68kCheckInterrupts()
{
  M68kState& s = g_m68k;
  const uint32_t mask = (s.sr >> 8) & 7;
  for (uint32_t level = 7; level > mask; level--)
    if (s.pendingIrq[level])
    {
      M68kInterrupt(level);
      return;
    }
}

void M68kEndSlice()
{
  g_m68k.cycles = 1;
}

// ---- memory and operands ----------------------------------------------------------------------

uint8_t M68kRead8(uint32_t address)
{
  return PageBus::Read8(address);
}
uint16_t M68kRead16(uint32_t address)
{
  return PageBus::Read16(address);
}
uint32_t M68kRead32(uint32_t address)
{
  return PageBus::Read32(address);
}
void M68kWrite8(uint32_t address, uint32_t value)
{
  PageBus::Write8(address, value);
}
void M68kWrite16(uint32_t address, uint32_t value)
{
  PageBus::Write16(address, value);
}
void M68kWrite32(uint32_t address, uint32_t value)
{
  PageBus::Write32(address, value);
}

uint32_t M68kReadEA8(uint32_t mode, uint32_t reg)
{
  return Core::PublicReadEA<1>(mode, reg);
}
uint32_t M68kReadEA16(uint32_t mode, uint32_t reg)
{
  return Core::PublicReadEA<2>(mode, reg);
}
uint32_t M68kReadEA32(uint32_t mode, uint32_t reg)
{
  return Core::PublicReadEA<4>(mode, reg);
}
uint32_t M68kComputeEA8(uint32_t mode, uint32_t reg)
{
  return Core::PublicComputeEA<1>(mode, reg);
}
uint32_t M68kComputeEA16(uint32_t mode, uint32_t reg)
{
  return Core::PublicComputeEA<2>(mode, reg);
}
uint32_t M68kComputeEA32(uint32_t mode, uint32_t reg)
{
  return Core::PublicComputeEA<4>(mode, reg);
}
