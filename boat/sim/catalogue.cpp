// catalogue.cpp -- the moving craft and machines of classes 2, 3 and 4: the shuttle, the
// docking ships, circlers, helicopters, the bobber, the seaplane, kites, the arcing jets,
// tilters and claws.
#include "boat/sim/catalogue.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/rand.h"
#include "boat/engine/sim.h"
#include "boat/sim/catalogue_common.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/game.h"
#include "boat/sim/racer.h"

using catalogue::DrawGlow;
using catalogue::DrawLods;
using catalogue::DrawUnder;
using catalogue::MeshOf;
using catalogue::NewRec;
using catalogue::Rec;
using catalogue::SetRec;

namespace catalogue
{
// The nine saved words bracket the tint, so colour and alpha set here do not leak into whatever is
// drawn next. A null mesh leaves before the save, which keeps save and restore paired.
void DrawTinted(Mesh3dObject* mesh, float r, float g, float b, float alpha)
{
  if (!mesh)
    return;
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetColor(r, g, b, 1.0f);
  mesh3d_SetAlpha(alpha);
  mesh3d_DrawObjectLODs(mesh, 15, 1);
  mesh3d_RestoreColorState(saved);
}

// Unlike DrawTinted this leaves its colour and alpha set, so the caller brackets it with a save
// and restore of the colour state, as dockship_Draw does once round its four glows. The test for a
// null glow or zero alpha comes before the first push, so the three pushes and the pop of three
// stay balanced on either path.
void DrawGlow(Mesh3dObject* glow, const Xform* offset, float r, float g, float b, float alpha)
{
  if (!glow || alpha == 0.0f)
    return;
  mstack_Push(offset);
  Xform turn;
  xform_BillboardX(&turn);
  mstack_Push(&turn);
  xform_BillboardY(&turn);
  mstack_Push(&turn);
  mesh3d_SetColor(r, g, b, 1.0f);
  mesh3d_SetAlpha(alpha);
  mesh3d_DrawObject(glow, 15, 1);
  mstack_PopN(3);
}

// The transform is relative to what is already on the matrix stack, which is how rotors follow
// their helicopter. A null mesh draws nothing, so callers may pass an optional part without a
// test.
void DrawUnder(Mesh3dObject* mesh, const Xform* xf)
{
  if (!mesh)
    return;
  mstack_Push(xf);
  mesh3d_DrawObjectLODs(mesh, 15, 1);
  mstack_Pop();
}
} // namespace catalogue

// out needs room for 12 bytes: 11 characters and the terminator. On false it is left untouched; a
// name shorter than 11 characters counts as a failure, because animheli_Create patches characters
// up to index 10.
bool catalogue_MeshName(const void* mesh, char* out)
{
  char name[64] = {};
  if (!mesh || !obsys_GetName(mesh, name) || std::strlen(name) < 11)
    return false;
  std::memcpy(out, name, 11);
  out[11] = 0;
  return true;
}

Mesh3dObject* catalogue_LoadMesh(const char* name)
{
  return static_cast<Mesh3dObject*>(obsys_Load(name));
}

namespace
{
int32_t Ang(float v)
{
  return static_cast<int32_t>(v);
}

// The glow offsets (docking ships: red left and right, white left and right; fire glows: left,
// right, middle), made once at start-up.
Xform s_dockGlow[4];
Xform s_fireGlow[3];

float DistSq(const float* a, const float* b)
{
  const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}
} // namespace

int scenery_InitGlowOffsets()
{
  xform_Translation(&s_dockGlow[0], -7.862f, 36.446f, 0.0f);
  xform_Translation(&s_dockGlow[1], 7.8621f, 36.446f, 0.0f);
  xform_Translation(&s_dockGlow[2], -13.371f, 16.406f, -46.993f);
  xform_Translation(&s_dockGlow[3], 13.371f, 16.406f, -46.993f);
  xform_Translation(&s_fireGlow[0], -190.0f, 268.0f, -13.0f);
  xform_Translation(&s_fireGlow[1], 190.0f, 268.0f, -13.0f);
  xform_Translation(&s_fireGlow[2], 0.0f, 268.0f, -13.0f);
  return 1;
}

// k runs from 0 to 2. The offsets hold their values only after scenery_InitGlowOffsets has run.
const Xform* catalogue_FireGlowOffset(int k)
{
  return &s_fireGlow[k];
}

// ---- class 2 ------------------------------------------------------------------------------------

int shuttle_Create(WorldOb* ob, int instance)
{
  (void)instance;
  // The update is hooked up only once the record exists, so a failed allocation leaves an object
  // without shuttle movement rather than an update with no record behind it.
  auto* rec = NewRec<ShuttleRecord>();
  if (!rec)
    return 0;
  rec->increasing = 1;
  ob->orient.pos[2] = SHUTTLE_NEAR;
  SetRec(ob, rec);
  ob->update = shuttle_Update;
  return 0;
}

// Moves back and forth along z. Each end is clamped before the direction flips, so an overshooting
// step cannot carry z outside the range from SHUTTLE_NEAR to SHUTTLE_FAR.
void shuttle_Update(WorldOb* ob)
{
  auto* rec = Rec<ShuttleRecord>(ob);
  float& z = ob->orient.pos[2];
  if (rec->increasing)
  {
    z += SHUTTLE_STEP;
    if (z >= SHUTTLE_FAR)
    {
      z = SHUTTLE_FAR;
      rec->increasing = 0;
    }
  }
  else
  {
    z -= SHUTTLE_STEP;
    if (z <= SHUTTLE_NEAR)
    {
      z = SHUTTLE_NEAR;
      rec->increasing = 1;
    }
  }
  worldob_UpdateBounds(ob, 0);
}

