// artob.cpp -- articulated objects: the type registry, the records and their bone nodes, the
// channels' sequences and key cursors, the pose from the bone program, the class's conversions.
#include "truck/sim/artob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/engine/worldob.h"

namespace
{
// Animates articulated objects out of fixed pools of records, instances, bone nodes and cursor
// blocks, which artob_ModuleReset must chain into free lists before anything else is called. Types
// are registered by name; artob_Create finds one, builds its skeleton and ties it to an instance,
// and artob_Free gives both back. Each draw picks idle channels' sequences, evaluates the keys
// into the type's working pose, advances the clocks and then walks the bone program through the
// pose stack to place the nodes.
constexpr int RECORDS = 16;
constexpr int INSTANCES = 16;
constexpr int NODES = 512;
constexpr int CURSOR_BLOCKS = 512;
constexpr int NODE_TABLE = 128;
constexpr float DEGREES_TO_UNITS = 182.04167f; // 65535 / 360

// A record hangs on typeLink both in the free list and in its type's list, so it can be in only
// one of them at a time.
ArtobRecord s_records[RECORDS];
ArtobInstance s_instances[INSTANCES];
ArtobNode s_nodes[NODES];
ArtobCursors s_cursors[CURSOR_BLOCKS];
Ptr32<ArtobRecord> s_freeRecords;
Ptr32<ArtobInstance> s_freeInstances, s_live;
Ptr32<ArtobNode> s_freeNodes;
Ptr32<ArtobCursors> s_freeCursors;
Ptr32<ArtobType> s_types;
ArtobInstance* s_last = nullptr;
// Scratch index from bone + 1 to node, refilled by each artob_BuildPose call and valid only within
// it.
ArtobNode* s_nodeTable[NODE_TABLE];

// Unlinks the head, or returns null when the pool is empty. The element keeps its old next pointer
// and contents, so callers reset it before use.
template <typename T> T* Take(Ptr32<T>& list)
{
  T* t = list.get();
  if (t)
    list = t->next;
  return t;
}

void FreeNodes(Ptr32<ArtobNode>& list)
{
  while (ArtobNode* n = list.get())
  {
    // The list moves on before next is overwritten, since the same field links the free list; the
    // caller's list ends up empty.
    list = n->next;
    n->next = s_freeNodes;
    s_freeNodes = n;
  }
}

// Finds a bone's key cursor in blocks of four, where index 0 is the root: index 6 is slot 2 of the
// second block. A chain that is too short gives null.
int32_t* Cursor(ArtobChannel& c, uint64_t bone)
{
  ArtobCursors* block = c.cursors.get();
  for (uint64_t b = bone / 4; block && b > 0; --b)
    block = block->next.get();
  return block ? &block->key[bone % 4] : nullptr;
}

// Returns the index rather than the sequence because the tracks and transitions are looked up by
// the same index. The first match wins, and -1 means none.
int FindSequence(const ArtobType* t, int id)
{
  const ArtobSequence* s = t->sequences.get();
  for (uint64_t i = 0; s && i < t->sequenceCount; ++i)
    if (s[i].id == id)
      return static_cast<int>(i);
  return -1;
}

void ApplyKey(Pose* pose, const ArtobKey& k, float t)
{
  // A key holds a start angle and a rate per frame. An angle of 10 degrees at rate 2, begun at
  // frame 5, is 16 degrees at frame 8, or 2912 units after truncation.
  const float d = t - static_cast<float>(k.start);
  int32_t units[3];
  for (int i = 0; i < 3; ++i)
    units[i] = static_cast<int32_t>((k.angle[i] + d * k.rate[i]) * DEGREES_TO_UNITS);
  pose_RotateZYX(pose, units[2], units[1], units[0]);
}

// The push entries give the node of their bone + 1 their skin bone; the root takes the lowest
// id from 1 up that no entry uses.
void AssignLodBones(ArtobRecord* r, int lod)
{
  const ArtobType* t = r->type.get();
  const ArtobLod& l = t->lodTable[lod];
  ArtobNode* nodes[NODE_TABLE];
  int count = 0;
  for (ArtobNode* n = r->nodes[lod].get(); n && count < NODE_TABLE; n = n->next.get())
    nodes[count++] = n;
  const ArtobBoneOp* ops = l.program.get();
  bool used[256] = {};
  for (uint64_t i = 0; ops && i < l.count; ++i)
    if (ops[i].operation == 0)
    {
      // An entry whose bone has no node is passed over, but its skin bone is still marked as used
      // below.
      if (ops[i].bone >= 0 && ops[i].bone + 1 < count)
        nodes[ops[i].bone + 1]->skinBone = ops[i].skinBone;
      if (ops[i].skinBone >= 0 && ops[i].skinBone < 256)
        used[ops[i].skinBone] = true;
    }
  if (count > 0)
  {
    // With 1, 2 and 4 in use the root gets 3. The search stops at 255, which is given without a
    // test.
    int id = 1;
    while (id < 255 && used[id])
      ++id;
    nodes[0]->skinBone = id;
  }
}
} // namespace

