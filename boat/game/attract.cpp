// attract.cpp -- attract mode: the stage table and cycle, the stages' loaders, update, drawing,
// the credits roll and the debug screen.
#include "boat/game/attract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boat/engine/collpart.h"
#include "boat/engine/fog.h"
#include "boat/engine/glide.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/particle.h"
#include "boat/engine/rstate.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/text.h"
#include "boat/engine/track.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/attract_script.h"
#include "boat/game/audio.h"
#include "boat/game/controls.h"
#include "boat/game/credits.h"
#include "boat/game/gameloop.h"
#include "boat/engine/gfx.h"
#include "boat/game/race.h"
#include "boat/game/racesound.h"
#include "boat/sim/flare.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/ps2disp.h"
#include "boat/game/race_world.h"
#include "boat/game/sky.h"
#include "boat/game/coins.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/collflash.h"
#include "boat/sim/game.h"
#include "boat/sim/objframe.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterspray.h"
#include "car/portglue/loadscr.h"
#include "port/ps2Helper.h"
#include "port/ps2LinearLoad.h"
#include "port/ps2LoadEffect.h"

const AttractStage attract_Stages[ATTRACT_STAGE_COUNT] = {
    {0, 5, 0, {0, 0, 255}, 1800, "BWWZELVAT10", 0, 0, 0, 0, 0},
    {0, 6, 0, {0, 255, 0}, 1800, "BWWZELVAT10", 0, 0, 0, 0, 0},
    {0, 7, 0, {0, 255, 0}, 1800, "BWWZELVAT10", 0, 0, 0, 0, 0},
    {0, 8, 0, {0, 255, 255}, 1800, "BWWZELVAT10", 0, 0, 0, 0, 0},
    {0, 9, 0, {0, 0, 255}, 90, "BWWLOGOAT10", 0, 0, 0, 0, 0},
    {ATTRACT_DEMO, 1, 0, {255, 128, 64}, 3150, "H2WPWELTRH0", 3, 0, 0, 0, 0},
    {ATTRACT_DEMO, 2, 0, {64, 32, 16}, 3100, "H1WARCTTRH0", 4, 0, 1, 0, 1},
    {ATTRACT_DEMO, 3, 0, {255, 0, 255}, 3150, "H2WPWELTRH0", 3, 0, 3, 0, 3},
    {ATTRACT_DEMO, 4, 0, {128, 128, 0}, 3150, "H1WARCTTRH0", 4, 0, 4, 0, 4},
    {ATTRACT_CREDITS, 0, 0, {32, 128, 64}, 6930, "HWTCREDTRH0", 3, 0, 0, 0, 6},
};

AttractState attract_State;
int32_t attract_Instancing;

