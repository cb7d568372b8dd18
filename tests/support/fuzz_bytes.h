// fuzz_bytes.h -- a fuzz target's input read front to back, one value after another. Past its
// end every byte reads 0, so any input, the empty one too, is a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz_bytes
{
struct Reader
{
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // The next `count` bytes (at most 4), the first the lowest.
  uint32_t Le(int count)
  {
    uint32_t v = 0;
    for (int k = 0; k < count; ++k)
      v |= static_cast<uint32_t>(Byte()) << (8 * k);
    return v;
  }
  uint16_t Word16() { return static_cast<uint16_t>(Le(2)); }
  uint32_t Word32() { return Le(4); }
  // A signed byte times `scale`.
  float Signed(float scale) { return static_cast<float>(static_cast<int8_t>(Byte())) * scale; }
  // -1..1 from one byte.
  float Unit() { return (static_cast<float>(Byte()) - 127.5f) / 127.5f; }
  // Any float from four bytes, NaNs and infinities included.
  float Bits()
  {
    const uint32_t w = Word32();
    float f;
    std::memcpy(&f, &w, sizeof(f));
    return f;
  }
  size_t Left() const { return size - at; }
  // The next `count` bytes as they are (count <= Left()).
  const uint8_t* Take(size_t count)
  {
    const uint8_t* p = data + at;
    at += count;
    return p;
  }
};
} // namespace fuzz_bytes
