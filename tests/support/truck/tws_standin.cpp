// tws_standin.cpp -- the tws module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int tws_ModuleInit()
{
  return truck_support::EntryOk("tws");
}
