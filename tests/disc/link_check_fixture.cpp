// link_check_fixture.cpp -- a program as a stand-in would leave it: a weak race_LocalPlace of
// the kind the boat racer once shipped, a boat type's entry called through a weak reference as
// its start-up table once did, and the engine's stand-ins of tests/support linked in.
#include <cstdint>

#include "tests/support/boat/effect_standins.h"

uint32_t race_LocalPlace();
[[gnu::weak]] uint32_t race_LocalPlace()
{
  return 1;
}

[[gnu::weak]] int hovercraft_Init();

int main()
{
  const int types = hovercraft_Init ? hovercraft_Init() : 0;
  return static_cast<int>(race_LocalPlace() + boat_fakes::PhysFlags) + types == 0;
}
