// gameinit.h -- the table of game modules run once at power-on, the reset list every game mode
// runs when it starts, the game settings object and the floating-point mode check.
#pragma once

#include <cstdint>

struct GameModule
{
  int (*init)(); // non-zero on success
  char name[36];
};

constexpr int GAME_MODULES = 50;
constexpr int GAME_RESETS = 40;

// The tables, each ended by a null entry.
const GameModule* gameinit_ModuleTable();
using GameResetFn = void (*)();
const GameResetFn* gameinit_ResetList();

// Walks a module table to its null entry: 0 at the first init that fails ("Game module init
// failure in module %s!"), the later modules left alone; else 1.
int gameinit_WalkModules(const GameModule* table);
// The texture manager, the typed record files, the settings object, then the table; after the
// last module the engine's seconds per tick. 0 when a module failed.
int gameinit_InitModules();
void gameinit_ResetModules();

struct GameSettings
{
  uint8_t volume[8]; // main, engines, tyres, collision, music, ambient, voice, effects
  float micRadius;
  float micFwdBias;
  float micRearBias;
};
static_assert(sizeof(GameSettings) == 20);
// The sound engine's mix: byte 0 the main volume, 1-7 the groups' offsets, then the microphone.
struct SoundMix
{
  uint8_t main;
  int8_t engines;
  uint8_t tyres;
  int8_t collision;
  uint8_t music;
  int8_t ambient;
  int8_t voice;
  int8_t effects;
  float micRadius;
  float micFwdBias;
  float micRearBias;
};
static_assert(sizeof(SoundMix) == 20);
// Reads "D_GAME_DATA" into the settings and, when it reads, the mix; the reader's result.
int gameinit_LoadGameData();
const GameSettings& gameinit_Settings();

// The rounding mode, decoded from the control word's bits 8-9 (3 -> 2, 2 -> 1, 1 -> 3, 0 -> 0).
int gameinit_DecodeFPUMode(uint32_t controlWord);
int gameinit_GetFPUMode();
// Changes nothing: warns when the mode asked for (0-2) is not the one in force; that one.
int gameinit_SetFPUMode(int mode);
