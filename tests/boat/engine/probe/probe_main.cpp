// probe_main.cpp -- the boat racer's engine probe (ZELVO.ELF on the demo disc) until the game
// flow has its own program: the port start-up with the zelvo_r server and ZELVO.IMG, the
// engine's start-up table over the game flow's stand-ins, "zq.r2" and the demo track, then a
// camera flown over the water by stick and buttons with the track's plumes, splashes, sparks,
// hull flashes and text in the five fonts. START goes back to the launcher.
//
// Controls: left stick or LEFT/RIGHT turn, stick up/down or UP/DOWN fly forwards and back, R1
// and L1 climb and sink, CROSS throws a splash ahead, SQUARE a hull flash; flying low past a
// floating buoy strikes sparks off it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/collpart.h"
#include "boat/engine/debugdraw.h"
#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/fog.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mem.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/r2.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/text.h"
#include "boat/engine/timer.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/view.h"
#include "boat/engine/vu1prog.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "console/ee/dma.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "port/dmaPkt.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"
#include "port/ps2init.h"
#include "port/ps2pad.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fakes.h"

namespace
{
namespace ee = console::ee;

constexpr int DEMO_TRACK = 9;
constexpr uint32_t LEVEL_HEAP_BYTES = 12u << 20;
constexpr uint32_t MESH_MEMORY_BYTES = 1u << 20;
constexpr uint64_t FIELDS_PER_FRAME = 2; // 30 frames a second, as the game flow runs
constexpr int INTC_VBLANK_START = 2;

constexpr uint32_t PAD_UP = 0x1000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000, PAD_RIGHT = 0x2000;
constexpr uint32_t PAD_START = 0x0800, PAD_CROSS = 0x0040, PAD_SQUARE = 0x0080;
constexpr uint32_t PAD_L1 = 0x0004, PAD_R1 = 0x0008;

// ---- start-up -------------------------------------------------------------------------------

struct StartupEntry
{
  const char* name;
  int (*run)();
};

// The engine's start-up table in the game flow's order; every entry answers 1.
const StartupEntry STARTUP[] = {
    {"obsys_Init", obsys_Init},
    {"worldob_InitDraw", worldob_InitDraw},
    {"worldlight_InitHook", worldlight_InitHook},
    {"gfx_ApplyGammaAdjustment", gfx_ApplyGammaAdjustment},
    {"objectid_Init", objectid_Init},
    {"tripwire_Init", tripwire_Init},
    {"track_InitMarks", track_InitMarks},
    {"rand_Seed", rand_Seed},
    {"view_InitCounters", view_InitCounters},
    {"sector_Init", sector_Init},
    {"worldcoll_InitList", worldcoll_InitList},
    {"coll_Init", coll_Init},
    {"light_Init", light_Init},
    {"mesh3d_Init", mesh3d_Init},
    {"rstate_InitDefaults", rstate_InitDefaults},
    {"gfx_Init", gfx_Init},
    {"particle_Init", particle_Init},
    {"steam_Init", steam_Init},
    {"collpart_Init", collpart_Init},
    {"splash_Init", splash_Init},
    {"text_Init", text_Init},
    {"track_InitTweaks", track_InitTweaks},
    {"hiscore_LoadTables", hiscore_LoadTables},
    {"fog_LoadStoredWord", fog_LoadStoredWord},
};
static_assert(sizeof(STARTUP) / sizeof(STARTUP[0]) == 24);

uint8_t s_surfaces[256];

// The game flow's engine start-up: track table and timers, level heap and mesh memory, the
// file layer and the world-file reader, the table, then the collision table.
bool StartEngine()
{
  track_Init();
  timer_Init();
  boat_fakes::Init(LEVEL_HEAP_BYTES);
  boat_fakes::ResetSim();
  boat_fakes::SetSimQuiet(true); // a run of minutes: the stand-ins keep no log
  boat_fakes::ResetTrackFlow();
  for (int unit = 0; unit < 2; ++unit)
    tmu_SetUnitRange(unit, 0, 0x100000);
  tex_Init();
  meshmem_Init(mem_Alloc(MESH_MEMORY_BYTES), MESH_MEMORY_BYTES);
  ps2mesh_ResetBuffers();
  file_Init();
  r2_Init();
  file_InitHook();
  for (size_t i = 0; i < sizeof(STARTUP) / sizeof(STARTUP[0]); ++i)
  {
    const int result = STARTUP[i].run();
    std::printf("zelvo: start-up %2zu %s %d\n", i, STARTUP[i].name, result);
    if (result != 1)
      return false;
  }
  for (int s = 1; s <= 9; ++s)
    s_surfaces[s] = 1;
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, s_surfaces,
                 sizeof(s_surfaces));
  return true;
}

