// inst.cpp -- instances, transforms, 2D elements and labels.
#include "car/core/inst.h"

#include <cstdio>
#include <cstring>

#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/view.h"

// Keeps fixed tables of scene instances, transforms, 2D sprites and labels, and hands out slots by
// index or pointer. Instances form a tree through firstChild and nextSibling indices, with
// g_rootInstance heading the top-level list; adding, moving and destroying all keep those links
// through Append and Unlink. Instances, sprites and labels mark a free slot in the record itself
// and reuse the lowest one before their count grows. Transforms are handed out in order and come
// back only when inst_ResetTables sets the counts to zero, after which earlier indices and
// pointers must not be used.
Instance g_instances[INST_MAX];
Transform g_transformPool[TRANSFORM_MAX];
Sprite2D g_sprites[SPRITE_MAX];
Label g_labels[LABEL_MAX];
int32_t g_instanceCount = 0, g_spriteCount = 0, g_labelCount = 0, g_transformCount = 0;
int32_t g_instanceHighWater = 0, g_spriteHighWater = 0, g_labelHighWater = 0,
        g_transformHighWater = 0;
int16_t g_rootInstance = -1;

namespace
{
bool s_warnedInstances = false, s_warnedTransforms = false;

// Checks only the table bounds; callers that need a live instance test modelId themselves.
Instance* At(int16_t index)
{
  return index >= 0 && index < INST_MAX ? &g_instances[index] : nullptr;
}

Sprite2D* SpriteAt(int index)
{
  return index >= 0 && index < SPRITE_MAX ? &g_sprites[index] : nullptr;
}

// Appends to the list whose head is `head`; a walk that comes back to the head stops.
void Append(int16_t& head, int16_t index)
{
  if (head < 0)
  {
    head = index;
    return;
  }
  // The new entry's nextSibling must already be -1, since Append does not touch it. The step limit
  // ends the walk even if the chain loops without passing the head.
  int16_t last = head;
  for (int steps = 0; steps < INST_MAX && g_instances[last].nextSibling >= 0 &&
                      g_instances[last].nextSibling != head;
       ++steps)
    last = g_instances[last].nextSibling;
  g_instances[last].nextSibling = index;
}

// An instance is linked from one place: a parent's firstChild, the root head or the previous
// sibling. The first match is pointed at the next sibling. The instance's own nextSibling stays,
// so the caller must reset it.
void Unlink(int16_t index)
{
  Instance& self = g_instances[index];
  for (int i = 0; i < g_instanceCount; ++i)
    if (g_instances[i].modelId != MODEL_FREE && g_instances[i].firstChild == index)
    {
      g_instances[i].firstChild = self.nextSibling;
      return;
    }
  if (g_rootInstance == index)
  {
    g_rootInstance = self.nextSibling;
    return;
  }
  for (int i = 0; i < g_instanceCount; ++i)
    if (g_instances[i].modelId != MODEL_FREE && g_instances[i].nextSibling == index)
    {
      g_instances[i].nextSibling = self.nextSibling;
      return;
    }
}

// Texture corners set slightly inside the picture's edges. Entries 4-7 are 0-3 with u swapped, for
// mirrored labels.
const float CORNERS[8][2] = {{0.99f, 0.01f}, {0.01f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f},
                             {0.01f, 0.01f}, {0.99f, 0.01f}, {0.99f, 0.99f}, {0.01f, 0.99f}};
} // namespace

