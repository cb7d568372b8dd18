// carfx.cpp -- the per-frame effects driver and the car body's callback.
#include "car/visuals/carfx.h"

#include <algorithm>
#include <initializer_list>

#include "car/core/area.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/attach.h"
#include "car/visuals/carmodel.h"
#include "car/visuals/particle.h"
#include "car/visuals/shadow.h"

namespace
{
// fx_Flash flips this bit to make a part blink and clears it when the flashing ends. In game type
// 6 it is held set through a respawn sequence instead.
constexpr uint32_t VISIBILITY_BIT = 0x80000000u;
constexpr uint32_t SHEEN_DRAW_FLAGS = 0x280000u;
constexpr int BODY_SLOT = 15;

// The three light tables: grey levels 0-8, coloured lights 9-25; 26 and 27 black.
struct Rgb
{
  uint8_t r, g, b;
};
constexpr uint8_t GREYS[3][9] = {{255, 150, 125, 100, 75, 50, 40, 30, 20},
                                 {200, 180, 160, 140, 120, 100, 75, 50, 25},
                                 {255, 200, 175, 150, 125, 100, 75, 50, 25}};
constexpr Rgb COLOURED[17] = {{215, 255, 252}, {175, 223, 255}, {179, 253, 248}, {179, 216, 253},
                              {200, 200, 255}, {170, 170, 255}, {128, 128, 255}, {254, 198, 231},
                              {254, 155, 214}, {254, 204, 190}, {255, 173, 147}, {255, 245, 200},
                              {251, 254, 137}, {240, 255, 193}, {228, 255, 143}, {190, 254, 190},
                              {148, 254, 154}};
// Where the second table differs from the first (entries 10, 18, 22).
constexpr Rgb SECOND_10 = {82, 127, 172}, SECOND_18 = {210, 200, 180}, SECOND_22 = {190, 200, 103};
// One light table entry per track, the colour fx_CarLightColour falls back to far from a light.
// Track 2 holds 12, which is COLOURED[3], {179, 216, 253}.
constexpr uint8_t FALLBACK[RES_TRACK_COUNT] = {3, 3, 12, 6, 12, 5, 3, 3, 3, 6,
                                               3, 3, 12, 5, 6,  6, 3, 3, 5};
constexpr uint8_t SHEENS[RES_TRACK_COUNT][2][3] = {
    {{126, 221, 252}, {53, 91, 255}},   {{255, 255, 255}, {253, 175, 128}},
    {{112, 179, 253}, {113, 223, 254}}, {{255, 150, 202}, {255, 199, 144}},
    {{255, 150, 202}, {158, 253, 228}}, {{100, 166, 254}, {113, 240, 254}},
    {{255, 255, 255}, {255, 246, 164}}, {{128, 128, 128}, {128, 128, 128}},
    {{128, 128, 128}, {128, 128, 128}}, {{126, 221, 252}, {53, 91, 255}},
    {{255, 255, 255}, {255, 228, 144}}, {{255, 255, 255}, {253, 231, 158}},
    {{255, 255, 255}, {255, 205, 196}}, {{255, 162, 175}, {255, 159, 229}},
    {{128, 128, 128}, {128, 128, 128}}, {{94, 142, 170}, {255, 207, 172}},
    {{200, 200, 200}, {255, 207, 159}}, {{242, 195, 103}, {242, 195, 103}},
    {{255, 255, 255}, {255, 255, 255}}};

int TableOf(int track)
{
  return track == 3 ? 1 : track == 4 || (track >= 14 && track <= 18) ? 2 : 0;
}

// The entry comes from the top five bits of a 16-bit value, so it can reach 31; the test for 26
// and above keeps it inside COLOURED. The second table's three exceptions must be tested before
// the shared lookup.
Rgb Light(int track, int entry)
{
  const int table = TableOf(track);
  if (entry < 9)
    return {GREYS[table][entry], GREYS[table][entry], GREYS[table][entry]};
  if (entry >= 26)
    return {0, 0, 0};
  if (table == 1 && entry == 10)
    return SECOND_10;
  if (table == 1 && entry == 18)
    return SECOND_18;
  if (table == 1 && entry == 22)
    return SECOND_22;
  return COLOURED[entry - 9];
}

int Track()
{
  return g_trackIndex >= 0 && g_trackIndex < RES_TRACK_COUNT ? g_trackIndex : 0;
}

bool InCar(const CarRacer& r)
{
  return r.cameraMode < 2;
}

// One bit for the view that follows this car: view 2 gives 4. Zero means no view follows it, and
// callers must treat that apart from a real mask, either by skipping the step or by using all four
// views, 15.
int OwnViewMask(const CarRacer& r)
{
  return r.flow.view >= 0 ? 1 << (r.flow.view & 3) : 0;
}

// A negative part means the car has no such part. This and the helpers below ignore it, so callers
// can pass optional parts without testing them first.
void SetFlag(int32_t part, uint32_t bit, bool on)
{
  if (part < 0)
    return;
  const int16_t i = static_cast<int16_t>(part);
  inst_SetFlags(i, on ? inst_GetFlags(i) | bit : inst_GetFlags(i) & ~bit);
}

void HideAlone(int32_t part)
{
  if (part >= 0)
    inst_HideInViews(static_cast<int16_t>(part), 1, 15);
}
// This shows the part in all four views, the driver's own included. OwnViewRule therefore has to
// come after it, or the part would reappear inside the car.
void ShowAlone(int32_t part)
{
  if (part >= 0)
    inst_ShowInViews(static_cast<int16_t>(part), 0, 15);
}

// Hidden in the driver's own view from inside the car, shown there otherwise.
void OwnViewRule(int32_t part, const CarRacer& r)
{
  if (part < 0)
    return;
  const int16_t i = static_cast<int16_t>(part);
  const int own = OwnViewMask(r);
  // With no view of its own, a car with an inside camera has the part hidden everywhere. With an
  // outside camera nothing changes, and the part keeps the visibility it was given before.
  if (!own)
  {
    if (InCar(r))
      inst_HideInViews(i, 1, 15);
    return;
  }
  if (InCar(r))
    inst_HideInViews(i, 1, own);
  else
    inst_ShowInViews(i, 0, own);
}

// The body in the views that may see it: from outside the car everywhere, never from inside.
void BodyVisibility(int32_t body, const CarRacer& r)
{
  if (body < 0)
    return;
  const int16_t i = static_cast<int16_t>(body);
  const int own = OwnViewMask(r);
  // A followed car changes only its own view's bit and leaves the other views as they were; a car
  // nobody follows changes all four.
  const int mask = own ? own : 15;
  if (r.cameraMode >= 2)
    inst_ShowInViews(i, 0, mask);
  else
    inst_HideInViews(i, 1, mask);
}

// Called every frame, so a model already in place is not set again. MODEL_ID_NONE leaves the
// present model standing.
void SetModel(int32_t part, uint16_t id)
{
  if (part >= 0 && id != MODEL_ID_NONE && g_instances[part].modelId != id)
    inst_SetModel(static_cast<int16_t>(part), id);
}

void SetPicture(int32_t part, PictureRecord* picture)
{
  if (part >= 0)
    for (int lod = 0; lod < 4; ++lod)
      inst_SetLodPicture(static_cast<int16_t>(part), picture, lod);
}

void Tint(int32_t part, const uint8_t* c)
{
  if (part >= 0)
    inst_SetTint(static_cast<int16_t>(part), c);
}
void Tint2(int32_t part, const uint8_t* c)
{
  if (part >= 0)
    inst_SetTint2(static_cast<int16_t>(part), c);
}

// Packs the first byte lowest, the order in which fx_CarLightColour unpacks its previous colour:
// {255, 128, 0, 255} becomes 0xFF0080FF.
uint32_t Word(const uint8_t c[4])
{
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}
} // namespace

