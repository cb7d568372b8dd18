// racecamload.cpp -- the race cameras' data objects: the track's and the truck's camera tables,
// the springs and the confinement records, read through the record streams.
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/record.h"
#include "truck/sim/racecam.h"

namespace
{
// Loads the race cameras' settings from named record streams. Compile-time key tables give each
// key's kind, type and byte offset in its structure, and record_Load fills static buffers through
// them, asking a callback where the next record goes. The callbacks count records in file statics,
// so a load starts by clearing its buffer and its counter and reads the counter back afterwards.
// Cameras are then copied into a level-heap table of the exact size, while springs and
// confinements are copied into four fixed places in the module state. racecam_LoadDefinitions
// builds the stream names from a letter and falls back to default cameras when none load.
RacecamModule& S = racecam_State;

// Builds a key table during compilation, with N the number of keys. The tables it makes are
// constexpr, so a write past the array or past a name's end stops the build instead of corrupting
// memory.
template <size_t N> struct Fields
{
  // One entry more than there are keys. It stays zero after the last one, and the loaders pass
  // only the table's address with no length, so a new key needs N raised with it or it takes that
  // zero entry.
  std::array<RecordField, N + 1> t{};
  int n = 0;
  // Appends one entry, so the calls' order is the table's order. The key's terminator isn't
  // copied; the zeroed name array supplies it, which needs the key to be shorter than that array.
  constexpr void Put(const char* key, uint8_t kind, uint8_t type, uint16_t width, uint32_t offset)
  {
    RecordField& f = t[n++];
    for (size_t i = 0; key[i]; ++i)
      f.name[i] = key[i];
    f.kind = kind, f.type = type, f.width = width, f.offset = offset;
  }
  // Float and Int differ only in the type number, 0 against 1; both use kind 1 and width 0.
  constexpr void Float(const char* key, uint32_t offset) { Put(key, 1, 0, 0, offset); }
  constexpr void Int(const char* key, uint32_t offset) { Put(key, 1, 1, 0, offset); }
};

constexpr auto CameraFields()
{
  Fields<RACECAM_CAMERA_KEYS> f;
  // The one entry that isn't a number: kind 0, with a width of 32 for the camera's name.
  f.Put("CAMERA_ID", 0, 0, 32, offsetof(RaceCamera, name));
  f.Float("TETHER_ELASTICITY", offsetof(RaceCamera, tetherElasticity));
  f.Float("TETHER_LENGTH", offsetof(RaceCamera, tetherLength));
  f.Float("ROLL_DAMPENING", offsetof(RaceCamera, rollDampening));
  f.Float("POSITION_INTERPOLATION", offsetof(RaceCamera, positionInterp));
  f.Float("TARGET_INTERPOLATION", offsetof(RaceCamera, targetInterp));
  f.Float("POSITION_Y_INTERPOLATION", offsetof(RaceCamera, positionYInterp));
  f.Float("TARGET_Y_INTERPOLATION", offsetof(RaceCamera, targetYInterp));
  f.Float("ANGLE_INTERPOLATION", offsetof(RaceCamera, angleInterp));
  f.Float("ROLL_INTERPOLATION", offsetof(RaceCamera, rollInterp));
  f.Float("HEIGHT", offsetof(RaceCamera, height));
  f.Float("ANGLE", offsetof(RaceCamera, angle));
  f.Float("LOCAL_TETHER_X", offsetof(RaceCamera, localTether));
  // Offsets are in bytes, so Y and Z of a vector lie 4 and 8 past its X.
  f.Float("LOCAL_TETHER_Y", offsetof(RaceCamera, localTether) + 4);
  f.Float("LOCAL_TETHER_Z", offsetof(RaceCamera, localTether) + 8);
  f.Float("LOCAL_OFFSET_X", offsetof(RaceCamera, localOffset));
  f.Float("LOCAL_OFFSET_Y", offsetof(RaceCamera, localOffset) + 4);
  f.Float("LOCAL_OFFSET_Z", offsetof(RaceCamera, localOffset) + 8);
  f.Float("LOCAL_OFFSET_WEIGHT", offsetof(RaceCamera, localOffsetWeight));
  f.Float("LOOKAHEAD_POINT_WEIGHT", offsetof(RaceCamera, lookaheadPointWeight));
  f.Float("LOOKAHEAD_DIST", offsetof(RaceCamera, lookaheadDist));
  f.Float("LOOKAHEAD_BASE_DIST", offsetof(RaceCamera, lookaheadBaseDist));
  f.Int("LOOKAHEAD_TLPF", offsetof(RaceCamera, lookaheadFilter));
  f.Float("VELOCITY_LOOKAHEAD_DIST", offsetof(RaceCamera, velocityLookaheadDist));
  f.Float("VELOCITY_LOOKAHEAD_WEIGHT", offsetof(RaceCamera, velocityLookaheadWeight));
  return f.t;
}

constexpr auto SpringFields()
{
  Fields<RACECAM_SPRING_KEYS> f;
  f.Int("FLAGS", offsetof(CamSpringParams, flags));
  f.Float("XZ_SPRING_TENSION", offsetof(CamSpringParams, xzTension));
  f.Float("XZ_SPRING_DAMPER", offsetof(CamSpringParams, xzDamper));
  f.Float("XZ_SPRING_TENSION2", offsetof(CamSpringParams, xzTension2));
  f.Float("Y_SPRING_TENSION", offsetof(CamSpringParams, yTension));
  f.Float("Y_SPRING_DAMPER", offsetof(CamSpringParams, yDamper));
  f.Float("Y_SPRING_TENSION2", offsetof(CamSpringParams, yTension2));
  f.Float("Y_SPRING_FALL_TENSION", offsetof(CamSpringParams, yFallTension));
  f.Float("Y_SPRING_FALL_DAMPER", offsetof(CamSpringParams, yFallDamper));
  f.Float("Y_SPRING_FALL_TENSION2", offsetof(CamSpringParams, yFallTension2));
  f.Float("LOOKAHEAD_FACTOR", offsetof(CamSpringParams, lookaheadFactor));
  return f.t;
}

constexpr auto ConfineFields()
{
  Fields<RACECAM_CONFINE_KEYS> f;
  f.Int("FLAGS", offsetof(CamConfineParams, flags));
  f.Float("Y_RESTORATION", offsetof(CamConfineParams, yRestoration));
  f.Float("Y_ADDITIONAL", offsetof(CamConfineParams, yAdditional));
  f.Float("MAX_Y", offsetof(CamConfineParams, maxY));
  f.Float("BASE_CONFINEMENT_RADIUS", offsetof(CamConfineParams, baseRadius));
  f.Float("CONF_RAD_SPEED_SCALAR", offsetof(CamConfineParams, radiusSpeedScalar));
  f.Float("CONF_RAD_ANG_VEL_SCALAR", offsetof(CamConfineParams, radiusAngularScalar));
  f.Float("PATH_LOOKAHEAD_DELTA", offsetof(CamConfineParams, pathLookaheadDelta));
  f.Float("SPRINGINESS", offsetof(CamConfineParams, springiness));
  return f.t;
}

// Evaluated by the compiler, so the tables are ready before any loader can run.
constexpr auto CAMERA_KEYS = CameraFields();
constexpr auto SPRING_KEYS = SpringFields();
constexpr auto CONFINE_KEYS = ConfineFields();

// The loaders' buffers and the counters their next-record callbacks keep.
RaceCamera s_cameras[RACECAM_CAMERA_BUFFER];
// Raised by the callback, not by Read, which gets its address to clear it and read the result.
int s_cameraCount = 0;
CamSpringParams s_springs[4];
CamConfineParams s_confines[4];
// Shared by the spring and confinement loaders, so each must zero it before its own load and take
// the value before the next.
int s_recordCount = 0;

// Fours: the record after d, none after the fourth.
template <typename T> void* NextOfFour(void* d, T* buffer)
{
  // Counts the record just finished, also when there is no place for another: after the record at
  // buffer + 3 the count is 4 and the answer is null.
  ++s_recordCount;
  auto* r = static_cast<T*>(d);
  return r + 1 < buffer + 4 ? r + 1 : nullptr;
}

// A read that stopped at the buffer's end keeps what it read, with a message; another failure
// keeps nothing.
int Read(const char* name, const RecordField* keys, void* first, RecordNextFn next, int* count,
         int capacity, const char* what)
{
  *count = 0;
  // The callback must raise the same counter that count points to, or the result would stay 0.
  const int r = record_Load(name, keys, first, next);
  // Both conditions are needed: the error code alone doesn't show that the buffer was filled.
  if (r == RECORD_NO_DESTINATION && *count >= capacity)
  {
    debug_Print("Racecam: %s holds more than %d %s, the rest are left out\n", name, capacity, what);
    *count = capacity;
    return capacity;
  }
  return r < 0 ? 0 : *count;
}

// Puts the letter between two parts: "D", 'A' and "_SPRINGC1" give "DA_SPRINGC1".
std::string Named(const char* a, char letter, const char* b)
{
  return std::string(a) + letter + b;
}
} // namespace

