// gamecoll.cpp -- the game's collision types and responses (see gamecoll.h).
#include "truck/sim/gamecoll.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/rbody.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physics.h"
#include "truck/sim/powerup.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace
{
// One row of the type table. The name is exactly eight characters, filled with '_', and the ninth
// byte holds its terminator.
struct NamedType
{
  char name[9];
  CollDescriptor d;
};

// Fills a descriptor by position, so the order here has to follow CollDescriptor's members; the
// one after the level is left at zero.
constexpr CollDescriptor Type(uint16_t flags, uint16_t id, uint8_t pairClass, uint8_t variant,
                              uint8_t level, float response, float restitution, float friction)
{
  return {flags, id, pairClass, variant, level, 0, response, restitution, friction};
}

// A row's index is its type number and its id repeats that index. Lookups by number go by the
// index, while the racer test and the sound sets go by the id, so a row moved without its id would
// answer to two different types.
const NamedType TYPES[GAMECOLL_TYPES] = {
    {"NONE____", Type(0, 0, 255, 255, 0, 0, 0, 0)},
    {"SMLNITRO", Type(0x10, 1, 4, 255, 2, 0, 0, 0)},
    {"MEDNITRO", Type(0x10, 2, 4, 255, 2, 0, 0, 0)},
    {"LRGNITRO", Type(0x10, 3, 4, 255, 2, 0, 0, 0)},
    {"SFLTNTRO", Type(0x10, 4, 4, 1, 2, 0, 0, 0)},
    {"MFLTNTRO", Type(0x10, 5, 4, 1, 2, 0, 0, 0)},
    {"LFLTNTRO", Type(0x10, 6, 4, 1, 2, 0, 0, 0)},
    {"SEXTNTRO", Type(0, 7, 4, 2, 2, 0, 0, 0)},
    {"MEXTNTRO", Type(0, 8, 4, 2, 2, 0, 0, 0)},
    {"LEXTNTRO", Type(0, 9, 4, 2, 2, 0, 0, 0)},
    {"SMSPKTIR", Type(0x10, 10, 4, 255, 2, 0, 0, 0)},
    {"MDSPKTIR", Type(0x10, 11, 4, 255, 2, 0, 0, 0)},
    {"LGSPKTIR", Type(0x10, 12, 4, 255, 2, 0, 0, 0)},
    {"SFLTSTIR", Type(0x10, 13, 4, 1, 2, 0, 0, 0)},
    {"MFLTSTIR", Type(0x10, 14, 4, 1, 2, 0, 0, 0)},
    {"LFLTSTIR", Type(0x10, 15, 4, 1, 2, 0, 0, 0)},
    {"SEXTSTIR", Type(0, 16, 4, 2, 2, 0, 0, 0)},
    {"MEXTSTIR", Type(0, 17, 4, 2, 2, 0, 0, 0)},
    {"LEXTSTIR", Type(0, 18, 4, 2, 2, 0, 0, 0)},
    {"HUMRACER", Type(0x1, 19, 2, 255, 5, 0.85f, 0.1f, 0.2f)},
    {"AI_RACER", Type(0x1, 20, 3, 255, 4, 0.85f, 0.1f, 0.2f)},
    {"SMHAYBAL", Type(0x1, 21, 0, 255, 3, 0.9f, 0.05f, 0.03f)},
    {"LGHAYBAL", Type(0x1, 22, 0, 255, 3, 0.75f, 0.03f, 0.02f)},
    {"BARREL__", Type(0x1, 23, 0, 255, 3, 0.9f, 0.1f, 0.03f)},
    {"PYLON___", Type(0x1, 24, 0, 255, 3, 0.95f, 0.15f, 0.02f)},
    {"H20_WALL", Type(0x1, 25, 0, 255, 3, 0.95f, 0.25f, 0.1f)},
    {"SPARTIRE", Type(0x1, 26, 0, 255, 3, 0.9f, 0.08f, 0.07f)},
    {"BRKFENCE", Type(0x1, 27, 0, 255, 2, 0.6f, 0.03f, 0.02f)},
    {"WRECK___", Type(0x7, 28, 0, 255, 3, 0.7f, 0.05f, 0.35f)},
    {"PARTS___", Type(0x1, 29, 0, 255, 2, 0.1f, 0.05f, 0.07f)},
};

// An object with motion data of its own starts at rest, until something touches it.
constexpr uint32_t WOB_MOVING = WOB_AT_REST;

// Unlike row 0, whose pair class 255 has no handlers and is refused, this one has pair class 0.
// Number 30 given to gamecoll_InitById therefore makes an ordinary world object, provided it has a
// body, where number 0 makes nothing.
const CollDescriptor DEFAULT_TYPE = Type(0, 0, 0, 255, 0, 0.75f, 0.05f, 0.05f);

// The handlers by pair class (row A, column B), five wide: 0 world objects, 2 human or converted
// racers, 3 drones, 4 power-ups.
constexpr ObjCollPairHit NONE = nullptr;
constexpr ObjCollPairHit OBJECTS = &gamecoll_CollideObjects;
// The row is A and the column B, so one kind of meeting needs two functions: the first when the
// object is A, the second when the truck is.
constexpr ObjCollPairHit OB_TRUCK = &physcoll_ObjectHitsTruck, TRUCK_OB = &physcoll_TruckHitsObject;
constexpr ObjCollPairHit P_P = &physcoll_PlayerHitsPlayer, P_D = &physcoll_PlayerHitsDrone;
constexpr ObjCollPairHit D_P = &physcoll_DroneHitsPlayer, D_D = &physcoll_DroneHitsDrone;
// The same callback serves both orders, truck first or power-up first.
constexpr ObjCollPairHit POWERUP = &powerup_CollideCallback;
// clang-format off
const ObjCollPairHit HANDLERS[5 * 5] = {
    OBJECTS,  NONE, OB_TRUCK, OB_TRUCK, NONE,
    NONE,     NONE, NONE,     NONE,     NONE,
    TRUCK_OB, NONE, P_P,      P_D,      POWERUP,
    TRUCK_OB, NONE, D_P,      D_D,      POWERUP,
    NONE,     NONE, POWERUP,  POWERUP,  NONE,
};
// clang-format on

// The world objects' impact sounds by type, ours: the format carries none. Each type has a
// soft sample (its knocks against objects and a truck's light knock) and a hard one (the world,
// a truck's hard knock), its own pitch and how hard a truck must hit for the hard range.
struct TypeSound
{
  // Compared with the descriptor's id, not with a row number.
  uint16_t type;
  uint8_t pitch;
  uint8_t volume; // the hard end
  // Ends up in the second truck entry, the top of the soft range.
  float split;
};
// SOUND_SETS is built from these rows in the same order, and gamecoll_SoundSet uses one index for
// both.
constexpr TypeSound TYPE_SOUNDS[] = {
    {21, 96, 200, 0.25f},  // small hay bale: a dull thud
    {22, 80, 220, 0.3f},   // large hay bale
    {23, 128, 255, 0.2f},  // barrel: a hollow clang
    {24, 160, 210, 0.15f}, // pylon: a light plastic knock
    {25, 100, 230, 0.3f},  // water wall: a heavy slosh
    {26, 112, 220, 0.2f},  // spare tyre: a rubbery bounce
    {27, 120, 240, 0.2f},  // fence: splintering wood
    {28, 88, 255, 0.35f},  // wreck: crumpling metal
    {29, 144, 200, 0.15f}, // truck parts: a clatter
};
// Bases for two sample ids a type, soft and hard side by side. Type 21 adds 42 to each, giving
// 0x1a2b3e2a and 0x1a2b3e2b.
constexpr uint32_t SOFT_SAMPLE = 0x1a2b3e00, HARD_SAMPLE = 0x1a2b3e01;

// Derives a whole set from one row. The barrel, volume 255 and pitch 128, gets a world sound
// running from volume 127 at pitch 128 to volume 255 at pitch 112, and an object sound from 85 to
// 255 with the pitch held at 128.
constexpr GamecollSoundSet MakeSet(const TypeSound& s)
{
  const uint32_t soft = SOFT_SAMPLE + 2 * s.type, hard = HARD_SAMPLE + 2 * s.type;
  const auto v = s.volume, p = s.pitch;
  // Integer division: a pitch of 128 drops by 16 to 112, one of 100 by 12 to 88. The hardest hits
  // sound lower as well as louder.
  const auto lower = static_cast<uint8_t>(v / 2), dropped = static_cast<uint8_t>(p - p / 8);
  // By position: the world sound, the object sound, then the four truck entries, two soft and two
  // hard. Only the second entry carries a split.
  return {{hard, {lower, p, 3}, {v, dropped, 6}},
          {soft, {static_cast<uint8_t>(v / 3), p, 2}, {v, p, 5}},
          {{soft, static_cast<uint8_t>(v / 3), p, 2, 0, 0.0f},
           {soft, lower, p, 3, 0, s.split},
           {hard, lower, p, 4, 0, 0.0f},
           {hard, v, dropped, 6, 0, 0.0f}}};
}

constexpr GamecollSoundSet SOUND_SETS[] = {
    MakeSet(TYPE_SOUNDS[0]), MakeSet(TYPE_SOUNDS[1]), MakeSet(TYPE_SOUNDS[2]),
    MakeSet(TYPE_SOUNDS[3]), MakeSet(TYPE_SOUNDS[4]), MakeSet(TYPE_SOUNDS[5]),
    MakeSet(TYPE_SOUNDS[6]), MakeSet(TYPE_SOUNDS[7]), MakeSet(TYPE_SOUNDS[8]),
};
// Catches a row added above without its set. It compares counts only, so the order still has to be
// kept by hand.
static_assert(std::size(SOUND_SETS) == std::size(TYPE_SOUNDS));

// Below 20 mph into the world an object makes no sound; from there to 400 mph it grows.
constexpr float IMPACT_SCALE = 0.0017045453f, IMPACT_QUIET = 0.05f, IMPACT_RANGE = 1.0526316f;
// The first mask is cleared and the second set on each impact sound; its other flags stay as they
// were.
constexpr uint32_t IMPACT_FLAGS_OFF = 0x4020, IMPACT_FLAGS_ON = 0x800;
constexpr float IMPACT_RANGE_FT = 100.0f;

// Null for a record without a sphere record and for a type without impact sounds, which callers
// take as silence.
const GamecollSoundSet* SoundSetOf(const ObjColl* rec)
{
  const SysColl* sc = rec->sphereRecord.get();
  return sc != nullptr ? gamecoll_SoundSet(sc->descriptor.id) : nullptr;
}

// Goes by the descriptor's id, not the pair class. The record must not be null.
bool IsRacerType(const SysColl* sc)
{
  const uint16_t id = sc->descriptor.id;
  return id == GAMECOLL_HUMAN_RACER || id == GAMECOLL_DRONE_RACER;
}

// The mesh's own collision spheres (its attachment table: a count and 20-byte spheres).
const CollSphereSet* MeshSpheres(const Mesh* mesh)
{
  return mesh != nullptr ? static_cast<const CollSphereSet*>(mesh->attachments.get()) : nullptr;
}

// A body without spheres of its own gets three along its length from its bounding box, so
// that a truck on its side or roof meets the road with its body and not only its wheels.
uint32_t BodySpheres(const Mesh* mesh, CollSphere* out)
{
  if (mesh == nullptr)
    return 0;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  // Grows the box by one point. The first point sets both ends, so the origin is not drawn into
  // the box of a mesh that lies away from it.
  auto take = [&](float x, float y, float z)
  {
    const float c[3] = {x, y, z};
    for (int k = 0; k < 3; ++k)
      lo[k] = any ? std::min(lo[k], c[k]) : c[k], hi[k] = any ? std::max(hi[k], c[k]) : c[k];
    any = true;
  };
  // The eight stored corners are enough when the mesh has them; otherwise the box is taken from
  // its vertices.
  if (mesh->bounds.cornerCount == 8)
    for (const auto& c : mesh->bounds.corners)
      take(c[0], c[1], c[2]);
  else if (const PositionRecord* p = mesh->positions.get())
    for (uint32_t i = 0; i < mesh->positionCount; ++i)
      take(p[i].x, p[i].y, p[i].z);
  if (!any)
    return 0;
  // Half the smaller of width and height, so the spheres stay inside the cross-section. A box 8
  // wide, 6 high and 20 long gets a radius of 3 and centres 7 behind, at and 7 ahead of its
  // middle.
  const float r = 0.5f * std::min(hi[0] - lo[0], hi[1] - lo[1]);
  // Written as a negated test so that a NaN is turned away along with a flat box.
  if (!(r > 0.0f))
    return 0;
  const float x = 0.5f * (lo[0] + hi[0]), y = 0.5f * (lo[1] + hi[1]);
  // The end spheres touch the ends of the box from inside. In a box shorter than one sphere both
  // stop at the middle, so they coincide there instead of crossing over.
  const float z0 = std::min(lo[2] + r, 0.5f * (lo[2] + hi[2]));
  const float z1 = std::max(hi[2] - r, 0.5f * (lo[2] + hi[2]));
  for (uint32_t i = 0; i < 3; ++i)
  {
    const float z = z0 + (z1 - z0) * 0.5f * static_cast<float>(i);
    // Numbered 4 to 6, since the wheels' spheres in gamecoll_InitRacer take 0 to 3.
    out[i] = CollSphere{0, static_cast<uint16_t>(4 + i), r, {x, y, z}};
  }
  return 3;
}

// Only the power-ups' class has a pair filter.
ObjCollFilter PairFilter(uint8_t pairClass)
{
  return pairClass == 4 ? &gamecoll_PowerupPairTest : nullptr;
}

// The mesh's spheres, else three from its box on the level heap; null when it has neither.
CollSphereSet* ObjectSpheres(const WorldOb* ob)
{
  const Mesh* mesh = static_cast<const Mesh*>(ob->mesh.get());
  // The mesh's own set is handed out without a copy, so objects with the same mesh share it and
  // must not write to it. A set with a count of zero counts as none.
  if (const CollSphereSet* own = MeshSpheres(mesh); own != nullptr && own->count != 0)
    return const_cast<CollSphereSet*>(own);
  // Nothing is given back here when this or a later step fails; the memory stays taken until the
  // caller releases the heap to its mark.
  auto* set = static_cast<CollSphereSet*>(level_Alloc(sizeof(CollSphereSet)));
  auto* spheres = static_cast<CollSphere*>(level_Alloc(3 * sizeof(CollSphere)));
  if (set == nullptr || spheres == nullptr)
    return nullptr;
  const uint32_t n = BodySpheres(mesh, spheres);
  if (n == 0)
    return nullptr;
  *set = CollSphereSet{n, spheres};
  return set;
}
} // namespace

