// Z80 interpreter. Registers live in locals for the length of an Execute call; flags are kept
// as the values they derive from and folded into F only where F is read.
#include "voruzid/Z80/include/Z80Processor.h"

#include <utility>

#include "voruzid/Scorvale_Unit/include/MachineAssert.h"

Z80Processor* Z80Processor::m_spCurrentZ80 = nullptr;

Z80Processor* GetCurrentZ80()
{
  return Z80Processor::m_spCurrentZ80;
}

Z80Processor::Z80Processor()
    : m_nInterruptEnable(0), m_A(0), m_F(0), m_B(0), m_C(0), m_D(0), m_E(0), m_AltA(0),
      m_AltB(0), m_AltC(0), m_AltD(0), m_AltE(0), m_HL(0), m_AltHL(0), m_IX(0), m_IY(0), m_SP(0),
      m_PC(0), m_I(0), m_R7(0), m_nAltSignSource(0), m_nAltParitySource(0), m_nAltHNMode(0),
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
  for (int n = 0; n < 256; ++n)
  {
    int bits = 0;
    for (int v = n; v != 0; v >>= 1)
      bits += v & 1;
    m_ParityTable[n] = (bits & 1) ? 0 : 4;
  }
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

// Memory: reads index the page table directly; writes ask the page's handler first. The page
// pointer is taken after the handler returns, as a handler may switch banks.
#define RD(ad) (pages[((ad) >> shift) & imask][(ad) & omask])
#define RD16(ad) (RD(ad) | (RD(((ad) + 1) & 0xFFFF) << 8))
#define WR(ad, v)                                                                                \
  do                                                                                             \
  {                                                                                              \
    const uint32_t wa_ = (ad);                                                                   \
    const uint32_t wp_ = (wa_ >> shift) & imask;                                                 \
    const uint8_t wv_ = static_cast<uint8_t>(v);                                                 \
    const AddressSpace::WriteHandler wh_ = handlers[wp_];                                        \
    if (wh_ == &AddressSpace::StoreHandler || wh_(wa_, wv_))                                     \
      pages[wp_][wa_ & omask] = wv_;                                                             \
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

#define LD_ROW(base, SET)                                                                        \
  case (base) + 0: SET(GET_B); cyc -= 4; break;                                                  \
  case (base) + 1: SET(GET_C); cyc -= 4; break;                                                  \
  case (base) + 2: SET(GET_D); cyc -= 4; break;                                                  \
  case (base) + 3: SET(GET_E); cyc -= 4; break;                                                  \
  case (base) + 4: SET(GET_H); cyc -= 4; break;                                                  \
  case (base) + 5: SET(GET_L); cyc -= 4; break;                                                  \
  case (base) + 6: SET(RD(hl)); cyc -= 7; break;                                                 \
  case (base) + 7: SET(GET_A); cyc -= 4; break;

#define ALU_ROW(base, OP)                                                                        \
  case (base) + 0: OP(GET_B); cyc -= 4; break;                                                   \
  case (base) + 1: OP(GET_C); cyc -= 4; break;                                                   \
  case (base) + 2: OP(GET_D); cyc -= 4; break;                                                   \
  case (base) + 3: OP(GET_E); cyc -= 4; break;                                                   \
  case (base) + 4: OP(GET_H); cyc -= 4; break;                                                   \
  case (base) + 5: OP(GET_L); cyc -= 4; break;                                                   \
  case (base) + 6: OP(RD(hl)); cyc -= 7; break;                                                  \
  case (base) + 7: OP(GET_A); cyc -= 4; break;

// Index group rows: H and L stand for the index halves, (HL) for (index + d) with plain H, L.
#define XLD_ROW(base, SET)                                                                       \
  case (base) + 4: SET(xy >> 8); cyc -= 8; break;                                                \
  case (base) + 5: SET(xy & 0xFF); cyc -= 8; break;                                              \
  case (base) + 6: ea = (xy + DISP()) & 0xFFFF; SET(RD(ea)); cyc -= 19; break;

#define XALU_ROW(base, OP)                                                                       \
  case (base) + 4: OP(xy >> 8); cyc -= 8; break;                                                 \
  case (base) + 5: OP(xy & 0xFF); cyc -= 8; break;                                               \
  case (base) + 6: ea = (xy + DISP()) & 0xFFFF; OP(RD(ea)); cyc -= 19; break;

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

void Z80Processor::Execute(int32_t cycles, bool interrupt, uint16_t vector, uint8_t data,
                           bool force)
{
  m_spCurrentZ80 = this;

  uint32_t fS, fZ, fHN, fP;
  int32_t fV, fC;
  UNPACK_F(m_F);
  fP = m_nParitySource;

  if (interrupt)
    AcceptInterrupt(vector, data, force);
  m_nCycles += cycles;

  uint8_t** const pages = m_AddressSpace.PageTable();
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
    case 0x00: cyc -= 4; break;
    case 0x01: bc = IMM16(); cyc -= 10; break;
    case 0x02: WR(bc, a); cyc -= 7; break;
    case 0x03: bc = (bc + 1) & 0xFFFF; cyc -= 6; break;
    case 0x04: INC8(GET_B); SET_B(tmp); cyc -= 4; break;
    case 0x05: DEC8(GET_B); SET_B(tmp); cyc -= 4; break;
    case 0x06: tmp = IMM8(); SET_B(tmp); cyc -= 7; break;
    case 0x07: // RLCA
      a = ((a << 1) | (a >> 7)) & 0xFF;
      fC = static_cast<int32_t>((a & 1) << 8);
      fHN &= 1;
      cyc -= 4;
      break;
    case 0x08: // EX AF,AF'
    {
      tmp = m_AltA; m_AltA = static_cast<uint8_t>(a); a = tmp;
      tmp = m_nAltSignSource; m_nAltSignSource = static_cast<uint8_t>(fS); fS = tmp;
      tmp = m_nAltParitySource; m_nAltParitySource = static_cast<uint8_t>(fP); fP = tmp;
      tmp = m_nAltHNMode; m_nAltHNMode = static_cast<uint8_t>(fHN); fHN = tmp;
      tmp = m_nAltZeroSource; m_nAltZeroSource = static_cast<uint16_t>(fZ); fZ = tmp;
      std::swap(fC, m_nAltCarrySource);
      std::swap(fV, m_nAltOverflowSource);
      cyc -= 4;
      break;
    }
    case 0x09: ADD16(hl, bc); cyc -= 11; break;
    case 0x0A: a = RD(bc); cyc -= 7; break;
    case 0x0B: bc = (bc - 1) & 0xFFFF; cyc -= 6; break;
    case 0x0C: INC8(GET_C); SET_C(tmp); cyc -= 4; break;
    case 0x0D: DEC8(GET_C); SET_C(tmp); cyc -= 4; break;
    case 0x0E: tmp = IMM8(); SET_C(tmp); cyc -= 7; break;
    case 0x0F: // RRCA
      fC = static_cast<int32_t>((a & 1) << 8);
      a = (a >> 1) | ((a & 1) << 7);
      fHN &= 1;
      cyc -= 4;
      break;

    case 0x10: // DJNZ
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
      break;
    }
    case 0x11: de = IMM16(); cyc -= 10; break;
    case 0x12: WR(de, a); cyc -= 7; break;
    case 0x13: de = (de + 1) & 0xFFFF; cyc -= 6; break;
    case 0x14: INC8(GET_D); SET_D(tmp); cyc -= 4; break;
    case 0x15: DEC8(GET_D); SET_D(tmp); cyc -= 4; break;
    case 0x16: tmp = IMM8(); SET_D(tmp); cyc -= 7; break;
    case 0x17: // RLA
      tmp = a >> 7;
      a = ((a << 1) | CARRY()) & 0xFF;
      fC = static_cast<int32_t>(tmp << 8);
      fHN &= 1;
      cyc -= 4;
      break;
    case 0x18:
    {
      const int32_t d = DISP();
      pc = (pc + d) & 0xFFFF;
      cyc -= 12;
      break;
    }
    case 0x19: ADD16(hl, de); cyc -= 11; break;
    case 0x1A: a = RD(de); cyc -= 7; break;
    case 0x1B: de = (de - 1) & 0xFFFF; cyc -= 6; break;
    case 0x1C: INC8(GET_E); SET_E(tmp); cyc -= 4; break;
    case 0x1D: DEC8(GET_E); SET_E(tmp); cyc -= 4; break;
    case 0x1E: tmp = IMM8(); SET_E(tmp); cyc -= 7; break;
    case 0x1F: // RRA
      tmp = a & 1;
      a = (a >> 1) | (CARRY() << 7);
      fC = static_cast<int32_t>(tmp << 8);
      fHN &= 1;
      cyc -= 4;
      break;

#define JR_COND(opc, cond)                                                                       \
  case opc:                                                                                      \
  {                                                                                              \
    const int32_t d = DISP();                                                                    \
    if (cond)                                                                                    \
    {                                                                                            \
      pc = (pc + d) & 0xFFFF;                                                                    \
      cyc -= 12;                                                                                 \
    }                                                                                            \
    else                                                                                         \
      cyc -= 7;                                                                                  \
    break;                                                                                       \
  }
    JR_COND(0x20, fZ != 0)
    JR_COND(0x28, fZ == 0)
    JR_COND(0x30, !(fC & 0x100))
    JR_COND(0x38, (fC & 0x100))

    case 0x21: hl = IMM16(); cyc -= 10; break;
    case 0x22: ea = IMM16(); WR16(ea, hl); cyc -= 16; break;
    case 0x23: hl = (hl + 1) & 0xFFFF; cyc -= 6; break;
    case 0x24: INC8(GET_H); SET_H(tmp); cyc -= 4; break;
    case 0x25: DEC8(GET_H); SET_H(tmp); cyc -= 4; break;
    case 0x26: tmp = IMM8(); SET_H(tmp); cyc -= 7; break;
    case 0x27: // DAA, from A, N, H and C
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
      break;
    }
    case 0x29: ADD16(hl, hl); cyc -= 11; break;
    case 0x2A: ea = IMM16(); hl = RD16(ea); cyc -= 16; break;
    case 0x2B: hl = (hl - 1) & 0xFFFF; cyc -= 6; break;
    case 0x2C: INC8(GET_L); SET_L(tmp); cyc -= 4; break;
    case 0x2D: DEC8(GET_L); SET_L(tmp); cyc -= 4; break;
    case 0x2E: tmp = IMM8(); SET_L(tmp); cyc -= 7; break;
    case 0x2F: a ^= 0xFF; fHN = 0x12 | (fHN & 1); cyc -= 4; break;

    case 0x31: sp = IMM16(); cyc -= 10; break;
    case 0x32: ea = IMM16(); WR(ea, a); cyc -= 13; break;
    case 0x33: sp = (sp + 1) & 0xFFFF; cyc -= 6; break;
    case 0x34: INC8(RD(hl)); WR(hl, tmp); cyc -= 11; break;
    case 0x35: DEC8(RD(hl)); WR(hl, tmp); cyc -= 11; break;
    case 0x36: tmp = IMM8(); WR(hl, tmp); cyc -= 10; break;
    case 0x37: fC = 0x100; fHN &= 1; cyc -= 4; break;
    case 0x39: ADD16(hl, sp); cyc -= 11; break;
    case 0x3A: ea = IMM16(); a = RD(ea); cyc -= 13; break;
    case 0x3B: sp = (sp - 1) & 0xFFFF; cyc -= 6; break;
    case 0x3C: INC8(a); a = tmp; cyc -= 4; break;
    case 0x3D: DEC8(a); a = tmp; cyc -= 4; break;
    case 0x3E: a = IMM8(); cyc -= 7; break;
    case 0x3F: // CCF: H takes the old carry
      fHN = (fHN & 1) | ((static_cast<uint32_t>(fC) >> 4) & 0x10);
      fC ^= 0x100;
      cyc -= 4;
      break;

    LD_ROW(0x40, SET_B)
    LD_ROW(0x48, SET_C)
    LD_ROW(0x50, SET_D)
    LD_ROW(0x58, SET_E)
    LD_ROW(0x60, SET_H)
    LD_ROW(0x68, SET_L)
    LD_ROW(0x78, SET_A)
    case 0x70: WR(hl, GET_B); cyc -= 7; break;
    case 0x71: WR(hl, GET_C); cyc -= 7; break;
    case 0x72: WR(hl, GET_D); cyc -= 7; break;
    case 0x73: WR(hl, GET_E); cyc -= 7; break;
    case 0x74: WR(hl, GET_H); cyc -= 7; break;
    case 0x75: WR(hl, GET_L); cyc -= 7; break;
    case 0x77: WR(hl, a); cyc -= 7; break;
    case 0x76:
      // HALT stays on its own opcode and gives up the rest of the budget; an interrupt ends
      // the halted state and returns here.
      m_bHalted = 1;
      pc = (pc - 1) & 0xFFFF;
      cyc = -1;
      break;

    ALU_ROW(0x80, ADD8)
    ALU_ROW(0x88, ADC8)
    ALU_ROW(0x90, SUB8)
    ALU_ROW(0x98, SBC8)
    ALU_ROW(0xA0, AND8)
    ALU_ROW(0xA8, XOR8)
    ALU_ROW(0xB0, OR8)
    ALU_ROW(0xB8, CP8)

