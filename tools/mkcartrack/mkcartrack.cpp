// mkcartrack.cpp -- writes one track's worlds set, with --road its road set (the collision
// file), or with --svg a top view of its areas.
//   mkcartrack [--svg | --road] TRACK OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/track_builder.h"

int main(int argc, char** argv)
{
  const bool svg = argc == 4 && std::strcmp(argv[1], "--svg") == 0;
  const bool road = argc == 4 && std::strcmp(argv[1], "--road") == 0;
  if (argc != 3 && !svg && !road)
  {
    std::fprintf(stderr, "usage: mkcartrack [--svg | --road] TRACK OUT\n");
    return 2;
  }
  const int track = std::atoi(argv[argc - 2]);
  if (track < 0 || track > 18)
  {
    std::fprintf(stderr, "mkcartrack: track %d is not 0-18\n", track);
    return 2;
  }
  std::string why;
  const cartrack::Bytes bytes =
      road ? cartrack::BuildCollision(cartrack::TrackCollision(track), &why)
           : (svg ? cartrack::Bytes() : cartrack::BuildWorlds(track));
  if (road && bytes.empty())
  {
    std::fprintf(stderr, "mkcartrack: track %d's road set: %s\n", track, why.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[argc - 1], "wb");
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
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
