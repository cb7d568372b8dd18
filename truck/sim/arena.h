// arena.h -- the arena games' scoring (the derby, snag the flag, the bomb), the racers' driving
// statistics frame by frame and the driving rating the result screen shows with its suggestions.
// The game mode is the race settings' mode byte: 1 the derby, 3 the flag, 4 the bomb.
#pragma once

#include <cstdint>

struct RacerRecord;

constexpr int ARENA_DERBY = 1, ARENA_FLAG = 3, ARENA_BOMB = 4;
// The guards and boosts the item games give, in frames.
constexpr uint16_t ARENA_FLAG_GUARD = 60, ARENA_LOSER_GUARD = 150, ARENA_GIVER_GUARD = 60;
constexpr uint16_t ARENA_BOOST = 60, ARENA_DRONE_BOOST = 19;
constexpr uint32_t ARENA_BLAST_TYPE = 81;

// The bomb from `giver` to `receiver`: refused (false) while the receiver's take guard runs or
// either is over, so a bomb cannot go straight back within the giver's guard.
bool racer_PassBomb(RacerRecord* receiver, RacerRecord* giver);
// The flag from `loser` to `taker`, refused while the loser's flag guard or the taker's take
// guard runs or the loser is over. With an impact the loser is launched and the taker boosted.
bool racer_TakeFlag(RacerRecord* loser, RacerRecord* taker, int impact);
// The derby's score of `racer` for a hit of `force` on `other` (`hit` 1 when it wrecked it).
void racer_DerbyHit(RacerRecord* racer, int hit, RacerRecord* other, float force);
// The bomb going off under `racer`: launched, announced and the blast shown.
void racer_BombBlast(RacerRecord* racer);
// Per-frame race processes: the carriers' and the derby's points, the guards; the statistics.
void racer_Score(RacerRecord* racer);
void racer_CountStats(RacerRecord* racer);

// The rating's categories, in the suggestion list's ids.
enum ArenaCategory
{
  RATING_TURNS = 0,
  RATING_SPEED = 1,
  RATING_SHORT_CUTS = 2, // never produced
  RATING_VEHICLES = 3,
  RATING_NITROS = 4, // never produced
  RATING_SHIFTING = 5,
  RATING_STEERING = 6,
  RATING_WALLS = 7,
  RATING_CATEGORIES = 8
};
// The suggestion the result screen shows for a category id.
const char* racer_RatingSuggestion(int id);
// The racer's rating (0..1) from its statistics and place; `list` gets up to `size` ids of the
// categories under 0.95, weakest first, ended by -1 when shorter.
float racer_DrivingRating(const RacerRecord* racer, int* list, int size);