#define RET_COND(opc, cond)                                                                      \
  case opc:                                                                                      \
    if (cond)                                                                                    \
    {                                                                                            \
      POP(pc);                                                                                   \
      cyc -= 11;                                                                                 \
    }                                                                                            \
    else                                                                                         \
      cyc -= 5;                                                                                  \
    break;
#define JP_COND(opc, cond)                                                                       \
  case opc:                                                                                      \
    ea = IMM16();                                                                                \
    if (cond)                                                                                    \
      pc = ea;                                                                                   \
    cyc -= 10;                                                                                   \
    break;
#define CALL_COND(opc, cond)                                                                     \
  case opc:                                                                                      \
    ea = IMM16();                                                                                \
    if (cond)                                                                                    \
    {                                                                                            \
      PUSH(pc);                                                                                  \
      pc = ea;                                                                                   \
      cyc -= 17;                                                                                 \
    }                                                                                            \
    else                                                                                         \
      cyc -= 10;                                                                                 \
    break;
#define RST(opc)                                                                                 \
  case opc:                                                                                      \
    PUSH(pc);                                                                                    \
    pc = (opc) & 0x38;                                                                           \
    cyc -= 11;                                                                                   \
    break;
#define COND_ROWS(M)                                                                             \
  M(0xC0 + 0x00, fZ != 0)                                                                        \
  M(0xC0 + 0x08, fZ == 0)                                                                        \
  M(0xC0 + 0x10, !(fC & 0x100))                                                                  \
  M(0xC0 + 0x18, (fC & 0x100))                                                                   \
  M(0xC0 + 0x20, !PVFLAG())                                                                      \
  M(0xC0 + 0x28, PVFLAG())                                                                       \
  M(0xC0 + 0x30, !(fS & 0x80))                                                                   \
  M(0xC0 + 0x38, (fS & 0x80))
