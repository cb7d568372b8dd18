// race.cpp -- the race state machine, the field's set-up, the resumable race set-up, the race
// frame and the exit.
#include "car/core/race.h"

#include <cstdio>

#include "car/core/area.h"
#include "car/core/clock.h"
#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/math.h"
#include "car/core/mode.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/track.h"
#include "car/core/view.h"
#include "car/sim/cartype.h"
#include "car/visuals/stunt.h"
#include "port/d2d_mem.h"
#include "port/ps2LoadEffect.h"

namespace
{
// Sets both the countdown timer and the race tick in the state machine, so the two start from the
// same length.
constexpr float COUNTDOWN_SECONDS = 3.5f;
constexpr float FINISH_PAUSE_SECONDS = 4.0f;
constexpr float RACE_FOV = 90.0f;
constexpr int LOAD_FONTS[] = {13, 10, 11, 12, 4, 1, 2, 3, 9, 8, 5, 6, 7};

// True from the first game_RaceInit call until the set-up completes or is reset. It keeps the
// one-off steps from running again each time a load is resumed.
bool s_setupInProgress = false;

bool Attract()
{
  return (g_gameMode & MODE_ATTRACT) != 0;
}

// Gives the view the base colour of the current fog index first, then lets the area code update
// the fog for the camera's position.
void ViewFog(int view)
{
  const uint8_t* c = g_fogColorTable[g_fogColorIndex];
  view_SetFog(0, 0, c[0], c[1], c[2], 255, view);
  Vec3 at{};
  camera_GetViewPosition(view, &at);
  area_UpdateFog(view, &at);
}

// Type 1 1800 s; stunts and battles by their rules; the obstacle course 300 s.
float TimeLimit()
{
  // A stunt race under rule 0 with 3 minutes set gives 180 s and under the other rules 600 s; a
  // battle uses its minutes only under rule 1.
  switch (g_gameType)
  {
  case 1:
    return 1800.0f;
  case 4:
    return g_raceOptions.stuntRule == 0 ? 60.0f * g_raceOptions.stuntMinutes : 600.0f;
  case 5:
    return 300.0f;
  case 6:
    return g_raceOptions.battleRule == 1 ? 60.0f * g_raceOptions.battleMinutes : 1200.0f;
  default:
    return race_GetTimeLimit();
  }
}

// A present car's model is refreshed once after set-up and once while a reset of the car is
// pending (a wreck is put back mended). g_carVisualsReady: 0 before the set-up's refresh, 1
// after it, 2 once refreshed for the pending reset. The racing frames leave the set-up's
// refresh to the countdown.
void RefreshCarModel(int c, bool setUp)
{
  if (c < 0 || c >= RACE_SLOTS || !g_raceSetup[c].presence)
    return;
  uint8_t& ready = g_carVisualsReady[c];
  // Traced over a race: 0 becomes 1 at the set-up's refresh, and 1 becomes 2 when a reset is
  // pending. At 2 neither test passes, so a reset that stays pending for many frames refreshes
  // once; when it clears, the state falls back to 1, ready for the next wreck.
  if ((!ready && setUp) || (ready == 1 && g_cars[c].resetPending))
  {
    carmodel_Refresh(c, g_raceSetup[c].carType, 1);
    ready = ready ? 2 : 1;
  }
  else if (ready == 2 && !g_cars[c].resetPending)
    ready = 1;
}

// The car-visual step: the refreshes, then the cars' effects follow them every frame.
void CarVisualStep()
{
  for (int s = 0; s < g_numRacers && s < RACE_SLOTS; s++)
  {
    const RacerFlow* r = race_Racer(s);
    // A slot without a racer record falls back to its own index as the car.
    const int c = r ? r->car : s;
    if (c >= RACE_SLOTS || !g_raceSetup[c].presence)
      continue;
    RefreshCarModel(c, true);
    fx_UpdateCars(c);
  }
}

// The racer of human player p (the car his control record names).
RacerFlow* PlayerRacer(int p)
{
  return race_Racer(g_playerControls[p].car);
}

// Stops at the first player who fails the test, and is true when there are no players.
bool EveryPlayer(bool (*test)(int player))
{
  for (int p = 0; p < g_numPlayers; p++)
    if (!test(p))
      return false;
  return true;
}

// A missing racer counts as not done.
bool LapsDone(const RacerFlow* r)
{
  return r && r->lapsDone >= g_raceOptions.laps;
}

// Only raises the flags; the mode changes in a later racing frame, when RaceEndTest finds
// g_raceEnding set and its waits are over.
void AnnounceEnd()
{
  g_raceEnding = 1;
  g_raceEndAnnounced = 1;
}

void FinishAndAnnounce()
{
  progress_ComputeFinish();
  AnnounceEnd();
}

void StuntEnd()
{
  // Rule 0 ends on the timer, rule 1 as soon as one player reaches the score target, and any other
  // rule when every player has reached the crash count.
  switch (g_raceOptions.stuntRule)
  {
  case 0:
    if (clock_TimerExpired())
      AnnounceEnd();
    break;
  case 1:
    for (int p = 0; p < g_numPlayers; p++)
      if (banner_StuntScore(p) >= g_raceOptions.stuntScoreTarget)
      {
        AnnounceEnd();
        break;
      }
    break;
  default:
  {
    bool all = true;
    for (int p = 0; p < g_numPlayers; p++)
    {
      RacerFlow* r = PlayerRacer(p);
      if (g_playerCrashes[p] >= g_raceOptions.stuntCountTarget && r)
        r->raceStatus = 1;
      // raceStatus stays at 1 once set, so players may reach the count in different frames. A
      // player without a racer holds the end back.
      all = all && r && r->raceStatus == 1;
    }
    if (all)
      AnnounceEnd();
  }
  }
}

void BattleEnd()
{
  if (g_raceOptions.battleRule == 1)
  {
    if (clock_TimerExpired())
      FinishAndAnnounce();
    return;
  }
  // The team scores are rebuilt from the players' points each frame rather than added to, so they
  // must start from zero here. Under the time rule the function has already returned and leaves
  // them alone.
  for (auto& score : g_battleTeamScore)
    score = 0;
  for (int p = 0; p < g_numPlayers; p++)
  {
    const int team = gameopt_PlayerTeam(p);
    const RacerFlow* r = PlayerRacer(p);
    if (team >= 0 && team < BATTLE_TEAMS && r)
      g_battleTeamScore[team] = static_cast<int8_t>(g_battleTeamScore[team] + r->battlePoints);
  }
  for (int t = 0; t < BATTLE_TEAMS; t++)
  {
    // With a target of 10 this plays when a team stands at exactly 9. The flag makes it play once
    // for the whole race, whichever team gets there first; a jump from 8 to 10 passes it by.
    if (!g_battleOneToGo && g_battleTeamScore[t] == g_raceOptions.battleTarget - 1)
    {
      raceaudio_Play(54, 0, 2, 0);
      g_battleOneToGo = 1;
    }
    if (g_battleTeamScore[t] >= g_raceOptions.battleTarget)
    {
      FinishAndAnnounce();
      break;
    }
  }
}

void FinishedRaceEnd()
{
  // Waits for the human players only; computer cars still on the track do not hold the end back.
  if (!EveryPlayer(
          [](int p)
          {
            const RacerFlow* r = PlayerRacer(p);
            return r && r->finished;
          }))
    return;
  // Ends as 1 when at least one human completed the laps, and as 0 when all of them were marked
  // finished without doing so.
  g_raceEndRule = 0;
  for (int p = 0; p < g_numPlayers; p++)
    if (LapsDone(PlayerRacer(p)))
      g_raceEndRule = 1;
  if (g_raceOptions.option31)
    race_ResetEndTimer();
  g_raceEnding = 1;
  progress_ComputeFinish();
  sound_SetMusicVolume(0.0f, 3.0f);
}

void TimedRaceEnd()
{
  if (!clock_TimerExpired())
    return;
  if (!g_raceEnding)
  {
    g_raceEnding = 1;
    progress_ComputeFinish();
    sound_SetMusicVolume(0.0f, 3.0f);
  }
  // Looks for the first player still short of the laps. One is enough to announce the end, and the
  // break keeps the sound from playing once for each such player. When all have done their laps
  // nothing is announced.
  for (int p = 0; p < g_numPlayers; p++)
  {
    const RacerFlow* r = PlayerRacer(p);
    if (LapsDone(r))
      continue;
    if (!(g_gameType == 2 && r && r->ghostReplay))
      raceaudio_Play(87, 0, 1, 0);
    g_raceEndAnnounced = 1;
    break;
  }
}

void EndRace()
{
  progress_ComputeFinish();
  mode_Request(MODE_RACE_FINISHED);
  ghostrec_Finish();
  hud_Free();
}

// The end test of a racing frame, by game type.
void RaceEndTest()
{
  // g_raceOver ends the race at once, ahead of the waits that g_raceEnding goes through below.
  if (g_raceOver)
  {
    EndRace();
    return;
  }
  if (g_raceEnding)
  {
    // With option31 off, every human's car must also pass car_IsRacing before the race may end.
    const bool mayEnd =
        g_raceOptions.option31 ||
        EveryPlayer([](int p) { return car_IsRacing(g_playerControls[p].car) != 0; });
    if (race_ReadyToEnd() && mayEnd)
    {
      // StuntEnd only announces, so its results are worked out here; the other types' end tests
      // compute theirs when they raise g_raceEnding.
      if (g_gameType == 4)
        progress_ComputeFinish();
      mode_Request(MODE_RACE_FINISHED);
      ghostrec_Finish();
      hud_Free();
    }
    // In types 0 to 3 the ending lasts only while the timer is expired. With time left on it both
    // flags are dropped, and the next racing frame runs the type's own end test again.
    if (!clock_TimerExpired() && g_gameType != 4 && g_gameType != 5 && g_gameType != 6)
      g_raceEnding = g_raceEndAnnounced = 0;
    return;
  }
  // Types 2, 3 and 5 have no case of their own and end on the timer.
  switch (g_gameType)
  {
  case 4:
    StuntEnd();
    break;
  case 6:
    BattleEnd();
    break;
  case 0:
  case 1:
    FinishedRaceEnd();
    break;
  default:
    TimedRaceEnd();
  }
}

// A wreck or a return of the car in slot s.
void CrashEvent(int s)
{
  RacerFlow* r = race_Racer(s);
  if (!r || !r->crashEvent)
    return;
  const int c = r->car;
  if (r->crashEvent < 0)
  {
    // Human cars have the indices below g_numPlayers, which also index g_playerCrashes. The demo's
    // field is all computer cars, so nothing is counted there.
    if (!Attract() && c < g_numPlayers)
      g_playerCrashes[c]++;
    if (r->view >= 0)
      camera_BeginWreck(r->view);
    fx_Spawn(1, c, 1.0f);
    raceaudio_StopCarSounds(c);
    // A human's wreck is played as a plain sound, any other car's as a 3D sound at its position. A
    // ghost has the human kind too, so in type 2 a replaying one has to be silenced separately.
    if (c < RACE_SLOTS && g_raceSetup[c].kind == RACE_KIND_HUMAN)
    {
      if (!(g_gameType == 2 && r->ghostReplay))
        raceaudio_Play(9, c, 1, 1);
    }
    else
    {
      Vec3 at{}, still{};
      car_GetPosition(c, &at);
      raceaudio_Play3D(&at, &still, 9, s, 0, 0x80, 400.0f, 0.0f, 1.0f, 0.0f);
    }
    if (g_gameType == 4)
    {
      banner_Clear(c);
      stunt_Cancel(c);
    }
  }
  else
  {
    fire_ClearBurstFlag(c);
    if (r->view >= 0)
      camera_EndWreck(r->view);
  }
  // Cleared so that one event is handled in one frame only.
  r->crashEvent = 0;
}

// A track whose sets did not load: the race cannot start; back to the return-to mode, or the
// intro when there is none.
void AbandonLoad()
{
  loadEffectStop();
  // Only forgets the set-up in progress, so that the next race runs the one-off steps again
  // instead of resuming this load.
  game_RaceInit(0, 1);
  track_Unload(g_trackIndex);
  g_numViews = 1;
  view_SetupRaceViews(1);
  mode_Request(g_gameModeMark != MODE_STARTUP ? g_gameModeMark : MODE_INTRO);
}

} // namespace

