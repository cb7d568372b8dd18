// menu_select_scene.cpp -- the boat selection's scene: the thirteen boats on open water of the
// scene track, each steering round the same circle path, only the highlighted one released; the
// camera orbiting the highlighted boat; the boats' top speeds replaced while the scene runs and
// put back when it is left.
#include <cmath>
#include <cstring>

#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/particle.h"
#include "boat/engine/sector.h"
#include "boat/engine/collpart.h"
#include "boat/engine/math.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/menu_select.h"
#include "boat/game/sky.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterspray.h"

const MenuCameraRow menu_CameraRows[MENU_BOAT_ENTRIES] = {
    {18, 6, 7, 28}, {18, 3, 5, 35},  {18, 4, 7, 28}, {18, 6, 5, 28}, {16, 5, 7, 33},
    {18, 2, 5, 28}, {18, 4, 3, 26},  {18, 5, 4, 32}, {18, 6, 7, 32}, {18, 6, 7, 26},
    {26, 7, 7, 50}, {28, 13, 9, 41}, {26, 4, 5, 65}};

MenuSceneBoat menu_SceneBoats[MENU_BOAT_ENTRIES];
MenuSceneCamera menu_SceneCamera;
Sector* menu_SceneCameraSector;
int menu_SceneLoaded;

namespace
{
MenuState& S = menu_State;

constexpr uint32_t SCENE_WORLDOB_FLAGS = 0xc04;
constexpr uint32_t SCENE_CONTROL_FLAGS = 0x20f; // no boost, no hop, quiet
constexpr float SCENE_TOP_SPEED = 300.0f;
constexpr float SCENE_TOP_SPEED_BOAT2 = 200.0f;
constexpr float SCENE_THROTTLE = 0.5f; // the scene boats cruise
constexpr float TARGET_REACHED = 400.0f;
constexpr uint16_t ORBIT_START = 0xa000;
constexpr int ORBIT_STEP = 300;

TrackRecord* s_sceneTrack;

// Every boat on the same circle: pattern 0 from point 5, 3500 x 4800 round (0, 2150).
void StartCircle(MenuSceneBoat& b)
{
  b.path = PathCircler{0, 5, 3500.0f, 4800.0f, 0.0f, 2150.0f, 0, 0};
  path_GetCirclePointAt(b.target, &b.pointIndex, &b.path);
  b.path.point = b.pointIndex;
  path_GetCirclePoint(b.target, &b.pointIndex, b.pointIndex, &b.path);
  b.path.point = b.pointIndex;
}

void Steer(MenuSceneBoat& b)
{
  const WorldOb* ob = b.racer.worldOb.get();
  if (!ob)
    return;
  const float dx = b.target[0] - ob->orient.pos[0], dz = b.target[1] - ob->orient.pos[2];
  if (dx * dx + dz * dz < TARGET_REACHED * TARGET_REACHED)
  {
    path_GetCirclePoint(b.target, &b.pointIndex, b.pointIndex, &b.path);
    b.path.point = b.pointIndex;
  }
  const float point[3] = {b.target[0], 0.0f, b.target[1]};
  controls_SetSteer(&b.racer.controls, path_GetTurnFactor(&b.racer, point));
}
} // namespace

void menu_ResetScene()
{
  for (MenuSceneBoat& b : menu_SceneBoats)
  {
    racer_Clear(&b.racer);
    worldob_Init(&b.worldOb);
    b.body = RigidBody{};
    b.path = PathCircler{};
    b.target[0] = b.target[1] = 0.0f;
    b.pointIndex = 0;
    b.savedTopSpeed = 0.0f;
  }
  S.orbitAngle = 0;
  menu_SceneCamera = MenuSceneCamera{};
  menu_SceneCameraSector = nullptr;
  menu_SceneLoaded = 0;
  s_sceneTrack = nullptr;
}

