// Runs the Z80 per-instruction state vectors through the interpreter. A reviewed table says,
// for every place where the interpreter deliberately differs from the chip, what it must produce
// instead; everything else, the whole 64 KiB of memory included, must match the chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "tests/z80/JsonReader.h"
#include "voruzid/common/MachineAssert.h"
#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
const char* const kVectorDir = "../shared/testdata/z80";
constexpr uint32_t kMemSize = 0x10000;
constexpr uint32_t kPageSize = 0x400;
constexpr uint8_t kFill = 0x76; // HALT: ends the call after a first instruction that is free

// ---- registers --------------------------------------------------------------------------------

enum Field
{
  kA,
  kF,
  kB,
  kC,
  kD,
  kE,
  kH,
  kL,
  kI,
  kR7, // bit 7 of R: the only part of R the interpreter keeps
  kPC,
  kSP,
  kIX,
  kIY,
  kAF2,
  kBC2,
  kDE2,
  kHL2,
  kIM,
  kIFF1,
  kIFF2,
  kRegCount
};
const char* const kFieldNames[kRegCount] = {"a",   "f",   "b",   "c",   "d",  "e",    "h",
                                            "l",   "i",   "r",   "pc",  "sp", "ix",   "iy",
                                            "af_", "bc_", "de_", "hl_", "im", "iff1", "iff2"};
using Regs = std::array<uint32_t, kRegCount>;

int Get(const JsonValue& state, const char* name)
{
  const JsonValue* v = state.Find(name);
  return v ? static_cast<int>(v->Int()) : 0;
}

Regs FromJson(const JsonValue& s)
{
  Regs r{};
  for (int f = 0; f < kRegCount; ++f)
    r[f] = static_cast<uint32_t>(Get(s, kFieldNames[f]));
  r[kR7] &= 0x80;
  return r;
}

Regs FromCpu(const Z80Processor& cpu)
{
  Regs r{};
  r[kA] = cpu.m_A;
  r[kF] = cpu.m_F;
  r[kB] = cpu.m_B;
  r[kC] = cpu.m_C;
  r[kD] = cpu.m_D;
  r[kE] = cpu.m_E;
  r[kH] = cpu.m_HL >> 8;
  r[kL] = cpu.m_HL & 0xFF;
  r[kI] = cpu.m_I;
  r[kR7] = cpu.m_R7;
  r[kPC] = cpu.m_PC;
  r[kSP] = cpu.m_SP;
  r[kIX] = cpu.m_IX;
  r[kIY] = cpu.m_IY;
  r[kAF2] = static_cast<uint32_t>((cpu.m_AltA << 8) | cpu.GetAlternateF());
  r[kBC2] = static_cast<uint32_t>((cpu.m_AltB << 8) | cpu.m_AltC);
  r[kDE2] = static_cast<uint32_t>((cpu.m_AltD << 8) | cpu.m_AltE);
  r[kHL2] = cpu.m_AltHL;
  r[kIM] = static_cast<uint32_t>(cpu.m_nInterruptMode);
  r[kIFF1] = cpu.m_nInterruptEnable & 1;
  r[kIFF2] = (cpu.m_nInterruptEnable >> 1) & 1;
  return r;
}

void Load(Z80Processor& cpu, const Regs& r)
{
  cpu.m_A = static_cast<uint8_t>(r[kA]);
  cpu.m_F = static_cast<uint8_t>(r[kF]);
  cpu.m_B = static_cast<uint8_t>(r[kB]);
  cpu.m_C = static_cast<uint8_t>(r[kC]);
  cpu.m_D = static_cast<uint8_t>(r[kD]);
  cpu.m_E = static_cast<uint8_t>(r[kE]);
  cpu.m_HL = static_cast<uint16_t>((r[kH] << 8) | r[kL]);
  cpu.m_I = static_cast<uint8_t>(r[kI]);
  cpu.m_R7 = static_cast<uint8_t>(r[kR7]);
  cpu.m_PC = static_cast<uint16_t>(r[kPC]);
  cpu.m_SP = static_cast<uint16_t>(r[kSP]);
  cpu.m_IX = static_cast<uint16_t>(r[kIX]);
  cpu.m_IY = static_cast<uint16_t>(r[kIY]);
  cpu.m_AltA = static_cast<uint8_t>(r[kAF2] >> 8);
  cpu.SetAlternateF(static_cast<uint8_t>(r[kAF2]));
  cpu.m_AltB = static_cast<uint8_t>(r[kBC2] >> 8);
  cpu.m_AltC = static_cast<uint8_t>(r[kBC2]);
  cpu.m_AltD = static_cast<uint8_t>(r[kDE2] >> 8);
  cpu.m_AltE = static_cast<uint8_t>(r[kDE2]);
  cpu.m_AltHL = static_cast<uint16_t>(r[kHL2]);
  cpu.m_nInterruptMode = static_cast<int32_t>(r[kIM]);
  cpu.m_nInterruptEnable = static_cast<uint8_t>((r[kIFF1] & 1) | ((r[kIFF2] & 1) << 1));
  cpu.m_nCycles = 0;
  cpu.m_bHalted = 0;
}

