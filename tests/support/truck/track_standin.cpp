// track_standin.cpp -- the track loader's part until the game flow lands.
#include <cstring>

#include "tests/support/truck/truck_track.h"
#include "truck/engine/actsys.h"
#include "truck/engine/cardanim.h"
#include "truck/engine/flow.h"
#include "truck/engine/genanim.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/obsys.h"
#include "truck/engine/orient.h"
#include "truck/engine/path.h"
#include "truck/engine/sector.h"
#include "truck/engine/skid.h"
#include "truck/engine/spark.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/tmu.h"
#include "truck/engine/tws.h"
#include "truck/engine/waterfall.h"
#include "truck/engine/worldob.h"
#include "tests/support/truck/truck_log.h"

namespace truck_support
{
namespace
{
// Filled by tripwire_Dispatch in firing order and emptied by TakeTripwires.
std::vector<std::string> s_fired;

// Reads the class from the object, so the caller must have set classType before calling it.
void InitRecorded(void* ob)
{
  Record("class init " + std::to_string(static_cast<WorldOb*>(ob)->classType));
}

// The instance comes from the object itself, so PlaceInstances has to store ob->instance before it
// calls a class's init.
void CreateCard(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  cardanim_Create(ob, static_cast<R2Instance*>(ob->instance.get()));
}

void InitGenanim(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  genanim_Init(ob, static_cast<R2Instance*>(ob->instance.get()));
}
} // namespace

::ObjectClass g_engineClasses[OBJECT_CLASS_COUNT] = {{},
                                                     {},
                                                     {},
                                                     {0, nullptr, nullptr, nullptr,
                                                      actsys_InstToImmd, actsys_ImmdToDwob,
                                                      actsys_DwobToImmd, nullptr}};

// Classes 1 and 2 only record their init. The remaining entries are zero-initialised, and
// PlaceInstances tests each pointer for null before using it.
ObjectClass g_objectClasses[OBJECT_CLASSES] = {
    {nullptr, nullptr}, {nullptr, InitRecorded}, {nullptr, InitRecorded}};

// Must run before PlaceInstances, which reads both tables as it makes each object. Class 8 goes
// into both: g_objectClasses serves its static instances, g_engineClasses its dynamic ones.
void UseAnimationClasses()
{
  g_objectClasses[3] = {cardanim_DrawFrames, CreateCard};
  g_objectClasses[8] = {genanim_Draw, InitGenanim};
  g_engineClasses[8] = {0,
                        nullptr,
                        genanim_Draw,
                        genanim_Init,
                        genanim_InstToImmd,
                        genanim_ImmdToDwob,
                        genanim_DwobToImmd,
                        nullptr};
  cardanim_ModuleInit();
  genanim_ModuleInit();
}

// The game collision module's reset and hooks (until it lands): the pools, the empty list
// and the default handlers.
void ResetCollision()
{
  objcoll_InitList();
  syscoll_InitPool();
  syscoll_SetCollideHandler(nullptr);
}

// The loader's path set-up: headings, repaired links and path 0 from the track's network.
void SetUpPath(void* object)
{
  // Comes before the early return below, so a track without a path network still drops the
  // previous track's paths.
  path_Reset();
  const uint8_t* base = static_cast<uint8_t*>(object);
  uint32_t points, pointsAt, sectors, sectorsAt;
  std::memcpy(&points, base + TRACK_PATH_POINT_COUNT, 4);
  // Used below as an address, not an offset, so sector_LoadCache must already have accepted the
  // object.
  std::memcpy(&pointsAt, base + TRACK_PATH_POINTS, 4);
  std::memcpy(&sectors, base + TRACK_PATH_SECTOR_COUNT, 4);
  std::memcpy(&sectorsAt, base + TRACK_PATH_SECTORS, 4);
  if (sectors == 0)
    return;
  auto* first = console::ee::HostPtr<PathSector>(sectorsAt);
  path_ComputeHeadings(console::ee::HostPtr<PathPoint>(pointsAt), points);
  path_RepairLinks(first, sectors);
  path_Setup(first, sectors, 0);
}

// The world objects come from the world-object pool, so a track may hold more instances than
// it can make live: the rest are left out.
bool PlaceInstances(void* object)
{
  const uint8_t* base = static_cast<uint8_t*>(object);
  uint32_t count, at;
  std::memcpy(&count, base + TRACK_INSTANCE_COUNT, 4);
  std::memcpy(&at, base + TRACK_INSTANCES, 4);
  // Fixed up by the set-up: an address.
  uint8_t* instance = console::ee::HostPtr<uint8_t>(at);
  // An instance's mesh word is 0 or a reference the object system patched to a mesh it placed;
  // any other word is an offset no load fixed up, read as an address by every object made.
  for (uint32_t i = 0; i < count; ++i)
  {
    const auto* r2 = reinterpret_cast<const R2Instance*>(instance + i * TRACK_INSTANCE_BYTES);
    const auto* mesh = static_cast<const Mesh*>(r2->mesh.get());
    // A zero word passes as "no mesh". The placed test comes first, so mesh3d_IsPrepared is only
    // asked about a mesh the object system knows.
    if (r2->mesh.addr() != 0 && (!obsys_IsPlaced(mesh) || !mesh3d_IsPrepared(mesh)))
    {
      debug_Print(">>> Track refused: instance %u names no prepared mesh\n", i);
      return false;
    }
  }
  // Reached only after the whole list has passed the mesh check, so a refused track has made no
  // objects and filed nothing.
  if (!actsys_Init(sector_Count, g_engineClasses))
    return false;
  // The pointer advances in the loop header so that the continue for dynamic instances steps it
  // too. With 52-byte instances, i = 2 reads at byte 104.
  for (uint32_t i = 0; i < count; ++i, instance += TRACK_INSTANCE_BYTES)
  {
    auto* r2 = reinterpret_cast<R2Instance*>(instance);
    if (r2->flags & R2_DYNAMIC)
    {
      // Filed in its sector as an intermediate object; the camera's activity brings it live.
      ActsysObject* immd =
          r2->classType < OBJECT_CLASS_COUNT && g_engineClasses[r2->classType].instToImmd != nullptr
              ? g_engineClasses[r2->classType].instToImmd(r2)
              : nullptr;
      // A dynamic instance whose class has no instToImmd is skipped: class 3 has one, class 5 has
      // none.
      if (immd != nullptr)
        actsys_AddImmdToSector(immd, sector_IndexOf(sector_Find(nullptr, r2->pos[0], r2->pos[2])));
      continue;
    }
    WorldOb* ob = worldob_Alloc();
    // An exhausted pool ends the whole loop, dynamic instances further on included, and the
    // function still returns true.
    if (ob == nullptr)
      break;
    worldob_Init(ob);
    std::memcpy(ob->orient.pos, instance, 12);
    std::memcpy(&ob->classType, instance + INSTANCE_CLASS, 2);
    // With all three angles zero the orientation stays as worldob_Init left it. The first two
    // angles are passed in swapped order: 1, 0, 2.
    if (r2->angles[0] != 0 || r2->angles[1] != 0 || r2->angles[2] != 0)
      orient_SetEuler(&ob->orient, r2->angles[1], r2->angles[0], r2->angles[2]);
    ob->instance = instance;
    // Radius for an object without a mesh; one with a mesh takes the mesh's bounds below.
    ob->localSphere[3] = 1.0f;
    if (auto* mesh = static_cast<Mesh*>(r2->mesh.get()))
    {
      ob->mesh = mesh;
      std::memcpy(ob->localSphere, mesh->bounds.centre, 12);
      ob->localSphere[3] = mesh->bounds.radius;
    }
    // The class comes from the track's data, so it is checked against the table's 10 entries
    // before indexing. Class 12, for example, keeps the draw and update that worldob_Init gave it.
    if (ob->classType < OBJECT_CLASSES && g_objectClasses[ob->classType].draw != nullptr)
      ob->draw = reinterpret_cast<void*>(g_objectClasses[ob->classType].draw);
    if (ob->classType < OBJECT_CLASSES && g_objectClasses[ob->classType].work != nullptr)
      ob->update = reinterpret_cast<void*>(g_objectClasses[ob->classType].work);
    worldob_Add(ob, nullptr);
    // Runs last because the init functions read the object's class and instance, and by now the
    // object is also in the world.
    if (ob->classType < OBJECT_CLASSES && g_objectClasses[ob->classType].init != nullptr)
      g_objectClasses[ob->classType].init(ob);
  }
  return true;
}

void AddWaterfalls(void* object)
{
  // The track's water textures: sheet, left and right edges, mist.
  static const char* const NAMES[4] = {"TWFALLSHT00", "TWFALLLFT00", "TWFALLRGT00", "TWFALLMST00"};
  TmuTexture* textures[4];
  for (int i = 0; i < 4; ++i)
    textures[i] = static_cast<TmuTexture*>(obsys_Load(NAMES[i]));
  // Set even when the track has no waterfall records.
  waterfall_SetTextures(textures, 4);
  const uint8_t* base = static_cast<uint8_t*>(object);
  uint32_t count, at;
  std::memcpy(&count, base + TRACK_WATERFALL_COUNT, 4);
  std::memcpy(&at, base + TRACK_WATERFALLS, 4);
  if (count != 0)
    waterfall_AddTrack(console::ee::HostPtr<TrackWaterfall>(at), count);
}

// The collision link is cleared before its spheres are freed, so the object never points at a
// released record. worldob_Free comes last because the calls before it still use the object.
void RemoveObject(WorldOb* ob)
{
  if (auto* rec = static_cast<ObjColl*>(ob->collision.get()))
  {
    ob->collision = nullptr;
    syscoll_Free(rec->sphereRecord.get());
  }
  worldob_Remove(ob);
  tws_Clear(&ob->membership);
  worldob_Free(ob);
}

void* LoadTrackObject(const char* name)
{
  void* object = obsys_Load(name);
  if (object == nullptr)
    return nullptr;
  path_Reset();
  spark_ClearPool();
  skid_Clear();
  // Must succeed before SetUpPath and PlaceInstances, which follow addresses held in the track
  // object.
  if (!sector_LoadCache(object, obsys_GetDataSize(name)))
    return nullptr;
  spark_InitPool(256);
  skid_Init(384, 1024, 1.0f);
  SetUpPath(object);
  ResetCollision();
  // The track's objects are in: the card animations' texture sets, before the cards are made.
  cardanim_LoadTextures();
  if (!PlaceInstances(object))
    return nullptr;
  AddWaterfalls(object);
  return object;
}

// Unlike LoadTrackObject, this stops after the collision reset: no instances are placed and no
// waterfalls added.
void* LoadTrack(const std::vector<uint8_t>& bytes)
{
  // Taken before the allocation, so releasing to it when the sector cache refuses the track gives
  // the block back.
  void* mark = level_GetMark();
  void* object = level_Alloc(static_cast<uint32_t>(bytes.size()));
  if (object == nullptr)
    return nullptr;
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty())
    std::memcpy(object, bytes.data(), bytes.size());
  path_Reset();
  spark_ClearPool();
  skid_Clear();
  if (!sector_LoadCache(object, static_cast<uint32_t>(bytes.size())))
  {
    level_Release(mark);
    return nullptr;
  }
  spark_InitPool(256);
  skid_Init(384, 1024, 1.0f);
  SetUpPath(object);
  ResetCollision();
  return object;
}

void tripwire_Dispatch(SectorConnection* connection, int forward)
{
  const TripwireData* data = connection->tripwires.get();
  // The entries follow the 4-byte count and are 16 bytes apart, each starting with its id. Entry 2
  // is read at byte 4 + 32 = 36 of the data.
  const uint8_t* entries = reinterpret_cast<const uint8_t*>(data) + 4;
  for (uint32_t i = 0; i < data->count; ++i)
  {
    uint32_t id;
    std::memcpy(&id, entries + 16 * i, 4);
    s_fired.push_back("tripwire " + std::to_string(id) + " " + std::to_string(forward));
  }
}

std::vector<std::string> TakeTripwires()
{
  std::vector<std::string> out;
  // The swap hands over the list and leaves s_fired empty, so each firing is returned once.
  out.swap(s_fired);
  return out;
}
} // namespace truck_support