const CollDescriptor* gamecoll_GetType(uint32_t number)
{
  return number < GAMECOLL_TYPES ? &TYPES[number].d : &DEFAULT_TYPE;
}

const char* gamecoll_TypeName(uint32_t number)
{
  return number < GAMECOLL_TYPES ? TYPES[number].name : "UNKNOWN";
}

uint32_t gamecoll_TypeByName(const char* name)
{
  // Compares eight characters, so the filling counts: "BARREL" does not find "BARREL__", while a
  // longer string that begins with it does. A result of 0 may mean row 0 itself or no match.
  for (uint32_t i = 0; i < GAMECOLL_TYPES; ++i)
    if (std::strncmp(TYPES[i].name, name, 8) == 0)
      return i;
  return 0;
}

SysColl* gamecoll_InitRacer(RacerRecord* racer)
{
  // Taken before anything is allocated, so that one release on failure gives back the spheres and
  // the list together.
  void* mark = level_GetMark();
  PhysTruck* t = racer->physics.get();
  WorldOb* ob = racer->truck.get();
  // Both links are cleared first, so an early return leaves no pointer to an earlier record.
  t->gameColl = nullptr;
  ob->collision = nullptr;
  SysColl* sc = syscoll_Alloc(0);
  if (sc == nullptr)
    return nullptr;
  t->gameColl = sc->record.get();
  ob->collision = sc->record.get();
  const uint32_t type = (racer->flags & (RACER_HUMAN | RACER_CONVERTED)) ? GAMECOLL_HUMAN_RACER
                                                                         : GAMECOLL_DRONE_RACER;
  const Mesh* mesh = static_cast<const Mesh*>(ob->mesh.get());
  const CollSphereSet* own = MeshSpheres(mesh);
  const uint32_t n = own != nullptr ? own->count : 0;
  auto* set = static_cast<CollSphereSet*>(level_Alloc(sizeof(CollSphereSet)));
  // Room for the worst case. The three box spheres are used only when the mesh has none, the four
  // wheels in either case.
  auto* spheres = static_cast<CollSphere*>(level_Alloc((n + 3 + 4) * sizeof(CollSphere)));
  // If either allocation failed, the racer goes on with the mesh's own spheres and none for its
  // wheels.
  CollSphereSet* list = const_cast<CollSphereSet*>(own);
  if (set != nullptr && spheres != nullptr)
  {
    uint32_t count = 0;
    // Copied because the wheels are appended to the list, and the mesh's own array must stay as it
    // is.
    for (uint32_t i = 0; i < n; ++i)
      spheres[count++] = own->spheres.get()[i];
    if (n == 0)
      count += BodySpheres(mesh, spheres + count);
    for (uint16_t w = 0; w < 4; ++w)
    {
      const PhysWheel& wheel = t->wheels[w];
      CollSphere s{0, w, wheel.radius, {wheel.attach[0], wheel.attach[1], wheel.attach[2]}};
      // Shifts the sphere along the body's y axis by three quarters of the radius less half the
      // width, and not at all for a wide wheel. Radius 2 and width 2 give 0.5, radius 2 and width
      // 4 give 0.
      const float lift = std::max(0.0f, 0.75f * wheel.radius - 0.5f * wheel.width);
      s.centre[1] += (wheel.flags & WHEEL_MINUS_X) ? lift : -lift;
      spheres[count++] = s;
    }
    *set = CollSphereSet{count, spheres};
    list = set;
  }
  if (!syscoll_Init(sc, gamecoll_GetType(type), nullptr, nullptr, ob, list, nullptr))
  {
    t->gameColl = nullptr;
    ob->collision = nullptr;
    level_Release(mark);
    return nullptr;
  }
  t->gameColl = sc->record.get();
  ob->collision = sc->record.get();
  // gamecoll_CollideStatic finds the racer again through this pointer; without it a racer's world
  // hits would get no response.
  ob->owner = racer;
  return sc;
}