namespace
{
AttractState& S = attract_State;

constexpr int DEMO_RACERS = 8;
constexpr uint32_t VIEW_LAMPS = 7;
constexpr int CREDITS_FONT = 4;
constexpr uint32_t CREDITS_TEXT_FLAGS = TEXT_PROPORTIONAL | TEXT_CENTRE_X | TEXT_CENTRE_Y;
constexpr float CREDITS_LINE_STEP = 26.0f;
constexpr float CREDITS_STOP_BELOW_MIDDLE = 100.0f;
// Seconds of the fade at each end of an active stage.
constexpr float FADE_SECONDS = 0.4f;
// Passes between two bookkeeping saves.
constexpr uint32_t PASSES_PER_SAVE = 13;

// A demo race's world is loaded: its counts go out once, when the stage ends.
int s_demoWorld = 0;

void EndDemoCounts()
{
  if (!s_demoWorld)
    return;
  s_demoWorld = 0;
  race_PrintWorldCounts("ATTRACT");
}

const AttractStage& Stage(int stage)
{
  return attract_Stages[stage >= 0 && stage < ATTRACT_STAGE_COUNT ? stage : 0];
}

int ScreenHeight()
{
  int32_t w = 0, h = 0;
  gfx_GetScreenSize(&w, &h);
  return h;
}

bool Paused()
{
  return gameloop_PauseFlags[GAMELOOP_PAUSED] != 0;
}

void CountPass()
{
  ++S.passes;
  if (S.passes % PASSES_PER_SAVE == PASSES_PER_SAVE - 1)
    nvram_UpdatePlayTimeAndSave();
}

constexpr uint32_t PICTURE_16BIT = 0x2;
constexpr uint32_t PICTURE_32BIT = 0x4;
constexpr uint32_t PICTURE_MAX_SIDE = 1024;

// A picture record ({0, format, width, height, 0} then its pixels, the bottom row first) as a
// full-screen 32-bit frame, centred, at the level heap's high end; null for a record that is not
// one or does not fit.
uint32_t* ScreenPicture(const void* picture)
{
  if (!picture)
    return nullptr;
  const auto* head = static_cast<const uint32_t*>(picture);
  const uint32_t format = head[1], w = head[2], h = head[3];
  const auto W = static_cast<uint32_t>(GSettings.width),
             H = static_cast<uint32_t>(GSettings.height);
  if (!(format & (PICTURE_16BIT | PICTURE_32BIT)) || w == 0 || h == 0 || w > PICTURE_MAX_SIDE ||
      h > PICTURE_MAX_SIDE || w > W || h > H)
  {
    std::printf("ATTRACT: a picture of %u x %u (format %u) does not fit the screen\n", w, h,
                format);
    return nullptr;
  }
  auto* out = static_cast<uint32_t*>(level_AllocClear(W * H * 4));
  if (!out)
    return nullptr;
  const uint32_t x0 = (W - w) / 2, y0 = (H - h) / 2;
  const auto* p16 = reinterpret_cast<const uint16_t*>(head + 5);
  const uint32_t* p32 = head + 5;
  for (uint32_t r = 0; r < h; ++r)
  {
    uint32_t* row = out + static_cast<size_t>(y0 + h - 1 - r) * W + x0;
    for (uint32_t c = 0; c < w; ++c)
    {
      if (format & PICTURE_32BIT)
      {
        row[c] = p32[static_cast<size_t>(r) * w + c] | 0x80000000u;
        continue;
      }
      const uint16_t v = p16[static_cast<size_t>(r) * w + c];
      row[c] = ((v >> 10) & 31u) << 3 | ((v >> 5) & 31u) << 11 | (v & 31u) << 19 | 0x80000000u;
    }
  }
  return out;
}

// The display keeps an uploaded picture from the next frame on and draws that frame over it;
// the picture goes up again only when what was drawn over it may change (the prompt's blink, the
// pause overlay), so that the frames between show the prompt and the overlay on top.
struct PictureShown
{
  const uint32_t* picture;
  int prompt;
  uint32_t paused;
};
PictureShown s_shown;

void DrawPicture(const uint32_t* screen)
{
  if (!screen)
    return;
  const PictureShown now{screen, credits_IsPromptVisible(),
                         gameloop_PauseFlags[0] | gameloop_PauseFlags[1] << 1};
  if (now.picture != s_shown.picture || now.prompt != s_shown.prompt ||
      now.paused != s_shown.paused)
    ps2disp_UploadPicture(0, screen);
  s_shown = now;
  glide_PictureThisFrame = 1;
}

// Between two steps of a loader: the start buttons are read (the armed start-button interrupt
// may ask the object system to abort), a pending redraw shows the still picture with the
// credits; false once the load is aborted.
bool LoadStep()
{
  if (controls_InterruptMask())
    controls_ReadPadUnlock();
  if (S.loading & ATTRACT_REDRAW)
  {
    // The picture goes in as the next frame begins; that frame prints the credits over it.
    if (S.picture)
    {
      s_shown = {};
      DrawPicture(S.picture);
      gameloop_SwapBuffers();
    }
    else
      gfx_ClearScreen(S.clear[0], S.clear[1], S.clear[2]);
    attract_DrawCredits(0);
    text_Flush();
    gameloop_SwapBuffers();
    S.loading &= ~ATTRACT_REDRAW;
  }
  return !obsys_LoadAborted();
}

// The track's object with its sectors and path; false when it is missing.
bool LoadTrack(const AttractStage& st)
{
  track_LoadWaterTextures(st.track);
  auto* trackRecord = static_cast<TrackRecord*>(obsys_Load(st.name));
  if (!trackRecord)
  {
    std::printf("ATTRACT: no track object %s\n", st.name);
    return false;
  }
  sector_LoadCache(trackRecord, 0);
  path_SetUpTrack();
  // The race's world: the track's objects (instanced as attract's), waterfalls and effects.
  game_TrackNumber = st.track;
  attract_Instancing = 1;
  race_LoadTrackWorld();
  attract_Instancing = 0;
  objframe_RaceStart(st.track, reinterpret_cast<Mesh3dObject*>(
                                   reinterpret_cast<uint8_t*>(trackRecord) + TRACK_MESH_OFFSET));
  return true;
}

// The set-up both active stages share: track, fog, water, the resets and the camera.
void CommonSetUp(const AttractStage& st)
{
  track_Select(st.track);
  // The demo's path distances and race control read the track from the race state.
  race_ShareTrack();
  fog_Enable(0);
  water_AllowReflections(1);
  water_SetReflections(1);
  gameloop_ResetFrameTiming();
  race_ResetWorld();
  camera_Reset();
}

void DemoRacers(const AttractStage& st)
{
  racer_InitAll();
  humanCount = 0;
  droneCount = DEMO_RACERS;
  racerCount = DEMO_RACERS;
  for (int i = 0; i < RACER_COUNT; ++i)
  {
    racer_Table[i].flags = 0;
    racerList[i] = i < DEMO_RACERS ? &racer_Table[i] : nullptr;
  }
  racectl_SetupAttract();
  racectl_AssignBoats(0, st.rosterStart);
  racer_ShiftGrid();
}

bool LoadDemo(const AttractStage& st)
{
  race_SetDroneLevel(1.0f);
  CommonSetUp(st);
  DemoRacers(st);
  if (!LoadStep())
    return false;
  splash_Load();
  race_LoadEffects();
  // The demo's boats take the pickups they meet.
  race_Type = RACE_TYPE_DEMO;
  sector_SetFade(0.0f);
  sky_SetFade(0.0f);
  waterspray_Init(200);
  if (!LoadStep())
    return false;
  const bool track = LoadTrack(st);
  if (!LoadStep())
    return false;
  attract_CreditsRoll = {};
  if (attract_LoadOverlayGlyphs())
    attract_ResetOverlay();
  if (!LoadStep())
    return false;
  sky_Load(0);
  if (!LoadStep())
    return false;
  racer_AddAll();
  if (!LoadStep())
    return false;
  racectl_StartRace();
  path_InitRacers();
  path_UpdateRacers();
  if (racer_Table[0].physBoat.data)
  {
    chasecam_Follow(&racer_Table[0].physBoat);
    chasecam_SetKeepAboveWater(1);
    camera_ScriptFollowBoat(0, 0);
    chasecam_SnapToBoat();
  }
  attract_LoadScript(st.script);
  mesh3d_SetRenderMode(2);
  s_demoWorld = track ? 1 : 0;
  return track;
}

bool LoadCredits(const AttractStage& st)
{
  CommonSetUp(st);
  racer_InitAll();
  humanCount = droneCount = racerCount = 0;
  for (RacerRecord*& r : racerList)
    r = nullptr;
  if (!LoadStep())
    return false;
  const bool track = LoadTrack(st);
  if (!LoadStep())
    return false;
  text_LoadFont(CREDITS_FONT);
  attract_CreditsRoll = {};
  attract_LoadScript(st.script);
  return track;
}

// A demo or credits stage: abortable, under the loading screen and the stage's stream.
bool LoadActive(int stage, bool credits, bool (*loader)(const AttractStage&))
{
  EndDemoCounts();
  S.tick = 0;
  const int previous = obsys_SetAbortable(1);
  S.loading = ATTRACT_LOADING;
  loadEffectStart();
  loadscr_BeginGame();
  char name[40];
  if (credits)
    std::snprintf(name, sizeof(name), "begin_credits_%d.lin", stage);
  else
    std::snprintf(name, sizeof(name), "begin_trackdemo_%d.lin", stage);
  llOpen(name);
  const bool loaded = loader(Stage(stage));
  llClose();
  loadEffectStop();
  S.loading = 0;
  const bool aborted = obsys_LoadAborted() != 0;
  obsys_SetAbortable(previous);
  if (aborted)
  {
    std::printf("ATTRACT: stage %d's load aborted\n", stage);
    attract_UnloadStage();
    return false;
  }
  S.loaded = loaded ? 1 : 0;
  return true;
}

void LoadStill(int stage)
{
  attract_UnloadStage();
  track_UnloadAll();
  const AttractStage& st = Stage(stage);
  if (stage != 0)
  {
    char name[40];
    std::snprintf(name, sizeof(name), "end_active_%d.lin", stage);
    llOpen(name);
  }
  S.picture = ScreenPicture(obsys_Load(st.name));
  if (stage != 0)
  {
    llClose();
    if (S.endAfterStill)
    {
      std::printf("=== end of lin for demo ===\n");
      std::exit(0);
    }
  }
  S.loaded = S.picture ? 1 : 0;
}

void LoadJoin(int stage)
{
  attract_UnloadStage();
  track_UnloadAll();
  S.tick = 0;
  const AttractStage& st = Stage(stage);
  char name[40];
  std::snprintf(name, sizeof(name), "end_joingame_%d.lin", stage);
  llOpen(name);
  char second[12];
  std::snprintf(second, sizeof(second), "%s", st.name);
  second[9] = '2';
  S.join[0] = ScreenPicture(obsys_Load(st.name));
  S.join[1] = ScreenPicture(obsys_Load(second));
  llClose();
  S.loaded = S.join[0] && S.join[1] ? 1 : 0;
}

// Every racer's controls into its physics inputs, the physics step, and the speed and engine
// rate back into the racer record.
void UpdateDemo()
{
  ++S.tick;
  const bool paused = Paused();
  if (!paused)
    racectl_UpdateAll();
  if (!paused)
  {
    race_PhysicsStep();
    worldob_UpdateAll(1);
    worldcoll_Update();
  }
  attract_RunScript(S.tick);
  if (!paused)
  {
    race_UpdateEffects(true);
    physcoll_Update();
    path_UpdateRacers();
  }
}

void UpdateCredits()
{
  ++S.tick;
  worldob_UpdateAll(1);
  attract_RunScript(S.tick);
  race_UpdateEffects(false);
  AttractCreditsRoll& roll = attract_CreditsRoll;
  const float middle = static_cast<float>(ScreenHeight()) / 2.0f;
  if (roll.active && roll.end - middle > CREDITS_STOP_BELOW_MIDDLE)
  {
    roll.firstLine -= roll.speed;
    roll.end -= roll.speed;
    if (roll.end < middle)
      roll.end = middle;
  }
}

void FadeEnds(float seconds)
{
  const float length = static_cast<float>(Stage(S.stage).frames) / 60.0f;
  if (seconds < FADE_SECONDS || seconds > length - FADE_SECONDS)
    gfx_DrawScreenFade(0, 0.0f);
}

void DrawCreditsText()
{
  if (!text_SetFont(CREDITS_FONT))
    return;
  text_SetFlags(CREDITS_TEXT_FLAGS);
  int32_t w = 0, h = 0;
  gfx_GetScreenSize(&w, &h);
  const float x = static_cast<float>(w) / 2.0f;
  int drawn = 0;
  for (int line = 0; line < ATTRACT_CREDIT_LINES; ++line)
  {
    const char* text = attract_CreditLines[line];
    const float y = attract_CreditsRoll.firstLine + CREDITS_LINE_STEP * static_cast<float>(line);
    if (!text || y < -25.0f || y > static_cast<float>(h) + 25.0f)
      continue;
    const bool heading = line > 0 && !attract_CreditLines[line - 1];
    const bool headingColour = heading || line == 73 || line == 135 || line == 136 || line == 137;
    if (headingColour)
      text_SetColor(0, 255, 255, 255);
    else
      text_SetColor(0, 0, 255, 100);
    text_Scale = heading ? 0.4f : 0.35f;
    text_Print(text, x, y);
    if (++drawn % 5 == 0)
      text_Flush();
  }
  text_Flush();
}
} // namespace

