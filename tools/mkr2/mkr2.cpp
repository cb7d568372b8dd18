// mkr2 -- builds a world data file from a manifest: mkr2 MANIFEST OUT. Each texture entry's
// ".tps" picture is written beside OUT.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/mkr2/r2_builder.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkr2 MANIFEST OUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in)
  {
    std::fprintf(stderr, "mkr2: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<r2build::Entry> entries;
  r2build::Options options;
  std::string error;
  const std::filesystem::path manifest(argv[1]);
  const std::filesystem::path out(argv[2]);
  if (!r2build::ParseManifest(text.str(), manifest.parent_path().string(), &entries, &options,
                              &error) ||
      !r2build::Write(out.string(), entries, options, &error,
                      out.parent_path().empty() ? "." : out.parent_path().string()))
  {
    std::fprintf(stderr, "mkr2: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
