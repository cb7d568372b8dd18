// racerdraw.cpp -- a racer's truck as the world draws it: the lamps' glows, the wheels posed
// from the physics, the see-through body after a pickup, the ramming glow, the wreck in place of
// a wrecked player's truck, and the flag or bomb a carrier bears.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/mesh3d.h"
#include "engine/mtx3.h"
#include "engine/orient.h"
#include "engine/xform.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"
#include "truck/sim/truckanim.h"

namespace
{
// Per truck type: where the flag's mast stands and which way it points (y, z; x is 0).
constexpr float FLAG_MOUNT[16][2] = {
    {1.19f, -21.07f},  {8.22f, -17.05f},  {12.63f, -6.65f},  {3.31f, -25.23f},
    {11.38f, -4.71f},  {13.68f, -30.35f}, {16.08f, -3.71f},  {9.54f, -4.2f},
    {1.87f, -23.99f},  {1.87f, -23.98f},  {4.38f, -16.55f},  {4.38f, -16.55f},
    {11.5f, -17.877f}, {8.997f, -8.62f},  {9.984f, -3.436f}, {10.331f, -17.127f}};
// Each row is a unit vector in the truck's y-z plane: row 2 has 0.8944² + 0.4472² = 1. DrawFlag
// compares the first value with exactly 1 to tell an upright mast, so an upright row must stay {1,
// 0}. racer_CarrierPoint also walks along this vector, so an unnormalised row would move the bomb.
constexpr float FLAG_MAST[16][2] = {{1, 0},
                                    {1, 0},
                                    {0.8944f, -0.4472f},
                                    {0.9246f, -0.3809f},
                                    {0.8944f, -0.4472f},
                                    {0.8944f, -0.4472f},
                                    {0.8944f, -0.4472f},
                                    {0.8944f, -0.4472f},
                                    {0.9591f, -0.283f},
                                    {0.9591f, -0.283f},
                                    {1, 0},
                                    {1, 0},
                                    {1, 0},
                                    {1, 0},
                                    {1, 0},
                                    {1, 0}};

// 5280 feet over 3600 seconds: 60 mph is 88 ft/s.
constexpr float MPH_TO_FPS = 1.4666667f;

// The mask keeps the index within the 16 rows of the two flag tables, whatever the upper bits of
// truckType hold.
int TypeOf(const RacerRecord* r)
{
  return r->truckType & 15;
}

bool Driven(const RacerRecord* r)
{
  return (r->flags & (RACER_HUMAN | RACER_CONVERTED)) != 0;
}

// A difference of angles (65536 a turn) into -32768 .. 32768.
float Wrap(float d)
{
  // The loops take a difference of several turns; 49152 comes back as -16384. Both ends of the
  // range are left as they are.
  while (d > 32768.0f)
    d -= 65536.0f;
  while (d < -32768.0f)
    d += 65536.0f;
  return d;
}

// An ease-out for x in 0..1: it rises quickly and levels off at 1, so 0.5 gives 0.75 and 1 gives
// 1. Beyond 1 it would fall again, so callers keep their argument in range.
float Smooth(float x)
{
  return 2.0f * x - x * x;
}

// In feet per second, and never zero or negative, because DrawFlag divides by it.
float TopSpeed(const PhysTruck* t)
{
  const TruckPhysData* d = t->data.get();
  const float top = d != nullptr ? MPH_TO_FPS * d->TOP_SPEED_MPH[0] : t->topSpeed;
  return top > 0.0f ? top : 1.0f;
}

// The flag on its mast: its yaw turning it to trail the truck's sideways motion, its swing
// from the forward motion, its frames faster with speed.
void DrawFlag(RacerRecord* r, WorldOb* ob, const PhysTruck* t, Mesh* frame)
{
  const float top = TopSpeed(t);
  float v[3];
  // The world velocity in the truck's own axes: v[0] is sideways, v[2] forward.
  mtx3_MulVec(v, ob->orient.rot, t->body.LinearVelocity_WS);
  // The yaw aims at half a turn or at none, depending on the side the truck slides to. The step
  // grows with the sideways speed: at a quarter of top speed it closes 0.4 * 0.25 = a tenth of the
  // gap per draw. With no sideways motion the factor is 0 and the yaw holds.
  const float target = v[0] > 0.0f ? 32768.0f : 0.0f;
  r->flagYaw += 0.4f * std::min(std::fabs(v[0]) / top, 1.0f) * Wrap(target - r->flagYaw);
  float yaw[9], turned[3];
  mtx3_RotationY(yaw, static_cast<int32_t>(r->flagYaw));
  mtx3_MulVec(turned, yaw, v);
  const float s = std::clamp(turned[2] / top, -1.0f, 1.0f), a = std::fabs(s);
  // The swing reaches at most 8192, an eighth of a turn; at half of top speed it is 8192 * 0.75 =
  // 6144, with the sign of the motion.
  const float swing = std::copysign(8192.0f * Smooth(a), s);
  // The share of the gap closed per draw runs from 0.1 at rest to 0.6 at top speed, 0.35 halfway,
  // so a slow truck's flag moves lazily.
  r->flagSwing += Wrap(swing - r->flagSwing) * (0.6f * a + 0.1f * (1.0f - a));
  const int type = TypeOf(r);
  Orient place{};
  place.pos[1] = FLAG_MOUNT[type][0];
  place.pos[2] = FLAG_MOUNT[type][1];
  float turn[9];
  mtx3_RotationY(turn, static_cast<int32_t>(r->flagYaw + r->flagSwing - 16384.0f));
  // An upright mast needs the turn alone. A leaning one combines the turn with a frame built on
  // the mast's direction, so that the flag turns about the mast and not about the vertical.
  if (FLAG_MAST[type][0] == 1.0f)
    std::copy(turn, turn + 9, place.rot);
  else
  {
    const float mast[3] = {0.0f, FLAG_MAST[type][0], FLAG_MAST[type][1]};
    float m[9];
    mtx3_FromDirectionZUp(m, mast);
    mtx3_TransposedMul(place.rot, m, turn);
  }
  Xform xf;
  orient_ToXform(&xf, &place);
  mstack_Push(&xf);
  mesh3d_DrawObjectLODs(frame, 15, nullptr, 0);
  mstack_Pop();
  // The animation runs at 15 frames a second at rest and 30 at full speed; a speed fraction of 0.5
  // eases to 0.75 and gives 26.25.
  const float q = Smooth(t->speedFraction);
  float& timer = racer_State.carriedTimer;
  timer += (30.0f * q + 15.0f * (1.0f - q)) * gameloop_Clock.frameSeconds;
  const auto n = static_cast<float>(racer_State.carriedHighest);
  if (timer > n)
    timer -= n + 1.0f;
  // Taking n + 1 off can leave the timer below zero, so the clamp keeps the index valid. The new
  // index counts from the next racer_DrawTruck, which picks the flag's mesh before it calls
  // DrawFlag.
  racer_State.carriedCurrent = std::clamp(static_cast<int>(timer), 0, racer_State.carriedHighest);
}

// Draws the first carried mesh alone, without animation. The caller has already checked that
// carriedFrames is not null.
void DrawBomb(const RacerRecord* r)
{
  auto* bomb = static_cast<Mesh*>(racer_State.carriedFrames.get()[0].get());
  if (bomb == nullptr)
    return;
  float at[3];
  racer_CarrierPoint(at, r);
  Xform xf;
  xform_TranslationVec(&xf, at);
  mstack_Push(&xf);
  hud_SetTagScale(1.6f);
  const bool local = r == racer_State.local.get();
  uint32_t saved[9];
  if (local)
  {
    // The local player's own bomb is slightly see-through. The saved colour state goes back right
    // after it, so the alpha touches nothing else.
    mesh3d_SaveColorState(saved);
    mesh3d_SetAlpha(0.85f);
  }
  mesh3d_DrawObjectLODs(bomb, 15, nullptr, 0);
  if (local)
    mesh3d_RestoreColorState(saved);
  mstack_Pop();
}

// The tag is 64 pixels at 35 ft, the edge marker as big as a tag at 50 ft.
constexpr float TAG_SIZE = 64.0f, TAG_DISTANCE = 35.0f, EDGE_DISTANCE = 50.0f;
// The raise lifts the tag above the truck's position. The fade is an alpha step per draw: a
// drone's tag goes from 255 to 0 in 22 draws.
constexpr float TAG_RAISE = 15.0f, TAG_FADE = 12.0f;
constexpr int FLAG_BLINK_SECONDS = 3, FRAMES_A_SECOND = 30;

// A cell of the tag texture as a screen-facing square of `pixels` at a screen point, placed
// `distance` along the eye's ray through it so that it lies over the trucks round it.
void DrawTagCell(TmuTexture* texture, float sx, float sy, float distance, float pixels, int cell,
                 float alpha)
{
  const GfxProjection& g = gfx_Projection;
  // The focal length is a divisor below, so nothing is drawn until the projection has one.
  if (g.focal <= 0.0f)
    return;
  ClipVertex* c = xlucent_AllocVertices(4);
  if (c == nullptr)
    return;
  // The size of one pixel in view space at this distance. Scaling position and size by it cancels
  // the projection, so the square covers the same pixels at any distance, and the distance sets
  // the depth alone.
  const float k = distance / g.focal;
  const float x = (sx - g.halfScreenWidthF) * k, y = (sy - g.halfScreenHeightF) * k;
  const float h = 0.5f * pixels * k;
  // The texture is a grid of 64-texel cells, four to a row, with rows counted down from v = 256.
  // Cell 6 is column 2, row 1: u from 128 to 192, v from 192 down to 128.
  const float u = 64.0f * static_cast<float>(cell % 4),
              v = 256.0f - 64.0f * static_cast<float>(cell / 4);
  static const float CORNER[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (int n = 0; n < 4; ++n)
  {
    ClipVertex& p = c[n];
    std::memset(&p, 0, sizeof(p));
    p.x = x + h * CORNER[n][0], p.y = y + h * CORNER[n][1], p.z = distance;
    p.s = p.screen.s0 = CORNER[n][0] > 0 ? u + 64.0f : u;
    p.t = p.screen.t0 = CORNER[n][1] > 0 ? v : v - 64.0f;
    p.screen.r = p.screen.g = p.screen.b = 255.0f;
    p.screen.a = std::clamp(alpha, 0.0f, 255.0f);
  }
  TranslucentContext& ctx = xlucent_Context;
  // The context is shared with the other translucent drawing. Queuing, texture and record flags
  // are set for these two triangles and cleared after them, so that later triangles do not inherit
  // the tag's texture.
  ctx.queuing = 1, ctx.texture = texture, ctx.mode = 0, ctx.colorSource = nullptr;
  ctx.stateIndex = -1, ctx.recordFlags = XLUCENT_NO_FOG;
  ClipVertex* a[3] = {&c[0], &c[1], &c[2]};
  ClipVertex* b[3] = {&c[1], &c[3], &c[2]};
  xlucent_ClipTriangle(a, 15);
  xlucent_ClipTriangle(b, 15);
  ctx.queuing = 0, ctx.texture = nullptr, ctx.recordFlags = 0;
}
} // namespace

void racer_UpdateLampGlows(RacerRecord* racer)
{
  const bool lights = (racer->flags & RACER_LIGHTS) != 0;
  // Braking outshines the running lights.
  const float brake = racer->controls.brake > 0.05f ? 1.0f : lights ? 0.5f : 0.0f;
  // Each call moves the glow a third of the way to its goal. From dark with the brake pressed it
  // goes 0.33, then 0.55, so the lamp swells and dies away over several draws.
  const float g = racer->brakeGlow = 0.67f * racer->brakeGlow + 0.33f * brake;
  for (const RacerBrakeLamp& l : racer->brakeLamps)
    if (LightDef* d = l.light.get())
    {
      // The range shrinks to nothing with the glow, while colour and intensity keep a floor of
      // 0.3: at a glow of 0.5 the range factor is 0.75 and the others' 0.65. Everything scales
      // from the lamp's stored values, not from the light's current ones, so repeated calls do not
      // compound.
      d->range = l.range * Smooth(g);
      const float k = g + 0.3f * (1.0f - g);
      for (int i = 0; i < 3; ++i)
        d->colour[i] = l.colour[i] * k;
      d->intensity = l.intensity * k;
    }
  const float h = racer->headlightGlow =
      0.67f * racer->headlightGlow + 0.33f * (lights ? 1.0f : 0.0f);
  for (const RacerHeadLamp& l : racer->headLamps)
    if (LightDef* d = l.light.get())
    {
      d->range = l.range * Smooth(h);
      d->intensity = l.intensity * (h + 0.3f * (1.0f - h));
    }
}

void racer_CarrierPoint(float* out, const RacerRecord* racer)
{
  const int type = TypeOf(racer);
  out[0] = 0.0f;
  // Seven units up the mast from its foot, in the truck's own axes. For type 0 that is y = 1.19 +
  // 7 = 8.19, z = -21.07.
  out[1] = FLAG_MOUNT[type][0] + 7.0f * FLAG_MAST[type][0];
  out[2] = FLAG_MOUNT[type][1] + 7.0f * FLAG_MAST[type][1];
}

float racer_RammingGlow(uint32_t frame)
{
  // A 16-frame pulse: dark for frames 0-3, rising 0.125 to 0.5 over 4-7, steady at 0.5 for 8-11,
  // falling 0.5 to 0.125 over 12-15.
  const auto k = static_cast<int>(frame % 16);
  if (k < 4)
    return 0.0f;
  if (k < 8)
    return static_cast<float>(k - 3) / 8.0f;
  if (k < 12)
    return 0.5f;
  return static_cast<float>(16 - k) / 8.0f;
}

float racer_PickupAlpha(int countdown)
{
  // Half transparent while 30 or more counts remain, then back to solid: 15 gives 0.75 and 0 gives
  // 1. A negative countdown counts as 0.
  return 1.0f - 0.5f * std::min(static_cast<float>(std::max(countdown, 0)) / 30.0f, 1.0f);
}

void racer_DrawTruck(WorldOb* ob)
{
  auto* racer = static_cast<RacerRecord*>(ob->owner.get());
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  TruckAnimRecord* records = racer != nullptr ? racer->truckTextures.get() : nullptr;
  // This exit comes before any shared draw state is changed; past it, the function has to run to
  // the end to restore that state.
  if (mesh == nullptr || records == nullptr)
    return;
  // The mesh renderer lights the truck from its lamp record for the whole draw.
  racer_State.lampIndex = raceflow_LampIndex(racer);
  ps2draw_Lighting.lampRecord = racer_State.lampIndex;
  // Kept so that the ramming glow covers the body alone; it goes back before the flag or bomb is
  // drawn.
  const float w = mesh3d_GetColorW();
  // The alpha the countdown sets is this truck's and its load's alone: the draws after it see
  // the caller's.
  uint32_t colour[9];
  mesh3d_SaveColorState(colour);
  racer_UpdateLampGlows(racer);
  Mesh* level = mesh3d_SelectLOD(mesh, nullptr);
  truckanim_ResetPartSlots(level);
  const PhysTruck* t = racer->physics.get();
  // 65536 units a turn; the rear wheels are not steered.
  const auto steer = static_cast<int32_t>(7281.0f * racer->controls.steering);
  float centres[4][3], m[16], spin[4];
  for (int k = 0; k < 4; ++k)
  {
    // Wheels 0 and 1 are the steered front pair; full steering of 1 is 7281 units, about 40
    // degrees. displaySpin keeps adding up in racer_PhysicsStep, and the mask reduces it to one
    // turn.
    const PhysWheel& wh = t->wheels[k];
    truckanim_PoseWheel(records, k, k < 2 ? steer : 0,
                        static_cast<int32_t>(wh.displaySpin & 0xFFFF), level, centres[k], m,
                        wh.displaySuspension);
    spin[k] = wh.spin;
  }
  // The axles are posed from the wheel centres, so all four wheels must be posed first.
  truckanim_PoseAxles(records, centres[0], centres[1], centres[2], centres[3], level);
  if (racer->collisionCountdown > 0)
    mesh3d_SetAlpha(racer_PickupAlpha(racer->collisionCountdown));
  const bool driven = Driven(racer);
  if (driven && (t->flags & PT_NITRO_WINDOW_OVER))
  {
    const float glow = racer_RammingGlow(gameloop_Clock.frameCounter);
    // The pulse may raise the current value but does not lower it, so a brighter setting from the
    // caller survives.
    if (glow > w)
      mesh3d_SetColorW(glow);
  }
  auto* wreck = static_cast<Mesh*>(racer->ai.wreck.mesh.get());
  // The wreck replaces the truck from count 30 on. Without a wreck mesh the truck itself is still
  // drawn.
  if (driven && racer->ai.wreckCountdown >= 30 && wreck != nullptr)
    mesh3d_DrawMeshCulled(wreck, 15, nullptr);
  else
    truckanim_DrawTruck(records, ob, racer->deformation.get(), 1, spin,
                        static_cast<TruckAnimChannel*>(racer->partAnims.get()));
  mesh3d_SetColorW(w);
  Ptr32<void>* frames = racer_State.carriedFrames.get();
  const int current = racer_State.carriedCurrent;
  Mesh* flag = frames != nullptr && current >= 0 && current <= racer_State.carriedHighest
                   ? static_cast<Mesh*>(frames[current].get())
                   : nullptr;
  // A flag carrier whose flag mesh is missing falls through to the bomb test instead of drawing a
  // null mesh.
  if ((racer->flags & RACER_FLAG_CARRIER) && flag != nullptr)
    DrawFlag(racer, ob, t, flag);
  else if ((racer->flags & RACER_BOMB_CARRIER) && frames != nullptr)
    DrawBomb(racer);
  mesh3d_RestoreColorState(colour);
  racer_State.lampIndex = -1;
  ps2draw_Lighting.lampRecord = -1;
}

int racer_TagCell(const RacerRecord* racer, int mode, uint32_t frame)
{
  const bool nitro = racer->physics && racer->physics->nitroActive != 0;
  // Eight frames on, eight off, shifted by three frames per slot so that the racers do not flash
  // in step: slot 0 is on for frames 8-15, slot 1 for 5-12.
  const bool flash = nitro && ((frame + 3u * racer->slot) & 8u) != 0;
  if (!Driven(racer))
    return flash ? TAG_CELL_DRONE_NITRO : TAG_CELL_DRONE;
  int cell = gamenet_GetSlotUnit(racer->slot) & 3;
  // Cells 0-3 are the units'; in mode 0 without the second team flag the tags come from cells 4-7
  // instead.
  if (mode == 0 && !(race_GetGameFlags() & RACE_SECOND_TEAM))
    cell += 4;
  if (mode == 3 && (racer->flags & RACER_FLAG_CARRIER))
    cell = TAG_CELL_FLAG;
  else if (mode == 4 && (racer->flags & RACER_BOMB_CARRIER))
    cell = TAG_CELL_BOMB;
  // The nitro flash wins over the flag and bomb cells chosen above.
  return flash ? TAG_CELL_HUMAN_NITRO : cell;
}

void racer_DrawTag(RacerRecord* racer)
{
  RacerModule& m = racer_State;
  TmuTexture* texture = m.tagTexture.get();
  const WorldOb* ob = racer->truck.get();
  const int mode = race_ModeByte();
  if (camera_State.viewSector == nullptr || texture == nullptr || ob == nullptr ||
      (ob->flags & WOB_INACTIVE) || (racer == m.local.get() && mode == 2))
    return;
  const int cell = racer_TagCell(racer, mode, gameloop_Clock.frameCounter);
  const GfxProjection& g = gfx_Projection;
  const float w = g.screenWidthF, h = g.screenHeightF;
  float& alpha = m.tagAlpha[racer->slot & 15];
  const float up[3] = {ob->orient.pos[0], ob->orient.pos[1] + TAG_RAISE, ob->orient.pos[2]};
  float v[3], s[2] = {0.0f, 0.0f};
  gfx_WorldToView(v, ob->orient.pos);
  const bool front = v[2] > 0.0f;
  if (front)
    gfx_WorldToScreen(s, v);
  // The screen point is meaningful only for a truck in front of the eye, so the front test comes
  // first. The test uses the truck's own position, not the raised tag point.
  if (!front || s[0] < 0.0f || s[0] >= w || s[1] < 0.0f || s[1] >= h)
  {
    // Toward the truck from the screen's middle, held inside its edge; a truck behind the eye
    // is toward the opposite edge.
    float dx = front ? v[0] : -v[0], dy = front ? v[1] : -v[1];
    // A truck exactly behind the eye gives no direction. Without this the marker would land in the
    // middle of the screen.
    if (!front && dx == 0.0f && dy == 0.0f)
      dy = -1.0f;
    const float margin = TAG_SIZE;
    const float hx = 0.5f * w - margin, hy = 0.5f * h - margin;
    // The scale at which the ray first meets the inset rectangle. On a 640 by 448 screen hx is 256
    // and hy 160; the direction (2, 1) gives min(128, 160) = 128 and the point (576, 352). The
    // large value stands in where a component is zero.
    const float k = std::min(std::fabs(dx) > 0.0f ? hx / std::fabs(dx) : 1e30f,
                             std::fabs(dy) > 0.0f ? hy / std::fabs(dy) : 1e30f);
    const float ex = front ? std::clamp(s[0], margin, w - margin) : 0.5f * w + dx * k;
    const float ey = front ? std::clamp(s[1], margin, h - margin) : 0.5f * h + dy * k;
    // 64 * 35 / 50 = 44.8 pixels, at half alpha.
    DrawTagCell(texture, ex, ey, EDGE_DISTANCE, TAG_SIZE * TAG_DISTANCE / EDGE_DISTANCE, cell,
                0.5f * 255.0f);
    // A drone's tag that returns to the screen starts at full strength and fades again.
    alpha = 255.0f;
    return;
  }
  if (Driven(racer))
    alpha = 255.0f;
  else
    alpha = std::max(alpha - TAG_FADE, 0.0f);
  gfx_WorldToView(v, up);
  // The raised point has its own depth and can lie behind the eye although the truck does not.
  if (v[2] <= 0.0f)
    return;
  gfx_WorldToScreen(s, v);
  // The tag's full size at 35 ft, smaller with distance.
  const float pixels = TAG_SIZE * std::min(TAG_DISTANCE / v[2], 1.0f);
  DrawTagCell(texture, s[0], s[1], TAG_DISTANCE, pixels, cell, alpha);
  DrawTagCell(texture, s[0], s[1], TAG_DISTANCE, pixels, TAG_CELL_FRAME, alpha);
}

void racer_DrawTags()
{
  const RacerRecord* local = racer_State.local.get();
  const uint32_t frame = gameloop_Clock.frameCounter;
  for (int k = 0;; ++k)
  {
    RacerRecord* r = race_GetRacer(k);
    if (r == nullptr)
      break;
    if (r == local && (r->flags & RACER_FLAG_CARRIER) && r->flagFrames >= 0 &&
        r->flagFrames < FLAG_BLINK_SECONDS * FRAMES_A_SECOND)
    {
      // Whole seconds since the local racer took the flag, used as the bit of the frame counter
      // that hides its tag. The blink slows from changing every frame to every 2 and then every 4
      // frames.
      const int left = r->flagFrames / FRAMES_A_SECOND;
      if (frame & (1u << left))
        continue;
    }
    racer_DrawTag(r);
  }
}
