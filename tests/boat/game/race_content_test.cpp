// race_content_test.cpp -- the data image's race courses as the content tool makes them: each
// inside the game's limits and its radar map's frame, laid without folds or overlaps, its timing
// lines in race order; a course breaking a limit refused with the limit named; and the dump of
// the built image, which has every record kind the readers handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boat/engine/particle.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkzelvodata/race_content.h"
#include "tools/mkzelvodata/radar_content.h"

namespace
{
using boattrack::Course;

// The course's line index carrying tripwire id, or -1.
int LineOf(const Course& c, uint32_t id)
{
  for (size_t i = 0; i < c.lines.size(); ++i)
    for (uint32_t w : c.lines[i].tripwires)
      if (w == id)
        return static_cast<int>(i);
  return -1;
}

// Whether (x, z) lies over the course's water: less than half the width across the nearest
// line (the engine files a particle only in the sector under it, and drops one with none).
bool OverWater(const Course& c, float x, float z)
{
  const size_t n = c.lines.size();
  size_t at = 0;
  for (size_t i = 1; i < n; ++i)
    if (std::hypot(x - c.lines[i].x, z - c.lines[i].z) <
        std::hypot(x - c.lines[at].x, z - c.lines[at].z))
      at = i;
  const boattrack::CrossLine& l = c.lines[at];
  const boattrack::CrossLine& a = at + 1 < n || c.loop ? l : c.lines[at - 1];
  const boattrack::CrossLine& b = at + 1 < n || c.loop ? c.lines[(at + 1) % n] : l;
  const float dx = b.x - a.x, dz = b.z - a.z, d = std::hypot(dx, dz);
  return std::fabs(((x - l.x) * dz - (z - l.z) * dx) / d) < l.width / 2;
}

std::string RunCommand(const std::string& command, int* status)
{
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()))
    out += buffer;
  *status = pipe ? WEXITSTATUS(pclose(pipe.release())) : -1;
  return out;
}
} // namespace

TEST(RaceContent, EveryTrackKeepsTheGamesLimitsAndItsMapFrame)
{
  EXPECT_EQ(zelvodata::CheckRaceContent(), "");
  const auto& tracks = zelvodata::RaceTracks();
  for (size_t t = 0; t < tracks.size(); ++t)
  {
    SCOPED_TRACE(tracks[t].objectName);
    const Course c = zelvodata::RaceCourse(tracks[t]);
    // Every plume emits from a line or a ring (flag bits 0 and 1 of the record's first word):
    // one with neither starts an emitter that never emits.
    for (size_t e = 0; e < c.effects.size(); ++e)
      EXPECT_NE(c.effects[e][0] >> 16 & 0x3u, 0u) << "effect " << e;
    // Every puff fades out (word 16, the alpha factor a frame, below 1; a puff dies under 0.02),
    // and the course's plumes at their rates (word 12, a frame) hold fewer puffs at once than
    // the particle pool has: with the pool full, each new puff is dropped for the rest of the
    // race.
    double held = 0.0;
    for (size_t e = 0; e < c.effects.size(); ++e)
    {
      float rate, fade;
      std::memcpy(&rate, &c.effects[e][12], 4);
      std::memcpy(&fade, &c.effects[e][16], 4);
      ASSERT_TRUE(fade > 0.0f && fade < 1.0f) << "effect " << e << " fades by " << fade;
      held += rate * std::ceil(std::log(0.02) / std::log(fade));
    }
    EXPECT_LT(held, 0.8 * PARTICLE_PARTICLES);
    // The radar's map holds nothing left of or above its origin.
    for (const boattrack::CrossLine& l : c.lines)
    {
      EXPECT_GE(zelvoradar::MAP_SCALE * (l.x - l.width / 2) + zelvoradar::ORIGINS[t][0], 0.0f);
      EXPECT_GE(zelvoradar::ORIGINS[t][1] - zelvoradar::MAP_SCALE * (l.z + l.width / 2), 0.0f);
    }
  }
}

