// carsnd.cpp -- engine, rumble, rev, tyre, horn and bogging loops per car. Every parameter is
// sent only when it differs from the one last sent for the slot, which keeps the commands per
// tick few.
#include "car/sound/carsnd.h"

#include <initializer_list>

#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sound/raceaudio.h"

namespace
{
constexpr int CUE_HORN = 10;
constexpr int CUE_BOGGING = 55;
constexpr int CUE_SQUEAL = 79;
constexpr int CUE_REV = 80;
constexpr int CUE_RUMBLE = 83;
constexpr int RUMBLE_CAR_TYPE = 2;
constexpr float EMITTER_REACH = 400.0f;
constexpr int EMITTER_PRIORITY = 128;
// Holds down the engine speed heard from computer cars while the race is not running.
constexpr float GRID_RPM_CAP = 890.0f;
constexpr float WHEEL_SQUEAL_WEIGHT[4] = {0.8f, 0.8f, 1.0f, 0.6f};
const Vec3 ORIGIN = {0, 0, 0};

// Also picks between plain sounds and emitters, so the answer must not change between StartLoop
// and StopHeld, or a handle goes to the wrong stop call.
bool PlayerDriven(const CarState& car)
{
  return car.driverKind == CAR_DRIVER_HUMAN && &car - g_cars < PLAYER_CARS;
}

// The car's slot by its record, not by its stored slot number.
int Slot(const CarState& car)
{
  return static_cast<int>(&car - g_cars);
}

const float* At(const Vec3& v)
{
  return &v.x;
}

SoundHandle StartLoop(const CarState& car, int cue)
{
  // A player's loop starts at volume 0 and stays silent until the first update sends its real
  // volume.
  if (PlayerDriven(car))
    return sound_PlayEx(cue, Slot(car), 0, 0, 0.0f, 0.0f, 0.0f);
  return sound_Play3D(At(ORIGIN), nullptr, EMITTER_REACH, 0.0f, 1.0f, 0.0f, cue, Slot(car), 0,
                      EMITTER_PRIORITY);
}

void StopHeld(const CarState& car, CarSoundSlot* s)
{
  if (PlayerDriven(car))
    sound_Stop(s->handle);
  else
    sound_Stop3D(s->handle);
  carsnd_ResetSlot(s);
}

// The player-driven factor: fewer players, louder engines; a ghost race counts as one.
float PlayerFactor()
{
  const int n = g_gameType == 2 ? 1 : g_numPlayers;
  // One player gives 0.75, four give 0.6.
  return 0.8f - 0.05f * static_cast<float>(n);
}

void SendVolume(CarSoundSlot* s, float v)
{
  // After carsnd_ResetSlot the stored value is SOUND_KEEP, so the first real volume goes out.
  if (v != s->volume)
  {
    s->volume = v;
    sound_SetVolume(s->handle, v);
  }
}

void SendPitch(CarSoundSlot* s, float p)
{
  if (p != s->pitch)
  {
    s->pitch = p;
    sound_SetPitch(s->handle, p);
  }
}

// The pitch to hand an emitter: the new one when it changed, else "leave it".
float EmitterPitch(CarSoundSlot* s, float p)
{
  if (p == s->pitch)
    return SOUND_KEEP;
  s->pitch = p;
  return p;
}

// Linear between three points, flat outside them. For {3000, 4500, 6000} with {1.0, 0.8, 0.0},
// 3750 rpm gives 0.9 and 5250 gives 0.4. The points must not descend; where two are equal, as in
// several profiles, the strict comparisons skip the empty stretch and its division by zero.
float LayerVolume(const EngineSoundLayer& l, float r)
{
  const float rpm[3] = {float(l.volumeRpm[0]), float(l.volumeRpm[1]), float(l.volumeRpm[2])};
  if (r < rpm[0])
    return l.volume[0];
  if (r < rpm[1])
    return l.volume[0] + (l.volume[1] - l.volume[0]) * (r - rpm[0]) / (rpm[1] - rpm[0]);
  if (r < rpm[2])
    return l.volume[1] + (l.volume[2] - l.volume[1]) * (r - rpm[1]) / (rpm[2] - rpm[1]);
  return l.volume[2];
}

float LayerPitch(const EngineSoundLayer& l, float r)
{
  const float base = l.pitchBase, span = l.pitchSpan;
  // Equals 1 + (r - base) / span: base 2900 and span 4000 give 1.25 at 3900 rpm and reach the cap
  // of 2 at 6900.
  float p = 1.0f + (r / base - 1.0f) * (base / span);
  // Written as a negated test so that a NaN also ends up as 0.
  if (!(p > 0.0f))
    p = 0.0f;
  if (p > 2.0f)
    p = 2.0f;
  return p;
}

void UpdateRev(const CarState& car, CarEngineSounds* e)
{
  CarSoundSlot* rev = &e->rev;
  // Once the race runs, a rev still held from the grid is cut off; before that, one rev at a time
  // sounds per car.
  if (g_gameMode & MODE_RACING)
  {
    if (rev->handle != SOUND_NONE)
    {
      sound_Stop3D(rev->handle);
      carsnd_ResetSlot(rev);
    }
    return;
  }
  // No new rev starts in the last 0.75 s of the countdown.
  if (g_timerSecondsLeft <= 0.75f)
    return;
  if (rev->handle != SOUND_NONE && sound_IsPlaying(rev->handle))
    return;
  // A new rev starts only when the draw falls below 1 out of 5, which keeps the cars from revving
  // together.
  if (static_cast<int>(math_RandFloat(5.0f)) != 0)
    return;
  const int cue = CUE_REV + static_cast<int>(math_RandFloat(3.0f));
  rev->handle = sound_Play3D(At(ORIGIN), nullptr, EMITTER_REACH, 0.0f, 1.0f, 0.0f, cue, Slot(car),
                             0, EMITTER_PRIORITY);
  // The emitter is placed at the car only here, at the start of the rev.
  sound_SetEmitter(rev->handle, At(car.position), 0.8f, SOUND_KEEP);
}

// The volume flickers by a random amount each tick. u is the volume of the last engine layer
// updated, with its player or computer factor already applied; it sets the rumble when the
// throttle is closed.
void UpdateRumble(const CarState& car, CarSoundSlot* s, float u)
{
  float w;
  if ((car.speedometer >> 2) < 0)
    w = 0.25f - math_RandFloat(0.15f);
  else if (car.throttle < 0.1f)
  {
    if (u < 0.28f)
      w = 0.25f - math_RandFloat(0.15f);
    else
    {
      w = u - (0.01f + math_RandFloat(0.025f));
      if (w < 0.2f)
        w = 0.2f;
    }
  }
  else
  {
    // 4000 rpm gives 0.74, and the cap is reached near 5926 rpm. The random part comes off after
    // the cap, so the flicker remains at high revs.
    w = 0.2f + 1.35f * static_cast<float>(car.displayRpm) / 10000.0f;
    if (w > 1.0f)
      w = 1.0f;
    w -= math_RandFloat(0.15f);
  }
  if (PlayerDriven(car))
    SendVolume(s, w * PlayerFactor());
  else
    sound_SetEmitter(s->handle, At(car.position), w * 0.75f, 1.0f);
}

// The player whose car this is: the horn's buttons are theirs.
const PlayerControl* ControlsOf(int slot)
{
  for (int p = 0; p < 4; ++p)
    if (g_playerControls[p].car == slot && g_playerControls[p].port != INPUT_NO_PORT)
      return &g_playerControls[p];
  return nullptr;
}

void UpdateHorn(const CarState& car, PlayerCarSounds* pc)
{
  // A horn time ahead of the clock means that the clock was set back; without this the horn would
  // stay mute until the clock caught up.
  if (pc->lastHorn > g_timerElapsed)
    pc->lastHorn = 0.0f;
  if (car.effectFlags & 0x10)
    return;
  const PlayerControl* controls = ControlsOf(Slot(car));
  if (!controls || !(controls->pressed & controls->actions[10]))
    return;
  // Leaves more than 0.1 s between two horns.
  if (!(g_timerElapsed - pc->lastHorn > 0.1f))
    return;
  pc->lastHorn = g_timerElapsed;
  const uint8_t choice = g_hornChoice[Slot(car)];
  pc->horn = sound_Play(CUE_HORN + (choice < 10 ? choice : 0), Slot(car), 1, 4);
}

// launchState is a handshake with the rest of the car: 1 asks for the loop and becomes 2 while it
// plays, 3 asks for its end and becomes 0. Writing the state back keeps the loop from being
// started again every tick.
void UpdateBogging(CarState* car, PlayerCarSounds* pc)
{
  if (car->launchState == 1)
  {
    pc->bogging = sound_Play(CUE_BOGGING, Slot(*car), 2, 1);
    car->launchState = 2;
  }
  else if (car->launchState == 3)
  {
    sound_Stop(pc->bogging);
    pc->bogging = SOUND_NONE;
    car->launchState = 0;
  }
}

bool ValidSlot(int slot)
{
  return slot >= 0 && slot < CAR_SLOTS;
}
} // namespace

