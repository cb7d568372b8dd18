// carsnd.h -- each car's looping sounds: two engine layers by its engine type, the rumble of
// one car type, the computer cars' revs on the grid, the tyre squeal; for the players' cars
// (slots 0-3) also the horn, the bogging loop and the surface and contact sounds. Players'
// cars sound plain, computer cars from an emitter kept at the car.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sound/sound.h"

struct CarState;

// One looping sound held for a car; -2.0 = nothing sent yet.
struct CarSoundSlot
{
  SoundHandle handle;
  float volume;
  float pitch;
};

struct EngineSoundLayer
{
  int32_t cue; // -1 no sound
  uint16_t pitchBase, pitchSpan;
  uint16_t volumeRpm[3];
  float volume[3];
};
struct EngineSoundProfile
{
  EngineSoundLayer layer[2];
};
constexpr int ENGINE_PROFILES = 9;
extern const EngineSoundProfile ENGINE_SOUND_PROFILES[ENGINE_PROFILES];

struct CarEngineSounds
{
  const EngineSoundProfile* profile;
  CarSoundSlot layer[2];
  CarSoundSlot rumble;
  CarSoundSlot rev;
};

// A knock collected over 0.1 s and sounded once; time 0.0 = armed.
struct ImpactDetector
{
  float peak;
  Vec3 vector;
  float time;
  int32_t fired;
};

constexpr int PLAYER_CARS = 4;
constexpr int IMPACT_DETECTORS = 5; // four wheels, then the body
// What a player's car holds besides its engine and tyres.
struct PlayerCarSounds
{
  SoundHandle horn, bogging;
  float lastHorn;
  CarSoundSlot gravel, water;
  ImpactDetector detectors[IMPACT_DETECTORS];
  SoundHandle scrape;
  int16_t scrapeState; // 0-6
  float scrapeTime;
  float bumpTime;
};

extern CarEngineSounds g_carEngineSounds[6];
extern CarSoundSlot g_carTyreSounds[6];
extern uint8_t g_carSoundsActive[6];
extern PlayerCarSounds g_playerCarSounds[PLAYER_CARS];
// The horn (0-9) each player's car sounds; another value plays horn 0.
extern uint8_t g_hornChoice[PLAYER_CARS];

void carsnd_ResetSlot(CarSoundSlot* slot);

void raceaudio_StartCarSounds(int slot);
void raceaudio_StopCarSounds(int slot);
// Once per simulation tick of the car, after its physics.
void raceaudio_UpdateCar(int slot);
void raceaudio_UpdateEngine(CarState* car);
void raceaudio_UpdateTyres(CarState* car);

// Surface and contact sounds of a player's car (contactsnd.cpp).
void raceaudio_ResetPlayerContacts(int slot);
void raceaudio_StopPlayerContacts(int slot);
void raceaudio_UpdateSurfaces(CarState* car);
void raceaudio_UpdateContacts(CarState* car);
void raceaudio_TrackImpact(int detector, int slot, const Vec3* contact, float threshold);
// The cue for the car's player, panned by where the position lies around the car; -1 with race
// sounds off or a car no player drives.
SoundHandle raceaudio_PlayCarContact(int cue, int slot, const Vec3* position, int priority);
