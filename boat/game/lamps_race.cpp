// lamps_race.cpp -- the leader lamps in a race: lit for the machine whose player leads. Taking
// the lead after the race's first frames flashes them for a while before they stay on; after
// the finish they flash for as long as the lead is held.
#include <cstdint>

#include "boat/engine/flow.h"
#include "boat/game/controls.h"
#include "boat/game/lamps.h"
#include "boat/sim/racer.h"

namespace
{
constexpr uint32_t LAMP_LEADER = 0x30;
constexpr int LAMP_MODE_ADJUSTMENT = 60;
// A lead taken from this race frame on is flashed; the flash ends when the counter reaches
// its end (120 frames of it).
constexpr uint32_t FLASH_AFTER_FRAME = 75;
constexpr uint32_t FLASH_END = 121;

struct RaceLamps
{
  uint32_t counter;
  int flash;
};
RaceLamps s_race;

void Leader(bool on)
{
  if (on)
    lamp_On(LAMP_LEADER);
  else
    lamp_Off(LAMP_LEADER);
}

const RacerRecord& Local()
{
  return racer_Table[localSlot % RACER_COUNT];
}

// Alone (or one human among computer boats) the place in the race; with other humans the place
// among them.
bool Leading()
{
  return humanCount < 2 ? Local().place == 1 : localHumanPlace == 1;
}
} // namespace

void lamp_StartRace()
{
  s_race = RaceLamps{};
  Leader(false);
}

void lamp_Update()
{
  const bool leading = Leading();
  if (game_Adjustments[LAMP_MODE_ADJUSTMENT] == 1)
  {
    Leader(leading);
    return;
  }
  if (!leading)
  {
    Leader(false);
    s_race.counter = 0;
    s_race.flash = gameloop_FrameCounter >= FLASH_AFTER_FRAME ? 1 : 0;
    return;
  }
  const bool finished = Local().finishTime != 0.0f;
  if (!s_race.flash && !finished)
  {
    Leader(true);
    return;
  }
  ++s_race.counter;
  if (!finished && s_race.counter >= FLASH_END)
  {
    s_race.counter = 0;
    s_race.flash = 0;
    Leader(true);
    return;
  }
  Leader((s_race.counter & 4) != 0);
}

uint32_t lamp_RaceCounter()
{
  return s_race.counter;
}

int lamp_RaceFlash()
{
  return s_race.flash;
}
