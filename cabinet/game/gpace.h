// gpace.h -- the race's drones: their path sets attached at the race load, the cars placed
// on the grid and stepped by the simulation tick on their controls, and each frame's
// pacing (the speed scale and time factor of every drone driven here), the wrong-way resets
// and the developers' lines.
#pragma once

#include <cstdint>

#include "cabinet/controls/ffeel.h"
#include "cabinet/game/gsound.h"
#include "cabinet/sim/car.h"
#include "cabinet/sim/pacing.h"
#include "cabinet/sim/remote.h"
#include "cabinet/sim/voices.h"

namespace game
{
// The race load's "dpath.rom" (`bytes` read into the 0x5DC00-byte area) and the weight file:
// the area's rest zeroed, the sets checked (their faults on the message line).
void race_paths_attach(uint8_t* area, uint32_t bytes);
// The release: every drone car driven here (a demo's too) and the human's own car put on the
// grid beside road point `grid_point[c]`, the drones dealt their sets; the tick set to step
// them.
void race_drones_start(const int32_t* grid_point, int32_t track);
// Whether car `c` is one of the race's physical drones, and where it is (the engine's axes)
// and how fast (mph).
bool race_drone(int32_t c);
// Also for the human's car, whether it is a car of the vehicle dynamics.
void race_drone_where(int32_t c, float pos[3], float heading[3], float* mph);
bool race_car_simulated(int32_t c);
// The human's controls for a step from the input layer: the steering twice the wheel's
// reading, the pedals, and the gear by the box chosen (`automatic`, REVERSE backing it up) or
// the shifter's positions in `switches`.
sim::Controls race_local_controls(const ctl::Controls& in, uint32_t switches, bool automatic,
                                  const sim::Car& car);
// The simulation tick's share: the human's car on the cabinet's controls, the drones' steps,
// and the feedback update (at most every 10 ms of `now_ms`: the voices, the emitters, the
// viewed car's sounds) on the race frame's last view.
void race_drones_tick(uint32_t now_ms);
// What the viewed car's sound fill keeps between calls: the car, its gear and which body
// corners touched, so that a shift clunks once and a corner's first touch is an impact (a
// touch that lasts is a scrape along the wall on that side).
struct SoundFill
{
  int32_t car = -1;
  int32_t gear = 0;
  bool touching[4] = {};
};
// Car `c`'s sound state from its simulated state (the tick's, after the steps).
void car_sound_fill(const sim::Car& car, int32_t c, SoundFill& last, SoundCar& out);
// The same from the last state another cabinet sent of it: the engine, gear and tyres.
void remote_sound_fill(const sim::RemoteCar& r, int32_t c, SoundFill& last, SoundCar& out);
// What the race frame hands the feedback update: the listener (the viewed car, the engine's
// axes, ft), the cars the voices choose from and how each sounds.
struct RaceFeedback
{
  bool hold;  // the countdown: the voices wait
  bool quiet; // the race over or the player home: the emitters stop
  bool demo;
  int32_t race_ms;
  int32_t viewed, count;
  float listener[3];
  sim::VoiceCandidate cars[8];
  VoiceCar voice[8];
};
// Each race frame after the places: the feedback's view taken over (interrupts masked, the
// tick reads it), the pacing, the wrong-way resets, the lines.
void race_drones_frame(const RaceFeedback& fb);
// One feedback update: the detail governor fed the frame time, the other cars' voices, and
// the emitters once the race clock has passed 7000 ms.
void race_feedback(const RaceFeedback& fb);
// The cabinet's own car finished a lap: a recording stores it when it is the best (or the
// force switch is held) and starts the next.
void race_record_lap();
// True when every human car is out of the race or at a speed of 4.0 ft/s or less (in a demo
// the first car's, as the player's).
bool race_humans_slow();
// The race's end: the tick stops stepping them and the feedback, every voice stopped.
void race_drones_stop();
extern sim::PaceState g_pace;
// The race's catch-up switch (the selects' option into the race's flags, on until they set
// it) and each car's catch-up factor.
extern bool g_race_catchup;
extern float g_catchup[8];
// The car states of the cars other cabinets drive, as received and reckoned, by race car.
extern sim::RemoteCar g_remote[8];
// The link's class-1 handler: another cabinet's car state, its car named by slot.
int32_t race_car_state(const uint8_t* message, uint32_t length);
// A car state of a car simulated here to the other cabinets (none in a solo race).
void race_send_state(const uint8_t* packet, size_t n);
// Car `c` as its last received state, reckoned, places it (the axes as race_drone_where's);
// false when it follows none (a car driven here, or nothing heard yet).
bool race_remote_where(int32_t c, float pos[3], float heading[3], float* mph);
} // namespace game
