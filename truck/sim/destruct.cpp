// destruct.cpp -- destructible objects (see destruct.h).
#include "truck/sim/destruct.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/rbody.h"
#include "engine/xform.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/orient.h"
#include "truck/engine/particle.h"
#include "truck/engine/rand.h"
#include "truck/engine/rbody.h"
#include "truck/engine/record.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/vec3.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/sim/physmath.h"
#include "truck/sim/surface.h"

using physmath::Dot;

namespace
{
// PlaceParts stops at this limit, so spheres past the 64th in draw order are left out of an
// object. The assert ties the number to the array it fills, so the two have to change together.
constexpr int MAX_SPHERES = 64;
static_assert(MAX_SPHERES == sizeof(DestructInstanceData::spheres) / sizeof(CollSphere));

// The layout in which a mesh's attachments are read here: a count, then a pointer to that many
// collision spheres. SpheresOf casts the untyped attachment pointer to it.
struct AttachTable
{
  uint32_t count;
  Ptr32<CollSphere> entries;
};

// State kept for the whole module. The names and the parts behind the slots live on the level
// heap, so destruct_ModuleReset has to drop the pointers when the level's memory goes; ready and
// the reciprocals outlast the reset.
struct Module
{
  int ready;
  // reciprocal[n] is 1/n, with entry 0 set to 1, so destruct_Shock can share a shock among n
  // children without a division or a special case for a part with none.
  float reciprocal[DESTRUCT_CHILDREN + 1];
  char (*names)[12];
  int nameCount;
  DestructDescriptor slots[DESTRUCT_DESCRIPTORS];
  int slotCount;
  // The table's read: the next 12-byte slot.
  int reading;
};
Module s_module;

// In the static image: the world objects' and records' 32-bit pointers may hold them.
ActsysObject s_dwobs[DESTRUCT_POOL];
DestructInstanceData s_data[DESTRUCT_POOL];
RigidBody s_bodies[DESTRUCT_POOL];
// One flag per entry of each pool. An object needs one entry from all three; the indices are
// worked out again from the pointers when it is given back, so nothing relies on the three being
// equal.
bool s_dwobUsed[DESTRUCT_POOL], s_dataUsed[DESTRUCT_POOL], s_bodyUsed[DESTRUCT_POOL];
char s_readNames[DESTRUCT_NAMES][12];
// Scratch for the descriptor being read. destruct_LoadDescriptor refills it on each load, so
// whatever must last is copied into the DestructPart array.
DestructPartRecord s_records[DESTRUCT_PARTS];

// Claims the first free entry and returns its index, or -1 when the pool is full. The entry still
// holds its last user's data, which destruct_CreateDwob clears.
int Take(bool (&used)[DESTRUCT_POOL])
{
  for (int i = 0; i < DESTRUCT_POOL; ++i)
    if (!used[i])
    {
      used[i] = true;
      return i;
    }
  return -1;
}

// ---- reading ----
constexpr RecordField Field(const char* key, uint8_t kind, uint8_t type, uint16_t width,
                            uint32_t offset)
{
  // The value-initialised field supplies the terminating zero, as the loop copies the key without
  // it.
  RecordField f{};
  for (size_t i = 0; key[i] != 0; ++i)
    f.name[i] = key[i];
  f.kind = kind, f.type = type, f.width = width, f.offset = offset;
  return f;
}

// Each field table closes with an empty entry, because record_Load is given no count.
const RecordField NAME_FIELDS[] = {Field("DESCRIPTOR_FILENAME", 0, 0, 12, 0), RecordField{}};

#define PART_FIELD(key, type, member) Field(key, 1, type, 0, offsetof(DestructPartRecord, member))
const RecordField PART_FIELDS[] = {PART_FIELD("PARENT", 2, parent),
                                   PART_FIELD("NUM_PARTS", 5, numParts),
                                   PART_FIELD("PARTA_GROUPID", 5, groupA),
                                   PART_FIELD("PARTB_GROUPID", 5, groupB),
                                   PART_FIELD("SHOCK_TRANSMISSION", 0, shockTransmission),
                                   PART_FIELD("SEPARATION_THRESHHOLD", 0, threshold),
                                   PART_FIELD("MASS", 0, mass),
                                   PART_FIELD("PARTICLE_TO_SPAWN", 2, particle),
                                   PART_FIELD("PARTICLE_SPAWN_CONDITIONS", 6, spawnCondition),
                                   PART_FIELD("NUM_PARTICLES", 6, particleCount),
                                   PART_FIELD("PARTICLE_SIZE_ALPHA", 0, particleAlpha),
                                   PART_FIELD("PARTICLE_SIZE_DELTA", 0, particleSizeDelta),
                                   PART_FIELD("MIN_COLLISION_STRENGTH_FOR_KILL", 0, killStrength),
                                   PART_FIELD("COLLISIONS_UNTIL_DIE", 2, collisionsUntilDie),
                                   Field("COLLISION_SPHERE_LIST", 0, 0, DESTRUCT_SPHERE_TEXT + 1,
                                         offsetof(DestructPartRecord, sphereList)),
                                   RecordField{}};
#undef PART_FIELD

// Step function for record_Load: moves to the next slot and counts the steps in s_module.reading,
// from which destruct_LoadDescriptorTable works out how many slots to look at. Null says the
// buffer is full.
void* NextName(void* at)
{
  ++s_module.reading;
  auto* next = static_cast<char*>(at) + 12;
  return next < s_readNames[DESTRUCT_NAMES - 1] + 12 ? next : nullptr;
}

void* NextPart(void* at)
{
  auto* next = static_cast<DestructPartRecord*>(at) + 1;
  return next < s_records + DESTRUCT_PARTS ? next : nullptr;
}

// The cast holds only while node is the first member of DestructPart. It also turns a null node
// into a null part, which ParentOf relies on at the top of the hierarchy.
DestructPart* PartOf(HierNode* node)
{
  return reinterpret_cast<DestructPart*>(node);
}

DestructPart* ParentOf(const DestructPart* p)
{
  return PartOf(p->node.parent.get());
}

// Walks the direct children only; callers recurse themselves. The links must not change during the
// walk. Breaking a part keeps to this, since it changes an object's masks and leaves the shared
// hierarchy as it was.
template <typename F> void EachChild(DestructPart* p, F&& f)
{
  for (void* n = list_First(&p->node.children); n != nullptr; n = list_Next(&p->node.children, n))
    f(PartOf(static_cast<HierNode*>(n)));
}

// The offset a part adds in its object: a broken-off fragment stands at its top part's pivot, so
// its top adds none; a top of the whole hierarchy adds its pivot.
const float* Lead(const DestructInstanceData* d, const DestructPart* p)
{
  static const float NONE[3] = {0, 0, 0};
  return p == d->top.get() && p->node.parent ? NONE : p->offset;
}

// A part's bit in the visible, broken and subtree masks. The modulo would let part 32 share bit 0
// with part 0, which is why destruct_LoadDescriptor refuses descriptors with more than
// DESTRUCT_MASK_PARTS parts.
uint32_t Bit(const DestructPart* p)
{
  return 1u << (p->index % DESTRUCT_MASK_PARTS);
}

const AttachTable* SpheresOf(const Mesh* m)
{
  return m != nullptr ? static_cast<const AttachTable*>(m->attachments.get()) : nullptr;
}

uint32_t SphereCount(const Mesh* m)
{
  const AttachTable* t = SpheresOf(m);
  return t != nullptr ? t->count : 0;
}

// Sphere weights: our spheres carry none, so each counts alike.
constexpr float SPHERE_WEIGHT = 1.0f;

// ---- measuring ----
struct Measure
{
  // A small starting mass keeps the total above zero when the visible parts list a mass of 0.
  float mass = 0.01f;
  uint32_t spheres = 0;
  float weight = 0.0f;
  // Not initialised here: destruct_CreateDwob seeds both corners with a real point, since a box
  // started at zero would stretch to the origin.
  float lo[3], hi[3];
};

void MeasureParts(const DestructInstanceData* d, DestructPart* p, const float* at, Measure& m)
{
  // Stopping at a hidden part loses nothing below it, because destruct_BreakPart hides a whole
  // subtree at once.
  if (!(d->visible & Bit(p)))
    return;
  float here[3];
  vec3_Add(here, at, Lead(d, p));
  m.mass += p->mass;
  const Mesh* mesh = p->intact.get();
  m.spheres += SphereCount(mesh);
  m.weight += SPHERE_WEIGHT * static_cast<float>(SphereCount(mesh));
  for (uint32_t i = 0; mesh != nullptr && i < mesh->positionCount; ++i)
  {
    const PositionRecord& v = mesh->positions[i];
    const float q[3] = {v.x + here[0], v.y + here[1], v.z + here[2]};
    for (int k = 0; k < 3; ++k)
      m.lo[k] = std::min(m.lo[k], q[k]), m.hi[k] = std::max(m.hi[k], q[k]);
  }
  EachChild(p, [&](DestructPart* c) { MeasureParts(d, c, here, m); });
}

// The visible parts' spheres in the object's frame, in draw order.
void PlaceParts(DestructInstanceData* d, DestructPart* p, const float* at, uint32_t* n)
{
  float here[3];
  vec3_Add(here, at, Lead(d, p));
  if (d->visible & Bit(p))
    if (const AttachTable* t = SpheresOf(p->intact.get()))
      for (uint32_t i = 0; i < t->count && *n < MAX_SPHERES; ++i)
      {
        CollSphere s = t->entries[i];
        // The copied flags are replaced, but the sphere's index is kept: destruct_Collide uses it
        // to find the part that owns the sphere.
        s.flags = 0x8000;
        vec3_Add(s.centre, s.centre, here);
        d->spheres[(*n)++] = s;
      }
  EachChild(p, [&](DestructPart* c) { PlaceParts(d, c, here, n); });
}

// Rebuilds the object's sphere list from its visible mask, so it must run after each change to
// that mask. Spheres are packed without gaps, so an index into the list from before the call may
// name a different sphere afterwards.
void PlaceSpheres(DestructInstanceData* d)
{
  uint32_t n = 0;
  const float origin[3] = {0, 0, 0};
  PlaceParts(d, d->top.get(), origin, &n);
  d->sphereCount = n;
  d->local = CollSphereSet{n, d->spheres};
}

// The part's pivot in the object's frame: its offset and those above it up to the object's top.
bool PartOffset(const DestructInstanceData* d, const DestructPart* part, float* out)
{
  vec3_Zero(out);
  const DestructPart* top = d->top.get();
  for (const DestructPart* p = part; p != nullptr; p = ParentOf(p))
  {
    vec3_Add(out, out, Lead(d, p));
    if (p == top)
      return true;
  }
  return false;
}

uint32_t SubtreeMask(DestructPart* p)
{
  // Zero means not worked out yet, which is unambiguous because a finished mask holds at least the
  // part's own bit. The mask depends only on the hierarchy, so objects sharing the descriptor
  // share the cached value.
  if (p->subtreeMask == 0)
  {
    uint32_t m = Bit(p);
    EachChild(p, [&](DestructPart* c) { m |= SubtreeMask(c); });
    p->subtreeMask = m;
  }
  return p->subtreeMask;
}

// A negative index is skipped, so a partly successful destruct_CreateDwob can hand over whatever
// it got, for example (3, -1, -1) when the instance data ran out.
void GiveBack(int dwob, int data, int body)
{
  if (dwob >= 0)
    s_dwobUsed[dwob] = false;
  if (data >= 0)
    s_dataUsed[data] = false;
  if (body >= 0)
    s_bodyUsed[body] = false;
}

void SetSpheresFlag(WorldOb* ob, uint32_t on)
{
  if (auto* rec = static_cast<ObjColl*>(ob->collision.get()))
    rec->flags |= on;
}

// Clears the asleep flag and turns on collision with the world. Without a collision record only
// the flag changes; destruct_ImmdToDwob then turns world collision on when it makes the record.
void Wake(WorldOb* ob)
{
  ob->flags &= ~DESTRUCT_ASLEEP;
  SetSpheresFlag(ob, OBJCOLL_WORLD);
}

// Applies a friction force at a contact with the world, along the part of the velocity that lies
// in the surface, and damps the spin. Nothing happens without a body or a known surface type.
void RollFriction(WorldOb* ob, const float* normal, const float* point, uint32_t surface)
{
  RigidBody* rb = ob->body.get();
  const SurfaceType* type = surface_GetType(static_cast<int>(surface));
  if (rb == nullptr || type == nullptr)
    return;
  const float* v = rb->LinearVelocity_WS;
  float d[3];
  // For a unit normal, (normal x v) x normal is v without its component along the normal. With
  // normal (0, 1, 0) and v (3, -1, 0), d becomes (0, 0, -1) and along becomes (1, 0, 0), the
  // sliding direction.
  vec3_Cross(d, normal, v);
  // The cross product vanishes when the velocity is zero or parallel to the normal, and can't be
  // normalised. The object's own axis least aligned with the velocity stands in for it.
  if (Dot(d, d) == 0.0f)
  {
    int best = 0;
    float least = std::fabs(Dot(ob->orient.rot, v));
    for (int r = 1; r < 3; ++r)
      if (const float a = std::fabs(Dot(ob->orient.rot + 3 * r, v)); a < least)
        least = a, best = r;
    vec3_Copy(d, ob->orient.rot + 3 * best);
  }
  vec3_Normalize(d);
  float along[3];
  vec3_Cross(along, d, normal);
  if (Dot(along, along) == 0.0f)
    return;
  vec3_Normalize(along);
  // The force takes its sign from Gravity, the same signed value destruct_Work applies along y as
  // weight. A negative Gravity therefore turns the force against the sliding direction.
  vec3_Scale(along, rb->Gravity * rb->Mass * type->slipFriction);
  rbody_AddForceAtPoint(rb, point, along);
  // Spin fades with grip: a slipFriction of 0.8 keeps 1 - 0.25 * 0.8 = 0.8 of the angular momentum
  // at each contact.
  vec3_Scale(rb->AngularMomentum_WS, 1.0f - 0.25f * type->slipFriction);
}

// The callback given to objcoll_Setup. It copies the whole sphere first, so radius, flags and
// index come along, then replaces the centre with its world position. The world array must have
// room for local->count spheres.
void SpheresTransform(WorldOb* ob, const CollSphereSet* local, CollSphere* world)
{
  for (uint32_t i = 0; local != nullptr && i < local->count; ++i)
  {
    const CollSphere& l = local->spheres.get()[i];
    world[i] = l;
    orient_LocalToWorld(world[i].centre, l.centre, &ob->orient);
  }
}

void DrawPart(DestructInstanceData* d, DestructPart* p)
{
  Xform step;
  // Pushed even for a hidden part, since the children's offsets are relative to it. The push and
  // the pop at the end must stay paired, or whatever is drawn next would inherit this offset.
  mstack_Push(xform_TranslationVec(&step, Lead(d, p)));
  if (d->visible & Bit(p))
  {
    Mesh* mesh = (d->broken & Bit(p)) ? p->broken.get() : p->intact.get();
    if (mesh != nullptr)
      mesh3d_DrawObjectLODs(mesh, 15, nullptr, 0);
  }
  EachChild(p, [&](DestructPart* c) { DrawPart(d, c); });
  mstack_Pop();
}

// Emits a part's particles from its pivot, which follows the object's position and orientation.
// The count comes from destruct_ParticleCount and can be 0 for a weak shock.
void SpawnParticles(WorldOb* ob, DestructPart* p, float s)
{
  const int n = destruct_ParticleCount(p, s);
  ParticleType* type = p->particleType.get();
  if (type == nullptr || n <= 0)
    return;
  float origin[3];
  DestructInstanceData* d = destruct_DataOf(ob);
  float at[3];
  PartOffset(d, p, at);
  orient_LocalToWorld(origin, at, &ob->orient);
  for (int i = 0; i < n; ++i)
  {
    const auto a = static_cast<int32_t>(rand_GameNext() & 0xFFFF);
    const auto b = static_cast<int32_t>(rand_GameNext() & 0xFFFF);
    // Two random angles give a direction on the sphere and r the speed, starting at 1 and
    // spreading further with the shock: for s = 0.5 the random factor adds up to 1.5.
    const float r = 1.0f + 3.0f * s * rand_GameFloat();
    const float v[3] = {r * math_Sin(b) * math_Cos(a), r * math_Cos(b),
                        r * math_Sin(b) * math_Sin(a)};
    // When no particle is handed out the loop just goes on, so a shock may show fewer than n.
    if (Particle* q = particle_Emit(type, origin, v))
    {
      q->sizeDelta = p->particleSizeDelta;
      q->alpha = p->particleAlpha;
    }
  }
}
} // namespace

