// track.cpp -- the track table, the race-time blocks and the progress flags.
#include "boat/engine/track.h"
#include "boat/engine/track_defaults.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/tmu.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/sim.h"
#include "boat/engine/util.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "console/ee/memory.h"

namespace
{
using DefaultRow = TrackDefaultRow;
// A reference to the whole array, not a pointer, so a default table with a row count other than
// TRACK_COUNT does not compile.
constexpr const DefaultRow (&DEFAULTS)[TRACK_COUNT] = TRACK_DEFAULTS;

// Track 0's carried cells of rows 1..5, levels 1..9.
constexpr float CARRIED_TRACK0[TRACK_CHECKPOINTS][TRACK_TWEAK_COLUMNS - 1] = {
    {40, 38, 36, 34, 32, 30, 28, 26, 24}, {24, 23, 22, 21, 20, 19, 18, 17, 16},
    {22, 21, 20, 19, 18, 17, 16, 15, 14}, {20, 19, 18, 17, 16, 15, 14, 13, 12},
    {19, 17, 16, 15, 14, 13, 12, 11, 10},
};

float s_defaults[TRACK_COUNT][TRACK_TWEAK_FLOATS];

const float* Defaults(int track)
{
  // The static's initialiser runs once, on the first call, and fills the rows of every track;
  // later calls only index into the finished table.
  static const bool built = []
  {
    for (int t = 0; t < TRACK_COUNT; ++t)
    {
      float* b = s_defaults[t];
      for (int c = 0; c < TRACK_TWEAK_COLUMNS; ++c)
        b[c] = DEFAULTS[t].row0[c];
      for (int r = 1; r < TRACK_TWEAK_ROWS; ++r)
      {
        const float bonus = DEFAULTS[t].bonus[r - 1];
        b[r * TRACK_TWEAK_COLUMNS] = bonus;
        // The carried cells follow track 0's by level, scaled by the track's level curve; a
        // checkpoint the track does not have carries nothing.
        const float scale = DEFAULTS[t].row0[1] / DEFAULTS[0].row0[1];
        // Column 0 holds the bonus, so carried column c comes from c - 1. With a scale of 0.9 the
        // 38 of row 1 becomes 34.2 and is rounded to 34.
        for (int c = 1; c < TRACK_TWEAK_COLUMNS; ++c)
          b[r * TRACK_TWEAK_COLUMNS + c] =
              bonus == 0 ? 0.0f
                         : std::round(CARRIED_TRACK0[r - 1][c - 1] * (t == 0 ? 1.0f : scale));
      }
    }
    return true;
  }();
  (void)built;
  return s_defaults[track];
}

bool ValidTrack(int track)
{
  return track >= 0 && track < TRACK_COUNT;
}

// Progress is kept twice: set 1 for a two-player game, set 0 for any other value of
// game_TwoPlayer.
TrackProgress& Active()
{
  return track_Progress[game_TwoPlayer == 1 ? 1 : 0];
}

// Opens the group only when all the listed tracks are completed in p. It never closes one.
void SetGroupWhen(TrackProgress& p, int group, std::initializer_list<int> tracks)
{
  for (int t : tracks)
    if (!p.completed[t])
      return;
  p.groups[group] = 1;
}
} // namespace