// The screen, the frame packet under way and the microprogram.
void StartScreen()
{
  gfx_InitScreenState();
  gfx_OpenScreen(2);
  gfx_FullScreenClip();
  if (dmaPktBuilding() >= 0)
    dmaPktEnd();
  dmaPktKick();
  ee::DmaWait(ee::DMA_VIF1);
  dmaPktBegin();
  ps2disp_BeginFrame();
  vu1_LoadMicrocode();
}

// The demo track with its sectors, objects, waterfalls, water, plumes, collision particles,
// splashes and fonts.
bool LoadTrack()
{
  track_SaveMarks();
  game_TrackNumber = DEMO_TRACK;
  TrackRecord* track = nullptr;
  track_Load(track_Table[DEMO_TRACK].trackObject, &track);
  if (!track)
    return false;
  track_LoadSectors(&track);
  track_LoadObjects(objectid_Dispatch);
  track_AddWaterfalls();
  track_LoadWaterTextures(DEMO_TRACK);
  particle_Reset();
  steam_Reset();
  track_StartEffects();
  collpart_Load();
  splash_Load();
  for (int f = 0; f < TEXT_FONTS; ++f)
    if (text_LoadFont(f) != 1)
      std::printf("zelvo: font %d did not load\n", f);
  track_SetDefaultProjection();
  return sector_Count > 0;
}

// ---- the camera -------------------------------------------------------------------------------

struct Camera
{
  float pos[3];
  int32_t yaw; // 0 looks along +z, 16384 along +x
  Sector* sector;
};

void SectorCentre(uint32_t k, float* p)
{
  const float* c = sector_Caches[k % sector_Count].c;
  p[0] = (c[0] + c[2] + c[4] + c[6]) / 4.0f;
  p[2] = (c[1] + c[3] + c[5] + c[7]) / 4.0f;
}

Camera StartCamera()
{
  Camera cam{};
  float here[3], ahead[3];
  SectorCentre(1, here);
  SectorCentre(3, ahead);
  cam.pos[0] = here[0];
  cam.pos[1] = 16.0f;
  cam.pos[2] = here[2];
  cam.yaw = math_Atan2(ahead[0] - here[0], ahead[2] - here[2]) & 0xFFFF;
  cam.sector = sector_Find(nullptr, cam.pos[0], cam.pos[2]);
  return cam;
}

// Steps the camera by the pad: a move that would leave the track is not taken.
void Fly(Camera& cam, uint32_t held, int stickX, int stickY)
{
  auto dead = [](int v) { return std::abs(v) < 24 ? 0 : v; };
  int32_t turn = dead(stickX) * 4;
  if (held & PAD_LEFT)
    turn -= 450;
  if (held & PAD_RIGHT)
    turn += 450;
  cam.yaw = (cam.yaw + turn) & 0xFFFF;
  float speed = -static_cast<float>(dead(stickY)) / 128.0f * 14.0f;
  if (held & PAD_UP)
    speed += 10.0f;
  if (held & PAD_DOWN)
    speed -= 6.0f;
  if (held & PAD_R1)
    cam.pos[1] = std::fmin(cam.pos[1] + 1.5f, 200.0f);
  if (held & PAD_L1)
    cam.pos[1] = std::fmax(cam.pos[1] - 1.5f, 4.0f);
  const float x = cam.pos[0] + math_Sin(cam.yaw) * speed;
  const float z = cam.pos[2] + math_Cos(cam.yaw) * speed;
  if (Sector* s = sector_Find(cam.sector, x, z))
  {
    cam.pos[0] = x;
    cam.pos[2] = z;
    cam.sector = s;
  }
}

// A point on the water d ahead of the camera.
void Ahead(const Camera& cam, float d, float* p)
{
  p[0] = cam.pos[0] + math_Sin(cam.yaw) * d;
  p[2] = cam.pos[2] + math_Cos(cam.yaw) * d;
  p[1] = water_GetHeight(cam.sector, p[0], p[2]);
}

