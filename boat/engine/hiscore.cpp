// hiscore.cpp -- the race high-score tables (13 tracks x 10 entries, best time first).
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"

// Keeps ten entries per track, smallest time first, and checks the track number before each
// indexed access. A new time is tested or ranked first, and the rank is then passed to
// hiscore_InsertEntry as the position; nothing is sorted afterwards, so a wrong position breaks
// the order.
HiscoreEntry hiscore_Tables[HISCORE_TRACKS][HISCORE_ENTRIES];

namespace
{
bool TrackOk(int track)
{
  return track >= 0 && track < HISCORE_TRACKS;
}
} // namespace

int hiscore_LoadTables()
{
  nvram_StoreHiscores(hiscore_Tables);
  return 1;
}

float hiscore_GetBestTime(int track)
{
  return TrackOk(track) ? hiscore_Tables[track][0].time : 0.0f;
}

int hiscore_IsHighScore(int track, float time)
{
  return TrackOk(track) && time < hiscore_Tables[track][HISCORE_ENTRIES - 1].time;
}

int hiscore_RankOfTime(int track, float time)
{
  if (!TrackOk(track))
    return -1;
  // Strictly greater, so a tie ranks below the times it equals: with 60, 65, 65, 70 a time of 65
  // gets index 3. The result is -1 when no entry is slower.
  for (int i = 0; i < HISCORE_ENTRIES; ++i)
    if (hiscore_Tables[track][i].time > time)
      return i;
  return -1;
}

void hiscore_InsertEntry(const HiscoreEntry* entry, int position, int track)
{
  if (!TrackOk(track) || position < 0 || position >= HISCORE_ENTRIES)
    return;
  HiscoreEntry* t = hiscore_Tables[track];
  // Copied first because entry may point into this same row, which the shift overwrites. The shift
  // runs from the bottom up and drops the tenth entry.
  const HiscoreEntry copy = *entry;
  for (int i = HISCORE_ENTRIES - 1; i > position; --i)
    t[i] = t[i - 1];
  t[position] = copy;
}

int hiscore_EntriesEqual(const HiscoreEntry* a, const HiscoreEntry* b)
{
  return a->time == b->time && std::memcmp(a->initials, b->initials, 4) == 0;
}

void hiscore_CopyEntry(HiscoreEntry* destination, const HiscoreEntry* source)
{
  destination->time = source->time;
  std::memcpy(destination->initials, source->initials, 4);
}
