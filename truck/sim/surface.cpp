// surface.cpp -- surface types, their spawners and the spawned particles' callback.
#include "truck/sim/surface.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "truck/engine/xform.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/rand.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/physics.h"

namespace
{
// Surface types live in two tables of equal size, the defaults first and the track's after them,
// and the type under a wheel decides which particles it throws up. A field table built at compile
// time ties record keys to SurfaceType offsets, and record_Load uses it to fill the table that
// surface_UseTable last chose. surface_ModuleReset loads the defaults and leaves the track table
// chosen; surface_LoadTrackTypes fills that one, then fetches skid textures for both.
// surface_SpawnParticles evaluates the spawners' formulas against the wheel and gives each
// particle surface_ParticleWork as its callback.
constexpr uint8_t F32 = 0, U32 = 1, U16 = 2, U8 = 3, S16 = 5;

struct Table
{
  // One entry more than there are keys, all zero at first, so a blank name is left to mark the
  // end.
  std::array<RecordField, SURFACE_KEYS + 1> f{};
  int n = 0;

  // Joins a and b into the key name. Kind 0 is text with a width in bytes, kind 1 a value with a
  // type code. There is no bounds check, but FIELDS is a constant expression, so writing past the
  // entries or past a name stops the build.
  constexpr void Put(const char* a, const char* b, uint8_t kind, uint8_t type, size_t offset,
                     size_t width = 0)
  {
    RecordField& e = f[n++];
    e.width = static_cast<uint16_t>(width);
    size_t i = 0;
    for (; *a; ++a)
      e.name[i++] = *a;
    for (; *b; ++b)
      e.name[i++] = *b;
    e.kind = kind, e.type = type, e.offset = static_cast<uint32_t>(offset);
  }
  constexpr void Value(const char* a, const char* b, uint8_t type, size_t offset)
  {
    Put(a, b, 1, type, offset);
  }
};

constexpr void Sound(Table& t, const char* prefix, size_t at)
{
  t.Value(prefix, "SOUND_ID", U32, at + offsetof(SurfaceSound, id));
  t.Value(prefix, "SOUND_VOL", U8, at + offsetof(SurfaceSound, volume));
  t.Value(prefix, "SOUND_PITCH", U8, at + offsetof(SurfaceSound, pitch));
  t.Value(prefix, "SOUND_PRIORITY", U8, at + offsetof(SurfaceSound, priority));
  // 16-bit fields of which the table stores the low byte only.
  t.Value(prefix, "SOUND_DELTA_VOL", U8, at + offsetof(SurfaceSound, deltaVolume));
  t.Value(prefix, "SOUND_DELTA_PITCH", U8, at + offsetof(SurfaceSound, deltaPitch));
}

constexpr std::array<RecordField, SURFACE_KEYS + 1> FieldTable()
{
  Table t;
  t.Put("SURFACE_TYPE_NAME", "", 0, 0, offsetof(SurfaceType, name), sizeof(SurfaceType::name));
  t.Value("FLAGS", "", U32, offsetof(SurfaceType, flags));
  t.Value("PEAK_FRICTION", "", F32, offsetof(SurfaceType, peakFriction));
  t.Value("SLIP_FRICTION", "", F32, offsetof(SurfaceType, slipFriction));
  t.Value("RESISTANCE", "", F32, offsetof(SurfaceType, resistance));
  t.Value("BOOSTER_PATCH", "", F32, offsetof(SurfaceType, boosterPatch));
  t.Value("BOOSTER_MAX_VEL", "", F32, offsetof(SurfaceType, boosterMaxVel));
  t.Value("ANTI_GRAVITY", "", F32, offsetof(SurfaceType, antiGravity));
  t.Value("GRAVITY_RESTORE", "", F32, offsetof(SurfaceType, gravityRestore));
  t.Value("FFB_WHEEL_SCALE", "", F32, offsetof(SurfaceType, ffbWheelScale));
  t.Value("SLIDE_DRAG", "", F32, offsetof(SurfaceType, slideDrag));
  t.Value("MIN_CRASH_SPEED", "", F32, offsetof(SurfaceType, minCrashSpeed));
  t.Value("DIRT_SPRAY_SCALE", "", F32, offsetof(SurfaceType, dirtSprayScale));
  constexpr const char* PREFIX[4] = {"SPAWN_", "SPAWN1_", "SPAWN2_", "SPAWN3_"};
  struct Formula
  {
    const char* key;
    const char* formulaKey;
    size_t offset;
  };
  // Each property has two keys, a base value and a short formula that surface_EvalFormula later
  // applies to it.
  constexpr Formula FORMULAS[11] = {
      {"PARTICLE_OUTWARD_SPRAY", "PARTICLE_OUTWARD_SPRAY_FORMULA",
       offsetof(SurfaceSpawner, outwardSpray)},
      {"PARTICLE_UPWARD_PUSH", "PARTICLE_UPWARD_PUSH_FORMULA",
       offsetof(SurfaceSpawner, upwardPush)},
      {"PARTICLE_OUTWARD_PUSH", "PARTICLE_OUTWARD_PUSH_FORMULA",
       offsetof(SurfaceSpawner, outwardPush)},
      {"PARTICLE_VOLUME", "PARTICLE_VOLUME_FORMULA", offsetof(SurfaceSpawner, volume)},
      {"PARTICLE_SIZE", "PARTICLE_SIZE_FORMULA", offsetof(SurfaceSpawner, size)},
      {"PARTICLE_DELTA_SIZE", "PARTICLE_DELTA_SIZE_FORMULA", offsetof(SurfaceSpawner, deltaSize)},
      {"PARTICLE_ALPHA", "PARTICLE_ALPHA_FORMULA", offsetof(SurfaceSpawner, alpha)},
      {"PARTICLE_DELTA_ALPHA", "PARTICLE_DELTA_ALPHA_FORMULA",
       offsetof(SurfaceSpawner, deltaAlpha)},
      {"PARTICLE_TURBULENCE", "PARTICLE_TURBULENCE_FORMULA", offsetof(SurfaceSpawner, turbulence)},
      {"PARTICLE_GRAVITY_DELTA", "PARTICLE_GRAVITY_DELTA_FORMULA",
       offsetof(SurfaceSpawner, gravityDelta)},
      {"PARTICLE_GRAVITY_LIMIT", "PARTICLE_GRAVITY_LIMIT_FORMULA",
       offsetof(SurfaceSpawner, gravityLimit)}};
  for (int k = 0; k < 4; ++k)
  {
    const char* p = PREFIX[k];
    // The same keys repeat for every spawner under another prefix: with k = 2,
    // SPAWN2_PARTICLE_SIZE lands in the size value of the third spawner.
    const size_t at = offsetof(SurfaceType, spawners) + k * sizeof(SurfaceSpawner);
    t.Value(p, "PARTICLE_TYPE", U16, at + offsetof(SurfaceSpawner, typeIndex));
    t.Value(p, "PARTICLE_TYPEID", U32, at + offsetof(SurfaceSpawner, typeId));
    t.Value(p, "PARTICLE_FLAGS", U8, at + offsetof(SurfaceSpawner, flags));
    t.Value(p, "PARTICLE_DIRECTION", U8, at + offsetof(SurfaceSpawner, direction));
    for (const Formula& f : FORMULAS)
    {
      t.Value(p, f.key, F32, at + f.offset + offsetof(SurfaceFormula, value));
      t.Put(p, f.formulaKey, 0, 0, at + f.offset + offsetof(SurfaceFormula, formula),
            sizeof(SurfaceFormula::formula));
    }
    const size_t frames = at + offsetof(SurfaceSpawner, frameAdvance);
    t.Value(p, "PARTICLE_FRAME_ADVANCE", S16, frames + offsetof(SurfaceFormula16, value));
    t.Put(p, "PARTICLE_FRAME_ADVANCE_FORMULA", 0, 0, frames + offsetof(SurfaceFormula16, formula),
          sizeof(SurfaceFormula16::formula));
    const size_t life = at + offsetof(SurfaceSpawner, lifespan);
    t.Value(p, "PARTICLE_LIFESPAN", S16, life + offsetof(SurfaceFormula16, value));
    t.Put(p, "PARTICLE_LIFESPAN_FORMULA", 0, 0, life + offsetof(SurfaceFormula16, formula),
          sizeof(SurfaceFormula16::formula));
    const size_t colour = at + offsetof(SurfaceSpawner, colorOverride);
    t.Value(p, "PARTICLE_COLOR_OVERRIDE_R", F32, colour);
    t.Value(p, "PARTICLE_COLOR_OVERRIDE_G", F32, colour + 4);
    t.Value(p, "PARTICLE_COLOR_OVERRIDE_B", F32, colour + 8);
  }
  Sound(t, "", offsetof(SurfaceType, rolling));
  Sound(t, "SLIDE_", offsetof(SurfaceType, slide));
  Sound(t, "SKID_", offsetof(SurfaceType, skidSound));
  Sound(t, "PEELOUT_", offsetof(SurfaceType, peelout));
  t.Value("SLIDE_MIN_SLIDE", "", F32, offsetof(SurfaceType, slideMinSlide));
  t.Value("SLIDE_MIN_SPEED", "", F32, offsetof(SurfaceType, slideMinSpeed));
  t.Value("SLIDE_MAX_SLIDE", "", F32, offsetof(SurfaceType, slideMaxSlide));
  t.Value("SLIDE_OO_SLIDE_RANGE", "", F32, offsetof(SurfaceType, slideOoSlideRange));
  t.Value("SKID_MIN_SLIDE", "", F32, offsetof(SurfaceType, skidMinSlide));
  t.Value("SKID_MIN_SPEED", "", F32, offsetof(SurfaceType, skidMinSpeed));
  t.Value("SKID_OO_SKID_RANGE", "", F32, offsetof(SurfaceType, skidOoSkidRange));
  t.Value("PEELOUT_MIN_PEELOUT", "", F32, offsetof(SurfaceType, peeloutMinPeelout));
  Sound(t, "SCRAPE_", offsetof(SurfaceType, scrape));
  constexpr const char* IMPACT[4] = {"IMPACT0_", "IMPACT1_", "IMPACT2_", "IMPACT3_"};
  for (int k = 0; k < 4; ++k)
  {
    const size_t at = offsetof(SurfaceType, impacts) + k * sizeof(SurfaceImpactSound);
    t.Value(IMPACT[k], "SOUND_ID", U32, at + offsetof(SurfaceImpactSound, id));
    t.Value(IMPACT[k], "SOUND_VOL", U8, at + offsetof(SurfaceImpactSound, volume));
    t.Value(IMPACT[k], "SOUND_PITCH", U8, at + offsetof(SurfaceImpactSound, pitch));
    t.Value(IMPACT[k], "SOUND_PRIORITY", U8, at + offsetof(SurfaceImpactSound, priority));
    t.Value(IMPACT[k], "SOUND_ARGUMENT", F32, at + offsetof(SurfaceImpactSound, argument));
  }
  const size_t skid = offsetof(SurfaceType, skid);
  t.Put("SKID_TEXTURE_NAME", "", 0, 0, skid + offsetof(SkidStyle, textureName),
        sizeof(SkidStyle::textureName));
  t.Value("SKID_FLAGS", "", U32, skid + offsetof(SkidStyle, flags));
  t.Value("SKID_TEXTPERFEET", "", F32, skid + offsetof(SkidStyle, tPerUnit));
  t.Value("SKID_X_SCALE", "", F32, skid + offsetof(SkidStyle, growRate));
  t.Value("SKID_BASE_ALPHA", "", F32, skid + offsetof(SkidStyle, producerValue));
  t.Value("SKID_FADE_FACTOR", "", F32, skid + offsetof(SkidStyle, fadeRate));
  t.Value("SKID_FADE_MIN", "", F32, skid + offsetof(SkidStyle, floor));
  t.Value("SKID_FADE_KILL", "", F32, skid + offsetof(SkidStyle, cutoff));
  return t.f;
}

constexpr std::array<RecordField, SURFACE_KEYS + 1> FIELDS = FieldTable();
// Holds only when exactly SURFACE_KEYS entries were put: one too few leaves the last one blank,
// one too many fills the terminator. Change SURFACE_KEYS together with the keys above.
static_assert(FIELDS[SURFACE_KEYS - 1].name[0] != 0 && FIELDS[SURFACE_KEYS].name[0] == 0);

// The first SURFACE_TABLE entries are the defaults and the rest the track's, so a track type's
// number is its place in its own table plus SURFACE_TABLE.
SurfaceType s_types[SURFACE_TYPES];
int s_defaultCount = 0;
// Counts from the start of s_types, default slots included, once a track table is loaded: three
// track types give SURFACE_TABLE + 3. It is 0 while there is none.
int s_inUse = 0;
bool s_defaultTable = true;
SurfaceType* s_cursor = s_types;
// Counts the calls of surface_NextRecord during one load, which is how surface_LoadTypes learns
// how many records were read.
int s_nextCalls = 0;
char s_trackName[12];
// What the formula letters read during one emission.
const PhysWheel* s_wheel = nullptr;
float s_speed = 0.0f;
bool s_initialised = false;

SurfaceType* TableStart()
{
  return s_defaultTable ? s_types : s_types + SURFACE_TABLE;
}
} // namespace

