// later.h -- what the game core calls in the game's modules that land later (text, sound, the
// bookkeeping, race flow, front end, attract, HUD, movies and the track ambience): declared
// here, each moved to its module's own header when it lands; until then tests/support/truck/game
// holds stand-ins.
#pragma once

#include <cstdint>

// The modules' power-on entries (1 on success) and their resets.
int gamenet_ModuleInit();
int race_ModuleInit();
int tracks_ModuleInit();
int terrain_ModuleInit();
int democam_ModuleInit();
int tripwire_ModuleInit();
int hud_ModuleInit();
int attract_ModuleInit();
int initials_ModuleInit();
int wrapper_ModuleInit();
int announce_ModuleInit();
int mvplayer_ModuleInit();
int credits_ModuleInit();
int zeduvo_ModuleInit();
void hud_ModuleReset();
void democam_ModuleReset();
void terrain_ModuleReset();
void tracks_ModuleReset();
void tripwire_ModuleReset();
void wrapper_ModuleReset();
void announce_ModuleReset();
void mvplayer_ModuleReset();
void zeduvo_ModuleReset();

// The sound engine.
void sound_SetEnabled(int on);
void sound_Update();
// Loads a sample bank into dest (null: a bank of its own); the bytes it used there.
uint32_t samples_LoadBank(const char* name, void* dest);
struct SoundMix;
SoundMix* sound_GetMix();
// The music and archive driver's sounds of a type: paused and resumed.
void sounddrv_PauseType(int type);
void sounddrv_ResumeType(int type);

// The attract cycle.
void attract_Cycle(int mode, int argument);
void attract_ClearWord();
// HUD drawing.
void hud_Draw();
// The front end's screen state (3 the game-type screen; -1 while no front end runs).
int wrapper_ScreenState();
// The pause menu: its page and answer cursor, its drawing and logic, the continue check of the
// controller-removed screen (1 when pad 1 is back and CROSS was released).
int pausemenu_Page();
int pausemenu_Cursor();
void pausemenu_Run();
int pausemenu_ContinueCheck();
// The race and the attract cycle: a race runs; either holds the pause lock. The pause menu: its
// lock (the auto-save dialog runs), opened by START (page and cursor to 0), and its screen-size
// setting applied again when START closes it. The camera's input freeze.
int race_Running();
int race_HoldsPauseLock();
int attract_HoldsPauseLock();
int pausemenu_Locked();
void pausemenu_Opened();
void pausemenu_ApplyScreenSize();
int camera_InputFrozen();
// The save code's autosave switch.
void save_SetAutosave(int on);
