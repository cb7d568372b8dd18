// actsys.cpp -- the activity system's lists and conversion pass, and the generic callbacks.
#include "truck/engine/actsys.h"

#include <cstring>

#include "truck/engine/blockpool.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/sector.h"

SectorActivity* actsys_Sectors = nullptr;
int32_t actsys_Frame = 0;
List actsys_CurrentFrame, actsys_PreviousFrame, actsys_Pending;

namespace
{
BlockPool* s_pool = nullptr;
ObjectClass* s_classes = nullptr;
uint32_t s_sectorCount = 0;

constexpr uint32_t PENDING_LINK = offsetof(ActsysObject, pendingLink);

uint16_t Kind(const ActsysObject* r)
{
  return r->kind & 0x7fff;
}

bool Marked(const ActsysObject* r)
{
  return (r->kind & ACTSYS_PENDING) != 0;
}

// Bits 13, 14 and 15 of the activity flags name the kinds 1, 2 and 4.
bool Meets(const ActsysObject* r, uint16_t mask)
{
  return ((r->activity >> 13) & mask) != 0;
}

SectorActivity* At(int32_t sector)
{
  return sector >= 0 && static_cast<uint32_t>(sector) < s_sectorCount ? &actsys_Sectors[sector]
                                                                      : nullptr;
}

ObjectClass* ClassOf(int32_t type)
{
  return s_classes != nullptr && type >= 0 && type < OBJECT_CLASS_COUNT ? &s_classes[type]
                                                                        : nullptr;
}

ObjectClass* ClassOf(const ActsysObject* r)
{
  return ClassOf(r->classType);
}

void Mark(ActsysObject* r)
{
  list_AddTail(&actsys_Pending, r);
  r->kind |= ACTSYS_PENDING;
}

void Unmark(ActsysObject* r)
{
  list_Remove(&actsys_Pending, r);
  r->kind &= static_cast<uint16_t>(~ACTSYS_PENDING);
}

void Touch(SectorActivity* a, uint16_t mask, bool own)
{
  if (a->stamp != actsys_Frame)
  {
    a->previousMask = a->currentMask;
    a->currentMask = 0;
    a->ownMask = 0;
    if (a->stamp == actsys_Frame - 1)
      list_Remove(&actsys_PreviousFrame, a);
    list_AddTail(&actsys_CurrentFrame, a);
    a->stamp = actsys_Frame;
  }
  a->currentMask |= mask;
  if (own)
    a->ownMask |= mask;
}

// The world-object flags an instance's flags give (the track's flag table).
uint32_t ObjectFlags(uint16_t instance)
{
  static const struct
  {
    uint16_t from;
    uint32_t to;
  } table[] = {{0x0001, 0x0002}, {0x0002, 0x0020}, {0x0020, 0x0040}, {0x0800, 0x4000},
               {0x1000, 0x4000}, {0x2000, 0x8000}, {0x0400, 0x0400}};
  uint32_t flags = 0x2000;
  for (const auto& e : table)
    if (instance & e.from)
      flags |= e.to;
  return flags;
}

// Takes it off the list and converts it; false when the class gave no object (it is then at
// the end of the list again).
bool Convert(SectorActivity* a, int32_t index, ActsysObject* r)
{
  list_Remove(&a->immds, r);
  ObjectClass* c = ClassOf(r);
  ActsysObject* live = c != nullptr && c->immdToDwob != nullptr ? c->immdToDwob(r) : nullptr;
  if (live == nullptr)
  {
    debug_Print("actsys_Work: immdToDwobFunc returned NULL!  Postponing conversion...\r\n");
    list_AddTail(&a->immds, r);
    return false;
  }
  list_AddTail(&a->dynamics, live);
  live->sector = static_cast<int16_t>(index);
  live->delay = ACTSYS_NO_DELAY;
  return true;
}

// The sector's intermediate objects its mask meets. One that fails goes to the end of the list
// and, unless it was the last, is met once more in this pass; no more, so that failing objects
// cannot keep the pass going.
void ConvertIntermediates(SectorActivity* a, int32_t index)
{
  ActsysObject* again[ACTSYS_POOL];
  uint32_t retries = 0;
  ActsysObject* const last = static_cast<ActsysObject*>(list_GetTail(&a->immds));
  for (auto* r = static_cast<ActsysObject*>(list_First(&a->immds)); r != nullptr;)
  {
    auto* next = static_cast<ActsysObject*>(list_Next(&a->immds, r));
    const bool wasLast = r == last;
    if (Meets(r, a->currentMask) && !Convert(a, index, r) && !wasLast && retries < ACTSYS_POOL)
      again[retries++] = r;
    if (wasLast)
      break;
    r = next;
  }
  for (uint32_t i = 0; i < retries; ++i)
    Convert(a, index, again[i]);
}
} // namespace

