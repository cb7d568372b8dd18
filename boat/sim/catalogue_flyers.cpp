// catalogue_flyers.cpp -- the birds and flyers of class 11: orbiting flyers (some flapping), the
// wheeling flock, flock lines in a V and the take-off flyers that tripwires send up.
#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/orient.h"
#include "boat/engine/rand.h"
#include "boat/engine/sim.h"
#include "boat/sim/catalogue.h"
#include "boat/sim/catalogue_common.h"
#include "boat/sim/game.h"

using catalogue::DrawLods;
using catalogue::MeshOf;
using catalogue::NewRec;
using catalogue::Rec;
using catalogue::SetRec;

// Gives class 11 objects their flight. flyer_OnObject picks a create function by subtype; that
// function loads meshes or an animation named after the object's own mesh, fills a cleared record,
// hangs it on the object and sets the hooks, which read the record back. A failed load or
// allocation returns before the hooks are set, so the object stays as placed; an orbiting flyer
// whose variants fail to load only loses its flapping. The take-off flyers also share the flags
// below: a tripwire sets one by its argument, and the updates of the matching subtype read it
// through a pointer.
int32_t takeoff_Flags[TAKEOFF_FLAGS];

namespace
{
int32_t Ang(float v)
{
  return static_cast<int32_t>(v);
}

// The object's mesh name with index 10 set to each of the characters, loaded; false when one is
// missing.
bool LoadVariants(WorldOb* ob, const char* chars, int n, Mesh3dObject** out)
{
  char name[12];
  if (!catalogue_MeshName(MeshOf(ob), name))
    return false;
  // Stops at the first missing mesh, which leaves the rest of out unwritten; the callers use the
  // array only after a true result.
  for (int k = 0; k < n; ++k)
  {
    name[10] = chars[k];
    if (!(out[k] = catalogue_LoadMesh(name)))
      return false;
  }
  return true;
}

// The animation named from the object's mesh name with its type letter 'A'.
bool LoadAnim(WorldOb* ob, AnimState* state)
{
  char name[12];
  if (!catalogue_MeshName(MeshOf(ob), name))
    return false;
  name[0] = 'A';
  return anim_Load(name, state) != nullptr;
}

int FrameCount(const AnimState* state)
{
  const AnimObject* a = state->anim.get();
  return a ? a->frameCount : 0;
}
} // namespace

// Wraps by count - 1 because the cycle runs over frames 1 to count - 1 and leaves out frame 0:
// with 20 frames, 20 becomes 1 and 21 becomes 2. A count below 2 has to leave early, since with a
// count of 1 the loop would subtract 0 for ever. Values below 1 are not raised, so f has to be
// positive already.
int flock_WrapFrame(int f, int count)
{
  if (count < 2)
    return 1;
  while (f >= count)
    f -= count - 1;
  return f;
}

// ---- orbiting flyers ---------------------------------------------------------------------------

int orbitflyer_Create(WorldOb* ob, int instance)
{
  struct Kind
  {
    float radius, speed, bob;
    int32_t phase;
  };
  static constexpr Kind KINDS[3] = {{250, 195, 30, 3}, {175, 185, 15, 2}, {100, 175, 10, 1}};
  const int sub = ob->obSubtype;
  const bool flaps = sub >= 6;
  // Subtypes 1 to 3 and 6 to 8 both map to kinds 0 to 2: subtype 7 gives 6 % 5 % 3 = 1.
  const Kind& k = KINDS[(sub - 1) % 5 % 3];
  auto* rec = NewRec<OrbitFlyerRecord>();
  if (!rec)
    return 0;
  // The number sets the start angle and, through its lowest bit, the direction. Flapping kinds add
  // 3, an odd number, so they circle against the plain kind of the same instance: for instance 0,
  // subtype 1 gets 3 and speed -195, subtype 6 gets 6 and speed 195.
  const int32_t phaseNumber = instance + (flaps ? k.phase + 3 : k.phase);
  rec->radius = k.radius;
  rec->speed = (phaseNumber & 1) ? -k.speed : k.speed;
  rec->bob = k.bob;
  std::memcpy(rec->centre, ob->orient.pos, sizeof(rec->centre));
  rec->angle = phaseNumber * 7500;
  if (flaps)
    rec->canFlap = LoadVariants(ob, "01", 2, rec->meshes) && LoadAnim(ob, &rec->anim);
  SetRec(ob, rec);
  ob->update = orbitflyer_Update;
  // Without its variants the object keeps the draw it had and still orbits.
  if (rec->canFlap)
    ob->draw = orbitflyer_Draw;
  return 0;
}

