// contactsnd.cpp -- what a player's wheels and body touch: gravel and water loops, knocks
// collected over 0.1 s and sounded once from the hardest moment, the wall scrape loop, kerb,
// landing and bottoming-out bumps and the track objects run into. Plain sounds, panned by the
// side of the car the contact is on.
#include <algorithm>
#include <cmath>

#include "car/core/clock.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/sim/cartype.h"
#include "car/sound/carsnd.h"
#include "car/sound/raceaudio.h"

namespace
{
constexpr int CUE_BOTTOM_OUT = 56;
constexpr int CUE_LANDS = 58;
constexpr int CUE_COIN = 59;
constexpr int CUE_KERB = 60;
constexpr int CUE_GRAVEL = 63;
constexpr int CUE_IMPACT = 64; // thirteen from here
constexpr int CUE_SCRAPE = 85;
constexpr int CUE_SPLASH = 86;
constexpr int CUE_WATER = 92;
constexpr float KNOCK_THRESHOLD = 5000.0f;
constexpr float KNOCK_WINDOW = 0.1f;
constexpr float KNOCK_REARM = 0.5f;
constexpr float BUMP_SWALLOW = 1.0f / 6.0f;
// Pan and elevation by a contact's four-bit side mask.
constexpr int16_t CONTACT_PAN[16] = {0, 0, 0, 0, 1, 0, 0, 0, -1};
// Only single bits place a sound: 4 and 8 pan it, 1 and 2 set its elevation. A mixed mask such as
// 5 reads 0 in both tables and plays centred.
constexpr int16_t CONTACT_ELEVATION[16] = {0, 1, -1};

float Now()
{
  return g_timerElapsed;
}

// Whether more than span seconds have passed since t, or the clock was set back before it.
bool Elapsed(float t, float span)
{
  return Now() - t > span || Now() < t;
}

float Length(const Vec3& v)
{
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// An exact test: even a tiny force counts as contact and holds back the re-arming in
// raceaudio_TrackImpact.
bool Zero(const Vec3& v)
{
  return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

void PlayKnock(int slot, float volume, int mask)
{
  // The mask is cut to four bits to stay inside the 16 entries of both tables.
  sound_PlayEx(CUE_IMPACT + static_cast<int>(math_RandFloat(13.0f)), slot, 1, 1, volume,
               CONTACT_PAN[mask & 15], CONTACT_ELEVATION[mask & 15]);
}

void StopScrape(PlayerCarSounds* pc)
{
  sound_Stop(pc->scrape);
  pc->scrape = SOUND_NONE;
  pc->scrapeState = 0;
  pc->scrapeTime = 0.0f;
}

void SendLoop(CarSoundSlot* s, float volume, float pitch)
{
  if (volume != s->volume)
  {
    s->volume = volume;
    sound_SetVolume(s->handle, volume);
  }
  if (pitch != s->pitch)
  {
    s->pitch = pitch;
    sound_SetPitch(s->handle, pitch);
  }
}

void StopLoop(CarSoundSlot* s)
{
  sound_Stop(s->handle);
  carsnd_ResetSlot(s);
}

// Pan +1, -1 and 0 for the sides 1 (wheels 0 and 2), 2 (wheels 1 and 3) and both.
constexpr float SIDE_PAN[4] = {0.0f, 1.0f, -1.0f, 0.0f};

// scrapeState 0 is no contact, 1 to 3 a side just touched, 4 to 6 the same side with the loop
// running. A touch on side 1 sounds a knock and sets 1; if contact still holds after 0.1 s, the
// state becomes 4 and the loop starts. Losing contact goes back to 0.
void UpdateScrape(const CarState& car, int slot, PlayerCarSounds* pc)
{
  int side = 0;
  if (car.cornerForce[0].x != 0.0f || car.cornerForce[2].x != 0.0f)
    side |= 1;
  if (car.cornerForce[1].x != 0.0f || car.cornerForce[3].x != 0.0f)
    side |= 2;
  const int s = pc->scrapeState;
  if (s == 0)
  {
    pc->scrapeState = static_cast<int16_t>(side);
    pc->scrapeTime = Now();
    if (side)
      sound_PlayEx(CUE_IMPACT + static_cast<int>(math_RandFloat(13.0f)), slot, 1, 1, 0.65f,
                   SIDE_PAN[side], 0.0f);
  }
  else if (side == 0)
  {
    sound_Stop(pc->scrape);
    pc->scrape = SOUND_NONE;
    pc->scrapeState = 0;
    pc->scrapeTime = 0.0f;
  }
  else if (s <= 3 && Elapsed(pc->scrapeTime, KNOCK_WINDOW))
  {
    // The +3 keeps the loop from being started again next tick. The pan comes from the side first
    // touched, even if the other side touches by now.
    pc->scrapeState = static_cast<int16_t>(s + 3);
    pc->scrape = sound_PlayEx(CUE_SCRAPE, slot, 1, 2, 0.65f, SIDE_PAN[s], 0.0f);
  }
}

// Sounds only a rise of bumpLevel; a fall just lowers the level heard, so that the next rise
// counts again.
void UpdateBumps(CarState* car, int slot, PlayerCarSounds* pc)
{
  if (pc->bumpTime != 0.0f && Elapsed(pc->bumpTime, BUMP_SWALLOW))
    pc->bumpTime = 0.0f;
  const uint8_t c = car->bumpLevel;
  if (c < car->bumpLevelHeard)
    car->bumpLevelHeard = c;
  if (car->bumpLevelHeard == c)
    return;
  // Noted before the checks below, so a rise swallowed within 1/6 s or during the countdown is not
  // played late. Going from 1 to 3 within 0.1 s sounds the kerb alone.
  car->bumpLevelHeard = c;
  if (pc->bumpTime != 0.0f)
    return;
  pc->bumpTime = Now();
  if (g_gameMode & MODE_RACE_COUNTDOWN)
    return;
  const int cue = c == 1 ? CUE_KERB : c == 2 ? CUE_LANDS : c == 3 ? CUE_BOTTOM_OUT : -1;
  if (cue < 0)
    return;
  const int mask = car->bumpWheels & 15;
  sound_PlayEx(cue, slot, 1, 2, 1.0f, CONTACT_PAN[mask], CONTACT_ELEVATION[mask]);
}

int SlotOf(const CarState* car)
{
  return static_cast<int>(car - g_cars);
}
} // namespace

// Gravel and water are only forgotten here, so their loops must have been stopped before;
// raceaudio_StartCarSounds does that.
void raceaudio_ResetPlayerContacts(int slot)
{
  PlayerCarSounds& pc = g_playerCarSounds[slot];
  carsnd_ResetSlot(&pc.gravel);
  carsnd_ResetSlot(&pc.water);
  sound_Stop(pc.scrape);
  pc.scrape = SOUND_NONE;
  pc.scrapeState = 0;
  pc.scrapeTime = 0.0f;
  pc.bumpTime = 0.0f;
  for (ImpactDetector& d : pc.detectors)
    d = {};
}

void raceaudio_StopPlayerContacts(int slot)
{
  PlayerCarSounds& pc = g_playerCarSounds[slot];
  StopLoop(&pc.gravel);
  StopLoop(&pc.water);
  StopScrape(&pc);
}

void raceaudio_UpdateSurfaces(CarState* car)
{
  const int slot = SlotOf(car);
  PlayerCarSounds& pc = g_playerCarSounds[slot];
  float sum[2] = {0.0f, 0.0f};
  int wheels[2] = {0, 0};
  const int s = car->speedometer >> 2;
  for (int w = 0; w < 4; ++w)
  {
    const uint16_t type = car->wheelContactType[w];
    if (type < 1 || type > 3)
      continue;
    float x = std::fabs(static_cast<float>(s) / 80.0f);
    if (x > 1.0f)
      x = 1.0f;
    // Rises fast at low speed: 20 gives 0.44, 40 gives 0.75 and 80 or more gives 1.
    x = 1.0f - (1.0f - x) * (1.0f - x);
    const int kind = type == 1 ? 0 : 1;
    if (kind == 0 && car->wheelEffectLevel[w] > x)
      x = car->wheelEffectLevel[w];
    const int n = wheels[kind]++;
    // The wheels weigh 1/2, 1/4, 1/8 and 1/8 in the order met, so the sum can't pass 1 while the
    // levels stay within 1. Two wheels at 0.75 make 0.5625.
    sum[kind] += x / (n == 0 ? 2.0f : n == 1 ? 4.0f : 8.0f);
  }
  const float g = sum[0];
  if (g > 0.0f)
  {
    if (pc.gravel.handle == SOUND_NONE)
      pc.gravel.handle = sound_Play(CUE_GRAVEL, slot, 1, 2);
    // A sum of 0.5625 gives volume 0.39 and pitch 0.31; the pitch never falls below 0.25.
    SendLoop(&pc.gravel, 0.7f * g, (g > 0.5f ? g : 0.5f) - 0.25f);
  }
  else if (wheels[0] == 0 && pc.gravel.handle != SOUND_NONE)
    StopLoop(&pc.gravel);
  const float w = sum[1];
  if (w > 0.0f)
  {
    if (pc.water.handle == SOUND_NONE)
    {
      // The splash belongs to entering the water: it plays only when the loop is about to start
      // and the sum is high enough. One wheel at speed 40 gives 0.375 and splashes, at speed 20 it
      // gives 0.22 and does not.
      if (w > 0.33f)
        sound_Play(CUE_SPLASH, slot, 2, 1);
      pc.water.handle = sound_Play(CUE_WATER, slot, 1, 2);
    }
    SendLoop(&pc.water, w, 1.0f);
  }
  else if (wheels[1] == 0 && pc.water.handle != SOUND_NONE)
    StopLoop(&pc.water);
}

// A detector goes from armed (time 0) to collecting (peak set) to fired. raceaudio_UpdateContacts
// then clears peak and fired but keeps time, and that pair marks the pause before re-arming.
void raceaudio_TrackImpact(int detector, int slot, const Vec3* contact, float threshold)
{
  ImpactDetector& d = g_playerCarSounds[slot].detectors[detector];
  // A fired knock is frozen until the caller has played it.
  if (d.fired)
    return;
  if (d.time != 0.0f && d.peak == 0.0f)
  {
    // A played knock re-arms only after 0.5 s without any contact.
    if (!Zero(*contact))
      d.time = Now();
    else if (Now() - d.time > KNOCK_REARM)
      d.time = 0.0f;
    return;
  }
  const float m = Length(*contact);
  if (!Zero(*contact) && m > threshold && m > d.peak)
  {
    d.peak = m;
    d.vector = *contact;
    // Each harder moment restarts the 0.1 s window, so the knock fires 0.1 s after the hardest
    // one.
    d.time = Now();
  }
  if (d.time != 0.0f && Now() - d.time > KNOCK_WINDOW)
  {
    d.fired = 1;
    d.time = Now();
  }
}

void raceaudio_UpdateContacts(CarState* car)
{
  const int slot = SlotOf(car);
  PlayerCarSounds& pc = g_playerCarSounds[slot];
  // A crash drops collected knocks unheard and arms the detectors at once, with no pause.
  if (car->crashed)
  {
    for (ImpactDetector& d : pc.detectors)
    {
      d.peak = 0.0f;
      d.time = 0.0f;
      d.fired = 0;
    }
    StopScrape(&pc);
    pc.bumpTime = 0.0f;
    return;
  }
  for (int w = 0; w < 4; ++w)
    raceaudio_TrackImpact(w, slot, &car->cornerForce[w], KNOCK_THRESHOLD);
  raceaudio_TrackImpact(4, slot, &car->externalForce, KNOCK_THRESHOLD);

  float top = 0.0f;
  for (int w = 0; w < 4; ++w)
    if (pc.detectors[w].fired && pc.detectors[w].peak > top)
      top = pc.detectors[w].peak;
  int mask = 0;
  for (int w = 0; w < 4; ++w)
  {
    ImpactDetector& d = pc.detectors[w];
    if (!d.fired)
      continue;
    // Wheels hit at no more than half the hardest force don't steer the pan: with peaks of 20000
    // and 9000 only the first enters the mask.
    if (d.peak > 0.5f * top)
      mask |= 1 << w;
    // Leaving d.time set starts the pause of 0.5 s without contact.
    d.peak = 0.0f;
    d.fired = 0;
  }
  bool knocked = false;
  if (mask)
  {
    // A peak of 20000 gives 200 / 256 * 0.65, about 0.51. Peaks up to 15000 share the lowest
    // volume, 0.38.
    PlayKnock(slot, std::clamp(0.01f * top, 150.0f, 235.0f) / 256.0f * 0.65f, mask);
    knocked = true;
  }
  else if (pc.detectors[4].fired)
  {
    ImpactDetector& d = pc.detectors[4];
    const Vec3 v = d.vector;
    const float p = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    const float half = 0.5f * p;
    int body = 0;
    if (std::fabs(v.x) > half)
      body |= v.x < 0.0f ? 1 : 2;
    if (std::fabs(v.y) > half)
      body |= v.y < 0.0f ? 4 : 8;
    if (std::fabs(v.z) > half)
      body |= 1;
    d.peak = 0.0f;
    d.fired = 0;
    if (body)
    {
      PlayKnock(slot, std::clamp(0.001f * p, 180.0f, 235.0f) / 256.0f, body);
      knocked = true;
    }
  }
  // A knock also ends the scrape, so contact that goes on must pass through the 0.1 s wait again
  // before the loop returns.
  if (knocked || car->speed <= 20.0f)
    StopScrape(&pc);
  else
    UpdateScrape(*car, slot, &pc);
  UpdateBumps(car, slot, &pc);
}

SoundHandle raceaudio_PlayCarContact(int cue, int slot, const Vec3* position, int priority)
{
  if (!g_raceSoundsOn || slot < 0 || slot >= RACE_SLOTS ||
      g_raceSetup[slot].kind != RACE_KIND_HUMAN)
    return SOUND_NONE;
  const CarState& car = g_cars[slot];
  const Vec3 d = {position->x - car.position.x, position->y - car.position.y,
                  position->z - car.position.z};
  Vec3 local;
  // Turns the offset into the car's axes, so the side stays right whichever way the car faces.
  math_MatMulVec(&d, &local, &car.orientation);
  int mask = 0;
  float a = local.z * local.z, b = local.x * local.x;
  // Within one unit of the car's position, measured level, no side is picked and the sound is
  // centred.
  if (a + b > 1.0f)
  {
    // An axis counts only if it holds over 85% of the squared distance, within about 22.5 degrees
    // of it. x 3 and z 1 give 9 against 8.54 and set bit 4; x 3 and z 2 give 9 against 11.1 and
    // set none. Squaring loses the sign, so it is put back before the comparison.
    const float l = 0.853776f * (a + b);
    if (local.z < 0.0f)
      a = -a;
    if (local.x < 0.0f)
      b = -b;
    if (b > l)
      mask |= 4;
    else if (b < -l)
      mask |= 8;
    if (a > l)
      mask |= 1;
    else if (a < -l)
      mask |= 2;
  }
  if (cue == CUE_COIN)
    return sound_PlayEx(cue, slot, 1, priority, 1.0f, 0.0f, 0.0f);
  return sound_PlayEx(cue, slot, 1, priority, 1.0f, CONTACT_PAN[mask], CONTACT_ELEVATION[mask]);
}
