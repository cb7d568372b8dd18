// mproc.cpp -- the process pool and the three process lists.
#include "truck/game/mproc.h"

#include <cstddef>

#include "truck/engine/levelheap.h"

// Runs callbacks from a fixed pool of records, each called when its countdown of list runs is
// spent. Adding moves a record from the free list to the head of a process list. Killing only sets
// bits in its key; a later run of that list unlinks it and returns it to the pool. The shared
// current pointer marks the record being run, and through it a callback sleeps or ends itself.
MprocList mproc_MasterList{nullptr};
MprocList mproc_GameList{nullptr};
MprocList mproc_DrawList{nullptr};

namespace
{
MprocRecord* s_free = nullptr;
MprocRecord* s_current = nullptr;
uint16_t s_inUse = 0;

// The head's word stands in for a record's next field.
MprocRecord* AsRecord(MprocList* list)
{
  return reinterpret_cast<MprocRecord*>(list);
}

void Kill(MprocList* list, uint32_t key, uint32_t mask)
{
  for (MprocRecord* r = list->first; r != nullptr; r = r->next)
  {
    if (r == s_current || (r->key & mask) != (key & mask))
      continue;
    // Nothing in mproc_Run acts on the end request, so a protected process goes on until its own
    // code ends it.
    r->key |= (r->key & MPROC_PROTECTED) ? MPROC_END_REQUESTED : MPROC_KILLED;
  }
}
} // namespace

static_assert(offsetof(MprocRecord, next) == 0);

int mproc_ModuleInit()
{
  auto* pool = static_cast<MprocRecord*>(levelheap_Alloc(sizeof(MprocRecord) * MPROC_RECORDS, 0));
  mproc_MasterList.first = mproc_GameList.first = mproc_DrawList.first = nullptr;
  s_current = nullptr;
  s_inUse = 0;
  s_free = nullptr;
  if (pool == nullptr)
    return 0;
  for (int i = MPROC_RECORDS - 1; i >= 0; --i)
  {
    pool[i] = MprocRecord{};
    pool[i].next = s_free;
    s_free = &pool[i];
  }
  return 1;
}

MprocRecord* mproc_Add(MprocList* list, MprocCallback callback, uint32_t key)
{
  MprocRecord* r = s_free;
  if (r == nullptr)
    return nullptr;
  s_free = r->next;
  r->first = r->callback = callback;
  r->countdown = 1;
  r->hold = 0;
  r->key = key;
  // A record added by a callback to the list being run lands ahead of the running one, so its
  // first call comes in the next run.
  r->next = list->first;
  r->prev = AsRecord(list);
  if (r->next != nullptr)
    r->next->prev = r;
  list->first = r;
  ++s_inUse;
  return r;
}

void mproc_Run(MprocList* list)
{
  MprocRecord* previous = AsRecord(list);
  s_current = list->first;
  while (s_current != nullptr)
  {
    MprocRecord* r = s_current;
    if (r->key & MPROC_KILLED)
    {
      // A held record stays linked, but its callback is no longer called.
      if (r->hold != 0)
      {
        previous = r;
        s_current = r->next;
        continue;
      }
      MprocRecord* next = r->next;
      previous->next = next;
      if (next != nullptr)
        next->prev = previous;
      --s_inUse;
      r->next = s_free;
      s_free = r;
      s_current = next;
      continue;
    }
    if (--r->countdown == 0)
    {
      // Set before the call so that mproc_Sleep inside the callback can override it. A sleep of 3
      // skips two runs and calls on the third.
      r->countdown = 1;
      r->callback();
    }
    previous = r;
    s_current = r->next;
  }
}

void mproc_KillAll(uint32_t key, uint32_t mask)
{
  Kill(&mproc_MasterList, key, mask);
  Kill(&mproc_GameList, key, mask);
  Kill(&mproc_DrawList, key, mask);
}

void mproc_KillSelf()
{
  if (s_current != nullptr)
    s_current->key |= MPROC_KILLED;
}

void mproc_Sleep(MprocCallback callback, int frames)
{
  if (s_current == nullptr)
    return;
  s_current->callback = callback;
  s_current->countdown = static_cast<uint16_t>(frames);
}

MprocRecord* mproc_Current()
{
  return s_current;
}

int mproc_InUse()
{
  return s_inUse;
}
