// ee.cpp -- the records' code, layout, counters, histograms, tables and writer.
#include "cabinet/nvram/ee.h"

#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/libc/cab_libc.h"

// Holds the counters, histograms and tables in RAM and copies them to battery RAM as 16
// error-correcting records. ee_init decodes the records into the RAM copies; getters and setters
// then work on RAM, and setters flag changed records in a dirty mask, with interrupts held because
// the writer shares it. A frame hook calls ee_flush, which stages one dirty record and writes it a
// byte per step, reading each byte back on the next step. ee_finish runs those steps in one go.
EeStats g_ee_stats;

namespace
{
constexpr int HIST_BINS[EE_HISTOGRAMS] = {20, 20, 20, 12, 8};
// Each histogram's overflow halves only itself.
constexpr EeHistDesc HIST_DESC[EE_HISTOGRAMS] = {
    {"New Game Times (seconds)", 20, 0x01, 30, 30},
    {"Continued Game Times (seconds)", 20, 0x02, 30, 30},
    {"Earned Game Times (seconds)", 20, 0x04, 30, 30},
    {"Car Selected:\t 1\t 2\t 3\t 4\t 5\t 6\t 7\t 8\t 9\t10\t11\t12", 12, 0x08, 0, 0},
    {"Track Selected:\t 1\t 2\t 3\t 4\t 5\t 6\t 7\t 8", 8, 0x10, 0, 0},
};
// Each offset is the previous one plus that record's encoded length: 20 bins take 26 bytes, so 206
// + 26 = 232; 12 bins take 18 and 8 take 13, ending at 315 where the tables start.
constexpr int HIST_OFFSET[EE_HISTOGRAMS] = {206, 232, 258, 284, 302};
constexpr int TABLE_BASE = 315, TABLE_STRIDE = 128, TABLE_BYTES = 120;
constexpr int COPY_A = 0, COPY_B = 103;
// The last counter nibble, 178, lies in byte 89, so the slot byte and the four signature bytes
// complete the 95-byte main block.
constexpr int SLOT_BYTE = 90, SIGNATURE_BYTE = 91;
constexpr int RETRIES = 4;
constexpr int FLUSH_STEPS = 2252, FLUSH_TIMEOUT = 2047;

// The counters' places: bits 13-15 nibbles - 1, 5-12 the first nibble, 0-4 the fast byte + 1.
constexpr uint32_t DESCRIPTORS[EE_COUNTERS] = {
    0x6000,  0xE080,  0x12181, 0x121C2, 0x12203, 0x12244, 0x12285, 0x122C6, 0x14307,
    0x14368, 0x143C9, 0x1442A, 0x1448B, 0x144EC, 0x1454D, 0x145AE, 0x1460F, 0x12670,
    0x166A0, 0x12731, 0x12772, 0xE7A0,  0xE8A0,  0xE9A0,  0xEAA0,
#define ROW(i) 0x12BA0 + 0x40 * (i)
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),
    ROW(9),  ROW(10), ROW(11), ROW(12), ROW(13), ROW(14), ROW(15), ROW(16), ROW(17),
    ROW(18), ROW(19), ROW(20), ROW(21), ROW(22), ROW(23), ROW(24), ROW(25), ROW(26),
    ROW(27), ROW(28), ROW(29), ROW(30), ROW(31), ROW(32), ROW(33), ROW(34),
#undef ROW
#define ROW(i) 0x3460 + 0x40 * (i)
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),
#undef ROW
};

uint8_t s_main[EE_MAIN_BYTES];
uint8_t s_fast[EE_FAST_BYTES];
uint8_t s_hist[EE_HISTOGRAMS][20];
uint8_t s_tables[EE_TABLES][TABLE_BYTES];

// The writer.
struct Writer
{
  bool active = false;
  int record = -1;
  int offset = 0, length = 0;
  int pos = 0;         // next position to write, from the top down
  int verify_pos = -1; // the position written last step, read back now
  int retries = 0;
  bool finish = false;
  uint8_t staging[128];
} s_writer;

bool IsPowerOfTwo(int p)
{
  return p > 0 && (p & (p - 1)) == 0;
}

uint8_t BramRead(int i)
{
  return cab_io_r8(CAB_BRAM_BASE + 4 * uint32_t(i));
}

void BramWrite(int i, uint8_t v)
{
  cab_io_w32(CAB_BRAM_UNLOCK, 0);
  cab_io_w8(CAB_BRAM_BASE + 4 * uint32_t(i), v);
}

