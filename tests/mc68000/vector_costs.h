// vector_costs.h -- the 68000 builds' cycle costs judged against the recorded processor's bus log.
//
// The builds charge 4 cycles for an opcode or extension word and for a memory word read (8 for a
// long), nothing for a write, and a fixed extra per operand mode and instruction. The recorded
// processor spends 4 cycles on every bus access, writes included, and adds internal cycles of
// its own. A vector's expected cost is the recorded count less 4 a write, plus the difference
// its row gives: a sum of the named rules below, each a way the two models part, worked out from
// the opcode and, where the processor's time depends on it, the vector (a branch taken or not, a
// bit number, the bus log's idle cycles). Opcodes no row covers are not judged, and are counted.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/mc68000/vector_file.h"
#include "tests/mc68000/vector_judge.h"

namespace m68k_vectors
{
constexpr int NOT_JUDGED = INT_MIN;

inline int EaMode(uint16_t op)
{
  return (op >> 3) & 7;
}
inline int EaReg(uint16_t op)
{
  return op & 7;
}
inline int SizeField(uint16_t op)
{
  return (op >> 6) & 3;
}
inline bool Immediate(uint16_t op)
{
  return EaMode(op) == 7 && EaReg(op) == 4;
}

// The rules. Predecrement: the processor spends 2 cycles forming a -(An) address before its
// access; the builds charge the access alone.
inline int Predecrement(uint16_t op)
{
  return EaMode(op) == 4 ? -2 : 0;
}
// Indexed address: an operand whose address alone is computed (read-modify-write and address
// forms) costs the builds nothing for d8(An,Xn); the processor reads its index word (4) and adds
// (2). Read forms are charged 6 for the index word, as the processor spends.
inline int IndexedAddress(uint16_t op)
{
  return EaMode(op) == 6 ? -6 : 0;
}
inline int ModifiedOperand(uint16_t op)
{
  return Predecrement(op) + IndexedAddress(op);
}
// Long into a register: with a register or an immediate source the processor spends 2 internal
// cycles more than the builds' extra for a long operation.
inline int LongFromRegister(uint16_t op)
{
  return EaMode(op) <= 1 || Immediate(op) ? -2 : 0;
}
// Read before write: CLR, Scc and MOVE from SR on memory read the operand (a long as two words)
// before writing it; the builds charge no read.
inline int ReadBeforeWrite(bool isLong)
{
  return isLong ? -8 : -4;
}

// DIVU, DIVS: as for the multiplications, with the builds' fixed 104 (DIVS 118); an overflowing
// quotient ends the processor's division early, which its idle cycles show. A zero divisor's
// exception departs in the builds (the mask table) and is not judged.
inline int Divide(uint16_t op, const Vector& v)
{
  if (v.bus.writes > 0)
    return NOT_JUDGED;
  const bool indexed = EaMode(op) == 6 || (EaMode(op) == 7 && EaReg(op) == 3);
  return (op & 0x100 ? 118 : 104) - static_cast<int>(v.bus.idle) + (indexed ? 2 : 0);
}

inline int Lines8To13(uint16_t op)
{
  const int line = op >> 12, opmode = (op >> 6) & 7, m = EaMode(op);
  if (opmode >= 4 && opmode <= 6 && m <= 1)
  {
    if (line == 0xB && m == 1)
      return 0; // CMPM
    if (line == 0xB)
      return opmode == 6 ? -2 : 0; // EOR to a data register: a long into a register
    // EXG: the processor spends 2 internal cycles on every exchange; the builds charge them only
    // when an address register takes part.
    if (line == 0xC && (opmode == 5 || opmode == 6))
      return opmode == 5 && m == 0 ? -2 : 0;
    // ADDX and ABCD between data registers: a long takes 2 internal cycles more, as above. Their
    // memory forms, SUBX and SBCD depart from the processor in the builds (the mask table).
    if ((line == 0xD || (line == 0xC && opmode == 4)) && m == 0)
      return opmode == 6 ? -2 : 0;
    return NOT_JUDGED;
  }
  // Compares of longs and of addresses: 2 internal cycles the builds do not charge.
  if (line == 0xB && (opmode == 2 || opmode == 3 || opmode == 7))
    return -2 + Predecrement(op);
  if (opmode <= 1 || opmode == 3)
    return Predecrement(op);
  if (opmode == 2 || opmode == 7)
    return LongFromRegister(op) + Predecrement(op);
  return ModifiedOperand(op);
}

inline int ImmediateOperation(uint16_t op)
{
  if (SizeField(op) == 3 || Immediate(op))
    return NOT_JUDGED; // to CCR or SR
  if (EaMode(op) == 0)
    return SizeField(op) == 2 ? -2 : 0;
  return (op & 0xFF00) == 0x0C00 ? Predecrement(op) : ModifiedOperand(op);
}

// LEA and PEA: an indexed address takes 2 internal cycles more than elsewhere (8 beyond the
// builds' charge), d8(PC,Xn) 2 more than the builds' 6 for its index word.
inline int LoadAddress(uint16_t op)
{
  if (EaMode(op) == 6)
    return -8;
  return EaMode(op) == 7 && EaReg(op) == 3 ? -2 : 0;
}

// JMP and JSR: the processor refills its two-word prefetch at the target and forms the address
// in internal cycles of its own; the builds charge the operand's address words.
inline int Jump(uint16_t op)
{
  switch (EaMode(op))
  {
  case 2:
    return -4;
  case 5:
    return -2;
  case 6:
    return -10;
  case 7:
    switch (EaReg(op))
    {
    case 0:
    case 2:
      return -2;
    case 1:
      return 0;
    case 3:
      return -4;
    }
  }
  return NOT_JUDGED;
}

// MOVE: the source as read, the destination's indexed address as computed.
inline int Move(uint16_t op)
{
  return Predecrement(op) + (((op >> 6) & 7) == 6 ? -6 : 0);
}

// A row's rule that needs only the opcode.
template <int (*F)(uint16_t)> int OnOp(uint16_t op, const Vector&)
{
  return F(op);
}

// Whether condition `cc` holds for the flags of `sr`.
inline bool ConditionHolds(int cc, uint32_t sr)
{
  const bool c = sr & 1, v = sr & 2, z = sr & 4, n = sr & 8;
  const bool holds[16] = {true, false, !c && !z, c || z, !c,     c,      !z,           z,
                          !v,   v,     !n,       n,      n == v, n != v, !z && n == v, z || n != v};
  return holds[cc & 15];
}

// Bcc and BRA: a short branch not taken costs the processor 4 internal cycles (8 in all) and a
// word branch not taken 2 more than taken (12); the builds charge the short form's opcode alone
// and the word form 10 either way.
inline int Branch(uint16_t op, const Vector& v)
{
  if (ConditionHolds((op >> 8) & 15, v.before.sr))
    return 0;
  return (op & 0xFF) == 0 ? -2 : -4;
}

// BSR: the processor refills its prefetch at the target and spends 2 internal cycles, 18 in all;
// the builds charge the short form's opcode alone (4) and the word form 10.
inline int BranchToSubroutine(uint16_t op, const Vector&)
{
  return (op & 0xFF) == 0 ? 0 : -6;
}

// DBcc: the processor takes 12 when the condition holds and 14 when the counter runs out; the
// builds charge 16 whenever the loop does not branch.
inline int DecrementAndBranch(uint16_t op, const Vector& v)
{
  const int reg = op & 7;
  if (ConditionHolds((op >> 8) & 15, v.before.sr))
    return 4;
  return (v.after.d[reg] & 0xFFFF) == 0xFFFF ? 2 : 0;
}

// Scc: setting a data register's byte takes the processor 2 cycles more when the condition holds;
// the builds charge the opcode alone. Memory: the operand is read before it is written.
inline int SetOnCondition(uint16_t op, const Vector& v)
{
  if (EaMode(op) == 1)
    return NOT_JUDGED;
  if (EaMode(op) == 0)
    return ConditionHolds((op >> 8) & 15, v.before.sr) ? -2 : 0;
  return ReadBeforeWrite(false) + ModifiedOperand(op);
}

// ADDQ and SUBQ: on an address register or a long in a data register the processor spends 4
// internal cycles on the 32-bit sum; the builds charge the opcode alone.
inline int AddQuick(uint16_t op, const Vector&)
{
  if (EaMode(op) >= 2)
    return ModifiedOperand(op);
  return EaMode(op) == 1 || SizeField(op) == 2 ? -4 : 0;
}

// BTST, BCHG, BCLR, BSET. On a data register the builds charge the long's full time; the
// processor takes 2 cycles less for BCHG, BCLR and BSET when the bit is in the low word. An
// immediate destination fetches no extension word in the builds (a departure the mask table
// holds), so its cost is not judged.
inline int BitOperation(uint16_t op, const Vector& v)
{
  if (EaMode(op) == 7 && EaReg(op) == 4)
    return NOT_JUDGED;
  if (EaMode(op) != 0)
    return ModifiedOperand(op);
  const bool dynamic = op & 0x100;
  const uint32_t bit = (dynamic ? v.before.d[(op >> 9) & 7] : v.before.prefetch[1]) & 31;
  return ((op >> 6) & 3) != 0 && bit < 16 ? 2 : 0;
}

// MULU, MULS: the processor's internal time depends on the source's bits (its bus log's idle
// cycles); the builds charge a fixed 36 (MULS 38) for it, and 2 of the idle cycles of an indexed
// source are its index, which the builds charge with the extension word.
inline int Multiply(uint16_t op, const Vector& v)
{
  const bool indexed = EaMode(op) == 6 || (EaMode(op) == 7 && EaReg(op) == 3);
  return (op & 0x100 ? 38 : 36) - static_cast<int>(v.bus.idle) + (indexed ? 2 : 0);
}

struct CostRow
{
  uint16_t pattern, mask;
  int (*difference)(uint16_t op, const Vector& v); // NOT_JUDGED: left unjudged
  const char* what;
};

// First match decides.
inline const CostRow COST_TABLE[] = {
    {0x7000, 0xF100, [](uint16_t, const Vector&) { return 0; }, "MOVEQ"},
    {0x4E71, 0xFFFF, [](uint16_t, const Vector&) { return 0; }, "NOP"},
    {0x4E75, 0xFFFF, [](uint16_t, const Vector&) { return 0; }, "RTS"},
    {0x4E50, 0xFFF0, [](uint16_t, const Vector&) { return 0; }, "LINK, UNLK"},
    {0x4840, 0xFFF8, [](uint16_t, const Vector&) { return 0; }, "SWAP"},
    {0x4880, 0xFFB8, [](uint16_t, const Vector&) { return 0; }, "EXT"},
    {0x0108, 0xF138, [](uint16_t, const Vector&) { return 0; }, "MOVEP"},
    {0xE0C0, 0xF0C0, OnOp<ModifiedOperand>, "shifts and rotates of memory"},
    {0xE000, 0xF000, [](uint16_t, const Vector&) { return 0; }, "shifts and rotates of registers"},
    {0x4A00, 0xFF00,
     [](uint16_t op, const Vector&) { return SizeField(op) == 3 ? NOT_JUDGED : Predecrement(op); },
     "TST"},
    {0x4200, 0xFF00,
     [](uint16_t op, const Vector&)
     {
       if (SizeField(op) == 3)
         return NOT_JUDGED;
       if (EaMode(op) == 0)
         return SizeField(op) == 2 ? -2 : 0;
       return ReadBeforeWrite(SizeField(op) == 2) + ModifiedOperand(op);
     },
     "CLR"},
    {0x44C0, 0xFFC0, OnOp<Predecrement>, "MOVE to CCR"},
    {0x4400, 0xFD00,
     [](uint16_t op, const Vector&) {
       return SizeField(op) == 3 ? NOT_JUDGED : EaMode(op) == 0 ? 0 : ModifiedOperand(op);
     },
     "NEG, NOT"},
    {0x40C0, 0xFFC0,
     [](uint16_t op, const Vector&)
     { return EaMode(op) == 0 ? -2 : ReadBeforeWrite(false) + ModifiedOperand(op); },
     "MOVE from SR"},
    {0x41C0, 0xF1C0, OnOp<LoadAddress>, "LEA"},
    {0x4840, 0xFFC0,
     [](uint16_t op, const Vector&) { return EaMode(op) < 2 ? NOT_JUDGED : LoadAddress(op); },
     "PEA"},
    {0x4E80, 0xFF80, OnOp<Jump>, "JSR, JMP"},
    {0x4880, 0xFB80,
     [](uint16_t op, const Vector&) { return EaMode(op) < 2 ? NOT_JUDGED : IndexedAddress(op); },
     "MOVEM"},
    {0x50C8, 0xF0F8, DecrementAndBranch, "DBcc"},
    {0x50C0, 0xF0C0, SetOnCondition, "Scc"},
    {0x5000, 0xF000, AddQuick, "ADDQ, SUBQ"},
    {0x6100, 0xFF00, BranchToSubroutine, "BSR"},
    {0x6000, 0xF000, Branch, "Bcc, BRA"},
    {0x0100, 0xF100, BitOperation, "BTST, BCHG, BCLR, BSET Dn"},
    {0x0800, 0xFF00, BitOperation, "BTST, BCHG, BCLR, BSET #n"},
    {0xC0C0, 0xF0C0, Multiply, "MULU, MULS"},
    {0x80C0, 0xF0C0, Divide, "DIVU, DIVS"},
    {0x1000, 0xF000, OnOp<Move>, "MOVE.B"},
    {0x2000, 0xF000, OnOp<Move>, "MOVE.L, MOVEA.L"},
    {0x3000, 0xF000, OnOp<Move>, "MOVE.W, MOVEA.W"},
    {0x0000, 0xFF00, OnOp<ImmediateOperation>, "ORI"},
    {0x0200, 0xFF00, OnOp<ImmediateOperation>, "ANDI"},
    {0x0400, 0xFF00, OnOp<ImmediateOperation>, "SUBI"},
    {0x0600, 0xFF00, OnOp<ImmediateOperation>, "ADDI"},
    {0x0A00, 0xFF00, OnOp<ImmediateOperation>, "EORI"},
    {0x0C00, 0xFF00, OnOp<ImmediateOperation>, "CMPI"},
    {0x8000, 0xF000, OnOp<Lines8To13>, "OR"},
    {0x9000, 0xF000, OnOp<Lines8To13>, "SUB, SUBA"},
    {0xB000, 0xF000, OnOp<Lines8To13>, "CMP, CMPA, CMPM, EOR"},
    {0xC000, 0xF000, OnOp<Lines8To13>, "AND"},
    {0xD000, 0xF000, OnOp<Lines8To13>, "ADD, ADDA"},
};

// The cost a build should have charged for `v`'s instruction, or NOT_JUDGED; `row` is the
// deciding row's index. Vectors without a bus log (the hand-made ones) are not judged.
inline int ExpectedCost(const Vector& v, uint16_t op, size_t& row)
{
  if (v.cycles == 0)
    return NOT_JUDGED;
  for (row = 0; row < std::size(COST_TABLE); row++)
    if ((op & COST_TABLE[row].mask) == COST_TABLE[row].pattern)
    {
      const int d = COST_TABLE[row].difference(op, v);
      return d == NOT_JUDGED ? NOT_JUDGED : static_cast<int>(v.cycles) - 4 * v.bus.writes + d;
    }
  return NOT_JUDGED;
}

// Judges the cost `cycles` a build charged for `v`'s instruction: a vector the table judges and
// the build charged otherwise turns from passed or masked into failed.
inline void JudgeCost(const Vector& v, uint16_t op, int cycles, Verdict verdict, bool show,
                      const std::string& description, std::vector<int>& costUse, Tally& t)
{
  size_t row = 0;
  const int expected = ExpectedCost(v, op, row);
  if (expected == NOT_JUDGED)
    return;
  t.costsJudged++;
  costUse[row]++;
  if (cycles == expected || verdict == Verdict::Failed)
    return;
  (verdict == Verdict::Passed ? t.passed : t.masked)--;
  t.failed++;
  if (show)
    std::printf("  FAIL %s: cost %d, the recorded processor's rules give %d (%s)\n",
                description.c_str(), cycles, expected, COST_TABLE[row].what);
}

// The rows' use, and the rows that judged no vector (one a line).
inline void PrintCostUse(const std::vector<int>& use)
{
  for (size_t i = 0; i < std::size(COST_TABLE); i++)
    std::printf("cost %4d  %s\n", use[i], COST_TABLE[i].what);
}
inline std::string UnusedCostRows(const std::vector<int>& use)
{
  std::string rows;
  for (size_t i = 0; i < std::size(COST_TABLE); i++)
    if (use[i] == 0)
      rows += std::string(COST_TABLE[i].what) + "\n";
  return rows;
}
} // namespace m68k_vectors
