// speakers.cpp -- the speaker pool, the listener and the per-frame choice of the three speakers
// that sound on the speaker channels.
#include "boat/game/speakers.h"

#include <cmath>
#include <cstdio>

#include "boat/game/audiomgr.h"
#include "boat/game/audio.h"
#include "boat/sim/game.h"

SpeakerState audio_Speakers;

namespace
{
SpeakerState& S = audio_Speakers;

float Clamp(float v, float lo, float hi)
{
  return v < lo ? lo : (v > hi ? hi : v);
}

int SlotOf(const Speaker* sp)
{
  for (int k = 0; k < SPEAKER_SLOTS; ++k)
    if (S.slots[k] == sp)
      return k;
  return -1;
}

const float* PositionOf(const Speaker* sp)
{
  return (sp->flags & SPEAKER_FIXED) || !sp->followed ? sp->position : sp->followed;
}

// The owner's release handling, then back to the pool.
void ReleaseAndFree(Speaker* sp)
{
  if (sp->release)
    sp->release(sp);
  audio_FreeSpeakerRecord(sp);
}
} // namespace

void audio_InitSpeakers()
{
  for (Speaker& sp : S.pool)
    sp = Speaker{};
  list_Init(&S.freeList, offsetof(Speaker, link));
  list_Init(&S.usedList, offsetof(Speaker, link));
  list_AddBlock(&S.freeList, S.pool, sizeof(Speaker), SPEAKER_COUNT);
  for (Speaker*& slot : S.slots)
    slot = nullptr;
  S.listenerPosition = nullptr;
  S.listenerFacing = nullptr;
  S.facing[0] = 0.0f;
  S.facing[1] = 1.0f;
}

int audio_SpeakerModuleInit()
{
  audio_InitSpeakers();
  return 1;
}

void audio_SetListener(const float* position, const float* facing)
{
  S.listenerPosition = position;
  S.listenerFacing = facing;
}

uint32_t audio_SpeakerHandle(const Speaker* speaker)
{
  return speaker ? console::ee::AddrOf(speaker) : 0;
}

Speaker* audio_SpeakerFromHandle(uint32_t handle)
{
  // Only the address of a speaker of the pool that is in use: a stale or foreign handle would
  // otherwise unlink something that is not on the used list.
  const uint32_t base = console::ee::AddrOf(S.pool);
  if (handle < base || (handle - base) % sizeof(Speaker) != 0 ||
      (handle - base) / sizeof(Speaker) >= static_cast<uint32_t>(SPEAKER_COUNT))
    return nullptr;
  Speaker* sp = &S.pool[(handle - base) / sizeof(Speaker)];
  return sp->inUse ? sp : nullptr;
}

uint32_t audio_AddSpeaker(const float* position, int gameId, int flags, float volume, float range,
                          float pan)
{
  float seconds = 0.0f;
  if (!position || !audio_GetLength(gameId, &seconds))
    return 0;
  if (S.freeList.count == 0)
  {
    std::printf("AUDIO_SPKR: NO FREE SPEAKERS, INCREASE THE AMOUNT AVAILABLE!\n");
    return 0;
  }
  auto* sp = static_cast<Speaker*>(list_RemoveTail(&S.freeList));
  list_AddTail(&S.usedList, sp);
  sp->inUse = 1;
  sp->flags = static_cast<uint32_t>(flags);
  sp->followed = (sp->flags & SPEAKER_FIXED) ? nullptr : position;
  for (int i = 0; i < 3; ++i)
    sp->position[i] = position[i];
  sp->gameId = static_cast<uint32_t>(gameId);
  sp->release = nullptr;
  sp->releaseArg = nullptr;
  sp->volume = 255.0f * Clamp(volume, 0.2f, 1.0f);
  sp->pan = static_cast<uint32_t>(255.0f * Clamp(pan, 0.0f, 1.0f));
  // NaN ranges end up as 1 too (max written as a comparison that a NaN fails).
  sp->range = range > 1.0f ? range : 1.0f;
  sp->invRange = 1.0f / sp->range;
  sp->volumePerRange = sp->volume / sp->range;
  sp->range2 = sp->range * sp->range;
  sp->invRange2 = 1.0f / sp->range2;
  sp->volumePerRange2 = sp->volume / sp->range2;
  sp->distance2 = SPEAKER_FAR_DISTANCE2;
  sp->looping = seconds == -1.0f ? 1 : 0;
  sp->facingDot = 0.0f;
  sp->effectiveRange2 = 0.0f;
  sp->vertical2 = 0.0f;
  return audio_SpeakerHandle(sp);
}