const RecordField* surface_FieldTable()
{
  return FIELDS.data();
}

int surface_DefaultCount()
{
  return s_defaultCount;
}

int surface_InUse()
{
  return s_inUse;
}

int surface_ModuleInit()
{
  surface_ModuleReset();
  s_initialised = true;
  return 1;
}

// Wipes both tables, then loads the defaults. The order matters: surface_LoadTypes writes to the
// chosen table, and the last call leaves the track's chosen for what is loaded next.
int surface_ModuleReset()
{
  for (SurfaceType& t : s_types)
    t = SurfaceType{};
  s_defaultCount = 0;
  s_inUse = 0;
  worldcoll_SetMaxClass(SURFACE_TYPES);
  surface_UseTable(0);
  const int result = surface_LoadTypes("D_TSURFACE0");
  surface_UseTable(1);
  return result;
}

void surface_UseTable(int which)
{
  // Any value but 1 chooses the defaults.
  s_defaultTable = which != 1;
  s_cursor = TableStart();
}

void* surface_NextRecord(void* current)
{
  // Counted even when the answer is null. The end test follows the chosen table, so the choice
  // must not change during a load.
  ++s_nextCalls;
  auto* t = static_cast<SurfaceType*>(current) + 1;
  return t < TableStart() + SURFACE_TABLE ? t : nullptr;
}

