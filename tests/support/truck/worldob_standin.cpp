// worldob_standin.cpp -- the worldob module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int worldob_ModuleInit()
{
  return truck_support::EntryOk("worldob");
}
