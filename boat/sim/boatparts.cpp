// boatparts.cpp -- the shared pieces of the boat types' set-up, frame and draw.
#include "boat/sim/boatparts.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/particle.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/boatfire.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"

namespace ee = console::ee;

// Returns the cleared record, or null when it does not fit or when a kind other than the player's
// cannot borrow the player hull. For the player kind `bounds` is left untouched and `*collision`
// stays null.
void* boatparts_Begin(int boat, int kind, RacerRecord* racer, uint32_t bytes, const char* upperName,
                      BoatHullBounds* bounds, void** collision)
{
  *collision = nullptr;
  void* state = boatkit::Begin(racer, kind, bytes, upperName);
  if (!state)
    return nullptr;
  if (kind != BOAT_LOD_PLAYER && !boattypes_BorrowPlayerHull(boat, bounds, collision))
    return nullptr;
  return state;
}

// The point light itself is made at the origin and the boat-relative offset goes into `local`. It
// ends switched off, so it must be enabled before it shows.
void boatparts_AttachLight(WorldLight* wl, WorldOb* ob, int mode, const float offset[3],
                           float range, uint32_t word)
{
  worldlight_Attach(wl, ob);
  light_InitPoint(&wl->light, 0.0f, 0.0f, 0.0f, range, 0.0f);
  light_SetIntensity(&wl->light, 1.0f);
  light_SetColorMode(&wl->light, mode);
  wl->templateFlags = word;
  for (int i = 0; i < 3; ++i)
    wl->local[i] = offset[i];
  worldob_AddLight(ob, wl);
  light_Enable(&wl->light, 0);
}

uint32_t boatparts_FreeTexture()
{
  return static_cast<uint32_t>(boatkit::FreeTexture());
}

// Overwrites the template's position and owner on each call, so one template can serve several
// boats in turn. `ob` must not be null.
void boatparts_Spawn(PoolParticle* t, RacerRecord* racer, const WorldOb* ob)
{
  t->x = ob->orient.pos[0];
  t->y = ob->orient.pos[1];
  t->z = ob->orient.pos[2];
  (&t->flags)[MISSBEHAVE_OWNER_WORD] = ee::AddrOf(racer);
  particle_Alloc(t, 0);
}

void boatparts_DrawPropellers(const BoatPropeller* p, const RacerRecord* racer, int32_t* angle,
                              const float (*offsets)[3], int count)
{
  const int32_t step = boats_PropellerStep(racer->tachometer);
  *angle += step;
  // The blurred texture goes with a step of exactly -32768; any other step takes the sharp one.
  boatkit::SetTexture(p->mesh, step == -32768 ? p->blurTexture : p->texture);
  for (int i = 0; i < count; ++i)
  {
    Xform xf;
    // Propeller 0 turns by the angle and the rest by its negative, so a pair counter-rotates from
    // one stored value.
    xform_RotZTrans(&xf, i == 0 ? *angle : -*angle, offsets[i][0], offsets[i][1], offsets[i][2]);
    boatkit::DrawAt(p->mesh, &xf);
  }
}

// Draws nothing: it picks the texture and moves the angle, leaving the drawing to the caller. The
// choice follows the physics' boost request, not the tachometer as in boatparts_DrawPropellers.
void boatparts_StepEnginePropellers(const BoatPropeller* p, const RacerRecord* racer,
                                    int32_t* angle)
{
  const bool boosting = racer->physBoat.boostRequest != 0;
  boatkit::SetTexture(p->mesh, boosting ? p->blurTexture : p->texture);
  *angle -= boosting ? 24576 : 6371;
}

// The list holds pointers to the propeller's own fields, so `p` has to stay where it is until the
// load has run.
void boatparts_AddPropellerLoads(BoatPropeller* p, ObsysLoadPair* list, int* k)
{
  list[(*k)++] = {&p->mesh, "GBBBOATPRP0"};
  list[(*k)++] = {&p->texture, "TBBBOATPR10"};
  list[(*k)++] = {&p->blurTexture, "TBBBOATPR11"};
}

