// recover.h -- a car that crashes, gets stuck, drives the wrong way or is reset: lifted off
// the track and flown back onto the road's path over 1500 ms, then released at the path's
// speed; and the cabinet's gear shifter and pedal words for the vehicle model.
#pragma once

#include <cstdint>

namespace sim
{
struct Car;
struct Road;

constexpr uint32_t FLIGHT_MS = 1500;
// A car with no wheel over the road this long (longer than any jump's flight) has left it.
constexpr uint32_t OFF_ROAD_MS = 3000;
constexpr uint32_t STATUS_CRASHED = 8;
constexpr uint32_t SW_GEARS = 0xF00;
constexpr uint32_t SW_NO_GEAR = 0x200000;
constexpr uint32_t SW_STUCK_LONGER = 1u << 21;
constexpr uint32_t OUT_RESETTING = 0x8;

enum : int32_t
{
  RESET_NONE = -1,
  RESET_REQUESTED = -2,
};

// The checkpoint segment the car is in, as path sections (the race bookkeeping's; the whole
// path when it has none: last <= first).
struct PathSegment
{
  int32_t first, last;
};

// The flight's state, per car.
struct Recovery
{
  int32_t state; // RESET_NONE, RESET_REQUESTED, else the steps since the start
  uint32_t start_ms, crash_ms, reset_ms;
  float target_pos[3], target_frame[3][3], target_quat[4];
  float from_pos[3], from_quat[4];
  float target_speed, crash_speed;
  int32_t point; // the reset point's path section, -1 none found
  // The race bookkeeping's, read here: the segment, the checkpoints passed (with a segment
  // and none passed the car goes back to its grid slot), and the last lap's last segment,
  // where the reset point stays within half the way to the next checkpoint.
  PathSegment segment;
  int32_t checkpoints;
  // How far the grid reaches past the segment's first point, in path sections (0: the whole
  // segment): before its first checkpoint a car still on the grid goes back to its slot, one
  // past the grid's front is put on the path ahead as any other.
  int32_t grid_sections;
  bool last_segment;
  bool to_grid;     // this flight lands on the grid slot
  bool camera_jump; // set when the player's car lands; the camera takes it and clears it
  bool first_phase, on_road, wrong_way, done;
  bool collide;         // the car's collision flag, cleared through the flight
  uint32_t stuck_ms;    // 0: not running
  uint32_t off_road_ms; // since when no wheel has been over the road, 0 on it
  uint32_t wrong_since; // when the car began to drive against the path, 0 not
  float arrow;          // the wrong-way arrow's heading, radians (the player's car)
  bool arrow_shown;     // after 500 ms against the path
  uint8_t blink_counter, blink_code, blink_expiries;
  uint32_t status;
  uint32_t outputs; // the cabinet's output latch bits this car drives
};

// The ease-in of the flight's first half, in ms: 2 t^2 / 1500.
float flight_ease(float t_ms);
// Picks the reset point on the path ahead of the car (Recovery.point, target_*).
void recover_choose(Car& car, const Road& road, uint32_t now_ms);
void recover_start(Car& car, const Road& road, uint32_t now_ms);
void recover_request(Car& car);
// One of the car's steps while it resets: true while it is in the flight.
bool recover_step(Car& car, const Road& road, uint32_t now_ms);
// Every frame in a race: the stuck timer and the wrong-way check; true when it reset the car.
// A computer's car against the path for 500 ms is flagged wrong-way and reset; the player's
// is shown the arrow. A car off the road for OFF_ROAD_MS (over the void beyond a drop, or on
// the floor below the world) is put back as a stuck one would be.
bool stuck_check(Car& car, const Road& road, uint32_t now_ms, int stuck_setting, uint32_t switches,
                 bool race_running);
// The respawned car's blinking, every frame: the code to show (0 none).
uint8_t blink_step(Car& car, uint32_t now_ms);

// The shifter: 0 neutral, 1-4 by the lowest gear bit, 0xFFFF for no gear; 4 with the
// automatic gearbox or in the attract demo.
int32_t shifter_gear(uint32_t switches, bool automatic, bool demo);
// Newly pressed switches of the two words read this frame.
uint32_t switches_pressed(uint32_t current, uint32_t previous);
// An analog word normalised to 0x7FFF0000's bits.
uint32_t analog_normalise(uint16_t value);
// A pedal scaled to 12 bits (0-4096) between its configured ends.
int32_t pedal_scale(int32_t value, int32_t minimum, int32_t maximum);
} // namespace sim
