// sound_asks.h -- what the game last asked of the car racer's sound system, read from its
// state for the flow's tests: the music stream it started, the fades it set, the mono flag it
// queued, the cues it started and whether it stopped or resumed everything.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "car/sound/sndint.h"

namespace soundasks
{
// No stream, no fade, an empty voice queue.
inline void Reset()
{
  sndint::g_snd.musicStream = -1;
  sndint::g_seq.music = {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0};
  sndint::g_seq.effects = {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0};
  sndint::voice_Init(64);
}

inline int MusicStream()
{
  return sndint::g_snd.musicStream;
}

inline bool Fade(const sndint::MasterVolume& v, float level, float seconds)
{
  return v.fadeTarget == level && std::fabs(v.fadeDuration - seconds) < 1e-6f;
}
inline bool MusicFade(float level, float seconds)
{
  return Fade(sndint::g_seq.music, level, seconds);
}
inline bool EffectsFade(float level, float seconds)
{
  return Fade(sndint::g_seq.effects, level, seconds);
}

// The flag of the latest mono operation queued, -1 none.
inline int MonoAsked()
{
  for (const sndint::VoiceOp* op = sndint::g_voice.pending.head; op; op = op->next)
    if (op->type == sndint::VOP_MONO)
      return static_cast<int>(op->arg[0]);
  return -1;
}

// The instance pools as the game's start-up sets them, with no bank loaded and nothing sent to
// the port: starts stay posted (no update runs), so each one is there to read.
inline void StartWithoutBanks()
{
  g_soundOff = 1;
  sndint::g_snd.initialised = 0;
  sound_Init(64, 1, 5, 64, 1.0f, 200.0f, 1);
  g_soundOff = 0;
}

// The cues of the sounds started and not stopped since the pools were set, oldest first;
// `skipTag` leaves out a test's own sounds.
inline std::vector<int> LiveCues(int skipTag = -1)
{
  std::vector<const sndint::SoundInstance*> live;
  for (const sndint::SoundInstance* i = sndint::g_snd.waiting.head; i; i = i->next)
    live.push_back(i);
  for (const sndint::SoundInstance* i = sndint::g_snd.voiced.head; i; i = i->next)
    live.push_back(i);
  std::sort(live.begin(), live.end(),
            [](const auto* a, const auto* b)
            { return static_cast<uint32_t>(a->handle) < static_cast<uint32_t>(b->handle); });
  std::vector<int> cues;
  for (const sndint::SoundInstance* i : live)
    if (i->state != sndint::INST_RELEASED && i->tag != skipTag)
      cues.push_back(i->cue);
  return cues;
}
inline bool Started(int cue)
{
  const std::vector<int> cues = LiveCues();
  return std::find(cues.begin(), cues.end(), cue) != cues.end();
}

// Whether everything was stopped since the pools were set.
inline bool StoppedAll()
{
  return sndint::g_voice.stopAll != 0;
}

// A paused sound of `tag` that only a resume of everything wakes; -1 if none could start.
inline SoundHandle PlantPaused(int tag)
{
  const SoundHandle h = sound_Play(0, tag, 0, 0);
  if (sndint::SoundInstance* inst = sndint::FindInstance(h))
    inst->paused = 1;
  return h;
}
inline bool Resumed(SoundHandle planted)
{
  const sndint::SoundInstance* inst = sndint::FindInstance(planted);
  return inst && inst->state != sndint::INST_RELEASED && !inst->paused;
}
} // namespace soundasks
