// vector_judge.h -- what the 68000 vector harnesses share: the state before an instruction
// decoded from a vector, the reviewed table of deliberate differences and its judge, and the run
// over every vector file. Each harness keeps its own run of one instruction, its outcome (what
// differs from the recorded processor: at least regs, sr and pc, and Clean()) and its rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/mc68000/vector_file.h"

namespace m68k_vectors
{
// ---- the state before the instruction -------------------------------------------------------

constexpr uint16_t C_ = 0x01, V_ = 0x02, Z_ = 0x04, N_ = 0x08, X_ = 0x10, CCR_ = 0x1F;
constexpr uint16_t NZVC_ = N_ | Z_ | V_ | C_;
constexpr uint16_t T_ = 0x8000;
// Status bits the real processor does not implement (it reads them as 0).
constexpr uint16_t UNUSED_SR = 0x58E0;

inline uint32_t Bit(uint32_t sr, uint16_t flag)
{
  return (sr & flag) != 0;
}
inline bool Supervisor(uint32_t sr)
{
  return sr & 0x2000;
}
inline uint32_t StackOf(const CpuImage& s)
{
  return Supervisor(s.sr) ? s.ssp : s.usp;
}

// A memory byte as it was before the instruction ran.
inline uint8_t BeforeByte(const Vector& v, uint32_t address)
{
  const CpuImage& b = v.before;
  address &= 0xFFFFFF;
  uint8_t value = 0;
  for (uint32_t k = 0; k < 4; k++)
    if (((b.pc - 4 + k) & 0xFFFFFF) == address)
      value = static_cast<uint8_t>(b.prefetch[k / 2] >> (k & 1 ? 0 : 8));
  for (const auto& [at, word] : b.ram)
    if ((at & 0xFFFFFF) == (address & ~1u))
      value = static_cast<uint8_t>(address & 1 ? word : word >> 8);
  return value;
}
inline uint32_t BeforeRead(const Vector& v, uint32_t address, int bytes)
{
  uint32_t value = 0;
  for (int k = 0; k < bytes; k++)
    value = value << 8 | BeforeByte(v, address + k);
  return value;
}

// Entry r of D0-D7, A0-A7 before the instruction (A7: the stack of the start mode).
inline uint32_t BeforeReg(const CpuImage& b, uint32_t r)
{
  if (r < 8)
    return b.d[r];
  return r == 15 ? StackOf(b) : b.a[r - 8];
}

// The operand at opcode bits 0-5 of the given size (1, 2 or 4 bytes), decoded from the state
// before the instruction. Modes 3 and 4 step A7 by 2 for bytes.
struct Operand
{
  uint32_t value = 0;
  int extBytes = 0; // extension bytes the operand takes after the opcode
  int anStep = 0;   // what modes 3 and 4 add to the address register
};
inline Operand BeforeOperand(const Vector& v, uint16_t op, int bytes)
{
  const CpuImage& b = v.before;
  const uint32_t mode = (op >> 3) & 7, reg = op & 7;
  const uint32_t start = b.pc - 4;
  const uint32_t ext = b.prefetch[1];
  const int step = bytes == 1 && reg == 7 ? 2 : bytes;
  auto index = [&](uint32_t base)
  {
    uint32_t x = BeforeReg(b, ext >> 12);
    if (!(ext & 0x800))
      x = static_cast<uint32_t>(static_cast<int16_t>(x));
    return base + static_cast<uint32_t>(static_cast<int8_t>(ext)) + x;
  };
  const uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
  Operand o;
  uint32_t a = 0;
  switch (mode)
  {
  case 0:
    o.value = b.d[reg] & mask;
    return o;
  case 1:
    o.value = BeforeReg(b, 8 + reg) & mask;
    return o;
  case 2:
    a = BeforeReg(b, 8 + reg);
    break;
  case 3:
    a = BeforeReg(b, 8 + reg);
    o.anStep = step;
    break;
  case 4:
    a = BeforeReg(b, 8 + reg) - step;
    o.anStep = -step;
    break;
  case 5:
    a = BeforeReg(b, 8 + reg) + static_cast<uint32_t>(static_cast<int16_t>(ext));
    o.extBytes = 2;
    break;
  case 6:
    a = index(BeforeReg(b, 8 + reg));
    o.extBytes = 2;
    break;
  default:
    switch (reg)
    {
    case 0:
      a = static_cast<uint32_t>(static_cast<int16_t>(ext));
      o.extBytes = 2;
      break;
    case 1:
      a = ext << 16 | BeforeRead(v, b.pc, 2);
      o.extBytes = 4;
      break;
    case 2:
      a = start + 2 + static_cast<uint32_t>(static_cast<int16_t>(ext));
      o.extBytes = 2;
      break;
    case 3:
      a = index(start + 2);
      o.extBytes = 2;
      break;
    case 4:
      o.extBytes = bytes == 4 ? 4 : 2;
      o.value = (bytes == 4 ? ext << 16 | BeforeRead(v, b.pc, 2) : ext) & mask;
      return o;
    default:
      return o;
    }
  }
  o.value = BeforeRead(v, a, bytes);
  return o;
}
inline uint32_t SourceWord(const Vector& v, uint16_t op)
{
  return BeforeOperand(v, op, 2).value;
}

// Opcode fields.
inline uint32_t RegDx(uint16_t op)
{
  return (op >> 9) & 7;
}
inline uint32_t RegDy(uint16_t op)
{
  return op & 7;
}
inline int Width(uint16_t op)
{
  return 8 << ((op >> 6) & 3);
}
inline uint32_t WidthMask(int w)
{
  return w == 32 ? 0xFFFFFFFFu : (1u << w) - 1;
}
inline uint32_t Dx(uint16_t op)
{
  return 1u << RegDx(op);
}
inline uint32_t Dy(uint16_t op)
{
  return 1u << RegDy(op);
}
inline uint32_t StackReg(uint16_t)
{
  return 1u << 15;
}

// Register shifts and rotates: shift amounts count modulo 32, and only a long operand shifted
// by exactly 32 becomes 0.
inline uint32_t ShiftLeft(uint32_t v, int n, bool isLong)
{
  return isLong && n == 32 ? 0 : v << (n & 31);
}
inline uint32_t ShiftRight(uint32_t v, int n, bool isLong)
{
  return isLong && n == 32 ? 0 : v >> (n & 31);
}
inline uint32_t BitOf(uint32_t v, int n, bool isLong)
{
  return (v & ShiftLeft(1, n, isLong)) != 0;
}
inline bool IsRegisterShift(uint16_t op)
{
  return (op & 0xF000) == 0xE000 && (op & 0xC0) != 0xC0;
}
inline int ShiftCount(const Vector& v, uint16_t op)
{
  if (op & 0x20)
    return static_cast<int>(v.before.d[RegDx(op)] & 63);
  const int c = (op >> 9) & 7;
  return c ? c : 8;
}

// ---- the reviewed table of deliberate differences -------------------------------------------

enum class Relax
{
  Fields, // the listed status bits, registers and pc are the rule's, not the processor's
  Whole,  // the instruction does something else entirely: the rule checks all of it
};

struct MaskRow
{
  const char* instructions; // vector file prefixes, space-separated ("ADDX" covers ADDX.b/w/l)
  bool (*applies)(const Vector& v, uint16_t op);
  Relax relax;
  uint16_t srBits;
  uint32_t (*regs)(uint16_t op);
  bool pc;
  bool (*ours)(const Vector& v, uint16_t op);
  const char* rule;
};

inline bool RowMatches(const MaskRow& row, const std::string& file)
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

enum class Verdict
{
  Passed,
  Masked,
  Failed,
};

// Checks the rule of every row that covers the vector, then whether the rows explain every
// difference from the recorded processor. On failure `why` names the rule that did not hold,
// or is empty when a difference is left that no row explains.
template <class Outcome>
Verdict Judge(std::span<const MaskRow> table, const std::string& file, const Vector& v,
              uint16_t opcode, const Outcome& o, std::vector<int>& use, std::string& why)
{
  std::vector<size_t> rows;
  for (size_t i = 0; i < table.size(); i++)
    if (RowMatches(table[i], file) && table[i].applies(v, opcode))
      rows.push_back(i);
  for (size_t i : rows)
    if (!table[i].ours(v, opcode))
    {
      why = table[i].rule;
      return Verdict::Failed;
    }
  if (o.Clean())
    return Verdict::Passed;
  for (size_t i : rows)
    if (table[i].relax == Relax::Whole)
    {
      use[i]++;
      return Verdict::Masked;
    }
  Outcome rest = o;
  std::vector<size_t> taking;
  for (size_t i : rows)
  {
    const MaskRow& row = table[i];
    const Outcome was = rest;
    rest.sr &= static_cast<uint16_t>(~row.srBits);
    if (row.regs)
      rest.regs &= ~row.regs(opcode);
    if (row.pc)
      rest.pc = false;
    if (rest.sr != was.sr || rest.regs != was.regs || rest.pc != was.pc)
      taking.push_back(i);
  }
  if (!rest.Clean())
    return Verdict::Failed;
  for (size_t i : taking)
    use[i]++;
  return Verdict::Masked;
}

// ---- counting the runs ----------------------------------------------------------------------

struct Tally
{
  int passed = 0, masked = 0, failed = 0;
  int cyclesAgree = 0; // vectors whose instruction took the recorded cycles
  int costsJudged = 0; // vectors whose cost a row of the cost table judged

