// gselect.h -- the track, car and transmission select after a start: the wheel's choice with
// its detents, the gas pedal's lock, solo and the alternate tracks, the options MUSIC and the
// VIEW buttons set, the local slot's flags, the timers, sounds and lamps, and the track
// panel's and the car select's blits.
//
// Serves the game flow (select_start, track_select_step, car_select_step) and its tests,
// which step the frames with their own input (track_select_frame, car_select_frame).
#pragma once

#include <cstdint>

namespace game
{
// The slot flags' letters, bit 7 to bit 0.
enum : uint8_t
{
  SLOT_A = 0x80, // in the game
  SLOT_B = 0x40,
  SLOT_T = 0x20, // track locked
  SLOT_C = 0x10, // car locked
  SLOT_S = 0x08, // solo
  SLOT_X = 0x04, // the third drone setting
  SLOT_D = 0x02, // drones wanted
  SLOT_K = 0x01, // catch-up
};
constexpr uint8_t SLOT_START_FLAGS = SLOT_A | SLOT_B | SLOT_D | SLOT_K;

struct Select
{
  int16_t track, picture; // the picture: the track, + 4 for the alternate set
  int16_t alternate;
  uint8_t solo;
  int16_t car, shown; // the turntable's index and the model shown (+ 4 while VIEW1 is held)
  uint8_t chosen, locked;
  int16_t transmission; // 1 automatic, 0 manual
  uint8_t drones;       // 0 none, 1 drones, 2 the third setting (only a tournament forces it)
  uint8_t catch_up, force_feel;
  uint8_t track_locked, track_phase, car_phase;
  uint8_t flags; // this cabinet's slot flags
  bool first;    // the track select's first frame is to come
  bool announced;
  bool panel, room, waiting; // the track panel, the car select's and the waiting text wanted
  int32_t start_ms, lock_ms, car_ms, trans_ms;
  uint8_t joined;      // the other cabinets choosing or holding this track, as last heard
  int32_t announce_ms; // the last check for one track locked by all the others
};
extern Select g_select;

// One frame's input: the game clock, the wheel's detent among 4 and among 2, a gas press,
// the buttons, the developers' switches, the operator's Shifter option.
struct SelectInput
{
  int32_t now;
  int32_t wheel4, wheel2;
  bool gas;
  uint32_t level, edge, trail;
  uint32_t debug_level;
  bool shifter;
};

// The game start from the attract: its sounds, the select's libraries, the state TRKSEL.
void select_start(int32_t now);
// One track select frame: the track once the car select is entered, else -1.
int32_t track_select_frame(const SelectInput& in);
// One car select frame: true once the car and the transmission are locked and the race
// starts (the state is PREPLAY).
bool car_select_frame(const SelectInput& in);
// The track panel's and the car select's blits made to match g_select (none once both are
// unwanted).
void select_displays();
} // namespace game