int destruct_ModuleInit()
{
  s_module.reciprocal[0] = 1.0f;
  for (int n = 1; n <= DESTRUCT_CHILDREN; ++n)
    s_module.reciprocal[n] = 1.0f / static_cast<float>(n);
  s_module.ready = 1;
  return 1;
}

// Forgets the descriptors and marks the pools free without touching the world. Objects still in
// the world have to be taken out first with destruct_RemoveAll, or their storage would be handed
// out again while in use.
void destruct_ModuleReset()
{
  for (int i = 0; i < DESTRUCT_POOL; ++i)
    s_dwobUsed[i] = s_dataUsed[i] = s_bodyUsed[i] = false;
  for (DestructDescriptor& d : s_module.slots)
    d = DestructDescriptor{};
  s_module.slotCount = 0;
  s_module.nameCount = 0;
  s_module.names = nullptr;
}

int destruct_IsReady()
{
  return s_module.ready;
}

// Reads the track's list of descriptor names and keeps a compact copy on the level heap. Returns 0
// when the read or the allocation fails; an empty list is accepted.
int destruct_LoadDescriptorTable(char track)
{
  char name[] = "D_XDESC_AX0";
  // The track letter replaces the underscore, so track 'B' reads DBXDESC_AX0.
  name[1] = track;
  s_module.reading = 0;
  std::memset(s_readNames, 0, sizeof(s_readNames));
  const int r = record_Load(name, NAME_FIELDS, s_readNames, &NextName);
  if (r != 1 && r != RECORD_NO_DESTINATION)
    return 0;
  // The 513th name has nowhere to go: the first 512 are kept.
  if (r == RECORD_NO_DESTINATION)
    debug_Print("Destruct: %s names more than %d descriptors, the rest are left out\n", name,
                DESTRUCT_NAMES);
  const int n = std::min(s_module.reading + (r == 1 ? 1 : 0), DESTRUCT_NAMES);
  // The parse steps past the last record it filled: one slot more than was read.
  int count = 0;
  // Only empty slots at the end are dropped. One between two names keeps its place, because
  // instances pick a descriptor by its index in this table.
  for (int i = 0; i < n; ++i)
    if (s_readNames[i][0] != 0)
      count = i + 1;
  auto* names = static_cast<char(*)[12]>(level_Alloc(static_cast<uint32_t>(12 * count)));
  if (names == nullptr && count != 0)
    return 0;
  for (int i = 0; i < count; ++i)
  {
    // At most 11 characters are kept, so the twelfth byte is free for the terminator even when the
    // slot was read full.
    std::memcpy(names[i], s_readNames[i], 11);
    names[i][11] = 0;
  }
  s_module.names = names;
  s_module.nameCount = count;
  return 1;
}

