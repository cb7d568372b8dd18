// scores_fuzz.cpp -- a random "plovzpr.dat" (any length) and random persistent data (settings
// and every board's names and scores) through the load's injection and the save: no host crash
// and nothing outside the image or the names' fields (the sanitizers watch).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/source/PersistentData.h"
#include "framework/source/ps2/CrossLaunchBlock.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool ready = false;
  if (!ready)
  {
    PlovzekAllocMemory();
    ready = true;
  }
  const size_t image = std::min<size_t>(size, PLOVZEK_ZPR_SIZE);
  PlovzekLoadZprImage(data, image);
  CrossLaunchBlock clb{PD_BLOCK_SIZE};
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(clb.GetPayload());
  // The rest fills the whole persistent block: settings, scores and initials as they come.
  const uint8_t* rest = data + image;
  const size_t n = size - image;
  uint8_t* block = pd.GetData();
  if (block && n > 0)
    for (int at = 0; at < pd.GetDataSize(); at += static_cast<int>(n))
      std::memcpy(block + at, rest,
                  std::min<size_t>(n, static_cast<size_t>(pd.GetDataSize() - at)));
  PlovzekInjectPersistentData(pd);
  PlovzekSaveScores(pd);
  return 0;
}
