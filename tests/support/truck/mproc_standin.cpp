// mproc_standin.cpp -- the process lists (see the header).
#include "tests/support/truck/mproc_standin.h"

#include <initializer_list>

MprocRecord* mproc_MasterList = nullptr;
MprocRecord* mproc_GameList = nullptr;
MprocRecord* mproc_DrawList = nullptr;

namespace
{
MprocRecord s_pool[MPROC_POOL];
MprocRecord* s_free = nullptr;
// Set only while mproc_Run is on a record; null outside a run, which makes mproc_KillSelf and
// mproc_Sleep do nothing there.
MprocRecord* s_current = nullptr;
int s_inUse = 0;
} // namespace

int mproc_ModuleInit()
{
  s_free = nullptr;
  for (MprocRecord& r : s_pool)
    r = MprocRecord{}, r.next = s_free, s_free = &r;
  mproc_MasterList = mproc_GameList = mproc_DrawList = nullptr;
  s_current = nullptr;
  s_inUse = 0;
  return 1;
}

MprocRecord* mproc_Add(MprocRecord** list, MprocCallback callback, uint32_t key)
{
  MprocRecord* r = s_free;
  if (r == nullptr)
    return nullptr;
  s_free = r->next;
  *r = MprocRecord{*list, list, callback, callback, 1, 0, key};
  // prev holds the address of the pointer that leads to a record, so the old head's now points at
  // the new record's next field instead of the list head.
  if (*list != nullptr)
    (*list)->prev = &r->next;
  *list = r;
  ++s_inUse;
  return r;
}

void mproc_Run(MprocRecord** list)
{
  MprocRecord** previous = list;
  for (MprocRecord* r = *list; r != nullptr;)
  {
    s_current = r;
    if (r->key & MPROC_KILLED)
    {
      if (r->hold != 0)
      {
        previous = &r->next;
        r = r->next;
        continue;
      }
      // Taken before r->next is reused as the free list's link, or the walk would carry on into
      // the free list.
      MprocRecord* next = r->next;
      *previous = next;
      if (next != nullptr)
        next->prev = previous;
      r->next = s_free, s_free = r;
      --s_inUse;
      r = next;
      continue;
    }
    if (--r->countdown == 0)
    {
      // Set before the callback so that a mproc_Sleep inside it can overwrite the count; without a
      // sleep the callback runs again on the next run.
      r->countdown = 1;
      r->callback();
    }
    // Read after the callback: it may have added processes or asked for ends.
    previous = &r->next;
    r = r->next;
  }
  s_current = nullptr;
}

void mproc_KillAll(uint32_t key, uint32_t mask)
{
  // Records are only marked here, so a kill is safe to ask for during a run. A protected process
  // has to look for MPROC_END_REQUESTED itself, as mproc_Run does not act on it. A mask of 0
  // matches every process.
  for (MprocRecord* list : {mproc_MasterList, mproc_GameList, mproc_DrawList})
    for (MprocRecord* r = list; r != nullptr; r = r->next)
      if (r != s_current && (r->key & mask) == (key & mask))
        r->key |= (r->key & MPROC_PROTECTED) ? MPROC_END_REQUESTED : MPROC_KILLED;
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
  // A sleep of 2 skips the next run and calls back on the one after; anything below 1 counts as 1,
  // since a count of 0 would wrap when decremented.
  s_current->countdown = static_cast<uint16_t>(frames < 1 ? 1 : frames);
}

MprocRecord* mproc_Current()
{
  return s_current;
}

int mproc_InUse()
{
  return s_inUse;
}