// The index is the track number that track_RecordResult switches on and the default rows are
// stored by, so a row cannot be moved on its own. The tweak cells start at zero and are filled
// through track_ApplyTweakBlock.
TrackTweak track_Table[TRACK_COUNT] = {
    {"SHIP GRAVEYARD", 3, "HGTGRAVTRH0", {'G', '9'}, 1.8f, 1, {}, 2},
    {"LOST ISLAND", 1, "HJTAMAZTRH0", {'J', '9'}, 1.8f, 1, {}, 1},
    {"VENICE CANALS", 3, "HVTVENITRH0", {'V', '9'}, 1.8f, 1, {}, 2},
    {"LAKE POWELL", 2, "HPTPWELTRH0", {'P', '9'}, 1.8f, 1, {}, 2},
    {"ARCTIC CIRCLE", 1, "HATARCTTRH0", {'A', '9'}, 1.8f, 1, {}, 2},
    {"RIZE VUZAZIVIV", 4, "HNTNILETRH0", {'N', '9'}, 1.8f, 1, {}, 2},
    {"NEW YORK DISASTER", 3, "HYTNEWYTRH0", {'Y', '9'}, 1.8f, 1, {}, 2},
    {"GREEK ISLES", 2, "HRTGREETRH0", {'R', '9'}, 1.8f, 1, {}, 1},
    {"FAR EAST", 2, "HCTCHINTRH0", {'C', '9'}, 1.8f, 1, {}, 2},
    {"TEST", 0, "HLTLOSATRH0", {'L', '9'}, 1.8f, 1, {}, 2},
    {"QUILLON PARK", 0, "HXTLOO1TRH0", {'X', '9'}, 1.8f, 3, {}, 1},
    {"ZELVO SPEEDWAY", 4, "HZTLOO2TRH0", {'Z', '9'}, 1.8f, 3, {}, 1},
    {"LOOP3", 4, "HMTLOO3TRH0", {'M', '9'}, 1.8f, 3, {}, 1},
};
int32_t track_Current;
float track_StartTime;
float track_CheckpointBonus[TRACK_CHECKPOINTS];
int32_t track_Mode;
int32_t track_Loop;
TrackProgress track_Progress[2];

// Resets the selection but not track_Progress, so completed tracks and opened groups outlast this
// call.
int track_InitTweaks()
{
  tweak_LoadFile();
  track_Current = 0;
  track_StartTime = 0;
  std::memset(track_CheckpointBonus, 0, sizeof(track_CheckpointBonus));
  track_Mode = 0;
  track_Loop = 0;
  return 1;
}

void track_ApplyTweakOverride(float* destination, const float* source)
{
  std::memcpy(destination, source, TRACK_TWEAK_BYTES);
}

const float* track_DefaultTweak(int track)
{
  return ValidTrack(track) ? Defaults(track) : nullptr;
}

// For a valid track the table row is always written, with the given block or with the defaults. 1
// means the block was used; 0 means either that the defaults went in or that the track number was
// refused and nothing changed.
int track_ApplyTweakBlock(int track, const void* bytes, int32_t count)
{
  if (!ValidTrack(track))
    return 0;
  float* destination = &track_Table[track].tweak[0][0];
  // A block with a non-finite value is no more usable than a cut one: the clock would never
  // run out, or every comparison with it would fail.
  bool whole = bytes != nullptr && count == TRACK_TWEAK_BYTES;
  // The bytes are copied here first because they need not be aligned for floats, and so that the
  // row is not touched until each value has been checked.
  float block[TRACK_TWEAK_FLOATS];
  if (whole)
  {
    std::memcpy(block, bytes, TRACK_TWEAK_BYTES);
    for (float v : block)
      whole = whole && std::isfinite(v);
  }
  track_ApplyTweakOverride(destination, whole ? block : Defaults(track));
  return whole ? 1 : 0;
}

float track_RoundTenth(float v)
{
  // Cuts toward zero instead of rounding to the nearest: 12.37 becomes 123.7, then 123, and gives
  // 12.3.
  return 0.1f * std::trunc(10.0f * v);
}

void track_Select(int track)
{
  if (!ValidTrack(track))
  {
    std::printf(">>> Track %d is not in the track table; not selected.\n", track);
    return;
  }
  const TrackTweak& t = track_Table[track];
  track_Current = track;
  track_StartTime = track_RoundTenth(t.tweak[0][0]);
  hud_TimeLeft = track_StartTime;
  hud_TimeElapsed = 0;
  for (int i = 0; i < TRACK_CHECKPOINTS; ++i)
    track_CheckpointBonus[i] = track_RoundTenth(t.tweak[i + 1][0]);
  track_Mode = t.mode;
  track_Loop = t.mode != 1 ? 1 : 0;
}

float track_GetTweakValueA(int track, int, int checkpoint)
{
  if (!ValidTrack(track))
    return 0;
  // Checkpoints 0 to 4 map to rows 1 to 5, since row 0 holds the start times; numbers outside are
  // moved to the nearest end.
  const int n = checkpoint < 0 ? 0 : (checkpoint > 4 ? 4 : checkpoint);
  return track_RoundTenth(track_Table[track].tweak[n + 1][0]);
}