const RecordField* racecam_CameraKeys()
{
  return CAMERA_KEYS.data();
}
const RecordField* racecam_SpringKeys()
{
  return SPRING_KEYS.data();
}
const RecordField* racecam_ConfineKeys()
{
  return CONFINE_KEYS.data();
}

// Valid only for a pointer into s_cameras, since the end test compares with that buffer. The count
// goes up before the test, so the last record is counted too.
void* racecam_NextCameraRecord(void* d)
{
  ++s_cameraCount;
  auto* r = static_cast<RaceCamera*>(d);
  return r + 1 < s_cameras + RACECAM_CAMERA_BUFFER ? r + 1 : nullptr;
}

void* racecam_NextSpringRecord(void* d)
{
  return NextOfFour(d, s_springs);
}

void* racecam_NextConfineRecord(void* d)
{
  return NextOfFour(d, s_confines);
}

// Returns the number of cameras and hands over a table in the level heap. On 0 the caller's
// tableOut is left as it was.
int racecam_LoadCameras(const char* name, RaceCamera** tableOut)
{
  // Clears what an earlier load left, so a key absent from a record gives the structure's default
  // and not another camera's value.
  for (RaceCamera& c : s_cameras)
    c = RaceCamera{};
  const int n = Read(name, CAMERA_KEYS.data(), s_cameras, &racecam_NextCameraRecord, &s_cameraCount,
                     RACECAM_CAMERA_BUFFER, "cameras");
  if (n <= 0)
    return 0;
  // The static buffer is reused by the next load, so the cameras that are kept need their own
  // memory.
  auto* table =
      static_cast<RaceCamera*>(level_Alloc(static_cast<uint32_t>(n * sizeof(RaceCamera))));
  if (table == nullptr)
  {
    // Never a count without a table: the caller's defaults stand.
    debug_Print("Racecam: no room for the %d cameras of %s, the defaults stand\n", n, name);
    return 0;
  }
  for (int i = 0; i < n; ++i)
  {
    // A name that fills its whole field would have no terminator, so the last byte is forced to
    // zero before the copy.
    s_cameras[i].name[sizeof(s_cameras[i].name) - 1] = '\0';
    table[i] = s_cameras[i];
  }
  *tableOut = table;
  return n;
}

