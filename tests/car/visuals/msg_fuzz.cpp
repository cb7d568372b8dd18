// msg_fuzz.cpp -- fuzz target over message files: the input is a language's message file, read
// from the host root when the language is switched to it and parsed; every message, section
// entry and list string is then read to its end. Counts, offsets, padding and strings without
// an end must keep every read inside the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "car/core/heap.h"
#include "car/core/res.h"
#include "car/visuals/msg.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "car/probe/standins/standins.h"
#include "port/ps2File.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkkeshdata/kesh_content.h"

namespace
{
std::filesystem::path g_folder;

void WriteRow(int row, const uint8_t* data, size_t size)
{
  std::ofstream(g_folder / "ps2all" / g_gameFileTable.name[row], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reads a string to its end as the screens would.
uint32_t Touch(const uint8_t* s)
{
  uint32_t sum = 0;
  if (s[0] == 0xFF)
    for (size_t k = 1; s[k] || s[k + 1]; k += 2)
      sum += s[k] + s[k + 1];
  else
    for (size_t k = 0; s[k]; k++)
      sum += s[k];
  return sum;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [&]
      {
        for (int l = 0; l < MSG_LANGUAGE_COUNT; l++)
          fuzz_seeds::Write("language" + std::to_string(l), kesh_content::MessageFile(l));
      });
  g_folder = std::filesystem::temp_directory_path() / ("car_msg_fuzz_" + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder / "ps2all");
  std::atexit(
      []
      {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
      });
  standins::Calls().clear(); // the flow's neighbours are the game's stand-ins
  console::SetSetting("CONSOLE_HOST_ROOT", g_folder.string());
  console::ee::InitMemory();
  console::ee::InitHeap();
  heap_Init(500, 250);
  ps2FileInit();
  for (int l = 0; l < MSG_LANGUAGE_COUNT; l++)
  {
    const kesh_content::Bytes file = kesh_content::MessageFile(l);
    WriteRow(l, file.data(), file.size());
  }
  g_language = 0;
  msg_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 16384)
    return 0;
  WriteRow(1, data, size);
  g_language = 1;
  msg_SyncLanguage();
  volatile uint32_t sum = 0;
  for (int m = 0; m < 300; m++)
    sum = sum + Touch(msg_Get(m));
  for (int s = 0; s < 70; s++)
    for (int k = 0; k < 12; k++)
      sum = sum + Touch(msg_SectionEntry(s, k));
  for (int l = 0; l < 10; l++)
    for (int k = 0; k < 12; k++)
      sum = sum + Touch(msg_ListString(l, k));
  g_language = 0;
  msg_SyncLanguage();
  return 0;
}
