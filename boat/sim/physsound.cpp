// physsound.cpp -- what the player hears and feels of the boats: the engine of his boat and of
// the nearest other one, the booster sounds, landing splashes, pad vibration events and the
// continuous force-feedback level.
#include <cmath>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/padio.h"
#include "boat/engine/rand.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"

namespace
{
constexpr int BOOSTER_VOICE = 2;
constexpr int SPLASH_VOICE = 3;
// This and STATUS_HULL_CHARGED repeat the bits that physstep.cpp sets as ST_WET and ST_CHARGED, so
// the definitions must change together.
constexpr uint32_t STATUS_IN_WATER = 0x4;
constexpr uint32_t STATUS_HULL_CHARGED = 0x1000;
// Kept squared so physstep_NearestBoat can compare without a square root. The 400 in
// phys_UpdateEngineSound's volume ramp is the same range; change both or a boat will cut in or out
// audibly.
constexpr float NEAREST_RANGE2 = 160000.0f; // 400 ft

int FramesPerSecond()
{
  return static_cast<int>(gameloop_FrameRate + 0.5f);
}

bool Silent(const PhysBoat* boat)
{
  return (boat->controlFlags & PHYS_CTRL_SILENT) != 0;
}

bool IsSoundBoat(const PhysBoat* boat)
{
  // An empty slot holds null, so it matches no real boat.
  return boat == phys_State.soundBoats[0].get() || boat == phys_State.soundBoats[1].get();
}

// The keyword volume of a booster sound state (1 deploy, 2 fire, 3 end of fire, 4 stow).
float BoosterVolume(const PhysData* d, int state)
{
  switch (state)
  {
  case 1:
    return d->SOUND_BOOSTER_DEPLOY_VOLUME;
  case 2:
    return d->SOUND_BOOSTER_FIRE_VOLUME;
  case 3:
    return d->SOUND_BOOSTER_END_FIRE_VOLUME;
  case 4:
    return d->SOUND_BOOSTER_STOW_VOLUME;
  default:
    return 0.0f;
  }
}

void StopBoosterCall(int slot)
{
  // A handle of -1 means this slot has no call playing, so stopping twice does nothing the second
  // time.
  if (phys_State.boosterSoundHandle[slot] != -1)
  {
    audio_StopHandle(BOOSTER_VOICE);
    phys_State.boosterSoundHandle[slot] = -1;
  }
}

// A rumble replaces the running one only when that one has faded below the new amplitude.
void StartRumble(float& amplitude, float& level, float newAmplitude)
{
  // The product is the strength left in the running rumble. One that began at 1.0 and has faded to
  // level 0.5 yields to a new 0.6 but ignores a 0.4; an equal strength does not restart it.
  if (amplitude * level < newAmplitude)
  {
    amplitude = newAmplitude;
    level = 1.0f;
  }
}

float Alternating(bool plusOnOdd)
{
  // The sign flips on each frame, which turns a steady strength into a shake at half the frame
  // rate.
  const bool odd = (gameloop_FrameCounter & 1u) != 0;
  return odd == plusOnOdd ? 1.0f : -1.0f;
}
} // namespace

// Maps 0..1 onto 0..255, cutting the fraction: 0.5 gives 127.5 and so 127. The negated test also
// sends a NaN to 0, before it can reach the integer conversion.
int phys_SoundLevel(float factor)
{
  const float x = factor * 255.0f;
  if (!(x > 0.0f))
    return 0;
  if (x >= 255.0f)
    return 255;
  return static_cast<int>(x);
}

// Slot 0 belongs to the boat whose racer is the first record, and other boats get 1. Slot 1 alone
// therefore does not prove that a boat is a sound boat; callers also compare it with
// soundBoats[slot]. The null test on the record stops a boat without a racer from matching an
// empty record.
int phys_SoundSlot(const PhysBoat* boat)
{
  const WorldOb* ob = boat->worldOb.get();
  if (ob && racer_Records[0] && ob->racer.get() == racer_Records[0])
    return 0;
  return 1;
}