// ---- the cycle ----------------------------------------------------------------------------------

int attract_ModuleInit()
{
  S = AttractState{};
  return 1;
}

void attract_Init()
{
  text_Reset();
  text_LoadFont(0);
  text_LoadFont(1);
  phys_LoadData(1, 0);
  S = AttractState{};
  attract_CreditsRoll = {};
  track_UnloadAll();
  lamp_ResetOff();
}

int attract_Begin()
{
  const int result = attract_StartStage(0);
  S.stage = 0;
  S.type = Stage(0).type & 7u;
  std::printf("ATTRACT: stage 0 for %u ticks at field %llu\n", Stage(0).frames,
              static_cast<unsigned long long>(ps2GetFrameCount()));
  CountPass();
  return result;
}

int attract_StartStage(int stage)
{
  if (stage < 0 || stage >= ATTRACT_STAGE_COUNT)
    stage = 0;
  const AttractStage& st = Stage(stage);
  std::memcpy(S.clear, st.clear, sizeof(S.clear));
  S.loaded = 0;
  if (st.type & ATTRACT_DEMO)
    return LoadActive(stage, false, LoadDemo) ? 1 : 0;
  if (st.type & ATTRACT_JOIN)
  {
    LoadJoin(stage);
    return 1;
  }
  if (st.type & ATTRACT_CREDITS)
  {
    const bool ok = LoadActive(stage, true, LoadCredits);
    if (s_ll.mode == 1)
      S.endAfterStill = 1;
    return ok ? 1 : 0;
  }
  LoadStill(stage);
  return 1;
}