float track_GetTweakValueB(int track, int level)
{
  if (!ValidTrack(track))
    return 0;
  // The level comes over the machine link: below 0 it would index before row 0.
  const int l = level < 0 ? 0 : (level > TRACK_MAX_LEVEL ? TRACK_MAX_LEVEL : level);
  const float* row0 = track_Table[track].tweak[0];
  // Ten levels lie between two columns. Level 37 gives column 3 and f = 0.7, so the result is 0.7
  // of column 4 plus 0.3 of column 3.
  const int i = l / 10;
  const float f = 0.1f * static_cast<float>(l % 10);
  float v;
  // Column 9 has no right-hand neighbour, so one is made by going on with the row's average step,
  // a ninth of the way from column 0 to column 9. With 90 in column 0 and 45 in column 9 the step
  // is -5, and level 95 lies halfway between 45 and 40, at 42.5.
  if (i < 9)
    v = f * row0[i + 1] + (1.0f - f) * row0[i];
  else
    v = f * (row0[9] + (row0[9] - row0[0]) * 0.11111111f) + (1.0f - f) * row0[9];
  return track_RoundTenth(v);
}

void track_RecordResult()
{
  const int t = track_Current;
  if (!ValidTrack(t))
    return;
  const uint32_t place = race_LocalPlace();
  // A damaged race (the local boat never placed) records no result rather than a win.
  if (place < 1 || place > 16)
    return;
  TrackProgress& p = Active();
  // The place needed depends on the track: third or better for 1, 4 and 10, second or better for
  // 3, 7 and 8, a win for the rest but 9. Third place thus completes track 4 but not track 7. The
  // first three sets open their group once all three of their tracks are done.
  switch (t)
  {
  case 1:
  case 4:
  case 10:
    if (place < 4)
      p.completed[t] = 1;
    SetGroupWhen(p, 0, {1, 10, 4});
    break;
  case 3:
  case 7:
  case 8:
    if (place < 3)
      p.completed[t] = 1;
    SetGroupWhen(p, 1, {3, 7, 8});
    break;
  case 0:
  case 2:
  case 6:
    if (place == 1)
      p.completed[t] = 1;
    SetGroupWhen(p, 2, {0, 2, 6});
    break;
  case 5:
  case 11:
  case 12:
    if (place == 1)
    {
      p.completed[t] = 1;
      // These tracks each open a group of their own: 5 opens group 3, 11 opens 4 and 12 opens 5.
      p.groups[t == 5 ? 3 : (t == 11 ? 4 : 5)] = 1;
    }
    break;
  default: // track 9 unlocks nothing
    break;
  }
}

uint32_t track_IsCompleted(int track)
{
  return ValidTrack(track) ? Active().completed[track] : 0;
}

// Points into the progress set in use at the time of the call. After a change of game_TwoPlayer
// the caller has to ask again.
uint32_t* track_GetGroupFlags()
{
  return Active().groups;
}

void track_UnlockAll()
{
  for (TrackProgress& p : track_Progress)
  {
    for (uint32_t& w : p.completed)
      w = 1;
    for (uint32_t& w : p.groups)
      w = 1;
  }
  menu_UnlockAllEntries();
}

const char* gamecoll_IdentifierName(int id)
{
  return id >= 0 && id < TRACK_IDENTIFIER_NAMES ? coll_IdentifierNames[id]
                                                : coll_IdentifierNames[0];
}

// Returns the index of the name, compared in upper case. 0 is also the answer for an unknown name,
// so it cannot be told apart from a match with entry 0.
int track_FindIdentifier(const char* field)
{
  // The field comes from the track file: it need not end inside its 12 bytes.
  char name[TRACK_IDENTIFIER_FIELD + 1];
  int n = 0;
  for (; n < TRACK_IDENTIFIER_FIELD && field[n]; ++n)
    name[n] = util_ToUpper(field[n]);
  name[n] = 0;
  // The first letters first: a track instances hundreds of objects against 127 names.
  for (int id = 0; id < TRACK_IDENTIFIER_NAMES; ++id)
    if (coll_IdentifierNames[id][0] == name[0] && std::strcmp(name, coll_IdentifierNames[id]) == 0)
      return id;
  return 0;
}

