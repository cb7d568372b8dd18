// hd.h -- the IDE drive as the queued-I/O device "rd0": 512-byte sectors by LBA, programmed
// I/O from the drive's interrupt, one request at a time under the drive's mutex.
//
// Serves the disk file system and the disk test: hd_init, hd_readwpos, hd_writewpos,
// hd_reg_read, hd_reg_write, hd_drive.
#pragma once

#include <cstdint>

struct QioIOQ;

// The driver's statuses.
enum : uint32_t
{
  HD_SUCC = 0x3500,
  HD_NODRIVE = 0x3402,
  HD_NOREQ = 0x3405,
  HD_TIMEOUT = 0x3409,
  HD_NOTREAD = 0x340B,
  HD_NOTWRITE = 0x340C,
  HD_UNCORR = 0x340D,
  HD_IDNF = 0x340E,
  HD_ABORT = 0x340F,
  HD_TRACK0 = 0x3410,
  HD_AMNF = 0x3411,
};

// The statistics the driver counts (one-byte counters that stop at 255).
enum : int
{
  HD_STAT_ANY = 50,
  HD_STAT_AMNF = 51,
  HD_STAT_TRACK0 = 52,
  HD_STAT_ABORT = 53,
  HD_STAT_IDNF = 54,
  HD_STAT_UNCORR = 55,
  HD_STAT_TIMEOUT = 56,
  HD_STAT_WRITE_FAULT = 57,
  HD_STAT_CORRECTABLE = 58,
};
// Adds 1 to statistic n unless it stands at 255.
void hd_stat(int n);

struct HdDrive
{
  bool installed, present, st9420;
  uint32_t select; // 0 or 0x10 in the drive/head register
  uint32_t cylinders, heads, sectors, per_cylinder, max_multiple, multiple;
  uint32_t total; // LBA sectors
  uint32_t cycle, cycle_flow;
  uint32_t bounces, requests, commands, resets;
  char serial[21], model[41];
};
const HdDrive* hd_drive();

// Installs "rd0" (once: a second call returns at once), resets the controller and identifies
// the drive; true when there is one.
bool hd_init();
// Position in sectors; the count in bytes. 0 when started, else the status (completed).
int hd_readwpos(QioIOQ* ioq, uint32_t lba, void* buffer, int32_t count);
int hd_writewpos(QioIOQ* ioq, uint32_t lba, const void* buffer, int32_t count);
uint32_t hd_reg_read(int reg);
// 0, or 1 when the drive stayed busy for 128 microseconds.
int hd_reg_write(int reg, uint32_t value);