// ---- ports ------------------------------------------------------------------------------------

using PortIo = std::vector<std::pair<int, int>>; // (port low byte, value)

struct PortLog
{
  PortIo reads; // the values the chip read, handed out in order
  size_t nextRead = 0;
  std::vector<int> readPorts; // the ports the interpreter read, in order
  PortIo writes;
};
PortLog g_ports;

// Hands out the chip's values in order whatever port is asked; the ports asked are compared
// with the chip's afterwards.
int VectorPortRead(uint8_t port, uint16_t)
{
  g_ports.readPorts.push_back(port);
  if (g_ports.nextRead < g_ports.reads.size())
    return g_ports.reads[g_ports.nextRead++].second;
  ++g_ports.nextRead;
  return 0xFF;
}

int VectorPortWrite(uint8_t port, uint8_t value, uint16_t)
{
  g_ports.writes.emplace_back(port, value);
  return 0;
}

// ---- one run ----------------------------------------------------------------------------------

using Memory = std::vector<uint8_t>;

// What the interpreter left after one instruction.
struct RunResult
{
  Regs regs{};
  int cost = 0; // cycles the instruction took
  PortIo writes;
  std::vector<int> readPorts;
};

void LoadMemory(Z80Processor& cpu, const Memory& image)
{
  for (uint32_t addr = 0; addr < kMemSize; addr += kPageSize)
    std::memcpy(cpu.m_AddressSpace.GetPointer(addr), &image[addr], kPageSize);
}

// Runs one instruction from an empty budget. Every byte the vector does not list holds HALT, so
// an instruction that costs nothing is followed by a HALT that stops the call with PC on itself,
// just past the instruction.
RunResult Run(Z80Processor& cpu, const Regs& initial, const Memory& image, const PortIo& reads)
{
  cpu.m_pfnPortRead = &VectorPortRead;
  cpu.m_pfnPortWrite = &VectorPortWrite;
  LoadMemory(cpu, image);
  g_ports = PortLog();
  g_ports.reads = reads;
  Load(cpu, initial);
  cpu.Execute(0, false, 0, 0, false);
  RunResult r;
  r.regs = FromCpu(cpu);
  r.cost = cpu.m_bHalted ? 0 : -cpu.m_nCycles;
  r.writes = g_ports.writes;
  r.readPorts = g_ports.readPorts;
  return r;
}

// Stores like the stock RAM handler, but is not it, so the interpreter takes its paged path.
int StoringHandler(uint32_t, uint32_t)
{
  return 1;
}

struct Machines
{
  Z80Processor flat, paged, plain; // plain runs the instructions a rule compares with
  Machines()
  {
    for (Z80Processor* cpu : {&flat, &paged, &plain})
    {
      cpu->m_AddressSpace.Create(kMemSize, kPageSize);
      cpu->m_AddressSpace.MapMemory(0x0000, 0xFFFF, 0);
    }
    paged.m_AddressSpace.SetPageWriteHandler(0xFC00, 0xFFFF, &StoringHandler);
  }
};
Machines& GetMachines()
{
  static Machines machines;
  return machines;
}

// ---- what the interpreter must produce --------------------------------------------------------

// The instruction a vector file exercises: its prefix bytes and final opcode byte.
struct OpKey
{
  std::string prefix; // "", "cb", "ed", "dd", "fd", "dd cb", "fd cb"
  int op = 0;
};

// The vector as the rules see it.
struct Ctx
{
  const OpKey& key;
  const Regs& initial;
  const Memory& initialMem;
  const PortIo& reads;
};

using RowSet = std::bitset<64>;

// The expected state: the chip's, with what the table's rules decide put in its place. Each
// part remembers the rows that decided it, to name them when the interpreter disagrees.
struct Expected
{
  Regs regs{};
  Memory mem;
  PortIo writes;
  std::vector<int> readPorts;
  int cost = -1; // the chip's T-states where the vector records its cycles; -1: none compared
  std::array<RowSet, kRegCount> regBy{};
  RowSet memBy, writesBy, readsBy, costBy;
  size_t row = 0;       // the row being applied
  bool changed = false; // the row changed something from the chip's state

  void Set(Field f, uint32_t value)
  {
    changed = changed || regs[f] != value;
    regs[f] = value;
    regBy[f].set(row);
  }
  void SetMem(uint32_t address, uint8_t value)
  {
    changed = changed || mem[address] != value;
    mem[address] = value;
    memBy.set(row);
  }
  void SetMem(const Memory& image)
  {
    changed = changed || mem != image;
    mem = image;
    memBy.set(row);
  }
  void SetWrites(const PortIo& w)
  {
    changed = changed || writes != w;
    writes = w;
    writesBy.set(row);
  }
  void SetNoReads()
  {
    changed = changed || !readPorts.empty();
    readPorts.clear();
    readsBy.set(row);
  }
  void SetCost(int n)
  {
    changed = changed || (cost >= 0 && cost != n);
    cost = n;
    costBy.set(row);
  }
  // Every register the rule computes, set at once.
  void SetAll(const Regs& r)
  {
    for (int f = 0; f < kRegCount; ++f)
      Set(static_cast<Field>(f), r[f]);
  }
};

