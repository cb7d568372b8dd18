// view.cpp -- the harness's race view through the render back end.
#include "tests/boat/boatsim/view.h"

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/flare.h"
#include "boat/sim/game.h"
#include "boat/sim/objframe.h"
#include "boat/sim/storm.h"
#include "boat/sim/water.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/host/backend.h"
#include "console/hw/gs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/boat/boatsim/display.h"
#include "tools/mkboatassets/boatassets_builder.h"

namespace boatsim
{
namespace
{
namespace ee = console::ee;
ViewStats s_stats;
bool s_packets = false;
} // namespace

void ViewStart()
{
  s_stats = ViewStats{};
  // The cosmetic randoms (lightning, flicker, sparks) from the same seed in every race, so that
  // the view's frames repeat.
  rand_Seed();
  GSettings.width = 640;
  GSettings.height = 448;
  GSettings.bPal = 0;
  ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
  if (!s_packets)
    dmaPktInit();
  s_packets = true;
  texInit();
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  gfx_Init();
  gfx_SetProjection(16384, 16000.0f);
  view_InitCounters();
  mesh3d_Init();
  light_Init();
  flare_Visible = 0;
  if (dmaPktBuilding() >= 0)
    dmaPktEnd();
  dmaPktKick();
  ee::DmaWait(ee::DMA_VIF1);
  dmaPktBegin();
  ps2disp_BeginFrame();
}

void ViewTrackLoaded()
{
  static void* frames[boatassets::WATER_FRAMES];
  static void* falls[4];
  int n = 0;
  for (int k = 0; k < boatassets::WATER_FRAMES; ++k)
    if (void* t = obsys_Load(boatassets::WaterFrameName('A', 'B', k).c_str()))
      frames[n++] = t;
  int m = 0;
  for (int j = 0; j < 4; ++j)
    if (void* t = obsys_Load(boatassets::WaterfallTextureName('A', j).c_str()))
      falls[m++] = t;
  if (n == 0 || m < 4)
    return;
  // The generated courses carry no sector colours: their water as the waterdraw pictures light it.
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    water_SetSectorOpacity(&sector_Sectors[i], 0, 0.8f);
    sector_Sectors[i].colorIntensity = 0.6f;
  }
  water_SetTextures(frames, n, falls, m, 0.1f);
  waterfall_SetTextures(falls, m);
  // As the race start turns the water's drawing on.
  water_AllowReflections(1);
  water_SetReflections(1);
}

void DrawView()
{
  // A new drawing pass (the game loop's draw counter, which the frame clock's stand-in leaves
  // alone): every object is drawn once in it.
  gameloop_DrawCounter += 2;
  light_AnimateColors();
  vu1_LoadMicrocode();
  const uint16_t mode = camera_State.cameraMode;
  const bool player =
      mode == CAMERA_OFF || (mode >= CAMERA_CHASE_IN_BOAT && mode <= CAMERA_CHASE_HIGH);
  Sector* sector = nullptr;
  float eye[3];
  if (player)
  {
    chasecam_ApplyView();
    chasecam_GetPosition(&eye[0], &eye[1], &eye[2]);
    sector = chasecam_State.sector;
  }
  else
  {
    camera_ApplyView();
    camera_GetPosition(eye);
  }
  if (!sector)
    sector = sector_Find(nullptr, eye[0], eye[2]);
  mesh3d_ResetLightRange();
  // The race view: the storm's lights join the frame's, the objects and the late draws.
  if (storm_State.active)
    ++s_stats.stormFrames;
  storm_Update();
  if (sector)
  {
    worldob_DrawVisible(sector, 1, 1, 0);
    water_DrawSectorList(sector->visible.get(), sector->visibleCount, sector);
    water_DrawVisible(0, 0, sector);
  }
  objframe_RaceDraw(race_State.track);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  waterfall_DrawVisible();
  // The heads-up display's flare after the 3D scene; the view's fade takes the glare.
  flare_Draw();
  const float glare = flare_GetGlare();
  float fade = glare;
  fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
  s_stats.lastFade = fade;
  if (glare > 0.0f)
    ++s_stats.glareFrames;
  s_stats.maxGlare = glare > s_stats.maxGlare ? glare : s_stats.maxGlare;
  grBufferSwap(1);
  if (TestFlareVisibility())
    ++s_stats.flareVisible;
  ++s_stats.frames;
}

const ViewStats& GetViewStats()
{
  return s_stats;
}

bool WriteViewPicture(const std::string& path)
{
  console::hw::gs::FrameImage image;
  ee::GsDevice().BuildFrame(image);
  console::host::Frame frame;
  frame.width = image.width;
  frame.height = image.height;
  frame.pixels = image.pixels.data();
  return console::host::WritePng(path, frame);
}
} // namespace boatsim
