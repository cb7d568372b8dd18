// gworld.cpp -- the world-object table, the trackside types, damage and the effects' pools.
#include "cabinet/game/gworld.h"

#include "cabinet/game/glink.h"

#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/eworld.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gattract.h"
#include "cabinet/game/gcarvis.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/geffect.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gmoob.h"
#include "cabinet/game/gsound.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/carcoll.h"

namespace game
{
WorldObject g_world[WORLD_OBJECTS];
WorldGroup g_groups[WORLD_GROUPS];
int32_t g_world_count = 0;
int32_t g_model_handles[MODEL_HANDLES];
int32_t g_timer_added_ms = 0;
bool g_time_gates = false;
float g_nearest_fog_clearance = 0;

namespace
{
// The world's model names from entry 232: the wreck, the finish banner, the checkpoint and
// the null object, the posts and arrows; the explosion's and the effects' runs; then the
// trackside types' frames from 336.
struct Run
{
  const char* prefix; // a run's names its frame numbers from `first` after it
  int16_t first, count;
};
// The order is load-bearing: a name's entry is 232 plus the counts of the runs before it, and
// Models, ImpactSound and the tests on 338, 361 and 368 use the resulting numbers directly. The
// counts add up to 203, which ends the table at entry 434, so a changed count shifts everything
// after it.
const Run RUNS[] = {
    {"HULKL1", 0, 1},      {"FINISH2O1", 0, 1},    {"CHECKPOINTL1", 0, 1}, {"AAANULLOBJ", 0, 1},
    {"POST2REDO1", 0, 1},  {"POST2GREENO1", 0, 1}, {"POST2BLUEO1", 0, 1},  {"MGUVARROWS", 0, 1},
    {"CARBLAST", 1, 15},   {"SPARKO3", 0, 1},      {"SMOKE", 1, 16},       {"SMOKE_FAST", 1, 16},
    {"SMOKE_DARK", 1, 16}, {"DUST", 1, 16},        {"SPLASH", 1, 16},      {"CONE1L1", 0, 1},
    {"CONE2L1", 0, 1},     {"METERL", 1, 5},       {"TREEHIT0L", 1, 6},    {"TREEHIT1L", 1, 3},
    {"TREEHIT2L", 1, 3},   {"TREEHIT3L", 1, 3},    {"TREEHIT4L", 1, 3},    {"WINDOWAL", 1, 7},
    {"WINDOWBL", 1, 7},    {"POLE1L", 1, 2},       {"POLE2L", 1, 2},       {"POLE3L", 1, 2},
    {"FENCEL", 1, 12},     {"CROWD0L", 1, 4},      {"CROWD1L", 1, 4},      {"CROWD2L", 1, 4},
    {"FLAG1L", 0, 10},     {"FLAG2L", 0, 10},      {"FLAG3L", 0, 10},
};
char s_model_name[eng::NAME_BYTES + 1];
constexpr int32_t FINISH_MODEL = 233;
constexpr int32_t FRAME_MS = 62, CROWD_MS = 125;
constexpr float WINDOW_STEP_MS = 62.5f;
// A slot and its object point at each other: `object` is the index in g_world and that object's
// `slot` is the index here. Both links have to be cleared together, or StartSlot would go on using
// a slot that had since been given to something else.
struct AnimSlot
{
  int16_t object; // -1 free, EFFECT_HELD a car's effect
  int32_t start;
};
constexpr int16_t EFFECT_HELD = -2;
AnimSlot s_slots[ANIM_SLOTS];
bool s_world_built = false;

constexpr int32_t CONE_KNOCKED_MS = 5000;
constexpr int16_t CONE_MODEL = 336, CONE_KNOCKED = 337;
constexpr int32_t CARS = 8, PARTS = 29, PANEL_FIRST = 14;
bool s_too_many_warned = false;
// Each car as the last hit test saw it, for its handlers.
HitCar s_hit_cars[CARS];

int16_t TakeSlot(int16_t object, int32_t now)
{
  for (int16_t k = 0; k < ANIM_SLOTS; k++)
    if (s_slots[k].object == -1)
    {
      s_slots[k] = AnimSlot{object, now};
      return k;
    }
  return -1;
}

// The object's scene object shows handle-table entry `model`.
void ShowModel(WorldObject& o, int16_t model)
{
  // The entry is stored before the checks, so an object without a scene object or a loaded handle
  // still remembers what to show, and model_handles_load can apply it later.
  o.model = model;
  if (o.scene < 0 || model < 0 || model >= MODEL_HANDLES || g_model_handles[model] < 0)
    return;
  eng::obj(o.scene)->model = g_model_handles[model];
  eng::obj_changed(o.scene) = 1;
}

// Its place in the engine's axes (the table keeps the car state's).
void ShowPlace(const WorldObject& o)
{
  if (o.scene < 0)
    return;
  // This undoes the axis change of world_add: a node at (1, 2, 3) is stored as (3, 1, -2) and
  // comes back here as (1, 2, 3).
  const float p[3] = {o.pos[1], -o.pos[2], o.pos[0]};
  eng::obj_set(o.scene, p, o.orient);
}

// The sound of an object hit by the viewed car, panned by where it is in the car's frame.
void ImpactSound(const WorldObject& o, int32_t car)
{
  if (car != g_viewed_car || (g_demo && !g_options.attract_effects))
    return;
  uint16_t code = 0, level = 0xFF;
  switch (o.base_model)
  {
  case 336:
    code = 0x807A;
    break;
  case 361:
  case 368:
    code = 0x807B;
    break;
  case 338:
    code = 0x807C;
    break;
  case 349:
    code = 0x80D2;
    break;
  case 375:
  case 377:
  case 379:
    code = 0x807F;
    break;
  case 343:
  case 352:
  case 355:
  case 358:
    code = 0x8080, level = 0xE6;
    break;
  case 381:
    code = 0x8081, level = 0x5DC;
    break;
  default:
    return;
  }
  const HitCar& c = s_hit_cars[car & (CARS - 1)];
  float rel[3];
  for (int i = 0; i < 3; i++)
    rel[i] = o.pos[i] - c.pos[i];
  // `a` is the distance to the car's right and `b` the distance ahead, the offset projected on
  // rows 0 and 2 of its frame; height plays no part in the panning.
  float a = 0, b = 0;
  for (int i = 0; i < 3; i++)
  {
    a += rel[i] * c.orient[0][i];
    b += rel[i] * c.orient[2][i];
  }
  static const uint16_t PAN[16] = {0,     0,     0x100, 0,     0x80, 0x40, 0xC0,  0x80,
                                   0x180, 0x1C0, 0x140, 0x180, 0,    0,    0x100, 0};
  int bits = 0;
  if (a * a + b * b > 1)
  {
    // Signed squares compared with a share of the squared distance save a square root and keep the
    // direction. An axis counts when the object lies within about 22.5 degrees of it: 10 ahead and
    // 2 to the right gives t = 88.8, so b2 = 100 sets bit 4, a2 = 4 sets nothing, and the pan is
    // PAN[4], 0x80.
    const float t = 0.85377604f * (a * a + b * b);
    const float b2 = b < 0 ? -b * b : b * b, a2 = a < 0 ? -a * a : a * a;
    bits |= b2 > t ? 4 : b2 < -t ? 8 : 0;
    bits |= a2 > t ? 1 : a2 < -t ? 2 : 0;
  }
  const uint16_t words[3] = {code, PAN[bits], level};
  gsnd_block(words, 3);
}

struct TypeInfo
{
  const char* name;
  WorldType type;
};
const TypeInfo TYPES[] = {{"Fence", WT_FENCE},   {"WindowA", WT_WINDOW_A}, {"WindowB", WT_WINDOW_B},
                          {"Pole", WT_POLE},     {"Tree", WT_TREE},        {"Crowd", WT_CROWD},
                          {"Flag", WT_FLAG},     {"Meter", WT_METER},      {"Cone", WT_CONE},
                          {"Marker", WT_MARKER}, {"Timer", WT_TIMER},      {"Fog", WT_FOG}};

// An animation slot for a hit object, started now; false when none is free.
bool StartSlot(WorldObject& o, int32_t now)
{
  // An object that already holds a slot keeps it and only has its clock restarted. That is the
  // case for a flag, which takes its slot when it is built.
  if (o.slot < 0)
    o.slot = TakeSlot(int16_t(&o - g_world), now);
  if (o.slot < 0)
    return false;
  s_slots[o.slot].start = now;
  return true;
}

// The hit that starts an object's animation: a slot (none free: nothing), stamped, inactive.
void StartAnimation(WorldObject& o, int32_t car)
{
  const int32_t now = game_clock();
  // Without a slot the object is left active here, which matters to marker_hit, as it calls this
  // directly; through world_apply_hit the object goes inactive either way.
  if (!StartSlot(o, now))
    return;
  o.hit_ms = now;
  o.active = false;
  ImpactSound(o, car);
}

// Poles, trees and the meter: turned to face along the car's way on the level, then animated.
void GenericHit(WorldObject& o, int32_t car)
{
  const HitCar& c = s_hit_cars[car & (CARS - 1)];
  // The engine's axes: x is the car state's y, z its x.
  float f[3] = {c.velocity[1], 0, c.velocity[0]};
  const float len = float(libc::sqrt(double(f[0] * f[0] + f[2] * f[2])));
  // A car that is nearly still gives no usable direction, and dividing by its speed would spoil
  // the matrix, so the object then keeps its orientation. Otherwise the rows are right, up and
  // forward: a velocity of (0, 2, 0) in the car state's axes gives f = (1, 0, 0) and a forward row
  // along the engine's x.
  if (len > 0.001f)
  {
    f[0] /= len, f[2] /= len;
    const float rows[3][3] = {{f[2], 0, -f[0]}, {0, 1, 0}, {f[0], 0, f[2]}};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
        o.orient[i][j] = rows[i][j];
    ShowPlace(o);
  }
  StartAnimation(o, car);
}

void ConeHit(WorldObject& o, int32_t car)
{
  const int32_t now = game_clock();
  if (!StartSlot(o, now))
    return;
  // The flight gets the same `now` as the slot, so the 5 seconds in cone_step and those in
  // world_frame run out on the same frame. cone_hit only changes the record; ShowModel carries the
  // knocked model to the scene.
  cone_hit(o, s_hit_cars[car & (CARS - 1)].velocity, now);
  ShowModel(o, o.model);
  ImpactSound(o, car);
}

void MarkerHit(WorldObject& o, int32_t car)
{
  marker_hit(o, car);
}

void TimerHit(WorldObject& o, int32_t car)
{
  // The time gates add to this cabinet's time left, for its own car, in the time-gate mode.
  if (!g_time_gates || car != LOCAL_CAR || g_demo)
    return;
  const int32_t add = timer_gate_add(o.param, TIMER_LIMIT_MS - timer_remaining());
  // The gate is used up before the amount is looked at, so one passed with the time already at the
  // limit is spent without adding anything or sounding.
  o.active = false;
  if (add <= 0)
    return;
  g_timer_duration += add;
  g_timer_added_ms += add;
  gsnd_play(0x8085);
}

// Its type's models and frames, by its parameter.
void Models(WorldObject& o)
{
  const int16_t p = o.param;
  switch (o.type)
  {
  case WT_FENCE:
    o.base_model = 381, o.frames = 12;
    break;
  case WT_WINDOW_A:
    o.base_model = 361, o.frames = 7;
    break;
  case WT_WINDOW_B:
    o.base_model = 368, o.frames = 7;
    break;
  case WT_POLE:
    // The last digit of the parameter picks the pole, while MakeTyped also reads the whole
    // parameter as tenths of a degree: 902 is model 377 turned by 90.2 degrees.
    o.base_model = p % 10 == 2 ? 377 : p % 10 == 3 ? 379 : 375, o.frames = 2;
    break;
  case WT_TREE:
  {
    // A parameter above 4 is tree 0.
    static const int16_t base[5] = {343, 349, 352, 355, 358}, frames[5] = {6, 3, 3, 3, 3};
    const int t = p >= 0 && p <= 4 ? p : 0;
    o.base_model = base[t], o.frames = frames[t];
    // The corrected number is written back because world_add builds the object's name from it
    // afterwards, so a tree with parameter 9 is named "Tree0".
    o.param = int16_t(t);
    break;
  }
  case WT_CROWD:
  {
    static const int16_t base[3] = {393, 397, 401};
    o.base_model = base[p >= 0 && p <= 2 ? p : 0], o.frames = 4;
    break;
  }
  case WT_FLAG:
  {
    static const int16_t base[3] = {405, 415, 425};
    // The double remainder keeps a negative parameter inside the table: -1 gives -1, then 2, and
    // so model 425.
    o.base_model = base[(p % 3 + 3) % 3], o.frames = 10;
    break;
  }
  case WT_METER:
    o.base_model = 338, o.frames = 5;
    break;
  case WT_CONE:
    o.base_model = CONE_MODEL, o.frames = 2;
    break;
  default:
    o.base_model = -1, o.frames = 0;
    break;
  }
  o.model = o.base_model;
}

WorldType TypeOf(const char* name)
{
  for (const TypeInfo& t : TYPES)
    if (libc::strcmp(name, t.name) == 0)
      return t.type;
  return WT_NONE;
}

// The box includes each object's radius, and the centre is the middle of the box rather than the
// mean of the objects: radius 8 at 0 and at 100 on one axis gives -8 to 108 and a centre of 50.
void Widen(WorldGroup& g, const WorldObject& o)
{
  for (int i = 0; i < 3; i++)
  {
    g.box_min[i] = o.pos[i] - o.radius < g.box_min[i] ? o.pos[i] - o.radius : g.box_min[i];
    g.box_max[i] = o.pos[i] + o.radius > g.box_max[i] ? o.pos[i] + o.radius : g.box_max[i];
    g.centre[i] = (g.box_min[i] + g.box_max[i]) / 2;
  }
  float extent = 0;
  for (int i = 0; i < 3; i++)
    extent = g.box_max[i] - g.box_min[i] > extent ? g.box_max[i] - g.box_min[i] : extent;
  if (extent / 2 > 2 * g.radius)
    g.radius = extent / 2;
}
} // namespace

// world_add relies on this having run: it never sets `next`, so the end of each group's list is
// the -1 written here, and the zeroed name supplies the terminator after its strncpy. Slots held
// by the cars' effects are freed as well.
void world_reset()
{
  for (WorldObject& o : g_world)
  {
    o = WorldObject{};
    o.next = o.group = -1;
    o.model = o.base_model = -1;
    o.hit_ms = -1;
    o.scene = o.slot = -1;
  }
  for (AnimSlot& k : s_slots)
    k = AnimSlot{-1, 0};
  g_timer_added_ms = 0;
  g_nearest_fog = -1;
  for (WorldGroup& g : g_groups)
  {
    g = WorldGroup{};
    g.clearance = 9999999;
    g.first = g.last = -1;
  }
  g_world_count = 0;
  s_too_many_warned = false;
}

int32_t world_add(const char* type_name, int16_t param, int32_t group, const float t[3],
                  const float orient[3][3], float model_size)
{
  if (g_world_count >= WORLD_OBJECTS)
  {
    if (!s_too_many_warned)
      eng::msgf(4, "Warning: too many targets, max is %ld", long(WORLD_OBJECTS));
    s_too_many_warned = true;
    return -1;
  }
  if (group < 0 || group >= WORLD_GROUPS)
  {
    eng::msgf(4, "Warning: bad group (%ld) for object %s, index %ld, max:%ld", long(group),
              type_name, long(g_world_count), long(WORLD_GROUPS));
    return -1;
  }
  const int32_t id = g_world_count++;
  WorldObject& o = g_world[id];
  o.group = int16_t(group);
  // The car state's axes have the third one pointing down, hence the minus sign; cone_step depends
  // on that for its fall.
  o.pos[0] = t[2];
  o.pos[1] = t[0];
  o.pos[2] = -t[1];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      o.orient[i][j] = orient[i][j];
  o.radius = 2 * model_size;
  o.active = true;
  o.type = TypeOf(type_name);
  o.param = param;
  o.hit_ms = -1;
  o.scene = o.slot = -1;
  // This has to come before the name is written below, since it can change `param`.
  Models(o);
  switch (o.type)
  {
  case WT_NONE:
  case WT_FOG:
    o.hit = nullptr;
    break;
  case WT_POLE:
  case WT_TREE:
  case WT_METER:
    o.hit = GenericHit;
    break;
  case WT_CONE:
    o.hit = ConeHit;
    break;
  case WT_MARKER:
    o.hit = MarkerHit;
    break;
  case WT_TIMER:
    o.hit = TimerHit;
    break;
  default:
    o.hit = StartAnimation;
    break;
  }
  if (o.type == WT_TREE || o.type == WT_CROWD || o.type == WT_FLAG)
    libc::snprintf(o.name, sizeof o.name, "%s%ld", type_name, long(o.param));
  else
    libc::strncpy(o.name, type_name, sizeof o.name - 1);
  WorldGroup& g = g_groups[group];
  // The first object sets the group's sphere and box outright, because the zeroes from world_reset
  // would otherwise pull the box towards the origin. Later objects are linked behind `last`, so
  // the list keeps the order in which they were added.
  if (g.count == 0)
  {
    g.first = int16_t(id);
    g.radius = o.radius;
    for (int i = 0; i < 3; i++)
    {
      g.centre[i] = o.pos[i];
      g.box_min[i] = o.pos[i] - o.radius;
      g.box_max[i] = o.pos[i] + o.radius;
    }
  }
  else
  {
    g_world[g.last].next = int16_t(id);
    Widen(g, o);
  }
  g.last = int16_t(id);
  g.count++;
  return id;
}

// The race load's: the last race's world gone, the table empty for the next build.
void world_objects_load(int32_t)
{
  race_world_remove();
  world_reset();
}

// The runs are walked with `at` as the entry where the current one starts. For k = 345 the walk
// reaches "TREEHIT0L" at 343 and gives "TREEHIT0L3", as its numbers begin at 1. Entries below 232
// or past the last run give an empty name. The result lives in one static buffer, so the next call
// overwrites it.
const char* world_model_name(int32_t k)
{
  s_model_name[0] = 0;
  int32_t at = MODEL_WORLD_FIRST;
  for (const Run& r : RUNS)
  {
    if (k < at + r.count)
    {
      if (k >= at)
      {
        if (r.count == 1)
          libc::strncpy(s_model_name, r.prefix, sizeof s_model_name - 1);
        else
          libc::snprintf(s_model_name, sizeof s_model_name, "%s%ld", r.prefix,
                         long(r.first + k - at));
      }
      return s_model_name;
    }
    at += r.count;
  }
  return s_model_name;
}

void model_handles_load(bool world)
{
  car_handles_load(world);
  for (int32_t k = MODEL_WORLD_FIRST; k < MODEL_HANDLES; k++)
    g_model_handles[k] = world ? eng::MBOX_FindObject(world_model_name(k), 0, -1, 0) : -1;
  // Objects that were built earlier still hold their old handles, so they are shown again from the
  // new table. With the handles cleared, ShowModel leaves their scene objects as they are.
  for (int32_t id = 0; id < g_world_count; id++)
  {
    WorldObject& o = g_world[id];
    if (o.scene >= 0 && o.model >= 0)
      ShowModel(o, o.model);
    if (o.scene >= 0 && o.model == 338)
      eng::obj_set_flags(o.scene, eng::obj_get_flags(o.scene) | eng::OBJ_FACING);
  }
}

namespace
{
// A typed node's object: its record in the table, its scene object with its type's model
// (turned by a tenth of a degree a parameter step for the poles and flags).
int16_t MakeTyped(const eng::WorldNode& n, int16_t parent)
{
  // The probe finds the type's model before a record exists, because world_add needs the model's
  // size for the object's radius.
  WorldObject probe{};
  probe.type = TypeOf(n.name);
  probe.param = n.param;
  Models(probe);
  const int32_t handle = probe.base_model >= 0 ? g_model_handles[probe.base_model] : -1;
  const eng::ModelRecord* rec = handle >= 0 ? eng::model_record(handle) : nullptr;
  // The volumes without a model: a fog's radius is its parameter, in feet.
  const float size = rec ? rec->radius : probe.type == WT_FOG ? float(n.param) / 2 : 4.0f;
  float rot[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      rot[i][j] = n.rot[i][j];
  if (probe.type == WT_POLE || probe.type == WT_FLAG)
  {
    const float a = float(n.param) / 10 * 3.14159265f / 180;
    const float c = float(libc::cos(double(a))), s = float(libc::sin(double(a)));
    // Mixing rows 0 and 2 turns the object about the engine's vertical axis and leaves row 1
    // alone.
    for (int j = 0; j < 3; j++)
    {
      const float x = rot[0][j], z = rot[2][j];
      rot[0][j] = c * x - s * z;
      rot[2][j] = s * x + c * z;
    }
  }
  const int32_t id = world_add(n.name, n.param, n.group, n.pos, rot, size);
  if (id < 0)
    return -1;
  WorldObject& o = g_world[id];
  // The record stays in the table although nothing is drawn: markers, time gates and fogs are
  // still found by world_car_hits.
  if (handle < 0)
    return -1;
  const uint32_t flags = n.flags | (o.base_model == 338 ? uint32_t(eng::OBJ_FACING) : 0u);
  o.scene = eng::obj_create(handle, n.pos, rot, parent, flags);
  // Flags wave from the start without being hit, so each takes its slot now; if none is free it
  // stands still until something starts it.
  if (o.type == WT_FLAG)
    o.slot = TakeSlot(int16_t(id), game_clock());
  return o.scene;
}

// The finish banner over the line.
int16_t MakeFinish(const eng::WorldNode& n, int16_t parent)
{
  return eng::obj_create(g_model_handles[FINISH_MODEL], n.pos, n.rot, parent, n.flags);
}
} // namespace

// The order matters: the old scene objects go first, then the table is emptied, because world_add
// appends to it. The handles must be loaded before world_build, whose makers read them for both
// the size and the scene object. On a missing "TEMP" the table is left empty and no cars are
// built.
bool race_world_build()
{
  race_world_remove();
  world_reset();
  eng::world_makers_reset();
  for (const TypeInfo& t : TYPES)
    eng::world_maker(t.name, MakeTyped);
  eng::world_maker("FINISH", MakeFinish);
  model_handles_load(true);
  const int entry = eng::world_find("TEMP");
  if (entry < 0)
    return false;
  eng::world_build(entry, -1);
  s_world_built = true;
  car_objects_build();
  return true;
}

// The cars' objects are removed even when no world is built, so only the part after the check is
// limited to a built one. The records remain, but with `scene` at -1 ShowModel and ShowPlace no
// longer touch the scene.
void race_world_remove()
{
  car_objects_remove();
  if (!s_world_built)
    return;
  s_world_built = false;
  const int16_t* roots = nullptr;
  const int n = eng::world_roots(&roots);
  for (int k = n - 1; k >= 0; k--)
    eng::obj_remove(roots[k]);
  for (WorldObject& o : g_world)
    o.scene = -1;
}

int32_t anim_free_count()
{
  int32_t n = 0;
  for (const AnimSlot& k : s_slots)
    n += k.object == -1;
  return n;
}

int16_t anim_take_effect(int32_t now)
{
  return TakeSlot(EFFECT_HELD, now);
}

void anim_give_effect(int16_t k)
{
  // Only a slot still marked as an effect's is freed, so a repeated or outdated index cannot take
  // the slot of a world object.
  if (k >= 0 && k < ANIM_SLOTS && s_slots[k].object == EFFECT_HELD)
    s_slots[k].object = -1;
}

void world_frame(int32_t now)
{
  car_visuals_frame();
  for (AnimSlot& k : s_slots)
  {
    // Free slots and those held by effects are both negative, so this one test skips them; the
    // effects get their turn in effects_frame below.
    if (k.object < 0)
      continue;
    WorldObject& o = g_world[k.object];
    const int32_t t = now - k.start;
    int32_t frame = 0;
    bool done = false;
    switch (o.type)
    {
    case WT_WINDOW_A:
    case WT_WINDOW_B:
      // Each frame held a sixteenth of a second longer than the one before.
      while (frame + 1 < o.frames && float((frame + 1) * (frame + 2) / 2) * WINDOW_STEP_MS <= t)
        frame++;
      done = frame + 1 >= o.frames;
      break;
    case WT_CROWD:
      frame = t / CROWD_MS;
      if (frame >= o.frames)
      {
        // The cheer over: the base model, and the crowd ready for its group's next marker.
        frame = 0;
        done = true;
        o.active = true;
      }
      break;
    case WT_FLAG:
      // A flag never finishes, so it keeps its slot until world_reset.
      frame = (t / FRAME_MS) % (o.frames > 0 ? o.frames : 1);
      break;
    case WT_CONE:
      cone_step(o, now);
      ShowModel(o, o.model);
      ShowPlace(o);
      // cone_step has just put the standing model back for this time, so releasing the slot leaves
      // the cone where it came to rest; `active` stays false and it cannot be hit again.
      if (t >= 5000)
      {
        o.slot = -1;
        k.object = -1;
      }
      continue;
    default:
      frame = t / FRAME_MS;
      if (frame >= o.frames - 1)
      {
        frame = o.frames - 1;
        done = true;
      }
      break;
    }
    if (o.base_model >= 0)
      ShowModel(o, int16_t(o.base_model + (frame < 0 ? 0 : frame)));
    // The model set last stays on show after the slot is released, so broken objects remain
    // broken.
    if (done)
    {
      o.slot = -1;
      k.object = -1;
    }
  }
  effects_frame(now);
}

void marker_hit(WorldObject& marker, int32_t car)
{
  if (marker.group < 0)
    return;
  const WorldGroup& g = g_groups[marker.group];
  bool cheering = false;
  for (int32_t id = g.first; id >= 0; id = g_world[id].next)
    cheering = cheering || g_world[id].type == WT_CROWD || g_world[id].type == WT_FLAG;
  // A group that cheers does so only for a human's car; in a group without crowds or flags a drone
  // sets off the rest as well.
  if (cheering && !s_hit_cars[car & (CARS - 1)].human)
    return;
  for (int32_t id = g.first; id >= 0; id = g_world[id].next)
  {
    WorldObject& o = g_world[id];
    if (o.type == WT_CROWD || o.type == WT_FLAG)
    {
      if (o.active)
        StartAnimation(o, car);
      if (o.type == WT_FLAG)
        o.active = true; // a flag waves on
    }
    else if (o.type == WT_MARKER)
      o.active = false;
    else if (o.active)
    {
      // Here at once, and to the other cabinets of the race.
      world_apply_hit(id, car);
      link_send_object(uint16_t(0x8000 | id), 0x20, uint32_t(car), 0);
    }
  }
}

int32_t world_moobs_place(Moobs& m)
{
  constexpr uint16_t CHEERS[2] = {0x8066, 0x8067};
  constexpr float CHEER_RADIUS = 400;
  int32_t placed = 0;
  for (const WorldGroup& g : g_groups)
    for (int32_t id = g.count > 0 ? g.first : -1; id >= 0; id = g_world[id].next)
      if (g_world[id].type == WT_CROWD || g_world[id].type == WT_FLAG)
      {
        // The table's axes back to the engine's, where the listener is.
        const float* p = g_world[id].pos;
        const float at[3] = {p[1], -p[2], p[0]};
        for (uint16_t code : CHEERS)
          placed += moob_add(m, code, at, CHEER_RADIUS);
        // One object is enough for a group, so a row of crowds does not stack the same cheers.
        break;
      }
  return placed;
}

void world_apply_hit(int32_t id, int32_t car)
{
  if (id < 0 || id >= g_world_count)
    return;
  WorldObject& o = g_world[id];
  // The check makes a repeated hit harmless: after the first one the object is inactive, so the
  // same message coming back over the link does nothing.
  if (!o.active || !o.hit)
    return;
  o.hit(o, car);
  // This comes after the handler and holds for every type, including a hit that found no free
  // slot.
  o.active = false;
}

// The number is a group's index in g_groups, not an object's in g_world.
int32_t g_nearest_fog = -1;

int32_t world_car_hits(int32_t car, const HitCar& c, bool viewed)
{
  constexpr float REACH = 11.2f, AHEAD = 7, SIDE = 3;
  int32_t hits = 0;
  float nearest = 1e16f;
  // The copy must be made before any hit is applied, since the handlers take the car's position,
  // velocity and `human` from it. The mask keeps the index within 0 to 7 and needs CARS to be a
  // power of two.
  s_hit_cars[car & (CARS - 1)] = c;
  if (viewed)
    g_nearest_fog = -1;
  for (int32_t k = 0; k < WORLD_GROUPS; k++)
  {
    const WorldGroup& g = g_groups[k];
    if (g.count == 0)
      continue;
    float d2 = 0;
    for (int i = 0; i < 3; i++)
      d2 += (c.pos[i] - g.centre[i]) * (c.pos[i] - g.centre[i]);
    const float reach = (g.radius + REACH) * (g.radius + REACH);
    // The first object's type decides for the whole group: with a fog in front, nothing else in
    // the group is tested for hits. The fog search comes before the `collides` test, so a viewed
    // car that cannot collide still finds its fog.
    if (g_world[g.first].type == WT_FOG)
    {
      // The difference of squares is negative inside the volume, so a fog the car is in comes
      // ahead of those outside. With no fog groups g_nearest_fog stays -1 and the clearance keeps
      // its last value.
      if (viewed && d2 - reach < nearest)
      {
        nearest = d2 - reach;
        g_nearest_fog = k;
        g_nearest_fog_clearance = nearest;
      }
      continue;
    }
    if (!c.collides || d2 >= reach)
      continue;
    for (int32_t id = g.first; id >= 0; id = g_world[id].next)
    {
      const WorldObject& o = g_world[id];
      if (!o.active)
        continue;
      float rel[3], r2 = 0;
      for (int i = 0; i < 3; i++)
      {
        rel[i] = o.pos[i] - c.pos[i];
        r2 += rel[i] * rel[i];
      }
      if (r2 >= (o.radius + REACH) * (o.radius + REACH))
        continue;
      float side = 0, ahead = 0;
      for (int i = 0; i < 3; i++)
      {
        side += rel[i] * c.orient[0][i];
        ahead += rel[i] * c.orient[2][i];
      }
      const bool window = o.base_model == 361 || o.base_model == 368;
      // Height counts only through the sphere test above, as the footprint uses just the side and
      // forward rows. A window of radius 30 is also hit from any direction within 10.
      const bool inside = (ahead <= AHEAD && ahead >= -AHEAD && side <= SIDE && side >= -SIDE) ||
                          (window && r2 < (o.radius / 3) * (o.radius / 3));
      if (!inside)
        continue;
      // Here at once, and to the other cabinets of the race.
      world_apply_hit(id, car);
      link_send_object(uint16_t(0x8000 | id), 0x20, uint32_t(car), 0);
      hits++;
    }
  }
  return hits;
}

void cone_hit(WorldObject& cone, const float car_velocity[3], int32_t now)
{
  // The cone takes an eighth of the car's speed: 4 ft a frame sends it off at 0.5.
  for (int i = 0; i < 3; i++)
    cone.velocity[i] = car_velocity[i] * 0.125f;
  cone.spin[0] = 0.5f;
  cone.spin[1] = 0.4f;
  cone.spin[2] = 0.3f;
  cone.hit_ms = now;
  cone.active = false;
  cone.model = CONE_KNOCKED;
}

void cone_step(WorldObject& cone, int32_t now)
{
  if (cone.hit_ms < 0)
    return;
  // The gains apply per call, not per millisecond. The third axis points down, so its 0.0375 a
  // frame is the fall; the second gets -0.075 and the first keeps its speed.
  const float gain[3] = {0.0f, -0.5f, 0.25f};
  for (int i = 0; i < 3; i++)
  {
    cone.velocity[i] += gain[i] * 0.15f;
    cone.pos[i] += cone.velocity[i];
  }
  // Its matrix turned by the spin about each of its axes in turn.
  for (int axis = 0; axis < 3; axis++)
  {
    const float c = float(libc::cos(double(cone.spin[axis]))),
                sn = float(libc::sin(double(cone.spin[axis])));
    // Each pass turns the two rows other than its own axis: axis 0 mixes rows 1 and 2, axis 1 rows
    // 2 and 0. The passes build on each other, so their order affects the result.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (int j = 0; j < 3; j++)
    {
      const float x = cone.orient[a][j], y = cone.orient[b][j];
      cone.orient[a][j] = c * x - sn * y;
      cone.orient[b][j] = sn * x + c * y;
    }
  }
  cone.model = now - cone.hit_ms < CONE_KNOCKED_MS ? CONE_KNOCKED : CONE_MODEL;
}

int32_t timer_gate_add(int16_t param, int32_t room_ms)
{
  const int32_t add = int32_t(param) * 1000;
  const int32_t room = room_ms < 0 ? 0 : room_ms;
  // A gate of 15 seconds with 90 seconds left has 9000 ms of room and adds 9000; with 50 seconds
  // left it adds its full 15000. A negative parameter adds nothing.
  return add < 0 ? 0 : add < room ? add : room;
}

int32_t damage_level(uint32_t word, int32_t panel, bool damage_on)
{
  // The fields are not in panel order. In the word 0x70000000, panel 0 reads bits 28-29 as 3,
  // shown as 2, and panel 1 reads bits 30-31 as 1.
  static const uint32_t shift[5] = {28, 30, 24, 26, 22};
  if (!damage_on || panel < 0 || panel > 4)
    return 0;
  const int32_t level = int32_t(word >> shift[panel] & 3);
  // The roof crash's level 3 has no model of its own: it shows the worst panel.
  return level > 2 ? 2 : level;
}

uint32_t damage_impact(uint32_t word, int32_t corner)
{
  return sim::corner_damage(word, corner);
}

int32_t damage_model_entry(int32_t car, int32_t panel, int32_t level)
{
  const int32_t l = level < 0 ? 0 : level > 2 ? 2 : level;
  // Each car has 29 entries, and its five panels of three levels fill the last 15. Car 2, panel 3,
  // level 1 is 1 + 58 + 9 + 14 = 82; the highest, car 7, panel 4, level 2, is 231, just below the
  // world's first entry. Only the level is clamped, so car and panel must be in range.
  return l + PARTS * car + 3 * panel + PANEL_FIRST;
}

} // namespace game