// Averages the lights under the four wheels, blends that towards the track's fallback colour with
// distance, then moves the previous colour about a third of the way there. The caller passes the
// last result back in as previous, so a change of light spreads over several calls. Alpha is
// always 255 here; fx_BodyUpdate puts its own in afterwards.
void fx_CarLightColour(uint8_t out[4], const uint16_t groundLight[4], float lightDistance,
                       uint32_t previous, int track)
{
  if (track < 0 || track >= RES_TRACK_COUNT)
    track = 0;
  // 1.
  int sum[3] = {};
  for (int k = 0; k < 4; ++k)
  {
    // The top five bits pick the light entry: 0x5000 >> 11 is 10.
    const Rgb c = Light(track, groundLight[k] >> 11);
    sum[0] += c.r;
    sum[1] += c.g;
    sum[2] += c.b;
  }
  int avg[3] = {sum[0] >> 2, sum[1] >> 2, sum[2] >> 2};
  // 2.
  const Rgb fb = Light(track, FALLBACK[track]);
  const int fallback[3] = {fb.r, fb.g, fb.b};
  if (lightDistance >= 20.0f)
  {
    // The blend runs from distance 20 to 60: at 40, k is 0.5 and both colours count equally. Past
    // 60 the fallback is written as it stands and the smoothing below is skipped, so the previous
    // colour has no part in it.
    const float k = 0.025f * (lightDistance - 20.0f);
    if (k > 1.0f)
    {
      out[0] = fb.r;
      out[1] = fb.g;
      out[2] = fb.b;
      out[3] = 255;
      return;
    }
    if (k > 0.0f)
      for (int c = 0; c < 3; ++c)
        avg[c] = static_cast<int>(float(avg[c]) * (1.0f - k) + float(fallback[c]) * k);
  }
  // 3.
  for (int c = 0; c < 3; ++c)
  {
    // From black towards 255, the first call gives 0.34 * 255 = 86 and the second 86.7 + 0.66 * 86
    // = 143, both cut to whole numbers.
    const float old = float((previous >> (8 * c)) & 0xFF);
    out[c] = static_cast<uint8_t>(static_cast<int>(0.34f * float(avg[c]) + 0.66f * old));
  }
  out[3] = 255;
}

