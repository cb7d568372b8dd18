// soundemit.cpp -- the emitters: the world data's records, updated while their sector is drawn.
#include "truck/game/soundemit.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "truck/engine/rand.h"
#include "truck/engine/render_calls.h"
#include "truck/game/sound.h"

namespace
{
// Each update walks an array of emitters under the engine's lock and starts, times or stops one
// remembered sound for each. An emitter holds that sound as a record number plus one, and the
// sound points back through its callback value, so both sides must agree before either is
// believed. Area emitters play on the listener's coming into reach; the others play again after a
// countdown. Stopping the array fades what is still audible.
constexpr uint32_t EMIT_SOUND_FLAGS = SOUND_UPDATE_CALLBACK | SOUND_RANGE | SOUND_KEY_DISTANCE;
constexpr uint32_t EMIT_CATEGORY = 0x8000;
constexpr float SILENCE_VOLUME = 32.0f;
constexpr float SILENCE_FRAMES_PER_STEP = 0.40358746f;

int EmitterCallback(void* handle);

// The sound the record remembers, when it is still this emitter's: the word is the world data's
// until the engine first writes it, so a stale or foreign number means none.
Sound* Current(const SoundEmitter* e)
{
  // A word of 0 asks for record -1 and so gives null. A reused record fails the callback or
  // callbackValue test.
  Sound* s = sound_Record(static_cast<int>(e->sound) - 1);
  if (!s || s->callback != EmitterCallback || s->callbackValue != e || (s->state & SOUND_STOPPED))
    return nullptr;
  return s;
}

void Remember(SoundEmitter* e, const Sound* s)
{
  e->sound = static_cast<uint16_t>(s ? sound_RecordNumber(s) + 1 : 0);
}

// Moves the remembered sound along with its emitter and forgets it once finished. A sound not
// remembered is taken up only if the word is 0 and it holds a voice, so one still fading after
// sound_StopEmitters can be remembered again.
int EmitterCallback(void* handle)
{
  auto* s = static_cast<Sound*>(handle);
  auto* e = static_cast<SoundEmitter*>(s->callbackValue);
  if (Current(e) == s)
  {
    std::memcpy(s->position, e->position, sizeof(s->position));
    if (s->state & SOUND_FINISHED)
      Remember(e, nullptr);
  }
  else if (e->sound == 0 && (s->state & SOUND_HAS_VOICE))
    Remember(e, s);
  return 0;
}

// A random part of a byte: (n >> 2) + (int)(n x 0.75 x r), kept to a byte.
int Spread(int n)
{
  return (n >> 2) + (static_cast<int>(static_cast<float>(n) * 0.75f * rand_Float()) & 255);
}

void Start(SoundEmitter* e)
{
  const int entries = std::min<int>(e->entries, SOUND_EMITTER_ENTRIES);
  if (entries <= 0)
    return;
  int pick;
  if (e->flags & EMIT_RANDOM_ENTRY)
    pick = std::min(static_cast<int>(rand_Float() * static_cast<float>(entries)), entries - 1);
  else
  {
    // nextEntry holds the entry last picked, so with three entries a start from 0 plays 1, 2, 0.
    pick = e->nextEntry + 1;
    if (pick >= entries)
      pick = 0;
    e->nextEntry = static_cast<uint16_t>(pick);
  }
  const SoundEmitterEntry& in = e->entry[pick];
  Sound s{};
  s.id = in.id;
  s.flags = in.flags | EMIT_SOUND_FLAGS;
  s.voiceMask = e->voiceMask & ~EMIT_RESERVED_VOICES;
  s.priority = e->priority;
  s.volumeGroup = e->volumeGroup;
  int pitch = in.pitch;
  // Spreads the pitch about 128: for 64 and a random 0.5 it is 128 - 32 + 32 = 128.
  if (e->flags & EMIT_RANDOM_PITCH)
    pitch = 128 - (in.pitch >> 1) +
            (static_cast<int>(static_cast<float>(in.pitch) * rand_Float()) & 255);
  s.pitch = static_cast<int16_t>(std::clamp(pitch, 0, 255));
  s.volume = static_cast<uint8_t>((e->flags & EMIT_RANDOM_VOLUME) ? Spread(in.volume) : in.volume);
  const int loops = (e->flags & EMIT_RANDOM_LOOPS) ? Spread(in.loops) : in.loops;
  s.loops = static_cast<uint16_t>(std::max(1, loops));
  s.dopplerScale = in.dopplerScale;
  s.range = e->radius;
  std::memcpy(s.position, e->position, sizeof(s.position));
  s.waitFactor = 0.5f;
  s.categoryMask = sound_GetCategory() | EMIT_CATEGORY;
  s.callback = EmitterCallback;
  // The sound keeps this pointer, so the emitter must stay at its address while the sound can
  // still call back.
  s.callbackValue = e;
  std::memcpy(s.constants, e->values, sizeof(s.constants));
  if (Sound* played = sound_PlayCopy(&s))
  {
    Remember(e, played);
    ++e->playCount;
  }
}

void UpdateOne(SoundEmitter* e, const SoundEar* ear)
{
  if (!(e->flags & EMIT_ACTIVE))
    return;
  const bool area = (e->flags & EMIT_AREA) != 0;
  if (area)
  {
    float d2 = 0;
    for (int k = 0; k < 3; ++k)
    {
      const float d = ear->view.position[k] - e->position[k];
      d2 += d * d;
    }
    // The squared radii are added: 30 for the listener and 40 for the emitter reach to 50.
    if (d2 <= ear->radiusSquared + e->radius * e->radius)
    {
      // EMIT_IN_REACH allows one start per visit; a sound that ends is not started again until the
      // listener has left.
      if (!Current(e) && !(e->state & EMIT_IN_REACH))
        Start(e);
      e->state |= EMIT_IN_REACH;
    }
    else
    {
      if (Sound* s = Current(e))
        sound_Stop(s);
      Remember(e, nullptr);
      e->state &= ~EMIT_IN_REACH;
    }
  }
  e->state &= ~EMIT_ENTERED_VIEW;
  if ((e->flags & EMIT_LIMITED) && e->playCount >= e->playLimit)
  {
    sound_RemoveEmitter(e);
    return;
  }
  if (area || Current(e))
    return;
  // Reached only with no current sound, so the interval runs from the sound's end: 3 starts it on
  // the third update.
  if (e->countdown > 0)
    --e->countdown;
  if (e->countdown > 0)
    return;
  Start(e);
  const int interval = std::max<int>(0, e->interval);
  // Set even if nothing played, so a refused start waits too. A random interval of 40 with 0.5
  // gives 10 + 15 = 25.
  e->countdown = static_cast<int16_t>(
      (e->flags & EMIT_RANDOM_INTERVAL)
          ? (interval >> 2) + static_cast<int>(0.75f * static_cast<float>(interval) * rand_Float())
          : interval);
}
// World data is read in place: an array off its word boundary is not an array of records.
bool Usable(const void* emitters)
{
  return emitters && reinterpret_cast<uintptr_t>(emitters) % alignof(SoundEmitter) == 0;
}
} // namespace