const RecordField* destruct_PartFieldTable()
{
  return PART_FIELDS;
}

int destruct_DescriptorCount()
{
  return s_module.nameCount;
}

const char* destruct_DescriptorName(int index)
{
  return index >= 0 && index < s_module.nameCount ? s_module.names[index] : nullptr;
}

// Reads a list of decimal numbers; any character that isn't a digit ends one. "4,9" gives 4 and 9,
// while "4,,9" gives 4, 0 and 9, as each separator closes a number. Values stop at 65535, numbers
// past the capacity are dropped, and an empty text gives none.
int destruct_ParseIdList(const char* text, uint16_t* ids, int capacity)
{
  int n = 0;
  uint32_t value = 0;
  bool any = false;
  for (const char* c = text;; ++c)
  {
    if (*c >= '0' && *c <= '9')
    {
      value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(*c - '0'), 0xFFFF);
      any = true;
      continue;
    }
    if (*c == 0 && !any && n == 0)
      break;
    if (n < capacity)
      ids[n++] = static_cast<uint16_t>(value);
    value = 0;
    if (*c == 0)
      break;
  }
  return n;
}

// Turns a descriptor record and a source mesh into a hierarchy of parts, each with an intact and a
// broken mesh. The slot is filled in only at the very end, so a load that gives up halfway leaves
// no slot that a later search could match.
DestructDescriptor* destruct_LoadDescriptor(Mesh* source, const char* name)
{
  if (source == nullptr)
    return nullptr;
  // Looked up by mesh alone: a second instance of the same mesh gets the same descriptor and its
  // name isn't read. Parts are therefore shared between objects, and what differs from object to
  // object belongs in DestructInstanceData.
  for (int i = 0; i < s_module.slotCount; ++i)
    if (s_module.slots[i].source.get() == source)
      return &s_module.slots[i];
  if (s_module.slotCount >= DESTRUCT_DESCRIPTORS)
  {
    debug_Print("Destruct: more than %d descriptors on the track; %s left out\n",
                DESTRUCT_DESCRIPTORS, name);
    return nullptr;
  }
  // A failed load keeps its slot, as the count goes up before anything is read; its key stays
  // 0, so it is never found.
  DestructDescriptor* slot = &s_module.slots[s_module.slotCount++];
  // Releasing to this mark frees the parts, the map and the extracted meshes together. The
  // failures before the first allocation have nothing to release.
  void* mark = level_GetMark();
  for (DestructPartRecord& r : s_records)
  {
    // The records still hold the previous descriptor, so fields the new one omits must be put back
    // to their defaults. An omitted PARENT means part 0, and only an explicit -1 makes a top part.
    r = DestructPartRecord{};
    r.parent = 0;
    r.particle = -1;
    r.killStrength = 0.5f;
    r.collisionsUntilDie = -1;
  }
  if (record_Load(name, PART_FIELDS, s_records, &NextPart) != 1)
  {
    debug_Print("Destruct: cannot read descriptor %s\n", name);
    return nullptr;
  }
  const int n = s_records[0].numParts;
  if (n < 1 || n > DESTRUCT_PARTS)
  {
    debug_Print("Destruct: %s has %d parts (1 to %d)\n", name, n, DESTRUCT_PARTS);
    return nullptr;
  }
  // The ids each part lists, and the map's size.
  static uint16_t ids[DESTRUCT_PARTS][DESTRUCT_SPHERE_TEXT + 2];
  static int idCount[DESTRUCT_PARTS];
  uint32_t mapCount = 0;
  for (int i = 0; i < n; ++i)
  {
    const DestructPartRecord& r = s_records[i];
    if (r.parent != -1 && (r.parent < 0 || r.parent >= n || r.parent == i))
    {
      debug_Print("Destruct: %s part %d names parent %d\n", name, i, r.parent);
      return nullptr;
    }
    idCount[i] = destruct_ParseIdList(r.sphereList, ids[i] + 1, DESTRUCT_SPHERE_TEXT + 1);
    ids[i][0] = static_cast<uint16_t>(idCount[i]);
    // The map is indexed by sphere id, so it needs the highest id plus one: ids 4 and 9 give 10
    // entries.
    for (int k = 0; k < idCount[i]; ++k)
      mapCount = std::max<uint32_t>(mapCount, ids[i][1 + k] + 1u);
  }
  // The masks hold 32 parts: a part index past them would share a bit.
  if (n > DESTRUCT_MASK_PARTS)
  {
    debug_Print("Destruct: %s has %d parts, more than the %d an object's masks hold\n", name, n,
                DESTRUCT_MASK_PARTS);
    return nullptr;
  }
  const auto partBytes = static_cast<uint32_t>(sizeof(DestructPart) * static_cast<uint32_t>(n));
  if (level_BytesFree() < partBytes)
  {
    debug_Print("Destruct: Not enough sysmem for connection map!\n");
    return nullptr;
  }
  auto* parts = static_cast<DestructPart*>(level_AllocClear(partBytes));
  if (mapCount > 64)
    debug_Print("Warning: Destructible object collision sphere map table exceeds 64 entries\n");
  uint32_t* map = nullptr;
  if (mapCount != 0)
  {
    if (level_BytesFree() < 4 * mapCount)
    {
      debug_Print("Destruct: Not enough sysmem for sphere id lookup table!\n");
      level_Release(mark);
      return nullptr;
    }
    map = static_cast<uint32_t*>(level_AllocClear(4 * mapCount));
  }
  DestructPart* top = nullptr;
  // All nodes are set up before any is linked, because a part may name a parent that comes later
  // in the descriptor.
  for (int i = 0; i < n; ++i)
    hier_InitNode(&parts[i].node);
  for (int i = 0; i < n; ++i)
  {
    const DestructPartRecord& r = s_records[i];
    DestructPart& p = parts[i];
    if (r.parent != -1)
    {
      if (hier_GetChildCount(&parts[r.parent].node) >= DESTRUCT_CHILDREN)
      {
        debug_Print("Destruct: %s part %d has more than %d children\n", name, r.parent,
                    DESTRUCT_CHILDREN);
        level_Release(mark);
        return nullptr;
      }
      hier_AddChild(&parts[r.parent].node, &p.node);
    }
    else if (top == nullptr)
      top = &p;
    p.mass = r.mass;
    p.threshold = r.threshold;
    p.killStrength = r.killStrength;
    p.collisionsUntilDie = r.collisionsUntilDie;
    p.particleId = r.particle;
    if (r.particle != -1)
    {
      p.particleType = particle_FindType(static_cast<uint32_t>(static_cast<uint16_t>(r.particle)));
      if (!p.particleType)
        debug_Print("Destruct: Unable to locate particle type %d\n", r.particle);
    }
    p.spawnCondition = r.spawnCondition;
    p.particleCount = r.particleCount;
    p.particleAlpha = r.particleAlpha;
    p.particleSizeDelta = r.particleSizeDelta;
    for (int k = 0; k < idCount[i]; ++k)
    {
      // Owners are stored as part index + 1, so the cleared value 0 can mean that no part owns the
      // sphere. Part 2 is stored as 3, and destruct_Collide takes the 1 off again.
      uint32_t& owner = map[ids[i][1 + k]];
      if (owner != 0)
        debug_Print("Warning: Destr. Obj Collision sphere is multiply mapped - retaining first "
                    "assignment\n");
      else
        owner = static_cast<uint32_t>(i) + 1;
    }
    // Only the intact mesh is given the sphere ids; it also supplies the part's pivot. The broken
    // one borrows the same attachments below, so both states of a part collide alike.
    p.intact = mesh3d_ExtractPart(source, static_cast<uint16_t>(r.groupA + DESTRUCT_GROUP_BASE), 1,
                                  p.pivot, ids[i]);
    float unused[3];
    p.broken = mesh3d_ExtractPart(source, static_cast<uint16_t>(r.groupB + DESTRUCT_GROUP_BASE), 1,
                                  unused, nullptr);
    if (!p.intact || !p.broken)
    {
      debug_Print("Destruct: %s part %d: no mesh group %u or %u\n", name, i, r.groupA, r.groupB);
      level_Release(mark);
      return nullptr;
    }
    p.broken->attachments = p.intact->attachments;
    p.index = static_cast<uint16_t>(i);
  }
  if (top == nullptr)
  {
    debug_Print("Destruct: %s has no top part\n", name);
    level_Release(mark);
    return nullptr;
  }
  // Pivots become offsets from the parent in a second pass, since a parent's pivot may be read
  // after its child's. A parent at (0, 4, 0) and a child at (1, 6, 0) give the child the offset
  // (1, 2, 0).
  for (int i = 0; i < n; ++i)
  {
    DestructPart& p = parts[i];
    if (const DestructPart* parent = ParentOf(&p))
      vec3_Sub(p.offset, p.pivot, parent->pivot);
    else
      vec3_Copy(p.offset, p.pivot);
  }
  slot->top = top;
  slot->parts = parts;
  slot->partCount = static_cast<uint16_t>(n);
  slot->spare = 0;
  slot->mapCount = mapCount;
  slot->sphereMap = map;
  slot->source = source;
  return slot;
}

