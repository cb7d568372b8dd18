// geffect.cpp -- the cars' effect slots, clouds, explosion, skid marks and shadows.
#include "cabinet/game/geffect.h"

#include "cabinet/engine/eblit.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcamera.h"
#include "cabinet/game/gcarvis.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/gpace.h"
#include "cabinet/game/gworld.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/car.h"

namespace game
{
// Segments are known by their index here. While a wheel is laying one, s_trail holds that index
// and the segment's trail holds the wheel, so both links have to be cut together.
SkidSegment g_skids[SKID_SEGMENTS];

namespace
{
// Has to stay a power of two: several functions wrap a car number with & (CARS - 1), so car 9
// reads as car 1.
constexpr int CARS = 8;
constexpr int SLOT_SHADOW = 0, SLOT_BLAST = 1;
// The race view's root list and the view its poly instances are drawn in.
constexpr uint32_t RACE_LIST = 1;
constexpr int RACE_VIEW = 0;
// An object index past this leaves too few for the rest of the frame's needs.
constexpr int OBJECTS_WARN = 2045;
// There are 15 blast models but 16 frames, so the last model is held for one frame more. Without
// that cap, frame 15 would show entry 255, which is FX_SPARK.
constexpr int32_t BLAST_FRAME_MS = 40, BLAST_TOLD = 7, BLAST_END = 16, BLAST_FRAMES = 15;
constexpr int32_t WHEEL_END = 16, SIDE_END = 6, BODY_END = 24;
// The body smoke drifts by half this each frame, with up to a foot at random across and up.
constexpr float DRIFT[3] = {-1.0f, 0.4f, 0.0f};
// The body smoke's fireball step by its size step 0-31; 23 is the spent cloud.
constexpr uint8_t FIRE_STEP[32] = {0,  1,  2,  3,  4,  5,  6,  23, 7,  8,  9,  23, 10, 23, 11, 12,
                                   13, 23, 14, 23, 15, 16, 17, 23, 18, 19, 20, 21, 22, 23, 23, 23};
constexpr int FIRE_TABLE = 24;
// Each kind's size byte (the wheels' clouds a little fainter than the body's).
constexpr uint8_t KIND_SIZE[5] = {200, 200, 220, 220, 255};
// The shadow's widening by car model: across, ahead and behind.
constexpr float SHADOW_WIDEN[8][3] = {
    {0.17f, 0.34f, 0.35f}, {0.17f, 0.40f, 0.43f}, {0.16f, 0.35f, 0.40f}, {0.18f, 0.41f, 0.35f},
    {0.15f, 0.35f, 0.34f}, {0.19f, 0.33f, 0.32f}, {0.18f, 0.32f, 0.33f}, {0.19f, 0.34f, 0.28f}};
constexpr float SHADOW_STEP = 40; // wheels further apart in height than this cast none
// A skid mark: how wide, how far over the road, how long a segment runs before the next.
constexpr float SKID_HALF = 0.375f, SKID_LIFT = 0.05f, SKID_LENGTH = 6.0f, SKID_JUMP = 20.0f;
// Clouds are thrown only near the camera, and from a skidding wheel every few frames.
constexpr float NEAR_FT = 400;
constexpr float BODY_RIDE = 2.5f;

EffectSlot s_slot[CARS][EFFECT_SLOTS];
int16_t s_ring[CARS][EFFECT_RING];
int16_t s_ring_owner[CARS][EFFECT_RING]; // the cloud on each ring object, -1 none
int32_t s_ring_next[CARS];
Cloud s_cloud[ANIM_SLOTS]; // by the animation slot each holds
int16_t s_blast[CARS];
int16_t s_trail[CARS * 4]; // each wheel's open segment, -1 none
int32_t s_smoking_since[CARS];
bool s_wrecked[CARS];      // shown as the wreck until it is back on the road
uint32_t s_crash_ms[CARS]; // the last crash each car's explosion was for
int32_t s_textures[FX_TEXTURES];
int32_t s_fire[FIRE_TABLE];
int32_t s_shadow_tex = -1, s_skid_tex = -1;
int32_t s_cars = 0;
int32_t s_frames = 0;
bool s_built = false;
uint32_t s_generation = 0;
int32_t s_now = 0; // the frame's clock, for the slots' handlers

// Object indices kept here count only while the engine's object generation is the one noted by
// effects_build. When it differs they are stale and must not be passed to the object calls.
bool Live()
{
  return s_built && s_generation == eng::obj_generation();
}

// Past the warning mark the object is still made and returned. It starts hidden, and a negative
// index means none was made, which callers store as it is.
int16_t Create(int32_t entry, uint32_t flags)
{
  const int16_t k = eng::obj_create(model_handle(entry), nullptr, nullptr, -1, RACE_LIST | flags);
  if (k > OBJECTS_WARN)
    eng::msg(0, "Warning: running out of objects");
  if (k >= 0)
    eng::obj_hide(k, 1);
  return k;
}

void Place(int16_t object, const float pos[3])
{
  static const float id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (object >= 0)
    eng::obj_set(object, pos, id);
}

int32_t FindTexture(const char* name)
{
  int32_t h = -1;
  return eng::MBOX_FindTexture(name, 0, -1, 1, &h) ? h : -1;
}

void FindTextures()
{
  for (int k = 0; k < FX_TEXTURES; k++)
    s_textures[k] = FindTexture(effect_texture_name(k));
  // The fireball's 31 steps over the body smoke's 24, the last the spent cloud.
  for (int k = 0; k < FIRE_TABLE; k++)
    s_fire[k] = s_textures[6 + (k == FIRE_TABLE - 1 ? 30 : k)];
  s_skid_tex = s_textures[FX_TEXTURES - 1];
  s_shadow_tex = FindTexture("SHADBLUR");
}

// Sim axes (x ahead, y right, z down) to the engine's (x right, y up, z ahead).
void Engine(const float s[3], float e[3])
{
  // Sim (10, 2, -1) becomes engine (2, 1, 10). The two arrays must be different ones, since e[0]
  // is written before s[0] is read.
  e[0] = s[1];
  e[1] = -s[2];
  e[2] = s[0];
}

// Ends cloud k and does nothing if it is already over. The object is hidden and its ring entry
// freed before the animation slot goes back; c.slot is cleared last because the give-back call
// still needs it.
void EndCloud(int32_t k)
{
  Cloud& c = s_cloud[k];
  if (c.slot < 0)
    return;
  if (c.object >= 0 && c.car >= 0 && c.car < CARS)
  {
    eng::obj_hide(c.object, 1);
    for (int16_t& owner : s_ring_owner[c.car])
      if (owner == k)
        owner = -1;
  }
  anim_give_effect(c.slot);
  c.slot = -1;
}

// Body smoke's texture: entry k of the fireball table on every triangle of the model's first
// level of detail (the model is shared: every cloud at that frame shows the latest step).
void SmokeTexture(int32_t entry, int32_t step)
{
  const int32_t h = model_handle(entry);
  const int32_t tex = step >= 0 && step < FIRE_TABLE ? s_fire[step] : -1;
  const eng::ModelRecord* rec = eng::model_record(h);
  // A triangle keeps just the low 12 bits of the texture handle, so a texture whose upper bits
  // differ from the model's cannot be expressed there and is refused.
  if (!rec || tex < 0 || rec->nlods == 0 || (tex >> 12) != (h >> 12))
    return;
  const eng::LodEntry& l = rec->lod[0];
  auto* tri = const_cast<eng::ModelTriangle*>(
      reinterpret_cast<const eng::ModelTriangle*>(eng::model_base(h) + l.triangles));
  for (uint32_t j = 0; j < l.ntriangles; j++)
    tri[j].texture = uint16_t(tex & 0xFFF);
}

void StepCloud(int32_t k, int32_t now, const float velocity[3])
{
  Cloud& c = s_cloud[k];
  // The stamp is renewed on each step, so e covers the time since the last step, in units of 8
  // seconds, and not the cloud's age.
  const float e = float(now - c.stamp) / 8000.0f;
  c.stamp = now;
  c.frame++;
  if (c.kind == FX_BODY)
  {
    if (c.frame >= BODY_END)
    {
      EndCloud(k);
      return;
    }
    // Across, the fixed -0.5 centres the random foot, so the smoke wanders both ways. Up, the
    // fixed part is +0.2, so it climbs on every step.
    for (int i = 0; i < 2; i++)
      c.pos[i] += DRIFT[i] / 2 + float(libc::rand()) / 32768.0f;
    c.pos[2] += DRIFT[2] / 2;
    // The body's cloud lives 24 frames on a run of 16 models, so the last model is held from frame
    // 15 on.
    c.model = c.first + (c.frame < FX_RUN - 1 ? c.frame : FX_RUN - 1);
    // More periods run through the fireball faster. With 5 periods, frame 4 gives 20 and
    // FIRE_STEP[20] is 15; by frame 7 the product is 35, held at 31, which is the spent cloud.
    // With 1 period, step 20 is reached at frame 20.
    int32_t s = int32_t(c.periods) * c.frame;
    s = s < 0 ? 0 : s > 31 ? 31 : s;
    c.texture_step = FIRE_STEP[s];
    SmokeTexture(c.model, c.texture_step);
  }
  else
  {
    if (c.frame >= (c.side ? SIDE_END : WHEEL_END))
    {
      EndCloud(k);
      return;
    }
    c.model = c.first + c.frame;
    c.alpha = e >= 1 ? 0 : int32_t(float(c.size) * (1 - e) * 0.66f);
  }
  // 4 * e is half the elapsed seconds, so a cloud follows its car at half speed. At 100 ft/s and
  // 16 ms, e is 0.002 and the cloud moves 0.8 ft while the car covers 1.6.
  for (int i = 0; i < 3; i++)
    c.pos[i] += 4 * e * velocity[i];
  if (c.object >= 0)
  {
    object_show_model(c.object, c.model);
    Place(c.object, c.pos);
    eng::obj_set_alpha(c.object, c.kind == FX_BODY ? -1 : c.alpha);
  }
}

// The explosion's slot: a frame every 40 ms; the wreck at the seventh; over at the sixteenth.
void Blast(EffectSlot& s, int run)
{
  // One call advances at most one frame however late it comes, and the timer restarts from now, so
  // a slow frame rate stretches the explosion instead of skipping models.
  if (run && s_now - s.start > BLAST_FRAME_MS)
  {
    s.start = s_now;
    s.frame++;
    // Tested inside the advance so that the change to the wreck happens once, on the call that
    // reaches the frame.
    if (s.frame == BLAST_TOLD)
      car_models_show(s.car, VIEW_WRECK, false);
    if (s.frame < BLAST_END)
      object_show_model(s.object, FX_BLAST + (s.frame < BLAST_FRAMES ? s.frame : BLAST_FRAMES - 1));
  }
  // While it runs, the blast is moved to the car's current place on each call. A finished blast,
  // or a call with run 0, falls through to the clean-up below.
  if (run && s.frame < BLAST_END)
  {
    float pos[3], f[3];
    race_car_where(s.car, pos, f);
    pos[1] += BODY_RIDE;
    Place(s.object, pos);
    return;
  }
  if (s.object >= 0)
    eng::obj_hide(s.object, 1);
  if (s.frame < BLAST_TOLD && s.car >= 0)
    car_models_show(s.car, 0, false); // let go early: the body back
  // A null handler marks the slot as free: explosion_frame then gives -1 and car_explode may start
  // another.
  s.handler = nullptr;
}

// The car's wheels as the effects read them: places, heights over the road, surfaces.
struct Wheels
{
  float w[4][3], contact[4][3], h[4];
  int32_t surface[4];
  bool skidding[4];
  float load[4];
};

// Gathers one car's wheel state for the shadow, the skid marks and the clouds. Wheels i and i ^ 1
// are treated as a pair, 0 with 1 and 2 with 3.
void ReadWheels(const sim::Car& car, Wheels& out)
{
  for (int i = 0; i < 4; i++)
  {
    // The wheel's point, and its height over the road: its depth below the surface negated.
    const sim::WheelContact& wc = car.g.wheel[i];
    Engine(car.g.contact[i], out.w[i]);
    // An offset of -0.5 gives a height of 0.5, so a wheel point at y 10 has its contact at y 9.5.
    out.h[i] = -wc.offset[2];
    for (int k = 0; k < 3; k++)
      out.contact[i][k] = out.w[i][k] - (k == 1 ? out.h[i] : 0);
    out.surface[i] = wc.surface;
    out.skidding[i] = out.surface[i] != sim::SURF_NO_CONTACT &&
                      (car.tire[i].state == sim::TIRE_SLIDE || car.tire[i].state == sim::TIRE_SPIN);
    // The load is the size of the compression difference within the pair, so both wheels of a pair
    // get the same figure.
    const float d = wc.compression - car.g.wheel[i ^ 1].compression;
    out.load[i] = d < 0 ? -d : d;
  }
}

// Keeps the shadow's poly under the car on each run and removes it when run is 0. A slot that got
// no poly stays installed but draws nothing.
void Shadow(EffectSlot& s, int run)
{
  if (!run)
  {
    if (s.poly >= 0)
      eng::poly_remove(s.poly);
    s.poly = -1;
    s.handler = nullptr;
    return;
  }
  if (s.poly < 0)
    return;
  const sim::Car& car = sim::g_cars[s.car];
  Wheels w;
  ReadWheels(car, w);
  float q[4][3];
  int32_t alpha = 0;
  const bool driver = s.car == g_viewed_car && camera_mode_used(g_camera.mode) < CAM_CHASE;
  // shadow_quad stands last so that it is called only when the other tests pass. The corners and
  // alpha are filled only when shown is true, so nothing may read them before the return for a
  // hidden shadow.
  const bool shown = race_car_simulated(s.car) && car.rec.state == sim::RESET_NONE &&
                     !car.finished && !driver && shadow_quad(car.model, w.w, w.h, q, &alpha);
  eng::PolyInstance* p = eng::poly_instance(s.poly);
  if (!p)
    return;
  if (!shown)
  {
    eng::poly_hide(s.poly);
    return;
  }
  for (int v = 0; v < 4; v++)
    for (int i = 0; i < 3; i++)
      p->pos[v][i] = q[v][i];
  eng::poly_transparency(s.poly, alpha);
  eng::poly_show(s.poly);
}

int AddPoly(const float corner[4][3], int32_t texture)
{
  static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  return eng::poly_add(4, corner, uv, texture, 0xFFFFFF, RACE_VIEW, 0);
}

// Returns segment k to the pool. The wheel's link is cut only if it still names this segment,
// because the wheel may have gone on to another. The fresh value sets poly and trail back to -1.
void FreeSegment(int32_t k)
{
  SkidSegment& s = g_skids[k];
  if (s.poly >= 0)
    eng::poly_remove(s.poly);
  if (s.trail >= 0 && s.trail < CARS * 4 && s_trail[s.trail] == k)
    s_trail[s.trail] = -1;
  s = SkidSegment{};
}

void SegmentDrawn(SkidSegment& s)
{
  if (eng::PolyInstance* p = s.poly >= 0 ? eng::poly_instance(s.poly) : nullptr)
    for (int v = 0; v < 4; v++)
      for (int i = 0; i < 3; i++)
        p->pos[v][i] = s.corner[v][i];
}
} // namespace

// The name sits in one static buffer that the next valid call overwrites, so use or copy it first.
// Entry 0 is SPARK01A, 6 is FBALL00, 36 is FBALL30 and 37 is SKID04.
const char* effect_texture_name(int k)
{
  static char name[eng::NAME_BYTES + 1];
  if (k < 0 || k >= FX_TEXTURES)
    return "";
  if (k < 6)
    libc::snprintf(name, sizeof name, "SPARK%02ldA", long(k + 1));
  else if (k < 37)
    libc::snprintf(name, sizeof name, "FBALL%02ld", long(k - 6));
  else
    libc::strncpy(name, "SKID04", sizeof name - 1);
  return name;
}

int32_t effect_run(int32_t kind, int32_t surface, float speed)
{
  if (kind == FX_BODY)
    return FX_SMOKE_DARK;
  if (surface == sim::SURF_LOOSE)
    return FX_DUST;
  if (surface == 2)
    return FX_SPLASH;
  return speed < 60 ? FX_SMOKE : FX_SMOKE_FAST;
}

// An index out of range still gives a valid slot: the car number wraps at 8 and a bad k falls back
// to slot 0.
const EffectSlot& effect_slot(int32_t car, int32_t k)
{
  return s_slot[car & (CARS - 1)][k >= 0 && k < EFFECT_SLOTS ? k : 0];
}

int32_t explosion_frame(int32_t car)
{
  const EffectSlot& s = effect_slot(car, SLOT_BLAST);
  return s.handler ? s.frame : -1;
}

int32_t effect_ring_next(int32_t car)
{
  return s_ring_next[car & (CARS - 1)];
}

int32_t effect_spawn(int32_t car, const EffectCar& c, int32_t kind, int32_t side, int32_t now)
{
  if (car < 0 || car >= CARS || kind < 0 || kind > FX_BODY)
    return -1;
  if (kind < FX_BODY && c.surface[kind] == sim::SURF_NO_CONTACT)
    return -1;
  if (kind < FX_BODY && c.speed < 10)
    return -1;
  if (car == g_viewed_car && camera_mode_used(g_camera.mode) < CAM_CHASE)
    return -1;
  // Taken only after every refusal above, so a cloud that is not thrown uses up neither an
  // animation slot nor a ring place.
  const int16_t slot = anim_take_effect(now);
  if (slot < 0)
    return -1;
  const int32_t r = s_ring_next[car];
  s_ring_next[car] = (r + 1) % EFFECT_RING;
  // The 49th cloud takes the ring's first object back from the one that had it.
  if (s_ring_owner[car][r] >= 0)
    EndCloud(s_ring_owner[car][r]);
  Cloud& e = s_cloud[slot];
  e = Cloud{};
  e.slot = slot;
  e.ring = int16_t(r);
  e.object = s_ring[car][r];
  e.car = int8_t(car);
  e.kind = uint8_t(kind);
  e.side = uint8_t(side & 1);
  // The body has no entry in the four-wheel surface array, so it passes 0 instead of reading past
  // the end.
  e.first = effect_run(kind, kind < FX_BODY ? c.surface[kind] : 0, c.speed);
  e.model = e.first;
  e.size = KIND_SIZE[kind];
  e.stamp = now;
  if (kind == FX_BODY)
  {
    // One period for each 1024 ms begun, from 1 to 5: 2500 ms gives 2 + 1 = 3, and 4096 ms or more
    // gives 5.
    const int32_t periods = (now - c.smoking_since) / 1024 + 1;
    e.periods = uint8_t(periods < 1 ? 1 : periods > 5 ? 5 : periods);
  }
  for (int i = 0; i < 3; i++)
    e.pos[i] = c.at[kind][i];
  s_ring_owner[car][r] = slot;
  if (e.object >= 0)
  {
    object_show_model(e.object, e.model);
    Place(e.object, e.pos);
    // Ring objects pass between wheel and body clouds, so both flags are set or cleared each time;
    // otherwise a wheel's cloud would inherit those of a body's cloud.
    uint32_t flags = eng::obj_get_flags(e.object) & ~uint32_t(eng::OBJ_HIDDEN);
    if (kind == FX_BODY)
      flags |= eng::OBJ_IDENTITY | eng::OBJ_FAR_OK;
    else
      flags &= ~uint32_t(eng::OBJ_IDENTITY | eng::OBJ_FAR_OK);
    eng::obj_set_flags(e.object, flags);
    eng::obj_show(e.object, 1);
  }
  // The animation slot is also the cloud's index in s_cloud, so the result can go straight to
  // effect_cloud.
  return slot;
}

const Cloud& effect_cloud(int32_t k)
{
  return s_cloud[k >= 0 && k < ANIM_SLOTS ? k : 0];
}

int32_t effect_clouds_live()
{
  int32_t n = 0;
  for (const Cloud& c : s_cloud)
    n += c.slot >= 0;
  return n;
}

void effect_clouds_step(int32_t now)
{
  for (int32_t k = 0; k < ANIM_SLOTS; k++)
  {
    if (s_cloud[k].slot < 0)
      continue;
    const int32_t car = s_cloud[k].car;
    float v[3] = {0, 0, 0};
    // A cloud whose car is not simulated gets zero velocity: it still ages but is not carried
    // along.
    if (car >= 0 && car < sim::CAR_COUNT && race_car_simulated(car))
    {
      float b[3];
      const sim::Car& sc = sim::g_cars[car];
      // The orientation matrix turns the car's own velocity into sim world axes, and Engine then
      // reorders it for the cloud positions.
      for (int r = 0; r < 3; r++)
        b[r] = sc.g.orient[r][0] * sc.g.velocity[0] + sc.g.orient[r][1] * sc.g.velocity[1] +
               sc.g.orient[r][2] * sc.g.velocity[2];
      Engine(b, v);
    }
    StepCloud(k, now, v);
  }
}

void car_explode(int32_t car, int32_t now)
{
  // A blast already running is left alone, so a second crash during it does not start it over.
  if (car < 0 || car >= CARS || s_slot[car][SLOT_BLAST].handler)
    return;
  EffectSlot& s = s_slot[car][SLOT_BLAST];
  s_now = now;
  s = EffectSlot{0, s_blast[car], int8_t(car), FX_BODY, -1, now, Blast};
  const CarScene& scene = car_scene(car);
  if (scene.body >= 0)
    eng::obj_hide(scene.body, 2);
  if (s.object >= 0)
  {
    object_show_model(s.object, FX_BLAST);
    eng::obj_show(s.object, 1);
  }
  // Run once at once so the blast is placed at the car now. Blast reads s_now, which is why that
  // was set above.
  s.handler(s, 1);
}

void skid_reset()
{
  for (int32_t k = 0; k < SKID_SEGMENTS; k++)
    FreeSegment(k);
  // The array begins zeroed, and 0 would name segment 0 as open, so every entry has to be set to
  // -1 before the first skid_step.
  for (int16_t& t : s_trail)
    t = -1;
}

int32_t skid_free_count()
{
  int32_t n = 0;
  for (const SkidSegment& s : g_skids)
    n += !s.used;
  return n;
}

// The result is a blank segment with no poly and no trail. If it was still being laid, FreeSegment
// has cut that wheel's link, and the wheel starts a new one on its next skidding step.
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
    // A higher alpha means more faded. The comparison is strict, so between equals the lowest
    // index is taken.
    for (int32_t i = 1; i < SKID_SEGMENTS; i++)
      if (skid_alpha(i, now) > skid_alpha(k, now))
        k = i;
  }
  FreeSegment(k);
  g_skids[k].used = true;
  g_skids[k].stamp = now;
  g_skids[k].colour = colour;
  return k;
}

