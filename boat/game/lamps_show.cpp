// lamps_show.cpp -- the leader lamps' show in attract mode, in step across up to four linked
// machines: each machine lights its pair by its position in the group and a shared counter.
#include <cstdint>

#include "boat/engine/flow.h"
#include "boat/game/controls.h"
#include "boat/game/lamps.h"

namespace
{
// Runs a timed lamp sequence in which a shared table names the pattern for each stretch of frames
// and the machine's position decides whether its own lamps are lit. lamp_StartShow sets the group
// and clears the counter in s_show; lamp_UpdateShow then advances the counter by one per call and
// applies the pattern. Nothing here exchanges counters, so machines stay in step only if they
// start together and update at the same rate.
constexpr uint32_t LAMP_LEADER = 0x30;
constexpr int LAMP_MODE_ADJUSTMENT = 60;

struct Show
{
  int enabled;
  uint32_t counter;
  int position;
  int groupSize;
  uint32_t groupMask;
};
Show s_show;

void Leader(bool on)
{
  if (on)
    lamp_On(LAMP_LEADER);
  else
    lamp_Off(LAMP_LEADER);
}

bool Blink()
{
  return (s_show.counter & 8) == 0;
}

// Odd positions are lit for eight frames while even ones are dark, then they swap.
bool OddEven()
{
  const bool odd = (s_show.position & 1) != 0;
  return Blink() ? odd : !odd;
}

bool Position(int p)
{
  return s_show.position == p && (s_show.counter & 4) != 0;
}

// One phase of a group's show: from its first frame on, the pattern (-1 blink, -2 chase,
// -3 odd/even, -4 off, 0..3 position).
struct Phase
{
  uint32_t from;
  int pattern;
};
constexpr int BLINK = -1, CHASE = -2, ODD_EVEN = -3, OFF = -4;
// Entries must rise by their first frame, because PatternAt keeps the last one reached. The
// closing OFF entry is needed too, since the counter restarts only in that pattern.
constexpr Phase SHOW4[] = {{0, BLINK},    {200, CHASE},     {400, ODD_EVEN}, {600, 0},  {700, 1},
                           {800, 2},      {900, 3},         {1000, 0},       {1100, 2}, {1200, 1},
                           {1300, CHASE}, {1500, ODD_EVEN}, {1700, OFF}};
constexpr Phase SHOW3[] = {{0, BLINK}, {200, CHASE}, {400, ODD_EVEN}, {600, 0},
                           {750, 1},   {900, 2},     {1050, CHASE},   {1200, OFF}};
constexpr Phase SHOW2[] = {{0, BLINK}, {200, ODD_EVEN}, {400, BLINK}, {600, 0},
                           {750, 1},   {900, ODD_EVEN}, {1050, OFF}};

template <int N> int PatternAt(const Phase (&show)[N], uint32_t counter)
{
  int pattern = show[0].pattern;
  for (const Phase& phase : show)
    if (counter >= phase.from)
      pattern = phase.pattern;
  return pattern;
}
} // namespace

void lamp_StartShow(uint32_t onlineMask, int unit, int enable)
{
  if (!enable)
  {
    s_show.enabled = 0;
    Leader(false);
    return;
  }
  s_show.enabled = 1;
  s_show.counter = 0;
  s_show.groupSize = 0;
  s_show.position = 0;
  s_show.groupMask = onlineMask & 0xfu;
  // The position is the number of online units below this one: with units 0, 1 and 3 online, unit
  // 3 gets position 2 in a group of 3.
  for (int u = 0; u < 4; ++u)
    if (onlineMask & (1u << u))
    {
      ++s_show.groupSize;
      if (u < unit)
        ++s_show.position;
    }
}

void lamp_Chase()
{
  // Without a group the remainder below would divide by zero.
  if (s_show.groupSize <= 0)
    return;
  // With three machines at counter 200, k is 200 % 27 = 11, so position 1 is lit.
  const uint32_t k = s_show.counter % static_cast<uint32_t>(s_show.groupSize * 9);
  const int at = k < 27 ? static_cast<int>(k / 9) : 3;
  Leader(s_show.position == at);
}

void lamp_UpdateShow()
{
  if (!s_show.enabled)
    return;
  ++s_show.counter;
  if (game_Adjustments[LAMP_MODE_ADJUSTMENT] == 1)
  {
    // This mode never restarts the counter, so the lamps light for one stretch, frames 251 to 999,
    // after a start.
    Leader(s_show.groupSize >= 2 && s_show.counter >= 251 && s_show.counter <= 999);
    return;
  }
  int pattern;
  uint32_t restart;
  switch (s_show.groupSize)
  {
  case 4:
    pattern = PatternAt(SHOW4, s_show.counter);
    restart = 1720;
    break;
  case 3:
    pattern = PatternAt(SHOW3, s_show.counter);
    restart = 1220;
    break;
  case 2:
    pattern = PatternAt(SHOW2, s_show.counter);
    restart = 1070;
    break;
  default:
    return; // a machine alone has no show
  }
  switch (pattern)
  {
  case BLINK:
    Leader(Blink());
    break;
  case CHASE:
    lamp_Chase();
    break;
  case ODD_EVEN:
    Leader(OddEven());
    break;
  case OFF:
    Leader(false);
    if (s_show.counter >= restart)
      s_show.counter = 0;
    break;
  default:
    Leader(Position(pattern));
    break;
  }
}

uint32_t lamp_ShowCounter()
{
  return s_show.counter;
}

int lamp_ShowPosition()
{
  return s_show.position;
}

int lamp_ShowGroupSize()
{
  return s_show.groupSize;
}
