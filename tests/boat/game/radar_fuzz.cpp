// Radar map objects: the input is the object. A map the checks accept gives windows whose
// pieces' pixel rows all lie inside the object, for positions and headings from the input, and
// composing those windows into a radar texture reads and writes nothing outside (the sanitizers
// watch the object's copy and the texels).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "boat/game/radar.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
// A tw x th map whose tiles follow one another, tile `hole` empty (-1 for none).
std::vector<uint8_t> Map(int32_t tw, int32_t th, int32_t hole)
{
  const int32_t n = tw * th;
  std::vector<int32_t> words(3 + 256 + static_cast<size_t>(n) * 257, 0);
  words[0] = n;
  words[1] = tw;
  words[2] = th;
  for (int32_t k = 0; k < n; ++k)
    words[259 + static_cast<size_t>(k)] = k == hole ? -1 : k * 1024;
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  for (size_t i = (259 + static_cast<size_t>(n)) * 4; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7);
  return bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        fuzz_seeds::Write("map_16x40", Map(16, 40, -1));
        fuzz_seeds::Write("map_3x2_hole", Map(3, 2, 4));
        fuzz_seeds::Write("map_1x1", Map(1, 1, -1));
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  // The object as the loader places it: word-aligned, zero to the word after its end. The copy
  // lives in one buffer kept from input to input (a fresh one cost its zeroing and page faults,
  // most of an input's time), poisoned past the object so the sanitizers still see its end.
  static std::vector<uint32_t> buffer;
  const size_t count = (size + 3) / 4 + 1;
  ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.size() * 4);
  if (buffer.size() < count)
    buffer.resize(count);
  uint32_t* words = buffer.data();
  std::memcpy(words, data, size);
  std::memset(reinterpret_cast<uint8_t*>(words) + size, 0, count * 4 - size);
  ASAN_POISON_MEMORY_REGION(words + count, (buffer.size() - count) * 4);
  RadarMap map{};
  if (!radar_ParseMap(words, size, &map))
    return 0;
  const auto* base = reinterpret_cast<const uint8_t*>(words);
  const size_t area = size - static_cast<size_t>(map.pixels - base);
  for (int k = 0; k < 8; ++k)
  {
    int32_t raw[3] = {0, 0, 0};
    const size_t at = size > 12 ? (static_cast<size_t>(k) * 12) % (size - 12) : 0;
    std::memcpy(raw, data + at, size >= at + 12 ? 12 : 0);
    const float x = static_cast<float>(raw[0] % 200000), z = static_cast<float>(raw[1] % 200000);
    RadarWindow w{};
    float centre[2];
    hud_ComputeRadarTiles(map, x, z, raw[2], 300.0f, 1000.0f, &w, centre);
    if (w.empty)
      continue;
    if (w.columns < 1 || w.columns > 5 || w.rows < 1 || w.rows > 5)
      std::abort();
    for (int r = 0; r < w.rows; ++r)
      for (int c = 0; c < w.columns; ++c)
      {
        const RadarPiece& p = w.pieces[r][c];
        if (p.offset < 0)
          continue;
        // The lowest row starts at offset; the piece's upper rows follow 32 bytes apart.
        const int64_t last = int64_t{p.offset} + int64_t{p.height - 1} * RADAR_TILE + p.width - 1;
        if (p.offset < 0 || last >= static_cast<int64_t>(area) || p.width < 1 || p.height < 1)
          std::abort();
      }
    static std::vector<uint8_t> texels(RADAR_WINDOW * RADAR_WINDOW * 4);
    radar_ComposeWindow(map, w, texels.data());
  }
  return 0;
}
