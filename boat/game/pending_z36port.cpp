// pending_z36port.cpp -- TEMPORARY definition until the controls' start-button interrupt lands:
// whoever lands the real one deletes this.
#include "boat/game/pending_z36port.h"

void controls_SetButtonInterrupt(int, uint32_t) {}
