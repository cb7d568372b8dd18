// vibration_test.cpp -- a port program's pad manager: actuator alignment, half a second of
// vibration at the given strength, stop, and nothing while vibration is off.
#include "port/ps2pad.h"

#include <gtest/gtest.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/hw/pads.h"
#include "port/ps2Helper.h"

// Services of the boat racer that its build of the helper calls; unused here.
void llSetMode(int) {}
void* mem_Alloc(uint32_t)
{
  return nullptr;
}

namespace
{
namespace ee = console::ee;

int LargeMotor()
{
  uint8_t direct[console::hw::PAD_ACTUATORS];
  console::hw::ProcessPads().LastDirect(0, 0, direct);
  return direct[1];
}

void Frames(int n)
{
  for (int i = 0; i < n; i++)
  {
    ee::WaitVBlankStart();
    padRead();
  }
}

TEST(PadVibration, HalfASecondAtTheStrengthThenOff)
{
  console::SetSetting("CONSOLE_CLOCK", "virtual");
  console::SetSetting("CONSOLE_VIDEO", "headless");
  ee::InitKernel();
  ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
  ee::EnableIntc(ee::INTC_VBLANK_START);
  padInit();
  Frames(20);
  ASSERT_EQ(padIsRemoved(0), 0);
  ASSERT_EQ(g_padPorts[0].actuatorsReady, 1);

  padq_Vibrate(0, 200);
  EXPECT_FLOAT_EQ(g_padPorts[0].vibrationTime, 0.5f);
  Frames(2);
  EXPECT_EQ(LargeMotor(), 200);
  // A second request while one runs changes nothing.
  padq_Vibrate(0, 50);
  Frames(1);
  EXPECT_EQ(LargeMotor(), 200);
  int on = 3;
  while (LargeMotor() != 0 && on < 60)
  {
    Frames(1);
    on++;
  }
  // Half a second of fields (30 NTSC) plus the frame the time runs out in.
  EXPECT_GE(on, 29);
  EXPECT_LE(on, 33);

  padq_Vibrate(0, 90);
  Frames(2);
  EXPECT_EQ(LargeMotor(), 90);
  padq_StopVibration(0);
  Frames(2);
  EXPECT_EQ(LargeMotor(), 0);

  padq_SetVibrationEnabled(0);
  padq_Vibrate(0, 90);
  Frames(2);
  EXPECT_EQ(LargeMotor(), 0);
  // A removed controller does not vibrate either.
  padq_SetVibrationEnabled(1);
  g_padPorts[1].removed = 1;
  padq_Vibrate(1, 90);
  EXPECT_FLOAT_EQ(g_padPorts[1].vibrationTime, 0.0f);
}
} // namespace
