// replay_fuzz.cpp -- a boot batch of any content replayed under "-ll": the archive holds the
// files the boot reads (the world file and two port textures) and, as "cddata\fuzz.lin", the
// input, truncated, stale or from another phase. The phase opens the batch, loads the textures
// and opens the world file from it, and ends with its account; nothing reads past what the
// batch holds, and the readers refuse what does not fit.
#include <cstdint>
#include <string>
#include <vector>

#include "port/bgm_rpc_ee.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/r2.h"
#include "truck/engine/sys.h"
#include "truck/game/liner.h"

namespace
{
std::vector<mkgdf::Input> g_files;

// The boot's own files out of the demo archive.
std::vector<mkgdf::Input> BootFiles()
{
  std::string error;
  std::vector<mkgdf::Input> out;
  for (mkgdf::Input& f : truckworld::DemoArchive(&error))
    if (f.name == "gd3.r2" || f.name == "ps2data\\textures\\WHITE000000.tps" ||
        f.name == "ps2data\\textures\\pgtex.tps")
      out.push_back(std::move(f));
  return out;
}

void WriteSeeds()
{
  // The batch the boot's reads make, whole, cut short and with its parts swapped round.
  std::vector<uint8_t> batch;
  for (const char* name : {"ps2data\\textures\\WHITE000000.tps", "ps2data\\textures\\pgtex.tps"})
    for (const mkgdf::Input& f : BootFiles())
      if (f.name == name)
        batch.insert(batch.end(), f.bytes.begin(), f.bytes.end());
  for (const mkgdf::Input& f : BootFiles())
    if (f.name == "gd3.r2")
      batch.insert(batch.end(), f.bytes.begin(),
                   f.bytes.begin() + std::min<size_t>(f.bytes.size(), 4096));
  fuzz_seeds::Write("boot", {}, batch.data(), batch.size());
  fuzz_seeds::Write("boot_cut", {}, batch.data(), batch.size() / 2);
  std::vector<uint8_t> swapped(batch.begin() + batch.size() / 2, batch.end());
  swapped.insert(swapped.end(), batch.begin(), batch.begin() + batch.size() / 2);
  fuzz_seeds::Write("boot_swapped", {}, swapped.data(), swapped.size());
  fuzz_seeds::Write("one_byte", {}, batch.data(), 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  g_files = BootFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<mkgdf::Input> files = g_files;
  files.push_back({"cddata\\fuzz.lin", mkgdf::Bytes(data, data + size)});
  if (!truck_support::BootArchive("replay_fuzz", files))
    return 0;
  if (sys_IsStarted())
    sys_Shutdown();
  if (truck_support::StartEngine() != 1)
    return 0;
  // The driver's liner switch starts off after each boot.
  eeLinerEnable(0);
  GSettings.bLinearLoad = 1;
  liner_Open("fuzz.lin");
  for (const char* name : {"WHITE000000", "pgtex"})
  {
    const int index = texLoad(name);
    if (index >= 0)
      texFree(index);
  }
  r2_Open("gd3.r2");
  r2_Close();
  liner_Open(nullptr);
  GSettings.bLinearLoad = 0;
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
