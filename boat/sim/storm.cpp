// storm.cpp -- the lightning storm, lightning arcs, swinging lanterns and light-synchronised
// glows, all driven by the animated colour slots the light animation writes every frame.
#include "boat/sim/storm.h"

#include <cstring>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/xform.h"
#include "boat/sim/dispgroup.h"
#include "boat/sim/game.h"

// Turns the red level of animated colour slots into storm lights, delayed rumbles, bolts, lantern
// glows and sparks. The storm is one shared state: reset prepares its lights, a tripwire switches
// it, and its update does nothing while it is off. Arcs, lanterns and glows do not look at that
// switch; each has its own record, made at creation, where its update leaves the brightness that
// its draw reads. Drawing changes the matrix stack and colour state, so each draw must undo its
// pushes and restore what it saved.
StormState storm_State;

namespace
{
template <class T> T* Rec(WorldOb* ob)
{
  // The record lives in the object's racer field under a cast. Updates and draws use it unchecked,
  // which holds because the create functions install those callbacks only after storing a record.
  return reinterpret_cast<T*>(ob->racer.get());
}

void SetRec(WorldOb* ob, void* rec)
{
  ob->racer = reinterpret_cast<RacerRecord*>(rec);
}

Mesh3dObject* MeshOf(WorldOb* ob)
{
  return static_cast<Mesh3dObject*>(ob->mesh.get());
}

bool BuildOnly()
{
  // The flag is read by setting it and putting the old value back at once.
  const uint32_t b = mesh3d_SetBuildOnly(0);
  mesh3d_SetBuildOnly(b);
  return b != 0;
}

// Leaves one matrix on the stack for the caller to pop.
void PushBillboardY()
{
  Xform xf;
  xform_Identity(&xf);
  xform_BillboardY(&xf);
  mstack_Push(&xf);
}

void PushBillboardX()
{
  Xform xf;
  xform_Identity(&xf);
  xform_BillboardX(&xf);
  mstack_Push(&xf);
}

// A random value in [-1, 1].
float Signed()
{
  return 2.0f * rand_Float() - 1.0f;
}

void SparkAt(const float* position, int instance, float strength)
{
  collpart_SpawnObject(position, static_cast<uint32_t>(instance), strength);
}
} // namespace

float storm_SlotRed(int slot)
{
  // A slot out of range reads as dark, so whatever follows it stays unlit.
  if (slot < 0 || slot >= LIGHT_COLOR_SLOTS)
    return 0.0f;
  return light_ColorSlots[slot][2];
}

// ---- the storm ----------------------------------------------------------------------------------

void storm_OnTripwire(WorldOb*, int argument, int forward)
{
  // Argument 0 switches the storm on when crossed forward and off when crossed backward; any other
  // argument does the reverse.
  const int on = argument == 0 ? (forward ? 1 : 0) : (forward ? 0 : 1);
  storm_State.active = on;
  for (Light& l : storm_State.lights)
    light_Enable(&l, on);
}

void storm_Update()
{
  StormState& s = storm_State;
  if (!s.active)
    return;
  if (s.rumblePending)
  {
    // The flash is noticed with the delay at 0, so the sound comes on the 11th call after it.
    if (++s.rumbleDelay >= STORM_RUMBLE_DELAY)
    {
      audio_Call(STORM_RUMBLE_SOUND, 255, 127, 17, 112);
      s.rumblePending = 0;
      s.sinceRumble = 0;
    }
  }
  else
  {
    // The gap is counted from the last rumble and stands still while one is pending. After a
    // rumble the 32nd call is the first that can notice a flash, so two rumbles are at least 43
    // calls apart. A reset also starts the count at 0, which keeps early flashes silent.
    if (s.sinceRumble >= STORM_RUMBLE_GAP && storm_SlotRed(14) > 0.0f)
    {
      s.rumblePending = 1;
      s.rumbleDelay = 0;
    }
    ++s.sinceRumble;
  }
  for (Light& l : s.lights)
    mesh3d_AddLight(&l);
}