// clang-format off
const EngineSoundProfile ENGINE_SOUND_PROFILES[ENGINE_PROFILES] = {
  {{{36, 2900, 4000, {3000, 4500, 6000}, {1.0f, 0.8f, 0.0f}},
    {41, 5000, 5000, {3000, 4500, 6000}, {0.25f, 1.0f, 1.0f}}}},
  {{{39, 4000, 4000, {3000, 3000, 6000}, {1.0f, 1.0f, 0.0f}},
    {38, 5000, 5000, {2000, 3500, 6000}, {0.25f, 1.0f, 1.0f}}}},
  {{{44, 3000, 3000, {3000, 4500, 6000}, {1.0f, 1.0f, 0.0f}},
    {43, 5000, 5000, {2000, 5000, 5000}, {0.25f, 1.0f, 1.0f}}}},
  {{{34, 2500, 3000, {3000, 3000, 6000}, {1.0f, 1.0f, 0.0f}},
    {33, 5000, 5000, {2000, 5000, 5000}, {0.25f, 1.0f, 1.0f}}}},
  {{{42, 5000, 5000, {1500, 3000, 5000}, {1.0f, 1.0f, 1.0f}},
    {-1, 5000, 5000, {2000, 5000, 5000}, {0.25f, 1.0f, 1.0f}}}},
  {{{47, 2500, 3000, {2000, 3000, 6000}, {0.5f, 0.75f, 0.0f}},
    {40, 5000, 5000, {900, 3000, 5000}, {1.0f, 1.0f, 1.0f}}}},
  {{{37, 7000, 6900, {5000, 5000, 5000}, {1.0f, 1.0f, 1.0f}},
    {-1, 0, 0, {0, 0, 0}, {0.0f, 0.0f, 0.0f}}}},
  {{{46, 3100, 3000, {3000, 3000, 6000}, {1.0f, 1.0f, 0.0f}},
    {45, 4000, 5000, {2000, 5000, 5000}, {0.6f, 1.0f, 1.0f}}}},
  {{{36, 3000, 3000, {3000, 3000, 6000}, {1.0f, 1.0f, 0.0f}},
    {35, 5000, 5000, {2000, 5000, 5000}, {0.25f, 1.0f, 1.0f}}}},
};
// clang-format on