void game_InitRaceField()
{
  int drones = g_raceOptions.drones;
  // The field holds six cars: 2 players asking for 5 drones get 4. Types 4, 5 and 6 run without
  // drones.
  if (drones > 6 - g_numPlayers)
    drones = 6 - g_numPlayers;
  if (g_gameType == 4 || g_gameType == 5 || g_gameType == 6 || drones < 0)
    drones = 0;
  g_numRacers = static_cast<int8_t>(g_numPlayers + drones);
  for (int s = 0; s < RACE_SLOTS; s++)
  {
    RaceSetupEntry& e = g_raceSetup[s];
    // Clears the whole entry first, so carType and paint start at 0 and a slot outside the field
    // keeps presence 0.
    e = {};
    if (g_gameType == 3 && s < g_numRacers && series_IsRunning())
    {
      // The standings set the grid: the first-place player, the other of players 0 and 1,
      // then each slot's own racer.
      const int first = series_FirstPlacePlayer();
      // The XOR swaps 0 and 1: if player 1 is in first place, slot 0 takes racer 1's grid position
      // and slot 1 takes racer 0's.
      const int racer = s == 0 ? first : s == 1 ? first ^ 1 : s;
      e.grid = static_cast<int8_t>(series_GridPosition(racer));
      e.presence = 0xB0;
      e.kind = s < g_numPlayers ? RACE_KIND_HUMAN : RACE_KIND_COMPUTER;
    }
    else if (s < g_numPlayers)
    {
      // With 2 humans and 4 drones the humans get places 4 and 5 and the drones 0 to 3.
      e.grid = static_cast<int8_t>(drones + s); // humans start behind the drones
      e.presence = 0xB0;
      e.kind = RACE_KIND_HUMAN;
    }
    else if (s < g_numRacers)
    {
      int grid = s - g_numPlayers;
      if (g_gameType == 3)
      {
        // A random place below the field size, drawn again until no earlier slot holds it.
        for (bool taken = true; taken;)
        {
          grid = static_cast<int>(math_RandFloat(static_cast<float>(g_numRacers)));
          taken = false;
          for (int k = 0; k < s; k++)
            taken = taken || g_raceSetup[k].grid == grid;
        }
      }
      e.grid = static_cast<int8_t>(grid);
      e.presence = 0xB0;
      e.kind = RACE_KIND_COMPUTER;
    }
    else
      e.kind = RACE_KIND_EMPTY;
    e.track = static_cast<int8_t>(g_trackIndex);
  }
}

