// helper_fuzz.cpp -- arbitrary argument lines through the launcher's parser and heap-size reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/ps2Helper.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Arguments are the input's lines (at most 32 of them).
  std::vector<std::string> args{"cdrom0:\\HUB.ELF;1"};
  std::string current;
  for (size_t i = 0; i < size && args.size() < 32; i++)
  {
    const char c = static_cast<char>(data[i]);
    if (c == '\n')
    {
      args.push_back(current);
      current.clear();
    }
    else if (c != '\0')
    {
      current += c;
    }
  }
  if (!current.empty())
    args.push_back(current);
  std::string line;
  for (size_t i = 1; i < args.size(); i++)
    line += args[i] + " ";
  // Replay and record together stop the launcher by design.
  if (line.find("-ll") != std::string::npos && line.find("-sle") != std::string::npos)
    return 0;

  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  ps2ParseArgs(static_cast<int>(args.size()), argv.data());
  const bool defaulted = args.size() < 2;
  if (GSettings.bCd != (line.find("-hdd") == std::string::npos) ||
      GSettings.bDi != (line.find("-nodi") == std::string::npos) ||
      GSettings.bLinearLoad != (defaulted || line.find("-ll") != std::string::npos) ||
      GSettings.width != 640 || GSettings.height != 448 || GSettings.bPal != 0)
    std::abort();

  std::string copy = line;
  ps2ParseHeapSize(copy.data(), "-heap=", 28);
  if (copy != line)
    std::abort();
  return 0;
}
