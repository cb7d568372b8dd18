// worldcoll_standin.cpp -- the worldcoll module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int worldcoll_ModuleReset()
{
  return truck_support::EntryOk("worldcoll");
}