void race_SetupDemoField(int16_t track)
{
  // Starts at -1 so that the first call picks car 0; after car 5 it wraps to 0.
  static int s_demoCameraCar = -1;
  s_demoCameraCar = (s_demoCameraCar + 1) % RACE_SLOTS;
  g_trackIndex = track;
  g_numRacers = RACE_SLOTS;
  for (int s = 0; s < RACE_SLOTS; s++)
    g_raceSetup[s] = {.track = static_cast<int8_t>(track),
                      .grid = static_cast<int8_t>(s),
                      .presence = 0xB0,
                      .kind = RACE_KIND_COMPUTER};
  // The control record and the camera must name the same car, because PlayerRacer looks the racer
  // up through the control record.
  g_playerControls[0].car = static_cast<uint8_t>(s_demoCameraCar);
  g_cameras[0].carSlot = static_cast<uint8_t>(s_demoCameraCar);
  g_paceMode = 2;
}

int game_RaceInit(int withHud, int reset)
{
  // A reset clears the flag and does nothing else; withHud has no effect on it.
  if (reset)
  {
    s_setupInProgress = false;
    return 0;
  }
  // Runs once for each set-up. Everything from here down to the load runs again on each resumed
  // call, and what follows the load runs once, when the track is in.
  if (!s_setupInProgress)
  {
    s_setupInProgress = true;
    gameopt_StoreToProfiles();
    if (!Attract())
      raceaudio_EnableSounds(1);
    g_defaultFov = RACE_FOV;
    if (!Attract())
      sound_StopMusic();
    // A restart keeps the loaded resources and only resets the instance tables and sprites; a new
    // race unloads them, except in the demo.
    if (g_raceRestart)
    {
      inst_ResetTablesForRace();
      ui_ResetSprites();
    }
    else if (!Attract())
      res_UnloadAll();
    race_InitCars();
    ghostrec_Init();
    progress_ResetLaps();
  }
  // Indices 0 to 18 are track colours and follow the track; 19 and 20 were chosen on purpose and
  // stay in force.
  if (g_fogColorIndex < 19)
    g_fogColorIndex = static_cast<int8_t>(g_trackIndex);
  if (!Attract())
  {
    g_defaultFov = RACE_FOV;
    view_SetFullScreen();
    // Type 2 is shown in one view whatever the number of players.
    g_numViews = g_gameType == 2 ? 1 : g_numPlayers;
    view_SetupRaceViews(g_numViews);
  }
  // A restart does not call track_Load, so it cannot return 0 and finishes in this same call.
  if (g_raceRestart)
  {
    d2dClearVram();
    track_BeginLoad();
  }
  else
  {
    if (!loadscr_IsActive())
    {
      loadEffectStart();
      loadscr_BeginGame();
    }
    for (int font : LOAD_FONTS)
      font_Select(font);
    const int done = track_Load(g_trackIndex, 1, 0);
    loadEffectStop();
    d2dClearVram();
    // s_setupInProgress stays true here, so the next call resumes the load without repeating the
    // one-off steps.
    if (!done)
      return 0;
  }
  trackanim_Init();
  // Cleared only now, because the branches above still needed it; the countdown also does nothing
  // but draw while it is set.
  g_raceRestart = 0;
  for (int v = 0; v < g_numViews; v++)
    ViewFog(v);
  if (!Attract())
    sound_StopAllSounds();
  race_ResetStart();
  race_BuildField();
  // Back to 0 so that the countdown's CarVisualStep refreshes each present car once.
  for (auto& ready : g_carVisualsReady)
    ready = 0;
  g_raceEnding = g_raceOver = g_raceEndAnnounced = 0;
  // The mask keeps the index inside the four factors. Setting 2 gives 32.2 x 1.3 = 41.86.
  g_gravity = 32.2f * g_gravityFactors[g_raceOptions.gravity & 3];
  for (int s = 0; s < RACE_SLOTS; s++)
    if (g_raceSetup[s].kind == RACE_KIND_COMPUTER || g_raceSetup[s].kind == RACE_KIND_HUMAN)
      race_StartCar(0, s);
  carmodel_BuildRaceCars();
  camera_RaceInit();
  if (withHud)
    hud_Build();
  for (int p = 0; p < g_numPlayers; p++)
  {
    g_playerCrashes[p] = 0;
    // A player without a racer record gets only the crash count reset.
    if (RacerFlow* r = PlayerRacer(p))
    {
      r->battleHealth = 800;
      r->battlePoints = 0;
      r->weaponCooldown = 0.0f;
    }
    if (g_gameType == 6)
      weapon_ResetCar(p);
  }
  g_battleOneToGo = 0;
  if (!Attract())
    input_Clear();
  raceaudio_CreateListeners();
  if (g_gameType == 6)
  {
    progress_ClearRaceCounters();
    weapon_Init();
  }
  if (g_gameType == 4)
    banner_Init();
  stunt_Init();
  if (!Attract())
    rumble_Enable();
  g_screenInverted = g_screenInvertToggle;
  s_setupInProgress = false;
  return 1;
}

