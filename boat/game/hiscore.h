// hiscore.h -- the high-score mode: a track's table of the ten best race times, the initials
// entry after a race whose time makes the table, and browsing the tables from the front end.
// The alphabet, the table and the initials are rows of floating letters in a small water scene
// (the letter pool below); without the scene the mode runs on a text screen. The tables and
// their rank and insert rules are the engine's (hiscore_Tables). Main thread only.
#pragma once

#include <cstdint>

#include "boat/engine/gfx.h"

struct PhysBoat;
struct RigidBody;
struct WorldLight;
struct WorldOb;

// The entry alphabet: positions 0-37 enter their character, then blank, delete and end.
inline constexpr char HISCORE_ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?!><=";
constexpr int HISCORE_ALPHABET_SIZE = 41;
constexpr int HISCORE_CURSOR_BLANK = 38;
constexpr int HISCORE_CURSOR_DELETE = 39;
constexpr int HISCORE_CURSOR_END = 40;
constexpr int HISCORE_CURSOR_START = 19;
constexpr int HISCORE_TIME_TEXT_BYTES = 16; // "DID NOT FINISH" and its terminator
constexpr int HISCORE_MAX_BOAT = 12;
constexpr int HISCORE_LETTER_CAPACITY = 162;

enum : int32_t
{
  HISCORE_IDLE = 0,
  HISCORE_ENTRY = 1,
  HISCORE_ENTRY_FINISHED = 2,
  HISCORE_TABLE = 3,
};

struct HiscoreState
{
  int32_t afterRace;
  int32_t track;
  const char* trackName;
  int32_t state;      // HISCORE_*
  HiscoreEntry entry; // initials[0] is the boat, initials[1..3] the three letters
  int32_t place;
  int32_t entered; // initials entered 0..3
  int32_t cursor;  // 0..40 in the alphabet
  char timeText[HISCORE_TIME_TEXT_BYTES];
  int32_t sceneLoaded;
  float camera[3];
  float yaw, pitch, roll; // degrees
  int32_t cameraStep;     // 0..4
  int32_t stepCounter;
  int32_t blinkCounter;
  int32_t cursorBlink;
  int32_t highlightFirst, highlightCount; // the new row's letters
};

extern HiscoreState hiscore_State;

// The scene's two world lights: the light over the whole lake, taken at the load, and the spot
// light at the camera from the initials entry to the unload (null outside states 1 and 2).
struct HiscoreLights
{
  WorldLight* world;
  WorldLight* spot;
};
extern HiscoreLights hiscore_Lights;
// The values the two lights are set up with.
constexpr float HISCORE_WORLD_LIGHT_DIRECTION[3] = {-0.5f, 1.0f, 0.1f}; // towards the light
constexpr float HISCORE_WORLD_LIGHT_INTENSITY = 0.6f;
constexpr float HISCORE_WORLD_LIGHT_RANGE = 2000.0f; // files it in every sector of the lake
constexpr float HISCORE_SPOT_RANGE = 300.0f;
constexpr float HISCORE_SPOT_FALLOFF = 1.0f;
constexpr float HISCORE_SPOT_INTENSITY = 1.0f;
constexpr float HISCORE_SPOT_COLOUR[3] = {1.0f, 0.95f, 0.8f}; // red, green, blue
// The upward speed a selected letter jumps with.
constexpr float HISCORE_LETTER_JUMP = 30.0f;

// Start-up table entry (row 86): everything cleared, cursor 19, blank initials, blink on. 1.
int hiscore_Init();
void hiscore_Enter(int afterRace, int track, int boat, float time);
void hiscore_Update();
void hiscore_Draw(float seconds);
void hiscore_FinishEntry();
// The state manager's time-out: finishes a running entry.
void hiscore_ForceFinish();
int hiscore_IsEntryOver();
int hiscore_IsTableShown();
void hiscore_GetInitials(char out[3]);
void hiscore_ShowTrack(int track);
void hiscore_UnloadScene();
// The track left or right of a browsed one (track 9 is never shown), or the same at either end.
int hiscore_BrowseStep(int track, int dir);
// The boat of a table entry, clamped to the boat tables' range.
int hiscore_EntryBoat(const HiscoreEntry& e);
// A table row as the text screen draws it (place, initials, boat, time), into 64 bytes.
void hiscore_FormatRow(const HiscoreEntry& e, int row, char (&out)[64]);
// mm:ss.hh, each field clamped (99, 59, 99); times of 0 or below give 00:00.00.
void hiscore_FormatClock(float seconds, char (&out)[9]);
// The 17-character row text of the floating table.
void hiscore_RowText(const HiscoreEntry& e, int row, char (&out)[18]);

// ---- floating letters ---------------------------------------------------------------------------

constexpr int LETTER_MESHES = 47;

struct LetterPool
{
  WorldOb* obs;
  void* bodies; // RigidBody[capacity]
  void* rigs;   // FloatRig[capacity]
  int32_t* index;
  int32_t capacity;
  int32_t used;
};

struct LetterLight
{
  float direction[3];
  float intensity;
  float colour[4]; // r, g, b and the drawing value
};

extern LetterPool letter_Pool;
// The table's boats beside their rows: world objects from the level heap (none without the
// scene), the boat models by boat (the mode's sprite list loads them) and how many are placed.
constexpr int LETTER_TABLE_BOATS = 10;
extern WorldOb* letter_Boats;
extern RigidBody* letter_BoatBodies;
extern PhysBoat* letter_BoatPhysics;
extern void* letter_BoatModels[HISCORE_MAX_BOAT + 1];
extern int32_t letter_BoatCount;
extern LetterLight letter_Lights[2]; // normal, highlight
extern void* letter_Meshes[LETTER_MESHES];
extern int32_t letter_HighlightOn, letter_HighlightFirst, letter_HighlightCount;

// Start-up table entry (row 87): pool pointers, counts, highlight and colours cleared. 1.
int letter_ResetAll();
void hiscore_ResetState();
int letter_IndexOf(char c);
bool letter_LoadFont(int capacity);
void letter_Create(void* mesh, int index, float x, float z, float scale);
// The x of each letter a string creates (blanks create none); returns how many, at most max.
int letter_Layout(const char* text, int length, float x, float advance, float* outX, int max);
void letter_PlaceString(const char* text, int length, float x, float z, float advance, float scale);
WorldOb* letter_Get(int index);
// Draws a letter mesh in the current transform with the normal or the highlight light and
// colour (the letters' draw callback; also the initials' own view).
// direction: the light's direction in the drawing's own space (null: the light's own); scale: the
// uniform scale on the matrix stack the letter is drawn at, which the lighting would otherwise
// take into its normals (the floating letters' scales stay near 1 and draw at 1).
void letter_Draw(void* mesh, int highlighted, const float* direction = nullptr, float scale = 1.0f);
void letter_SetNormalColour(float r, float g, float b, float value);
void letter_SetHighlight(int first, int count, float r, float g, float b, float value);
void letter_ClearHighlight();
// Removes the letters and the table's boats (their physics and world objects) from the world.
void letter_RemoveAll();
// The boat model scale of each boat 0..12.
float letter_BoatScale(int boat);
// The shown track's ten rows and their boats (browsing or after-race layout).
void letter_PlaceTable(int browsing);
// The z of a table row in either layout.
float letter_RowZ(int row, int browsing);
