// main.cpp -- mkloadpics OUTDIR: writes the loading-screen pictures as OUTDIR/NAME.x16.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/mkloadpics/loading_pictures.h"

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: mkloadpics OUTDIR\n");
    return 2;
  }
  for (const loadpics::Picture& p : loadpics::LoadingPictures())
  {
    const std::string path = std::string(argv[1]) + "/" + p.name + ".x16";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(p.bytes.data()),
              static_cast<std::streamsize>(p.bytes.size()));
    if (!out)
    {
      std::fprintf(stderr, "mkloadpics: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
