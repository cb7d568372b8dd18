// physdata.h -- the PHYSDATA module: one physics parameter record per truck (16), built-in
// defaults overwritten at start-up from each truck's data object ("DVP" + truck code + "P0").
#pragma once

#include <cstdint>

#include "truck/engine/record.h"

// The keyed parameters in record order (STEER_FRONT_SHIFT's field comes before
// STEER_REAR_SHIFT's although the key table lists the rear key first); X(key, floats).
#define PHYSDATA_PARAMETERS(X)                                                                     \
  X(GRAVITY_FPS, 1)                                                                                \
  X(MASS, 1)                                                                                       \
  X(STABALIZER, 3)                                                                                 \
  X(MASS_SHIFT_REAR, 1)                                                                            \
  X(MASS_Y_OFFSET, 1)                                                                              \
  X(MASS_WIDTH_SCALE, 1)                                                                           \
  X(MASS_LENGTH_SCALE, 1)                                                                          \
  X(MASS_HEIGHT_SCALE, 1)                                                                          \
  X(CUBIC_BRAKE_BIAS, 1)                                                                           \
  X(AIR_DRAG, 1)                                                                                   \
  X(AIR_DRAG_RAMP_ON, 1)                                                                           \
  X(AIR_DRAG_RAMP_OFF, 1)                                                                          \
  X(FRONT_SLIP_DECAY, 1)                                                                           \
  X(REAR_SLIP_DECAY, 1)                                                                            \
  X(FRONT_SLIP_RETURN, 1)                                                                          \
  X(REAR_SLIP_RETURN, 1)                                                                           \
  X(TIRE_SLIP_THRESHOLD, 1)                                                                        \
  X(SLIDE_DECAY, 1)                                                                                \
  X(VISCUOUS_COUPLING, 1)                                                                          \
  X(FRONT_SKID_WIDTH, 1)                                                                           \
  X(REAR_SKID_WIDTH, 1)                                                                            \
  X(TOP_SPEED_MPH, 1)                                                                              \
  X(SPEED_TRACTION, 1)                                                                             \
  X(X_TRACTION_BIAS, 1)                                                                            \
  X(Z_TRACTION_BIAS, 1)                                                                            \
  X(BANK_TRACTION_BONUS, 1)                                                                        \
  X(BANK_SLIDE_REDIRECT, 1)                                                                        \
  X(MANUAL_MPH_BONUS, 1)                                                                           \
  X(MANUAL_TORQUE_BONUS, 1)                                                                        \
  X(DNSHIFT_WTSHIFT_SCALE, 1)                                                                      \
  X(STEER_FRONT_SHIFT, 1)                                                                          \
  X(STEER_REAR_SHIFT, 1)                                                                           \
  X(STEER_DECEL_MAX, 1)                                                                            \
  X(STEER_ACCEL_MAX, 1)                                                                            \
  X(STEER_SHIFT_RETURN, 1)                                                                         \
  X(MAX_WEIGHT_SHIFT, 1)                                                                           \
  X(WTSHIFT_MAX_FORCE, 3)                                                                          \
  X(FLY_PITCH_ANGLE, 1)                                                                            \
  X(NOSE_DIVE_ANGLE, 1)                                                                            \
  X(FRONT_TIRE_MASS, 1)                                                                            \
  X(FRONT_SPRING_SCALE, 1)                                                                         \
  X(FRONT_SPRING_K, 1)                                                                             \
  X(FRONT_BODY_DN_DAMPER, 1)                                                                       \
  X(FRONT_BODY_UP_DAMPER, 1)                                                                       \
  X(FRONT_TIRE_DAMPER, 1)                                                                          \
  X(FRONT_GRND_DAMPER, 1)                                                                          \
  X(FRONT_SLAM_DAMPER, 1)                                                                          \
  X(FRONT_SHOCK_BIAS, 1)                                                                           \
  X(FRONT_MAX_TRAVEL, 1)                                                                           \
  X(FRONT_INERTIA_SCALE, 1)                                                                        \
  X(FRONT_2NDARY_OFFSET, 1)                                                                        \
  X(FRONT_DECEL_SCALE, 1)                                                                          \
  X(REAR_TIRE_MASS, 1)                                                                             \
  X(REAR_SPRING_SCALE, 1)                                                                          \
  X(REAR_SPRING_K, 1)                                                                              \
  X(REAR_BODY_DN_DAMPER, 1)                                                                        \
  X(REAR_BODY_UP_DAMPER, 1)                                                                        \
  X(REAR_TIRE_DAMPER, 1)                                                                           \
  X(REAR_GRND_DAMPER, 1)                                                                           \
  X(REAR_SLAM_DAMPER, 1)                                                                           \
  X(REAR_SHOCK_BIAS, 1)                                                                            \
  X(REAR_MAX_TRAVEL, 1)                                                                            \
  X(REAR_INERTIA_SCALE, 1)                                                                         \
  X(REAR_2NDARY_OFFSET, 1)                                                                         \
  X(REAR_ACCEL_SCALE, 1)                                                                           \
  X(DRIVE_ACCEL, 1)                                                                                \
  X(TOP_SPEED_1ST, 1)                                                                              \
  X(TOP_SPEED_2ND, 1)                                                                              \
  X(TOP_SPEED_3RD, 1)                                                                              \
  X(TOP_SPEED_4TH, 1)                                                                              \
  X(GEAR_RATIO_1ST, 1)                                                                             \
  X(GEAR_RATIO_2ND, 1)                                                                             \
  X(GEAR_RATIO_3RD, 1)                                                                             \
  X(GEAR_RATIO_4TH, 1)                                                                             \
  X(REVERSE_RATIO, 1)                                                                              \
  X(CUBIC_STEER, 1)                                                                                \
  X(LOW_TURN_RAD, 1)                                                                               \
  X(HIGH_TURN_RAD, 1)                                                                              \
  X(STEER_SLIP_DECAY, 1)                                                                           \
  X(STEER_YAW_FRICTION, 1)                                                                         \
  X(SLIDE_REDIRECT, 1)                                                                             \
  X(COUNTER_STEER, 1)                                                                              \
  X(THROTTLE_SLIDE_REDIR, 1)                                                                       \
  X(STEER_MASS_SHIFT_REAR, 1)                                                                      \
  X(STEER_IN_AIR_SCALE, 1)                                                                         \
  X(STEER_STRAIGHT_RADIUS, 1)                                                                      \
  X(POWERSLIDE_YAW_FRICTION, 1)                                                                    \
  X(POWERSLIDE_YAW, 1)                                                                             \
  X(POWERSLIDE_YAW_MIN, 1)                                                                         \
  X(POWERSLIDE_MAX_YAW, 1)                                                                         \
  X(NORMAL_MIN_YAW, 1)                                                                             \
  X(NORMAL_MIN_SLIP, 1)                                                                            \
  X(POWERSLIDE_TICKS, 1)                                                                           \
  X(POWERSLIDE_MIN_TICKS, 1)                                                                       \
  X(POWERSLIDE_REDIRECT, 1)                                                                        \
  X(POWERSLIDE_PULL, 1)                                                                            \
  X(POWERSLIDE_TORQUE_SCALE, 1)                                                                    \
  X(POWERSLIDE_SPEED_SCALE, 1)                                                                     \
  X(POWERSLIDE_TURN_FACTOR, 1)                                                                     \
  X(POWERSLIDE_TRACTION, 1)                                                                        \
  X(POWERSLIDE_X_TRACTION, 1)                                                                      \
  X(POWERSLIDE_DRV_TRQ_YAW, 1)                                                                     \
  X(POWERSLIDE_DRAG_1ST, 1)                                                                        \
  X(POWERSLIDE_DRAG_2ND, 1)                                                                        \
  X(POWERSLIDE_DRAG_3RD, 1)                                                                        \
  X(POWERSLIDE_DRAG_4TH, 1)                                                                        \
  X(BRAKE_FORCE, 1)                                                                                \
  X(ENGINE_DRAG, 1)                                                                                \
  X(ENGINE_INERTIA_SCALE, 1)                                                                       \
  X(STABALIZER_ROLL_MIN, 1)                                                                        \
  X(STABALIZER_ROLL_MAX, 1)                                                                        \
  X(STABALIZER_PITCH_MIN, 1)                                                                       \
  X(STABALIZER_PITCH_MAX, 1)                                                                       \
  X(UP_SLOPE_SCALE, 1)                                                                             \
  X(BOOST_GUIDE_EFFECT, 1)                                                                         \
  X(TURN_OVER_SCALE, 1)                                                                            \
  X(PATH_CENTER_FORCE, 1)                                                                          \
  X(PATH_CENTER_DAMPER, 1)                                                                         \
  X(RPM_UNIT_PITCH_0K, 1)                                                                          \
  X(RPM_UNIT_PITCH_05K, 1)                                                                         \
  X(RPM_UNIT_PITCH_1K, 1)                                                                          \
  X(RPM_UNIT_PITCH_15K, 1)                                                                         \
  X(RPM_UNIT_PITCH_2K, 1)                                                                          \
  X(RPM_UNIT_PITCH_25K, 1)                                                                         \
  X(RPM_UNIT_PITCH_3K, 1)                                                                          \
  X(RPM_UNIT_PITCH_35K, 1)                                                                         \
  X(RPM_UNIT_PITCH_4K, 1)                                                                          \
  X(RPM_UNIT_PITCH_45K, 1)                                                                         \
  X(RPM_UNIT_PITCH_5K, 1)                                                                          \
  X(RPM_UNIT_PITCH_55K, 1)                                                                         \
  X(RPM_UNIT_PITCH_6K, 1)                                                                          \
  X(RPM_UNIT_PITCH_65K, 1)                                                                         \
  X(RPM_UNIT_PITCH_7K, 1)                                                                          \
  X(RPM_UNIT_PITCH_75K, 1)                                                                         \
  X(RPM_UNIT_PITCH_8K, 1)                                                                          \
  X(RPM_UNIT_PITCH_85K, 1)                                                                         \
  X(RPM_UNIT_PITCH_9K, 1)                                                                          \
  X(RPM_UNIT_PITCH_95K, 1)                                                                         \
  X(RPM_UNIT_PITCH_10K, 1)                                                                         \
  X(RPM_UNIT_OVERREV_1K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_2K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_3K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_4K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_5K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_6K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_7K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_8K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_9K, 1)                                                                        \
  X(RPM_UNIT_OVERREV_10K, 1)                                                                       \
  X(RPM_DELTA_ON_SLOPE, 1)                                                                         \
  X(RPM_UNIT_SCALE_FIRST, 1)                                                                       \
  X(RPM_UNIT_SCALE_SECOND, 1)                                                                      \
  X(RPM_UNIT_SCALE_THIRD, 1)                                                                       \
  X(RPM_UNIT_SCALE_FOURTH, 1)                                                                      \
  X(RPM_UNIT_SCALE_LOAD, 1)                                                                        \
  X(RPM_UNIT_SCALE_TIRE, 1)                                                                        \
  X(RPM_UNIT_ACCEL_SCALE, 1)                                                                       \
  X(RPM_UNIT_DECEL_SCALE, 1)                                                                       \
  X(RPM_UNIT_FLUTTER, 1)                                                                           \
  X(NITRO_BONUS_MPH, 1)                                                                            \
  X(NITRO_PEAK_PCT, 1)                                                                             \
  X(NITRO_TRACTION_BONUS, 1)                                                                       \
  X(NITRO_TORQUE_BONUS, 1)                                                                         \
  X(NITRO_THRUSTER_FORCE, 1)                                                                       \
  X(NITRO_PEAK_ACCEL_PCT, 1)                                                                       \
  X(NITRO_LIFT_FORCE, 1)                                                                           \
  X(NITRO_HEAVYHIT_TICKS, 1)                                                                       \
  X(SMOOTH_LANDING_COS, 1)                                                                         \
  X(SMOOTH_LANDING_GAIN, 1)                                                                        \
  X(SMOOTH_LANDING_LOSS, 1)                                                                        \
  X(FFB_LOW_STIFFNESS, 1)                                                                          \
  X(FFB_HIGH_STIFFNESS, 1)                                                                         \
  X(FFB_LOW_DAMPER, 1)                                                                             \
  X(FFB_HIGH_DAMPER, 1)                                                                            \
  X(FFB_IN_AIR_STIFFNESS, 1)                                                                       \
  X(FFB_BUMP_FORCE, 1)                                                                             \
  X(FFB_BUMP_MAX, 1)                                                                               \
  X(FFB_TIRE_TUG, 1)                                                                               \
  X(FFB_SLIDE_STIFFNESS, 1)                                                                        \
  X(FFB_SLIDE_MAX, 1)                                                                              \
  X(FFB_STEER_MAX, 1)                                                                              \
  X(FFB_RUMBLE_FORCE, 1)                                                                           \
  X(FFB_CAR_HIT_FORCE, 1)                                                                          \
  X(FFB_CAR_FORCE_MAX, 1)                                                                          \
  X(FFB_IMPACT_DAMPING, 1)                                                                         \
  X(FFB_WALL_TENSION, 1)                                                                           \
  X(FFB_WALL_HIT_FORCE, 1)                                                                         \
  X(WALL_MIN_IMPACT, 1)                                                                            \
  X(WALL_TURN_STRENGTH, 1)                                                                         \
  X(WALL_TURN_DECAY, 1)                                                                            \
  X(WALL_IMPACT_DAMAGE, 1)                                                                         \
  X(CAR_IMPACT_DAMAGE, 1)                                                                          \
  X(CAR_RAMMING_SCALE, 1)                                                                          \
  X(MIN_RAMMING_SCALE, 1)                                                                          \
  X(MIN_IMPACT_RESPONSE, 1)                                                                        \
  X(IMPACT_YAW_DECAY, 1)                                                                           \
  X(WALL_INTO_LINEAR, 1)                                                                           \
  X(WALL_INTO_ANGULAR, 1)                                                                          \
  X(OP_SPEED_MPH, 1)                                                                               \
  X(OP_TRACTION, 1)                                                                                \
  X(OP_TORQUE, 1)                                                                                  \
  X(OP_CENTER_FORCE, 1)                                                                            \
  X(OP_CENTER_DAMPER, 1)                                                                           \
  X(OP_PS_TORQUE_SCALE, 1)                                                                         \
  X(OP_SLIDE_REDIRECT, 1)                                                                          \
  X(OP_BOOST_SCALE_DOWN, 1)                                                                        \
  X(OP_AIR_DRAG, 1)                                                                                \
  X(OP_STRAIGHT_STEER, 1)                                                                          \
  X(OP_GRAVITY, 1)                                                                                 \
  X(SB_TICKS, 1)                                                                                   \
  X(SB_MPH_BONUS, 1)                                                                               \
  X(SB_COST_RATIO, 1)

