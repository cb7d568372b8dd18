// The tuning file loader: records over the race-time blocks through the console's file I/O.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/engine/track.h"
#include "boat/game/tuning.h"
#include "console/base/settings.h"
#include "tests/support/scratch.h"

namespace
{
namespace fs = std::filesystem;

// The folder is made and set as the console's host root once, on first use. Write goes through
// here before it returns a "host0:" path, so the root is in place before the loader opens the
// file.
const fs::path& Folder()
{
  static const fs::path folder = []
  {
    fs::path p = scratch::Folder("boat_tuning_test");
    console::SetSetting("CONSOLE_HOST_ROOT", p.string());
    return p;
  }();
  return folder;
}

// Track t's record as the file holds it: every value 100 + t, so each track's origin shows.
std::vector<uint8_t> File(size_t bytes)
{
  std::vector<uint8_t> b(bytes);
  for (size_t at = 0; at + 4 <= bytes; at += 4)
  {
    // Integer division gives the track: with 240-byte records, offsets 0 to 236 hold 100 and
    // offset 240 starts 101. A record read into the wrong track therefore shows.
    const float v = 100.0f + static_cast<float>(at / TRACK_TWEAK_BYTES);
    std::memcpy(&b[at], &v, 4);
  }
  return b;
}

// Truncating drops the previous case's longer file. The stream closes on return, so the bytes are
// written out before the caller loads the path.
std::string Write(const std::vector<uint8_t>& bytes)
{
  std::ofstream out(Folder() / TRACK_TWEAK_FILE, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return std::string("host0:") + TRACK_TWEAK_FILE;
}

bool IsDefault(int t)
{
  return std::memcmp(track_Table[t].tweak, track_DefaultTweak(t), TRACK_TWEAK_BYTES) == 0;
}

// Exact comparison is fine here, since small whole numbers have no rounding in a float. A NaN
// compares unequal and so gives false.
bool IsFromFile(int t)
{
  for (const auto& row : track_Table[t].tweak)
    for (float v : row)
      if (v != 100.0f + static_cast<float>(t))
        return false;
  return true;
}

// Fills the blocks with a value that is neither a file record nor a default. A block the loader
// fails to write then matches neither check, instead of passing on what an earlier load left.
void Scramble()
{
  for (auto& t : track_Table)
    for (auto& row : t.tweak)
      for (float& v : row)
        v = -7.0f;
}
} // namespace

TEST(BoatTuning, WorkingDirectoryAndItsBufferSizes)
{
  EXPECT_EQ(tweak_GetCurrentDir(nullptr, 10), 0);
  char small[3] = {'x', 'x', 'x'};
  // The return value is the path's length without the terminator, even when the path does not fit.
  // The buffer then gets an empty string, not a cut-off path.
  EXPECT_EQ(tweak_GetCurrentDir(small, 3), 3) << "needs 4 bytes with the terminator";
  EXPECT_EQ(small[0], '\0');
  char none = 'x';
  EXPECT_EQ(tweak_GetCurrentDir(&none, 0), 3);
  EXPECT_EQ(none, 'x') << "a zero-size buffer is not written";
  char fits[4];
  EXPECT_EQ(tweak_GetCurrentDir(fits, 4), 3);
  EXPECT_STREQ(fits, "C:\\");
}

TEST(BoatTuning, FileRecordsAndDefaultsByLength)
{
  struct Case
  {
    const char* what;
    size_t bytes;
    // Only whole records count. A record and a half is 360 bytes: track 0 takes the first 240, and
    // the 120 left over are dropped, so track 1 is all defaults and not a mix.
    int fromFile; // tracks 0..fromFile-1 take the file's record
  };
  const Case cases[] = {
      {"a 480-byte file: tracks 0 and 1", 2 * TRACK_TWEAK_BYTES, 2},
      {"a record and a half", TRACK_TWEAK_BYTES * 3 / 2, 1},
      {"an empty file", 0, 0},
      {"the whole file", TRACK_COUNT * TRACK_TWEAK_BYTES, TRACK_COUNT},
      {"a longer file: the rest is not read", TRACK_COUNT * TRACK_TWEAK_BYTES + 100, TRACK_COUNT},
  };
  for (const Case& c : cases)
  {
    Scramble();
    EXPECT_EQ(tweak_LoadFrom(Write(File(c.bytes)).c_str()), c.fromFile) << c.what;
    for (int t = 0; t < TRACK_COUNT; ++t)
      EXPECT_TRUE(t < c.fromFile ? IsFromFile(t) : IsDefault(t)) << c.what << ", track " << t;
  }
}

TEST(BoatTuning, ANonFiniteValueGivesOnlyItsTrackTheDefaults)
{
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float v : bad)
  {
    std::vector<uint8_t> file = File(TRACK_COUNT * TRACK_TWEAK_BYTES);
    // Float 59 is the last of track 4's 60, at byte 4 * 240 + 236 = 1196, so the check has to
    // cover the whole record. Tracks 5 and up must still load from their own offsets.
    std::memcpy(&file[4 * TRACK_TWEAK_BYTES + 59 * 4], &v, 4);
    Scramble();
    EXPECT_EQ(tweak_LoadFrom(Write(file).c_str()), TRACK_COUNT - 1) << v;
    for (int t = 0; t < TRACK_COUNT; ++t)
      EXPECT_TRUE(t == 4 ? IsDefault(t) : IsFromFile(t)) << v << ", track " << t;
  }
}

