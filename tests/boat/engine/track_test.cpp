// track_test.cpp -- the track table: the race-time blocks and their tuning file, the level
// curve, rounding, selecting a track and the progress sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/track.h"
#include "console/base/settings.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/track_fakes.h"

namespace
{
namespace fs = std::filesystem;

// Kept for the whole run (never destroyed), so the exit handler still has it.
const fs::path& Folder()
{
  // The lambda runs once, on the first call, so the directory, the setting and the exit handler
  // are set up a single time and later calls only return the path. The process id in the name
  // keeps test processes that run side by side out of each other's files.
  static const fs::path* folder = []
  {
    auto* p = new fs::path(fs::temp_directory_path() /
                           ("boat_track_" + std::to_string(static_cast<long>(getpid()))));
    fs::create_directories(*p);
    console::SetSetting("CONSOLE_HOST_ROOT", p->string());
    std::atexit(
        []
        {
          // The error_code form does not throw when the removal fails; an exception leaving an
          // exit handler would end the process.
          std::error_code ec;
          fs::remove_all(Folder(), ec);
        });
    return p;
  }();
  return *folder;
}

// The 13 built-in blocks, as a tuning file would hold them.
std::vector<float> DefaultFile()
{
  std::vector<float> f;
  // Blocks follow each other in track order, so cell c of track t is at t * TRACK_TWEAK_FLOATS +
  // c, the index the tests use to change single values.
  for (int t = 0; t < TRACK_COUNT; ++t)
    f.insert(f.end(), track_DefaultTweak(t), track_DefaultTweak(t) + TRACK_TWEAK_FLOATS);
  return f;
}

// The file gets exactly the given number of bytes, whatever the size of floats: fewer cut it off,
// even in the middle of a float, and more pad it with zeros. A failed ASSERT_TRUE returns from
// this function only, which is why it returns void.
void WriteTweaks(const std::vector<float>& floats, size_t bytes)
{
  std::vector<uint8_t> b(bytes);
  std::memcpy(b.data(), floats.data(), std::min(bytes, floats.size() * 4));
  std::ofstream out(Folder() / TRACK_TWEAK_FILE, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  ASSERT_TRUE(out.good());
}

// A fresh start-up with the tuning file as given (or none).
void StartUp()
{
  // Has to come before track_InitTweaks: the first call points the host root at the folder the
  // tuning file is read from.
  Folder();
  boat_fakes::Init(1u << 20);
  boat_fakes::ResetTrackFlow();
  // The progress sets are globals, so results recorded by an earlier test would otherwise still
  // count in the next one.
  for (TrackProgress& p : track_Progress)
    p = TrackProgress{};
  ASSERT_EQ(track_InitTweaks(), 1);
}

// Call it before StartUp to load the built-in blocks. A file that is not there is fine, as the
// error is ignored.
void NoTweakFile()
{
  std::error_code ec;
  fs::remove(Folder() / TRACK_TWEAK_FILE, ec);
}

TEST(BoatTrackTable, LevelCurveAndCheckpointsFromTheBuiltInBlocks)
{
  Folder();
  NoTweakFile();
  StartUp();
  // The curve is linear between its rows: on track 0, level 5 lies halfway between level 0 (26)
  // and level 10 (70), so it gives (26 + 70) / 2 = 48. A track outside 0 to 12 gives 0 instead of
  // being clamped the way levels are.
  struct Case
  {
    int track, level;
    float expect;
  } cases[] = {
      // (0, -7): a level below 0 from the link reads level 0, not before row 0.
      {0, 0, 26.0f},  {0, 5, 48.0f},  {0, 10, 70.0f},  {0, 95, 30.2f},
      {8, 30, 80.0f}, {8, 45, 74.0f}, {12, 0, 43.0f},  {0, -7, 26.0f},
      {13, 10, 0.0f}, {-1, 10, 0.0f}, {1000, 0, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(track_GetTweakValueB(c.track, c.level), c.expect, 1e-4f)
        << "track " << c.track << " level " << c.level;
  // Levels past 99 read as level 99. The huge one would index far outside the block if the clamp
  // were missing.
  for (int level : {100, 150, 1 << 30})
    EXPECT_EQ(track_GetTweakValueB(0, level), track_GetTweakValueB(0, 99)) << level;

  // The arguments are track, level and checkpoint, with the checkpoint counted from 0, so 4 is the
  // fifth.
  EXPECT_FLOAT_EQ(track_GetTweakValueA(0, 50, 0), 8.0f);
  EXPECT_FLOAT_EQ(track_GetTweakValueA(0, 0, 4), 19.0f);
  EXPECT_FLOAT_EQ(track_GetTweakValueA(0, 0, 7), 19.0f) << "past 4 reads checkpoint 5";
  EXPECT_FLOAT_EQ(track_GetTweakValueA(0, 0, -3), 8.0f) << "below 0 reads checkpoint 1";
  EXPECT_FLOAT_EQ(track_GetTweakValueA(13, 0, 0), 0.0f);
}

TEST(BoatTrackTable, RoundingTowardZeroToATenth)
{
  // 26.27 is cut to 262 tenths, giving 26.2. The negative case tells cutting from rounding down:
  // -1.27 becomes -1.2, where a floor would give -1.3.
  struct Case
  {
    float in, out;
  } cases[] = {{26.27f, 26.2f}, {26.0f, 26.0f},  {30.22f, 30.2f},
               {0.09f, 0.0f},   {-1.27f, -1.2f}, {19.99f, 19.9f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(track_RoundTenth(c.in), c.out) << c.in;
}

TEST(BoatTrackTable, SelectStartsTheClockFromTheTuningFile)
{
  std::vector<float> f = DefaultFile();
  // The changed values carry hundredths, so the expected 26.2, 8.0 and 61.9 can only appear if the
  // rounding is applied to what the file holds.
  f[0] = 26.27f;                           // track 0's start time
  f[10] = 8.06f;                           // its first checkpoint bonus
  f[10 * TRACK_TWEAK_FLOATS + 0] = 61.99f; // track 10
  WriteTweaks(f, f.size() * 4);
  StartUp();
  EXPECT_EQ(track_Current, 0);
  EXPECT_EQ(track_StartTime, 0.0f) << "start-up clears the current track";
  EXPECT_EQ(track_Mode, 0);
  // Set to something other than 0 so that the check below proves track_Select clears it.
  hud_TimeElapsed = 12.5f;
  track_Select(0);
  EXPECT_FLOAT_EQ(track_StartTime, 26.2f);
  EXPECT_FLOAT_EQ(hud_TimeLeft, 26.2f);
  EXPECT_EQ(hud_TimeElapsed, 0.0f);
  EXPECT_FLOAT_EQ(track_CheckpointBonus[0], 8.0f);
  EXPECT_FLOAT_EQ(track_CheckpointBonus[3], 22.0f);
  EXPECT_EQ(track_Mode, 1);
  EXPECT_EQ(track_Loop, 0);
  EXPECT_FLOAT_EQ(track_GetTweakValueB(0, 0), 26.2f);

  track_Select(10);
  EXPECT_EQ(track_Current, 10);
  EXPECT_FLOAT_EQ(track_StartTime, 61.9f);
  EXPECT_FLOAT_EQ(track_CheckpointBonus[4], 0.0f);
  EXPECT_EQ(track_Mode, 3);
  EXPECT_EQ(track_Loop, 1);
  EXPECT_STREQ(track_Table[9].trackObject, "HLTLOSATRH0");
  EXPECT_EQ(track_Table[9].waterLetters[0], 'L');

  // A track outside the table is refused and changes nothing.
  testing::internal::CaptureStdout();
  // 13 is the first index past the table. Track 10 stays selected through all three calls, so its
  // number and its clock show whether a refused call wrote anything.
  for (int bad : {13, -1, 1000})
    track_Select(bad);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(">>> Track 13 is not in the track table; not selected."), std::string::npos);
  EXPECT_EQ(track_Current, 10);
  EXPECT_FLOAT_EQ(hud_TimeLeft, 61.9f);
  // The folder is shared by the whole run; a file left here would be loaded by the next test that
  // starts up.
  NoTweakFile();
}

TEST(BoatTrackTable, ShortOrBrokenTuningFilesFallBackPerTrack)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case
  {
    // Cell 0 of each block already holds 99, so the cases with track 0, cell 0 and 99 leave the
    // contents alone and vary only the length. A block counts only when whole: 360 bytes are one
    // block of 240 and half of the next, so track 0 alone is overridden.
    const char* what;
    size_t bytes; // of the file; SIZE_MAX: no file
    int track;    // whose value at cell is changed to value
    int cell;
    float value;
    std::vector<int> overridden; // tracks whose start time is 99 (read from the file)
  } cases[] = {
      {"no file", SIZE_MAX, 0, 0, 99, {}},
      {"all 13 blocks", 13 * 240, 0, 0, 99, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"one and a half blocks", 360, 0, 0, 99, {0}},
      {"twelve blocks and one byte short",
       13 * 240 - 1,
       0,
       0,
       99,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"a NaN in track 2's carried cells",
       13 * 240,
       2,
       37,
       nan,
       {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"an infinite start time on track 0",
       13 * 240,
       0,
       0,
       inf,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"longer than 13 blocks", 14 * 240, 0, 0, 99, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case& c : cases)
  {
    std::vector<float> f;
    // One block more than there are tracks, so the overlong case has real data after the last
    // track that must be ignored.
    for (int t = 0; t < 14; ++t)
    {
      std::vector<float> block(TRACK_TWEAK_FLOATS, 5.0f);
      block[0] = 99.0f;
      f.insert(f.end(), block.begin(), block.end());
    }
    f[c.track * TRACK_TWEAK_FLOATS + c.cell] = c.value;
    // Checked first because SIZE_MAX is only a marker; WriteTweaks would try to allocate that many
    // bytes.
    if (c.bytes == SIZE_MAX)
      NoTweakFile();
    else
      WriteTweaks(f, c.bytes);
    StartUp();
    for (int t = 0; t < TRACK_COUNT; ++t)
    {
      const bool fromFile =
          std::find(c.overridden.begin(), c.overridden.end(), t) != c.overridden.end();
      EXPECT_EQ(track_Table[t].tweak[0][0], fromFile ? 99.0f : track_DefaultTweak(t)[0])
          << c.what << ", track " << t;
      // Comparing the whole block shows that file and built-in values are never mixed within a
      // track: the NaN in cell 37 costs track 2 its valid start time of 99 as well.
      EXPECT_EQ(std::memcmp(track_Table[t].tweak,
                            fromFile ? &f[t * TRACK_TWEAK_FLOATS] : track_DefaultTweak(t),
                            TRACK_TWEAK_BYTES),
                0)
          << c.what << ", track " << t;
    }
  }
  NoTweakFile();
}

TEST(BoatTrackTable, ResultsUnlockTracksAndGroups)
{
  NoTweakFile();
  StartUp();
  auto finish = [](int track, uint32_t place)
  {
    // Selecting comes first because track_RecordResult files the place under track_Current.
    track_Select(track);
    boat_fakes::SetLocalPlace(place);
    track_RecordResult();
  };
  // A damaged race's place (a boat that never placed) is no result, never a win.
  for (const uint32_t place : {0u, 17u})
  {
    const TrackProgress untouched = track_Progress[0];
    finish(1, place);
    finish(0, place);
    EXPECT_EQ(std::memcmp(&untouched, &track_Progress[0], sizeof(untouched)), 0) << place;
  }
  finish(1, 3);
  EXPECT_EQ(track_IsCompleted(1), 1u) << "third on track 1 completes it";
  finish(3, 3);
  EXPECT_EQ(track_IsCompleted(3), 0u) << "third on track 3 does not";
  // Read as signed this place would be -1, which is better than any limit and would complete the
  // track.
  finish(4, 0xFFFFFFFFu);
  EXPECT_EQ(track_IsCompleted(4), 0u) << "the place is compared unsigned";
  finish(4, 2);
  EXPECT_EQ(track_GetGroupFlags()[0], 0u) << "1 and 4 alone set no group";
  finish(10, 1);
  EXPECT_EQ(track_GetGroupFlags()[0], 1u) << "track 10 afterwards sets group 0";
  finish(0, 2);
  EXPECT_EQ(track_IsCompleted(0), 0u) << "track 0 wants first place";
  const TrackProgress before = track_Progress[0];
  finish(9, 1);
  EXPECT_EQ(std::memcmp(&before, &track_Progress[0], sizeof(before)), 0)
      << "first place on track 9 changes nothing";
  // Each of these tracks sets its group alone, and only with first place; second is tried first to
  // show that the flag is still clear.
  struct Single
  {
    int track, group;
  } singles[] = {{5, 3}, {11, 4}, {12, 5}};
  for (const Single& s : singles)
  {
    finish(s.track, 2);
    EXPECT_EQ(track_GetGroupFlags()[s.group], 0u) << s.track;
    finish(s.track, 1);
    EXPECT_EQ(track_IsCompleted(s.track), 1u) << s.track;
    EXPECT_EQ(track_GetGroupFlags()[s.group], 1u) << s.track;
  }
  // Track 3 was only third before, so it has to be won here before the three results can set group
  // 1.
  finish(3, 1);
  finish(7, 2);
  finish(8, 1);
  EXPECT_EQ(track_GetGroupFlags()[1], 1u);
  finish(1, 9);
  EXPECT_EQ(track_IsCompleted(1), 1u) << "flags are never cleared";

  // The two-player set is its own.
  game_TwoPlayer = 1;
  EXPECT_EQ(track_IsCompleted(1), 0u);
  // game_TwoPlayer chooses the element of track_Progress that is read and written, so this win
  // must show up in set 1 and leave set 0 alone.
  finish(6, 1);
  EXPECT_EQ(track_Progress[1].completed[6], 1u);
  EXPECT_EQ(track_Progress[0].completed[6], 0u);
  EXPECT_EQ(track_IsCompleted(13), 0u);
  EXPECT_EQ(track_IsCompleted(-1), 0u);

  // No valid current track: nothing recorded.
  const TrackProgress twoBefore = track_Progress[1];
  // Written directly because track_Select refuses these numbers and would leave the old track
  // current.
  track_Current = 13;
  track_RecordResult();
  track_Current = -1;
  track_RecordResult();
  EXPECT_EQ(std::memcmp(&twoBefore, &track_Progress[1], sizeof(twoBefore)), 0);

  track_UnlockAll();
  EXPECT_EQ(boat_fakes::MenuUnlocks(), 1u);
  // The unlock ran with game_TwoPlayer at 1, yet both sets must be full, so it does not depend on
  // the current mode.
  for (int set = 0; set < 2; ++set)
  {
    game_TwoPlayer = set;
    for (int t = 0; t < TRACK_COUNT; ++t)
      EXPECT_EQ(track_IsCompleted(t), 1u) << "set " << set << " track " << t;
    for (int g = 0; g < TRACK_GROUPS; ++g)
      EXPECT_EQ(track_GetGroupFlags()[g], 1u) << "set " << set << " group " << g;
  }
}
TEST(BoatTrackIdentifiers, NamesAndRecordFields)
{
  struct Name
  {
    int id;
    const char* name;
  } names[] = {{0, "NONE____"},   {50, "BUOYLARG"}, {126, "SARCDSEN"},
               {127, "NONE____"}, {-1, "NONE____"}, {1 << 20, "NONE____"}};
  for (const Name& n : names)
    EXPECT_STREQ(gamecoll_IdentifierName(n.id), n.name) << n.id;

  struct Field
  {
    // Shorter names are filled up with zeros to 12 bytes. The match needs the full length: a name
    // one letter short or one letter too long finds nothing and gives 0.
    const char field[12];
    int id;
  } fields[] = {
      {"BUOYLARG", 50},  {"buoyLarg", 50},
      {"SARCDSEN", 126}, {"NONE____", 0},
      {"", 0},           {"BUOYLAR", 0},
      {"BUOYLARGE", 0},  {{'B', 'U', 'O', 'Y', 'L', 'A', 'R', 'G', 'X', 'X', 'X', 'X'}, 0},
  };
  // The copy takes exactly 12 bytes, as the last field has no terminator and printing it directly
  // would run past its end.
  for (const Field& f : fields)
    EXPECT_EQ(track_FindIdentifier(f.field), f.id) << std::string(f.field, 12).c_str();
  // The last field ends at its 12th byte with no terminator; the byte after it is not read.
  char unterminated[13] = "BUOYLARG____";
  // Replaces the terminator that the literal left in byte 13. The underscores count as part of the
  // name, so this is not BUOYLARG and gives 0.
  unterminated[12] = 'Z';
  EXPECT_EQ(track_FindIdentifier(unterminated), 0);
}
} // namespace
