// carmodel.h -- car model assembly: the cars' instance trees, their paint and the effect slots
// each racer hands its per-frame effects.
//
// Main thread only, from the track loader, the race set-up and the front end's screens.
#pragma once

// Race field set-up (race_BuildField): every effect slot of racer slot `slot` without callback
// and without instance.
void carmodel_ClearPartSlots(int slot);