CarEngineSounds g_carEngineSounds[CAR_SLOTS];
CarSoundSlot g_carTyreSounds[CAR_SLOTS];
// Gates updates and stops. Until raceaudio_StartCarSounds has filled a car's slots, their zeroed
// handles mean nothing and must not be used.
uint8_t g_carSoundsActive[CAR_SLOTS];
// The scrape handle needs SOUND_NONE from the beginning, because raceaudio_ResetPlayerContacts
// stops it before any scrape has played.
PlayerCarSounds g_playerCarSounds[PLAYER_CARS] = {
    {SOUND_NONE, SOUND_NONE, 0.0f, {}, {}, {}, SOUND_NONE, 0, 0.0f, 0.0f},
    {SOUND_NONE, SOUND_NONE, 0.0f, {}, {}, {}, SOUND_NONE, 0, 0.0f, 0.0f},
    {SOUND_NONE, SOUND_NONE, 0.0f, {}, {}, {}, SOUND_NONE, 0, 0.0f, 0.0f},
    {SOUND_NONE, SOUND_NONE, 0.0f, {}, {}, {}, SOUND_NONE, 0, 0.0f, 0.0f}};
uint8_t g_hornChoice[PLAYER_CARS];

// Only forgets the handle. A loop still playing must be stopped first, or nothing can reach it any
// more.
void carsnd_ResetSlot(CarSoundSlot* slot)
{
  slot->handle = SOUND_NONE;
  slot->volume = SOUND_KEEP;
  slot->pitch = SOUND_KEEP;
}