// ---- instancing the set-up track's records
// -------------------------------------------------------

namespace
{
namespace ee = console::ee;

struct FlagPair
{
  uint16_t record;
  uint32_t object;
};
// Ended by a zero mask; record flags without object flags are listed for completeness.
constexpr FlagPair kObjectFlags[] = {
    {0x0001, 0x0002}, {0x0002, 0x0020}, {0x0004, 0},      {0x0008, 0},      {0x0010, 0},
    {0x0020, 0x0040}, {0x0040, 0x0010}, {0x0080, 0},      {0x0100, 0},      {0x0200, 0},
    {0x0400, 0x1000}, {0x0800, 0x2000}, {0x1000, 0x4000}, {0x2000, 0x0080}, {0, 0},
};
// Not in the table above: track_LoadObjects sets it itself for records marked TRACK_OBJECT_FLOATS,
// together with the water height.
constexpr uint32_t kFloatingObject = 0x0008;
constexpr float kBodyGravity = -200.0f;
constexpr int kChainLimit = 1000; // the mesh chain walk's own bound

// The set-up track's array of count records of size bytes at address, when the entry holds all
// of it; else null with a message naming what was refused.
const uint8_t* TrackArray(uint32_t address, uint32_t count, uint32_t size, const char* what)
{
  const TrackRecord* t = sector_Track;
  if (!t || count == 0)
    return nullptr;
  // The loaded object's header lies directly in front of the record, and the low 24 bits of
  // kindSize are taken as the entry's size.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(t) - 1;
  const uint32_t base = ee::AddrOf(t);
  // 64 bits, since count comes from the track data: 0x08000000 records of 64 bytes would wrap to 0
  // in 32 bits and pass the test.
  const uint64_t bytes = uint64_t(count) * size;
  const uint32_t entry = header->kindSize & 0x00FFFFFF;
  // The first test has to come first, as address - base would wrap for an address below the entry.
  // The multiple of 4 keeps the records aligned for their word fields.
  if (address < base || (address - base) % 4 != 0 || uint64_t(address - base) + bytes > entry)
  {
    std::printf(">>> Track %s: %u records at 0x%08X lie outside the track; none used.\n", what,
                count, address);
    return nullptr;
  }
  return ee::HostPtr<const uint8_t>(address);
}

bool OutOfMemory(uint32_t bytes)
{
  if (levelheap_BytesFree() >= bytes)
    return false;
  std::printf("Not enough memory to load all objects.\n");
  return true;
}

void ScaleLodSwitches(Mesh3dObject* mesh)
{
  int links = 0;
  // Starts at the second level, so the switch distance of the mesh passed in is not scaled. The
  // link count ends the walk if the chain runs in a circle.
  for (uint32_t next = mesh->next; next && links < kChainLimit; ++links)
  {
    // Only levels that went through the set-up: a link naming anything else is no mesh.
    if (!mesh3d_IsSetUp(ee::HostPtr<void>(next)))
      break;
    Mesh3dObject* level = ee::HostPtr<Mesh3dObject>(next);
    level->lodDistance2 *= TRACK_LOD_SWITCH_SCALE;
    next = level->next;
  }
}
} // namespace

uint32_t track_ObjectFlags(uint16_t recordFlags)
{
  uint32_t flags = 0;
  // Flags add up: 0x0403 gives 0x1000, 0x0020 and 0x0002, together 0x1022. An entry with object
  // flag 0 adds nothing.
  for (const FlagPair* p = kObjectFlags; p->record; ++p)
    if (recordFlags & p->record)
      flags |= p->object;
  return flags;
}

int track_RigMode(uint16_t recordFlags)
{
  // The three record bits are reordered, not shifted: 0x0080 and 0x0100 together give 4 + 1 = 5.
  return ((recordFlags & 0x0080) ? 4 : 0) | ((recordFlags & 0x0100) ? 1 : 0) |
         ((recordFlags & 0x0200) ? 2 : 0);
}

