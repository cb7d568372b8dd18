// mkboattrack.cpp -- writes a world file with one of the simulation's generated courses:
//   mkboattrack loop|sprint|showcase|temple OUT.r2 [--svg OUT.svg]
// The showcase and the temple course also carry every mesh, animation and texture of their
// world objects.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkboattrack/showcase_track.h"
#include "tools/mkboattrack/temple_track.h"

int main(int argc, char** argv)
{
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--svg"))
  {
    std::fprintf(stderr, "usage: mkboattrack loop|sprint|showcase|temple OUT.r2 [--svg OUT.svg]\n");
    return 2;
  }
  const std::string which = argv[1];
  if (which != "loop" && which != "sprint" && which != "showcase" && which != "temple")
  {
    std::fprintf(stderr, "mkboattrack: no course named '%s'\n", argv[1]);
    return 2;
  }
  const boattrack::Course course = which == "loop"     ? boattrack::LoopCourse()
                                   : which == "sprint" ? boattrack::SprintCourse()
                                   : which == "temple" ? temple::Course()
                                                       : showcase::Course();
  const std::vector<r2build::Entry> entries =
      which == "showcase" ? showcase::Entries()
      : which == "temple" ? temple::Entries()
                          : std::vector<r2build::Entry>{boattrack::TrackEntry(course)};
  std::string error;
  if (!r2build::Write(argv[2], entries, {}, &error))
  {
    std::fprintf(stderr, "mkboattrack: %s\n", error.c_str());
    return 1;
  }
  if (argc == 5)
  {
    std::ofstream svg(argv[4]);
    svg << boattrack::Svg(course);
    if (!svg)
    {
      std::fprintf(stderr, "mkboattrack: cannot write %s\n", argv[4]);
      return 1;
    }
  }
  return 0;
}
