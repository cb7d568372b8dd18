// mc68000_valid.cpp -- which opcode words are instructions of the 68000.
#include "voruzid/mc68000_paged/mc68000_valid.h"

namespace
{
// Addressing modes as bits: modes 0-6, then mode 7 with register 0-4 (abs.W, abs.L, d16(PC),
// d8(PC,Xn), #imm) as bits 7-11. Mode 7 with register 5-7 is no mode at all.
constexpr uint32_t DN = 1u << 0, AN = 1u << 1, IND = 1u << 2, POSTINC = 1u << 3, PREDEC = 1u << 4,
                   DISP = 1u << 5, INDEX = 1u << 6, ABSW = 1u << 7, ABSL = 1u << 8,
                   PCDISP = 1u << 9, PCINDEX = 1u << 10, IMM = 1u << 11;
constexpr uint32_t ALL = 0xFFF;
constexpr uint32_t DATA = ALL & ~AN;
constexpr uint32_t ALTERABLE = DN | AN | IND | POSTINC | PREDEC | DISP | INDEX | ABSW | ABSL;
constexpr uint32_t DATA_ALT = ALTERABLE & ~AN;
constexpr uint32_t MEM_ALT = DATA_ALT & ~DN;
constexpr uint32_t CONTROL = IND | DISP | INDEX | ABSW | ABSL | PCDISP | PCINDEX;
constexpr uint32_t CONTROL_ALT = CONTROL & ALTERABLE;

uint32_t ModeBit(uint32_t mode, uint32_t reg)
{
  if (mode < 7)
    return 1u << mode;
  return reg <= 4 ? 1u << (7 + reg) : 0;
}
// The source or destination field in bits 0-5.
bool Ea(uint32_t op, uint32_t allowed)
{
  return (ModeBit((op >> 3) & 7, op & 7) & allowed) != 0;
}
uint32_t Size(uint32_t op)
{
  return (op >> 6) & 3;
}
// A byte operation may not read or write an address register directly.
uint32_t NoByteAn(uint32_t op, uint32_t allowed)
{
  return Size(op) == 0 ? allowed & ~AN : allowed;
}

bool Line0(uint32_t op)
{
  switch (op)
  {
  case 0x003C:
  case 0x007C:
  case 0x023C:
  case 0x027C:
  case 0x0A3C:
  case 0x0A7C:
    return true; // ORI, ANDI, EORI to CCR and SR
  default:
    break;
  }
  if ((op & 0xF138) == 0x0108)
    return true;   // MOVEP
  if (op & 0x0100) // BTST, BCHG, BCLR, BSET Dn,<ea>
    return Ea(op, Size(op) == 0 ? DATA : DATA_ALT);
  switch ((op >> 9) & 7)
  {
  case 0:
  case 1:
  case 2:
  case 3:
  case 5:
  case 6: // ORI ANDI SUBI ADDI EORI CMPI
    return Size(op) != 3 && Ea(op, DATA_ALT);
  case 4: // BTST, BCHG, BCLR, BSET #n,<ea>
    return Ea(op, Size(op) == 0 ? DATA & ~IMM : DATA_ALT);
  default: // MOVES and the rest
    return false;
  }
}

bool Move(uint32_t op)
{
  const uint32_t size = (op >> 12) & 3; // 1 byte, 3 word, 2 long
  const uint32_t dest = ModeBit((op >> 6) & 7, (op >> 9) & 7);
  const uint32_t destAllowed = size == 1 ? DATA_ALT : ALTERABLE; // MOVEA for words and longs
  const uint32_t srcAllowed = size == 1 ? ALL & ~AN : ALL;
  return (dest & destAllowed) && Ea(op, srcAllowed);
}

bool Line4(uint32_t op)
{
  if ((op & 0xFFF0) == 0x4E40)
    return true; // TRAP
  if ((op & 0xFFF0) == 0x4E50 || (op & 0xFFF0) == 0x4E60)
    return true; // LINK, UNLK, MOVE to and from USP
  switch (op)
  {
  case 0x4E70:
  case 0x4E71:
  case 0x4E72:
  case 0x4E73:
  case 0x4E75:
  case 0x4E76:
  case 0x4E77:
    return true; // RESET NOP STOP RTE RTS TRAPV RTR
  default:
    break;
  }
  if ((op & 0xFFC0) == 0x4E80 || (op & 0xFFC0) == 0x4EC0)
    return Ea(op, CONTROL); // JSR, JMP
  if ((op & 0xF1C0) == 0x4180)
    return Ea(op, DATA); // CHK.W
  if ((op & 0xF1C0) == 0x41C0)
    return Ea(op, CONTROL); // LEA
  switch (op & 0xFFC0)
  {
  case 0x40C0:
    return Ea(op, DATA_ALT); // MOVE from SR
  case 0x44C0:
  case 0x46C0:
    return Ea(op, DATA); // MOVE to CCR, to SR
  case 0x4800:
    return Ea(op, DATA_ALT); // NBCD
  case 0x4840:
    return (op & 0x38) == 0 || Ea(op, CONTROL); // SWAP, PEA
  case 0x4880:
  case 0x48C0: // EXT, MOVEM registers to memory
    return (op & 0x38) == 0 || Ea(op, CONTROL_ALT | PREDEC);
  case 0x4AC0:
    return Ea(op, DATA_ALT); // TAS (0x4AFC, ILLEGAL, is mode 7 register 4)
  case 0x4C80:
  case 0x4CC0:
    return Ea(op, CONTROL | POSTINC); // MOVEM memory to registers
  default:
    break;
  }
  if (Size(op) == 3)
    return false;
  switch (op & 0xFF00)
  {
  case 0x4000:
  case 0x4200:
  case 0x4400:
  case 0x4600: // NEGX CLR NEG NOT
  case 0x4A00: // TST
    return Ea(op, DATA_ALT);
  default:
    return false;
  }
}

bool Line5(uint32_t op)
{
  if (Size(op) == 3)
    return (op & 0x38) == 0x08 || Ea(op, DATA_ALT); // DBcc, Scc
  return Ea(op, NoByteAn(op, ALTERABLE));           // ADDQ, SUBQ
}

// OR, SUB, AND, ADD, CMP, EOR and their neighbours in lines 8-13.
bool Arithmetic(uint32_t op)
{
  const uint32_t line = op >> 12;
  const bool toEa = op & 0x0100;
  const uint32_t size = Size(op);
  if (size == 3)
  {
    if (line == 0x8 || line == 0xC)
      return Ea(op, DATA); // DIVU DIVS MULU MULS
    return Ea(op, ALL);    // SUBA ADDA CMPA
  }
  if (!toEa)
  {
    if (line == 0x8 || line == 0xC)
      return Ea(op, DATA);            // OR, AND <ea>,Dn
    return Ea(op, NoByteAn(op, ALL)); // SUB, ADD, CMP <ea>,Dn
  }
  const uint32_t mode = (op >> 3) & 7;
  if (mode <= 1)
  {
    switch (line)
    {
    case 0x8:
      return size == 0; // SBCD (PACK and UNPK are later processors')
    case 0x9:
    case 0xD:
      return true; // SUBX, ADDX
    case 0xB:
      return mode == 1 || size < 3; // CMPM; EOR Dn,Dn
    default:                        // line C: ABCD, EXG
      return size == 0 || (size == 1) || (size == 2 && mode == 1);
    }
  }
  return Ea(op, MEM_ALT); // OR SUB AND ADD EOR Dn,<ea>
}

bool LineE(uint32_t op)
{
  if (Size(op) != 3)
    return true;                                // register shifts and rotates
  return (op & 0x0800) == 0 && Ea(op, MEM_ALT); // memory forms; bit 11 is the bit-field group
}
} // namespace

bool Mc68000IsInstruction(uint32_t op)
{
  op &= 0xFFFF;
  switch (op >> 12)
  {
  case 0x0:
    return Line0(op);
  case 0x1:
  case 0x2:
  case 0x3:
    return Move(op);
  case 0x4:
    return Line4(op);
  case 0x5:
    return Line5(op);
  case 0x6:
    return true;
  case 0x7:
    return (op & 0x0100) == 0;
  case 0x8:
  case 0x9:
  case 0xB:
  case 0xC:
  case 0xD:
    return Arithmetic(op);
  case 0xE:
    return LineE(op);
  default:
    return false; // lines A and F
  }
}
