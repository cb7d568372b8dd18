// itemgame.h -- the race flow's part of the item games until it lands: who holds the flag (game
// mode 3) or the bomb (mode 4) from the green light, the bomb's fuse, and the holder and points
// for the log and the picture. The takes and passes themselves are the truck collisions'.
#pragma once

#include <string>

struct RacerRecord;

namespace itemgame
{
// The bomb's fuse from the green light and after each blast, in frames.
constexpr int BOMB_FUSE = 600;

// A race of `mode` starts (racers 0 to count - 1 of `at`, 0 to humans - 1 players, racer 0 this
// unit's): the flag to the first linked unit (this unit's racer without one), the car AI told
// the carrier; the bomb to this unit's racer.
void Start(int mode, RacerRecord* (*at)(int k), int count, int humans);
// One frame of the race at `frame` (`start` the green light's), before the scores: a take or a
// pass the collisions made logged ("racer K takes the flag from racer J", "racer J passes the
// bomb to racer K") and the car AI told the new carrier; the bomb's fuse from the
// green light, the blast under its holder and a new bomb for the best placed other player.
void Frame(int frame, int start);
// The holder's slot (-1 none).
int Holder();
// "FLAG 3  POINTS 400" or "BOMB 0 12S  POINTS 100" for the picture; empty outside the item games.
std::string Summary();
} // namespace itemgame