void storm_Reset()
{
  static const float kNile[3][3] = {{-1, -1, -1}, {1, -1, 1}, {1, -0.25f, -1}};
  static const float kOther[3][3] = {{1, 1, 1}, {-1, 1, 1}, {1, 1, -1}};
  // The directions depend on the track, so the race's track must be set before the reset runs.
  const float(*dirs)[3] = race_State.track == 5 ? kNile : kOther;
  for (int i = 0; i < 3; ++i)
  {
    Light& l = storm_State.lights[i];
    light_InitDirectionalType3(&l, dirs[i][0], dirs[i][1], dirs[i][2], 1.0f);
    light_SetColorMode(&l, 19 + i);
    light_Enable(&l, 0);
  }
  storm_State.active = 0;
  storm_State.rumblePending = 0;
  storm_State.rumbleDelay = 0;
  storm_State.sinceRumble = 0;
  sparkle_ClearList();
}

// ---- lightning arcs -----------------------------------------------------------------------------

int arc_Create(WorldOb* ob, int)
{
  auto* a = static_cast<ArcRecord*>(level_AllocClear(sizeof(ArcRecord)));
  if (!a)
    return 2;
  // Subtypes 41 to 44 follow slots 19 to 22.
  a->slot = ob->obSubtype - 22;
  // The bolt's segments stack from the highest point of the mesh's parts.
  float top = 0.0f;
  if (Mesh3dObject* m = MeshOf(ob))
  {
    auto* recs = reinterpret_cast<MeshRecord*>(console::ee::HostPtr<MeshRecord>(m->meshes));
    for (uint32_t i = 0; recs && i < m->meshCount; ++i)
    {
      const MeshBounds& b = recs[i].bounds;
      float h = b.center[1] + b.radius;
      if (b.cornerCount > 0)
      {
        h = b.corners[0][1];
        for (uint32_t c = 1; c < b.cornerCount && c < 8; ++c)
          h = b.corners[c][1] > h ? b.corners[c][1] : h;
      }
      // The first part replaces the starting 0, so a mesh wholly below its origin still gets its
      // true, negative top.
      top = (i == 0 || h > top) ? h : top;
    }
  }
  // Taking off 0.5 makes each segment start slightly inside the one below.
  a->top = top - 0.5f;
  SetRec(ob, a);
  // The arc stays hidden until its slot lights up, and the draw turns the pieces to the camera
  // itself.
  ob->flags = (ob->flags | WORLDOB_HIDDEN | WORLDOB_NO_INTEGRATE) & ~WORLDOB_FACE_CAMERA;
  ob->update = arc_Update;
  ob->draw = arc_Draw;
  return 0;
}

void arc_Update(WorldOb* ob)
{
  ArcRecord* a = Rec<ArcRecord>(ob);
  const float red = storm_SlotRed(a->slot);
  if (!(ob->flags & WORLDOB_HIDDEN))
  {
    // The update that sees the flash shows only the base flash. Steps 1 to 3 then add the segments
    // from the bottom up, step 4 ends the base flash, steps 5 to 9 remove the segments in the same
    // order, and step 10 hides the object. A slot that stays lit starts a new bolt on the next
    // update.
    switch (++a->step)
    {
    case 1:
    {
      const float r1 = Signed(), r2 = Signed(), r3 = Signed();
      const auto A = static_cast<int32_t>(7280.0f * r1);
      const auto B = static_cast<int32_t>(7280.0f * r2);
      const auto C = static_cast<int32_t>(7280.0f * r3);
      // The three random tilts are shared between the pieces, each within 7280 units, about 40
      // degrees at 65536 to the turn. The last segment's -1 ends the chain.
      a->segments[0] = {r2 <= 0.0f ? 1 : 0, {A, B, B, C}, {1, 1}};
      a->segments[1] = {r3 > 0.0f ? 1 : 0, {A, B, C, A}, {0, 0}};
      a->segments[2] = {-1, {C, B, A, C}, {0, 0}};
      break;
    }
    case 2:
      a->segments[1].visible[0] = a->segments[1].visible[1] = 1;
      break;
    case 3:
      a->segments[2].visible[0] = a->segments[2].visible[1] = 1;
      break;
    case 4:
      a->baseFlash = 0;
      break;
    case 5:
      a->segments[0].visible[0] = a->segments[0].visible[1] = 0;
      break;
    case 6:
      a->segments[1].visible[1] = 0;
      break;
    case 7:
      a->segments[1].visible[0] = 0;
      break;
    case 8:
      a->segments[2].visible[1] = 0;
      break;
    case 9:
      a->segments[2].visible[0] = 0;
      break;
    case 10:
      ob->flags |= WORLDOB_HIDDEN;
      break;
    default:
      break;
    }
  }
  else if (red > 0.0f)
  {
    a->step = 0;
    ob->flags &= ~WORLDOB_HIDDEN;
    a->baseFlash = 1;
    for (ArcSegment& s : a->segments)
      s.visible[0] = s.visible[1] = 0;
  }
  // Brightness follows the slot even in mid-bolt, so a bolt fades out if its slot goes dark before
  // step 10.
  a->brightness = red;
}