void orbitflyer_Update(WorldOb* ob)
{
  auto* rec = Rec<OrbitFlyerRecord>(ob);
  rec->angle += Ang(static_cast<float>(gameloop_FrameTicks) * rec->speed);
  const int32_t a = rec->angle;
  const float s = math_Sin(a);
  ob->orient.pos[0] = rec->centre[0] + rec->radius * math_Cos(a);
  ob->orient.pos[2] = rec->centre[2] + rec->radius * s;
  ob->orient.pos[1] = rec->centre[1] + rec->bob * s;
  // The cube keeps the pitch small until the flyer nears the top or bottom of its bob, where it
  // reaches 3000 either way. The roll stays between 2000 and 6000, so the lean never changes side.
  const int32_t pitch = Ang(-3000.0f * s * s * s);
  const int32_t roll = Ang(4000.0f + 2000.0f * s);
  // Negative speed runs round the circle the other way, so the heading is shifted by 32768 and the
  // roll mirrored.
  if (rec->speed < 0)
    orient_SetEuler(&ob->orient, 32768 - a, pitch, -roll);
  else
    orient_SetEuler(&ob->orient, -a, pitch, roll);
  if (rec->canFlap)
  {
    if (rec->flapping > 0)
    {
      // A zero return uses up one of the six rounds set below; when none is left, orbitflyer_Draw
      // goes back to the still mesh.
      if (!anim_NextFrame(&rec->anim))
        --rec->flapping;
    }
    else if (gameloop_FrameCounter % 4 == 3 && rand_Chance(0.1f))
      rec->flapping = 6;
  }
  worldob_UpdateBounds(ob, 0);
}

void orbitflyer_Draw(WorldOb* ob)
{
  auto* rec = Rec<OrbitFlyerRecord>(ob);
  if (rec->flapping > 0)
    anim_DrawFrame(rec->meshes[1], &rec->anim, rec->anim.frame);
  else
    DrawLods(rec->meshes[0]);
}

// ---- the wheeling flock ------------------------------------------------------------------------

int flock_Create(WorldOb* ob, int instance)
{
  static constexpr float CENTRES[FLOCK_BIRDS][3] = {{2, -1, -30},    {-2, 0.5f, 5}, {6, -2.5f, 30},
                                                    {-30, 3.5f, -4}, {30, 5, 22},   {30, -8, -7},
                                                    {-23, 5, -30},   {-8, 22, -14}};
  // Loading into a local array first means that no record is allocated when a mesh is missing.
  Mesh3dObject* meshes[FLOCK_MESHES];
  if (!LoadVariants(ob, "ABCDEFGHIJKLM", FLOCK_MESHES, meshes))
    return 0;
  auto* rec = NewRec<FlockRecord>();
  if (!rec)
    return 0;
  std::memcpy(rec->meshes, meshes, sizeof(meshes));
  for (int k = 0; k < FLOCK_BIRDS; ++k)
  {
    rec->frame[k] = (k + 2) % FLOCK_MESHES;
    rec->angle[k] = (2 * instance + k) * 3456;
    std::memcpy(rec->pos[k], CENTRES[k], sizeof(rec->pos[k]));
  }
  SetRec(ob, rec);
  ob->update = flock_Update;
  ob->draw = flock_Draw;
  return 0;
}

void flock_Update(WorldOb* ob)
{
  // This table decides the paths: the copy in flock_Create only places the birds until the first
  // update, which overwrites every position.
  static constexpr float CENTRES[FLOCK_BIRDS][3] = {{2, -1, -30},    {-2, 0.5f, 5}, {6, -2.5f, 30},
                                                    {-30, 3.5f, -4}, {30, 5, 22},   {30, -8, -7},
                                                    {-23, 5, -30},   {-8, 22, -14}};
  auto* rec = Rec<FlockRecord>(ob);
  const int32_t ticks = static_cast<int32_t>(gameloop_FrameTicks);
  for (int k = 0; k < FLOCK_BIRDS; ++k)
  {
    const bool even = (k & 1) == 0;
    rec->angle[k] += even ? 885 * ticks : -885 * ticks;
    const int32_t a = rec->angle[k];
    const float s = even ? math_Cos(-a) : math_Sin(a);
    rec->pos[k][0] = CENTRES[k][0] + 50.0f * math_Cos(a);
    rec->pos[k][1] = CENTRES[k][1] + 52.0f * s;
    rec->pos[k][2] = CENTRES[k][2] + 50.0f * s;
    rec->frame[k] = (rec->frame[k] + 1) % FLOCK_MESHES;
  }
}