float menu_AddSceneBoat(int boat, int drone, RacerRecord* racer, WorldOb* ob, RigidBody* body)
{
  if (boat < 0 || boat >= BOAT_TYPES || !racer || !ob || !body)
    return 0.0f;
  // 1. A clean racer of the boat.
  racer_Clear(racer);
  racer->boat = static_cast<uint16_t>(boat);
  racer->physBoat.slowPaceFactor = 1.0f;
  racer->physBoat.gravityScale = 1.0f;
  // 2. Its world object, linked both ways, with the boat type's callbacks.
  worldob_Init(ob);
  ob->flags = SCENE_WORLDOB_FLAGS;
  ob->racer = racer;
  racer->worldOb = ob;
  ob->update = boatFrameFns[boat];
  ob->draw = boatDrawFns[boat];
  // 3. At the scene's start, heading alone.
  track_PlaceAtStart(racer, 0, 0);
  orient_SetEuler(&ob->orient, racer->physBoat.yaw, 0, 0);
  racer->boatXform = &ob->orient.rot[6];
  // 4. The boat's set-up loads its hull.
  racer->boatObject = nullptr;
  if (boatLoadFns[boat])
    boatLoadFns[boat](drone ? BOAT_LOD_HIGH : BOAT_LOD_PLAYER, boat, racer, 0);
  auto* hull = static_cast<Mesh3dObject*>(racer->boatObject.get());
  if (!hull)
    return 0.0f;
  worldob_SetSphere(ob, hull);
  ob->lightNormal[0] = 0.0f;
  ob->lightNormal[1] = 1.0f;
  ob->lightNormal[2] = -1.0f;
  worldob_Add(ob);
  *body = RigidBody{};
  ob->body = body;
  // 5-6. Physics, quiet, at the scene's top speed, frozen.
  if (!phys_InitBoat(boatNames[boat], &racer->physBoat, hull, ob, 1, 1, 3))
    return 0.0f;
  PhysBoat& p = racer->physBoat;
  p.controlFlags |= SCENE_CONTROL_FLAGS;
  float saved = 0.0f;
  if (PhysData* d = p.data.get())
  {
    saved = d->POWER_TOP_MPH;
    d->POWER_TOP_MPH = boat == 2 ? SCENE_TOP_SPEED_BOAT2 : SCENE_TOP_SPEED;
  }
  controls_SetThrottle(&racer->controls, SCENE_THROTTLE);
  p.controlFlags |= PHYS_CTRL_HELD;
  return saved;
}

bool menu_SetUpScene()
{
  sector_SetFade(0.0f);
  sky_SetFade(0.0f);
  waterspray_Init(50);
  particle_Reset();
  steam_Reset();
  splash_Reset();
  collpart_Reset();
  gameloop_ResetFrameTiming();
  water_AllowReflections(1);
  water_SetReflections(1);
  track_LoadWaterTextures(0);
  s_sceneTrack = static_cast<TrackRecord*>(obsys_Load(MENU_SCENE_TRACK));
  if (!s_sceneTrack)
    return false;
  sector_LoadCache(s_sceneTrack, 0);
  for (int boat = 0; boat < MENU_BOAT_ENTRIES; ++boat)
  {
    MenuSceneBoat& b = menu_SceneBoats[boat];
    b.savedTopSpeed = menu_AddSceneBoat(boat, 1, &b.racer, &b.worldOb, &b.body);
  }
  menu_SceneLoaded = 1;
  S.orbitAngle = ORBIT_START;
  menu_SceneCameraSector = nullptr;
  menu_UpdateSceneCamera(&menu_SceneBoats[0].racer, 0);
  for (MenuSceneBoat& b : menu_SceneBoats)
    StartCircle(b);
  // Bake now rather than in the first drawing: the bake marks every object drawn in its pass and
  // sets the race camera's view, so that frame would show the water without the boats.
  sector_BakeAll();
  sector_Baked = 1;
  return true;
}

