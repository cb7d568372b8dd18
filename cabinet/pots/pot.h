// pot.h -- the analog controls: sampling on a timer, the filter, each control's travel, the
// calibration in the records, the game's readings, the power-up wheel check and the wheel's
// force output.
//
// Serves the self-test's controls screen and the game's pedals and wheel: pot_init, pot_raw,
// pot_linear, pot_squared, pot_save, pot_limits_reset, pot_sample, pot_info, pot_state,
// pot_prompts, pot_wheel_check, wheel_force_out.
#pragma once

#include <cstdint>

constexpr int POT_CHANNELS = 8;
enum : int
{
  POT_BRAKE = 0,
  POT_GAS = 1,
  POT_CLUTCH = 2,
  POT_WHEEL = 3,
};
// A channel's flags.
enum : uint8_t
{
  POT_STORED = 0x01,   // calibrated and stored
  POT_OPTIONAL = 0x20, // not calibrated, not stored
  POT_SQUARED = 0x40,
  POT_VERTICAL = 0x80,
};
// pot_linear's flags: measured from the low end over the whole travel (a pedal: 0 at rest),
// else from the centre over the half-travel (the wheel: signed).
enum : int
{
  POT_FROM_LOW = 1,
};

struct PotInfo
{
  const char* name;
  uint8_t channel; // the converter's
  uint8_t column, row;
  uint8_t flags;
};
struct PotState
{
  uint16_t raw, filtered;
  uint16_t low, high; // seen since the limits were reset
  uint16_t cal_low, cal_travel;
  uint16_t flags;
  uint16_t spare;
};
static_assert(sizeof(PotState) == 16);

void pot_init(int test_mode);
int pot_raw(int ch);
int pot_linear(int ch, int dead, int scale, int flags);
int pot_squared(int ch, int dead, int gain);
void pot_save();
// Forgets the lowest and highest values seen.
void pot_limits_reset();
// One sample: the selected channel's result read, the next selected (the timer's routine).
void pot_sample();
// The filter's step for channel ch with a new converter result (what pot_sample does).
void pot_filter(int ch, uint32_t value);
const PotInfo* pot_info(int ch);
const PotState* pot_state(int ch);
// Shows the calibration prompts of the pedals that have not covered their travel (rows 9, 12
// and `clutch_row`, from `column`; -1 centres) and removes, storing the calibration, those that
// have; returns how many remain.
int pot_prompts(int column, int clutch_row);
// The power-up check that the wheel's motor turns it: 0 when it does (or was skipped), -1
// after "STEERING WHEEL NOT RESPONDING".
int pot_wheel_check();
// The wheel's force: signed, positive clockwise.
void wheel_force_out(int force);