int sound_UpdateEmitters(void* emitters, uint32_t count)
{
  if (!Usable(emitters) || !sound_IsRunning())
    return 0;
  const SoundEar* ear = sound_GetEar();
  if (!ear)
    return 0;
  // sound_RemoveEmitter takes the lock again inside this walk, which the engine allows the same
  // thread.
  sound_Lock();
  auto* e = static_cast<SoundEmitter*>(emitters);
  for (uint32_t i = 0; i < count; ++i)
    UpdateOne(&e[i], ear);
  sound_Unlock();
  return 0;
}

void sound_StopEmitters(void* emitters, uint32_t count)
{
  if (!Usable(emitters) || !sound_IsRunning())
    return;
  sound_Lock();
  auto* e = static_cast<SoundEmitter*>(emitters);
  for (uint32_t i = 0; i < count; ++i)
  {
    // Cleared so that an area emitter can start afresh when next updated in reach.
    e[i].state &= ~EMIT_IN_REACH;
    if (Sound* s = Current(&e[i]))
    {
      if (s->currentVolume <= SILENCE_VOLUME)
        sound_Stop(s);
      else
      {
        // Louder sounds fade longer: a volume of 132 gives 40 + 10 = 50 frames, and 10 is the
        // least.
        const int frames =
            static_cast<int>((s->currentVolume - SILENCE_VOLUME) * SILENCE_FRAMES_PER_STEP) + 10;
        // With no modifier to be had, the sound is stopped at once.
        if (SoundModifier* m = sound_StartFade(s, 0, frames))
          m->flags |= SOUND_MODIFIER_STOPS;
        else
          sound_Stop(s);
      }
    }
    Remember(&e[i], nullptr);
  }
  sound_Unlock();
}

void sound_RemoveEmitter(SoundEmitter* emitter)
{
  if (!emitter || !sound_IsRunning())
    return;
  sound_Lock();
  if (Sound* s = Current(emitter); s && (s->state & SOUND_HAS_VOICE))
    sound_Stop(s);
  sound_Unlock();
}

Sound* sound_EmitterSound(const SoundEmitter* emitter)
{
  return emitter ? Current(emitter) : nullptr;
}
