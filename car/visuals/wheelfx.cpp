// wheelfx.cpp -- brake lights and wheels.
#include "car/visuals/wheelfx.h"

#include <cmath>

#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/math.h"
#include "car/core/model.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/attach.h"
#include "car/visuals/carfx.h"
#include "car/visuals/carmodel.h"

// Drives a car's effect slots: sparks, brake lights, wheels and wing flames. The callbacks take
// the slot and a mode, find the car through slot->ownerIndex, and show, move or hide a model
// instance; mode 0 hides it and detaches the callback. The spark callbacks decide whether and
// where to flash and leave the drawing to fx_UpdateSpark. Slots carry state between calls, such as
// a spark's picture counter or a wheel's angle and time, and the flame reads the wing state held
// in slots 17 and 18 of the same car.
float g_wheelScaleFront[5][13] = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.4f, 1, 1},
                                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.4f, 1, 1},
                                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.4f, 1, 1},
                                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.4f, 1, 1},
                                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1.4f, 1, 1}};
float g_wheelScaleRear[5][13] = {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f, 1.4f, 1, 1},
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f, 1.4f, 1, 1},
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f, 1.4f, 1, 1},
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f, 1.4f, 1, 1},
                                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1.1f, 1.4f, 1, 1}};

namespace
{
// The effectFlags bit for body corner k. The last two run downwards, so a bit can't be had by
// shifting from k.
constexpr uint32_t CORNER_BITS[4] = {0x80, 0x100, 0x4000, 0x2000};

// Sparks' picture counter: -1 while not showing.
int16_t& Counter(EffectAttachment* slot)
{
  // Reuses the first two bytes of state, the field fx_WheelUpdate reads as a wheel number, so its
  // meaning depends on the slot's callback.
  return *reinterpret_cast<int16_t*>(&slot->state);
}

// The look-back action of the player driving car `racer` (cars 0-3): no spark then flashes in
// front of an in-car view looking backwards.
bool LookBackHidesSparks(int racer)
{
  if (racer < 0 || racer >= 4)
    return false;
  const PlayerControl& c = g_playerControls[racer];
  return (c.held & c.actions[9]) != 0 && g_carRacers[racer].cameraMode < 2;
}

void SparkCorner(EffectAttachment* slot, int16_t mode, int k)
{
  const int racer = slot->ownerIndex;
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  const CarState& car = g_cars[racer];
  // Speed is truncated first: 20.9 counts as 20 and stays dark, 21.0 passes.
  const bool on = static_cast<int>(car.speed) >= 21 &&
                  (g_carRacers[racer].effectFlags & CORNER_BITS[k]) && !LookBackHidesSparks(racer);
  const Vec3& c = car.bodyCorner[k];
  // Corners 0 and 2 move 0.6 up the x axis and corners 1 and 3 as far down it; y rises by the
  // wheel's diameter, so a radius of 1.0 lifts the spark 2.0.
  const float dx = k == 0 || k == 2 ? 0.6f : -0.6f;
  fx_UpdateSpark(slot, on, MODEL_ENTRY_SPARK, mode, c.x + dx, c.y + 2.0f * car.wheels[k].radius,
                 c.z);
}
} // namespace

