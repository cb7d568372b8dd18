// Restore of random stores: the input lays out a stored bookkeeping image block by block. Byte 0:
// bit 0 damages the checksum; then six 16-bit stored counts (which may be short, long or run past
// the image), then the words that fill the store from word 4 on, count words included. Whatever
// the counts, the restore reads inside the store, and the image keeps its header, its own counts
// and a right checksum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/game/nvram.h"
#include "tests/support/fuzz_target.h"

namespace
{
std::vector<uint32_t> s_words;

// The store's accessors run for every word of the image, twice an input: one unsigned test
// each.
uint32_t Read(void*, int index)
{
  if (static_cast<unsigned>(index) >= NVRAM_WORDS)
    std::abort();
  return s_words[static_cast<size_t>(index)];
}
void Commit(void*, uint32_t, int index)
{
  if (static_cast<unsigned>(index) >= NVRAM_WORDS)
    std::abort();
}
int End(void*)
{
  return 1;
}
const NvramStore STORE{Read, Commit, End, nullptr};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  s_words.assign(NVRAM_WORDS, 0);
  size_t at = 1;
  uint16_t stored[6] = {};
  const size_t countBytes = std::min<size_t>(size - at, sizeof(stored));
  std::memcpy(stored, data + at, countBytes);
  at += countBytes;
  // The rest fills the words after the count words, which are placed by the stored counts.
  const size_t fill = std::min<size_t>((size - at) / 4, NVRAM_WORDS - 4);
  std::memcpy(&s_words[4], data + at, fill * 4);
  size_t pos = 4;
  for (uint16_t c : stored)
  {
    if (pos >= NVRAM_WORDS)
      break;
    s_words[pos] = c;
    pos += 1 + c;
  }
  s_words[0] = 1;
  s_words[1] = NVRAM_MAGIC;
  s_words[2] = 1;
  s_words[3] = nvram_ImageChecksum(s_words.data()) ^ (data[0] & 1u);
  nvram_UseStore(&STORE);
  nvram_Boot();
  nvram_UseStore(nullptr);
  const uint32_t* image = nvram_Image();
  const int counts[][2] = {{4, 86}, {91, 260}, {352, 65}, {418, 1}, {420, 716}, {1137, 182}};
  for (const auto& c : counts)
    if (image[c[0]] != static_cast<uint32_t>(c[1]))
      std::abort();
  if (image[1] != NVRAM_MAGIC || image[3] != nvram_ImageChecksum(image))
    std::abort();
  static const std::vector<uint32_t> zeros(NVRAM_WORDS - 1320, 0);
  if (std::memcmp(image + 1320, zeros.data(), zeros.size() * 4) != 0)
    std::abort();
  return 0;
}
