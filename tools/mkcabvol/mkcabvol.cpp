// mkcabvol.cpp -- lays out an arcade disk volume (the board's DISK) from a manifest.
//
//   mkcabvol MANIFEST OUT [--sectors N] [--damage WHAT]...
//
// The manifest's lines are "VOLPATH SOURCE" or "@unused" (docs/cabinet-disk.md). --damage
// writes one fault after the volume: home=K, header=PATH:C, data=PATH:C, index=C or
// dir=PATH:C (C the copy, 0-2); or lays the checksum list out wrong: sum=PATH (its entry),
// listsize=BYTES (padded). Two runs on the same input give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/cabvol/cabvol_build.h"

namespace
{
const char USAGE[] = "usage: mkcabvol MANIFEST OUT [--sectors N] [--damage WHAT]...\n"
                     "  WHAT: home=K, header=PATH:C, data=PATH:C, index=C, dir=PATH:C,\n"
                     "        sum=PATH, listsize=BYTES\n";

int Fail(const std::string& what)
{
  std::fprintf(stderr, "mkcabvol: %s\n", what.c_str());
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3 || argv[1][0] == '-' || argv[2][0] == '-')
  {
    std::fputs(USAGE, stderr);
    return 2;
  }
  cabvol::BuildOptions options;
  for (int i = 3; i < argc; i++)
  {
    const std::string arg = argv[i];
    if (i + 1 >= argc)
    {
      std::fprintf(stderr, "mkcabvol: %s needs a value\n%s", arg.c_str(), USAGE);
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--sectors")
    {
      char* end = nullptr;
      options.sectors = std::strtoull(value.c_str(), &end, 0);
      if (value.empty() || *end)
      {
        std::fprintf(stderr, "mkcabvol: \"%s\" is not a sector count\n%s", value.c_str(), USAGE);
        return 2;
      }
    }
    else if (arg == "--damage")
    {
      cabvol::Damage d{};
      if (!cabvol::ParseDamage(value, d))
      {
        std::fprintf(stderr, "mkcabvol: \"%s\" is not a damage\n%s", value.c_str(), USAGE);
        return 2;
      }
      options.damage.push_back(d);
    }
    else
    {
      std::fprintf(stderr, "mkcabvol: unknown option %s\n%s", arg.c_str(), USAGE);
      return 2;
    }
  }
  std::vector<cabvol::ManifestEntry> entries;
  std::string error;
  if (!cabvol::ReadManifest(argv[1], entries, error))
    return Fail(error);
  if (!cabvol::BuildVolume(entries, options, argv[2], error))
  {
    std::remove(argv[2]);
    return Fail(error);
  }
  return 0;
}
