// objcoll_standin.cpp -- the objcoll module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int objcoll_ModuleInit()
{
  return truck_support::EntryOk("objcoll");
}

int syscoll_Clear()
{
  return truck_support::EntryOk("syscoll");
}