namespace
{
// One piece of a segment: the mesh's part of that number (the last one for a mesh with fewer).
void DrawPiece(Mesh3dObject* mesh, int piece, const int32_t* angles)
{
  auto* recs = reinterpret_cast<MeshRecord*>(console::ee::HostPtr<MeshRecord>(mesh->meshes));
  if (!recs || mesh->meshCount == 0)
    return;
  const uint32_t index =
      static_cast<uint32_t>(piece) < mesh->meshCount ? uint32_t(piece) : mesh->meshCount - 1;
  Xform xf;
  xform_FromEuler(&xf, 0, angles[0], angles[1]);
  mstack_Push(&xf);
  PushBillboardY();
  mesh3d_DrawMeshCulled(mesh, &recs[index], 15, 1);
  mstack_PopN(2);
}
} // namespace

void arc_Draw(WorldOb* ob)
{
  ArcRecord* a = Rec<ArcRecord>(ob);
  Mesh3dObject* mesh = MeshOf(ob);
  if (!mesh)
    return;
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetAlpha(a->brightness);
  const int depth = gfx_SetDepthMode(2);
  if (a->baseFlash)
  {
    PushBillboardY();
    mesh3d_DrawObject(mesh, 15, 1);
    mstack_Pop();
  }
  int pushed = 0;
  // The transforms pile up, each segment standing on the one before. They are pushed for invisible
  // pieces too, so the upper segments keep their place once the lower ones vanish. With selectors
  // 0, 1 and -1 this pushes 2 + 2 + 1 = 5 matrices.
  for (const ArcSegment& s : a->segments)
  {
    Xform up;
    xform_Translation(&up, 0.0f, a->top, 0.0f);
    mstack_Push(&up);
    ++pushed;
    const int first = (s.selector == 0 || s.selector == 1) ? s.selector : 0;
    const int other = 1 - first;
    if (s.visible[first])
      DrawPiece(mesh, first, &s.angles[2 * first]);
    if (s.visible[other])
      DrawPiece(mesh, other, &s.angles[2 * other]);
    if (s.selector < 0)
      break;
    Xform turn;
    // The next segment continues along the piece drawn second: selector 0 draws piece 0, then
    // piece 1, and turns by piece 1's angles.
    xform_FromEuler(&turn, 0, s.angles[2 * other], s.angles[2 * other + 1]);
    mstack_Push(&turn);
    ++pushed;
  }
  mstack_PopN(pushed);
  gfx_SetDepthMode(depth);
  mesh3d_RestoreColorState(saved);
}

// ---- lanterns -----------------------------------------------------------------------------------

int lantern_Create(WorldOb* ob, int instance)
{
  auto* l = static_cast<LanternRecord*>(level_AllocClear(sizeof(LanternRecord)));
  if (!l)
    return 0;
  static const float kAmplitude[3] = {7281.667f, 4551.042f, 1820.417f};
  // Subtype 67 gives k = 7: mode 1, slot 23 + 4 / 3 = 24 and the middle amplitude. Subtypes 60 to
  // 62 flicker without a slot.
  const int k = ob->obSubtype - 60;
  l->mode = k < 3 ? 0 : 1;
  l->slot = k < 3 ? 0 : 23 + (k - 3) / 3;
  l->amplitude = kAmplitude[k % 3];
  l->glow = static_cast<Mesh3dObject*>(obsys_Load("GGFGLOWCAH0"));
  l->instance = instance;
  l->phase = instance * 13;
  l->shift = 10;
  // The yaw is kept because every update rebuilds the whole orientation from angles.
  l->yaw = orient_GetYaw(&ob->orient);
  SetRec(ob, l);
  ob->update = lantern_Update;
  ob->draw = lantern_Draw;
  return 0;
}