// Returns the boat that held the slot, so a caller can put it back. Null means either an empty
// slot or a slot number other than 0 and 1.
PhysBoat* phys_SetSoundState(PhysBoat* boat, int slot)
{
  if (slot < 0 || slot > 1)
    return nullptr;
  PhysBoat* previous = phys_State.soundBoats[slot].get();
  if (boat != previous)
  {
    phys_State.soundBoats[slot] = boat;
    audio_SetEngineMode(0);
    audio_SetEngineMode(1);
    // A candidate found so far was measured from the old sound boat; -1 discards it and restarts
    // the search.
    phys_State.nearestDistance2 = -1.0f;
    phys_State.boosterSoundState[slot] = 0;
    StopBoosterCall(slot);
  }
  return previous;
}

// Returns the previous boat. The jolt and both rumbles are cleared even when the boat stays the
// same, so the call also serves as a reset.
PhysBoat* phys_SetFeedbackBoat(PhysBoat* boat)
{
  PhysBoat* previous = phys_State.feedbackBoat.get();
  if (boat != previous)
  {
    phys_State.feedbackBoat = boat;
    phys_State.feedbackValue = 0.0f;
    controls_SetVibration(0.0f);
  }
  phys_State.collisionJolt = 0.0f;
  phys_State.landingAmplitude = phys_State.landingLevel = 0.0f;
  phys_State.collisionAmplitude = phys_State.collisionLevel = phys_State.collisionRate = 0.0f;
  return previous;
}

// Consumes the candidate that physstep_NearestBoat gathered during the boats' steps, then empties
// it so the next round starts afresh. Called before those steps have run, it finds nothing to
// sound.
void phys_UpdateEngineSound()
{
  PhysBoat* nearest = phys_State.nearestBoat.get();
  const bool anySoundBoat = phys_State.soundBoats[0] || phys_State.soundBoats[1];
  if (nearest && phys_State.nearestDistance2 >= 0.0f && anySoundBoat)
  {
    const float d = std::sqrt(phys_State.nearestDistance2);
    // Linear fall from 119.85 at no distance to 0 at 400 ft. At 100 ft it is 300 * 0.0025 * 119.85
    // = 89.9, passed on as 89.
    const float volume = (400.0f - d) * 0.0025f * 119.85f;
    const int pitch = static_cast<int>(static_cast<int64_t>(nearest->engineLoad * 230.0f) & 0xff);
    audio_UpdateEngine(1, volume > 0.0f ? static_cast<int>(volume) : 0, pitch, 55);
  }
  phys_State.nearestBoat = nullptr;
  phys_State.nearestDistance2 = -1.0f;
  // Two seconds in frames, 120 at 60 frames per second. physstep_Contact reloads the capsize
  // timers from it.
  phys_State.capsizeDelay = 2 * FramesPerSecond();
}

void phys_PlayBoosterSound(PhysBoat* boat, int event)
{
  const int slot = phys_SoundSlot(boat);
  if (boat != phys_State.soundBoats[slot].get() || Silent(boat))
  {
    phys_State.boosterSoundState[slot] = 0;
    StopBoosterCall(slot);
    return;
  }
  // Stored before the sound is looked up, so an event without a sound still counts as entered and
  // physstep_EngineSound does not request it again on the next step.
  phys_State.boosterSoundState[slot] = event;
  if (event == 0)
  {
    StopBoosterCall(slot);
    return;
  }
  // Events run deploy, fire, end of fire, stow, while soundIds holds deploy, stow, fire, end of
  // fire. Entry 0 only pads the table, as event 0 has already returned.
  static const int kCallIndex[5] = {-1, 0, 2, 3, 1};
  if (event < 1 || event > 4)
    return;
  const PhysData* d = boat->data.get();
  const int call = d ? d->soundIds[kCallIndex[event]] : -1;
  // The same call is left running instead of being restarted. This also covers no sound wanted and
  // none playing, both -1.
  if (call == phys_State.boosterSoundHandle[slot])
    return;
  StopBoosterCall(slot);
  // A call other than -1 implies that d is not null, so it can be read below.
  if (call != -1)
  {
    audio_Call(call, phys_SoundLevel(BoosterVolume(d, event)),
               phys_SoundLevel(d->SOUND_BOOSTER_WOOFER), BOOSTER_VOICE, 0);
    phys_State.boosterSoundHandle[slot] = call;
  }
}

// Only states 1 and 3 make a sound here. Firing in state 2 is sounded by physstep_EngineSound,
// from the boost the step really grants.
void phys_SetBoosterState(PhysBoat* boat, int state)
{
  boat->boosterState = state;
  if (state == 1)
    phys_PlayBoosterSound(boat, 1);
  else if (state == 3)
    phys_PlayBoosterSound(boat, 4);
}