// A race course is more than its water: scenery with terrain lights, a sector light, fog, a
// mirrored reach, pickups, camera points and plumes. The temple course (track 5) is the
// simulation's own room and carries none of these.
TEST(RaceContent, EveryRaceTrackButTheTempleIsDressed)
{
  const auto& tracks = zelvodata::RaceTracks();
  for (size_t t = 0; t < tracks.size(); ++t)
  {
    if (t == 5)
      continue;
    SCOPED_TRACE(tracks[t].objectName);
    const Course c = zelvodata::RaceCourse(tracks[t]);
    EXPECT_FALSE(c.terrain.parts.empty()) << "terrain meshes";
    EXPECT_FALSE(c.templates.empty()) << "terrain lights";
    EXPECT_FALSE(c.effects.empty()) << "plumes";
    ASSERT_FALSE(c.lights.empty()) << "sector lights";
    ASSERT_FALSE(c.fogs.empty()) << "fog";
    int lit = 0, fogged = 0, mirrored = 0;
    for (const boattrack::CrossLine& l : c.lines)
    {
      lit += l.light >= 0 ? 1 : 0;
      fogged += l.fog >= 0 ? 1 : 0;
      mirrored += l.mirror != 0.0f ? 1 : 0;
    }
    EXPECT_GT(lit, 0) << "a light no sector takes";
    EXPECT_GT(fogged, 0) << "fog no edge takes";
    EXPECT_GT(mirrored, 0) << "mirrored sectors";
    int pickups = 0, cameras = 0;
    for (const r2build::TrackObject& o : c.objects)
    {
      pickups += o.obClass == 1 ? 1 : 0;
      cameras += o.obClass == 15 ? 1 : 0;
    }
    EXPECT_GT(pickups, 0) << "pickups";
    EXPECT_GT(cameras, 0) << "camera points";
  }
}

TEST(RaceContent, EveryPlumeEmitsOverTheWater)
{
  // A puff with no sector under it is never made: a plume on the shore emits nothing all race.
  std::vector<Course> courses = {zelvodata::DemoCourse("H2WPWELTRH0", 3),
                                 zelvodata::DemoCourse("H1WARCTTRH0", 4)};
  for (const zelvodata::RaceTrack& track : zelvodata::RaceTracks())
    courses.push_back(zelvodata::RaceCourse(track));
  for (const Course& c : courses)
  {
    SCOPED_TRACE(c.name);
    for (size_t e = 0; e < c.effects.size(); ++e)
    {
      float p[6]; // the line's start and its extent
      std::memcpy(p, &c.effects[e][1], sizeof p);
      EXPECT_TRUE(OverWater(c, p[0], p[2])) << "effect " << e << " starts off the water";
      EXPECT_TRUE(OverWater(c, p[0] + p[3], p[2] + p[5])) << "effect " << e << " ends off it";
    }
  }
}

TEST(RaceContent, EveryWaterfallPoursOntoItsCoursesWater)
{
  // The engine files a waterfall in the water sectors round its foot and draws it from there:
  // one left behind when its course moved into its map frame pours nowhere and is never seen.
  size_t falls = 0;
  for (const zelvodata::RaceTrack& track : zelvodata::RaceTracks())
  {
    const Course c = zelvodata::RaceCourse(track);
    SCOPED_TRACE(c.name);
    for (size_t w = 0; w < c.waterfalls.size(); ++w, ++falls)
    {
      const Course::WaterfallRecord& r = c.waterfalls[w];
      EXPECT_TRUE(OverWater(c, r.lip[0] + 40 * r.direction[0], r.lip[2] + 40 * r.direction[2]))
          << "waterfall " << w << " at " << r.lip[0] << ", " << r.lip[2];
    }
  }
  EXPECT_GT(falls, 0u);
}

