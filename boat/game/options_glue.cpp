// options_glue.cpp -- what the port options menu reads of the boat racer: pad 0's pad word.
#include "boat/game/controls.h"
#include "car/portglue/optmenu.h"

uint32_t optmenu_GamePadReleased()
{
  return controls_Pads[0].released;
}
