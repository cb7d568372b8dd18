// soundcontent.cpp -- the generated sound index and call tables. Every game id is in a bank
// (sound number 1 + id % 64 of the front-end bank 40) with a length of 1 to 2.5 seconds, named
// by its number; a track's call table sends id i to sound 1 + i % 64 of the track's own bank,
// so that a recording tells the tracks and the ids apart.
#include "tools/mkzelvodata/soundcontent.h"

#include <cstdio>
#include <cstring>

namespace zelvosound
{
namespace
{
// The manager's bank table, by bank index.
constexpr int32_t kBankTable[28] = {1,  4,  3,  6,  5,  8,  0,  2,  7,  20, 25, 24, 28, 23,
                                    22, 26, 21, 27, 29, 30, 31, 32, 40, -1, 41, -1, 10, 11};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
  std::memcpy(b.data() + at, &v, 4);
}
} // namespace

std::vector<uint8_t> SoundIndex()
{
  std::vector<uint8_t> b(12 + 40 * kIds, 0);
  Put32(b, 4, 264);
  Put32(b, 8, kIds);
  for (uint32_t id = 0; id < kIds; ++id)
  {
    const uint16_t bank = 40, sound = static_cast<uint16_t>(1 + id % 64);
    const float seconds = 1.0f + 0.5f * static_cast<float>(id % 4);
    std::memcpy(b.data() + 12 + 8 * id, &bank, 2);
    std::memcpy(b.data() + 14 + 8 * id, &sound, 2);
    std::memcpy(b.data() + 16 + 8 * id, &seconds, 4);
    char name[32] = {};
    std::snprintf(name, sizeof(name), "SGAME_%03u", id);
    std::memcpy(b.data() + 12 + 8 * kIds + 32 * id, name, 32);
  }
  return b;
}

std::vector<uint8_t> CallTable(int bankNumber)
{
  std::vector<uint8_t> b(2048, 0);
  for (uint32_t id = 0; id < 512; ++id)
    Put32(b, 4 * id, (static_cast<uint32_t>(bankNumber) << 16) | (1 + id % 64));
  return b;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> CallFiles()
{
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (int32_t bank : kBankTable)
  {
    if (bank < 0)
      continue;
    char name[48];
    std::snprintf(name, sizeof(name), "ps2data/sound/track_%02d.scall", bank);
    files.emplace_back(name, CallTable(bank));
  }
  return files;
}
} // namespace zelvosound
