// hiscore_letters.cpp -- the floating letters of the high-score scene: a pool of world objects
// with rigid bodies and buoyancy rigs placed as strings, two lights with a highlighted range,
// and the table's rows.
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/game/hiscore.h"
#include "boat/game/hiscore_names.h"
#include "boat/game/llstream.h"
#include "port/ps2LinearLoad.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/floatrig.h"
#include "boat/sim/physboat.h"
#include "boat/sim/water.h"

LetterPool letter_Pool;
LetterLight letter_Lights[2];
void* letter_Meshes[LETTER_MESHES];
int32_t letter_HighlightOn, letter_HighlightFirst, letter_HighlightCount;
WorldOb* letter_Boats;
RigidBody* letter_BoatBodies;
PhysBoat* letter_BoatPhysics;
void* letter_BoatModels[HISCORE_MAX_BOAT + 1];
int32_t letter_BoatCount;

namespace
{
constexpr float LETTER_MASS = 300.0f;
constexpr float LETTER_GRAVITY = -32.0f;
constexpr float LETTER_BUOYANCY = 2500.0f;
constexpr float FACING_TORQUE = 1.0e7f;
constexpr uint32_t RIG_BYTES = 96;
static_assert(sizeof(FloatRig) == RIG_BYTES);

static_assert(HISCORE_LETTER_MESH_COUNT == LETTER_MESHES);
const char* const* const MESH_NAMES = HISCORE_LETTER_MESHES;

void ResetLights()
{
  letter_Lights[0] = LetterLight{{-0.5f, 1.0f, 0.1f}, 0.5f, {1.0f, 1.0f, 1.0f, 1.0f}};
  letter_Lights[1] = LetterLight{{-0.25f, 1.0f, 0.25f}, 0.5f, {1.0f, 1.0f, 1.0f, 1.0f}};
}

RigidBody* Body(int i)
{
  return static_cast<RigidBody*>(letter_Pool.bodies) + i;
}

void* Rig(int i)
{
  return static_cast<uint8_t*>(letter_Pool.rigs) + static_cast<size_t>(i) * RIG_BYTES;
}

// Turns a letter back to face forward: a torque about its local vertical axis.
void FaceForward(WorldOb* ob)
{
  if (!ob->body)
    return;
  const float torque[3] = {0.0f, FACING_TORQUE * ob->orient.rot[2], 0.0f};
  rbody_AddTorqueLocal(ob->body.get(), torque);
}

// The two lights the letters are drawn with (normal, highlight), set from letter_Lights.
Light s_lights[2];

void DrawLetterOb(WorldOb* ob)
{
  const int i = letter_Pool.obs ? static_cast<int>(ob - letter_Pool.obs) : -1;
  const bool lit = letter_HighlightOn && i >= letter_HighlightFirst &&
                   i < letter_HighlightFirst + letter_HighlightCount;
  letter_Draw(ob->mesh.get(), lit ? 1 : 0);
}

bool Narrow(char c)
{
  return c == '.' || c == ':';
}

// The level heap's low end before the first row's boat: each boat's physics takes its hull's
// test points from there, given back when the boats go (browsing rebuilds the rows many times).
void* s_boatHeapMark;

void RemoveBoats()
{
  for (int i = 0; i < letter_BoatCount && letter_Boats; ++i)
  {
    if (letter_BoatPhysics)
      phys_RemoveBoat(&letter_BoatPhysics[i]);
    worldob_Remove(&letter_Boats[i]);
  }
  letter_BoatCount = 0;
  if (s_boatHeapMark)
    level_Release(s_boatHeapMark);
  s_boatHeapMark = nullptr;
}
} // namespace

int letter_ResetAll()
{
  hiscore_ResetState();
  return 1;
}

void hiscore_ResetState()
{
  std::memset(&letter_Pool, 0, sizeof(letter_Pool));
  // The boats' memory goes with the track's: none of them may stay on the physics list.
  for (int i = 0; i < letter_BoatCount && letter_BoatPhysics; ++i)
    phys_RemoveBoat(&letter_BoatPhysics[i]);
  letter_Boats = nullptr;
  letter_BoatBodies = nullptr;
  letter_BoatPhysics = nullptr;
  letter_BoatCount = 0;
  s_boatHeapMark = nullptr;
  hiscore_Lights = HiscoreLights{}; // the world-light pool goes with the track too
  for (void*& m : letter_BoatModels)
    m = nullptr;
  letter_HighlightOn = letter_HighlightFirst = letter_HighlightCount = 0;
  ResetLights();
}

int letter_IndexOf(char c)
{
  switch (c)
  {
  case '!':
    return 1;
  case '#':
    return 2;
  case '$':
    return 3;
  case '&':
    return 4;
  case '<':
    return 15;
  case '=':
    return 16;
  case '>':
    return 17;
  case '?':
    return 18;
  case ':':
    return 45;
  case '.':
    return 46;
  default:
    break;
  }
  if (c >= '0' && c <= '9')
    return 5 + (c - '0');
  if (c >= 'A' && c <= 'Z')
    return 19 + (c - 'A');
  return 0;
}