void artob_ModuleReset()
{
  s_freeRecords = nullptr, s_freeInstances = nullptr, s_live = nullptr;
  s_freeNodes = nullptr, s_freeCursors = nullptr, s_types = nullptr, s_last = nullptr;
  // Filled from the back so that the free list hands out element 0 first.
  for (int i = RECORDS - 1; i >= 0; --i)
  {
    s_records[i] = ArtobRecord{};
    s_records[i].typeLink = s_freeRecords;
    s_freeRecords = &s_records[i];
  }
  for (int i = INSTANCES - 1; i >= 0; --i)
  {
    s_instances[i] = ArtobInstance{};
    s_instances[i].next = s_freeInstances;
    s_freeInstances = &s_instances[i];
  }
  // Nodes and cursor blocks are only relinked here; their contents are reset when they are taken.
  for (int i = NODES - 1; i >= 0; --i)
  {
    s_nodes[i].next = s_freeNodes;
    s_freeNodes = &s_nodes[i];
  }
  for (int i = CURSOR_BLOCKS - 1; i >= 0; --i)
  {
    s_cursors[i].next = s_freeCursors;
    s_freeCursors = &s_cursors[i];
  }
}

int artob_RegisterType(ArtobType* type)
{
  // A second type of the same name is refused with 0. An accepted type is linked in place, not
  // copied, so it must outlive its registration.
  if (artob_FindType(type->name))
    return 0;
  type->link = s_types;
  type->instances = nullptr;
  s_types = type;
  return 1;
}

ArtobType* artob_FindType(const char* name)
{
  // The name is cut to 12 bytes and padded with zeros, and all 12 are compared, so registered
  // names need the same zero padding.
  char key[12] = {};
  std::memcpy(key, name, std::min(std::strlen(name), sizeof(key)));
  for (ArtobType* t = s_types.get(); t; t = t->link.get())
    if (std::memcmp(t->name, key, sizeof(key)) == 0)
      return t;
  return nullptr;
}

