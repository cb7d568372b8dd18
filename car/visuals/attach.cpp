// attach.cpp -- the effect attachment pool: a fixed array on two intrusive singly linked lists.
#include "car/visuals/attach.h"

#include <cstdio>

#include "car/core/flow.h"
#include "car/core/model.h"

// Hands out effect records from a fixed array and runs the callbacks of the active ones. A record
// has one link, so it sits on the free list, on the active list, or on neither between allocation
// and activation. Initialisation comes before the first allocation, because the free head starts
// null. A released record goes to the free head and is the next one handed out.
EffectAttachment g_attachmentPool[ATTACHMENT_POOL_SIZE];
EffectAttachment* g_attachmentFree = nullptr;
EffectAttachment* g_attachmentActive = nullptr;

void fx_InitAttachments()
{
  for (int k = 0; k < ATTACHMENT_POOL_SIZE; ++k)
  {
    EffectAttachment& r = g_attachmentPool[k];
    r.next = k + 1 < ATTACHMENT_POOL_SIZE ? &g_attachmentPool[k + 1] : nullptr;
    r.inst = -1;
    r.isFree = 1;
  }
  g_attachmentFree = &g_attachmentPool[0];
  g_attachmentActive = nullptr;
}

EffectAttachment* fx_AllocAttachment()
{
  EffectAttachment* r = g_attachmentFree;
  if (!r)
    return nullptr;
  // The head moves on before the record is cleared, because clearing wipes the link. Clearing also
  // drops isFree, so a later release is accepted.
  g_attachmentFree = r->next;
  *r = {};
  r->inst = -1;
  return r;
}

void fx_ActivateAttachment(EffectAttachment* record)
{
  if (!record)
    return;
  record->next = g_attachmentActive;
  g_attachmentActive = record;
}

void fx_RunAttachments()
{
  // The successor is taken before the call: a callback may release its own record, which
  // rewrites its link as it goes onto the free list.
  for (EffectAttachment* r = g_attachmentActive; r;)
  {
    EffectAttachment* next = r->next;
    if (r->update)
      r->update(r, 1);
    r = next;
  }
  trail_Update();
}

void fx_ReleaseAttachment(EffectAttachment* record, int unlink)
{
  if (!record)
    return;
  if (record->isFree)
  {
    std::printf("fx: attachment %d released twice, ignored\n",
                static_cast<int>(record - g_attachmentPool));
    return;
  }
  if (record->inst >= 0)
    inst_HideInViews(record->inst, 1, 15);
  record->update = nullptr;
  record->inst = -1;
  if (unlink)
  {
    if (g_attachmentActive == record)
      g_attachmentActive = record->next;
    else
      for (EffectAttachment* r = g_attachmentActive; r; r = r->next)
        if (r->next == record)
        {
          r->next = record->next;
          break;
        }
  }
  record->next = g_attachmentFree;
  record->isFree = 1;
  g_attachmentFree = record;
}

void fx_ReleaseAllAttachments()
{
  // Each release with unlink set replaces the head, so no successor has to be saved.
  while (g_attachmentActive)
    fx_ReleaseAttachment(g_attachmentActive, 1);
  trail_Init();
}
