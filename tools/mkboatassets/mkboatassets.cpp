// mkboatassets.cpp -- writes a world file with every craft's hull and water-collision meshes and
// the environment's (sun markers, flare sprites, lantern glow, fish, the vent's stone),
// and with --course the generated course's track entry beside them (the collision course with its
// objects' meshes, track1 and track3 the numbered tracks with their objects' own meshes, temple
// the temple course (track 5) with its objects' meshes and animation, and with
// loop, sprint, a numbered track or the temple the water frames and waterfall textures of the track
// letters A and B; --course may be given more than once); --leave-out writes every entry but the
// named one (to see a boat load without it); --tps writes every texture's picture into FOLDER as
// NAME.tps (where the texture loader reads them; the flare's translucent):
//   mkboatassets OUT.r2 [--course loop|sprint|collision|track1|track3|temple]... [--amplitude A]
//                [--leave-out NAME] [--tps FOLDER]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboatassets/collcourse.h"
#include "tools/mkboatassets/env_assets.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkboattrack/numbered_tracks.h"
#include "tools/mkboattrack/temple_track.h"
#include "tools/mktps/picture_writer.h"

int main(int argc, char** argv)
{
  if (argc < 2)
  {
    std::fprintf(
        stderr,
        "usage: mkboatassets OUT.r2 [--course loop|sprint|collision|track1|track3|temple]... "
        "[--amplitude A] "
        "[--leave-out NAME] [--tps FOLDER]\n");
    return 2;
  }
  std::vector<r2build::Entry> entries = boatassets::Entries();
  for (r2build::Entry& e : boatassets::EnvironmentEntries())
    entries.push_back(std::move(e));
  std::vector<std::string> courses;
  std::string leaveOut, tps;
  float amplitude = -1.0f;
  for (int i = 2; i < argc; ++i)
  {
    const std::string a = argv[i];
    if (a == "--course" && i + 1 < argc)
      courses.push_back(argv[++i]);
    else if (a == "--leave-out" && i + 1 < argc)
      leaveOut = argv[++i];
    else if (a == "--tps" && i + 1 < argc)
      tps = argv[++i];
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
    if (course == "track1" || course == "track3" || course == "temple")
    {
      // The temple's entries repeat the lantern glow the environment's already hold.
      for (r2build::Entry& e :
           course == "temple" ? temple::Entries() : numbered::Entries(course == "track1" ? 1 : 3))
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const r2build::Entry& have) { return have.name == e.name; }))
          entries.push_back(std::move(e));
      if (!water)
        for (r2build::Entry& e : boatassets::WaterEntries('A', 'B'))
          entries.push_back(std::move(e));
      water = true;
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
  if (!r2build::Write(argv[1], entries, {}, &error, tps))
  {
    std::fprintf(stderr, "mkboatassets: %s\n", error.c_str());
    return 1;
  }
  // The flare's pictures draw their shapes in their alpha: written translucent.
  for (int k = 0; k < 4 && !tps.empty(); ++k)
  {
    std::vector<uint8_t> bytes;
    if (!boatassets::FlareTps(k, &bytes) ||
        !pictools::WriteFile(tps + "/" + boatassets::kFlareTextures[k] + ".tps", bytes))
    {
      std::fprintf(stderr, "mkboatassets: cannot write %s.tps\n", boatassets::kFlareTextures[k]);
      return 1;
    }
  }
  return 0;
}