void game_RaceFrame()
{
  race_PostStep();
  switch (g_gameType)
  {
  case 4:
    stunt_Update();
    banner_Update();
    break;
  case 6:
    weapon_Update();
    tevent_Update();
    break;
  case 5:
    car_UpdateFirstCarNode();
    race_UpdateProgress();
    break;
  default:
    stand_Frame();
    race_UpdateProgress();
  }
  fire_Update();
  fx_UpdateSightLines();
  // Each slot's crash event is handled before its model refresh and effects, within the same
  // frame.
  for (int s = 0; s < RACE_SLOTS; s++)
  {
    CrashEvent(s);
    const RacerFlow* r = race_Racer(s);
    const int c = r ? r->car : s;
    RefreshCarModel(c, false);
    fx_UpdateCars(c);
    const uint8_t kind = g_raceSetup[s].kind;
    // In type 2 only car 0 is tested against the pickups.
    if ((kind == RACE_KIND_COMPUTER || kind == RACE_KIND_HUMAN) && (g_gameType != 2 || c == 0))
      tobj_CheckCarPickups(c);
  }
  trackanim_Update();
  car_CheckRespawns();
  // Left out once a restart has been asked for.
  if (!g_raceRestart)
    hud_Build();
}

void game_RunDemoRaceFrame()
{
  CarVisualStep();
}