SysColl* gamecoll_InitObject(WorldOb* ob, const R2Instance* instance, int fromPool)
{
  void* mark = level_GetMark();
  ob->collision = nullptr;
  // The instance counts from one, with zero for none: 24 names type 23, the barrel. Zero falls to
  // type 0, whose class is refused below, so such an object ends up without collision.
  const uint32_t number = instance->gameColl != 0 ? instance->gameColl - 1u : 0u;
  const char* name = gamecoll_TypeName(number < GAMECOLL_TYPES ? number : 0);
  SysColl* sc = syscoll_Alloc(fromPool);
  if (sc == nullptr)
    return nullptr;
  // A copy, because the instance may add a flag to it below and the table is shared by all
  // objects.
  CollDescriptor d = *gamecoll_GetType(number < GAMECOLL_TYPES ? number : 0);
  bool refused = false;
  if (d.pairClass == 0 && !ob->body)
  {
    debug_Print("General collision object type %s requires motion data, removing collision\n",
                name);
    refused = true;
  }
  else if (d.pairClass != 0 && d.pairClass != 4 && d.pairClass != 1)
  {
    debug_Print("Missing or unknown game collision type %s, removing collision\n", name);
    refused = true;
  }
  if (refused)
  {
    // Given back by hand, since syscoll_Init has not run yet and so cannot do it.
    syscoll_Free(sc);
    level_Release(mark);
    return nullptr;
  }
  if (d.pairClass == 0)
    ob->flags |= WOB_MOVING;
  // Kicked up by the trucks that hit it.
  if (instance->flags & 0x8)
    d.flags |= 0x8;
  if (!syscoll_Init(sc, &d, nullptr, PairFilter(d.pairClass), ob, ObjectSpheres(ob), nullptr))
  {
    ob->collision = nullptr;
    level_Release(mark);
    return nullptr;
  }
  ob->collision = sc->record.get();
  // Holds for every class 0 object, since the flag was set above, and for others only if they came
  // in with it.
  if (ob->flags & WOB_MOVING)
    sc->record->flags &= ~OBJCOLL_WORLD;
  return sc;
}

