// sound_asks.h -- what the game last asked of the car racer's sound system, read from its
// state for the flow's tests: the music stream it started, the fades it set and the mono flag
// it queued.
#pragma once

#include <cmath>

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
} // namespace soundasks