ArtobRecord* artob_NewSkeleton(const char* typeName, R2Instance* instance, ActsysObject* immd)
{
  ArtobType* t = artob_FindType(typeName);
  if (t == nullptr || !s_freeRecords)
    return nullptr;
  // All or nothing: every level's nodes, else the record stays in the pool.
  const uint64_t lods = t->lods < ARTOB_LODS ? t->lods : ARTOB_LODS;
  // Counting stops as soon as there are enough: 3 levels of 20 bones need 3 x 21 = 63 nodes, the
  // root being the extra one.
  uint64_t free = 0;
  for (ArtobNode* n = s_freeNodes.get(); n && free < lods * (t->bones + 1); n = n->next.get())
    ++free;
  // The node table also limits a type to 127 bones, because the root takes one entry.
  if (t->bones + 1 > NODE_TABLE || free < lods * (t->bones + 1))
    return nullptr;
  // Taken by hand because free records are chained through typeLink, not the next field that Take
  // follows.
  ArtobRecord* r = s_freeRecords.get();
  s_freeRecords = r->typeLink;
  *r = ArtobRecord{};
  r->type = t;
  WorldOb* ob = r->actsys.Ob();
  worldob_InitWithMesh(ob, t->mesh.get());
  if (instance)
  {
    // Position comes from the placed instance. Rotation comes from the intermediate object when
    // there is one, otherwise from the second of the instance's angles alone.
    std::memcpy(ob->orient.pos, instance->pos, sizeof(ob->orient.pos));
    if (immd)
      std::memcpy(ob->orient.rot, immd->Rotation(), sizeof(ob->orient.rot));
    else
      orient_SetEuler(&ob->orient, instance->angles[1], 0, 0);
    ob->scale = instance->scale;
    ob->classType = instance->classType;
    ob->instanceWord = instance->activity;
    ob->instanceValue = instance->argument;
    ob->instance = instance;
  }
  else
    ob->orient.pos[0] = 0.0f, ob->orient.pos[1] = 3.0f, ob->orient.pos[2] = 150.0f;
  worldob_Add(ob, nullptr);
  ob->draw = reinterpret_cast<void*>(&artob_Draw);
  // The way back from the world object to its record, which artob_Draw and artob_DwobToImmd rely
  // on.
  ob->record = r;
  r->typeLink = t->instances;
  t->instances = r;
  for (uint64_t lod = 0; lod < lods; ++lod)
  {
    // Appending at the tail keeps node j at list position j with bone j - 1, the root being -1.
    // AssignLodBones and artob_BuildPose index nodes by position, so this order must hold.
    Ptr32<ArtobNode>* tail = &r->nodes[lod];
    for (uint64_t j = 0; j <= t->bones; ++j)
    {
      ArtobNode* n = Take(s_freeNodes);
      *n = ArtobNode{};
      orient_ResetRotation(&n->orient);
      n->bone = static_cast<int32_t>(j) - 1;
      *tail = n;
      tail = &n->next;
    }
    AssignLodBones(r, static_cast<int>(lod));
  }
  return r;
}

// The nodes and cursor blocks go back to their pools before the record is cleared, since clearing
// drops the only pointers to them. The owning instance is not touched; artob_Free handles that.
void artob_DeleteSkeleton(ArtobRecord* r)
{
  worldob_Remove(r->actsys.Ob());
  artob_StopAllChannels(r);
  for (Ptr32<ArtobNode>& list : r->nodes)
    FreeNodes(list);
  if (ArtobType* t = r->type.get())
    for (Ptr32<ArtobRecord>* at = &t->instances; at->get(); at = &at->get()->typeLink)
      if (at->get() == r)
      {
        *at = r->typeLink;
        break;
      }
  *r = ArtobRecord{};
  r->typeLink = s_freeRecords;
  s_freeRecords = r;
}

