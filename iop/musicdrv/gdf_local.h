// gdf_local.h -- pieces shared by the driver's file-side sources.
#pragma once

#include <cstdint>

namespace musicdrv
{
// Forgets the read queue, its thread and the liner file (module start).
void QueueReset();
// Directory entries of the first archive (benchmarks, tests).
uint32_t gdfArchiveEntries();
// Forgets every archive and open handle, giving back their memory (fuzzing, benchmarks:
// the driver itself never unmounts).
void gdfDropArchives();
} // namespace musicdrv
