// gameseed_merge.cpp -- the merge rules of the group's game seeds.
#include "boat/game/gameseed.h"

#include <cstring>

// Folds the seeds of the masked units into one race set-up, in ascending unit order. Each field
// keeps its lowest or highest value or combines bits, and the score tables are joined by counting
// equal entries. Only the mask decides who takes part, so those seeds must be filled in
// beforehand.
SeedTable netlink_Seeds;
MergedSetup statemgr_Merged;

namespace
{
constexpr int32_t NONE = 12345;
constexpr int TRACK_PRIORITY[SEED_TRACKS] = {7, 2, 12, 6, 3, 11, 10, 4, 5, 99, 1, 8, 9};

// As the engine's hiscore_EntriesEqual: the same initials and time. Kept here so that the
// merge links without the engine's high-score tables and their store.
bool Equal(const SeedHiscore& a, const SeedHiscore& b)
{
  return a.time == b.time && std::memcmp(a.initials, b.initials, 4) == 0;
}

int Held(const GameSeed& seed, const SeedHiscore& entry)
{
  int n = 0;
  for (const SeedHiscore& e : seed.hiscores)
    n += Equal(e, entry);
  return n;
}

int HeldMerged(const MergedSetup& m, const SeedHiscore& entry)
{
  int n = 0;
  for (int i = 0; i < m.hiscoreCount; ++i)
    n += Equal(m.hiscores[i], entry);
  return n;
}

template <typename T> T Max(T a, T b)
{
  return a < b ? b : a;
}
} // namespace

int gameseed_TrackPriority(int32_t track)
{
  return track >= 0 && track < SEED_TRACKS ? TRACK_PRIORITY[track] : 1000;
}

int gameseed_MostHeld(const SeedTable& table, const SeedHiscore& entry)
{
  int most = 0;
  for (int u = 0; u < SEED_UNITS; ++u)
    if (table.mask & (1u << u))
      most = Max(most, Held(table.seeds[u], entry));
  return most;
}

void gameseed_Merge(const SeedTable& table, MergedSetup* out)
{
  MergedSetup& m = *out;
  m = MergedSetup{};
  m.track = NONE;
  // Above any uint8_t level, so the first unit's level replaces it; with an empty mask it stays.
  m.level = NONE;
  // Both bits start set because the units are ANDed in: a bit survives only if every unit has it.
  m.twoBit = 3;
  m.opE = 123;
  bool first = true;
  for (int u = 0; u < SEED_UNITS; ++u)
  {
    if (!(table.mask & (1u << u)))
      continue;
    const GameSeed& s = table.seeds[u];
    // A copy is added only while the merged list holds fewer than the fullest single table. With X
    // twice in unit 0 and once in unit 1, the result holds X twice, not three times.
    for (const SeedHiscore& e : s.hiscores)
      if (HeldMerged(m, e) < gameseed_MostHeld(table, e))
        m.hiscores[m.hiscoreCount++] = e;
    // The first unit's track is taken even at priority 1000, which would not beat NONE's own 1000.
    // Ties keep the lower unit's track.
    if (first || gameseed_TrackPriority(s.track) < gameseed_TrackPriority(m.track))
      m.track = s.track;
    first = false;
    // Zero means no time, so it never beats a real one.
    for (int i = 0; i < 5; ++i)
      if (s.bestTimes[i] != 0.0f && (m.bestTimes[i] == 0.0f || s.bestTimes[i] < m.bestTimes[i]))
        m.bestTimes[i] = s.bestTimes[i];
    m.racers[m.racerCount++] = {u, s.boat, u + 4 * s.boat};
    if (s.level < m.level)
      m.level = s.level;
    m.flagsA |= s.flagsA;
    m.twoBit &= s.twoBit;
    m.random = Max(m.random, s.random);
    m.tuningB = Max(m.tuningB, s.tuningB);
    for (int i = 0; i < 5; ++i)
      m.tuningA[i] = Max(m.tuningA[i], s.tuningA[i]);
    m.opB |= s.opB;
    m.opC |= s.opC;
    if (s.opE < m.opE)
      m.opE = s.opE;
    m.opF = Max(m.opF, s.opF);
    for (int i = 0; i < 4; ++i)
      m.sim[i] = Max(m.sim[i], s.sim[i]);
    m.byteD = Max(m.byteD, s.byteD);
  }
}
