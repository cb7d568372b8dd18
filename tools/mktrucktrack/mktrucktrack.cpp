// mktrucktrack -- writes the truck racer's loop track object (the 'H' object's data) and, with
// --svg FILE, a top view of its sectors and connections.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mktrucktrack/track_builder.h"

int main(int argc, char** argv)
{
  const char* out = nullptr;
  const char* svg = nullptr;
  for (int i = 1; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--svg") == 0 && i + 1 < argc)
      svg = argv[++i];
    else
      out = argv[i];
  }
  if (out == nullptr)
  {
    std::fprintf(stderr, "usage: mktrucktrack TRACK.bin [--svg TOP.svg]\n");
    return 2;
  }
  const mktrucktrack::Track track = mktrucktrack::LoopFixture();
  const std::vector<uint8_t> bytes = mktrucktrack::Build(track);
  FILE* f = std::fopen(out, "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
  {
    std::fprintf(stderr, "mktrucktrack: cannot write %s\n", out);
    return 1;
  }
  std::fclose(f);
  if (svg != nullptr)
  {
    const std::string text = mktrucktrack::Svg(track);
    FILE* s = std::fopen(svg, "w");
    if (s == nullptr || std::fwrite(text.data(), 1, text.size(), s) != text.size())
    {
      std::fprintf(stderr, "mktrucktrack: cannot write %s\n", svg);
      return 1;
    }
    std::fclose(s);
  }
  return 0;
}
