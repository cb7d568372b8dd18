// Attract script objects built line by line, as the world file stores them.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace attract_fixture
{
struct Line
{
  std::string keyword; // copied into the 12 keyword bytes (at most 12; 12 leaves no NUL)
  float delay;
  std::vector<float> params;
  int32_t number = 0;        // 0: the line's position, from 10 in steps of 10
  int32_t count = INT32_MIN; // parameter count written; INT32_MIN: params.size()
};

// The object's bytes: u16 line count (`count`, or the number of lines), an unread u16, lines.
inline std::vector<uint8_t> Script(const std::vector<Line>& lines, int32_t count = -1)
{
  std::vector<uint8_t> out(4, 0);
  const uint16_t n = static_cast<uint16_t>(count < 0 ? lines.size() : count);
  std::memcpy(out.data(), &n, 2);
  auto put = [&out](const void* p, size_t size)
  {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + size);
  };
  int32_t k = 0;
  for (const Line& l : lines)
  {
    k += 10;
    const int32_t number = l.number ? l.number : k;
    put(&number, 4);
    put(&l.delay, 4);
    char keyword[12] = {};
    std::memcpy(keyword, l.keyword.data(), l.keyword.size() < 12 ? l.keyword.size() : 12);
    put(keyword, 12);
    const int32_t c = l.count == INT32_MIN ? static_cast<int32_t>(l.params.size()) : l.count;
    put(&c, 4);
    for (float p : l.params)
      put(&p, 4);
  }
  return out;
}

// Word-aligned copy, as the object loader places objects.
inline std::vector<uint32_t> Aligned(const std::vector<uint8_t>& bytes)
{
  std::vector<uint32_t> words(bytes.size() / 4 + 1, 0);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}
} // namespace attract_fixture
