// cabvol_fuzz.cpp -- volume images through the reader dumpcabvol uses: any bytes must give a
// report, within the reads it allows, and never a crash.
#include <cstddef>
#include <cstdint>

#include "tools/cabvol/cabvol_read.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  cabvol::MemoryDisk disk(data, size);
  // A budget of a few times the input keeps each run short.
  const cabvol::VolumeReport r = cabvol::ReadVolume(disk, 4 * size + 64 * cabvol::SECTOR);
  for (const cabvol::FileInfo& f : r.files)
    for (const auto& set : f.sets)
      for (const cabvol::Extent& e : set)
        if (uint64_t(e.lba) + e.count > r.sectors)
          __builtin_trap(); // an extent off the drive was kept
  return 0;
}
