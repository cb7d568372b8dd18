// lamps.h -- the leader lamps: the race's set-up and per-frame rule that lights them for the
// leader (weak do-nothing entries in unbuilt_engine.cpp until the race rule is built), and the
// attract show across the linked machines. The other lamps are switched directly with lamp_On
// and lamp_Off (boat/game/controls.h).
#pragma once

// The race start's lamp set-up (leader lamps off, their counter and flash flag cleared).
void lamp_StartRace();
// Once per race frame (the race update).
void lamp_Update();

// ---- the attract show of the leader lamps (mask 0x30) ------------------------------------------

#include <cstdint>

// With enable: the counter cleared and the group worked out from the online units 0..3 (size,
// and this unit's position among them); without: the show stopped and the leader lamps off.
void lamp_StartShow(uint32_t onlineMask, int unit, int enable);
// Once per attract frame with no start taken.
void lamp_UpdateShow();
// One step of the chase: the light runs across the group, 9 frames a machine.
void lamp_Chase();
uint32_t lamp_ShowCounter();
int lamp_ShowPosition();
int lamp_ShowGroupSize();
