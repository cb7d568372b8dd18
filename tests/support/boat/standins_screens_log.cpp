// standins_screens_log.cpp -- the log and the knobs of the screens' stand-ins, apart from attract
// mode's stand-in: the menus' stand-in records here, and the state manager's fixture resets them,
// in tests that link the game's own attract mode.
#include "tests/support/boat/standins_screens.h"

namespace standin_screens
{
std::vector<std::string>& Log()
{
  static std::vector<std::string> log;
  return log;
}

AttractKnobs& Knobs()
{
  static AttractKnobs knobs;
  return knobs;
}

void Reset()
{
  Log().clear();
  Knobs() = AttractKnobs{};
}

void SetAttractStage(uint16_t ticks, uint32_t type)
{
  Knobs().stageTicks = ticks;
  Knobs().stageType = type;
}
} // namespace standin_screens