// Fills the chosen table from the named record and returns 1 whatever record_Load reports. Slots
// the record doesn't reach keep the name "Unused" and zero friction.
int surface_LoadTypes(const char* name)
{
  if (s_defaultTable)
    s_defaultCount = 0;
  else
  {
    s_inUse = 0;
    // One byte less than the buffer is copied, and as the buffer is static and starts zeroed, its
    // last byte stays the terminator.
    std::strncpy(s_trackName, name, sizeof(s_trackName) - 1);
  }
  SurfaceType* first = TableStart();
  for (int i = 0; i < SURFACE_TABLE; ++i)
  {
    SurfaceType& t = first[i];
    std::strcpy(t.name, "Unused");
    t.flags = 0;
    t.peakFriction = t.slipFriction = t.resistance = t.boosterPatch = t.boosterMaxVel = 0.0f;
    t.antiGravity = t.gravityRestore = 0.0f;
    // One, not zero, so that a type without this key leaves the scale neutral.
    t.ffbWheelScale = 1.0f;
    t.skid.textureName[0] = 0;
    t.skid.texture = nullptr;
  }
  s_nextCalls = 0;
  s_cursor = first;
  const int result = record_Load(name, FIELDS.data(), first, surface_NextRecord);
  // Each record's start asks for the one after it; a 21st finds none and ends the read there.
  const int read = s_nextCalls;
  if (result == RECORD_NO_DESTINATION && read == SURFACE_TABLE)
    debug_Print("Surface: %s holds more than %d types, the rest are left out\n", name,
                SURFACE_TABLE);
  if (s_defaultTable)
    s_defaultCount = read;
  else
    s_inUse = SURFACE_TABLE + read;
  const uint32_t loaded = sector_ParticleTypeCount;
  // Turns an index into the sector's particle types into the type's own id, which is what
  // surface_SpawnParticles looks up. 0xFFFF marks a spawner as done. Both tables are walked on
  // each load, so a default spawner whose type was not there earlier gets another try when a track
  // loads.
  for (SurfaceType& t : s_types)
    for (SurfaceSpawner& s : t.spawners)
      if (s.typeIndex != 0xFFFF && s.typeIndex < loaded)
      {
        const auto* type =
            static_cast<const ParticleType*>(sector_ParticleTypes[s.typeIndex].get());
        if (type)
        {
          s.typeId = type->id;
          s.typeIndex = 0xFFFF;
        }
      }
  return 1;
}

