// mkboatdata.cpp -- writes the boat racer's demo content into a folder that mkimg packs as
// ZELVO.IMG: "zq.r2" (the demo track, its object meshes and textures) and each texture's
// ".tps" under "ps2data/textures/".
//
//   mkboatdata FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/mkboatdata/boat_demo.h"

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
  if (!r2build::Write((folder / "zq.r2").string(), boatdemo::Entries(), {}, &error,
                      textures.string()))
  {
    std::fprintf(stderr, "mkboatdata: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
