// genanim.cpp -- generic mesh animations (see genanim.h).
#include "truck/engine/genanim.h"

#include <cstring>
#include <initializer_list>

#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx4.h"
#include "truck/engine/obsys.h"
#include "truck/engine/quat.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"

// Loads keyframed part animations for a mesh and its lower levels of detail, then poses and draws
// the parts. genanim_LoadMesh builds one record per level, chained through next, and the head of
// the chain goes into a registry where tripwires find it by id. genanim_Draw picks the level,
// moves the frame on in the head record, evaluates the drawn level's tracks into a pose buffer,
// draws the parts and then moves the lights and sound emitters bound to them. The pose buffer is
// shared by all objects, so a pose lasts only until the next draw.
int genanim_TrackMirrored = 0;
int genanim_BuildPassAnimates = 0;

namespace
{
namespace ee = console::ee;

constexpr const char* LEVEL_LETTERS = "PHMLX";
constexpr int LEVEL_LETTER_COUNT = 5;

struct RegistryEntry
{
  R2Instance* instance;
  GenAnimRecord* record;
};

struct State
{
  RegistryEntry registry[GENANIM_REGISTRY];
  int registered = 0;
  // Starts at -1 because genanim_LoadMesh raises it on entry, which makes the top level 0. Each
  // call takes its own step back before it returns.
  int lodCounter = -1;
  bool warnedRegistry = false, warnedDirectory = false, warnedPose = false;
  GenAnimPose pose[GENANIM_POSE_ENTRIES];
};
State s_anim;

uint32_t Word(const uint8_t* p)
{
  // Copied byte by byte, so p needs no alignment.
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

void Register(R2Instance* instance, GenAnimRecord* record)
{
  // An animation that finds the registry full is still loaded and drawn; genanim_FindById just
  // can't reach it. The message comes once until genanim_ModuleReset.
  if (s_anim.registered == GENANIM_REGISTRY)
  {
    if (!s_anim.warnedRegistry)
      debug_Print(">>> GenAnim: the registry holds %d animations; the rest have no id.\n",
                  GENANIM_REGISTRY);
    s_anim.warnedRegistry = true;
    return;
  }
  s_anim.registry[s_anim.registered++] = {instance, record};
}

// The rotation key's angles (words 1-3) become its normalised quaternion (words 1-4): turned
// about x, then z, then y, each angle truncated.
void ToQuaternion(GenAnimRotationKey* k)
{
  // All three angles are read into the matrix before q is overwritten in place. A key must
  // therefore pass through here once: a second pass would take the quaternion's words for angles.
  float m[16], m3[9];
  mtx4_Identity(m);
  mtx4_RotateX(m, static_cast<int32_t>(k->q[0]));
  mtx4_RotateZ(m, static_cast<int32_t>(k->q[2]));
  mtx4_RotateY(m, static_cast<int32_t>(k->q[1]));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      m3[3 * r + c] = m[4 * r + c];
  quat_FromMtx3(k->q, m3);
  quat_Normalize(k->q);
}

} // namespace

namespace
{
// The part index the track poses: its id needs a directory entry (tag 0-8190) naming it and a
// part of the mesh; -1 when either is missing.
int PartIndex(const GenAnimRecord* r, const Mesh* mesh, uint32_t partId)
{
  bool listed = false;
  for (uint32_t i = 0; i < r->directoryCount && !listed; ++i)
  {
    const GenAnimDirEntry& e = r->directory[i];
    // A size of 8 is the four header bytes and one payload word, the least that leaves an id to
    // read.
    listed = e.tag >= 0 && e.tag <= 8190 && e.size >= 8 && Word(e.payload.get()) == partId;
  }
  if (!listed)
    return -1;
  for (uint32_t p = 0; p < mesh->partCount; ++p)
    if (mesh->parts[p].id == partId)
      return static_cast<int>(p);
  return -1;
}

// One bind for each of the mesh's lights whose part a track poses, its place on the part
// copied from the light as loaded.
void BindLights(GenAnimRecord* r, Mesh* mesh, const char* name)
{
  if (mesh->lightCount == 0 || mesh3d_IsRefused(mesh))
    return;
  LightDef* lights = mesh->lights.get();
  // The first track with the part's id settles the answer. The counting loop and the filling loop
  // both ask this, so the array is exactly as long as the binds written to it.
  auto posed = [&](uint32_t partId)
  {
    for (uint32_t t = 0; t < r->trackCount; ++t)
      if (r->tracks[t]->partId == partId)
        return PartIndex(r, mesh, partId);
    return -1;
  };
  uint32_t n = 0;
  for (uint32_t i = 0; i < mesh->lightCount; ++i)
    n += posed(lights[i].partId) >= 0 ? 1 : 0;
  if (n == 0)
    return;
  auto* binds = static_cast<GenAnimLightBind*>(level_AllocClear(n * sizeof(GenAnimLightBind)));
  // The record's bind count is still 0 here, so the draw's light loop has nothing to do and the
  // rest of the animation works.
  if (binds == nullptr)
  {
    debug_Print(">>> GenAnim: no room to bind %s's lights; they stay put.\n", name);
    return;
  }
  for (uint32_t i = 0, k = 0; i < mesh->lightCount; ++i)
  {
    const int part = posed(lights[i].partId);
    if (part < 0)
      continue;
    GenAnimLightBind& b = binds[k++];
    b.part = static_cast<uint32_t>(part);
    // Kept apart from the light because genanim_Draw overwrites the light's own position and
    // direction. Each pose starts from these copies, so the movement does not pile up from frame
    // to frame.
    std::memcpy(b.local, lights[i].position, sizeof(b.local));
    std::memcpy(b.localDirection, lights[i].direction, sizeof(b.localDirection));
    b.light = &lights[i];
  }
  r->lightBinds = binds;
  r->lightBindCount = n;
}
} // namespace

// The data is a count word, the directory entries, a track count word, then for each track a
// 20-byte header and 28 bytes per key. With one 8-byte entry the tracks start at 16, and a first
// track of 2 translation and 3 rotation keys ends at 16 + 20 + 140 = 176. The record points into
// this data, which must stay in place as long as the record is used.
GenAnimRecord* genanim_BuildRecord(uint8_t* data, uint32_t size, Mesh* mesh, const char* name)
{
  auto corrupt = [name]
  {
    debug_Print(">>> GenAnim: animation data %s is cut short; not animated.\n", name);
    return nullptr;
  };
  // 64 bits wide, so that adding sizes read from the data can't wrap around and slip past the
  // checks against size.
  uint64_t at = 0;
  if (size < 4)
    return corrupt();
  const uint32_t entries = Word(data);
  at = 4;
  GenAnimDirEntry directory[GENANIM_DIRECTORY] = {};
  for (uint32_t i = 0; i < entries; ++i)
  {
    if (at + 4 > size)
      return corrupt();
    int16_t tag, bytes;
    std::memcpy(&tag, data + at, 2);
    std::memcpy(&bytes, data + at + 2, 2);
    // An entry counts its own four header bytes, so anything below 4 is malformed and a 0 would
    // not move on at all. Multiples of four keep the words behind it aligned.
    if (bytes < 4 || (bytes & 3) != 0 || at + static_cast<uint64_t>(bytes) > size)
      return corrupt();
    // Entries past the table's end are dropped but still stepped over, because the tracks begin
    // behind the last one.
    if (i < GENANIM_DIRECTORY)
      directory[i] = {tag, bytes, data + at + 4};
    else if (!s_anim.warnedDirectory)
    {
      debug_Print(">>> GenAnim: %s has %u directory entries; the first %d kept.\n", name, entries,
                  GENANIM_DIRECTORY);
      s_anim.warnedDirectory = true;
    }
    at += static_cast<uint64_t>(bytes);
  }
  if (at + 4 > size)
    return corrupt();
  const uint32_t tracks = Word(data + at);
  at += 4;
  // Every track checked before anything is rewritten.
  uint64_t walk = at;
  for (uint32_t t = 0; t < tracks; ++t)
  {
    if (walk + 20 > size)
      return corrupt();
    // Widened before the sum: two 32-bit key counts can add up to more than 32 bits hold.
    const uint64_t keys = uint64_t{Word(data + walk)} + Word(data + walk + 4);
    walk += 20 + 28 * keys;
    if (walk > size)
      return corrupt();
  }
  // Compared as 64 bits before it is narrowed for the allocation. The record already holds one
  // track pointer, so this leaves room for one more than needed.
  const uint64_t bytes = sizeof(GenAnimRecord) + 4 * uint64_t{tracks};
  if (bytes > level_BytesFree())
    return nullptr;
  auto* r = static_cast<GenAnimRecord*>(level_AllocClear(static_cast<uint32_t>(bytes)));
  if (r == nullptr)
    return nullptr;
  r->directoryCount = entries < GENANIM_DIRECTORY ? entries : GENANIM_DIRECTORY;
  std::memcpy(r->directory, directory, sizeof(directory));
  r->trackCount = tracks;
  for (uint32_t t = 0; t < tracks; ++t)
  {
    auto* track = reinterpret_cast<GenAnimTrack*>(data + at);
    auto* translations = reinterpret_cast<GenAnimTranslationKey*>(data + at + 20);
    // The rotation keys follow straight after the last translation key. Both addresses are stored
    // in the track's header inside the data itself.
    auto* rotations = reinterpret_cast<GenAnimRotationKey*>(translations + track->translationCount);
    track->translations = translations;
    track->rotations = rotations;
    for (uint32_t k = 0; k < track->rotationCount; ++k)
      ToQuaternion(&rotations[k]);
    r->tracks[t] = track;
    at += 20 + 28 * (uint64_t{track->translationCount} + track->rotationCount);
  }
  r->enabled = 1;
  // genanim_Advance takes one off at each wrap; a tripwire can set another count.
  r->loopCount = 65535;
  r->rate = 1.0f;
  r->current = 0.0f;
  r->low = 0.0f;
  // Frames run from 0 to 199, so the default range covers them all.
  r->high = GENANIM_FRAMES - 1.0f;
  r->mesh = mesh;
  // Comes after the directory and the tracks are filled in, since both are searched to find a
  // light's part.
  BindLights(r, mesh, name);
  return r;
}

namespace
{
void FollowLights(WorldOb* ob, const GenAnimRecord* r)
{
  const Mesh* mesh = r->mesh.get();
  for (uint32_t i = 0; i < r->lightBindCount; ++i)
  {
    const LightDef* d = r->lightBinds.get()[i].light.get();
    // The light's place in the mesh's array says how many steps to take along the object's list,
    // so that list must keep the order of the mesh's lights. A light at index 2 is the list's
    // third. If the list is shorter, the light is passed over.
    auto index = static_cast<uint32_t>(d - mesh->lights.get());
    void* l = list_First(&ob->lights);
    for (; l != nullptr && index != 0; --index)
      l = list_Next(&ob->lights, l);
    if (l == nullptr)
      continue;
    auto* light = static_cast<WorldLight*>(l);
    std::memcpy(light->localOffset, d->position, sizeof(light->localOffset));
    std::memcpy(light->localDirection, d->direction, sizeof(light->localDirection));
  }
}

// Has to run before the tracks are evaluated. genanim_EvaluatePose adds the translation to the
// matrix, which would otherwise grow with each draw, and a track with rotation keys alone relies
// on the translation words being zero. Every matrix is set to identity, so a part that no track
// poses stays where the mesh has it.
void ResetPose(uint32_t parts)
{
  const uint32_t n = parts < GENANIM_POSE_ENTRIES ? parts : GENANIM_POSE_ENTRIES;
  std::memset(s_anim.pose, 0, n * sizeof(GenAnimPose));
  for (GenAnimPose& p : s_anim.pose)
    mtx4_Identity(p.m);
}
} // namespace

int genanim_ModuleInit()
{
  genanim_ModuleReset();
  return 1;
}

void genanim_ModuleReset()
{
  // The entries stay in memory but no longer count, so old ids are not found and the next
  // animation takes the first slot.
  s_anim.registered = 0;
  s_anim.lodCounter = -1;
  s_anim.warnedRegistry = s_anim.warnedDirectory = s_anim.warnedPose = false;
}

// Calls itself for each lower mesh, with lodCounter telling which level letter to use. On failure
// *dest stays null and the caller one level up cuts its link to this mesh.
void genanim_LoadMesh(const char* meshName, Ptr32<GenAnimRecord>* dest, Mesh* mesh,
                      R2Instance* instance)
{
  ++s_anim.lodCounter;
  *dest = nullptr;
  const int level = s_anim.lodCounter;
  char name[12] = {};
  // Copies at most 11 characters, which leaves the twelfth as the terminator.
  std::strncpy(name, meshName, 11);
  void* data = nullptr;
  if (level < LEVEL_LETTER_COUNT && std::strlen(name) == 11)
  {
    // Turns the mesh's name into its animation's: at level 1 ABCDEFGHIJK becomes XBADEFGHIHK.
    // Names shorter than 11 characters and levels past the last letter get no data.
    name[0] = 'X', name[2] = 'A', name[9] = LEVEL_LETTERS[level];
    // A level without data is expected (it ends the chain): asked first, so the object system
    // does not report it missing.
    if (obsys_Exists(name))
      data = obsys_LoadFresh(name);
  }
  GenAnimRecord* r =
      data ? genanim_BuildRecord(static_cast<uint8_t*>(data), obsys_GetDataSize(name), mesh, name)
           : nullptr;
  if (r == nullptr)
  {
    debug_Print("\nWarning: GenAnim mesh %s is missing lower LOD '%c' XGA file!\n", meshName,
                level < LEVEL_LETTER_COUNT ? LEVEL_LETTERS[level] : '?');
    debug_Print("\nDisabling lower LODs of previous mesh!\n");
    // The early return has to undo the step too, or the next mesh loaded would start at the wrong
    // letter.
    --s_anim.lodCounter;
    return;
  }
  if (mesh->partCount > GENANIM_POSE_ENTRIES && !s_anim.warnedPose)
  {
    debug_Print(">>> GenAnim: %s has %u parts; parts past %d are not posed.\n", meshName,
                mesh->partCount, GENANIM_POSE_ENTRIES);
    s_anim.warnedPose = true;
  }
  *dest = r;
  if (Mesh* lower = mesh->nextLod.get())
  {
    char lowerName[12] = {};
    if (obsys_GetName(lower, lowerName))
      genanim_LoadMesh(lowerName, &r->next, lower, instance);
    // A level without a record is cut off the mesh itself, which affects every user of that mesh.
    // genanim_Draw draws nothing when the selected mesh has no record in the chain.
    if (r->next.get() == nullptr)
      mesh->nextLod = nullptr;
  }
  --s_anim.lodCounter;
}

namespace
{
GenAnimRecord* LoadFor(Mesh* mesh, R2Instance* instance)
{
  char name[12] = {};
  if (mesh == nullptr || !obsys_GetName(mesh, name))
    return nullptr;
  Ptr32<GenAnimRecord> r;
  genanim_LoadMesh(name, &r, mesh, instance);
  // Only the top level is registered; the lower ones are reached from it through next.
  if (r.get() != nullptr)
    Register(instance, r.get());
  return r.get();
}
} // namespace

namespace
{
// One bind for each of the instance's sound emitters whose part a track of the record poses.
void BindEmitters(GenAnimRecord* r, R2Instance* instance)
{
  InstanceEmitters* list = instance->emitters.get();
  Mesh* mesh = r->mesh.get();
  if (list == nullptr || list->count == 0 || mesh == nullptr)
    return;
  auto posed = [&](uint32_t partId)
  {
    for (uint32_t t = 0; t < r->trackCount; ++t)
      if (r->tracks[t]->partId == partId)
        return PartIndex(r, mesh, partId);
    return -1;
  };
  uint32_t n = 0;
  for (uint32_t i = 0; i < list->count; ++i)
    n += posed(list->records[i].partId) >= 0 ? 1 : 0;
  if (n == 0)
    return;
  auto* binds = static_cast<GenAnimEmitterBind*>(level_AllocClear(n * sizeof(GenAnimEmitterBind)));
  if (binds == nullptr)
  {
    debug_Print(">>> GenAnim: no room to bind an object's sound emitters; they stay put.\n");
    return;
  }
  for (uint32_t i = 0, k = 0; i < list->count; ++i)
  {
    InstanceEmitter& e = list->records[i];
    const int part = posed(e.partId);
    if (part < 0)
      continue;
    GenAnimEmitterBind& b = binds[k++];
    b.part = static_cast<uint32_t>(part);
    // The loaded place is kept here because genanim_Draw writes the posed one into the emitter's
    // local.
    std::memcpy(b.local, e.local, sizeof(b.local));
    b.emitter = &e;
  }
  r->emitterBinds = binds;
  r->emitterBindCount = n;
}
} // namespace

void genanim_Init(WorldOb* ob, R2Instance* instance)
{
  GenAnimRecord* r = LoadFor(static_cast<Mesh*>(ob->mesh.get()), instance);
  ob->record = r;
  if (r == nullptr)
    return;
  // Only an object made from its instance here moves the instance's emitters: every level's
  // record binds them to its own mesh's parts.
  for (GenAnimRecord* level = r; level != nullptr; level = level->next.get())
    BindEmitters(level, instance);
  // Bit 0 of the value switches the animation on and the 16 bits above it are the rate in
  // hundredths of a frame. A value of 201 gives 100 and so one frame per advance; 200 has bit 0
  // clear and stands still.
  r->rate =
      (instance->value & 1) ? static_cast<float>((instance->value >> 1) & 0xFFFF) * 0.01f : 0.0f;
}

ActsysObject* genanim_InstToImmd(R2Instance* instance)
{
  ActsysObject* immd = actsys_InstToImmd(instance);
  if (immd == nullptr)
    return nullptr;
  GenAnimRecord* r = LoadFor(static_cast<Mesh*>(instance->mesh.get()), instance);
  // The class word carries the record's address while the object is an intermediate one, and
  // genanim_ImmdToDwob puts it back on the world object. Zero stands for no animation.
  immd->classWord = r ? ee::AddrOf(r) : 0;
  return immd;
}

ActsysObject* genanim_ImmdToDwob(ActsysObject* immd)
{
  ActsysObject* r = actsys_ImmdToDwob(immd);
  if (r != nullptr)
    r->Ob()->record = ee::HostPtr<void>(r->classWord);
  return r;
}

ActsysObject* genanim_DwobToImmd(ActsysObject* dwob)
{
  return actsys_DwobToImmd(dwob);
}

GenAnimRecord* genanim_FindById(uint32_t id)
{
  // The id is read from the instance at each call, so registered instances must stay in memory. If
  // two share an id, the one registered first is found.
  for (int i = 0; i < s_anim.registered; ++i)
    if (s_anim.registry[i].instance->argument == id)
      return s_anim.registry[i].record;
  return nullptr;
}

int genanim_SetFrame(GenAnimRecord* r, float frame)
{
  // Accepts 0 up to but not including 200, fractions too. The record's own low and high are not
  // consulted.
  if (frame < 0)
    return -1;
  if (frame >= GENANIM_FRAMES)
    return -2;
  r->current = frame;
  return 0;
}

int genanim_SetFrameRange(GenAnimRecord* r, float low, float high)
{
  // Both ends are checked before either is stored, so a refused call leaves the old range whole.
  if (low < 0)
    return -1;
  if (low > high)
    return -2;
  if (high >= GENANIM_FRAMES)
    return -3;
  r->low = low;
  r->high = high;
  return 0;
}

int genanim_SetRate(GenAnimRecord* r, float rate)
{
  r->rate = rate;
  return 0;
}

int genanim_SetEnabled(GenAnimRecord* r, int flag)
{
  r->enabled = flag != 0;
  return 0;
}

int genanim_SetDrawCallback(GenAnimRecord* r, GenAnimBeforeDraw callback)
{
  r->beforeDraw = reinterpret_cast<void*>(callback);
  return 0;
}

int genanim_SetLoopCount(GenAnimRecord* r, uint32_t count)
{
  // Kept apart from loopCount, which genanim_Advance counts down; genanim_GetLoopCount reads this
  // same field.
  r->weatherLoops = count;
  return 0;
}

uint32_t genanim_GetLoopCount(const GenAnimRecord* r)
{
  return r->weatherLoops;
}

void genanim_TW_EntryPoint(void*, const uint8_t* entry, int)
{
  // Byte 5 picks the function, the word at 8 names the animation and the word at 12 is the new
  // value.
  const uint8_t sub = entry[5];
  const uint32_t id = Word(entry + 8), value = Word(entry + 12);
  static const char* const UNKNOWN[6] = {
      "\ngenanim_TW_EntryPoint: unknown genanim id in setFrame\n",
      "\ngenanim_TW_EntryPoint: unknown id in setRate\n",
      "\ngenanim_TW_EntryPoint: unknown id in loopCount\n",
      "\ngenanim_TW_EntryPoint: unknown id in setFrameLow\n",
      "\ngenanim_TW_EntryPoint: unknown id in setFrameHigh\n",
      "\ngenanim_TW_EntryPoint: unknown id in setRate\n"};
  // Checked ahead of the lookup because sub also indexes the six messages.
  if (sub > 5)
  {
    debug_Print("\ngenanim: Unknown tripwire sub function!\n");
    return;
  }
  GenAnimRecord* r = genanim_FindById(id);
  if (r == nullptr)
  {
    debug_Print("%s", UNKNOWN[sub]);
    return;
  }
  switch (sub)
  {
  case 0:
  case 3:
  case 4:
    // The value is unsigned, so one comparison covers both ends. Low and high arrive in separate
    // calls and may cross in between; genanim_Advance stands still while high is below low.
    if (value >= 200)
    {
      debug_Print("%s", sub == 0   ? "genanim_TW_EntryPoint: out of range setFrame\n\n"
                        : sub == 3 ? "genanim_TW_EntryPoint: out of range setFrameLow\n\n"
                                   : "genanim_TW_EntryPoint: out of range setFrameHigh\n\n");
      return;
    }
    (sub == 0 ? r->current : sub == 3 ? r->low : r->high) = static_cast<float>(value);
    return;
  case 1:
    // The value is in hundredths: 150 is 1.5 frames per advance, and the largest allowed, 19900,
    // is 199 frames.
    if (value >= 19901)
    {
      debug_Print("genanim_TW_EntryPoint: out of range setRate\n\n");
      return;
    }
    r->rate = static_cast<float>(value) * 0.01f;
    return;
  case 2:
    // With 0 the animation runs up to high once and then holds there.
    r->loopCount = value;
    return;
  default:
    r->enabled = value;
    return;
  }
}

void genanim_Advance(GenAnimRecord* r)
{
  if (r->rate == 0.0f || r->high < r->low)
    return;
  const float next = r->current + r->rate;
  if (next <= r->high)
    r->current = next;
  else if (r->loopCount > 0)
  {
    // The overshoot carries over: with range 10 to 20, frame 19.5 and rate 1, next is 20.5 and the
    // animation goes on from 10.5. A rate wider than the range could land past high again, as 12 +
    // 5 does in a range of 10 to 12, so the result is capped at high.
    const float wrapped = r->low + (next - r->high);
    r->current = wrapped > r->high ? r->high : wrapped;
    --r->loopCount;
  }
  else
    r->current = r->high;
}

// Writes the entry of the track's part in a buffer that ResetPose has just prepared. A track whose
// part is not found, or lies past the buffer, changes nothing.
void genanim_EvaluatePose(const GenAnimRecord* r, const GenAnimTrack* track, const Mesh* mesh,
                          float t, GenAnimPose* pose)
{
  const int index = PartIndex(r, mesh, track->partId);
  if (index < 0 || index >= GENANIM_POSE_ENTRIES)
    return;
  GenAnimPose& p = pose[index];
  // A frame that no key holds takes the nearest end of the list: the first key before it,
  // the last one after it.
  if (const uint32_t n = track->translationCount)
  {
    const GenAnimTranslationKey* keys = track->translations.get();
    const GenAnimTranslationKey* k = nullptr;
    // The first key that spans t wins, so where one key ends on the frame the next begins, the
    // earlier one is used.
    for (uint32_t i = 0; i < n && k == nullptr; ++i)
      if (keys[i].first <= t && t <= keys[i].end)
        k = &keys[i];
    float at = t;
    if (k == nullptr)
    {
      k = t < keys[0].first ? &keys[0] : &keys[n - 1];
      at = t < keys[0].first ? keys[0].first : k->end;
    }
    // The change is per frame from the key's first: with first 10, end 20, value 5 and change 0.5,
    // frame 14 gives 7. If this is the last key, frame 25 is held at 20 and gives 10.
    for (int c = 0; c < 3; ++c)
      p.words[3 + c] = k->value[c] + (at - static_cast<float>(k->first)) * k->change[c];
  }
  if (const uint32_t n = track->rotationCount)
  {
    const GenAnimRotationKey* keys = track->rotations.get();
    float q[4];
    uint32_t i = 0;
    while (i < n && !(keys[i].frame <= t && t <= keys[i].next))
      ++i;
    if (i == n)
      quat_Copy(q, t < keys[0].frame ? keys[0].q : keys[n - 1].q);
    else if (i + 1 == n || keys[i].next == keys[i].frame)
      quat_Copy(q, keys[i].q); // the last key holds: nothing behind the list is read
    else
    {
      // The case above has taken keys without a span, so this can't divide by zero. From frame 10
      // to 20, t 13 gives 0.3.
      const float u = (t - static_cast<float>(keys[i].frame)) /
                      static_cast<float>(keys[i].next - keys[i].frame);
      quat_Lerp(q, keys[i].q, keys[i + 1].q, u);
      // A straight blend of two unit quaternions comes out shorter than one, which would distort
      // the rotation matrix.
      quat_Normalize(q);
    }
    float m3[9];
    quat_ToMtx3(m3, q);
    // Only the upper 3 by 3 is replaced; the translation in elements 12 to 14 is added afterwards.
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c)
        p.m[4 * row + c] = m3[3 * row + c];
  }
  // A part with translation keys alone moves as well.
  if (track->rotationCount != 0 || track->translationCount != 0)
    for (int c = 0; c < 3; ++c)
      p.m[12 + c] += p.words[3 + c];
}

