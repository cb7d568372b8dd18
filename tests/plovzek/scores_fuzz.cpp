// scores_fuzz.cpp -- a random "plovzpr.dat" (any length) and random persistent data (settings
// and every board's names and scores) through the load's injection and the save: no host crash
// and nothing outside the image or the names' fields (the sanitizers watch). The first two bytes
// give the image's length (the input's end cuts it short), the bytes after the image fill the
// persistent block: a whole image is as long as the default largest input, so an image that
// took the input first left the persistent data empty in every input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/source/PersistentData.h"
#include "framework/source/ps2/CrossLaunchBlock.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"

namespace
{
// Seeds: a whole image and a short one, each with a persistent block holding three scores.
void WriteSeeds()
{
  CrossLaunchBlock clb{PD_BLOCK_SIZE};
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(clb.GetPayload());
  pd.SetScoreEntry(PLOVZEK_GAME_ID, 0, "ACE", 1, 123456, 0);
  pd.SetScoreEntry(PLOVZEK_GAME_ID, 1, "BOB", 0, 777, 0);
  pd.SetScoreEntry(PLOVZEK_GAME_ID, 4, "CAT", 4, 0x12345, 0);
  const uint8_t* block = pd.GetData();
  const std::vector<uint8_t> data(block, block + pd.GetDataSize());
  for (const uint32_t length : {PLOVZEK_ZPR_SIZE, 100u})
  {
    std::vector<uint8_t> input = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    for (uint32_t i = 0; i < length; i++)
      input.push_back(static_cast<uint8_t>(i * 7 + 3));
    input.insert(input.end(), data.begin(), data.end());
    fuzz_seeds::Write(length == PLOVZEK_ZPR_SIZE ? "whole" : "short", input);
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool ready = false;
  if (!ready)
  {
    PlovzekAllocMemory();
    ready = true;
  }
  const size_t head = std::min<size_t>(size, 2);
  const size_t asked = head == 2 ? static_cast<size_t>(data[0] | data[1] << 8) : 0;
  const size_t image = std::min(asked, size - head);
  PlovzekLoadZprImage(data + head, image);
  CrossLaunchBlock clb{PD_BLOCK_SIZE};
  cPersistentDataManager pd;
  pd.LoadGameInfoFromStorage(clb.GetPayload());
  // The rest fills the whole persistent block: settings, scores and initials as they come.
  const uint8_t* rest = data + head + image;
  const size_t n = size - head - image;
  uint8_t* block = pd.GetData();
  if (block && n > 0)
    for (int at = 0; at < pd.GetDataSize(); at += static_cast<int>(n))
      std::memcpy(block + at, rest,
                  std::min<size_t>(n, static_cast<size_t>(pd.GetDataSize() - at)));
  PlovzekInjectPersistentData(pd);
  PlovzekSaveScores(pd);
  return 0;
}
