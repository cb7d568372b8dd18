// racer_standin.cpp -- the game collision, deformation, car AI wrecks, race camera, weather, HUD,
// race flow and per-frame calls that racers make, until their modules land: recorded with their
// arguments; the race set-up the camera reads and the sky's pass. The sound engine stands in
// beside it (sound_standin.cpp).
#include "tests/support/truck/racer_standin.h"

#include <algorithm>
#include <string>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace truck_support
{
RacerStandins& Racers()
{
  static RacerStandins s;
  return s;
}
} // namespace truck_support

namespace
{
using truck_support::Racers;
using truck_support::Record;
std::string Slot(const RacerRecord* r)
{
  return std::to_string(r->slot);
}
// Something for a wind source to point at.
uint32_t s_windgen[4];

} // namespace

void sound_LoadBanks(int mix, const char* name)
{
  Record("sound_LoadBanks " + std::to_string(mix) + " " + name);
}

void raceflow_SetLamps(uint32_t bits, int on)
{
  Racers().lampBits = on ? (Racers().lampBits | bits) : (Racers().lampBits & ~bits);
}

void* weather_NewWindgen(WorldOb*, const float*, int type, WindgenCallback, float strength,
                         float radius)
{
  Record("weather_NewWindgen " + std::to_string(type) + " " +
         std::to_string(static_cast<int>(strength)) + " " +
         std::to_string(static_cast<int>(radius)));
  return Racers().windgen ? s_windgen : nullptr;
}

int weather_SetWindgen(void*, const float*, float strength, float radius)
{
  Record("weather_SetWindgen " + std::to_string(strength) + " " + std::to_string(radius));
  return Racers().windgenAnswer;
}

void hud_SetTagTexture(Ptr32<void>*, int count)
{
  Record("hud_SetTagTexture " + std::to_string(count));
}

int hud_SetTagScale(float scale)
{
  Record("hud_SetTagScale " + std::to_string(scale));
  return 0;
}

int race_IsDemo()
{
  return Racers().demo ? 1 : 0;
}

int race_CountdownPhase()
{
  return Racers().countdownPhase;
}

int race_CountdownFrame()
{
  return Racers().countdownFrame;
}

float race_CatchUpFactor()
{
  return Racers().catchUpFactor;
}

float race_CatchUpBoost()
{
  return Racers().catchUpBoost;
}

int race_IsConvertingMode()
{
  return Racers().convertingMode ? 1 : 0;
}

void raceflow_UnitDropped()
{
  Record("raceflow_UnitDropped");
}

void raceflow_NitroLamp(RacerRecord* racer, int on)
{
  Racers().lamps[racer->slot & 15] = on;
}

// The lamp table's records are the slots' until the race flow keeps its own.
int raceflow_LampIndex(const RacerRecord* racer)
{
  const int slot = racer->slot & 15;
  return slot < 12 && Racers().lamps[slot] > 0 ? slot : -1;
}

void raceflow_EnteredMarked(RacerRecord* racer)
{
  Record("raceflow_EnteredMarked " + Slot(racer));
}

int link_ReadControls(int slot, RacerControls* controls)
{
  const truck_support::RacerInput& in = Racers().input[slot & 15];
  if (in.gone)
    return 0;
  controls->steering = in.steering, controls->throttle = in.throttle, controls->brake = in.brake;
  controls->buttons = in.buttons;
  controls->events |= in.events;
  Racers().input[slot & 15].events = 0;
  return 1;
}

// This unit's record goes to its slot's input, its events added to those not yet read.
void link_WriteControls(int slot, const RacerControls* record)
{
  truck_support::RacerInput& in = Racers().input[slot & 15];
  in.steering = record->steering, in.throttle = record->throttle, in.brake = record->brake;
  in.buttons = record->buttons;
  in.events |= record->events;
  in.gear = record->gear, in.previousGear = record->previousGear;
}

void raceflow_LatchPad(RacerControls* pad)
{
  truck_support::RacerInput& p = Racers().pad;
  *pad = RacerControls{p.steering, p.throttle, p.brake, p.buttons, p.events, 0, 0};
  p.events = 0;
}

int race_TrackNumber()
{
  return Racers().track;
}

RacerRecord* race_GetRacer(int index)
{
  const std::vector<RacerRecord*>& race = Racers().race;
  return index >= 0 && static_cast<size_t>(index) < race.size() ? race[index] : nullptr;
}

// Race control's camera list: the racers of the race by squared distance from the listener,
// which the race camera keeps at the camera.
int race_GetCameraRank(const RacerRecord* racer, int32_t* distanceSquared)
{
  const SoundListener* listener = sound_GetListener();
  const std::vector<RacerRecord*>& race = Racers().race;
  if (listener == nullptr || std::find(race.begin(), race.end(), racer) == race.end())
    return -1;
  const auto d2 = [listener](const RacerRecord* r)
  {
    const float* p = r->truck->orient.pos;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
      sum += (p[i] - listener->position[i]) * (p[i] - listener->position[i]);
    return sum;
  };
  const float mine = d2(racer);
  int place = 0;
  for (const RacerRecord* r : race)
    if (r != racer && r != nullptr && r->truck && (d2(r) < mine || (d2(r) == mine && r < racer)))
      ++place;
  *distanceSquared = static_cast<int32_t>(std::min(mine, 2.0e9f));
  return place;
}

int race_ModeByte()
{
  return Racers().raceMode;
}

void race_AddPoints(int points)
{
  Racers().points += points;
}

void race_SetBombHolder(RacerRecord* racer)
{
  Racers().bombHolder = racer;
}

void raceflow_ItemMoved(RacerRecord* holder)
{
  Record("raceflow_ItemMoved " + Slot(holder));
}

void announce_Play(uint32_t line, int priority)
{
  Record("announce_Play " + std::to_string(line) + " " + std::to_string(priority));
}

SoundListener* sound_GetListener()
{
  static SoundListener listener;
  return Racers().listener ? &listener : nullptr;
}

int gamenet_GetSlotUnit(int slot)
{
  return Racers().slotUnits[slot & 15];
}

uint32_t race_GetGameFlags()
{
  return Racers().gameFlags;
}

void raceflow_PickupSound()
{
  Record("raceflow_PickupSound");
}

void audits_AddPowerups(int seconds)
{
  Record("audits_AddPowerups " + std::to_string(seconds));
}

void race_MsgNitro(int size)
{
  Record("race_MsgNitro " + std::to_string(size));
}
