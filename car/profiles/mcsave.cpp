// mcsave.cpp -- the card status refresh over the port layer's card records, and the title
// directory's kept entry.
#include "car/profiles/mcsave.h"

#include <cstdio>
#include <cstring>

#include "console/ee/mc.h"
#include "console/ee/mtap.h"
#include "port/ps2memcard.h"

int32_t mcMultitap = 0;

namespace
{
// What each slot's last completed query found, and whether the card changed since start.
struct Seen
{
  int32_t checked;
  int32_t present;
  int32_t changed;
};
Seen s_seen[MC_SLOT_RECORDS];

console::hw::McDirEntry s_kept;
int32_t s_keptRead = 0;

// Waits for the operation in flight; the synchronisation's result.
int SyncResult()
{
  int cmd = 0, result = 0;
  if (sceMcSync(0, &cmd, &result) != 1)
    return -1;
  return result;
}

void TitlePath(char* path, size_t size)
{
  std::snprintf(path, size, "/%s", mcGetTitle());
}
} // namespace

void mcRefreshStatus()
{
  mcMultitap = sceMtapGetConnection(0) == 1 ? 1 : 0;
  mcSync(0);
  mcPollCards();
  for (int slot = 0; slot < MC_SLOT_RECORDS; ++slot)
  {
    const McSlotRecord& r = g_mcSlots[slot];
    Seen& seen = s_seen[slot];
    if (!r.checked)
      continue;
    // The first answer only tells what was there at start; a later change of presence (a card
    // pulled, or one put in) marks the slot changed for good.
    if (seen.checked && r.present != seen.present)
      seen.changed = 1;
    seen.checked = 1;
    seen.present = r.present;
  }
  if (!s_keptRead)
  {
    std::memset(&s_kept, 0, sizeof s_kept);
    mcSync(1);
    char path[32];
    TitlePath(path, sizeof path);
    int cmd = 0, result = 0;
    if (sceMcGetDir(0, 0, path, 0, 1, &s_kept) == 0)
      while (sceMcSync(0, &cmd, &result) != -1)
      {
      }
    s_keptRead = 1;
  }
}

int mcSlotChanged(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? s_seen[slot].changed : 0;
}

int mcCardChanged(int card)
{
  mcSync(1);
  console::hw::McDirEntry entry;
  std::memset(&entry, 0, sizeof entry);
  char path[32];
  TitlePath(path, sizeof path);
  const int listed = sceMcGetDir(card, card, path, 0, 1, &entry);
  const int synced = listed == 0 ? SyncResult() : listed;
  std::printf("sceMcGetDir RET : %d %d\n", listed, synced);
  if (listed < 0 || synced < 0)
    return 1;
  return std::memcmp(&entry, &s_kept, sizeof entry) != 0 ? 1 : 0;
}

int mcRememberTitleEntry()
{
  mcSync(1);
  console::hw::McDirEntry entry;
  std::memset(&entry, 0, sizeof entry);
  char path[32];
  TitlePath(path, sizeof path);
  const int listed = sceMcGetDir(0, 0, path, 0, 1, &entry);
  if (listed != 0 || SyncResult() < 0)
    return 0;
  s_kept = entry;
  s_keptRead = 1;
  return 1;
}

int mcTitleEntryKept()
{
  return s_keptRead;
}
