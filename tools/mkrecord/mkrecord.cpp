// mkrecord -- turns the text form of a record stream into a "D" object's data.
//   mkrecord TEXT OUT
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/mkrecord/record_text.h"

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkrecord TEXT OUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const mkrecord::Bytes data = mkrecord::Parse(text.str(), &error);
  if (data.empty())
  {
    std::fprintf(stderr, "mkrecord: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return out ? 0 : 1;
}
