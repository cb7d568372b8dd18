// handoff_programs_test.cpp -- the port programs' build of the hand-off module: their save
// table and the boat racer's read-back message.
#include "port/handoff.h"

#include <gtest/gtest.h>
#include <string>

#if PORT_PROGRAM == PORT_PROGRAM_HUB
#error "this test is for the port programs' builds"
#endif

TEST(HandoffProgramBuild, ClassicSaveSizeAndOptionMessages)
{
  // The port programs' copy of the table differs from the launcher's in the classic entry only.
  EXPECT_EQ(SaveFileTable[SAVE_QTGAMES].size, 24580u);
  EXPECT_EQ(SaveFileTable[SAVE_KESH].size, 81920u);
  GameOptionInfo info[HANDOFF_OPTION_RECORDS] = {};
  info[0].autosave = 1;
  testing::internal::CaptureStdout();
  SetGameOptionInfo(info, sizeof info);
  GetGameOptionInfo(info, sizeof info);
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  const char* get = "Get the GameOptionInfo!\n";
#else
  const char* get = "Set the GameOptionInfo!\n";
#endif
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Set the GameOptionInfo!\n") + get);
}