void audio_FreeSpeakerRecord(Speaker* sp)
{
  if (!sp || !sp->inUse)
    return;
  const int k = SlotOf(sp);
  if (k >= 0)
  {
    audio_StopHandle(SPEAKER_FIRST_CHANNEL + k);
    S.slots[k] = nullptr;
  }
  list_Remove(&S.usedList, sp);
  sp->inUse = 0;
  list_AddTail(&S.freeList, sp);
}

void audio_FreeSpeaker(uint32_t handle)
{
  audio_FreeSpeakerRecord(audio_SpeakerFromHandle(handle));
}

void audio_FreeAllSpeakers()
{
  while (auto* sp = static_cast<Speaker*>(list_First(&S.usedList)))
    ReleaseAndFree(sp);
  for (Speaker*& slot : S.slots)
    slot = nullptr;
  S.listenerPosition = nullptr;
  S.listenerFacing = nullptr;
}

int audio_IsSpeakerAudible(Speaker* sp)
{
  const float* p = PositionOf(sp);
  const float* L = S.listenerPosition;
  const float dx = p[0] - L[0];
  const float dz = p[2] - L[2];
  const float d2 = dz * dz + dx * dx;
  sp->distance2 = d2;
  bool audible = d2 < sp->range2;
  if (audible && (sp->flags & SPEAKER_DIRECTIONAL))
  {
    float nx = 0.0f, nz = 1.0f;
    if (d2 > 0.0f)
    {
      const float d = std::sqrt(d2);
      nx = dx / d;
      nz = dz / d;
    }
    const float dot = nx * S.facing[0] + nz * S.facing[1];
    sp->facingDot = dot;
    if (dot <= 0.0f)
    {
      sp->effectiveRange2 = sp->range2 * (0.45f * -dot + 1.0f + dot);
      audible = d2 < sp->effectiveRange2;
    }
  }
  if (audible && (sp->flags & SPEAKER_VERTICAL))
  {
    const float dy = L[1] - p[1];
    sp->vertical2 = dy * dy;
    audible = sp->vertical2 < sp->range2;
  }
  return audible ? 1 : 0;
}

int audio_SpeakerVolume(const Speaker* sp)
{
  float v;
  if ((sp->flags & SPEAKER_DIRECTIONAL) && sp->facingDot <= 0.0f)
  {
    const float left = sp->effectiveRange2 - sp->distance2;
    v = sp->effectiveRange2 > 0.0f ? sp->volume * (left > 0.0f ? left : 0.0f) / sp->effectiveRange2
                                   : 0.0f;
  }
  else
    v = sp->volumePerRange * (sp->range - std::sqrt(sp->distance2));
  if (sp->flags & SPEAKER_VERTICAL)
    v *= 1.0f - sp->vertical2 * sp->invRange2;
  // Audible speakers lie inside their range, so this stays within 0..255; the clamp keeps a
  // rounding at the edge from handing the manager a negative volume.
  v = Clamp(v, 0.0f, 255.0f);
  return static_cast<int>(v);
}

float audio_SpeakerPlace(const Speaker* sp)
{
  if (!S.listenerPosition)
    return 0.5f;
  const float* p = PositionOf(sp);
  const float dx = p[0] - S.listenerPosition[0], dz = p[2] - S.listenerPosition[2];
  const float d = std::sqrt(dx * dx + dz * dz);
  if (!(d > 0.0f) || !std::isfinite(d))
    return 0.5f;
  // The view's right is up x facing: (facing z, -facing x) in the horizontal plane.
  const float side = (dx * S.facing[1] - dz * S.facing[0]) / d;
  return 0.5f + 0.4f * side;
}

