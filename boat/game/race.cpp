// race.cpp -- one race: its start, the frame functions and its end.
#include "boat/game/race.h"

#include <cstdio>

#include "boat/engine/file.h"
#include "boat/engine/flow.h"
#include "boat/engine/fog.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/padio.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/watchdog.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/gameseed.h"
#include "boat/game/hud.h"
#include "boat/game/lamps.h"
#include "boat/game/llstream.h"
#include "boat/game/ps2disp.h"
#include "boat/game/race_world.h"
#include "boat/game/racesound.h"
#include "boat/game/speakers.h"
#include "boat/game/sky.h"
#include "boat/sim/boats.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/collflash.h"
#include "boat/sim/flare.h"
#include "boat/sim/game.h"
#include "boat/sim/objframe.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterspray.h"
#include "port/ps2Helper.h"

RaceFlow race_Flow;
const int32_t race_ViewTable[3] = {1, 2, 0};
int32_t race_Type;
int32_t race_ActiveAreaMode;
int32_t race_Running;

namespace
{
// Lamp masks: the pilot, low and high view lamps, the start lamp.
constexpr uint32_t LAMP_VIEW_PILOT = 1;
constexpr uint32_t LAMP_VIEW_OTHERS = 6;
constexpr uint32_t LAMP_START = 8;

struct RaceMarks
{
  void* level;
  ObjectMark objects;
  ObjectMark meshes;
};
RaceMarks s_marks;
TrackRecord* s_track = nullptr;

// The simulation reads the race's phase and clock from the race state; the HUD keeps both.
void ShareRaceClock()
{
  race_State.phase = hudRacePhase;
  race_State.clock = hud_TimeElapsed;
}

RacerRecord* PlayerRacer(int player)
{
  return &racer_Table[humanSlots[player & 1] % RACER_COUNT];
}

// The view button steps the player's view choice; the chase camera takes the table's mode.
void ViewButton(int player)
{
  if (!(PlayerRacer(player)->controls.buttons & 0x10u))
    return;
  int32_t& choice = race_Flow.viewChoice[player & 1];
  choice = (choice + 1) % 3;
  chasecam_SetMode(race_ViewTable[choice]);
  lamp_Off(LAMP_VIEW_OTHERS);
  lamp_On(LAMP_VIEW_PILOT);
}

void PlayerCamera(int player)
{
  if (race_Flow.fallsView && PlayerRacer(player)->physBoat.data)
  {
    chasecam_Follow(&PlayerRacer(player)->physBoat);
    camera_Update();
  }
}
} // namespace

void race_SetCameraView(int player)
{
  chasecam_Follow(&PlayerRacer(player)->physBoat);
  camera_ScriptFollowBoat(humanSlots[player & 1], static_cast<uint32_t>(chasecam_GetMode()));
  race_Flow.fallsView = 0;
}

void race_ClearPathTracking()
{
  race_Flow.pathTracking = 0;
}

uint32_t race_LocalPlace()
{
  // A boat that never placed (a damaged race) has no place: 0, never a win.
  const uint32_t place = PlayerRacer(0)->place;
  return place >= 1 && place <= RACER_COUNT ? place : 0;
}

