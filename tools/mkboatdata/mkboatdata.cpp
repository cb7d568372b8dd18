// mkboatdata.cpp -- writes the boat racer's demo content into a folder that mkimg packs as
// ZELVO.IMG: "zq.r2" (the demo track, its object meshes and textures) and each texture's
// ".tps" under "ps2data/textures/".
//
//   mkboatdata FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/mkboatdata/boat_content.h"
#include "tools/mkboatdata/boat_demo.h"
#include "tools/mktps/picture_writer.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: mkboatdata FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  const fs::path textures = folder / "ps2data" / "textures";
  std::error_code ec;
  fs::create_directories(textures, ec);
  if (ec)
  {
    std::fprintf(stderr, "mkboatdata: cannot make %s\n", textures.c_str());
    return 1;
  }
  std::string error;
  const std::vector<r2build::Entry> entries = boatdemo::Entries();
  if (!r2build::Write((folder / "zq.r2").string(), entries, {}, &error, textures.string()))
  {
    std::fprintf(stderr, "mkboatdata: %s\n", error.c_str());
    return 1;
  }
  // The particles' and fonts' pictures are drawn through their alpha.
  const auto translucent = boatdemo::TranslucentTps(entries, &error);
  if (!error.empty())
  {
    std::fprintf(stderr, "mkboatdata: %s\n", error.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : translucent)
    if (!pictools::WriteFile((textures / name).string(), bytes))
    {
      std::fprintf(stderr, "mkboatdata: cannot write %s\n", name.c_str());
      return 1;
    }
  return 0;
}