ArtobInstance* artob_Create(const char* model, R2Instance* instance, ActsysObject* immd)
{
  // Cleared first, so artob_LastCreated gives null after a failed call and not an older object.
  s_last = nullptr;
  if (model == nullptr || std::strlen(model) != 6 || !s_freeInstances)
    return nullptr;
  // Builds the type name around the six-character model: ABCDEF becomes XKOABCDEFP0, 11 characters
  // and a closing zero in the 12 bytes.
  char name[12] = {};
  std::memcpy(name, "XKO", 3);
  std::memcpy(name + 3, model, 6);
  std::memcpy(name + 9, "P0", 2);
  ArtobRecord* r = artob_NewSkeleton(name, instance, immd);
  if (r == nullptr)
    return nullptr; // no such type: the instance is not taken
  ArtobInstance* a = Take(s_freeInstances);
  *a = ArtobInstance{};
  a->next = s_live;
  s_live = a;
  a->record = r;
  r->instance = a;
  // The argument packs several fields: 0x3024 gives behaviour 4 from the low four bits, path 2
  // from the next four and group 3 from bits 12 to 14.
  const uint32_t argument = instance ? instance->argument : 0;
  a->path = static_cast<int32_t>((argument >> 4) & 15);
  if (instance)
  {
    PathSector* sector = nullptr;
    const float xz[2] = {instance->pos[0], instance->pos[2]};
    // When no sector is found pathSector stays null, which the code below tests for.
    if (path_FindSector(&sector, xz, nullptr, a->path))
      a->pathSector = sector;
  }
  a->group = a->groupCopy = static_cast<int32_t>((argument >> 12) & 7);
  const float scale = instance ? instance->scale : 1.0f;
  // A scale of zero is treated as 1 to avoid dividing by it.
  a->inverseScale = scale != 0.0f ? 1.0f / scale : 1.0f;
  a->behaviour = static_cast<int32_t>(argument & 15);
  if (a->behaviour == 0)
  {
    // A track crosser: a place on its sector's far edge, the clock, and its walk looping.
    a->lateral = 0.5f * rand_Float();
    if (PathSector* s = a->pathSector.get())
      pathsector_GetFarEdgePoint(a->target, s, a->lateral);
    a->clock = gameloop_Clock.frameCounterF;
    a->step = 2.0f, a->half = 0.5f;
    artob_StartSequence(r, 0, 0, 1);
    artob_SetChannelSpeed(r, 0, 1.0f);
  }
  else if (a->behaviour == 4 && r->type->behaviour == 2)
  {
    // Channels 0 and 5 are left out, so artob_PickSequences does not start anything on them by
    // itself.
    for (int c : {1, 2, 3, 4, 6, 7, 8, 9})
      artob_SetAutoPlay(r, c, 1);
    artob_SetChannelSpeed(r, 0, 1.0f);
  }
  std::memset(a->stateWords, 0, sizeof(a->stateWords));
  for (auto& group : a->vectors)
    for (float* v : group)
      v[0] = 0.0f, v[1] = 1.0f, v[2] = 0.0f;
  s_last = a;
  return a;
}

ArtobInstance* artob_LastCreated()
{
  return s_last;
}

void artob_Free(ArtobInstance* a)
{
  // The skeleton goes first, while the instance still holds the pointer to it.
  if (ArtobRecord* r = a->record.get())
    artob_DeleteSkeleton(r);
  for (Ptr32<ArtobInstance>* at = &s_live; at->get(); at = &at->get()->next)
    if (at->get() == a)
    {
      *at = a->next;
      break;
    }
  *a = ArtobInstance{};
  a->next = s_freeInstances;
  s_freeInstances = a;
}

ActsysObject* artob_ImmdToDwob(ActsysObject* immd)
{
  // Our object loader interns no model names, so no instance names a type: the object stays
  // intermediate and the conversion is tried again later.
  auto* instance = immd->instance.get();
  ArtobInstance* a = artob_Create(nullptr, instance, immd);
  if (a == nullptr)
    return nullptr;
  ActsysObject& head = a->record->actsys;
  head.instance = instance;
  head.kind = ACTSYS_DYNAMIC;
  head.classType = immd->classType;
  head.activity = static_cast<uint16_t>(immd->activity | 0x400);
  head.classWord = console::ee::AddrOf(a);
  actsys_FreeImmd(immd);
  return &head;
}

ActsysObject* artob_DwobToImmd(ActsysObject* dwob)
{
  // Allocated before anything else is changed, so on failure the dynamic object lives on
  // untouched.
  ActsysObject* immd = actsys_AllocImmd();
  if (immd == nullptr)
    return nullptr;
  WorldOb* ob = dwob->Ob();
  immd->instance = dwob->instance;
  immd->kind = ACTSYS_IMMD;
  immd->classType = dwob->classType;
  immd->activity = dwob->activity;
  // The rotation is kept in the intermediate object and the position goes back into the instance,
  // the two places artob_NewSkeleton reads them from.
  std::memcpy(immd->Rotation(), ob->orient.rot, sizeof(ob->orient.rot));
  if (R2Instance* instance = dwob->instance.get())
    std::memcpy(instance->pos, ob->orient.pos, sizeof(instance->pos));
  // Freeing comes last because it clears the record that holds the object's own data; dwob must
  // not be used after this call.
  auto* record = static_cast<ArtobRecord*>(ob->record.get());
  if (record && record->instance)
    artob_Free(static_cast<ArtobInstance*>(record->instance.get()));
  return immd;
}