void race_Start(int)
{
  // 1. The access log, fog off, the race's frame pair.
  file_SetAccessLog(1);
  fog_Enable(0);
  race_Flow.twoPlayer = race_State.twoPlayer ? 1 : 0;
  gameloop_SetUpdateMode(race_Update, 0);
  if (race_Flow.twoPlayer)
    gameloop_SetDrawMode(race_UpdateDraw, 0);
  else
    gameloop_SetDrawMode(race_DrawView, 0);
  // 2. The water is drawn only while its reflections are on: the menus switched them off.
  water_AllowReflections(1);
  water_SetReflections(1);
  // 3. Marks and resets.
  s_marks = {level_GetMark(), obsys_GetMark(), obsys_GetMeshMark()};
  controls_ClearPressed();
  gameloop_ResetFrameTiming();
  race_ResetWorld();
  sector_SetFade(0.0f);
  sky_SetFade(0.0f);
  audio_ResetRace();
  lamp_Off(LAMP_START);
  camera_Reset();
  waterspray_Init(200);
  // The track's water textures replace the last scene's, which went with its memory.
  const int track = track_Current >= 0 && track_Current < TRACK_COUNT ? track_Current : 0;
  track_LoadWaterTextures(track);
  // 4. The track, its sectors and path, the HUD.
  race_ShareTrack();
  game_TrackNumber = track;
  // Pickups collide in a race.
  race_Type = RACE_TYPE_PICKUPS;
  // The race draws the waterfalls and the spray itself, after the world.
  race_Running = 1;
  s_track = static_cast<TrackRecord*>(obsys_Load(track_Table[track].trackObject));
  if (s_track)
  {
    sector_LoadCache(s_track, 0);
    if (race_State.looped && !sector_FindTripwireEdge(9))
      std::printf("THE LOOPED FINISHLINE TRIPWIRE MUST BE PRESENT ON ALL LOOPED TRACKS\n");
    path_SetUpTrack();
    // The track's objects, its waterfalls and its effects.
    race_LoadTrackWorld();
  }
  else
    std::printf("RACE: no track object %s\n", track_Table[track].trackObject);
  hud_Load();
  sky_Load(0);
  // 5. The race sounds of the track and the local racer's boat; collision flashes, splashes and
  // collision particles.
  audio_LoadRaceSounds(track, PlayerRacer(0)->boat);
  race_LoadEffects();
  // 6. Boats: two players on one boat race as consecutive numbers.
  llClose();
  char name[32];
  if (!race_Flow.twoPlayer)
  {
    std::snprintf(name, sizeof(name), "boat_%02d.lin", racer_Table[0].boat);
    llOpen(name);
  }
  racectl_AssignBoats(1, 0);
  // The humans start behind the computer racers.
  racer_ShiftGrid();
  if (race_Flow.twoPlayer)
  {
    uint16_t boats[RACER_COUNT];
    for (int i = 0; i < RACER_COUNT; ++i)
      boats[i] = racer_Table[i].boat;
    race_SeparateBoats(boats, RACER_COUNT);
    for (int i = 0; i < RACER_COUNT; ++i)
      racer_Table[i].boat = boats[i];
    // Both players' seeds came from this machine's one unit: their grid places are equal.
    racer_SeparateGrid();
  }
  racer_AddAll();
  // 7. The post-track stream, race control, HUD reset, markers, lights, the path progress.
  std::snprintf(name, sizeof(name), "track_%02d_post.lin", track);
  if (!race_Flow.twoPlayer)
    llClose();
  llOpen(name);
  racectl_StartRace();
  hud_Reset();
  boats_LoadTrackingNumbers();
  lamp_StartRace();
  racer_InitHeadlight(static_cast<int>(humanSlots[0]));
  if (race_Flow.twoPlayer)
    racer_InitHeadlight(static_cast<int>(humanSlots[1]));
  audio_StartRace(track);
  if (s_track)
    objframe_RaceStart(track, reinterpret_cast<Mesh3dObject*>(reinterpret_cast<uint8_t*>(s_track) +
                                                              TRACK_MESH_OFFSET));
  // The computer boats' pace schedules start from the clock the first places read: the last
  // race's clock would hold them back until this race reached it.
  ShareRaceClock();
  path_InitRacers();
  path_UpdateRacers();
  race_Flow.pathTracking = 1;
  // 9. The HUD's first phase, the cameras and sounds on the local racer; the untimed flag from
  // the two players on this machine (over what the seed merged: kept in this order).
  hud_SetPhase(HUD_INTRO);
  race_Flow.fallsView = 1;
  // Two players: each view's chase camera is set up on its own boat and kept in its slot (the
  // split-screen draw swaps them in); player 0's stays current.
  for (int player = race_Flow.twoPlayer ? 1 : 0; player >= 0; --player)
  {
    PhysBoat* viewed = &PlayerRacer(player)->physBoat;
    if (!viewed->data)
    {
      // A boat whose craft did not load has nothing to follow.
      std::printf("RACE: the local racer's boat %u has no physics\n", PlayerRacer(player)->boat);
      race_Flow.fallsView = 0;
      continue;
    }
    if (player == 0)
    {
      phys_SetFeedbackBoat(viewed);
      phys_SetSoundState(viewed, 0);
    }
    chasecam_Follow(viewed);
    chasecam_SetMode(race_ViewTable[race_Flow.viewChoice[player] % 3]);
    chasecam_SetKeepAboveWater(1);
    camera_ScriptFollowBoat(humanSlots[player], static_cast<uint32_t>(chasecam_GetMode()));
    chasecam_SnapToBoat();
    if (race_Flow.twoPlayer)
      chasecam_SaveSlot(player);
  }
  race_State.viewedHuman = static_cast<int32_t>(humanSlots[0]);
  hud_Untimed = race_Flow.twoPlayer ? 1 : 0;
  // One view: the world collision keeps to the sectors the camera has in view.
  race_ActiveAreaMode = race_Flow.twoPlayer ? 0 : 1;
  // The track's render mode, over whatever the boat scene left (its headlights set 3).
  mesh3d_SetRenderMode(static_cast<uint32_t>(track_Table[track].renderMode));
  // 10. The pads drive the boats: without the race configuration the throttle reads as the
  // menus' centred stick and the D-pad does not steer.
  file_SetAccessLog(0);
  padio_SetVibrationOff(0);
  padio_UseRaceConfig();
  race_Flow.active = 1;
}

