// worldlight_standin.cpp -- the worldlight module until it lands: its start-up entry, the pool
// a track load sets up and its reset (recorded).
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int worldlight_ModuleInit()
{
  return truck_support::EntryOk("worldlight");
}

int worldlight_InitPool()
{
  return truck_support::EntryOk("worldlight_InitPool");
}

void worldlight_ResetPool()
{
  truck_support::Record("worldlight_ResetPool");
}