  int Run() const { return passed + masked + failed; }
  Tally& operator+=(const Tally& t)
  {
    passed += t.passed, masked += t.masked, failed += t.failed, cyclesAgree += t.cyclesAgree;
    costsJudged += t.costsJudged;
    return *this;
  }
};

// One vector's verdict as a tally, with its failure printed when `show`.
inline Tally Counted(Verdict verdict, bool show, const std::string& description,
                     const std::string& why)
{
  Tally t;
  switch (verdict)
  {
  case Verdict::Passed:
    t.passed++;
    break;
  case Verdict::Masked:
    t.masked++;
    break;
  case Verdict::Failed:
    t.failed++;
    if (show)
      std::printf("  FAIL %s%s%s\n", description.c_str(),
                  why.empty() ? "" : ": rule broken: ", why.c_str());
    break;
  }
  return t;
}

// Runs every vector file of `dir` in name order through `run(file, vector, show)`, which returns
// the vector's tally; vectors that end in an address error are skipped and counted in `skipped`.
// Prints a line a file, with the cycles that agree when `cycles`; shows the first three
// failures of a file, or all of them with M68K_VECTOR_VERBOSE set.
template <class Run> Tally RunVectorFiles(const char* dir, bool cycles, int& skipped, Run run)
{
  std::vector<std::filesystem::path> files;
  if (std::filesystem::is_directory(dir))
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".bin")
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  const bool verbose = std::getenv("M68K_VECTOR_VERBOSE") != nullptr;
  Tally all;
  for (const auto& path : files)
  {
    std::string file = path.filename().string();
    file = file.substr(0, file.find(".json"));
    Tally f;
    int sk = 0;
    for (const Vector& v : ReadVectors(path))
    {
      if (v.addressError)
      {
        sk++;
        continue;
      }
      f += run(file, v, verbose || f.failed < 3);
    }
    if (cycles)
      std::printf("%-14s passed %3d  masked %3d  failed %3d  (address errors skipped %d; cycles as "
                  "recorded %d of %d)\n",
                  file.c_str(), f.passed, f.masked, f.failed, sk, f.cyclesAgree, f.Run());
    else
      std::printf("%-14s passed %3d  masked %3d  failed %3d  (address errors skipped %d)\n",
                  file.c_str(), f.passed, f.masked, f.failed, sk);
    all += f;
    skipped += sk;
  }
  return all;
}

