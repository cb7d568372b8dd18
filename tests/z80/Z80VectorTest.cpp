// Runs the Z80 per-instruction state vectors through the interpreter, with the reviewed table
// of the places where the interpreter deliberately differs from the chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/z80/JsonReader.h"
#include "voruzid/Scorvale_Unit/include/MachineAssert.h"
#include "voruzid/Z80/include/Z80Processor.h"

namespace
{
const char* const kVectorDir = "../shared/testdata/z80";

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
  kRam,    // any byte of the listed memory
  kStackF, // the byte at the final SP (where PUSH AF puts F)
  kPorts,  // the sequence of port writes
  kFieldCount
};
const char* const kFieldNames[kFieldCount] = {
    "a",  "f",   "b",   "c",   "d",   "e",  "h",    "l",    "i",   "pc",      "sp",   "ix",
    "iy", "af_", "bc_", "de_", "hl_", "im", "iff1", "iff2", "ram", "ram[sp]", "ports"};

// The instruction a vector file exercises: its prefix bytes and final opcode byte.
struct OpKey
{
  std::string prefix; // "", "cb", "ed", "dd", "fd", "dd cb", "fd cb"
  int op = 0;
};

// Main-group opcodes also run behind an index prefix that does not apply to them.
bool MainOrDropped(const OpKey& k, std::initializer_list<int> ops)
{
  return (k.prefix.empty() || k.prefix == "dd" || k.prefix == "fd") &&
         std::find(ops.begin(), ops.end(), k.op) != ops.end();
}
bool Index(const OpKey& k, std::initializer_list<int> ops)
{
  return (k.prefix == "dd" || k.prefix == "fd") &&
         std::find(ops.begin(), ops.end(), k.op) != ops.end();
}
bool Ed(const OpKey& k, std::initializer_list<int> ops)
{
  return k.prefix == "ed" && std::find(ops.begin(), ops.end(), k.op) != ops.end();
}
bool IndexCb(const OpKey& k)
{
  return k.prefix == "dd cb" || k.prefix == "fd cb";
}

template <int Column> bool IndexCbColumn(const OpKey& k)
{
  return IndexCb(k) && (k.op & 7) == Column;
}

const char* const kIndexCbRule =
    "index CB forms act on the index halves in the H and L columns and on the plain register "
    "in the others; the chip's copies of an (index+d) result are not produced";

struct FieldMask
{
  Field field;
  uint32_t bits; // bits of the field that the rule makes differ from the chip
};

struct MaskRow
{
  const char* scope;
  bool (*applies)(const OpKey&);
  std::vector<FieldMask> fields;
  const char* rule;
  bool modelOnly; // state the interpreter does not keep at all: ignored without counting
};

constexpr uint32_t kAll = 0xFFFFFFFF;

