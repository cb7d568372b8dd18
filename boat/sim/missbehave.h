// missbehave.h -- the Rizi Dovuzu (boat 3): hulls by detail kind, steering fins, the air fan on
// a mast raised by the booster sequence, the nine-state booster fire from two nozzles drawn
// through a one-frame particle, the hull-charged flash, the fire's glow in animated colour 17,
// and the propeller. It is also the frame every other boat type follows.
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

// The boat's private record, one per racer, from the level heap.
struct MissBehaveState
{
  int32_t phase;     // slot x 13, offsets the flash wave
  int32_t propAngle; // 16-bit angle units
  int32_t finAngle;  // kept in 0..65535
  int32_t fanAngle;
  uint16_t boosterState; // 0 off, 1 deploying, 2 deployed, 3 stowing
  uint16_t boosterCount;
  float raise;       // 0..1 progress of the mast
  float fanSpeed;    // angle step of the fan per frame (negative)
  float raiseHeight; // raise x 2.42
  uint8_t fireOn;
  uint8_t fireState; // 0..8
  uint8_t fireCount; // 0..6 the ignition texture, 7..16 the fire texture
  int8_t flicker;    // flame mesh 0..3
  int32_t flickerDown;
  float fireIntensity; // 0..0.75
  WorldLight engineLight;
  uint32_t hulls[3]; // P0-P2, or H0-H1, or the drone hull
};

constexpr int MISSBEHAVE_FIRE_TEXTURES = 17;

// The particle record's word that holds the owning racer's address (the template's owner).
constexpr int MISSBEHAVE_OWNER_WORD = 15;

void missbehave_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void missbehave_Update(WorldOb* ob);
void missbehave_Draw(WorldOb* ob);
void missbehave_DrawEffects(PoolParticle* particle);
// Start-up entry: the nozzle transforms. Returns 1.
int missbehave_Init();

// One frame of the booster sequence and of the booster fire (the per-frame function runs both,
// in that order, for the player and high kinds).
void missbehave_BoosterStep(RacerRecord* racer, MissBehaveState* s);
void missbehave_FireStep(RacerRecord* racer, MissBehaveState* s);
// The booster-fire button counts: held, and the racer still racing.
int missbehave_FireButton(const RacerRecord* racer);
// The fire texture names by entry ("TBFEXHABO20".."TBFEXHABO26", "TBFFIREBO2A".."TBFFIREBO2J").
const char* missbehave_FireTextureName(int entry);
// The one-frame particle template (its fixed fields written by every set-up).
extern PoolParticle missbehave_FireTemplate;