void menu_UpdateSceneCamera(RacerRecord* racer, int boat)
{
  const MenuCameraRow& row = menu_CameraRows[boat >= 0 && boat < MENU_BOAT_ENTRIES ? boat : 0];
  S.orbitAngle = static_cast<uint16_t>(S.orbitAngle + ORBIT_STEP);
  const float s = math_Sin(static_cast<int32_t>(gameloop_FrameCounter * 256u));
  MenuSceneCamera& c = menu_SceneCamera;
  c.eye[1] = 5.0f * s + row.eyeHeight;
  c.target[1] = 1.5f * s + row.targetHeight;
  const WorldOb* ob = racer ? racer->worldOb.get() : nullptr;
  if (!ob)
    return;
  float d[2] = {ob->orient.rot[6], ob->orient.rot[8]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  if (len > 0.0f)
  {
    d[0] /= len;
    d[1] /= len;
  }
  else
  {
    d[0] = 0.0f;
    d[1] = 1.0f;
  }
  const float r = 1.5f * (s * row.wobble + row.distance);
  const float co = math_Cos(S.orbitAngle), si = math_Sin(S.orbitAngle);
  const float cx = ob->orient.pos[0], cz = ob->orient.pos[2];
  c.eye[0] = co * d[0] * r + si * d[1] * r + cx;
  c.eye[2] = co * d[1] * r - si * d[0] * r + cz;
  c.target[0] = cx;
  c.target[2] = cz;
  if (Sector* found = sector_Find(menu_SceneCameraSector, c.eye[0], c.eye[2]))
    menu_SceneCameraSector = found;
}

void menu_UpdateBoatScene(int withCamera)
{
  if (!menu_SceneLoaded)
    return;
  // 1-3. Controls into the physics, one step, the speeds back.
  for (MenuSceneBoat& b : menu_SceneBoats)
  {
    PhysBoat& p = b.racer.physBoat;
    p.steer = b.racer.controls.steer;
    p.steerRaw = b.racer.controls.steerRaw;
    p.throttle = b.racer.controls.throttle;
    p.boostRequest = 0;
  }
  phys_UpdateAll();
  for (MenuSceneBoat& b : menu_SceneBoats)
  {
    b.racer.speedometer = b.racer.physBoat.speedMph;
    b.racer.tachometer = b.racer.physBoat.engineLoad * 10000.0f;
  }
  // 4. The world and the camera round the highlighted boat.
  if (withCamera)
  {
    worldob_UpdateAll(1);
    if (const BoatSelectEntry* e = S.currentBoat)
      menu_UpdateSceneCamera(e->racer[e->variant & 1], e->id[e->variant & 1]);
  }
  // 5. Effects, and the engine sound with the camera.
  particle_UpdateAll();
  particle_UpdateEmitters();
  waterspray_Update();
  worldob_UpdateAttachedLights();
  if (withCamera)
    phys_UpdateEngineSound();
  // 6. Every boat steers for its next circle point.
  for (MenuSceneBoat& b : menu_SceneBoats)
    Steer(b);
}

void menu_FreezeBoat(BoatSelectEntry* entry, int frozen)
{
  if (!menu_SceneLoaded || !entry)
    return;
  RacerRecord* racer = entry->racer[entry->variant & 1];
  if (!racer)
    return;
  if (frozen)
    racer->physBoat.controlFlags |= PHYS_CTRL_HELD;
  else
    racer->physBoat.controlFlags &= ~PHYS_CTRL_HELD;
}

void menu_ReleaseScene()
{
  if (!menu_SceneLoaded)
    return;
  for (MenuSceneBoat& b : menu_SceneBoats)
  {
    PhysBoat& p = b.racer.physBoat;
    PhysData* d = p.data.get();
    if (!d) // its physics never came up
      continue;
    d->POWER_TOP_MPH = b.savedTopSpeed;
    phys_RemoveBoat(&p);
    // Off the active list with its spray emitters: nothing of the scene outlives its memory.
    worldob_Remove(&b.worldOb);
  }
  menu_SceneLoaded = 0;
}