// Only the positions in the record move, not the object's own, which is why flock_Update does not
// touch the object's bounds.
void flock_Draw(WorldOb* ob)
{
  auto* rec = Rec<FlockRecord>(ob);
  for (int k = 0; k < FLOCK_BIRDS; ++k)
  {
    Xform xf;
    const int32_t turn = -rec->angle[k] + ((k & 1) == 0 ? 32768 : 0);
    mstack_Push(xform_RotYTransVec(&xf, turn, rec->pos[k]));
    DrawLods(rec->meshes[rec->frame[k]]);
    mstack_Pop();
  }
}

// ---- flock lines
// ---------------------------------------------------------------------------------

int flockline_Create(WorldOb* ob, int instance)
{
  auto* rec = NewRec<FlockLineRecord>();
  if (!rec)
    return 0;
  if (!LoadAnim(ob, &rec->anim))
    return 0;
  // Subtypes 16 to 20 give runs of 1000 to 5000 units.
  rec->runLength = 1000.0f * static_cast<float>(ob->obSubtype - 15);
  for (int i = 0; i < 3; ++i)
    rec->velocity[i] = 2.75f * ob->orient.rot[6 + i];
  std::memcpy(rec->start, ob->orient.pos, sizeof(rec->start));
  rec->frame = flock_WrapFrame(instance + 5, FrameCount(&rec->anim));
  SetRec(ob, rec);
  ob->update = flockline_Update;
  ob->draw = flockline_Draw;
  return 0;
}

void flockline_Update(WorldOb* ob)
{
  auto* rec = Rec<FlockLineRecord>(ob);
  if (++rec->frame >= FrameCount(&rec->anim))
    rec->frame = 1;
  for (int i = 0; i < 3; ++i)
    ob->orient.pos[i] += rec->velocity[i];
  rec->run += 2.75f;
  // At 2.75 a step, a run of 1000 ends on the 364th update, when run is 1001. Copying the start
  // back also drops the rounding that the additions left in the position.
  if (rec->run > rec->runLength)
  {
    rec->run = 0;
    std::memcpy(ob->orient.pos, rec->start, sizeof(rec->start));
  }
  worldob_UpdateBounds(ob, 0);
}

// Draws a leader and two arms of four from one mesh and one animation. The pushes nest, so offsets
// add up and the last bird of the first arm sits at (60, 0, -80); the pop of four returns to the
// leader before the second arm. Frames add up too, and the second arm goes on from the first: with
// 20 frames and the leader at 1, the arms show 9, 12, 2, 8 and 10, 19, 13, 19.
void flockline_Draw(WorldOb* ob)
{
  static constexpr int STEPS_A[4] = {8, 3, 9, 6};
  static constexpr int STEPS_B[4] = {2, 9, 13, 6};
  static constexpr float PUSH_B[4][3] = {
      {-15, 1, -20}, {-15, -1, -20}, {-15, 1, -20}, {-15, -1, -20}};
  auto* rec = Rec<FlockLineRecord>(ob);
  Mesh3dObject* mesh = MeshOf(ob);
  const int count = FrameCount(&rec->anim);
  anim_DrawFrame(mesh, &rec->anim, rec->frame);
  Xform xf;
  int f = rec->frame;
  for (int k = 0; k < 4; ++k)
  {
    mstack_Push(xform_Translation(&xf, 15, 0, -20));
    f = flock_WrapFrame(f + STEPS_A[k], count);
    anim_DrawFrame(mesh, &rec->anim, f);
  }
  mstack_PopN(4);
  for (int k = 0; k < 4; ++k)
  {
    mstack_Push(xform_TranslationVec(&xf, PUSH_B[k]));
    f = flock_WrapFrame(f + STEPS_B[k], count);
    anim_DrawFrame(mesh, &rec->anim, f);
  }
  mstack_PopN(4);
}

// ---- take-off flyers
// -------------------------------------------------------------------------------

void takeoff_ResetFlags()
{
  for (int32_t& f : takeoff_Flags)
    f = 0;
}

