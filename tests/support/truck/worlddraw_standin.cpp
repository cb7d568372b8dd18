// worlddraw_standin.cpp -- what the world draw calls in a module not built yet (the game flow's
// sound emitters): recorded, with counts, so the tests see the pass order.
#include <string>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

namespace
{
void Note(const char* what, uint32_t count)
{
  if (count != 0)
    truck_support::Record(std::string(what) + " " + std::to_string(count));
}
} // namespace

int sound_UpdateEmitters(void*, uint32_t count)
{
  Note("sound_UpdateEmitters", count);
  return 0;
}

void sound_StopEmitters(void*, uint32_t count)
{
  Note("sound_StopEmitters", count);
}