// Differs from gamecoll_InitObject in three ways: the number counts from zero, one past the table
// takes the default type instead of type 0, and the at-rest flag is left as the caller set it.
SysColl* gamecoll_InitById(uint32_t number, WorldOb* ob, int fromPool)
{
  void* mark = level_GetMark();
  ob->collision = nullptr;
  SysColl* sc = syscoll_Alloc(fromPool);
  if (sc == nullptr)
    return nullptr;
  const CollDescriptor* d = gamecoll_GetType(number);
  bool refused = false;
  if (d->pairClass == 0 && !ob->body)
  {
    debug_Print("General collision object type %d requires motion data, removing collision\n",
                static_cast<int>(number));
    refused = true;
  }
  else if (d->pairClass != 0 && d->pairClass != 4 && d->pairClass != 1)
  {
    debug_Print("Missing or unknown game collision type %d, removing collision\n",
                static_cast<int>(number));
    refused = true;
  }
  if (refused)
  {
    syscoll_Free(sc);
    level_Release(mark);
    return nullptr;
  }
  // syscoll_Init gives the record back itself when it refuses.
  if (!syscoll_Init(sc, d, nullptr, PairFilter(d->pairClass), ob, ObjectSpheres(ob), nullptr))
  {
    ob->collision = nullptr;
    level_Release(mark);
    return nullptr;
  }
  ob->collision = sc->record.get();
  // A moving object meets the world through its own body's contacts, not the pass's.
  if (ob->flags & WOB_MOVING)
    sc->record->flags &= ~OBJCOLL_WORLD;
  return sc;
}

