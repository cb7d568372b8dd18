// gameinit.h -- the boat racer's engine start-up: the engine services, then the table of 96
// module start-up functions in order, shut down again in reverse; the start-up values, the
// floating-point mode mirror and the world collision's type table.
#pragma once

#include <cstdint>

// One module of the start-up table.
struct InitTableEntry
{
  int (*init)();      // non-zero on success; may be null
  void (*shutdown)(); // may be null
  int32_t started;    // 1 once init succeeded
};

constexpr int GAMEINIT_ROWS = 96;
// The 96 rows in calling order, then a terminator with neither function.
extern InitTableEntry gameinit_Table[GAMEINIT_ROWS + 1];

// Starts the clock's tick rate, the track table and timers, the level heap and mesh memory, the
// bookkeeping image, the file layer and the world-file reader, then every row of the table. 1 on
// success; a failing row shuts the started ones down and gives 0.
int gameinit_Init(void* levelHeapBase, uint32_t levelHeapSize, void* meshMemBase,
                  uint32_t meshMemSize, int32_t startValueB, const char* text, int32_t startValueA,
                  int32_t ticksPerFrame);
// The started rows' shut-down functions from the last row to the first, then the world file and
// the file layer when the engine had started.
void gameinit_Shutdown();

// The first rows of a table in order (rows without init are skipped): 1 when all started; on a
// failure the started ones are shut down (gameinit_StopTable) and 0 returned. Rows are counted,
// not found by the terminator: a row with neither function is a module that needs no start-up.
int gameinit_StartTable(InitTableEntry* table, int rows);
// The started rows from the last to the first: shut-down function (when present), started := 0.
void gameinit_StopTable(InitTableEntry* table, int rows);

// Start-up values: A (1 from main; the credits read it), B (0 from main; enters the machine
// link's version value).
int32_t gameinit_GetStartArgA();
int32_t gameinit_GetStartArgB();
// The start-up text (at most 500 characters; empty unless given).
const char* gameinit_StartText();
// Set once the file layer, world file, level heap and mesh memory are up.
int32_t gameinit_EngineStarted();

// The floating-point mode 0..3 from the mirror of the arcade engine's control word (bits 8-9:
// 0 -> 0, 2 -> 1, 3 -> 2, 1 -> 3). Setting takes 0, 1 or 2 (any other mode changes nothing,
// and a mode that does not stick is reported); the previous mode is returned.
int gameinit_GetFPUMode();
int gameinit_SetFPUMode(int mode);
extern uint32_t gameinit_FPUModeWord;
// Called at the end of every gameinit_SetFPUMode with the mode then in effect (nullptr: none),
// so that a caller's mode changes can be followed from outside (the simulation's tests).
void gameinit_SetFPUModeWatch(void (*watch)(int mode));

// The world collision's surface types: entries 1 to 9 collide. Table row 90; 1.
constexpr int GAMEINIT_COLLISION_TYPES = 256;
extern uint8_t gameinit_CollisionTypes[GAMEINIT_COLLISION_TYPES];
int gameinit_InitCollisionTypes();
// Hands the type table with the game's three collision callbacks to the world collision.
void gameinit_InitCollisionTable();
