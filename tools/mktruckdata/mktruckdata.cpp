// mktruckdata -- writes the truck racer's demo archive, with the port font's picture and, when
// a folder of recorded loading orders is given, every liner its "recorded.txt" names as
// "cddata\NAME".
//   mktruckdata ARCHIVE DEFAULTFONT.TPS [LINS]
//   mktruckdata --loading DIR   (the loading screens' pictures as plain files)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/mktruckdata/truck_world.h"

namespace
{
bool ReadAll(const std::filesystem::path& path, std::vector<uint8_t>* out)
{
  std::ifstream in(path, std::ios::binary);
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}
} // namespace

int main(int argc, char** argv)
{
  if (argc == 3 && std::string(argv[1]) == "--loading")
  {
    // The loading pictures as plain files: DIR/NAME for each, NAME without its folders.
    for (const mkgdf::Input& p : truckworld::LoadingPictures())
    {
      const std::string name = p.name.substr(p.name.rfind('\\') + 1);
      std::ofstream out(std::filesystem::path(argv[2]) / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(p.bytes.data()),
                static_cast<std::streamsize>(p.bytes.size()));
      if (!out)
        return 1;
    }
    return 0;
  }
  if (argc != 3 && argc != 4)
  {
    std::fprintf(stderr, "usage: mktruckdata ARCHIVE DEFAULTFONT.TPS [LINS]\n");
    return 2;
  }
  std::vector<uint8_t> fontBytes;
  if (!ReadAll(argv[2], &fontBytes) || fontBytes.empty())
  {
    std::fprintf(stderr, "mktruckdata: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string error;
  std::vector<mkgdf::Input> files = truckworld::DemoArchive(&error);
  if (!files.empty())
    files.push_back({"ps2data\\textures\\defaultfont.tps", fontBytes});
  if (argc == 4 && !files.empty())
  {
    const std::filesystem::path lins = argv[3];
    std::ifstream listing(lins / "recorded.txt");
    if (!listing)
    {
      std::fprintf(stderr, "mktruckdata: no recorded.txt in %s\n", argv[3]);
      return 1;
    }
    for (std::string lin; std::getline(listing, lin);)
    {
      std::vector<uint8_t> bytes;
      if (lin.empty() || lin.find_first_of("/\\") != std::string::npos ||
          !ReadAll(lins / lin, &bytes) || bytes.empty())
      {
        std::fprintf(stderr, "mktruckdata: no recorded loading order \"%s\" in %s\n", lin.c_str(),
                     argv[3]);
        return 1;
      }
      files.push_back({"cddata\\" + lin, std::move(bytes)});
    }
  }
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