void artob_Init(WorldOb*, R2Instance* instance)
{
  // The class init names no model: nothing is made.
  artob_Create(nullptr, instance, nullptr);
}

int artob_StartSequence(ArtobRecord* r, int id, int channel, int looping)
{
  const ArtobType* t = r->type.get();
  const int index = FindSequence(t, id);
  if (index < 0)
    return -1;
  const ArtobSequence& s = t->sequences[index];
  // A negative channel asks for the sequence's own one, which is range-checked like a given one.
  if (channel < 0)
    channel = s.channel;
  if (channel < 0 || channel >= ARTOB_CHANNELS)
    return -1;
  ArtobChannel& c = r->channels[channel];
  // Stopping first returns the old cursor blocks, so they count towards the free ones below. If
  // there are still too few, the channel is left stopped.
  if (c.table)
    artob_StopChannel(r, channel);
  // A cursor for every bone and the root, in blocks of four: all or nothing.
  const uint64_t blocks = (t->bones + 1 + 3) / 4;
  uint64_t free = 0;
  for (ArtobCursors* b = s_freeCursors.get(); b && free < blocks; b = b->next.get())
    ++free;
  if (free < blocks)
    return -1;
  Ptr32<ArtobCursors>* tail = &c.cursors;
  for (uint64_t i = 0; i < blocks; ++i)
  {
    ArtobCursors* b = Take(s_freeCursors);
    *b = ArtobCursors{};
    *tail = b;
    tail = &b->next;
  }
  // A non-null table is what marks the channel as playing for the other functions.
  c.table = t->sequences;
  c.index = static_cast<uint16_t>(index);
  c.id = id;
  // The speed returns to 1 on every start, so artob_SetChannelSpeed has to come after this call to
  // have an effect.
  c.time = 0.0f, c.speed = 1.0f, c.rate = s.rate;
  // The whole flag word is replaced, which drops a pending transition; artob_AdvanceChannels saves
  // its flags beforehand for that reason.
  c.flags = looping ? 0 : ARTOB_ONCE;
  return channel;
}

// Stopping an idle channel is harmless. autoPlay is kept, so artob_PickSequences may start the
// channel again.
void artob_StopChannel(ArtobRecord* r, int channel)
{
  if (channel < 0 || channel >= ARTOB_CHANNELS)
    return;
  ArtobChannel& c = r->channels[channel];
  while (ArtobCursors* b = c.cursors.get())
  {
    c.cursors = b->next;
    b->next = s_freeCursors;
    s_freeCursors = b;
  }
  c.table = nullptr;
  c.flags = 0;
}

void artob_StopAllChannels(ArtobRecord* r)
{
  for (int c = 0; c < ARTOB_CHANNELS; ++c)
    artob_StopChannel(r, c);
}

void artob_SetChannelSpeed(ArtobRecord* r, int channel, float speed)
{
  // A channel out of range changes channel 0, unlike artob_SetAutoPlay, which ignores it.
  r->channels[channel < 0 || channel >= ARTOB_CHANNELS ? 0 : channel].speed = speed;
}

void artob_SetAutoPlay(ArtobRecord* r, int channel, int on)
{
  if (channel >= 0 && channel < ARTOB_CHANNELS)
    r->channels[channel].autoPlay = on ? 1 : 0;
}

