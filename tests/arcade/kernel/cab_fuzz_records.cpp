// cab_fuzz_records.cpp -- battery RAM images through ee_init, every getter and a writer pass:
// nothing may read or write outside the records, and what the writer leaves must read back
// clean.
#include <cstdint>
#include <cstring>

#include "tests/arcade/kernel/cab_fuzz_board.h"

#include "cabinet/nvram/ee.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  uint8_t* bram = CabFuzzBoard();
  std::memset(bram, 0, board::BRAM_LANES);
  if (size)
    std::memcpy(bram, data, size < board::BRAM_LANES ? size : board::BRAM_LANES);
  cab_io_w32(CAB_WATCHDOG, 0);

  const int first = ee_init();
  uint32_t sum = 0;
  for (int n = 0; n <= EE_COUNTERS; n++)
    sum += uint32_t(ee_get(n));
  for (int h = 0; h < EE_HISTOGRAMS; h++)
    for (int bin = 0; bin <= 20; bin++)
      sum += uint32_t(ee_hist_get(h, bin));
  for (int t = 0; t <= EE_TABLES; t++)
    for (int i = 0; i <= EE_TABLE_ENTRIES; i++)
      if (const uint8_t* e = ee_table_entry(t, i, nullptr, nullptr); e && i < EE_TABLE_ENTRIES)
        sum += e[0] + e[11];
  (void)sum;

  // Changes from the input's first bytes, then the whole writer.
  const uint8_t k = size ? data[0] : 0;
  ee_add(k % EE_COUNTERS, k);
  ee_hist_add(k % EE_HISTOGRAMS, k % 8, size > 1 ? data[1] : 0);
  const EeTableEntry entry = {uint32_t(k) << 8, {k}};
  ee_table_insert(k % EE_TABLES, &entry, k % EE_TABLE_ENTRIES);
  ee_finish();
  cab_io_w32(CAB_WATCHDOG, 0);
  if (ee_init() != 1)
    __builtin_trap(); // the writer left a record that does not read back clean
  (void)first;
  return 0;
}