// Reviewed table of deliberate differences. Every row names the rule of this interpreter that
// makes the chip's result differ; all other fields must match exactly.
const std::vector<MaskRow>& MaskTable()
{
  static const std::vector<MaskRow> table = {
      {"all",
       [](const OpKey&) { return true; },
       {{kF, 0x28}, {kAF2, 0x28}},
       "flag bits 3 and 5 (copies of result bits) are never produced; F and F' keep them 0",
       true},
      {"all",
       [](const OpKey&) { return true; },
       {},
       "R is not counted, and the internal latches WZ, P, Q and the EI delay are not kept "
       "(the vectors' r, wz, p, q and ei are not compared)",
       true},
      {"push af",
       [](const OpKey& k) { return MainOrDropped(k, {0xF5}); },
       {{kStackF, 0x28}},
       "PUSH AF stores F as rebuilt from its flag sources, with bits 3 and 5 clear",
       true},
      {"and r / and n / and index",
       [](const OpKey& k) {
         return MainOrDropped(k, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xE6});
       },
       {{kF, 0x10}},
       "AND clears H, as OR and XOR do (the chip sets it)",
       false},
      {"cb 40-7f, dd/fd cb d 40-7f",
       [](const OpKey& k)
       { return (k.prefix == "cb" || IndexCb(k)) && k.op >= 0x40 && k.op <= 0x7F; },
       {{kF, 0x84}},
       "BIT changes only Z, H and N; S and P/V keep their values",
       false},
      {"halt",
       [](const OpKey& k) { return MainOrDropped(k, {0x76}); },
       {{kPC, kAll}},
       "HALT leaves PC on its own opcode, so a halted processor re-executes it",
       false},
      {"ed 57, ed 5f",
       [](const OpKey& k) {
         return Ed(k, {0x57, 0x5F});
       },
       {{kF, 0x04}},
       "LD A,I and LD A,R set P/V from the one interrupt-enable bit that is kept (IFF1)",
       false},
      {"ed 5f",
       [](const OpKey& k) { return Ed(k, {0x5F}); },
       {{kA, 0x7F}, {kF, 0xC0}},
       "LD A,R returns the R bit 7 last loaded with the low 7 bits of the cycle counter",
       false},
      {"ed 45, ed 4d",
       [](const OpKey& k) {
         return Ed(k, {0x45, 0x4D});
       },
       {{kIFF1, kAll}},
       "RETN and RETI only pop PC; the interrupt-enable bit is left as it was",
       false},
      {"di",
       [](const OpKey& k) { return MainOrDropped(k, {0xF3}); },
       {{kIFF2, kAll}},
       "DI clears bit 0 of the interrupt-enable byte only; bit 1 is never tested",
       false},
      {"ed 4c 54 5c 64 6c 74 7c",
       [](const OpKey& k) {
         return Ed(k, {0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C});
       },
       {{kA, kAll}, {kF, kAll}},
       "undefined ED opcodes (here the chip's copies of NEG) are two-byte operations without "
       "effect",
       false},
      {"ed 55 5d 65 6d 75 7d",
       [](const OpKey& k) {
         return Ed(k, {0x55, 0x5D, 0x65, 0x6D, 0x75, 0x7D});
       },
       {{kPC, kAll}, {kSP, kAll}, {kIFF1, kAll}},
       "undefined ED opcodes (here the chip's copies of RETN) are two-byte operations without "
       "effect",
       false},
      {"ed 4e 66 6e 76 7e",
       [](const OpKey& k) {
         return Ed(k, {0x4E, 0x66, 0x6E, 0x76, 0x7E});
       },
       {{kIM, kAll}},
       "undefined ED opcodes (here the chip's copies of IM) are two-byte operations without "
       "effect",
       false},
      {"ed 70",
       [](const OpKey& k) { return Ed(k, {0x70}); },
       {{kF, kAll}},
       "IN F,(C) is undefined here: two bytes without effect (the port is not read)",
       false},
      {"ed 71",
       [](const OpKey& k) { return Ed(k, {0x71}); },
       {{kPorts, kAll}},
       "OUT (C),0 is undefined here: two bytes without effect (nothing is written)",
       false},
      {"dd eb, fd eb",
       [](const OpKey& k) { return Index(k, {0xEB}); },
       {{kD, kAll}, {kE, kAll}, {kH, kAll}, {kL, kAll}, {kIX, kAll}, {kIY, kAll}},
       "EX DE,HL under an index prefix exchanges DE with the index register",
       false},
      // The index CB forms outside the (index+d) column: the chip operates on (index+d) and
      // copies the result to the register; here the operation is on the register itself (the
      // index half in the H and L columns) and memory is left alone.
      {"dd/fd cb d, column B",
       &IndexCbColumn<0>,
       {{kB, kAll}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"dd/fd cb d, column C",
       &IndexCbColumn<1>,
       {{kC, kAll}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"dd/fd cb d, column D",
       &IndexCbColumn<2>,
       {{kD, kAll}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"dd/fd cb d, column E",
       &IndexCbColumn<3>,
       {{kE, kAll}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"dd/fd cb d, column H",
       &IndexCbColumn<4>,
       {{kH, kAll}, {kIX, 0xFF00}, {kIY, 0xFF00}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"dd/fd cb d, column L",
       &IndexCbColumn<5>,
       {{kL, kAll}, {kIX, 0x00FF}, {kIY, 0x00FF}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"dd/fd cb d, column A",
       &IndexCbColumn<7>,
       {{kA, kAll}, {kF, kAll}, {kRam, kAll}},
       kIndexCbRule,
       false},
      {"ed b8",
       [](const OpKey& k) { return Ed(k, {0xB8}); },
       {{kB, kAll},
        {kC, kAll},
        {kD, kAll},
        {kE, kAll},
        {kH, kAll},
        {kL, kAll},
        {kPC, kAll},
        {kF, kAll},
        {kRam, kAll}},
       "LDDR performs all its steps within one instruction for a fixed cost",
       false},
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

// Port traffic of the running vector.
struct PortLog
{
  std::vector<std::pair<int, int>> reads; // expected reads: (port low byte, value)
  size_t nextRead = 0;
  std::vector<std::pair<int, int>> writes;
};
PortLog g_ports;

int VectorPortRead(uint8_t, uint16_t)
{
  if (g_ports.nextRead < g_ports.reads.size())
    return g_ports.reads[g_ports.nextRead++].second;
  return 0xFF;
}

int VectorPortWrite(uint8_t port, uint8_t value, uint16_t)
{
  g_ports.writes.emplace_back(port, value);
  return 0;
}

int Get(const JsonValue& state, const char* name)
{
  const JsonValue* v = state.Find(name);
  return v ? static_cast<int>(v->Int()) : 0;
}

void LoadState(Z80Processor& cpu, const JsonValue& s)
{
  cpu.m_A = static_cast<uint8_t>(Get(s, "a"));
  cpu.m_F = static_cast<uint8_t>(Get(s, "f"));
  cpu.m_B = static_cast<uint8_t>(Get(s, "b"));
  cpu.m_C = static_cast<uint8_t>(Get(s, "c"));
  cpu.m_D = static_cast<uint8_t>(Get(s, "d"));
  cpu.m_E = static_cast<uint8_t>(Get(s, "e"));
  cpu.m_HL = static_cast<uint16_t>((Get(s, "h") << 8) | Get(s, "l"));
  cpu.m_I = static_cast<uint8_t>(Get(s, "i"));
  cpu.m_R7 = static_cast<uint8_t>(Get(s, "r") & 0x80);
  cpu.m_PC = static_cast<uint16_t>(Get(s, "pc"));
  cpu.m_SP = static_cast<uint16_t>(Get(s, "sp"));
  cpu.m_IX = static_cast<uint16_t>(Get(s, "ix"));
  cpu.m_IY = static_cast<uint16_t>(Get(s, "iy"));
  const int af2 = Get(s, "af_");
  cpu.m_AltA = static_cast<uint8_t>(af2 >> 8);
  cpu.SetAlternateF(static_cast<uint8_t>(af2));
  const int bc2 = Get(s, "bc_"), de2 = Get(s, "de_");
  cpu.m_AltB = static_cast<uint8_t>(bc2 >> 8);
  cpu.m_AltC = static_cast<uint8_t>(bc2);
  cpu.m_AltD = static_cast<uint8_t>(de2 >> 8);
  cpu.m_AltE = static_cast<uint8_t>(de2);
  cpu.m_AltHL = static_cast<uint16_t>(Get(s, "hl_"));
  cpu.m_nInterruptMode = Get(s, "im");
  cpu.m_nInterruptEnable = static_cast<uint8_t>((Get(s, "iff1") & 1) | ((Get(s, "iff2") & 1) << 1));
  cpu.m_nCycles = 0;
  cpu.m_bHalted = 0;
}

uint32_t Actual(const Z80Processor& cpu, Field f)
{
  switch (f)
  {
  case kA:
    return cpu.m_A;
  case kF:
    return cpu.m_F;
  case kB:
    return cpu.m_B;
  case kC:
    return cpu.m_C;
  case kD:
    return cpu.m_D;
  case kE:
    return cpu.m_E;
  case kH:
    return cpu.m_HL >> 8;
  case kL:
    return cpu.m_HL & 0xFF;
  case kI:
    return cpu.m_I;
  case kPC:
    return cpu.m_PC;
  case kSP:
    return cpu.m_SP;
  case kIX:
    return cpu.m_IX;
  case kIY:
    return cpu.m_IY;
  case kAF2:
    return static_cast<uint32_t>((cpu.m_AltA << 8) | cpu.GetAlternateF());
  case kBC2:
    return static_cast<uint32_t>((cpu.m_AltB << 8) | cpu.m_AltC);
  case kDE2:
    return static_cast<uint32_t>((cpu.m_AltD << 8) | cpu.m_AltE);
  case kHL2:
    return cpu.m_AltHL;
  case kIM:
    return static_cast<uint32_t>(cpu.m_nInterruptMode);
  case kIFF1:
    return cpu.m_nInterruptEnable & 1;
  case kIFF2:
    return (cpu.m_nInterruptEnable >> 1) & 1;
  default:
    return 0;
  }
}

struct Outcome
{
  bool failed = false;
  bool masked = false;
  std::string detail;
  std::set<size_t> rows; // mask rows that accounted for a difference
};

// Removes from diff the bits that applicable rows account for; notes which rows did so.
uint32_t Absorb(const std::vector<const MaskRow*>& rows, Field f, uint32_t diff, Outcome& out)
{
  for (const MaskRow* row : rows)
    for (const FieldMask& m : row->fields)
      if (m.field == f && (diff & m.bits))
      {
        diff &= ~m.bits;
        if (!row->modelOnly)
          out.masked = true;
        out.rows.insert(static_cast<size_t>(row - MaskTable().data()));
      }
  return diff;
}

// Stores like the stock RAM handler, but is not it, so the interpreter takes its paged path.
int StoringHandler(uint32_t, uint32_t)
{
  return 1;
}

Outcome RunVectorOn(Z80Processor& cpu, const JsonValue& test, const OpKey& key);

// Runs a vector on plain RAM (the interpreter's flat path) and on RAM with one page behind a
// handler (its paged path); both must give the same answer.
Outcome RunVector(const JsonValue& test, const OpKey& key, std::vector<int>& rowHits)
{
  static Z80Processor flatCpu, pagedCpu;
  static bool mapped = false;
  if (!mapped)
  {
    flatCpu.m_AddressSpace.Create(0x10000, 0x400);
    flatCpu.m_AddressSpace.MapMemory(0x0000, 0xFFFF, 0);
    pagedCpu.m_AddressSpace.Create(0x10000, 0x400);
    pagedCpu.m_AddressSpace.MapMemory(0x0000, 0xFFFF, 0);
    pagedCpu.m_AddressSpace.SetPageWriteHandler(0xFC00, 0xFFFF, &StoringHandler);
    mapped = true;
  }
  Outcome out = RunVectorOn(flatCpu, test, key);
  const Outcome paged = RunVectorOn(pagedCpu, test, key);
  if (paged.failed)
  {
    out.failed = true;
    out.detail += " (paged path)" + paged.detail;
  }
  out.masked = out.masked || paged.masked;
  out.rows.insert(paged.rows.begin(), paged.rows.end());
  for (size_t row : out.rows)
    ++rowHits[row];
  return out;
}

Outcome RunVectorOn(Z80Processor& cpu, const JsonValue& test, const OpKey& key)
{
  const JsonValue& init = *test.Find("initial");
  const JsonValue& fin = *test.Find("final");
  cpu.m_pfnPortRead = &VectorPortRead;
  cpu.m_pfnPortWrite = &VectorPortWrite;
  // Every byte the vector does not list holds HALT, which ends the call after one instruction
  // even when the instruction itself costs nothing.
  for (uint32_t addr = 0; addr < 0x10000; addr += 0x400)
    std::fill_n(cpu.m_AddressSpace.GetPointer(addr), 0x400, uint8_t{0x76});
  for (const JsonValue& entry : init.Find("ram")->items)
    *cpu.m_AddressSpace.GetPointer(static_cast<uint32_t>(entry.items[0].Int())) =
        static_cast<uint8_t>(entry.items[1].Int());

  g_ports = PortLog();
  std::vector<std::pair<int, int>> expectedWrites;
  if (const JsonValue* ports = test.Find("ports"))
    for (const JsonValue& p : ports->items)
    {
      const std::pair<int, int> io(static_cast<int>(p.items[0].Int() & 0xFF),
                                   static_cast<int>(p.items[1].Int()));
      if (p.items[2].text == "r")
        g_ports.reads.push_back(io);
      else
        expectedWrites.push_back(io);
    }

  LoadState(cpu, init);
  cpu.Execute(0, false, 0, 0, false);

  std::vector<const MaskRow*> rows;
  for (const MaskRow& row : MaskTable())
    if (row.applies(key))
      rows.push_back(&row);

  Outcome out;
  auto check = [&](Field f, uint32_t expected, uint32_t actual, const std::string& where)
  {
    const uint32_t diff = Absorb(rows, f, expected ^ actual, out);
    if (diff != 0)
    {
      out.failed = true;
      char line[160];
      std::snprintf(line, sizeof line, " %s: expected %04X got %04X;", where.c_str(), expected,
                    actual);
      out.detail += line;
    }
  };
  const Field regs[] = {kA,  kF,  kB,  kC,   kD,   kE,   kH,   kL,  kI,    kPC,
                        kSP, kIX, kIY, kAF2, kBC2, kDE2, kHL2, kIM, kIFF1, kIFF2};
  for (Field f : regs)
    check(f, static_cast<uint32_t>(Get(fin, kFieldNames[f])), Actual(cpu, f), kFieldNames[f]);
  const uint32_t finalSp = static_cast<uint32_t>(Get(fin, "sp"));
  for (const JsonValue& entry : fin.Find("ram")->items)
  {
    const uint32_t addr = static_cast<uint32_t>(entry.items[0].Int());
    const Field f = addr == finalSp ? kStackF : kRam;
    char where[32];
    std::snprintf(where, sizeof where, "ram[%04X]", addr);
    check(f, static_cast<uint32_t>(entry.items[1].Int()), cpu.m_AddressSpace.ReadByte(addr), where);
  }
  if (g_ports.writes != expectedWrites)
    check(kPorts, 1, 0, "port writes");
  return out;
}

std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

TEST(Z80Vectors, AllFilesMatchOutsideTheMaskTable)
{
  if (!std::filesystem::is_directory(kVectorDir))
    GTEST_SKIP() << "Z80 test vectors not found at " << kVectorDir;
  SetMachineAssertHandler(&IgnoreReport);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kVectorDir))
    if (entry.path().extension() == ".json")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  std::vector<int> rowHits(MaskTable().size(), 0);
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
      const Outcome out = RunVector(test, key, rowHits);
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
  std::printf("\nMask table (tests whose differences each rule accounts for):\n");
  for (size_t i = 0; i < MaskTable().size(); ++i)
  {
    const MaskRow& row = MaskTable()[i];
    if (row.fields.empty())
      std::printf("     n/a  %-40s %s\n", row.scope, row.rule);
    else
      std::printf("  %6d  %-40s %s\n", rowHits[i], row.scope, row.rule);
  }
  std::printf("\n%d exact, %d masked by a rule of the table\n", totalPassed, totalMasked);
  std::printf("%d passed, %d failed\n", totalPassed + totalMasked, totalFailed);
  SetMachineAssertHandler(nullptr);
  EXPECT_EQ(totalFailed, 0);
}
} // namespace
