// mkcarset MANIFEST OUT -- writes one data set from a manifest, one record a line:
//   model NAME RADIUS LEVELS | picture NAME WIDTH HEIGHT | plhd COUNT
//   placement NAME X Y Z | world | padding BYTES        ('#' starts a comment)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/mkcarsets/set_builder.h"

// Reads a text manifest line by line into a carset::Set, then has carset::Build turn it into bytes
// and writes them out. The first bad line ends the run with its line number, before the output is
// opened, so an existing file is then left as it was.
int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkcarset MANIFEST OUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in)
  {
    std::fprintf(stderr, "mkcarset: cannot read %s\n", argv[1]);
    return 1;
  }
  carset::Set set;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
  {
    // A line holding only a comment becomes empty and is skipped below, but still counts in the
    // reported line number.
    if (const size_t hash = line.find('#'); hash != std::string::npos)
      line.resize(hash);
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind))
      continue;
    bool ok = true;
    if (kind == "model")
    {
      carset::Model m;
      // A missing or non-numeric field makes the whole chain false. Names may take up to 16 bytes,
      // and zero levels are accepted.
      ok = static_cast<bool>(words >> m.name >> m.radius >> m.lodCount) && m.lodCount >= 0 &&
           m.lodCount <= 4 && m.name.size() <= 16;
      // Added even when ok is false, which does no harm because the check below returns before the
      // set is built.
      set.models.push_back(m);
    }
    else if (kind == "picture")
    {
      carset::Picture p;
      ok = static_cast<bool>(words >> p.name >> p.width >> p.height) && p.name.size() <= 16;
      set.pictures.push_back(p);
    }
    else if (kind == "plhd")
      ok = static_cast<bool>(words >> set.plhdRecords);
    else if (kind == "placement")
    {
      carset::Placement p;
      ok = static_cast<bool>(words >> p.name >> p.x >> p.y >> p.z) && p.name.size() <= 16;
      set.placements.push_back(p);
    }
    else if (kind == "world")
      set.worldHeader = true;
    else if (kind == "padding")
      ok = static_cast<bool>(words >> set.padding);
    else
      ok = false;
    if (!ok)
    {
      std::fprintf(stderr, "mkcarset: %s:%d: bad line\n", argv[1], number);
      return 1;
    }
  }
  const carset::Bytes bytes = carset::Build(set);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in error too, so this one test covers opening and writing.
  if (!out)
  {
    std::fprintf(stderr, "mkcarset: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