bool In(int op, std::initializer_list<int> ops)
{
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}
// Main-group opcodes also run behind an index prefix that does not apply to them.
bool MainOrDropped(const OpKey& k, std::initializer_list<int> ops)
{
  return (k.prefix.empty() || k.prefix == "dd" || k.prefix == "fd") && In(k.op, ops);
}
bool Ed(const OpKey& k, std::initializer_list<int> ops)
{
  return k.prefix == "ed" && In(k.op, ops);
}
bool IndexCb(const OpKey& k)
{
  return k.prefix == "dd cb" || k.prefix == "fd cb";
}
Field IndexOf(const OpKey& k)
{
  return k.prefix[0] == 'd' ? kIX : kIY;
}

// The ED opcodes the interpreter defines; every other ED pair is two bytes without effect.
bool EdDefined(int op)
{
  static const std::initializer_list<int> kDefined = {
      0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4D, 0x4F, 0x50,
      0x51, 0x52, 0x53, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63,
      0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6F, 0x72, 0x73, 0x78, 0x79, 0x7A, 0x7B, 0xA0, 0xA1, 0xA2,
      0xA3, 0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB};
  return In(op, kDefined);
}
bool EdUndefined(const OpKey& k, std::initializer_list<int> ops)
{
  return Ed(k, ops) && !EdDefined(k.op);
}

constexpr uint32_t kFlagS = 0x80, kFlagZ = 0x40, kFlagH = 0x10, kFlagPV = 0x04, kFlagN = 0x02,
                   kFlagC = 0x01, kFlagCopies = 0x28;

// Undefined ED pairs: nothing changes but PC, which passes both bytes; no port is read or
// written and no cycle is spent.
void ExpectNothingButPc(const Ctx& c, Expected& e)
{
  Regs r = c.initial;
  r[kPC] = (r[kPC] + 2) & 0xFFFF;
  e.SetAll(r);
  e.SetMem(c.initialMem);
  e.SetWrites({});
  e.SetNoReads();
  e.SetCost(0);
}

void ExpectAndClearsH(const Ctx&, Expected& e)
{
  e.Set(kF, e.regs[kF] & ~kFlagH);
}

void ExpectBitKeepsSAndPv(const Ctx& c, Expected& e)
{
  e.Set(kF, (e.regs[kF] & ~(kFlagS | kFlagPV)) | (c.initial[kF] & (kFlagS | kFlagPV)));
}

void ExpectHaltStays(const Ctx&, Expected& e)
{
  e.Set(kPC, (e.regs[kPC] - 1) & 0xFFFF);
}

void ExpectPvFromIff1(const Ctx& c, Expected& e)
{
  e.Set(kF, (e.regs[kF] & ~kFlagPV) | (c.initial[kIFF1] ? kFlagPV : 0));
}

// LD A,R: R7 with the low 7 bits of the cycle counter, which is 0 as the instruction starts
// from an empty budget; S and Z from the value, H = N = 0, P/V = IFF1, C kept.
void ExpectLdAR(const Ctx& c, Expected& e)
{
  const uint32_t counter = 0;
  const uint32_t a = c.initial[kR7] | (counter & 0x7F);
  e.Set(kA, a);
  e.Set(kF, (a & kFlagS) | (a == 0 ? kFlagZ : 0) | (c.initial[kIFF1] ? kFlagPV : 0) |
                (c.initial[kF] & kFlagC));
}

void ExpectIffKept(const Ctx& c, Expected& e)
{
  e.Set(kIFF1, c.initial[kIFF1]);
  e.Set(kIFF2, c.initial[kIFF2]);
}

void ExpectIff2Kept(const Ctx& c, Expected& e)
{
  e.Set(kIFF2, c.initial[kIFF2]);
}

// EX DE,HL under an index prefix exchanges DE with the index register; HL stays.
void ExpectExDeIndex(const Ctx& c, Expected& e)
{
  const Field x = IndexOf(c.key);
  e.Set(kD, c.initial[x] >> 8);
  e.Set(kE, c.initial[x] & 0xFF);
  e.Set(x, (c.initial[kD] << 8) | c.initial[kE]);
  e.Set(kH, c.initial[kH]);
  e.Set(kL, c.initial[kL]);
}

