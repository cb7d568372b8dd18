// itemgame.cpp -- the flag and bomb games' holder and fuse in the harness's race.
#include "tests/truck/trucksim/itemgame.h"

#include <cstdio>

#include "tests/support/truck/racer_standin.h"
#include "truck/sim/arena.h"
#include "truck/sim/carai_calls.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace itemgame
{
namespace
{
int g_mode = 0, g_count = 0, g_holder = -1, g_fuse = 0;
RacerRecord* (*g_at)(int k) = nullptr;

uint32_t Bit()
{
  return g_mode == ARENA_FLAG ? RACER_FLAG_CARRIER : RACER_BOMB_CARRIER;
}

// The racer carrying the item now (-1 none).
int Carrying()
{
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = g_at(k); r && (r->flags & Bit()))
      return k;
  return -1;
}

void Give(int k, int frame, const char* why)
{
  RacerRecord* r = g_at(k);
  r->flags |= Bit();
  if (g_mode == ARENA_FLAG)
    race_SetFlagCarrier(r);
  else
    race_SetBombHolder(r);
  std::printf("trucksim: frame %d racer %d %s the %s\n", frame, k, why,
              g_mode == ARENA_FLAG ? "flag" : "bomb");
  g_holder = k;
}
} // namespace

void Start(int mode, RacerRecord* (*at)(int k), int count, int humans)
{
  g_mode = mode == ARENA_FLAG || mode == ARENA_BOMB ? mode : 0;
  g_at = at, g_count = count;
  g_holder = -1;
  g_fuse = BOMB_FUSE;
  if (g_mode == 0)
    return;
  // Only players take the flag or pass the bomb: the flag starts with the first linked unit
  // (this unit's racer without one), for the others to take; the bomb with this unit's.
  const int first = g_mode == ARENA_FLAG && humans > 1 ? 1 : 0;
  if (g_at(first) != nullptr)
    Give(first, 0, "starts with");
}

void Frame(int frame, int start)
{
  if (g_mode == 0 || frame < start)
    return;
  const int now = Carrying();
  if (now != g_holder && now >= 0)
  {
    if (g_mode == ARENA_FLAG)
      std::printf("trucksim: frame %d racer %d takes the flag from racer %d\n", frame, now,
                  g_holder);
    else
      std::printf("trucksim: frame %d racer %d passes the bomb to racer %d\n", frame, g_holder,
                  now);
    g_holder = now;
    // The car AI's chase follows the carrier the collisions made.
    if (g_mode == ARENA_FLAG)
      race_SetFlagCarrier(g_at(now));
  }
  if (g_mode == ARENA_FLAG || g_holder < 0 || --g_fuse > 0)
    return;
  RacerRecord* r = g_at(g_holder);
  std::printf("trucksim: frame %d the bomb goes off under racer %d\n", frame, g_holder);
  racer_BombBlast(r);
  r->flags &= ~RACER_BOMB_CARRIER;
  g_fuse = BOMB_FUSE;
  // A new bomb for the best placed player besides the one it blew up.
  int next = -1;
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* q = g_at(k); q && k != g_holder && (q->flags & RACER_HUMAN) &&
                                        (next < 0 || q->place < g_at(next)->place))
      next = k;
  if (next < 0)
    next = g_holder; // alone: the bomb again
  Give(next, frame, "gets");
}

int Holder()
{
  return g_holder;
}

std::string Summary()
{
  if (g_mode == 0)
    return "";
  char line[64];
  if (g_mode == ARENA_FLAG)
    std::snprintf(line, sizeof(line), "  FLAG %d  POINTS %d", g_holder,
                  truck_support::Racers().points);
  else
    std::snprintf(line, sizeof(line), "  BOMB %d %dS  POINTS %d", g_holder, (g_fuse + 29) / 30,
                  truck_support::Racers().points);
  return line;
}
} // namespace itemgame
