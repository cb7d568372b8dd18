// particle.cpp -- smoke, fire and splash particles.
#include "car/visuals/particle.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "car/core/clock.h"
#include "car/core/model.h"
#include "car/core/pool.h"
#include "car/core/res.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/carfx.h"
#include "car/visuals/carmodel.h"
#include "car/visuals/wheelfx.h"

// Runs the cars' smoke, dust, flames, water splashes and wing-jet puffs as records from a fixed
// pool, each tied to a model instance. fire_Init sets up the pool, and the emit functions return
// at once without it. fire_EmitForCar takes the kind as a slot: 0 to 3 are the wheels, 4 body
// smoke, 5 wreck flames, 6 and 7 the wing jets; splashes go on to fire_EmitSplash. fire_Update
// then moves, animates and ends the records. The bits in g_fireCarFlags carry state from one call
// to the next.
uint32_t g_fireCarFlags[6];
uint8_t g_fireSmokeShade[6];
Vec3 g_wingJetLastPoint[6][2];
uint16_t g_firePictures[6];
uint8_t g_carWingKind[5][13];

namespace
{
constexpr float FRAME_STEP = 1.0f / 30.0f;
constexpr uint32_t INSTANCE_FLAGS = 0x52000, SPLASH_INSTANCE_FLAGS = 0x40000;
// How far above the car's position, along its own up axis, body smoke and wreck flames sit; a car
// type outside the table uses the first value.
constexpr float FIRE_HEIGHT[CAR_TYPES] = {1.4f, 1.5f, 1.3f, 1.5f, 1.5f, 1.7f, 1.5f,
                                          1.5f, 1.6f, 1.5f, 2.5f, 1.4f, 1.3f};
constexpr uint8_t TINT_WRECK[4] = {255, 255, 255, 255}, TINT_DUST[4] = {157, 108, 71, 255},
                  TINT_SMOKE[4] = {117, 125, 133, 255};
constexpr uint8_t TINT_WING[3][4] = {
    {180, 255, 180, 160}, {185, 180, 255, 160}, {255, 192, 187, 160}};

FireParticle s_particles[FIRE_PARTICLES];
ElementPool s_pool;

// Bits 17 to 20 hold the emit slot, or the wheel when FIRE_SPLASH is set, so that flag has to be
// tested before the number is read as a kind.
int Slot(const FireParticle& p)
{
  return static_cast<int>(p.flags >> 17 & 0xF);
}

int Mph(int car)
{
  return fx_SpeedCode(g_cars[car]) >> 2;
}

float Height(int car)
{
  const int t = g_cars[car].carType;
  return t < CAR_TYPES ? FIRE_HEIGHT[t] : FIRE_HEIGHT[0];
}

Vec3 Row(const Matrix33& m, int i)
{
  return {m.at(i, 0), m.at(i, 1), m.at(i, 2)};
}

Vec3 Add(const Vec3& a, const Vec3& b, float s = 1.0f)
{
  return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

uint16_t Model(int entry)
{
  return entry >= 0 && entry < MODEL_ID_COUNT ? g_modelIds[entry] : MODEL_ID_NONE;
}

// The instance is destroyed before the record goes back, so that none is left tied to a transform
// the next taker will overwrite.
void Free(FireParticle* p)
{
  if (p->instance >= 0)
    inst_Destroy(static_cast<int16_t>(p->instance));
  p->instance = -1;
  pool_Release(&s_pool, p);
}

// A record with its instance, or null (the record given back) when either cannot be had.
FireParticle* Take(uint16_t model, uint32_t flags)
{
  if (model == MODEL_ID_NONE)
    return nullptr;
  auto* p = static_cast<FireParticle*>(pool_Take(&s_pool));
  if (!p)
    return nullptr;
  p->transform = {{{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {0, 0, 0}};
  // The instance gets the address of the record's transform, so later writes to p->transform move
  // it without another call.
  p->instance = inst_Add(model, &p->transform, -1, flags);
  if (p->instance < 0)
  {
    pool_Release(&s_pool, p);
    return nullptr;
  }
  return p;
}

void Visibility(const FireParticle& p, const CarRacer& r)
{
  const int16_t i = static_cast<int16_t>(p.instance);
  inst_ShowInViews(i, 0, 15);
  if (r.flow.view >= 0 && r.cameraMode < 2)
    inst_HideInViews(i, 1, 1 << (r.flow.view & 3));
}

// A splash's frame: the car's motion, shrunk below 90 mph, at the wheel with its offset.
void PlaceSplash(FireParticle& p, int wheel)
{
  const CarRacer& r = g_carRacers[p.car];
  const int mph = std::abs(Mph(p.car));
  // Built anew on each call because the scale below goes into the matrix itself; shrinking the old
  // matrix again would add up.
  fx_MatrixFromDirection(&p.transform.orientation, r.velocity);
  if (mph < 90)
  {
    // Forward at 45 mph gives 0.15 + 0.85 * 0.5 = 0.575; backward at 35 mph gives 0.25 + 0.75 *
    // 0.5 = 0.625.
    const float k =
        Mph(p.car) < 0 ? 0.25f + 0.75f * float(mph) / 70.0f : 0.15f + 0.85f * float(mph) / 90.0f;
    for (float& e : p.transform.orientation.m)
      e *= k;
  }
  // In a splash the velocity field holds a fixed sideways offset, not motion.
  p.transform.position = Add(r.wheelPositions[wheel & 3], p.velocity);
  p.transform.position.y += 1.25f;
}

// Works the place out from the car each time, so the flame rides along with it. The velocity field
// holds its offsets along the car's right and forward axes.
void PlaceWreckFlame(FireParticle& p)
{
  const CarRacer& r = g_carRacers[p.car];
  Vec3 at = Add(r.position, Row(r.orientation, 0), p.velocity.x);
  at = Add(at, Row(r.orientation, 2), p.velocity.z);
  p.transform.position = Add(at, Row(r.orientation, 1), Height(p.car));
}
} // namespace

void fire_Init()
{
  pool_Init(&s_pool, s_particles, sizeof(FireParticle), FIRE_PARTICLES, 0);
  for (int c = 0; c < 6; ++c)
  {
    g_fireCarFlags[c] = 0;
    g_fireSmokeShade[c] = 0;
  }
  const char* names[6] = {"FIREGEN05", "FIREGEN03", "FIREGEN01",
                          "FIREGEN07", "FIREGEN10", "FIREGEN10"};
  for (int k = 0; k < 6; ++k)
    model_FindPicture(names[k], &g_firePictures[k], 0, g_displaySetLimit - 1);
}

void fire_ClearCarFlag(int16_t car, int which)
{
  // With this mark cleared, the jet's next puff stands alone instead of being joined to the point
  // left from before.
  if (car >= 0 && car < 6)
    g_fireCarFlags[car] &= ~(which == 0 ? 0x4000u : 0x8000u);
}

void fire_ClearBurstFlag(int car)
{
  // Makes the next body smoke start again from the light shade, 175.
  if (car >= 0 && car < 6)
    g_fireCarFlags[car] &= ~0x20u;
}

void fire_EmitForCar(int16_t car, int16_t slot, int splash, const Vec3* wingOffset)
{
  if (car < 0 || car >= 6 || slot < 0 || slot > 7 || !s_pool.storage)
    return;
  const CarRacer& r = g_carRacers[car];
  const CarState& state = g_cars[car];
  // Bits 0 to 3, 0x10, 0x1000 and 0x2000 flip with each puff to alternate the animation's
  // direction. 0x20 says the body-smoke shade has been started, 0x40 and 0x80 space out its calls,
  // 0x100 to 0x800 mark a live splash per wheel, and 0x4000 and 0x8000 say that a wing jet has a
  // last point.
  uint32_t& flags = g_fireCarFlags[car];
  const int mph = std::abs(Mph(car));
  // 1-2.
  if (slot < 4)
  {
    if (fx_WheelMaterial(state, slot) == CAR_OFF_GROUND || mph < 10)
      return;
    if (splash)
    {
      fire_EmitSplash(car, slot);
      return;
    }
  }
  // 3. How many.
  int n = 1;
  const int byWheelSpeed = mph >= 115 ? 4 : mph >= 100 ? 3 : mph >= 85 ? 2 : 1;
  if (slot == 5)
    n = 5;
  else if (slot == 4)
  {
    // One call in three makes a puff: it leaves 0x40 set, the next call turns that into 0x80, the
    // one after clears 0x80, and the fourth emits again.
    if (flags & 0x40)
    {
      flags = (flags & ~0x40u) | 0x80u;
      return;
    }
    if (flags & 0x80)
    {
      flags &= ~0x80u;
      return;
    }
  }
  else if (slot < 4)
    n = byWheelSpeed;
  else
  {
    const uint32_t previous = slot == 6 ? 0x4000u : 0x8000u;
    // A jet without a last point makes one puff, as there is no gap to fill. After that it makes 1
    // + 5 = 6 at 50 mph and 4 + 5 + 3 = 12 at 160 mph.
    n = !(flags & previous) ? 1 : byWheelSpeed + 5 + (mph >= 150 ? 3 : 0);
  }
  const Vec3 right = Row(r.orientation, 0), up = Row(r.orientation, 1),
             forward = Row(r.orientation, 2);
  Vec3 back{}; // a wing jet's previous puff: the call's puffs lie on the way back to it
  for (int i = 0; i < n; ++i)
  {
    // 4.1-4.2.
    const int frame = slot == 5 ? -1 : static_cast<int>(math_RandFloat(8.0f)) & 7;
    FireParticle* p =
        Take(Model(slot == 5 ? MODEL_ENTRY_FIRE : MODEL_ENTRY_SMOKE + frame), INSTANCE_FLAGS);
    // When no record can be had the call ends, and the puffs already made stay.
    if (!p)
      return;
    p->timer = FRAME_STEP;
    p->flags = static_cast<uint32_t>(slot) << 17;
    p->car = car;
    p->frame = static_cast<int16_t>(frame);
    Instance& in = g_instances[p->instance];
    if (slot == 5)
      in.reserved1 = 1.01f;
    // 4.3.
    if (slot >= 6)
      p->life = 0.08f + math_RandFloat(0.07f);
    else if (n == 1)
      p->life = 0.5f + math_RandFloat(1.5f);
    else if (slot == 5)
      p->life = 0.5f + math_RandFloat(4.0f);
    else
      p->life = 0.5f + math_RandFloat(0.25f);
    // 4.4.
    const float vk = slot < 4 ? 0.125f : slot == 4 ? 0.0625f : slot >= 6 ? 0.5f : 0.0f;
    p->velocity = {r.velocity.x * vk, r.velocity.y * vk, r.velocity.z * vk};
    // 4.5.
    Vec3& at = p->transform.position;
    if (slot < 4)
    {
      flags ^= 1u << slot;
      if (flags & (1u << slot))
        p->flags |= FIRE_FORWARD;
      // The puffs line up behind the wheel at 2, 6, 10 and 14 units, then scatter by up to 1 unit
      // to either side.
      at = Add(r.wheelPositions[slot], forward, -2.0f - 4.0f * float(i));
      at = {at.x + right.x * (math_RandFloat(2.0f) - 1.0f),
            at.y + right.y * (math_RandFloat(2.0f) - 1.0f),
            at.z + right.z * (math_RandFloat(2.0f) - 1.0f)};
      at.y += state.compression[slot];
      in.scale = 0.25f + math_RandFloat(0.75f);
      inst_SetTint(static_cast<int16_t>(p->instance),
                   fx_WheelMaterial(state, slot) == 1 ? TINT_DUST : TINT_SMOKE);
    }
    else if (slot == 4)
    {
      // Set only once a record was had, so a call that got none does not start the two-call pause.
      flags |= 0x40;
      p->life += 1.0f;
      if (!(flags & 0x20))
      {
        flags |= 0x20;
        g_fireSmokeShade[car] = 175;
      }
      flags ^= 0x10;
      if (flags & 0x10)
        p->flags |= FIRE_FORWARD;
      at = r.position;
      at = {at.x + right.x * (math_RandFloat(5.0f) - 2.5f) +
                forward.x * (math_RandFloat(7.0f) - 3.5f),
            at.y + right.y * (math_RandFloat(5.0f) - 2.5f) +
                forward.y * (math_RandFloat(7.0f) - 3.5f),
            at.z + right.z * (math_RandFloat(5.0f) - 2.5f) +
                forward.z * (math_RandFloat(7.0f) - 3.5f)};
      at = Add(at, up, Height(car));
      at.y += 0.75f;
      in.scale = 0.75f + math_RandFloat(0.5f);
      const uint8_t shade = g_fireSmokeShade[car];
      const uint8_t tint[4] = {shade, shade, shade, 255};
      inst_SetTint(static_cast<int16_t>(p->instance), tint);
      // Successive puffs darken by 3 from 175 down through 58 and 55, then hold at 53.
      g_fireSmokeShade[car] = static_cast<uint8_t>(shade >= 56 ? shade - 3 : 53);
    }
    else if (slot == 5)
    {
      // A flame starts small. Its life is not a time but the scale, 0.5 to 4.5, at which
      // fire_Update stops growing it.
      in.scale = 0.2f;
      for (int lod = 0; lod < 4; ++lod)
        inst_SetLodPicture(static_cast<int16_t>(p->instance),
                           model_GetPicture(g_firePictures[i % 6]), lod);
      // Has to be set before PlaceWreckFlame reads it: up to 2 units to the side and 4 along the
      // car.
      p->velocity = {math_RandFloat(4.0f) - 2.0f, 0.0f, math_RandFloat(8.0f) - 4.0f};
      PlaceWreckFlame(*p);
      inst_SetTint(static_cast<int16_t>(p->instance), TINT_WRECK);
    }
    else
    {
      const int jet = slot - 6;
      const uint32_t toggle = jet ? 0x2000u : 0x1000u, previous = jet ? 0x8000u : 0x4000u;
      flags ^= toggle;
      if (flags & toggle)
        p->flags |= FIRE_FORWARD;
      const Vec3 off = wingOffset ? *wingOffset : Vec3{0, 0, 0};
      at = Add(r.position, up, off.y + 0.5f);
      at = Add(at, forward, off.z - 1.15f);
      at = Add(at, right, off.x + (jet ? 2.6f : -2.6f));
      Vec3& last = g_wingJetLastPoint[car][jet];
      if (i == 0)
      {
        if (!(flags & previous))
          flags |= previous;
        else
          back = last;
        // The new point is saved for the next call, while back keeps the old one for the rest of
        // this call. Without an old point n is 1, so back is not used.
        last = at;
      }
      else
      {
        // Later puffs start from the jet's present point and move i / n of the way to the old one:
        // with n 6, the puff at i = 3 lies halfway.
        const Vec3 d{back.x - at.x, back.y - at.y, back.z - at.z};
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)
          at = Add(at, d, float(i) / float(n));
      }
      in.scale = 0.075f + math_RandFloat(0.1f);
      // Cars 0 to 3 look up a kind in row car + 1; the others, and car types outside the table,
      // get 3 and keep the instance's own tint.
      const int kind =
          car + 1 < 5 && state.carType < CAR_TYPES ? g_carWingKind[car + 1][state.carType] : 3;
      if (kind < 3)
        inst_SetTint(static_cast<int16_t>(p->instance), TINT_WING[kind]);
    }
    // 4.6.
    Visibility(*p, r);
  }
}

void fire_EmitSplash(int16_t car, int16_t wheel)
{
  if (car < 0 || car >= 6 || wheel < 0 || wheel > 3 || !s_pool.storage)
    return;
  uint32_t& flags = g_fireCarFlags[car];
  const uint32_t bit = 0x100u << wheel;
  // A wheel has one splash pair at a time; the bit stays set until fire_Update ends the pair.
  if (flags & bit)
    return;
  const Vec3 right = Row(g_carRacers[car].orientation, 0);
  // Frames 0 and 4 are half of the eight-model cycle apart, so the two overlapping splashes show
  // different models.
  for (int frame : {0, 4})
  {
    FireParticle* p = Take(Model(MODEL_ENTRY_SPLASH + frame), SPLASH_INSTANCE_FLAGS);
    if (!p)
      return; // a missing second particle is no error
    flags |= bit;
    p->timer = FRAME_STEP;
    p->flags = static_cast<uint32_t>(wheel) << 17 | FIRE_SPLASH;
    p->car = car;
    p->frame = static_cast<int16_t>(frame);
    const float o = math_RandFloat(1.0f) - 0.5f;
    p->velocity = {right.x * o, right.y * o, right.z * o};
    PlaceSplash(*p, wheel);
    Visibility(*p, g_carRacers[car]);
  }
}

void fire_Update()
{
  const float dt = g_frameSeconds;
  for (uint32_t at = s_pool.used.addr(); at;)
  {
    auto* p = console::ee::HostPtr<FireParticle>(at);
    at = p->link; // taken before the particle may be freed
    const int car = p->car < 0 || p->car >= 6 ? 0 : p->car;
    const CarRacer& r = g_carRacers[car];
    const int16_t inst = static_cast<int16_t>(p->instance);
    Instance& in = g_instances[p->instance];
    const int slot = Slot(*p);
    // 1. A splash runs while its wheel stays in water at speed.
    if (p->flags & FIRE_SPLASH)
    {
      // Both splashes of a wheel meet this test in the same update, so they end together although
      // the first already clears the shared bit.
      if (fx_WheelMaterial(g_cars[car], slot & 3) != 2 || std::abs(Mph(car)) < 10)
      {
        g_fireCarFlags[car] &= ~(0x100u << (slot & 3));
        Free(p);
        continue;
      }
      // Visibility is set again on each update for splashes, so a change of camera mode takes
      // effect while they run; the other kinds keep what they got when emitted.
      if (r.flow.view >= 0)
      {
        const int own = 1 << (r.flow.view & 3);
        if (r.cameraMode < 2)
          inst_HideInViews(inst, 2, own);
        else
          inst_ShowInViews(inst, 1, own);
      }
      PlaceSplash(*p, slot & 3);
      p->timer -= dt;
      // The timer restarts at a full step and drops the overshoot, so a long frame moves the
      // animation on by one model at most.
      if (p->timer <= 0.0f)
      {
        inst_SetModel(inst, Model(MODEL_ENTRY_SPLASH + (p->frame & 7)));
        p->frame = static_cast<int16_t>((p->frame + 1) % 8);
        p->timer = FRAME_STEP;
      }
      continue;
    }
    // 2. Wreck flames grow to their size, then pulse and slowly shrink.
    if (slot == 5)
    {
      if (!(g_cars[car].effectFlags & CAR_FX_WRECK))
      {
        Free(p);
        continue;
      }
      if (p->frame == -1)
      {
        // Growth is per update, not per second: from 0.2 to a life of 1.0 takes about 20 updates.
        in.scale += 0.04f;
        if (in.scale >= p->life)
          p->frame = 0;
      }
      else
      {
        // Eight steps down and seven up make a round of 15 updates that leaves the flame 0.03
        // smaller.
        in.scale += p->frame < 8 ? -0.03f : 0.03f;
        p->frame = static_cast<int16_t>((p->frame + 1) % 15);
      }
      PlaceWreckFlame(*p);
      continue;
    }
    // 3. Smoke, dust and wing-jet puffs.
    p->life -= dt;
    if (p->life <= 0.0f)
    {
      Free(p);
      continue;
    }
    if (p->life < 1.0f)
    {
      auto* tint = reinterpret_cast<uint8_t*>(&in.tint);
      // Alpha, the fourth byte, drops by 9 an update during the last second. The test keeps it
      // from wrapping below zero: 255 goes down 28 times and stops at 3.
      if (tint[3] >= 9)
        tint[3] = static_cast<uint8_t>(tint[3] - 9);
    }
    if (slot == 4)
    {
      p->transform.position.x += math_RandFloat(0.3f) - 0.15f;
      p->transform.position.y += math_RandFloat(0.25f);
      p->transform.position.z += math_RandFloat(0.15f) - 0.075f;
      // The common growth further down is added too, so body smoke grows by 0.1 an update.
      in.scale += 0.05f;
    }
    p->timer -= dt;
    if (p->timer <= 0.0f)
    {
      inst_SetModel(inst, Model(MODEL_ENTRY_SMOKE + (p->frame & 7)));
      // Adding 7 before % 8 is one step back without a negative result: 0 becomes 7.
      p->frame =
          static_cast<int16_t>(p->flags & FIRE_FORWARD ? (p->frame + 1) % 8 : (p->frame + 7) % 8);
      p->timer = FRAME_STEP;
    }
    in.scale += slot >= 6 ? 0.03f : 0.05f;
    p->transform.position = Add(p->transform.position, p->velocity, dt);
  }
}

int fire_CountInUse()
{
  int n = 0;
  // The bound ends the walk if the list ever loops back on itself; the answer is then
  // FIRE_PARTICLES + 1.
  for (uint32_t at = s_pool.used.addr(); at && n <= FIRE_PARTICLES;
       at = console::ee::HostPtr<FireParticle>(at)->link)
    ++n;
  return n;
}