int32_t skid_alpha(int32_t k, int32_t now)
{
  const SkidSegment& s = g_skids[k];
  const int32_t age = now - s.stamp;
  // The fuller the pool, the faster marks fade. With colour 250, 50 segments free and an age of
  // 1500 ms: 5 + 1500 / 3000 * 255 gives 132. With none free the divisor is 2000 and the same mark
  // is at 196.
  return (255 - s.colour) + int32_t(float(age) / float(2000 + 20 * skid_free_count()) * 255);
}

// Each segment freed raises the free count, so those after it in the same pass fade slightly less.
void skid_fade(int32_t now)
{
  for (int32_t k = 0; k < SKID_SEGMENTS; k++)
  {
    if (!g_skids[k].used)
      continue;
    const int32_t a = skid_alpha(k, now);
    if (a >= 255)
      FreeSegment(k);
    else if (g_skids[k].poly >= 0)
      eng::poly_transparency(g_skids[k].poly, a);
  }
}

void skid_step(int32_t car, int32_t wheel, bool skidding, const float right[3], const float left[3],
               float load, int32_t now)
{
  // Car 2, wheel 3 has trail 11.
  const int32_t t = (car & (CARS - 1)) * 4 + (wheel & 3);
  int16_t& cur = s_trail[t];
  if (!skidding)
  {
    if (cur >= 0)
    {
      // Closed at the midpoint of its last edge, and left to fade.
      SkidSegment& s = g_skids[cur];
      // Both end corners meet in one point, so the mark tapers off instead of ending square.
      for (int i = 0; i < 3; i++)
        s.corner[2][i] = s.corner[3][i] = (s.corner[2][i] + s.corner[3][i]) / 2;
      SegmentDrawn(s);
      s.trail = -1;
      cur = -1;
    }
    return;
  }
  if (cur >= 0)
  {
    // A wheel put elsewhere (a reset, a jump cut) leaves its mark where it was.
    SkidSegment& s = g_skids[cur];
    float jump2 = 0;
    for (int i = 0; i < 3; i++)
    {
      // Compares the middle of the new edge with the middle of the last one. Past 20 ft the old
      // mark is closed as it stands and a new one begins below, so no long streak is drawn between
      // the two places.
      const float d = (right[i] + left[i] - s.corner[2][i] - s.corner[3][i]) / 2;
      jump2 += d * d;
    }
    if (jump2 > SKID_JUMP * SKID_JUMP)
    {
      s.trail = -1;
      cur = -1;
    }
  }
  if (cur >= 0)
  {
    SkidSegment& s = g_skids[cur];
    float d2 = 0;
    for (int i = 0; i < 3; i++)
    {
      // The end edge is stored left then right, the reverse of the start edge, so the four corners
      // run round the quad without crossing.
      s.corner[2][i] = left[i];
      s.corner[3][i] = right[i];
      const float d = (right[i] + left[i] - s.corner[0][i] - s.corner[1][i]) / 2;
      d2 += d * d;
    }
    // Renewing the stamp keeps the age near zero, so a mark does not fade while it is being laid.
    s.stamp = now;
    SegmentDrawn(s);
    if (d2 < SKID_LENGTH * SKID_LENGTH)
      return;
    // Long enough: closed where it is, and the trail goes on from its end.
    s.trail = -1;
    cur = -1;
  }
  const float l = load < 0 ? 0 : load > 1 ? 1 : load;
  // The colour runs from 150 to 250. A load of 0.5 gives 200, which starts at alpha 55; full load
  // starts at 5, the darkest.
  const int32_t k = skid_take(now, uint8_t(150 + int32_t(l * 100)));
  SkidSegment& s = g_skids[k];
  for (int i = 0; i < 3; i++)
  {
    // Both edges start at the same place, so the quad has no length until the next step. After a
    // closed segment this edge is also its end edge, so the marks join.
    s.corner[0][i] = s.corner[3][i] = right[i];
    s.corner[1][i] = s.corner[2][i] = left[i];
  }
  s.trail = int16_t(t);
  cur = int16_t(k);
  // Without the texture or a poly the segment is still tracked and timed; it is just not drawn.
  if (s_skid_tex >= 0)
  {
    s.poly = int16_t(AddPoly(s.corner, s_skid_tex));
    if (s.poly >= 0)
      eng::poly_transparency(s.poly, skid_alpha(k, now));
  }
}

