// gsound.h -- the game's side of the sound processor's link: its start, flow control, the
// stop-everything sequence, the tunes with the MUSIC lamp, the built commands and the viewed
// car's engine, tyre, wind, impact, scrape and damage sounds.
//
// Serves the game flow and the race: gsnd_start, gsnd_send, gsnd_block, gsnd_play,
// gsnd_tune, gsnd_link_up, gsnd_positioned, engine_sound_reset, car_sounds_view.
#pragma once

#include <cstdint>

namespace game
{
// The link's start at the first frame: 0x8002 a hundred times, then the port emptied.
void gsnd_start();
// One word, when the link is up and the port has room (a port that stays full downs it).
void gsnd_send(uint16_t word);
// A sound call; 0x8000 stops everything and holds the caller until the port has emptied.
void gsnd_play(uint16_t command);
// form 2 starts, 3 stops tune `number` (above 7: attract tune number - 8; 7 silence).
void gsnd_tune(int form, int32_t number);
bool gsnd_link_up();
// A block of words under the same flow control.
void gsnd_block(const uint16_t* words, int n);
// Sent at interrupt time (the simulation tick), a word or block never waits: what the port
// cannot take then waits in order for the next send; commands lost to a full wait list.
uint32_t gsnd_parked_dropped();

// 0x8019: a sound at a horizontal position (ft), its volume and two parameters.
void gsnd_positioned(float x, float z, int32_t volume, uint16_t p1, uint16_t p2);

// Another car's engine voice on its channel (0-7, the car's): its displayed rpm and load,
// where it is and how fast and which way it goes.
struct VoiceCar
{
  float rpm, load;
  float pos[3], velocity[3]; // ft, ft/s
  float speed;               // mph
  int32_t engine_index;      // its engine sound (0-3; past them the first)
};
void gsnd_car_voice(int32_t channel, const VoiceCar& car);
// A channel's sound stopped (0x801B).
void gsnd_channel_stop(int32_t channel);
// The effect controls 0x8023-0x8026, each with its three parameter words (15 bits; a short
// form's unused ones 0, so the processor never takes the next command for one); any other
// command sends nothing.
void gsnd_effect(uint16_t command, uint16_t a, uint16_t b = 0, uint16_t c = 0);

// What the sounds read of the viewed car, handed over each frame.
struct SoundCar
{
  bool running;
  float rpm, load;             // the engine's
  uint8_t shift_state;         // 1 and 3 a gear's clunk due
  int32_t surface[4];          // per wheel: 0 road, 1, 2 the other surfaces, 6 in the air
  float wheel_speed[4];        // per wheel
  int32_t slip;                // the tyres' slip value
  bool forward;                // moving forward
  float corner_force[4];       // this frame's impact force at each body corner
  float body_force;            // the body's largest this frame
  float body_side, body_ahead; // where it came from: + right, + ahead
  bool wall_left, wall_right;
  float speed;
  uint8_t damage_state;
};

// The engine's pitch and volume with their gains and offsets (the developers' tuning).
struct EngineTune
{
  float pitch_gain, pitch_offset, volume_gain, volume_offset;
};
extern EngineTune g_engine_tune;
extern int16_t g_engine_selector; // 0-3: which engine command
// The engine command with nothing (not in demos); the tuning back to 1 and 0.
void engine_sound_reset();
// The pitch and volume the engine command last sent.
void engine_sound_last(int32_t* pitch, int32_t* volume);
// One update: the engine (not in demos), then, while the car runs and a view is on, the gear
// clunks, the tyres and the wind, the impacts, the scrapes and the damage.
void car_sounds_update(const SoundCar& car);
// The tick's view of the viewed car after its steps (interrupts masked). Impact forces and a
// gear's clunk (shift state 1 or 3) that no update has acted on yet are kept, the largest
// force, so that each is heard once; the update that hears a clunk leaves 2 or 0.
void car_sounds_view(const SoundCar& car);
// The simulation tick's update on the last view handed over; nothing before the first view
// or after the sounds were stopped.
void car_sounds_tick();
// The channel the tyres and the wind play on (28-31), and the one in use (-1 none).
constexpr int32_t SND_CHANNEL_FIRST = 28;
int32_t tyre_channel_in_use();
// The channel sounds stopped and the view let go (the stop-everything's first step, and the
// race's end).
void car_sounds_stop();
} // namespace game