int actsys_Init(uint32_t sectorCount, ObjectClass* classes)
{
  s_classes = classes;
  s_sectorCount = 0;
  actsys_Sectors = nullptr;
  s_pool = nullptr;
  const uint64_t bytes = static_cast<uint64_t>(sizeof(SectorActivity)) * sectorCount;
  if (bytes > level_BytesFree())
    return 0;
  void* mark = level_GetMark();
  actsys_Sectors =
      static_cast<SectorActivity*>(level_AllocClearChecked(static_cast<uint32_t>(bytes)));
  if (sectorCount != 0 && actsys_Sectors == nullptr)
    return 0;
  s_pool = blockpool_Create(ACTSYS_RECORD_BYTES, ACTSYS_POOL, 1);
  if (s_pool == nullptr)
  {
    level_Release(mark);
    actsys_Sectors = nullptr;
    return 0;
  }
  s_sectorCount = sectorCount;
  for (uint32_t i = 0; i < sectorCount; ++i)
  {
    list_Init(&actsys_Sectors[i].dynamics, 0);
    list_Init(&actsys_Sectors[i].immds, 0);
  }
  list_Init(&actsys_CurrentFrame, 0);
  list_Init(&actsys_PreviousFrame, 0);
  list_Init(&actsys_Pending, PENDING_LINK);
  actsys_Frame = 2;
  return 1;
}

void actsys_NextFrame()
{
  ++actsys_Frame;
}

void actsys_ActivateSector(Sector* sector, uint16_t mask)
{
  SectorActivity* a = sector != nullptr ? At(sector_IndexOf(sector)) : nullptr;
  if (a == nullptr)
    return;
  Touch(a, mask, true);
  // Its neighbours: the sectors of its previous and next connections.
  for (uint32_t i = 0; i < sector->prevCount; ++i)
    if (SectorActivity* n = At(sector_IndexOf(sector->prev[i]->from.get())))
      Touch(n, mask, false);
  for (uint32_t i = 0; i < sector->nextCount; ++i)
    if (SectorActivity* n = At(sector_IndexOf(sector->next[i]->to.get())))
      Touch(n, mask, false);
}

