// ambient.cpp -- the race's self-running track objects in trucksim (ambient.h).
#include "tests/truck/trucksim/ambient.h"

#include <cstdio>
#include <string>

#include "tests/support/truck/truck_track.h"
#include "truck/engine/worldob.h"
#include "truck/sim/strobe.h"

namespace ambient
{
namespace
{
void InitStrobe(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  Strobe_Init(ob, static_cast<R2Instance*>(ob->instance.get()));
}
} // namespace

void UseClasses()
{
  truck_support::g_objectClasses[6] = {strobe_Draw, InitStrobe, strobe_Work};
  strobe_ModuleInit();
}

void Work(int frame, bool log)
{
  std::string line;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    if ((ob->flags & WOB_INACTIVE) || ob->update.get() != reinterpret_cast<void*>(&strobe_Work))
      continue;
    strobe_Work(ob);
    if (log && ob->record)
    {
      char v[16];
      std::snprintf(v, sizeof(v), " %.2f",
                    static_cast<double>(static_cast<StrobeData*>(ob->record.get())->intensity));
      line += v;
    }
  }
  if (log && !line.empty())
    std::printf("trucksim: frame %d strobes%s\n", frame, line.c_str());
}
} // namespace ambient
