// sound3d.cpp -- listeners and emitters, the positioned start, the emitter pass and the mix.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/sound/sndint.h"

namespace sndint
{
// Places sounds in space: listeners and emitters sit in fixed arrays in g_snd3d and move between
// free and active lists. sound_Play3D fills a free emitter, hands it to Play3DStart and links it
// as active. From then on sound_UpdateEmitters finds its instance by handle and either releases a
// finished one or turns distance and direction into new values for sound_SetParams.
// sound_InitPools has to run first, since until then the free lists have nothing to hand out.
Sound3DState g_snd3d;

namespace
{
void Copy3(float* to, const float* from)
{
  std::memcpy(to, from, 3 * sizeof(float));
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Clamp(float v, float lo, float hi)
{
  return std::min(std::max(v, lo), hi);
}

SoundListener* ListenerOf(int listener)
{
  if (listener < 0 || listener >= g_snd3d.listenerCount)
    return nullptr;
  return &g_snd3d.listener[listener];
}
} // namespace

// Empties the lists before rewriting the records, because the links are inside the records. If
// either count is zero or less, both pools stay empty and, with sound on, sound_AddListener and
// sound_Play3D answer -1.
void sound_InitPools(int listeners, int emitters, float unit, float maxDistance, int flag)
{
  g_snd3d.freeListeners.Clear();
  g_snd3d.activeListeners.Clear();
  g_snd3d.freeEmitters.Clear();
  g_snd3d.activeEmitters.Clear();
  g_snd3d.listenerCount = g_snd3d.emitterCount = 0;
  if (listeners <= 0 || emitters <= 0)
    return;
  g_snd3d.listenerCount = std::min(listeners, MAX_LISTENERS);
  g_snd3d.emitterCount = std::min(emitters, MAX_EMITTERS);
  for (int i = 0; i < g_snd3d.listenerCount; ++i)
  {
    SoundListener& l = g_snd3d.listener[i];
    l = {};
    l.free = 1;
    g_snd3d.freeListeners.PushHead(&l);
  }
  for (int i = 0; i < g_snd3d.emitterCount; ++i)
  {
    SoundEmitter& m = g_snd3d.emitter[i];
    m = {};
    m.free = 1;
    m.handle = SOUND_NONE;
    g_snd3d.freeEmitters.PushHead(&m);
  }
  g_snd3d.distanceUnit = unit * 1100.0f;
  g_snd3d.maxDistance = maxDistance;
  g_snd3d.flag = flag;
}

// The free flag makes a second call harmless. An emitter still being started by sound_Play3D is on
// neither list, hence the linked test before Remove.
void GiveBackEmitter(SoundEmitter* m)
{
  if (m->free)
    return;
  if (m->linked)
  {
    g_snd3d.activeEmitters.Remove(m);
    m->linked = 0;
  }
  m->free = 1;
  m->handle = SOUND_NONE;
  g_snd3d.freeEmitters.PushHead(m);
}

void sound_CalcEmitterMix(const SoundEmitter* m, float* volume, float* pan, float* elevation,
                          float* pitch)
{
  float side[MAX_LISTENERS], up[MAX_LISTENERS], gain[MAX_LISTENERS];
  const float n = m->nearVolume, f = m->farVolume, range = m->maxDistance;
  *pitch = m->pitch;
  float total = 0.0f;
  int count = 0;
  for (const SoundListener* l = g_snd3d.activeListeners.head; l && count < MAX_LISTENERS;
       l = l->next, ++count)
  {
    float d[3] = {m->position[0] - l->position[0], m->position[1] - l->position[1],
                  m->position[2] - l->position[2]};
    const float dist = std::sqrt(Dot(d, d));
    // An emitter exactly at the listener has no direction; a fixed one stands in and avoids
    // dividing by zero.
    if (dist > 0.0f)
      for (float& c : d)
        c /= dist;
    else
      d[0] = 1.0f, d[1] = d[2] = 0.0f;
    const float* t = l->third;
    const float* s = l->second;
    const float axis[3] = {t[1] * s[2] - t[2] * s[1], t[2] * s[0] - t[0] * s[2],
                           t[0] * s[1] - t[1] * s[0]};
    // Falls linearly from n at distance 0 to f at range, then on down to 0: with n 1, f 0.5 and
    // range 200, distance 100 gives 0.75 and 300 gives 0.25. A range of zero or less means no
    // falloff.
    float g = n;
    if (range > 0.0f)
      g = std::max(n - (n - f) * dist / range, 0.0f);
    side[count] = Dot(axis, d);
    up[count] = Dot(s, d);
    gain[count] = g;
    total += g;
    // Pulls loud sources towards the centre: at gain 0.75 a quarter of the sideways offset
    // remains.
    side[count] -= side[count] * g;
  }
  *volume = Clamp(total, 0.0f, 1.0f);
  float p = 0.0f, e = 0.0f;
  // Directions are averaged by gain, so gains 0.6 and 0.2 weigh 0.75 and 0.25. With no active
  // listener, or all gains 0, the division is skipped and pan and elevation stay 0.
  if (total != 0.0f)
    for (int i = 0; i < count; ++i)
    {
      p += side[i] * (gain[i] / total);
      e += up[i] * (gain[i] / total);
    }
  *pan = Clamp(p, -1.0f, 1.0f);
  *elevation = Clamp(e, -1.0f, 1.0f);
}

void sound_UpdateEmitters()
{
  for (SoundEmitter* m = g_snd3d.activeEmitters.head; m;)
  {
    // Read before the body, as giving the emitter back moves it to the free list and changes its
    // links.
    SoundEmitter* next = m->next;
    SoundInstance* inst = FindInstance(m->handle);
    if (!inst)
    {
      GiveBackEmitter(m); // cannot happen: every release unlinks its emitter
      m = next;
      continue;
    }
    // A voice whose start is still queued counts as playing, so a one-shot is not released before
    // it was sent.
    if (inst->state == INST_VOICED && !inst->looping && inst->pending == 0 &&
        !voice_IsPlaying(inst->voice))
      ReleaseInstance(inst);
    else if (!inst->paused)
    {
      float volume, pan, elevation, pitch;
      sound_CalcEmitterMix(m, &volume, &pan, &elevation, &pitch);
      sound_SetParams(m->handle, volume, pan, elevation, pitch);
    }
    m = next;
  }
}
} // namespace sndint

using namespace sndint;

int sound_AddListener(const float* position, const float* first, const float* second,
                      const float* third)
{
  if (g_soundOff)
    return 1;
  SoundListener* l = g_snd3d.freeListeners.head;
  if (!l)
    return -1;
  g_snd3d.freeListeners.Remove(l);
  l->free = 0;
  Copy3(l->position, position);
  Copy3(l->first, first);
  Copy3(l->second, second);
  Copy3(l->third, third);
  l->linked = 1;
  g_snd3d.activeListeners.PushHead(l);
  return static_cast<int>(l - g_snd3d.listener);
}

void sound_SetListener(int listener, const float* position, const float* first, const float* second,
                       const float* third)
{
  if (g_soundOff)
    return;
  SoundListener* l = ListenerOf(listener);
  if (!l)
    return;
  Copy3(l->position, position);
  Copy3(l->first, first);
  Copy3(l->second, second);
  Copy3(l->third, third);
}

void sound_FreeListener(int listener)
{
  if (g_soundOff)
    return;
  SoundListener* l = ListenerOf(listener);
  if (!l || l->free)
    return;
  if (l->linked)
  {
    g_snd3d.activeListeners.Remove(l);
    l->linked = 0;
  }
  l->free = 1;
  g_snd3d.freeListeners.PushHead(l);
}

SoundHandle sound_Play3D(const float* position, const float*, float maxDistance, float,
                         float nearVolume, float farVolume, int cue, int tag, int mode,
                         int priority)
{
  if (g_soundOff)
    return 1;
  SoundEmitter* m = g_snd3d.freeEmitters.head;
  // Checked before the emitter leaves the free list, so these exits have nothing to undo.
  if (!m || cue < 0 || cue >= SOUND_CUES)
    return SOUND_NONE;
  g_snd3d.freeEmitters.Remove(m);
  m->free = 0;
  Copy3(m->position, position);
  m->maxDistance = maxDistance;
  m->nearVolume = Clamp(nearVolume, 0.0f, 1.0f);
  m->farVolume = Clamp(farVolume, 0.0f, 1.0f);
  m->pitch = 1.0f;
  const SoundHandle handle = Play3DStart(m, cue, tag, mode, priority);
  if (handle == SOUND_NONE)
  {
    // No instance or command slot: the emitter goes back unused.
    m->free = 1;
    g_snd3d.freeEmitters.PushHead(m);
    return SOUND_NONE;
  }
  // The emitter may have been given back during the start; linking it then would put it on both
  // lists.
  if (!m->free)
  {
    m->linked = 1;
    g_snd3d.activeEmitters.PushHead(m);
  }
  return handle;
}

// Stores the values for the next sound_UpdateEmitters to mix. The far volume and range keep what
// sound_Play3D set.
void sound_SetEmitter(SoundHandle handle, const float* position, float nearVolume,
                      float pitchFactor)
{
  if (g_soundOff)
    return;
  SoundInstance* inst = FindInstance(handle);
  if (!inst || inst->kind != 1 || !inst->emitter)
    return;
  Copy3(inst->emitter->position, position);
  inst->emitter->nearVolume = Clamp(nearVolume, 0.0f, 1.0f);
  inst->emitter->pitch = pitchFactor;
}
