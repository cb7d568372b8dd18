// gworld.cpp -- the world-object table, the trackside types, damage and the effects' pools.
#include "cabinet/game/gworld.h"

#include "cabinet/game/glink.h"

#include "cabinet/engine/emsg.h"
#include "cabinet/game/glater.h"
#include "cabinet/libc/cab_libc.h"

namespace game
{
WorldObject g_world[WORLD_OBJECTS];
WorldGroup g_groups[WORLD_GROUPS];
int32_t g_world_count = 0;
SkidSegment g_skids[SKID_SEGMENTS];

namespace
{
constexpr int32_t CONE_KNOCKED_MS = 5000;
constexpr int16_t CONE_MODEL = 336, CONE_KNOCKED = 337;
constexpr int32_t CARS = 8, RING = 48, PARTS = 29, PANEL_FIRST = 14;
bool s_too_many_warned = false;
int32_t s_ring[CARS];

struct TypeInfo
{
  const char* name;
  WorldType type;
};
const TypeInfo TYPES[] = {{"Fence", WT_FENCE},   {"WindowA", WT_WINDOW_A}, {"WindowB", WT_WINDOW_B},
                          {"Pole", WT_POLE},     {"Tree", WT_TREE},        {"Crowd", WT_CROWD},
                          {"Flag", WT_FLAG},     {"Meter", WT_METER},      {"Cone", WT_CONE},
                          {"Marker", WT_MARKER}, {"Timer", WT_TIMER},      {"Fog", WT_FOG}};

// The hit that starts an object's animation: it goes inactive and is stamped.
void StartAnimation(WorldObject& o, int32_t)
{
  o.active = false;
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
    o.base_model = p % 10 == 2 ? 377 : p % 10 == 3 ? 379 : 375, o.frames = 2;
    break;
  case WT_TREE:
  {
    // A parameter above 4 is tree 0.
    static const int16_t base[5] = {343, 349, 352, 355, 358}, frames[5] = {6, 3, 3, 3, 3};
    const int t = p >= 0 && p <= 4 ? p : 0;
    o.base_model = base[t], o.frames = frames[t];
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

void world_reset()
{
  for (WorldObject& o : g_world)
  {
    o = WorldObject{};
    o.next = o.group = -1;
    o.model = o.base_model = -1;
    o.hit_ms = -1;
  }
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
  Models(o);
  o.hit = o.type == WT_NONE || o.type == WT_FOG ? nullptr : StartAnimation;
  if (o.type == WT_TREE || o.type == WT_CROWD || o.type == WT_FLAG)
    libc::snprintf(o.name, sizeof o.name, "%s%ld", type_name, long(o.param));
  else
    libc::strncpy(o.name, type_name, sizeof o.name - 1);
  WorldGroup& g = g_groups[group];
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

// The race load's: the table empty until the world's nodes of these types are built.
void world_objects_load(int32_t)
{
  world_reset();
}

void car_particles_setup()
{
  effects_reset();
  skid_reset();
}

void world_apply_hit(int32_t id, int32_t car)
{
  if (id < 0 || id >= g_world_count)
    return;
  WorldObject& o = g_world[id];
  if (!o.active || !o.hit)
    return;
  o.hit(o, car);
  o.active = false;
}

int32_t g_nearest_fog = -1;

int32_t world_car_hits(int32_t car, const HitCar& c, bool viewed)
{
  constexpr float REACH = 11.2f, AHEAD = 7, SIDE = 3;
  int32_t hits = 0;
  float nearest = 1e16f;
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
    if (g_world[g.first].type == WT_FOG)
    {
      if (viewed && d2 - reach < nearest)
      {
        nearest = d2 - reach;
        g_nearest_fog = k;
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
  const float gain[3] = {0.0f, -0.5f, 0.25f};
  for (int i = 0; i < 3; i++)
  {
    cone.velocity[i] += gain[i] * 0.15f;
    cone.pos[i] += cone.velocity[i];
  }
  cone.model = now - cone.hit_ms < CONE_KNOCKED_MS ? CONE_KNOCKED : CONE_MODEL;
}

int32_t timer_gate_add(int16_t param, int32_t room_ms)
{
  const int32_t add = int32_t(param) * 1000;
  const int32_t room = room_ms < 0 ? 0 : room_ms;
  return add < 0 ? 0 : add < room ? add : room;
}

int32_t damage_level(uint32_t word, int32_t panel, bool damage_on)
{
  static const uint32_t shift[5] = {28, 30, 24, 26, 22};
  if (!damage_on || panel < 0 || panel > 4)
    return 0;
  const int32_t level = int32_t(word >> shift[panel] & 3);
  // The roof crash's level 3 has no model of its own: it shows the worst panel.
  return level > 2 ? 2 : level;
}

uint32_t damage_impact(uint32_t word, int32_t corner)
{
  static const uint32_t shift[4] = {28, 30, 24, 26};
  if (corner < 0 || corner > 3)
    return word;
  const uint32_t level = word >> shift[corner] & 3;
  if (level >= 2)
    return word;
  return (word & ~(3u << shift[corner])) | (level + 1) << shift[corner];
}

int32_t damage_model_entry(int32_t car, int32_t panel, int32_t level)
{
  const int32_t l = level < 0 ? 0 : level > 2 ? 2 : level;
  return l + PARTS * car + 3 * panel + PANEL_FIRST;
}

void effects_reset()
{
  for (int32_t& r : s_ring)
    r = 0;
}

int32_t effect_next_object(int32_t car)
{
  int32_t& r = s_ring[car & (CARS - 1)];
  const int32_t k = r;
  r = (r + 1) % RING;
  return k;
}

void skid_reset()
{
  for (SkidSegment& s : g_skids)
    s = SkidSegment{};
}

int32_t skid_free_count()
{
  int32_t n = 0;
  for (const SkidSegment& s : g_skids)
    n += !s.used;
  return n;
}

int32_t skid_take(int32_t now, uint8_t colour)
{
  int32_t k = -1;
  for (int32_t i = 0; i < SKID_SEGMENTS && k < 0; i++)
    if (!g_skids[i].used)
      k = i;
  if (k < 0)
  {
    // None free: the most faded, the oldest laid.
    k = 0;
    for (int32_t i = 1; i < SKID_SEGMENTS; i++)
      if (skid_alpha(i, now) > skid_alpha(k, now))
        k = i;
  }
  g_skids[k] = SkidSegment{true, now, colour};
  return k;
}

int32_t skid_alpha(int32_t k, int32_t now)
{
  const SkidSegment& s = g_skids[k];
  const int32_t age = now - s.stamp;
  return (255 - s.colour) + int32_t(float(age) / float(2000 + 20 * skid_free_count()) * 255);
}

void skid_fade(int32_t now)
{
  for (int32_t k = 0; k < SKID_SEGMENTS; k++)
    if (g_skids[k].used && skid_alpha(k, now) >= 255)
      g_skids[k].used = false;
}
} // namespace game