// DD CB d op and FD CB d op outside the (index+d) column: the plain CB operation (CB op) on
// the register of the column, the index register's halves standing in for H and L; memory is
// left alone. Cycles: 8, or 12 on an index half.
void ExpectIndexCbAsPlainCb(const Ctx& c, Expected& e)
{
  const Field x = IndexOf(c.key);
  const int col = c.key.op & 7;
  const bool half = col == 4 || col == 5;
  Regs start = c.initial;
  if (half)
  {
    start[kH] = c.initial[x] >> 8;
    start[kL] = c.initial[x] & 0xFF;
  }
  Memory program = c.initialMem;
  program[start[kPC]] = 0xCB;
  program[(start[kPC] + 1) & 0xFFFF] = static_cast<uint8_t>(c.key.op);
  const RunResult plain = Run(GetMachines().plain, start, program, {});
  Regs r = plain.regs;
  r[kPC] = (c.initial[kPC] + 4) & 0xFFFF;
  if (half)
  {
    r[x] = (plain.regs[kH] << 8) | plain.regs[kL];
    r[kH] = c.initial[kH];
    r[kL] = c.initial[kL];
  }
  e.SetAll(r);
  e.SetMem(c.initialMem);
  e.SetWrites({});
  e.SetNoReads();
  e.SetCost(half ? 12 : 8);
}

// LDDR copies all BC bytes (65,536 for BC = 0) downwards at once, whatever the budget, for 16
// cycles; H, N and P/V end clear, S, Z and C are kept.
void ExpectLddrAllAtOnce(const Ctx& c, Expected& e)
{
  Memory mem = c.initialMem;
  uint32_t bc = (c.initial[kB] << 8) | c.initial[kC];
  uint32_t de = (c.initial[kD] << 8) | c.initial[kE];
  uint32_t hl = (c.initial[kH] << 8) | c.initial[kL];
  uint32_t steps = bc ? bc : 0x10000;
  for (; steps; --steps)
  {
    mem[de] = mem[hl];
    de = (de - 1) & 0xFFFF;
    hl = (hl - 1) & 0xFFFF;
  }
  Regs r = c.initial;
  r[kB] = r[kC] = 0;
  r[kD] = de >> 8;
  r[kE] = de & 0xFF;
  r[kH] = hl >> 8;
  r[kL] = hl & 0xFF;
  r[kPC] = (r[kPC] + 2) & 0xFFFF;
  r[kF] = c.initial[kF] & (kFlagS | kFlagZ | kFlagC);
  e.SetAll(r);
  e.SetMem(mem);
  e.SetCost(16);
}

void ExpectPushedFWithoutCopies(const Ctx&, Expected& e)
{
  const uint32_t sp = e.regs[kSP];
  e.SetMem(sp, static_cast<uint8_t>(e.mem[sp] & ~kFlagCopies));
}

void ExpectFWithoutCopies(const Ctx&, Expected& e)
{
  e.Set(kF, e.regs[kF] & ~kFlagCopies);
  e.Set(kAF2, e.regs[kAF2] & ~kFlagCopies);
}

void ExpectNothing(const Ctx&, Expected&) {}

struct Row
{
  const char* scope;
  bool (*applies)(const OpKey&);
  void (*expect)(const Ctx&, Expected&);
  const char* rule;
  bool modelOnly; // a choice of representation, applied everywhere: not counted as masked
};