const uint8_t* fx_SheenColour(int track, int which)
{
  if (track < 0 || track >= RES_TRACK_COUNT)
    track = 0;
  return SHEENS[track][which & 1];
}

bool fx_Flashing(const CarRacer& r)
{
  return g_flashCarsOption || (r.effectFlags & 0x8);
}

// The bit flips on each call, so the blink follows the call rate. Call it once a frame for a part:
// a second call would undo the first.
void fx_Flash(int16_t inst, const CarRacer& r)
{
  if (inst < 0)
    return;
  const uint32_t f = inst_GetFlags(inst);
  inst_SetFlags(inst, fx_Flashing(r) ? f ^ VISIBILITY_BIT : f & ~VISIBILITY_BIT);
}

// Hides the part of a wrecked car or one with its other body and returns false; otherwise shows it
// everywhere, then applies the own-view rule. The result tells the caller whether the part is in
// use this frame.
bool fx_ShowCarPart(int16_t inst, const CarRacer& r)
{
  if ((r.effectFlags & 0x10) || r.altBody)
  {
    inst_HideInViews(inst, 1, 15);
    return false;
  }
  inst_ShowInViews(inst, 0, 15);
  OwnViewRule(inst, r);
  return true;
}

// The size comes from speed and the sign from velocity.z. 100 ft/s is 68.18 mph, giving 272
// forwards and -272 backwards. The cut is towards zero, so reversing at under a quarter mph gives
// 0 and does not count as negative.
int fx_SpeedCode(const CarState& car)
{
  // ft/s to mph, four steps a mph.
  const float mph4 = car.speed * (3600.0f / 5280.0f) * 4.0f;
  const float signedCode = car.velocity.z < 0.0f ? -mph4 : mph4;
  return static_cast<int>(signedCode);
}

int fx_WheelMaterial(const CarState& car, int w)
{
  return static_cast<int>(car.wheelContactType[w & 3]);
}

int fx_RimNumber(const CarState& car)
{
  return carmodel_DefaultRim(car.carType < CAR_TYPES ? car.carType : 0) % (RIM_COUNT / 2);
}

// Runs one car's effects for a frame. The ground light, light distance and tunnel flag are
// refreshed first because the body's callback, run from the slots further down, reads them for its
// tint and sheen. The trail comes after the slots.
void fx_UpdateCars(int racer)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  // The cameras place the bodies of the cars the views follow and of the computer cars; the
  // rest (a human car no view follows, a car put back on the track) follow the display
  // snapshot here. The body's parts are its children.
  CarState& car = g_cars[racer];
  AreaLight light;
  area_LightAt(r.position, car.wheelPoint, &light);
  std::copy(light.groundLight, light.groundLight + 4, r.groundLight);
  car.lightDistance = light.distance;
  r.inTunnel = light.covered;
  if (r.bodyInstance >= 0 && g_carModelSlots[racer].body == r.bodyInstance && r.flow.view < 0 &&
      (car.driverKind == CAR_DRIVER_HUMAN || car.respawning))
    inst_SetTransform(static_cast<int16_t>(r.bodyInstance), &r.position, &r.displayOrientation);
  // 1-2. Body fire, and fire or water at the wheels.
  if (r.effectFlags & 0x60)
    fire_EmitForCar(static_cast<int16_t>(racer), 4, 0, nullptr);
  // Indexed by wheel, not in bit order: wheel 0 tests bit 18, wheel 2 tests bit 16.
  constexpr uint32_t WHEEL_FIRE[4] = {0x40000, 0x80000, 0x10000, 0x20000};
  for (int w = 0; w < 4; ++w)
  {
    // Contact type 2 takes precedence over the wheel's fire flag, so a wheel emits one kind or the
    // other in a call, never both.
    if (fx_WheelMaterial(g_cars[racer], w) == 2)
      fire_EmitForCar(static_cast<int16_t>(racer), static_cast<int16_t>(w), 1, nullptr);
    else if (r.effectFlags & WHEEL_FIRE[w])
      fire_EmitForCar(static_cast<int16_t>(racer), static_cast<int16_t>(w), 0, nullptr);
  }
  // 3.
  for (EffectAttachment& slot : r.effectSlots)
    if (slot.update)
      slot.update(&slot, 1);
  // 4.
  trail_EmitForCar(static_cast<int16_t>(racer));
}