DestructInstanceData* destruct_DataOf(WorldOb* ob)
{
  return ob != nullptr ? static_cast<DestructInstanceData*>(ob->record.get()) : nullptr;
}

// Builds an object from the part top and whatever is visible below it, for a whole object as well
// as a broken-off fragment. It starts asleep and isn't in the world yet; destruct_ImmdToDwob adds
// it. Returns null when one of the pools is full, with the entries already taken given back.
ActsysObject* destruct_CreateDwob(DestructDescriptor* desc, DestructPart* top, const Orient* orient,
                                  uint32_t visible, uint32_t broken, float massScale)
{
  const int di = Take(s_dwobUsed);
  const int ii = di >= 0 ? Take(s_dataUsed) : -1;
  const int bi = ii >= 0 ? Take(s_bodyUsed) : -1;
  if (bi < 0)
  {
    debug_Print(di < 0   ? "Destruct: Failed to allocate new DWOB\n"
                : ii < 0 ? "Destruct: Failed to alloc instance data\n"
                         : "Destruct: Failed to alloc motion data\n");
    GiveBack(di, ii, bi);
    return nullptr;
  }
  ActsysObject* dwob = &s_dwobs[di];
  *dwob = ActsysObject{};
  WorldOb* ob = dwob->Ob();
  worldob_Init(ob);
  ob->flags |= DESTRUCT_ASLEEP;
  DestructInstanceData* d = &s_data[ii];
  *d = DestructInstanceData{};
  d->dwob = dwob;
  d->descriptor = desc;
  d->top = top;
  d->visible = visible;
  d->broken = broken;
  d->massScale = massScale;
  d->sphereRecord.descriptor = CollDescriptor{COLLDESC_WORLD, 0, 0, 0, 3, 0, 0.75f, 0.05f, 0.05f};
  d->sphereRecord.collide = reinterpret_cast<void*>(&destruct_Collide);
  Measure m;
  const float* lead = Lead(d, top);
  // The first vertex, placed just as MeasureParts will place it, seeds the bounding box. A top
  // part without vertices uses its lead offset instead.
  if (const Mesh* first = top->intact.get(); first != nullptr && first->positionCount != 0)
  {
    const PositionRecord& v = first->positions[0];
    const float p[3] = {v.x + lead[0], v.y + lead[1], v.z + lead[2]};
    vec3_Copy(m.lo, p), vec3_Copy(m.hi, p);
  }
  else
    vec3_Copy(m.lo, lead), vec3_Copy(m.hi, lead);
  const float origin[3] = {0, 0, 0};
  MeasureParts(d, top, origin, m);
  // The floor avoids dividing by zero for an object without spheres.
  d->invSphereWeight = 1.0f / std::max(m.weight, 1e-20f);
  PlaceSpheres(d);
  for (int k = 0; k < 3; ++k)
    ob->localSphere[k] = 0.5f * (m.lo[k] + m.hi[k]);
  // The box's longest side serves as the radius. It encloses the box even for a cube, whose
  // corners lie about 0.87 of a side from the centre.
  ob->localSphere[3] = std::max({m.hi[0] - m.lo[0], m.hi[1] - m.lo[1], m.hi[2] - m.lo[2]});
  ob->membership.radius = ob->localSphere[3];
  ob->orient = *orient;
  RigidBody* rb = &s_bodies[bi];
  *rb = RigidBody{};
  ob->body = rb;
  float inv[9];
  const float scaled = m.mass * massScale;
  rbody_CalcInertiaTensor(inv, m.lo, m.hi, 0.5f * scaled, 0.5f * scaled);
  rbody_Init(rb, &ob->orient, inv, 0, m.mass, DESTRUCT_GRAVITY);
  // destruct_Work applies the weight itself, sphere by sphere; with the body's own gravity on as
  // well it would count twice.
  rb->Flags |= RB_NO_GRAVITY;
  ob->update = reinterpret_cast<void*>(&destruct_Work);
  ob->draw = reinterpret_cast<void*>(&destruct_Draw);
  ob->record = d;
  ob->classType = 7;
  dwob->kind = ACTSYS_IMMD;
  dwob->classType = 7;
  dwob->sector = -1;
  return dwob;
}

