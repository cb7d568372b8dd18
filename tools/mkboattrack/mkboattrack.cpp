// mkboattrack.cpp -- writes a world file with one of the simulation's generated courses:
//   mkboattrack loop|sprint|showcase|temple|track1|track3 OUT.r2 [--svg OUT.svg]
// The showcase and the temple course also carry every mesh, animation and texture of their
// world objects; tracks 1 and 3 the meshes of theirs that the assets tool does not write.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkboattrack/numbered_tracks.h"
#include "tools/mkboattrack/showcase_track.h"
#include "tools/mkboattrack/temple_track.h"

int main(int argc, char** argv)
{
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--svg"))
  {
    std::fprintf(
        stderr,
        "usage: mkboattrack loop|sprint|showcase|temple|track1|track3 OUT.r2 [--svg OUT.svg]\n");
    return 2;
  }
  const std::string which = argv[1];
  const int number = which == "track1" ? 1 : which == "track3" ? 3 : 0;
  if (which != "loop" && which != "sprint" && which != "showcase" && which != "temple" && !number)
  {
    std::fprintf(stderr, "mkboattrack: no course named '%s'\n", argv[1]);
    return 2;
  }
  const boattrack::Course course = which == "loop"     ? boattrack::LoopCourse()
                                   : which == "sprint" ? boattrack::SprintCourse()
                                   : which == "temple" ? temple::Course()
                                   : number            ? numbered::Track(number)
                                                       : showcase::Course();
  const std::vector<r2build::Entry> entries =
      which == "showcase" ? showcase::Entries()
      : which == "temple" ? temple::Entries()
      : number            ? numbered::Entries(number)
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