// A slot with a callback gets mode 0 and must clear itself. A slot that has only an instance is
// hidden and cleared here, since it has no callback to do it.
void fx_FreeCarEffects(int racer)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  for (EffectAttachment& slot : g_carRacers[racer].effectSlots)
  {
    if (slot.update)
      slot.update(&slot, 0);
    else if (slot.inst >= 0)
    {
      inst_HideInViews(slot.inst, 1, 15);
      slot.inst = -1;
    }
  }
  fx_FreeShadowPackets(racer);
}

// The racer's model slot must be filled before this call, because the body instance is copied from
// it into the effect slot.
void fx_AttachBody(int racer)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarModelSlot& m = g_carModelSlots[racer];
  EffectAttachment& slot = r.effectSlots[BODY_SLOT];
  slot.update = fx_BodyUpdate;
  slot.ownerIndex = static_cast<int16_t>(racer);
  slot.inst = static_cast<int16_t>(m.body);
  ShowAlone(m.body);
  if (g_cars[racer].carType == 3 && g_cars[racer].paint == 5)
    ShowAlone(m.extra);
  // Car type 2's thrusters: three flames in the root list, each on its own transform.
  if (g_cars[racer].carType == 2)
  {
    CarModelSlot& own = g_carModelSlots[racer];
    const auto flame = [&](int entry)
    { return carmodel_AddPart(g_modelIds[entry], 15, -1, 0x42000, racer, -1, 1); };
    own.flame2 = flame(MODEL_ENTRY_THRUSTER + 1);
    own.flame3 = flame(MODEL_ENTRY_THRUSTER + 2);
    // The extra part has two uses: a flame on car type 2, the police bar on type 3. Code that
    // reads it has to check the car type first. Here it is flame 0, paired with flameScale[0], and
    // flame2 and flame3 follow as 1 and 2.
    own.extra = flame(MODEL_ENTRY_THRUSTER);
    r.flameScale[0] = r.flameScale[1] = 0.25f;
    r.flameScale[2] = 0.5f;
  }
}

