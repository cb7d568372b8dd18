// pending_z36port.h -- TEMPORARY: the controls' start-button interrupt until it lands in
// boat/game/controls.h (then this file goes).
#pragma once

#include <cstdint>

void controls_SetButtonInterrupt(int enable, uint32_t gameButtons);
