// mkboatassets.cpp -- writes a world file with every craft's hull and water-collision meshes and
// the environment's (sun markers, flare sprites, lantern glow, fish, the vent's stone),
// and with --course the generated course's track entry beside them (the collision course with its
// objects' meshes, and with loop or sprint the water frames and waterfall textures of the track
// letters A and B; --course may be given more than once); --leave-out writes every entry but the
// named one (to see a boat load without it):
//   mkboatassets OUT.r2 [--course loop|sprint|collision]... [--amplitude A] [--leave-out NAME]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/collcourse.h"
#include "tools/mkboatassets/env_assets.h"
#include "tools/mkboattrack/boattrack_builder.h"

int main(int argc, char** argv)
{
  if (argc < 2)
  {
    std::fprintf(stderr, "usage: mkboatassets OUT.r2 [--course loop|sprint|collision]... [--amplitude A] "
                         "[--leave-out NAME]\n");
    return 2;
  }
  std::vector<r2build::Entry> entries = boatassets::Entries();
  for (r2build::Entry& e : boatassets::EnvironmentEntries())
    entries.push_back(std::move(e));
  std::vector<std::string> courses;
  std::string leaveOut;
  float amplitude = -1.0f;
  for (int i = 2; i < argc; ++i)
  {
    const std::string a = argv[i];
    if (a == "--course" && i + 1 < argc)
      courses.push_back(argv[++i]);
    else if (a == "--leave-out" && i + 1 < argc)
      leaveOut = argv[++i];
    else if (a == "--amplitude" && i + 1 < argc)
    {
      char* end = nullptr;
      amplitude = std::strtof(argv[++i], &end);
      if (!end || *end || !(amplitude >= 0.0f && amplitude <= 1.0f))
      {
        std::fprintf(stderr, "mkboatassets: amplitude '%s' is not between 0 and 1\n", argv[i]);
        return 2;
      }
    }
    else
    {
      std::fprintf(stderr, "mkboatassets: unknown argument '%s'\n", argv[i]);
      return 2;
    }
  }
  bool water = false;
  for (const std::string& course : courses)
  {
    if (course == "collision")
    {
      const std::vector<r2build::Entry> c = boatassets::CollisionCourseEntries();
      entries.insert(entries.end(), c.begin(), c.end());
      continue;
    }
    if (course != "loop" && course != "sprint")
    {
      std::fprintf(stderr, "mkboatassets: no course named '%s'\n", course.c_str());
      return 2;
    }
    boattrack::Course c = course == "loop" ? boattrack::LoopCourse() : boattrack::SprintCourse();
    if (amplitude >= 0.0f)
      c.amplitude = amplitude;
    entries.push_back(boattrack::TrackEntry(c));
    if (!water)
      for (r2build::Entry& e : boatassets::WaterEntries('A', 'B'))
        entries.push_back(std::move(e));
    water = true;
  }
  if (!leaveOut.empty())
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const r2build::Entry& e) { return e.name == leaveOut; }),
                  entries.end());
  std::string error;
  if (!r2build::Write(argv[1], entries, {}, &error))
  {
    std::fprintf(stderr, "mkboatassets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