// Builds a world object for each record with a checked mesh, and stops at the first one the level
// heap has no room for. Position and angles are set before the body and the rig, which take the
// address of the object's orientation. The callback comes after these and the collision record, so
// it sees the whole object. It answers 0 to add the object to the world and 2 to throw it away
// with its memory; on another answer the object is kept but not added.
void track_LoadObjects(TrackObjectCallback callback)
{
  const TrackRecord* t = sector_Track;
  if (!t)
    return;
  const uint8_t* records = TrackArray(t->objects, t->objectCount, 64, "objects");
  if (!records)
    return;
  for (uint32_t i = 0; i < t->objectCount; ++i)
  {
    const auto* rec = reinterpret_cast<const TrackObjectRecord*>(records + 64 * i);
    if (!rec->mesh)
      continue;
    if (!mesh3d_IsSetUp(ee::HostPtr<void>(rec->mesh)))
    {
      std::printf(">>> Track object %u: its mesh 0x%08X is no checked mesh object; skipped.\n", i,
                  rec->mesh);
      continue;
    }
    auto* mesh = ee::HostPtr<Mesh3dObject>(rec->mesh);
    // Taken before the object's first allocation, so that a callback answer of 2 gives back
    // object, body and rig in one step.
    void* mark = levelheap_GetEnd(1);
    if (OutOfMemory(sizeof(WorldOb)))
      return;
    auto* ob = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
    std::memset(static_cast<void*>(ob), 0, sizeof(WorldOb));
    worldob_InitWithMesh(ob, mesh);
    ob->flags |= track_ObjectFlags(rec->flags);
    ob->collisionId = static_cast<uint32_t>(track_FindIdentifier(rec->identifier));
    ob->orient.pos[0] = rec->position[0];
    ob->orient.pos[1] = rec->position[1];
    ob->orient.pos[2] = rec->position[2];
    if (rec->flags & TRACK_OBJECT_FLOATS)
    {
      // The water's height replaces the record's own, and it has to be in place before the body
      // and the rig are set up from the orientation.
      ob->orient.pos[1] = water_GetHeight(nullptr, rec->position[0], rec->position[2]);
      ob->flags |= kFloatingObject;
    }
    orient_SetEuler(&ob->orient, rec->angle1, rec->angle2, rec->angle3);
    ob->scale = rec->scale;
    ob->obClass = rec->obClass;
    ob->obSubtype = rec->obSubtype;
    // Records of this class get neither body, rig nor collision record here, even when their flags
    // ask for floating or physics.
    const bool craft = rec->obClass == TRACK_CLASS_PHYSICS_CRAFT;
    if (!craft && (rec->flags & (TRACK_OBJECT_FLOATS | TRACK_OBJECT_PHYSICS)))
    {
      if (OutOfMemory(TRACK_BODY_BYTES))
        return;
      auto* body = static_cast<RigidBody*>(levelheap_Alloc(TRACK_BODY_BYTES, 1));
      float tensor[9];
      rbody_CalcMeshInertiaTensor(tensor, mesh, rec->mass, rec->mass);
      rbody_Init(body, &ob->orient, tensor, 0, rec->mass, kBodyGravity);
      ob->body = body;
      if (OutOfMemory(TRACK_RIG_BYTES))
        return;
      void* rig = levelheap_Alloc(TRACK_RIG_BYTES, 1);
      std::memset(rig, 0, TRACK_RIG_BYTES);
      float_InitRig(rig, &mesh->bounds, &ob->orient, track_RigMode(rec->flags), body,
                    rec->rigParameter);
      ob->rig = rig;
    }
    if (!craft)
      gamecoll_AddTrackObject(rec, ob->collisionId, ob,
                              mesh->pointTable ? ee::HostPtr<CollSphereList>(mesh->pointTable)
                                               : nullptr);
    const int result = callback ? callback(ob) : 0;
    bool discarded = false;
    if (result == 0)
    {
      worldob_Add(ob);
      audio_AttachObjectSound(ob, 0);
    }
    else if (result == 2)
    {
      // The collision record lives in the memory given back: it leaves the active list first.
      if (WorldColl* coll = ob->coll.get())
        worldcoll_Free(coll);
      levelheap_SetEnd(mark, 1);
      discarded = true;
    }
    if (!discarded && ob->draw)
      mesh3d_BuildPackets(mesh);
    ScaleLodSwitches(mesh);
  }
}