// Sparks off every floating object the camera passes low over, within reach of its sphere.
int StrikeBuoys(const Camera& cam)
{
  int struck = 0;
  for (auto* ob = static_cast<WorldOb*>(list_First(&worldob_Active)); ob;
       ob = static_cast<WorldOb*>(list_Next(&worldob_Active, ob)))
  {
    if (!(ob->flags & WORLDOB_FLOATS) || cam.pos[1] > ob->orient.pos[1] + 30.0f)
      continue;
    const float dx = cam.pos[0] - ob->orient.pos[0], dz = cam.pos[2] - ob->orient.pos[2];
    const float radius = ob->sphere[3] * ob->scale;
    const float reach = radius + 30.0f;
    const float dist2 = dx * dx + dz * dz;
    if (dist2 > reach * reach || dist2 <= 0.0f)
      continue;
    const float len = std::sqrt(dist2);
    const float normal[3] = {dx / len, 0.0f, dz / len};
    const float point[3] = {ob->orient.pos[0] + normal[0] * radius, ob->orient.pos[1] + radius,
                            ob->orient.pos[2] + normal[2] * radius};
    collpart_SpawnObject(point, static_cast<uint32_t>(gameloop_FrameCounter), 0.8f);
    ++struck;
  }
  return struck;
}

// ---- a frame ----------------------------------------------------------------------------------

struct Counters
{
  uint32_t frames = 0, late = 0, splashes = 0, flashes = 0, sparks = 0;
};

void DrawText(const Camera& cam, const Counters& n, uint64_t field)
{
  text_SetFont(0);
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_CENTRE_X);
  text_SetColor(0x80, 255, 255, 255);
  text_Print("ZELVO ENGINE PROBE", 320.0f, 30.0f);
  text_SetFont(2);
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_RIGHT);
  text_SetColor(0x80, 255, 255, 120);
  text_Printf(555.0f, 75.0f, "FIELD %d", static_cast<int>(field));
  text_SetFont(3);
  text_SetFlags(TEXT_PROPORTIONAL);
  text_SetColor(0x80, 255, 200, 160);
  text_Printf(70.0f, 250.0f, "SECTOR %02d", static_cast<int>(sector_Index(cam.sector)));
  text_SetFont(4);
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_CENTRE_X);
  text_SetColor(0x80, 160, 255, 160);
  text_Printf(320.0f, 330.0f, "SPARKS %d", static_cast<int>(n.sparks));
  text_SetFont(1);
  text_SetFlags(TEXT_PROPORTIONAL);
  text_SetColor(0x80, 200, 230, 255);
  text_Printf(70.0f, 410.0f, "X SPLASH %d   SQUARE FLASH %d", static_cast<int>(n.splashes),
              static_cast<int>(n.flashes));
}

void Frame(const Camera& cam, const Counters& n, uint64_t field)
{
  static View view;
  float target[3];
  Ahead(cam, 60.0f, target);
  target[1] = cam.pos[1] - 12.0f;
  view_SetLookAt(&view, cam.pos, target);
  view_Set(&view);
  ps2mesh_ResetBuffers();
  sector_SetFade(1.0f);
  mesh3d_ResetLightRange();
  sector_RenderWorld(cam.sector);
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  debugdraw_Draw();
  DrawText(cam, n, field);
  text_Flush();
  grBufferSwap(1);
}

// ---- leaving ----------------------------------------------------------------------------------

// The way back: the engine shut down, the pads, DMA and interrupts stopped, the hand-off block
// (the options and save this program was given) written back, then the launcher's program
// with "-hdd" or "", "-ll" while linear-load replay is on, "-nodi" or "", and "-nologo".
[[noreturn]] void ReturnToLauncher()
{
  track_ClearActive();
  r2_Shutdown();
  file_InitHook();
  sceGsSyncPath(0, 0);
  scePadEnd();
  sceDmaReset(0);
  ee::FioReset();
  sceGsSyncV(0);
  ee::DisableIntc(INTC_VBLANK_START);
  static char hdd[] = "-hdd", ll[] = "-ll", nodi[] = "-nodi", nologo[] = "-nologo", none[] = "";
  static char* args[4];
  args[0] = GSettings.bCd ? none : hdd;
  args[1] = s_ll.mode == 2 ? ll : none;
  args[2] = GSettings.bDi ? none : nodi;
  args[3] = nologo;
  const char* path = GSettings.bCd ? "cdrom0:\\HUB.ELF" : "host0:hub.elf";
  handoffSaveToVram();
  std::printf("zelvo: back to the launcher: %s \"%s\" \"%s\" \"%s\" \"%s\"\n", path, args[0],
              args[1], args[2], args[3]);
  std::fflush(stdout);
  ee::DI();
  LoadExecPS2(path, 4, args);
  ee::StopProgram("%s: the kernel refused to start the launcher", path);
}
} // namespace

