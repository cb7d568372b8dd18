// voices.h -- the other cars' engine voices: the cars near the listener, nearest first and at
// most the voice limit (2, or 4 while an attract demo runs), play their engines on their own
// channels; a car that drops out of the list is stopped.
#pragma once

#include <cstdint>

namespace sim
{
constexpr int32_t VOICE_CARS = 8, VOICE_LIMIT = 2, VOICE_LIMIT_DEMO = 4;
// Within 0x1F3FF of the listener on both horizontal axes, in 1/128 ft.
constexpr int32_t VOICE_REACH = 0x1F3FF;

enum : uint8_t
{
  VOICE_SILENT = 0,
  VOICE_CHOSEN = 1,
  VOICE_PLAYING = 2,
};

struct EngineVoices
{
  uint8_t state[VOICE_CARS];
  int16_t limit;
};
extern EngineVoices g_voices;

// One car as the choice reads it: in the race and not out of it or being handled specially
// (resetting), and its two horizontal position components (ft).
struct VoiceCandidate
{
  bool active, racing;
  float x, z;
};

// The race's start: every car silent, the limit by whether a demo runs.
void voices_race_start(EngineVoices& v, bool demo);
// The chosen cars, nearest first (at most the limit): the cars of `cars` other than `viewed`
// (it too in a demo) within reach of the listener. Returns how many.
int32_t voices_choose(const EngineVoices& v, const VoiceCandidate* cars, int32_t n, int32_t viewed,
                      bool demo, const float listener[2], int32_t* out);
// One update: `mode` 0 stops every playing voice; otherwise the choice is made, the cars that
// played and were not chosen are stopped, the chosen play. `hold` (the countdown) does
// nothing.
void voices_update(EngineVoices& v, int32_t mode, bool hold, const VoiceCandidate* cars, int32_t n,
                   int32_t viewed, bool demo, const float listener[2], void (*play)(int32_t car),
                   void (*stop)(int32_t car));

// The feedback update (the voices, the emitters, the detail governor) runs in the simulation
// tick but acts at most every 10 ms: the first time 10 ms after the race start's reset, then
// whenever 10 ms or more have passed since it last acted (the clock's wrap taken as time).
constexpr uint32_t FEEDBACK_MS = 10;
struct FeedbackClock
{
  uint32_t last_ms;
};
inline void feedback_reset(FeedbackClock& f, uint32_t now_ms)
{
  f.last_ms = now_ms;
}
bool feedback_due(FeedbackClock& f, uint32_t now_ms);
} // namespace sim