int16_t inst_Add(uint16_t modelId, Transform* transform, int16_t parent, uint32_t flags)
{
  int index = -1;
  for (int i = 0; i < g_instanceCount && index < 0; ++i)
    if (g_instances[i].modelId == MODEL_FREE)
      index = i;
  if (index < 0)
  {
    // Reached only when no freed slot was found. The message is printed once until the tables are
    // reset.
    if (g_instanceCount >= INST_MAX)
    {
      if (!s_warnedInstances)
        std::printf("inst: all %d instances are in use\n", INST_MAX);
      s_warnedInstances = true;
      return -1;
    }
    index = g_instanceCount++;
  }
  if (g_instanceCount > g_instanceHighWater)
    g_instanceHighWater = g_instanceCount;
  Instance& r = g_instances[index];
  r = {};
  r.flags = flags;
  r.transform = transform;
  r.scale = 1.0f;
  r.reserved1 = 1.0f;
  r.axis[2] = 1.0f;
  r.modelId = modelId;
  // Needed after the clear above, because index 0 is a real instance and would otherwise become a
  // child and sibling.
  r.firstChild = r.nextSibling = r.lightCount = -1;
  const auto self = static_cast<int16_t>(index);
  // A negative or out-of-range parent puts the instance in the root list.
  if (Instance* p = parent >= 0 ? At(parent) : nullptr)
    Append(p->firstChild, self);
  else
    Append(g_rootInstance, self);
  return self;
}

// Siblings go first, then children, then the instance itself. The recursive calls take whole
// branches, so the depth grows with the length of the sibling chains as well as with nesting. The
// instance's transform is not given back.
void inst_DestroyTree(int16_t index, int withChildren, int withSiblings)
{
  Instance* r = At(index);
  if (!r || r->modelId == MODEL_FREE)
    return;
  if (withSiblings && r->nextSibling >= 0)
  {
    inst_DestroyTree(r->nextSibling, 1, 1);
    r->nextSibling = -1;
  }
  if (withChildren && r->firstChild >= 0)
  {
    inst_DestroyTree(r->firstChild, 1, 1);
    r->firstChild = -1;
  }
  // The instance stays marked as used until its branches are gone, which keeps g_instanceCount
  // above its index, so the searches in Unlink still reach it.
  Unlink(index);
  r->modelId = MODEL_FREE;
  r->firstChild = r->nextSibling = -1;
  // Drops free slots at the end only: with five entries, slot 3 free and slot 4 just freed, the
  // count falls to 3. Live instances never move, so their indices stay valid.
  if (index == g_instanceCount - 1)
    while (g_instanceCount > 0 && g_instances[g_instanceCount - 1].modelId == MODEL_FREE)
      g_instanceCount--;
}

void inst_Destroy(int16_t index)
{
  inst_DestroyTree(index, 0, 0);
}

void inst_DestroyWithChildren(int16_t index, int withChildren)
{
  inst_DestroyTree(index, withChildren, 0);
}

// Moves the instance with its whole subtree to the end of the new parent's list, or of the root
// list for a negative parent. The new parent must not lie inside that subtree, or the branch would
// form a loop cut off from the root.
void inst_SetParent(int16_t index, int16_t newParent)
{
  Instance* r = At(index);
  if (!r || r->modelId == MODEL_FREE || index == newParent)
    return;
  for (int i = 0; i < g_instanceCount; ++i)
    if (g_instances[i].modelId != MODEL_FREE && g_instances[i].firstChild == index)
    {
      // Already the first child of that parent, so the order stays. A later child is unlinked and
      // appended again at the end.
      if (i == newParent)
        return;
      break;
    }
  Unlink(index);
  // Without this, the old following siblings would come along into the new list.
  r->nextSibling = -1;
  if (Instance* p = newParent >= 0 ? At(newParent) : nullptr)
    Append(p->firstChild, index);
  else
    Append(g_rootInstance, index);
}

// Searches every live instance's child list, as records hold no parent link. Root-level instances
// answer -1.
int16_t inst_FindParent(int16_t index)
{
  for (int i = 0; i < g_instanceCount; ++i)
  {
    const Instance& p = g_instances[i];
    if (p.modelId == MODEL_FREE)
      continue;
    if (p.firstChild == index)
      return static_cast<int16_t>(i);
    int steps = 0;
    for (int16_t c = p.firstChild; c >= 0 && steps < INST_MAX;
         c = g_instances[c].nextSibling, ++steps)
    {
      if (g_instances[c].nextSibling == index)
        return static_cast<int16_t>(i);
      if (g_instances[c].nextSibling == p.firstChild)
        break;
    }
  }
  return -1;
}