void lantern_Update(WorldOb* ob)
{
  LanternRecord* l = Rec<LanternRecord>(ob);
  // A shift of 10 advances the angle by 1024 a frame, so a swing repeats every 64 frames; the
  // phase keeps neighbouring instances out of step.
  const uint32_t t = (gameloop_FrameCounter + static_cast<uint32_t>(l->phase)) << l->shift;
  const auto roll = static_cast<int32_t>(l->amplitude * math_Sin(static_cast<int32_t>(t & 0xFFFF)));
  orient_SetEuler(&ob->orient, l->yaw, 0, roll);
  worldob_UpdateBounds(ob, 0);
  // This offset must match the draw's translation, or sparks would appear away from the glow.
  const float below[3] = {0.0f, -6.5f, 0.0f};
  orient_LocalToWorld(l->glowPos, below, &ob->orient);
  if (l->mode == 0)
  {
    l->brightness = 1.0f - 0.35f * rand_Float();
    return;
  }
  const float red = storm_SlotRed(l->slot);
  if (red > 0.3f)
  {
    l->brightness = red;
    if (red > 0.6f)
      SparkAt(l->glowPos, l->instance, red);
  }
  else
    l->brightness = 0.0f;
}

void lantern_Draw(WorldOb* ob)
{
  LanternRecord* l = Rec<LanternRecord>(ob);
  Mesh3dObject* mesh = MeshOf(ob);
  // In build-only mode the glow is submitted whatever its brightness, since a dark lantern would
  // otherwise leave it out.
  if (BuildOnly())
  {
    if (mesh)
      mesh3d_DrawObject(mesh, 15, 1);
    if (l->glow)
      mesh3d_DrawObject(l->glow, 15, 1);
    return;
  }
  if (mesh)
    mesh3d_DrawObject(mesh, 15, 1);
  const float b = l->brightness;
  if (b <= 0.0f || !l->glow)
    return;
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  Xform down;
  xform_Translation(&down, 0.0f, -6.5f, 0.0f);
  mstack_Push(&down);
  PushBillboardY();
  // The tint shifts with brightness: 0.5 gives an even 0.95, and 1.0 gives 0.9, 0.9, 1.0.
  mesh3d_SetColor(1.0f - 0.1f * b, 1.0f - 0.1f * b, 0.9f + 0.1f * b, 1.0f);
  mesh3d_SetAlpha(b);
  mesh3d_DrawObject(l->glow, 15, 1);
  mstack_PopN(2);
  mesh3d_RestoreColorState(saved);
}

// ---- light-synchronised glows -------------------------------------------------------------------

int syncglow_Create(WorldOb* ob, int instance)
{
  if (ob->obSubtype < 20 || ob->obSubtype > 23)
    return 2;
  auto* g = static_cast<SyncGlowRecord*>(level_AllocClear(sizeof(SyncGlowRecord)));
  if (!g)
    return 2;
  // Subtypes 20 to 23 follow slots 23 to 26, the same ones the slot-driven lanterns use.
  g->slot = 23 + (ob->obSubtype - 20);
  g->instance = instance;
  SetRec(ob, g);
  ob->flags = (ob->flags | WORLDOB_HIDDEN) & ~WORLDOB_FACE_CAMERA;
  ob->update = syncglow_Update;
  ob->draw = syncglow_Draw;
  return 0;
}

void syncglow_Update(WorldOb* ob)
{
  SyncGlowRecord* g = Rec<SyncGlowRecord>(ob);
  const float red = storm_SlotRed(g->slot);
  if (red > 0.6f)
    SparkAt(ob->orient.pos, g->instance, red);
  // Red above 0.3 shows the glow and above 0.6 also sparks. Below that the old brightness remains,
  // so the hidden flag alone keeps the glow dark.
  if (red > 0.3f)
  {
    ob->flags &= ~WORLDOB_HIDDEN;
    g->brightness = red;
  }
  else
    ob->flags |= WORLDOB_HIDDEN;
}

void syncglow_Draw(WorldOb* ob)
{
  SyncGlowRecord* g = Rec<SyncGlowRecord>(ob);
  Mesh3dObject* mesh = MeshOf(ob);
  if (!mesh)
    return;
  const float b = g->brightness;
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetColor(1.0f - 0.07f * b, 1.0f - 0.07f * b, 0.93f + 0.07f * b, 1.0f);
  mesh3d_SetAlpha(b);
  PushBillboardX();
  PushBillboardY();
  mesh3d_DrawObject(mesh, 15, 1);
  mstack_PopN(2);
  mesh3d_RestoreColorState(saved);
}
