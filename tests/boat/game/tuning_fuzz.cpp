// The tuning file: the input is the file, loaded through the console's file I/O. Every track's
// race-time block then holds only finite values, each either the file's record or the built-in
// block, and the count of tracks from the file matches.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boat/engine/track.h"
#include "boat/game/tuning.h"
#include "tests/support/boat/tweak_file.h"
#include "tests/support/fuzz_host_root.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
namespace fs = std::filesystem;
fs::path g_folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        std::vector<uint8_t> file = boat_tweak::DefaultFile();
        fuzz_seeds::Write("defaults", file);
        fuzz_seeds::Write("two_records", file.data(), 2 * TRACK_TWEAK_BYTES);
        const float inf = INFINITY;
        std::memcpy(&file[7 * TRACK_TWEAK_BYTES + 100], &inf, 4);
        fuzz_seeds::Write("infinite", file);
      });
  g_folder = fuzz_host_root::Make("boat_tuning_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  {
    std::ofstream out(g_folder / TRACK_TWEAK_FILE, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string path = std::string("host0:") + TRACK_TWEAK_FILE;
  const int32_t fromFile = tweak_LoadFrom(path.c_str());
  int32_t matched = 0;
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    for (const auto& row : track_Table[t].tweak)
      for (float v : row)
        if (!std::isfinite(v))
          std::abort();
    const size_t at = static_cast<size_t>(t) * TRACK_TWEAK_BYTES;
    const bool file = at + TRACK_TWEAK_BYTES <= size &&
                      std::memcmp(track_Table[t].tweak, data + at, TRACK_TWEAK_BYTES) == 0;
    const bool builtIn =
        std::memcmp(track_Table[t].tweak, track_DefaultTweak(t), TRACK_TWEAK_BYTES) == 0;
    if (!file && !builtIn)
      std::abort();
    matched += file ? 1 : 0;
  }
  // A record equal to the built-ins counts as from the file either way.
  if (fromFile > matched)
    std::abort();
  return 0;
}