int audio_StartSpeaker(Speaker* sp)
{
  int k = SlotOf(nullptr);
  if (k < 0)
  {
    if (!(sp->flags & SPEAKER_ONE_SHOT))
      return 0;
    for (int i = 0; i < SPEAKER_SLOTS && k < 0; ++i)
      if (S.slots[i]->looping && !(S.slots[i]->flags & SPEAKER_ONE_SHOT))
        k = i;
    if (k < 0)
      return 0;
    audio_StopHandle(SPEAKER_FIRST_CHANNEL + k);
  }
  audio_Call(static_cast<int>(sp->gameId), audio_SpeakerVolume(sp), static_cast<int>(sp->pan),
             SPEAKER_FIRST_CHANNEL + k, SPEAKER_FIRST_PRIORITY + k);
  audio_PlaceHandle(SPEAKER_FIRST_CHANNEL + k, audio_SpeakerPlace(sp));
  // The slot is held whether or not a voice was given: the next update finds the channel silent.
  S.slots[k] = sp;
  return 1;
}

void audio_UpdateSpeakers()
{
  if (S.usedList.count == 0 || !S.listenerPosition || !S.listenerFacing)
    return;
  // 1. The facing in the horizontal plane.
  const float fx = S.listenerFacing[0], fz = S.listenerFacing[2];
  const float len2 = fx * fx + fz * fz;
  if (len2 > 0.0f && std::isfinite(len2))
  {
    const float len = std::sqrt(len2);
    S.facing[0] = fx / len;
    S.facing[1] = fz / len;
  }
  else
  {
    S.facing[0] = 0.0f;
    S.facing[1] = 1.0f;
  }
  // 2. The three nearest audible speakers become candidates.
  Speaker* candidates[SPEAKER_SLOTS];
  int count = 0;
  for (auto* sp = static_cast<Speaker*>(list_First(&S.usedList)); sp;)
  {
    auto* next = static_cast<Speaker*>(list_Next(&S.usedList, sp));
    if (!audio_IsSpeakerAudible(sp))
    {
      if (sp->flags & SPEAKER_ONE_SHOT)
        ReleaseAndFree(sp);
      else if (const int k = SlotOf(sp); k >= 0)
        S.slots[k] = nullptr; // its sound goes on at the volume last set
    }
    else if (count < SPEAKER_SLOTS)
      candidates[count++] = sp;
    else
    {
      int farthest = 0;
      for (int i = 1; i < SPEAKER_SLOTS; ++i)
        if (candidates[i]->distance2 > candidates[farthest]->distance2)
          farthest = i;
      if (sp->distance2 < candidates[farthest]->distance2)
        candidates[farthest] = sp;
      else if (sp->flags & SPEAKER_ONE_SHOT)
        ReleaseAndFree(sp);
    }
    sp = next;
  }
  // 3. Candidates holding a slot keep it; the rest in pool order.
  for (int i = 0; i < count;)
    if (SlotOf(candidates[i]) >= 0)
      candidates[i] = candidates[--count];
    else
      ++i;
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && candidates[j] < candidates[j - 1]; --j)
    {
      Speaker* t = candidates[j];
      candidates[j] = candidates[j - 1];
      candidates[j - 1] = t;
    }
  // 4. The slots' volumes follow the distance; a slot whose sound ended is given up.
  for (int k = 0; k < SPEAKER_SLOTS; ++k)
  {
    Speaker* sp = S.slots[k];
    if (!sp)
      continue;
    if (audio_IsHandlePlaying(SPEAKER_FIRST_CHANNEL + k))
    {
      audio_SetHandleParamB(SPEAKER_FIRST_CHANNEL + k, audio_SpeakerVolume(sp));
      audio_PlaceHandle(SPEAKER_FIRST_CHANNEL + k, audio_SpeakerPlace(sp));
    }
    else
    {
      S.slots[k] = nullptr;
      if (sp->flags & SPEAKER_ONE_SHOT)
        ReleaseAndFree(sp);
    }
  }
  // 5. The remaining candidates start.
  for (int i = 0; i < count; ++i)
    if (!audio_StartSpeaker(candidates[i]) && (candidates[i]->flags & SPEAKER_ONE_SHOT))
      ReleaseAndFree(candidates[i]);
}
