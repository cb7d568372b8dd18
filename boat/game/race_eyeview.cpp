// race_eyeview.cpp -- the world drawn from the camera's eye, shared by the race's views and
// attract mode's scripted views; a file of its own so that a program drawing it need not link
// the rest of the race.
#include "boat/game/race.h"

#include "boat/engine/fog.h"
#include "boat/engine/sector.h"
#include "boat/game/sky.h"
#include "boat/sim/boats.h"
#include "boat/sim/camera.h"

void race_DrawEyeWorld(bool trackingNumbers, bool sky)
{
  fog_Enable(0);
  // The eye's sector decides the fog: its edges' fog blended for the eye, or none.
  float eye[3];
  camera_GetPosition(eye);
  Sector* sector = camera_State.cameraSector;
  if (!sector)
    sector = sector_Find(nullptr, eye[0], eye[2]);
  sector_ApplyFog(sector, eye[0], eye[2]);
  const uint32_t fogged = fog_Enable(0);
  camera_ApplyView();
  // The sky full until the sector fade is built.
  if (sky)
  {
    sky_SetFade(1.0f);
    sky_DrawBackdrop();
  }
  // The world as the eye sees it, fogged as decided.
  fog_Enable(fogged);
  sector_RenderWorld(sector);
  if (trackingNumbers)
    boats_DrawTrackingNumbers();
  fog_Enable(0);
}