// Only a forward crossing counts, and the range check guards the array against other arguments. A
// flag stays set until takeoff_ResetFlags, so crossing again changes nothing.
void takeoff_OnTripwire(WorldOb* crosser, int argument, int forward)
{
  (void)crosser;
  if (forward && argument >= 0 && argument < TAKEOFF_FLAGS)
    takeoff_Flags[argument] = 1;
}

int takeoff_Create(WorldOb* ob, int instance)
{
  static constexpr float CLIMB[4] = {0.33f, 0.4f, 0.47f, 0.54f};
  static constexpr int32_t PITCH[4] = {-5405, -6552, -7698, -8845};
  Mesh3dObject* meshes[2];
  if (!LoadVariants(ob, "01", 2, meshes))
    return 0;
  auto* rec = NewRec<TakeoffRecord>();
  if (!rec)
    return 0;
  if (!LoadAnim(ob, &rec->anim))
    return 0;
  // The tripwire's argument is the subtype less 25: argument 0 releases subtype 25.
  rec->flag = &takeoff_Flags[ob->obSubtype - 25];
  std::memcpy(rec->meshes, meshes, sizeof(meshes));
  const int i = instance & 3;
  // The climb value replaces the vertical part of the heading, and the division makes the
  // direction unit length so that speed is the true distance per update. A level unit heading with
  // 0.33 has length 1.053 and climbs 0.313 per unit flown.
  const float d[3] = {ob->orient.rot[6], CLIMB[i], ob->orient.rot[8]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k)
    rec->dir[k] = d[k] / len;
  rec->speed = 8.5f + 3.5f * rand_Float();
  rec->pitch = PITCH[i];
  rec->yaw = orient_GetYaw(&ob->orient);
  rec->alpha = 1.0f;
  SetRec(ob, rec);
  ob->update = takeoff_Update;
  ob->draw = takeoff_Draw;
  return 0;
}

// Runs through three states: resting on the water until the flag is set, waiting for a 15 percent
// chance on each update so that a group leaves raggedly, then flying. The first step is cut to
// 0.35 of the speed and is not added to the distance.
void takeoff_Update(WorldOb* ob)
{
  auto* rec = Rec<TakeoffRecord>(ob);
  float* pos = ob->orient.pos;
  if (!*rec->flag)
  {
    pos[1] = water_GetHeight(nullptr, pos[0], pos[2]);
    worldob_UpdateBounds(ob, 0);
    return;
  }
  if (!rec->started)
  {
    if (!rand_Chance(0.15f))
      return;
    rec->started = 1;
    orient_SetEuler(&ob->orient, rec->yaw, rec->pitch, 0);
    for (int k = 0; k < 3; ++k)
      pos[k] += 0.35f * rec->speed * rec->dir[k];
    worldob_UpdateBounds(ob, 0);
    return;
  }
  for (int k = 0; k < 3; ++k)
    pos[k] += rec->speed * rec->dir[k];
  pos[0] += 7.65f * (rand_Float() - 0.5f);
  pos[2] += 7.65f * (rand_Float() - 0.5f);
  rec->distance += rec->speed;
  // At speed 10 the fade starts on the 168th flying update; 74 multiplications by 0.96 then bring
  // alpha below 0.05, and the object is frozen.
  if (rec->distance > 1675.0f)
  {
    rec->alpha *= 0.96f;
    if (rec->alpha < 0.05f)
      ob->flags |= WORLDOB_FROZEN;
  }
  worldob_UpdateBounds(ob, 0);
}

void takeoff_Draw(WorldOb* ob)
{
  auto* rec = Rec<TakeoffRecord>(ob);
  if (!rec->started)
  {
    DrawLods(rec->meshes[0]);
    return;
  }
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SetAlpha(rec->alpha);
  anim_DrawAndStep(rec->meshes[1], &rec->anim);
  mesh3d_RestoreColorState(saved);
}

// These ranges keep the subtype arithmetic in the create functions valid, such as the flag index
// and the run length. Other subtypes are left untouched.
int flyer_OnObject(WorldOb* ob, int instance)
{
  const int sub = ob->obSubtype;
  if ((sub >= 1 && sub <= 3) || (sub >= 6 && sub <= 8))
    return orbitflyer_Create(ob, instance);
  if (sub == 11)
    return flock_Create(ob, instance);
  if (sub >= 16 && sub <= 20)
    return flockline_Create(ob, instance);
  if (sub >= 25 && sub <= 29)
    return takeoff_Create(ob, instance);
  return 0;
}