void phys_NotifyCollision(PhysBoat* boat, int hit, int kind, float jolt)
{
  // COLLIDED_NOW lasts until phys_UpdateAll has stepped the boat; COLLIDED stays until
  // physstep_Contact finds the hull wet.
  if (hit)
    boat->status |= PHYS_STATUS_COLLIDED_NOW | PHYS_STATUS_COLLIDED;
  if (boat != phys_State.feedbackBoat.get() || (boat->status & PHYS_STATUS_FINISHED))
    return;
  // Jolts add up until physstep_ForceFeedback spends them in one step. Kinds that start no rumble
  // below still count.
  phys_State.collisionJolt -= jolt;
  float amplitude = 0.0f, rate = 0.0f;
  // The rate is the level lost per step: kind 4 shakes at half strength for about 60 steps, kind 3
  // at full strength for 12 and kind 2 at half strength for 30.
  switch (kind)
  {
  case 4:
    amplitude = 0.5f;
    rate = -1.0f / 60.0f;
    break;
  case 3:
    amplitude = 1.0f;
    rate = -1.0f / 12.0f;
    break;
  case 2:
    amplitude = 0.5f;
    rate = -1.0f / 30.0f;
    break;
  default:
    return;
  }
  // The same rule as StartRumble, but the fade rate has to change together with the amplitude.
  if (phys_State.collisionAmplitude * phys_State.collisionLevel < amplitude)
  {
    phys_State.collisionAmplitude = amplitude;
    phys_State.collisionLevel = 1.0f;
    phys_State.collisionRate = rate;
  }
}

// Sends the levels again on each step, so changed keyword values reach a call that is already
// playing.
void physstep_RefreshBoosterSound(PhysBoat* boat)
{
  const int slot = phys_SoundSlot(boat);
  if (boat != phys_State.soundBoats[slot].get() || phys_State.boosterSoundHandle[slot] == -1)
    return;
  const PhysData* d = boat->data.get();
  audio_SetHandleParamB(BOOSTER_VOICE,
                        phys_SoundLevel(BoosterVolume(d, phys_State.boosterSoundState[slot])));
  audio_SetHandleParamA(BOOSTER_VOICE, phys_SoundLevel(d->SOUND_BOOSTER_WOOFER));
}

void physstep_EngineSound(PhysBoat* boat, const PhysStepValues& v)
{
  if (boat->useKind != 0 || Silent(boat))
    return;
  const PhysData* d = boat->data.get();
  // A negative load would make the square root below a NaN.
  const float load = boat->engineLoad > 0.0f ? boat->engineLoad : 0.0f;
  audio_UpdateEngine(0, phys_SoundLevel(d->SOUND_MOTOR_VOLUME * boat->motorVolume),
                     phys_SoundLevel(d->SOUND_MOTOR_PITCH * std::sqrt(load)),
                     phys_SoundLevel(d->SOUND_MOTOR_WOOFER), phys_SoundSlot(boat));
  // Sounds only the changes: boost starting gives event 2, boost ending gives event 3. The stored
  // state then differs from 2, so the end is not repeated. It needs v.b as filtered by
  // physstep_Controls, not the raw request.
  const int state = phys_State.boosterSoundState[phys_SoundSlot(boat)];
  if (!v.b && state == 2)
    phys_PlayBoosterSound(boat, 3);
  else if (v.b && state != 2)
    phys_PlayBoosterSound(boat, 2);
}

void physstep_NearestBoat(PhysBoat* boat)
{
  if (IsSoundBoat(boat) || Silent(boat))
    return;
  PhysBoat* first = phys_State.soundBoats[0].get();
  if (!first || !boat->worldOb || !first->worldOb)
    return;
  const float* a = boat->worldOb->orient.pos;
  const float* c = first->worldOb->orient.pos;
  // Height is ignored, so a boat high above the first sound boat still counts as near.
  const float dx = a[0] - c[0], dz = a[2] - c[2];
  const float d = dx * dx + dz * dz;
  // A negative distance means no candidate yet. On a tie the boat stepped first stays.
  if (d <= NEAREST_RANGE2 &&
      (phys_State.nearestDistance2 < 0.0f || d < phys_State.nearestDistance2))
  {
    phys_State.nearestBoat = boat;
    phys_State.nearestDistance2 = d;
  }
}

