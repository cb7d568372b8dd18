// particle_standin.cpp -- the particle module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int particle_Init()
{
  return truck_support::EntryOk("particle");
}