bool letter_LoadFont(int capacity)
{
  ObsysLoadPair list[LETTER_MESHES + 1];
  for (int i = 0; i < LETTER_MESHES; ++i)
    list[i] = ObsysLoadPair{&letter_Meshes[i], MESH_NAMES[i]};
  list[LETTER_MESHES] = ObsysLoadPair{nullptr, nullptr};
  if (obsys_LoadList(list) != -1)
  {
    std::printf("The 3d Floating Font could not be loaded!\n");
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(capacity < 0 ? 0 : capacity);
  letter_Pool.obs = static_cast<WorldOb*>(levelheap_Alloc(n * sizeof(WorldOb), 1));
  letter_Pool.bodies = levelheap_Alloc(n * sizeof(RigidBody), 1);
  letter_Pool.rigs = levelheap_Alloc(n * RIG_BYTES, 1);
  letter_Pool.index = static_cast<int32_t*>(levelheap_Alloc(n * sizeof(int32_t), 1));
  if (!letter_Pool.obs || !letter_Pool.bodies || !letter_Pool.rigs || !letter_Pool.index)
  {
    std::memset(&letter_Pool, 0, sizeof(letter_Pool));
    return false;
  }
  letter_Pool.capacity = capacity;
  letter_Pool.used = 0;
  ResetLights();
  return true;
}

void letter_Create(void* mesh, int index, float x, float z, float scale)
{
  if (index < 0 || index >= letter_Pool.capacity || !letter_Pool.obs)
    return;
  WorldOb* ob = &letter_Pool.obs[index];
  worldob_InitWithMesh(ob, mesh);
  ob->flags = WORLDOB_FLOATS;
  letter_Pool.index[index] = index;
  ob->orient.pos[0] = x;
  ob->orient.pos[2] = z;
  ob->orient.pos[1] = water_GetHeight(nullptr, x, z) + 1.0f;
  ob->scale = scale;
  RigidBody* body = Body(index);
  *body = RigidBody{};
  float tensor[9];
  rbody_CalcMeshInertiaTensor(tensor, mesh, LETTER_MASS, LETTER_MASS);
  rbody_Init(body, &ob->orient, tensor, 0, LETTER_MASS, LETTER_GRAVITY);
  body->AngularFriction_BS[0] = 0.0f;
  body->AngularFriction_BS[1] = 0.5f;
  body->AngularFriction_BS[2] = 0.0f;
  ob->body = body;
  void* rig = Rig(index);
  std::memset(rig, 0, RIG_BYTES);
  if (mesh)
    float_InitRig(rig, &static_cast<const Mesh3dObject*>(mesh)->bounds, &ob->orient, 0, body,
                  LETTER_BUOYANCY);
  ob->rig = rig;
  ob->update = FaceForward;
  ob->draw = DrawLetterOb;
  worldob_Add(ob);
}

int letter_Layout(const char* text, int length, float x, float advance, float* outX, int max)
{
  int n = 0;
  for (int i = 0; i < length && text[i] && n < max; ++i)
  {
    const char c = text[i];
    const bool narrow = Narrow(c) || (i + 1 < length && Narrow(text[i + 1]));
    if (c != ' ')
      outX[n++] = x;
    x += narrow ? 0.7f * advance : advance;
  }
  return n;
}

void letter_PlaceString(const char* text, int length, float x, float z, float advance, float scale)
{
  for (int i = 0; i < length && text[i] && letter_Pool.used < letter_Pool.capacity; ++i)
  {
    const char c = text[i];
    const bool narrow = Narrow(c) || (i + 1 < length && Narrow(text[i + 1]));
    if (c != ' ')
    {
      const int index = letter_Pool.used++;
      letter_Create(letter_Meshes[letter_IndexOf(c)], index, x, z, scale);
    }
    x += narrow ? 0.7f * advance : advance;
  }
}

void letter_Draw(void* mesh, int highlighted, const float* direction, float scale)
{
  if (!mesh)
    return;
  const LetterLight& l = letter_Lights[highlighted ? 1 : 0];
  Light& light = s_lights[highlighted ? 1 : 0];
  const float* d = direction ? direction : l.direction;
  light_InitDirectional(&light, d[0], d[1], d[2]);
  // The drawing's scale reaches the normals the light falls on: the light's intensity takes it out.
  const float intensity = scale > 0.0f ? l.intensity / scale : l.intensity;
  light_SetIntensityColor(&light, intensity, l.colour[0], l.colour[1], l.colour[2]);
  uint32_t colour[9];
  mesh3d_SaveColorState(colour);
  // The lights of the letter's place (the scene's and the entry's spot) stay on with its own.
  const uint32_t range = mesh3d_GetLightRange();
  mesh3d_AddLight(&light);
  mesh3d_SetColor(l.colour[0], l.colour[1], l.colour[2], l.colour[3]);
  mesh3d_DrawObject(static_cast<Mesh3dObject*>(mesh), 15, 1);
  mesh3d_RestoreColorState(colour);
  mesh3d_SetLightRange(range);
}

WorldOb* letter_Get(int index)
{
  if (index < 0 || index >= letter_Pool.used || !letter_Pool.obs)
    return nullptr;
  return &letter_Pool.obs[index];
}

void letter_SetNormalColour(float r, float g, float b, float value)
{
  float* c = letter_Lights[0].colour;
  c[0] = r, c[1] = g, c[2] = b, c[3] = value;
}

void letter_SetHighlight(int first, int count, float r, float g, float b, float value)
{
  letter_HighlightOn = 1;
  letter_HighlightFirst = first;
  letter_HighlightCount = count;
  float* c = letter_Lights[1].colour;
  c[0] = r, c[1] = g, c[2] = b, c[3] = value;
}

void letter_ClearHighlight()
{
  letter_HighlightOn = 0;
}

void letter_RemoveAll()
{
  for (int i = 0; i < letter_Pool.used; ++i)
    worldob_Remove(&letter_Pool.obs[i]);
  letter_Pool.used = 0;
  RemoveBoats();
  letter_HighlightOn = letter_HighlightFirst = letter_HighlightCount = 0;
  ResetLights();
}

float letter_RowZ(int row, int browsing)
{
  if (browsing)
    return 735.0f - 40.0f * static_cast<float>(row) - (row >= 5 ? 17.0f : 0.0f);
  return 747.0f - 30.0f * static_cast<float>(row) - (row >= 5 ? 73.0f : 0.0f);
}

float letter_BoatScale(int boat)
{
  constexpr float SCALES[HISCORE_MAX_BOAT + 1] = {1.0f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f, 1.05f,
                                                  1.0f, 1.0f,  1.3f, 0.9f, 1.0f, 0.7f};
  return SCALES[boat < 0 ? 0 : (boat > HISCORE_MAX_BOAT ? HISCORE_MAX_BOAT : boat)];
}

namespace
{
// The boats float in place: the physics holds them across the water and lets them ride it.
constexpr uint32_t BOAT_CONTROL_FLAGS = 0x21f; // no boost, no hop, held, quiet
constexpr int BOAT_FLOATING = 2;

// The row's boat beside it, turned to face the rows' start, on the water, with its physics.
void PlaceBoat(const HiscoreEntry& e, float z)
{
  const int boat = hiscore_EntryBoat(e);
  auto* model = static_cast<Mesh3dObject*>(letter_BoatModels[boat]);
  if (!letter_Boats || !letter_BoatBodies || !letter_BoatPhysics || !model ||
      letter_BoatCount >= LETTER_TABLE_BOATS)
    return;
  if (letter_BoatCount == 0)
    s_boatHeapMark = level_GetMark();
  const int i = letter_BoatCount;
  WorldOb* ob = &letter_Boats[i];
  worldob_InitWithMesh(ob, model);
  ob->flags |= WORLDOB_KEEP_OFF_TRACK | WORLDOB_NO_PHYSICS;
  orient_SetEuler(&ob->orient, 49152, 0, 0);
  ob->orient.pos[0] = 830.0f;
  ob->orient.pos[2] = z;
  ob->orient.pos[1] = water_GetHeight(nullptr, 830.0f, z);
  ob->scale = letter_BoatScale(boat);
  RigidBody* body = &letter_BoatBodies[i];
  *body = RigidBody{};
  ob->body = body;
  worldob_Add(ob);
  PhysBoat* p = &letter_BoatPhysics[i];
  std::memset(static_cast<void*>(p), 0, sizeof(PhysBoat));
  if (!phys_InitBoat(boatNames[boat], p, model, ob, 1, 0, BOAT_FLOATING))
  {
    // Without its physics the boat still shows, still on the water.
    ob->body = nullptr;
    letter_BoatCount = i + 1;
    return;
  }
  p->controlFlags |= BOAT_CONTROL_FLAGS;
  p->steer = p->steerRaw = p->throttle = 0.0f;
  p->boostRequest = 0;
  rbody_StopMotion(body);
  letter_BoatCount = i + 1;
}
} // namespace

void letter_PlaceTable(int browsing)
{
  // The placement reads no file of a loading phase: a stream open meanwhile neither gives nor
  // takes. A caller's own suspension is kept.
  const int32_t suspended = s_ll.suspended;
  llSuspend();
  const int track = hiscore_State.track;
  for (int row = 0; row < HISCORE_ENTRIES; ++row)
  {
    char text[18];
    const HiscoreEntry& e = hiscore_Tables[track][row];
    hiscore_RowText(e, row, text);
    const float z = letter_RowZ(row, browsing);
    letter_PlaceString(text, 17, 685.0f, z, 20.25f, 0.77f);
    PlaceBoat(e, z);
  }
  if (!suspended)
    llResume();
}