// Shared by all docking ships: the frame of the crossing that set them off, or all ones while none
// has happened.
uint32_t dockship_TriggerFrame = ~0u;

// Subtypes 31 to 36 pick rows 0 to 5; others give null and dockship_Create then leaves the object
// alone. In each row the start, approach, turn and stop marks must follow one another in the
// direction of travel, falling in z for ships that are not increasing and rising for the others,
// since the update tests them in that order.
const DockShipPlan* dockship_Plan(int subtype)
{
  static constexpr DockShipPlan PLANS[6] = {
      {18783, 17445.75f, 17124.81f, 17000, 13650, 0, 100, 0, 2},
      {18884, 17358.5f, 16992.38f, 16850, 8190, 0, 0, 0, 6},
      {15334, 16167.25f, 16367.23f, 16445, 18200, 32760, 50, 1, 4},
      {15222, 16255.5f, 16503.54f, 16600, 29120, 32760, 150, 1, 8},
      {19015, 17578.75f, 17234.05f, 17100, 10920, 0, 200, 0, 0},
      {15175, 16168.75f, 16407.25f, 16500, 21840, 32760, 250, 1, 10},
  };
  return subtype >= 31 && subtype <= 36 ? &PLANS[subtype - 31] : nullptr;
}

float dockship_RedBlink(uint32_t counter)
{
  // Two flashes fill the first 12 entries; the 12 not listed are zero, so the light is dark for
  // the second half of its cycle.
  static constexpr float TABLE[24] = {0.4f, 0.8f, 0.8f, 0.8f, 0.4f, 0,
                                      0,    0.4f, 0.8f, 0.8f, 0.8f, 0.4f};
  return TABLE[counter % 24];
}

float dockship_WhiteBlink(uint32_t counter)
{
  // 17 entries fade up, hold and fade down; the remaining 13 are zero.
  static constexpr float TABLE[30] = {0.2f, 0.4f, 0.6f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f,
                                      0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.6f, 0.4f, 0.2f};
  return TABLE[counter % 30];
}

void dockship_ResetTrigger()
{
  dockship_TriggerFrame = ~0u;
}

void dockship_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  (void)argument;
  // Only the first forward crossing by a human racer counts. Later ones leave the stored frame
  // alone until dockship_ResetTrigger, so ships already under way are not restarted.
  if (!forward || dockship_TriggerFrame != ~0u || !crosser)
    return;
  const RacerRecord* racer = crosser->racer.get();
  if (racer && (racer->flags & RACER_HUMAN))
    dockship_TriggerFrame = gameloop_FrameCounter;
}

int dockship_Create(WorldOb* ob, int instance)
{
  const DockShipPlan* plan = dockship_Plan(ob->obSubtype);
  if (!plan)
    return 0;
  auto* rec = NewRec<DockShipRecord>();
  if (!rec)
    return 0;
  rec->approach = plan->approach;
  rec->turn = plan->turn;
  rec->stop = plan->stop;
  rec->finalYaw = plan->finalYaw;
  rec->yaw = plan->startYaw;
  rec->delay = plan->delay;
  rec->increasing = plan->increasing;
  rec->soundPending = 1;
  rec->whiteGlow = catalogue_LoadMesh("G_FGLOWWTHA");
  rec->redGlow = catalogue_LoadMesh("G_FGLOWRDHA");
  const uint32_t offset = static_cast<uint32_t>(plan->blinkOffset + instance);
  // The second light of each pair runs half a cycle behind the first. For red, 12 of 24 puts one
  // light's double flash in the other's dark half; for white, 15 of 30 makes the two overlap for
  // two frames at each changeover. The instance shifts the whole pattern so that ships of one
  // subtype need not blink together.
  rec->blink[0] = offset % 24;
  rec->blink[1] = (offset + 12) % 24;
  rec->blink[2] = offset % 30;
  rec->blink[3] = (offset + 15) % 30;
  ob->orient.pos[2] = plan->startZ;
  orient_SetEuler(&ob->orient, rec->yaw, 0, 0);
  SetRec(ob, rec);
  ob->update = dockship_Update;
  ob->draw = dockship_Draw;
  return 0;
}

void dockship_Update(WorldOb* ob)
{
  auto* rec = Rec<DockShipRecord>(ob);
  // The blink counters advance before the early return below, so the lights keep running while the
  // ship waits and after it has docked.
  rec->blink[0] = (rec->blink[0] + 1) % 24;
  rec->blink[1] = (rec->blink[1] + 1) % 24;
  rec->blink[2] = (rec->blink[2] + 1) % 30;
  rec->blink[3] = (rec->blink[3] + 1) % 30;
  // The delay staggers ships that share one trigger: set off at frame 500, a ship with delay 100
  // starts at frame 600. The sentinel is tested first because the subtraction means nothing
  // without a trigger. Unsigned subtraction keeps the elapsed count right if the frame counter
  // wraps.
  if (rec->arrived || dockship_TriggerFrame == ~0u ||
      gameloop_FrameCounter - dockship_TriggerFrame < static_cast<uint32_t>(rec->delay))
    return;
  float& z = ob->orient.pos[2];
  // past a mark: beyond it in the ship's direction of travel
  auto past = [&](float mark) { return rec->increasing ? z >= mark : z <= mark; };
  if (!past(rec->approach))
    z = math_StepToward(rec->approach, z, 18.0f);
  else
  {
    // Attached once, on the first frame that starts at or beyond the approach mark.
    if (rec->soundPending)
    {
      audio_AttachObjectSound(ob, 1);
      rec->soundPending = 0;
    }
    // The aim point lies 0.25 beyond the stop. Each frame covers a tenth of the remaining
    // distance, capped at 18, so the ship keeps its cruising speed until it is within 180 of the
    // aim point and slows from there.
    const float target = rec->increasing ? rec->stop + 0.25f : rec->stop - 0.25f;
    float step = 0.1f * (target - z);
    step = math_Clamp(step, -18.0f, 18.0f);
    // A tenth of the remainder would shrink without end, so once the step is under 0.75 the stop
    // is moved to where this step lands and the ship arrives this frame. With the stop at 17000
    // and z falling to 17007, the step is 0.1 * (16999.75 - 17007) = -0.725, and the ship rests at
    // 17006.275.
    if (std::fabs(step) < 0.75f)
      rec->stop = z + step;
    z += step;
    // The yaw closes 15 percent of its gap each frame from the turn mark on, which alone would not
    // quite finish; arrival below sets the final yaw exactly.
    if (past(rec->turn))
      rec->yaw = math_LerpAngle(rec->yaw, rec->finalYaw, 0.15f);
    if (past(rec->stop))
    {
      z = rec->stop;
      rec->yaw = rec->finalYaw;
      rec->arrived = 1;
    }
  }
  orient_SetEuler(&ob->orient, rec->yaw, 0, 0);
  worldob_UpdateBounds(ob, 0);
}