int surface_LoadTrackTypes(char trackChar)
{
  surface_UseTable(1);
  char name[] = "D_TSURFACE0";
  // Only the second character changes: '5' gives "D5TSURFACE0".
  name[1] = trackChar;
  surface_LoadTypes(name);
  surface_LoadSkidTextures();
  return 1;
}

void surface_LoadSkidTextures()
{
  // With no track table loaded the second count is negative, and its loop doesn't run.
  const int used[2] = {s_defaultCount, s_inUse - SURFACE_TABLE};
  for (int table = 0; table < 2; ++table)
    for (int i = 0; i < used[table]; ++i)
    {
      SkidStyle& skid = s_types[table * SURFACE_TABLE + i].skid;
      if (skid.textureName[0])
        skid.texture = static_cast<TmuTexture*>(obsys_Load(skid.textureName));
    }
}

SurfaceType* surface_GetType(int n)
{
  // Polygon classes run to 40, one past the last type.
  return n >= 0 && n < SURFACE_TYPES ? &s_types[n] : nullptr;
}

SkidStyle* surface_GetSkidDesc(int n)
{
  SurfaceType* t = surface_GetType(n);
  // A type whose skid texture has not been loaded counts as having no skid style.
  return t && t->skid.texture.get() ? &t->skid : nullptr;
}

