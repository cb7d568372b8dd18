// mstack_standin.cpp -- the mstack module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int mstack_Init()
{
  return truck_support::EntryOk("mstack");
}
