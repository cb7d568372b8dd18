// attract.h -- attract mode: the ten-stage cycle of still pictures, scripted demo races of
// computer boats and the credits roll over a scripted fly-through, the stages' loaders (a demo or
// credits load can be aborted by a start press and redraws its still picture on request), the
// per-frame update and drawing, and the debug screen of a stage whose data did not load; the two
// overlays of the demo races (the view button and a track's high-score table) over 74 sprite
// glyphs. The state manager owns the cycle's timing. Main thread only.
#pragma once

#include <cstdint>

#include "boat/engine/gfx.h"

// ---- the stage table
// -----------------------------------------------------------------------------

constexpr int ATTRACT_STAGE_COUNT = 10;
// Type bits.
constexpr uint8_t ATTRACT_DEMO = 0x1;
constexpr uint8_t ATTRACT_CREDITS = 0x2;
constexpr uint8_t ATTRACT_JOIN = 0x4;
// Loading flag bits: a demo or credits stage loads; its still picture is to be redrawn.
constexpr uint32_t ATTRACT_LOADING = 0x1;
constexpr uint32_t ATTRACT_REDRAW = 0x2;
constexpr int ATTRACT_MUSIC = 350;
constexpr int ATTRACT_CREDITS_MUSIC = 351;
// The credits roll's lines: the first slot stays empty.
constexpr int ATTRACT_CREDIT_LINES = 144;

struct AttractStage
{
  uint8_t type;
  uint8_t next;
  uint8_t spare0;
  uint8_t clear[3];
  uint16_t frames;  // ticks
  const char* name; // the picture of a still stage, the track of a demo or credits stage
  uint16_t track;
  uint16_t boatOption;
  uint16_t rosterStart;
  uint16_t spare1;
  uint16_t script;
};

extern const AttractStage attract_Stages[ATTRACT_STAGE_COUNT];
// The credits roll's text, one slot a line; null slots are empty and end a group.
extern const char* const attract_CreditLines[ATTRACT_CREDIT_LINES];

// ---- the cycle ----------------------------------------------------------------------------------

// Start-up table entry: the module's state cleared. 1.
int attract_ModuleInit();
// Entering attract mode (fonts, physics data for difficulty 1, state cleared, lamps off).
void attract_Init();
// Starts stage 0, makes it current and counts a pass; what attract_StartStage returned.
int attract_Begin();
// Loads a stage's data without making it current; false when a demo or credits load was
// aborted (the stage is unloaded then).
int attract_StartStage(int stage);
// Makes a stage current (its data loaded); stages 0 and 4 count a pass.
void attract_SetStage(int stage);
uint8_t attract_GetNextStage();
uint16_t attract_GetStageFrames();
// The current stage's type bits (type & 7).
uint32_t attract_GetStageType();
int attract_GetStageMusic(int stage);
void attract_Update();
void attract_Draw(float seconds);
// Leaves attract mode: the stage unloaded, physics data for difficulty 0, counters cleared.
void attract_Reset();
// From the coin handler: a stage load in progress redraws its still picture and the credits.
void attract_RequestLoadRefresh();
void attract_UnloadStage();
void attract_DrawDebug(float seconds);

// What the state manager, the tests and the overlays read.
struct AttractState
{
  int stage;
  uint32_t type;
  int loaded;
  uint32_t tick;
  uint32_t passes;
  uint32_t loading; // ATTRACT_LOADING, ATTRACT_REDRAW
  uint8_t clear[3];
  uint32_t* picture; // still stage: the full-screen frame
  uint32_t* join[2]; // join screen
  int endAfterStill; // recording the load streams: end after the next still picture
};
extern AttractState attract_State;

// ---- the overlays
// ---------------------------------------------------------------------------------

constexpr int ATTRACT_GLYPHS = 74;
constexpr int ATTRACT_GRID_ROWS = 10;
constexpr int ATTRACT_GRID_CELLS = 17;
constexpr int ATTRACT_OVERLAY_VIEW = 16;
constexpr int ATTRACT_OVERLAY_HISCORE = 17;
// Glyph indices.
constexpr int ATTRACT_GLYPH_VIEW_HEADING = 0;
constexpr int ATTRACT_GLYPH_TABLE_HEADINGS = 4;
constexpr int ATTRACT_GLYPH_TRACK_TITLES = 6;
constexpr int ATTRACT_GLYPH_DIGITS = 19;
constexpr int ATTRACT_GLYPH_LETTERS = 29;
constexpr int ATTRACT_GLYPH_POINT = 55;
constexpr int ATTRACT_GLYPH_COLON = 56;
constexpr int ATTRACT_GLYPH_BOATS = 57;
constexpr int ATTRACT_GLYPH_QUESTION = 71;
constexpr int ATTRACT_GLYPH_EXCLAMATION = 72;

struct AttractOverlay
{
  int kind; // 16 or 17
  int enabled;
  int glyphsLoaded;
  int counter;
  int item; // highlighted item (0 none) or the track's title glyph
  int blink;
  uint32_t boat;  // followed boat
  uint32_t track; // shown track
};
extern AttractOverlay attract_Overlay;
// The glyphs' names, in table order, and the loaded glyphs.
extern const char* const attract_GlyphNames[ATTRACT_GLYPHS];
extern void* attract_Glyphs[ATTRACT_GLYPHS];
// The high-score grid: glyph indices + 1 (0 an empty cell).
extern uint8_t attract_Grid[ATTRACT_GRID_ROWS][ATTRACT_GRID_CELLS];

// Loads the glyph list (true when every glyph loaded); on success the overlays are reset.
bool attract_LoadOverlayGlyphs();
// No highlighted item, enabled, blink on, counters 0.
void attract_ResetOverlay();
// Starts or stops an overlay (attract_script.h declares it too), updates it once per tick
// without a camera command, draws it after the world.
void attract_StartOverlay(int enable, int kind, uint32_t boat, uint32_t track);
void attract_UpdateOverlay();
void attract_DrawOverlay();
// The glyph index of a character, or -1.
int attract_GlyphIndexForChar(int c);
// The glyph of a character, or null.
void* attract_GlyphForChar(int c);