// Reads at most 8 characters from left to right with no precedence, starting from base. An operand
// multiplies the result unless a + or - came before it. With base 3 and a contact speed of 4,
// "s+2" gives 3 x 4 + 2 = 14. Digits stand alone, so "23" multiplies by 2 and then by 3, and an
// empty formula returns base.
float surface_EvalFormula(const char* formula, float base)
{
  float result = base;
  bool invert = false, complement = false;
  char op = 0;
  for (int i = 0; i < 8 && formula[i]; ++i)
  {
    const char c = formula[i];
    float operand;
    if (c >= '1' && c <= '9')
      operand = static_cast<float>(c - '0');
    else if (c == 'r')
      operand = rand_Float();
    else if (c == 'v')
      operand = s_speed;
    else if (c == 's')
      operand = s_wheel ? s_wheel->contactSpeed : 0.0f;
    else if (c == 'p')
      operand = s_wheel ? std::fabs(s_wheel->longSlip) : 0.0f;
    else if (c == 'l')
      operand = s_wheel ? s_wheel->latSlip : 0.0f;
    else if (c == 'g')
      operand = s_wheel ? s_wheel->slipTarget : 0.0f;
    else
    {
      // These letters only set a mark for the next operand; other characters, 0 among them, are
      // passed over.
      if (c == 'i')
        invert = true;
      else if (c == 'o')
        complement = true;
      else if (c == '+' || c == '-')
        op = c;
      continue;
    }
    // The small term keeps an operand of 0 from dividing by zero; it yields about 1e8 instead.
    if (invert)
      operand = 1.0f / (1e-8f + operand), invert = false;
    // Applied after the inversion, in whichever order the letters came, and never below 0: "ov" at
    // speed 0.25 multiplies by 0.75, while "o2" multiplies by 0.
    if (complement)
    {
      operand = 1.0f - operand;
      if (operand < 0.0f)
        operand = 0.0f;
      complement = false;
    }
    if (op == '+')
      result += operand;
    else if (op == '-')
      result -= operand;
    else
      result *= operand;
    // A sign serves one operand only; the next one multiplies again.
    op = 0;
  }
  return result;
}