TEST(RaceContent, CirclingCraftCruiseOvalsOverTheWaterOnATrackAFreshCardOpens)
{
  // Pattern 0's ring of twenty points, scaled, turned and placed by the record.
  auto point = [](const std::array<float, 6>& r, int k)
  {
    const double t = 2 * 3.14159265358979 * k / 20, a = r[5] / 65536.0 * 2 * 3.14159265358979;
    const double px = 0.5 * std::sin(t), pz = -0.5 * std::cos(t);
    return std::array<double, 2>{px * r[1] * std::cos(a) + pz * r[2] * std::sin(a) + r[3],
                                 -px * r[1] * std::sin(a) - pz * r[2] * std::cos(a) + r[4]};
  };
  int crafts = 0;
  for (const zelvodata::RaceTrack& track : zelvodata::RaceTracks())
  {
    const Course c = zelvodata::RaceCourse(track);
    SCOPED_TRACE(c.name);
    for (const r2build::TrackObject& o : c.objects)
    {
      if (o.obClass != 13)
        continue;
      ++crafts;
      EXPECT_TRUE(o.obSubtype >= 1 && o.obSubtype <= 6) << o.obSubtype;
      // The craft follows the oval nearest it, which must keep it on the water all the way
      // round.
      ASSERT_FALSE(c.circlers.empty()) << "a circling craft with no oval stays still";
      const auto nearest =
          std::min_element(c.circlers.begin(), c.circlers.end(),
                           [&o](const auto& a, const auto& b)
                           {
                             return std::hypot(a[3] - o.position[0], a[4] - o.position[2]) <
                                    std::hypot(b[3] - o.position[0], b[4] - o.position[2]);
                           });
      for (int k = 0; k < 20; ++k)
      {
        const std::array<double, 2> p = point(*nearest, k);
        EXPECT_TRUE(OverWater(c, static_cast<float>(p[0]), static_cast<float>(p[1])))
            << "point " << k << " of the oval round " << (*nearest)[3] << ", " << (*nearest)[4];
      }
    }
  }
  EXPECT_GT(crafts, 1);
  // The ice field is open on a fresh card (the loop and tracks 1 and 4 are).
  const Course ice = zelvodata::RaceCourse(zelvodata::RaceTracks()[4]);
  EXPECT_TRUE(std::any_of(ice.objects.begin(), ice.objects.end(),
                          [](const r2build::TrackObject& o) { return o.obClass == 13; }));
}

TEST(RaceContent, CoursesHaveNoFoldsOrOverlapsAndTheirLinesInRaceOrder)
{
  // The table's tracks and attract mode's two demo courses.
  // (Each with whether it is raced in laps.)
  std::vector<std::pair<Course, bool>> courses = {{zelvodata::DemoCourse("H2WPWELTRH0", 3), false},
                                                  {zelvodata::DemoCourse("H1WARCTTRH0", 4), false}};
  for (const zelvodata::RaceTrack& track : zelvodata::RaceTracks())
    courses.push_back({zelvodata::RaceCourse(track), track.loop});
  for (const auto& [c, laps] : courses)
  {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.lines.size());
    const std::string name = c.name;
    // The simulation's fixed courses (tracks 1, 3 and 5) and the first loop (track 10) are
    // laid by hand; the generated ones are checked for their shape.
    const bool generated = name != "HJTAMAZTRH0" && name != "HPTPWELTRH0" &&
                           name != "HNTNILETRH0" && name != "HXTLOO1TRH0";
    // Lines further apart along the course than a bend's width keep their water apart: a
    // course crossing itself would put two sectors over one place.
    for (int i = 0; generated && i < n; ++i)
      for (int j = i + 8; j < n; ++j)
      {
        if (c.loop && n - (j - i) < 8)
          continue;
        const auto& a = c.lines[static_cast<size_t>(i)];
        const auto& b = c.lines[static_cast<size_t>(j)];
        ASSERT_GT(std::hypot(a.x - b.x, a.z - b.z), (a.width + b.width) / 2)
            << "lines " << i << " and " << j;
      }
    // A bend no tighter than half the course's width: a tighter one folds a sector's far edge
    // over its near one on the inside.
    for (int i = 1; generated && i + 1 < n; ++i)
    {
      const auto& p = c.lines[static_cast<size_t>(i - 1)];
      const auto& q = c.lines[static_cast<size_t>(i)];
      const auto& r = c.lines[static_cast<size_t>(i + 1)];
      const float turn = std::fabs(std::remainder(
          std::atan2(r.x - q.x, r.z - q.z) - std::atan2(q.x - p.x, q.z - p.z), 6.2831853f));
      const float step = std::hypot(r.x - q.x, r.z - q.z);
      if (turn > 1e-4f)
      {
        EXPECT_GT(step / turn, q.width / 2) << "line " << i;
      }
    }
    if (laps)
    {
      EXPECT_EQ(LineOf(c, 9), 0) << "the lap line at the start";
      EXPECT_EQ(LineOf(c, 6), -1);
      continue;
    }
    int last = 0;
    for (uint32_t id = 1; id <= 5; ++id)
    {
      const int at = LineOf(c, id);
      EXPECT_GT(at, last) << "checkpoint " << id;
      last = at;
    }
    // The finish after them (a closed course raced once finishes where it starts).
    const int finish = LineOf(c, 6);
    EXPECT_TRUE(finish > last || (c.loop && finish == 0)) << finish;
  }
}

