// gmoob.cpp -- the race's positional sound emitters.
#include "cabinet/game/gmoob.h"

#include "cabinet/engine/emsg.h"
#include "cabinet/kernel/cab_exc.h"

namespace game
{
// The tracks' fixed emitters: what each track's scenery sounds (one so far).
const StaticMoob g_static_moobs[STATIC_MOOBS] = {
    {0x803E, 0x803F, 0, {-1623, 152, 4080}, 1000},
    {0, 0, -1, {0, 0, 0}, 0},
    {0, 0, -1, {0, 0, 0}, 0},
    {0, 0, -1, {0, 0, 0}, 0},
    {0, 0, -1, {0, 0, 0}, 0},
};
Moobs g_moobs{};

namespace
{
bool Within(const int32_t pos[3], int32_t radius2, const int32_t at[3])
{
  int64_t d2 = 0;
  for (int i = 0; i < 3; i++)
  {
    // In 64 bits, as the square of a difference above 46340 no longer fits in 32.
    const int64_t d = int64_t(pos[i]) - at[i];
    d2 += d * d;
  }
  return d2 < radius2;
}

void Play(const Moobs& m, uint16_t command)
{
  // Silent for command 0 or while no play routine is set; the callers count the emitter as
  // sounding all the same.
  if (m.play && command)
    m.play(command);
}
} // namespace

void moob_race_start(Moobs& m)
{
  // Resets the bookkeeping only: no stop is sent, and play is kept.
  m.count = 0;
  m.sounding = 0;
  for (Moob& d : m.dyn)
    d.playing = false;
  for (bool& p : m.static_playing)
    p = false;
}

bool moob_add(Moobs& m, uint16_t start, const float pos[3], float radius)
{
  if (m.count >= MOOBS)
  {
    eng::text_printf(20, 20, 0x9000, "Maximum number of %d moobs reached", int(MOOBS));
    return false;
  }
  // Masked: the tick's update reads the list.
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  Moob& d = m.dyn[m.count++];
  d.start = start;
  for (int i = 0; i < 3; i++)
    d.pos[i] = int32_t(pos[i]);
  const float r2 = radius * radius;
  // Capped to fit 32 bits: a radius of 50000 would square to 2500000000, so it reaches about 44721
  // instead.
  d.radius2 = r2 < 2.0e9f ? int32_t(r2) : 2000000000;
  d.playing = false;
  // Puts back the level found, so a caller that had interrupts masked keeps them masked.
  CabIntLevelSet(level);
  return true;
}

void moob_update(Moobs& m, int32_t track, const int32_t listener[3], bool quiet)
{
  const int32_t at[3] = {listener[0] >> 7, listener[1] >> 7, listener[2] >> 7};
  for (int32_t k = 0; k < STATIC_MOOBS; k++)
  {
    const StaticMoob& s = g_static_moobs[k];
    if (s.track != track)
      continue;
    // With quiet set nothing counts as in range, so whatever is playing takes the stopping branch.
    const bool in = !quiet && Within(s.pos, s.radius2, at);
    // With two sounding, an emitter in range stays unmarked and is tried again at each update
    // until a place frees up. The track's own go before the placed ones.
    if (in && !m.static_playing[k] && m.sounding < MOOBS_SOUNDING)
    {
      Play(m, s.start);
      m.static_playing[k] = true;
      m.sounding++;
    }
    else if (!in && m.static_playing[k])
    {
      Play(m, s.stop);
      m.static_playing[k] = false;
      m.sounding--;
    }
  }
  for (int32_t k = 0; k < m.count; k++)
  {
    Moob& d = m.dyn[k];
    const bool in = !quiet && Within(d.pos, d.radius2, at);
    if (in && !d.playing && m.sounding < MOOBS_SOUNDING)
    {
      Play(m, d.start);
      d.playing = true;
      m.sounding++;
    }
    else if (!in && d.playing)
    {
      // A placed moob's sound is a one-shot: it is only marked free to start again.
      d.playing = false;
      // The place is held until the listener leaves or quiet is set, even if the sound has ended
      // by then.
      m.sounding--;
    }
  }
}
} // namespace game
