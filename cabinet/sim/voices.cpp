// voices.cpp -- the other cars' engine voices.
#include "cabinet/sim/voices.h"

namespace sim
{
// Each update ranks the cars in reach by distance, then brings the playing voices into line with
// that list through the caller's play and stop functions. The per-car state remembers between
// updates which voices run. A separate clock limits how often feedback acts.
EngineVoices g_voices = {{}, VOICE_LIMIT};

namespace
{
// VOICE_REACH is 127999, so the edge lies just under 1000 ft: 1000 ft gives 128000 and is out.
bool Within(float d)
{
  // As the sound layer's integers: x 128, truncated.
  const int32_t k = int32_t(d * 128.0f);
  return k >= -VOICE_REACH && k <= VOICE_REACH;
}
} // namespace

void voices_race_start(EngineVoices& v, bool demo)
{
  for (uint8_t& s : v.state)
    s = VOICE_SILENT;
  v.limit = demo ? VOICE_LIMIT_DEMO : VOICE_LIMIT;
}

int32_t voices_choose(const EngineVoices& v, const VoiceCandidate* cars, int32_t n, int32_t viewed,
                      bool demo, const float listener[2], int32_t* out)
{
  // Clamped because dist and the caller's list have room for VOICE_LIMIT_DEMO entries.
  const int32_t limit = v.limit < 0 ? 0 : v.limit > VOICE_LIMIT_DEMO ? VOICE_LIMIT_DEMO : v.limit;
  float dist[VOICE_LIMIT_DEMO];
  int32_t count = 0;
  for (int32_t c = 0; c < n && c < VOICE_CARS; c++)
  {
    const VoiceCandidate& k = cars[c];
    if (!k.active || !k.racing || (c == viewed && !demo))
      continue;
    const float dx = k.x - listener[0], dz = k.z - listener[1];
    if (!Within(dx) || !Within(dz))
      continue;
    const float d = dx * dx + dz * dz;
    // Sorted nearest first: a farther car does not enter a full list, a nearer one pushes
    // the last out.
    int32_t at = count;
    // The strict comparison leaves the earlier car ahead at equal distance. With limit 2 and
    // squared distances 100 and 400, a car at 225 stops at place 1 and replaces the 400.
    while (at > 0 && d < dist[at - 1])
      at--;
    if (at >= limit)
      continue;
    for (int32_t j = (count < limit ? count : limit - 1); j > at; j--)
    {
      dist[j] = dist[j - 1];
      out[j] = out[j - 1];
    }
    dist[at] = d;
    out[at] = c;
    if (count < limit)
      count++;
  }
  return count;
}

void voices_update(EngineVoices& v, int32_t mode, bool hold, const VoiceCandidate* cars, int32_t n,
                   int32_t viewed, bool demo, const float listener[2], void (*play)(int32_t car),
                   void (*stop)(int32_t car))
{
  if (hold)
    return;
  if (mode == 0)
  {
    for (int32_t c = 0; c < VOICE_CARS; c++)
      if (v.state[c] == VOICE_PLAYING)
      {
        stop(c);
        v.state[c] = VOICE_SILENT;
      }
    return;
  }
  int32_t chosen[VOICE_LIMIT_DEMO];
  const int32_t k = voices_choose(v, cars, n, viewed, demo, listener, chosen);
  // Marking comes before the stop loop: it overwrites VOICE_PLAYING, so a car that stays chosen is
  // not stopped, and only those that dropped out still read as playing.
  for (int32_t j = 0; j < k; j++)
    v.state[chosen[j]] = VOICE_CHOSEN;
  for (int32_t c = 0; c < VOICE_CARS; c++)
    if (v.state[c] == VOICE_PLAYING)
    {
      stop(c);
      v.state[c] = VOICE_SILENT;
    }
  for (int32_t j = 0; j < k; j++)
  {
    play(chosen[j]);
    v.state[chosen[j]] = VOICE_PLAYING;
  }
}

bool feedback_due(FeedbackClock& f, uint32_t now_ms)
{
  // The unsigned difference holds across the wrap: from 0xFFFFFFFA to 4 is 10 ms, which is due.
  if (now_ms - f.last_ms < FEEDBACK_MS)
    return false;
  f.last_ms = now_ms;
  return true;
}
} // namespace sim
