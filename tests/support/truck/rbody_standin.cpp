// rbody_standin.cpp -- the rbody module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int rbody_InitPool()
{
  return truck_support::EntryOk("rbody");
}