// Runs after physstep_Controls has saved prevStatus and physstep_Contact has set the new water
// bits. Comparing the two finds the one step in which a dry hull becomes wet.
void physstep_VibrationAndLandings(PhysBoat* boat, const PhysStepValues& v)
{
  const bool human = boat->useKind == 0;
  const int pad = phys_SoundSlot(boat);
  if (human && (boat->status & STATUS_HULL_CHARGED))
    padio_Vibrate(1, pad);
  if (!(boat->status & STATUS_IN_WATER) || (boat->prevStatus & STATUS_IN_WATER))
    return;
  // The speed read at the start of the step, before water forces or the deep-water stop could
  // change it, so it is the speed of impact.
  const float vy = v.v[1];
  if (human && vy < 0.0f)
    padio_Vibrate(3, pad);
  if (boat == phys_State.feedbackBoat.get() && vy < -75.0f)
  {
    // Reaches 1 at 500 ft/s. A fall at 250 gives a = 0.5 and an amplitude of 0.4 + 0.125 = 0.525.
    const float a = std::fmin(1.0f, -vy * 0.002f);
    const float amplitude = a < 1.0f ? 0.8f * a + 0.25f * (1.0f - a) : 1.0f;
    StartRumble(phys_State.landingAmplitude, phys_State.landingLevel, amplitude);
  }
  if (IsSoundBoat(boat) && !Silent(boat))
  {
    int call = -1;
    // Tested from the hardest landing down, so the first match wins: -250 gives call 14, and -100
    // or gentler gives none.
    if (vy < -400.0f)
      call = 16;
    else if (vy < -300.0f)
      call = 15;
    else if (vy < -200.0f)
      call = 14;
    else if (vy < -100.0f)
      call = 13;
    if (call != -1)
      audio_Call(call, 255, 51, SPLASH_VOICE, 0);
  }
}

void physstep_MotorVolume(PhysBoat* boat, const PhysStepValues& v)
{
  const float raw = boat->throttle;
  const bool active = v.b || raw < 0.4f || std::fabs(raw - boat->lastThrottle) > 0.02f ||
                      (boat->controlFlags & (0x10u | 0x20u | 0x40u | 0x80u)) != 0;
  // Any activity refills a one-second delay, so the motor fades only after a full second of steady
  // throttle of at least 0.4 without boost.
  if (active)
    boat->idleDelay = FramesPerSecond();
  else if (boat->idleDelay > 0)
    --boat->idleDelay;
  if (boat->idleDelay == 0)
  {
    const float fade = boat->data->SOUND_MOTOR_VOLUME_FADE;
    // With a floor of 0.5 a full volume takes 42 steps to fade, and about 18 to return at 0.028 a
    // step. The fmin stops the fade from raising a volume that is already under the floor.
    boat->motorVolume = boat->motorVolume - 0.012f < fade ? std::fmin(boat->motorVolume, fade)
                                                          : boat->motorVolume - 0.012f;
  }
  else
    boat->motorVolume = boat->motorVolume + 0.028f > 1.0f ? 1.0f : boat->motorVolume + 0.028f;
  boat->lastThrottle = raw;
}

