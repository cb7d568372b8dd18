// target_cases.cpp -- the floating-point trap's decoding and handling by table, the exception
// names and the C library's formatting of a table of values, as lines of text.
#include "tests/arcade/target/target_cases.h"

#include <cstdarg>
#include <cstdint>

#include "board/glide/glide_build.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_fptrap.h"
#include "cabinet/libc/cab_libc.h"

namespace
{
// Builds MIPS instruction words and trap frames by hand, passes them to the floating-point trap
// handler, and checks the frame and outcome that come back. Results leave as text through one emit
// pointer, which has to be set before the first line is formatted. Pass/fail cases go through a
// helper that also counts failures. The arithmetic, formatting and gamma tables only print values,
// so a difference there shows up when two runs' output is compared, not in the failure count.
TargetEmit s_emit;
int s_failed;

void Line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed 256-byte buffer and emits without the terminator. The formatter's return
// value may exceed the buffer, so the length is clamped: a result of 300 sends 255 bytes, and the
// cut text loses its newline.
void Line(const char* fmt, ...)
{
  char text[256];
  va_list args;
  va_start(args, fmt);
  const int n = libc::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  s_emit(text, size_t(n < int(sizeof text) ? n : int(sizeof text) - 1));
}

// Prints the case's name whether it passes or not, so a failure changes the line's first word but
// not the number of lines.
void Check(bool ok, const char* what)
{
  Line("%s %s\n", ok ? "ok" : "FAIL", what);
  s_failed += !ok;
}

// Instruction words.
constexpr uint32_t R(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm)
{
  return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
// The offset counts instructions from the delay slot, not bytes from the branch. Going through
// uint16_t keeps a negative offset's low 16 bits, so -4 is encoded as 0xFFFC and cannot spill into
// the register fields.
constexpr uint32_t BEQ(uint32_t rs, uint32_t rt, int16_t off)
{
  return R(0x04, rs, rt, uint16_t(off));
}
constexpr uint32_t BNE(uint32_t rs, uint32_t rt, int16_t off)
{
  return R(0x05, rs, rt, uint16_t(off));
}
// Only bits 2 to 27 of the target fit in the word. The top four come from the address of the delay
// slot, which is why the expected values in BranchCases mix in (pc + 4) & 0xF0000000.
constexpr uint32_t J(uint32_t op, uint32_t target)
{
  return op << 26 | ((target >> 2) & 0x03FFFFFF);
}
constexpr uint32_t JR(uint32_t rs)
{
  return rs << 21 | 0x08;
}
// Unlike jal, which links to register 31, this form names its link register in rd.
constexpr uint32_t JALR(uint32_t rd, uint32_t rs)
{
  return rs << 21 | rd << 11 | 0x09;
}
// A single-precision operation fd = fs op ft (function 0-3, 5 abs).
constexpr uint32_t COP1_S(uint32_t function, uint32_t fd, uint32_t fs, uint32_t ft)
{
  return 0x11u << 26 | 0x10u << 21 | ft << 16 | fs << 11 | fd << 6 | function;
}
// The same in double precision.
constexpr uint32_t COP1_D(uint32_t function, uint32_t fd, uint32_t fs, uint32_t ft)
{
  return COP1_S(function, fd, fs, ft) | 1u << 21;
}

// Raw single-precision bit patterns, because the frame holds register contents rather than floats.
constexpr uint32_t ONE = 0x3F800000, TWO = 0x40000000, NAN_BITS = 0x7FC00000, DENORMAL = 0x00000001,
                   INFINITE = 0x7F800000;
// FCSR with the invalid operation's cause and enable; with underflow's.
constexpr uint32_t FCSR_INVALID = 1u << 16 | 1u << 11;
// Bit 24 is the flush-to-zero mode. It is neither a cause nor an enable, so it has to survive when
// the handler clears the causes.
constexpr uint32_t FCSR_UNDERFLOW = 1u << 13 | 1u << 8 | 1u << 24;

// Code the handler reads: a branch or jump, then the trapping instruction in its slot.
uint32_t s_code[2];

// What one handler call left behind: the frame as modified, the verdict, and the cause index.
struct Trap
{
  CabExceptionFrame frame;
  CabFpOutcome outcome;
  uint32_t index;
};

// Runs the handler on a made-up exception and returns the result by value, so the next call may
// overwrite s_code. With delay_slot set, `first` is the branch and `second` the trapping
// instruction; otherwise `first` itself traps. The register values are fixed for the branch table:
// 8 and 9 are equal, 10 differs, and 11 holds a jump target.
Trap RunTrap(uint32_t first, uint32_t second, bool delay_slot, uint64_t fs, uint64_t ft,
             uint32_t fcsr = FCSR_INVALID)
{
  s_code[0] = first;
  s_code[1] = second;
  Trap t{};
  t.frame.epc = CabAddr(&s_code[0]);
  // Exception code 15 sits in bits 2 to 6. Bit 31 says the trap was in a delay slot, in which case
  // epc holds the branch's address.
  t.frame.cause = (15u << 2) | (delay_slot ? 0x80000000u : 0);
  t.frame.gpr[8] = 5;
  t.frame.gpr[9] = 5;
  t.frame.gpr[10] = 7;
  t.frame.gpr[11] = 0x80123450;
  t.frame.fpr[2] = fs;
  t.frame.fpr[4] = ft;
  t.frame.fpr[6] = 0x12345678; // the destination's old value
  // The FCSR must be loaded before the handler runs, since the handler reads its causes and
  // enables from there.
  CabFcsrSet(fcsr);
  t.outcome = CabFpTrapHandle(&t.frame, t.index);
  return t;
}

// Puts the same trapping add behind each kind of branch and checks where execution would resume.
void BranchCases()
{
  // Registers 6, 2 and 4 match the destination and operands that RunTrap fills in.
  const uint32_t add = COP1_S(0, 6, 2, 4);
  const uint32_t pc = CabAddr(&s_code[0]);
  struct Case
  {
    const char* name;
    uint32_t branch;
    uint32_t resume;
    int link; // the register that gets pc + 8, or -1
  };
  // With pc at 0x80001000, a taken beq of 16 resumes at 0x80001044 (pc + 4 + 64) and a taken bne
  // of -4 at 0x80000FF4. An untaken branch resumes at pc + 8, just past the slot.
  const Case cases[] = {
      {"beq taken", BEQ(8, 9, 16), pc + 4 + 64, -1},
      {"beq not taken", BEQ(8, 10, 16), pc + 8, -1},
      {"bne taken", BNE(8, 10, -4), pc + 4 - 16, -1},
      {"bne not taken", BNE(8, 9, -4), pc + 8, -1},
      {"j", J(0x02, 0x00012340), ((pc + 4) & 0xF0000000) | 0x00012340, -1},
      {"jal", J(0x03, 0x00056780), ((pc + 4) & 0xF0000000) | 0x00056780, 31},
      {"jr", JR(11), 0x80123450, -1},
      {"jalr", JALR(12, 11), 0x80123450, 12},
  };
  for (const Case& c : cases)
  {
    const Trap t = RunTrap(c.branch, add, true, ONE, TWO);
    char what[96];
    libc::snprintf(what, sizeof what, "delay slot of %s resumes at its target", c.name);
    // The zero in register 6 shows the slot's instruction was emulated before the branch was
    // followed. A correct epc alone would not prove that.
    bool ok = t.outcome == CabFpOutcome::Resumed && uint32_t(t.frame.epc) == c.resume &&
              t.frame.fpr[6] == 0;
    if (c.link >= 0)
      ok = ok && uint32_t(t.frame.gpr[c.link]) == pc + 8;
    Check(ok, what);
  }
  // A branch the handler cannot follow leaves the trap unhandled.
  Check(RunTrap(R(0x1F, 0, 0, 0), add, true, ONE, TWO).outcome == CabFpOutcome::Unhandled,
        "delay slot of an unknown instruction is unhandled");
}

// Covers traps outside delay slots: first invalid operations, then underflows, then the reported
// reason and the cleared causes.
void EmulationCases()
{
  struct Case
  {
    const char* name;
    uint32_t word;
    uint32_t fs, ft;
    bool handled;
  };
  // Zero and normal operands yield +0.0, while a NaN, denormal or infinity is refused. The abs row
  // puts a NaN in ft on purpose: abs reads only fs, so the unused operand must not cause a
  // refusal.
  const Case cases[] = {
      {"add of two normals", COP1_S(0, 6, 2, 4), ONE, TWO, true},
      {"sub with a zero", COP1_S(1, 6, 2, 4), 0, TWO, true},
      {"mul of two normals", COP1_S(2, 6, 2, 4), ONE, TWO, true},
      {"div of two normals", COP1_S(3, 6, 2, 4), TWO, ONE, true},
      {"abs of a normal", COP1_S(5, 6, 2, 0), TWO, NAN_BITS, true},
      {"add with a NaN", COP1_S(0, 6, 2, 4), NAN_BITS, ONE, false},
      {"mul with a denormal", COP1_S(2, 6, 2, 4), DENORMAL, ONE, false},
      {"div by infinity", COP1_S(3, 6, 2, 4), ONE, INFINITE, false},
      {"sqrt (function 4)", COP1_S(4, 6, 2, 0), ONE, ONE, false},
  };
  for (const Case& c : cases)
  {
    const Trap t = RunTrap(c.word, 0, false, c.fs, c.ft);
    char what[96];
    libc::snprintf(what, sizeof what, "%s is %s", c.name, c.handled ? "+0.0" : "unhandled");
    // An emulated instruction is stepped over, hence epc + 4. A refused one must leave the
    // destination's old 0x12345678 alone.
    const bool ok =
        c.handled ? t.outcome == CabFpOutcome::Resumed &&
                        uint32_t(t.frame.epc) == CabAddr(&s_code[0]) + 4 && t.frame.fpr[6] == 0
                  : t.outcome == CabFpOutcome::Unhandled && t.frame.fpr[6] == 0x12345678;
    Check(ok, what);
  }
  // A tiny result traps while underflow is enabled, flush or not: it gets the flushed zero,
  // signed as the exact result.
  constexpr uint32_t SMALL = 0x1E3CE508, MIN_NORMAL = 0x00800000; // about 1e-20; 2^-126
  constexpr uint64_t SMALL_D = 0x01A56E1FC2F8F359ull;             // 1e-300
  constexpr uint64_t BIG_D = 0x4202A05F20000000ull;               // 1e10
  // Each handled row has an exact result below the smallest normal number. For example, 1e-20
  // times 1e-20 is 1e-40, under 2^-126 (about 1.2e-38), and neighbours differ by 2^-149. Swapping
  // the operands of the subtraction makes the result negative, so minus zero is expected.
  const struct
  {
    const char* name;
    uint32_t word;
    uint64_t fs, ft;
    bool handled;
    uint64_t result;
  } tiny[] = {
      {"mul.s of two small", COP1_S(2, 6, 2, 4), SMALL, SMALL, true, 0},
      {"mul.s of small and minus small", COP1_S(2, 6, 2, 4), SMALL | 0x80000000u, SMALL, true,
       0x80000000u},
      {"sub.s of neighbours", COP1_S(1, 6, 2, 4), MIN_NORMAL + 1, MIN_NORMAL, true, 0},
      {"sub.s of neighbours reversed", COP1_S(1, 6, 2, 4), MIN_NORMAL, MIN_NORMAL + 1, true,
       0x80000000u},
      {"div.d of small by big", COP1_D(3, 6, 2, 4), SMALL_D, BIG_D, true, 0},
      {"sqrt.s (function 4)", COP1_S(4, 6, 2, 0), SMALL, 0, false, 0x12345678},
  };
  for (const auto& c : tiny)
  {
    const Trap t = RunTrap(c.word, 0, false, c.fs, c.ft, FCSR_UNDERFLOW);
    char what[96];
    libc::snprintf(what, sizeof what, "an underflow of %s is %s", c.name,
                   c.handled ? "flushed" : "unhandled");
    // The mask 0x0003F000 covers the six cause bits, 12 to 17. They must be cleared even when the
    // trap is refused, with enable and flush bits kept.
    Check(t.index == 1 && t.frame.fpr[6] == c.result &&
              (c.handled ? t.outcome == CabFpOutcome::Resumed
                         : t.outcome == CabFpOutcome::Unhandled) &&
              CabFcsrGet() == (FCSR_UNDERFLOW & ~0x0003F000u),
          what);
  }
  const Trap nan = RunTrap(COP1_S(0, 6, 2, 4), 0, false, NAN_BITS, ONE);
  Check(nan.index == 4 && libc::strcmp(CabFpTrapName(nan.index), "FP Invalid operation") == 0,
        "a NaN operand's reason is \"FP Invalid operation\"");
  // On the processor, writing an FCSR that still has a cause and its enable set raises the
  // exception again, so both copies have to be clear.
  Check(CabFcsrGet() == (FCSR_INVALID & ~0x0003F000u) &&
            nan.frame.fcsr == (FCSR_INVALID & ~0x0003F000u),
        "the causes are cleared in the frame and live");
}

void CauseCases()
{
  // Each cause bit with its enable gives its index; unimplemented needs no enable.
  for (uint32_t bit = 0; bit < 5; bit++)
  {
    char what[64];
    libc::snprintf(what, sizeof what, "cause bit %u gives index %u", bit, bit);
    Check(CabFpCauseIndex((1u << (12 + bit)) | (1u << (7 + bit))) == bit, what);
  }
  Check(CabFpCauseIndex(1u << 17) == 5, "unimplemented gives index 5");
  Check(CabFpCauseIndex(1u << 14) == 6, "a cause without its enable gives 6");
  // Invalid (bit 16) and inexact (bit 12) are both raised and enabled; index 4 is expected, not 0.
  Check(CabFpCauseIndex((1u << 16 | 1u << 11) | (1u << 12 | 1u << 7)) == 4,
        "the highest cause wins");
  Check(libc::strcmp(CabExcName(20), "Undefined exception") == 0,
        "Cause 20 names \"Undefined exception\"");
  Check(libc::strcmp(CabExcName(15), "Floating point exception") == 0,
        "Cause 15 names \"Floating point exception\"");
  // The patterns sit on the class boundaries: 0x807FFFFF is the largest denormal and 0x00800000
  // the smallest normal, while 0xFF800001 is one past minus infinity. Most carry the sign bit,
  // which must not affect the class.
  Check(CabFpClassify(0x80000000) == CAB_FP_ZERO && CabFpClassify(0x807FFFFF) == CAB_FP_DENORMAL &&
            CabFpClassify(0xFF800000) == CAB_FP_INFINITE &&
            CabFpClassify(0xFF800001) == CAB_FP_NAN && CabFpClassify(0x00800000) == CAB_FP_NORMAL,
        "operand classes from raw bits");
}

// 64-bit division and the conversions to and from double: the board's own helpers against
// the host's instructions.
void ArithmeticCases()
{
  // Values opaque to the compiler, so that each division is a call on the board.
  static volatile uint64_t values[] = {0,
                                       1,
                                       7,
                                       0xFFFFFFFFull,
                                       0x100000000ull,
                                       0x123456789ABCDEFull,
                                       0x7FFFFFFFFFFFFFFFull,
                                       0x8000000000000000ull,
                                       0xFFFFFFFFFFFFFFFFull};
  for (const uint64_t a : values)
    for (const uint64_t b : values)
      if (b != 0)
        Line("%llx / %llx = %llx rem %llx\n", (unsigned long long)a, (unsigned long long)b,
             (unsigned long long)(a / b), (unsigned long long)(a % b));
  // The values straddle 2^32, and 1.8e19 fits only an unsigned 64-bit integer. The last literal is
  // 2^53 + 1, which a double cannot hold exactly.
  static volatile double doubles[] = {0.0,    1.5,  4294967295.5,      4294967296.0,
                                      1.8e19, -3.0, 9007199254740993.0};
  // Converting a negative double to an unsigned type is undefined in C++, so -3.0 is replaced by
  // 0.
  for (const double d : doubles)
    Line("%.1f -> %llu\n", d, (unsigned long long)uint64_t(d < 0 ? 0 : d));
  // Seventeen significant digits distinguish any two doubles, so a difference in the last bit
  // shows in the text.
  for (const uint64_t a : values)
    Line("%llx -> %.17g\n", (unsigned long long)a, double(a));
  // The signed forms: each sign of dividend and divisor (INT64_MIN / -1 overflows in C).
  for (const uint64_t ua : values)
    for (const uint64_t ub : values)
    {
      const int64_t a = int64_t(ua), b = int64_t(ub);
      if (b != 0 && !(a == INT64_MIN && b == -1))
        Line("%lld / %lld = %lld rem %lld\n", (long long)a, (long long)b, (long long)(a / b),
             (long long)(a % b));
    }
  // Conversion truncates toward zero, so -1.5 becomes -1. The 9.2e18 values stay just inside the
  // signed 64-bit range.
  static volatile double signed_doubles[] = {-0.5,    -1.5,   -4294967296.5,
                                             -9.2e18, 9.2e18, -9007199254740993.0};
  for (const double d : signed_doubles)
    Line("%.1f -> %lld\n", d, (long long)int64_t(d));
  for (const uint64_t a : values)
    Line("%lld -> %.17g\n", (long long)int64_t(a), double(int64_t(a)));
}

// The C library's formatting of a table of values: the two builds must agree byte for byte.
void FormatCases()
{
  const double doubles[] = {0.0,  -0.0,  1.0,      0.5,   2.5,      1e-7,    123456.789,
                            1e21, 1e300, -3.14159, 0.125, 9.999999, 1.0 / 3, 2.0 / 3};
  for (const double d : doubles)
    Line("%f|%.3f|%e|%.2E|%g|%G|%10.4f|%-12.6g|\n", d, d, d, d, d, d, d, d);
  const long long ints[] = {0,
                            1,
                            -1,
                            42,
                            -42,
                            2147483647LL,
                            -2147483648LL,
                            4294967296LL,
                            9223372036854775807LL,
                            -1234567890123LL};
  for (const long long v : ints)
    Line("%lld|%llu|%llx|%llX|%llo|%+lld|%020lld|% lld|\n", v, (unsigned long long)v,
         (unsigned long long)v, (unsigned long long)v, (unsigned long long)v, v, v, v);
  const unsigned words[] = {0, 7, 0xDEADBEEF, 0x80000000u, 0xFFFFFFFFu};
  // The width-5 columns take only the low 16 and low 8 bits, and %c maps the word to a letter: 7
  // gives 'H'.
  for (const unsigned w : words)
    Line("%u|%d|%08X|%#x|%#o|%5u|%-5u|%c|\n", w, int(w), w, w, w, w & 0xFFFF, w & 0xFF,
         char('A' + w % 26));
  Line("%s|%10s|%-10s|%.3s|%%|\n", "text", "right", "left", "truncated");
}

// The gamma table's outputs as the graphics library computes them with each build's power
// function: the board's image must load the tables the host's board does.
void GammaCases()
{
  const double gammas[] = {1.0, 1.19, 1.4, 2.2};
  for (const double g : gammas)
  {
    // Room for 33 entries of a space and up to three digits, plus the terminator.
    char text[33 * 4 + 1];
    int n = 0;
    for (uint32_t i = 0; i < 33; i++)
    {
      // Samples every eighth level; the last, 32 * 8 = 256, is clamped to 255 so that the table
      // ends at full scale.
      const double in = (i * 8 < 255 ? i * 8 : 255) / 255.0;
      n += libc::snprintf(text + n, sizeof text - size_t(n), " %ld",
                          GlideRound(255 * GlidePow(in, 1 / g)));
    }
    Line("gamma %.2f:%s\n", g, text);
  }
}
} // namespace

// The order of the calls is the order of the output, so both builds have to share it. The count is
// reset here, which lets a second call start afresh.
int RunTargetCases(TargetEmit emit)
{
  s_emit = emit;
  s_failed = 0;
  BranchCases();
  EmulationCases();
  CauseCases();
  ArithmeticCases();
  FormatCases();
  GammaCases();
  Line("%d failed\n", s_failed);
  return s_failed;
}