// Creates the object for an instance placed in the level, with all parts visible and none broken.
// The instance's argument picks the descriptor name and its mesh supplies the parts.
ActsysObject* destruct_InstToImmd(R2Instance* instance)
{
  // The entry is the word's low 8 bits, and so is the check: a whole word below a count past
  // 256 would pass and pick another entry.
  const int entry = instance->argument & 0xFF;
  if (entry >= s_module.nameCount)
  {
    debug_Print("Invalid destructible object descriptor table index (worldob 'args')\n");
    return nullptr;
  }
  DestructDescriptor* d =
      destruct_LoadDescriptor(static_cast<Mesh*>(instance->mesh.get()), s_module.names[entry]);
  if (d == nullptr)
    return nullptr;
  Orient o{};
  orient_SetEuler(&o, instance->angles[1], instance->angles[0], instance->angles[2]);
  vec3_Copy(o.pos, instance->pos);
  // The instance's mass is a scale here. Zero, negative, infinite and NaN values become 1, so a
  // level that leaves it at 0 gets the unscaled object.
  const float scale =
      instance->mass > 0.0f && std::isfinite(instance->mass) ? instance->mass : 1.0f;
  ActsysObject* r = destruct_CreateDwob(d, d->top.get(), &o, 0xFFFFFFFFu, 0, scale);
  if (r == nullptr)
    return nullptr;
  r->kind = ACTSYS_IMMD;
  r->instance = instance;
  r->classType = static_cast<int16_t>(instance->classType);
  r->activity = static_cast<uint16_t>(instance->activity | 0x6000);
  return r;
}

