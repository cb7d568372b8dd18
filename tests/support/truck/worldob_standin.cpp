// worldob_standin.cpp -- the worldob module until it lands: its start-up entry, the list a
// track load sets up and the removal at unload (recorded).
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int worldob_ModuleInit()
{
  return truck_support::EntryOk("worldob");
}

int worldob_InitList()
{
  return truck_support::EntryOk("worldob_InitList");
}

void worldob_RemoveAll()
{
  truck_support::Record("worldob_RemoveAll");
}
