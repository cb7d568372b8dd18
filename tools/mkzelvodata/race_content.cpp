// race_content.cpp -- the boat racer's race content for its data image.
#include "tools/mkzelvodata/race_content.h"

#include "tools/mkboatassets/boatassets_builder.h"

namespace zelvodata
{
namespace
{
// Tripwire ids of the timing lines.
constexpr uint32_t CHECKPOINT_FIRST = 1; // 1..5
constexpr uint32_t FINISH_LINE = 6;
constexpr uint32_t LAP_LINE = 9;
// The lines carrying them: the point-to-point course's sixteen lines end at line 15, whose link
// leaves no sector, so the finish is line 13; the loop's checkpoints stay off its fork (lines
// 3-7) and its lap line is the start line 0.
constexpr int SPRINT_CHECKPOINTS[5] = {3, 5, 7, 9, 11};
constexpr int SPRINT_FINISH = 13;
constexpr int LOOP_CHECKPOINTS[5] = {10, 16, 22, 28, 34};
constexpr int LOOP_LAP = 0;
} // namespace

const std::vector<RaceTrack>& RaceTracks()
{
  static const std::vector<RaceTrack> tracks = {
      {"HGTGRAVTRH0", false}, {"HJTAMAZTRH0", false}, {"HVTVENITRH0", false},
      {"HPTPWELTRH0", false}, {"HATARCTTRH0", false}, {"HNTNILETRH0", false},
      {"HYTNEWYTRH0", false}, {"HRTGREETRH0", false}, {"HCTCHINTRH0", false},
      {"HLTLOSATRH0", false}, {"HXTLOO1TRH0", true},  {"HZTLOO2TRH0", true},
      {"HMTLOO3TRH0", true},
  };
  return tracks;
}

boattrack::Course RaceCourse(bool loop, const std::string& name)
{
  boattrack::Course c = loop ? boattrack::LoopCourse() : boattrack::SprintCourse();
  c.name = name;
  const int* checkpoints = loop ? LOOP_CHECKPOINTS : SPRINT_CHECKPOINTS;
  for (int i = 0; i < 5; ++i)
    c.lines[static_cast<size_t>(checkpoints[i])].tripwires[0] =
        CHECKPOINT_FIRST + static_cast<uint32_t>(i);
  if (loop)
    c.lines[LOOP_LAP].tripwires[0] = LAP_LINE;
  else
    c.lines[SPRINT_FINISH].tripwires[0] = FINISH_LINE;
  return c;
}

std::vector<r2build::Entry> RaceEntries()
{
  std::vector<r2build::Entry> entries = boatassets::Entries();
  for (const RaceTrack& t : RaceTracks())
    entries.push_back(boattrack::TrackEntry(RaceCourse(t.loop, t.objectName)));
  return entries;
}
} // namespace zelvodata
