// mkxmap -- writes the crash screen's map of a program from the linker's map.
//  mkxmap LINK.MAP OUT.XMA
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/mkxmap/xmap.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkxmap LINK.MAP OUT.XMA\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof())
  {
    std::fprintf(stderr, "mkxmap: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string xma = xmap::FromLinkMap(map);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out.write(xma.data(), static_cast<std::streamsize>(xma.size())))
  {
    std::fprintf(stderr, "mkxmap: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