TEST(BoatTuning, StartUpPathNamesNoDeviceSoEveryTrackKeepsItsDefaults)
{
  // Even with a tuning file in the host folder: "C:" is not one of the console's devices.
  Write(File(TRACK_COUNT * TRACK_TWEAK_BYTES));
  Scramble();
  // Start-up returns 1 although no file was opened. After the scramble, the defaults can only be
  // there because this call wrote them.
  ASSERT_EQ(track_InitTweaks(), 1);
  for (int t = 0; t < TRACK_COUNT; ++t)
    EXPECT_TRUE(IsDefault(t)) << t;
  EXPECT_EQ(tweak_LoadFrom("host0:no_such_file.bin"), 0);
  EXPECT_EQ(tweak_LoadFrom(nullptr), 0);
}

TEST(BoatTuning, BuiltInBlocksHaveTrackZerosShape)
{
  const float track0[TRACK_TWEAK_FLOATS] = {
      26, 70, 65, 60, 55, 50, 45, 40, 35, 30, 8,  40, 38, 36, 34, 32, 30, 28, 26, 24,
      18, 24, 23, 22, 21, 20, 19, 18, 17, 16, 27, 22, 21, 20, 19, 18, 17, 16, 15, 14,
      22, 20, 19, 18, 17, 16, 15, 14, 13, 12, 19, 19, 17, 16, 15, 14, 13, 12, 11, 10};
  // Track 0 is pinned value by value; the loop after it checks the other tracks for shape alone.
  for (int i = 0; i < TRACK_TWEAK_FLOATS; ++i)
    EXPECT_EQ(track_DefaultTweak(0)[i], track0[i]) << i;
  for (int t = 1; t < TRACK_COUNT; ++t)
  {
    const float* b = track_DefaultTweak(t);
    EXPECT_GT(b[0], 0.0f) << t;
    // Comparison starts at column 2 against column 1, because column 0 is outside the falling
    // order: track 0's first row begins 26, 70, 65. Equal neighbours are allowed.
    for (int r = 0; r < TRACK_TWEAK_ROWS; ++r)
      for (int c = 2; c < TRACK_TWEAK_COLUMNS; ++c)
        EXPECT_LE(b[r * TRACK_TWEAK_COLUMNS + c], b[r * TRACK_TWEAK_COLUMNS + c - 1])
            << "harder levels give no more time: track " << t << " row " << r << " level " << c;
  }
}