bool shadow_quad(int32_t model, const float w[4][3], const float h[4], float out[4][3],
                 int32_t* alpha)
{
  // Compares wheels 0 with 2 and 1 with 3. A height difference within the pairs 0-1 and 2-3 is not
  // tested.
  if (libc::fabs(double(h[3] - h[1])) > SHADOW_STEP ||
      libc::fabs(double(h[2] - h[0])) > SHADOW_STEP)
    return false;
  // Taking wheel 3 before 2 walks round the car, so the quad's sides do not cross. Each corner
  // lies half a foot above the road under its wheel.
  static const int ORDER[4] = {0, 1, 3, 2};
  for (int v = 0; v < 4; v++)
    for (int i = 0; i < 3; i++)
      out[v][i] = w[ORDER[v]][i] - (i == 1 ? h[ORDER[v]] - 0.5f : 0);
  const float* t = SHADOW_WIDEN[model & 7];
  const float a = t[0], f = t[1], r = t[2];
  for (int i = 0; i < 3; i++)
  {
    // Width first, then length from the widened corners. Each d is worked out before either corner
    // moves: corners at 3 and -3 with 0.17 give d 1.02 and end at 4.02 and -4.02.
    float d = (out[0][i] - out[1][i]) * a;
    out[0][i] += d;
    out[1][i] -= d;
    d = (out[3][i] - out[2][i]) * a;
    out[3][i] += d;
    out[2][i] -= d;
    d = out[0][i] - out[3][i];
    out[0][i] += d * f;
    out[3][i] -= d * r;
    d = out[1][i] - out[2][i];
    out[1][i] += d * f;
    out[2][i] -= d * r;
  }
  // Eight times the mean wheel height, held between 20 and 255. Wheels 10 ft up give 80; a car on
  // the road stays at 20, and from about 32 ft the shadow is at its faintest.
  const int32_t v = int32_t(8 * (h[0] + h[1] + h[2] + h[3]) / 4);
  *alpha = v < 20 ? 20 : v > 255 ? 255 : v;
  return true;
}

