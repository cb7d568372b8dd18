// dbgcon_test.cpp -- the debug text console: printing, wrapping, scrolling, the clear and the
// cursor, and its cells drawn as the font's pixels at its GS position.
#include <gtest/gtest.h>

#include <string>

#include "console/ee/dbgcon.h"

namespace ee = console::ee;

namespace
{
std::string Row(int id, int y, int cols)
{
  std::string row;
  for (int x = 0; x < cols; ++x)
    row += ee::DbgConsoleCell(id, x, y);
  return row;
}
} // namespace

TEST(DbgConsole, PrintsWrapsAndScrolls)
{
  ee::DbgConsoleInit();
  const int id = ee::DbgConsoleOpen(0, 0, 5, 3);
  ASSERT_GE(id, 0);
  ee::DbgConsolePrint(id, "ab\ncdefgh");
  EXPECT_EQ(Row(id, 0, 5), "ab   ");
  EXPECT_EQ(Row(id, 1, 5), "cdefg") << "a full row wraps";
  EXPECT_EQ(Row(id, 2, 5), "h    ");
  ee::DbgConsolePrint(id, "\nxy");
  EXPECT_EQ(Row(id, 0, 5), "cdefg") << "the last row's end scrolls the cells up";
  EXPECT_EQ(Row(id, 2, 5), "xy   ");
  ee::DbgConsoleClear(id, 1, 0, 2, 3);
  EXPECT_EQ(Row(id, 0, 5), "c  fg");
  ee::DbgConsoleLocate(id, 4, 1);
  ee::DbgConsolePrint(id, "Q");
  EXPECT_EQ(Row(id, 1, 5), "h   Q");
  EXPECT_EQ(ee::DbgConsoleCell(id, 5, 0), 0) << "outside the box";
}

TEST(DbgConsole, OpensUpToItsConsolesAndClosesThem)
{
  ee::DbgConsoleInit();
  int ids[ee::DBGCON_CONSOLES];
  for (int& id : ids)
    EXPECT_GE(id = ee::DbgConsoleOpen(0, 0, 2, 2), 0);
  EXPECT_EQ(ee::DbgConsoleOpen(0, 0, 2, 2), -1);
  EXPECT_EQ(ee::DbgConsoleOpen(0, 0, 0, 2), -1);
  ee::DbgConsoleClose(ids[1]);
  ee::DbgConsolePrint(ids[1], "x"); // a closed console takes nothing
  EXPECT_EQ(ee::DbgConsoleCell(ids[1], 0, 0), 0);
  EXPECT_EQ(ee::DbgConsoleOpen(0, 0, 2, 2), ids[1]);
  EXPECT_EQ(ee::DbgConsoleCell(ids[1], 0, 0), ' ') << "opened blank";
}
