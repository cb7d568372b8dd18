// mktps.cpp -- converts PNG pictures into ".tps" textures or ".x16" pictures.
//   mktps [--p8] [--swap] [--translucent] in.png out.tps
//   mktps --x16 [--alpha] in.png out.x16
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mktps/picture_writer.h"

int main(int argc, char** argv)
{
  bool p8 = false, swap = false, translucent = false, x16 = false, alpha = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; arg++)
  {
    const std::string a = argv[arg];
    if (a == "--p8")
      p8 = true;
    else if (a == "--swap")
      swap = true;
    else if (a == "--translucent")
      translucent = true;
    else if (a == "--x16")
      x16 = true;
    else if (a == "--alpha")
      alpha = true;
    else
      break;
  }
  if (argc - arg != 2)
  {
    std::fprintf(stderr, "usage: mktps [--p8] [--swap] [--translucent] in.png out.tps\n"
                         "       mktps --x16 [--alpha] in.png out.x16\n");
    return 2;
  }
  pictools::Picture picture;
  std::string error;
  if (!pictools::ReadPngFile(argv[arg], &picture, &error))
  {
    std::fprintf(stderr, "mktps: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (x16)
    bytes = pictools::MakeX16(picture, alpha);
  else if (!pictools::MakeTps(picture, p8, swap, translucent, &bytes, &error))
  {
    std::fprintf(stderr, "mktps: %s: %s\n", argv[arg], error.c_str());
    return 1;
  }
  if (!pictools::WriteFile(argv[arg + 1], bytes))
  {
    std::fprintf(stderr, "mktps: cannot write %s\n", argv[arg + 1]);
    return 1;
  }
  return 0;
}
