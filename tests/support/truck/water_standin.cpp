// water_standin.cpp -- the water module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int water_ModuleInit()
{
  return truck_support::EntryOk("water");
}
