// link_host.h -- the program's link host's entries into the race (link_racehost.cpp, with the
// race) and our seed from the state manager's choices.
#pragma once

#include <cstdint>

#include "boat/game/gameseed.h"

struct NetlinkSnapshot;

void linkhost_LocalRacerControls(uint8_t out[28]);
void linkhost_SetRacerControls(int unit, const uint8_t controls[28]);
void linkhost_ClearRacerControls(int unit);
void linkhost_CopyPlayer0ToLocal();
void linkhost_Snapshot(int unit, NetlinkSnapshot* out);
void linkhost_ShowOutOfSync(int unit);
// The chosen track's table, track and boat, the drone level and the operator's settings.
void linkhost_FillSeed(GameSeed* seed);