// A record's place, length and RAM copy.
struct Place
{
  int offset, n;
  uint8_t* data;
};

int FastSlot()
{
  return s_main[SLOT_BYTE];
}

// Record 0 is the fast block, 1 and 2 the copies of the main block, 3 to 7 the histograms, 8 to 15
// the tables. Both main copies come from s_main, so a change to it must mark mask 0x6.
Place RecordPlace(int r)
{
  if (r == 0)
    return {EE_FAST_BASE + 24 * FastSlot(), EE_FAST_BYTES, s_fast};
  if (r == 1 || r == 2)
    return {r == 1 ? COPY_A : COPY_B, EE_MAIN_BYTES, s_main};
  if (r >= 3 && r < 8)
    return {HIST_OFFSET[r - 3], HIST_BINS[r - 3], s_hist[r - 3]};
  return {TABLE_BASE + TABLE_STRIDE * (r - 8), TABLE_BYTES, s_tables[r - 8]};
}

void MarkDirty(uint16_t mask)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  g_ee_stats.dirty |= mask;
  CabIntLevelSet(level);
}

int ReadRecord(int r)
{
  const Place p = RecordPlace(r);
  uint8_t record[128];
  const int len = EeRecordLength(p.n);
  for (int i = 0; i < len; i++)
    record[i] = BramRead(p.offset + i);
  return EeDecode(record, p.n, p.data);
}

int ReadCopy(int offset, uint8_t* data)
{
  uint8_t record[128];
  const int len = EeRecordLength(EE_MAIN_BYTES);
  for (int i = 0; i < len; i++)
    record[i] = BramRead(offset + i);
  return EeDecode(record, EE_MAIN_BYTES, data);
}

uint32_t Signature(const uint8_t* main)
{
  return uint32_t(main[SIGNATURE_BYTE]) | uint32_t(main[SIGNATURE_BYTE + 1]) << 8 |
         uint32_t(main[SIGNATURE_BYTE + 2]) << 16 | uint32_t(main[SIGNATURE_BYTE + 3]) << 24;
}

void SetSignature()
{
  for (int i = 0; i < 4; i++)
    s_main[SIGNATURE_BYTE + i] = uint8_t(EE_SIGNATURE >> (8 * i));
}

int Rank(int result)
{
  return result == 1 ? 2 : result == -1 ? 1 : 0;
}

uint32_t Nibble(int k)
{
  return (s_main[k / 2] >> ((k & 1) * 4)) & 0xF;
}

void SetNibble(int k, uint32_t v)
{
  uint8_t& b = s_main[k / 2];
  const int shift = (k & 1) * 4;
  b = uint8_t((b & ~(0xF << shift)) | ((v & 0xF) << shift));
}

// Picks the next dirty record and stages it.
bool Prepare()
{
  // Encoding and clearing the dirty bit share one interrupt hold. A later change sets the bit
  // again and goes out in a further pass, while the staged bytes stay consistent.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  int r = 0;
  while (r < EE_RECORDS && !(g_ee_stats.dirty & (1u << r)))
    r++;
  if (r == EE_RECORDS)
  {
    CabIntLevelSet(level);
    return false;
  }
  if (r > 15)
    CabFatal("Record number out of bounds");
  const Place p = RecordPlace(r);
  s_writer.record = r;
  s_writer.offset = p.offset;
  s_writer.length = EeRecordLength(p.n);
  EeEncode(p.data, p.n, s_writer.staging);
  g_ee_stats.dirty &= uint16_t(~(1u << r));
  g_ee_stats.started |= uint16_t(1u << r);
  CabIntLevelSet(level);
  if (s_writer.offset + s_writer.length > EE_SIZE)
    CabFatal("Write extends past end of EEPROM");
  s_writer.pos = s_writer.length - 1;
  s_writer.verify_pos = -1;
  s_writer.retries = 0;
  s_writer.active = true;
  return true;
}