void actsys_Work()
{
  if (actsys_Sectors == nullptr)
    return;
  // 1: the sectors touched this frame.
  for (auto* a = static_cast<SectorActivity*>(list_First(&actsys_CurrentFrame)); a != nullptr;
       a = static_cast<SectorActivity*>(list_Next(&actsys_CurrentFrame, a)))
  {
    for (auto* r = static_cast<ActsysObject*>(list_First(&a->dynamics)); r != nullptr;
         r = static_cast<ActsysObject*>(list_Next(&a->dynamics, r)))
    {
      if (Marked(r) && Meets(r, a->currentMask))
        Unmark(r);
      else if (!Marked(r) && !Meets(r, a->currentMask))
        Mark(r);
    }
    ConvertIntermediates(a, static_cast<int32_t>(a - actsys_Sectors));
  }
  // 2: the sectors touched last frame and not in this one.
  for (auto* a = static_cast<SectorActivity*>(list_First(&actsys_PreviousFrame)); a != nullptr;
       a = static_cast<SectorActivity*>(list_Next(&actsys_PreviousFrame, a)))
    for (auto* r = static_cast<ActsysObject*>(list_First(&a->dynamics)); r != nullptr;
         r = static_cast<ActsysObject*>(list_Next(&a->dynamics, r)))
      if (!Marked(r))
        Mark(r);
  // 3: the pending list.
  auto* r = static_cast<ActsysObject*>(list_First(&actsys_Pending));
  while (r != nullptr)
  {
    auto* next = static_cast<ActsysObject*>(list_Next(&actsys_Pending, r));
    if (r->delay >= 1 && r->delay != ACTSYS_NO_DELAY)
    {
      --r->delay;
      r = next;
      continue;
    }
    Unmark(r);
    SectorActivity* a = At(r->sector);
    ObjectClass* c = ClassOf(r);
    if (a == nullptr)
      debug_Print("actsys_Work: No sector to put intermediate object into!  Postponing "
                  "conversion...\r\n");
    else if ((r->activity & 0x400) != 0 && c != nullptr && c->deactivate != nullptr)
    {
      list_Remove(&a->dynamics, r);
      if (c->deactivate(r, 0) == 0)
      {
        list_AddTail(&a->dynamics, r);
        Mark(r);
      }
    }
    else
    {
      list_Remove(&a->dynamics, r);
      const int16_t sector = r->sector;
      const int16_t delay = r->delay;
      ActsysObject* immd = c != nullptr && c->dwobToImmd != nullptr ? c->dwobToImmd(r) : nullptr;
      if (immd != nullptr)
      {
        immd->sector = sector;
        list_AddTail(&a->immds, immd);
      }
      else if (delay >= 0)
      {
        list_AddHead(&actsys_Pending, r);
        r->kind |= ACTSYS_PENDING;
        list_AddTail(&a->dynamics, r);
      }
    }
    r = next;
  }
  // 4: this frame's list becomes last frame's.
  actsys_PreviousFrame = actsys_CurrentFrame;
  list_Init(&actsys_CurrentFrame, actsys_CurrentFrame.offset);
}

void actsys_SetObjectSector(ActsysObject* r, int32_t sector)
{
  if (r == nullptr || Kind(r) != ACTSYS_DYNAMIC)
    return;
  if (sector == -1 && r->sector == -1)
    return;
  if (SectorActivity* old = At(r->sector))
    list_Remove(&old->dynamics, r);
  SectorActivity* now = At(sector);
  if (now == nullptr)
  {
    if (!Marked(r))
    {
      Mark(r);
      r->delay = ACTSYS_NO_DELAY;
    }
    r->sector = -1;
    return;
  }
  list_AddTail(&now->dynamics, r);
  if (now->stamp < actsys_Frame - 1 && !Marked(r))
    Mark(r);
  r->sector = static_cast<int16_t>(sector);
}

void actsys_SectorChanged(void* record, int32_t sectorIndex)
{
  actsys_SetObjectSector(static_cast<ActsysObject*>(record), sectorIndex);
}

int actsys_AddImmdToSector(ActsysObject* immd, int32_t sector)
{
  if (SectorActivity* a = At(sector))
    list_AddTail(&a->immds, immd);
  immd->sector = static_cast<int16_t>(sector);
  return 0;
}

int actsys_RemoveFromSector(ActsysObject* r)
{
  SectorActivity* a = At(r->sector);
  if (Kind(r) == ACTSYS_DYNAMIC)
  {
    if (a != nullptr)
      list_Remove(&a->dynamics, r);
    if (Marked(r))
      Unmark(r);
  }
  else if (Kind(r) == ACTSYS_IMMD && a != nullptr)
    list_Remove(&a->immds, r);
  return 0;
}

