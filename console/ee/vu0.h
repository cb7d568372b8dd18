// vu0.h -- the main processor's VIF0 and vector-unit-0 resets, as a program's start-up issues
// them. Nothing of the system runs on VU0, so they only count the resets.
#pragma once

extern "C"
{
  void sceDevVif0Reset();
  void sceDevVu0Reset();
}

namespace console::ee
{
// Resets of VIF0 and VU0 since the program started (tests).
int Vif0ResetCount();
int Vu0ResetCount();
} // namespace console::ee