void dockship_Draw(WorldOb* ob)
{
  auto* rec = Rec<DockShipRecord>(ob);
  DrawLods(MeshOf(ob));
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  const int depth = gfx_SetDepthMode(2);
  DrawGlow(rec->redGlow, &s_dockGlow[0], 1, 0, 0, dockship_RedBlink(rec->blink[0]));
  DrawGlow(rec->redGlow, &s_dockGlow[1], 0, 0, 1, dockship_RedBlink(rec->blink[1]));
  DrawGlow(rec->whiteGlow, &s_dockGlow[2], 1, 1, 1, dockship_WhiteBlink(rec->blink[2]));
  DrawGlow(rec->whiteGlow, &s_dockGlow[3], 1, 1, 1, dockship_WhiteBlink(rec->blink[3]));
  gfx_SetDepthMode(depth);
  mesh3d_RestoreColorState(saved);
}

// ---- class 3 ------------------------------------------------------------------------------------

int circler_Create(WorldOb* ob, int instance)
{
  auto* rec = NewRec<CirclerRecord>();
  if (!rec)
    return 0;
  // A full turn is 65536, so consecutive instances start a quarter turn apart on their circles.
  rec->angle = instance * 16384;
  std::memcpy(rec->centre, ob->orient.pos, sizeof(rec->centre));
  SetRec(ob, rec);
  ob->update = circler_Update;
  return 0;
}

void circler_Update(WorldOb* ob)
{
  auto* rec = Rec<CirclerRecord>(ob);
  // Advances by ticks rather than frames: 256 a tick makes a full circle in 256 ticks.
  rec->angle += static_cast<int32_t>(gameloop_FrameTicks) * 256;
  const int32_t a = rec->angle;
  ob->orient.pos[0] = rec->centre[0] + 225.0f * math_Cos(a);
  ob->orient.pos[2] = rec->centre[2] + 225.0f * math_Sin(a);
  // Height uses the same sine as z, so the path is a tilted flat circle: the rise is 90 / 225 =
  // 0.4 of the z offset throughout. The yaw of -a below turns the craft along with its position on
  // the circle, with a constant bank.
  ob->orient.pos[1] = rec->centre[1] + 90.0f * math_Sin(a);
  orient_SetEuler(&ob->orient, -a, 0, 4098);
  worldob_UpdateBounds(ob, 0);
}

namespace
{
// Shared by the helicopters of subtypes 10 and 11. heli_Create sets both before it hooks up
// heli_Draw.
Mesh3dObject* s_mainRotor;
Mesh3dObject* s_tailRotor;
} // namespace

int heli_Create(WorldOb* ob, int instance)
{
  s_mainRotor = catalogue_LoadMesh("GPXCOPHPRHA");
  s_tailRotor = catalogue_LoadMesh("GPXCOPHPRHB");
  if (!s_mainRotor || !s_tailRotor)
    return 0;
  auto* rec = NewRec<HeliRecord>();
  if (!rec)
    return 0;
  // Half a turn per instance, so neighbouring hovering helicopters move in opposite phase.
  for (int32_t& p : rec->phase)
    p = instance * 32768;
  rec->instance = instance;
  std::memcpy(rec->home, ob->orient.pos, sizeof(rec->home));
  rec->yaw = 49152; // the circuit starts over the pad
  SetRec(ob, rec);
  ob->update = ob->obSubtype == 10 ? heli_HoverUpdate : heli_CircuitUpdate;
  ob->draw = heli_Draw;
  return 0;
}

// Four sines of different periods are laid over one pose so that the drift does not look like a
// single repeated swing: 65536 / 768 is about 85 ticks for height, 128 for yaw, 256 for pitch and
// 64 for roll. Height stays between 15 below and 45 above home. Position across is not touched.
// The rotor turns a fixed amount per frame, independent of ticks.
void heli_HoverUpdate(WorldOb* ob)
{
  auto* rec = Rec<HeliRecord>(ob);
  const int32_t ticks = static_cast<int32_t>(gameloop_FrameTicks);
  rec->rotor += 5632;
  rec->phase[0] += ticks * 768;
  rec->phase[1] += ticks * 512;
  rec->phase[2] += ticks * 256;
  rec->phase[3] += ticks * 1024;
  ob->orient.pos[1] = rec->home[1] + 15.0f + 30.0f * math_Sin(rec->phase[0]);
  const int32_t yaw = rec->instance * 5024 + 45703 + Ang(1024.0f * math_Sin(rec->phase[1]));
  const int32_t pitch = 4096 + Ang(2048.0f * math_Sin(rec->phase[2]));
  const int32_t roll = Ang(1724.0f * math_Sin(rec->phase[3]));
  orient_SetEuler(&ob->orient, yaw, pitch, roll);
  worldob_UpdateBounds(ob, 0);
}

