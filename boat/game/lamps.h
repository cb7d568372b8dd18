// lamps.h -- the race's hooks into the leader lamps: their set-up at the start of a race and the
// per-frame rule that lights them for the leader. Until the lamps module is built they do
// nothing (weak stand-ins in unbuilt_engine.cpp); the other lamps are switched directly with
// lamp_On and lamp_Off (boat/game/controls.h).
#pragma once

// The race start's lamp set-up (leader lamps off, their counter and flash flag cleared).
void lamp_StartRace();
// Once per race frame (the race update).
void lamp_Update();