void car_particles_setup()
{
  for (int32_t c = 0; c < CARS; c++)
  {
    s_ring_next[c] = 0;
    s_smoking_since[c] = -1;
    s_wrecked[c] = false;
    for (int16_t& o : s_ring_owner[c])
      o = -1;
  }
  for (Cloud& c : s_cloud)
    c = Cloud{};
  skid_reset();
  FindTextures();
}

void effects_build(int32_t cars)
{
  // Lets go of the previous set first, since the loop below overwrites the slots and indices that
  // name it.
  effects_remove();
  FindTextures();
  s_cars = cars < CARS ? cars : CARS;
  for (int32_t c = 0; c < CARS; c++)
  {
    // Every slot is blanked, including those filled by effect_slot_install, so handlers have to be
    // installed after this call.
    for (EffectSlot& s : s_slot[c])
      s = EffectSlot{0, -1, int8_t(c), 0, -1, 0, nullptr};
    for (int16_t& o : s_ring[c])
      o = -1;
    s_blast[c] = -1;
    // Starts from the current crash time, so a crash from before the build does not set off an
    // explosion.
    s_crash_ms[c] = sim::g_cars[c].rec.crash_ms;
    if (c >= s_cars || car_scene(c).body < 0)
      continue;
    for (int16_t& o : s_ring[c])
      o = Create(FX_SPARK, eng::OBJ_FACING | eng::OBJ_DEPTH_NOWRITE);
    s_blast[c] = Create(FX_BLAST, eng::OBJ_FACING | eng::OBJ_DEPTH_NOWRITE);
    EffectSlot& sh = s_slot[c][SLOT_SHADOW];
    sh.handler = Shadow;
    if (s_shadow_tex >= 0)
    {
      // The poly is made with no area and hidden; Shadow fills in the corners and shows it once
      // the car qualifies.
      const float zero[4][3] = {};
      sh.poly = int16_t(AddPoly(zero, s_shadow_tex));
      if (sh.poly >= 0)
        eng::poly_hide(sh.poly);
    }
  }
  s_built = true;
  s_generation = eng::obj_generation();
}