// Runs a cycle of waiting (0), climbing (1), one circle (3) and descending (5), counted in frames.
// The yaw serves both as heading and as angle on the circle, so changing it also moves the craft.
void heli_CircuitUpdate(WorldOb* ob)
{
  auto* rec = Rec<HeliRecord>(ob);
  rec->rotor += 5632;
  switch (rec->state)
  {
  case 0:
    if (++rec->count >= 11)
    {
      rec->count = 0;
      rec->state = 1;
      rec->height = 0.2f;
    }
    break;
  case 1:
    // Growth is by a factor, so it needs a start above zero; state 0 supplies 0.2. From there, 3
    // percent a frame takes about 279 frames to reach 750, slow at first and fast at the top.
    rec->height *= 1.03f;
    if (rec->height >= 750.0f)
    {
      rec->height = 750.0f;
      rec->state = 3;
      rec->turned = 0;
      rec->pitch += 85;
    }
    break;
  case 3:
    rec->yaw -= 364;
    rec->turned += 364;
    rec->pitch = rec->pitch + 85 > 4550 ? 4550 : rec->pitch + 85;
    ob->orient.pos[0] = rec->home[0] + 1000.0f * math_Cos(rec->yaw);
    // The circle's centre lies 1000 below home in z. At the starting yaw of 49152 the cosine is 0
    // and the sine -1, so x is home and z is home + 1000 - 1000 = home: the circle begins where
    // the climb ended, without a jump.
    ob->orient.pos[2] = rec->home[2] - 1000.0f * math_Sin(rec->yaw) - 1000.0f;
    // 364 a frame passes 65535 on the 181st frame.
    if (rec->turned > 65535)
      rec->state = 5;
    break;
  case 5:
    // Shrinking by 2 percent a frame gives a descent that is fast at first and gentle near the
    // ground, about 408 frames from 750 to 0.2.
    rec->height *= 0.98f;
    rec->pitch = rec->pitch - 85 < 0 ? 0 : rec->pitch - 85;
    if (rec->height <= 0.2f)
      rec->state = 0;
    break;
  default:
    rec->state = 0;
    break;
  }
  // Height is applied only while climbing or descending; the circle and the wait keep the last y.
  if (rec->state == 1 || rec->state == 5)
    ob->orient.pos[1] = rec->home[1] + rec->height;
  orient_SetEuler(&ob->orient, rec->yaw, rec->pitch, 0);
  worldob_UpdateBounds(ob, 0);
}

void heli_Draw(WorldOb* ob)
{
  auto* rec = Rec<HeliRecord>(ob);
  DrawLods(MeshOf(ob));
  Xform xf;
  DrawUnder(s_mainRotor, xform_RotYTrans(&xf, rec->rotor, 0.0f, 44.0f, 0.0f));
  DrawUnder(s_tailRotor, xform_RotXTrans(&xf, rec->rotor, -7.5f, 5.3f, -266.3f));
}

int animheli_Create(WorldOb* ob, int instance)
{
  (void)instance;
  Mesh3dObject* mesh = MeshOf(ob);
  char name[12];
  // The rotor names are made from the body's name, so without a usable name nothing can be built.
  // The result 2 differs from the 0 given by the other exits.
  if (!mesh || !catalogue_MeshName(mesh, name))
    return 2;
  auto* rec = NewRec<AnimHeliRecord>();
  if (!rec)
    return 0;
  rec->animOk = animob_Init(&rec->anim, mesh, 15, 0,
                            static_cast<uint32_t>(orient_GetYaw(&ob->orient)), ob->orient.pos);
  // Characters 7 and 8 become PR and character 10 selects the main (M) or tail (T) rotor; the
  // rest, character 9 included, stays as in the body's name. A rotor that fails to load is
  // tolerated, because DrawUnder skips a null mesh.
  name[7] = 'P';
  name[8] = 'R';
  name[10] = 'M';
  rec->mainRotor = catalogue_LoadMesh(name);
  name[10] = 'T';
  rec->tailRotor = catalogue_LoadMesh(name);
  rec->rotor[0] = 0;
  // Gives the tail rotor a different starting angle from the main one; both then turn at the same
  // rate.
  rec->rotor[1] = 12345;
  SetRec(ob, rec);
  ob->update = animheli_Update;
  ob->draw = animheli_Draw;
  if (race_State.track == 11)
  {
    latedraw_Add(ob);
    ob->flags |= WORLDOB_KEEP_OFF_TRACK;
  }
  return 0;
}

void animheli_Update(WorldOb* ob)
{
  auto* rec = Rec<AnimHeliRecord>(ob);
  rec->rotor[0] += 1092;
  rec->rotor[1] += 1092;
  if (rec->animOk)
    animob_Update(&rec->anim, ob);
}

void animheli_Draw(WorldOb* ob)
{
  auto* rec = Rec<AnimHeliRecord>(ob);
  // If the animation could not be set up, the plain mesh is drawn instead and the rotors still
  // turn on it.
  if (rec->animOk)
    anim_DrawObject(&rec->anim);
  else
    DrawLods(MeshOf(ob));
  Xform xf;
  DrawUnder(rec->mainRotor, xform_RotationY(&xf, rec->rotor[0]));
  DrawUnder(rec->tailRotor, xform_RotXTrans(&xf, rec->rotor[1], -9.0f, 4.2f, -266.2f));
}

