// sndseq.cpp -- the sound clock, the music and effects master volumes with their fades, and
// sequences of up to four cues played one after another.
#include <cstdarg>

#include "car/sound/sndint.h"
#include "port/audio_music.h"
#include "port/sound_rpc_ee.h"

namespace sndint
{
// Advances the sound clock, steps the music and effects fades by it and plays short lists of cues
// one after another. The clock moves forward only in sound_UpdateVolumes, so everything timed
// between two calls of it sees the same moment. sound_PlaySequence takes a sequence from the free
// list and makes it active, sound_UpdateSequences starts its next cue when the current one is
// over, and EndSequence returns it to the pool. Cancelling just sets a mark that the next
// sound_UpdateSequences acts on.
SeqState g_seq;

namespace
{
void StartFade(MasterVolume& v, uint32_t ms, float target)
{
  v.fadeStart = g_seq.clock;
  v.fadeDuration = static_cast<float>(ms) / 1000.0f;
  // Starting from the level reached so far keeps a fade that interrupts another from jumping.
  v.fadeOrigin = v.level;
  v.fadeTarget = target;
}

void StepFade(MasterVolume& v)
{
  if (v.level == v.fadeTarget)
    return;
  // A fade from 1 to 0 over 0.1 s stands at 0.75 after 0.025 s. A zero duration skips the division
  // and lands on the target at once, and past the end the exact target is stored so that the
  // equality test above ends the fade.
  if (v.fadeDuration > 0.0f && g_seq.clock <= v.fadeStart + v.fadeDuration)
    v.level =
        v.fadeOrigin + (v.fadeTarget - v.fadeOrigin) * (g_seq.clock - v.fadeStart) / v.fadeDuration;
  else
    v.level = v.fadeTarget;
  v.changed = 1;
}

MusicLevelSource MusicLevel()
{
  return {g_seq.music.level, g_seq.music.changed};
}

void EndSequence(SoundSequence* s)
{
  if (!g_soundOff && FindInstance(s->current))
    sound_Stop(s->current);
  // Dropping the generation leaves the bare pool index, so the handle given out no longer matches
  // and the slot is ready for a new generation.
  s->handle = static_cast<int32_t>(static_cast<uint32_t>(s->handle) & g_snd.mask);
  g_seq.activeSeqs.Remove(s);
  s->linked = 0;
  s->free = 1;
  g_seq.freeSeqs.PushHead(s);
}

// Plays the next cue that is there; false when none is left.
bool Advance(SoundSequence* s)
{
  // Gaps are skipped: cues 5, -1, 7, -1 play 5 and then 7.
  while (s->step < 4 && s->cues[s->step] == -1)
    ++s->step;
  if (s->step >= 4)
    return false;
  s->current = sound_Play(s->cues[s->step], s->tag, s->mode, s->priority);
  // Moves on even if the start was refused, so that cue is skipped and not retried.
  ++s->step;
  if (SoundInstance* inst = FindInstance(s->current))
    inst->sequence = s;
  return true;
}
} // namespace

void sndseq_Init()
{
  g_seq.clock = 0.0f;
  g_seq.lastReading = voicerpc_Seconds();
  // Level 0 with target 1 and no duration: the first StepFade goes to full volume and marks the
  // change.
  for (MasterVolume* v : {&g_seq.music, &g_seq.effects})
    *v = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0};
  g_seq.freeSeqs.Clear();
  g_seq.activeSeqs.Clear();
  for (int i = 0; i < SEQUENCES; ++i)
  {
    SoundSequence& s = g_seq.seq[i];
    s = {};
    s.handle = i;
    s.free = 1;
    s.current = SOUND_NONE;
    g_seq.freeSeqs.PushHead(&s);
  }
  g_seq.generation = 1;
  musicSetLevelSource(MusicLevel);
}

void sound_StartVolumeFade(uint32_t ms, float level, int music, int effects)
{
  // In mono the music aims at 0.6 of the level asked for, so 0.5 becomes 0.3. The flag is read
  // when the fade starts.
  if (music)
    StartFade(g_seq.music, ms, voicerpc_GetMonoFlag() ? level * 0.6f : level);
  if (effects)
    StartFade(g_seq.effects, ms, level);
}

void sound_UpdateVolumes()
{
  const float t = voicerpc_Seconds();
  g_seq.clock += t - g_seq.lastReading;
  g_seq.lastReading = t;
  // Cleared before the fades step, so the flags describe this update alone when musicUpdate and
  // voice_Update run below.
  g_seq.music.changed = g_seq.effects.changed = 0;
  StepFade(g_seq.music);
  StepFade(g_seq.effects);
  voice_Update();
  musicUpdate();
  sndFrame();
}

void CancelSequences()
{
  for (SoundSequence* s = g_seq.activeSeqs.head; s; s = s->next)
    s->cancelled = 1;
}

void sound_UpdateSequences()
{
  for (SoundSequence* s = g_seq.activeSeqs.head; s;)
  {
    // Taken first because EndSequence moves s to the free list and rewrites its links.
    SoundSequence* next = s->next;
    SoundInstance* inst = s->current == SOUND_NONE ? nullptr : FindInstance(s->current);
    // The timeout counts only while no cue has been started; a sequence with a handle in current
    // may run past it.
    if (s->cancelled || (s->current == SOUND_NONE && sound_TimeExpired(s->start, s->timeout)))
    {
      EndSequence(s);
      s = next;
      continue;
    }
    if (inst && inst->state != INST_RELEASED)
    {
      // A cue still waiting for a voice, or with a command pending, counts as unfinished; only a
      // voiced one whose voice has ended lets the sequence go on.
      if (inst->state != INST_VOICED || inst->pending != 0 || voice_IsPlaying(inst->voice))
      {
        s = next;
        continue;
      }
      ReleaseInstance(inst);
    }
    if (!Advance(s))
    {
      s->current = SOUND_NONE;
      EndSequence(s);
    }
    s = next;
  }
}
} // namespace sndint

using namespace sndint;

float sound_Now()
{
  return g_seq.clock;
}

float sound_TimeSince(float start, float duration)
{
  return (g_seq.clock - start) / duration;
}

bool sound_TimeExpired(float start, float duration)
{
  return g_seq.clock > start + duration;
}

int32_t sound_PlaySequence(int priority, float timeout, int mode, int tag, int count, ...)
{
  if (g_soundOff)
    return 1;
  SoundSequence* s = g_seq.freeSeqs.head;
  if (!s)
    return -1;
  g_seq.freeSeqs.Remove(s);
  s->free = 0;
  const uint32_t gen = NextGeneration(&g_seq.generation, (~g_snd.mask) >> (g_snd.bits + 1));
  s->handle =
      static_cast<int32_t>((gen << g_snd.bits) | (static_cast<uint32_t>(s->handle) & g_snd.mask));
  s->priority = static_cast<uint8_t>(priority);
  s->timeout = timeout;
  s->mode = mode;
  s->tag = tag;
  s->start = g_seq.clock;
  s->cancelled = 0;
  s->step = 0;
  va_list args;
  va_start(args, count);
  // Four values are kept at most, and missing ones become -1: a count of 2 leaves the last two
  // slots empty.
  for (int i = 0; i < 4; ++i)
    s->cues[i] = i < count ? va_arg(args, int) : -1;
  va_end(args);
  s->current = SOUND_NONE;
  s->linked = 1;
  // Nothing sounds yet; the first cue starts in the next sound_UpdateSequences.
  g_seq.activeSeqs.PushHead(s);
  return s->handle;
}
