// track.h -- the boat racer's track table: the 13 compiled-in track records with their race-time
// blocks (start time, level curve, checkpoint bonuses), the current-track state a race reads,
// and the two progress sets (completed tracks, unlock groups) for one- and two-player games.
#pragma once

#include <cstdint>

constexpr int TRACK_COUNT = 13;
constexpr int TRACK_TWEAK_ROWS = 6;
constexpr int TRACK_TWEAK_COLUMNS = 10;
constexpr int TRACK_TWEAK_FLOATS = TRACK_TWEAK_ROWS * TRACK_TWEAK_COLUMNS;
constexpr int TRACK_TWEAK_BYTES = TRACK_TWEAK_FLOATS * 4; // one block of "zq_tweak.bin"
constexpr int TRACK_CHECKPOINTS = 5;
constexpr int TRACK_GROUPS = 6;
constexpr int TRACK_MAX_LEVEL = 99;
constexpr const char* TRACK_TWEAK_FILE = "zq_tweak.bin";

struct TrackTweak
{
  const char* name;                                   // display name
  int32_t trackClass;                                 // 0..4, for the selection menus
  const char* trackObject;                            // R2 name of the track object
  char waterLetters[2];                               // letter and digit of the water texture names
  float waterFrameTime;                               // seconds per water animation frame
  int32_t mode;                                       // 1 on the single tracks, 3 on the loops
  float tweak[TRACK_TWEAK_ROWS][TRACK_TWEAK_COLUMNS]; // race-time block, seconds
  int32_t renderMode;                                 // scene render mode at race start
};

// One progress set: a completed word per track and six group words, each 0 or 1.
struct TrackProgress
{
  uint32_t completed[TRACK_COUNT];
  uint32_t groups[TRACK_GROUPS];
};

// The table (index 0..12).
extern TrackTweak track_Table[TRACK_COUNT];
// Current-track state.
extern int32_t track_Current;
extern float track_StartTime;
extern float track_CheckpointBonus[TRACK_CHECKPOINTS];
extern int32_t track_Mode;
extern int32_t track_Loop;
// Progress: [0] one player, [1] two players; the game flow's two-player flag picks the set.
extern TrackProgress track_Progress[2];

// Start-up: loads the race-time blocks (tweak_LoadFile) and clears the current-track state;
// returns 1.
int track_InitTweaks();
// Copies the 60 floats of a race-time block.
void track_ApplyTweakOverride(float* destination, const float* source);
// The built-in block of a track (0..12), or null.
const float* track_DefaultTweak(int track);
// One block as read from the tuning file: count bytes at bytes. A whole block of finite values
// replaces the track's block (returns 1); anything else gives the track its built-in block
// (returns 0). Tracks outside 0..12 are left alone (returns 0).
int track_ApplyTweakBlock(int track, const void* bytes, int32_t count);
// v rounded toward zero to one decimal, in single precision.
float track_RoundTenth(float v);
// Makes a track current and starts the race clock; a track outside 0..12 is refused with a
// message and changes nothing.
void track_Select(int track);
// Bonus of checkpoint min(n, 4) + 1 (n below 0 reads checkpoint 1); 0 for a track outside 0..12.
float track_GetTweakValueA(int track, int level, int checkpoint);
// Start time of a track for a level of a linked game; levels are clamped to 0..99, and a track
// outside 0..12 gives 0.
float track_GetTweakValueB(int track, int level);
// After a race: records the local player's place on the current track in the active set.
void track_RecordResult();
// Completed flag of a track in the active set (0 for a track outside 0..12).
uint32_t track_IsCompleted(int track);
// The active set's six group words.
uint32_t* track_GetGroupFlags();
// Every word of both sets to 1, then every menu entry unlocked.
void track_UnlockAll();

// ---- collision identifiers of track object records ----------------------------------------------

constexpr int TRACK_IDENTIFIER_NAMES = 127;
constexpr int TRACK_IDENTIFIER_FIELD = 12; // bytes of the name field in a track object record
// The name of the identifier with that id, or "NONE____".
const char* gamecoll_IdentifierName(int id);
// The id of the first identifier whose name equals the record's name field, ignoring case; 0
// when none does. At most the field's 12 bytes are read, NUL-terminated or not.
int track_FindIdentifier(const char* field);