// Reviewed table of deliberate differences, applied in order: each row puts what the
// interpreter must produce in place of the chip's result. Everything no row decides must match
// the chip exactly.
const std::vector<Row>& Table()
{
  static const std::vector<Row> table = {
      {"all", [](const OpKey&) { return true; }, &ExpectNothing,
       "R counts nothing but its bit 7, and the internal latches WZ, P, Q and the EI delay are not "
       "kept (the vectors' low bits of r, wz, p, q and ei are not compared)",
       true},
      {"and r / and n / and index",
       [](const OpKey& k) {
         return MainOrDropped(k, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xE6});
       },
       &ExpectAndClearsH, "AND clears H, as OR and XOR do (the chip sets it)", false},
      {"cb 40-7f, dd/fd cb d 46-7e",
       [](const OpKey& k) {
         return (k.prefix == "cb" || (IndexCb(k) && (k.op & 7) == 6)) && k.op >= 0x40 &&
                k.op <= 0x7F;
       },
       &ExpectBitKeepsSAndPv, "BIT changes only Z, H and N; S and P/V keep their values", false},
      {"halt", [](const OpKey& k) { return MainOrDropped(k, {0x76}); }, &ExpectHaltStays,
       "HALT leaves PC on its own opcode, so a halted processor re-executes it", false},
      {"ed 57, ed 5f",
       [](const OpKey& k) {
         return Ed(k, {0x57, 0x5F});
       },
       &ExpectPvFromIff1,
       "LD A,I and LD A,R set P/V from the one interrupt-enable bit that is kept (IFF1)", false},
      {"ed 5f", [](const OpKey& k) { return Ed(k, {0x5F}); }, &ExpectLdAR,
       "LD A,R returns the R bit 7 last loaded with the low 7 bits of the cycle counter", false},
      {"ed 45, ed 4d",
       [](const OpKey& k) {
         return Ed(k, {0x45, 0x4D});
       },
       &ExpectIffKept, "RETN and RETI only pop PC; the interrupt-enable bit is left as it was",
       false},
      {"di", [](const OpKey& k) { return MainOrDropped(k, {0xF3}); }, &ExpectIff2Kept,
       "DI clears bit 0 of the interrupt-enable byte only; bit 1 is never tested", false},
      {"ed 4c 54 5c 64 6c 74 7c",
       [](const OpKey& k) {
         return EdUndefined(k, {0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C});
       },
       &ExpectNothingButPc,
       "undefined ED pairs (here the chip's copies of NEG) change nothing but PC, touch no port "
       "and cost nothing",
       false},
      {"ed 55 5d 65 6d 75 7d",
       [](const OpKey& k) {
         return EdUndefined(k, {0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D});
       },
       &ExpectNothingButPc,
       "undefined ED pairs (here the chip's copies of RETN) change nothing but PC, touch no port "
       "and cost nothing",
       false},
      {"ed 4e 66 6e 76 7e",
       [](const OpKey& k) {
         return EdUndefined(k, {0x4E, 0x66, 0x6E, 0x76, 0x7E});
       },
       &ExpectNothingButPc,
       "undefined ED pairs (here the chip's copies of IM) change nothing but PC, touch no port "
       "and cost nothing",
       false},
      {"ed 70", [](const OpKey& k) { return EdUndefined(k, {0x70}); }, &ExpectNothingButPc,
       "IN F,(C) is an undefined ED pair: nothing but PC changes and the port is not read", false},
      {"ed 71", [](const OpKey& k) { return EdUndefined(k, {0x71}); }, &ExpectNothingButPc,
       "OUT (C),0 is an undefined ED pair: nothing but PC changes and nothing is written", false},
      {"other undefined ed",
       [](const OpKey& k)
       {
         return k.prefix == "ed" && !EdDefined(k.op) &&
                !In(k.op, {0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C, 0x55, 0x5D, 0x65,
                           0x6D, 0x75, 0x7D, 0x4E, 0x66, 0x6E, 0x76, 0x7E, 0x70, 0x71});
       },
       &ExpectNothingButPc,
       "undefined ED pairs (the chip's no-operations) change nothing but PC and cost nothing",
       false},
      {"dd eb, fd eb",
       [](const OpKey& k) { return (k.prefix == "dd" || k.prefix == "fd") && k.op == 0xEB; },
       &ExpectExDeIndex, "EX DE,HL under an index prefix exchanges DE with the index register",
       false},
      {"dd/fd cb d, columns B C D E H L A",
       [](const OpKey& k) { return IndexCb(k) && (k.op & 7) != 6; }, &ExpectIndexCbAsPlainCb,
       "index CB forms outside the (index+d) column are the plain CB operation on the register "
       "(the index halves for H and L) and leave memory alone",
       false},
      {"ed b8", [](const OpKey& k) { return Ed(k, {0xB8}); }, &ExpectLddrAllAtOnce,
       "LDDR performs all its steps within one instruction for a fixed cost of 16", false},
      {"push af", [](const OpKey& k) { return MainOrDropped(k, {0xF5}); },
       &ExpectPushedFWithoutCopies,
       "PUSH AF stores F as rebuilt from its flag sources, with bits 3 and 5 clear", true},
      {"all", [](const OpKey&) { return true; }, &ExpectFWithoutCopies,
       "flag bits 3 and 5 (copies of result bits) are never produced; F and F' keep them 0", true},
  };
  return table;
}

OpKey KeyFromFileName(const std::string& stem)
{
  std::istringstream in(stem);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;)
    tokens.push_back(t);
  OpKey key;
  for (size_t i = 0; i + 1 < tokens.size(); ++i)
  {
    if (tokens[i] == "__")
      continue;
    if (!key.prefix.empty())
      key.prefix += " ";
    key.prefix += tokens[i];
  }
  key.op = static_cast<int>(std::strtol(tokens.back().c_str(), nullptr, 16));
  return key;
}

// ---- judging ----------------------------------------------------------------------------------

struct Outcome
{
  bool failed = false;
  bool masked = false;
  std::string detail;
  RowSet rows; // rows that changed what the chip did
};

std::string RuleNames(const RowSet& by)
{
  if (by.none())
    return "";
  std::string text = " [rule:";
  for (size_t i = 0; i < Table().size(); ++i)
    if (by.test(i))
      text += std::string(" \"") + Table()[i].rule + "\"";
  return text + "]";
}