// One step: verifies the byte written last, then writes the next. False when idle.
bool Step()
{
  if (!s_writer.active && !Prepare())
    return false;
  // A mismatch is rewritten up to four times, one per step; the fifth counts as a failure and the
  // writer goes on to the next byte.
  if (s_writer.verify_pos >= 0)
  {
    const int at = s_writer.verify_pos;
    if (BramRead(s_writer.offset + at) != s_writer.staging[at])
    {
      g_ee_stats.verify_errors++;
      if (RETRIES == 0)
        CabFatal("Write-verify error, no retries");
      if (++s_writer.retries <= RETRIES)
      {
        BramWrite(s_writer.offset + at, s_writer.staging[at]);
        return true;
      }
      g_ee_stats.failures++;
    }
    s_writer.retries = 0;
    s_writer.verify_pos = -1;
  }
  if (s_writer.pos < 0)
  {
    s_writer.active = false;
    g_ee_stats.started &= uint16_t(~(1u << s_writer.record));
    return true;
  }
  BramWrite(s_writer.offset + s_writer.pos, s_writer.staging[s_writer.pos]);
  s_writer.verify_pos = s_writer.pos--;
  return true;
}

void TableClear(int t)
{
  if (t < 0 || t >= EE_TABLES)
    CabFatal("Bad High-score-table");
  libc::memset(s_tables[t], 0, sizeof s_tables[t]);
  MarkDirty(uint16_t(1u << (8 + t)));
}

void WriterStep()
{
  ee_flush();
}
} // namespace

// A longer record may need another check byte, hence the search. For n = 12, a length of 13 calls
// for 4 checks, but at 17 five powers of two lie below the length, so the answer is 18.
int EeRecordLength(int n)
{
  int len = n + 1;
  for (;;)
  {
    int checks = 0;
    for (int p = 1; p < len; p <<= 1)
      checks++;
    if (len == n + 1 + checks)
      return len;
    len++;
  }
}

// Check byte k is the XOR of the other positions whose number has bit k set; with 8 data bytes,
// check 1 covers 3, 5, 7, 9 and 11.
void EeEncode(const uint8_t* data, int n, uint8_t* record)
{
  const int len = EeRecordLength(n);
  for (int pos = 0, d = 0; pos < len; pos++)
    record[pos] = pos == 0 || IsPowerOfTwo(pos) ? 0 : data[d++];
  for (int k = 1; k < len; k <<= 1)
  {
    uint8_t c = 0;
    for (int pos = 1; pos < len; pos++)
      if ((pos & k) && pos != k)
        c ^= record[pos];
    record[k] = c;
  }
  // Parity comes last because it also covers the check bytes.
  uint8_t parity = 0;
  for (int pos = 1; pos < len; pos++)
    parity ^= record[pos];
  record[0] = parity;
}

// Each of the eight bit columns is its own code, so a wholly damaged byte is still one error per
// column. Data is written out even when the result is -2.
int EeDecode(const uint8_t* record, int n, uint8_t* data)
{
  const int len = EeRecordLength(n);
  uint8_t s[8] = {};
  for (int pos = 0; pos < len; pos++)
  {
    s[0] ^= record[pos];
    for (int k = 0; k < 7; k++)
      if (pos & (1 << k))
        s[k + 1] ^= record[pos];
  }
  uint8_t fixed[128];
  libc::memcpy(fixed, record, size_t(len));
  int result = 1;
  for (int b = 0; b < 8; b++)
  {
    uint32_t syndrome = 0;
    for (int k = 0; k < 8; k++)
      syndrome |= uint32_t((s[k] >> b) & 1) << k;
    if (syndrome == 0)
      continue;
    // Bit 0 is the overall parity and the rest is the position: damage at byte 5 sets the parity
    // and the sums for 1 and 4, giving 11, and 11 >> 1 is 5. Damage to byte 0 alone gives 1,
    // position 0.
    const int pos = int(syndrome >> 1);
    // An even syndrome, or a position the record does not have, is more than one damaged
    // byte.
    if (!(syndrome & 1) || pos >= len)
    {
      result = -2;
      continue;
    }
    fixed[pos] ^= uint8_t(1u << b);
    if (result == 1)
      result = -1;
  }
  for (int pos = 0, d = 0; pos < len; pos++)
    if (pos != 0 && !IsPowerOfTwo(pos))
      data[d++] = fixed[pos];
  if (result == -2)
    g_ee_stats.uncorrectable++;
  else if (result == -1)
    g_ee_stats.corrected++;
  return result;
}