int main(int argc, char** argv)
{
  ee::InitKernel();
  ps2Init(argc, argv);
  const GameOptionInfo& options = g_handoffBlock.options[0];
  std::printf("zelvo: options vibration=%u pad_config=%u autosave=%u\n", options.vibration,
              options.pad_config, options.autosave);
  if (!StartEngine())
  {
    std::printf("zelvo: the engine did not start\n");
    ReturnToLauncher();
  }
  StartScreen();
  if (r2_Open("zq.r2") != 1)
  {
    std::printf("zelvo: zq.r2 does not open\n");
    ReturnToLauncher();
  }
  if (!LoadTrack())
  {
    std::printf("zelvo: the demo track did not load\n");
    ReturnToLauncher();
  }
  Camera cam = StartCamera();
  if (!cam.sector)
    ReturnToLauncher();
  std::printf("zelvo: flying from sector %u at field %llu\n", sector_Index(cam.sector),
              static_cast<unsigned long long>(ps2GetFrameCount()));
  std::fflush(stdout);

  Counters n;
  const uint64_t first = ps2GetFrameCount();
  uint64_t due = first;
  for (;;)
  {
    padRead();
    const uint32_t held = padGetButtons(), before = padGetPrevButtons();
    const uint32_t pressed = held & ~before;
    if ((before & PAD_START) && !(held & PAD_START))
      break;
    const uint64_t field = ps2GetFrameCount();
    boat_fakes::SetFrameCount(static_cast<uint32_t>(field));
    glide_PictureThisFrame = 0;
    ++gameloop_FrameCounter;
    gameloop_DrawCounter += 2;
    light_AnimateColors();

    Fly(cam, held, padGetStickX(), padGetStickY());
    float p[3];
    if (pressed & PAD_CROSS)
    {
      Ahead(cam, 90.0f, p);
      splash_Spawn(cam.sector, 12.0f, 10.0f, p[0], p[2]);
      ++n.splashes;
      std::printf("zelvo: splash at field %llu\n", static_cast<unsigned long long>(field));
    }
    if (pressed & PAD_SQUARE)
    {
      Ahead(cam, 70.0f, p);
      p[1] += 6.0f;
      const float up[3] = {0.0f, 1.0f, 0.0f};
      collpart_SpawnContact(nullptr, 0, p, up, -1.0f);
      ++n.flashes;
      std::printf("zelvo: hull flash at field %llu\n", static_cast<unsigned long long>(field));
    }
    if (n.frames % 3 == 0 && StrikeBuoys(cam) > 0)
    {
      if (n.sparks++ == 0)
        std::printf("zelvo: first sparks at field %llu\n", static_cast<unsigned long long>(field));
    }
    particle_UpdateAll();
    particle_UpdateEmitters();
    Frame(cam, n, field);
    ++n.frames;

    // The next frame waits for its field; a frame that ends past it was late.
    due += FIELDS_PER_FRAME;
    if (ps2GetFrameCount() > due)
    {
      ++n.late;
      due = ps2GetFrameCount();
    }
    while (ps2GetFrameCount() < due)
      ee::WaitVBlankStart();
    if (n.frames % 100 == 0)
      std::printf("zelvo: %u frames in %llu fields, %u late\n", n.frames,
                  static_cast<unsigned long long>(ps2GetFrameCount() - first), n.late);
  }
  const uint64_t fields = ps2GetFrameCount() - first;
  std::printf("zelvo: %u frames in %llu fields, %u late; %u splashes, %u hull flashes, %u sparks\n",
              n.frames, static_cast<unsigned long long>(fields), n.late, n.splashes, n.flashes,
              n.sparks);
  ReturnToLauncher();
}