namespace
{
// M v and its transpose, M a row-major 3x3.
void MulRows(float out[3], const float* m, const float v[3])
{
  // Takes a world vector into the contact frame, whose rows are its axes in world terms;
  // MulColumns goes the other way.
  for (int r = 0; r < 3; ++r)
    out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}
void MulColumns(float out[3], const float* m, const float v[3])
{
  for (int c = 0; c < 3; ++c)
    out[c] = m[c] * v[0] + m[3 + c] * v[1] + m[6 + c] * v[2];
}

// The spawned particles keep their gravity change, its limit and their turbulence in the
// spin slots: they never spin (no PF_SPIN3D).
constexpr int GRAVITY_DELTA = 0, GRAVITY_LIMIT = 1, TURBULENCE = 2;

// Fills the template for one particle and adds it. The formulas are evaluated anew on each call,
// so those with 'r' differ from particle to particle.
void Emit(const SurfaceSpawner& s, ParticleType* type, Particle& tmpl, const PhysWheel& w,
          const PhysTruck& truck)
{
  const float* m = w.contactFrame;
  tmpl.size = surface_EvalFormula(s.size.formula, s.size.value);
  tmpl.sizeDelta = surface_EvalFormula(s.deltaSize.formula, s.deltaSize.value);
  tmpl.alpha = surface_EvalFormula(s.alpha.formula, s.alpha.value);
  tmpl.alphaDelta = surface_EvalFormula(s.deltaAlpha.formula, s.deltaAlpha.value);
  // With 8 frames the product less one runs from -1 to just under 7, and the cast drops the
  // fraction towards zero.
  tmpl.frame = static_cast<int16_t>(rand_Float() * static_cast<float>(type->frameCount) - 1.0f);
  // The added 1 keeps the delay at 1 or more for any result that isn't negative.
  tmpl.frameDelay = static_cast<int16_t>(
      static_cast<int>(surface_EvalFormula(s.frameAdvance.formula, s.frameAdvance.value)) + 1);
  tmpl.angularVelocity[GRAVITY_DELTA] =
      surface_EvalFormula(s.gravityDelta.formula, s.gravityDelta.value);
  tmpl.angularVelocity[GRAVITY_LIMIT] =
      surface_EvalFormula(s.gravityLimit.formula, s.gravityLimit.value);
  const float turbulence = surface_EvalFormula(s.turbulence.formula, s.turbulence.value);
  tmpl.angularVelocity[TURBULENCE] = turbulence;
  // The push is straight up in the contact frame, 0.5 at the least unless the formula goes
  // negative, and is then turned into world terms.
  const float u[3] = {0.0f, 0.5f + surface_EvalFormula(s.upwardPush.formula, s.upwardPush.value),
                      0.0f};
  float v[3];
  MulColumns(v, m, u);
  const float push = surface_EvalFormula(s.outwardPush.formula, s.outwardPush.value);
  // Direction 0 pushes along the wheel's trail, 1 against the truck's heading in x and z, 2
  // against the third axis of the contact frame. Any other value adds no push.
  if (s.direction == 0)
    for (int i = 0; i < 3; ++i)
      v[i] += push * w.trailDirWorld[i];
  else if (s.direction == 1)
    v[0] -= push * truck.heading[0], v[2] -= push * truck.heading[1];
  else if (s.direction == 2)
    for (int i = 0; i < 3; ++i)
      v[i] -= push * m[6 + i];
  if (s.flags & SURFSPAWN_JITTER_START)
    for (float& c : v)
      c += 0.1f * turbulence * rand_SignedFloat();
  auto a = static_cast<int32_t>(8192.0f *
                                surface_EvalFormula(s.outwardSpray.formula, s.outwardSpray.value));
  // Wheels with this flag turn the spray the opposite way about the vertical, mirroring the
  // others.
  if (w.flags & WHEEL_PLUS_X)
    a = -a;
  const float c = math_Cos(a), sn = math_Sin(a);
  const float turned[3] = {v[0] * c - v[2] * sn, v[1], v[0] * sn + v[2] * c};
  float local[3];
  MulRows(local, m, turned);
  // Back in the contact frame, the speed away from the surface is raised to at least the growth in
  // size, so a swelling particle also climbs.
  if (local[1] < tmpl.sizeDelta)
    local[1] = tmpl.sizeDelta;
  MulColumns(tmpl.velocity, m, local);
  // Starts the particle clear of the contact point by three quarters of its size after one growth
  // step: size 2 growing by 0.4 gives 1.8, up and back along the contact frame.
  const float reach = 0.75f * (tmpl.size + tmpl.sizeDelta);
  float* pos = tmpl.orient.pos;
  pos[0] = w.contactPoint[0] - reach * m[6];
  pos[1] = w.contactPoint[1] + reach * m[4];
  pos[2] = w.contactPoint[2] - reach * m[8];
  xform_TranslationVec(&tmpl.xform, pos);
  std::memcpy(tmpl.prevPosition, pos, sizeof(tmpl.prevPosition));
  particle_Add(&tmpl, 1);
}
} // namespace