void raceaudio_StartCarSounds(int slot)
{
  if (!ValidSlot(slot))
    return;
  CarState& car = g_cars[slot];
  if (!g_raceSoundsOn || car.crashed)
    return;
  // A start over running sounds would leak their loops: they are stopped first.
  raceaudio_StopCarSounds(slot);
  CarEngineSounds& e = g_carEngineSounds[slot];
  // Computer cars take their engine from the slot, so slots 4 and 5 sound like profiles 0 and 1. A
  // driveLevel out of range falls back to profile 0.
  const int engine = PlayerDriven(car) ? car.driveLevel : (slot & 3);
  e.profile = &ENGINE_SOUND_PROFILES[engine >= 0 && engine < ENGINE_PROFILES ? engine : 0];
  for (int i = 0; i < 2; ++i)
  {
    carsnd_ResetSlot(&e.layer[i]);
    if (e.profile->layer[i].cue != -1)
      e.layer[i].handle = StartLoop(car, e.profile->layer[i].cue);
  }
  carsnd_ResetSlot(&e.rumble);
  if (car.carType == RUMBLE_CAR_TYPE)
    e.rumble.handle = StartLoop(car, CUE_RUMBLE);
  carsnd_ResetSlot(&e.rev);
  carsnd_ResetSlot(&g_carTyreSounds[slot]);
  // Goes by slot alone, as in raceaudio_StopCarSounds, so a computer car in slots 0 to 3 has its
  // contact state reset as well.
  if (slot < PLAYER_CARS)
  {
    raceaudio_ResetPlayerContacts(slot);
    g_playerCarSounds[slot].horn = SOUND_NONE;
    g_playerCarSounds[slot].bogging = SOUND_NONE;
  }
  // Set last, when each slot holds either a live handle or SOUND_NONE.
  g_carSoundsActive[slot] = 1;
}

void raceaudio_StopCarSounds(int slot)
{
  if (!ValidSlot(slot) || !g_carSoundsActive[slot])
    return;
  // Cleared first, so a second stop returns early and the handles are not stopped twice.
  g_carSoundsActive[slot] = 0;
  const CarState& car = g_cars[slot];
  CarEngineSounds& e = g_carEngineSounds[slot];
  for (CarSoundSlot* s : {&e.layer[0], &e.layer[1], &e.rumble, &e.rev})
    if (s->handle != SOUND_NONE)
      StopHeld(car, s);
  StopHeld(car, &g_carTyreSounds[slot]);
  // Slots 0-3 hold a player's loops whatever the car has become since its start.
  if (slot < PLAYER_CARS)
  {
    raceaudio_StopPlayerContacts(slot);
    PlayerCarSounds& pc = g_playerCarSounds[slot];
    sound_Stop(pc.horn);
    sound_Stop(pc.bogging);
    pc.horn = SOUND_NONE;
    pc.bogging = SOUND_NONE;
  }
}