#define RET_AT(o, c) RET_COND(o, c)
#define JP_AT(o, c) JP_COND((o) + 2, c)
#define CALL_AT(o, c) CALL_COND((o) + 4, c)
    COND_ROWS(RET_AT)
    COND_ROWS(JP_AT)
    COND_ROWS(CALL_AT)
    RST(0xC7) RST(0xCF) RST(0xD7) RST(0xDF) RST(0xE7) RST(0xEF) RST(0xF7) RST(0xFF)

    case 0xC1: POP(bc); cyc -= 10; break;
    case 0xD1: POP(de); cyc -= 10; break;
    case 0xE1: POP(hl); cyc -= 10; break;
    case 0xF1: POP(tmp); a = tmp >> 8; UNPACK_F(tmp & 0xFF); cyc -= 10; break;
    case 0xC5: PUSH(bc); cyc -= 11; break;
    case 0xD5: PUSH(de); cyc -= 11; break;
    case 0xE5: PUSH(hl); cyc -= 11; break;
    case 0xF5: PUSH((a << 8) | BUILD_F()); cyc -= 11; break;
    case 0xC3: pc = IMM16(); cyc -= 10; break;
    case 0xC9: POP(pc); cyc -= 10; break;
    case 0xCD: ea = IMM16(); PUSH(pc); pc = ea; cyc -= 17; break;
    case 0xC6: ADD8(IMM8()); cyc -= 7; break;
    case 0xCE: ADC8(IMM8()); cyc -= 7; break;
    case 0xD6: SUB8(IMM8()); cyc -= 7; break;
    case 0xDE: SBC8(IMM8()); cyc -= 7; break;
    case 0xE6: AND8(IMM8()); cyc -= 7; break;
    case 0xEE: XOR8(IMM8()); cyc -= 7; break;
    case 0xF6: OR8(IMM8()); cyc -= 7; break;
    case 0xFE: CP8(IMM8()); cyc -= 7; break;
    case 0xD3: tmp = IMM8(); PortWrite(static_cast<uint8_t>(tmp), static_cast<uint8_t>(a), static_cast<uint16_t>(pc)); cyc -= 11; break;
    case 0xDB: tmp = IMM8(); a = static_cast<uint32_t>(PortRead(static_cast<uint8_t>(tmp), static_cast<uint16_t>(pc))); cyc -= 11; break;
    case 0xD9: // EXX
    {
      tmp = bc; bc = (m_AltB << 8) | m_AltC; m_AltB = static_cast<uint8_t>(tmp >> 8); m_AltC = static_cast<uint8_t>(tmp);
      tmp = de; de = (m_AltD << 8) | m_AltE; m_AltD = static_cast<uint8_t>(tmp >> 8); m_AltE = static_cast<uint8_t>(tmp);
      tmp = hl; hl = m_AltHL; m_AltHL = static_cast<uint16_t>(tmp);
      cyc -= 4;
      break;
    }
    case 0xE3: // EX (SP),HL
      tmp = RD16(sp);
      WR16(sp, hl);
      hl = tmp;
      cyc -= 19;
      break;
    case 0xE9: pc = hl; cyc -= 4; break;
    case 0xEB: std::swap(de, hl); cyc -= 4; break;
    case 0xF3: m_nInterruptEnable &= static_cast<uint8_t>(~1); cyc -= 4; break;
    case 0xFB: m_nInterruptEnable |= 3; cyc -= 4; break;  // at once: interrupts are only
                                                          // looked at when Execute starts
    case 0xF9: sp = hl; cyc -= 6; break;

    case 0xCB:
      cbop = IMM8();
      ea = hl;
      cbextra = 0;
      goto cb_group;
    case 0xED:
      edop = IMM8();
      edlen = 2;
      goto ed_group;

    case 0xDD:
    case 0xFD:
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
        break;
      }
      break;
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
      // LDDR copies everything at once for a fixed cost, whatever the budget.
      do
        LD_STEP(-1);
      while (bc != 0);
      cyc -= 16;
      break;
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
    default:
      break;  // undefined: two bytes without effect or cost
    }
    if (lent != nullptr)
    {
      std::swap(hl, *lent);
      lent = nullptr;
    }
  }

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
}
