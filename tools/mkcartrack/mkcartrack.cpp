// mkcartrack.cpp -- writes one track's worlds set, or with --svg a top view of its areas.
//   mkcartrack [--svg] TRACK OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkcartrack/track_builder.h"

int main(int argc, char** argv)
{
  const bool svg = argc == 4 && std::strcmp(argv[1], "--svg") == 0;
  if (argc != 3 && !svg)
  {
    std::fprintf(stderr, "usage: mkcartrack [--svg] TRACK OUT\n");
    return 2;
  }
  const int track = std::atoi(argv[svg ? 2 : 1]);
  if (track < 0 || track > 18)
  {
    std::fprintf(stderr, "mkcartrack: track %d is not 0-18\n", track);
    return 2;
  }
  FILE* out = std::fopen(argv[svg ? 3 : 2], "wb");
  if (!out)
  {
    std::perror("mkcartrack");
    return 1;
  }
  if (svg)
  {
    const std::string text = cartrack::Svg(track);
    std::fwrite(text.data(), 1, text.size(), out);
  }
  else
  {
    const cartrack::Bytes bytes = cartrack::BuildWorlds(track);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
