// hud_standins.cpp -- the log of the HUD's stand-ins (hud/*.cpp: the race sounds, the announcer,
// the audio manager's fades and the race flow's calls the HUD makes).
#include "tests/support/boat/hud_standins.h"

std::vector<std::string>& hud_standin::Log()
{
  static std::vector<std::string> log;
  return log;
}
