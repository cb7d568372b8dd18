// physdata.cpp -- the trucks' physics data records.
#include "truck/sim/physdata.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "truck/engine/flow.h"

namespace
{
// Compares two strings at compile time. The loop stops at the end of a or at the first difference,
// so the final test is true only when both have reached their terminator: "MASS" against
// "MASS_SHIFT_REAR" stops at the terminator against '_' and gives false.
constexpr bool Same(const char* a, const char* b)
{
  while (*a && *a == *b)
    ++a, ++b;
  return *a == *b;
}

// Builds the reader's key table from the same parameter list that declares the struct's fields, so
// names, element counts and offsets stay in step. The array has one entry more than there are
// keys, and that last one stays zeroed to mark the end.
constexpr std::array<RecordField, PHYSDATA_KEYS + 1> KeyTable()
{
  // The zero fill matters twice: it leaves the end entry empty and it terminates each name,
  // because put copies the characters without their terminator.
  std::array<RecordField, PHYSDATA_KEYS + 1> t{};
  int n = 0;
  auto put = [&](const char* key, uint8_t kind, uint8_t type, uint32_t offset)
  {
    RecordField& f = t[n++];
    // This runs in a constant expression, so a key that would write past the name array stops the
    // build instead of spilling into the next member.
    for (size_t i = 0; key[i]; ++i)
      f.name[i] = key[i];
    f.kind = kind, f.type = type, f.offset = offset;
  };
  // TRUCK_ID has no line in the parameter list and is entered by hand as entry 0. It covers three
  // bytes starting at truckIndex, so a load also writes hasData and the first spare byte.
  put("TRUCK_ID", 4, 3, offsetof(TruckPhysData, truckIndex));
// A count of 3 selects kind 4, and any other count selects kind 1. A parameter added with a count
// of 2 would therefore be entered like a single float.
#define PHYSDATA_ENTRY(key, count) put(#key, count == 3 ? 4 : 1, 0, offsetof(TruckPhysData, key));
  PHYSDATA_PARAMETERS(PHYSDATA_ENTRY)
#undef PHYSDATA_ENTRY
  // The key table lists the rear shift before the front one; their fields lie the other way.
  for (int i = 1; i < n; ++i)
    if (Same(t[i].name, "STEER_FRONT_SHIFT"))
    {
      // Whole entries change places, so each name keeps its own offset: the rear key moves to
      // entry 31 with offset 148 and the front key to entry 32 with offset 144. The swap takes
      // whatever entry comes next, so STEER_REAR_SHIFT must directly follow STEER_FRONT_SHIFT in
      // the list.
      const RecordField front = t[i];
      t[i] = t[i + 1], t[i + 1] = front;
      break;
    }
  return t;
}

constexpr std::array<RecordField, PHYSDATA_KEYS + 1> KEYS = KeyTable();
// Ties PHYSDATA_KEYS to the parameter list: entry 212 must be the last one filled and entry 213
// the empty end. Adding or removing a parameter without changing the constant fails to compile.
static_assert(KEYS[PHYSDATA_KEYS - 1].name[0] != 0 && KEYS[PHYSDATA_KEYS].name[0] == 0);

// The six-character codes of the trucks' data objects.
constexpr const char* CODES[PHYSDATA_TRUCKS] = {
    "BRUTUS", "LIGHTA", "OXHAUL", "RAMROD", "GRAVEL", "DOZERX", "TITANO", "BOULDR",
    "MAULER", "STOMPR", "CRUSHR", "BISONX", "WARHOG", "LIGHTB", "QUAKER", "REDEYE"};

// Fills in the float parameters only; Defaults sets the index, flag and name. A parameter left out
// here keeps the 0 it was created with. These values are also the fallback for a refused object
// and are not themselves checked, so every key listed in Unusable must be above 0 here. The
// gravity of 340 is repeated by hand in BRAKE_FORCE (0.65 * 340 = 221) and ENGINE_DRAG (0.075 *
// 340 = 25.5), so change all three together.
void Standard(TruckPhysData& d)
{
  // The values the set shares with the light set; docs/truck-sim.md gives the reasons.
  d.GRAVITY_FPS[0] = 340.0f;
  d.MASS[0] = 33000.0f;
  d.STABALIZER[0] = 0.2f, d.STABALIZER[1] = 0.001f, d.STABALIZER[2] = 0.2f;
  d.MASS_SHIFT_REAR[0] = 0.52f;
  d.MASS_Y_OFFSET[0] = 0.75f;
  d.MASS_WIDTH_SCALE[0] = 1.0f, d.MASS_LENGTH_SCALE[0] = 1.0f, d.MASS_HEIGHT_SCALE[0] = 1.0f;
  d.CUBIC_BRAKE_BIAS[0] = 0.5f;
  d.AIR_DRAG[0] = 1.0f, d.AIR_DRAG_RAMP_ON[0] = 10.0f, d.AIR_DRAG_RAMP_OFF[0] = 20.0f;
  d.FRONT_SLIP_DECAY[0] = 0.3f, d.REAR_SLIP_DECAY[0] = 0.3f;
  d.FRONT_SLIP_RETURN[0] = 0.2f, d.REAR_SLIP_RETURN[0] = 0.2f;
  d.TIRE_SLIP_THRESHOLD[0] = 0.5f;
  d.SLIDE_DECAY[0] = 0.6f;
  d.VISCUOUS_COUPLING[0] = 0.5f;
  d.FRONT_SKID_WIDTH[0] = 0.8f, d.REAR_SKID_WIDTH[0] = 0.8f;
  d.TOP_SPEED_MPH[0] = 385.0f;
  d.SPEED_TRACTION[0] = 100.0f;
  d.X_TRACTION_BIAS[0] = 1.0f, d.Z_TRACTION_BIAS[0] = 1.0f;
  d.BANK_TRACTION_BONUS[0] = 0.5f, d.BANK_SLIDE_REDIRECT[0] = 0.2f;
  d.MANUAL_MPH_BONUS[0] = 10.0f, d.MANUAL_TORQUE_BONUS[0] = 1.1f;
  d.DNSHIFT_WTSHIFT_SCALE[0] = 0.05f;
  d.STEER_FRONT_SHIFT[0] = 0.2f, d.STEER_REAR_SHIFT[0] = 0.2f;
  d.STEER_DECEL_MAX[0] = 0.05f, d.STEER_ACCEL_MAX[0] = 0.05f, d.STEER_SHIFT_RETURN[0] = 0.1f;
  d.MAX_WEIGHT_SHIFT[0] = 0.7f;
  d.WTSHIFT_MAX_FORCE[0] = 575.0f, d.WTSHIFT_MAX_FORCE[1] = 125.0f;
  d.WTSHIFT_MAX_FORCE[2] = 450.0f;
  d.FLY_PITCH_ANGLE[0] = 15.0f, d.NOSE_DIVE_ANGLE[0] = 10.0f;
  d.FRONT_TIRE_MASS[0] = 500.0f, d.REAR_TIRE_MASS[0] = 600.0f;
  d.FRONT_SPRING_SCALE[0] = 3.0f, d.REAR_SPRING_SCALE[0] = 3.0f;
  d.FRONT_SPRING_K[0] = 180000.0f, d.REAR_SPRING_K[0] = 225000.0f;
  d.FRONT_BODY_DN_DAMPER[0] = 3.0f, d.REAR_BODY_DN_DAMPER[0] = 3.0f;
  d.FRONT_BODY_UP_DAMPER[0] = 1.5f, d.REAR_BODY_UP_DAMPER[0] = 1.5f;
  d.FRONT_TIRE_DAMPER[0] = 0.5f, d.REAR_TIRE_DAMPER[0] = 0.5f;
  d.FRONT_GRND_DAMPER[0] = 2.0f, d.REAR_GRND_DAMPER[0] = 2.0f;
  d.FRONT_SLAM_DAMPER[0] = 2.0f, d.REAR_SLAM_DAMPER[0] = 2.0f;
  d.FRONT_SHOCK_BIAS[0] = 1.2f, d.REAR_SHOCK_BIAS[0] = 1.2f;
  d.FRONT_MAX_TRAVEL[0] = 10.0f, d.REAR_MAX_TRAVEL[0] = 10.0f;
  d.FRONT_INERTIA_SCALE[0] = 1.0f, d.REAR_INERTIA_SCALE[0] = 1.0f;
  d.FRONT_2NDARY_OFFSET[0] = -1.0f, d.REAR_2NDARY_OFFSET[0] = -1.0f;
  d.FRONT_DECEL_SCALE[0] = 1.0f, d.REAR_ACCEL_SCALE[0] = 1.0f;
  d.DRIVE_ACCEL[0] = 0.07f;
  // All four fractions are on the divisor list in Unusable, so none may be 0.
  d.TOP_SPEED_1ST[0] = 0.3f, d.TOP_SPEED_2ND[0] = 0.55f, d.TOP_SPEED_3RD[0] = 0.81f;
  d.TOP_SPEED_4TH[0] = 1.0f;
  // Of the gear ratios, only the second is on the divisor list in Unusable.
  d.GEAR_RATIO_1ST[0] = 8.85f, d.GEAR_RATIO_2ND[0] = 5.65f, d.GEAR_RATIO_3RD[0] = 3.85f;
  d.GEAR_RATIO_4TH[0] = 2.75f, d.REVERSE_RATIO[0] = 1.0f;
  d.CUBIC_STEER[0] = 0.5f;
  d.LOW_TURN_RAD[0] = 40.0f, d.HIGH_TURN_RAD[0] = 250.0f;
  d.STEER_SLIP_DECAY[0] = 0.5f, d.STEER_YAW_FRICTION[0] = 0.5f;
  d.SLIDE_REDIRECT[0] = 0.05f, d.COUNTER_STEER[0] = 0.5f, d.THROTTLE_SLIDE_REDIR[0] = 0.03f;
  d.STEER_MASS_SHIFT_REAR[0] = 0.5f;
  d.STEER_IN_AIR_SCALE[0] = 0.1f, d.STEER_STRAIGHT_RADIUS[0] = 2000.0f;
  d.POWERSLIDE_YAW_FRICTION[0] = 0.3f, d.POWERSLIDE_YAW[0] = 0.5f;
  d.POWERSLIDE_YAW_MIN[0] = 0.1f, d.POWERSLIDE_MAX_YAW[0] = 1.0f;
  d.NORMAL_MIN_YAW[0] = 0.05f, d.NORMAL_MIN_SLIP[0] = 0.1f;
  d.POWERSLIDE_TICKS[0] = 30.0f, d.POWERSLIDE_MIN_TICKS[0] = 10.0f;
  d.POWERSLIDE_REDIRECT[0] = 0.05f, d.POWERSLIDE_PULL[0] = 0.5f;
  d.POWERSLIDE_TORQUE_SCALE[0] = 0.8f, d.POWERSLIDE_SPEED_SCALE[0] = 0.5f;
  d.POWERSLIDE_TURN_FACTOR[0] = 0.5f, d.POWERSLIDE_TRACTION[0] = 0.9f;
  d.POWERSLIDE_X_TRACTION[0] = 0.8f, d.POWERSLIDE_DRV_TRQ_YAW[0] = 0.2f;
  d.POWERSLIDE_DRAG_1ST[0] = 0.1f, d.POWERSLIDE_DRAG_2ND[0] = 0.1f;
  d.POWERSLIDE_DRAG_3RD[0] = 0.1f, d.POWERSLIDE_DRAG_4TH[0] = 0.1f;
  // Both rewritten from GRAVITY_FPS when a truck of the type is set up.
  d.BRAKE_FORCE[0] = 0.65f * 340.0f, d.ENGINE_DRAG[0] = 0.075f * 340.0f;
  d.ENGINE_INERTIA_SCALE[0] = 1.0f;
  d.STABALIZER_ROLL_MIN[0] = 0.2f, d.STABALIZER_ROLL_MAX[0] = 0.8f;
  d.STABALIZER_PITCH_MIN[0] = 0.2f, d.STABALIZER_PITCH_MAX[0] = 0.8f;
  d.UP_SLOPE_SCALE[0] = 0.5f, d.BOOST_GUIDE_EFFECT[0] = 0.5f, d.TURN_OVER_SCALE[0] = 1.0f;
  d.PATH_CENTER_FORCE[0] = 0.0f, d.PATH_CENTER_DAMPER[0] = 0.0f;
  // One pointer fills the 21 fields from RPM_UNIT_PITCH_0K to RPM_UNIT_PITCH_10K, which relies on
  // them being neighbours in ascending order in the parameter list. The steps are 0.05: index 2
  // gives the 1K field 0.1 and index 20 gives the 10K field 1.0.
  float* pitch = d.RPM_UNIT_PITCH_0K;
  for (int i = 0; i <= 20; ++i)
    pitch[i] = static_cast<float>(i) * 0.05f;
  // The same walk covers the ten fields from 1K to 10K. An eleventh step would land on
  // RPM_DELTA_ON_SLOPE.
  float* overrev = d.RPM_UNIT_OVERREV_1K;
  for (int i = 0; i < 10; ++i)
    overrev[i] = 1.0f;
  d.RPM_DELTA_ON_SLOPE[0] = 0.2f;
  d.RPM_UNIT_SCALE_FIRST[0] = 1.0f, d.RPM_UNIT_SCALE_SECOND[0] = 1.0f;
  d.RPM_UNIT_SCALE_THIRD[0] = 1.0f, d.RPM_UNIT_SCALE_FOURTH[0] = 1.0f;
  d.RPM_UNIT_SCALE_LOAD[0] = 1.0f, d.RPM_UNIT_SCALE_TIRE[0] = 1.1f;
  d.RPM_UNIT_ACCEL_SCALE[0] = 0.05f, d.RPM_UNIT_DECEL_SCALE[0] = 0.03f;
  d.RPM_UNIT_FLUTTER[0] = 0.02f;
  d.NITRO_BONUS_MPH[0] = 15.0f, d.NITRO_PEAK_PCT[0] = 0.5f;
  d.NITRO_TRACTION_BONUS[0] = 1.2f, d.NITRO_TORQUE_BONUS[0] = 1.3f;
  d.NITRO_THRUSTER_FORCE[0] = 20.0f, d.NITRO_PEAK_ACCEL_PCT[0] = 0.5f;
  d.NITRO_LIFT_FORCE[0] = 50.0f, d.NITRO_HEAVYHIT_TICKS[0] = 30.0f;
  d.SMOOTH_LANDING_COS[0] = 0.9659f;
  d.SMOOTH_LANDING_GAIN[0] = 5.0f, d.SMOOTH_LANDING_LOSS[0] = 10.0f;
  d.FFB_LOW_STIFFNESS[0] = 1.0f, d.FFB_HIGH_STIFFNESS[0] = 1.7f;
  d.FFB_LOW_DAMPER[0] = 1.5f, d.FFB_HIGH_DAMPER[0] = 2.6f;
  d.FFB_IN_AIR_STIFFNESS[0] = 0.2f, d.FFB_BUMP_FORCE[0] = 2.0f, d.FFB_BUMP_MAX[0] = 0.4f;
  d.FFB_TIRE_TUG[0] = 0.5f, d.FFB_SLIDE_STIFFNESS[0] = 1.0f, d.FFB_SLIDE_MAX[0] = 0.5f;
  d.FFB_STEER_MAX[0] = 1.0f, d.FFB_RUMBLE_FORCE[0] = 0.3f;
  d.FFB_CAR_HIT_FORCE[0] = 1.45f, d.FFB_CAR_FORCE_MAX[0] = 0.65f;
  d.FFB_IMPACT_DAMPING[0] = 0.5f, d.FFB_WALL_TENSION[0] = 0.5f, d.FFB_WALL_HIT_FORCE[0] = 1.2f;
  d.WALL_MIN_IMPACT[0] = 150.0f, d.WALL_TURN_STRENGTH[0] = 1.5f, d.WALL_TURN_DECAY[0] = 0.05f;
  d.WALL_IMPACT_DAMAGE[0] = 8.0f, d.CAR_IMPACT_DAMAGE[0] = 8.0f;
  d.CAR_RAMMING_SCALE[0] = 0.7f, d.MIN_RAMMING_SCALE[0] = 0.7f;
  d.MIN_IMPACT_RESPONSE[0] = 0.65f, d.IMPACT_YAW_DECAY[0] = 0.7f;
  d.WALL_INTO_LINEAR[0] = 0.5f, d.WALL_INTO_ANGULAR[0] = 0.5f;
  d.OP_SPEED_MPH[0] = 20.0f, d.OP_TRACTION[0] = 1.2f, d.OP_TORQUE[0] = 1.2f;
  d.OP_CENTER_FORCE[0] = 0.0f, d.OP_CENTER_DAMPER[0] = 0.0f;
  d.OP_PS_TORQUE_SCALE[0] = 0.2f, d.OP_SLIDE_REDIRECT[0] = 0.02f;
  d.OP_BOOST_SCALE_DOWN[0] = 0.5f, d.OP_AIR_DRAG[0] = 0.5f, d.OP_STRAIGHT_STEER[0] = 0.5f;
  d.OP_GRAVITY[0] = 20.0f;
  d.SB_TICKS[0] = 15.0f, d.SB_MPH_BONUS[0] = 90.0f, d.SB_COST_RATIO[0] = 1.5f;
}

// Replaces 16 of the values written by Standard and leaves the rest, so it has to run after it.
// Mass drops from 33000 to 28000, for example, and top speed rises from 385 to 415.
void Light(TruckPhysData& d)
{
  d.MASS[0] = 28000.0f;
  d.TOP_SPEED_MPH[0] = 415.0f;
  d.FFB_HIGH_STIFFNESS[0] = 1.75f;
  d.FFB_HIGH_DAMPER[0] = 2.8f;
  d.FFB_BUMP_FORCE[0] = 2.15f;
  d.FFB_BUMP_MAX[0] = 0.8f;
  d.FFB_CAR_HIT_FORCE[0] = 1.7f;
  d.FFB_CAR_FORCE_MAX[0] = 0.8f;
  d.FFB_WALL_HIT_FORCE[0] = 1.5f;
  d.WALL_MIN_IMPACT[0] = 200.0f;
  d.WALL_TURN_STRENGTH[0] = 0.75f;
  d.WALL_TURN_DECAY[0] = 0.04f;
  d.CAR_RAMMING_SCALE[0] = 0.6f;
  d.MIN_RAMMING_SCALE[0] = 0.8f;
  d.MIN_IMPACT_RESPONSE[0] = 0.8f;
  d.IMPACT_YAW_DECAY[0] = 0.6f;
}

std::array<TruckPhysData, PHYSDATA_TRUCKS> Defaults()
{
  // Value-initialised, so the spare bytes and any parameter without a default start at 0.
  std::array<TruckPhysData, PHYSDATA_TRUCKS> all{};
  for (int i = 0; i < PHYSDATA_TRUCKS; ++i)
  {
    TruckPhysData& d = all[i];
    d.truckIndex = static_cast<uint8_t>(i);
    d.hasData = 1;
    // The name fills its field exactly: 3 + 6 + 2 characters and the terminator make 12, as in
    // "DVPBRUTUSP0". A code longer than six characters would be cut short by snprintf and lose the
    // end of the suffix.
    std::snprintf(d.name, sizeof(d.name), "DVP%sP0", CODES[i]);
    Standard(d);
    // These are positions in CODES, LIGHTA at 1 and LIGHTB at 13. Reordering the codes means
    // changing the numbers here too.
    if (i == 1 || i == 13)
      Light(d);
  }
  return all;
}

const std::array<TruckPhysData, PHYSDATA_TRUCKS>& DefaultTable()
{
  // Built on the first call and kept for the rest of the run, so it can be used before
  // physdata_ModuleInit. It is const and never takes loaded values, which is what lets it restore
  // a record after a bad load.
  static const std::array<TruckPhysData, PHYSDATA_TRUCKS> table = Defaults();
  return table;
}

// The first parameter a truck cannot be set up with (it divides by it), or null.
const char* Unusable(const TruckPhysData& d)
{
  // The order of this list decides which key is reported when several are bad: with both MASS and
  // DRIVE_ACCEL at 0, the answer is "MASS". A parameter that becomes a divisor in the truck set-up
  // needs a line here.
  const struct
  {
    const char* key;
    float value;
  } divisors[] = {{"GRAVITY_FPS", d.GRAVITY_FPS[0]},
                  {"MASS", d.MASS[0]},
                  {"FRONT_TIRE_MASS", d.FRONT_TIRE_MASS[0]},
                  {"REAR_TIRE_MASS", d.REAR_TIRE_MASS[0]},
                  {"FRONT_SPRING_SCALE", d.FRONT_SPRING_SCALE[0]},
                  {"REAR_SPRING_SCALE", d.REAR_SPRING_SCALE[0]},
                  {"TOP_SPEED_MPH", d.TOP_SPEED_MPH[0]},
                  {"TOP_SPEED_1ST", d.TOP_SPEED_1ST[0]},
                  {"TOP_SPEED_2ND", d.TOP_SPEED_2ND[0]},
                  {"TOP_SPEED_3RD", d.TOP_SPEED_3RD[0]},
                  {"TOP_SPEED_4TH", d.TOP_SPEED_4TH[0]},
                  {"DRIVE_ACCEL", d.DRIVE_ACCEL[0]},
                  {"GEAR_RATIO_2ND", d.GEAR_RATIO_2ND[0]}};
  // Written as a negated "greater than" so that NaN is refused along with zero and negative
  // values; a test for <= 0 would let NaN through. The returned key is a string literal and
  // outlives this local list.
  for (const auto& k : divisors)
    if (!(k.value > 0.0f))
      return k.key;
  return nullptr;
}

} // namespace

