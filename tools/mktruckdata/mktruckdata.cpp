// mktruckdata -- writes the truck racer's demo archive.
//   mktruckdata ARCHIVE
#include <cstdio>
#include <fstream>

#include "tools/mktruckdata/truck_world.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: mktruckdata ARCHIVE\n");
    return 2;
  }
  std::string error;
  const std::vector<mkgdf::Input> files = truckworld::DemoArchive(&error);
  const mkgdf::Bytes archive = files.empty() ? mkgdf::Bytes{} : mkgdf::Build(files);
  if (archive.empty())
  {
    std::fprintf(stderr, "mktruckdata: %s\n",
                 error.empty() ? "a name does not fit" : error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(archive.data()),
            static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
