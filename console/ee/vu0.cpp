// vu0.cpp -- VIF0 and VU0 resets.
#include "console/ee/vu0.h"

#include <atomic>

namespace
{
std::atomic<int> s_vif0_resets{0};
std::atomic<int> s_vu0_resets{0};
} // namespace

extern "C" void sceDevVif0Reset()
{
  s_vif0_resets++;
}

extern "C" void sceDevVu0Reset()
{
  s_vu0_resets++;
}

namespace console::ee
{
int Vif0ResetCount()
{
  return s_vif0_resets;
}
int Vu0ResetCount()
{
  return s_vu0_resets;
}
} // namespace console::ee