int bobber_Create(WorldOb* ob, int instance)
{
  auto* rec = NewRec<BobberRecord>();
  if (!rec)
    return 0;
  rec->phase = instance * 1000;
  rec->restY = ob->orient.pos[1];
  SetRec(ob, rec);
  ob->update = bobber_Update;
  return 0;
}

void bobber_Update(WorldOb* ob)
{
  auto* rec = Rec<BobberRecord>(ob);
  // At 32 a frame one bob takes 65536 / 32 = 2048 frames. An instance's 1000 frames of phase make
  // 32000, just under half a turn, so neighbours are nearly opposite. The sum is unsigned, and
  // only its low 16 bits are used, so a wrapping counter causes no jump.
  const uint32_t t = (gameloop_FrameCounter + static_cast<uint32_t>(rec->phase)) * 32u;
  ob->orient.pos[1] = rec->restY + 335.0f * math_Sin(static_cast<int32_t>(t & 0xFFFF));
  worldob_UpdateBounds(ob, 0);
}

namespace
{
constexpr float SEAPLANE_P0[3] = {-3150, 425, -390};
constexpr float SEAPLANE_P2[3] = {-3100, 326, 1840};
constexpr float SEAPLANE_P3[3] = {-3403, 1000, 2185};
constexpr float SEAPLANE_P4[3] = {-3550, 750, 2350};
constexpr float SEAPLANE_TURN_X = -2770, SEAPLANE_TURN_Z = -10, SEAPLANE_TURN_R = 537.401f;

// Sets a unit direction and a step of len / frames, so Fly reaches the target after that many
// calls. Equal points give a zero direction and step, which Fly reports as arrived at once. frames
// must not be zero.
void Aim(SeaplaneRecord* rec, const float* from, const float* to, float frames)
{
  const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i)
    rec->dir[i] = len > 0 ? d[i] / len : 0;
  rec->step = len / frames;
}

// Arrival means within 1 of the target. Steps can be much longer than that, so this relies on Aim
// having been called from the position where the flight starts; moving the craft in between could
// make it pass the target unnoticed.
bool Fly(SeaplaneRecord* rec, WorldOb* ob, const float* target)
{
  for (int i = 0; i < 3; ++i)
    ob->orient.pos[i] += rec->dir[i] * rec->step;
  return DistSq(ob->orient.pos, target) <= 1.0f;
}
} // namespace

int seaplane_Create(WorldOb* ob, int instance)
{
  (void)instance;
  auto* rec = NewRec<SeaplaneRecord>();
  if (!rec)
    return 0;
  rec->state = 5;
  // Aimed here although the flight starts only after the wait of state 5, which leaves the
  // position alone.
  Aim(rec, ob->orient.pos, SEAPLANE_P0, 35.0f);
  rec->yaw = orient_GetYaw(&ob->orient);
  SetRec(ob, rec);
  ob->update = seaplane_Update;
  return 0;
}

// Flies a fixed route once: wait (5), straight to P0 (0), banked turn (1), then legs to P2 (2), P3
// (3) and P4 (4), after which the object is frozen (6). Each leg is aimed from the current
// position at the moment its state begins.
void seaplane_Update(WorldOb* ob)
{
  auto* rec = Rec<SeaplaneRecord>(ob);
  float* pos = ob->orient.pos;
  switch (rec->state)
  {
  case 5:
    if (++rec->count >= 335)
    {
      rec->count = 0;
      rec->state = 0;
    }
    return;
  case 0:
    if (Fly(rec, ob, SEAPLANE_P0))
    {
      rec->state = 1;
      // 24576 is 135 degrees, the place of P0 on the turning circle: x = -2770 - 380 = -3150 and z
      // = -10 - 380 = -390. Changing P0, the centre or the radius alone would make the craft jump
      // here.
      rec->turn = 24576;
      rec->roll = 182;
      rec->count = 0;
    }
    break;
  case 1:
    rec->turn -= 364;
    pos[0] = SEAPLANE_TURN_X + SEAPLANE_TURN_R * math_Cos(rec->turn);
    pos[2] = SEAPLANE_TURN_Z - SEAPLANE_TURN_R * math_Sin(rec->turn);
    rec->yaw -= 364;
    // The bank grows by 182 a frame and reaches its cap of 10922 on the 60th of the turn's 81
    // frames; the next leg takes it off again at the same rate.
    rec->roll = rec->roll + 182 > 10922 ? 10922 : rec->roll + 182;
    if (++rec->count >= 81)
    {
      rec->state = 2;
      Aim(rec, pos, SEAPLANE_P2, 98.0f);
      rec->roll -= 182;
    }
    break;
  case 2:
    rec->roll = rec->roll - 182 < 0 ? 0 : rec->roll - 182;
    if (Fly(rec, ob, SEAPLANE_P2))
    {
      rec->state = 3;
      Aim(rec, pos, SEAPLANE_P3, 57.0f);
      rec->pitch -= 182;
      rec->count = 0;
    }
    break;
  case 3:
    ++rec->count;
    // The nose moves one way for 30 frames and then comes back more slowly for the rest of the
    // 57-frame leg.
    rec->pitch += rec->count < 31 ? -300 : 182;
    if (Fly(rec, ob, SEAPLANE_P3))
    {
      rec->state = 4;
      Aim(rec, pos, SEAPLANE_P4, 50.0f);
      rec->pitch += 182;
    }
    break;
  case 4:
    rec->pitch += 364;
    if (Fly(rec, ob, SEAPLANE_P4))
    {
      // The pose and bounds are still written once below, so the frozen object rests at its final
      // place.
      rec->state = 6;
      ob->flags |= WORLDOB_FROZEN;
    }
    break;
  default:
    return;
  }
  orient_SetEuler(&ob->orient, rec->yaw, rec->pitch, rec->roll);
  worldob_UpdateBounds(ob, 0);
}

