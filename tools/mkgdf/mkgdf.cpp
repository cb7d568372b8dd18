// mkgdf.cpp -- builds a packed archive (".GDF") from a folder.
//
//   mkgdf FOLDER ARCHIVE
//
// Every file under FOLDER becomes an entry named by its relative path in lower case with '\\'
// separators, hashed for the driver's lookup.
#include <cstdio>
#include <fstream>

#include "tools/mkgdf/gdf_builder.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkgdf FOLDER ARCHIVE\n");
    return 2;
  }
  const auto inputs = mkgdf::ReadFolder(argv[1]);
  const mkgdf::Bytes archive = mkgdf::Build(inputs);
  if (archive.empty())
  {
    std::fprintf(stderr, "mkgdf: a name is longer than 127 characters\n");
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  if (!out)
  {
    std::fprintf(stderr, "mkgdf: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu files, %zu bytes\n", argv[2], inputs.size(), archive.size());
  return 0;
}
