// ee.h -- the battery RAM's records: the error-correcting code, the counters, histograms and
// sorted tables, and the background writer.
//
// Serves the self-test, the game and the drivers that count errors: ee_init, ee_get, ee_set,
// ee_add, ee_hist_*, ee_table_entry, ee_table_insert, ee_flush, ee_finish; and the code's
// helpers for the tools and tests: EeRecordLength, EeEncode, EeDecode.
#pragma once

#include <cstdint>

constexpr int EE_COUNTERS = 68;
constexpr int EE_HISTOGRAMS = 5;
constexpr int EE_TABLES = 8, EE_TABLE_ENTRIES = 10, EE_TABLE_ENTRY_SIZE = 12;
constexpr int EE_RECORDS = 16;
constexpr int EE_MAIN_BYTES = 95, EE_FAST_BYTES = 18;
constexpr uint32_t EE_SIGNATURE = 0x80CE7B51;
constexpr int EE_SIZE = 2048; // the records' lanes; the high-score tables follow
constexpr int EE_FAST_BASE = 1339;

// The record's length for n data bytes: parity, check bytes at the powers of two, the data.
int EeRecordLength(int n);
// Writes the n data bytes with their parity and check bytes into `record`.
void EeEncode(const uint8_t* data, int n, uint8_t* record);
// Reads a record back: 1 clean, -1 corrected, -2 uncorrectable; the data (corrected where it
// could be) goes to `data`.
int EeDecode(const uint8_t* record, int n, uint8_t* data);

// Reads every record; negative when the stored main block could not be used (the defaults
// were set and everything is being written anew).
int ee_init();
// Counter n (0-67), or -1.
int32_t ee_get(int n);
int ee_set(int n, uint32_t value);
int32_t ee_add(int n, int32_t delta);

// A histogram's description for the statistics screens: its title (bin labels follow it,
// separated by tabs, where the bins are named), its bins and their values.
struct EeHistDesc
{
  const char* title;
  uint8_t bins;
  uint8_t halve_mask; // the histograms halved with it when a bin overflows
  uint16_t first;     // the first bin's upper value (0: named bins)
  uint16_t step;      // each further bin's width
};
// Histogram h's description (null beyond them).
const EeHistDesc* ee_hist_desc(int h);

int ee_hist_get(int h, int bin);
void ee_hist_set(int h, int bin, int value);
void ee_hist_clear(int h);
void ee_hist_halve(int h);
void ee_hist_add(int h, int bin, int delta);

// A sorted table's entry: a key (stored big-endian) and its data.
struct EeTableEntry
{
  uint32_t key;
  uint8_t data[8];
};
// The address of entry `index` of table t (null beyond them); size and step of the entries.
uint8_t* ee_table_entry(int t, int index, int* size_out, int* step_out);
// Shifts the entries from `index` down (the last falls out) and stores `entry` there.
void ee_table_insert(int t, const EeTableEntry* entry, int index);

// The writer's step (one byte a frame); with the finish flag (ee_finish) it runs until
// nothing is pending.
void ee_flush();
// Writes everything pending now: before a reboot, and for the tools.
void ee_finish();

// The writer's and the reads' counts.
struct EeStats
{
  uint32_t corrected, uncorrectable;
  uint32_t verify_errors, failures, timeouts;
  uint16_t dirty, started;
};
extern EeStats g_ee_stats;

// The self-test's default settings, run when the main block is unusable.
void st_defaults();