// Adds up the separate pulls and shakes, then applies the master scale and the clamp once. It must
// follow the engine-load code, which sets v.propWet, and it is where the pending jolt is spent and
// both rumbles age.
void physstep_ForceFeedback(PhysBoat* boat, const PhysStepValues& v)
{
  if (boat != phys_State.feedbackBoat.get())
    return;
  const PhysData* d = boat->data.get();
  float f = 0.0f;
  if (v.propWet)
  {
    // The steering angle's body-space direction in world space, against the travel.
    float sa = 0.0f, ca = 1.0f;
    // Angles have 65536 units to a turn, so full steer is a quarter turn; the mask wraps negative
    // steer into range.
    math_SinCos(static_cast<int32_t>(boat->steer * 16384.0f) & 0xffff, &sa, &ca);
    // With no steer this is the body's -x axis, so a level boat travelling the way it points feels
    // no water force, and a sideslip does.
    const float local[3] = {-ca, 0.0f, -sa};
    const float* rot = boat->worldOb->orient.rot;
    float ux = rot[0] * local[0] + rot[3] * local[1] + rot[6] * local[2];
    float uz = rot[2] * local[0] + rot[5] * local[1] + rot[8] * local[2];
    const float len = std::sqrt(ux * ux + uz * uz);
    if (len > 0.0f)
    {
      ux /= len;
      uz /= len;
    }
    else
    {
      ux = 0.0f;
      uz = 1.0f;
    }
    float dd = ux * v.travel[0] + uz * v.travel[1];
    // Steeper near zero and flat towards the ends, with the sign kept: 0.5 becomes 0.75 and -0.5
    // becomes -0.75.
    dd = dd >= 0.0f ? 1.0f - (1.0f - dd) * (1.0f - dd) : -(1.0f - (1.0f + dd) * (1.0f + dd));
    // Fades the water force out towards rest; at 10 mph half is left.
    if (boat->speedMph < 20.0f)
      dd *= boat->speedMph * 0.05f;
    f = dd * d->FFB_UNIT_INTENSITY_WATER * 1.3f;
  }
  f -= boat->steer * 1.4f * d->FFB_UNIT_INTENSITY_STEER;
  const float r = rand_Float();
  const float sigma = (gameloop_FrameCounter & 1u) ? -1.0f : 1.0f;
  if (!v.b && v.propWet)
  {
    // In reverse the shake grows with the throttle. Forward it grows with the throttle in excess
    // of the speed ratio: full throttle at a ratio of 0.25 counts 0.75, and the shake dies away as
    // the boat catches up.
    if (v.t < 0.0f)
      f += sigma * d->FFB_UNIT_INTENSITY_REVCAV * v.t * (0.2f * r + 0.4f) * 2.0f;
    else if (v.t - v.speedRatio > 0.0f)
      f -= sigma * d->FFB_UNIT_INTENSITY_FWDCAV * (v.t - v.speedRatio) * (0.2f * r + 0.3f) * 2.0f;
  }
  else if (v.b)
    f -= sigma * d->FFB_UNIT_INTENSITY_BOOSTER * (0.2f * r + 0.35f) * 2.0f;
  // A buzz whose rate rises with the throttle.
  const float angle =
      static_cast<float>(gameloop_FrameCounter) * 32768.0f * (0.75f * std::fabs(v.t) + 0.25f);
  const auto a = static_cast<int32_t>(static_cast<int64_t>(std::fmod(angle, 65536.0f)));
  float cosine = 1.0f;
  math_SinCos(a, nullptr, &cosine);
  // Only the sign of the cosine is used, giving a square wave. Full throttle advances half a turn
  // per frame and flips it every frame; no throttle advances an eighth of a turn, about eight
  // frames a cycle.
  f += cosine >= 0.0f ? d->FFB_UNIT_INTENSITY_MOTOR * 0.2f : -d->FFB_UNIT_INTENSITY_MOTOR * 0.2f;
  if (phys_State.collisionJolt != 0.0f)
  {
    f += math_Clamp(phys_State.collisionJolt, -1.0f, 1.0f) * 3.0f * d->FFB_UNIT_INTENSITY_COLLIDE;
    // Cleared once used, so a jolt is felt for a single step.
    phys_State.collisionJolt = 0.0f;
  }
  if (phys_State.landingLevel != 0.0f)
  {
    // Faded before use: the first step shows 29/30 of the amplitude, and the rumble is over after
    // about 30 steps. A level that passes zero is set to exactly 0, which ends the block.
    phys_State.landingLevel -= 1.0f / 30.0f;
    if (phys_State.landingLevel > 0.0f)
      f += phys_State.landingAmplitude * phys_State.landingLevel * Alternating(true);
    else
      phys_State.landingLevel = 0.0f;
  }
  if (phys_State.collisionLevel != 0.0f)
  {
    phys_State.collisionLevel += phys_State.collisionRate;
    if (phys_State.collisionLevel > 0.0f)
      f += phys_State.collisionAmplitude * phys_State.collisionLevel * Alternating(true);
    else
      phys_State.collisionLevel = 0.0f;
  }
  f = math_Clamp(f * d->FFB_UNIT_INTENSITY_MASTER, -1.0f, 1.0f);
  phys_State.feedbackValue = f;
  controls_SetVibration(f);
}
