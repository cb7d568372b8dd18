// physdata.h -- the physics parameter records of the 21 simulated crafts (13 racing boats, 8
// chaser craft): the built-in defaults, the live table the physics reads, and the per-difficulty
// override objects of the world file ("PhysDataFile") with their parser and its reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boat/sim/physdata_keywords.h"
#include "console/ee/memory.h"

constexpr int PHYSDATA_NAME_BYTES = 12;
constexpr int PHYSDATA_RECORDS = 21;
constexpr int PHYSDATA_KEYWORD_COUNT = 129;
// Longest keyword and string value a data file may hold.
constexpr int PHYSDATA_MAX_TEXT = 50;
// An object's physics-data flags: bit 1 lets its contacts start collision particles.
constexpr uint32_t PHYSDATA_COLLISION_PARTICLES = 0x2;

// One craft's parameters: five names, four booster sound calls, the change counter and one
// float per keyword in table order. 139 words, the layout every record shares.
struct PhysData
{
  console::ee::Ptr32<char> name;               // matched ignoring case
  console::ee::Ptr32<char> waterCollisionMesh; // its vertices are the hull's water test points
  console::ee::Ptr32<char> shadowTexture;      // empty: no shadow
  console::ee::Ptr32<char> sprayMesh;
  console::ee::Ptr32<char> dataFileName; // 11 characters, the last the difficulty digit
  int32_t soundIds[4]; // deploy, stow, fire, end of fire; -1 for craft without them
  int32_t changeCount; // keyword values a data file changed since the last reset
#define PHYSDATA_FIELD(name, value) float name;
  PHYSDATA_KEYWORDS(PHYSDATA_FIELD)
#undef PHYSDATA_FIELD
};
static_assert(sizeof(PhysData) == 139 * 4);
static_assert(offsetof(PhysData, MASS) == 10 * 4);
static_assert(offsetof(PhysData, FORWARD_DRIVE_RECOVERY_SECS) == 138 * 4);

// A keyword table entry; the table ends with an entry whose keyword is null.
struct PhysKeyword
{
  const char* keyword;
  int32_t type;    // 1: float
  uint32_t offset; // byte offset of the field in PhysData
};
extern const PhysKeyword physdata_Keywords[PHYSDATA_KEYWORD_COUNT + 1];

// One built-in record as the program carries it, before start-up makes its name buffers.
struct PhysDataDefaults
{
  const char* name;
  const char* waterCollisionMesh;
  const char* shadowTexture;
  const char* sprayMesh;
  const char* dataFileName;
  int32_t firstSoundId; // the four sound ids run from here; -1: all four -1
  float shadowScaleX, shadowScaleZ, shadowOffsetX, shadowOffsetZ;
  float cameraLowY, cameraLowZ, cameraHighY, cameraHighZ;
};
extern const PhysDataDefaults physdata_Defaults[PHYSDATA_RECORDS];
// The record defaults[i] stands for, with its names pointing at the literals.
void physdata_MakeDefaultRecord(PhysData* out, int i);

// The built-in table (ended by a record without a name) and the live table. Start-up gives
// every name its own 12-byte buffer; a record's dataFileName buffer is shared by both tables.
extern PhysData physdata_BuiltIn[PHYSDATA_RECORDS + 1];
extern PhysData* physdata_Table;
extern int physdata_Count;
// -1 until the first load.
extern int physdata_Difficulty;

// Start-up: name buffers, the live table (which lives for the program: track release never
// frees it) and its defaults. Returns 1.
int physdata_Init();
// Resets the live table and applies the difficulty's data files when difficulty is 0..9 and
// either force is set or it is not the current one. Returns the difficulty current on entry.
int phys_LoadData(int difficulty, int force);
// 0 loaded, 1 no such object, 2 unsupported format code, 3 name not 11 characters.
int physdata_Load(const char* name);
// Applies count entries of a data file to the live table, reading at most size bytes.
void physdata_ParseFile(const uint8_t* entries, uint32_t count, const char* fileName,
                        uint32_t size);
// The first live record of that craft name (ignoring case), or null.
PhysData* physdata_FindBoat(const char* boatName);
// The craft name of the live record whose data file matches the first 10 characters of an
// 11-character object name (ignoring case), or null.
const char* physdata_FindObject(const char* objectName);