int16_t inst_FindByModelName(const char* name)
{
  for (int i = 0; i < g_instanceCount; ++i)
  {
    const Instance& r = g_instances[i];
    if (r.modelId == MODEL_FREE)
      continue;
    const ModelRecord* m = model_Get(r.modelId);
    // The extra byte ends the string even when the model's name fills all RES_NAME_SIZE
    // characters.
    char own[RES_NAME_SIZE + 1] = {};
    if (m)
      std::memcpy(own, m->name, RES_NAME_SIZE);
    if (m && std::strcmp(own, name) == 0)
      return static_cast<int16_t>(i);
  }
  return -1;
}

void inst_SetFlags(int16_t index, uint32_t word)
{
  if (Instance* r = At(index))
    r->flags = word;
}

uint32_t inst_GetFlags(int16_t index)
{
  const Instance* r = At(index);
  return r ? r->flags : 0;
}

void inst_SetModel(int16_t index, uint16_t modelId)
{
  if (Instance* r = At(index))
    r->modelId = modelId;
}

// A null position or orientation leaves that part as it is. Instances given the same transform
// move together.
void inst_SetTransform(int16_t index, const Vec3* position, const Matrix33* orientation)
{
  Instance* r = At(index);
  if (!r || !r->transform)
    return;
  if (position)
    r->transform->position = *position;
  if (orientation)
    math_MatCopy(orientation, &r->transform->orientation);
}

Transform* inst_GetTransform(int16_t index)
{
  const Instance* r = At(index);
  return r ? r->transform.get() : nullptr;
}

Transform* inst_AllocTransform()
{
  if (g_transformCount + 1 >= TRANSFORM_MAX)
  {
    if (!s_warnedTransforms)
      std::printf("inst: all %d transforms are in use\n", TRANSFORM_MAX - 1);
    s_warnedTransforms = true;
    return nullptr;
  }
  // The count is raised first, so slot 0 is never handed out and the pool gives TRANSFORM_MAX - 1
  // transforms.
  Transform& t = g_transformPool[++g_transformCount];
  if (g_transformCount > g_transformHighWater)
    g_transformHighWater = g_transformCount;
  t.position = {0, 0, 0};
  const Matrix33 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  math_MatCopy(&identity, &t.orientation);
  return &t;
}

void inst_SetLodPicture(int16_t index, PictureRecord* picture, int lod)
{
  Instance* r = At(index);
  if (!r)
    return;
  // A negative lod sets all four pictures; one above 3 sets none.
  for (int i = 0; i < 4; ++i)
    if (lod < 0 || lod == i)
      r->lodPicture[i] = picture;
}

void inst_SetTint(int16_t index, const uint8_t* bytes)
{
  if (Instance* r = At(index))
    std::memcpy(&r->tint, bytes, 4);
}

void inst_SetTint2(int16_t index, const uint8_t* bytes)
{
  if (Instance* r = At(index))
    std::memcpy(&r->tint2, bytes, 4);
}

// Points into the table, so writes through it change the instance at once, and it refers to
// another instance once the slot is reused.
uint32_t* inst_GetTintPtr(int16_t index)
{
  Instance* r = At(index);
  return r ? &r->tint : nullptr;
}

// Only the address is kept, so the light set must outlive its use by the instance.
void inst_SetLights(int16_t index, int16_t count, LightSet* lights)
{
  if (Instance* r = At(index))
  {
    r->lightCount = count;
    r->lights = lights;
  }
}

void inst_OnAreaNode() {}

void inst_ResetTables()
{
  game_FreePadPrompt();
  // Only the counts are reset; old records stay until their slots are taken again. The high-water
  // marks are kept across resets.
  g_instanceCount = g_spriteCount = g_transformCount = g_labelCount = 0;
  g_rootInstance = -1;
  s_warnedInstances = s_warnedTransforms = false;
  view_SetFullScreen();
}