// ---- instancing the set-up track's records
// -------------------------------------------------------

struct WorldOb;
struct RacerRecord;

// The 64-byte track object record.
struct TrackObjectRecord
{
  float position[3];
  uint16_t angle2, angle1, angle3; // stored second, first, third
  uint16_t flags;
  uint16_t obClass, obSubtype;
  float scale;
  float mass;
  float rigParameter;
  uint32_t mesh;          // Mesh3dObject or 0 (skipped)
  uint32_t instanceFlags; // collision
  int32_t hitsWorld;      // -1 none
  int32_t weight;         // -1 none
  char identifier[TRACK_IDENTIFIER_FIELD];
};
static_assert(sizeof(TrackObjectRecord) == 64);

constexpr uint32_t TRACK_WATERFALL_BYTES = 44;
constexpr uint32_t TRACK_EFFECT_BYTES = 76;
constexpr uint16_t TRACK_OBJECT_FLOATS = 0x0008;
constexpr uint16_t TRACK_OBJECT_PHYSICS = 0x0010;
constexpr uint16_t TRACK_CLASS_PHYSICS_CRAFT = 14; // set up as boats by their handler
constexpr uint32_t TRACK_BODY_BYTES = 276;
constexpr uint32_t TRACK_RIG_BYTES = 96;
constexpr float TRACK_LOD_SWITCH_SCALE = 4.0f;

// The world-object flags a record's flags give.
uint32_t track_ObjectFlags(uint16_t recordFlags);
// The floating rig's mode from a record's flags (0x80 -> 4, 0x100 -> 1, 0x200 -> 2).
int track_RigMode(uint16_t recordFlags);

// Object handler: 0 add to the world, 1 kept out by its handler, 2 discard (heap given back).
using TrackObjectCallback = int (*)(WorldOb* ob);
// Instances the set-up track's object records as world objects (bodies, rigs, collision,
// packets for drawn objects); without a callback every object is added. Records whose array or
// mesh the track does not hold are left out with a message.
void track_LoadObjects(TrackObjectCallback callback);
// waterfall_Add for every waterfall record whose first word is 0.
void track_AddWaterfalls();
// steam_CreateFromTrack for every effect record.
void track_StartEffects();
// Places a racer's boat on start (its number + offset), and with findPath sets its path tracker
// to the path sector under it.
void track_PlaceAtStart(RacerRecord* racer, int offset, int findPath);

// ---- loading, set-up and unloading ------------------------------------------------------------

struct TrackRecord;

// Loads the track entry by name with packet building deferred; *result is the track or 0.
void track_Load(const char* name, TrackRecord** result);
// Sets up the track *address holds (unloading another set-up track first); nothing when it is
// already the set-up one or the address holds none.
void track_LoadSectors(TrackRecord* const* address);
void track_UnloadSectors();
// Takes the level heap's high end, the object mark and the mesh-memory mark into the track and
// game sets and raises the saved flag.
void track_SaveMarks();
// Unloads the sector cache, resets the high-score screen, forbids water reflections and, when
// marks are saved, releases everything back to them.
void track_UnloadAll();
void track_UnloadAllAndGame();
// Lowers the saved flag; 1.
int track_InitMarks();
void track_SetDefaultProjection();
// Loads a track's water frames, wave and spray textures by the table's water letters and frame
// time (tmu.h); a track outside 0..12 is refused with a message and loads nothing (null).
void* track_LoadWaterTextures(int track);
void track_Init();
void track_ClearActive();
void track_Update();
extern int32_t track_Active;
extern int32_t track_MarksSaved;

// ---- per-race flags ---------------------------------------------------------------------------

// The switch that lets the ambient craft be created (read by their handler with track_Current).
extern int32_t track_AmbientCraftSwitch;
// The flag the racers and the race update read.
extern int32_t track_RacersEnabled;
// The race view's flag.
extern int32_t track_RaceViewFlag;
// The checkpoint flag the HUD reads.
extern int32_t track_CheckpointFlag;
// At every race reset: the ambient-craft switch and the racers' flag to 1, the race view's flag
// to 0.
void track_ResetRaceFlags();
// Clears the HUD's checkpoint flag.
void track_CacheTrackParams();