// Returns how many springs were read, at most 4. A failed read returns 0 and leaves the springs
// already in the module state untouched.
int racecam_LoadSprings(const char* name)
{
  for (CamSpringParams& p : s_springs)
    p = CamSpringParams{};
  int count = 0;
  s_recordCount = 0;
  const int r = record_Load(name, SPRING_KEYS.data(), s_springs, &racecam_NextSpringRecord);
  count = s_recordCount;
  // A full buffer counts as success: the four springs read are kept and only the surplus is
  // dropped.
  const bool cut = r == RECORD_NO_DESTINATION && count >= 4;
  if (cut)
    debug_Print("Racecam: %s holds more than 4 springs, the rest are left out\n", name);
  if (r < 0 && !cut)
    return 0;
  // Copies all four even when fewer were read, so with two records the last two places get default
  // values, not those of the previous track.
  for (int i = 0; i < 4; ++i)
    S.springs[i] = s_springs[i];
  return count < 4 ? count : 4;
}

// Works as racecam_LoadSprings does, on the confinement records: failure keeps the old ones,
// success replaces all four.
int racecam_LoadConfine(const char* name)
{
  for (CamConfineParams& p : s_confines)
    p = CamConfineParams{};
  s_recordCount = 0;
  const int r = record_Load(name, CONFINE_KEYS.data(), s_confines, &racecam_NextConfineRecord);
  const int count = s_recordCount;
  const bool cut = r == RECORD_NO_DESTINATION && count >= 4;
  if (cut)
    debug_Print("Racecam: %s holds more than 4 confinements, the rest are left out\n", name);
  if (r < 0 && !cut)
    return 0;
  for (int i = 0; i < 4; ++i)
    S.confines[i] = s_confines[i];
  return count < 4 ? count : 4;
}

// Kind 1 loads the track's cameras with springs and confinements; any other kind loads the truck's
// cameras only. The result is the number of cameras read, 0 when the defaults were made instead.
int racecam_LoadDefinitions(int kind, char letter)
{
  RaceCamera* table = nullptr;
  if (kind == 1)
  {
    const int n = racecam_LoadCameras(Named("D_TRAKCAM_", letter, "").c_str(), &table);
    // The stored count is the last valid index, not the number of cameras: a table of 3 stores 2.
    // Code that walks the table has to include that index.
    if (n == 0)
      racecam_MakeDefaults(1);
    else
      S.trackTable = table, S.trackCount = static_cast<uint16_t>(n - 1);
    // The results are not used: if either read fails, the module keeps its earlier springs or
    // confinements and the camera count is still returned.
    racecam_LoadSprings(Named("D", letter, "_SPRINGC1").c_str());
    racecam_LoadConfine(Named("D", letter, "_CONFINE1").c_str());
    return n;
  }
  const int n = racecam_LoadCameras(Named("D_TRUKCAM_", letter, "").c_str(), &table);
  if (n == 0)
    racecam_MakeDefaults(2);
  else
    S.truckTable = table, S.truckCount = static_cast<uint16_t>(n - 1);
  return n;
}