// How many vectors each row of the table masked, with its rule.
inline void PrintRowUse(std::span<const MaskRow> table, const std::vector<int>& use)
{
  for (size_t i = 0; i < table.size(); i++)
    std::printf("mask %4d  %-28.28s %s\n", use[i], table[i].instructions, table[i].rule);
}

// The rules of the rows that masked no vector, one a line: a row nothing reaches is untested.
inline std::string UnusedRows(std::span<const MaskRow> table, const std::vector<int>& use)
{
  std::string rules;
  for (size_t i = 0; i < table.size(); i++)
    if (use[i] == 0)
      rules += std::string(table[i].instructions) + ": " + table[i].rule + "\n";
  return rules;
}

// ---- hand-made vectors for cases the recorded files lack -------------------------------------

struct HandMade
{
  std::string file; // the instruction file whose rows apply
  Vector v;
};

// A vector from opcode words placed at 0x1000, a state before and the recorded processor's
// state after (which starts as a copy of the one before with pc past the words).
inline HandMade Make(const char* file, const char* name, std::vector<uint16_t> words,
                     const std::function<void(CpuImage&)>& before,
                     const std::function<void(CpuImage&)>& after)
{
  HandMade h{file, {}};
  h.v.name = name;
  CpuImage& b = h.v.before;
  for (uint32_t i = 0; i < 8; i++)
    b.d[i] = 0x01010101u * i;
  for (uint32_t i = 0; i < 7; i++)
    b.a[i] = 0x3000 + 0x100 * i;
  b.usp = 0x8000;
  b.ssp = 0x9000;
  b.sr = 0x2700;
  const uint32_t start = 0x1000;
  const uint32_t length = 2 * static_cast<uint32_t>(words.size());
  words.resize(std::max<size_t>(words.size(), 2));
  b.pc = start + 4;
  b.prefetch[0] = words[0];
  b.prefetch[1] = words[1];
  for (size_t i = 2; i < words.size(); i++)
    b.ram.emplace_back(start + 2 * i, words[i]);
  before(b);
  h.v.after = b;
  h.v.after.pc = start + length + 4;
  after(h.v.after);
  return h;
}
inline void SetByte(CpuImage& s, uint32_t address, uint8_t value)
{
  for (auto& [at, word] : s.ram)
    if (at == (address & ~1u))
    {
      word = static_cast<uint16_t>(address & 1 ? (word & 0xFF00) | value
                                               : (word & 0x00FF) | value << 8);
      return;
    }
  s.ram.emplace_back(address & ~1u, address & 1 ? value : value << 8);
}
inline void SetCcr(CpuImage& s, uint32_t ccr)
{
  s.sr = (s.sr & ~0x1Fu) | ccr;
}
// The recorded processor's zero-divide trap: a 6-byte frame on the supervisor stack and a jump
// through vector 5 (0x2000 here).
inline void ZeroDivideTrap(CpuImage& s, uint32_t next)
{
  s.ssp -= 6;
  SetByte(s, s.ssp, static_cast<uint8_t>(s.sr >> 8));
  SetByte(s, s.ssp + 1, static_cast<uint8_t>(s.sr));
  for (uint32_t k = 0; k < 4; k++)
    SetByte(s, s.ssp + 2 + k, static_cast<uint8_t>(next >> (24 - 8 * k)));
  s.sr = (s.sr | 0x2000) & ~0x8000u;
  SetCcr(s, 0);
  s.pc = 0x2000 + 4;
}
inline void WithTrapVector(CpuImage& s)
{
  SetByte(s, 0x16, 0x20); // vector 5 = 0x00002000
}

} // namespace m68k_vectors