int kite_Create(WorldOb* ob, int instance)
{
  const bool a = ob->obSubtype == 50;
  static const char* const NAMES[2][3] = {{"GCFKITE_AH0", "GCFKITE_AH1", "GCFKITE_AH2"},
                                          {"GCFKITE_BH0", "GCFKITE_BH1", "GCFKITE_BH2"}};
  // All three meshes are loaded before the record is made, so a missing one needs no clean-up of a
  // record.
  Mesh3dObject* meshes[3];
  for (int k = 0; k < 3; ++k)
    if (!(meshes[k] = catalogue_LoadMesh(NAMES[a ? 0 : 1][k])))
      return 0;
  auto* rec = NewRec<KiteRecord>();
  if (!rec)
    return 0;
  std::memcpy(rec->meshes, meshes, sizeof(meshes));
  // The horizontal part of the first row of the object's rotation, scaled to 200: the line along
  // which the kite swings from side to side.
  rec->plane[0] = 200.0f * ob->orient.rot[0];
  rec->plane[1] = 200.0f * ob->orient.rot[2];
  std::memcpy(rec->home, ob->orient.pos, sizeof(rec->home));
  rec->pitch = 4550;
  rec->homeYaw = orient_GetYaw(&ob->orient);
  rec->tail = a ? 8 : 10;
  rec->phase = (instance + (a ? 3 : 5)) * 5000;
  SetRec(ob, rec);
  ob->update = kite_Update;
  ob->draw = kite_Draw;
  return 0;
}

// Height follows a sine and the sideways swing a cosine of the same angle, so the kite traces an
// oval once every 65536 / 512 = 128 frames. The other rates, 420, 2048 and 175 a frame, add
// smaller motions on top.
void kite_Update(WorldOb* ob)
{
  auto* rec = Rec<KiteRecord>(ob);
  const uint32_t frame = gameloop_FrameCounter;
  const int32_t t512 = static_cast<int32_t>((frame + static_cast<uint32_t>(rec->phase)) * 512u);
  const auto fa = [](uint32_t v) { return static_cast<int32_t>(v & 0xFFFF); };
  ob->orient.pos[1] = rec->home[1] + 75.0f * math_Sin(t512) + 15.0f * math_Cos(fa(frame * 420u));
  const float c = -math_Cos(t512);
  const float w = -7.0f * math_Sin(fa(frame * 2048u));
  ob->orient.pos[0] = rec->home[0] + rec->plane[0] * c + w;
  ob->orient.pos[2] = rec->home[2] + rec->plane[1] * c - w;
  rec->pitch = Ang(4550.0f * math_Sin(-t512));
  // The lag between tail links itself drifts, between 5910 and 8910, so the twist does not keep
  // one fixed wavelength.
  const int32_t step =
      static_cast<int32_t>(std::lround(7410.0f - 1500.0f * math_Cos(fa(frame * 175u))));
  for (int k = 0; k < rec->tail && k < KITE_TAIL_MAX; ++k)
  {
    // Each link lags the one before it by 10000, about 55 degrees, so the bend runs down the tail
    // as a wave.
    rec->bend[k] = Ang(4550.0f * math_Sin(-t512 + 10000 * (k + 1)));
    rec->twist[k] = Ang(5461.0f * math_Sin(-t512 + (k + 1) * step));
  }
  orient_SetEuler(&ob->orient, rec->homeYaw, 54613, rec->pitch);
  worldob_UpdateBounds(ob, 0);
}

void kite_Draw(WorldOb* ob)
{
  auto* rec = Rec<KiteRecord>(ob);
  DrawLods(rec->meshes[0]);
  int pushed = 0;
  // The pushes are left in place from link to link, so each hangs from the one above and the bends
  // add up. The tail meshes 1 and 2 alternate. The count of pushes is undone in one go after the
  // loop.
  for (int k = 0; k < rec->tail && k < KITE_TAIL_MAX; ++k)
  {
    Xform xf;
    xform_FromEulerPos(&xf, 0, rec->twist[k], rec->bend[k], 0.0f, k == 0 ? -100.0f : -75.0f, 0.0f);
    mstack_Push(&xf);
    ++pushed;
    DrawLods(rec->meshes[1 + (k & 1)]);
  }
  mstack_PopN(pushed);
}

// ---- class 3, subtype 40: the arcing jets
// ---------------------------------------------------------

ArcJetRecord* arcjets_Module;

int arcjets_Create(WorldOb* ob, int instance)
{
  (void)instance;
  static constexpr float SEGMENTS[ARCJET_SEGMENTS][6] = {
      {940, -190, 7385, 950, -195, 7555},   {950, -215, 7800, 910, -220, 8020},
      {880, -175, 8175, 890, -180, 8340},   {1725, -192, 7140, 1685, -197, 7015},
      {1775, -170, 7475, 1735, -175, 7325}, {1825, -180, 7780, 1785, -185, 7571},
      {1765, -203, 8000, 1760, -208, 7850},
  };
  auto* rec = NewRec<ArcJetRecord>();
  if (!rec)
  {
    ob->flags |= WORLDOB_FROZEN;
    return 0;
  }
  for (int i = 0; i < ARCJET_SEGMENTS; ++i)
  {
    ArcJetSegment& s = rec->segments[i];
    for (int k = 0; k < 3; ++k)
    {
      s.start[k] = SEGMENTS[i][k];
      s.dir[k] = SEGMENTS[i][3 + k] - SEGMENTS[i][k];
    }
    // The length is taken across the ground only, and the normal is the segment's direction turned
    // a quarter turn. Its sign depends on the order of the two end points: it must point away from
    // the incoming jets, as swapping the ends would make arcjets_ParticleUpdate finish a jet on
    // its first step.
    const float len = std::sqrt(s.dir[0] * s.dir[0] + s.dir[2] * s.dir[2]);
    s.normal[0] = len > 0 ? -s.dir[2] / len : 0;
    s.normal[1] = len > 0 ? s.dir[0] / len : 1;
  }
  rec->templ.update = arcjets_ParticleUpdate;
  rec->templ.draw = arcjets_ParticleDraw;
  // The particles carry the object's mesh and the record's address in these words; the object
  // itself is hidden and serves only as the emitter.
  rec->templ.word15 = ob->mesh.addr();
  rec->templ.word14 = console::ee::AddrOf(rec);
  ob->flags |= WORLDOB_HIDDEN;
  arcjets_Module = rec;
  SetRec(ob, rec);
  ob->update = arcjets_Update;
  return 0;
}

