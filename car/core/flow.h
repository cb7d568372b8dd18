// flow.h -- what the game flow (main loop, modes, race, track loading) calls in the car racer's
// modules that are not in car/core: front-end screens, the pause overlay and the in-race menu,
// profiles and cards, sound and its hooks, the port glue's prompts and screens, the simulation,
// cameras, effects and the renderer's frame. The program links them.
#pragma once

#include <cstdint>

#include "car/sound/sound.h"

struct Vec3;

// Front end (screens run by the dispatcher, one frame per call).
void logo_Run();
void intro_Run();
void attract_Run();
void title_Run();
void mainmenu_Run();
void racesetup_Run();
void carsel_Run();
void optscr_Run();
void ctrlscr_Run();
void audioscr_Run();
void dispscr_Run();
void statscr_Run();
void series_Run();
void btnseq_Run();
void cardcheck_Run();
void profscr_Run();
void hiscore_Run();
void raceend_Run();
void menubg_Animate();
// Clears the logo, intro and title screens' once-only flags (the start-up mode's entry).
void frontend_ResetOnceFlags();
int pause_Update();
void pause_LoadTextures();
void pause_ApplyScreenOffset();
void inrace_Run();
void gameopt_InitPlayers();
void gameopt_StoreToProfiles();
void carsel_ResetCarModels(int flag);
// The car selection's tables the car models read: per model slot the data set that holds its
// car (-1 none), the hidden button-sequence options, and per player the car-select option byte.
extern int8_t g_carSlotDataSet[52];
extern uint8_t g_hiddenMineOption1, g_hiddenMineOption2, g_flashCarsOption;
extern uint8_t g_carSelectOption[4];
// The car selection's turntable transforms, 12 a preview group; null outside the screen.
struct Transform;
extern Transform* g_carPreviewTransforms;
// The car selection's 52 part records, emptied when its models are resolved afresh.
void carview_ResetPartRecords();
extern uint8_t g_pauseMenuOpen;
extern uint8_t g_inRaceMenuState;
extern uint8_t g_padCheckSuspended;
extern uint8_t g_pauseBlocked;
// The screen-inversion toggle of the button sequences; a race set-up takes it.
extern uint8_t g_screenInvertToggle;
// Player p's battle team (0-3) of the team table.
int gameopt_PlayerTeam(int player);

// Profiles, progress and cards.
void profile_InitAll();
void profile_SyncCards(int rescan, int flag);
void profile_SaveAll(int wait);
void profile_ApplyDefaultControls(int player);
void pak_SetBusy(int player, int flag);
void mcRefreshStatus();
void handoffClearSave();
void progress_ResetAllTables();
void progress_ResetLaps();
void progress_ComputeFinish();
void progress_ClearRaceCounters();
// The series standings: non-zero while a series is running, the index of its first-place
// player, and the grid place the series table gives standings racer r (0-5).
int series_IsRunning();
int series_FirstPlacePlayer();
int series_GridPosition(int racer);

// Sound (car/sound) and the race music.
extern uint8_t g_startupDone;
void music_Pause();
void music_Resume();
void music_PlayForTrack();
void musicStopAndWait(); // the port layer's music stream
void raceaudio_EnableSounds(int on);
void raceaudio_CreateListeners();
int raceaudio_Play(int id, int slot, int a, int flag);
void raceaudio_StopRaceSounds();
void raceaudio_UpdateAmbient();
void raceaudio_StopCarSounds(int car);
int raceaudio_Play3D(const Vec3* at, const Vec3* velocity, int id, int slot, int a, int b,
                     float range, float c, float d, float e);

// Port glue: start-up, prompts, menus, loading screens.
void portinit_Start();
void optmenu_Reset();
void optmenu_LoadTextures();
void optmenu_LoadBackgrounds();
struct GameOptionInfo;
int optmenu_Run(int game, GameOptionInfo* info);
void padq_Enable();
void padq_Disable();
uint32_t padq_PortsMask(int count);
uint32_t padq_Pressed(int port, uint32_t mask);
int padq_AnyAccept();
void padq_SetVibration(int on);
int ctrl_RemovedScreen(int count);
void loadscr_BeginGame();
int loadscr_IsActive();
void font_Init();
void font_ReleaseAll();
// Answers the font selected before.
int8_t font_Select(int font);

