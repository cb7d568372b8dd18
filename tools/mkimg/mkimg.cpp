// mkimg.cpp -- builds a disk image (".IMG") from a folder.
//
//   mkimg [--pack] [--flat [--ext-folders]] FOLDER IMAGE
//
// Every file and folder under FOLDER becomes an entry, its name upper-cased. --pack stores
// every non-empty file as packed blocks. --flat makes an image whose files are looked up by
// file name alone (every file at the root), --ext-folders with it puts each file in a folder
// named after its extension. The section table's word 0 holds the entry count and word 5 the
// end of the names; entries' word 5 is 1 for a folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/mkimg/img_builder.h"

namespace
{
int Usage()
{
  std::fprintf(stderr, "usage: mkimg [--pack] [--flat [--ext-folders]] FOLDER IMAGE\n");
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  mkimg::Options options;
  std::string folder;
  std::string image;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg == "--pack")
      options.pack = true;
    else if (arg == "--flat")
      options.flat = true;
    else if (arg == "--ext-folders")
      options.ext_folders = true;
    else if (arg.starts_with("--"))
      return Usage();
    else if (folder.empty())
      folder = arg;
    else if (image.empty())
      image = arg;
    else
      return Usage();
  }
  if (folder.empty() || image.empty() || (options.ext_folders && !options.flat))
    return Usage();

  std::string error;
  const std::vector<mkimg::Input> inputs = mkimg::ScanFolder(folder, &error);
  if (!error.empty())
  {
    std::fprintf(stderr, "mkimg: %s\n", error.c_str());
    return 1;
  }
  const std::string temporary = image + ".part";
  bool ok = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    ok = out && mkimg::BuildImage(inputs, options, out, &error);
    if (ok && error.empty() && !out)
      error = "cannot write " + temporary;
  }
  if (!ok || std::rename(temporary.c_str(), image.c_str()) != 0)
  {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "mkimg: %s\n",
                 error.empty() ? ("cannot write " + image).c_str() : error.c_str());
    return 1;
  }
  return 0;
}
