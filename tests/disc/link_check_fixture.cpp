// link_check_fixture.cpp -- a program as a stand-in would leave it: a weak race_LocalPlace of
// the kind the boat racer once shipped, and the engine's stand-ins of tests/support linked in.
#include <cstdint>

#include "tests/support/boat/effect_standins.h"

uint32_t race_LocalPlace();
[[gnu::weak]] uint32_t race_LocalPlace()
{
  return 1;
}

int main()
{
  return static_cast<int>(race_LocalPlace() + boat_fakes::PhysFlags) == 0;
}