// Returns 1 for a clean main block, 0 for a corrected one, negative after setting defaults.
// Histograms and tables are read in each case, so losing the main block does not empty them.
int ee_init()
{
  CabRebootFlushSet(ee_finish);
  CabFrameEeSet(WriterStep);
  s_writer = Writer{};
  g_ee_stats.dirty = g_ee_stats.started = 0;
  bool corrected = false;

  uint8_t a[EE_MAIN_BYTES], b[EE_MAIN_BYTES];
  const int ra = ReadCopy(COPY_A, a), rb = ReadCopy(COPY_B, b);
  // The better copy; of two as good, A, unless only B carries the signature.
  bool use_b = Rank(rb) > Rank(ra);
  if (Rank(rb) > 0 && Rank(ra) > 0 && Signature(use_b ? b : a) != EE_SIGNATURE &&
      Signature(use_b ? a : b) == EE_SIGNATURE)
    use_b = !use_b;
  const int result = use_b ? rb : ra;
  libc::memcpy(s_main, use_b ? b : a, sizeof s_main);
  int answer = result == 1 ? 1 : 0;
  if (Rank(result) == 0 || Signature(s_main) != EE_SIGNATURE)
  {
    // Clearing must precede st_defaults and the signature, or it would wipe what they store.
    libc::memset(s_main, 0, sizeof s_main);
    libc::memset(s_fast, 0, sizeof s_fast);
    st_defaults();
    SetSignature();
    MarkDirty(0xFFFF);
    answer = result < 0 ? result : -1;
  }
  else
  {
    corrected = result == -1;
    // Mask 0x2 is copy A, 0x4 copy B. The copy not chosen is rewritten if either was damaged or
    // they differ; the chosen one too, if it needed correcting.
    if (result != 1 || (use_b ? ra : rb) != 1 || libc::memcmp(a, b, sizeof a) != 0)
      MarkDirty(use_b ? 0x2 : 0x4);
    if (result == -1)
      MarkDirty(use_b ? 0x4 : 0x2);
  }
  // The fast record's slot must leave it inside the records' lanes.
  if (EE_FAST_BASE + 24 * (FastSlot() + 1) > EE_SIZE)
  {
    // Slot 28 ends at 1339 + 24 * 29 = 2035 and fits; slot 29 would end at 2059. This must precede
    // ReadRecord(0), which takes its address from the slot.
    s_main[SLOT_BYTE] = 0;
    MarkDirty(0x6);
  }
  // After defaults the fast bytes in RAM are the current ones, and reading the record would
  // overwrite them.
  if (answer >= 0)
  {
    const int rf = ReadRecord(0);
    if (rf == -2)
    {
      libc::memset(s_fast, 0, sizeof s_fast);
      MarkDirty(0x1);
    }
    else if (rf == -1)
    {
      corrected = true;
      MarkDirty(0x1);
    }
  }
  for (int r = 3; r < EE_RECORDS; r++)
  {
    const int rr = ReadRecord(r);
    if (rr == -2)
    {
      if (r >= 8)
        TableClear(r - 8);
      else
        ee_hist_clear(r - 3);
    }
    else if (rr == -1)
    {
      corrected = true;
      MarkDirty(uint16_t(1u << r));
    }
  }
  if (corrected)
    ee_set(18, uint32_t(ee_get(18)));
  return answer;
}

int32_t ee_get(int n)
{
  if (n < 0 || n >= EE_COUNTERS)
    return -1;
  // Descriptor 0x12181 (counter 2) gives 2 nibbles from nibble 12 and fast byte 0, so the value is
  // those 8 bits times 256 plus s_fast[0].
  const uint32_t d = DESCRIPTORS[n];
  const int nibbles = int((d >> 13) & 7) + 1, first = int((d >> 5) & 0xFF), x = int(d & 0x1F);
  uint32_t high = 0;
  for (int i = nibbles - 1; i >= 0; i--)
    high = high << 4 | Nibble(first + i);
  return int32_t(x ? (high << 8) | s_fast[x - 1] : high);
}

// Bits beyond the counter's width are dropped. Splitting off the low byte keeps small steps cheap:
// 0x1201 to 0x1202 dirties just the 24-byte fast record, while 0x12FF to 0x1300 dirties both main
// copies too.
int ee_set(int n, uint32_t value)
{
  if (n < 0 || n >= EE_COUNTERS)
    return -1;
  const uint32_t d = DESCRIPTORS[n];
  const int nibbles = int((d >> 13) & 7) + 1, first = int((d >> 5) & 0xFF), x = int(d & 0x1F);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  uint32_t high = x ? value >> 8 : value;
  bool main_changed = false;
  for (int i = 0; i < nibbles; i++, high >>= 4)
  {
    main_changed |= Nibble(first + i) != (high & 0xF);
    SetNibble(first + i, high);
  }
  uint16_t dirty = main_changed ? 0x6 : 0;
  if (x)
  {
    if (s_fast[x - 1] != uint8_t(value))
      dirty |= 0x1;
    s_fast[x - 1] = uint8_t(value);
  }
  g_ee_stats.dirty |= dirty;
  CabIntLevelSet(level);
  return 0;
}