void track_AddWaterfalls()
{
  const TrackRecord* t = sector_Track;
  if (!t)
    return;
  const uint8_t* records =
      TrackArray(t->waterfalls, t->waterfallCount, TRACK_WATERFALL_BYTES, "waterfalls");
  for (uint32_t i = 0; records && i < t->waterfallCount; ++i)
  {
    // The record mixes integers and floats, so it is read as words and the float parts are copied
    // out bit by bit: words 2 to 4 the start, 5 and 6 the sizes, 7 to 9 the end. Only records with
    // 0 in word 0 are added.
    uint32_t w[11];
    std::memcpy(w, records + TRACK_WATERFALL_BYTES * i, sizeof(w));
    if (w[0] != 0)
      continue;
    float start[3], end[3], sizeA, sizeB;
    std::memcpy(start, &w[2], 12);
    std::memcpy(&sizeA, &w[5], 4);
    std::memcpy(&sizeB, &w[6], 4);
    std::memcpy(end, &w[7], 12);
    waterfall_Add(start, end, w[10], sizeA, sizeB);
  }
}

void track_StartEffects()
{
  const TrackRecord* t = sector_Track;
  if (!t)
    return;
  const uint8_t* records = TrackArray(t->effects, t->effectCount, TRACK_EFFECT_BYTES, "effects");
  for (uint32_t i = 0; records && i < t->effectCount; ++i)
    steam_CreateFromTrack(records + TRACK_EFFECT_BYTES * i);
}

void track_PlaceAtStart(RacerRecord* racer, int offset, int findPath)
{
  const TrackRecord* t = sector_Track;
  if (!t || !racer)
    return;
  // A count above the size of the starts array is refused like an empty one, and the racer is left
  // untouched.
  if (t->startCount == 0 || t->startCount > TRACK_STARTS_MAX)
  {
    std::printf("!!!!!! NO STARTS SET UP IN TRACK !!!!!!\n");
    return;
  }
  // Counted from 1; 0 or below has no record either.
  const int64_t number = int64_t(racerview_StartNumber(racer)) + offset;
  // Start number 3 with offset 1 is 4, counted from 1, and so takes index 3. With 8 starts, number
  // 9 falls back to index 0, so racers can share that place.
  uint32_t index = 0;
  if (number < 1 || number > int64_t(t->startCount))
    std::printf("Not enough starts, setting the start to 0'th\n");
  else
    index = static_cast<uint32_t>(number - 1);
  const TrackStart& start = t->starts[index];
  if (WorldOb* ob = racerview_WorldOb(racer))
  {
    ob->orient.pos[0] = start.position[0];
    ob->orient.pos[1] = start.position[1];
    ob->orient.pos[2] = start.position[2];
  }
  racerview_SetWord(racer, RACER_HEADING_AT, start.heading);
  std::memset(reinterpret_cast<uint8_t*>(racer) + RACER_PLACE_CLEAR_AT, 0, RACER_PLACE_CLEAR_BYTES);
  if (!findPath)
    return;
  void* pathSector = nullptr;
  // The tracker is set up only when a sector was really found; otherwise it stays as it was and a
  // message is printed.
  if (path_FindSector(&pathSector, start.position[0], start.position[2], nullptr) && pathSector)
  {
    void* tracker = racerview_PhysBoat(racer);
    path_InitTracker(pathSector, start.position, tracker);
    path_ResetTrackerDistance(tracker);
  }
  else
    std::printf("!! Could not find starting PathSector for boat start position !!\n");
}

// ---- loading, set-up and unloading ------------------------------------------------------------

int32_t track_Active;
int32_t track_MarksSaved;

namespace
{
constexpr int kRaceAudioBanks = 23;
constexpr int32_t kDefaultFov = 16384; // a quarter turn
constexpr float kDefaultFar = 12000.0f;

// How far the level heap, the object table and the mesh memory were filled at one moment. The
// three belong together and are released as a set.
struct TrackMarks
{
  void* level;
  ObjectMark objects;
  ObjectMark mesh;
};
TrackMarks s_trackMarks;
TrackMarks s_gameMarks;

void ReleaseTo(const TrackMarks& m)
{
  level_Release(m.level);
  obsys_Release(m.objects);
  obsys_ReleaseMeshMem(m.mesh);
}
} // namespace

