// Z80 interpreter. Registers live in locals for the length of an Execute call; flags are kept
// as the values they derive from and folded into F only where F is read.
#include "voruzid/Z80/include/Z80Processor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "voruzid/common/MachineAssert.h"

Z80Processor* Z80Processor::m_spCurrentZ80 = nullptr;

Z80Processor* GetCurrentZ80()
{
  return Z80Processor::m_spCurrentZ80;
}

Z80Processor::Z80Processor()
    : m_nInterruptEnable(0), m_A(0), m_F(0), m_B(0), m_C(0), m_D(0), m_E(0), m_AltA(0), m_AltB(0),
      m_AltC(0), m_AltD(0), m_AltE(0), m_HL(0), m_AltHL(0), m_IX(0), m_IY(0), m_SP(0), m_PC(0),
      m_I(0), m_R7(0), m_nAltSignSource(0), m_nAltParitySource(0), m_nAltHNMode(0),
      m_nAltZeroSource(1), m_nAltCarrySource(0), m_nAltOverflowSource(0), m_ParityTable(),
      m_nCycles(0), m_nInterruptMode(1), m_nScratch(0), m_nParitySource(0), m_bHalted(0),
      m_PortLatch(), m_pfnPortWrite(nullptr), m_pfnPortRead(nullptr), m_nPendingOpcode(-1)
{
  Reset();
}

void Z80Processor::Reset()
{
  m_spCurrentZ80 = this;
  m_IX = 0xFFFF;
  m_nInterruptMode = 1;
  m_PC = 0;
  m_nCycles = 0;
  m_nInterruptEnable = 0;
  m_nScratch = 0;
  m_nParitySource = 0;
  m_bHalted = 0;
  m_nPendingOpcode = -1;
  // Worked out once, at compile time: a machine load resets each processor twice.
  static constexpr auto kParity = []
  {
    std::array<uint8_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n)
      table[n] = (std::popcount(n) & 1) ? 0 : 4;
    return table;
  }();
  std::memcpy(m_ParityTable, kParity.data(), sizeof m_ParityTable);
}

uint8_t Z80Processor::GetAlternateF() const
{
  const int pv = (m_nAltHNMode & 1) ? m_ParityTable[m_nAltParitySource]
                                    : (((m_nAltOverflowSource + 0x80) >> 6) & 4);
  return static_cast<uint8_t>((m_nAltSignSource & 0x80) | (m_nAltZeroSource ? 0 : 0x40) |
                              (m_nAltHNMode & 0x12) | pv | ((m_nAltCarrySource >> 8) & 1));
}

void Z80Processor::SetAlternateF(uint8_t f)
{
  m_nAltSignSource = f;
  m_nAltZeroSource = (f & 0x40) ? 0 : 1;
  m_nAltHNMode = f & 0x12;
  m_nAltOverflowSource = (f & 4) ? 0x80 : 0;
  m_nAltCarrySource = f << 8;
  m_nAltParitySource = 0;
}

int Z80Processor::PortRead(uint8_t port, uint16_t pc)
{
  if (m_pfnPortRead != nullptr)
  {
    const int value = m_pfnPortRead(port, pc);
    if (value >= 0)
      return value & 0xFF;
  }
  return m_PortLatch[port];
}

void Z80Processor::PortWrite(uint8_t port, uint8_t value, uint16_t pc)
{
  if (m_pfnPortWrite == nullptr)
  {
    m_PortLatch[port] = value;
    return;
  }
  if (m_pfnPortWrite(port, value, pc) == 1)
    m_PortLatch[port] = value;
  // A port write may run the other processor; this one is still the executing one.
  m_spCurrentZ80 = this;
}

void Z80Processor::WriteByte(uint16_t address, uint8_t value)
{
  const uint32_t page = m_AddressSpace.PageIndex(address);
  if (m_AddressSpace.WriteHandlers()[page](address, value))
    m_AddressSpace.PageTable()[page][address & m_AddressSpace.OffsetMask()] = value;
}

void Z80Processor::AcceptInterrupt(uint16_t vector, uint8_t data, bool force)
{
  const uint8_t saved = m_nInterruptEnable;
  if (force)
    m_nInterruptEnable = 1;
  if (m_bHalted && !(m_nInterruptEnable & 1))
    MACHINE_REPORT("Error! We've halted and interrupts are disabled!", "AreInterruptsEnabled()");
  m_bHalted = 0;

  switch (m_nInterruptMode)
  {
  case 0:
    if (m_nInterruptEnable & 1)
      m_nPendingOpcode = data;
    break;
  case 1:
    if (m_nInterruptEnable & 1)
    {
      m_SP = static_cast<uint16_t>(m_SP - 2);
      WriteByte(m_SP, static_cast<uint8_t>(m_PC));
      WriteByte(static_cast<uint16_t>(m_SP + 1), static_cast<uint8_t>(m_PC >> 8));
      m_PC = vector;
    }
    break;
  case 2:
    if (m_nInterruptEnable & 1)
    {
      // The vector table entry is addressed by I and the data byte, as on the chip.
      const uint16_t table = static_cast<uint16_t>((m_I << 8) | data);
      if (table != 0)
      {
        const uint16_t target = static_cast<uint16_t>(
            ReadByte(table) | (ReadByte(static_cast<uint16_t>(table + 1)) << 8));
        m_SP = static_cast<uint16_t>(m_SP - 2);
        WriteByte(m_SP, static_cast<uint8_t>(m_PC));
        WriteByte(static_cast<uint16_t>(m_SP + 1), static_cast<uint8_t>(m_PC >> 8));
        m_PC = target;
      }
    }
    break;
  default:
    MACHINE_REPORT("Interrupt Mode should never be greater than two!", "false");
    break;
  }
  m_nInterruptEnable = saved;
}

// ---------------------------------------------------------------------------------------------
// Execution loop
// ---------------------------------------------------------------------------------------------

// The opcode handlers are kept one short line each where they fit, as a table is read.
// clang-format off

// Memory: reads index the page table directly; writes ask the page's handler first. The page
// pointer is taken after the handler returns, as a handler may switch banks. Over a flat window
// (one block of RAM with stock handlers) both go straight to the block.
#define RD(ad) (kFlat ? flat[(ad)] : pages[((ad) >> shift) & imask][(ad) & omask])
#define RD16(ad) (RD(ad) | (RD(((ad) + 1) & 0xFFFF) << 8))
#define WR(ad, v)                                                                                \
  do                                                                                             \
  {                                                                                              \
    const uint32_t wa_ = (ad);                                                                   \
    const uint8_t wv_ = static_cast<uint8_t>(v);                                                 \
    if (kFlat)                                                                                   \
      flat[wa_] = wv_;                                                                           \
    else                                                                                         \
    {                                                                                            \
      const uint32_t wp_ = (wa_ >> shift) & imask;                                               \
      const AddressSpace::WriteHandler wh_ = handlers[wp_];                                      \
      if (wh_ == &AddressSpace::StoreHandler || wh_(wa_, wv_))                                   \
        pages[wp_][wa_ & omask] = wv_;                                                           \
    }                                                                                            \
  } while (0)
#define WR16(ad, v)                                                                              \
  do                                                                                             \
  {                                                                                              \
    const uint32_t wwa_ = (ad);                                                                  \
    const uint32_t wwv_ = (v);                                                                   \
    WR(wwa_, wwv_ & 0xFF);                                                                       \
    WR((wwa_ + 1) & 0xFFFF, wwv_ >> 8);                                                          \
  } while (0)

#define IMM8() (tmp = RD(pc), pc = (pc + 1) & 0xFFFF, tmp)
#define IMM16() (tmp = RD16(pc), pc = (pc + 2) & 0xFFFF, tmp)
#define DISP() (static_cast<int8_t>(IMM8()))
#define PUSH(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t pv_ = (v);                                                                    \
    sp = (sp - 2) & 0xFFFF;                                                                      \
    WR(sp, pv_ & 0xFF);                                                                          \
    WR((sp + 1) & 0xFFFF, pv_ >> 8);                                                             \
  } while (0)
#define POP(dst)                                                                                 \
  do                                                                                             \
  {                                                                                              \
    dst = RD16(sp);                                                                              \
    sp = (sp + 2) & 0xFFFF;                                                                      \
  } while (0)