void inst_ResetTablesForRace()
{
  inst_ResetTables();
}

int sprite_Create(uint16_t pictureId, PictureRecord* picture, uint32_t palette, int x, int y,
                  int width, int height)
{
  int index = g_spriteCount;
  // State 2 marks a freed sprite. With none to reuse, index stays at the count and the table grows
  // by one.
  for (int i = 0; i < g_spriteCount; ++i)
    if (g_sprites[i].state == 2)
    {
      index = i;
      break;
    }
  if (index >= SPRITE_MAX)
    return -1;
  if (index == g_spriteCount)
    g_spriteCount++;
  if (g_spriteCount > g_spriteHighWater)
    g_spriteHighWater = g_spriteCount;
  Sprite2D& s = g_sprites[index];
  s = {};
  s.alpha = 255;
  s.state = 0;
  sprite_SetPicture(index, pictureId, picture, palette, x, y, width, height);
  s.srcTop = s.srcLeft = 0;
  // Source edges are inclusive: a height of 64 gives rows 0 to 63.
  s.srcBottom = static_cast<int16_t>(height - 1);
  s.srcRight = static_cast<int16_t>(width - 1);
  return index;
}

// The source rectangle is left alone, so a change of size may need sprite_SetSourceRect
// afterwards.
void sprite_SetPicture(int index, uint16_t pictureId, PictureRecord* picture, uint32_t palette,
                       int x, int y, int width, int height)
{
  Sprite2D* s = SpriteAt(index);
  if (!s)
    return;
  s->palette = palette;
  s->picture = picture ? console::ee::AddrOf(picture) : 0;
  s->pictureId = pictureId;
  s->x = static_cast<int16_t>(x);
  s->y = static_cast<int16_t>(y);
  s->width = static_cast<int16_t>(width);
  s->height = static_cast<int16_t>(height);
}

void sprite_SetSourceRect(int index, int top, int bottom, int left, int right)
{
  Sprite2D* s = SpriteAt(index);
  if (!s)
    return;
  s->srcTop = static_cast<int16_t>(top < 0 ? 0 : top);
  s->srcLeft = static_cast<int16_t>(left < 0 ? 0 : left);
  // A negative edge means the last row or column of the current size, so set the size first.
  s->srcBottom = static_cast<int16_t>(bottom < 0 ? s->height - 1 : bottom);
  s->srcRight = static_cast<int16_t>(right < 0 ? s->width - 1 : right);
}

void sprite_SetLook(int index, int hidden, int alpha, int blend)
{
  Sprite2D* s = SpriteAt(index);
  // Writing the state of a freed sprite would bring it back into use.
  if (!s || s->state == 2)
    return;
  s->state = hidden ? 1 : 0;
  // A negative alpha, or a blend of 0xFFFF and above, keeps the present value.
  if (alpha >= 0)
    s->alpha = static_cast<uint8_t>(alpha);
  if (blend < 0xFFFF)
    s->blend = static_cast<uint16_t>(blend);
}

namespace
{
void SpriteFlag(int index, uint16_t bit, bool on)
{
  if (Sprite2D* s = SpriteAt(index))
    s->flags = static_cast<uint16_t>(on ? s->flags | bit : s->flags & ~bit);
}
} // namespace

void sprite_EnableFill(int index)
{
  SpriteFlag(index, 0x10, true);
}

// Only sets a flag; the sprite's place in the table does not change.
void sprite_MoveToBack(int index)
{
  SpriteFlag(index, 0x2, true);
}

void sprite_SetCallback(int index, int on)
{
  SpriteFlag(index, 0x80, on != 0);
}

void sprite_SetFlipX(int index, int on)
{
  SpriteFlag(index, 0x4, on != 0);
}

