// ffeel.h -- the pedals and the steering wheel as the game reads them every simulation tick:
// calibration learnt from use, end dead zones, normalised values; the wheel's filtered
// position with its hysteresis and detents; and the wheel motor's force (the centring spring
// on the screens, the road's feel in a race) with its strength and heat.
#pragma once

#include <cstdint>

namespace ctl
{
enum : int
{
  IN_BRAKE = 0,
  IN_GAS = 1,
  IN_CLUTCH = 2,
  IN_WHEEL = 3,
};

// The operator's Steering Wheel Force option (a fourth value counts as Hard) and the
// player's force feel.
enum : int
{
  FORCE_LIGHT = 0,
  FORCE_NORMAL = 1,
  FORCE_HARD = 2,
};
enum : int
{
  FEEL_REGULAR = 0,
  FEEL_MORE = 1,
  FEEL_FULL = 2,
};

struct Calibration
{
  int32_t max, min, range;
  int32_t filt_max, filt_min; // the learning filters, 8 x the value
};

struct Controls
{
  uint8_t raw[4];     // by raw byte: gas, brake, clutch, wheel
  Calibration cal[4]; // by input
  uint32_t start_ms, learnt_ms;
  int16_t value[4]; // gas, brake, clutch 0-4096; the wheel -2048..2047
  float fvalue[4];
  // The wheel.
  int16_t w, prev_w, vel_acc;
  int32_t filt_vel;
  int16_t o, prev_o, out_vel;
  int32_t detent_half;
  int32_t detent_last, settle; // the detent feel's last detent and its settling ticks
  // The force.
  int16_t force;
  int16_t road_force;
  int32_t road_filt;
  int16_t gain, limit, damping;
  int16_t centre;
  int32_t strength;
  int32_t mode; // 1 the spring alone
  int32_t heat;
  // The gas press detector.
  bool armed, latch;
};

extern Controls g_ctl;

// The raw byte each input is read from.
int raw_index(int input);
// Start-up: the calibration from the battery RAM's records (low end and travel), at `now_ms`.
void ctl_start(Controls& c, uint32_t now_ms);
// Every tick: the raw bytes (by raw byte) through calibration, dead zones and normalising.
void ctl_read(Controls& c, const uint8_t raw[4], uint32_t now_ms);
// Every tick: the wheel's velocity, hysteresis output o and output velocity.
int16_t wheel_step(Controls& c);
// n detents over the span 0x800 / k: 0..n-1, with and without hysteresis.
int detent_index(Controls& c, int n, int k);
int detent_index_plain(const Controls& c, int n, int k);
int32_t centring_spring(const Controls& c, int32_t target, int shift, int damping_shift,
                        int32_t limit);
// Pulls the wheel into the middle of its detent (n detents over the whole span).
int32_t detent_feel(Controls& c, int n, int32_t strength, int shift);
// The race's force from the car's steering feedback (torque, friction, centring).
int32_t race_force(Controls& c, int option, int feel);
int32_t force_strength(int option, int feel);
// Clamped to +-127, stored, counted into the heat and driven to the wheel's motor.
void motor_output(Controls& c, int32_t force);
// A new screen disarms the detector.
void gas_disarm(Controls& c);
// True once per press of the gas pedal, only after it was let go since it was armed.
bool gas_press(Controls& c);
} // namespace ctl
