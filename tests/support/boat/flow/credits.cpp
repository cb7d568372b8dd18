// credits.cpp -- STAND-IN of the credits' start button (boat/game/credits.cpp) for programs
// without them: the controls' start-button interrupt hands START on, and nothing takes it.
#include "boat/game/credits.h"

int credits_OnStartButton()
{
  return 0;
}