// Normalises d, takes the level vector across it as right and their cross product as up. A zero
// vector counts as +z, which gives the identity matrix, so a standing car's spark still gets a
// valid frame.
void fx_MatrixFromDirection(Matrix33* out, const Vec3& d)
{
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  Vec3 f = len > 0.0f ? Vec3{d.x / len, d.y / len, d.z / len} : Vec3{0, 0, 1};
  // First row level: across the direction in the ground plane.
  float rx = f.z, rz = -f.x;
  const float rl = std::sqrt(rx * rx + rz * rz);
  // Straight up or down leaves nothing in the ground plane to normalise; the x axis then serves as
  // right.
  if (rl > 0.0f)
  {
    rx /= rl;
    rz /= rl;
  }
  else
    rx = 1.0f, rz = 0.0f;
  const Vec3 right{rx, 0.0f, rz};
  // Already unit length, being the cross product of two perpendicular unit vectors.
  const Vec3 up{f.y * right.z - f.z * right.y, f.z * right.x - f.x * right.z,
                f.x * right.y - f.y * right.x};
  const float rows[3][3] = {{right.x, right.y, right.z}, {up.x, up.y, up.z}, {f.x, f.y, f.z}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out->at(i, j) = rows[i][j];
}

void fx_InstallSparks(int racer)
{
  if ((g_gameMode & MODE_ATTRACT) || racer < 0 || racer >= CAR_SLOTS)
    return;
  // Entry k goes with slot 2 + k and with spark[k], so reordering this list ties the instances to
  // other corners.
  constexpr AttachmentUpdateFn FNS[5] = {fx_SparkCorner1, fx_SparkCorner3, fx_SparkCorner0,
                                         fx_SparkCorner2, fx_SparkUnderbody};
  for (int k = 0; k < 5; ++k)
  {
    EffectAttachment& e = g_carRacers[racer].effectSlots[2 + k];
    e.update = FNS[k];
    // Makes the first visible update draw a random starting picture.
    Counter(&e) = -1;
    e.ownerIndex = static_cast<int16_t>(racer);
    e.inst = static_cast<int16_t>(g_carModelSlots[racer].spark[k]);
  }
}

void fx_SparkCorner0(EffectAttachment* slot, int16_t mode)
{
  SparkCorner(slot, mode, 0);
}
void fx_SparkCorner1(EffectAttachment* slot, int16_t mode)
{
  SparkCorner(slot, mode, 1);
}
void fx_SparkCorner2(EffectAttachment* slot, int16_t mode)
{
  SparkCorner(slot, mode, 2);
}
void fx_SparkCorner3(EffectAttachment* slot, int16_t mode)
{
  SparkCorner(slot, mode, 3);
}

void fx_SparkUnderbody(EffectAttachment* slot, int16_t mode)
{
  const int racer = slot->ownerIndex;
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  const CarState& car = g_cars[racer];
  // Sparks from 13 up, below the corners' 21, while crashed or flagged 0x800.
  const bool on = static_cast<int>(car.speed) >= 13 &&
                  (car.crashed || (g_carRacers[racer].effectFlags & 0x800)) &&
                  !LookBackHidesSparks(racer);
  const Vec3& c = car.bodyCorner[3];
  const float y = c.y + (car.crashed ? 2.0f : car.wheels[3].radius);
  fx_UpdateSpark(slot, on, MODEL_ENTRY_SPARK, mode, 0.0f, y, c.z - 2.0f);
}

void fx_UpdateSpark(EffectAttachment* slot, int on, int modelEntry, int16_t mode, float x, float y,
                    float z)
{
  const int16_t inst = slot->inst;
  const int racer = slot->ownerIndex;
  // 1.
  if (mode == 0 || (g_gameMode & MODE_ATTRACT) || !on || racer < 0 || racer >= CAR_SLOTS)
  {
    if (inst >= 0)
      inst_HideInViews(inst, 1, 15);
    // A spark merely switched off keeps its callback and instance, to show again later; the
    // counter reset gives the next showing a fresh random start. Only mode 0 detaches the slot.
    Counter(slot) = -1;
    if (mode == 0)
    {
      slot->update = nullptr;
      slot->inst = -1;
    }
    return;
  }
  if (inst < 0)
    return;
  // 2.
  int16_t& counter = Counter(slot);
  // The counter advances before use, so a start of 3 shows picture 4 first, and 7 wraps to 0.
  if (counter < 0)
    counter = static_cast<int16_t>(math_RandFloat(5.0f));
  counter = static_cast<int16_t>((counter + 1) % 8);
  // 3-4.
  const CarState& car = g_cars[racer];
  Matrix33 o;
  fx_MatrixFromDirection(&o, car.velocity);
  const int whole = static_cast<int>(car.speed);
  // Speed 50 shows the spark at half size; from 100 up it keeps full size.
  if (whole < 100)
    math_MatScale(&o, &o, car.speed / 100.0f);
  const Vec3 at{x, y, z};
  inst_SetTransform(inst, &at, &o);
  // 5. The picture is the shared model's: every spark shows the last one chosen this frame.
  inst_ShowInViews(inst, 0, 15);
  if (modelEntry >= 0 && modelEntry < MODEL_ID_COUNT && g_modelIds[modelEntry] != MODEL_ID_NONE)
    model_SetLodPicture(g_modelIds[modelEntry], 0, g_fxPictureIds[FX_PICTURE_SPARK + counter]);
}

// Acts on the car's brake instance from g_carModelSlots, not on slot->inst. Without one there is
// nothing to hide, so mode 0 just drops the callback.
void fx_BrakeLights(EffectAttachment* slot, int16_t mode)
{
  const int racer = slot->ownerIndex;
  if (racer < 0 || racer >= CAR_SLOTS)
    return;
  const CarRacer& r = g_carRacers[racer];
  const int32_t brake = g_carModelSlots[racer].brake;
  if (brake < 0)
  {
    if (mode == 0)
      slot->update = nullptr;
    return;
  }
  // Flag 0x10 overrides 0x1000: flags of 0x1010 leave the lights dark, as do camera modes 0 and 1.
  const bool on = mode != 0 && (r.effectFlags & 0x1000) && !(r.effectFlags & 0x10) &&
                  r.cameraMode != 0 && r.cameraMode != 1;
  if (on)
    inst_ShowInViews(static_cast<int16_t>(brake), 0, 15);
  else
    inst_HideInViews(static_cast<int16_t>(brake), 1, 15);
  // Shut down: the slot is cleared as every effect slot's is.
  if (mode == 0)
  {
    slot->update = nullptr;
    slot->inst = -1;
  }
}

void fx_WheelUpdate(EffectAttachment* slot, int16_t mode)
{
  const int16_t inst = slot->inst;
  // 1.
  if (mode == 0)
  {
    if (inst >= 0)
      inst_HideInViews(inst, 1, 15);
    slot->update = nullptr;
    slot->inst = -1;
    return;
  }
  const int racer = slot->ownerIndex;
  // Wheels 0 and 1 steer and use the front scales; 2 and 3 use the rear ones.
  const int w = slot->state & 3;
  if (inst < 0 || racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  // 2.
  if (!fx_ShowCarPart(inst, r))
    return;
  // 3. Travel, with jitter on rough ground.
  const int speed16 = fx_SpeedCode(car) / 16;
  float h = car.compression[w];
  if (fx_WheelMaterial(car, w) == 1)
  {
    // A speed16 of 10 allows jitter up to 0.5; above 12 the cap of 0.6 holds.
    float j = static_cast<float>(speed16) * 0.05f;
    if (j > 0.6f)
      j = 0.6f;
    if (j > 0.0f)
      h += math_RandFloat(j);
  }
  // Clamped after the jitter: 0.3 of compression plus 0.4 of jitter still lifts the wheel by just
  // 0.5.
  h = h < 0.0f ? 0.0f : h > 0.5f ? 0.5f : h;
  // 4.
  Vec3 at = car.typeParams ? car.typeParams->wheelPosition[w] : Vec3{0, 0, 0};
  at.y += h;
  // 5. The hood view's shake (the cameras read it).
  if (w == 0 && car.driverKind == CAR_DRIVER_HUMAN && r.cameraMode == 1 && r.flow.view >= 0)
  {
    // Done for wheel 0 alone, so that a car feeds the jolt once an update; four wheels would add
    // to it and fade it four times.
    const float a = static_cast<float>(speed16) * 0.002f;
    const int material = fx_WheelMaterial(car, 0);
    const float shake = material == 1                ? a * (math_RandFloat(2.0f) - 1.0f)
                        : material == CAR_OFF_GROUND ? 0.0f
                                                     : a * (math_RandFloat(2.0f) - 1.0f) * 0.25f;
    float& old = g_cameras[r.flow.view & 3].roadJolt;
    // Three quarters of the last jolt remain, so without new shake 0.4 fades to 0.3, then 0.225.
    old = shake + 0.75f * old;
  }
  // 6. Spin: a fixed step once the blurred rim carries the motion.
  const float spin = car.wheels[w].spin;
  const bool blurred = spin > WHEEL_BLUR_SPIN;
  float angle = slot->owner.angle;
  // Below the threshold the turn is spin times the race time since the last update: 20 over 0.05
  // adds 1.0.
  angle += blurred ? 3.7f : spin * (g_raceTime - slot->timer);
  slot->owner.angle = angle;
  // Stored in the blurred case too; otherwise the first step after slowing down would cover the
  // whole blurred stretch.
  slot->timer = g_raceTime;
  // 7.
  const int rim = fx_RimNumber(car);
  // The first half of the table holds blurred rims, the second the sharp ones at the same rim
  // number.
  PictureRecord* picture = g_rimPictures[blurred ? rim : RIM_COUNT / 2 + rim];
  for (int lod = 0; lod < 4; ++lod)
    inst_SetLodPicture(inst, picture, lod);
  // 8. A ghost car (kind 2) beyond the four players' rows takes the computer cars' row.
  const Vec3 angles{-angle, w < 2 ? -car.steerAngle : 0.0f, 0.0f};
  Matrix33 o;
  math_EulerToMat(&o, &angles);
  // Human car 2 takes row 3, computer cars take row 0, and a car type past the table takes column
  // 0.
  const int row = car.driverKind == CAR_DRIVER_HUMAN && racer < 4 ? racer + 1 : 0;
  const int type = car.carType < CAR_TYPES ? car.carType : 0;
  const float s = w < 2 ? g_wheelScaleFront[row][type] : g_wheelScaleRear[row][type];
  if (s != 1.0f)
    math_MatScale(&o, &o, s);
  inst_SetTransform(inst, &at, &o);
  // 9.
  fx_Flash(inst, r);
}

void fx_WingFlameUpdate(EffectAttachment* slot, int16_t mode)
{
  const int16_t inst = slot->inst;
  // 1.
  if (mode == 0)
  {
    if (inst >= 0)
      inst_HideInViews(inst, 1, 15);
    slot->update = nullptr;
    slot->inst = -1;
    return;
  }
  const int racer = slot->ownerIndex;
  if (inst < 0 || racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const int side = slot->owner.side & 1;
  // 2. A flame only beside a wing that is out (its wing alone is hidden when folded).
  const EffectAttachment& wing = r.effectSlots[17 + side];
  if (!(wing.owner.wing & WING_OUT))
  {
    // The slot stays attached, so the flame can return once the wing is out again.
    inst_HideInViews(inst, 1, 15);
    return;
  }
  if (Transform* t = inst_GetTransform(inst))
  {
    const float stick = r.flow.driver ? r.flow.driver->stickX : 0.0f;
    // The stick lengthens one flame at a time: at 0.5, side 1 gets 4.0 while side 0 gets -4.0,
    // raised to 2.0. Without a driver both stay at 2.0.
    float length = (side ? 8.0f : -8.0f) * stick;
    if (length < 2.0f)
      length = 2.0f;
    // Rebuilt from the identity at each update, so the stretch doesn't build up.
    t->orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    t->orientation.at(1, 1) = length;
  }
  // 3.
  if (!fx_ShowCarPart(inst, r))
    return;
  fx_Flash(inst, r);
}