void attract_SetStage(int stage)
{
  if (stage < 0 || stage >= ATTRACT_STAGE_COUNT)
    stage = 0;
  S.stage = stage;
  S.type = Stage(stage).type & 7u;
  std::printf("ATTRACT: stage %d for %u ticks at field %llu\n", stage, Stage(stage).frames,
              static_cast<unsigned long long>(ps2GetFrameCount()));
  if (stage == 0 || stage == 4)
    CountPass();
}

uint8_t attract_GetNextStage()
{
  return Stage(S.stage).next;
}

uint16_t attract_GetStageFrames()
{
  return Stage(S.stage).frames;
}

uint32_t attract_GetStageType()
{
  return Stage(S.stage).type & 7u;
}

int attract_GetStageMusic(int stage)
{
  return stage == 9 ? ATTRACT_CREDITS_MUSIC : ATTRACT_MUSIC;
}

void attract_Reset()
{
  S.loaded = 0;
  S.loading = 0;
  attract_UnloadStage();
  phys_LoadData(0, 0);
  S.passes = 0;
  attract_CreditsRoll = {};
}

void attract_RequestLoadRefresh()
{
  if ((S.loading & ATTRACT_LOADING) && !(S.loading & ATTRACT_REDRAW))
    S.loading |= ATTRACT_REDRAW;
}

