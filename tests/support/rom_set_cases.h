// rom_set_cases.h -- a polygon board's ROM set loaded from archives damaged one way each: every
// program image missing, cut, or cut by the archive's end, and the archive not one at all, are
// refused by name; the zero-power RAM missing or short is not, and a whole set lands in the
// board. The board's test gives its images, its archive's name and its load.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/source/resfile.h"
#include "tests/support/classic_archive.h"
#include "tests/support/rom_set_fuzz.h"

namespace test_support
{
// load: allocates the board and loads the set, returning what it refused (null: nothing);
// program: where the first image lands.
template <typename Load>
void ExpectRomSetRefusals(const std::vector<RomImage>& images, const char* archive,
                          const char* prefix, Load load, const uint8_t* (*program)())
{
  const std::filesystem::path path = ClassicHostRoot(prefix) / "classic" / archive;
  // The set with image `which` (none past the end) `length` bytes long (0: missing) and put
  // last, so that a claim past the archive's end is its own.
  const auto write = [&](size_t which, size_t length, uint32_t shortBy)
  {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (size_t i = 0; i <= images.size(); ++i)
    {
      const size_t k = i < which ? i : i == images.size() ? which : i + 1;
      if (k >= images.size() || (k == which && length == 0))
        continue;
      entries.emplace_back(images[k].name,
                           std::vector<uint8_t>(k == which ? length : images[k].bytes,
                                                static_cast<uint8_t>(0x41 + k)));
    }
    WriteArchive(path, entries, shortBy);
  };
  write(images.size(), 0, 0);
  EXPECT_EQ(load(), nullptr) << "the whole set";
  EXPECT_EQ(program()[0], 0x41) << "the program image in the board";
  for (size_t i = 0; i < images.size(); ++i)
  {
    const RomImage& image = images[i];
    const char* refused = image.needed ? image.name : nullptr;
    const std::string name = image.name;
    write(i, 0, 0);
    EXPECT_STREQ(load(), refused) << name << " missing";
    write(i, image.bytes - 2, 0);
    EXPECT_STREQ(load(), refused) << name << " cut by two bytes";
    write(i, image.bytes - 16, 16);
    EXPECT_STREQ(load(), refused) << name << " cut by the archive's end";
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "not an archive\n";
  EXPECT_STREQ(load(), archive) << "not an archive";
  UnloadResFile();
}
} // namespace test_support
