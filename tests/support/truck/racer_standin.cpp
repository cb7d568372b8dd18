// racer_standin.cpp -- the racer sound, game collision, deformation, car AI wrecks, race camera,
// weather, HUD, race flow and per-frame calls that racers make, until their modules land:
// recorded with their arguments; the race set-up the camera reads and the sky's pass.
#include "tests/support/truck/racer_standin.h"

#include <string>

#include "tests/support/truck/truck_log.h"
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

// The sound instances: a small ring, each with its owner and end call.
struct SoundStandin
{
  uint32_t id = 0;
  void* owner = nullptr;
  void (*done)(void*) = nullptr;
  uint32_t flags = 0;
};
SoundStandin s_sounds[16];
uint32_t s_nextSound = 0;
} // namespace

void* sound_Spawn(uint32_t id, int volume, int pitch, int priority, int loops, const float*)
{
  Record("sound_Spawn " + std::to_string(id) + " " + std::to_string(volume) + " " +
         std::to_string(pitch) + " " + std::to_string(priority) + " " + std::to_string(loops));
  if (Racers().soundRefused)
    return nullptr;
  SoundStandin& s = s_sounds[s_nextSound++ % 16];
  s = SoundStandin{id, nullptr, nullptr};
  return &s;
}

void sound_SetRoutingMask(uint32_t mask)
{
  Racers().routingMask = mask;
}

int sound_FadeVolume(void* sound, int volume, int frames)
{
  Record("sound_FadeVolume " + std::to_string(static_cast<SoundStandin*>(sound)->id) + " " +
         std::to_string(volume) + " " + std::to_string(frames));
  return Racers().fadeAnswer;
}

void sound_Stop(void* sound)
{
  Record("sound_Stop " + std::to_string(static_cast<SoundStandin*>(sound)->id));
}

void sound_SetVolumePitch(void*, int volume, int pitch, const float*)
{
  Racers().scrapeLevels[0] = volume, Racers().scrapeLevels[1] = pitch;
}

void sound_SetOwner(void* sound, void* owner, void (*done)(void*))
{
  auto* s = static_cast<SoundStandin*>(sound);
  s->owner = owner, s->done = done;
}

void* sound_GetOwner(void* sound)
{
  return static_cast<SoundStandin*>(sound)->owner;
}

uint32_t rsound_RoutingMask(const RacerRecord* racer)
{
  return 0x100u << racer->slot;
}

int rsound_InitRacer(RacerRecord* racer, int truck)
{
  Record("rsound_InitRacer " + Slot(racer) + " " + std::to_string(truck));
  return 1;
}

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

void rsound_NitroControl(RacerRecord*, uint32_t) {}

int race_TrackNumber()
{
  return Racers().track;
}

RacerRecord* race_GetRacer(int index)
{
  const std::vector<RacerRecord*>& race = Racers().race;
  return index >= 0 && static_cast<size_t>(index) < race.size() ? race[index] : nullptr;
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

uint32_t sound_GetFlags(void* sound)
{
  return static_cast<SoundStandin*>(sound)->flags;
}

void sound_SetFlags(void* sound, uint32_t flags)
{
  static_cast<SoundStandin*>(sound)->flags = flags;
  Record("sound_SetFlags " + std::to_string(static_cast<SoundStandin*>(sound)->id) + " " +
         std::to_string(flags));
}

void sound_SetReferenceDistance(void*, float) {}

void sound_SetRange(void*, float) {}

void sound_SetPositionCallback(void*, void (*)(void*)) {}

void sound_SetPosition(void*, const float*) {}

void sound_SetCategory(uint32_t category)
{
  Racers().soundCategory = category;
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
