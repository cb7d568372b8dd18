// sample_fuzz.cpp -- a sample file of any content read through sample_LoadFile from a world
// served by klvrn in process: more records than buffers, strings without their terminator, id 0,
// rate 0, sizes of any width. The load never reads past the object, every record it takes finds
// a buffer or is refused, and unloading the file gives every buffer number back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tools/mkrecord/record_text.h"
#include "tools/mktruckdata/truck_sound.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/r2.h"
#include "truck/engine/sys.h"
#include "truck/game/dsound.h"
#include "truck/game/sample.h"

namespace
{
constexpr const char* NAME = "DG_SOUNDF01";

std::vector<uint8_t> Parse(const std::string& text)
{
  std::string error;
  return mkrecord::Parse(text, &error);
}

std::string Records(int count, const char* extra)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "BEGIN_RECORD NO_KEY\nSAMPLE_FULL_PATH str d:\\s\\F" + std::to_string(i) +
            ".wav\nSAMPLE_ID one " + std::to_string(0x5000 + i) +
            "\nSAMPLE_SIZE one 4800\nSAMPLE_RATE one 24000\nSAMPLE_LOOP_POINT one 1376\n" + extra;
  return text;
}

void WriteSeeds()
{
  std::vector<r2build::Entry> world;
  trucksound::Add(&world, nullptr);
  for (const r2build::Entry& e : world)
    fuzz_seeds::Write(e.name, e.data);
  fuzz_seeds::Write("more_than_128", Parse(Records(140, "")));
  fuzz_seeds::Write("rate_0_huge", Parse(Records(3, "SAMPLE_RATE one 0\nSAMPLE_SIZE one "
                                                    "0x7FFFFFFF\nSAMPLE_LOOP_POINT one -1\n")));
  fuzz_seeds::Write("last_id_0", Parse(Records(2, "") + "BEGIN_RECORD NO_KEY\nSAMPLE_ID one 0\n"));
  fuzz_seeds::Write("same_id", Parse(Records(1, "") + Records(1, "")));
  // A string running to the object's end without its terminator.
  std::vector<uint8_t> cut = Parse(Records(1, "SAMPLE_DESCRIPTION str abcdefghijkl\n"));
  cut.pop_back();
  fuzz_seeds::Write("string_without_end", cut);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<r2build::Entry> world = {{NAME, std::vector<uint8_t>(data, data + size), {}}};
  std::vector<mkgdf::Input> files;
  std::string error;
  if (!truckworld::Files(world, &files, &error))
    return 0;
  if (!truck_support::BootArchive("sample_fuzz", files))
    return 0;
  if (sys_IsStarted())
    sys_Shutdown();
  if (truck_support::StartEngine() != 1 || r2_Open("gd3.r2") != 0)
    return 0;
  static const bool started = sample_Init() == 1 && dsound_IsInitialised();
  if (!started)
    std::abort();
  const int seen = sample_LoadFile(NAME);
  const int again = sample_UnloadFile(NAME);
  if (seen != again || sample_FreeBuffers() != DSOUND_BUFFERS)
  {
    std::fprintf(stderr, "load saw %d records, unload %d; %d buffer numbers free\n", seen, again,
                 sample_FreeBuffers());
    std::abort();
  }
  r2_Close();
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