// Searches by type id. The result points into a constant table, so it stays valid and nobody frees
// it.
const GamecollSoundSet* gamecoll_SoundSet(uint32_t type)
{
  for (size_t i = 0; i < std::size(TYPE_SOUNDS); ++i)
    if (TYPE_SOUNDS[i].type == type)
      return &SOUND_SETS[i];
  return nullptr;
}

void* gamecoll_ImpactSound(const GamecollImpactSound& sound, float t, const float* position)
{
  // Volume, pitch and priority are blended between the two ends and cut to whole numbers: the
  // barrel's world sound at 0.5 gives 191, 120 and 4. The fraction is not clamped here, so callers
  // pass 0 to 1.
  int v[3];
  for (int k = 0; k < 3; ++k)
    v[k] = static_cast<int>(static_cast<float>(sound.low[k]) * (1.0f - t) +
                            static_cast<float>(sound.high[k]) * t);
  void* s = sound_Spawn(sound.id, v[0], v[1], v[2], 1, position);
  if (s != nullptr)
  {
    sound_SetFlags(s, (sound_GetFlags(s) & ~IMPACT_FLAGS_OFF) | IMPACT_FLAGS_ON);
    sound_SetRange(s, IMPACT_RANGE_FT);
  }
  return s;
}

int gamecoll_CollideObjects(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                            const float* push)
{
  WorldOb* obA = a->object.get();
  WorldOb* obB = b->object.get();
  // The normal points from B toward A: the closing speed is B's velocity less A's along it. Only
  // a closing pair knocks: objects lying against each other would sound every frame.
  if (obA->body && obB->body)
  {
    float closing = 0.0f;
    for (int k = 0; k < 3; ++k)
      closing += (obB->body->LinearVelocity_WS[k] - obA->body->LinearVelocity_WS[k]) * normal[k];
    // Feet per second to a fraction of 400 mph: closing at 88 ft/s, which is 60 mph, gives 0.15.
    // There is no quiet range here as there is against the world.
    const float t = std::clamp(closing * IMPACT_SCALE, 0.0f, 1.0f);
    if (closing > 0.0f)
      for (const ObjColl* rec : {a, b})
        if (const GamecollSoundSet* set = SoundSetOf(rec))
          gamecoll_ImpactSound(set->object, t, point);
  }
  // Comes after the sounds because the impulse changes the velocities the closing speed is read
  // from.
  if (obA->body && obB->body)
    rbody_CollideTwoWay(obA->body.get(), obB->body.get(), point, normal, 1, 1.0f,
                        a->sphereRecord->descriptor.response, b->sphereRecord->descriptor.response);
  // Each object moves by the whole push, in opposite directions, so they part by twice its length.
  // This happens even when one has no body.
  for (int k = 0; k < 3; ++k)
    obA->orient.pos[k] += push[k], obB->orient.pos[k] -= push[k];
  worldob_UpdateBounds(obA, 0);
  worldob_UpdateBounds(obB, 0);
  return 0;
}