ActsysObject* actsys_AllocImmd()
{
  return s_pool != nullptr ? static_cast<ActsysObject*>(blockpool_Alloc(s_pool)) : nullptr;
}

void actsys_FreeImmd(ActsysObject* immd)
{
  if (s_pool != nullptr && immd != nullptr)
    blockpool_Free(s_pool, immd);
}

ActsysObject* actsys_InstToImmd(R2Instance* instance)
{
  ActsysObject* r = actsys_AllocImmd();
  if (r == nullptr)
    return nullptr;
  *r = ActsysObject{};
  r->kind = ACTSYS_IMMD;
  r->instance = instance;
  r->classType = static_cast<int16_t>(instance->classType);
  r->activity = instance->activity;
  r->sector = -1;
  Orient o{};
  orient_SetEuler(&o, instance->angles[1], instance->angles[0], instance->angles[2]);
  std::memcpy(r->Rotation(), o.rot, sizeof(o.rot));
  return r;
}

ActsysObject* actsys_ImmdToDwob(ActsysObject* immd)
{
  WorldOb* ob = worldob_Alloc();
  if (ob == nullptr)
    return nullptr;
  ActsysObject* r = actsys_RecordOf(ob);
  R2Instance* instance = immd->instance.get();
  actsys_InitWorldObject(ob, instance, 0);
  std::memcpy(ob->orient.rot, immd->Rotation(), sizeof(ob->orient.rot));
  r->instance = instance;
  r->kind = ACTSYS_DYNAMIC;
  r->classType = immd->classType;
  r->activity = immd->activity;
  r->classWord = immd->classWord;
  r->sector = -1;
  // Filed without the flag, so the membership update does not report the first sector to the
  // pass that is filing it.
  ob->flags &= ~WOB_DYNAMIC;
  worldob_Add(ob, nullptr);
  ob->flags |= WOB_DYNAMIC;
  actsys_FreeImmd(immd);
  return r;
}

ActsysObject* actsys_DwobToImmd(ActsysObject* dwob)
{
  ActsysObject* r = actsys_AllocImmd();
  if (r == nullptr)
    return nullptr;
  *r = ActsysObject{};
  WorldOb* ob = dwob->Ob();
  r->instance = dwob->instance;
  r->classType = dwob->classType;
  r->activity = dwob->activity;
  r->classWord = dwob->classWord;
  r->kind = ACTSYS_IMMD;
  r->sector = -1;
  std::memcpy(r->Rotation(), ob->orient.rot, sizeof(ob->orient.rot));
  if (R2Instance* instance = dwob->instance.get())
    std::memcpy(instance->pos, ob->orient.pos, sizeof(instance->pos));
  worldob_Remove(ob);
  worldob_Free(ob);
  return r;
}

uint32_t actsys_InitWorldObject(WorldOb* ob, R2Instance* instance, int setOrientation)
{
  worldob_Init(ob);
  if (auto* mesh = static_cast<Mesh*>(instance->mesh.get()))
  {
    ob->mesh = mesh;
    std::memcpy(ob->localSphere, mesh->bounds.centre, 12);
    ob->localSphere[3] = mesh->bounds.radius;
  }
  std::memcpy(ob->orient.pos, instance->pos, 12);
  if (setOrientation)
    orient_SetEuler(&ob->orient, instance->angles[1], instance->angles[0], instance->angles[2]);
  ob->scale = instance->scale;
  ob->flags = ObjectFlags(instance->flags);
  ob->classType = instance->classType;
  ob->instanceValue = instance->value;
  ob->instanceWord = instance->activity;
  ob->instance = instance;
  if (ObjectClass* c = ClassOf(instance->classType))
  {
    ob->update = reinterpret_cast<void*>(c->work);
    ob->draw = reinterpret_cast<void*>(c->draw);
  }
  return ob->flags;
}
