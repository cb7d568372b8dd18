// ffeel_test.cpp -- the pedals' calibration and values, the wheel's hysteresis and detents,
// the force's strength and the gas press detector.
#include <gtest/gtest.h>

#include "cabinet/controls/ffeel.h"

namespace
{
ctl::Controls Started()
{
  ctl::Controls c{};
  ctl::ctl_start(c, 0); // a blank battery RAM: nothing calibrated, the whole byte's range
  return c;
}

void Raw(uint8_t out[4], int gas, int brake, int clutch, int wheel)
{
  out[ctl::raw_index(ctl::IN_GAS)] = uint8_t(gas);
  out[ctl::raw_index(ctl::IN_BRAKE)] = uint8_t(brake);
  out[ctl::raw_index(ctl::IN_CLUTCH)] = uint8_t(clutch);
  out[ctl::raw_index(ctl::IN_WHEEL)] = uint8_t(wheel);
}

TEST(Controls, PedalsLearnTheirEndsAfterTheFirstSecond)
{
  ctl::Controls c = Started();
  uint8_t raw[4];
  Raw(raw, 0x18, 0x18, 0x18, 0x80);
  // The first second the stored calibration stands: the rest position reads above 0.
  for (uint32_t t = 0; t < 1000; t += 5)
    ctl::ctl_read(c, raw, t);
  EXPECT_EQ(c.cal[ctl::IN_GAS].min, 0);
  EXPECT_GT(c.value[ctl::IN_GAS], 300);
  // Then every 126 ms the ends follow the pedal: its rest becomes 0, its full press 4096.
  for (uint32_t t = 1000; t < 6000; t += 5)
    ctl::ctl_read(c, raw, t);
  EXPECT_NEAR(c.cal[ctl::IN_GAS].min, 0x18, 1);
  EXPECT_EQ(c.value[ctl::IN_GAS], 0);
  Raw(raw, 0xE8, 0x18, 0x18, 0x80);
  for (uint32_t t = 6000; t < 12000; t += 5)
    ctl::ctl_read(c, raw, t);
  EXPECT_NEAR(c.cal[ctl::IN_GAS].max, 0xE8, 1);
  EXPECT_EQ(c.value[ctl::IN_GAS], 4096);
  // Within 2 of an end reads as the end.
  Raw(raw, 0x18 + 2, 0x18, 0x18, 0x80);
  ctl::ctl_read(c, raw, 12000);
  EXPECT_EQ(c.value[ctl::IN_GAS], 0);
  // The wheel does not learn: centred it reads about 0 of -2048..2047.
  EXPECT_NEAR(c.value[ctl::IN_WHEEL], 0, 16);
  EXPECT_EQ(c.cal[ctl::IN_WHEEL].max, 255);
}

TEST(Controls, WheelNoiseInsideTheBandDoesNotMoveTheOutput)
{
  ctl::Controls c = Started();
  c.value[ctl::IN_WHEEL] = 400;
  // A jump beyond the band pulls the output to 20 short of it, then it creeps a unit a tick.
  ctl::wheel_step(c);
  EXPECT_EQ(c.o, 380);
  ctl::wheel_step(c);
  EXPECT_EQ(c.o, 381);
  for (int i = 0; i < 40; i++)
    ctl::wheel_step(c);
  EXPECT_EQ(c.o, 400);
  // Noise of 20 either way: the output stays within a unit.
  for (int i = 0; i < 200; i++)
  {
    c.value[ctl::IN_WHEEL] = int16_t(i % 2 ? 420 : 380);
    ctl::wheel_step(c);
    EXPECT_NEAR(c.o, 400, 1) << i;
  }
}

TEST(Controls, DetentsHoldUntilTheWheelMovesOnAHalf)
{
  ctl::Controls c = Started();
  // Four detents over the whole span: a half-detent is 512 units.
  struct Case
  {
    int16_t o;
    int held, plain;
  };
  const Case cases[] = {{-2048, 0, 0}, {-1000, 1, 1}, {-600, 1, 1}, {-400, 1, 1},
                        {100, 2, 2},   {-100, 2, 1},  {-600, 1, 1}, {2047, 3, 3}};
  for (const Case& k : cases)
  {
    c.o = k.o;
    EXPECT_EQ(ctl::detent_index(c, 4, 1), k.held) << k.o;
    EXPECT_EQ(ctl::detent_index_plain(c, 4, 1), k.plain) << k.o;
  }
}

TEST(Controls, ForceStrengthAndItsClamp)
{
  struct Case
  {
    int option, feel;
    int32_t limit;
  };
  // The table's corners; a fourth option value counts as Hard.
  const Case cases[] = {{ctl::FORCE_HARD, ctl::FEEL_FULL, 127},
                        {3, ctl::FEEL_FULL, 127},
                        {ctl::FORCE_LIGHT, ctl::FEEL_REGULAR, 69},
                        {ctl::FORCE_NORMAL, ctl::FEEL_MORE, 101}};
  for (const Case& k : cases)
    for (int16_t road : {int16_t(30000), int16_t(-30000)})
    {
      // The road at its strongest and the wheel thrown the same way: past the clamp.
      ctl::Controls c = Started();
      c.road_force = road;
      c.out_vel = road > 0 ? -200 : 200;
      int32_t f = 0;
      for (int i = 0; i < 50; i++)
        f = ctl::race_force(c, k.option, k.feel);
      EXPECT_EQ(f, road > 0 ? k.limit : -k.limit) << k.option << " " << k.feel;
    }
  EXPECT_EQ(ctl::force_strength(3, ctl::FEEL_REGULAR), 90);
}

TEST(Controls, CentringSpringPullsBackAndDamps)
{
  ctl::Controls c = Started();
  c.o = 400;
  EXPECT_EQ(ctl::centring_spring(c, 0, 3, 10, 80), -50);
  EXPECT_EQ(ctl::centring_spring(c, 0, 2, 10, 80), -80);
  c.filt_vel = -4096;
  EXPECT_EQ(ctl::centring_spring(c, 0, 3, 10, 80), -46);
}

TEST(Controls, GasHeldThroughAScreenChangeIsNoPress)
{
  ctl::Controls c = Started();
  c.value[ctl::IN_GAS] = 4096;
  ctl::gas_disarm(c);
  for (int i = 0; i < 10; i++)
    EXPECT_FALSE(ctl::gas_press(c)) << i;
  c.value[ctl::IN_GAS] = 100; // let go
  EXPECT_FALSE(ctl::gas_press(c));
  c.value[ctl::IN_GAS] = 3000; // and pressed again: once
  EXPECT_TRUE(ctl::gas_press(c));
  EXPECT_FALSE(ctl::gas_press(c));
}
} // namespace
