// cardslots_test.cpp -- the boat racer's card questions over the card watch's slot records:
// the flags as recorded, full for no free space, and the room check at 196 KB.
#include "boat/game/cardslots.h"

#include <gtest/gtest.h>

#include "port/ps2Helper.h"
#include "port/ps2memcard.h"

// The linear-load mode the argument parser sets belongs to the stream layer, not linked here.
void llSetMode(int) {}

namespace
{
TEST(CardSlots, AnswersFromTheSlotRecords)
{
  EXPECT_EQ(mcSaveSizeKB(), 196);
  struct Case
  {
    McSlotRecord record;
    int present, formatted, save, full, lacksRoom;
  };
  const Case cases[] = {
      {{1, 1, 1, 0, 1, 1, 20, 8000}, 1, 1, 1, 0, 0}, {{1, 1, 1, 0, 0, 1, 20, 197}, 1, 1, 0, 0, 0},
      {{1, 1, 1, 0, 0, 0, 20, 196}, 1, 1, 0, 0, 1},  {{1, 1, 0, 0, 0, 0, 20, 0}, 1, 0, 0, 1, 1},
      {{1, 0, 0, 0, 0, 0, 50, 0}, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases)
  {
    g_mcSlots[0] = c.record;
    EXPECT_EQ(mcIsPresent(0), c.present) << c.record.freeSpace;
    EXPECT_EQ(mcIsFormatted(0), c.formatted) << c.record.freeSpace;
    EXPECT_EQ(mcHasGameSave(0), c.save) << c.record.freeSpace;
    EXPECT_EQ(mcIsFull(0), c.full) << c.record.freeSpace;
    EXPECT_EQ(mcLacksRoom(0), c.lacksRoom) << c.record.freeSpace;
  }
  // Slots outside the four records answer nothing.
  EXPECT_EQ(mcIsPresent(4), 0);
  EXPECT_EQ(mcLacksRoom(-1), 0);
  EXPECT_EQ(mcGetChangedFlag(0), 0);
}
} // namespace
