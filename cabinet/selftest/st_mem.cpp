// st_mem.cpp -- the memory tests (working RAM, battery RAM, the operator's own), the memory
// dump, the scope loops and the ROM test.
#include "cabinet/selftest/st_mem.h"

#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

// Writes patterns to memory and reads them back, shows memory as hexadecimal, and repeats single
// bus accesses for a scope. Menu rows carry a range, an ignore mask and flags; mem_test and
// CustomTest turn these into a call of RunTest, which runs the passes through Read32 and Write32
// and counts failures. Writes to working RAM are kept to the region between mem_region_base and
// mem_region_end, outside the program itself. The dump's settings are shared through s_dump, which
// DumpScreen must put in order before mem_dump and DumpPage use them.
extern "C" const char _end[];

namespace
{
constexpr uint32_t HELP = TXT_CYAN, GOOD = 0x800, BAD = 0x1000, NOTE = 0x1C00;
constexpr uint32_t RAM = 0x80000000, RAM_BYTES = 0x800000, UNCACHED = 0xA0000000;
// The host build keeps nothing of its own in board RAM past the crash record.
constexpr uint32_t HOST_RECORDS_END = 0x80000800;
constexpr uint32_t WATCHDOG_WORDS = 1023;
constexpr uint32_t DEVICES = 0xB0000000;
constexpr int BRAM_SECONDS = 5;
constexpr uint32_t SCOPE_BATCH = 1024;
// ABORT still held this long after choosing a test makes it loop.
constexpr int LOOP_ASK_FRAMES = 29;

// Accepts the same 8 MB through either address window. Comparing offsets from the window's start
// keeps the test free of overflow.
bool InRam(uint32_t a)
{
  return (a >= RAM && a - RAM < RAM_BYTES) || (a >= UNCACHED && a - UNCACHED < RAM_BYTES);
}

bool InBram(uint32_t a)
{
  return a >= MEM_BRAM_BASE && a < MEM_BRAM_END;
}

uint32_t Read32(uint32_t a)
{
  return InBram(a) ? cab_io_r32(a) : *CabAt<volatile uint32_t>(a);
}

void Write32(uint32_t a, uint32_t v)
{
  if (InBram(a))
  {
    // Each battery RAM store gets its own unlock write just before it; ScopeWrite keeps the same
    // order.
    cab_io_w32(CAB_BRAM_UNLOCK, 0);
    cab_io_w32(a, v);
  }
  else
    *CabAt<volatile uint32_t>(a) = v;
}

// A pass runs through its whole range without waiting for a frame, so it must feed the watchdog
// itself. The count starts at 0 in each sweep, which feeds on the first word and then once every
// 1023 words.
void Feed(uint32_t i)
{
  if (i % WATCHDOG_WORDS == 0)
    cab_io_w32(CAB_WATCHDOG, 0);
}

void WaitReverse()
{
  while (!sw_read(SW_REVERSE))
    CabFrameWait(0);
}

void Hex(int column, int row, const char* label, uint32_t value, uint32_t colour)
{
  const int at = txt_print(column, row, label, TXT_LIGHT);
  txt_hex(column + at, row, value, 8, 0, colour);
}

// ---- the passes ----

bool Fail(MemFailure* f, uint32_t test, uint32_t addr, uint32_t expected, uint32_t got)
{
  *f = {test, addr, expected, got};
  // Returning false lets a pass record its failure and leave in one statement.
  return false;
}

// Clears the range, then walks the words one at a time, stopping at the first failure. The end is
// exclusive, as in the other passes.
bool Walk(uint32_t base, uint32_t end, uint32_t mask, MemFailure* f)
{
  uint32_t i = 0;
  for (uint32_t a = base; a < end; a += 4)
  {
    Feed(i++);
    Write32(a, 0);
  }
  i = 0;
  for (uint32_t a = base; a < end; a += 4)
  {
    Feed(i++);
    if (!mem_walk_word(a, mask, f))
      return false;
  }
  return true;
}

// Each word holds its address (test 2), or its complement (test 3).
bool Addresses(uint32_t base, uint32_t end, uint32_t mask, uint32_t invert, uint32_t test,
               MemFailure* f)
{
  uint32_t i = 0;
  for (uint32_t a = base; a < end; a += 4)
  {
    Feed(i++);
    Write32(a, a ^ invert);
  }
  // Checking starts only once the whole range is filled. If two addresses reached the same cell,
  // the later write would have replaced the earlier word, and the first address would read back
  // the second one's value.
  i = 0;
  for (uint32_t a = base; a < end; a += 4)
  {
    Feed(i++);
    // Set bits of the mask are ignored on both sides: with 0xFFFFFF00 only the low byte is
    // compared.
    const uint32_t got = Read32(a) & ~mask, want = (a ^ invert) & ~mask;
    if (got != want)
      return Fail(f, test, a, want, got);
  }
  return true;
}

// The quick test is the bit walk; the longer one adds the address and complement passes.
int Passes(bool quick)
{
  // These counts must match the cases in Pass: index 0 is the walk, 1 the addresses, 2 the
  // complements. Failures report them as tests 1, 2 and 3.
  return quick ? 1 : 3;
}

bool Pass(int p, uint32_t base, uint32_t end, uint32_t mask, MemFailure* f)
{
  switch (p)
  {
  case 0:
    return Walk(base, end, mask, f);
  case 1:
    return Addresses(base, end, mask, 0, 2, f);
  default:
    return Addresses(base, end, mask, 0xFFFFFFFF, 3, f);
  }
}

void ShowCounts(uint32_t tests, uint32_t errors)
{
  txt_dec(txt_print(20, 16, " TEST COUNT:", TXT_LIGHT) + 21, 16, int32_t(tests), 6, 3, NOTE);
  txt_dec(txt_print(20, 17, "ERROR COUNT:", TXT_LIGHT) + 21, 17, int32_t(errors), 6, 3,
          errors ? BAD : GOOD);
}

void ShowFailure(const MemFailure& f, uint32_t tests, uint32_t errors)
{
  ShowCounts(tests, errors);
  // The error count is a running total, so the last failure stays on the screen through later
  // rounds that pass.
  if (!errors)
    return;
  txt_print(-1, 14, " ERRORS", BAD);
  txt_print(20, 19, "TEST #  : ", TXT_LIGHT);
  txt_dec_here(int32_t(f.test), 1, 3, BAD);
  Hex(20, 20, "ADDRESS : ", f.address, BAD);
  Hex(20, 21, "EXPECTED: ", f.expected, BAD);
  Hex(20, 22, "GOT     : ", f.got, BAD);
}

// Runs the passes over [base, end) once, or until REVERSE when looping.
void RunTest(uint32_t base, uint32_t end, uint32_t mask, bool quick, bool loop)
{
  for (int row = 8; row < TXT_ROWS - 1; row++)
    txt_erase(0, row, TXT_COLUMNS);
  char text[48];
  // The end is shown inclusive: a range ending before 0x80400000 reads 803FFFFF.
  libc::snprintf(text, sizeof text, "Testing %08lX-%08lX", (unsigned long)base,
                 (unsigned long)(end - 1));
  txt_print(-1, 10, text, TXT_LIGHT);
  if (loop)
  {
    txt_print(-1, 12, "(LOOPING)", NOTE);
    st_help(TXT_ROWS - 2, "To STOP test LOOP,", "Press REVERSE", HELP);
  }
  MemFailure last{};
  uint32_t tests = 0, errors = 0;
  for (;;)
  {
    // A failed pass does not stop the round. One round of the long test adds 1 to the test count
    // but can add up to 3 to the errors, and only the newest failure is kept for display.
    for (int p = 0; p < Passes(quick); p++)
    {
      CabFrameWait(0);
      MemFailure f{};
      if (!Pass(p, base, end, mask, &f))
      {
        errors++;
        last = f;
      }
    }
    ShowFailure(last, ++tests, errors);
    // REVERSE is read only between rounds, so a loop ends after its current round is complete.
    if (!loop || sw_read(SW_REVERSE))
      break;
  }
  if (!errors)
    txt_print(-1, 14, "NO ERRORS", GOOD);
  txt_erase(0, TXT_ROWS - 2, TXT_COLUMNS);
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  WaitReverse();
}

// ---- operator-defined tests ----

// Keeps the operator's fields where the test may write.
void Clamp(StField* fields, bool bram)
{
  uint32_t& base = fields[0].value;
  uint32_t& length = fields[1].value;
  if (bram)
  {
    base = mem_bram_clamp(base);
    length = mem_bram_length(base, length);
    return;
  }
  // The base is settled before the length, whose limit depends on it. With the base below the
  // region's end, the subtraction cannot wrap.
  base &= ~3u;
  if (base < mem_region_base() || base >= mem_region_end())
    base = mem_region_base();
  if (length > mem_region_end() - base)
    length = mem_region_end() - base;
}

// Shows the clamped value as soon as a field changes.
void CustomChange(StField* field, int index, void* arg)
{
  // Stepping back by the index recovers the start of the list, since Clamp needs base and length
  // together.
  Clamp(field - index, *static_cast<bool*>(arg));
}

int CustomTest(bool bram)
{
  static uint32_t s_saved[2][3] = {
      {0, 0, 0},
      {MEM_BRAM_BASE, MEM_BRAM_BYTES, 0xFFFFFF00},
  };
  uint32_t* saved = s_saved[bram];
  // The working RAM row is filled on first use because its start depends on where the program
  // ends. A base of 0 marks it unset, and clamped values are not 0.
  if (!bram && !saved[0])
  {
    saved[0] = mem_region_base();
    saved[1] = mem_region_end() - mem_region_base();
  }
  for (;;)
  {
    for (int row = 8; row < TXT_ROWS - 1; row++)
      txt_erase(0, row, TXT_COLUMNS);
    StField fields[4] = {
        {"Base Address: ", saved[0], 16, 10, ST_FIELD_HEX | 8, 0},
        {"Length (Bytes)", saved[1], 16, 12, ST_FIELD_HEX | 8, 0},
        {"IGNORE (MASK) ", saved[2], 16, 14, ST_FIELD_HEX | 8, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    Clamp(fields, bram);
    const int row = st_help(TXT_ROWS - 2, "To run test,", "Press ABORT", HELP);
    st_help(row, "To return to menu,", "Press REVERSE", HELP);
    const uint32_t end = st_fields(fields, CustomChange, &bram);
    Clamp(fields, bram);
    for (int i = 0; i < 3; i++)
      saved[i] = fields[i].value;
    if (end == SW_REVERSE)
      return 0;
    // A zero length has nothing to test, so the fields come back.
    if (!fields[1].value)
      continue;
    // The record writer is finished before its battery RAM is overwritten, as in bram_test.
    if (bram)
      ee_finish();
    RunTest(fields[0].value, fields[0].value + (fields[1].value & ~3u), fields[2].value, false,
            true);
  }
}

int CustomBram(const StMenu*)
{
  return CustomTest(true);
}

int CustomRam(const StMenu*)
{
  return CustomTest(false);
}

// ---- the dump ----

struct DumpSettings
{
  uint32_t base, increment, stride, size;
};
// The stride must not be 0 and the size must be 1, 2 or 4: DumpPage divides by the size, and
// DumpScreen masks with size - 1.
DumpSettings s_dump = {RAM, 0, 1, 4};

constexpr int DUMP_ROWS = 32, DUMP_FIRST_ROW = 9;

// An item read where reading is harmless: RAM, and the battery RAM's lanes.
bool ReadItem(uint32_t a, uint32_t size, uint32_t* value)
{
  // Both the first and the last byte must be in RAM, so an item cannot run past its end.
  if (InRam(a) && InRam(a + size - 1))
  {
    *value = size == 1   ? *CabAt<volatile uint8_t>(a)
             : size == 2 ? *CabAt<volatile uint16_t>(a)
                         : *CabAt<volatile uint32_t>(a);
    return true;
  }
  if (InBram(a))
  {
    *value = size == 1 ? cab_io_r8(a) : size == 2 ? cab_io_r16(a) : cab_io_r32(a);
    return true;
  }
  return false;
}

void DumpPage(uint32_t base)
{
  // The step is in bytes. With size 2 and stride 3 it is 6; a row holds 4 items, and the next row
  // starts 24 bytes on.
  const uint32_t size = s_dump.size, step = s_dump.stride * size;
  const uint32_t per_row = 8 / size;
  const int width = int(2 * size);
  txt_print(2, DUMP_FIRST_ROW - 2, "Addr", NOTE);
  txt_print(10, DUMP_FIRST_ROW - 2, "    +0 +1 +2 +3 +4 +5 +6 +7", NOTE);
  for (int r = 0; r < DUMP_ROWS; r++)
  {
    const int row = DUMP_FIRST_ROW + r;
    txt_erase(0, row, TXT_COLUMNS);
    const uint32_t at = base + uint32_t(r) * per_row * step;
    txt_hex(2, row, at, 8, 0, TXT_LIGHT);
    for (uint32_t i = 0; i < per_row; i++)
    {
      uint32_t v = 0;
      // Each byte takes three columns, so items line up under the heading: the second 4-byte item
      // starts at column 26, below +4.
      const int column = 14 + int(i * size) * 3;
      if (ReadItem(at + i * step, size, &v))
        txt_hex(column, row, v, width, 0, TXT_LIGHT);
      else
        txt_print(column, row, size == 1 ? "--" : size == 2 ? "----" : "--------", BAD);
    }
  }
}

int DumpScreen(const StMenu*)
{
  for (;;)
  {
    for (int row = 8; row < TXT_ROWS - 1; row++)
      txt_erase(0, row, TXT_COLUMNS);
    StField fields[5] = {
        {"Base Address: ", s_dump.base, 12, 10, ST_FIELD_HEX | 8, 0},
        {"Autoincrement addr   ", s_dump.increment, 12, 12, ST_FIELD_HEX | 8, 0},
        {"Stride (Items)  ", s_dump.stride, 12, 14, 4, 0},
        {"Item size (Bytes)    ", s_dump.size, 12, 16, 1, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    const int row = st_help(TXT_ROWS - 2, "To show memory,", "Press ABORT", HELP);
    st_help(row, "To return to menu,", "Press REVERSE", HELP);
    const uint32_t end = st_fields(fields, nullptr, nullptr);
    s_dump.base = fields[0].value;
    s_dump.increment = fields[1].value;
    s_dump.stride = fields[2].value ? fields[2].value : 1;
    const uint32_t size = fields[3].value;
    // Rounds down to a power of two, which the masks below need: 3 becomes 2, and 5 to 9 become 4.
    s_dump.size = size >= 4 ? 4 : size >= 2 ? 2 : 1;
    // Items are read whole: one across its width would fault the processor.
    s_dump.base &= ~(s_dump.size - 1);
    // The increment rounds up, so a small one does not vanish: 5 becomes 8 with 4-byte items. Zero
    // stays 0, which mem_dump takes as a full page.
    s_dump.increment = (s_dump.increment + s_dump.size - 1) & ~(s_dump.size - 1);
    if (end == SW_REVERSE)
      return 0;
    mem_dump(s_dump.base);
  }
}

// ---- the ROM test ----

// The build carries no ROMs of its own to sum.
struct RomSum
{
  const char* name;
  uint32_t expected[4];
};
constexpr const RomSum* ROM_LIST = nullptr;
// While this is 0 the loop in RomTest never reads the null list, so the two must change together.
constexpr int ROM_COUNT = 0;

int RomTest(const StMenu*)
{
  txt_print(-1, 10, "  0    1    2    3 ", NOTE);
  txt_print(-1, 11, " HH   HL   LH   LL ", NOTE);
  int failures = 0;
  for (int i = 0; i < ROM_COUNT; i++)
    txt_print(-1, 12 + i, ROM_LIST[i].name, 0x9000);
  if (!failures)
    txt_print(-1, 14, "ALL ROMS are OK", GOOD);
  st_help(TXT_ROWS - 2, "To STOP test LOOP,", "Press ABORT", HELP);
  while (!sw_read(SW_ABORT | SW_REVERSE))
    CabFrameWait(0);
  return 0;
}

// A base or length of 0 is filled in by mem_test when the test runs, because the region's start is
// not a constant here.
MemTestEntry s_menu[] = {
    {"MEMORY TESTS", nullptr, 0, 0, 0, 0},
    {"\nWORKING RAM (QUICK)", mem_test, 0, 0, 0, MEM_LOOP | MEM_QUICK},
    {"WORKING RAM (45 SEC)", mem_test, 0, 0, 0, MEM_LOOP},
    {"?\nBattery Backed RAM", bram_test, MEM_BRAM_BASE, MEM_BRAM_BYTES, 0xFFFFFF00, 0},
    {"?CUSTOM Battery Backed RAM TEST (loop)", CustomBram, 0, 0, 0,
     MEM_CUSTOM_BASE | MEM_CUSTOM_LENGTH},
    {"?\nCUSTOM TEST (loop)", CustomRam, 0, 0, 0, MEM_CUSTOM_BASE | MEM_CUSTOM_LENGTH},
    {"?\nDUMP MEMORY", DumpScreen, 0, 0, 0, 0},
    {"\nROM TEST", RomTest, 0, 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0, 0},
};

// ---- scope loops ----

const char* const SIZES[3] = {"BYTE ", "SHORT", "LONG "};
// Indexed by the loop's mode, so the order must follow the cases in scope_loop.
const char* const MODES[4] = {"READ                ", "WRITE               ",
                              "WRITE/READ          ", "WRITE/READ/WRITE/READ"};

// Runs once before editing and then after each change, keeping both values inside the name tables.
// Stepping size down from 0 wraps to 0xFFFFFFFF and so lands on 2, while stepping up from 2 stays
// there.
void ScopeNames(StField* fields, int, void*)
{
  if (fields[1].value > 2)
    fields[1].value = 2;
  if (fields[5].value > 3)
    fields[5].value = 3;
  txt_print(40, 12, SIZES[fields[1].value], NOTE);
  txt_print(40, 20, MODES[fields[5].value], NOTE);
}

// scope_loop throws the result away; the volatile pointers keep the RAM reads from being dropped.
uint32_t ScopeRead(uint32_t a, uint32_t width)
{
  if (InRam(a))
    return width == 1   ? *CabAt<volatile uint8_t>(a)
           : width == 2 ? *CabAt<volatile uint16_t>(a)
                        : *CabAt<volatile uint32_t>(a);
  return width == 1 ? cab_io_r8(a) : width == 2 ? cab_io_r16(a) : cab_io_r32(a);
}

void ScopeWrite(uint32_t a, uint32_t width, uint32_t v)
{
  if (InRam(a))
  {
    if (width == 1)
      *CabAt<volatile uint8_t>(a) = uint8_t(v);
    else if (width == 2)
      *CabAt<volatile uint16_t>(a) = uint16_t(v);
    else
      *CabAt<volatile uint32_t>(a) = v;
    return;
  }
  if (InBram(a))
    cab_io_w32(CAB_BRAM_UNLOCK, 0);
  if (width == 1)
    cab_io_w8(a, uint8_t(v));
  else if (width == 2)
    cab_io_w16(a, uint16_t(v));
  else
    cab_io_w32(a, v);
}

// Where a loop may go: the board's registers, RAM to read, and the test region to write.
bool ScopeAllowed(uint32_t a, uint32_t width, bool writes)
{
  if (a >= DEVICES)
    return true;
  if (!InRam(a) || !InRam(a + width - 1))
    return false;
  // The region is given in the cached window, so 0xA0100000 is compared as 0x80100000. Reads may
  // go anywhere in RAM, but writes must fit the region whole.
  const uint32_t cached = a >= UNCACHED ? a - UNCACHED + RAM : a;
  return !writes || (cached >= mem_region_base() && cached + width <= mem_region_end());
}
} // namespace

// Uses the first 16-byte boundary at or after the program's end: 0x80012341 gives 0x80012350.
// Where that end is not in board RAM, the start is the end of the host's records.
uint32_t mem_region_base()
{
  const uint32_t end = CabAddr(_end);
  const uint32_t from = InRam(end) ? end : HOST_RECORDS_END;
  return (from + 15) & ~15u;
}

uint32_t mem_region_end()
{
  return MEM_STACK_AREA;
}

uint32_t mem_bram_clamp(uint32_t addr)
{
  // The lanes are the words' low bytes: an address just past one moves on to the next.
  if ((addr & 3) == 1)
    addr += 3;
  // Offset 5 has already moved on to 8, while 6 and 7 fall back to 4.
  addr &= ~3u;
  if (addr < MEM_BRAM_BASE)
    return MEM_BRAM_BASE;
  return addr > MEM_BRAM_LAST ? MEM_BRAM_LAST : addr;
}

// The base must already be clamped; one past the end would make the subtraction wrap and lift the
// limit.
uint32_t mem_bram_length(uint32_t base, uint32_t length)
{
  if (length > MEM_BRAM_BYTES)
    length = MEM_BRAM_BYTES;
  return length > MEM_BRAM_END - base ? MEM_BRAM_END - base : length;
}

// The ones pile up from the top bit down: 0x80000000, 0xC0000000 and so on. With mask 0xFFFFFF00
// the walk has eight steps, from 0x80 to 0xFF. Every tested bit is left set.
bool mem_walk_word(uint32_t addr, uint32_t mask, MemFailure* f)
{
  uint32_t v = 0;
  for (int b = 31; b >= 0; b--)
  {
    const uint32_t bit = 1u << b;
    if (mask & bit)
      continue;
    v |= bit;
    Write32(addr, v);
    const uint32_t got = Read32(addr) & ~mask;
    if (got != v)
      return Fail(f, 1, addr, v, got);
  }
  // Reads the finished word once more. A mask of all ones skips each write, and here 0 equals 0,
  // so the word passes.
  const uint32_t got = Read32(addr) & ~mask;
  return got == ~mask || Fail(f, 1, addr, ~mask, got);
}

int mem_test_menu(const StMenu*)
{
  // The rows are larger than plain menu entries, so their real size goes along as the distance
  // between rows.
  st_menu(reinterpret_cast<const StMenu*>(s_menu), sizeof(MemTestEntry), 10, ST_MENU_BIG_TITLE);
  return 0;
}

// The entry must be a MemTestEntry row, because the fields behind the plain menu part are read
// through the cast.
int mem_test(const StMenu* entry)
{
  const auto* m = reinterpret_cast<const MemTestEntry*>(entry);
  // ABORT still held from choosing the test makes it loop.
  txt_print(-1, 24, "Hold ABORT to make test LOOP", NOTE);
  // The wait gives time to let go of the press that chose the test, so only a deliberate hold is
  // taken as a loop request.
  CabFrameWait(LOOP_ASK_FRAMES);
  const bool loop = (m->flags & MEM_LOOP) && (sw_read(0) & SW_ABORT);
  const uint32_t base = m->base ? m->base : mem_region_base();
  const uint32_t end = m->length ? base + m->length : mem_region_end();
  RunTest(base, end, m->mask, m->flags & MEM_QUICK, loop);
  return 0;
}

namespace
{
void ShowMindTime(int seconds)
{
  const int column = txt_print(14, 19, "Time to change your mind: ", TXT_LIGHT);
  txt_dec(14 + column, 19, seconds, 2, 1, BAD);
}
} // namespace

int bram_test(const StMenu*)
{
  txt_print(-1, 12, "THIS TEST COMPLETELY ERASES THE BRAM", BAD);
  txt_print(-1, 14, "ARE YOU SURE YOU WANT TO DO THIS?", BAD);
  const int at = txt_print(14, 17, "If so, ", TXT_LIGHT);
  txt_print(14 + at, 17, "Press and hold ABORT", NOTE);
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  if (!st_abort_confirm(BRAM_SECONDS, ShowMindTime))
  {
    txt_erase(0, 19, TXT_COLUMNS);
    txt_print(-1, 21, "TEST CANCELLED", NOTE);
    WaitReverse();
    return 0;
  }
  for (int row = 8; row < TXT_ROWS - 1; row++)
    txt_erase(0, row, TXT_COLUMNS);
  // Nothing of the records' writer may land in the middle of the walk.
  ee_finish();
  uint32_t tests = 0, errors = 0;
  for (;;)
  {
    uint32_t result[6] = {};
    // Nonzero means failure. The display takes the expected value from slot 1, the value read from
    // 3, the address from 4 and the phase from 5, so these must follow the layout the walk fills
    // in.
    const bool failed = CabBramWalk(result) != 0;
    tests++;
    if (failed)
    {
      errors++;
      txt_print(-1, 12, "Failed during:", BAD);
      txt_erase(0, 13, TXT_COLUMNS);
      txt_print(-1, 13, CabBramPhaseText(result[5]), BAD);
      Hex(20, 20, "ADDRESS : ", result[4], BAD);
      Hex(20, 21, "EXPECTED: ", result[1], BAD);
      Hex(20, 22, "GOT     : ", result[3], BAD);
    }
    ShowCounts(tests, errors);
    CabFrameWait(0);
    // Held on past the walk, ABORT repeats it.
    if (!(sw_read(0) & SW_ABORT))
      break;
    txt_print(-1, 10, "(LOOPING)", NOTE);
  }
  if (!errors)
    txt_print(-1, 14, "NO ERRORS", GOOD);
  WaitReverse();
  return 0;
}

// The caller passes a base aligned to the item size; size, stride and increment come from s_dump.
void mem_dump(uint32_t base)
{
  txt_clear();
  st_title("DUMP MEMORY");
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  st_help(TXT_ROWS - 3, "To move,", "Use VIEW1 and VIEW3", HELP);
  // This is 32 rows of 8 bytes' worth of items, spread by the stride. The item size cancels out,
  // so stride 1 gives 256 bytes at any size.
  const uint32_t page = uint32_t(DUMP_ROWS) * 8 * s_dump.stride;
  const uint32_t step = s_dump.increment ? s_dump.increment : page;
  for (;;)
  {
    DumpPage(base);
    uint32_t e = 0;
    while (!(e = sw_read(SW_REVERSE | SW_VIEW1 | SW_VIEW3)))
      CabFrameWait(0);
    if (e & SW_REVERSE)
      return;
    // Adding the negated step moves back in unsigned arithmetic. VIEW3 wins when both buttons
    // arrive together.
    base += (e & SW_VIEW3) ? step : 0u - step;
  }
}

// Returns the passes made, or 0 when the address is refused. A count of 0 runs until REVERSE.
uint32_t scope_loop(ScopeLoop* loop)
{
  const uint32_t width = loop->size == 0 ? 1 : loop->size == 1 ? 2 : 4;
  // Rounds the address down to a multiple of the access width, so the loop makes no misaligned
  // access.
  const uint32_t a = loop->base & ~(width - 1);
  if (!ScopeAllowed(a, width, loop->mode != 0))
  {
    txt_print(-1, 24, "ADDRESS NOT ALLOWED", BAD);
    return 0;
  }
  txt_erase(0, 24, TXT_COLUMNS);
  txt_print(-1, 24, "LOOPING", NOTE);
  uint32_t passes = 0;
  for (;;)
  {
    // The watchdog and REVERSE are handled only between batches, which keeps other work out of the
    // repeated accesses. A count of 1500 ends 476 passes into the second batch.
    for (uint32_t i = 0; i < SCOPE_BATCH; i++)
    {
      switch (loop->mode)
      {
      case 0:
        ScopeRead(a, width);
        break;
      case 1:
        ScopeWrite(a, width, loop->data1);
        break;
      case 2:
        ScopeWrite(a, width, loop->data1);
        ScopeRead(a, width);
        break;
      default:
        ScopeWrite(a, width, loop->data1);
        ScopeRead(a, width);
        ScopeWrite(a, width, loop->data2);
        ScopeRead(a, width);
        break;
      }
      if (++passes == loop->count && loop->count)
        break;
    }
    cab_io_w32(CAB_WATCHDOG, 0);
    if ((loop->count && passes >= loop->count) || sw_read(SW_REVERSE))
      break;
  }
  txt_erase(0, 24, TXT_COLUMNS);
  return passes;
}

int scope_loop_screen(const StMenu*)
{
  // Static, so the settings are still there when the screen is opened again.
  static ScopeLoop s_loop = {0xB6000000, 2, 0, 0x55555555, 0xAAAAAAAA, 0};
  for (;;)
  {
    StField fields[7] = {
        {"Address:   ", s_loop.base, 12, 10, ST_FIELD_HEX | 8, 0},
        {"Size:      ", s_loop.size, 12, 12, 1, 0},
        {"Loops:     ", s_loop.count, 12, 14, 8, 0},
        {"Data 1:    ", s_loop.data1, 12, 16, ST_FIELD_HEX | 8, 0},
        {"Data 2:    ", s_loop.data2, 12, 18, ST_FIELD_HEX | 8, 0},
        {"Mode:      ", s_loop.mode, 12, 20, 1, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    ScopeNames(fields, 0, nullptr);
    const int row = st_help(TXT_ROWS - 2, "To start loop,", "Press ABORT", HELP);
    st_help(row, "To stop loop or return,", "Press REVERSE", HELP);
    const uint32_t end = st_fields(fields, ScopeNames, nullptr);
    // The fields stand in the order of ScopeLoop's members, and ScopeNames expects the size at 1
    // and the mode at 5; a new field must respect both.
    s_loop = {fields[0].value, fields[1].value, fields[2].value,
              fields[3].value, fields[4].value, fields[5].value};
    if (end == SW_REVERSE)
      return 0;
    const uint32_t passes = scope_loop(&s_loop);
    txt_print(-1, 26, "PASSES:", TXT_LIGHT);
    txt_dec(36, 26, int32_t(passes), 10, 1, NOTE);
  }
}
