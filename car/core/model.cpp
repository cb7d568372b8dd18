// model.cpp -- name lookups by binary search per slot, ids, and the instance helpers.
#include "car/core/model.h"

#include <cstring>

namespace
{
// Finds model and picture records by name or id in the loaded set slots, and edits the hide bits
// of instance trees. Name lookups walk the slots upwards and search each by halving, so the lowest
// matching slot wins and every set must be sorted in its compare function's order. An id packs
// slot and index as slot << 10 | index: slot 3, record 5 is 3077. The show and hide calls share
// recursive walkers that follow first children and next siblings.
int ClampFirst(int first)
{
  return first < 0 ? 0 : first;
}

// A negative or too large last slot means the final one in use, so the range 0, -1 covers every
// slot.
int ClampLast(int last)
{
  return last < 0 || last >= g_displaySetLimit ? g_displaySetLimit - 1 : last;
}

// The key is compare's first argument, so a negative result moves to the lower half. Null records
// or a zero count give null.
template <typename Record>
const Record* Search(const SetList<Record>& set, const char* key,
                     int (*compare)(const void*, const void*))
{
  const Record* base = set.records.get();
  int lo = 0, hi = set.count - 1;
  while (base && lo <= hi)
  {
    const int mid = lo + (hi - lo) / 2;
    const int c = compare(key, &base[mid]);
    if (c == 0)
      return &base[mid];
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

bool ValidSlot(int slot)
{
  return slot >= 0 && slot < RES_SLOT_COUNT && slot < g_displaySetLimit && res_IsReady(slot);
}
} // namespace

// Only the first 15 characters count, so names that differ later are equal here.
int model_CompareModelNames(const void* key, const void* record)
{
  if (!key || !record)
    return -1;
  return std::strncmp(static_cast<const char*>(key), static_cast<const ModelRecord*>(record)->name,
                      15);
}

// The record's name may fill its field without a terminator, hence the zeroed copy one byte
// longer. A key longer than the field cannot match.
int model_ComparePictureNames(const void* key, const void* record)
{
  char name[RES_NAME_SIZE + 1] = {};
  std::memcpy(name, static_cast<const PictureRecord*>(record)->name, RES_NAME_SIZE);
  return std::strcmp(static_cast<const char*>(key), name);
}

int model_FindByName(const char* name, int firstSlot, int lastSlot, int)
{
  char key[RES_NAME_SIZE + 1] = {};
  // A null or empty name looks up MODEL_NULL_NAME instead of failing.
  std::strncpy(key, name && *name ? name : MODEL_NULL_NAME, RES_NAME_SIZE);
  const int last = ClampLast(lastSlot);
  for (int slot = ClampFirst(firstSlot); slot <= last; ++slot)
  {
    if (!ValidSlot(slot))
      continue;
    if (const ModelRecord* hit = Search(g_modelSets[slot], key, model_CompareModelNames))
      return slot << 10 | static_cast<int>(hit - g_modelSets[slot].records.get());
  }
  return -1;
}

PictureRecord* model_FindPicture(const char* name, uint16_t* idOut, int firstSlot, int lastSlot,
                                 int)
{
  // Failure leaves 0 here, which is also the id of slot 0, record 0. Test the returned pointer,
  // not the id.
  if (idOut)
    *idOut = 0;
  if (!name)
    return nullptr;
  const int last = ClampLast(lastSlot);
  for (int slot = ClampFirst(firstSlot); slot <= last; ++slot)
  {
    if (!ValidSlot(slot))
      continue;
    if (const PictureRecord* hit = Search(g_pictureSets[slot], name, model_ComparePictureNames))
    {
      if (idOut)
        *idOut = static_cast<uint16_t>(slot << 10 | (hit - g_pictureSets[slot].records.get()));
      return const_cast<PictureRecord*>(hit);
    }
  }
  return nullptr;
}

ModelRecord* model_Get(int modelId)
{
  // Rejects the -1 that model_FindByName returns for a miss before its bits are split.
  if (modelId < 0)
    return nullptr;
  const int slot = (modelId >> 10) & 0x3F, index = modelId & 0x3FF;
  if (!ValidSlot(slot) || index >= g_modelSets[slot].count)
    return nullptr;
  return &g_modelSets[slot].records[static_cast<size_t>(index)];
}

PictureRecord* model_GetPicture(int pictureId)
{
  if (pictureId < 0)
    return nullptr;
  const int slot = (pictureId >> 10) & 0x3F, index = pictureId & 0x3FF;
  if (!ValidSlot(slot) || index >= g_pictureSets[slot].count)
    return nullptr;
  return &g_pictureSets[slot].records[static_cast<size_t>(index)];
}

float model_GetSize(int modelId)
{
  const ModelRecord* m = model_Get(modelId);
  return m ? m->radius : 0.0f;
}

// A negative lod changes every level the model has. The stored count is limited to 0-4 before it
// bounds the loop, and a lod at or past it returns 0.
int model_SetLodPicture(int modelId, int lod, uint16_t pictureId)
{
  ModelRecord* m = model_Get(modelId);
  if (!m)
    return 0;
  const int count = m->lodCount < 0 ? 0 : m->lodCount > 4 ? 4 : m->lodCount;
  if (lod >= count)
    return 0;
  for (int i = 0; i < count; ++i)
    if (lod < 0 || lod == i)
    {
      m->lods[i].pictureId = pictureId;
      m->lods[i].lodFlags |= 0x8000;
    }
  return 1;
}

int16_t inst_Create(uint16_t modelId, Transform* transform, int16_t parent, uint32_t flags)
{
  return inst_Add(modelId, transform, parent, flags);
}

int16_t inst_CreateInViews(uint16_t modelId, Transform* transform, int viewMask, int16_t parent,
                           uint32_t flags)
{
  // Turns a mask of views to show into hide bits 8-11. Mask 1 gives 0x100 ^ 0xF00 = 0xE00, hiding
  // the instance in the other three views.
  return inst_Add(modelId, transform, parent,
                  flags | ((static_cast<uint32_t>(viewMask & 0xF) << 8) ^ 0xF00));
}

namespace
{
constexpr uint32_t HIDDEN_EVERYWHERE = 0x80000000u;

uint32_t Mask(int viewMask)
{
  return static_cast<uint32_t>(viewMask & 0xF) << 8;
}

// A walk over a subtree, bounded in case a list comes round.
void Show(int16_t index, int viewMask, int depth)
{
  // The walk covers the starting instance's later siblings as well as its descendants.
  for (int steps = 0; index >= 0 && index < INST_MAX && steps < INST_MAX && depth < INST_MAX;
       ++steps)
  {
    inst_SetFlags(index, inst_GetFlags(index) & ~(Mask(viewMask) | HIDDEN_EVERYWHERE));
    Show(g_instances[index].firstChild, viewMask, depth + 1);
    index = g_instances[index].nextSibling;
  }
}

void Hide(int16_t index, int viewMask, int depth)
{
  for (int steps = 0; index >= 0 && index < INST_MAX && steps < INST_MAX && depth < INST_MAX;
       ++steps)
  {
    inst_SetFlags(index, inst_GetFlags(index) | Mask(viewMask));
    Hide(g_instances[index].firstChild, viewMask, depth + 1);
    index = g_instances[index].nextSibling;
  }
}
} // namespace

// Mode 0 shows the instance alone, 1 adds its descendants, and 2 also adds its later siblings with
// their subtrees. Each instance reached also loses the hidden-everywhere bit.
void inst_ShowInViews(int16_t index, int mode, int viewMask)
{
  if (index < 0 || index >= INST_MAX)
    return;
  if (mode == 0 || mode == 1)
  {
    inst_SetFlags(index, inst_GetFlags(index) & ~(Mask(viewMask) | HIDDEN_EVERYWHERE));
    if (mode == 1)
      Show(g_instances[index].firstChild, viewMask, 0);
  }
  else if (mode == 2)
    Show(index, viewMask, 0);
}

void inst_HideInViews(int16_t index, int mode, int viewMask)
{
  if (index < 0 || index >= INST_MAX)
    return;
  // Mode 0 ignores viewMask and hides in every view. Modes 1, 2 and 3 set view bits on the
  // instance, then its descendants, then its later siblings' trees too.
  if (mode == 0)
    inst_SetFlags(index, inst_GetFlags(index) | HIDDEN_EVERYWHERE);
  else if (mode == 1 || mode == 2)
  {
    inst_SetFlags(index, inst_GetFlags(index) | Mask(viewMask));
    if (mode == 2)
      Hide(g_instances[index].firstChild, viewMask, 0);
  }
  else if (mode == 3)
    Hide(index, viewMask, 0);
}

// Adds up positions along the parent chain: a child at (1, 0, 0) under a parent at (10, 0, 5)
// gives (11, 0, 5). An instance without a transform adds nothing, a negative index gives zero, and
// the step limit ends a looping chain.
void inst_GetWorldPos(Vec3* out, int16_t index)
{
  *out = {0, 0, 0};
  for (int steps = 0; index >= 0 && steps < INST_MAX; ++steps)
  {
    if (const Transform* t = inst_GetTransform(index))
    {
      out->x += t->position.x;
      out->y += t->position.y;
      out->z += t->position.z;
    }
    index = inst_FindParent(index);
  }
}
