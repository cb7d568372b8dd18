// dumpcarset [-track] FILE -- lists a data set as the game's linker sees it: its chunks,
// models, pictures and placements. Exit 1, with the linker's message, when it refuses the set
// (-track: checked as a track set, placements included).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "car/core/res.h"
#include "tools/mkcarsets/set_builder.h"

int main(int argc, char** argv)
{
  const bool track = argc == 3 && std::strcmp(argv[1], "-track") == 0;
  if (argc != 2 && !track)
  {
    std::fprintf(stderr, "usage: dumpcarset [-track] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in)
  {
    std::fprintf(stderr, "dumpcarset: cannot read %s\n", path);
    return 2;
  }
  const carset::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() > 0xFFFFFFFFu)
  {
    std::printf(">>> res: %s refused: larger than any buffer\n", path);
    return 1;
  }
  if (const char* why = res_CheckSet(bytes.data(), static_cast<uint32_t>(bytes.size()), track))
  {
    std::printf(">>> res: %s refused: %s\n", path, why);
    return 1;
  }
  std::fputs(carset::Describe(bytes).c_str(), stdout);
  return 0;
}