// Loads the same three propeller objects as boatparts_AddPropellerLoads, but with the fire between
// the mesh and its two textures.
void boatparts_AddPropellerAndFireLoads(BoatPropeller* p, PilotFireSet* fire,
                                        const PilotFireNames& names, ObsysLoadPair* list, int* k)
{
  list[(*k)++] = {&p->mesh, "GBBBOATPRP0"};
  boatfire_AddLoads(fire, names, list, k);
  list[(*k)++] = {&p->texture, "TBBBOATPR10"};
  list[(*k)++] = {&p->blurTexture, "TBBBOATPR11"};
}

bool boatparts_LoadPropellerAndFire(const ObsysLoadPair* own, BoatPropeller* p, const char* flames,
                                    boatkit::FlameMeshes* meshes, void** textures,
                                    const char* message)
{
  // The boat's own, the propeller's 3, the flames' 12 and the textures, then the end.
  ObsysLoadPair list[8 + 3 + 12 + MISSBEHAVE_FIRE_TEXTURES + 1] = {};
  int k = 0;
  // Takes entries up to the first null name and no more than eight; a ninth would be ignored.
  for (; k < 8 && own[k].name; ++k)
    list[k] = own[k];
  boatparts_AddPropellerLoads(p, list, &k);
  const boatkit::FlameNames names(flames);
  boatkit::AddNineStateFireLoads(names, meshes, textures, list, &k);
  return boatkit::LoadList(list, message) != 0;
}

bool boatparts_LoadPropellerAndPilotFire(BoatPropeller* p, PilotFireSet* fire, const char* flames,
                                         const char* parts, EngineFlame* exhaust,
                                         const char* message)
{
  ObsysLoadPair list[56] = {};
  int k = 0;
  const boatkit::FlameNames names(flames, parts);
  // The 16 bytes leave room for a prefix of 11 characters before the four-character suffix and the
  // terminator; "GBB" gives "GBBFLP3" and "GBBFLP4".
  char glow[2][16];
  std::snprintf(glow[0], sizeof glow[0], "%sFLP3", parts);
  std::snprintf(glow[1], sizeof glow[1], "%sFLP4", parts);
  boatparts_AddPropellerAndFireLoads(p, fire, boatfire_Names(names, glow[0], glow[1]), list, &k);
  if (exhaust)
    boatparts_AddFlameTextureLoads(exhaust, list, &k);
  return boatkit::LoadList(list, message) != 0;
}

// Records the resting z of the first six vertices. It has to run before boatparts_StretchFlame,
// which overwrites those same values in the mesh.
bool boatparts_TakeFlameDepths(EngineFlame* f, void* copy)
{
  const MeshVertex* v = boatparts_Vertices(copy, 6);
  if (!v)
    return false;
  for (int i = 0; i < 6; ++i)
    f->base[i] = v[i].position[2];
  return true;
}

void boatparts_AddFlameTextureLoads(EngineFlame* f, ObsysLoadPair* list, int* k)
{
  static const char* const kNames[7] = {"TBFENGIFL20", "TBFENGIFL21", "TBFENGIFL22", "TBFENGIFL23",
                                        "TBFENGIFL24", "TBFENGIFL25", "TBFENGIFL26"};
  for (int i = 0; i < 7; ++i)
    list[(*k)++] = {&f->textures[i], kNames[i]};
}

// Scales from the recorded depths, not the current ones, so repeated calls do not compound: a base
// of -4 at level 0.5 gives -2 every time, and level 1 restores the rest shape. A mesh without six
// vertices in its block is left alone.
void boatparts_StretchFlame(const EngineFlame& f, void* copy, float level)
{
  if (MeshVertex* v = boatparts_Vertices(copy, 6))
    for (int i = 0; i < 6; ++i)
      v[i].position[2] = level * f.base[i];
}

// A frame outside 0 to 6 falls back to the first texture.
void* boatparts_FlameTexture(const EngineFlame& f, int frame)
{
  return f.textures[frame >= 0 && frame < 7 ? frame : 0];
}

bool boatparts_LoadPropellerAndFlame(void* copy, BoatPropeller* p, EngineFlame* f,
                                     const char* message)
{
  // Checked before any loading, so a mesh that cannot supply the six depths costs no texture
  // memory.
  if (!boatparts_TakeFlameDepths(f, copy))
  {
    std::printf("%s", message);
    return false;
  }
  ObsysLoadPair list[3 + 7 + 1] = {};
  int k = 0;
  boatparts_AddPropellerLoads(p, list, &k);
  boatparts_AddFlameTextureLoads(f, list, &k);
  return boatkit::LoadList(list, message) != 0;
}

