// race_eyeview.cpp -- the world drawn from the camera's eye, shared by the race's views and
// attract mode's scripted views; a file of its own so that a program drawing it need not link
// the rest of the race.
#include "boat/game/race.h"

#include "boat/engine/flow.h"
#include "boat/engine/fog.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/sector.h"
#include "boat/game/race_world.h"
#include "boat/game/sky.h"
#include "boat/sim/boats.h"
#include "boat/sim/camera.h"
#include "boat/sim/objframe.h"
#include "boat/sim/physboat.h"
#include "boat/sim/storm.h"
#include "boat/sim/water.h"
#include "boat/sim/waterfall.h"
#include "boat/sim/waterspray.h"

void race_DrawEyeWorld(bool trackingNumbers, bool sky, bool spray)
{
  RaceWorldCounts& n = race_WorldCounts;
  fog_Enable(0);
  // The eye's sector decides the fog: its edges' fog blended for the eye, or none.
  float eye[3];
  camera_GetPosition(eye);
  Sector* sector = camera_State.cameraSector;
  if (!sector)
    sector = sector_Find(nullptr, eye[0], eye[2]);
  // A camera shot that dips its eye below the water shows the underside of the surface. The
  // surface is the waves' (the drawn one, which the cameras keep the eye above): over a trough
  // the chase camera's eye sits below the flat level but well above the water round it. The
  // query makes the eye's sector the water's current one; the water drawing sets its own.
  if (Sector* under = sector_Find(sector, eye[0], eye[2]);
      under && eye[1] < water_GetHeight(under, eye[0], eye[2]))
    ++n.eyeUnderWater;
  sector_ApplyFog(sector, eye[0], eye[2]);
  const uint32_t fogged = fog_Enable(0);
  camera_ApplyView();
  // The spray measures its releases from the eye of the view drawn last.
  waterspray_SetEye(eye);
  // The sky full until the sector fade is built.
  if (sky)
  {
    sky_SetFade(1.0f);
    sky_DrawBackdrop();
  }
  // The view's lights afresh, the storm's among them.
  mesh3d_ResetLightRange();
  if (storm_State.active)
    ++n.stormViews;
  storm_Update();
  // The world as the eye sees it, fogged as decided. Outside a race (attract's demos) the world
  // drawing ends with the waterfalls and the spray itself: both are counted where they are drawn.
  const uint32_t falls = waterfall_DrawCalls, sprays = waterspray_DrawCalls;
  fog_Enable(fogged);
  sector_RenderWorld(sector);
  // The boats' shadows on the water the world just drew.
  shadow_DrawAll();
  n.shadowsDrawn += shadow_Drawn;
  // The late-drawn track objects; during a race the waterfalls and the spray come after them
  // (the world drawing leaves both out), the spray in one view only.
  objframe_RaceDraw(game_TrackNumber);
  ++n.lateDraws;
  if (race_Running)
  {
    waterfall_DrawVisible();
    if (spray && sector_ViewList)
      waterspray_Draw(sector_ViewList, sector_ViewCount);
  }
  n.waterfallDraws += waterfall_DrawCalls - falls;
  n.sprayDraws += waterspray_DrawCalls - sprays;
  if (trackingNumbers)
    boats_DrawTrackingNumbers();
  fog_Enable(0);
}
