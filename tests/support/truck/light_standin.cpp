// light_standin.cpp -- the light module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int light_ModuleInit()
{
  return truck_support::EntryOk("light");
}