// Also works before the first build: Live is false then, so the zeroed ring entries are not taken
// for objects and simply become -1.
void effects_remove()
{
  const bool live = Live();
  for (int32_t k = 0; k < ANIM_SLOTS; k++)
    if (s_cloud[k].slot >= 0)
    {
      // With stale objects the cloud is parted from its object first, so EndCloud returns the
      // animation slot without touching the engine's object.
      if (!live)
        s_cloud[k].object = -1;
      EndCloud(k);
    }
  for (int32_t c = 0; c < CARS; c++)
  {
    for (EffectSlot& s : s_slot[c])
    {
      if (!live)
        s.object = -1;
      // Handlers let go before the objects are removed below, because Blast still hides its object
      // on this call.
      if (s.handler)
        s.handler(s, 0);
    }
    for (int16_t& o : s_ring[c])
    {
      if (live && o >= 0)
        eng::obj_remove(o);
      o = -1;
    }
    if (live && s_blast[c] >= 0)
      eng::obj_remove(s_blast[c]);
    s_blast[c] = -1;
  }
  skid_reset();
  s_built = false;
  s_cars = 0;
}

void effect_slot_install(int32_t car, int32_t k, EffectHandler handler, uint8_t part)
{
  if (car < 0 || car >= CARS || k < 0 || k >= EFFECT_SLOTS)
    return;
  // Overwrites the slot without calling its old handler with 0, so anything that handler holds
  // must be let go beforehand.
  s_slot[car][k] = EffectSlot{-1, -1, int8_t(car), part, -1, s_now, handler};
}