// Shows or hides the three flames, then tints, places, sizes and flashes them. A wreck stops after
// the hiding. Without a body transform it stops after the tint, as the flames take their place and
// direction from the body.
void fx_ThrusterFlames(int racer, int wrecked)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  const CarModelSlot& m = g_carModelSlots[racer];
  const int32_t flames[3] = {m.extra, m.flame2, m.flame3};
  // 1-2.
  for (int32_t f : flames)
  {
    if (wrecked)
      HideAlone(f);
    else
    {
      ShowAlone(f);
      if (OwnViewMask(r))
        OwnViewRule(f, r);
    }
  }
  if (wrecked)
    return;
  // 3.
  const bool cloaked = g_gameType == 6 && (r.battleFlags & 1);
  const uint8_t white[4] = {255, 255, 255,
                            cloaked                        ? r.alpha
                            : g_gameType == 2 && racer > 0 ? uint8_t(128)
                                                           : uint8_t(255)};
  for (int32_t f : flames)
    Tint(f, white);
  // 4. Behind and above the body, turned with it.
  const Transform* body = m.body >= 0 ? inst_GetTransform(static_cast<int16_t>(m.body)) : nullptr;
  if (!body)
    return;
  const Matrix33& o = body->orientation;
  // Row 1 of the orientation serves as up and row 2 as forward. For an unturned car the flames sit
  // at the body's position plus (0, 2, -5.6).
  const Vec3 at{body->position.x + 2.0f * o.at(1, 0) - 5.6f * o.at(2, 0),
                body->position.y + 2.0f * o.at(1, 1) - 5.6f * o.at(2, 1),
                body->position.z + 2.0f * o.at(1, 2) - 5.6f * o.at(2, 2)};
  // 5. Sizes.
  float* s = r.flameScale;
  const bool battleMine = g_gameType == 6 && r.flow.weaponKind == 3;
  const float rpm = static_cast<float>(car.displayRpm) / 10000.0f;
  // Shrinks a flame by 0.01 plus a random part per call until it is below the threshold, then
  // draws a new flickering size each call. The floor lies under the threshold: a size cut to 0.2
  // is below 0.28, so the next call starts the flicker.
  const auto dieDown = [](float v, float below, float fresh, float spread, float floor)
  {
    if (v < below)
      return fresh - math_RandFloat(spread);
    v -= 0.01f + math_RandFloat(0.025f);
    return v < floor ? floor : v;
  };
  if (battleMine)
  {
    s[0] = s[1] = 0.1f;
    s[2] = 0.2f;
  }
  else if (fx_SpeedCode(car) < 0)
  {
    s[0] = 0.25f - math_RandFloat(0.15f);
    s[1] = 0.25f - math_RandFloat(0.15f);
    s[2] = 0.55f - math_RandFloat(0.1f);
  }
  else if (car.throttle < 0.1f)
  {
    s[0] = dieDown(s[0], 0.28f, 0.25f, 0.15f, 0.2f);
    s[1] = dieDown(s[1], 0.28f, 0.25f, 0.15f, 0.2f);
    s[2] = dieDown(s[2], 0.58f, 0.55f, 0.1f, 0.5f);
  }
  else
  {
    // Size follows the displayed engine speed. At 4000 rpm the base is 0.2 + 1.35 * 0.4 = 0.74 for
    // the first two flames and 0.9 for the third, before the random flicker. The caps are reached
    // near 5930 and at 5000 rpm.
    const float b = std::min(1.0f, 0.2f + 1.35f * rpm);
    s[0] = b - math_RandFloat(0.15f);
    s[1] = b - math_RandFloat(0.15f);
    s[2] = std::min(1.0f, 0.5f + rpm) - math_RandFloat(0.1f);
  }
  // 6. Flames 1 and 2 stretch forward; flame 3 grows across (all round in the battle case).
  for (int k = 0; k < 3; ++k)
  {
    if (flames[k] < 0)
      continue;
    // Scaled afresh from the body's orientation each time. Scaling the flame's own last matrix
    // would compound the sizes from frame to frame.
    Matrix33 scaled;
    if (k < 2)
      math_MatScaleRows(&o, &scaled, 1.0f, 1.0f, s[k]);
    else
      math_MatScaleRows(&o, &scaled, s[2], s[2], battleMine ? s[2] : 1.0f);
    inst_SetTransform(static_cast<int16_t>(flames[k]), &at, &scaled);
  }
  // 7.
  for (int32_t f : flames)
  {
    if (f < 0)
      continue;
    if (g_gameType == 6 && car.respawnSequence >= 0)
      SetFlag(f, VISIBILITY_BIT, true);
    else
      fx_Flash(static_cast<int16_t>(f), r);
  }
}

