// mktruckdata -- writes the truck racer's demo archive, with the port font's picture.
//   mktruckdata ARCHIVE DEFAULTFONT.TPS
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/mktruckdata/truck_world.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mktruckdata ARCHIVE DEFAULTFONT.TPS\n");
    return 2;
  }
  std::ifstream font(argv[2], std::ios::binary);
  const std::vector<uint8_t> fontBytes{std::istreambuf_iterator<char>(font),
                                       std::istreambuf_iterator<char>()};
  if (!font || fontBytes.empty())
  {
    std::fprintf(stderr, "mktruckdata: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string error;
  std::vector<mkgdf::Input> files = truckworld::DemoArchive(&error);
  if (!files.empty())
    files.push_back({"ps2data\\textures\\defaultfont.tps", fontBytes});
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
