// wheelfx.cpp -- brake lights and wheels.
#include "car/visuals/wheelfx.h"

#include "car/core/flow.h"
#include "car/core/math.h"
#include "car/core/model.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/attach.h"
#include "car/visuals/carfx.h"
#include "car/visuals/carmodel.h"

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
  const int w = slot->state & 3;
  if (inst < 0 || racer < 0 || racer >= CAR_SLOTS)
    return;
  CarRacer& r = g_carRacers[racer];
  const CarState& car = g_cars[racer];
  // 2.
  if (!fx_ShowCarPiece(inst, r))
    return;
  // 3. Travel, with jitter on rough ground.
  const int speed16 = fx_SpeedCode(car) / 16;
  float h = car.compression[w];
  if (fx_WheelMaterial(car, w) == 1)
  {
    float j = static_cast<float>(speed16) * 0.05f;
    if (j > 0.6f)
      j = 0.6f;
    if (j > 0.0f)
      h += math_RandFloat(j);
  }
  h = h < 0.0f ? 0.0f : h > 0.5f ? 0.5f : h;
  // 4.
  Vec3 at = car.typeParams ? car.typeParams->wheelPosition[w] : Vec3{0, 0, 0};
  at.y += h;
  // 5. The hood view's shake (the cameras read it).
  if (w == 0 && car.driverKind == CAR_DRIVER_HUMAN && r.cameraMode == 1 && r.flow.view >= 0)
  {
    const float a = static_cast<float>(speed16) * 0.002f;
    const int material = fx_WheelMaterial(car, 0);
    const float shake = material == 1                ? a * (math_RandFloat(2.0f) - 1.0f)
                        : material == CAR_OFF_GROUND ? 0.0f
                                                     : a * (math_RandFloat(2.0f) - 1.0f) * 0.25f;
    float& old = g_viewShake[r.flow.view & 3];
    old = shake + 0.75f * old;
  }
  // 6. Spin: a fixed step once the blurred rim carries the motion.
  const float spin = car.wheels[w].spin;
  const bool blurred = spin > WHEEL_BLUR_SPIN;
  float angle = slot->owner.angle;
  angle += blurred ? 3.7f : spin * (g_raceTime - slot->timer);
  slot->owner.angle = angle;
  slot->timer = g_raceTime;
  // 7.
  const int rim = fx_RimNumber(car);
  PictureRecord* picture = g_rimPictures[blurred ? rim : RIM_COUNT / 2 + rim];
  for (int lod = 0; lod < 4; ++lod)
    inst_SetLodPicture(inst, picture, lod);
  // 8. A ghost car (kind 2) beyond the four players' rows takes the computer cars' row.
  const Vec3 angles{-angle, w < 2 ? -car.steerAngle : 0.0f, 0.0f};
  Matrix33 o;
  math_EulerToMat(&o, &angles);
  const int row = car.driverKind == CAR_DRIVER_HUMAN && racer < 4 ? racer + 1 : 0;
  const int type = car.carType < CAR_TYPES ? car.carType : 0;
  const float s = w < 2 ? g_wheelScaleFront[row][type] : g_wheelScaleRear[row][type];
  if (s != 1.0f)
    math_MatScale(&o, &o, s);
  inst_SetTransform(inst, &at, &o);
  // 9.
  fx_Flash(inst, r);
}