void effect_slots_run(int32_t car, int32_t now)
{
  // Set before the handlers run, since they are not passed the time and Blast measures its frames
  // by it.
  s_now = now;
  for (EffectSlot& s : s_slot[car & (CARS - 1)])
    if (s.handler)
      s.handler(s, 1);
}

// The car's shadow, explosion and skid marks are not touched here.
void effects_hide(int32_t car)
{
  if (car < 0 || car >= CARS || !Live())
    return;
  for (int32_t k = 0; k < ANIM_SLOTS; k++)
    if (s_cloud[k].slot >= 0 && s_cloud[k].car == car)
      EndCloud(k);
  for (int16_t o : s_ring[car])
    if (o >= 0)
      eng::obj_hide(o, 1);
}

void effects_frame(int32_t now)
{
  if (!Live())
    return;
  s_frames++;
  const bool racing = !(g_state == PREPLAY || g_state == PREPLAY2);
  for (int32_t c = 0; c < s_cars; c++)
  {
    // Runs before the racing test, so slot handlers go on outside a race too.
    effect_slots_run(c, now);
    const sim::Car& car = sim::g_cars[c];
    if (!race_car_simulated(c) || !racing)
    {
      // Kept up to date while the car is skipped, so a crash in that time does not explode when it
      // is simulated again.
      s_crash_ms[c] = car.rec.crash_ms;
      continue;
    }
    const bool resetting = car.rec.state != sim::RESET_NONE;
    // A crash that sends the car back to the road blows it up; back on the road, it is whole.
    if (resetting && car.rec.crash_ms != s_crash_ms[c])
    {
      car_explode(c, now);
      s_wrecked[c] = true;
    }
    else if (!resetting && s_wrecked[c] && explosion_frame(c) < 0)
    {
      car_models_show(c, 0, false);
      s_wrecked[c] = false;
    }
    s_crash_ms[c] = car.rec.crash_ms;
    Wheels w;
    ReadWheels(car, w);
    for (int i = 0; i < 4; i++)
    {
      float across[3], len2 = 0;
      for (int k = 0; k < 3; k++)
      {
        // Points at the paired wheel, so right is the edge on the far side from that wheel and
        // left the edge towards it. The mark is 0.75 ft wide.
        across[k] = w.contact[i ^ 1][k] - w.contact[i][k];
        len2 += across[k] * across[k];
      }
      // Two contacts at the same point would divide by zero; with 0 both edges fall on the contact
      // itself.
      const float inv = len2 > 0 ? float(1 / libc::sqrt(double(len2))) : 0;
      float right[3], left[3];
      for (int k = 0; k < 3; k++)
      {
        right[k] = w.contact[i][k] - across[k] * inv * SKID_HALF + (k == 1 ? SKID_LIFT : 0);
        left[k] = w.contact[i][k] + across[k] * inv * SKID_HALF + (k == 1 ? SKID_LIFT : 0);
      }
      // Called for each wheel even when it is not skidding, because that call closes an open mark.
      // It therefore comes before the camera distance test, which skips the rest for far cars.
      skid_step(c, i, w.skidding[i] && w.surface[i] == 0 && !resetting && car.speed > 5, right,
                left, w.load[i], now);
    }
    // Clouds near the camera only: each skidding wheel every fourth frame, and a badly
    // damaged or wrecked body every eighth.
    float d2 = 0;
    float body[3];
    Engine(car.pos, body);
    for (int k = 0; k < 3; k++)
      d2 += (body[k] - g_camera.pos[k]) * (body[k] - g_camera.pos[k]);
    if (d2 > NEAR_FT * NEAR_FT || resetting)
      continue;
    EffectCar e{};
    e.speed = car.speed;
    for (int i = 0; i < 4; i++)
    {
      e.surface[i] = w.surface[i];
      for (int k = 0; k < 3; k++)
        e.at[i][k] = w.contact[i][k] + (k == 1 ? 0.8f : 0);
    }
    for (int k = 0; k < 3; k++)
      e.at[FX_BODY][k] = body[k] + (k == 1 ? 2.0f : 0);
    // Adding the car number spreads the cars over different frames. The shifted count grows by one
    // between a car's turns, so a wheel alternates its long and short puffs, and neighbouring
    // wheels are opposite.
    if ((s_frames + c) % 4 == 0)
      for (int i = 0; i < 4; i++)
        if (w.skidding[i])
          effect_spawn(c, e, i, (s_frames >> 2) + i, now);
    const bool smoking = damage_level(car.damage, 4, g_options.damage) >= 2 ||
                         car_scene(c).body_entry == MODEL_WORLD_FIRST;
    if (!smoking)
      s_smoking_since[c] = -1;
    else
    {
      if (s_smoking_since[c] < 0)
        s_smoking_since[c] = now;
      if ((s_frames + c) % 8 == 0)
        effect_spawn(c, e, FX_BODY, 0, now);
    }
  }
  // After the spawns, so a new cloud takes its first step in the same frame with no time elapsed;
  // this is also where a wheel's cloud gets its first alpha. The fade follows the skid steps so
  // that open marks have fresh stamps.
  effect_clouds_step(now);
  skid_fade(now);
}
} // namespace game