void attract_UnloadStage()
{
  EndDemoCounts();
  audio_driver_StopStreamVoice();
  lamp_Off(VIEW_LAMPS);
  racer_RemoveAll();
  race_ResetWorld();
  race_Type = 0;
  water_AllowReflections(0);
  path_Reset();
  fog_Enable(0);
  sector_SetFade(0.0f);
  sky_SetFade(0.0f);
  sky_Unload();
  camera_Reset();
  attract_StartOverlay(0, 0, 0, 0);
  attract_Overlay.glyphsLoaded = 0;
  attract_ClearScript();
  text_MarkFontUnloaded(CREDITS_FONT);
  attract_CreditsRoll.active = 0;
  S.picture = nullptr;
  S.join[0] = S.join[1] = nullptr;
  glide_PictureThisFrame = 0;
  s_shown = {};
}

void attract_Update()
{
  if (!S.loaded)
    return;
  if (S.type & ATTRACT_DEMO)
    UpdateDemo();
  else if (S.type & ATTRACT_CREDITS)
    UpdateCredits();
  else if (S.type & ATTRACT_JOIN)
    ++S.tick;
}

void attract_Draw(float seconds)
{
  if (!S.loaded || (S.type & (ATTRACT_DEMO | ATTRACT_CREDITS)))
  {
    glide_PictureThisFrame = 0;
    s_shown = {};
  }
  if (!S.loaded)
  {
    attract_DrawDebug(seconds);
    return;
  }
  if (S.type & ATTRACT_DEMO)
  {
    // As in a race: the world lightened by the last frame's glare, the lens flare over the
    // scene and under the overlay.
    const float glare = flare_GetGlare();
    sector_SetFade(glare < 0.0f ? 0.0f : (glare > 1.0f ? 1.0f : glare));
    race_DrawEyeWorld(false);
    rstate_Push();
    rstate_Reset();
    flare_Draw();
    rstate_Pop(1);
    attract_DrawOverlay();
    FadeEnds(seconds);
  }
  else if (S.type & ATTRACT_JOIN)
    DrawPicture(S.join[(S.tick & 31u) < 21u ? 0 : 1]);
  else if (S.type & ATTRACT_CREDITS)
  {
    // The stage's colour is the roll's backdrop: no sky is loaded for it.
    gfx_ClearScreen(S.clear[0], S.clear[1], S.clear[2]);
    race_DrawEyeWorld(false, false);
    DrawCreditsText();
    FadeEnds(seconds);
  }
  else
    DrawPicture(S.picture);
}

void attract_DrawDebug(float seconds)
{
  gfx_ClearScreen(S.clear[0], S.clear[1], S.clear[2]);
  text_SetFlags(0);
  text_SetColor(0, 255, 255, 255);
  text_SetFont(0);
  text_Scale = 1.2f;
  text_Print("ATTRACT MODE\n", 25.0f, 15.0f);
  text_Scale = 1.0f;
  text_Printf(25.0f, 75.0f, "Stage number %d\n", S.stage);
  text_SetFont(1);
  if (S.type & (ATTRACT_DEMO | ATTRACT_CREDITS | ATTRACT_JOIN))
    text_Printf(25.0f, 110.0f, "Time (secs) %f\n", static_cast<double>(seconds));
  else
  {
    text_Print("Static screen here.\n", 25.0f, 110.0f);
    text_Print("Waiting to sync up.\n", 25.0f, 145.0f);
  }
}
