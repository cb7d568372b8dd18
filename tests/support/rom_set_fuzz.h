// rom_set_fuzz.h -- a polygon board's ROM set archive damaged as a fuzz input asks, for the
// targets that load it: each image missing, cut or padded to a length the input gives, of the
// board's own size, or of that size claiming more than the archive holds; the bytes of every
// image are the rest of the input, repeated. The target then knows which loads must be refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/classic_archive.h"
#include "tests/support/fuzz_seeds.h"

namespace test_support
{
struct RomImage
{
  const char* name;
  uint32_t bytes;
  bool needed; // a program image, without which the board cannot run
};

// The archive's file holds the largest archive these images make: each at most twice its size.
inline size_t RomSetArchiveLength(const std::vector<RomImage>& images)
{
  size_t length = 0x1000;
  for (const RomImage& image : images)
    length += 2 * size_t(image.bytes) + 16;
  return length;
}

// One kind byte an image (0 missing, 1 of the length a 16-bit word gives, up to twice the
// image's size, 2 whole, 3 whole, and the last entry claiming as many bytes as a word gives past
// the file's end), then the images' bytes. Returns whether a needed image is missing or shorter
// than its size, so that the load must refuse the set.
inline bool LayRomSet(MappedArchive& archive, const std::vector<RomImage>& images,
                      const uint8_t* data, size_t size)
{
  size_t at = 0;
  const auto byte = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
  const auto word = [&]()
  {
    const uint32_t high = byte();
    return high << 8 | byte();
  };
  std::vector<std::pair<std::string, size_t>> entries;
  uint32_t shortBy = 0;
  bool mustRefuse = false;
  for (const RomImage& image : images)
  {
    const int kind = byte() % 4;
    size_t length = image.bytes;
    if (kind == 1)
      length = size_t(word()) * 2 * image.bytes >> 16;
    if (kind == 3)
      shortBy = word() + 1;
    mustRefuse |= image.needed && (kind == 0 || length < image.bytes);
    if (kind != 0)
      entries.emplace_back(image.name, length);
  }
  // The claim is the last entry's, whichever image asked for it: bytes past the file's end make
  // no short image whole.
  const std::vector<uint8_t*> where = archive.Lay(entries, shortBy);
  for (size_t e = 0; e < entries.size(); ++e)
    RepeatInput(where[e], entries[e].second, data + at, size - at, 1, 0);
  return mustRefuse;
}

// Seeds: the whole set, each program image missing and cut, the others missing, short and
// claiming past the end; their bytes are the file at `program` (an assembled board program with
// its vectors, so that the reset starts it) or, where the build made none, zeros.
inline void WriteRomSetSeeds(const std::vector<RomImage>& images, const std::string& program)
{
  std::ifstream in(program, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty())
    bytes.assign(64, 0);
  const std::vector<uint8_t> whole(images.size(), 2);
  fuzz_seeds::Write("whole", whole, bytes.data(), bytes.size());
  for (size_t i = 0; i < images.size(); ++i)
  {
    const std::string name = images[i].name;
    std::vector<uint8_t> missing = whole, cut = whole, over = whole;
    missing[i] = 0;
    cut[i] = 1;
    // Just short of the image's size, or a quarter of it.
    cut.insert(cut.begin() + static_cast<std::ptrdiff_t>(i) + 1,
               {uint8_t(images[i].needed ? 0x7F : 0x20), uint8_t(images[i].needed ? 0xF0 : 0)});
    over[i] = 3;
    over.insert(over.begin() + static_cast<std::ptrdiff_t>(i) + 1, {0x10, 0});
    fuzz_seeds::Write("missing-" + name, missing, bytes.data(), bytes.size());
    fuzz_seeds::Write("cut-" + name, cut, bytes.data(), bytes.size());
    if (!images[i].needed)
      fuzz_seeds::Write("claims-past-end-" + name, over, bytes.data(), bytes.size());
  }
}
} // namespace test_support
