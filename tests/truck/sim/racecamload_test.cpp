// racecamload_test.cpp -- the race cameras' objects over the generated world and over objects
// of its own: the truck's and the track's cameras (all but the last selectable), the springs
// and confinement replacing the table only on a read, the cut-offs at 128 cameras and four
// records with their messages, and the defaults when the heap cannot hold a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/truck/engine/world_fixture.h"
#include "tools/mkrecord/record_text.h"
#include "truck/engine/level.h"
#include "truck/sim/racecam.h"

namespace
{
std::string Records(int n, const std::string& body)
{
  std::string text;
  for (int k = 0; k < n; ++k)
    text += "BEGIN_RECORD NO_KEY\n" + body + std::to_string(k) + ".0\n";
  return text;
}

class RacecamLoad : public ::testing::Test
{
protected:
  // The demo world with objects of the test's own added.
  void Open(const std::vector<std::pair<std::string, std::string>>& extra = {})
  {
    std::vector<truckworld::Entry> world = truck_test::Demo();
    for (const auto& [name, text] : extra)
    {
      std::string error;
      world.push_back({name, mkrecord::Parse(text, &error), {}});
    }
    truck_test::OpenWorld("racecamload", world);
    racecam_ModuleInit();
    truck_support::TakeDebugLog();
  }
};

TEST_F(RacecamLoad, TheWorldsCamerasSpringsAndConfinementAreRead)
{
  Open();
  EXPECT_EQ(racecam_LoadDefinitions(2, 'H'), 4);
  ASSERT_EQ(racecam_State.truckCount, 3) << "the last record is not selectable";
  EXPECT_STREQ(racecam_State.truckTable[0].name, "DRIVER");
  EXPECT_EQ(racecam_State.truckTable[2].tetherLength, 90.0f);
  EXPECT_EQ(racecam_State.truckTable[1].lookaheadFilter, 2);
  EXPECT_EQ(racecam_State.truckTable[1].localTether[0], 0.0f) << "unnamed fields are 0";
  EXPECT_EQ(racecam_SelectView(3), -1);
  EXPECT_EQ(racecam_LoadDefinitions(1, 'A'), 3);
  EXPECT_EQ(racecam_State.trackCount, 2);
  EXPECT_EQ(racecam_FindByName("GRID"), 1);
  EXPECT_EQ(racecam_State.trackTable[0].angle, 32768.0f);
  EXPECT_EQ(racecam_State.springs[2].xzTension, 100.0f);
  EXPECT_EQ(racecam_State.springs[1].xzTension, 140.0f);
  EXPECT_EQ(racecam_State.confines[1].maxY, 20.0f);
  EXPECT_EQ(racecam_State.confines[2].maxY, 35.0f);
  EXPECT_EQ(racecam_State.confines[2].yRestoration, 0.0f) << "all four replaced";
  EXPECT_EQ(racecam_State.confines[3].flags, 0);
  EXPECT_EQ(truck_support::TakeDebugLog().find("Racecam:"), std::string::npos);
}

// No object: the built-in table ("DFAULT0" ...) and the springs and confinement as they were.
TEST_F(RacecamLoad, MissingObjectsLeaveTheDefaults)
{
  Open();
  const CamSpringParams spring = racecam_State.springs[2];
  const CamConfineParams confine = racecam_State.confines[1];
  EXPECT_EQ(racecam_LoadDefinitions(2, 'Z'), 0);
  EXPECT_EQ(racecam_State.truckCount, 4);
  EXPECT_STREQ(racecam_State.truckTable[3].name, "DFAULT3");
  EXPECT_EQ(racecam_LoadDefinitions(1, 'Z'), 0);
  EXPECT_EQ(racecam_State.trackCount, 32);
  EXPECT_EQ(racecam_State.springs[2].xzTension, spring.xzTension);
  EXPECT_EQ(racecam_State.confines[1].maxY, confine.maxY);
}

// Five spring or confinement records give four, 129 cameras 128, each with its message.
TEST_F(RacecamLoad, MoreRecordsThanTheBuffersAreCut)
{
  Open({{"DQ_SPRINGC1", Records(5, "XZ_SPRING_TENSION one ")},
        {"DQ_CONFINE1", Records(4, "MAX_Y one ")},
        {"D_TRUKCAM_Q", Records(129, "TETHER_LENGTH one ")}});
  EXPECT_EQ(racecam_LoadDefinitions(2, 'Q'), 128);
  EXPECT_EQ(racecam_State.truckCount, 127);
  EXPECT_EQ(racecam_State.truckTable[127].tetherLength, 127.0f);
  EXPECT_EQ(racecam_LoadSprings("DQ_SPRINGC1"), 4);
  EXPECT_EQ(racecam_State.springs[3].xzTension, 3.0f);
  EXPECT_EQ(racecam_LoadConfine("DQ_CONFINE1"), 4) << "exactly four: no cut";
  EXPECT_EQ(racecam_State.confines[3].maxY, 3.0f);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("Racecam: D_TRUKCAM_Q holds more than 128 cameras, the rest are left out"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Racecam: DQ_SPRINGC1 holds more than 4 springs"), std::string::npos);
  EXPECT_EQ(log.find("DQ_CONFINE1"), std::string::npos);
}

// A heap with room for the object but not for its table: the defaults, never a count without
// a table.
TEST_F(RacecamLoad, AHeapWithoutRoomForTheTableKeepsTheDefaults)
{
  // A hundred short records: about 4 KB of object for 100 cameras' table.
  Open({{"D_TRUKCAM_X", Records(100, "TETHER_LENGTH one ")}});
  void* mark = level_GetMark();
  while (level_BytesFree() > 8192 + 64)
    if (level_Alloc(level_BytesFree() - 8192 > 65536 ? 65536 : 64) == nullptr)
      break;
  ASSERT_LT(level_BytesFree(), 100 * sizeof(RaceCamera));
  EXPECT_EQ(racecam_LoadDefinitions(2, 'X'), 0);
  EXPECT_EQ(racecam_State.truckCount, 4);
  EXPECT_EQ(racecam_State.truckTable, racecam_DefaultTruck);
  const std::string log = truck_support::TakeDebugLog();
  EXPECT_NE(log.find("no room for the 100 cameras of D_TRUKCAM_X"), std::string::npos) << log;
  level_Release(mark);
}
} // namespace
