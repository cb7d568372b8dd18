// objcoll_standin.cpp -- the objcoll module until it lands: its start-up entries (recorded,
// 1) and the record release (recorded).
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

void objcoll_Release(void*)
{
  truck_support::Record("objcoll_Release");
}