// Puts a created object into the world with its collision record. Both failures come before
// worldob_Add and leave no record allocated, so on null the caller only has the pool entries to
// give back, as destruct_BreakPart does.
ActsysObject* destruct_ImmdToDwob(ActsysObject* dwob)
{
  dwob->kind = ACTSYS_DYNAMIC;
  WorldOb* ob = dwob->Ob();
  if (sector_Find(nullptr, ob->orient.pos[0], ob->orient.pos[2]) == nullptr)
    return nullptr;
  ob->instance = dwob->instance.get();
  DestructInstanceData* d = destruct_DataOf(ob);
  ObjColl* rec = objcoll_Alloc(1);
  if (rec == nullptr)
    return nullptr;
  d->sphereRecord.record = rec;
  // The record is given a pointer to d->local, which PlaceSpheres updates in place, so later
  // breaks need no new setup.
  objcoll_Setup(rec, ob, &d->local, &SpheresTransform, OBJCOLL_OBJECTS, &d->sphereRecord);
  objcoll_Activate(rec);
  d->collision = rec;
  worldob_Add(ob, nullptr);
  if (!(ob->flags & DESTRUCT_ASLEEP))
    rec->flags |= OBJCOLL_WORLD;
  return dwob;
}

ActsysObject* destruct_DwobToImmd(ActsysObject* dwob)
{
  // Always stays a live world object.
  dwob->delay = 0;
  return nullptr;
}