// Mode 1 first updates the tint and sheen fade, which both the wreck and the racing car need, then
// takes one of the two paths. Each path sets its own models, since the same instances serve for
// both. Mode 0 hides the body and empties the slot.
void fx_BodyUpdate(EffectAttachment* slot, int16_t mode)
{
  if (mode == 0)
  {
    HideAlone(slot->inst);
    // The thrusters hang in the root list, not under the body.
    if (slot->ownerIndex >= 0 && slot->ownerIndex < CAR_SLOTS &&
        g_cars[slot->ownerIndex].carType == 2)
      fx_ThrusterFlames(slot->ownerIndex, 1);
    slot->update = nullptr;
    slot->inst = -1;
    return;
  }
  const int racer = slot->ownerIndex;
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  const CarModelSlot& m = g_carModelSlots[racer];
  const int b = racer * CAR_PART_COUNT;
  const int track = Track();
  // 1. The police bar.
  const bool wrecked = (r.effectFlags & 0x10) != 0;
  // The car type is tested because the same field holds a thruster flame on car type 2.
  const int32_t police = car.carType == 3 ? m.extra : -1;
  if (police >= 0)
  {
    ShowAlone(police);
    if (OwnViewMask(r))
      OwnViewRule(police, r);
  }
  // 2.
  if (car.carType == 2)
    fx_ThrusterFlames(racer, wrecked);
  // 3. Colours: the lit body, the sheen's two colours at the sheen's alpha.
  uint8_t a[4];
  fx_CarLightColour(a, r.groundLight, car.lightDistance, r.tint, track);
  const bool cloaked = g_gameType == 6 && (r.battleFlags & 1);
  const uint8_t alpha = cloaked ? r.alpha : g_gameType == 2 && racer > 0 ? 128 : 255;
  a[3] = alpha;
  // The stored tint is the previous colour for the next call. Its alpha byte may be a cloak value,
  // but the smoothing reads only the three colour bytes.
  r.tintPrevious = r.tint;
  r.tint = Word(a);
  // Steps of 25, with limits that keep the byte from wrapping. In a tunnel 255 falls to 230, 205
  // and so on to 30, then straight to 0, ten calls in all. A wreck fades up even in a tunnel,
  // because this layer then carries its damage.
  if (r.inTunnel && !wrecked)
    r.sheenFade = r.sheenFade < 32 ? 0 : static_cast<uint8_t>(r.sheenFade - 25);
  else
    r.sheenFade = r.sheenFade >= 225 ? 255 : static_cast<uint8_t>(r.sheenFade + 25);
  uint8_t bc[2][4];
  for (int k = 0; k < 2; ++k)
  {
    const uint8_t* s = fx_SheenColour(track, k);
    bc[k][0] = s[0];
    bc[k][1] = s[1];
    bc[k][2] = s[2];
    bc[k][3] = cloaked ? r.alpha : r.sheenFade;
  }
  for (int32_t part : {m.body, m.hood, m.wheel[0], m.wheel[1], m.wheel[2], m.wheel[3], police})
    Tint(part, a);
  Tint(m.sheen, bc[0]);
  Tint2(m.sheen, bc[1]);
  // 4. The wreck: the hulk with its burnt damage layer.
  if (wrecked)
  {
    r.altBody = 0;
    SetModel(m.body, g_modelIds[b + PART_HULK]);
    HideAlone(m.hood);
    HideAlone(police);
    HideAlone(m.trim);
    if (m.sheen >= 0)
    {
      // The sheen instance becomes the damage layer, so model, picture and draw flags all change
      // together. The racing path below puts all three back once the car is whole again.
      SetModel(m.sheen, g_modelIds[b + PART_DAMAGE]);
      SetPicture(m.sheen, model_GetPicture(g_fxPictureIds[FX_PICTURE_SHEEN_BURN]));
      SetFlag(m.sheen, SHEEN_DRAW_FLAGS, false);
      ShowAlone(m.sheen);
    }
    // The hulk is shown whatever the camera mode, unlike the racing body, which is hidden from
    // inside the car.
    if (m.body >= 0)
      inst_ShowInViews(static_cast<int16_t>(m.body), 0, OwnViewMask(r) ? OwnViewMask(r) : 15);
    return;
  }
  // 6. In the race.
  if (m.trim >= 0)
  {
    fx_Flash(static_cast<int16_t>(m.trim), r);
    OwnViewRule(m.trim, r);
  }
  BodyVisibility(m.body, r);
  if (m.sheen >= 0)
  {
    if (r.inTunnel)
    {
      // In the fade above, 30 is still drawn and the next value, 0, hides the sheen.
      if (r.sheenFade < 17)
        HideAlone(m.sheen);
      else
      {
        Tint(m.sheen, bc[0]);
        Tint2(m.sheen, bc[1]);
      }
    }
    else if (!InCar(r))
    {
      if (car.carType == 10 && car.paint == 6)
        HideAlone(m.sheen);
      else
      {
        SetModel(m.sheen, g_modelIds[b + PART_SHEEN]);
        SetPicture(m.sheen, model_GetPicture(g_fxPictureIds[FX_PICTURE_SHEEN]));
        SetFlag(m.sheen, SHEEN_DRAW_FLAGS, true);
        ShowAlone(m.sheen);
      }
    }
    else if (OwnViewMask(r))
      inst_HideInViews(static_cast<int16_t>(m.sheen), 1, OwnViewMask(r));
  }
  // This also swaps the hulk back for the frame after a wreck; when the model is already right,
  // SetModel does nothing.
  SetModel(m.body, g_modelIds[b + (car.carType == CAR_TYPE_HULK ? PART_HULK : PART_FRAME)]);
  for (int32_t part : {m.body, police})
  {
    if (part < 0)
      continue;
    if (g_gameType == 6 && car.respawnSequence >= 0)
      SetFlag(part, VISIBILITY_BIT, true);
    else
      fx_Flash(static_cast<int16_t>(part), r);
  }
  // The hood: in hood view with one view only, and not while the player looks back.
  const PlayerControl* control = r.flow.driver;
  // A car without a driver control has a null pointer here and never counts as looking back.
  const bool lookBack = control && (control->held & control->actions[9]) != 0;
  if (r.cameraMode == 1 && lookBack)
  {
    HideAlone(m.hood);
    return;
  }
  if (r.cameraMode == 1 && g_numViews < 2 && m.hood >= 0)
  {
    SetModel(m.hood, g_modelIds[b + PART_HOOD]);
    // The hood is shown in the driver's own view alone.
    if (OwnViewMask(r))
      inst_ShowInViews(static_cast<int16_t>(m.hood), 0, OwnViewMask(r));
    fx_Flash(static_cast<int16_t>(m.hood), r);
    return;
  }
  HideAlone(m.hood);
}

