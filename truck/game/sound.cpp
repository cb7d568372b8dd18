// sound.cpp -- the sound engine: the record pool, the live list, the voices and the frame update.
#include "truck/game/sound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "truck/engine/flow.h"
#include "truck/game/dsound.h"
#include "truck/game/gameinit.h"
#include "truck/game/later.h"
#include "truck/game/sample.h"
#include "truck/sim/racecam.h"

// Keeps the playing and waiting sounds in a list ordered by key and shares the voices among the
// first places of that list. sound_Spawn and sound_Play only fill a record and queue it as
// waiting; sound_Update then moves the ramps, works out volume, pan and pitch, and hands voices
// out in list order. A sound that loses its voice to another sleeps and can resume, while
// sound_Stop takes it off the list and returns a pool record. One Engine holds the lists, voices,
// mix and ear. sample_Init has to bring up the sound buffers before sound_Init.
uint32_t sound_SpawnPriority = 0;

namespace
{
constexpr int PLACES_HEARD = SOUND_VOICES;
constexpr float ENDLESS_ELAPSED = 10000.0f;
constexpr int ENDLESS_PLAYS = 0x7FFE;

struct Voice
{
  // Tested against a sound's voiceMask to see whether it may use this voice.
  uint32_t bit;
  Sound* owner;
};

// The live and free lists both run through Sound::live, so a record must leave one before it joins
// the other.
struct Engine
{
  bool on = false;
  bool enabled = false;
  // Negative until sound_Init creates the semaphore; a later sound_Init keeps it.
  int lock = -1;
  int lockOwner = -1;
  int lockDepth = 0;
  float clock = 0, lastSample = 0;
  Sound* live = nullptr;
  Sound* free = nullptr;
  Sound records[SOUND_RECORDS];
  SoundRamp ramps[SOUND_MODIFIERS];
  SoundRamp* freeRamps = nullptr;
  Voice voices[SOUND_VOICES];
  uint32_t blockMask = 0xFFFFFFFF;
  uint32_t defaultCategory = 1;
  float waitFactor = 1.0f;
  bool waitTimeout = false;
  SoundSpawnDefaults defaults{};
  float volumeScale = 1.0f;
  int mode = -1;
  SoundMix mix{};
  SoundEar defaultEar{};
  // Points at defaultEar or at a caller's listener, which has to outlive its use here.
  SoundEar* ear = nullptr;
};

Engine& E()
{
  static Engine& e = *new Engine;
  return e;
}

// The update runs callbacks and the emitters, which spawn and stop sounds: the lock may be taken
// again by the thread that holds it.
class Locked
{
public:
  Locked() { sound_Lock(); }
  ~Locked() { sound_Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// The signed fields hold 255 as -1; GroupByte casts them back to the range 0 to 255.
constexpr SoundMix DEFAULT_MIX = {255,
                                  static_cast<int8_t>(255),
                                  255,
                                  static_cast<int8_t>(255),
                                  255,
                                  static_cast<int8_t>(255),
                                  static_cast<int8_t>(255),
                                  static_cast<int8_t>(255),
                                  800.0f,
                                  0.0f,
                                  -0.4f};

// group must be 0 to 6. The two null slots belong to the unsigned bytes that the switch answers,
// so the table is not read at 1 or 3.
uint8_t GroupByte(int group)
{
  const SoundMix& m = E().mix;
  const int8_t* groups[] = {&m.engines, nullptr,  &m.collision, nullptr,
                            &m.ambient, &m.voice, &m.effects};
  switch (group)
  {
  case 1:
    return m.tyres;
  case 3:
    return m.music;
  default:
    return static_cast<uint8_t>(*groups[group]);
  }
}

// Keeps the radius and its derived values in step. A radius of 800 gives an inverse of 0.00125 and
// a square of 640,000; radius 0 gives inverses of 0 rather than a division by zero.
void SetRadius(SoundEar* ear, float r)
{
  ear->radius = r;
  ear->inverseRadius = r != 0 ? 1.0f / r : 0.0f;
  ear->radiusSquared = r * r;
  ear->inverseRadiusSquared = r != 0 ? 1.0f / (r * r) : 0.0f;
}

// Adds up forward steps only, so a time source that jumps back holds the clock still.
void AdvanceClock()
{
  Engine& e = E();
  const float now = ps2GetSeconds();
  e.clock += std::max(0.0f, now - e.lastSample);
  e.lastSample = now;
}

// The record still holds its last content, which callers overwrite whole before use; null when the
// pool is empty.
Sound* TakeRecord()
{
  Engine& e = E();
  Sound* s = e.free;
  if (s)
    e.free = s->live;
  return s;
}

void GiveBack(Sound* s)
{
  Engine& e = E();
  s->live = e.free;
  e.free = s;
}

void Unlist(Sound* s)
{
  for (Sound** at = &E().live; *at; at = &(*at)->live)
    if (*at == s)
    {
      *at = s->live;
      s->live = nullptr;
      return;
    }
}

// Highest key first. Among equal keys the first one met decides: the new sound goes right behind
// it, or in front of it when that one carries SOUND_AHEAD. With keys 200, 100 and 50 a new 100
// without that flag in play lands before the 50.
void InsertByPriority(Sound* s)
{
  Sound** at = &E().live;
  while (*at)
  {
    Sound* m = *at;
    if (m->orderKey < s->orderKey)
      break;
    if (m->orderKey == s->orderKey)
    {
      if (!(m->flags & SOUND_AHEAD))
        at = &m->live;
      break;
    }
    at = &m->live;
  }
  s->live = *at;
  *at = s;
}

float SquaredDistance(const Sound* s)
{
  const SoundEar* ear = E().ear;
  const float dx = s->position[0] - ear->view.position[0];
  const float dy = s->position[1] - ear->view.position[1];
  const float dz = s->position[2] - ear->view.position[2];
  return dx * dx + dy * dy + dz * dz;
}

int Callback(Sound* s, uint32_t extra)
{
  if (!s->callback)
    return 0;
  s->state |= extra;
  const int r = s->callback(s);
  s->state &= ~extra;
  return r;
}

// The owner is compared so that a voice already handed to another sound stays with that one.
void FreeVoice(Sound* s)
{
  Engine& e = E();
  if (s->voice < SOUND_VOICES && e.voices[s->voice].owner == s)
    e.voices[s->voice].owner = nullptr;
}

// Main volume, group and sound each go up to 255: with all at full, 255 * 255 * 255 / 65536 is
// about 253. Groups above 6 skip the group factor.
float SendVolume(const Sound* s)
{
  const uint8_t master = E().mix.main;
  if (s->volumeGroup <= 6)
    return (1.0f / 65536.0f) * GroupByte(s->volumeGroup) * master * s->currentVolume;
  return (1.0f / 256.0f) * master * s->currentVolume;
}

void Send(Sound* s)
{
  if (!s->cookie)
    return;
  const float v = SendVolume(s);
  if (s->flags & SOUND_HALF_OCTAVE)
    dsound_SetParams(s->cookie, v, s->pan, s->currentPitch);
  else
    dsound_SetParamsOctave(s->cookie, v, s->pan, s->currentPitch);
}

// -1 stop, 0 send, 1 sent or silent.
int UpdateParams(Sound* s)
{
  // Runs for a sound that holds a voice, at its start and on later updates. The sound's callback
  // comes first and can end it by returning -1 or -2.
  if ((s->flags & SOUND_UPDATE_CALLBACK) && s->callback)
  {
    const int r = Callback(s, SOUND_IN_CALLBACK);
    if (r == -1 || r == -2)
      return -1;
  }
  // Ramps change only this local value until they end, and s->volume keeps the start. With several
  // ramps the last in the list sets the volume.
  float volume = s->volume;
  // The next ramp is fetched first: an ended one leaves the list.
  for (SoundRamp* r = s->modifiers; r;)
  {
    SoundRamp* next = r->next;
    if (r->m.type == 0)
    {
      // A fade from 200 to 0 in 4 frames has step -50 and gives 150, 100, 50, 0.
      r->m.value += r->m.step;
      volume = static_cast<float>(static_cast<int>(r->m.value));
    }
    if (--r->m.frames <= 0)
    {
      // Read now, because sound_SetModifier below writes the end value to the sound and returns
      // the ramp to the pool.
      const bool stops = r->m.flags & SOUND_MODIFIER_STOPS;
      s->state |= SOUND_MODIFIER_ENDED;
      Callback(s, 0);
      s->state &= ~SOUND_MODIFIER_ENDED;
      sound_SetModifier(s, &r->m, 1);
      volume = s->volume;
      if (stops)
        return -1;
    }
    r = next;
  }
  // Restarted from the base pitch each time, so Doppler shifts do not add up.
  s->currentPitch = s->pitch;
  if (s->flags & SOUND_POSITIONED)
  {
    const SoundEar* ear = E().ear;
    float a = 1.0f;
    const float before = s->distance;
    const float d2 = SquaredDistance(s);
    if (s->flags & SOUND_DISTANCE_ONLY)
      s->distance = d2;
    else if (s->flags & SOUND_NO_FALLOFF)
      s->distance = (s->flags & SOUND_SQUARED) ? d2 : std::sqrt(d2);
    else
    {
      const float dx = s->position[0] - ear->view.position[0];
      const float dz = s->position[2] - ear->view.position[2];
      const float h = std::sqrt(dx * dx + dz * dz);
      if (h != 0)
      {
        // t runs from 1 straight ahead to 0 straight behind and blends the two biases. With biases
        // of 0 ahead and -0.4 behind, a sound behind keeps 0.6 of its volume and one at the side
        // 0.8.
        const float t =
            (1.0f + (dx / h * ear->view.forward[0] + dz / h * ear->view.forward[1])) / 2.0f;
        const float k = std::clamp(t * ear->forwardBias + (1.0f - t) * ear->rearBias, -1.0f, 1.0f);
        a *= 1.0f + k;
      }
      const float d = std::sqrt(d2);
      // The factor falls to 0 at the radius, or further out with SOUND_RANGE. At radius 800 a
      // distance of 200 leaves 0.75; with SOUND_SQUARED 1 - 40000 / 640000 leaves 0.9375.
      const float range = s->range;
      float f;
      if ((s->flags & SOUND_SQUARED) && (s->flags & SOUND_RANGE))
        f = 1.0f - d2 / (ear->radiusSquared + range * range);
      else if (s->flags & SOUND_SQUARED)
        f = 1.0f - d2 * ear->inverseRadiusSquared;
      else if (s->flags & SOUND_RANGE)
        f = 1.0f - d / (ear->radius + range);
      else
        f = 1.0f - d * ear->inverseRadius;
      a *= std::max(0.0f, f);
      s->distance = (s->flags & SOUND_SQUARED) ? d2 : d;
    }
    // Places past 10 lose 0.05 each, so place 15 keeps 0.75. The player engine is exempt.
    if (!(s->flags & SOUND_PLAYER_ENGINE))
    {
      if (s->place >= PLACES_HEARD)
        a = 0.0f;
      else if (s->place > 10)
        a *= 1.0f - 0.05f * static_cast<float>(s->place - 10);
    }
    s->currentVolume = std::clamp(volume * a, 0.0f, 255.0f);
    // 128 is the middle. For an ear facing along +z a sound at larger x gives a positive lateral,
    // which can only push the pan above 128.
    if (s->flags & SOUND_PAN)
    {
      const float dx = s->position[0] - ear->view.position[0];
      const float dz = s->position[2] - ear->view.position[2];
      const float lateral =
          std::clamp((dx * ear->view.forward[1] - dz * ear->view.forward[0]) * ear->inverseRadius,
                     -1.0f, 1.0f);
      const float p = 381.0f * lateral;
      const float along = s->distance * s->distance - lateral * lateral;
      const float fwd = std::min(1.0f, std::sqrt(std::max(0.0f, along)) * ear->inverseRadius);
      s->pan = static_cast<uint8_t>(std::clamp(128.0f + p * (1.0f - fwd), 0.0f, 255.0f));
    }
    else
      s->pan = 128;
    // FLT_MAX marks a sound not measured before, which has no step to compare. With c 36.4 and
    // scale 8, coming 9.1 closer gives ratio 1.333 and shift +2, going 9.1 away gives ratio 0.8
    // and shift -3.2. The squared constant is 36.4 * 36.4.
    if ((s->flags & SOUND_DOPPLER) && before != FLT_MAX)
    {
      const float delta = s->distance - before;
      const float c = (s->flags & SOUND_SQUARED) ? 1324.96f : 36.4f;
      const float ratio = c / (c + delta);
      float shift;
      if (ratio > 1.0f)
        shift =
            static_cast<float>(static_cast<int>(std::min(ratio - 1.0f, 1.0f) * s->dopplerScale));
      else
        shift = -(2.0f * (1.0f - std::max(ratio, 0.5f)) * s->dopplerScale);
      s->currentPitch = std::max(0.0f, static_cast<float>(s->pitch) + shift);
    }
  }
  else
    s->currentVolume = volume;
  // A linked sound sends for itself and returns 1, so callers do not send again. Until both
  // partners have a voice nothing is sent.
  if (s->state & SOUND_LINKED)
  {
    Sound* p = s->partner;
    if (!s->cookie || !p || !p->cookie)
      return 1;
    const float scale = (1.0f / 65536.0f) * E().mix.main * GroupByte(0);
    if (s->state & SOUND_LINK_MASTER)
      dsound_SetExtraLevel(static_cast<int>(std::min(255.0f, scale * s->currentVolume)),
                           static_cast<int>(std::min(255.0f, p->linkValue)));
    else
      dsound_SetExtraLevel(static_cast<int>(std::min(255.0f, scale * p->currentVolume)), 0);
    Send(s);
    return 1;
  }
  return 0;
}

// Gives a waiting sound this voice and starts it. Without a cookie it returns with the sound still
// waiting, and a later update can try again.
int StartOnVoice(Sound* s, int voice)
{
  Engine& e = E();
  DsoundCookie* cookie = dsound_GetCookie(s->sample->buffer, voice);
  if (!cookie)
    return 0;
  s->cookie = cookie;
  s->state |= SOUND_HAS_VOICE;
  sample_BeginPlay(s->sample);
  dsound_SetCookieId(cookie, s->id);
  s->voice = static_cast<uint16_t>(voice);
  // Ownership is complete before UpdateParams runs, as a -1 leads to sound_Stop, which releases
  // the voice through these fields.
  e.voices[voice].owner = s;
  s->state |= SOUND_STARTING;
  const int r = UpdateParams(s);
  if (r == -1)
  {
    sound_Stop(s);
    return 0;
  }
  // Parameters go out before dsound_Play, so the sound begins with them. A linked sound starts
  // silent and gets its level from a later update.
  if (r == 1)
    dsound_SetParamsOctave(cookie, 0, 128, 128);
  else
    Send(s);
  // 0 for a new sound, or the place where sound_Sleep left off.
  dsound_SetCurrentPosition(cookie, s->resumePosition);
  dsound_Play(cookie, s->loops == 0 ? ENDLESS_PLAYS : s->loops);
  if (s->loops != 1 && (s->sample->flags & 4))
  {
    const int lp = dsound_SetLoopPoint(cookie, s->sample->loopPoint);
    if (lp != 0)
      std::printf("Sound: Loop point error %d, sample %08x\n", lp, s->id);
  }
  // The callback runs with SOUND_WAITING gone and SOUND_STARTING still set, which lets it tell a
  // start from other calls.
  s->state &= ~SOUND_WAITING;
  Callback(s, 0);
  s->state &= ~SOUND_STARTING;
  return 1;
}

// Queues a sound and starts nothing: UpdateVoices gives it a voice later. With copy it works on a
// pool record and leaves the caller's alone; without copy the record itself joins the list. Null
// means a blocked category, a sample that is not loaded, an empty pool or an engine that is off.
Sound* PlayRecord(Sound* sound, int copy)
{
  Engine& e = E();
  if (!e.on)
    return nullptr;
  Locked hold;
  if (!sound || !(sound->categoryMask & e.blockMask))
    return nullptr;
  Sample_t* sample = sample_Find(sound->id);
  if (!sample)
  {
    std::printf("Sound: Play() called on nonexistant sound: 0x%08x\n", sound->id);
    return nullptr;
  }
  Sound* s = sound;
  if (copy)
  {
    s = TakeRecord();
    if (!s)
      return nullptr;
    *s = *sound;
    s->state = SOUND_POOL;
  }
  else
    s->state &= SOUND_POOL;
  s->sample = sample;
  // The key is worked out once here; sound_SetVolume and sound_SetPosition do not move the sound
  // in the list. Priority 100 at volume 128 gives 12800 >> 8 = 50; a distance factor of 0.5 on top
  // makes it 12800 * 127 >> 16 = 24.
  uint32_t v = s->priority;
  int shift = 0;
  if (s->flags & SOUND_KEY_VOLUME)
  {
    v *= s->volume;
    shift += 8;
  }
  if (s->flags & SOUND_KEY_DISTANCE)
  {
    float a = 1.0f;
    if (s->flags & SOUND_POSITIONED)
    {
      // At half the radius q is 0.25 and the factor 0.9375; from the radius on it is 0.
      const float q = SquaredDistance(s) * e.ear->inverseRadiusSquared;
      a = q > 1.0f ? 0.0f : std::clamp(1.0f - q * q, 0.0f, 1.0f);
    }
    v *= static_cast<uint32_t>(255.0f * a);
    shift += 8;
  }
  s->orderKey = static_cast<uint8_t>(v >> shift);
  const float duration = sample_GetDuration(sample, s->pitch);
  s->secondsPerFrame = sample->length > 0 ? duration / static_cast<float>(sample->length) : 0.0f;
  if (s->loops != 0)
  {
    s->playTime = duration * s->loops;
    s->playTimeInverse = s->playTime > 0 ? 1.0f / s->playTime : 0.0f;
  }
  s->currentVolume = s->volume;
  s->pan = 128;
  s->currentPitch = s->pitch;
  s->cookie = nullptr;
  s->distance = FLT_MAX;
  s->voice = 0;
  s->resumePosition = 0;
  s->voiceMask &= 0xFFFFF;
  InsertByPriority(s);
  s->state = (s->state | SOUND_WAITING) & ~(SOUND_HAS_VOICE | SOUND_STOPPED);
  s->startTime = e.clock;
  return s;
}

// Takes the voice only; the sound stays in the live list, where sound_Stop removes it and
// sound_Sleep lets it wait. Without a cookie there is nothing to release.
void ReleaseVoice(Sound* s)
{
  if (!s->cookie)
    return;
  dsound_Stop(s->cookie);
  dsound_ReleaseCookie(s->cookie);
  s->cookie = nullptr;
  s->state &= ~SOUND_HAS_VOICE;
  sample_EndPlay(s->sample);
  FreeVoice(s);
}

void UpdateVoices()
{
  Engine& e = E();
  // Collected before the stops below, so voices freed by those stops are handed out from the next
  // update on.
  int freeList[SOUND_VOICES];
  int freeCount = 0;
  for (int v = 0; v < SOUND_VOICES; ++v)
    if (!e.voices[v].owner)
      freeList[freeCount++] = v;
  // First pass: places; the timed out and the voices that ended go.
  Sound* stopping[SOUND_RECORDS];
  int stops = 0;
  int place = 0;
  for (Sound* s = e.live; s; s = s->live, ++place)
  {
    s->place = static_cast<uint16_t>(place);
    // Only waiting sounds beyond the heard places time out. With an engine factor of 1 and a
    // sound's factor of 0.5 that is after half a second.
    if (e.waitTimeout && (s->state & SOUND_WAITING) && place >= PLACES_HEARD &&
        e.clock - s->startTime > e.waitFactor * s->waitFactor)
    {
      s->state |= SOUND_TIMED_OUT;
      stopping[stops++] = s;
    }
    else if ((s->state & SOUND_HAS_VOICE) && s->cookie && dsound_IsPlaying(s->cookie) == 0)
      stopping[stops++] = s;
  }
  // Stopped after the walk, since sound_Stop takes the record out of the list being walked.
  for (int i = 0; i < stops; ++i)
    sound_Stop(stopping[i]);
  // Second pass: parameters of the heard, voices of those past them, the candidates.
  Sound* candidates[PLACES_HEARD];
  int candidateCount = 0, kept = 0;
  for (Sound* s = e.live; s; s = s->live)
  {
    if (s->state & SOUND_HAS_VOICE)
    {
      // A sound past the heard places keeps playing unless a candidate takes its voice.
      // SOUND_SQUARED sounds are updated at any place.
      if (s->place < PLACES_HEARD || (s->flags & SOUND_SQUARED))
      {
        const int r = UpdateParams(s);
        if (r == -1)
        {
          // Marked and not stopped yet: its voice is offered to the candidates, and the last loop
          // stops it if none takes it.
          s->state |= SOUND_FINISHED;
          freeList[freeCount++] = s->voice;
        }
        else if (r == 0)
        {
          Send(s);
          if (++kept > SOUND_VOICES)
          {
            std::printf("Warning: Too many sounds playing\n");
            kept = SOUND_VOICES;
          }
        }
      }
      else
        freeList[freeCount++] = s->voice;
    }
    else if (s->place < PLACES_HEARD)
    {
      if (candidateCount < PLACES_HEARD)
        candidates[candidateCount++] = s;
      else
        std::printf("Warning: LARGE number of sounds instantiated in 1 frame\n");
    }
  }
  // Assignment in place order.
  bool taken[SOUND_VOICES] = {};
  for (int c = 0; c < candidateCount; ++c)
  {
    Sound* s = candidates[c];
    for (int i = 0; i < freeCount; ++i)
    {
      const int v = freeList[i];
      if (taken[v] || !(s->voiceMask & e.voices[v].bit))
        continue;
      // The old owner must let go first: a finished one stops for good, another goes to sleep and
      // can resume where it was.
      if (Sound* owner = e.voices[v].owner)
      {
        if (owner->state & SOUND_FINISHED)
          sound_Stop(owner);
        else
          sound_Sleep(owner);
      }
      // Set even when the start fails, so no other candidate tries this voice in the same update.
      taken[v] = true;
      StartOnVoice(s, v);
      break;
    }
  }
  // Finished sounds whose voice found no taker still hold it and are stopped here.
  for (int i = 0; i < freeCount; ++i)
  {
    const int v = freeList[i];
    Sound* owner = e.voices[v].owner;
    if (!taken[v] && owner && (owner->state & SOUND_FINISHED))
      sound_Stop(owner);
  }
}

void InitTables()
{
  Engine& e = E();
  for (int v = 0; v < SOUND_VOICES; ++v)
    e.voices[v] = Voice{1u << v, nullptr};
  e.live = nullptr;
  e.free = nullptr;
  for (int i = SOUND_RECORDS - 1; i >= 0; --i)
  {
    e.records[i] = Sound{};
    GiveBack(&e.records[i]);
  }
  e.freeRamps = nullptr;
  for (int i = SOUND_MODIFIERS - 1; i >= 0; --i)
  {
    e.ramps[i].next = e.freeRamps;
    e.freeRamps = &e.ramps[i];
  }
  e.defaultCategory = 1;
  e.waitFactor = 1.0f;
  e.defaultEar = SoundEar{};
  SetRadius(&e.defaultEar, 800.0f);
  e.defaultEar.rearBias = -0.4f;
  e.defaultEar.forwardBias = 0.0f;
  e.defaultEar.view.forward[1] = 1.0f;
  e.volumeScale = 1.0f;
  e.blockMask = 0xFFFFFFFF;
  e.clock = e.lastSample = 0;
  e.waitTimeout = false;
  // Comes after defaultCategory is set, because the reset copies it.
  sound_ResetSpawnDefaults();
  e.ear = &e.defaultEar;
}
} // namespace

// A thread finds its own id in lockOwner only while it holds the lock, so a nested call just
// counts up. Each call needs its own sound_Unlock.
void sound_Lock()
{
  Engine& e = E();
  const int self = console::ee::GetThreadId();
  if (e.lockOwner == self)
  {
    ++e.lockDepth;
    return;
  }
  console::ee::WaitSema(e.lock);
  e.lockOwner = self;
  e.lockDepth = 1;
}

void sound_Unlock()
{
  Engine& e = E();
  if (--e.lockDepth == 0)
  {
    // Cleared before the signal; after it, another thread may already have written its own id.
    e.lockOwner = -1;
    console::ee::SignalSema(e.lock);
  }
}

Sound* sound_PlayCopy(const Sound* sound)
{
  return PlayRecord(const_cast<Sound*>(sound), 1);
}

int sound_RecordNumber(const Sound* sound)
{
  const Engine& e = E();
  if (sound < e.records || sound >= e.records + SOUND_RECORDS)
    return -1;
  return static_cast<int>(sound - e.records);
}

Sound* sound_Record(int number)
{
  return number >= 0 && number < SOUND_RECORDS ? &E().records[number] : nullptr;
}

uint32_t sound_GetCategory()
{
  return E().defaultCategory;
}

int sound_IsRunning()
{
  return E().on && E().enabled ? 1 : 0;
}

// Returns 1 also without sound buffers; sound_IsRunning tells whether the engine came up. Calling
// it again resets the records, lists and voices.
int sound_Init()
{
  Engine& e = E();
  if (!dsound_IsInitialised())
  {
    std::printf("Sound: Cannot initialize due to dsound failure\n");
    e.on = e.enabled = false;
    return 1;
  }
  e.mix = DEFAULT_MIX;
  e.mode = -1;
  e.enabled = e.on = true;
  InitTables();
  if (e.lock < 0)
    e.lock = dsound_CreateSemaphore();
  return 1;
}

int sound_IsEnabled()
{
  return E().enabled ? 1 : 0;
}

void sound_SetEnabled(int on)
{
  E().enabled = on != 0;
}

SoundMix* sound_GetMix()
{
  return &E().mix;
}

void sound_ResetSpawnDefaults()
{
  Engine& e = E();
  sound_SpawnPriority = 0;
  e.defaults =
      SoundSpawnDefaults{nullptr, nullptr, SOUND_DEFAULT_VOICES, 4, 0.5f, e.defaultCategory};
}

SoundSpawnDefaults* sound_GetSpawnDefaults()
{
  return &E().defaults;
}

// Reaches sound_Spawn only after the next sound_ResetSpawnDefaults, which copies it into the
// defaults.
void sound_SetCategory(uint32_t category)
{
  E().defaultCategory = category;
}

// Fills a pool record from the arguments and the spawn defaults and queues it in place. The handle
// is that record, which may serve another sound after this one has stopped, so it must not be used
// past the stop. Volume 300 is clamped to 255, while priority keeps its low byte: 300 becomes 44.
void* sound_Spawn(uint32_t id, int volume, int pitch, int priority, int loops,
                  const float* position)
{
  Engine& e = E();
  if (!e.on || !e.enabled)
    return nullptr;
  if (!(e.defaults.categoryMask & e.blockMask))
    return nullptr;
  Sound* s;
  {
    Locked hold;
    s = TakeRecord();
    if (!s)
      return nullptr;
    *s = Sound{};
    s->id = id;
    s->state = SOUND_POOL;
    if (position)
    {
      s->flags = SOUND_SPAWN_POSITIONED;
      std::memcpy(s->position, position, sizeof(s->position));
    }
    s->volume = static_cast<uint8_t>(std::clamp(volume, 0, 255));
    s->pitch = static_cast<int16_t>(std::clamp(pitch, 0, 255));
    s->priority = static_cast<uint16_t>(priority & 0xFF);
    s->loops = static_cast<uint16_t>(loops);
    s->callback = e.defaults.callback;
    s->callbackValue = e.defaults.callbackValue;
    s->volumeGroup = static_cast<uint8_t>(e.defaults.volumeGroup);
    s->categoryMask = e.defaults.categoryMask;
    s->waitFactor = e.defaults.waitFactor;
    s->voiceMask = e.defaults.voiceMask;
    s->dopplerScale = 8;
    s->range = 100.0f;
    s->constants[0] = 0.01f;
    s->constants[1] = 0.0001f;
  }
  if (!PlayRecord(s, 0))
  {
    // A refused sound was not listed yet, so its record can go straight back.
    Locked hold;
    GiveBack(s);
    return nullptr;
  }
  return s;
}

void* sound_Play(const SoundDesc* desc, int)
{
  Engine& e = E();
  if (!e.on || !desc)
    return nullptr;
  Sound s{};
  s.id = desc->id;
  s.flags = desc->flags;
  s.voiceMask = desc->voiceMask;
  s.callback = desc->callback;
  s.callbackValue = desc->callbackValue;
  s.priority = static_cast<uint16_t>(desc->priority & 0xFF);
  s.pitch = static_cast<int16_t>(std::clamp(desc->pitch, 0, 255));
  s.volume = static_cast<uint8_t>(std::clamp(desc->volume, 0, 255));
  s.volumeGroup = static_cast<uint8_t>(desc->volumeGroup);
  s.categoryMask = desc->categoryMask;
  s.loops = static_cast<uint16_t>(desc->loops);
  s.dopplerScale = static_cast<uint16_t>(desc->dopplerScale);
  s.waitFactor = desc->waitFactor;
  std::memcpy(s.position, desc->position, sizeof(s.position));
  s.range = 100.0f;
  // A description is never played in place: the engine plays a record of its own.
  return PlayRecord(&s, 1);
}

// The order counts: the voice goes first, the callback still sees the record with SOUND_FINISHED
// set, and the record joins the pool only after it has left the list and given up its ramps. A
// record that is not from the pool is just unlisted. While the engine is disabled nothing happens.
void sound_Stop(void* handle)
{
  Engine& e = E();
  auto* s = static_cast<Sound*>(handle);
  if (!e.on || !e.enabled || !s)
    return;
  Locked hold;
  if (s->state & SOUND_STOPPED)
  {
    std::printf("Sound: Stop() called on sound that already had stop called!\n");
    return;
  }
  ReleaseVoice(s);
  s->state |= SOUND_FINISHED;
  Callback(s, 0);
  s->state |= SOUND_STOPPED;
  Unlist(s);
  sound_RemoveModifiers(s);
  if (s->state & SOUND_POOL)
    GiveBack(s);
}

// Takes the voice away but keeps the sound listed as waiting, so a later update can resume it.
void sound_Sleep(Sound* s)
{
  if (s->volumeGroup == 3)
    std::printf("Sound: *** Music put to sleep! ***\n");
  if (s->flags & SOUND_PLAYER_ENGINE)
    std::printf("Sound: *** Player engine put to sleep! ***\n");
  if (!s->cookie)
    return;
  // Read while the cookie still exists; a negative answer counts as 0.
  const int position = std::max(0, dsound_GetCurrentPosition(s->cookie));
  ReleaseVoice(s);
  AdvanceClock();
  // The wait is timed from here, not from the first start.
  s->startTime = E().clock;
  s->resumePosition = position;
  s->state |= SOUND_WAITING;
  if (s->callback)
    Callback(s, 0);
}

void sound_Update()
{
  Engine& e = E();
  if (!e.on || !e.enabled)
    return;
  Locked hold;
  if (!e.ear)
    e.ear = &e.defaultEar;
  // Only the default ear follows the mix; a caller's listener keeps its own radius and biases.
  if (e.ear == &e.defaultEar)
  {
    SoundEar& ear = e.defaultEar;
    ear.forwardBias = e.mix.micFwdBias;
    ear.rearBias = e.mix.micRearBias;
    if (ear.radius != e.mix.micRadius)
      SetRadius(&ear, e.mix.micRadius);
  }
  AdvanceClock();
  UpdateVoices();
}

// Applies to new sounds; those already listed play on. The old mask is returned so a caller can
// put it back.
uint32_t sound_SetBlockMask(uint32_t mask)
{
  Engine& e = E();
  const uint32_t before = e.blockMask;
  e.blockMask = mask;
  if (mask == 0)
    std::printf("Sound: Warning -- nSoundBlockMask at 0. No sounds will be spawned\n");
  return before;
}

float sound_SetWaitFactor(float factor)
{
  const float before = E().waitFactor;
  E().waitFactor = factor;
  return before;
}

void sound_EnableWaitTimeout(int on)
{
  Engine& e = E();
  AdvanceClock();
  // Time waited while the timeout was off does not count.
  if (on && !e.waitTimeout)
    for (Sound* s = e.live; s; s = s->live)
      s->startTime = e.clock;
  e.waitTimeout = on != 0;
}

// Overwrites the listener's biases: straight ahead becomes 1.2 times the volume, straight behind
// 0.8. The radius values are derived here, so a caller that changes the radius later needs another
// call. Null brings the default ear back at the next sound_Update.
SoundEar* sound_UseListener(SoundEar* listener)
{
  Engine& e = E();
  SoundEar* before = e.ear;
  if (listener)
  {
    SetRadius(listener, listener->radius);
    listener->forwardBias = 0.2f;
    listener->rearBias = -0.2f;
  }
  e.ear = listener;
  return before;
}

SoundEar* sound_GetEar()
{
  return E().on ? E().ear : nullptr;
}

SoundListener* sound_GetListener()
{
  SoundEar* ear = sound_GetEar();
  return ear ? &ear->view : nullptr;
}

float sound_GetTime()
{
  return ps2GetSeconds();
}

float sound_GetClock()
{
  return E().clock;
}

int sound_SelectMixMode(int)
{
  // Nothing sets a mode in this program: the selection stays inert.
  return 0;
}

float sound_SetVolumeScale(float scale)
{
  const float before = E().volumeScale;
  E().volumeScale = scale;
  return before;
}

int sound_Poll()
{
  return 1;
}

float sound_GetElapsed(Sound* s)
{
  if (s->loops == 0)
    return ENDLESS_ELAPSED;
  const float length = static_cast<float>(s->sample ? s->sample->length : 0);
  return (static_cast<float>(dsound_GetStatus(s->cookie)) * length +
          (length - static_cast<float>(dsound_GetCurrentPosition(s->cookie)))) *
         s->secondsPerFrame;
}

// Null counts as finished and gives 1; a sound without a voice gives 0. In both cases timeLeft is
// left untouched.
float sound_GetPlayProgress(void* handle, float* timeLeft)
{
  auto* s = static_cast<Sound*>(handle);
  if (!s)
    return 1.0f;
  if (!E().on || !(s->state & SOUND_HAS_VOICE))
    return 0.0f;
  const float elapsed = sound_GetElapsed(s);
  if (timeLeft)
    *timeLeft = s->playTime - elapsed;
  return elapsed * s->playTimeInverse;
}

void sound_Link(void* master, void* slave, float value)
{
  auto* m = static_cast<Sound*>(master);
  auto* s = static_cast<Sound*>(slave);
  if (!m || !s)
    return;
  m->state |= SOUND_LINKED | SOUND_LINK_MASTER;
  s->state = (s->state | SOUND_LINKED) & ~SOUND_LINK_MASTER;
  m->partner = s;
  s->partner = m;
  s->linkValue = 0;
  m->linkValue = value;
}

// Clears this end only; the partner keeps its flag and pointer until its own call.
void sound_ClearLink(void* handle)
{
  if (auto* s = static_cast<Sound*>(handle))
    s->state &= ~SOUND_LINKED;
}

void sound_SetCallback(void* handle, SoundCallback callback, void* value)
{
  if (auto* s = static_cast<Sound*>(handle))
  {
    s->callback = callback;
    s->callbackValue = value;
  }
}

void* sound_GetCallbackValue(void* handle)
{
  auto* s = static_cast<Sound*>(handle);
  return s ? s->callbackValue : nullptr;
}

uint32_t sound_GetState(void* handle)
{
  auto* s = static_cast<Sound*>(handle);
  return s ? s->state : 0;
}

uint32_t sound_GetFlags(void* handle)
{
  auto* s = static_cast<Sound*>(handle);
  return s ? s->flags : 0;
}

void sound_SetFlags(void* handle, uint32_t flags)
{
  if (auto* s = static_cast<Sound*>(handle))
    s->flags = flags;
}

// Takes effect at the next update. While a fade runs its value is used instead, and its end
// overwrites this one.
void sound_SetVolume(void* handle, int volume)
{
  if (auto* s = static_cast<Sound*>(handle))
    s->volume = static_cast<uint8_t>(std::clamp(volume, 0, 255));
}

int sound_GetVolume(void* handle)
{
  auto* s = static_cast<Sound*>(handle);
  return s ? s->volume : 0;
}

void sound_SetPitch(void* handle, int pitch)
{
  if (auto* s = static_cast<Sound*>(handle))
    s->pitch = static_cast<int16_t>(std::clamp(pitch, 0, 255));
}

void sound_SetRange(void* handle, float range)
{
  if (auto* s = static_cast<Sound*>(handle))
    s->range = range;
}

void sound_SetPosition(void* handle, const float* position)
{
  if (auto* s = static_cast<Sound*>(handle); s && position)
    std::memcpy(s->position, position, sizeof(s->position));
}

void sound_SetVolumePitch(void* handle, int volume, int pitch, const float* position)
{
  sound_SetVolume(handle, volume);
  sound_SetPitch(handle, pitch);
  sound_SetPosition(handle, position);
}

Sound* sound_First()
{
  return E().live;
}

Sound* sound_VoiceOwner(int voice)
{
  return voice >= 0 && voice < SOUND_VOICES ? E().voices[voice].owner : nullptr;
}

int sound_FreeRecords()
{
  int n = 0;
  for (Sound* s = E().free; s; s = s->live)
    ++n;
  return n;
}

int sound_FadeVolume(void* handle, int target, int frames)
{
  return sound_StartFade(handle, target, frames) ? 1 : 0;
}

// Adds a ramp that starts from the sound's stored volume. From 200 to 50 in 30 frames the step is
// -5 per update. The ramp moves on only in updates that reach UpdateParams, so it stands still
// while the sound waits. Null when no ramp is free; the pointer is good until the ramp ends.
SoundModifier* sound_StartFade(void* handle, int target, int frames)
{
  Engine& e = E();
  auto* s = static_cast<Sound*>(handle);
  if (!e.on || !e.enabled || !s || !e.freeRamps)
    return nullptr;
  Locked hold;
  SoundRamp* r = e.freeRamps;
  e.freeRamps = r->next;
  frames = std::max(1, frames);
  const float from = s->volume;
  r->m = SoundModifier{0, 0, from, (static_cast<float>(target) - from) / static_cast<float>(frames),
                       frames};
  r->next = nullptr;
  SoundRamp** at = &s->modifiers;
  while (*at)
    at = &(*at)->next;
  *at = r;
  return &r->m;
}

int sound_FadeOutCategories(uint32_t categoryMask, int frames)
{
  Engine& e = E();
  if (!e.on || !e.enabled)
    return 0;
  Locked hold;
  for (Sound* s = e.live; s;)
  {
    // Fetched first, as sound_Stop unlinks the sound.
    Sound* next = s->live;
    if (s->categoryMask & categoryMask)
    {
      if (frames > 0)
      {
        // The flag makes UpdateParams end the sound when its ramp is done; without a free ramp it
        // stops at once.
        if (SoundModifier* m = sound_StartFade(s, 0, frames))
          m->flags |= SOUND_MODIFIER_STOPS;
        else
        {
          std::printf("Sound: Couldn't allocate a modifier\n");
          sound_Stop(s);
        }
      }
      else
        sound_Stop(s);
    }
    s = next;
  }
  return 0;
}

SoundModifier* sound_FindModifier(void* handle, int type)
{
  auto* s = static_cast<Sound*>(handle);
  for (SoundRamp* r = s ? s->modifiers : nullptr; r; r = r->next)
    if (r->m.type == static_cast<uint32_t>(type))
      return &r->m;
  return nullptr;
}

// Returns the ramp to the pool without writing its value, so a fade cut short falls back to the
// volume stored in the sound.
void sound_RemoveModifier(void* handle, SoundModifier* modifier)
{
  auto* s = static_cast<Sound*>(handle);
  if (!s || !modifier)
    return;
  for (SoundRamp** at = &s->modifiers; *at; at = &(*at)->next)
    if (&(*at)->m == modifier)
    {
      SoundRamp* r = *at;
      *at = r->next;
      r->next = E().freeRamps;
      E().freeRamps = r;
      return;
    }
}

void sound_RemoveModifiers(void* handle)
{
  auto* s = static_cast<Sound*>(handle);
  while (s && s->modifiers)
    sound_RemoveModifier(s, &s->modifiers->m);
}

// With apply the value is written to the sound first, clamped to 0 to 255; the ramp is dropped
// either way.
void sound_SetModifier(void* handle, SoundModifier* modifier, int apply)
{
  Engine& e = E();
  auto* s = static_cast<Sound*>(handle);
  if (!e.on || !e.enabled || !s || !modifier)
    return;
  if (apply)
  {
    if (modifier->type == 0)
      s->volume = static_cast<uint8_t>(std::clamp(static_cast<int>(modifier->value), 0, 255));
    else
      std::printf("Unknown modifier\n");
  }
  sound_RemoveModifier(s, modifier);
}

int sound_FreeModifiers()
{
  int n = 0;
  for (SoundRamp* r = E().freeRamps; r; r = r->next)
    ++n;
  return n;
}