// Sends one jet from a random point of segment a to a random point of segment b. r[0] and r[1]
// choose the points, r[2] adds speed and r[3] lift.
PoolParticle* arcjets_Spawn(ArcJetRecord* rec, int a, int b, const float* r)
{
  const ArcJetSegment& sa = rec->segments[a];
  const ArcJetSegment& sb = rec->segments[b];
  float p[3], d[3];
  for (int k = 0; k < 3; ++k)
  {
    p[k] = sa.start[k] + r[0] * sa.dir[k];
    d[k] = sb.start[k] + r[1] * sb.dir[k] - p[k];
  }
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Coinciding points have no direction, so the jet is sent along x rather than dividing by zero.
  if (len > 0)
    for (float& v : d)
      v /= len;
  else
  {
    d[0] = 1;
    d[1] = d[2] = 0;
  }
  const float speed = 30.5f + 2.75f * r[2];
  PoolParticle& t = rec->templ;
  t.x = p[0];
  t.y = p[1];
  t.z = p[2];
  t.f[0] = d[0] * speed;
  // Lift on top of the aimed flight makes the arc. An extra 12 is used up by the pull of 1.0666667
  // a frame after about 11 frames, and the jet then falls back towards the straight line.
  t.f[1] = d[1] * speed + 12.0f + 4.0f * r[3];
  t.f[2] = d[2] * speed;
  t.word10 = static_cast<uint32_t>(b);
  t.word12 = static_cast<uint32_t>(math_Atan2(d[0], d[2]));
  return particle_Alloc(&t, 0);
}

void arcjets_Update(WorldOb* ob)
{
  auto* rec = Rec<ArcJetRecord>(ob);
  // One pair of draws decides for all the groups this frame; each jet launched then takes four
  // draws of its own.
  const float u = rand_Float(), v = rand_Float();
  auto jet = [rec](int a, int b)
  {
    const float r[4] = {rand_Float(), rand_Float(), rand_Float(), rand_Float()};
    arcjets_Spawn(rec, a, b, r);
  };
  if (rec->enable & 1)
  {
    if (u < 0.12f)
      jet(3, 0);
    if (v > 0.88f)
      jet(0, 4);
  }
  if (rec->enable & 2)
  {
    if (u > 0.7f && v < 0.3f)
      jet(4, 1);
    // This range lies inside the one above, so a frame that launches from 1 to 5 also launches
    // from 4 to 1.
    if (u > 0.8f && v < 0.2f)
      jet(1, 5);
  }
  if (rec->enable & 4)
  {
    if (u > 0.88f)
      jet(5, 2);
    if (v < 0.12f)
      jet(2, 6);
  }
}

int arcjets_ParticleUpdate(PoolParticle* p)
{
  auto* rec = console::ee::HostPtr<ArcJetRecord>(p->word14);
  if (!rec || p->word10 >= ARCJET_SEGMENTS)
    return 1;
  p->x += p->f[0];
  p->y += p->f[1];
  p->z += p->f[2];
  const ArcJetSegment& s = rec->segments[p->word10];
  // The signed distance across the ground from the target segment's line. It is negative on the
  // approach and the jet ends once it is more than 0.1 past the line, at whatever height. For
  // example, from (1725, 7140) towards segment 0 it starts near -798.
  const float side = (p->x - s.start[0]) * s.normal[0] + (p->z - s.start[2]) * s.normal[1];
  if (side > 0.1f)
    return 1;
  p->f[1] -= 1.0666667f;
  p->f[0] *= 0.997f;
  p->f[2] *= 0.997f;
  return 0;
}

void arcjets_ParticleDraw(PoolParticle* p)
{
  Xform xf;
  mstack_Push(xform_Translation(&xf, p->x, p->y, p->z));
  // The tilt starts at about 80 degrees and grows by about one degree for each unit of age, so the
  // jet tips over along its arc; the heading stays as it was at launch.
  mstack_Push(xform_FromEuler(&xf, static_cast<int32_t>(p->word12),
                              14560 + 181 * static_cast<int32_t>(p->age), 0));
  mstack_Push(xform_BillboardY(&xf));
  if (auto* mesh = console::ee::HostPtr<Mesh3dObject>(p->word15))
    mesh3d_DrawObject(mesh, 15, 1);
  mstack_PopN(3);
}

void arcjets_OnTripwireOn(WorldOb* crosser, int argument, int forward)
{
  (void)crosser;
  // Arguments 0, 1 and 2 become bits 1, 2 and 4, the three groups tested in arcjets_Update.
  // Crossings before the jets exist are ignored.
  if (!arcjets_Module || argument < 0 || argument > 2)
    return;
  if (forward)
    arcjets_Module->enable |= 1u << argument;
  else
    arcjets_Module->enable &= ~(1u << argument);
}