// Flags. P/V is the parity of fP when bit 0 of fHN is set, else overflow of fV out of -128..127.
#define PVFLAG() ((fHN & 1) ? par[fP & 0xFF] : static_cast<uint32_t>(((fV + 0x80) >> 6) & 4))
#define BUILD_F()                                                                                \
  ((fS & 0x80) | (fZ ? 0 : 0x40) | (fHN & 0x12) | PVFLAG() | ((fC >> 8) & 1))
#define UNPACK_F(f)                                                                              \
  do                                                                                             \
  {                                                                                              \
    const uint32_t uf_ = (f);                                                                    \
    fS = uf_;                                                                                    \
    fZ = (uf_ & 0x40) ? 0 : 1;                                                                   \
    fHN = uf_ & 0x12;                                                                            \
    fV = (uf_ & 4) ? 0x80 : 0;                                                                   \
    fC = static_cast<int32_t>(uf_ << 8);                                                         \
  } while (0)
#define CARRY() ((static_cast<uint32_t>(fC) >> 8) & 1)

#define ADD8(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t r_ = a + v_;                                                                  \
    fHN = (a ^ v_ ^ r_) & 0x10;                                                                  \
    fV = static_cast<int8_t>(a) + static_cast<int8_t>(v_);                                       \
    fC = static_cast<int32_t>(r_);                                                               \
    a = r_ & 0xFF;                                                                               \
    fS = fZ = a;                                                                                 \
  } while (0)
#define ADC8(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t c_ = CARRY();                                                                 \
    const uint32_t r_ = a + v_ + c_;                                                             \
    fHN = (a ^ v_ ^ r_) & 0x10;                                                                  \
    fV = static_cast<int8_t>(a) + static_cast<int8_t>(v_) + static_cast<int32_t>(c_);            \
    fC = static_cast<int32_t>(r_);                                                               \
    a = r_ & 0xFF;                                                                               \
    fS = fZ = a;                                                                                 \
  } while (0)
#define SUB8(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t r_ = a - v_;                                                                  \
    fHN = ((a ^ v_ ^ r_) & 0x10) | 2;                                                            \
    fV = static_cast<int8_t>(a) - static_cast<int8_t>(v_);                                       \
    fC = static_cast<int32_t>(r_);                                                               \
    a = r_ & 0xFF;                                                                               \
    fS = fZ = a;                                                                                 \
  } while (0)
#define SBC8(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t c_ = CARRY();                                                                 \
    const uint32_t r_ = a - v_ - c_;                                                             \
    fHN = ((a ^ v_ ^ r_) & 0x10) | 2;                                                            \
    fV = static_cast<int8_t>(a) - static_cast<int8_t>(v_) - static_cast<int32_t>(c_);            \
    fC = static_cast<int32_t>(r_);                                                               \
    a = r_ & 0xFF;                                                                               \
    fS = fZ = a;                                                                                 \
  } while (0)
#define CP8(v)                                                                                   \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t r_ = a - v_;                                                                  \
    fHN = ((a ^ v_ ^ r_) & 0x10) | 2;                                                            \
    fV = static_cast<int8_t>(a) - static_cast<int8_t>(v_);                                       \
    fC = static_cast<int32_t>(r_);                                                               \
    fS = fZ = r_ & 0xFF;                                                                         \
  } while (0)
// AND leaves H clear like OR and XOR: the system's flag rule, not the chip's.
#define AND8(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    a &= (v);                                                                                    \
    fS = fZ = fP = a;                                                                            \
    fHN = 1;                                                                                     \
    fC = 0;                                                                                      \
  } while (0)
#define XOR8(v)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    a = (a ^ (v)) & 0xFF;                                                                        \
    fS = fZ = fP = a;                                                                            \
    fHN = 1;                                                                                     \
    fC = 0;                                                                                      \
  } while (0)
#define OR8(v)                                                                                   \
  do                                                                                             \
  {                                                                                              \
    a = (a | (v)) & 0xFF;                                                                        \
    fS = fZ = fP = a;                                                                            \
    fHN = 1;                                                                                     \
    fC = 0;                                                                                      \
  } while (0)
#define INC8(x)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t x_ = (x);                                                                     \
    const uint32_t r_ = (x_ + 1) & 0xFF;                                                         \
    fHN = (x_ ^ r_) & 0x10;                                                                      \
    fV = static_cast<int8_t>(x_) + 1;                                                            \
    fS = fZ = r_;                                                                                \
    tmp = r_;                                                                                    \
  } while (0)
#define DEC8(x)                                                                                  \
  do                                                                                             \
  {                                                                                              \
    const uint32_t x_ = (x);                                                                     \
    const uint32_t r_ = (x_ - 1) & 0xFF;                                                         \
    fHN = ((x_ ^ r_) & 0x10) | 2;                                                                \
    fV = static_cast<int8_t>(x_) - 1;                                                            \
    fS = fZ = r_;                                                                                \
    tmp = r_;                                                                                    \
  } while (0)
#define ADD16(dst, v)                                                                            \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t r_ = dst + v_;                                                                \
    fHN = (fHN & 1) | (((dst ^ v_ ^ r_) >> 8) & 0x10);                                           \
    fC = static_cast<int32_t>(r_ >> 8);                                                          \
    dst = r_ & 0xFFFF;                                                                           \
  } while (0)
#define ADC16(dst, v)                                                                            \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t r_ = dst + v_ + CARRY();                                                      \
    fHN = ((dst ^ v_ ^ r_) >> 8) & 0x10;                                                         \
    fV = ((~(dst ^ v_) & (dst ^ r_)) & 0x8000) ? 0x80 : 0;                                       \
    fC = static_cast<int32_t>(r_ >> 8);                                                          \
    dst = r_ & 0xFFFF;                                                                           \
    fS = dst >> 8;                                                                               \
    fZ = dst;                                                                                    \
  } while (0)
#define SBC16(dst, v)                                                                            \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = (v);                                                                     \
    const uint32_t r_ = dst - v_ - CARRY();                                                      \
    fHN = (((dst ^ v_ ^ r_) >> 8) & 0x10) | 2;                                                   \
    fV = (((dst ^ v_) & (dst ^ r_)) & 0x8000) ? 0x80 : 0;                                        \
    fC = static_cast<int32_t>(r_ >> 8);                                                          \
    dst = r_ & 0xFFFF;                                                                           \
    fS = dst >> 8;                                                                               \
    fZ = dst;                                                                                    \
  } while (0)

// Register access of the main group by operand field.
#define GET_B (bc >> 8)
#define GET_C (bc & 0xFF)
#define GET_D (de >> 8)
#define GET_E (de & 0xFF)
#define GET_H (hl >> 8)
#define GET_L (hl & 0xFF)
#define GET_A (a)
#define SET_B(v) bc = (bc & 0x00FF) | ((v) << 8)
#define SET_C(v) bc = (bc & 0xFF00) | (v)
#define SET_D(v) de = (de & 0x00FF) | ((v) << 8)
#define SET_E(v) de = (de & 0xFF00) | (v)
#define SET_H(v) hl = (hl & 0x00FF) | ((v) << 8)
#define SET_L(v) hl = (hl & 0xFF00) | (v)
#define SET_A(v) a = (v)

