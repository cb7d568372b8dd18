// soundcontent.h -- the boat racer's generated sound tables: the sound index "I_SGAME_AA0"
// (entries and 32-byte names) and the call table of each bank number the bank table names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelvosound
{
constexpr uint32_t kIds = 512;

// The index object's bytes: {0, 264, N}, N entries {bank, sound, seconds}, N names.
std::vector<uint8_t> SoundIndex();
// The 2048-byte call table of a bank number: word i the port sound id game id i plays.
std::vector<uint8_t> CallTable(int bankNumber);
// {"ps2data/sound/track_NN.scall", bytes} for every bank number of the bank table.
std::vector<std::pair<std::string, std::vector<uint8_t>>> CallFiles();
} // namespace zelvosound
