// portinit_standin.cpp -- the flow's tests start the console their own way (the fake server, the
// heap), so the program's start-up is never run here.
#include <cstdio>
#include <cstdlib>

#include "car/core/flow.h"

void portinit_Start()
{
  std::printf("portinit_Start: not in the flow's tests\n");
  std::abort();
}
