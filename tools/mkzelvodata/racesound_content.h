// racesound_content.h -- the race sounds' generated bank: bank 33, the drone engine that every
// other boat's engine plays (one looping engine note), which no bank-table entry names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zelvoracesound
{
constexpr int kDroneBank = 33;
// {"ps2data/sound/bnk_33.sh" | ".sb" | ".ss", bytes}: the bank's header, samples and (empty)
// stream.
std::vector<std::pair<std::string, std::vector<uint8_t>>> DroneBankFiles();
} // namespace zelvoracesound