// Compares one run with what is expected; a difference names the rules that decided the part.
void Compare(const Expected& e, const RunResult& got, Z80Processor& cpu, Outcome& out)
{
  char line[200];
  for (int f = 0; f < kRegCount; ++f)
    if (e.regs[f] != got.regs[f])
    {
      std::snprintf(line, sizeof line, " %s: expected %04X got %04X", kFieldNames[f], e.regs[f],
                    got.regs[f]);
      out.detail += line + RuleNames(e.regBy[f]) + ";";
    }
  int shown = 0;
  for (uint32_t page = 0; page < kMemSize; page += kPageSize)
  {
    const uint8_t* mem = cpu.m_AddressSpace.GetPointer(page);
    if (std::memcmp(mem, &e.mem[page], kPageSize) == 0)
      continue;
    for (uint32_t i = 0; i < kPageSize; ++i)
      if (mem[i] != e.mem[page + i] && shown++ < 4)
      {
        std::snprintf(line, sizeof line, " ram[%04X]: expected %02X got %02X", page + i,
                      e.mem[page + i], mem[i]);
        out.detail += line + RuleNames(e.memBy) + ";";
      }
  }
  if (shown > 4)
    out.detail += " (" + std::to_string(shown) + " bytes differ);";
  if (got.writes != e.writes)
    out.detail += " port writes differ" + RuleNames(e.writesBy) + ";";
  if (got.readPorts != e.readPorts)
  {
    const auto list = [](const std::vector<int>& ports)
    {
      std::string text;
      for (int p : ports)
        text += " " + std::to_string(p);
      return text.empty() ? std::string(" none") : text;
    };
    out.detail += " port reads from" + list(got.readPorts) + ", expected" + list(e.readPorts) +
                  RuleNames(e.readsBy) + ";";
  }
  if (e.cost >= 0 && got.cost != e.cost)
    out.detail += " cost " + std::to_string(got.cost) + ", expected " + std::to_string(e.cost) +
                  RuleNames(e.costBy) + ";";
  out.failed = !out.detail.empty();
}

// The chip's result, with the applicable rows' rules in place of what they decide.
Expected Expect(const Ctx& c, const JsonValue& fin, const PortIo& chipWrites, int chipCost,
                Outcome& out)
{
  Expected e;
  e.regs = FromJson(fin);
  e.cost = chipCost;
  e.mem = c.initialMem;
  for (const JsonValue& entry : fin.Find("ram")->items)
    e.mem[static_cast<uint32_t>(entry.items[0].Int()) & 0xFFFF] =
        static_cast<uint8_t>(entry.items[1].Int());
  e.writes = chipWrites;
  for (const auto& read : c.reads)
    e.readPorts.push_back(read.first);
  const std::vector<Row>& table = Table();
  for (size_t i = 0; i < table.size(); ++i)
  {
    if (!table[i].applies(c.key))
      continue;
    e.row = i;
    e.changed = false;
    table[i].expect(c, e);
    if (e.changed && !table[i].modelOnly)
    {
      out.masked = true;
      out.rows.set(i);
    }
  }
  return e;
}

// Runs a vector on plain RAM (the interpreter's flat path) and on RAM with one page behind a
// handler (its paged path); both must give what is expected.
Outcome RunVector(const JsonValue& test, const OpKey& key,
                  void (*spoil)(Z80Processor&, RunResult&) = nullptr)
{
  const JsonValue& init = *test.Find("initial");
  const JsonValue& fin = *test.Find("final");
  const Regs initial = FromJson(init);
  Memory image(kMemSize, kFill);
  for (const JsonValue& entry : init.Find("ram")->items)
    image[static_cast<uint32_t>(entry.items[0].Int()) & 0xFFFF] =
        static_cast<uint8_t>(entry.items[1].Int());
  PortIo reads, writes;
  if (const JsonValue* ports = test.Find("ports"))
    for (const JsonValue& p : ports->items)
    {
      const std::pair<int, int> io(static_cast<int>(p.items[0].Int() & 0xFF),
                                   static_cast<int>(p.items[1].Int()));
      (p.items[2].text == "r" ? reads : writes).push_back(io);
    }

  Outcome out;
  const Ctx ctx{key, initial, image, reads};
  // The public set's bus-cycle logs were removed; a hand-made vector may keep one.
  const JsonValue* cycles = test.Find("cycles");
  const int chipCost = cycles ? static_cast<int>(cycles->items.size()) : -1;
  const Expected e = Expect(ctx, fin, writes, chipCost, out);
  Machines& m = GetMachines();
  for (Z80Processor* cpu : {&m.flat, &m.paged})
  {
    RunResult got = Run(*cpu, initial, image, reads);
    if (spoil)
      spoil(*cpu, got);
    Outcome one;
    Compare(e, got, *cpu, one);
    if (one.failed)
    {
      out.failed = true;
      out.detail += (cpu == &m.paged ? " (paged path)" : "") + one.detail;
    }
  }
  return out;
}

