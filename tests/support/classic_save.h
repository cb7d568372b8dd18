// classic_save.h -- the classic games' save file ("qtgames.sav") as they write it, for the tests
// whose card must hold one the launcher takes: a word checksum over the words after it, version
// 23 at byte 24 and the saved size 21,732 at byte 28. `payload` (shorter than 20 bytes, so that
// it stays clear of those words) goes in from byte 4. The games' own signature is not made, so
// a game that checks it still finds the save damaged.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace classicsave
{

constexpr int FILE_SIZE = 24580;

inline std::string Make(const std::string& payload = {})
{
  std::string file(FILE_SIZE, '\0');
  std::memcpy(file.data() + 4, payload.data(), payload.size());
  const uint32_t version = 23, saved_size = 21732;
  std::memcpy(file.data() + 24, &version, 4);
  std::memcpy(file.data() + 28, &saved_size, 4);
  uint32_t sum = 0;
  for (int at = 4; at < FILE_SIZE; at += 4)
  {
    uint32_t word;
    std::memcpy(&word, file.data() + at, 4);
    sum += word;
  }
  std::memcpy(file.data(), &sum, 4);
  return file;
}

} // namespace classicsave