// The count does not shrink here; sprite_Create reuses the slot.
void sprite_Free(int index)
{
  if (Sprite2D* s = SpriteAt(index))
    s->state = 2;
}

// A vertex count of 0 marks a free label, so a request below 1 becomes 1. The slot is not cleared:
// without positions or colour, the vertices keep what the slot held before.
Label* label_Create(int vertexCount, const float* positions, uint16_t pictureId,
                    const uint8_t* colour, uint16_t flags, int usePicture)
{
  int index = g_labelCount;
  for (int i = 0; i < g_labelCount; ++i)
    if (g_labels[i].vertexCount == 0)
    {
      index = i;
      break;
    }
  if (index >= LABEL_MAX)
    return nullptr;
  if (index >= g_labelCount)
    g_labelCount = index + 1;
  if (g_labelCount > g_labelHighWater)
    g_labelHighWater = g_labelCount;
  Label* l = &g_labels[index];
  l->flags = flags;
  if (usePicture)
  {
    l->flags |= 0x400;
    l->pictureId = pictureId;
  }
  l->vertexCount = 0;
  // Passing 0 for the flags keeps those set just above.
  label_Update(l, vertexCount < 1 ? 1 : vertexCount, positions, pictureId, colour, 0, usePicture);
  return l;
}

void label_Update(Label* label, int vertexCount, const float* positions, uint16_t pictureId,
                  const uint8_t* colour, uint16_t flags, int usePicture)
{
  // 0 keeps the present count and other values are held to 1-4, so 6 gives 4.
  if (vertexCount)
    label->vertexCount = static_cast<int16_t>(vertexCount < 1   ? 1
                                              : vertexCount > 4 ? 4
                                                                : vertexCount);
  // Non-zero flags replace the whole word, including the picture bit 0x400, unless usePicture sets
  // it again below.
  if (flags)
    label->flags = flags;
  if (usePicture)
  {
    label->flags |= 0x400;
    label->pictureId = pictureId;
  }
  const bool picture = label->flags & 0x400;
  // Labels with bit 0x80 turn with the mirrored track by using the second half of CORNERS.
  const int mirror = g_mirrorTrack && (label->flags & 0x80) ? 4 : 0;
  for (int i = 0; i < label->vertexCount && i < 4; ++i)
  {
    LabelVertex& v = label->vertices[i];
    if (picture)
    {
      v.u = CORNERS[i + mirror][0];
      v.v = CORNERS[i + mirror][1];
    }
    if (positions)
    {
      v.x = positions[3 * i];
      v.y = positions[3 * i + 1];
      // Bit 0x4000 keeps the old z, but the input still has three floats per vertex.
      if (!(label->flags & 0x4000))
        v.z = positions[3 * i + 2];
    }
    if (colour)
    {
      // The first and third bytes change places: 10, 20, 30, 40 is stored as 30, 20, 10, 40. All
      // vertices share the colour.
      v.c[0] = colour[2];
      v.c[1] = colour[1];
      v.c[2] = colour[0];
      v.c[3] = colour[3];
    }
  }
}

void label_Free(Label* label)
{
  label->vertexCount = 0;
  // The label must point into g_labels, as its index comes from the pointer difference.
  const int index = static_cast<int>(label - g_labels);
  if (index == g_labelCount - 1)
    while (g_labelCount > 0 && g_labels[g_labelCount - 1].vertexCount == 0)
      g_labelCount--;
}

void label_SetFlags(Label* label, uint16_t bits)
{
  label->flags |= bits;
}

void label_ClearFlags(Label* label, uint16_t bits)
{
  label->flags = static_cast<uint16_t>(label->flags & ~bits);
}

void label_Show(Label* label)
{
  label_ClearFlags(label, 0x8000);
}

// Bit 0x8000 hides the label; its slot and contents stay, so label_Show brings it back unchanged.
void label_Hide(Label* label)
{
  label_SetFlags(label, 0x8000);
}

void label_SetValue(Label* label, int16_t value)
{
  label->value = value;
}