std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The public set holds no vector of the ED pairs that are the chip's no-operations; these stand
// in for them: the chip passes both bytes, counts R by two and spends 8 T-states.
struct HandMade
{
  OpKey key;
  JsonValue test;
};
std::vector<HandMade> HandMadeUndefinedEdPairs()
{
  const auto state = [](int pc, int r, int op)
  {
    return "{\"pc\": " + std::to_string(pc) + ", \"r\": " + std::to_string(r) +
           ", \"sp\": 8192, \"a\": 1, \"b\": 2, \"c\": 3, \"d\": 4, \"e\": 5, \"f\": 193, "
           "\"h\": 6, \"l\": 7, \"i\": 8, \"ix\": 9, \"iy\": 10, \"af_\": 11, \"bc_\": 12, "
           "\"de_\": 13, \"hl_\": 14, \"im\": 1, \"iff1\": 1, \"iff2\": 1, \"ram\": [[4096, 237], "
           "[4097, " +
           std::to_string(op) + "]]}";
  };
  std::vector<HandMade> made;
  for (int op : {0x00, 0x3F, 0x80, 0x9C, 0xC7, 0xFF})
  {
    const std::string cycles = "[[4096, 237, \"r-m\"], [], [], [], [4097, " + std::to_string(op) +
                               ", \"r-m\"], [], [], []]";
    char name[8];
    std::snprintf(name, sizeof name, "ed %02x", op);
    HandMade h{KeyFromFileName(name), {}};
    size_t errorAt = 0;
    if (!ParseJson("{\"name\": \"hand-made " + std::string(name) +
                       "\", \"initial\": " + state(4096, 0, op) +
                       ", \"final\": " + state(4098, 2, op) + ", \"cycles\": " + cycles + "}",
                   h.test, &errorAt))
      std::abort(); // the text above is malformed
    made.push_back(std::move(h));
  }
  return made;
}

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

TEST(Z80Vectors, AllFilesMatchOutsideTheMaskTable)
{
  if (!std::filesystem::is_directory(kVectorDir))
    GTEST_SKIP() << "no vectors at " << kVectorDir << " (relative to the project root)";
  SetMachineAssertHandler(&IgnoreReport);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kVectorDir))
    if (entry.path().extension() == ".json")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  std::vector<int> rowHits(Table().size(), 0);
  int totalPassed = 0, totalMasked = 0, totalFailed = 0;
  int shownFailures = 0;
  for (const auto& path : files)
  {
    JsonValue doc;
    size_t errorAt = 0;
    ASSERT_TRUE(ParseJson(ReadFile(path), doc, &errorAt))
        << path << ": malformed JSON at offset " << errorAt;
    const OpKey key = KeyFromFileName(path.stem().string());
    int passed = 0, masked = 0, failed = 0;
    for (const JsonValue& test : doc.items)
    {
      const Outcome out = RunVector(test, key);
      for (size_t i = 0; i < Table().size(); ++i)
        rowHits[i] += out.rows.test(i);
      if (out.failed)
      {
        ++failed;
        if (shownFailures++ < 40)
          std::printf("FAIL %s [%s]:%s\n", path.filename().string().c_str(),
                      test.Find("name")->text.c_str(), out.detail.c_str());
      }
      else if (out.masked)
        ++masked;
      else
        ++passed;
    }
    std::printf("%-16s passed %3d masked %3d failed %3d\n", path.stem().string().c_str(), passed,
                masked, failed);
    totalPassed += passed;
    totalMasked += masked;
    totalFailed += failed;
  }
  for (const HandMade& h : HandMadeUndefinedEdPairs())
  {
    const Outcome out = RunVector(h.test, h.key);
    for (size_t i = 0; i < Table().size(); ++i)
      rowHits[i] += out.rows.test(i);
    if (out.failed)
      std::printf("FAIL %s:%s\n", h.test.Find("name")->text.c_str(), out.detail.c_str());
    (out.failed ? totalFailed : out.masked ? totalMasked : totalPassed)++;
  }
  std::printf("\nMask table (tests where each rule puts its result in place of the chip's):\n");
  for (size_t i = 0; i < Table().size(); ++i)
  {
    const Row& row = Table()[i];
    if (row.modelOnly)
      std::printf("     all  %-40s %s\n", row.scope, row.rule);
    else
      std::printf("  %6d  %-40s %s\n", rowHits[i], row.scope, row.rule);
  }
  std::printf("\n%d exact, %d masked by a rule of the table\n", totalPassed, totalMasked);
  std::printf("%d passed, %d failed\n", totalPassed + totalMasked, totalFailed);
  SetMachineAssertHandler(nullptr);
  EXPECT_EQ(totalFailed, 0);
  // A row that masks no vector is untested.
  for (size_t i = 0; i < Table().size(); ++i)
  {
    if (!Table()[i].modelOnly)
    {
      EXPECT_GT(rowHits[i], 0) << "no vector reaches \"" << Table()[i].rule << "\"";
    }
  }
}