namespace
{
// Half span and height of the wings by car type.
constexpr float WING_GEOMETRY[CAR_TYPES][2] = {
    {4.0f, 1.0f}, {4.8f, 1.0f}, {4.0f, 1.0f}, {4.8f, 1.0f}, {4.6f, 1.0f},
    {4.6f, 1.0f}, {4.5f, 1.0f}, {4.5f, 1.0f}, {4.5f, 1.0f}, {5.5f, 1.0f},
    {5.0f, 3.0f}, {4.9f, 1.0f}, {4.8f, 1.0f}};
constexpr int WING_SLOT = 17;

// Both wings share one sound handle, with -1 for silent. The second wing's start finds it playing
// and does nothing, and repeated starts while folding are harmless. If the play call returns -1,
// the next start tries again.
void WingSound(CarRacer& r, int racer, bool start)
{
  if (start && r.wingSound == -1)
  {
    r.wingSound = raceaudio_Play(77, racer, 2, 2);
    if (r.wingSound != -1)
    {
      raceaudio_SetPitch(r.wingSound, 0.75f);
      raceaudio_SetVolume(r.wingSound, 0.5f);
    }
  }
  else if (!start && r.wingSound != -1)
  {
    raceaudio_Stop(r.wingSound);
    r.wingSound = -1;
  }
}

// Moves the wing but keeps its orientation, so the stick tilt set by fx_WingUpdate survives a
// step.
void PlaceWing(int16_t inst, float x, float height)
{
  Transform* t = inst_GetTransform(inst);
  if (!t)
    return;
  const Vec3 at{x, height, 0.0f};
  inst_SetTransform(inst, &at, &t->orientation);
}
} // namespace

// Gives a human driver's car one wing, folded at the centre line and hidden. The body must exist
// first, as it is the wing's parent. Game types 2 and 6 and other drivers get no callback, so
// fx_UpdateCars passes the slot over.
void fx_AttachWing(int racer, int side)
{
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  EffectAttachment& slot = r.effectSlots[WING_SLOT + (side & 1)];
  if (g_gameType == 2 || g_gameType == 6 || car.driverKind != CAR_DRIVER_HUMAN)
  {
    slot.update = nullptr;
    return;
  }
  const int type = car.carType < CAR_TYPES ? car.carType : 0;
  const int32_t inst = carmodel_AddPart(g_modelIds[MODEL_ENTRY_WING + (side & 1)], 15,
                                        g_carModelSlots[racer].body, 0, racer, -1, 1);
  if (inst < 0)
    return;
  slot.update = fx_WingUpdate;
  slot.ownerIndex = static_cast<int16_t>(racer);
  slot.owner.wing = static_cast<uint32_t>(side & 1);
  slot.state = 0;
  slot.inst = static_cast<int16_t>(inst);
  r.wingSound = -1;
  PlaceWing(slot.inst, 0.0f, WING_GEOMETRY[type][1]);
  HideAlone(inst);
  fire_ClearCarFlag(static_cast<int16_t>(racer), side & 1);
}