void game_RaceStateMachine()
{
  const uint32_t m = g_gameMode;
  // The steps below test this local copy. Moving it on with each request lets a race go from
  // requested to loading, and from loading to countdown, within one call; the later stages wait
  // for the next call.
  uint32_t state = m;
  if (state & MODE_RACE_REQUESTED)
  {
    g_gameModeMark = MODE_STARTUP;
    gameopt_StoreToProfiles();
    game_InitRaceField();
    g_paceMode = g_raceOptions.paceMode;
    mode_Request(MODE_RACE_LOADING);
    state = MODE_RACE_LOADING;
  }
  if (state & MODE_RACE_LOADING)
  {
    const int done = game_RaceInit(1, 0);
    g_modeReturnPending = 0;
    g_pauseBlocked = 0;
    if (!done)
    {
      // A failed load is given up; one still running uses the wait to sync the cards and is
      // resumed on the next call.
      if (track_Failed())
        AbandonLoad();
      else
        profile_SyncCards(0, 1);
    }
    else
    {
      // Makes the first countdown frame, and no later one, start the timer and the tick.
      g_raceStartPending = 1;
      mode_Request(MODE_RACE_COUNTDOWN);
      input_Clear();
      state = MODE_RACE_COUNTDOWN;
    }
  }
  if (state & MODE_RACE_COUNTDOWN)
  {
    gs_RaceDrawHook(1);
    if (!g_raceRestart)
    {
      CarVisualStep();
      race_PostStep();
      trackanim_Update();
      const RacerFlow* first = race_Racer(0);
      tobj_CheckCarPickups(first ? first->car : 0);
      if (g_raceStartPending)
      {
        clock_TimerStart(COUNTDOWN_SECONDS);
        // At 60 ticks a second this is 210.
        race_SetTick(static_cast<int>(COUNTDOWN_SECONDS * static_cast<float>(g_ticksPerSecond)));
        g_raceStartPending = 0;
      }
      raceaudio_CheckTimeUp();
    }
  }
  else if (state & MODE_RACE_START)
  {
    // Lasts a single call. The race limit must replace the countdown's timer before racing begins,
    // since the end tests read the same timer.
    clock_TimerStart(TimeLimit());
    raceaudio_Play(84, 0, 1, 0);
    music_PlayForTrack();
    race_ResetState();
    mode_Request(MODE_RACING);
  }
  else if (state & MODE_RACING)
  {
    gs_RaceDrawHook(1);
    game_RaceFrame();
    raceaudio_UpdateAmbient();
    RaceEndTest();
  }
  else if (state & MODE_RACE_FINISHED)
  {
    // Stops every slot's car, with or without a racer record, before the race is paused and the 4
    // s finish timer starts.
    for (int s = 0; s < RACE_SLOTS; s++)
    {
      race_StopCar(s);
      if (RacerFlow* r = race_Racer(s))
      {
        r->flags &= ~0x8u;
        fx_UpdateCars(r->car);
      }
      else
        fx_UpdateCars(s);
    }
    race_Pause();
    raceaudio_StopRaceSounds();
    clock_TimerStart(FINISH_PAUSE_SECONDS);
    mode_Request(MODE_HISCORE);
    gs_RaceDrawHook(0);
  }
  else if (state & MODE_HISCORE)
    hiscore_Run();
  else if (state & MODE_RACE_END)
    raceend_Run();
  // Reads g_gameMode again rather than the local copy, and moves each view's fog along with its
  // camera.
  if (g_gameMode & MODE_RACE_RUNNING_MASK)
    for (int v = 0; v < g_numViews; v++)
    {
      Vec3 at{};
      camera_GetViewPosition(v, &at);
      area_UpdateFog(v, &at);
    }
}

void game_ExitRace()
{
  countdown_Update(0);
  hud_Free();
  hud_FreeSplitFrame();
  for (int s = 0; s < RACE_SLOTS; s++)
    race_StopCar(s);
  race_Pause();
  raceaudio_StopRaceSounds();
  fx_ReleaseAllAttachments();
  sound_StopAllSounds();
  // A restart keeps the track loaded and asks for the race again; otherwise the recording is
  // closed, the track unloaded and the views go back to one.
  if (g_raceRestart)
    mode_Request(MODE_RACE_REQUESTED);
  else
  {
    ghostrec_Finish();
    track_Unload(g_trackIndex);
    g_numViews = 1;
    view_SetupRaceViews(1);
    mode_Request(MODE_INTRO);
    // Applies the request before intro_Run is called.
    mode_Apply();
    intro_Run();
  }
  input_Clear();
}

int race_ReverbRequest()
{
  if (!g_startupDone || (g_gameMode & 0x400000) == 0 || g_viewLayout != 0 || g_numPlayers < 1)
    return 0;
  const RacerFlow* racer = race_Racer(g_playerControls[0].car);
  // A missing racer gives 2, the same as a surface that is not reverberant.
  return racer && racer->surfaceClass ? 1 : 2;
}