// The hand-made pairs above, each masked by its row and failing naming it once spoilt.
TEST(Z80Vectors, HandMadeUndefinedEdPairsFollowTheirRow)
{
  SetMachineAssertHandler(&IgnoreReport);
  size_t row = 0;
  while (std::string(Table()[row].scope) != "other undefined ed")
    ++row;
  for (const HandMade& h : HandMadeUndefinedEdPairs())
  {
    SCOPED_TRACE(h.test.Find("name")->text);
    const Outcome out = RunVector(h.test, h.key);
    EXPECT_FALSE(out.failed) << out.detail;
    EXPECT_TRUE(out.rows.test(row));
    const Outcome spoilt =
        RunVector(h.test, h.key, [](Z80Processor&, RunResult& r) { r.regs[kA] ^= 1; });
    EXPECT_TRUE(spoilt.failed);
    EXPECT_NE(spoilt.detail.find(Table()[row].rule), std::string::npos) << spoilt.detail;
  }
  SetMachineAssertHandler(nullptr);
}

// The rules catch an interpreter that breaks them: a vector that passes is run again with one
// thing spoiled after the run, and must fail naming the rule that decides it.
TEST(Z80Vectors, BrokenRulesAreFailuresThatNameTheRule)
{
  if (!std::filesystem::is_directory(kVectorDir))
    GTEST_SKIP() << "no vectors at " << kVectorDir << " (relative to the project root)";
  SetMachineAssertHandler(&IgnoreReport);
  struct Spoil
  {
    const char* file;
    void (*spoil)(Z80Processor&, RunResult&);
    const char* rule;
  };
  const Spoil spoils[] = {
      {"dd cb __ 00", // RLC B: a DD CB column that also writes memory
       [](Z80Processor& cpu, RunResult&)
       {
         uint8_t* p = cpu.m_AddressSpace.GetPointer(0x1234);
         *p = static_cast<uint8_t>(*p + 1);
       },
       "index CB forms outside the (index+d) column are the plain CB operation on the register "
       "(the index halves for H and L) and leave memory alone"},
      {"fd cb __ 15", // RL L: the index half, not L, takes the result
       [](Z80Processor&, RunResult& r) { r.regs[kIY] ^= 0x0001; },
       "index CB forms outside the (index+d) column are the plain CB operation on the register "
       "(the index halves for H and L) and leave memory alone"},
      {"ed 54", // a copy of NEG that costs cycles
       [](Z80Processor&, RunResult& r) { r.cost = 8; },
       "undefined ED pairs (here the chip's copies of NEG) change nothing but PC, touch no port "
       "and cost nothing"},
      {"ed 71", // OUT (C),0 that writes its port
       [](Z80Processor&, RunResult& r) { r.writes.emplace_back(r.regs[kC], 0); },
       "OUT (C),0 is an undefined ED pair: nothing but PC changes and nothing is written"},
      {"ed b8", // LDDR that stops after one step
       [](Z80Processor& cpu, RunResult& r) { r.regs[kB] = cpu.m_B == 0 ? 1 : cpu.m_B; },
       "LDDR performs all its steps within one instruction for a fixed cost of 16"},
      {"cb 46", // BIT that sets S from the tested bit
       [](Z80Processor&, RunResult& r) { r.regs[kF] ^= 0x80; },
       "BIT changes only Z, H and N; S and P/V keep their values"},
      {"db", // IN A,(n) reading the wrong port
       [](Z80Processor&, RunResult& r) { r.readPorts.at(0) ^= 1; }, nullptr},
      {"ed 78", // IN A,(C) reading the wrong port
       [](Z80Processor&, RunResult& r) { r.readPorts.at(0) ^= 1; }, nullptr},
      {"c5", // PUSH BC: only PUSH AF stores a byte whose bits 3 and 5 the rules decide
       [](Z80Processor& cpu, RunResult&)
       {
         uint8_t* p = cpu.m_AddressSpace.GetPointer(cpu.m_SP);
         *p = static_cast<uint8_t>(*p ^ 0x28);
       },
       nullptr},
  };
  for (const Spoil& s : spoils)
  {
    SCOPED_TRACE(std::string(s.file) + " against \"" + (s.rule ? s.rule : "the chip") + "\"");
    JsonValue doc;
    size_t errorAt = 0;
    ASSERT_TRUE(
        ParseJson(ReadFile(std::string(kVectorDir) + "/" + s.file + ".json"), doc, &errorAt));
    const OpKey key = KeyFromFileName(s.file);
    const JsonValue& test = doc.items.at(0);
    ASSERT_FALSE(RunVector(test, key).failed);
    const Outcome out = RunVector(test, key, s.spoil);
    EXPECT_TRUE(out.failed);
    if (s.rule)
      EXPECT_NE(out.detail.find(std::string("\"") + s.rule + "\""), std::string::npos)
          << out.detail;
    else
      EXPECT_EQ(out.detail.find("[rule:"), std::string::npos) << out.detail;
  }
  SetMachineAssertHandler(nullptr);
}
} // namespace