// A small state machine on the slot's wing bits: folded, unfolding, out, folding. WING_OUT stays
// set throughout both movements and is cleared only when the last folding step is done, so a
// moving wing still tilts and blows its jet.
void fx_WingUpdate(EffectAttachment* slot, int16_t mode)
{
  const int16_t inst = slot->inst;
  if (mode == 0)
  {
    SetFlag(inst, VISIBILITY_BIT, true);
    slot->update = nullptr;
    slot->inst = -1;
    return;
  }
  const int racer = slot->ownerIndex;
  if (inst < 0 || racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  const int type = car.carType < CAR_TYPES ? car.carType : 0;
  uint32_t& bits = slot->owner.wing;
  // The side is fixed at set-up: only the other bits change.
  const int side = static_cast<int>(bits & WING_RIGHT);
  const float sign = side ? 1.0f : -1.0f, span = WING_GEOMETRY[type][0],
              height = WING_GEOMETRY[type][1];
  // The counter is read as signed so that folding can step below zero and end there; unsigned, 0
  // would wrap to 65535.
  int16_t& step = *reinterpret_cast<int16_t*>(&slot->state);
  const float now = g_raceTime;
  const bool wanted = r.wingsOut != 0 && !g_stuntTargetReached;
  // 1. Folding away, or hidden while folded.
  if (!wanted)
  {
    if (bits & WING_OUT)
    {
      // Only the first frame of folding sets the timer. Setting it on every frame would keep
      // pushing the step ahead of the race time, and the wing would never move.
      if (!(bits & WING_FOLDING))
      {
        bits = (bits & ~WING_UNFOLDING) | WING_FOLDING | WING_MOVING;
        slot->timer = now + WING_STEP_SECONDS;
      }
      WingSound(r, racer, true);
    }
    else if (!(bits & WING_MOVING))
    {
      fire_ClearCarFlag(static_cast<int16_t>(racer), side);
      HideAlone(inst);
      return;
    }
  }
  // 2. Unfolding from folded.
  if (wanted && !(bits & WING_OUT))
  {
    ShowAlone(inst);
    bits |= WING_OUT | WING_UNFOLDING | WING_MOVING;
    slot->timer = now + WING_STEP_SECONDS;
    step = 0;
    WingSound(r, racer, true);
  }
  // 3. One step each time the race time passes the step's time.
  if (bits & WING_MOVING)
  {
    if ((bits & WING_FOLDING) && wanted)
    {
      bits = (bits & ~WING_FOLDING) | WING_UNFOLDING; // back out from the current step
      // The step is due at once, so a wing called back halfway turns round without a pause.
      slot->timer = now;
    }
    if (now >= slot->timer)
    {
      // Placed before the counter changes, so positions 0 to 6 are all used in both directions.
      // With a span of 4.0, step 3 puts the left wing at -2.0 and step 6 at -4.0.
      PlaceWing(inst, sign * span * float(step) / 6.0f, height);
      // Counted from now, not from the time the step was due, so a long frame gives one step and
      // no catching up.
      slot->timer = now + WING_STEP_SECONDS;
      if (bits & WING_UNFOLDING)
      {
        if (step >= 6)
        {
          bits &= ~(WING_UNFOLDING | WING_MOVING);
          WingSound(r, racer, false);
        }
        else
          ++step;
      }
      else if (--step < 0)
      {
        step = 0;
        bits &= ~(WING_OUT | WING_FOLDING | WING_MOVING);
        WingSound(r, racer, false);
      }
    }
  }
  // 4. Out: tilted with the stick, blowing its jet.
  if (bits & WING_OUT)
  {
    Transform* t = inst_GetTransform(inst);
    const PlayerControl* control = r.flow.driver;
    if (t)
    {
      // Half stick tilts the wing by about 0.25 radians. Without a control the wing lies level.
      const float a = 0.507f * (control ? control->stickY : 0.0f);
      const Vec3 angles{a, 0.0f, 0.0f};
      math_EulerToMat(&t->orientation, &angles);
      fire_EmitForCar(static_cast<int16_t>(racer), static_cast<int16_t>(6 + side), 0, &t->position);
    }
  }
  else if (!(bits & WING_MOVING))
  {
    // Reached when the last folding step has just cleared both bits in this same call.
    HideAlone(inst);
    return;
  }
  // 5.
  if ((r.effectFlags & 0x10) || r.altBody)
  {
    HideAlone(inst);
    return;
  }
  // Shown everywhere first, then hidden again in the driver's own view from inside the car; the
  // other order would undo the hiding.
  ShowAlone(inst);
  OwnViewRule(inst, r);
  fx_Flash(inst, r);
}