// The same wire with its direction reversed: crossing forward stops the group and crossing back
// starts it.
void arcjets_OnTripwireOff(WorldOb* crosser, int argument, int forward)
{
  arcjets_OnTripwireOn(crosser, argument, !forward);
}

// The class-3 handler.
int circler_OnObject(WorldOb* ob, int instance)
{
  switch (ob->obSubtype)
  {
  case 1:
    return circler_Create(ob, instance);
  case 10:
  case 11:
    return heli_Create(ob, instance);
  case 12:
    return animheli_Create(ob, instance);
  case 20:
    return bobber_Create(ob, instance);
  case 30:
    return seaplane_Create(ob, instance);
  case 40:
    return arcjets_Create(ob, instance);
  case 50:
  case 51:
    return kite_Create(ob, instance);
  default:
    return 0;
  }
}

int shuttle_OnObject(WorldOb* ob, int instance)
{
  return shuttle_Create(ob, instance);
}

int dockship_OnObject(WorldOb* ob, int instance)
{
  return dockship_Create(ob, instance);
}

// ---- class 4 ------------------------------------------------------------------------------------

int tilter_Create(WorldOb* ob, int instance)
{
  auto* rec = NewRec<TilterRecord>();
  if (!rec)
    return 0;
  rec->instance = instance;
  rec->amplitude = ob->obSubtype == 1 ? 2731 : 3000;
  rec->step = 37;
  rec->shift = 9;
  // The rotation as placed is kept because the update builds each pose from it afresh, so rounding
  // errors do not pile up over time.
  std::memcpy(rec->base, ob->orient.rot, sizeof(rec->base));
  SetRec(ob, rec);
  ob->update = tilter_Update;
  return 0;
}

void tilter_Update(WorldOb* ob)
{
  auto* rec = Rec<TilterRecord>(ob);
  // Shifting by 9 makes a swing last 65536 / 512 = 128 frames, and each instance runs 37 frames
  // ahead of the previous one.
  const uint32_t u = gameloop_FrameCounter + static_cast<uint32_t>(rec->instance * rec->step);
  rec->angle = Ang(static_cast<float>(rec->amplitude) *
                   math_Sin(static_cast<int32_t>((u << rec->shift) & 0xFFFF)));
  // Subtype 1 tilts about z by up to 2731, about 15 degrees; subtype 10 swings about y by up to
  // 3000.
  Orient turn;
  if (ob->obSubtype == 1)
    orient_SetRotationZ(&turn, rec->angle);
  else
    orient_SetRotationY(&turn, rec->angle);
  // the tilt in the object's own frame: rows of turn x base
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ob->orient.rot[3 * i + j] = turn.rot[3 * i] * rec->base[j] +
                                  turn.rot[3 * i + 1] * rec->base[3 + j] +
                                  turn.rot[3 * i + 2] * rec->base[6 + j];
  worldob_UpdateBounds(ob, 0);
}

int claw_Create(WorldOb* ob, int instance)
{
  const bool h = ob->obSubtype == 20;
  Mesh3dObject* claw = catalogue_LoadMesh(h ? "GAXCLAWWHH0" : "GAXCLAWWAH0");
  if (!claw)
    return 0;
  auto* rec = NewRec<ClawRecord>();
  if (!rec)
    return 0;
  rec->claw = claw;
  rec->instance = instance;
  rec->homeYaw = orient_GetYaw(&ob->orient);
  // claw_Draw applies the opposite of this angle at the joint, 13652 or -8192, to undo the arm's
  // pitch for the hanging claw. The two places must change together.
  rec->arm = h ? -13652 : 8192;
  rec->step = 37;
  // A larger shift is a faster motion: subtype 20 sways in 1024 frames and swings its claw in 256,
  // while subtype 21 takes 512 and 128.
  rec->yawShift = h ? 6 : 7;
  rec->swingShift = h ? 8 : 9;
  SetRec(ob, rec);
  ob->update = claw_Update;
  ob->draw = claw_Draw;
  return 0;
}

void claw_Update(WorldOb* ob)
{
  auto* rec = Rec<ClawRecord>(ob);
  const uint32_t u = gameloop_FrameCounter + static_cast<uint32_t>(rec->instance * 37);
  const auto s = [u](int shift) { return math_Sin(static_cast<int32_t>((u << shift) & 0xFFFF)); };
  rec->swing = Ang(3640.889f * s(rec->swingShift));
  const int32_t sway =
      ob->obSubtype == 20 ? Ang(4000.0f * s(rec->yawShift)) : Ang(3640.889f * s(rec->yawShift));
  orient_SetEuler(&ob->orient, rec->homeYaw + sway, rec->arm, 0);
  worldob_UpdateBounds(ob, 0);
}

void claw_Draw(WorldOb* ob)
{
  auto* rec = Rec<ClawRecord>(ob);
  DrawLods(MeshOf(ob));
  Xform xf;
  // The claw's swing goes into the first angle for subtype 20 and the third for subtype 21. The
  // joint lies 1202 or 966 along the arm's own y.
  if (ob->obSubtype == 20)
    xform_FromEulerPos(&xf, rec->swing, 13652, 0, 0.0f, 1202.0f, 0.0f);
  else
    xform_FromEulerPos(&xf, 0, -8192, rec->swing, 0.0f, 966.0f, 0.0f);
  mstack_Push(&xf);
  Xform turn;
  mstack_Push(xform_BillboardY(&turn));
  DrawLods(rec->claw);
  mstack_PopN(2);
}

int tilter_OnObject(WorldOb* ob, int instance)
{
  switch (ob->obSubtype)
  {
  case 1:
  case 10:
    return tilter_Create(ob, instance);
  case 20:
  case 21:
    return claw_Create(ob, instance);
  default:
    return 0;
  }
}
