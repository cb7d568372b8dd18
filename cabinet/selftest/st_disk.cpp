// st_disk.cpp -- the disk tests: the drive's surface read with rates and its bad-sector list,
// and the file-system check of every copy of every file against "/d0/diags/checksums".
#include "cabinet/selftest/st_disk.h"

#include "cabinet/disk/hd.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/kernel/cab_status.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/txt.h"

namespace
{
// Two disk tests share one static work buffer and the queued I/O calls. The drive test reads the
// raw device chunk by chunk, pass after pass until REVERSE, timing good reads and stepping over
// bad sectors. The file-system check mounts the volume if need be, loads the checksum list, reads
// each copy of the valid files, and records faults per file, from which the verdict is drawn.
// Growth in the stored error counters around a read shows the errors that were recovered during
// it.
constexpr uint32_t HELP = TXT_CYAN, GOOD = 0x800, BAD = 0x1000, WARN = 0x1800, NOTE = 0x1C00;
constexpr uint32_t DRIVE_TIMEOUT = 1920000, CHECK_TIMEOUT = 3000000;
constexpr uint32_t COUNT_PER_SECOND = 50000000, COUNT_PER_US = 50;
constexpr int STAT_CORRECTABLE = 58, STAT_ALT = 59;
constexpr int LIST_END_ROW = 45;
constexpr uint32_t MAX_CHECKED_FILES = 16384;
// A list entry is two little-endian words: the file word, then its checksum.
constexpr uint32_t ENTRY_BYTES = 8;

alignas(4) uint8_t s_work[DISK_WORK_BYTES];
// Two bits per copy c: 1 << 2c when the copy is absent or unreadable, 2 << 2c when its checksum
// differs. For copy 1 these are 0x04 and 0x08.
uint8_t s_file_status[MAX_CHECKED_FILES];

// Only the low byte decides. QIO_EOF is compared separately by code that reads to a file's end, so
// that it does not count as an error there.
bool Failed(uint32_t status)
{
  return (status & 0xFF) != 0;
}

void StatusText(int column, int row, uint32_t status, uint32_t colour)
{
  char text[50];
  CabStatusText(status, text, sizeof text);
  txt_erase(column, row, TXT_COLUMNS - column);
  txt_print(column, row, text, colour);
}

void WaitFor(uint32_t buttons)
{
  while (!sw_read(buttons))
    CabFrameWait(0);
}

// Assembles the word from bytes, so `p` needs no alignment and the result does not depend on the
// CPU's byte order.
uint32_t Get32(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- the drive test ----

void RateRow(int row, double rate, uint32_t colour)
{
  char text[16];
  libc::snprintf(text, sizeof text, "%6.3f", rate);
  txt_print(12, row, text, colour);
}

// A chunk's failure at `lba`, after `moved` sectors read well: the bad sector is listed while
// the list has room, and always stepped over, so a full list never rereads it for ever.
uint32_t ChunkFailed(DriveTestState& t, uint32_t lba, uint32_t moved, uint32_t status)
{
  if (!t.error_shown)
  {
    t.error_shown = true;
    txt_print(2, 9, "Last error: ", TXT_LIGHT);
    txt_print(3, t.r + 6, "Uncorrectables:", TXT_LIGHT);
    txt_print(25, t.r, "List of bad sectors:", TXT_LIGHT);
  }
  StatusText(14, 9, status, WARN);
  txt_dec(19, t.r + 6, int32_t(++t.uncorrectables), 4, 3, BAD);
  CabFrameWait(0);
  // The sectors before the bad one were read, so with lba 1000 and 5 moved, 1005 is reported and
  // the test resumes at 1006.
  const uint32_t bad = lba + moved;
  const int row = t.r + 1 + t.listed / 4;
  // Four numbers fit a row. With t.r at 11, rows 12 to 44 hold 132 sectors; later ones are only
  // counted in `unlisted`.
  if (row < LIST_END_ROW)
    txt_dec(24 + 8 * (t.listed++ % 4), row, int32_t(bad), 8, 1, BAD);
  else
    t.unlisted++;
  return bad + 1;
}

void Correctables(DriveTestState& t, int32_t before)
{
  // The stored counter is cumulative, so only its growth since `before` belongs to this read.
  const int32_t grown = ee_get(STAT_CORRECTABLE) - before;
  if (grown <= 0)
    return;
  t.correctables += uint32_t(grown);
  if (!t.correctable_shown)
  {
    t.correctable_shown = true;
    txt_print(5, t.r + 7, "Correctables:", TXT_LIGHT);
  }
  txt_dec(19, t.r + 7, int32_t(t.correctables), 4, 3, WARN);
}

void ChunkRead(DriveTestState& t, uint32_t sectors, uint32_t ticks)
{
  t.ticks += ticks;
  t.sectors += sectors;
  // Chunks are pooled until they hold over a second of read time, which steadies the rate. Failed
  // chunks never get here, so their time does not lower it.
  if (t.ticks <= COUNT_PER_SECOND)
    return;
  // Bytes per microsecond equal megabytes per second: 60,000,000 ticks are 1,200,000 us, and the
  // byte count is divided by that.
  const double us = double(t.ticks) / COUNT_PER_US;
  const double rate = (double(t.sectors) * FSYS_SECTOR + 511) / us;
  // A low of 0 means no rate has been taken yet, so the first one always replaces it.
  t.low = t.low == 0 || rate < t.low ? rate : t.low;
  t.high = rate > t.high ? rate : t.high;
  RateRow(t.r + 1, rate, TXT_LIGHT);
  RateRow(t.r + 2, t.low, GOOD);
  RateRow(t.r + 3, t.high, GOOD);
  t.ticks = t.sectors = 0;
}

// ---- the file-system check ----

struct Check
{
  // Null when no list could be loaded; the copies are then still read in full, but no checksum is
  // compared. Otherwise it points into s_work, in front of `buffer`.
  const uint8_t* list;
  uint32_t entries;
  uint8_t* buffer;
  uint32_t buffer_bytes;
  uint32_t uncorrectable, checksum_errors, correctables, alternates;
  uint32_t examined;
  bool abandoned;
};

// The list entry's checksum for a file word, or null.
const uint8_t* Entry(const Check& k, uint32_t word)
{
  for (uint32_t i = 0; i < k.entries; i++)
    if (Get32(k.list + i * ENTRY_BYTES) == word)
      return k.list + i * ENTRY_BYTES + 4;
  return nullptr;
}

void Count(int row, const char* label, uint32_t n, uint32_t colour)
{
  // Zero counts draw nothing, so a row appears only once its kind of error has occurred.
  if (!n)
    return;
  txt_print(13, row, label, TXT_LIGHT);
  txt_dec(44, row, int32_t(n), 4, 1, colour);
}

void ShowCounts(const Check& k)
{
  Count(27, "File checksum errors:          ", k.checksum_errors, BAD);
  Count(28, "Uncorrectable disk errors:     ", k.uncorrectable, BAD);
  Count(29, "Correctable disk read errors:  ", k.correctables, WARN);
  Count(30, "Alternates used:               ", k.alternates, WARN);
}

// Reads copy c of file f to its end; false when the operator abandoned the check.
bool CheckCopy(Check& k, QioIOQ* q, uint32_t f, int c)
{
  const FsysFile& file = fsys_volume()->files[f];
  uint8_t& status = s_file_status[f];
  if (!file.sets[c].count)
  {
    // A file with nothing allocated has no copy to lose.
    if (file.allocated)
      status |= uint8_t(1 << (2 * c));
    return true;
  }
  // Generation 2 of file 5 gives 0x02000005, both the file id to open and the key in the checksum
  // list.
  const uint32_t word = uint32_t(file.generation) << 24 | f;
  FsysOpenSpec spec{};
  spec.spec = {"/d0", FSYS_O_COPY};
  spec.fid = word;
  spec.copy = uint32_t(c);
  const uint8_t* sum_entry = k.list ? Entry(k, word) : nullptr;
  txt_dec(37, 16, int32_t(f), 5, 1, TXT_LIGHT);
  txt_print_here(".", TXT_LIGHT);
  txt_dec_here(c, 1, 3, TXT_LIGHT);
  CabFrameWait(0);
  uint32_t result = fsys_wait(q, qio_openspc(q, &spec.spec));
  if (Failed(result))
  {
    StatusText(0, 20, result, WARN);
    status |= uint8_t(1 << (2 * c));
    k.uncorrectable++;
    ShowCounts(k);
    return !check_continue();
  }
  k.examined++;
  uint32_t sum = 0;
  bool ok = true;
  for (;;)
  {
    // Sampled before each read, so that the growth afterwards belongs to that read alone.
    const int32_t alt = ee_get(STAT_ALT), corr = ee_get(STAT_CORRECTABLE);
    result = fsys_wait(q, qio_read(q, k.buffer, int32_t(k.buffer_bytes)));
    if (sw_read(SW_REVERSE))
    {
      // The file must be closed even when abandoning, because the caller goes on to free the
      // queue.
      fsys_wait(q, qio_close(q));
      return false;
    }
    // Adds at most one per read however far the counter moved, while correctable errors add their
    // full growth.
    k.alternates += ee_get(STAT_ALT) > alt;
    if (ee_get(STAT_CORRECTABLE) > corr)
      k.correctables += uint32_t(ee_get(STAT_CORRECTABLE) - corr);
    if (Failed(result) && result != QIO_EOF)
    {
      StatusText(0, 20, result, WARN);
      k.uncorrectable++;
      status |= uint8_t(1 << (2 * c));
      ok = false;
      break;
    }
    const uint32_t n = Failed(result) ? 0 : q->iocount;
    if (sum_entry)
      sum = disk_word_sum(sum, k.buffer, n);
    // A full buffer may have more behind it, so the loop reads again; a short count or QIO_EOF,
    // taken as 0 bytes, ends it. A file that exactly fills the buffer therefore needs a second
    // read.
    if (n < k.buffer_bytes)
      break;
  }
  fsys_wait(q, qio_close(q));
  if (ok && sum_entry && sum != Get32(sum_entry))
  {
    txt_print(-1, 20, "Checksum error on file.", WARN);
    status |= uint8_t(2 << (2 * c));
    k.checksum_errors++;
    ok = false;
  }
  ShowCounts(k);
  return ok || !check_continue();
}

// Cases run from worst to best evidence: nothing could be opened, then no lasting errors, and only
// then the per-file bits. The progress rows are erased first to make room.
void Verdict(const Check& k, uint32_t files)
{
  for (int row = 16; row <= 20; row++)
    txt_erase(0, row, TXT_COLUMNS);
  if (!k.examined)
  {
    txt_print(-1, 23, "Due to the severity of the errors detected,", BAD);
    txt_print(-1, 24, "the filesystem is probably not usable", BAD);
    return;
  }
  if (!k.uncorrectable && !k.checksum_errors && !k.alternates)
  {
    if (!k.correctables)
    {
      txt_print(22, 24, "Filesystem is ", TXT_LIGHT);
      txt_print_here("A-OK", GOOD);
    }
    else
    {
      txt_print(-1, 23, "The errors listed will be corrected by h/w.", NOTE);
      txt_print(25, 25, "Filesystem is ", TXT_LIGHT);
      txt_print_here("OK", GOOD);
    }
    return;
  }
  uint32_t corrupt = 0, broken = 0;
  for (uint32_t f = 0; f < files; f++)
  {
    const uint8_t s = s_file_status[f];
    // 0x2A gathers the checksum bits of the three copies, so one mismatch makes a file corrupt
    // even if other copies are good. Broken needs all three copies unreadable: 0x15 is broken,
    // 0x05 still has a usable copy, and 0x17 counts as corrupt.
    if (s & 0x2A)
      corrupt++;
    else if ((s & 0x03) && (s & 0x0C) && (s & 0x30))
      broken++;
  }
  if (!corrupt && !broken)
  {
    txt_print(-1, 23, "The errors listed can be corrected by s/w.", NOTE);
    txt_print(-1, 25, "The filesystem is unhealthy but remains usable", WARN);
    return;
  }
  txt_print(-1, 23,
            corrupt + broken == 1 ? "The errors listed cannot be corrected."
                                  : "Some of the errors listed cannot be corrected.",
            WARN);
  // A broken file outranks corrupt ones: the corrupt count is shown only when nothing is broken.
  if (broken)
  {
    txt_print(-1, 25, "The filesystem is broken and is not usable", BAD);
    return;
  }
  char text[64];
  libc::snprintf(text, sizeof text, "%4lu%s", (unsigned long)corrupt,
                 corrupt == 1 ? " file is corrupt. The game might not work."
                              : " files are corrupt. The game might not work.");
  txt_print(-1, 25, text, BAD);
}

// The checksum list at the work buffer's start, the read buffer after it.
void LoadList(Check& k, QioIOQ* q)
{
  k.list = nullptr;
  k.entries = 0;
  uint32_t list_bytes = 0;
  if (!Failed(fsys_wait(q, qio_open(q, "/d0/diags/checksums", 0))))
  {
    const uint32_t size = qio_fd2file(q->file)->size;
    if (size < DISK_WORK_BYTES)
    {
      const uint32_t status = fsys_wait(q, qio_read(q, s_work, int32_t(size)));
      if (Failed(status) && status != QIO_EOF)
      {
        txt_print(-1, 41, "Error reading checksum file.", WARN);
        StatusText(0, 42, status, WARN);
      }
      else
      {
        k.list = s_work;
        // Counts whole entries from the bytes actually read; 20 bytes make 2 entries and the tail
        // is ignored.
        k.entries = q->iocount / ENTRY_BYTES;
        list_bytes = size;
      }
    }
    else
      txt_print(-1, 41, "Not enough memory to hold checksum file.", WARN);
    fsys_wait(q, qio_close(q));
  }
  // Rounded down to whole sectors and placed against the end of s_work, so reads cannot overwrite
  // the list at its start. A very large list can leave too little, which fsys_check tests for.
  k.buffer_bytes = (DISK_WORK_BYTES - list_bytes) / FSYS_SECTOR * FSYS_SECTOR;
  k.buffer = s_work + DISK_WORK_BYTES - k.buffer_bytes;
}

// Walks every copy of every valid file; false when abandoned.
bool CheckFiles(Check& k, QioIOQ* q)
{
  const FsysVolume* v = fsys_volume();
  txt_print(21, 16, "Checking file: ", TXT_LIGHT);
  // The copy is the outer loop, so copy 0 of every valid file is read before any copy 1.
  for (int c = 0; c < FSYS_COPIES; c++)
    for (uint32_t f = 0; f < v->count; f++)
      if (v->files[f].valid && !CheckCopy(k, q, f, c))
        return false;
  return true;
}

int CheckEntry(const StMenu*)
{
  return fsys_check(1);
}

const StMenu DISK_MENU[] = {
    {"DISK TESTS", nullptr},
    {"\nDRIVE TEST", drive_test},
    {"\nFILESYSTEM CHECK", CheckEntry},
    {nullptr, nullptr},
};
} // namespace

// Adds little-endian words modulo 2^32, padding a short tail with zeros: bytes 01 00 00 00 02 03
// give 1 + 0x0302 = 0x0303. When a file is summed in pieces, each piece but the last must be a
// multiple of four bytes, or the padding would shift the words after it.
uint32_t disk_word_sum(uint32_t sum, const uint8_t* bytes, uint32_t count)
{
  uint32_t i = 0;
  for (; i + 4 <= count; i += 4)
    sum += Get32(bytes + i);
  if (i < count)
  {
    uint8_t last[4] = {};
    for (uint32_t j = 0; i + j < count; j++)
      last[j] = bytes[i + j];
    sum += Get32(last);
  }
  return sum;
}

// Reads the surface once, returning false as soon as REVERSE is seen, before that chunk is
// counted. It always ends, because a good chunk advances by its size and a failed one by at least
// one sector.
bool drive_test_pass(DriveTestState* t, QioIOQ* ioq, uint32_t total)
{
  static_assert(DISK_CHUNK * FSYS_SECTOR <= DISK_WORK_BYTES);
  for (uint32_t lba = 0; lba < total;)
  {
    const uint32_t n = total - lba < DISK_CHUNK ? total - lba : DISK_CHUNK;
    txt_dec(2, t->r + 1, int32_t(lba), 9, 1, TXT_LIGHT);
    const int32_t before = ee_get(STAT_CORRECTABLE);
    const uint32_t start = cab_cp0_r(CAB_CP0_COUNT);
    const uint32_t status =
        fsys_wait(ioq, qio_readwpos(ioq, lba, s_work, int32_t(n * FSYS_SECTOR)));
    // Unsigned subtraction stays right when the count register wraps once during the read.
    const uint32_t ticks = cab_cp0_r(CAB_CP0_COUNT) - start;
    if (sw_read(SW_REVERSE))
      return false;
    Correctables(*t, before);
    t->chunks++;
    t->last_chunk = n;
    if (!Failed(status))
    {
      lba += n;
      t->read += n;
      ChunkRead(*t, n, ticks);
    }
    else
    {
      const uint32_t moved = ioq->iocount / FSYS_SECTOR;
      t->read += moved;
      lba = ChunkFailed(*t, lba, moved, status);
    }
    // The text is drawn at the frame waits: once a frame has gone by, show what changed.
    if (CabVideoTimingGet()->frames != t->drawn)
    {
      CabFrameWait(0);
      t->drawn = CabVideoTimingGet()->frames;
    }
  }
  return true;
}

int disk_test_menu(const StMenu*)
{
  st_menu(DISK_MENU, sizeof(StMenu), 10, ST_MENU_BIG_TITLE);
  return 0;
}

// Returns -1 for an empty mask or on REVERSE. With a single drive it answers at once, without a
// prompt.
int drive_select(uint32_t mask)
{
  int present = 0, first = -1;
  for (int d = 0; d < 4; d++)
    if (mask & (1u << d))
    {
      present++;
      first = first < 0 ? d : first;
    }
  if (present <= 1)
    return first;
  txt_print(-1, 24, "Select drive to test:", TXT_LIGHT);
  int row = st_help(TXT_ROWS - 2, "To begin test,", "Press ABORT", HELP);
  st_help(row, "To select drive,", "Use MUSIC and VIEW BUTTONS", HELP);
  int chosen = first;
  for (;;)
  {
    for (int d = 0; d < 4; d++)
      txt_dec(29 + 2 * d, 26, d, 1, 3, d == chosen ? 0x9800 : (mask & (1u << d)) ? 0 : BAD);
    CabFrameWait(0);
    const uint32_t e = sw_read(SW_VIEW1 | SW_VIEW3 | SW_ABORT | SW_REVERSE);
    if (e & SW_REVERSE)
      return -1;
    if (e & SW_ABORT)
      return chosen;
    const int dir = (e & SW_VIEW3) ? 1 : (e & SW_VIEW1) ? -1 : 0;
    for (int step = 1; dir && step < 4; step++)
    {
      // Searches up to three places round the ring for a drive that is present; the + 4 keeps the
      // operand from going negative. With mask 0x5 and drive 0 chosen, VIEW3 passes over 1 and
      // picks 2.
      const int d = (chosen + dir * step + 4) % 4;
      if (mask & (1u << d))
      {
        chosen = d;
        break;
      }
    }
  }
}

// Returns 1 for REVERSE and 0 for ABORT or after 180 frames without an answer, so an unattended
// check carries on. The error rows are erased only when continuing.
int check_continue()
{
  st_help(45, "To continue,", "Press ABORT", HELP);
  const uint32_t start = CabVideoTimingGet()->frames;
  int reverse = 0;
  for (;;)
  {
    CabFrameWait(0);
    const uint32_t e = sw_read(SW_ABORT | SW_REVERSE);
    if (e & SW_REVERSE)
    {
      reverse = 1;
      break;
    }
    if ((e & SW_ABORT) || CabVideoTimingGet()->frames - start >= 180)
      break;
  }
  txt_erase(0, 45, TXT_COLUMNS);
  if (!reverse)
    for (int row = 20; row <= 23; row++)
      txt_erase(0, row, TXT_COLUMNS);
  return reverse;
}

int drive_test(const StMenu*)
{
  txt_clear();
  // The answer's column is the label's last.
  txt_print(1, 3, "Hard Drive Connected: ", TXT_LIGHT);
  CabFrameWait(0);
  hd_init();
  CabFrameWait(0);
  const HdDrive* drive = hd_drive();
  if (!drive->present)
  {
    txt_print(23, 3, " No ", BAD);
    WaitFor(SW_REVERSE | SW_ABORT);
    return 0;
  }
  txt_print(23, 3, "Yes ", GOOD);
  QioIOQ* q = qio_getioq();
  if (!q)
  {
    txt_print(-1, 20, "Ran out of IOQ's", BAD);
    WaitFor(SW_REVERSE);
    return 0;
  }
  // Mask 1 names one drive, so this gives 0 with no prompt and the path becomes "/rd0".
  const int number = drive_select(1);
  char path[8];
  libc::snprintf(path, sizeof path, "/rd%d", number);
  const uint32_t opened = fsys_wait(q, qio_open(q, path, 0));
  if (Failed(opened))
  {
    StatusText(0, 20, opened, WARN);
    WaitFor(SW_REVERSE);
    qio_freeioq(q);
    return 0;
  }
  CabFrameWait(0);
  txt_print(2, 5, drive->model, GOOD);
  const int at = txt_print(2, 7, "Logical sectors available: ", TXT_LIGHT);
  txt_dec(2 + at, 7, int32_t(drive->total), 10, 3, TXT_LIGHT);
  q->timeout = DRIVE_TIMEOUT;
  DriveTestState t{};
  t.r = st_debug_mode() ? 10 : 11;
  txt_print(8, t.r, "LBA  MB/sec", TXT_LIGHT);
  txt_print(12, t.r + 1, "00.000 avg", TXT_LIGHT);
  txt_print(12, t.r + 2, "00.000 min", TXT_LIGHT);
  txt_print(12, t.r + 3, "00.000 max", TXT_LIGHT);
  txt_print(2, t.r + 5, "Tests completed: ", TXT_LIGHT);
  st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  // `t` is kept across passes, so the error totals, the sector list and the lowest and highest
  // rates cover the whole run. The number shown is that of the passes completed.
  for (uint32_t pass = 0;; pass++)
  {
    txt_dec(19, t.r + 5, int32_t(pass), 5, 3, GOOD);
    if (!drive_test_pass(&t, q, drive->total))
      break;
  }
  fsys_wait(q, qio_close(q));
  qio_freeioq(q);
  return 0;
}

// Returns 1 when the mount, the queue or the root's open fails. Too little memory, an abandoned
// check and a finished one all return 0, so 0 does not mean the files were good.
int fsys_check(int interactive)
{
  // 1. The volume is mounted once a run (the start does it when a drive answers); what the
  // mount took from later copies counts with the check's own.
  if (fsys_volume()->state != 2)
  {
    hd_init();
    if (interactive)
      txt_print(-1, 24, "Mounting filesystem ...", NOTE);
    CabFrameWait(0);
    const uint32_t status = fsys_mount("/rd0", "/d0");
    txt_erase(0, 24, TXT_COLUMNS);
    if (status != FSYS_MOUNT_SUCC && status != FSYS_MOUNT_MOUNTED)
    {
      txt_print(-1, 20, "Failed to mount filesystem.", TXT_LIGHT);
      StatusText(0, 22, status, WARN);
      st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
      WaitFor(SW_REVERSE);
      return 1;
    }
  }
  Check k{};
  // Starting from the mount's count means a mount that needed a later copy already rules out the
  // "A-OK" verdict.
  k.alternates = fsys_volume()->mount_alternates;
  // 2.
  if (interactive)
    st_help(TXT_ROWS - 2, "To return to menu,", "Press REVERSE", HELP);
  QioIOQ* q = qio_getioq();
  if (!q)
  {
    txt_print(-1, 20, "Ran out of IOQ's", BAD);
    WaitFor(SW_REVERSE);
    return 1;
  }
  q->timeout = CHECK_TIMEOUT;
  // 3.
  LoadList(k, q);
  // 4.
  const uint32_t files = fsys_volume()->count;
  // This must come before the memset and the walk, since the file number indexes s_file_status.
  if (k.buffer_bytes <= 4096 || files > MAX_CHECKED_FILES)
  {
    txt_print(-1, 20, "Sorry, not enough free memory to run this test", BAD);
    WaitFor(SW_REVERSE | SW_ABORT);
    qio_freeioq(q);
    return 0;
  }
  libc::memset(s_file_status, 0, files);
  // 5. The root's open says the volume is there; its table is the mount's.
  const uint32_t root = fsys_wait(q, qio_open(q, "/d0/.", 0));
  if (Failed(root))
  {
    StatusText(0, 20, root, WARN);
    WaitFor(SW_REVERSE);
    qio_freeioq(q);
    return 1;
  }
  fsys_wait(q, qio_close(q));
  // 6.
  k.abandoned = !CheckFiles(k, q);
  // 7.
  if (!k.abandoned)
  {
    ShowCounts(k);
    Verdict(k, files);
    // 8.
    WaitFor(SW_REVERSE);
  }
  qio_freeioq(q);
  return 0;
}
