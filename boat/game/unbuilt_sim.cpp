// unbuilt_sim.cpp -- STAND-INS, all weak, of what the simulation calls of game-flow modules not
// built yet (moving averages, the operator data's win histories, the race sounds, HUD messages
// and the sky):
// inert or minimal, so that the program links and its screens run until those modules land and
// replace them.
#include <cstring>

#include "boat/sim/game.h"
#include "console/ee/memory.h"

// Keeps working moving averages and a zero-filled win-history block, while the audio, HUD and sky
// calls do nothing. Each average runs over a ring buffer that the caller owns; the MovingAverage
// record holds only its console address, so movavg_Init or movavg_BindState must set it before a
// sample is added. movavg_Add stores floats and movavg_AddBit packs single bits, so one average
// must stay with one of the two.
#define WEAK __attribute__((weak))

WEAK int32_t hudRacePhase;

namespace
{
constexpr int WIN_HISTORY_BYTES = 728;
uint8_t s_winHistories[WIN_HISTORY_BYTES];

float* Buffer(const MovingAverage* avg)
{
  return console::ee::HostPtr<float>(avg->buffer);
}
} // namespace

WEAK uint8_t* opdata_WinHistoryBlock()
{
  return s_winHistories;
}

// A capacity below 1 becomes 1, which keeps the modulo and the division in the add functions away
// from zero.
WEAK void movavg_Init(MovingAverage* avg, float* buffer, int capacity)
{
  *avg = MovingAverage{capacity > 0 ? capacity : 1, 0, 0, 0.0f, 0.0f, console::ee::AddrOf(buffer)};
}

WEAK float movavg_Add(MovingAverage* avg, float sample)
{
  float* buffer = Buffer(avg);
  // Once the ring is full, next points at the oldest sample, which must leave the sum before it is
  // overwritten. With capacity 3 holding 1, 2, 3, adding 6 gives 6 - 1 + 6 = 11.
  if (avg->count == avg->capacity)
    avg->sum -= buffer[avg->next];
  else
    ++avg->count;
  buffer[avg->next] = sample;
  avg->sum += sample;
  avg->next = (avg->next + 1) % avg->capacity;
  avg->average = avg->sum / static_cast<float>(avg->count);
  return avg->average;
}

WEAK float movavg_Get(const MovingAverage* avg)
{
  return avg->average;
}

WEAK float movavg_AddBit(MovingAverage* avg, int bit)
{
  auto* bits = console::ee::HostPtr<uint8_t>(avg->buffer);
  const int at = avg->next;
  // Position 10 is bit 2 of byte 1: 10 >> 3 is 1 and the mask is 4.
  const uint8_t mask = static_cast<uint8_t>(1u << (at & 7));
  if (avg->count == avg->capacity)
    avg->sum -= (bits[at >> 3] & mask) ? 1.0f : 0.0f;
  else
    ++avg->count;
  bits[at >> 3] = static_cast<uint8_t>(bit ? (bits[at >> 3] | mask) : (bits[at >> 3] & ~mask));
  avg->sum += bit ? 1.0f : 0.0f;
  avg->next = (avg->next + 1) % avg->capacity;
  avg->average = avg->sum / static_cast<float>(avg->count);
  return avg->average;
}

WEAK void movavg_SaveState(const MovingAverage* avg, void* state)
{
  // The samples are not part of the state; whoever restores it must supply their buffer too.
  std::memcpy(state, avg, 20);
}

WEAK void movavg_BindState(MovingAverage* avg, const void* state, void* buffer)
{
  std::memcpy(avg, state, 20);
  // The address is set after the copy, so the given buffer is the one that stands.
  avg->buffer = console::ee::AddrOf(buffer);
}

WEAK uint32_t audio_AddSpeaker(const float*, int, int, float, float, float)
{
  return 0;
}
WEAK void audio_FreeSpeaker(uint32_t) {}
WEAK void audio_PlayObjectHit(WorldOb*, int) {}
WEAK void audio_UpdateEngine(int, int, int, int) {}
WEAK void audio_UpdateEngine(int, int, int, int, int) {}
WEAK void audio_SetEngineMode(int) {}
WEAK void audio_HullHit(const GameColl*, const GameColl*, float) {}
WEAK void audio_BoatHitBoat(const GameColl*, const GameColl*, float) {}
WEAK void audio_BoatHitObject(const GameColl*, int, int, float) {}
WEAK void audio_Announce(int) {}
WEAK void audio_StartCountdownPause() {}
WEAK void audio_PickupSound() {}
WEAK void hud_ShowMessage(int, uint32_t) {}
WEAK void sky_SetViewAngles(int, int, int) {}
WEAK void sky_SetTrackHeight() {}
