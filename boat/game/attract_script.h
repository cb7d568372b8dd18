// attract_script.h -- the attract scripts: command lists stored as world-file objects that
// direct the demo races and the credits roll (camera shots at given ticks, the two overlays,
// the credits roll's start), the keyword table, the loader that prepares a script's commands
// and the per-tick player. Main thread only.
#pragma once

#include <cstdint>

constexpr int ATTRACT_SCRIPT_COUNT = 7;
constexpr int ATTRACT_KEYWORD_COUNT = 26;
// Bytes of a line before its parameters: line number, delay, keyword, parameter count.
constexpr uint32_t ATTRACT_LINE_HEAD_BYTES = 24;
// Bytes of the object's head: the line count and a word that is not read.
constexpr uint32_t ATTRACT_SCRIPT_HEAD_BYTES = 4;

struct AttractCommandDef
{
  char keyword[12];
  uint16_t code;
  uint16_t paramCount;
};
static_assert(sizeof(AttractCommandDef) == 16);

// One prepared line; the records live at the level heap's high end for the stage's lifetime.
struct AttractCommand
{
  const AttractCommandDef* def;
  const float* params; // into the script object
  uint16_t startTick;
  uint16_t code;
};

// Credits roll state of the attract stage (started by "SCROLL_CRED").
struct AttractCreditsRoll
{
  int active;
  float firstLine; // y of the first line
  float speed;     // units per tick
  float end;       // end position
};

// The script objects' names by index 0..6: four demo races, then the credits roll's.
extern const char* const attract_ScriptNames[ATTRACT_SCRIPT_COUNT];
// The keyword table; the last entry has an empty keyword (a no-op line).
extern const AttractCommandDef attract_Commands[ATTRACT_KEYWORD_COUNT];
extern AttractCreditsRoll attract_CreditsRoll;

// Why a script was refused (ATTRACT_OK when it was prepared).
enum AttractScriptError : int
{
  ATTRACT_OK = 0,
  ATTRACT_NO_OBJECT,   // missing object, or its size unknown
  ATTRACT_EMPTY,       // a line count of 0
  ATTRACT_NO_MEMORY,   // the commands' records do not fit the level heap
  ATTRACT_SHORT,       // a line or its parameters run past the object's end
  ATTRACT_BAD_KEYWORD, // 12 keyword bytes without a NUL
  ATTRACT_BAD_DELAY,   // a delay that is negative, not finite or beyond 32 bits
  ATTRACT_UNKNOWN_COMMAND,
  ATTRACT_WRONG_COUNT,
};

// The table entry whose keyword equals the line's (case does not matter), or null.
const AttractCommandDef* attract_FindCommand(const char* keyword);

// Prepares the script in `data` (size bytes, 4-byte aligned) into `out` (room for the line
// count's records; lineCount() answers that count): checks every line against the object's
// size, the keyword table and the entry's parameter count, printing the messages of a bad
// line. The start ticks run from 1 + the first delay, each line's delay after the previous.
AttractScriptError attract_PrepareScript(const void* data, uint32_t size, AttractCommand* out);
// The script's line count, or 0 when it has no room for its head.
uint32_t attract_ScriptLineCount(const void* data, uint32_t size);

// Loads and prepares script `index` (0..6); on any failure the level heap and the object memory
// go back to where they were, the script is empty and false is returned.
bool attract_LoadScript(int index);
// The reason the last load failed (ATTRACT_OK after a success).
AttractScriptError attract_LastScriptError();
// Runs the commands due at `tick` (the stage's tick counter) while the game is not paused; then,
// unless a camera command ran, the camera mode updates and (not paused) the overlay updates.
// Returns the number of commands run.
int attract_RunScript(uint32_t tick);
// Installs prepared commands as the script (the loader's last step), from the first one.
void attract_SetScript(AttractCommand* commands, uint32_t count);
// Empties the script (no commands); the stage's unloading releases the memory.
void attract_ClearScript();
// The prepared commands, their count and the next one's index.
const AttractCommand* attract_ScriptCommands();
uint32_t attract_ScriptCommandCount();
uint32_t attract_ScriptNextCommand();

// Whether a code counts as a camera command (it replaces the camera's own update for the tick).
bool attract_IsCameraCommand(uint32_t code);

// ---- what the player calls in the attract mode and its overlays ---------------------------------
// Defined by the attract overlays (attract_overlay.cpp, attract.h).

// Starts or stops an overlay: kind 16 the view button (boat), 17 a track's high-score table.
void attract_StartOverlay(int enable, int kind, uint32_t boat, uint32_t track);
// Once per tick without a camera command, while not paused.
void attract_UpdateOverlay();