void track_Load(const char* name, TrackRecord** result)
{
  const uint32_t before = level_BytesFree();
  // The track's meshes get their packets when the sectors are baked, not now.
  const int deferred = mesh3d_SetPacketDeferral(1);
  auto* track = static_cast<TrackRecord*>(obsys_Load(name));
  // The earlier setting is put back, not simply 0, so a caller that had already turned deferral on
  // keeps it.
  mesh3d_SetPacketDeferral(deferred);
  if (result)
    *result = track;
  if (track)
    std::printf("Loaded track '%s': %i bytes.\n", name,
                static_cast<int>(before - level_BytesFree()));
  else
    std::printf("Could not Load track '%s'.\n", name);
}

// Does nothing for a null pointer, a null track or the track already set up. Any other track first
// has its predecessor's sectors unloaded, so two are never set up together.
void track_LoadSectors(TrackRecord* const* address)
{
  if (!address || !*address || *address == sector_Track)
    return;
  track_UnloadSectors();
  sector_LoadCache(*address, 0);
}

void track_UnloadSectors()
{
  if (sector_Track)
    sector_UnloadCache();
}

// Call it before track_Load: whatever is loaded after the marks is what the unload functions give
// back. Both sets start out equal, and taking them again moves both forward.
void track_SaveMarks()
{
  s_trackMarks = {level_GetMark(), obsys_GetMark(), obsys_GetMeshMark()};
  s_gameMarks = s_trackMarks;
  track_MarksSaved = 1;
  audio_ClearBanks(kRaceAudioBanks);
}

void track_UnloadAll()
{
  // The sectors go before the memory is released, because sector_Track points into the loaded
  // track. The marks stay valid afterwards, so another track can be loaded and unloaded against
  // them.
  track_UnloadSectors();
  hiscore_ResetState();
  water_AllowReflections(0);
  water_SetReflections(0);
  // Marks never taken would release to null: everything stays where it is instead.
  if (!track_MarksSaved)
  {
    std::printf(">>> Track unload without saved marks; nothing released.\n");
    return;
  }
  ReleaseTo(s_trackMarks);
}

// Also ends the use of the marks: after the second release they count as not saved, and a later
// track_UnloadAll releases nothing until track_SaveMarks has run again.
void track_UnloadAllAndGame()
{
  track_UnloadAll();
  if (track_MarksSaved)
    ReleaseTo(s_gameMarks);
  track_MarksSaved = 0;
  audio_ClearBanks(kRaceAudioBanks);
}

int track_InitMarks()
{
  track_MarksSaved = 0;
  return 1;
}

void track_SetDefaultProjection()
{
  gfx_SetProjection(kDefaultFov, kDefaultFar);
  gfx_FullScreenClip();
}

int32_t track_AmbientCraftSwitch = 0;
int32_t track_RacersEnabled = 0;
int32_t track_RaceViewFlag = 0;
int32_t track_CheckpointFlag = 0;

// Turns the craft and racer switches on, where track_Init turns them off. track_CheckpointFlag is
// left alone; track_CacheTrackParams clears that one.
void track_ResetRaceFlags()
{
  track_AmbientCraftSwitch = 1;
  track_RacersEnabled = 1;
  track_RaceViewFlag = 0;
}

void track_CacheTrackParams()
{
  track_CheckpointFlag = 0;
}

// Takes letters and frame time from the track table and passes them to the overload with two
// parameters, which does the loading. The range test guards the table index.
void* track_LoadWaterTextures(int track)
{
  if (track < 0 || track >= TRACK_COUNT)
  {
    std::printf(">>> Track %d is not in the track table; no water textures.\n", track);
    return nullptr;
  }
  const TrackTweak& t = track_Table[track];
  return track_LoadWaterTextures(track, {t.waterLetters[0], t.waterLetters[1], t.waterFrameTime});
}

void track_Init()
{
  track_Active = 0;
  track_AmbientCraftSwitch = 0;
  track_RacersEnabled = 0;
  track_RaceViewFlag = 0;
  track_CheckpointFlag = 0;
}

void track_ClearActive()
{
  track_Active = 0;
}

void track_Update() {}
