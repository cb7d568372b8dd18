// st_disk.h -- the disk tests: a surface read of the drive with its rates and bad sectors,
// and a check of every copy of every file of the volume against its checksum list.
//
// Serves the main menu: disk_test_menu, drive_test, fsys_check, drive_select, check_continue,
// disk_word_sum.
#pragma once

#include <cstdint>

struct StMenu;
struct QioIOQ;

constexpr int DISK_CHUNK = 63; // sectors a read
constexpr uint32_t DISK_WORK_BYTES = 65536;

// "DISK TESTS": the drive test and the file-system check.
int disk_test_menu(const StMenu* entry);
int drive_test(const StMenu* entry);
// The drive test's screen and counts over its passes.
struct DriveTestState
{
  int r; // the layout's first row
  uint32_t uncorrectables, correctables;
  int listed;        // bad sectors on the screen's list
  uint32_t unlisted; // found once the list was full
  bool error_shown, correctable_shown;
  double low, high;                  // MB/s
  uint32_t ticks, sectors;           // toward the next rate
  uint32_t drawn;                    // the frame of the last wait
  uint32_t chunks, last_chunk, read; // reads asked, the last one's sectors, sectors read well
};
// One pass over `total` sectors through `ioq` (open on the drive); false when REVERSE ended it.
bool drive_test_pass(DriveTestState* t, QioIOQ* ioq, uint32_t total);

// 1 when the check could not start, else 0; interactive 0 shows no mount message or help.
int fsys_check(int interactive);
// The drive chosen among those of `mask`, or -1 (REVERSE); asks only with more than one.
int drive_select(uint32_t mask);
// 1 when REVERSE ended the wait for ABORT (or 180 frames).
int check_continue();
// Adds `count` bytes to a little-endian word sum, the last partial word padded with zeros.
uint32_t disk_word_sum(uint32_t sum, const uint8_t* bytes, uint32_t count);
