// racer_standin.h -- the stand-ins for what racer creation calls in modules that land later
// (truck/sim/racer_calls.h): each call recorded (truck_log.h), with the few answers a test sets.
#pragma once

#include <cstdint>
#include <vector>

struct RacerRecord;

namespace truck_support
{
// What a unit's link control record carries this frame; its events are taken once read.
struct RacerInput
{
  float steering = 0.0f, throttle = 0.0f, brake = 0.0f;
  uint32_t buttons = 0, events = 0;
  int16_t gear = 0, previousGear = 0; // as written; a read leaves the racer's own
  bool gone = false;
};

struct RacerStandins
{
  bool windgen = true;                             // weather_NewWindgen gives a source
  int windgenAnswer = 1;                           // weather_SetWindgen's
  bool demo = false;                               // race_IsDemo
  RacerInput input[16];                            // by racer slot
  bool convertingMode = false;                     // race_IsConvertingMode
  int lamps[16] = {};                              // the nitro lamps, by racer slot
  int countdownPhase = 4, countdownFrame = 0;      // after the start unless a test sets them
  float catchUpFactor = 0.0f, catchUpBoost = 1.0f; // race_CatchUpFactor, race_CatchUpBoost
  uint32_t lampBits = 0;                           // raceflow_SetLamps's outputs
  RacerInput pad;                                  // what raceflow_LatchPad latches
  int track = -1;                                  // race_TrackNumber: no race set up
  std::vector<RacerRecord*> race;                  // race_GetRacer's
  bool soundRefused = false;                       // sound_Spawn gives no instance
  int fadeAnswer = 1;                              // sound_FadeVolume's
  uint32_t routingMask = 0;                        // sound_SetRoutingMask's last
  int scrapeLevels[2] = {};                        // sound_SetVolumePitch's last volume and pitch
  int raceMode = 0;                                // race_ModeByte
  int points = 0;                                  // race_AddPoints's total
  RacerRecord* bombHolder = nullptr;               // race_SetBombHolder's
  uint32_t soundCategory = 2;                      // sound_SetCategory's last
  uint32_t gameFlags = 1;                          // race_GetGameFlags: power-ups allowed
  bool listener = true; // sound_GetListener gives one (the stand-in's own)
  int slotUnits[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}; // gamenet_GetSlotUnit
};
// Set before the racers are made; reset with a fresh value.
RacerStandins& Racers();
} // namespace truck_support
