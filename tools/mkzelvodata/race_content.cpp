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
// The music and radar lines, on lines of their own. The sprint's music moves on once, soon
// after the start; its interference rises after the first checkpoint, clears after the second,
// and bursts at the waterfall. The loop's music moves on after the start and back halfway
// round, so that every lap plays both.
struct Line
{
  int line;
  uint32_t id;
};
constexpr Line SPRINT_LINES[] = {
    {2, kZoneMusicOn}, {4, kRadarStaticZone}, {6, kRadarClearZone}, {8, kRadarBurst}};
constexpr Line LOOP_LINES[] = {{2, kZoneMusicOn},     {12, kRadarStaticZone}, {14, kRadarClearZone},
                               {20, kZoneMusicBack}, {26, kRadarBurst}};
} // namespace

const std::vector<RaceTrack>& RaceTracks()
{
  static const std::vector<RaceTrack> tracks = {
      {"HGTGRAVTRH0", "G9", false}, {"HJTAMAZTRH0", "J9", false},
      {"HVTVENITRH0", "V9", false}, {"HPTPWELTRH0", "P9", false},
      {"HATARCTTRH0", "A9", false}, {"HNTNILETRH0", "N9", false},
      {"HYTNEWYTRH0", "Y9", false}, {"HRTGREETRH0", "R9", false},
      {"HCTCHINTRH0", "C9", false}, {"HLTLOSATRH0", "L9", false, 400.0f, -4000.0f},
      {"HXTLOO1TRH0", "X9", true},  {"HZTLOO2TRH0", "Z9", true},
      {"HMTLOO3TRH0", "M9", true},
  };
  return tracks;
}

boattrack::Course RaceCourse(const RaceTrack& track)
{
  const bool loop = track.loop;
  boattrack::Course c = loop ? boattrack::LoopCourse() : boattrack::SprintCourse();
  c.name = track.objectName;
  const int* checkpoints = loop ? LOOP_CHECKPOINTS : SPRINT_CHECKPOINTS;
  for (int i = 0; i < 5; ++i)
    c.lines[static_cast<size_t>(checkpoints[i])].tripwires[0] =
        CHECKPOINT_FIRST + static_cast<uint32_t>(i);
  if (loop)
    c.lines[LOOP_LAP].tripwires[0] = LAP_LINE;
  else
    c.lines[SPRINT_FINISH].tripwires[0] = FINISH_LINE;
  if (loop)
    for (const Line& l : LOOP_LINES)
      c.lines[static_cast<size_t>(l.line)].tripwires[0] = l.id;
  else
    for (const Line& l : SPRINT_LINES)
      c.lines[static_cast<size_t>(l.line)].tripwires[0] = l.id;
  // Moved whole: its lines and its circlers' centres (the point-to-point course has no banks,
  // objects or free waterfalls to move).
  if (track.originX != 0 || track.originZ != 0)
  {
    for (boattrack::CrossLine& l : c.lines)
    {
      l.x += track.originX;
      l.z += track.originZ;
    }
    for (auto& circler : c.circlers)
    {
      circler[3] += track.originX;
      circler[4] += track.originZ;
    }
  }
  return c;
}

std::vector<r2build::Entry> RaceEntries()
{
  std::vector<r2build::Entry> entries = boatassets::Entries();
  for (const RaceTrack& t : RaceTracks())
    entries.push_back(boattrack::TrackEntry(RaceCourse(t)));
  // The track table names a water set per track; the sets hold the same generated pictures.
  for (const RaceTrack& t : RaceTracks())
    for (r2build::Entry& e : boatassets::WaterEntries(t.water[0], t.water[1]))
      entries.push_back(std::move(e));
  return entries;
}
} // namespace zelvodata