// The object's per-step update: it either tears down an object marked dead or applies its weight.
// destruct_Collide only sets the dead flag, so the collision record it is called with stays
// allocated until this runs.
void destruct_Work(WorldOb* ob)
{
  if (!s_module.ready)
    return;
  DestructInstanceData* d = destruct_DataOf(ob);
  if (d == nullptr)
    return;
  if (d->flags & DESTRUCT_DEAD)
  {
    if (auto* rec = d->collision.get())
      objcoll_Free(rec);
    d->collision = nullptr;
    ob->collision = nullptr;
    worldob_Remove(ob);
    ob->flags |= 0x11;
    // The indices are taken from the pointers before ob->record is cleared. The cleared record is
    // also what destruct_DataOf and the live-object queries test for.
    const auto i = static_cast<int>(d->dwob.get() - s_dwobs);
    GiveBack(i, static_cast<int>(d - s_data), static_cast<int>(ob->body.get() - s_bodies));
    ob->record = nullptr;
    return;
  }
  RigidBody* rb = ob->body.get();
  // Each visible part's spheres carry their share of the weight.
  for (uint32_t i = 0; i < d->sphereCount; ++i)
  {
    float c[3];
    orient_LocalToWorld(c, d->spheres[i].centre, &ob->orient);
    // Spreading the weight over the spheres lets an uneven layout turn the object. With 8 spheres
    // at creation, each carries an eighth of Gravity * Mass.
    const float f[3] = {0, rb->Gravity * rb->Mass * SPHERE_WEIGHT * d->invSphereWeight, 0};
    rbody_AddForceAtPoint(rb, c, f);
  }
}

void destruct_Draw(WorldOb* ob)
{
  if (!s_module.ready)
    return;
  DestructInstanceData* d = destruct_DataOf(ob);
  if (d == nullptr)
  {
    debug_Print("Worldob has no destructible object instance data\n");
    return;
  }
  DrawPart(d, d->top.get());
}

// How many particles a shock of strength s gives. Conditions 1 and 2 scale the count with the
// shock once past their limit: a count of 10 at s = 0.75 gives 7 + 1 = 8. Condition 0 gives the
// full count from the part's own threshold up, and other values give none.
int destruct_ParticleCount(const DestructPart* p, float s)
{
  switch (p->spawnCondition)
  {
  case 2:
    return s > 0.5f ? static_cast<int>(s * p->particleCount) + 1 : 0;
  case 1:
    return s > 0.05f ? static_cast<int>(s * p->particleCount) + 1 : 0;
  case 0:
    return s >= p->threshold ? p->particleCount : 0;
  default:
    return 0;
  }
}

// Passes a shock through the object. Mode 1 carries it at full strength up to the object's top,
// then mode 2 hands it down, divided at each part among its children. Parts on the way break off
// or emit particles if it is strong enough. A hidden part ends the walk there.
void destruct_Shock(WorldOb* ob, DestructPart* p, int mode, float s)
{
  DestructInstanceData* d = destruct_DataOf(ob);
  if (d == nullptr || !(d->visible & Bit(p)))
    return;
  if (p != d->top.get() && s >= p->threshold)
    destruct_BreakPart(ob, p);
  if (p->particleType)
    SpawnParticles(ob, p, s);
  if (mode == 1)
  {
    // Up to the object's top, then down.
    if (DestructPart* parent = ParentOf(p); parent != nullptr && p != d->top.get())
    {
      destruct_Shock(ob, parent, 1, s);
      return;
    }
    mode = 2;
  }
  // The division uses all of the part's children, broken off or not: s = 0.75 with 3 children
  // gives each 0.25.
  const float share =
      s * s_module.reciprocal[std::min<uint16_t>(p->node.childCount, DESTRUCT_CHILDREN)];
  EachChild(p, [&](DestructPart* c) { destruct_Shock(ob, c, 2, share); });
}

