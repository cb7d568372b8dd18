// vector_test.cpp -- runs the per-instruction state vectors in ../shared/testdata/m68000 through
// the 68010 interpreter, with a reviewed table of the places where it deliberately differs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "voruzid/mc68000/m68k.h"

namespace
{
constexpr const char* VECTOR_DIR = "../shared/testdata/m68000";

// ---- vector files -----------------------------------------------------------------------------

struct CpuImage
{
  uint32_t d[8];
  uint32_t a[7];
  uint32_t usp, ssp, sr, pc;
  uint32_t prefetch[2];
  std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct Vector
{
  std::string name;
  CpuImage before, after;
  bool addressError = false;
};

class Reader
{
public:
  explicit Reader(const std::vector<uint8_t>& b) : m_b(b) {}
  uint32_t U32()
  {
    if (m_at + 4 > m_b.size())
      throw std::runtime_error("truncated vector file");
    uint32_t v;
    std::memcpy(&v, &m_b[m_at], 4);
    m_at += 4;
    return v;
  }
  uint16_t U16()
  {
    if (m_at + 2 > m_b.size())
      throw std::runtime_error("truncated vector file");
    uint16_t v;
    std::memcpy(&v, &m_b[m_at], 2);
    m_at += 2;
    return v;
  }
  uint8_t U8()
  {
    if (m_at >= m_b.size())
      throw std::runtime_error("truncated vector file");
    return m_b[m_at++];
  }
  size_t At() const { return m_at; }
  void Seek(size_t at) { m_at = at; }

private:
  const std::vector<uint8_t>& m_b;
  size_t m_at = 0;
};

CpuImage ReadImage(Reader& r)
{
  const size_t start = r.At();
  const uint32_t length = r.U32();
  if (r.U32() != 0x01234567)
    throw std::runtime_error("bad state magic");
  CpuImage s;
  for (uint32_t& v : s.d)
    v = r.U32();
  for (uint32_t& v : s.a)
    v = r.U32();
  s.usp = r.U32();
  s.ssp = r.U32();
  s.sr = r.U32();
  s.pc = r.U32();
  s.prefetch[0] = r.U32();
  s.prefetch[1] = r.U32();
  const uint32_t count = r.U32();
  for (uint32_t i = 0; i < count; i++)
  {
    const uint32_t address = r.U32();
    const uint16_t word = r.U16();
    s.ram.emplace_back(address, word);
  }
  r.Seek(start + length);
  return s;
}

std::vector<Vector> ReadVectors(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  Reader r(bytes);
  if (r.U32() != 0x1A3F5D71)
    throw std::runtime_error("bad file magic");
  const uint32_t count = r.U32();
  std::vector<Vector> out(count);
  for (Vector& v : out)
  {
    const size_t start = r.At();
    const uint32_t length = r.U32();
    if (r.U32() != 0xABC12367)
      throw std::runtime_error("bad test magic");
    const size_t nameStart = r.At();
    const uint32_t nameLength = r.U32();
    r.U32();
    const uint32_t chars = r.U32();
    for (uint32_t i = 0; i < chars; i++)
      v.name.push_back(static_cast<char>(r.U8()));
    r.Seek(nameStart + nameLength);
    v.before = ReadImage(r);
    v.after = ReadImage(r);
    r.U32();
    if (r.U32() != 0x456789AB)
      throw std::runtime_error("bad transaction magic");
    r.U32();
    const uint32_t transactions = r.U32();
    for (uint32_t i = 0; i < transactions; i++)
    {
      const uint8_t kind = r.U8();
      r.U32();
      if (kind != 0)
        for (int k = 0; k < 5; k++)
          r.U32();
      if (kind == 4 || kind == 5)
        v.addressError = true;
    }
    r.Seek(start + length);
  }
  return out;
}

// ---- a flat 24-bit test bus that records what the instruction writes ----------------------

std::vector<uint8_t> g_mem(0x1000000 + 4);
std::vector<uint32_t> g_written;

uint8_t TRead8(uint32_t a) { return g_mem[a]; }
uint16_t TRead16(uint32_t a) { return static_cast<uint16_t>(g_mem[a] << 8 | g_mem[a + 1]); }
uint32_t TRead32(uint32_t a)
{
  return static_cast<uint32_t>(g_mem[a]) << 24 | g_mem[a + 1] << 16 | g_mem[a + 2] << 8 |
         g_mem[a + 3];
}
void TPoke(uint32_t a, uint8_t v)
{
  a &= 0xFFFFFF;
  g_mem[a] = v;
  g_written.push_back(a);
}
void TWrite8(uint32_t a, uint8_t v) { TPoke(a, v); }
void TWrite16(uint32_t a, uint16_t v)
{
  TPoke(a, static_cast<uint8_t>(v >> 8));
  TPoke(a + 1, static_cast<uint8_t>(v));
}
void TWrite32(uint32_t a, uint32_t v)
{
  TWrite16(a, static_cast<uint16_t>(v >> 16));
  TWrite16(a + 2, static_cast<uint16_t>(v));
}

constexpr PageHandlers TEST_PAGE = {TRead8, TWrite8, TRead16, TWrite16, TRead32, TWrite32};
const PageHandlers TEST_PAGES[16] = {TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE,
                                     TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE,
                                     TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE,
                                     TEST_PAGE, TEST_PAGE, TEST_PAGE, TEST_PAGE};

// ---- the comparison ---------------------------------------------------------------------------

// What differs from the recorded processor after one instruction.
struct Outcome
{
  uint32_t regs = 0;  // bit i: register i of D0-D7, A0-A7 (A7 is the stack of the start mode)
  bool usp = false;
  uint16_t sr = 0;  // differing status bits
  bool pc = false;
  bool mem = false;
  bool Clean() const { return !regs && !usp && !sr && !pc && !mem; }
};

// The interpreter's reset after an unassigned opcode, checked against its own rule.
bool LooksReset()
{
  const M68kState& s = g_m68k;
  for (int i = 0; i < 15; i++)
    if (s.regs[i])
      return false;
  M68kAssembleSr();
  return s.sr == 0xFFFF && s.pc == TRead32(4) && s.a[7] == TRead32(0) && s.cycles == 1;
}

uint16_t g_opcode;

Outcome RunOne(const Vector& v)
{
  for (uint32_t a : g_written)
    g_mem[a] = 0;
  g_written.clear();
  const CpuImage& b = v.before;
  g_mem[(b.pc - 4) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[0] >> 8);
  g_mem[(b.pc - 3) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[0]);
  g_mem[(b.pc - 2) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[1] >> 8);
  g_mem[(b.pc - 1) & 0xFFFFFF] = static_cast<uint8_t>(b.prefetch[1]);
  for (const auto& [address, word] : b.ram)
  {
    g_mem[address & 0xFFFFFF] = static_cast<uint8_t>(word >> 8);
    g_mem[(address | 1) & 0xFFFFFF] = static_cast<uint8_t>(word);
  }
  for (int k = 0; k < 4; k++)
    g_written.push_back((b.pc - 4 + k) & 0xFFFFFF);
  for (const auto& [address, word] : b.ram)
  {
    g_written.push_back(address & 0xFFFFFF);
    g_written.push_back((address | 1) & 0xFFFFFF);
  }
  const size_t loaded = g_written.size();

  M68kState& s = g_m68k;
  const bool supervisor = b.sr & 0x2000;
  for (int i = 0; i < 8; i++)
    s.d[i] = b.d[i];
  for (int i = 0; i < 7; i++)
    s.a[i] = b.a[i];
  s.a[7] = supervisor ? b.ssp : b.usp;
  s.usp = b.usp;
  s.vbr = 0;
  s.sr = static_cast<uint16_t>(b.sr);
  M68kSplitSr();
  for (uint32_t& p : s.pendingIrq)
    p = 0;
  s.pc = b.pc - 4;
  s.cycles = 1000;

  // One step of the run loop.
  const uint32_t word = M68kRead16(s.pc);
  s.cycles -= 4;
  s.pc += 2;
  s.opcode = word;
  g_opcode = static_cast<uint16_t>(word);
  s.handlers[word]();

  Outcome o;
  const CpuImage& e = v.after;
  for (int i = 0; i < 8; i++)
    if (s.d[i] != e.d[i])
      o.regs |= 1u << i;
  for (int i = 0; i < 7; i++)
    if (s.a[i] != e.a[i])
      o.regs |= 1u << (8 + i);
  if (s.a[7] != (supervisor ? e.ssp : e.usp))
    o.regs |= 1u << 15;
  if (supervisor && s.usp != e.usp)
    o.usp = true;
  M68kAssembleSr();
  o.sr = static_cast<uint16_t>(s.sr ^ e.sr);
  o.pc = s.pc + 4 != e.pc;
  for (const auto& [address, word16] : e.ram)
    if (g_mem[address] != (word16 >> 8) || g_mem[address | 1] != (word16 & 0xFF))
      o.mem = true;
  // A byte written outside the recorded memory is a write the processor did not make.
  for (size_t i = loaded; i < g_written.size(); i++)
  {
    const uint32_t a = g_written[i] & ~1u;
    const bool known = std::any_of(e.ram.begin(), e.ram.end(),
                                   [a](const auto& entry) { return entry.first == a; });
    if (!known)
      o.mem = true;
  }
  return o;
}

std::string Describe(const Vector& v, const Outcome& o)
{
  char buf[512];
  const M68kState& s = g_m68k;
  int n = std::snprintf(buf, sizeof buf,
                        "%s [op %04X] regs %04X usp %d sr ^%04X (ours %04X, before %04X) pc %d "
                        "mem %d",
                        v.name.c_str(), g_opcode, o.regs, o.usp, o.sr, s.sr, v.before.sr, o.pc,
                        o.mem);
  for (int i = 0; i < 8 && n < 400; i++)
    if (o.regs & (1u << i))
      n += std::snprintf(buf + n, sizeof buf - n, " D%d %08X->%08X want %08X", i, v.before.d[i],
                         s.d[i], v.after.d[i]);
  return buf;
}

// ---- the reviewed table of deliberate differences -------------------------------------------

// How a row relaxes the comparison.
enum class Relax
{
  Fields,  // ignore the listed status bits, registers, pc and memory
  Reset,   // the opcode is unassigned: the interpreter's reset is checked instead
  Whole,   // the instruction does something else entirely; nothing can be compared
};

constexpr uint16_t C_ = 0x01, V_ = 0x02, Z_ = 0x04, N_ = 0x08, X_ = 0x10, CCR_ = 0x1F;
// Status bits the real processor does not implement (it reads them as 0).
constexpr uint16_t UNUSED_SR = 0x58E0;

struct MaskRow
{
  const char* instructions;  // vector file prefixes, space-separated ("ADDX" covers ADDX.b/w/l)
  bool (*applies)(const Vector& v, uint16_t op);
  Relax relax;
  uint16_t srBits;
  uint32_t (*regs)(uint16_t op);  // registers to ignore, or null
  bool pc;                        // ignore pc
  bool (*ours)(const Vector& v, uint16_t op);  // the interpreter's own rule holds, or null
  const char* rule;
};

bool Always(const Vector&, uint16_t) { return true; }
bool User(const Vector& v, uint16_t) { return !(v.before.sr & 0x2000); }
bool MemForm(const Vector&, uint16_t op) { return op & 8; }
bool RegForm(const Vector&, uint16_t op) { return !(op & 8); }
uint32_t Dx(uint16_t op) { return 1u << ((op >> 9) & 7); }
uint32_t Dy(uint16_t op) { return 1u << (op & 7); }
uint32_t StackReg(uint16_t) { return 1u << 15; }
int Width(uint16_t op) { return 8 << ((op >> 6) & 3); }
uint32_t Bit(uint32_t sr, uint16_t flag) { return (sr & flag) != 0; }

int ShiftCount(const Vector& v, uint16_t op)
{
  if (op & 0x20)
    return static_cast<int>(v.before.d[(op >> 9) & 7] & 63);
  const int c = (op >> 9) & 7;
  return c ? c : 8;
}
bool CountZero(const Vector& v, uint16_t op) { return ShiftCount(v, op) == 0; }
bool CountWrapsLeftLong(const Vector& v, uint16_t op)
{
  return Width(op) == 32 ? ShiftCount(v, op) >= 33 : ShiftCount(v, op) >= 32;
}
bool CountAtLeast32(const Vector& v, uint16_t op) { return ShiftCount(v, op) >= 32; }
bool CountBeyondWidth(const Vector& v, uint16_t op)
{
  const int c = ShiftCount(v, op);
  return c > Width(op) && c < 32;
}
bool CountZeroOrBeyondWidth(const Vector& v, uint16_t op)
{
  const int c = ShiftCount(v, op);
  return c == 0 || c > Width(op);
}

bool OursVClear(const Vector&, uint16_t) { return !(g_m68k.flagV & 1); }
bool OursXClear(const Vector&, uint16_t) { return !(g_m68k.flagX & 1); }
bool OursCClear(const Vector&, uint16_t) { return !(g_m68k.flagC & 1); }
bool OursCIsBit0(const Vector&, uint16_t op) { return (g_m68k.flagC & 1) == (g_m68k.d[op & 7] & 1); }
bool OursZFollowsResult(const Vector&, uint16_t op)
{
  const uint32_t r = g_m68k.d[(op >> 9) & 7] & (0xFFFFFFFFu >> (32 - Width(op)));
  return (g_m68k.flagZ & 1) == (r == 0);
}
bool OursSubxW(const Vector& v, uint16_t op)
{
  return !(g_m68k.flagV & 1) && OursZFollowsResult(v, op);
}
// Decimal forms: Z is only ever set, N and V are left as they were.
bool OursDecimalFlags(const Vector& v, uint16_t op)
{
  const uint32_t r = g_m68k.d[(op >> 9) & 7] & 0xFF;
  const uint32_t z = Bit(v.before.sr, Z_);
  return (g_m68k.flagN & 1) == Bit(v.before.sr, N_) && (g_m68k.flagV & 1) == Bit(v.before.sr, V_) &&
         (g_m68k.flagZ & 1) == (r == 0 ? 1 : z);
}
// An overflowing division sets V and leaves every other flag alone.
bool OursOverflowKeepsFlags(const Vector& v, uint16_t)
{
  return (g_m68k.flagV & 1) && (g_m68k.flagN & 1) == Bit(v.before.sr, N_) &&
         (g_m68k.flagZ & 1) == Bit(v.before.sr, Z_) && (g_m68k.flagC & 1) == Bit(v.before.sr, C_);
}
bool OursCmpmStepsA7ByOne(const Vector& v, uint16_t)
{
  return g_m68k.a[7] == (v.before.sr & 0x2000 ? v.before.ssp : v.before.usp) + 1;
}

// The instruction changed nothing but pc, which moved past its opcode word.
bool OursNothing(const Vector& v, uint16_t)
{
  const CpuImage& b = v.before;
  const M68kState& s = g_m68k;
  for (int i = 0; i < 8; i++)
    if (s.d[i] != b.d[i])
      return false;
  for (int i = 0; i < 7; i++)
    if (s.a[i] != b.a[i])
      return false;
  return s.a[7] == (b.sr & 0x2000 ? b.ssp : b.usp) && s.sr == b.sr && s.pc == b.pc - 2;
}

// The 16-bit source operand of a division, decoded from the state before it ran.
uint32_t SourceWord(const Vector& v, uint16_t op)
{
  const CpuImage& b = v.before;
  const uint32_t mode = (op >> 3) & 7, reg = op & 7;
  const uint32_t ext = b.prefetch[1];
  const uint32_t start = b.pc - 4;
  auto an = [&](uint32_t r) { return r == 7 ? (b.sr & 0x2000 ? b.ssp : b.usp) : b.a[r]; };
  auto anyReg = [&](uint32_t r) { return r < 8 ? b.d[r] : an(r - 8); };
  auto index = [&](uint32_t base) {
    uint32_t x = anyReg(ext >> 12);
    if (!(ext & 0x800))
      x = static_cast<uint32_t>(static_cast<int16_t>(x));
    return base + static_cast<uint32_t>(static_cast<int8_t>(ext)) + x;
  };
  uint32_t a = 0;
  switch (mode)
  {
  case 0: return b.d[reg] & 0xFFFF;
  case 2: a = an(reg); break;
  case 3: a = an(reg); break;
  case 4: a = an(reg) - 2; break;
  case 5: a = an(reg) + static_cast<uint32_t>(static_cast<int16_t>(ext)); break;
  case 6: a = index(an(reg)); break;
  default:
    switch (reg)
    {
    case 0: a = static_cast<uint32_t>(static_cast<int16_t>(ext)); break;
    case 1: a = ext << 16 | TRead16(b.pc & 0xFFFFFF); break;
    case 2: a = start + 2 + static_cast<uint32_t>(static_cast<int16_t>(ext)); break;
    case 3: a = index(start + 2); break;
    case 4: return ext;
    default: return 0;
    }
  }
  // Memory as it was before the instruction ran.
  a &= 0xFFFFFF;
  uint32_t w = 0;
  for (const auto& [address, word] : b.ram)
    if (address == (a & ~1u))
      w = word;
  return w;
}
bool DivisorZero(const Vector& v, uint16_t op) { return SourceWord(v, op) == 0; }
int64_t SignedQuotient(const Vector& v, uint16_t op)
{
  const int64_t divisor = static_cast<int16_t>(SourceWord(v, op));
  return divisor ? static_cast<int32_t>(v.before.d[(op >> 9) & 7]) / divisor : 0;
}
bool DivuOverflow(const Vector& v, uint16_t op)
{
  const uint32_t divisor = SourceWord(v, op);
  return divisor && v.before.d[(op >> 9) & 7] / divisor > 0xFFFF;
}
bool DivsWideQuotient(const Vector& v, uint16_t op)
{
  const int64_t q = SignedQuotient(v, op);
  return !DivisorZero(v, op) && (q < -32768 || (q > 32767 && q <= 65535));
}
bool DivsOverflow(const Vector& v, uint16_t op) { return !DivisorZero(v, op) && SignedQuotient(v, op) > 65535; }
bool VSet(const Vector& v, uint16_t) { return v.before.sr & V_; }
// A non-decimal digit in either operand of a register-form ABCD or SBCD.
bool NonDecimalDigits(const Vector& v, uint16_t op)
{
  if (op & 8)
    return false;
  auto bad = [](uint32_t b) { return (b & 0xF) > 9 || ((b >> 4) & 0xF) > 9; };
  return bad(v.before.d[op & 7]) || bad(v.before.d[(op >> 9) & 7]);
}
bool ImmediateDestination(const Vector&, uint16_t op) { return (op & 0x3F) == 0x3C; }
bool ByteCmpmOnA7(const Vector&, uint16_t op)
{
  return (op & 0xF138) == 0xB108 && ((op & 7) == 7 || ((op >> 9) & 7) == 7);
}

const MaskRow MASK_TABLE[] = {
    {"CHK ILLEGAL_LINEA ILLEGAL_LINEF NBCD NEGX TAS TRAP SUBX.b SUBX.l", Always, Relax::Reset, 0,
     nullptr, false, nullptr,
     "unassigned opcode: the processor is reset (pc and A7 reloaded, sr 0xFFFF), no exception"},
    {"ABCD ADDX", MemForm, Relax::Reset, 0, nullptr, false, nullptr,
     "the memory forms of ABCD and ADDX are unassigned opcodes: reset"},
    {"ANDItoSR EORItoSR ORItoSR MOVEtoSR MOVEfromUSP MOVEtoUSP RESET RTE STOP", User, Relax::Whole,
     0, nullptr, false, nullptr, "no privilege checks: the instruction runs in user mode"},
    {"ANDItoSR EORItoSR ORItoSR MOVEtoSR RTE STOP", Always, Relax::Fields, UNUSED_SR, nullptr,
     false, nullptr, "the status register keeps every bit written to it"},
    {"EORItoCCR ORItoCCR MOVEtoCCR", Always, Relax::Fields, 0x00E0, nullptr, false, nullptr,
     "condition-code writes keep status bits 5-7 as written"},
    {"STOP", Always, Relax::Fields, UNUSED_SR, nullptr, true, nullptr,
     "STOP does not stop: execution goes on after its immediate word"},
    {"ABCD SBCD", RegForm, Relax::Fields, Z_ | N_ | V_, nullptr, false, OursDecimalFlags,
     "decimal digits: Z is only ever set, N and V are left as they were"},
    {"ABCD SBCD", NonDecimalDigits, Relax::Fields, CCR_, Dx, false, nullptr,
     "decimal arithmetic works digit by digit: non-decimal digits give the digit-wise result"},
    {"SBCD", MemForm, Relax::Whole, 0, nullptr, false, OursNothing,
     "SBCD -(Ay),-(Ax) does nothing"},
    {"ADDX", RegForm, Relax::Fields, Z_, nullptr, false, OursZFollowsResult,
     "ADDX sets or clears Z from the result"},
    {"SUBX.w", MemForm, Relax::Whole, 0, nullptr, false, nullptr,
     "SUBX.W -(Ay),-(Ax) subtracts the data registers of the same numbers"},
    {"SUBX.w", RegForm, Relax::Fields, Z_ | V_, nullptr, false, OursSubxW,
     "SUBX.W clears V and sets or clears Z from the result"},
    {"ASL", Always, Relax::Fields, V_, nullptr, false, OursVClear,
     "ASL is LSL: V is always 0"},
    {"ASL LSL ASR LSR", CountZero, Relax::Fields, X_, nullptr, false, OursXClear,
     "a shift count of 0 clears X"},
    {"ASL LSL", CountWrapsLeftLong, Relax::Fields, CCR_, Dy, false, nullptr,
     "register counts count modulo 32 (a long shift by exactly 32 excepted)"},
    {"ASR LSR", CountAtLeast32, Relax::Fields, CCR_, Dy, false, nullptr,
     "register counts count modulo 32"},
    {"ASR", CountBeyondWidth, Relax::Fields, C_ | X_, nullptr, false, OursCClear,
     "ASR by more than the width gives C = X = 0"},
    {"ROL", CountZero, Relax::Fields, C_, nullptr, false, OursCIsBit0,
     "ROL by a count of 0 sets C from bit 0"},
    {"ROR ROXL ROXR", CountZeroOrBeyondWidth, Relax::Fields, CCR_, Dy, false, nullptr,
     "ROR, ROXL and ROXR counts of 0 or above the width are reported and not reduced"},
    {"BTST", ImmediateDestination, Relax::Fields, Z_, nullptr, true, nullptr,
     "an immediate destination is address 0 and fetches no extension word"},
    {"CMP.b", ByteCmpmOnA7, Relax::Fields, 0, StackReg, false, OursCmpmStepsA7ByOne,
     "CMPM steps every register, A7 included, by the operand size"},
    {"DIVU DIVS", DivisorZero, Relax::Whole, 0, nullptr, false, nullptr,
     "division by zero takes no exception: the quotient is the dividend << 12"},
    {"DIVU", DivuOverflow, Relax::Fields, N_ | Z_ | C_, nullptr, false, OursOverflowKeepsFlags,
     "an overflowing division sets V and changes nothing else"},
    {"DIVS", DivsOverflow, Relax::Fields, N_ | Z_ | C_, nullptr, false, OursOverflowKeepsFlags,
     "an overflowing division sets V and changes nothing else"},
    {"DIVS", DivsWideQuotient, Relax::Fields, CCR_, Dx, false, nullptr,
     "DIVS overflows only above 65,535: wider quotients keep their low word"},
    {"RTR", Always, Relax::Whole, 0, nullptr, false, OursNothing,
     "RTR only reports: stack, flags and pc are untouched"},
    {"TRAPV", VSet, Relax::Whole, 0, nullptr, false, OursNothing,
     "TRAPV only reports, whatever V is"},
};

bool RowMatches(const MaskRow& row, const std::string& file)
{
  const std::string list = row.instructions;
  size_t at = 0;
  while (at < list.size())
  {
    size_t end = list.find(' ', at);
    if (end == std::string::npos)
      end = list.size();
    const std::string name = list.substr(at, end - at);
    if (file == name || (file.compare(0, name.size(), name) == 0 && file[name.size()] == '.'))
      return true;
    at = end + 1;
  }
  return false;
}

// Applies every row that covers the vector; returns whether the differences are all explained,
// and marks the rows that took part.
bool Excused(const std::string& file, const Vector& v, const Outcome& o, std::vector<int>& use)
{
  Outcome rest = o;
  bool relaxed = false, oursHold = true;
  std::vector<size_t> taking;
  for (size_t i = 0; i < std::size(MASK_TABLE); i++)
  {
    const MaskRow& row = MASK_TABLE[i];
    if (!RowMatches(row, file) || !row.applies(v, g_opcode))
      continue;
    if ((row.relax == Relax::Whole && (!row.ours || row.ours(v, g_opcode))) ||
        (row.relax == Relax::Reset && LooksReset()))
    {
      use[i]++;
      return true;
    }
    if (row.relax != Relax::Fields)
      continue;
    rest.sr &= static_cast<uint16_t>(~row.srBits);
    if (row.regs)
      rest.regs &= ~row.regs(g_opcode);
    if (row.pc)
      rest.pc = false;
    if (row.ours && !row.ours(v, g_opcode))
      oursHold = false;
    relaxed = true;
    taking.push_back(i);
  }
  if (!relaxed || !rest.Clean() || !oursHold)
    return false;
  for (size_t i : taking)
    use[i]++;
  return true;
}

TEST(M68kVectors, MatchRecordedProcessorExceptForTheTable)
{
  if (!std::filesystem::is_directory(VECTOR_DIR))
    GTEST_SKIP() << "no vectors at " << VECTOR_DIR << " (relative to the project root)";

  static M68kCpu cpu;
  M68kBuildOpcodeTable(&cpu);
  M68kSetPageTable(TEST_PAGES);
  M68kSetJsrHook(nullptr);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VECTOR_DIR))
    if (entry.path().extension() == ".bin")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  const bool verbose = std::getenv("M68K_VECTOR_VERBOSE") != nullptr;
  int passed = 0, masked = 0, failed = 0, skipped = 0;
  std::vector<int> rowUse(std::size(MASK_TABLE));
  for (const auto& path : files)
  {
    std::string file = path.filename().string();
    file = file.substr(0, file.find(".json"));
    int p = 0, m = 0, f = 0, sk = 0;
    for (const Vector& v : ReadVectors(path))
    {
      if (v.addressError)
      {
        sk++;
        continue;
      }
      const Outcome o = RunOne(v);
      if (o.Clean())
      {
        p++;
        continue;
      }
      if (Excused(file, v, o, rowUse))
        m++;
      else
      {
        f++;
        if (verbose || f <= 3)
          std::printf("  FAIL %s\n", Describe(v, o).c_str());
      }
    }
    std::printf("%-14s passed %3d  masked %3d  failed %3d  (address errors skipped %d)\n",
                file.c_str(), p, m, f, sk);
    passed += p;
    masked += m;
    failed += f;
    skipped += sk;
  }
  for (size_t i = 0; i < std::size(MASK_TABLE); i++)
    std::printf("mask %4d  %-28.28s %s\n", rowUse[i], MASK_TABLE[i].instructions,
                MASK_TABLE[i].rule);
  std::printf("%d masked by the table, %d skipped for address errors\n", masked, skipped);
  std::printf("%d passed, %d failed\n", passed, failed);
  EXPECT_EQ(failed, 0);
}
}  // namespace