void race_Update(int32_t)
{
  if (!race_Flow.active)
    return;
  // 1. Paused: only the one player's camera.
  if (gameloop_PauseFlags[GAMELOOP_PAUSED])
  {
    if (!race_Flow.twoPlayer)
      PlayerCamera(0);
    return;
  }
  // 2. Race control, physics, collisions, world objects and the player's view.
  watchdog_SetTimeout(10000);
  ShareRaceClock();
  racectl_UpdateAll();
  race_PhysicsStep();
  worldcoll_Update();
  if (!race_Flow.twoPlayer)
  {
    worldob_UpdateAll(1);
    ViewButton(0);
    PlayerCamera(0);
  }
  // 3. Particles and emitters, the spray (one view only), attached lights, the path progress.
  race_UpdateEffects(!race_Flow.twoPlayer);
  physcoll_Update();
  if (race_Flow.pathTracking)
    path_UpdateRacers();
  // 4. The HUD decides the end.
  const int32_t result = hud_Update(0.0f, 0.0f, 1.0f);
  if (result == HUD_HUMAN_FINISHED)
  {
    race_End(1, 1);
    return;
  }
  if (result == HUD_TIME_EXPIRED)
  {
    race_End(1, 0);
    return;
  }
  // 5. Lamps, engine sounds, the race sounds and the track's objects.
  lamp_Update();
  phys_UpdateEngineSound();
  audio_UpdateRace();
  objframe_RaceUpdate(race_State.track);
}

void race_DrawView(int32_t player)
{
  if (!race_Flow.active)
    return;
  race_Flow.currentPlayer = player & 1;
  race_State.viewedHuman = static_cast<int32_t>(humanSlots[player & 1]);
  // The sun's glare and the victory flashes lighten the world. Both are the last frame's: the
  // flare is drawn with the HUD, after the world.
  const float fade = flare_GetGlare() + hud_GetFlashLevel();
  sector_SetFade(fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade));
  race_DrawEyeWorld(true, true, !race_Flow.twoPlayer);
  hud_Draw();
}

void race_UpdateDraw(int32_t)
{
  if (!race_Flow.active)
    return;
  // Player 0 in the upper half of the screen, player 1 in the lower, then the whole screen.
  const int h = GSettings.height;
  race_State.twoPlayerDraw = 1;
  for (int player = 0; player < 2; ++player)
  {
    chasecam_RestoreSlot(player);
    ViewButton(player);
    PlayerCamera(player);
    if (!gameloop_PauseFlags[GAMELOOP_PAUSED])
      worldob_UpdateAll(player == 0 ? 1 : 0);
    ps2disp_SetViewStrip(h / 2, player == 0 ? 0 : h / 2);
    race_DrawView(player);
    chasecam_SaveSlot(player);
    // A world object is drawn once per pass stamp: each view gets a stamp of its own.
    ++gameloop_DrawCounter;
    ++gameloop_PauseCounter;
  }
  ps2disp_SetViewStrip(h, 0);
  race_State.twoPlayerDraw = 0;
  race_Flow.currentPlayer = 0;
}

void race_End(int toStateManager, int qualified)
{
  if (!race_Flow.active)
    return;
  race_Flow.active = 0;
  race_PrintWorldCounts("RACE");
  // 1. Streams and the loading screen.
  llClose();
  llOpen("end_race.lin");
  // 2. Racers, sectors, memory back to the race's marks.
  racer_RemoveAll();
  sector_UnloadCache();
  race_ResetWorld();
  level_Release(s_marks.level);
  obsys_Release(s_marks.objects);
  obsys_ReleaseMeshMem(s_marks.meshes);
  s_track = nullptr;
  sky_Unload();
  lamp_Off(LAMP_START);
  race_Flow.fallsView = 0;
  audio_EndRace();
  race_Flow.pathTracking = 0;
  race_Running = 0;
  race_ActiveAreaMode = 0;
  race_Type = 0;
  // The water frames went back with the race's memory.
  water_AllowReflections(0);
  fog_Enable(0);
  // 3. Back to the state manager.
  if (toStateManager)
  {
    statemgr_RaceOver(qualified);
    padio_UseMenuConfig();
    race_Flow.twoPlayer = 0;
  }
  // 4.
  llClose();
}
