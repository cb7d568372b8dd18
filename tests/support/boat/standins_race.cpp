// standins_race.cpp -- STAND-IN of the race, and the log the seed's stand-ins share.
#include "tests/support/boat/standins_race.h"

#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/sim/racer.h"
#include "tests/support/call_log.h"

namespace
{
// Runs a race as a bare frame counter. race_Start arms it and installs the frame pair, and
// race_Update counts until the set length, then stores the player's result before race_End calls
// the state manager. The s_racing flag gates both counting and ending.
std::vector<std::string> s_log;
int s_raceFrames = 90;
int s_qualified = 0;
int s_races = 0;
int s_frame = 0;
int s_racing = 0;
uint32_t s_place = 1;
int s_finishes = 1;

const test_support::CallLog Record{&s_log};
} // namespace

namespace standin_race
{
void Reset()
{
  s_log.clear();
  s_raceFrames = 90;
  s_qualified = 0;
  s_races = 0;
  s_frame = 0;
  s_racing = 0;
  s_place = 1;
  s_finishes = 1;
}

std::vector<std::string>& Log()
{
  return s_log;
}

void SetRaceFrames(int frames)
{
  s_raceFrames = frames;
}

void SetQualified(int qualified)
{
  s_qualified = qualified;
}

void SetResult(uint32_t place, int finishes)
{
  s_place = place;
  s_finishes = finishes;
}

int Races()
{
  return s_races;
}
} // namespace standin_race

void race_Start(int)
{
  Record("race_Start");
  ++s_races;
  s_frame = 0;
  s_racing = 1;
  gameloop_SetUpdateMode(race_Update, 0);
  gameloop_SetDrawMode(race_Draw, 0);
}

void race_Update(int32_t)
{
  // With 90 frames the 90th update ends the race; a length of 0 or less ends it on the first.
  if (s_racing && ++s_frame >= s_raceFrames)
  {
    // The player's place as the race runs out; a finisher has a finish time.
    racer_Table[0].place = s_place;
    // 90 frames give 1.5 seconds.
    racer_Table[0].finishTime = s_finishes ? static_cast<float>(s_frame) / 60.0f : 0.0f;
    race_End(1, s_qualified);
  }
}

void race_Draw(int32_t) {}

void race_End(int toStateManager, int qualified)
{
  if (!s_racing)
    return;
  // Cleared before statemgr_RaceOver, so a race started from inside that call stays active.
  s_racing = 0;
  Record("race_End %d %d", toStateManager, qualified);
  if (toStateManager)
    statemgr_RaceOver(qualified);
}