#define LD_ROW(h, c0, c1, c2, c3, c4, c5, c6, c7, SET)                                           \
  OP(h##c0) SET(GET_B); cyc -= 4; NEXT;                                                          \
  OP(h##c1) SET(GET_C); cyc -= 4; NEXT;                                                          \
  OP(h##c2) SET(GET_D); cyc -= 4; NEXT;                                                          \
  OP(h##c3) SET(GET_E); cyc -= 4; NEXT;                                                          \
  OP(h##c4) SET(GET_H); cyc -= 4; NEXT;                                                          \
  OP(h##c5) SET(GET_L); cyc -= 4; NEXT;                                                          \
  OP(h##c6) SET(RD(hl)); cyc -= 7; NEXT;                                                         \
  OP(h##c7) SET(GET_A); cyc -= 4; NEXT;

#define ALU_ROW(h, c0, c1, c2, c3, c4, c5, c6, c7, ALU)                                           \
  OP(h##c0) ALU(GET_B); cyc -= 4; NEXT;                                                          \
  OP(h##c1) ALU(GET_C); cyc -= 4; NEXT;                                                          \
  OP(h##c2) ALU(GET_D); cyc -= 4; NEXT;                                                          \
  OP(h##c3) ALU(GET_E); cyc -= 4; NEXT;                                                          \
  OP(h##c4) ALU(GET_H); cyc -= 4; NEXT;                                                          \
  OP(h##c5) ALU(GET_L); cyc -= 4; NEXT;                                                          \
  OP(h##c6) ALU(RD(hl)); cyc -= 7; NEXT;                                                         \
  OP(h##c7) ALU(GET_A); cyc -= 4; NEXT;

// Index group rows: H and L stand for the index halves, (HL) for (index + d) with plain H, L.
#define XLD_ROW(base, SET)                                                                       \
  case (base) + 4: SET(xy >> 8); cyc -= 8; break;                                                \
  case (base) + 5: SET(xy & 0xFF); cyc -= 8; break;                                              \
  case (base) + 6: ea = (xy + DISP()) & 0xFFFF; SET(RD(ea)); cyc -= 19; break;

#define XALU_ROW(base, ALU)                                                                      \
  case (base) + 4: ALU(xy >> 8); cyc -= 8; break;                                                \
  case (base) + 5: ALU(xy & 0xFF); cyc -= 8; break;                                              \
  case (base) + 6: ea = (xy + DISP()) & 0xFFFF; ALU(RD(ea)); cyc -= 19; break;

#define SET_XH(v) xy = (xy & 0x00FF) | ((v) << 8)
#define SET_XL(v) xy = (xy & 0xFF00) | (v)
#define XHALF_ROW(base, SET, PLAIN)                                                              \
  case (base) + 0: SET(GET_B); cyc -= 8; break;                                                  \
  case (base) + 1: SET(GET_C); cyc -= 8; break;                                                  \
  case (base) + 2: SET(GET_D); cyc -= 8; break;                                                  \
  case (base) + 3: SET(GET_E); cyc -= 8; break;                                                  \
  case (base) + 4: SET(xy >> 8); cyc -= 8; break;                                                \
  case (base) + 5: SET(xy & 0xFF); cyc -= 8; break;                                              \
  case (base) + 6: ea = (xy + DISP()) & 0xFFFF; PLAIN(RD(ea)); cyc -= 19; break;                 \
  case (base) + 7: SET(GET_A); cyc -= 8; break;

// Main-group handlers are labels reached through a table of their addresses, each handler
// fetching and dispatching the next opcode itself, so that every handler has its own indirect
// jump for the branch predictor. The switch around them is the entry point of the loop.
// In the flat run, stops before the instruction that starts `back` bytes before PC.
#define HAND_OVER(back)                                                                          \
  do                                                                                             \
  {                                                                                              \
    if (kFlat)                                                                                   \
    {                                                                                            \
      pc = (pc - (back)) & 0xFFFF;                                                               \
      handedOver = true;                                                                         \
      goto done;                                                                                 \
    }                                                                                            \
  } while (0)
#define OP(n)                                                                                    \
  case 0x##n:                                                                                    \
  L_##n:
#define NEXT                                                                                     \
  do                                                                                             \
  {                                                                                              \
    if (cyc < 0)                                                                                 \
      goto done;                                                                                 \
    op = RD(pc);                                                                                 \
    pc = (pc + 1) & 0xFFFF;                                                                      \
    goto* kMainGroup[op];                                                                        \
  } while (0)

bool Z80Processor::IsFlatWindow() const
{
  // Asked at every Execute: a machine whose first page is not plain RAM answers at once.
  const AddressSpace::WriteHandler* const first = m_AddressSpace.WriteHandlers();
  if (first == nullptr || first[0] != &AddressSpace::StoreHandler)
    return false;
  const uint32_t pageSize = m_AddressSpace.PageSize();
  if (pageSize == 0 || 0x10000 % pageSize != 0 ||
      static_cast<uint64_t>(m_AddressSpace.PageCount()) * pageSize < 0x10000)
    return false;
  uint8_t* const* const pages = m_AddressSpace.PageTable();
  const AddressSpace::WriteHandler* const handlers = m_AddressSpace.WriteHandlers();
  for (uint32_t i = 0; i < 0x10000 / pageSize; ++i)
    if (pages[i] != pages[0] + i * pageSize || handlers[i] != &AddressSpace::StoreHandler)
      return false;
  return true;
}

void Z80Processor::ExecuteInterpreted(int32_t cycles, bool interrupt, uint16_t vector,
                                      uint8_t data, bool force)
{
  m_spCurrentZ80 = this;
  if (interrupt)
    AcceptInterrupt(vector, data, force);
  m_nCycles += cycles;
  // Plain RAM over the whole window is run without the page table; that run hands over to the
  // paged one at the first port instruction, as a port callback may switch banks.
  if (m_nPendingOpcode < 0 && IsFlatWindow() && !Run<true>())
    return;
  Run<false>();
}

// Runs instructions until the budget is spent. With kFlat, memory is one block at the first
// page; answers true when it stopped before a port instruction to let the paged run do it.
template <bool kFlat>
bool Z80Processor::Run()
{
  static const void* const kMainGroup[256] = {
      &&L_00, &&L_01, &&L_02, &&L_03, &&L_04, &&L_05, &&L_06, &&L_07, &&L_08, &&L_09, &&L_0A, &&L_0B, &&L_0C, &&L_0D, &&L_0E, &&L_0F,
      &&L_10, &&L_11, &&L_12, &&L_13, &&L_14, &&L_15, &&L_16, &&L_17, &&L_18, &&L_19, &&L_1A, &&L_1B, &&L_1C, &&L_1D, &&L_1E, &&L_1F,
      &&L_20, &&L_21, &&L_22, &&L_23, &&L_24, &&L_25, &&L_26, &&L_27, &&L_28, &&L_29, &&L_2A, &&L_2B, &&L_2C, &&L_2D, &&L_2E, &&L_2F,
      &&L_30, &&L_31, &&L_32, &&L_33, &&L_34, &&L_35, &&L_36, &&L_37, &&L_38, &&L_39, &&L_3A, &&L_3B, &&L_3C, &&L_3D, &&L_3E, &&L_3F,
      &&L_40, &&L_41, &&L_42, &&L_43, &&L_44, &&L_45, &&L_46, &&L_47, &&L_48, &&L_49, &&L_4A, &&L_4B, &&L_4C, &&L_4D, &&L_4E, &&L_4F,
      &&L_50, &&L_51, &&L_52, &&L_53, &&L_54, &&L_55, &&L_56, &&L_57, &&L_58, &&L_59, &&L_5A, &&L_5B, &&L_5C, &&L_5D, &&L_5E, &&L_5F,
      &&L_60, &&L_61, &&L_62, &&L_63, &&L_64, &&L_65, &&L_66, &&L_67, &&L_68, &&L_69, &&L_6A, &&L_6B, &&L_6C, &&L_6D, &&L_6E, &&L_6F,
      &&L_70, &&L_71, &&L_72, &&L_73, &&L_74, &&L_75, &&L_76, &&L_77, &&L_78, &&L_79, &&L_7A, &&L_7B, &&L_7C, &&L_7D, &&L_7E, &&L_7F,
      &&L_80, &&L_81, &&L_82, &&L_83, &&L_84, &&L_85, &&L_86, &&L_87, &&L_88, &&L_89, &&L_8A, &&L_8B, &&L_8C, &&L_8D, &&L_8E, &&L_8F,
      &&L_90, &&L_91, &&L_92, &&L_93, &&L_94, &&L_95, &&L_96, &&L_97, &&L_98, &&L_99, &&L_9A, &&L_9B, &&L_9C, &&L_9D, &&L_9E, &&L_9F,
      &&L_A0, &&L_A1, &&L_A2, &&L_A3, &&L_A4, &&L_A5, &&L_A6, &&L_A7, &&L_A8, &&L_A9, &&L_AA, &&L_AB, &&L_AC, &&L_AD, &&L_AE, &&L_AF,
      &&L_B0, &&L_B1, &&L_B2, &&L_B3, &&L_B4, &&L_B5, &&L_B6, &&L_B7, &&L_B8, &&L_B9, &&L_BA, &&L_BB, &&L_BC, &&L_BD, &&L_BE, &&L_BF,
      &&L_C0, &&L_C1, &&L_C2, &&L_C3, &&L_C4, &&L_C5, &&L_C6, &&L_C7, &&L_C8, &&L_C9, &&L_CA, &&L_CB, &&L_CC, &&L_CD, &&L_CE, &&L_CF,
      &&L_D0, &&L_D1, &&L_D2, &&L_D3, &&L_D4, &&L_D5, &&L_D6, &&L_D7, &&L_D8, &&L_D9, &&L_DA, &&L_DB, &&L_DC, &&L_DD, &&L_DE, &&L_DF,
      &&L_E0, &&L_E1, &&L_E2, &&L_E3, &&L_E4, &&L_E5, &&L_E6, &&L_E7, &&L_E8, &&L_E9, &&L_EA, &&L_EB, &&L_EC, &&L_ED, &&L_EE, &&L_EF,
      &&L_F0, &&L_F1, &&L_F2, &&L_F3, &&L_F4, &&L_F5, &&L_F6, &&L_F7, &&L_F8, &&L_F9, &&L_FA, &&L_FB, &&L_FC, &&L_FD, &&L_FE, &&L_FF,
  };

  uint32_t fS, fZ, fHN, fP;
  int32_t fV, fC;
  UNPACK_F(m_F);
  fP = m_nParitySource;

  uint8_t** const pages = m_AddressSpace.PageTable();
  uint8_t* const flat = pages[0];
  bool handedOver = false;
  AddressSpace::WriteHandler* const handlers = m_AddressSpace.WriteHandlers();
  const uint32_t shift = m_AddressSpace.PageShift();
  const uint32_t imask = m_AddressSpace.IndexMask();
  const uint32_t omask = m_AddressSpace.OffsetMask();
  const uint8_t* const par = m_ParityTable;

  uint32_t a = m_A;
  uint32_t bc = (m_B << 8) | m_C;
  uint32_t de = (m_D << 8) | m_E;
  uint32_t hl = m_HL;
  uint32_t ix = m_IX;
  uint32_t iy = m_IY;
  uint32_t sp = m_SP;
  uint32_t pc = m_PC;
  int32_t cyc = m_nCycles;

  uint32_t op = 0, tmp = 0, ea = 0;
  uint32_t cbop = 0, cbextra = 0, edop = 0, edlen = 0;
  uint32_t* lent = nullptr;  // index register lent to HL, H and L for one CB or ED operation
  // Undefined ED operations and dropped prefixes cost nothing, so memory made of nothing else
  // would hold the slice for ever, and a loop made mostly of them (a few costly instructions
  // between thousands) would run a whole address space of them in every short slice: after
  // 1,024 of them the slice ends as if its time was spent. No working program comes near that
  // many within one slice.
  uint32_t free_ops = 0;
  constexpr uint32_t kMaxFreeOps = 0x400;

  if (m_nPendingOpcode >= 0 && cyc >= 0)
  {
    // A mode 0 interrupt supplies the opcode; its operands still come from memory at PC.
    op = static_cast<uint32_t>(m_nPendingOpcode);
    m_nPendingOpcode = -1;
    goto dispatch;
  }

  while (cyc >= 0)
  {
    op = RD(pc);
    pc = (pc + 1) & 0xFFFF;
  dispatch:
    switch (op)
    {
    OP(00) cyc -= 4; NEXT;
    OP(01) bc = IMM16(); cyc -= 10; NEXT;
    OP(02) WR(bc, a); cyc -= 7; NEXT;
    OP(03) bc = (bc + 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(04) INC8(GET_B); SET_B(tmp); cyc -= 4; NEXT;
    OP(05) DEC8(GET_B); SET_B(tmp); cyc -= 4; NEXT;
    OP(06) tmp = IMM8(); SET_B(tmp); cyc -= 7; NEXT;
    OP(07) // RLCA
      a = ((a << 1) | (a >> 7)) & 0xFF;
      fC = static_cast<int32_t>((a & 1) << 8);
      fHN &= 1;
      cyc -= 4;
      NEXT;
    OP(08) // EX AF,AF'
    {
      tmp = m_AltA; m_AltA = static_cast<uint8_t>(a); a = tmp;
      tmp = m_nAltSignSource; m_nAltSignSource = static_cast<uint8_t>(fS); fS = tmp;
      tmp = m_nAltParitySource; m_nAltParitySource = static_cast<uint8_t>(fP); fP = tmp;
      tmp = m_nAltHNMode; m_nAltHNMode = static_cast<uint8_t>(fHN); fHN = tmp;
      tmp = m_nAltZeroSource; m_nAltZeroSource = static_cast<uint16_t>(fZ); fZ = tmp;
      std::swap(fC, m_nAltCarrySource);
      std::swap(fV, m_nAltOverflowSource);
      cyc -= 4;
      NEXT;
    }
    OP(09) ADD16(hl, bc); cyc -= 11; NEXT;
    OP(0A) a = RD(bc); cyc -= 7; NEXT;
    OP(0B) bc = (bc - 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(0C) INC8(GET_C); SET_C(tmp); cyc -= 4; NEXT;
    OP(0D) DEC8(GET_C); SET_C(tmp); cyc -= 4; NEXT;
    OP(0E) tmp = IMM8(); SET_C(tmp); cyc -= 7; NEXT;
    OP(0F) // RRCA
      fC = static_cast<int32_t>((a & 1) << 8);
      a = (a >> 1) | ((a & 1) << 7);
      fHN &= 1;
      cyc -= 4;
      NEXT;

    OP(10) // DJNZ
    {
      const int32_t d = DISP();
      bc = (bc - 0x100) & 0xFFFF;
      if (bc & 0xFF00)
      {
        pc = (pc + d) & 0xFFFF;
        cyc -= 13;
      }
      else
        cyc -= 8;
      NEXT;
    }
    OP(11) de = IMM16(); cyc -= 10; NEXT;
    OP(12) WR(de, a); cyc -= 7; NEXT;
    OP(13) de = (de + 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(14) INC8(GET_D); SET_D(tmp); cyc -= 4; NEXT;
    OP(15) DEC8(GET_D); SET_D(tmp); cyc -= 4; NEXT;
    OP(16) tmp = IMM8(); SET_D(tmp); cyc -= 7; NEXT;
    OP(17) // RLA
      tmp = a >> 7;
      a = ((a << 1) | CARRY()) & 0xFF;
      fC = static_cast<int32_t>(tmp << 8);
      fHN &= 1;
      cyc -= 4;
      NEXT;
    OP(18)
    {
      const int32_t d = DISP();
      pc = (pc + d) & 0xFFFF;
      cyc -= 12;
      NEXT;
    }
    OP(19) ADD16(hl, de); cyc -= 11; NEXT;
    OP(1A) a = RD(de); cyc -= 7; NEXT;
    OP(1B) de = (de - 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(1C) INC8(GET_E); SET_E(tmp); cyc -= 4; NEXT;
    OP(1D) DEC8(GET_E); SET_E(tmp); cyc -= 4; NEXT;
    OP(1E) tmp = IMM8(); SET_E(tmp); cyc -= 7; NEXT;
    OP(1F) // RRA
      tmp = a & 1;
      a = (a >> 1) | (CARRY() << 7);
      fC = static_cast<int32_t>(tmp << 8);
      fHN &= 1;
      cyc -= 4;
      NEXT;

#define JR_COND(opc, cond)                                                                       \
  OP(opc)                                                                                        \
  {                                                                                              \
    const int32_t d = DISP();                                                                    \
    if (cond)                                                                                    \
    {                                                                                            \
      pc = (pc + d) & 0xFFFF;                                                                    \
      cyc -= 12;                                                                                 \
    }                                                                                            \
    else                                                                                         \
      cyc -= 7;                                                                                  \
    NEXT;                                                                                       \
  }
    JR_COND(20, fZ != 0)
    JR_COND(28, fZ == 0)
    JR_COND(30, !(fC & 0x100))
    JR_COND(38, (fC & 0x100))

    OP(21) hl = IMM16(); cyc -= 10; NEXT;
    OP(22) ea = IMM16(); WR16(ea, hl); cyc -= 16; NEXT;
    OP(23) hl = (hl + 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(24) INC8(GET_H); SET_H(tmp); cyc -= 4; NEXT;
    OP(25) DEC8(GET_H); SET_H(tmp); cyc -= 4; NEXT;
    OP(26) tmp = IMM8(); SET_H(tmp); cyc -= 7; NEXT;
    OP(27) // DAA, from A, N, H and C
    {
      const uint32_t lo = a & 0x0F;
      const uint32_t n = fHN & 2;
      const bool h = (fHN & 0x10) != 0;
      uint32_t carry = static_cast<uint32_t>(fC) & 0x100;
      uint32_t r = a;
      uint32_t hOut;
      if (!n)
      {
        if (lo > 9 || h)
          r += 6;
        if (r >= 0xA0 || carry)
          r += 0x60;
        if (r >= 0x100)
          carry = 0x100;
        hOut = lo > 9 ? 0x10 : 0;
      }
      else
      {
        if (lo > 9 || h)
          r -= 6;
        if (a >= 0x9A || carry)
          r -= 0x60;
        if (a >= 0x9A)
          carry = 0x100;
        hOut = (h && lo < 6) ? 0x10 : 0;
      }
      a = r & 0xFF;
      fS = fZ = fP = a;
      fHN = hOut | n | 1;
      fC = static_cast<int32_t>(carry);
      cyc -= 4;
      NEXT;
    }
    OP(29) ADD16(hl, hl); cyc -= 11; NEXT;
    OP(2A) ea = IMM16(); hl = RD16(ea); cyc -= 16; NEXT;
    OP(2B) hl = (hl - 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(2C) INC8(GET_L); SET_L(tmp); cyc -= 4; NEXT;
    OP(2D) DEC8(GET_L); SET_L(tmp); cyc -= 4; NEXT;
    OP(2E) tmp = IMM8(); SET_L(tmp); cyc -= 7; NEXT;
    OP(2F) a ^= 0xFF; fHN = 0x12 | (fHN & 1); cyc -= 4; NEXT;

    OP(31) sp = IMM16(); cyc -= 10; NEXT;
    OP(32) ea = IMM16(); WR(ea, a); cyc -= 13; NEXT;
    OP(33) sp = (sp + 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(34) INC8(RD(hl)); WR(hl, tmp); cyc -= 11; NEXT;
    OP(35) DEC8(RD(hl)); WR(hl, tmp); cyc -= 11; NEXT;
    OP(36) tmp = IMM8(); WR(hl, tmp); cyc -= 10; NEXT;
    OP(37) fC = 0x100; fHN &= 1; cyc -= 4; NEXT;
    OP(39) ADD16(hl, sp); cyc -= 11; NEXT;
    OP(3A) ea = IMM16(); a = RD(ea); cyc -= 13; NEXT;
    OP(3B) sp = (sp - 1) & 0xFFFF; cyc -= 6; NEXT;
    OP(3C) INC8(a); a = tmp; cyc -= 4; NEXT;
    OP(3D) DEC8(a); a = tmp; cyc -= 4; NEXT;
    OP(3E) a = IMM8(); cyc -= 7; NEXT;
    OP(3F) // CCF: H takes the old carry
      fHN = (fHN & 1) | ((static_cast<uint32_t>(fC) >> 4) & 0x10);
      fC ^= 0x100;
      cyc -= 4;
      NEXT;

    LD_ROW(4, 0, 1, 2, 3, 4, 5, 6, 7, SET_B)
    LD_ROW(4, 8, 9, A, B, C, D, E, F, SET_C)
    LD_ROW(5, 0, 1, 2, 3, 4, 5, 6, 7, SET_D)
    LD_ROW(5, 8, 9, A, B, C, D, E, F, SET_E)
    LD_ROW(6, 0, 1, 2, 3, 4, 5, 6, 7, SET_H)
    LD_ROW(6, 8, 9, A, B, C, D, E, F, SET_L)
    LD_ROW(7, 8, 9, A, B, C, D, E, F, SET_A)
    OP(70) WR(hl, GET_B); cyc -= 7; NEXT;
    OP(71) WR(hl, GET_C); cyc -= 7; NEXT;
    OP(72) WR(hl, GET_D); cyc -= 7; NEXT;
    OP(73) WR(hl, GET_E); cyc -= 7; NEXT;
    OP(74) WR(hl, GET_H); cyc -= 7; NEXT;
    OP(75) WR(hl, GET_L); cyc -= 7; NEXT;
    OP(77) WR(hl, a); cyc -= 7; NEXT;
    OP(76)
      // HALT stays on its own opcode and gives up the rest of the budget; an interrupt ends
      // the halted state and returns here.
      m_bHalted = 1;
      pc = (pc - 1) & 0xFFFF;
      cyc = -1;
      NEXT;

    ALU_ROW(8, 0, 1, 2, 3, 4, 5, 6, 7, ADD8)
    ALU_ROW(8, 8, 9, A, B, C, D, E, F, ADC8)
    ALU_ROW(9, 0, 1, 2, 3, 4, 5, 6, 7, SUB8)
    ALU_ROW(9, 8, 9, A, B, C, D, E, F, SBC8)
    ALU_ROW(A, 0, 1, 2, 3, 4, 5, 6, 7, AND8)
    ALU_ROW(A, 8, 9, A, B, C, D, E, F, XOR8)
    ALU_ROW(B, 0, 1, 2, 3, 4, 5, 6, 7, OR8)
    ALU_ROW(B, 8, 9, A, B, C, D, E, F, CP8)

#define RET_COND(opc, cond)                                                                      \
  OP(opc)                                                                                        \
    if (cond)                                                                                    \
    {                                                                                            \
      POP(pc);                                                                                   \
      cyc -= 11;                                                                                 \
    }                                                                                            \
    else                                                                                         \
      cyc -= 5;                                                                                  \
    NEXT;
#define JP_COND(opc, cond)                                                                       \
  OP(opc)                                                                                        \
    ea = IMM16();                                                                                \
    if (cond)                                                                                    \
      pc = ea;                                                                                   \
    cyc -= 10;                                                                                   \
    NEXT;
#define CALL_COND(opc, cond)                                                                     \
  OP(opc)                                                                                        \
    ea = IMM16();                                                                                \
    if (cond)                                                                                    \
    {                                                                                            \
      PUSH(pc);                                                                                  \
      pc = ea;                                                                                   \
      cyc -= 17;                                                                                 \
    }                                                                                            \
    else                                                                                         \
      cyc -= 10;                                                                                 \
    NEXT;
#define RST(opc, target)                                                                         \
  OP(opc)                                                                                        \
    PUSH(pc);                                                                                    \
    pc = (target);                                                                               \
    cyc -= 11;                                                                                   \
    NEXT;
// Conditions in opcode order: NZ, Z, NC, C, PO, PE, P, M.
#define COND_ROWS(M, o0, o1, o2, o3, o4, o5, o6, o7)                                             \
  M(o0, fZ != 0)                                                                                 \
  M(o1, fZ == 0)                                                                                 \
  M(o2, !(fC & 0x100))                                                                           \
  M(o3, (fC & 0x100))                                                                            \
  M(o4, !PVFLAG())                                                                               \
  M(o5, PVFLAG())                                                                                \
  M(o6, !(fS & 0x80))                                                                            \
  M(o7, (fS & 0x80))
    COND_ROWS(RET_COND, C0, C8, D0, D8, E0, E8, F0, F8)
    COND_ROWS(JP_COND, C2, CA, D2, DA, E2, EA, F2, FA)
    COND_ROWS(CALL_COND, C4, CC, D4, DC, E4, EC, F4, FC)
    RST(C7, 0x00) RST(CF, 0x08) RST(D7, 0x10) RST(DF, 0x18)
    RST(E7, 0x20) RST(EF, 0x28) RST(F7, 0x30) RST(FF, 0x38)

    OP(C1) POP(bc); cyc -= 10; NEXT;
    OP(D1) POP(de); cyc -= 10; NEXT;
    OP(E1) POP(hl); cyc -= 10; NEXT;
    OP(F1) POP(tmp); a = tmp >> 8; UNPACK_F(tmp & 0xFF); cyc -= 10; NEXT;
    OP(C5) PUSH(bc); cyc -= 11; NEXT;
    OP(D5) PUSH(de); cyc -= 11; NEXT;
    OP(E5) PUSH(hl); cyc -= 11; NEXT;
    OP(F5) PUSH((a << 8) | BUILD_F()); cyc -= 11; NEXT;
    OP(C3) pc = IMM16(); cyc -= 10; NEXT;
    OP(C9) POP(pc); cyc -= 10; NEXT;
    OP(CD) ea = IMM16(); PUSH(pc); pc = ea; cyc -= 17; NEXT;
    OP(C6) ADD8(IMM8()); cyc -= 7; NEXT;
    OP(CE) ADC8(IMM8()); cyc -= 7; NEXT;
    OP(D6) SUB8(IMM8()); cyc -= 7; NEXT;
    OP(DE) SBC8(IMM8()); cyc -= 7; NEXT;
    OP(E6) AND8(IMM8()); cyc -= 7; NEXT;
    OP(EE) XOR8(IMM8()); cyc -= 7; NEXT;
    OP(F6) OR8(IMM8()); cyc -= 7; NEXT;
    OP(FE) CP8(IMM8()); cyc -= 7; NEXT;
    OP(D3) HAND_OVER(1); tmp = IMM8(); PortWrite(static_cast<uint8_t>(tmp), static_cast<uint8_t>(a), static_cast<uint16_t>(pc)); cyc -= 11; NEXT;
    OP(DB) HAND_OVER(1); tmp = IMM8(); a = static_cast<uint32_t>(PortRead(static_cast<uint8_t>(tmp), static_cast<uint16_t>(pc))); cyc -= 11; NEXT;
    OP(D9) // EXX
    {
      tmp = bc; bc = (m_AltB << 8) | m_AltC; m_AltB = static_cast<uint8_t>(tmp >> 8); m_AltC = static_cast<uint8_t>(tmp);
      tmp = de; de = (m_AltD << 8) | m_AltE; m_AltD = static_cast<uint8_t>(tmp >> 8); m_AltE = static_cast<uint8_t>(tmp);
      tmp = hl; hl = m_AltHL; m_AltHL = static_cast<uint16_t>(tmp);
      cyc -= 4;
      NEXT;
    }
    OP(E3) // EX (SP),HL
      tmp = RD16(sp);
      WR16(sp, hl);
      hl = tmp;
      cyc -= 19;
      NEXT;
    OP(E9) pc = hl; cyc -= 4; NEXT;
    OP(EB) std::swap(de, hl); cyc -= 4; NEXT;
    OP(F3) m_nInterruptEnable &= static_cast<uint8_t>(~1); cyc -= 4; NEXT;
    OP(FB) m_nInterruptEnable |= 3; cyc -= 4; NEXT;  // at once: interrupts are only
                                                          // looked at when Execute starts
    OP(F9) sp = hl; cyc -= 6; NEXT;

    OP(CB)
      cbop = IMM8();
      ea = hl;
      cbextra = 0;
      goto cb_group;
    OP(ED)
      edop = IMM8();
      edlen = 2;
      goto ed_group;

    OP(DD)
    OP(FD)
    {
      uint32_t& xy = (op == 0xDD) ? ix : iy;
      const uint32_t xop = IMM8();
      switch (xop)
      {
      case 0x09: ADD16(xy, bc); cyc -= 15; break;
      case 0x19: ADD16(xy, de); cyc -= 15; break;
      case 0x29: ADD16(xy, xy); cyc -= 15; break;
      case 0x39: ADD16(xy, sp); cyc -= 15; break;
      case 0x21: xy = IMM16(); cyc -= 14; break;
      case 0x22: ea = IMM16(); WR16(ea, xy); cyc -= 20; break;
      case 0x2A: ea = IMM16(); xy = RD16(ea); cyc -= 20; break;
      case 0x23: xy = (xy + 1) & 0xFFFF; cyc -= 10; break;
      case 0x2B: xy = (xy - 1) & 0xFFFF; cyc -= 10; break;
      case 0x24: INC8(xy >> 8); SET_XH(tmp); cyc -= 8; break;
      case 0x25: DEC8(xy >> 8); SET_XH(tmp); cyc -= 8; break;
      case 0x26: tmp = IMM8(); SET_XH(tmp); cyc -= 11; break;
      case 0x2C: INC8(xy & 0xFF); SET_XL(tmp); cyc -= 8; break;
      case 0x2D: DEC8(xy & 0xFF); SET_XL(tmp); cyc -= 8; break;
      case 0x2E: tmp = IMM8(); SET_XL(tmp); cyc -= 11; break;
      case 0x34: ea = (xy + DISP()) & 0xFFFF; INC8(RD(ea)); WR(ea, tmp); cyc -= 23; break;
      case 0x35: ea = (xy + DISP()) & 0xFFFF; DEC8(RD(ea)); WR(ea, tmp); cyc -= 23; break;
      case 0x36: ea = (xy + DISP()) & 0xFFFF; tmp = IMM8(); WR(ea, tmp); cyc -= 19; break;
      XLD_ROW(0x40, SET_B)
      XLD_ROW(0x48, SET_C)
      XLD_ROW(0x50, SET_D)
      XLD_ROW(0x58, SET_E)
      XLD_ROW(0x78, SET_A)
      XHALF_ROW(0x60, SET_XH, SET_H)
      XHALF_ROW(0x68, SET_XL, SET_L)
      case 0x70: ea = (xy + DISP()) & 0xFFFF; WR(ea, GET_B); cyc -= 19; break;
      case 0x71: ea = (xy + DISP()) & 0xFFFF; WR(ea, GET_C); cyc -= 19; break;
      case 0x72: ea = (xy + DISP()) & 0xFFFF; WR(ea, GET_D); cyc -= 19; break;
      case 0x73: ea = (xy + DISP()) & 0xFFFF; WR(ea, GET_E); cyc -= 19; break;
      case 0x74: ea = (xy + DISP()) & 0xFFFF; WR(ea, GET_H); cyc -= 19; break;
      case 0x75: ea = (xy + DISP()) & 0xFFFF; WR(ea, GET_L); cyc -= 19; break;
      case 0x77: ea = (xy + DISP()) & 0xFFFF; WR(ea, a); cyc -= 19; break;
      XALU_ROW(0x80, ADD8)
      XALU_ROW(0x88, ADC8)
      XALU_ROW(0x90, SUB8)
      XALU_ROW(0x98, SBC8)
      XALU_ROW(0xA0, AND8)
      XALU_ROW(0xA8, XOR8)
      XALU_ROW(0xB0, OR8)
      XALU_ROW(0xB8, CP8)
      case 0xE1: POP(xy); cyc -= 14; break;
      case 0xE5: PUSH(xy); cyc -= 15; break;
      case 0xE3: tmp = RD16(sp); WR16(sp, xy); xy = tmp; cyc -= 23; break;
      case 0xE9: pc = xy; cyc -= 8; break;
      case 0xEB: std::swap(de, xy); cyc -= 8; break;  // the prefix applies here too
      case 0xF9: sp = xy; cyc -= 10; break;
      case 0xCB:
      {
        ea = (xy + DISP()) & 0xFFFF;
        cbop = IMM8();
        const uint32_t col = cbop & 7;
        if (col == 6)
          cbextra = 8;
        else if (col == 4 || col == 5)
        {
          lent = &xy;
          std::swap(hl, xy);
          cbextra = 4;
        }
        else
          cbextra = 0;  // the displacement is read and ignored
        goto cb_group;
      }
      case 0xED:
        edop = IMM8();
        edlen = 3;
        switch (edop)
        {
        case 0x42: case 0x4A: case 0x52: case 0x5A: case 0x62: case 0x6A: case 0x72: case 0x7A:
        case 0x60: case 0x61: case 0x68: case 0x69: case 0x63: case 0x6B:
          lent = &xy;
          std::swap(hl, xy);
          cyc -= 4;
          break;
        default:
          break;
        }
        goto ed_group;
      default:
        // Not an index instruction: the prefix is dropped and the byte runs as a main opcode.
        pc = (pc - 1) & 0xFFFF;
        if (++free_ops >= kMaxFreeOps && cyc >= 0)
          cyc = -1;
        break;
      }
      NEXT;
    }
    }
    continue;

  cb_group:
  {
    const uint32_t col = cbop & 7;
    uint32_t x;
    switch (col)
    {
    case 0: x = GET_B; break;
    case 1: x = GET_C; break;
    case 2: x = GET_D; break;
    case 3: x = GET_E; break;
    case 4: x = GET_H; break;
    case 5: x = GET_L; break;
    case 6: x = RD(ea); break;
    default: x = a; break;
    }
    const uint32_t bit = 1u << ((cbop >> 3) & 7);
    uint32_t r;
    switch (cbop >> 6)
    {
    case 0:
    {
      uint32_t c;
      switch ((cbop >> 3) & 7)
      {
      case 0: c = x >> 7; r = ((x << 1) | c) & 0xFF; break;
      case 1: c = x & 1; r = (x >> 1) | (c << 7); break;
      case 2: c = x >> 7; r = ((x << 1) | CARRY()) & 0xFF; break;
      case 3: c = x & 1; r = (x >> 1) | (CARRY() << 7); break;
      case 4: c = x >> 7; r = (x << 1) & 0xFF; break;
      case 5: c = x & 1; r = (x >> 1) | (x & 0x80); break;
      case 6: c = x >> 7; r = ((x << 1) | 1) & 0xFF; break;
      default: c = x & 1; r = x >> 1; break;
      }
      fS = fZ = fP = r;
      fHN = 1;
      fC = static_cast<int32_t>(c << 8);
      break;
    }
    case 1: // BIT changes only Z, H and N
      fZ = x & bit;
      fHN = 0x10 | (fHN & 1);
      cyc -= (col == 6 ? 12 : 8) + cbextra;
      goto cb_done;
    case 2: r = x & ~bit; break;
    default: r = x | bit; break;
    }
    switch (col)
    {
    case 0: SET_B(r); break;
    case 1: SET_C(r); break;
    case 2: SET_D(r); break;
    case 3: SET_E(r); break;
    case 4: SET_H(r); break;
    case 5: SET_L(r); break;
    case 6: WR(ea, r); break;
    default: a = r; break;
    }
    cyc -= (col == 6 ? 15 : 8) + cbextra;
  cb_done:
    if (lent != nullptr)
    {
      std::swap(hl, *lent);
      lent = nullptr;
    }
    continue;
  }

  ed_group:
    if (kFlat && (((edop & 0xC0) == 0x40 && (edop & 6) == 0) || (edop & 0xE6) == 0xA2))
    {
      // IN and OUT forms, single and repeated.
      if (lent != nullptr)
      {
        std::swap(hl, *lent);
        lent = nullptr;
        cyc += 4;
      }
      HAND_OVER(edlen);
    }
    switch (edop)
    {
#define IN_C(opc, SET)                                                                           \
  case opc:                                                                                      \
    tmp = static_cast<uint32_t>(PortRead(static_cast<uint8_t>(bc), static_cast<uint16_t>(pc)));  \
    SET(tmp);                                                                                    \
    fS = fZ = fP = tmp;                                                                          \
    fHN = 1;                                                                                     \
    cyc -= 12;                                                                                   \
    break;
#define OUT_C(opc, GET)                                                                          \
  case opc:                                                                                      \
    PortWrite(static_cast<uint8_t>(bc), static_cast<uint8_t>(GET), static_cast<uint16_t>(pc));   \
    cyc -= 12;                                                                                   \
    break;
    IN_C(0x40, SET_B) IN_C(0x48, SET_C) IN_C(0x50, SET_D) IN_C(0x58, SET_E)
    IN_C(0x60, SET_H) IN_C(0x68, SET_L) IN_C(0x78, SET_A)
    OUT_C(0x41, GET_B) OUT_C(0x49, GET_C) OUT_C(0x51, GET_D) OUT_C(0x59, GET_E)
    OUT_C(0x61, GET_H) OUT_C(0x69, GET_L) OUT_C(0x79, GET_A)
    case 0x42: SBC16(hl, bc); cyc -= 15; break;
    case 0x52: SBC16(hl, de); cyc -= 15; break;
    case 0x62: SBC16(hl, hl); cyc -= 15; break;
    case 0x72: SBC16(hl, sp); cyc -= 15; break;
    case 0x4A: ADC16(hl, bc); cyc -= 15; break;
    case 0x5A: ADC16(hl, de); cyc -= 15; break;
    case 0x6A: ADC16(hl, hl); cyc -= 15; break;
    case 0x7A: ADC16(hl, sp); cyc -= 15; break;
    case 0x43: ea = IMM16(); WR16(ea, bc); cyc -= 20; break;
    case 0x53: ea = IMM16(); WR16(ea, de); cyc -= 20; break;
    case 0x63: ea = IMM16(); WR16(ea, hl); cyc -= 20; break;
    case 0x73: ea = IMM16(); WR16(ea, sp); cyc -= 20; break;
    case 0x4B: ea = IMM16(); bc = RD16(ea); cyc -= 20; break;
    case 0x5B: ea = IMM16(); de = RD16(ea); cyc -= 20; break;
    case 0x6B: ea = IMM16(); hl = RD16(ea); cyc -= 20; break;
    case 0x7B: ea = IMM16(); sp = RD16(ea); cyc -= 20; break;
    case 0x44: tmp = a; a = 0; SUB8(tmp); cyc -= 8; break;
    case 0x45:
    case 0x4D: POP(pc); cyc -= 11; break;  // RETN and RETI leave the interrupt enable alone
    case 0x46: m_nInterruptMode = 0; cyc -= 8; break;
    case 0x56: m_nInterruptMode = 1; cyc -= 8; break;
    case 0x5E: m_nInterruptMode = 2; cyc -= 8; break;
    case 0x47: m_I = static_cast<uint8_t>(a); cyc -= 9; break;
    case 0x4F: m_R7 = static_cast<uint8_t>(a & 0x80); cyc -= 9; break;
    case 0x57:
    case 0x5F:
      // R is not counted: its low bits show the cycle counter.
      a = edop == 0x57 ? m_I : (m_R7 | (static_cast<uint32_t>(cyc) & 0x7F));
      fS = fZ = a;
      fHN = 0;
      fV = (m_nInterruptEnable & 1) ? 0x80 : 0;
      cyc -= 9;
      break;
    case 0x67: // RRD
      tmp = RD(hl);
      WR(hl, ((a << 4) | (tmp >> 4)) & 0xFF);
      a = (a & 0xF0) | (tmp & 0x0F);
      fS = fZ = fP = a;
      fHN = 1;
      cyc -= 18;
      break;
    case 0x6F: // RLD
      tmp = RD(hl);
      WR(hl, ((tmp << 4) | (a & 0x0F)) & 0xFF);
      a = (a & 0xF0) | (tmp >> 4);
      fS = fZ = fP = a;
      fHN = 1;
      cyc -= 18;
      break;

#define LD_STEP(dir)                                                                             \
  do                                                                                             \
  {                                                                                              \
    tmp = RD(hl);                                                                                \
    WR(de, tmp);                                                                                 \
    hl = (hl + (dir)) & 0xFFFF;                                                                  \
    de = (de + (dir)) & 0xFFFF;                                                                  \
    bc = (bc - 1) & 0xFFFF;                                                                      \
    fHN = 0;                                                                                     \
    fV = bc ? 0x80 : 0;                                                                          \
  } while (0)
#define CP_STEP(dir)                                                                             \
  do                                                                                             \
  {                                                                                              \
    const uint32_t v_ = RD(hl);                                                                  \
    const uint32_t r_ = a - v_;                                                                  \
    hl = (hl + (dir)) & 0xFFFF;                                                                  \
    bc = (bc - 1) & 0xFFFF;                                                                      \
    fS = r_;                                                                                     \
    fZ = r_ & 0xFF;                                                                              \
    fHN = ((a ^ v_ ^ r_) & 0x10) | 2;                                                            \
    fV = bc ? 0x80 : 0;                                                                          \
  } while (0)
// Block input and output: B counts down; the flags follow the transferred byte and B.
#define IO_FLAGS(v, k)                                                                           \
  do                                                                                             \
  {                                                                                              \
    const uint32_t b_ = bc >> 8;                                                                 \
    fS = fZ = b_;                                                                                \
    fHN = ((v) & 0x80 ? 2 : 0) | ((k) > 0xFF ? 0x10 : 0) | 1;                                    \
    fP = ((k) & 7) ^ b_;                                                                         \
    fC = (k) > 0xFF ? 0x100 : 0;                                                                 \
  } while (0)
// A repetition that is not the last one also changes H and P/V, as the chip does.
#define IO_REPEAT_FLAGS(v, k)                                                                    \
  do                                                                                             \
  {                                                                                              \
    const uint32_t b_ = bc >> 8;                                                                 \
    bool pv_ = par[fP & 0xFF] != 0;                                                              \
    uint32_t h_ = fHN & 0x10;                                                                    \
    if ((k) > 0xFF)                                                                              \
    {                                                                                            \
      if ((v) & 0x80)                                                                            \
      {                                                                                          \
        pv_ ^= par[(b_ - 1) & 7] == 0;                                                           \
        h_ = (b_ & 0x0F) == 0x00 ? 0x10 : 0;                                                     \
      }                                                                                          \
      else                                                                                       \
      {                                                                                          \
        pv_ ^= par[(b_ + 1) & 7] == 0;                                                           \
        h_ = (b_ & 0x0F) == 0x0F ? 0x10 : 0;                                                     \
      }                                                                                          \
    }                                                                                            \
    else                                                                                         \
      pv_ ^= par[b_ & 7] == 0;                                                                   \
    fHN = (fHN & 2) | h_;                                                                        \
    fV = pv_ ? 0x80 : 0;                                                                         \
  } while (0)
#define IN_STEP(dir, cstep)                                                                      \
  do                                                                                             \
  {                                                                                              \
    tmp = static_cast<uint32_t>(PortRead(static_cast<uint8_t>(bc), static_cast<uint16_t>(pc)));  \
    ea = tmp + ((bc + (cstep)) & 0xFF);                                                          \
    WR(hl, tmp);                                                                                 \
    hl = (hl + (dir)) & 0xFFFF;                                                                  \
    bc = (bc - 0x100) & 0xFFFF;                                                                  \
    IO_FLAGS(tmp, ea);                                                                           \
  } while (0)
#define OUT_STEP(dir)                                                                            \
  do                                                                                             \
  {                                                                                              \
    bc = (bc - 0x100) & 0xFFFF;                                                                  \
    tmp = RD(hl);                                                                                \
    PortWrite(static_cast<uint8_t>(bc), static_cast<uint8_t>(tmp), static_cast<uint16_t>(pc));   \
    hl = (hl + (dir)) & 0xFFFF;                                                                  \
    ea = tmp + (hl & 0xFF);                                                                      \
    IO_FLAGS(tmp, ea);                                                                           \
  } while (0)
// Repeats run inside the instruction until it ends or the budget runs out; in that case PC goes
// back to the instruction so that the next call carries on.
#define REPEAT(STEP, done, flags)                                                                \
  for (;;)                                                                                       \
  {                                                                                              \
    STEP;                                                                                        \
    if (done)                                                                                    \
    {                                                                                            \
      cyc -= 16;                                                                                 \
      break;                                                                                     \
    }                                                                                            \
    flags;                                                                                       \
    cyc -= 21;                                                                                   \
    if (cyc < 0)                                                                                 \
    {                                                                                            \
      pc = (pc - edlen) & 0xFFFF;                                                                \
      break;                                                                                     \
    }                                                                                            \
  }

    case 0xA0: LD_STEP(1); cyc -= 16; break;
    case 0xA8: LD_STEP(-1); cyc -= 16; break;
    case 0xB0: REPEAT(LD_STEP(1), bc == 0, (void)0) break;
    case 0xB8:
    {
      // LDDR copies everything at once for a fixed cost, whatever the budget: up to 65,536
      // bytes for 16 cycles, so a loop of them would run billions of steps a frame one byte at
      // a time. Stretches within one source and one destination page that only stores are
      // copied as a block and those of a page that never stores are passed over; the rest go
      // step by step through their handler (which may switch banks: each step looks the pages
      // up again).
      uint32_t left = bc ? bc : 0x10000;
      while (left > 0)
      {
        uint32_t run;
        const uint8_t* src;
        uint8_t* dst;
        if (kFlat)
        {
          run = std::min(left, std::min(hl, de) + 1);
          src = flat + hl;
          dst = flat + de;
        }
        else
        {
          const uint32_t dp = (de >> shift) & imask;
          const AddressSpace::WriteHandler handler = handlers[dp];
          run = std::min(left, std::min(hl & omask, de & omask) + 1);
          if (handler != &AddressSpace::StoreHandler && handler != &AddressSpace::ReadOnlyHandler &&
              handler != &AddressSpace::NoWriteHandler)
          {
            left -= run;
            for (; run > 0; --run)
              LD_STEP(-1);
            continue;
          }
          src = pages[(hl >> shift) & imask] + (hl & omask);
          dst = handler == &AddressSpace::StoreHandler ? pages[dp] + (de & omask) : nullptr;
        }
        // Backwards a byte at a time is a move, unless the destination starts just below the
        // source, where bytes already written are read again.
        if (dst == nullptr)
          tmp = src[-static_cast<ptrdiff_t>(run - 1)];
        else
        {
          if (dst >= src || dst + run <= src)
            std::memmove(dst - (run - 1), src - (run - 1), run);
          else
            for (uint32_t k = 0; k < run; ++k)
              dst[-static_cast<ptrdiff_t>(k)] = src[-static_cast<ptrdiff_t>(k)];
          tmp = dst[-static_cast<ptrdiff_t>(run - 1)];
        }
        hl = (hl - run) & 0xFFFF;
        de = (de - run) & 0xFFFF;
        left -= run;
      }
      bc = 0;
      fHN = 0;
      fV = 0;
      cyc -= 16;
      break;
    }
    case 0xA1: CP_STEP(1); cyc -= 16; break;
    case 0xA9: CP_STEP(-1); cyc -= 16; break;
    case 0xB1: REPEAT(CP_STEP(1), bc == 0 || fZ == 0, (void)0) break;
    case 0xB9: REPEAT(CP_STEP(-1), bc == 0 || fZ == 0, (void)0) break;
    case 0xA2: IN_STEP(1, 1); cyc -= 16; break;
    case 0xAA: IN_STEP(-1, -1); cyc -= 16; break;
    case 0xB2: REPEAT(IN_STEP(1, 1), (bc >> 8) == 0, IO_REPEAT_FLAGS(tmp, ea)) break;
    case 0xBA: REPEAT(IN_STEP(-1, -1), (bc >> 8) == 0, IO_REPEAT_FLAGS(tmp, ea)) break;
    case 0xA3: OUT_STEP(1); cyc -= 16; break;
    case 0xAB: OUT_STEP(-1); cyc -= 16; break;
    case 0xB3: REPEAT(OUT_STEP(1), (bc >> 8) == 0, IO_REPEAT_FLAGS(tmp, ea)) break;
    case 0xBB: REPEAT(OUT_STEP(-1), (bc >> 8) == 0, IO_REPEAT_FLAGS(tmp, ea)) break;
    default:  // undefined: two bytes without effect or cost
      if (++free_ops >= kMaxFreeOps && cyc >= 0)
        cyc = -1;
      break;
    }
    if (lent != nullptr)
    {
      std::swap(hl, *lent);
      lent = nullptr;
    }
  }

done:
  m_A = static_cast<uint8_t>(a);
  m_F = static_cast<uint8_t>(BUILD_F());
  m_nParitySource = static_cast<uint8_t>(fP);
  m_B = static_cast<uint8_t>(bc >> 8);
  m_C = static_cast<uint8_t>(bc);
  m_D = static_cast<uint8_t>(de >> 8);
  m_E = static_cast<uint8_t>(de);
  m_HL = static_cast<uint16_t>(hl);
  m_IX = static_cast<uint16_t>(ix);
  m_IY = static_cast<uint16_t>(iy);
  m_SP = static_cast<uint16_t>(sp);
  m_PC = static_cast<uint16_t>(pc);
  m_nCycles = cyc;
  return handedOver;
}
// clang-format on
