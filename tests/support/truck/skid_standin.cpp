// skid_standin.cpp -- the skid module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int skid_EngineInit()
{
  return truck_support::EntryOk("skid");
}