void artob_PickSequences(ArtobRecord* r)
{
  const ArtobType* t = r->type.get();
  for (int n = 0; n < ARTOB_CHANNELS; ++n)
  {
    const uint32_t c = r->roundRobin % ARTOB_CHANNELS;
    r->roundRobin = (c + 1) % ARTOB_CHANNELS;
    const ArtobChannel& ch = r->channels[c];
    const ArtobCandidates& list = t->candidates[c];
    // Busy channels are passed over, so a running sequence is not cut short by a random pick.
    if (ch.table || !ch.autoPlay || list.count == 0 || !list.entries)
      continue;
    // The draw runs from 1 to 32767 and a sequence qualifies when its weight reaches it: 16384
    // qualifies for about half the values, and 0 for none because a draw of 0 is raised to 1.
    uint32_t draw = rand_Next() & 0x7fff;
    if (draw == 0)
      draw = 1;
    const ArtobSequence* picked[64];
    uint32_t count = 0;
    for (uint64_t i = 0; i < list.count && count < 64; ++i)
      if (const ArtobSequence* s = list.entries[i].get();
          s && s->weight >= static_cast<int32_t>(draw))
        picked[count++] = s;
    // The choice among those that qualify ignores their weights. When none does, the channel stays
    // idle until the next call.
    if (count > 0)
      artob_StartSequence(r, picked[rand_Next() % count]->id, static_cast<int>(c), 0);
  }
}

void artob_EvaluateTracks(ArtobRecord* r)
{
  const ArtobType* t = r->type.get();
  Pose* working = t->working.get();
  // The working pose belongs to the type and is shared by its records, so it has to be used before
  // another record of that type is evaluated. Starting from the rest pose keeps rotations from
  // piling up over frames.
  std::memcpy(working, t->rest.get(), sizeof(Pose) * (t->bones + 1));
  for (ArtobChannel& c : r->channels)
  {
    if (!c.table || !t->tracks)
      continue;
    const ArtobTrack* tracks = t->tracks[c.index].get();
    for (uint64_t j = 0; tracks && j <= t->bones; ++j)
    {
      const ArtobTrack& track = tracks[j];
      const ArtobKey* keys = track.keys.get();
      int32_t* cursor = Cursor(c, j);
      if (track.count == 0 || !keys || !cursor)
        continue;
      const int64_t last = static_cast<int64_t>(track.count) - 1;
      // The stored cursor is brought into the track's range before it indexes a key.
      int64_t k = *cursor < 0 ? 0 : (*cursor > last ? last : *cursor);
      const float time = c.time;
      // Time has moved back, as after a loop, so the search restarts at the first key. With keys
      // ending at 10, 20 and 30, the cursor on the third and time 12, it settles on the second.
      if (time < keys[k].start)
      {
        int64_t i = 0;
        while (i < k && !(keys[i].end > time))
          ++i;
        // No earlier key reaches this time, so the channel leaves the bone as it is and the cursor
        // stays.
        if (i == k)
          continue;
        k = i;
      }
      else if (!(time < keys[k].end))
      {
        int64_t i = k + 1;
        while (i < last && !(keys[i].end > time))
          ++i;
        // Past the end the last key is used, and its rate carries the angle on beyond the key's
        // end.
        k = i > last ? last : i;
      }
      *cursor = static_cast<int32_t>(k);
      ApplyKey(&working[j], keys[k], time);
    }
  }
}

