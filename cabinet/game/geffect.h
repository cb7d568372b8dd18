// geffect.h -- what the cars leave and throw off: each car's effect slots (its shadow and its
// explosion), the clouds its wheels and body give off (on the car's ring of 48 objects, each
// holding a slot of the world's animation pool), the skid marks its wheels lay as poly
// instances from a pool of 100 segments, and the shadow under it.
//
// Serves the race load (car_particles_setup, effects_build), the world's removal
// (effects_remove), the frame step (effects_frame) and the cars' explosions (car_explode).
#pragma once

#include <cstdint>

namespace game
{
constexpr int EFFECT_SLOTS = 20, EFFECT_RING = 48;
// The handle-table runs: the blast's 15 frames, the spark, then five 16-frame clouds.
constexpr int32_t FX_BLAST = 240, FX_SPARK = 255, FX_SMOKE = 256, FX_SMOKE_FAST = 272,
                  FX_SMOKE_DARK = 288, FX_DUST = 304, FX_SPLASH = 320, FX_RUN = 16;
constexpr int32_t FX_BODY = 4; // the kind of the body's smoke; 0-3 are the wheels
// The 38 textures the effects draw with besides their models' own: six sparks, the fireball's
// 31 steps ("FBALL00" .. "FBALL30") and the skid mark ("SKID04").
constexpr int FX_TEXTURES = 38;
const char* effect_texture_name(int k);

// The first handle-table entry of the run an effect of `kind` shows: the body's dark smoke;
// a wheel's dust on loose ground (1), splash on grass (2), else smoke, fast from 60.
int32_t effect_run(int32_t kind, int32_t surface, float speed);

// A car's effect slot: its handler is called each frame with 1, and with 0 to let go.
struct EffectSlot;
using EffectHandler = void (*)(EffectSlot& slot, int run);
struct EffectSlot
{
  int16_t frame;
  int16_t object; // -1 none
  int8_t car;
  uint8_t part;  // a wheel 0-3, 4 the body
  int16_t poly;  // its poly instance, -1 none
  int32_t start; // ms, renewed each frame it advances
  EffectHandler handler;
};
const EffectSlot& effect_slot(int32_t car, int32_t k);
// The slots that keep the car's parts each frame: the body, the four wheels, the five panels.
constexpr int SLOT_BODY = 2, SLOT_WHEELS = 3, SLOT_PANELS = 7;
// Car `car`'s slot k given to `handler` for part `part` (a wheel or panel number), frame -1.
void effect_slot_install(int32_t car, int32_t k, EffectHandler handler, uint8_t part);
// Every used slot of car `car` a frame on at `now`.
void effect_slots_run(int32_t car, int32_t now);
// The frame the car's explosion shows, -1 when none runs.
int32_t explosion_frame(int32_t car);

// A cloud thrown off by car `car` at `now`: `kind` 0-3 a wheel (`side` its left or right
// puff, which lives 6 frames instead of 16), 4 the body's dark smoke (24 frames). None for a
// wheel off the ground (surface 6) or below speed 10, nor for the viewed car in the driver's
// views, nor with the animation pool empty. Each takes the next object of the car's ring, so
// the 49th takes the first back from the cloud that had it. Its index, or -1.
struct EffectCar
{
  float speed;           // ft/s
  int32_t surface[4];    // each wheel's
  float at[5][3];        // each wheel's contact and the body's middle (engine axes)
  int32_t smoking_since; // when its body began smoking (ms)
};
int32_t effect_spawn(int32_t car, const EffectCar& c, int32_t kind, int32_t side, int32_t now);
// The ring's next object index of car c (wrapping after 47), as the next cloud takes it.
int32_t effect_ring_next(int32_t car);
struct Cloud
{
  int16_t slot = -1; // its animation slot, -1 the cloud is over
  int16_t ring;      // which of its car's ring objects it shows on
  int16_t object, frame;
  int32_t first; // the run's first handle-table entry
  uint8_t kind, side, periods, size;
  int8_t car;
  int32_t stamp;
  int32_t model;        // the handle-table entry it shows
  int32_t alpha;        // a wheel cloud's
  int32_t texture_step; // the body smoke's fireball step (0-23)
  float pos[3], velocity[3];
};
const Cloud& effect_cloud(int32_t k);
int32_t effect_clouds_live();
// Every live cloud a frame on at `now`.
void effect_clouds_step(int32_t now);

// The car blows up: its explosion slot starts (the body hidden), the wreck shows from the
// blast's seventh frame, the slot ends at its sixteenth; a frame every 40 ms.
void car_explode(int32_t car, int32_t now);

// The skid segments: 100 in a free list and a used list.
constexpr int SKID_SEGMENTS = 100;
struct SkidSegment
{
  bool used;
  int32_t stamp; // when it was laid or last drawn on
  uint8_t colour;
  int16_t trail = -1; // the wheel (car x 4 + wheel) still laying it, -1 closed
  int16_t poly = -1;
  float corner[4][3] = {}; // start edge (right, left), end edge (left, right)
};
extern SkidSegment g_skids[SKID_SEGMENTS];
void skid_reset();
// A new segment at `now`: a free one, or with none free the most faded used one.
int32_t skid_take(int32_t now, uint8_t colour);
// Segment k's alpha at `now`: (255 - colour) + age / (2000 + 20 x free) x 255.
int32_t skid_alpha(int32_t k, int32_t now);
// Every used segment faded a frame on: a fully faded one back to the pool.
void skid_fade(int32_t now);
int32_t skid_free_count();
// Wheel `wheel` of car `car` at `now`: skidding on the road (surface 0) it starts or extends
// its segment between `right` and `left` (its two edge points, engine axes), darker by
// `load` (0..1, the suspension load difference); not skidding, its segment ends at its last
// edge's midpoint. Segments longer than a few feet are closed and a new one begun.
void skid_step(int32_t car, int32_t wheel, bool skidding, const float right[3], const float left[3],
               float load, int32_t now);

// The shadow's quad from the four wheels' places W0..W3 (engine axes, y up) and their heights
// over the road h0..h3, for car model `model`: its corners and its alpha (the transparency
// the poly takes), or false when the wheels' heights differ too much.
bool shadow_quad(int32_t model, const float w[4][3], const float h[4], float out[4][3],
                 int32_t* alpha);

// Race load: the rings, slots, clouds and skid pool empty; the textures found.
void car_particles_setup();
// The cars' effect objects and shadows made (every present car), and removed.
void effects_build(int32_t cars);
void effects_remove();
// Car c's clouds over and its effect objects hidden.
void effects_hide(int32_t car);
// Each frame: each car's slots, clouds started from its skidding wheels and its damage, its
// skid marks and shadow; then the clouds.
void effects_frame(int32_t now);
} // namespace game
