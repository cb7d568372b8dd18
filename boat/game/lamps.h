// lamps.h -- the leader lamps: the race's set-up and per-frame rule that lights them for the
// leader (lamps_race.cpp, with the race), and the attract show across the linked machines
// (lamps_show.cpp, with the state manager). The other lamps are switched directly with lamp_On
// and lamp_Off (boat/game/controls.h).
#pragma once

#include <cstdint>

// The race start's lamp set-up (leader lamps off, their counter and flash flag cleared).
void lamp_StartRace();
// Once per race frame (the race update): the leader lamps on while this machine's player leads
// (the place in the race, or among the humans when there are several), flashed for a lead taken
// after the race's first 75 frames and after the finish.
void lamp_Update();
// The race rule's flash counter and flag, for tests.
uint32_t lamp_RaceCounter();
int lamp_RaceFlash();

// ---- the attract show of the leader lamps (mask 0x30) ------------------------------------------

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