void artob_AdvanceChannels(ArtobRecord* r)
{
  const ArtobType* t = r->type.get();
  for (int ci = 0; ci < ARTOB_CHANNELS; ++ci)
  {
    ArtobChannel& c = r->channels[ci];
    if (!c.table)
      continue;
    // An ended sequence is stopped one call late, so its last frame is still evaluated once.
    if (c.flags & ARTOB_ENDED)
    {
      if (!(c.flags & ARTOB_PENDING))
        artob_StopChannel(r, ci);
      continue;
    }
    const float n = static_cast<float>(t->sequences[c.index].frames);
    // A sequence of fewer than two frames has nowhere to advance: it holds its pose until it is
    // stopped or replaced.
    if (n < 2.0f)
      continue;
    const float step = c.speed * c.rate;
    c.time += step;
    if (c.time >= n && !(c.flags & ARTOB_PENDING))
    {
      // A one-shot is held on its last frame. A loop keeps the overshoot: with 30 frames, 30.5
      // becomes 0.5.
      if (c.flags & ARTOB_ONCE)
        c.flags |= ARTOB_ENDED, c.time = n - 1.0f;
      else
        while (c.time >= n)
          c.time -= n;
    }
    if (c.time >= n - 1.0f && (c.flags & ARTOB_PENDING) && step != 0.0f)
    {
      // The share of a step run past the last frame: with 30 frames, a step of 0.5 and time 29.25,
      // it is 0.5.
      const float e = (c.time - (n - 1.0f)) / step;
      const ArtobNext& next = t->next[c.index];
      // Flags and speed are copied out because the stop and start below reset them on this same
      // channel.
      const uint16_t flags = c.flags;
      const float speed = c.speed;
      const int id = next.words[(flags & ARTOB_ALTERNATIVE) ? 4 : 0];
      artob_StopChannel(r, ci);
      if (artob_StartSequence(r, id, ci, 0) < 0)
        continue;
      ArtobChannel& d = r->channels[ci];
      d.speed = speed;
      const float m = static_cast<float>(t->sequences[d.index].frames);
      // The new sequence begins with the rest of the step at its own rate, so an overshoot of 0.5
      // starts it half a step in and the motion runs on evenly.
      d.time = (1.0f - e) * d.speed * d.rate;
      while (m >= 1.0f && d.time >= m)
        d.time -= m;
      // The alternative is taken once; then the primary transition stays pending.
      d.flags |= flags & ARTOB_PENDING;
      if (flags & ARTOB_ALTERNATIVE)
        d.flags &= ~ARTOB_ALTERNATIVE;
      else
        d.flags &= ~ARTOB_PENDING;
    }
  }
}

// Returns the number of nodes posed, or 0 for a level the type does not have. Each call also
// advances the channels, so calling it twice in a frame plays the animation twice as fast.
int artob_BuildPose(ArtobRecord* r, int lod)
{
  const ArtobType* t = r->type.get();
  if (lod < 0 || lod >= ARTOB_LODS || static_cast<uint64_t>(lod) >= t->lods)
    return 0;
  int count = 0;
  for (ArtobNode* n = r->nodes[lod].get(); n && count < NODE_TABLE; n = n->next.get())
    s_nodeTable[count++] = n;
  if (count == 0)
    return 0;
  // The order matters: a sequence picked now is shown from time 0, because the clocks move only
  // after the evaluation.
  artob_PickSequences(r);
  artob_EvaluateTracks(r);
  artob_AdvanceChannels(r);
  posestack_Clear();
  // A half turn about the y axis and a lift of 7.3, put under the type's own base pose.
  static const Pose BASE = {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 7.3f, 0}};
  posestack_Push(&BASE);
  posestack_Push(&t->base);
  s_nodeTable[0]->world = *posestack_Top();
  const ArtobLod& l = t->lodTable[lod];
  const Pose* working = t->working.get();
  // Operation 0 pushes a bone and 1 pops it, so nesting gives the hierarchy: in push 0, push 1,
  // pop, pop, bone 1 hangs on bone 0. Each node's world pose is read from the stack's top right
  // after its push.
  for (uint64_t i = 0; l.program && i < l.count; ++i)
  {
    const ArtobBoneOp& op = l.program[i];
    if (op.operation == 0 && op.bone >= 0 && op.bone + 1 < count &&
        posestack_Depth < POSESTACK_CAPACITY)
    {
      posestack_Push(&working[op.bone + 1]);
      s_nodeTable[op.bone + 1]->world = *posestack_Top();
    }
    else if (op.operation == 1 && posestack_Depth > 0)
      posestack_Pop();
  }
  if (posestack_Depth > 0)
    posestack_Pop();
  return count;
}

void artob_Draw(WorldOb* ob)
{
  auto* r = static_cast<ArtobRecord*>(ob->record.get());
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (r == nullptr || mesh == nullptr)
    return;
  // The mesh level chosen here also selects the skeleton level, so a mesh level beyond the type's
  // own draws nothing.
  uint32_t level = 0;
  Mesh* m = mesh3d_SelectLOD(mesh, &level);
  // The engine has no skinned draw: the posed nodes are kept and the level drawn whole.
  if (artob_BuildPose(r, static_cast<int>(level)) > 0 && m)
    mesh3d_DrawMeshCulled(m, 15, nullptr);
}