// Bit k of the mask allows spawner k, so a caller can choose which of the four may fire. A wheel
// off the ground, or on a number with no type, emits nothing.
void surface_SpawnParticles(PhysTruck* truck, int wheel, uint32_t mask)
{
  const PhysWheel& w = truck->wheels[wheel];
  if (!(w.flags & WHEEL_CONTACT))
    return;
  // The formula letters read these two, so they must be set before the first surface_EvalFormula
  // below.
  s_wheel = &w;
  s_speed = truck->speedFraction;
  SurfaceType* type = surface_GetType(w.surfaceNumber);
  if (!type)
    return;
  Particle tmpl;
  bool cleared = false;
  for (int k = 0; k < 4; ++k)
  {
    const SurfaceSpawner& s = type->spawners[k];
    if (!(mask & (1u << k)) || !(s.flags & SURFSPAWN_ON))
      continue;
    ParticleType* pt = particle_FindType(s.typeId);
    if (!pt)
    {
      // Shown only on every 32nd frame, since this runs again for as long as the wheel stays on
      // the surface.
      if ((gameloop_Clock.frameCounter & 31) == 0)
        debug_Print("Surface: Particle type not found\n");
      continue;
    }
    if (s.flags & SURFSPAWN_OFF)
      continue;
    // The template is cleared once, and only if some spawner gets this far; later spawners
    // overwrite it.
    if (!cleared)
      tmpl = Particle{}, cleared = true;
    // Rounds to the nearest count: 2.4 gives 2 and 2.6 gives 3, and a negative volume emits
    // nothing.
    const int count =
        static_cast<int>(0.5f + surface_EvalFormula(s.volume.formula, s.volume.value));
    tmpl.type = pt;
    // The two words differ in one bit, set when the spawner's own colour is copied in below.
    tmpl.flags = (s.flags & SURFSPAWN_COLOR) ? 0x20040030u : 0x40030u;
    if (s.flags & SURFSPAWN_COLOR)
      std::memcpy(tmpl.color, s.colorOverride, sizeof(tmpl.color));
    tmpl.life = s.lifespan.value;
    // The spawner sits in the static s_types, so its address still holds after this call; the
    // callback reads its flags through it.
    tmpl.userData = console::ee::AddrOf(&s);
    tmpl.workHook = reinterpret_cast<void*>(surface_ParticleWork);
    std::memset(&tmpl.orient, 0, sizeof(tmpl.orient));
    tmpl.orient.rot[0] = tmpl.orient.rot[4] = tmpl.orient.rot[8] = 1.0f;
    for (int i = 0; i < count; ++i)
      Emit(s, pt, tmpl, w, *truck);
  }
  s_wheel = nullptr;
}

uint32_t surface_ParticleWork(Particle* p)
{
  if (p->state & PS_DYING)
    return 1;
  // A particle this faint is finished, whatever life it has left.
  if (p->alpha < 20.0f)
    return 1;
  const auto* s = console::ee::HostPtr<const SurfaceSpawner>(p->userData);
  if (s && (s->flags & SURFSPAWN_JITTER))
  {
    // The turbulence moves the position itself, not the velocity, so the shaking doesn't build up
    // speed.
    const float t = p->angularVelocity[TURBULENCE];
    for (float& c : p->orient.pos)
      c += t * rand_SignedFloat();
  }
  float& delta = p->angularVelocity[GRAVITY_DELTA];
  if (delta != 0.0f)
  {
    const float limit = p->angularVelocity[GRAVITY_LIMIT];
    // Gravity moves by delta on each call until it passes the limit, then rests there with delta
    // zeroed. From 0 with delta -0.1 and limit -0.25 it goes -0.1, -0.2, -0.25 and stops.
    p->gravity += delta;
    if ((delta < 0.0f && p->gravity < limit) || (delta > 0.0f && p->gravity > limit))
      p->gravity = limit, delta = 0.0f;
  }
  return 0;
}