// Plays an `n`-frame deployment forward, then backward, with `count` as the frame. `pilotLead`
// starts the fire that many frames early: with n 30 and a lead of 5, the fire state becomes 2 at
// frame 25 and 5 at frame 30. With a lead of 0 it becomes 2 at frame 30. The early start needs a
// lead of at most n - 2, since the first count tested is 2.
void boatparts_RecordedBoosterStep(RacerRecord* racer, const RecordedBooster& b, int n,
                                   int pilotLead)
{
  const bool seconds = racer->pickupSeconds > 0.0f;
  switch (*b.state)
  {
  case 0:
    if (!seconds)
      return;
    *b.state = 1;
    *b.count = 1;
    *b.fireState = 0;
    if (b.thruster)
      *b.thruster = 0;
    phys_SetBoosterState(&racer->physBoat, 1);
    return;
  case 1:
    if (!seconds)
      return; // waits where it is
    *b.count = static_cast<int16_t>(*b.count + 1);
    if (*b.count >= n)
    {
      *b.state = 2;
      powerup_Activate(powerup_Timer(racer), (racer->flags & RACER_FLAG_LOCAL) ? 1 : 0);
      phys_SetBoosterState(&racer->physBoat, 2);
      *b.fireState = pilotLead ? 5 : 2;
    }
    else if (pilotLead && *b.count == n - pilotLead)
      *b.fireState = 2;
    return;
  case 2:
    if (seconds)
    {
      if (b.thruster)
      {
        // Full steer of 1 aims at -3640, which the mask below stores as 61896. The stored angle
        // therefore stays within 0 to 65535, the range the stowing test in state 3 relies on.
        const auto goal = static_cast<int32_t>(-3640.8335f * racer->controls.steer);
        *b.thruster = math_LerpAngle(*b.thruster, goal, 0.2f) & 0xFFFF;
      }
      return;
    }
    *b.state = 3;
    *b.count = static_cast<int16_t>(n - 1);
    phys_SetBoosterState(&racer->physBoat, 3);
    *b.fireState = 3;
    return;
  case 3:
    // While the thruster is off centre the frame count stands still. The step that snaps it to 0
    // also returns, so the countdown resumes on the next call.
    if (b.thruster && *b.thruster >= 81)
    {
      // Back to centre before the animation plays backward; a value near 65535 (left of
      // centre) eases the shorter way, through 0.
      const int32_t eased = math_LerpAngle(*b.thruster, 0, 0.2f) & 0xFFFF;
      *b.thruster = eased < 81 ? 0 : eased;
      return;
    }
    *b.count = static_cast<int16_t>(*b.count - 1);
    // Stowing began at n - 1, so with n 10 the booster is in after nine counted steps.
    if (*b.count <= 0)
    {
      *b.state = 0;
      phys_SetBoosterState(&racer->physBoat, 0);
    }
    return;
  default:
    return;
  }
}

// Returns the vertex array when its first `count` entries lie wholly inside the mesh's loaded
// block, else null. Callers may then index below `count` and no further.
MeshVertex* boatparts_Vertices(void* mesh, uint32_t count)
{
  auto* m = static_cast<Mesh3dObject*>(mesh);
  if (!m || !m->vertices)
    return nullptr;
  // The header sits directly before the mesh, so the pointer must be the start of a loaded object.
  // The low 24 bits of its word give the size: 0x02000400 means 0x400 bytes.
  const auto* header = static_cast<const LoadedObjectHeader*>(mesh) - 1;
  const uint64_t size = header->kindSize & 0x00FFFFFF;
  const uint64_t start = ee::AddrOf(mesh);
  const uint64_t first = m->vertices;
  // The sums are 64-bit, so an address near the top of the 32-bit range cannot wrap round and
  // pass.
  if (first < start || first + uint64_t(count) * sizeof(MeshVertex) > start + size)
    return nullptr;
  return ee::HostPtr<MeshVertex>(m->vertices);
}