const RecordField* physdata_KeyTable()
{
  return KEYS.data();
}

namespace
{
// The live records that loading changes, kept apart from the constant defaults. They are all zero
// until physdata_ModuleInit runs.
TruckPhysData s_records[PHYSDATA_TRUCKS];
// Null until physdata_ModuleInit fills them in; after that, entry i points at s_records[i].
TruckPhysData* s_pointers[PHYSDATA_TRUCKS];
} // namespace

int physdata_Ready = 0;

// Gives the built-in values even after a truck's object has been loaded over its live record. The
// index is not range-checked, so the caller must pass 0-15.
const TruckPhysData& physdata_Default(int truck)
{
  return DefaultTable()[static_cast<size_t>(truck)];
}

// Starts from the defaults, lets each truck's object overwrite its record, and puts the default
// back if the read fails or leaves an unusable divisor. A bad object therefore costs only its own
// truck the loaded values, and the result is 1 either way.
int physdata_ModuleInit()
{
  // Cleared first so that the flag reads 0 while a repeated call is rewriting the records.
  physdata_Ready = 0;
  const auto& defaults = DefaultTable();
  // Every record is reset before loading, so parameters an object does not set hold their defaults
  // and nothing survives from an earlier call. The byte copy is valid because the record is plain
  // data and both arrays hold PHYSDATA_TRUCKS of them.
  std::memcpy(s_records, defaults.data(), sizeof(s_records));
  for (int i = 0; i < PHYSDATA_TRUCKS; ++i)
  {
    TruckPhysData& d = s_records[i];
    // Tested before the load, since TRUCK_ID's second element is stored in this same byte.
    // Defaults sets it to 1 for all trucks, so each one is tried.
    if (d.hasData)
    {
      // A failed read may have stored part of the object: the whole default comes back.
      if (record_Load(d.name, KEYS.data(), &d, nullptr) < 0)
        d = defaults[static_cast<size_t>(i)];
      else if (const char* key = Unusable(d))
      {
        // The name is taken from the defaults and the key is a literal, so neither depends on what
        // the object put in the record.
        debug_Print("Physics data: %s refused, %s must be above 0\n", defaults[i].name, key);
        // The whole object is dropped, not just the bad value: if truck 0's object has MASS 0 and
        // TOP_SPEED_MPH 400, the record goes back to 33000 and 385.
        d = defaults[static_cast<size_t>(i)];
      }
    }
    // Set whichever way the load went, so no truck is left with a null pointer.
    s_pointers[i] = &s_records[i];
  }
  physdata_Ready = 1;
  return 1;
}

// Returns the live, writable record, so a change made through the pointer is seen by everyone who
// asks for the same truck, until the next physdata_ModuleInit resets it. Before the first
// physdata_ModuleInit the result is null. The index is not range-checked.
TruckPhysData* physdata_Get(int truck)
{
  return s_pointers[truck];
}