// One truck's parameters, laid out so that the record reader can store values by offset: 16 bytes
// of header, then 216 floats from 212 parameters, 880 bytes without padding. It must stay plain
// data, because physdata_ModuleInit copies the records with memcpy and the key table uses
// offsetof. A new parameter needs a line in the list, a higher PHYSDATA_KEYS and a value in
// Standard, plus an entry in Unusable if the truck set-up divides by it.
struct TruckPhysData
{
  // Set to the record's position in the table, 0-15, and also the first of the three bytes that
  // TRUCK_ID covers, so an object can replace it. physdata_Get and physdata_Default go by array
  // position and do not read this field. It must stay directly in front of hasData and spare,
  // since the key table gives only this one offset for all three bytes.
  uint8_t truckIndex;
  // 1 in every built-in record, which makes physdata_ModuleInit try to load the truck's object;
  // with 0 the truck would simply keep its defaults. It is also the target of TRUCK_ID's second
  // element, so after a load it can hold whatever the object supplied there and is no longer proof
  // that the load succeeded.
  uint8_t hasData;
  // Without the first byte, TRUCK_ID's third element would overwrite the start of name. No key is
  // aimed at the second byte, which stays 0 and rounds the header up: 1 + 1 + 2 bytes put name at
  // offset 4, and its 12 bytes put the first float at offset 16.
  uint8_t spare[2]; // the first takes TRUCK_ID's third element
  // The name of the truck's data object, which physdata_ModuleInit hands to the record reader, for
  // example "DVPLIGHTAP0" for truck 1. Eleven characters and the terminator fill it, so a longer
  // naming scheme needs a larger array, and a size that is not a multiple of 4 would add padding
  // before the floats. It occupies offsets 4-15, where no key table entry points, so it keeps its
  // value while the rest of the record is being loaded.
  char name[12];
// Turns each list line into an array, even for a single value: X(MASS, 1) becomes float MASS[1]
// and X(STABALIZER, 3) becomes float STABALIZER[3]. That is why single parameters are read and
// written with [0]. The key table expands the same list with its own macro, which knows only
// counts of 1 and 3.
#define PHYSDATA_FIELD(key, n) float key[n];
  // The list order fixes the layout: GRAVITY_FPS is at offset 16, MASS at 20, STABALIZER at 24-35
  // and MASS_SHIFT_REAR at 36. Loading by key follows a moved field through its offset, but three
  // places depend on neighbours. The RPM_UNIT_PITCH fields and the RPM_UNIT_OVERREV fields are
  // each filled through one running pointer, and STEER_REAR_SHIFT must come right after
  // STEER_FRONT_SHIFT for the key table's swap.
  PHYSDATA_PARAMETERS(PHYSDATA_FIELD)
#undef PHYSDATA_FIELD
};

// Sizes the code list, the defaults, the live records and their pointers. Raising it needs a
// matching code for each new truck: the missing ones would be null pointers in the code list, and
// Defaults formats every entry into a name. Too many codes for the number fail to compile. New
// trucks are best added at the end, because the light set is chosen by position, 1 and 13, and
// callers look records up by the same index.
constexpr int PHYSDATA_TRUCKS = 16;
// TRUCK_ID and the keyed parameters; the table ends with an empty entry.
constexpr int PHYSDATA_KEYS = 213;

// The record reader's key table, PHYSDATA_KEYS entries and the empty one.
const RecordField* physdata_KeyTable();

// Module table entry "PHYSDATA": the defaults, then every truck's object over them; 1.
int physdata_ModuleInit();
// The record of truck index 0-15.
TruckPhysData* physdata_Get(int truck);
// The built-in record of a truck (light set for trucks 1 and 13, standard for the others).
const TruckPhysData& physdata_Default(int truck);
// 1 once the records are loaded.
extern int physdata_Ready;
