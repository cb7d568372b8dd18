// moob_test.cpp -- the race's positional sound emitters: the 21st refused with its message,
// the race's start clearing them, two sounding at most, the static emitter's stop code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/game/gmoob.h"
#include "cabinet/video/txt.h"

namespace
{
std::vector<uint16_t> s_played;

void Played(uint16_t command)
{
  s_played.push_back(command);
}

std::string Row(int row, int column, int length)
{
  std::string out;
  for (int c = column; c < column + length; c++)
  {
    const int glyph = txt_cell(c, row) & 0x3FF;
    out += glyph ? char(glyph - 6) : ' ';
  }
  return out;
}

TEST(Moobs, TheTwentyFirstIsRefusedAndTheRaceStartClearsThem)
{
  game::Moobs m{};
  m.play = Played;
  game::moob_race_start(m);
  const float at[3] = {0, 0, 0};
  for (int k = 0; k < game::MOOBS; k++)
    ASSERT_TRUE(game::moob_add(m, 0x8050, at, 10)) << k;
  EXPECT_FALSE(game::moob_add(m, 0x8050, at, 10));
  EXPECT_EQ(Row(20, 20, 34), "Maximum number of 20 moobs reached");
  EXPECT_EQ(m.count, game::MOOBS);
  game::moob_race_start(m);
  EXPECT_EQ(m.count, 0);
  EXPECT_TRUE(game::moob_add(m, 0x8050, at, 10));
}

TEST(Moobs, TwoSoundAtMostAndTheStaticOneStopsWithItsCode)
{
  s_played.clear();
  game::Moobs m{};
  m.play = Played;
  game::moob_race_start(m);
  const float a[3] = {0, 0, 0}, b[3] = {5, 0, 0}, c[3] = {-5, 0, 0};
  game::moob_add(m, 0x8051, a, 20);
  game::moob_add(m, 0x8052, b, 20);
  game::moob_add(m, 0x8053, c, 20);
  const int32_t here[3] = {0, 0, 0};
  game::moob_update(m, 1, here, false);
  EXPECT_EQ(s_played, (std::vector<uint16_t>{0x8051, 0x8052}));
  EXPECT_EQ(m.sounding, 2);
  // Out of everybody's reach (x 128 in the listener's units): all three free again.
  const int32_t far[3] = {1000 * 128, 0, 0};
  game::moob_update(m, 1, far, false);
  EXPECT_EQ(m.sounding, 0);
  // Track 0's static emitter: started within its radius, stopped with its own code when the
  // race goes quiet.
  s_played.clear();
  game::moob_race_start(m);
  const int32_t near[3] = {-1620 * 128, 152 * 128, 4090 * 128};
  game::moob_update(m, 0, near, false);
  EXPECT_EQ(s_played, (std::vector<uint16_t>{0x803E}));
  game::moob_update(m, 0, near, true);
  EXPECT_EQ(s_played, (std::vector<uint16_t>{0x803E, 0x803F}));
  // On another track it never sounds.
  s_played.clear();
  game::moob_update(m, 1, near, false);
  EXPECT_TRUE(s_played.empty());
}
} // namespace