// Simulation, cameras, effects, HUD and the scene renderer.
void trail_Init();
// The skid marks' step, once a displayed frame after the effect attachments.
void trail_Update();
void trail_FreeAll();
// The track's object placements, after the model-id table is filled.
void tobj_Load();
// A car's particles from emitter slot 0-7 (wheels 0-3, the car, its wreck, its wing jets);
// splash: wheel slots in water; wingOffset: the wing's mount in car axes, or null.
void fire_EmitForCar(int16_t car, int16_t slot, int splash, const Vec3* wingOffset);
// Set once a stunt race's target score is reached: the wings fold away.
extern uint8_t g_stuntTargetReached;
// A race sound's handle from raceaudio_Play, stopped or tuned while it plays.
void raceaudio_Stop(int handle);
void raceaudio_SetPitch(int handle, float pitch);
void raceaudio_SetVolume(int handle, float volume);
// A car's skid marks, after its effect slots ran.
void trail_EmitForCar(int16_t car);
void race_Pause();
void race_InitCars();
void race_BuildField();
void race_ResetStart();
void race_ResetState();
void race_PostStep();
void race_SetTick(int ticks);
void race_StopCar(int slot);
void race_RunTicks();
float race_GetTimeLimit();
void race_StartCar(int a, int slot);
// The race's end timer: race_ReadyToEnd answers non-zero once it has run; option 31 resets it.
int race_ReadyToEnd();
void race_ResetEndTimer();
void race_UpdateProgress();
void stand_Frame();
// Car slot s's racer words (race.h), null outside 0-5.
struct RacerFlow;
RacerFlow* race_Racer(int slot);
int car_IsRacing(int car);
void car_GetPosition(int car, Vec3* out);
void car_UpdateFirstCarNode();
void car_CheckRespawns();
void tobj_CheckCarPickups(int car);
void weapon_Init();
void weapon_Update();
void weapon_ResetCar(int player);
void tobj_Init(int track);
void tobj_Free();
void tobj_ClearContacts();
void sky_Build();
void sky_Reset();
void ghostrec_Init();
void ghostrec_Finish();
void hud_Build();
void hud_Free();
void hud_FreeSplitFrame();
void countdown_Update(int on);
void trackanim_Init();
void trackanim_Update();
void carmodel_BuildRaceCars();
void carmodel_FreeAll();
void carmodel_ResolveModels(int flag);
void carmodel_ResolveWeaponModels();
void fx_InitAttachments();
void fx_InitForTrack();
void fx_ReleaseAllAttachments();
void fx_RunAttachments();
void fx_UpdateCars(int car);
void fx_UpdateSightLines();
void fx_Spawn(int effect, int car, float scale);
void carmodel_Refresh(int car, int type, int flag);
void fire_Update();
void fire_ClearBurstFlag(int car);
void banner_Init();
void banner_Update();
void banner_Clear(int car);
// Player p's stunt score, kept with the stunt banners.
int banner_StuntScore(int player);
void tevent_Update();
void ui_RunCallbacks();
void fire_Init();
void scorch_Init();
void race_ResetRoutes();
void ai_ResetForTrack();
void track_CycleVariant();
void rumble_Enable();
// The visuals' effect models (drawn per view before the instance walk, emptied once a frame)
// and the race HUD's text of the current view.
void fx_DrawModels();
void fx_ResetDrawList();
void hud_DrawText();
void rend_RenderFrame(int flag);
void rend_RenderFrameNoScene();

// Track objects: the track-object layer may claim a scenery node (non-zero).
struct AreaNode;
int tobj_Place(AreaNode* node, int16_t parent, int a, int b, int c, int d, int e);

// The car record's inputs of car slot c (steering, pedals, gear, air control, reset), null while
// no cars are built; the human players' controls are written there each tick.
struct CarInput;
CarInput* car_Input(int car);
// Stores a player's 12-byte controls record in his profile (profile handle address).
void profile_SetControls(uint32_t profile, const uint8_t* controls);