int32_t ee_add(int n, int32_t delta)
{
  if (n < 0 || n >= EE_COUNTERS)
    return -1;
  ee_set(n, uint32_t(ee_get(n) + delta));
  return ee_get(n);
}

const EeHistDesc* ee_hist_desc(int h)
{
  return h < 0 || h >= EE_HISTOGRAMS ? nullptr : &HIST_DESC[h];
}

int ee_hist_get(int h, int bin)
{
  if (h < 0 || h >= EE_HISTOGRAMS || bin < 0 || bin >= HIST_BINS[h])
    return -1;
  return s_hist[h][bin];
}

void ee_hist_set(int h, int bin, int value)
{
  if (h < 0 || h >= EE_HISTOGRAMS || bin < 0 || bin >= HIST_BINS[h])
    return;
  s_hist[h][bin] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
  MarkDirty(uint16_t(1u << (3 + h)));
}

void ee_hist_clear(int h)
{
  if (h < 0 || h >= EE_HISTOGRAMS)
    return;
  libc::memset(s_hist[h], 0, sizeof s_hist[h]);
  MarkDirty(uint16_t(1u << (3 + h)));
}

void ee_hist_halve(int h)
{
  if (h < 0 || h >= EE_HISTOGRAMS)
    return;
  for (int i = 0; i < HIST_BINS[h]; i++)
    s_hist[h][i] >>= 1;
  MarkDirty(uint16_t(1u << (3 + h)));
}

void ee_hist_add(int h, int bin, int delta)
{
  if (h < 0 || h >= EE_HISTOGRAMS || bin < 0 || bin >= HIST_BINS[h])
    return;
  int value = s_hist[h][bin] + delta;
  // Halving keeps the bins in proportion: 250 + 10 = 260 halves the other bins and stores 130
  // here. A large delta can still exceed 255 afterwards and is capped.
  if (value > 255)
  {
    for (int other = 0; other < EE_HISTOGRAMS; other++)
      if (HIST_DESC[h].halve_mask & (1u << other))
        ee_hist_halve(other);
    value /= 2;
  }
  ee_hist_set(h, bin, value > 255 ? 255 : value);
}

uint8_t* ee_table_entry(int t, int index, int* size_out, int* step_out)
{
  if (t < 0 || t >= EE_TABLES || index < 0 || index > EE_TABLE_ENTRIES)
    return nullptr;
  if (size_out)
    *size_out = EE_TABLE_ENTRY_SIZE;
  if (step_out)
    *step_out = EE_TABLE_ENTRY_SIZE;
  return s_tables[t] + EE_TABLE_ENTRY_SIZE * index;
}

void ee_table_insert(int t, const EeTableEntry* entry, int index)
{
  if (t < 0 || t >= EE_TABLES || index < 0 || index >= EE_TABLE_ENTRIES || !entry)
    return;
  uint8_t* at = s_tables[t] + EE_TABLE_ENTRY_SIZE * index;
  // The caller chooses the index; no keys are compared. Index 0 moves 108 bytes, while index 9
  // moves none and the last entry is simply overwritten.
  libc::memmove(at + EE_TABLE_ENTRY_SIZE, at,
                size_t(EE_TABLE_ENTRY_SIZE * (EE_TABLE_ENTRIES - 1 - index)));
  for (int i = 0; i < 4; i++)
    at[i] = uint8_t(entry->key >> (24 - 8 * i));
  libc::memcpy(at + 4, entry->data, sizeof entry->data);
  MarkDirty(uint16_t(1u << (8 + t)));
}

void ee_flush()
{
  if (!s_writer.finish)
  {
    Step();
    return;
  }
  // Writing all 16 records without a retry takes 1363 bytes plus a closing step each, 1379 in all.
  // The bound limits how long retries can hold the caller; whatever is left waits for later steps.
  int steps = 0;
  while (steps < FLUSH_STEPS && Step())
    steps++;
  if (steps > FLUSH_TIMEOUT)
    g_ee_stats.timeouts++;
  s_writer.finish = false;
}

void ee_finish()
{
  s_writer.finish = true;
  ee_flush();
}