// Splits the part and everything visible below it off into an object of its own. Hidden parts and
// a fragment's own top are left alone, while the top of the whole hierarchy has nothing to break
// from, so the object is only woken.
void destruct_BreakPart(WorldOb* ob, DestructPart* part)
{
  DestructInstanceData* d = destruct_DataOf(ob);
  DestructPart* parent = ParentOf(part);
  if (parent == nullptr)
  {
    Wake(ob);
    return;
  }
  if (part == d->top.get() || !(d->visible & Bit(part)))
    return;
  float local[3];
  if (!PartOffset(d, part, local))
    return;
  Orient o = ob->orient;
  float world[3];
  orient_LocalToWorld(world, local, &ob->orient);
  // Tested before any mask changes, so a part whose pivot lies outside every sector stays on its
  // object.
  if (sector_Find(nullptr, world[0], world[2]) == nullptr)
    return;
  vec3_Copy(o.pos, world);
  const uint32_t subtree = SubtreeMask(part);
  // Both masks for the fragment are worked out before the object's own are cut down; afterwards
  // the subtree's visible bits would be gone. The parent is marked broken too, so both sides of
  // the joint show their broken mesh.
  const uint32_t visible = d->visible & subtree;
  const uint32_t broken = (d->broken & subtree) | Bit(parent) | Bit(part);
  d->broken |= Bit(parent);
  d->visible &= ~subtree;
  PlaceSpheres(d);
  if (auto* rec = d->collision.get())
    rec->excluded = 0;
  ActsysObject* r =
      destruct_CreateDwob(d->descriptor.get(), part, &o, visible, broken, d->massScale);
  // With the pools full, the part is already hidden on the object and simply disappears.
  if (r == nullptr)
    return;
  r->classType = 7;
  r->activity = 0x6000;
  r->instance = nullptr;
  WorldOb* fragment = r->Ob();
  // Awake, carried on with the object's motion.
  fragment->flags &= ~DESTRUCT_ASLEEP;
  if (RigidBody* from = ob->body.get())
  {
    vec3_Copy(fragment->body->LinearVelocity_WS, from->LinearVelocity_WS);
  }
  if (destruct_ImmdToDwob(r) == nullptr)
  {
    GiveBack(static_cast<int>(r - s_dwobs), static_cast<int>(destruct_DataOf(fragment) - s_data),
             static_cast<int>(fragment->body.get() - s_bodies));
    return;
  }
  SetSpheresFlag(fragment, OBJCOLL_WORLD);
}

// Contact callback: finds the touched part through its sphere, turns the closing speed into a
// shock strength, then breaks, shocks and possibly kills the object. It handles contacts with
// other objects and, when other is null, with the world.
int destruct_Collide(ObjColl* own, ObjColl* other, const float* point, const float* normal,
                     const float* push, uint32_t surface)
{
  (void)push;
  WorldOb* ob = own->object.get();
  DestructInstanceData* d = destruct_DataOf(ob);
  if (d == nullptr || (d->flags & DESTRUCT_DEAD))
    return 0;
  int touched = -1;
  // The first marked sphere decides which part was hit. All marks are cleared, so they can't be
  // taken for a hit at the next contact.
  for (uint32_t i = 0; i < d->local.count; ++i)
    if (d->spheres[i].flags & COLL_SPHERE_HIT)
    {
      if (touched < 0)
        touched = static_cast<int>(i);
      d->spheres[i].flags &= static_cast<uint16_t>(~COLL_SPHERE_HIT);
    }
  // The world's polygons mark no sphere: the object's first stands in.
  if (touched < 0 && other == nullptr && d->local.count != 0)
    touched = 0;
  if (touched < 0)
    return 0;
  float u;
  if (other != nullptr)
  {
    float rel[3];
    vec3_Sub(rel, other->velocity, own->velocity);
    u = Dot(rel, normal);
    // Only a contact with another object wakes this one; touching the world doesn't.
    Wake(ob);
  }
  else
    u = Dot(own->velocity, normal);
  // Strength is the speed along the normal in units of DESTRUCT_UNIT_SPEED, whatever its sign:
  // twice that speed gives s = 2.
  const float s = std::fabs(u) / DESTRUCT_UNIT_SPEED;
  const DestructDescriptor* desc = d->descriptor.get();
  // Read before anything breaks, because destruct_BreakPart repacks the spheres and touched may
  // then point at another one.
  const uint16_t id = d->spheres[touched].index;
  const uint32_t owner = id < desc->mapCount ? desc->sphereMap[id] : 0;
  if (owner == 0 || owner > desc->partCount)
    return 0;
  DestructPart* part = &desc->parts[owner - 1];
  // If this hides the part, the destruct_Shock below stops at its visibility check, so the shock
  // doesn't travel on through the rest of the object.
  if (s >= part->threshold)
    destruct_BreakPart(ob, part);
  destruct_Shock(ob, part, 1, s);
  if (s >= part->killStrength)
  {
    // Strong hits are counted per object, but the limit comes from the part hit this time. A limit
    // of 3 marks the object dead once the count reaches 3, a limit of 0 on the first strong hit,
    // and -1 rules it out for that part.
    ++d->killHits;
    if (part->collisionsUntilDie != -1 &&
        d->killHits >= static_cast<uint32_t>(std::max<int16_t>(part->collisionsUntilDie, 0)))
      d->flags |= DESTRUCT_DEAD;
  }
  if (other == nullptr)
    RollFriction(ob, normal, point, surface);
  return 0;
}

// Takes all objects out of the world at once, without waiting for their updates, then frees the
// pools. Descriptors and names stay loaded.
void destruct_RemoveAll()
{
  for (int i = 0; i < DESTRUCT_POOL; ++i)
  {
    if (!s_dwobUsed[i])
      continue;
    WorldOb* ob = s_dwobs[i].Ob();
    if (DestructInstanceData* d = destruct_DataOf(ob))
    {
      // The record is the module's own, given back here: the world object must not release it.
      if (ObjColl* rec = d->collision.get())
        objcoll_Free(rec);
      ob->collision = nullptr;
      worldob_Remove(ob);
      ob->record = nullptr;
    }
  }
  for (int i = 0; i < DESTRUCT_POOL; ++i)
    s_dwobUsed[i] = s_dataUsed[i] = s_bodyUsed[i] = false;
}

int destruct_LiveCount()
{
  int n = 0;
  for (int i = 0; i < DESTRUCT_POOL; ++i)
    n += s_dwobUsed[i] && s_dwobs[i].Ob()->record ? 1 : 0;
  return n;
}

// Returns the live object with this rank in pool order, or null. The index counts down only on
// live entries, because the tests before it short-circuit, so entries 2 and 5 being live makes
// index 1 return entry 5. Ranks shift when an object is removed.
WorldOb* destruct_Live(int index)
{
  for (int i = 0; i < DESTRUCT_POOL; ++i)
    if (s_dwobUsed[i] && s_dwobs[i].Ob()->record && index-- == 0)
      return s_dwobs[i].Ob();
  return nullptr;
}
