// raceview.cpp -- the race flow's camera calls in trucksim's race (raceview.h).
#include "tests/truck/trucksim/raceview.h"

#include <cstdio>

#include "tests/support/truck/racer_standin.h"
#include "truck/engine/worldob.h"
#include "truck/sim/camera.h"
#include "truck/sim/flame.h"
#include "truck/sim/physics.h"
#include "truck/sim/racecam.h"
#include "truck/sim/racer.h"
#include "truck/sim/sky.h"

namespace raceview
{
namespace
{
constexpr float TRUCK_CAMERA_LENGTH = 1.17549435e-38f; // the truck camera's own
constexpr int LOG_EVERY = 15;
constexpr int LAUNCH_ANGLE = 0x6AAB, SWEEP_ANGLE = 0x1555, START_HEIGHT = 0x3554;
} // namespace

void Init()
{
  camera_ModuleInit();
  racecam_ModuleInit();
  flame_ModuleInit();
  flame_ModuleReset();
  sky_ModuleInit();
}

void Launch(RacerRecord* const* racers, int count, int view)
{
  camera_ModuleReset();
  racecam_ModuleReset();
  truck_support::RacerStandins& flow = truck_support::Racers();
  flow.track = 0;
  flow.race.assign(racers, racers + count);
  // The track's set-up: its cameras and its sky by its letter.
  racecam_LoadDefinitions(1, static_cast<char>('A' + flow.track));
  camera_LoadSurfaceFlags();
  sky_ModuleReset();
  sky_Setup(sky_LoadSun(static_cast<char>('A' + flow.track)));
  // The race's launch: the camera from the front side of the truck, at once.
  racecam_BuildSurfaceFilter();
  racecam_SetTarget(racer_State.local.get());
  racecam_SelectView(view);
  racecam_State.collision = 0;
  racecam_SetMode(0);
  racecam_Setup(LAUNCH_ANGLE, START_HEIGHT, nullptr, 0, TRUCK_CAMERA_LENGTH);
  camera_SetFadeLevel(255);
  camera_FadeIn(FADE_FRAMES);
  racer_State.viewButtonsEnabled = 1;
}

void ViewButtons(uint32_t held)
{
  // L1, R1 and triangle: the driver's, the overhead and the chopper view, on a new press.
  static constexpr struct
  {
    uint32_t pad, event;
  } VIEWS[] = {{0x4, 0x100000}, {0x8, 0x200000}, {0x10, 0x400000}};
  static uint32_t s_held = 0;
  for (const auto& v : VIEWS)
    if ((held & v.pad) && !(s_held & v.pad))
      truck_support::Racers().pad.events |= v.event;
  s_held = held;
}

void Update(int frame, int start)
{
  if (frame == 0)
    racecam_Setup(SWEEP_ANGLE, START_HEIGHT, nullptr, SWEEP_FRAMES, TRUCK_CAMERA_LENGTH);
  else if (frame == SWEEP_FRAMES)
    racecam_Setup(0xFFFF, 0xFFFF, nullptr, RETURN_FRAMES, TRUCK_CAMERA_LENGTH);
  if (frame == start)
  {
    racecam_SetMode(1);
    racecam_State.collision = 1;
  }
  racecam_FlushSprites();
  racecam_Update();
  camera_Update();
  const RacerRecord* local = racer_State.local.get();
  if (frame % LOG_EVERY != 0 || local == nullptr)
    return;
  // Where the eye is from this unit's truck: along its heading (behind when negative), above
  // it, and off to its side.
  const float* p = local->truck->orient.pos;
  const float* h = local->physics->heading;
  const float dx = camera_State.eye[0] - p[0], dz = camera_State.eye[2] - p[2];
  std::printf(
      "trucksim: frame %d camera %.1f ahead %.1f above %.1f aside, fade %d, mode %d, view %d\n",
      frame, static_cast<double>(dx * h[0] + dz * h[1]),
      static_cast<double>(camera_State.eye[1] - p[1]), static_cast<double>(dx * h[1] - dz * h[0]),
      camera_GetFadeLevel(), racecam_State.mode, racecam_State.truckView);
}

void DrawScene()
{
  camera_DrawScene();
  racer_DrawTags();
}

void Finish()
{
  sky_Draw();
  camera_DrawFade();
}
} // namespace raceview