void raceaudio_UpdateEngine(CarState* car)
{
  if (!g_raceSoundsOn)
    return;
  CarEngineSounds& e = g_carEngineSounds[Slot(*car)];
  const bool player = PlayerDriven(*car);
  float r = static_cast<float>(car->displayRpm < 0 ? -car->displayRpm : car->displayRpm);
  // Applied before the layers are read, so it lowers both their pitch and volume.
  if (!player && !(g_gameMode & MODE_RACING) && r > GRID_RPM_CAP)
    r = GRID_RPM_CAP;
  // Engine load moves the volume a little: 0.88 at torque 0, 1.0 at 700.
  const float torque = 0.85f + 0.15f * (200.0f + car->engineTorque) / 900.0f;
  float u = 0.0f;
  for (int i = 0; i < 2; ++i)
  {
    CarSoundSlot* s = &e.layer[i];
    // Ends the loop, so layer 1 is not updated when layer 0 has no sound; profiles with one engine
    // cue keep it in layer 0.
    if (s->handle == SOUND_NONE)
      break;
    const EngineSoundLayer& l = e.profile->layer[i];
    const float p = LayerPitch(l, r);
    float v = LayerVolume(l, r) * torque;
    if (player)
    {
      v *= PlayerFactor();
      SendPitch(s, p);
      SendVolume(s, v);
    }
    else
    {
      v *= 0.85f;
      // Sits inside the layer loop, so a computer car with two layers gets two chances of a rev
      // per tick.
      UpdateRev(*car, &e);
      sound_SetEmitter(s->handle, At(car->position), v, EmitterPitch(s, p));
    }
    u = v;
  }
  if (e.rumble.handle != SOUND_NONE)
    UpdateRumble(*car, &e.rumble, u);
}

// Only wheels with contact type 0 squeal. Pitch and volume are each the highest over the wheels
// and may come from different ones; a wheel with weight 1.0 at level 1 gives pitch 1.5 and volume
// 0.7.
void raceaudio_UpdateTyres(CarState* car)
{
  float p = 0.5f, v = 0.0f;
  for (int w = 0; w < 4; ++w)
  {
    if (car->wheelContactType[w] != 0)
      continue;
    const float s = car->wheelEffectLevel[w], k = WHEEL_SQUEAL_WEIGHT[w];
    const float pw = 1.0f + k * (s - 0.5f), vw = 0.7f * s * k;
    if (pw > p)
      p = pw;
    if (vw > v)
      v = vw;
  }
  CarSoundSlot* s = &g_carTyreSounds[Slot(*car)];
  const bool player = PlayerDriven(*car);
  // The loop exists only while a wheel squeals. If the start yields no handle, the next tick tries
  // again.
  if (s->handle == SOUND_NONE && v > 0.0f)
    s->handle = player ? sound_Play(CUE_SQUEAL, Slot(*car), 2, 2)
                       : sound_Play3D(At(car->position), nullptr, EMITTER_REACH, 0.0f, 1.0f, 0.0f,
                                      CUE_SQUEAL, Slot(*car), 0, 130);
  if (s->handle == SOUND_NONE)
    return;
  if (!(v > 0.0f))
    StopHeld(*car, s);
  else if (player)
  {
    SendVolume(s, v);
    SendPitch(s, p);
  }
  else
    sound_SetEmitter(s->handle, At(car->position), v, EmitterPitch(s, p));
}

void raceaudio_UpdateCar(int slot)
{
  if (!ValidSlot(slot) || !g_raceSoundsOn || !g_carSoundsActive[slot])
    return;
  CarState* car = &g_cars[slot];
  // Engine and tyres run for every active car; what follows uses g_playerCarSounds, which has
  // entries only for slots 0 to 3.
  raceaudio_UpdateEngine(car);
  raceaudio_UpdateTyres(car);
  if (!PlayerDriven(*car))
    return;
  raceaudio_UpdateSurfaces(car);
  raceaudio_UpdateContacts(car);
  PlayerCarSounds* pc = &g_playerCarSounds[slot];
  UpdateHorn(*car, pc);
  UpdateBogging(car, pc);
}
