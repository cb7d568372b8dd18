// spark_standin.cpp -- the spark module's start-up entry until it lands: recorded, 1.
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int spark_EngineInit()
{
  return truck_support::EntryOk("spark");
}
