// gworld.h -- the world-object table with its spatial groups, the hits applied to it, the
// trackside types' models and behaviour (trees, poles, crowds, flags, cones, time gates), the
// animation slots they share with the cars' effects, and the damage levels and their models.
//
// Serves the race load and step (world_reset, world_add, world_apply_hit) and the car visuals
// (damage_*, anim_take_effect).
#pragma once

#include <cstdint>

namespace game
{
struct Moobs;
constexpr int WORLD_OBJECTS = 300, WORLD_GROUPS = 30;
enum WorldType : int8_t
{
  WT_NONE = 0,
  WT_FENCE,
  WT_WINDOW_A,
  WT_WINDOW_B,
  WT_POLE,
  WT_TREE,
  WT_CROWD,
  WT_FLAG,
  WT_METER,
  WT_CONE,
  WT_MARKER,
  WT_TIMER,
  WT_FOG,
};
struct WorldObject;
using WorldHit = void (*)(WorldObject& object, int32_t car);
struct WorldObject
{
  int16_t next;  // of its group, -1 none
  int16_t group; // -1 free
  float pos[3];
  float orient[3][3];
  float radius; // twice the model's size
  bool active;
  WorldType type;
  int16_t param;
  int16_t model, base_model, frames;
  char name[9];
  WorldHit hit;
  float velocity[3], spin[3];
  int32_t hit_ms; // when it was hit (-1 never)
  int16_t scene;  // its scene object, -1 none
  int16_t slot;   // its animation slot, -1 none
};
struct WorldGroup
{
  int16_t count;
  float radius, clearance;
  float centre[3], box_min[3], box_max[3];
  int16_t first, last;
};
extern WorldObject g_world[WORLD_OBJECTS];
extern WorldGroup g_groups[WORLD_GROUPS];
extern int32_t g_world_count;

// The race load's reset: the table and the groups empty, the too-many warning re-armed.
void world_reset();
// A node's object: its type (by the node's type name and parameter), group, world-matrix
// translation (t0, t1, t2 gives the position (t2, t0, -t1)), orientation and model size. The
// index, or -1 (warned: the 301st once a race, a group of 30 or more each time).
int32_t world_add(const char* type_name, int16_t param, int32_t group, const float t[3],
                  const float orient[3][3], float model_size);
// An object-state message applied: an active object with a hit handler gets it, then goes
// inactive. Anything else changes nothing.
void world_apply_hit(int32_t id, int32_t car);
// A car as the hit test sees it: where it is, its frame (rows: right, up, forward), whether it
// collides at all.
struct HitCar
{
  float pos[3];
  float orient[3][3];
  float velocity[3]; // ft a frame, in the same axes
  bool collides;
  bool human;
};
// Car `car`'s hits this frame: each group's sphere, then each active object within its own
// (radius + 11.2) and the car's footprint (7 ahead or behind, 3 to the side; the windows a
// third of their radius around them). A lone cabinet's object-state message comes straight
// back, so each hit is applied at once. The viewed car also finds the nearest fog volume.
int32_t world_car_hits(int32_t car, const HitCar& c, bool viewed);
// The fog volume nearest the viewed car (-1 none), for the fog's step.
extern int32_t g_nearest_fog;
// The cone's flight a frame on at `now` (velocity, spin and its knocked model for 5 s).
void cone_step(WorldObject& cone, int32_t now);
// A time gate's added time: its parameter's seconds, at most what is left below the limit.
int32_t timer_gate_add(int16_t param, int32_t room_ms);
// The car that hit a cone: its velocity, at `now`.
void cone_hit(WorldObject& cone, const float car_velocity[3], int32_t now);

// The model-handle table: 29 part models a car for cars 0-7, then the world's models from
// 232 ("HULKL1") to 434; -1 where the libraries have none.
constexpr int MODEL_HANDLES = 435, MODEL_WORLD_FIRST = 232;
extern int32_t g_model_handles[MODEL_HANDLES];
// The name of handle-table entry k from the world's first (232 on), "" for the cars' entries.
const char* world_model_name(int32_t k);
// The race load's: the world models found by name in the loaded libraries (with `world`),
// else cleared; objects already made get their models.
void model_handles_load(bool world);
// The race's world: the typed nodes' makers registered, the handles loaded and the track's
// world "TEMP" built from the attached "worlds.rom". False when it has none.
bool race_world_build();
// The built world's objects removed (before their libraries go); nothing when none is built.
void race_world_remove();
// Every frame after the state's step: the animation slots' handlers (each hit object's frames,
// the cones' flights, the flags waving), the scene objects' models and places.
void world_frame(int32_t now);
constexpr int ANIM_SLOTS = 100;
int32_t anim_free_count();
// A slot of the same pool held by a car's effect (-1 none free), and given back.
int16_t anim_take_effect(int32_t now);
void anim_give_effect(int16_t k);
// The race's start: each group that holds crowds or flags cheers near them, both cheering
// sounds (0x8066, 0x8067) placed as moobs of radius 400 at its first crowd's or flag's
// position (in the engine's axes, the listener's). Returns how many were placed.
int32_t world_moobs_place(Moobs& m);
// A marker's group set off by car `car`: its crowds and flags animated (not for a drone's car
// when the group holds them), its markers made inactive, every other object reported.
void marker_hit(WorldObject& marker, int32_t car);
// The time-gate race mode (off: the gates add nothing), the gates' limit of the time left,
// and what they added this race.
extern bool g_time_gates;
constexpr int32_t TIMER_LIMIT_MS = 99000;
extern int32_t g_timer_added_ms;
// The nearest fog volume's clearance from the viewed car: |car - centre|^2 - (radius + 11.2)^2.
extern float g_nearest_fog_clearance;

// The damage word's level of panel p (0-4): its status field, 0 without the Car Damage
// option; the crash field's roof level 3 shows as 2.
int32_t damage_level(uint32_t word, int32_t panel, bool damage_on);
// A heavy impact on body corner `corner` (0-3): its field up by one, at most 2.
uint32_t damage_impact(uint32_t word, int32_t corner);
// The model-handle entry of car c's panel p at level l.
int32_t damage_model_entry(int32_t car, int32_t panel, int32_t level);
} // namespace game
