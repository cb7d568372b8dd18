// tweak_fuzz.cpp -- fuzz target over the tuning file "zq_tweak.bin": the input is the file,
// loaded through the start-up path; every track's race-time block must then hold only finite
// values (the file's or the built-in ones), and selecting each track and asking its start
// times and bonuses for levels and checkpoints taken from the input (any sign, any size) must
// give finite times (for values below 1e30). A result is then recorded on each track with a place
// from the input.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/track.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/track_fakes.h"
#include "tests/support/boat/tweak_file.h"
#include "tests/support/fuzz_host_root.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
namespace fs = std::filesystem;
fs::path g_folder;

int32_t Get32(const uint8_t* data, size_t size, size_t at)
{
  uint32_t v = 0;
  for (size_t k = 0; k < 4 && at + k < size; ++k)
    v |= static_cast<uint32_t>(data[at + k]) << (8 * k);
  return static_cast<int32_t>(v);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        // The built-in blocks as a whole file, a block and a half of it, and one with a NaN.
        std::vector<uint8_t> file = boat_tweak::DefaultFile();
        fuzz_seeds::Write("defaults", file);
        fuzz_seeds::Write("short", file.data(), TRACK_TWEAK_BYTES * 3 / 2);
        const float nan = std::nanf("");
        std::memcpy(&file[5 * TRACK_TWEAK_BYTES + 8], &nan, 4);
        fuzz_seeds::Write("nan", file);
      });
  g_folder = fuzz_host_root::Make("boat_tweak_fuzz");
  boat_fakes::Init(1u << 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  {
    std::ofstream out(g_folder / TRACK_TWEAK_FILE, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  boat_fakes::ResetTrackFlow();
  track_InitTweaks();
  // Finite values far past any race time may still overflow in the curve; below 1e30 seconds
  // every answer must be finite.
  bool sane = true;
  for (int t = 0; t < TRACK_COUNT; ++t)
    for (const auto& row : track_Table[t].tweak)
      for (float v : row)
      {
        if (!std::isfinite(v))
          std::abort();
        sane = sane && std::fabs(v) < 1e30f;
      }
  for (int t = -1; t <= TRACK_COUNT; ++t)
  {
    track_Select(t);
    const int32_t level = Get32(data, size, static_cast<size_t>(t + 1) * 4);
    const int32_t checkpoint = Get32(data, size, static_cast<size_t>(t + 1) * 4 + 60);
    const float b = track_GetTweakValueB(t, level);
    const float a = track_GetTweakValueA(t, level, checkpoint);
    if (sane && (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(hud_TimeLeft)))
      std::abort();
    boat_fakes::SetLocalPlace(static_cast<uint32_t>(checkpoint));
    game_TwoPlayer = level & 1;
    track_RecordResult();
    if (track_IsCompleted(t) > 1)
      std::abort();
  }
  return 0;
}
