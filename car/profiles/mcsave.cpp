// mcsave.cpp -- the card status refresh over the port layer's card records.
#include "car/profiles/mcsave.h"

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
}

int mcCardChanged(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? s_seen[slot].changed : 0;
}
