// truckanim.cpp -- truck meshes, their animation records, poses, mud and drawing.
#include "truck/sim/truckanim.h"

#include <cmath>
#include <cstring>

#include "engine/mesh3d.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx4.h"
#include "truck/engine/obsys.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tmu.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/engine/xform.h"
#include "truck/sim/deform.h"
#include "truck/sim/physics.h"
#include "truck/sim/trucks.h"

// One pose buffer shared by every truck, indexed by mesh part number. truckanim_PosePart writes it
// and DrawPart reads it, so a truck's poses must be set before its own draw and hold only until
// the next truck is posed.
TruckPartSlot truckanim_Slots[TRUCKANIM_SLOTS];

namespace
{
// Indexed by detail level; truckanim_AnimDataName writes the letter at index 9 of the name, so
// level 0 gives 'P'.
constexpr char LEVEL_LETTERS[] = "PHMLX";

struct ShadowSize
{
  float x, z, a, b;
};
// Rows are indexed by truck number, in step with trucks_Info, and handed unchanged to
// shadow_Create.
constexpr ShadowSize SHADOWS[TRUCKS_COUNT] = {
    {4.2f, 4.6f, 128, 128}, {4.4f, 4.4f, 128, 128}, {2.9f, 3.4f, 128, 135}, {3.8f, 4.2f, 128, 118},
    {3.0f, 3.7f, 118, 127}, {2.2f, 2.9f, 128, 108}, {3.5f, 3.6f, 128, 128}, {2.8f, 2.8f, 128, 128},
    {4.4f, 4.4f, 128, 128}, {3.4f, 3.6f, 128, 124}, {4.0f, 4.2f, 128, 124}, {4.0f, 4.2f, 128, 128},
    {3.9f, 4.3f, 128, 128}, {3.9f, 4.3f, 128, 128}, {3.9f, 4.3f, 128, 128}, {3.9f, 4.3f, 128, 128}};

// The two level counters: the records' build and the mud's walk.
int s_buildLevel = -1;
// Both counters rest at -1 and hold the level being worked on while their function recurses. Each
// increment needs its decrement on every way out, or the next walk starts at the wrong level.
int s_mudLevel = -1;
// The slots' mesh part count was refused past 100 once per mesh: one message a mesh.
const Mesh* s_warnedMesh = nullptr;

// Copied bytewise, so the pointer needs no alignment; the bytes are taken in the host's own order.
uint32_t Read32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

int16_t Read16(const uint8_t* p)
{
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The first part with the id wins. A null mesh or an unknown id gives -1, which callers store and
// test later.
int PartIndex(const Mesh* mesh, int id)
{
  for (uint32_t i = 0; mesh != nullptr && i < mesh->partCount; ++i)
    if (mesh->parts[i].id == id)
      return static_cast<int>(i);
  return -1;
}

// Triangles are numbered through the groups in order. The mud arrays are sized by this total and
// indexed by that running number.
uint32_t PartTriangles(const MeshPart* part)
{
  uint32_t n = 0;
  for (uint32_t g = 0; g < part->groupCount; ++g)
    n += part->groups[g].triangleCount;
  return n;
}

// Records are matched to a detail level by mesh pointer, not by position in the chain; null when
// no record belongs to the mesh.
TruckAnimRecord* RecordFor(TruckAnimRecord* r, const Mesh* mesh)
{
  while (r != nullptr && r->mesh.get() != mesh)
    r = r->next.get();
  return r;
}

TruckAnimPart* PartEntry(TruckAnimRecord* r, int id)
{
  for (int i = 0; i < r->partCount; ++i)
    if (r->parts[i].id == id)
      return &r->parts[i];
  return nullptr;
}

// A key covers first up to but not including end, so with keys 0-50 and 50-99, frame 50 takes the
// second. Null when no key covers the frame, and the caller then leaves the slot's value as it
// was.
const TruckAnimKey* FindKey(const TruckAnimKey* keys, uint32_t n, float f)
{
  for (uint32_t i = 0; i < n; ++i)
    if (static_cast<float>(keys[i].first) <= f && f < static_cast<float>(keys[i].end))
      return &keys[i];
  return nullptr;
}

// A 16-bit angle from a float of 65536 units a turn, whatever its size.
int32_t Angle(float a)
{
  return math_PhaseAngle(a);
}

// Object names have a fixed width: 11 characters, then a zero. The copy always reads 11 bytes from
// the source. Callers rely on the fixed positions to overwrite characters 2, 9 or 10 in place.
void Name(char* out, const char* from)
{
  std::memset(out, 0, 12);
  std::memcpy(out, from, 11);
}

// Mesh space to the object's: the object's rotation rows are its axes in the world.
void ToLocal(const WorldOb* ob, const float* world, float* out, bool point)
{
  // A point is first taken relative to the object's position; a direction has no position, so
  // nothing is subtracted.
  float d[3];
  for (int c = 0; c < 3; ++c)
    d[c] = world[c] - (point ? ob->orient.pos[c] : 0.0f);
  // The dot product with each row undoes the object's rotation, which holds as long as the rows
  // are perpendicular unit vectors.
  for (int r = 0; r < 3; ++r)
    out[r] = ob->orient.rot[3 * r] * d[0] + ob->orient.rot[3 * r + 1] * d[1] +
             ob->orient.rot[3 * r + 2] * d[2];
}
// The result comes from the lookup by name, not from the load, and the lookup runs even when no
// such object exists. Callers test the result for null.
TmuTexture* LoadTexture(const char* name)
{
  if (obsys_Exists(name))
    obsys_Load(name);
  return tex_Find(name);
}

// The truck's two tyre textures: the second is the first with frame '1' and, for a letter A to
// J, the letter ten on when that texture exists.
void LoadTyres(int truck, Ptr32<TmuTexture>* first, Ptr32<TmuTexture>* second)
{
  // With an empty name in the truck table both outputs keep what they held.
  char tyre[12];
  Name(tyre, trucks_Info[truck].tyreTexture);
  if (tyre[0] == 0)
    return;
  *first = LoadTexture(tyre);
  tyre[10] = '1';
  if (tyre[9] >= 'A' && tyre[9] <= 'J')
  {
    char later[12];
    std::memcpy(later, tyre, 12);
    // 'A' becomes 'K' and 'J' becomes 'T'. truckanim_TyreBlend later reads this same character,
    // 'K' or above, as the sign that the second tyre may be faded in.
    later[9] = static_cast<char>(later[9] + 10);
    // Without the later texture the name keeps its letter and just the '1' in place of the frame.
    if (obsys_Exists(later))
      std::memcpy(tyre, later, 12);
  }
  *second = LoadTexture(tyre);
}
} // namespace

int truckanim_ModuleInit()
{
  truckanim_ModuleReset();
  return 1;
}

void truckanim_ModuleReset()
{
  // A counter left above -1 would make the next build or mud walk begin at a deeper level.
  s_buildLevel = -1;
  s_mudLevel = -1;
  s_warnedMesh = nullptr;
  for (TruckPartSlot& s : truckanim_Slots)
  {
    s = TruckPartSlot{};
    // The identity leaves a part that is drawn without a pose where its mesh places it.
    mtx4_Identity(s.m);
  }
}

void truckanim_AnimDataName(int truck, int level, char* out)
{
  // The truck number indexes the table unchecked, so callers check its range first. The level is
  // clamped instead: a negative one takes the first letter, one past the end the last allowed
  // level's.
  Name(out, trucks_Info[truck].secondBody);
  out[9] = LEVEL_LETTERS[level < 0 ? 0 : level >= TRUCKANIM_LEVELS ? TRUCKANIM_LEVELS - 1 : level];
}

void truckanim_BodyName(int truck, int scheme, char* out)
{
  // Schemes 1 to 3 replace the last character, so scheme 2 ends the name in '2'. Other values, 0
  // included, keep the name in the table.
  Name(out, trucks_Info[truck].bodyMesh);
  if (scheme >= 1 && scheme <= 3)
    out[10] = static_cast<char>('0' + scheme);
}

// Sets up the object and hangs the truck's body mesh on it, either a fresh copy or the shared one.
// The object itself is returned in every case; a bad truck number or a failed load shows as a null
// mesh.
WorldOb* truckanim_LoadTruckMesh(int truck, int scheme, WorldOb* ob, int ownCopy)
{
  worldob_Init(ob);
  if (truck < 0 || truck >= TRUCKS_COUNT)
    return ob;
  char name[12];
  truckanim_BodyName(truck, scheme, name);
  Mesh* body = nullptr;
  if (ownCopy)
  {
    // The skip flags are set for this load alone and put back to 0, 0 right after it, so that they
    // do not carry over to later loads.
    obsys_SetSkipFlags(0, 1);
    body = static_cast<Mesh*>(obsys_LoadFresh(name));
    obsys_SetSkipFlags(0, 0);
  }
  else
  {
    // The shared body's load skips the textures it refers to: its tyres are loaded first, so
    // that its wheels find them (else they are drawn untextured and never swap).
    Ptr32<TmuTexture> tyres[2];
    LoadTyres(truck, &tyres[0], &tyres[1]);
    obsys_SetSkipFlags(1, 1);
    body = static_cast<Mesh*>(obsys_Load(name));
    obsys_SetSkipFlags(0, 0);
    char second[12];
    std::memcpy(second, name, 12);
    // The 'H' body is linked as the next detail level, with the scheme's digit still in its name.
    // truckanim_LoadTextures walks this link and cuts it again when that level gets no record, so
    // it has to run after this function.
    second[9] = 'H';
    if (body != nullptr && obsys_Exists(second))
      if (auto* h = static_cast<Mesh*>(obsys_Load(second)))
        body->nextLod = h;
  }
  if (body == nullptr)
    return ob;
  auto* bytes = reinterpret_cast<uint8_t*>(body);
  // A zero word means the body brings no collision data. The word is then taken from the 'C'
  // object, whose name is built from the table again and so carries no scheme digit. Just the word
  // is copied, not what it refers to.
  if (Read32(bytes + MESH_COLLISION) == 0)
  {
    char c[12];
    Name(c, trucks_Info[truck].bodyMesh);
    c[2] = 'C';
    if (obsys_Exists(c))
      if (auto* from = static_cast<const uint8_t*>(obsys_Load(c)))
        std::memcpy(bytes + MESH_COLLISION, from + MESH_COLLISION, 4);
  }
  ob->mesh = body;
  ob->instanceWord = static_cast<uint16_t>(truck);
  // The object keeps its own copy of the body's bounding sphere: the centre in the first three
  // floats, the radius in the fourth.
  std::memcpy(ob->localSphere, body->bounds.centre, 12);
  ob->localSphere[3] = body->bounds.radius;
  ob->flags |= 0x80000000u;
  return ob;
}

// An object that already has a shadow gets null, not its existing record, so the caller must keep
// the pointer from the first call.
ShadowRecord* truckanim_LoadShadow(WorldOb* ob, int truck)
{
  // The shadow's height is taken from the body: none without one.
  if (truck < 0 || truck >= TRUCKS_COUNT || trucks_Info[truck].shadowTexture[0] == 0 ||
      (ob->flags & WOB_HAS_SHADOW) || ob->mesh.get() == nullptr)
    return nullptr;
  const ShadowSize& s = SHADOWS[truck];
  char name[12];
  Name(name, trucks_Info[truck].shadowTexture);
  return shadow_Create(ob, name, s.x, s.z, s.a, s.b);
}

void truckanim_FreeShadow(ShadowRecord* shadow)
{
  // Null is accepted because truckanim_LoadShadow returns it for a truck without a shadow.
  if (shadow != nullptr)
    shadow_Free(shadow);
}

// Walks the tagged blocks behind the mesh and returns a pointer into the mesh's own memory, not a
// copy. The result therefore lives as long as the mesh, and scaling the values changes them for
// every user of it.
const float* truckanim_FindMudCoords(const Mesh* mesh, uint32_t meshBytes, const MeshPart* body)
{
  if (mesh == nullptr || body == nullptr || meshBytes < MESH_EXTRA_DATA + 4)
    return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(mesh);
  // The word holds an address in the same 32-bit space as AddrOf, so the difference of the two is
  // a byte offset into the mesh.
  const uint32_t base = console::ee::AddrOf(bytes), extra = Read32(bytes + MESH_EXTRA_DATA);
  // The list lies in the mesh's own object, on a word boundary, and every block is read
  // within it.
  if (extra < base || extra - base > meshBytes - 4 || (extra - base) % 4 != 0)
    return nullptr;
  uint32_t at = extra - base;
  const uint32_t count = Read32(bytes + at);
  at += 4;
  // Six floats a triangle, three s and then three t, so a body of 100 triangles needs a block of
  // at least 600 words.
  const uint32_t wanted = 6 * PartTriangles(body);
  for (uint32_t i = 0; i < count && meshBytes - at >= 4; ++i)
  {
    // A block is a 16-bit id, a 16-bit count of words and then the words. Comparing the count with
    // what remains keeps the offset from ever passing the end, so the unsigned subtractions cannot
    // wrap.
    const auto id = static_cast<uint16_t>(Read16(bytes + at));
    const uint32_t words = static_cast<uint16_t>(Read16(bytes + at + 2));
    at += 4;
    if (words > (meshBytes - at) / 4)
      return nullptr;
    // The first mud block decides: one too short for the body gives null and the search does not
    // go on. A body without triangles gives null too.
    if (id == TRUCKANIM_MUD_BLOCK)
      return words >= wanted && wanted != 0 ? reinterpret_cast<const float*>(bytes + at) : nullptr;
    at += 4 * words;
  }
  return nullptr;
}

uint32_t truckanim_MeshBytes(const Mesh* mesh)
{
  // A mesh without a name counts as 0 bytes, which truckanim_FindMudCoords turns down at once.
  char name[16] = {};
  return mesh != nullptr && obsys_GetName(mesh, name) ? obsys_GetDataSize(name) : 0;
}

// Works in two passes: the first checks every size and count against the object's length, the
// second allocates and fills the record. Data that fails the checks therefore takes nothing from
// the level heap. Part data is copied, but the tracks point into the source, which must stay
// loaded as long as the record is used.
TruckAnimRecord* truckanim_ReadAnimData(int truck, int level, const void* data, uint32_t bytes,
                                        Mesh* mesh)
{
  const auto* d = static_cast<const uint8_t*>(data);
  char name[12];
  truckanim_AnimDataName(truck, level, name);
  const auto refuse = [&name](const char* what)
  {
    debug_Print("TruckAnim: %s refused, %s\n", name, what);
    return nullptr;
  };
  uint32_t at = 0;
  if (d == nullptr || bytes < 4)
    return refuse("no part count");
  const uint32_t partCount = Read32(d);
  at = 4;
  // Every part entry takes at least its id, size and data.
  const uint32_t entryBytes = 4 + sizeof(TruckPartData);
  // Dividing the room instead of multiplying the count keeps a huge count from overflowing and
  // passing the test.
  if (partCount > (bytes - at) / entryBytes)
    return refuse("more parts than the object holds");
  uint32_t partsAt[TRUCKANIM_SLOTS];
  if (partCount > TRUCKANIM_SLOTS)
    return refuse("more parts than the 100 part slots");
  for (uint32_t i = 0; i < partCount; ++i)
  {
    if (bytes - at < entryBytes)
      return refuse("a part runs past the object");
    // The size includes the four bytes of id and size, and is the step to the next entry. Being a
    // multiple of 4 keeps the words that follow on their boundary.
    const int16_t size = Read16(d + at + 2);
    if (size < static_cast<int16_t>(entryBytes) || size % 4 != 0 ||
        static_cast<uint32_t>(size) > bytes - at)
      return refuse("a part's size does not fit its data");
    // Entries differ in length, so their offsets are kept for the second pass.
    partsAt[i] = at;
    at += static_cast<uint32_t>(size);
  }
  if (bytes - at < 4)
    return refuse("no track count");
  const uint32_t trackCount = Read32(d + at);
  at += 4;
  if (trackCount > (bytes - at) / sizeof(TruckAnimTrack))
    return refuse("more tracks than the object holds");
  const uint32_t firstTrack = at;
  for (uint32_t i = 0; i < trackCount; ++i)
  {
    if (bytes - at < sizeof(TruckAnimTrack))
      return refuse("a track runs past the object");
    // A track starts with its translation and rotation key counts. Testing t first and then r
    // against what is left avoids a sum that wraps: with room for 10 keys and t of 4, r may be at
    // most 6.
    const uint32_t t = Read32(d + at), r = Read32(d + at + 4);
    at += sizeof(TruckAnimTrack);
    const uint32_t room = (bytes - at) / sizeof(TruckAnimKey);
    if (t > room || r > room - t)
      return refuse("a track's keys run past the object");
    at += (t + r) * static_cast<uint32_t>(sizeof(TruckAnimKey));
  }
  // The record, its part entries, their data and the track table in one block.
  const uint32_t need = static_cast<uint32_t>(sizeof(TruckAnimRecord)) +
                        partCount * static_cast<uint32_t>(sizeof(TruckAnimPart)) +
                        partCount * static_cast<uint32_t>(sizeof(TruckPartData)) + 4 * trackCount;
  auto* block = static_cast<uint8_t*>(level_Alloc(need));
  if (block == nullptr)
    return refuse("no room in the level heap");
  std::memset(block, 0, need);
  auto* r = reinterpret_cast<TruckAnimRecord*>(block);
  auto* parts = reinterpret_cast<TruckAnimPart*>(block + sizeof(TruckAnimRecord));
  auto* partData = reinterpret_cast<TruckPartData*>(parts + partCount);
  auto* tracks = reinterpret_cast<Ptr32<TruckAnimTrack>*>(partData + partCount);
  r->truck = truck;
  // On the first three levels truckanim_PoseWheel adds steering and spin; below them a wheel has
  // its keyframe pose alone.
  r->steerable = level < 3 ? 1 : 0;
  r->partCount = static_cast<int32_t>(partCount);
  r->trackCount = static_cast<int32_t>(trackCount);
  r->parts = partCount ? parts : nullptr;
  r->tracks = trackCount ? tracks : nullptr;
  r->mesh = mesh;
  for (uint32_t i = 0; i < partCount; ++i)
  {
    parts[i].id = Read16(d + partsAt[i]);
    parts[i].size = Read16(d + partsAt[i] + 2);
    std::memcpy(&partData[i], d + partsAt[i] + 4, sizeof(TruckPartData));
    // Ids that are negative or from 0x4000 up name no mesh part. They get -1, and
    // truckanim_PosePart then answers -4 for them.
    partData[i].meshPart =
        parts[i].id >= 0 && parts[i].id < 0x4000 ? PartIndex(mesh, parts[i].id) : -1;
    parts[i].data = &partData[i];
  }
  at = firstTrack;
  for (uint32_t i = 0; i < trackCount; ++i)
  {
    // The object is placed on word boundaries, as every entry is.
    tracks[i] = reinterpret_cast<TruckAnimTrack*>(const_cast<uint8_t*>(d + at));
    // The keys lie directly behind their track, so the step to the next track depends on both
    // counts, which the first pass has checked.
    at += sizeof(TruckAnimTrack) +
          (tracks[i]->translationCount + tracks[i]->rotationCount) * sizeof(TruckAnimKey);
  }
  r->mudPart = PartIndex(mesh, TRUCKANIM_MUD_BODY);
  // Wheel k is the part with id 100 * k: 0, 100, 200 and 300. Wheels the level lacks stay -1 and
  // match no part when drawing.
  for (int k = 0; k < 4; ++k)
    r->wheelParts[k] = PartIndex(mesh, 100 * k);
  return r;
}

void truckanim_LoadTextures(int truck, Ptr32<TruckAnimRecord>* out, Mesh* mesh)
{
  *out = nullptr;
  // On these returns the output is null, and truckanim_DrawTruck draws nothing for a mesh without
  // a record.
  if (truck < 0 || truck >= TRUCKS_COUNT || trucks_Info[truck].secondBody[0] == 0 ||
      mesh == nullptr)
    return;
  // A level past the limit gets no record, so the caller one level up cuts the mesh chain there.
  if (s_buildLevel + 1 >= TRUCKANIM_LEVELS)
    return;
  ++s_buildLevel;
  const int level = s_buildLevel;
  char name[12];
  truckanim_AnimDataName(truck, level, name);
  const bool exists = obsys_Exists(name);
  if (!exists && level > 0)
  {
    // The chain ends here, and the mesh with it.
    --s_buildLevel;
    return;
  }
  const void* data = exists ? obsys_Load(name) : nullptr;
  // The size comes from the object's name and bounds every read of the data.
  const uint32_t size = data ? obsys_GetDataSize(name) : 0;
  TruckAnimRecord* r = nullptr;
  if (data != nullptr)
    r = truckanim_ReadAnimData(truck, level, data, size, mesh);
  if (r == nullptr)
  {
    // Missing or refused data at the first level: a record of no parts.
    static const uint8_t EMPTY[8] = {};
    // Eight zero bytes read as no parts and no tracks. The record still lets the truck be drawn,
    // with its parts unposed. A deeper level whose object exists but was refused gets one as well;
    // a missing object there ends the chain above.
    r = truckanim_ReadAnimData(truck, level, EMPTY, sizeof(EMPTY), mesh);
  }
  if (r == nullptr)
  {
    --s_buildLevel;
    return;
  }
  *out = r;
  const TruckInfo& info = trucks_Info[truck];
  MeshPart* body = r->mudPart >= 0 ? &mesh->parts[r->mudPart] : nullptr;
  if (info.mudTexture[0] != 0 && body != nullptr)
    if (const float* coords = truckanim_FindMudCoords(mesh, truckanim_MeshBytes(mesh), body))
    {
      char mud[12];
      Name(mud, info.mudTexture);
      r->mudTexture = LoadTexture(mud);
      const uint32_t n = PartTriangles(body);
      // One float for each corner, three a triangle, cleared so that the truck starts without mud.
      auto* amounts = static_cast<float*>(level_AllocClear(12 * n));
      if (r->mudTexture.get() != nullptr && amounts != nullptr)
      {
        // Coordinates, amounts and count are set together. If the texture or the memory is missing
        // the texture is dropped as well, and DrawPart skips the mud pass.
        r->mudCoords = const_cast<float*>(coords);
        r->mudAmounts = amounts;
        r->mudTriangles = n;
      }
      else
        r->mudTexture = nullptr;
    }
  LoadTyres(truck, &r->tyres[0], &r->tyres[1]);
  // The overlay wants texels, so 0.5 becomes 128. The coordinates live in the mesh, which several
  // trucks can share, and the flag stops a second load from multiplying them by 256 again.
  // Triangles marked as having no mud are left alone, since scaling would destroy the marker.
  if (!(mesh->flags & MESH_MUD_SCALED) && body != nullptr && r->mudCoords.get() != nullptr)
  {
    float* c = r->mudCoords.get();
    for (uint32_t t = 0; t < r->mudTriangles; ++t)
      if (c[6 * t] != TRUCKANIM_NO_MUD)
        for (int i = 0; i < 6; ++i)
          c[6 * t + i] *= 256.0f;
    mesh->flags |= MESH_MUD_SCALED;
  }
  if (Mesh* next = mesh->nextLod.get())
  {
    // A level without its data is never drawn: the chain ends before it.
    truckanim_LoadTextures(truck, &r->next, next);
    if (r->next.get() == nullptr)
      mesh->nextLod = nullptr;
  }
  --s_buildLevel;
}

// Has to run before a truck is posed: truckanim_PosePart leaves angles and translations alone
// where no key covers the frame, and values of the truck posed before would show through. With a
// null level just the matrices are reset.
void truckanim_ResetPartSlots(Mesh* level)
{
  const uint32_t parts = level ? level->partCount : 0;
  for (uint32_t i = 0; i < TRUCKANIM_SLOTS; ++i)
  {
    if (i < parts)
    {
      std::memset(truckanim_Slots[i].angle, 0, sizeof(truckanim_Slots[i].angle));
      std::memset(truckanim_Slots[i].translation, 0, sizeof(truckanim_Slots[i].translation));
    }
    mtx4_Identity(truckanim_Slots[i].m);
  }
  if (parts > TRUCKANIM_SLOTS && level != s_warnedMesh)
  {
    s_warnedMesh = level;
    debug_Print("TruckAnim: a level of %u parts, only the first %d are posed\n", parts,
                TRUCKANIM_SLOTS);
  }
}

// Poses one part at a frame into its slot. A track of 0 or more is a part id, a negative one
// counts tracks from -1 for the first. Returns 0, or -1 for no records, -100 for no record of this
// mesh, -2 for no such track, -3 for no part entry and -4 for no mesh part or slot. On -4 outPart
// has already been set, so test the result, not the pointer.
int truckanim_PosePart(TruckAnimRecord* records, int track, Mesh* mesh, TruckPartData** outPart,
                       float frame)
{
  if (records == nullptr)
    return -1;
  TruckAnimRecord* r = RecordFor(records, mesh);
  if (r == nullptr)
    return -100;
  const TruckAnimTrack* t = nullptr;
  if (track < 0)
  {
    // -3 picks tracks[2] and needs at least three tracks. The 64-bit negation also holds for the
    // smallest int, which has no positive counterpart in 32 bits.
    if (-static_cast<int64_t>(track) <= r->trackCount)
      t = r->tracks[-track - 1].get();
  }
  else
    for (int i = 0; i < r->trackCount && t == nullptr; ++i)
      if (r->tracks[i]->partId == static_cast<uint32_t>(track))
        t = r->tracks[i].get();
  if (t == nullptr)
    return -2;
  TruckAnimPart* entry = t->partId < 0x8000 ? PartEntry(r, static_cast<int>(t->partId)) : nullptr;
  if (entry == nullptr)
    return -3;
  TruckPartData* part = entry->data.get();
  if (outPart)
    *outPart = part;
  if (part->meshPart < 0 || static_cast<uint32_t>(part->meshPart) >= mesh->partCount)
    return -4;
  if (part->meshPart >= TRUCKANIM_SLOTS)
  {
    if (mesh != s_warnedMesh)
    {
      s_warnedMesh = mesh;
      debug_Print("TruckAnim: part %d has no slot, the slots hold %d\n", part->meshPart,
                  TRUCKANIM_SLOTS);
    }
    return -4;
  }
  // Translation keys follow the track header directly, and the rotation keys follow those.
  const auto* keys = reinterpret_cast<const TruckAnimKey*>(t + 1);
  TruckPartSlot& slot = truckanim_Slots[part->meshPart];
  if (const TruckAnimKey* k = FindKey(keys, t->translationCount, frame))
    for (int c = 0; c < 3; ++c)
      slot.translation[c] = k->base[c] + (frame - static_cast<float>(k->first)) * k->rate[c];
  if (const TruckAnimKey* k = FindKey(keys + t->translationCount, t->rotationCount, frame))
    for (int c = 0; c < 3; ++c)
      slot.angle[c] = k->base[c] + (frame - static_cast<float>(k->first)) * k->rate[c];
  // Rebuilt from the identity each time, so posing twice does not add up. The order X, Z, Y has to
  // stay, as turning about the axes in another order gives another pose.
  mtx4_Identity(slot.m);
  mtx4_RotateX(slot.m, Angle(slot.angle[0]));
  mtx4_RotateZ(slot.m, Angle(slot.angle[2]));
  mtx4_RotateY(slot.m, Angle(slot.angle[1]));
  // Added directly to the translation row, so the movement is not turned by the part's own
  // rotation.
  for (int c = 0; c < 3; ++c)
    slot.m[12 + c] += slot.translation[c];
  return 0;
}

// Maps suspension from -1 to 1 onto two stretches of one animation: the negative half runs up to
// frame 99, the positive half from 100 to 199. So -0.5 gives 49.5, 0 gives 0 and 0.5 gives 149.5.
// Values outside the range are clamped.
float truckanim_SuspensionFrame(float suspension)
{
  // Not a number poses the rest frame.
  if (!(suspension == suspension))
    return 0.0f;
  const float s = suspension < -1.0f ? -1.0f : suspension > 1.0f ? 1.0f : suspension;
  if (s < 0.0f)
    return 99.0f * -s;
  if (s > 0.0f)
    return 99.0f * s + 100.0f;
  return 0.0f;
}

// Poses a wheel and its extra pieces for the given suspension, then adds steering and spin to the
// wheel part itself. The pieces keep their keyframe pose. When the wheel cannot be posed the
// outputs are a zero centre and the identity.
void truckanim_PoseWheel(TruckAnimRecord* records, int k, int32_t steer, int32_t spin, Mesh* mesh,
                         float* outCentre, float* outMatrix, float suspension)
{
  const float frame = truckanim_SuspensionFrame(suspension);
  TruckPartData* part = nullptr;
  const int id = 100 * k;
  if (truckanim_PosePart(records, id, mesh, &part, frame) != 0 || part == nullptr)
  {
    if (outCentre)
      outCentre[0] = outCentre[1] = outCentre[2] = 0.0f;
    if (outMatrix)
      mtx4_Identity(outMatrix);
    return;
  }
  // Stopping below 100 keeps the piece ids within this wheel: wheel 0 may use 1 to 99, and 100 is
  // already wheel 1.
  for (int p = 1; p <= part->pieces && p < 100; ++p)
    truckanim_PosePart(records, id + p, mesh, nullptr, frame);
  float* m = truckanim_Slots[part->meshPart].m;
  const float pivot[3] = {part->pivot[0] + part->lateral, part->pivot[1], part->pivot[2]};
  float centre[3];
  // Taken before the turn is added, which changes nothing: the turn leaves the pivot where it is.
  mtx4_MulPointTo(centre, m, pivot);
  const TruckAnimRecord* r = RecordFor(records, mesh);
  if (r != nullptr && r->steerable)
  {
    // Spin about the axle, then steer, about the pivot; then the keyframes' pose.
    float turn[16], moved[16];
    mtx4_Identity(turn);
    mtx4_RotateY(turn, steer);
    mtx4_RotateX(turn, spin);
    for (int c = 0; c < 3; ++c)
    {
      float rotated = 0.0f;
      for (int i = 0; i < 3; ++i)
        rotated += pivot[i] * turn[4 * i + c];
      // Moves the turned pivot back onto itself. With a pivot of (1, 0, 0) and a half turn of
      // steering it lands on (-1, 0, 0), so the translation is (2, 0, 0).
      turn[12 + c] = pivot[c] - rotated;
    }
    mtx4_Mul(moved, turn, m);
    std::memcpy(m, moved, sizeof(moved));
  }
  if (outCentre)
    std::memcpy(outCentre, centre, 12);
  if (outMatrix)
    std::memcpy(outMatrix, m, 64);
}

void truckanim_PoseAxles(TruckAnimRecord* records, const float* c0, const float* c1,
                         const float* c2, const float* c3, Mesh* mesh)
{
  // The rear pair runs c3 then c2. The order matters, because the roll's sign and the side that is
  // height-matched below both depend on which centre comes first.
  const float* ends[2][2] = {{c0, c1}, {c3, c2}};
  const int ids[2] = {TRUCKANIM_FRONT_AXLE, TRUCKANIM_REAR_AXLE};
  for (int a = 0; a < 2; ++a)
  {
    TruckPartData* part = nullptr;
    if (truckanim_PosePart(records, ids[a], mesh, &part, 0.0f) != 0 || part == nullptr)
      continue;
    const float* first = ends[a][0];
    const float* second = ends[a][1];
    const float dy = second[1] - first[1], dx = second[0] - first[0];
    // Both differences are made positive, so the sign comes from the heights alone: negative when
    // the first centre is the higher one.
    int32_t angle = math_Atan2(std::fabs(dy), std::fabs(dx));
    if (first[1] > second[1])
      angle = -angle;
    float* m = truckanim_Slots[part->meshPart].m;
    // Rolled about its pivot, then its point half the wheels' x distance out at the second
    // centre's height.
    float roll[16], moved[16];
    mtx4_Identity(roll);
    mtx4_RotateZ(roll, angle);
    for (int c = 0; c < 3; ++c)
    {
      float rotated = 0.0f;
      for (int i = 0; i < 3; ++i)
        rotated += part->pivot[i] * roll[4 * i + c];
      roll[12 + c] = part->pivot[c] - rotated;
    }
    mtx4_Mul(moved, roll, m);
    const float half = 0.5f * std::fabs(dx);
    // With centres at x -1.2 and 1.2 the point lies 1.2 from the pivot, on the second centre's
    // side.
    const float out[3] = {part->pivot[0] + (first[0] < second[0] ? half : -half), part->pivot[1],
                          part->pivot[2]};
    float at[3];
    mtx4_MulPointTo(at, moved, out);
    // The whole axle moves in height alone: if the rolled point is at 0.7 and the second centre at
    // 0.9, it goes up by 0.2.
    moved[13] += second[1] - at[1];
    std::memcpy(m, moved, sizeof(moved));
  }
}

// Measures by posing, so it overwrites the shared slots and leaves them reset. Any pose set before
// the call is lost and must be made again before drawing.
void truckanim_MeasureWheels(TruckAnimRecord* records, TruckWheelGeometry* out, Mesh* mesh)
{
  *out = TruckWheelGeometry{};
  TruckAnimRecord* r = RecordFor(records, mesh);
  if (r == nullptr)
    return;
  float rest0[3] = {}, m[16];
  truckanim_ResetPartSlots(mesh);
  for (int k = 0; k < 4; ++k)
    truckanim_PoseWheel(records, k, 0, 0, mesh, out->pivot[k], m, 0.0f);
  std::memcpy(rest0, out->pivot[0], 12);
  const TruckAnimPart* w0 = PartEntry(r, 0);
  const TruckAnimPart* w3 = PartEntry(r, 300);
  out->radius[0] = w0 ? w0->data->radius : 0.0f;
  out->radius[1] = w3 ? w3->data->radius : 0.0f;
  // The lateral offset counts as half the width, whatever its sign: -0.3 gives a width of 0.6.
  out->width[0] = w0 ? 2.0f * std::fabs(w0->data->lateral) : 0.0f;
  out->width[1] = w3 ? 2.0f * std::fabs(w3->data->lateral) : 0.0f;
  // The first two entries pose wheels 0 and 3 at suspension -1, the last two the same wheels at
  // +1. truckanim_WheelLayout depends on this order.
  const int wheel[4] = {0, 3, 0, 3};
  const float at[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 4; ++i)
  {
    float centre[3];
    truckanim_PoseWheel(records, wheel[i], 0, 0, mesh, centre, m, at[i]);
    out->travel[i] = centre[1] - rest0[1];
  }
  truckanim_ResetPartSlots(mesh);
}

void truckanim_WheelLayout(const TruckWheelGeometry& g, float* layout)
{
  // The target needs room for 20 floats: four pivots in 0-11, radii in 12-13, widths in 14-15 and
  // travel in 16-19.
  for (int k = 0; k < 4; ++k)
    std::memcpy(layout + 3 * k, g.pivot[k], 12);
  layout[12] = g.radius[0], layout[13] = g.radius[1];
  layout[14] = g.width[0], layout[15] = g.width[1];
  // Travel below and above the rest height, as positive distances.
  // Travel to the bump stop (compressed), then to full drop (extended), as distances.
  layout[16] = std::fabs(g.travel[0]), layout[17] = std::fabs(g.travel[1]);
  layout[18] = std::fabs(g.travel[2]), layout[19] = std::fabs(g.travel[3]);
}

// Chooses how the second tyre shows at a given spin: above 60 it replaces the first outright,
// below that it may be laid over it with the returned factor. Swap is always written, and without
// both textures neither happens.
float truckanim_TyreBlend(const TruckAnimRecord* r, float spin, int* swap)
{
  *swap = 0;
  const TmuTexture* second = r->tyres[1].get();
  if (second == nullptr || r->tyres[0].get() == nullptr)
    return 0.0f;
  const float s = std::fabs(spin);
  if (s > 60.0f)
  {
    *swap = 1;
    return 0.0f;
  }
  // Below 'K' the later texture was not found, so the tyre changes at 60 without a fade.
  if (second->name[9] < 'K')
    return 0.0f;
  // The square keeps the fade faint at first: a spin of 30 gives 0.25, and 60 gives 1.
  const float u = s / 60.0f;
  return u * u;
}

namespace
{
// A pass of the part's triangles over what the packets drew, queued with the translucent
// records: texture tex, each corner's texture coordinates (texels, 256 the long side) and alpha
// (0-255) from the callback; a corner of the largest float marks a triangle left out. Queued
// triangles keep their vertices until the frame's translucent pass.
template <typename Corner>
int QueueOverlay(Mesh* level, MeshPart* part, TmuTexture* tex, uint16_t mode, int bias, int mask,
                 Corner corner)
{
  // The translucent context is global. Everything from here until queuing goes back to 0 is
  // recorded with these settings, so no other drawing may come in between.
  TranslucentContext& c = xlucent_Context;
  c.queuing = 1;
  c.mode = mode;
  c.colorSource = nullptr;
  c.texture = tex;
  c.stateIndex = -1;
  // The bias goes into the upper 16 bits, so 10 becomes 0x000A0000. The mask keeps a negative bias
  // from spilling out of its field.
  c.recordFlags = XLUCENT_OWN_BIAS | static_cast<uint32_t>(bias & 0xFFFF) << 16;
  const Xform* top = mstack_Depth > 0 ? mstack_ViewTop : nullptr;
  int queued = 0;
  uint32_t n = 0;
  for (uint32_t g = 0; g < part->groupCount; ++g)
    for (uint32_t t = 0; t < part->groups[g].triangleCount; ++t, ++n)
    {
      const MeshTriangle& tri = part->groups[g].triangles[t];
      float st[3][2], alpha[3];
      if (!corner(n, tri, st, alpha))
        continue;
      ClipVertex* v = xlucent_AllocVertices(3);
      if (v == nullptr)
        break;
      ClipVertex* three[3];
      for (int k = 0; k < 3; ++k)
      {
        ClipVertex& x = v[k];
        std::memset(&x, 0, sizeof(x));
        const uint16_t index = tri.corner[k][0];
        // An index past the mesh's positions gives a zeroed vertex instead of a read outside the
        // array.
        const PositionRecord p =
            index < level->positionCount ? level->positions[index] : PositionRecord{};
        const float pos[3] = {p.x, p.y, p.z};
        float* out = &x.x;
        // The vertex is transformed here by the matrix on top of the stack, so the part's own
        // matrix must still be pushed. With an empty stack the mesh position is used as it is.
        for (int i = 0; i < 3; ++i)
          out[i] = top ? top->mtx[i] * pos[0] + top->mtx[i + 3] * pos[1] +
                             top->mtx[i + 6] * pos[2] + top->trans[i]
                       : pos[i];
        x.s = x.screen.s0 = st[k][0];
        x.t = x.screen.t0 = st[k][1];
        x.r = x.g = x.b = x.screen.r = x.screen.g = x.screen.b = 255.0f;
        x.a = x.screen.a = alpha[k];
        three[k] = &x;
      }
      xlucent_ClipTriangle(three, mask);
      ++queued;
    }
  c.queuing = 0;
  c.texture = nullptr;
  ps2draw_TranslucentFlag = 1;
  return queued;
}

// The mud pass over the body: each corner's mud coordinates, its amount as alpha (times the
// drawing's fade when that is not 1.0); the depth bias raised by 10.
void MudPass(Mesh* level, MeshPart* body, const TruckAnimRecord* r, int mask)
{
  const float* coords = r->mudCoords.get();
  const float* amounts = r->mudAmounts.get();
  const float fade = mesh3d_ColorState.alpha;
  const uint16_t mode = MAT_TRANSLUCENT | MAT_S_WRAPS | MAT_T_WRAPS;
  QueueOverlay(level, body, r->mudTexture.get(), mode, gfx_GetDepthBias() + 10, mask,
               [&](uint32_t n, const MeshTriangle&, float st[3][2], float alpha[3])
               {
                 // The marker stands in the first of the triangle's six values, which is why one
                 // test covers all three corners.
                 if (n >= r->mudTriangles || coords[6 * n] == TRUCKANIM_NO_MUD)
                   return false;
                 bool any = false;
                 for (int k = 0; k < 3; ++k)
                 {
                   st[k][0] = coords[6 * n + k];
                   st[k][1] = coords[6 * n + 3 + k];
                   alpha[k] = fade != 1.0f ? amounts[3 * n + k] * fade : amounts[3 * n + k];
                   any = any || alpha[k] > 0.0f;
                 }
                 // A triangle without mud on any corner is not queued.
                 return any;
               });
}

// The second tyre faded in over the first: the wheel's own texture coordinates, alpha the
// factor.
void TyrePass(Mesh* level, MeshPart* wheel, TmuTexture* second, float factor, int mask)
{
  // A factor of 0.25 gives an alpha of 63.75; factors above 1 count as 1.
  const float alpha = 255.0f * (factor > 1.0f ? 1.0f : factor);
  QueueOverlay(level, wheel, second, MAT_TRANSLUCENT | MAT_S_WRAPS | MAT_T_WRAPS,
               gfx_GetDepthBias() + 5, mask,
               [&](uint32_t, const MeshTriangle& tri, float st[3][2], float a[3])
               {
                 for (int k = 0; k < 3; ++k)
                 {
                   // The third index of a corner selects its texture coordinates, and one out of
                   // range reads as 0, 0.
                   const uint16_t i = tri.corner[k][2];
                   const bool in = level->coords.get() != nullptr && i < level->coordCount;
                   st[k][0] = in ? level->coords[2u * i] : 0.0f;
                   st[k][1] = in ? level->coords[2u * i + 1] : 0.0f;
                   a[k] = alpha;
                 }
                 return true;
               });
}

// The tyre's materials of a wheel part, swapped for the draw and back.
void SwapTyres(MeshPart* part, TmuTexture* from, TmuTexture* to)
{
  // Matching on the current texture leaves the wheel's other materials alone. The materials belong
  // to the shared mesh, so the caller must swap back with the arguments reversed before another
  // truck is drawn.
  for (uint32_t g = 0; g < part->groupCount; ++g)
    if (Material* m = part->groups[g].material.get(); m && m->texture.get() == from)
      m->texture = to;
}

// One part under its slot's matrix: the packets (built again first when `rebuild`: a dent
// moved its vertices since), then the tyre fade and the mud pass. True when it was drawn.
bool DrawPart(Mesh* level, const TruckAnimRecord* r, int index, float fade, bool rebuild)
{
  MeshPart* part = &level->parts[index];
  Xform xf;
  // Parts past the last slot are drawn with slot 0's matrix.
  xform_FromMtx4(&xf, index < TRUCKANIM_SLOTS ? truckanim_Slots[index].m : truckanim_Slots[0].m);
  mstack_Push(&xf);
  // The test needs the part's matrix on the stack, as the bounds are in the part's own space. A
  // result of -1 means nothing is visible, but the pop below must still run.
  const int mask = mesh3d_GetClipMask(&part->bounds, 15);
  if (mask != -1)
  {
    if (rebuild)
      mesh3d_DrawPartRebuilt(level, part, mask);
    else
      mesh3d_DrawPartLit(level, part, mask, nullptr);
    // The overlays use the same matrix and clip mask as the part, so they are queued before the
    // pop.
    if (fade > 0.0f)
      TyrePass(level, part, r->tyres[1].get(), fade, mask);
    if (index == r->mudPart && r->mudTexture.get() != nullptr && r->mudAmounts.get() != nullptr)
      MudPass(level, part, r, mask);
  }
  mstack_Pop();
  return mask != -1;
}
} // namespace

void truckanim_DrawTruck(TruckAnimRecord* records, WorldOb* ob, void* deformation, int resetCombine,
                         const float* wheelSpin, TruckAnimChannel* channels)
{
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (mesh == nullptr || !mesh3d_IsPrepared(mesh))
    return;
  uint32_t levelNumber = 0;
  Mesh* level = mesh3d_SelectLOD(mesh, &levelNumber);
  // The slots must hold poses made for this same level, as they are indexed by its part numbers.
  TruckAnimRecord* r = RecordFor(records, level);
  if (r == nullptr || !mesh3d_IsPrepared(level))
    return;
  mesh3d_SetSecondColor(1, 1, 1, 1);
  if (mesh3d_GetClipMask(&level->bounds, 15) == -1)
    return;
  // This truck's dents, in the shared mesh for its own draw only.
  const uint32_t rebuild = deformation ? deform_SwapIn(level, deformation) : 0;
  const auto draw = [&](uint32_t i, float fade)
  {
    // The mask has one bit for each of the first 32 parts; parts beyond that are never rebuilt.
    const bool again = i < 32 && (rebuild & (1u << i)) != 0;
    // A part that was out of view was not rebuilt, so it is not reported as done.
    if (DrawPart(level, r, static_cast<int>(i), fade, again) && again)
      deform_Rebuilt(deformation, level, i);
  };
  const uint32_t parts = level->partCount;
  for (uint32_t i = 0; i < parts; ++i)
  {
    if (static_cast<int>(i) == r->mudPart)
      continue;
    MeshPart* part = &level->parts[i];
    int swap = 0;
    float fade = 0.0f;
    for (int k = 0; k < 4; ++k)
      if (r->wheelParts[k] == static_cast<int>(i) && wheelSpin != nullptr)
        fade = truckanim_TyreBlend(r, wheelSpin[k], &swap);
    if (swap)
      SwapTyres(part, r->tyres[0].get(), r->tyres[1].get());
    draw(i, fade);
    if (swap)
      SwapTyres(part, r->tyres[1].get(), r->tyres[0].get());
  }
  // The body comes after the other parts, and its mud pass with it. It never takes a tyre fade.
  if (r->mudPart >= 0)
    draw(static_cast<uint32_t>(r->mudPart), 0.0f);
  if (deformation)
    deform_SwapOut(level, deformation);
  if (resetCombine)
    tex_SetCombine(0, 1, 0, 1, 0, 0, 0);
  trucks_DrawChannels(ob, channels);
}

void truckanim_AddMud(WorldOb* ob, TruckAnimRecord* records, const float* point,
                      const float* direction, float amount, float spread, float floor)
{
  // Each call handles one detail level and then calls itself with the same head of the chain, the
  // counter telling it how far to walk. The walk ends where the chain or the level limit does, so
  // mud stays alike when the level changes.
  ++s_mudLevel;
  TruckAnimRecord* r = records;
  for (int i = 0; i < s_mudLevel && r != nullptr; ++i)
    r = r->next.get();
  if (r == nullptr || s_mudLevel >= TRUCKANIM_LEVELS)
  {
    --s_mudLevel;
    return;
  }
  float p[3], dir[3];
  ToLocal(ob, point, p, true);
  ToLocal(ob, direction, dir, false);
  // The direction's length is the reach of the spray, not just its heading. Below 0.01 there is no
  // usable heading and the level is passed over.
  const float d = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  Mesh* mesh = r->mesh.get();
  float* amounts = r->mudAmounts.get();
  const float low = floor < 0.0f ? 0.0f : floor > 255.0f ? 255.0f : floor;
  if (amounts != nullptr && d >= 0.01f && mesh != nullptr && r->mudPart >= 0 && amount == amount)
  {
    const float u[3] = {dir[0] / d, dir[1] / d, dir[2] / d};
    // The limit the amount moves towards: full mud when adding, the floor when taking away.
    // Corners already there are skipped.
    const float cap = amount > 0.0f ? 255.0f : low;
    const MeshPart& body = mesh->parts[r->mudPart];
    uint32_t t = 0;
    for (uint32_t g = 0; g < body.groupCount; ++g)
      for (uint32_t n = 0; n < body.groups[g].triangleCount && t < r->mudTriangles; ++n, ++t)
        for (int c = 0; c < 3; ++c)
        {
          float& a = amounts[3 * t + c];
          if (a == cap)
            continue;
          const uint16_t index = body.groups[g].triangles[n].corner[c][0];
          if (index >= mesh->positionCount)
            continue;
          const PositionRecord& v = mesh->positions[index];
          const float q[3] = {v.x, v.y, v.z};
          // Leaves out corners lying on the far side of the mesh origin along the spray: one
          // heading straight up reaches corners at or below the origin's height.
          if (q[0] * u[0] + q[1] * u[1] + q[2] * u[2] > 0.0f)
            continue;
          const float w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
          // The spray is a cone with its tip at the point. This is the distance along its axis,
          // and the negated test below also drops values that are not numbers.
          const float along = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
          if (!(along >= 0.0f && along < d))
            continue;
          float off2 = 0.0f;
          for (int i = 0; i < 3; ++i)
          {
            const float o = w[i] - along * u[i];
            off2 += o * o;
          }
          // The cone widens with distance: a spread of 0.5 reaches 1 unit sideways at 2 units
          // along. Squares are compared, which saves a root.
          const float reach = spread * along;
          if (reach < 0.0f || off2 > reach * reach)
            continue;
          // The effect fades to nothing at the end of the reach: an amount of 0.5 halfway along
          // adds 128 * 0.5 * 0.5 = 32. A corner at 240 then stops at 255.
          const float next = a + 128.0f * amount * (1.0f - along / d);
          a = next < low ? low : next > 255.0f ? 255.0f : next;
        }
  }
  truckanim_AddMud(ob, records, point, direction, amount, spread, floor);
  --s_mudLevel;
}

void flame_SetPartState(const FlameDrawState* state)
{
  TmuTexture* t = state ? state->texture.get() : nullptr;
  // Without a state or texture the previous binding stays in force.
  if (t == nullptr)
    return;
  tex_Bind(t);
  tex_SetClamp(t, (state->flags & MAT_S_WRAPS) != 0, (state->flags & MAT_T_WRAPS) != 0);
  // The one-value set-up (250 for format 11) and the combine set-ups are empty entry points
  // of the render layer here: binding and clamping are what take effect.
}