// Attract mode's demo races draw the lens flare as the race does: each demo course carries the
// sun's marker (class 5, subtype 30), outside the course's reach.
TEST(RaceContent, EachDemoCourseCarriesTheSunForTheLensFlare)
{
  for (const auto& [name, stage] : {std::pair{"H2WPWELTRH0", 3}, std::pair{"H1WARCTTRH0", 4}})
  {
    const Course c = zelvodata::DemoCourse(name, stage);
    int suns = 0;
    for (const r2build::TrackObject& o : c.objects)
      if (o.obClass == 5 && o.obSubtype == 30)
      {
        ++suns;
        EXPECT_GT(o.position[1], 1000.0f) << name;
      }
    EXPECT_EQ(suns, 1) << name;
  }
}

TEST(RaceContent, ACourseBreakingALimitIsRefusedWithTheLimitNamed)
{
  const Course fine = zelvodata::RaceCourse(zelvodata::RaceTracks()[0]);
  ASSERT_EQ(boattrack::CheckLimits(fine), "");
  struct Case
  {
    const char* what;
    void (*breakIt)(Course*);
    const char* named;
  };
  const Case cases[] = {
      {"sectors", [](Course* c) { c->lines.resize(302, c->lines.back()); },
       "301 sectors, at most 300"},
      {"visible", [](Course* c) { c->visibleAhead = 120; }, "sectors seen from one sector"},
      {"waterfalls", [](Course* c) { c->waterfalls.resize(30); }, "waterfalls, at most 25"},
      {"effects", [](Course* c) { c->effects.resize(36); }, "36 effects, at most 35"},
      {"camera point",
       [](Course* c)
       {
         r2build::TrackObject o;
         o.obClass = 15;
         o.obSubtype = 21;
         c->objects.push_back(o);
       },
       "camera point"},
      {"identifier",
       [](Course* c)
       {
         r2build::TrackObject o;
         o.identifier = "TWELVECHARSX";
         c->objects.push_back(o);
       },
       "identifier TWELVECHARSX"},
      {"craft",
       [](Course* c)
       {
         r2build::TrackObject o;
         o.obClass = 14;
         c->objects.assign(11, o);
       },
       "11 physics craft, at most 10"},
      {"late draws",
       [](Course* c)
       {
         r2build::TrackObject o;
         o.obClass = 17;
         c->objects.assign(11, o);
       },
       "late-drawn objects"},
      {"a light it lacks", [](Course* c) { c->lines[3].light = 9; }, "line 3 names a light"},
  };
  // The reader's own limit on a built entry's references.
  r2build::Entry entry = boattrack::TrackEntry(fine);
  EXPECT_EQ(boattrack::CheckEntryLimits(entry), "");
  entry.refs.resize(16384);
  EXPECT_NE(boattrack::CheckEntryLimits(entry).find("16384 references, at most 16383"),
            std::string::npos);
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    Course c = fine;
    k.breakIt(&c);
    const std::string error = boattrack::CheckLimits(c);
    EXPECT_NE(error.find(k.named), std::string::npos) << error;
    EXPECT_EQ(error.rfind("track HGTGRAVTRH0: ", 0), 0u) << error;
  }
}

TEST(RaceContent, TheImageHoldsEveryRecordKindTheReadersHandle)
{
  int status = 0;
  const std::string out =
      RunCommand(std::string(DUMPZELVO) + " " + ZELVO_IMAGE + " --require-all", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("none of: (every kind is present)"), std::string::npos) << out;
  // A row per track of the table and attract mode's three.
  for (const zelvodata::RaceTrack& t : zelvodata::RaceTracks())
    EXPECT_NE(out.find(t.objectName), std::string::npos) << t.objectName;
  for (const char* name : {"H2WPWELTRH0", "H1WARCTTRH0", "HWTCREDTRH0"})
    EXPECT_NE(out.find(name), std::string::npos) << name;
  EXPECT_EQ(out.find("missing"), std::string::npos) << out;
  // What is not an image is refused.
  const std::string bad = RunCommand(std::string(DUMPZELVO) + " " + DUMPZELVO, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(bad.find("not a readable disk image"), std::string::npos) << bad;
}