GenAnimPose* genanim_PoseBuffer()
{
  return s_anim.pose;
}

void genanim_Draw(WorldOb* ob)
{
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (mesh == nullptr)
    return;
  // This pass prepares every level and returns before the frame advances, unless the track's flag
  // asks for animation here as well.
  if (camera_BuildPass && !genanim_BuildPassAnimates)
  {
    mesh3d_BuildAllLODs(mesh);
    return;
  }
  uint32_t level = 0;
  Mesh* drawn = mesh3d_SelectLOD(mesh, &level);
  auto* first = static_cast<GenAnimRecord*>(ob->record.get());
  GenAnimRecord* r = first;
  // Records are matched to levels by mesh address, not by counting levels.
  while (r != nullptr && r->mesh.get() != drawn)
    r = r->next.get();
  if (r == nullptr || !r->enabled || drawn == nullptr || !mesh3d_IsPrepared(drawn))
    return;
  // A callback that returns 0 skips the whole draw, and the frame does not advance either.
  if (auto cb = reinterpret_cast<GenAnimBeforeDraw>(r->beforeDraw.get()))
    if (cb(ob, drawn, r) == 0)
      return;
  ResetPose(drawn->partCount);
  // The head record holds the time for all levels, so the animation carries on at the same frame
  // when the level of detail changes.
  genanim_Advance(first);
  const float t = first->current;
  for (uint32_t i = 0; i < r->trackCount; ++i)
    genanim_EvaluatePose(r, r->tracks[i].get(), drawn, t, s_anim.pose);
  if (genanim_TrackMirrored)
    for (GenAnimPose& p : s_anim.pose)
      for (int e : {0, 4, 8, 12})
        p.m[e] = -p.m[e];
  const auto perPart = reinterpret_cast<GenAnimPerPart>(r->perPart.get());
  // Parts past the end of the pose buffer are drawn unposed with this.
  const GenAnimPose identity = []
  {
    GenAnimPose p{};
    mtx4_Identity(p.m);
    return p;
  }();
  for (uint32_t i = 0; i < drawn->partCount; ++i)
  {
    MeshPart* part = &drawn->parts[i];
    Xform xf;
    xform_FromMtx4(&xf, i < GENANIM_POSE_ENTRIES ? s_anim.pose[i].m : identity.m);
    // Pushed and popped for each part, so that one part's pose does not reach the next. The
    // per-part callback runs with the pose on the stack, and before the clip test, so it is called
    // for parts out of view too.
    mstack_Push(&xf);
    if (perPart)
      perPart(ob, drawn, r, i);
    const int mask = mesh3d_GetClipMask(&part->bounds, 15);
    if (mask != -1)
      mesh3d_DrawPartLit(drawn, part, mask, nullptr);
    mstack_Pop();
  }
  for (uint32_t i = 0; i < r->lightBindCount; ++i)
  {
    const GenAnimLightBind& b = r->lightBinds.get()[i];
    const float* m = b.part < GENANIM_POSE_ENTRIES ? s_anim.pose[b.part].m : identity.m;
    LightDef* d = b.light.get();
    // Always worked out from the stored local place, never from the light's present position.
    mtx4_MulPointTo(d->position, m, b.local);
    mtx4_MulDirTo(d->direction, m, b.localDirection);
  }
  for (uint32_t i = 0; i < r->emitterBindCount; ++i)
  {
    const GenAnimEmitterBind& b = r->emitterBinds.get()[i];
    const float* m = b.part < GENANIM_POSE_ENTRIES ? s_anim.pose[b.part].m : identity.m;
    mtx4_MulPointTo(b.emitter->local, m, b.local);
  }
  // The object's attached lights were made from the top level's lights and keep their own
  // copies of the place: a moved light takes them along (a mesh's lights are shared by every
  // object that draws it, so each object copies them as it draws).
  if (drawn == mesh && r->lightBindCount != 0)
    FollowLights(ob, r);
}