void gamecoll_SetHandlers()
{
  // The 5 is the row width of HANDLERS; a new pair class needs both changed together.
  syscoll_SetCallbacks(&gamecoll_TypeName, GAMECOLL_TYPES, HANDLERS, 5);
  syscoll_SetCollideHandler(&gamecoll_CollideStatic);
}

void gamecoll_ModuleReset()
{
  objcoll_InitList();
  syscoll_InitPool();
}

int gamecoll_ModuleInit()
{
  return 1;
}

int gamecoll_CollideStatic(ObjColl* a, const CollHit* hit, const float* push, const float* normal,
                           uint32_t surface)
{
  SysColl* sc = a->sphereRecord.get();
  if (sc == nullptr)
    return 0;
  // The object's own callback goes first and sees a null second record, which tells it this is the
  // world. An answer of -1 drops the hit. obstruct_Collide is such a callback, and it may change
  // the body's velocity before the sound and the bounce below use it.
  if (sc->collide && reinterpret_cast<ObjCollCollide>(sc->collide.get())(
                         a, nullptr, hit->point, normal, push, surface) == -1)
    return 0;
  WorldOb* ob = a->object.get();
  if (IsRacerType(sc))
  {
    if (auto* racer = static_cast<RacerRecord*>(ob->owner.get()))
      physcoll_TruckHitsPolygon(racer, hit->point, push, normal, surface);
    return 0;
  }
  // Without a body there is nothing to bounce, so the object is not pushed out either.
  if (!ob->body)
    return 0;
  if (const GamecollSoundSet* set = SoundSetOf(a))
  {
    const float* v = ob->body->LinearVelocity_WS;
    // The normal points out of the surface, so the sign is turned to make motion into it positive.
    // It has to be read before the response below changes the velocity.
    const float into = -(v[0] * normal[0] + v[1] * normal[1] + v[2] * normal[2]);
    const float impact = std::clamp(into * IMPACT_SCALE, 0.0f, 1.0f);
    // Stretches what lies above the quiet limit back to 0 to 1. At 308 ft/s, 210 mph, the impact
    // is 0.525, and 0.475 times 1.0526 gives 0.5.
    if (impact > IMPACT_QUIET)
      gamecoll_ImpactSound(set->world, (impact - IMPACT_QUIET) * IMPACT_RANGE, hit->point);
  }
  rbody_CollideStatic(ob->body.get(), hit->point, normal, 1, 0, sc->descriptor.restitution,
                      sc->descriptor.friction);
  for (int k = 0; k < 3; ++k)
    ob->orient.pos[k] += push[k];
  // The position was just changed by hand, so the bounds have to follow.
  worldob_UpdateBounds(ob, 0);
  return 0;
}
