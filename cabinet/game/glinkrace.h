// glinkrace.h -- a linked race's forming: the select's announcements, the agreement rounds on
// the track and on the cars, pole priority, the sim manager, the starting grid it deals, the
// race start and the countdown kept in step across cabinets.
//
// Serves the selects (link_select_*, link_track_round, link_car_round, link_grid_step), the
// game step (link_race_frame), the countdown (link_countdown_begin, link_countdown), the race
// load (link_car_of_slot, link_grid_place) and the link's events (link_race_event).
#pragma once

#include <cstdint>

namespace game
{
enum : uint32_t
{
  LINK_EV_PLAY = 0x100,
  LINK_EV_JOIN = 0x101,
  LINK_EV_TRACK_LOCK = 0x102,
  LINK_EV_CAR_LOCK = 0x103,
  LINK_EV_COUNTDOWN = 0x104,
  LINK_EV_TIMER = 0x105,
  LINK_EV_TRACK_ROUND = 0x106,
  LINK_EV_CAR_ROUND = 0x107,
  LINK_EV_CHECKPOINT = 0x109,
  LINK_EV_FINISH = 0x10A,
  LINK_EV_COIN = 0x10C,
  LINK_EV_START = 0x113,
};

// One slot's entry in the current round, as its last message of that round gave it.
struct LinkRoundEntry
{
  bool filled;
  uint32_t mask;  // its game mask
  uint32_t mask2; // the slots it had heard in the round
  uint32_t round;
  uint32_t channel; // its channel (track rounds), 0xFF none
};

struct LinkRace
{
  LinkRoundEntry entry[8];
  uint32_t round;        // the local round
  uint32_t forced_round; // a higher round heard: the next round starts at once, at least there
  bool forced;
  int32_t round_ms, sent_ms;
  uint32_t countdown;     // the sim manager's countdown number
  uint32_t flags_word;    // the grid's flags: bit 7 dealt, bits 2-6 ANDed, bits 0-1 ORed
  uint32_t owners, poles; // a nibble per slot, slot 0 lowest
  int32_t grid_sent_ms, countdown_sent_ms;
  int32_t all_locked_ms; // every game cabinet has locked its car (0 not yet)
  uint8_t car_slot[8];   // the race's cars by the slot each stands for (car 0 this cabinet)
  uint8_t cars;
  bool solo; // one cabinet in the race: its car states go to no one
};
extern LinkRace g_link_race;

// The select's announcements: 0x100 or 0x101 (the track and flags), the track's lock (`timer`
// the time left), the car's lock.
void link_select_announce(uint32_t type);
void link_select_track_lock(int32_t timer_ms);
void link_select_car_lock();
// The round tables cleared (channel copies none) and the round restarted.
void link_rounds_clear();
// The game mask rebuilt: this cabinet and the slots with A and T on its track.
void link_game_mask_rebuild();
// No live slot IDLE or JOINING besides this cabinet.
bool link_everyone_decided();
// Every slot of the game mask has locked its car.
bool link_cars_locked();
void link_pole_priority();
// One frame of the track's or the cars' agreement: true once agreed (the phase is 3).
bool link_track_round(int32_t now);
bool link_car_round(int32_t now);
void link_elect_manager(bool solo);
bool link_is_manager();
// The sim manager deals the grid once; true once the race start has arrived (or was dealt).
bool link_grid_step(int32_t now);
// Each frame: the sim manager's race start and countdown messages.
void link_race_frame();
// The countdown entered (race phase 2 -> 3).
void link_countdown_begin();
// The countdown number to show: the sim manager's own timer's, the others' what it sent.
int32_t link_countdown(int32_t remaining_ms);
// The slot race car `car` stands for; the grid place of a car (0 the front).
uint32_t link_car_of_slot(uint32_t slot);
bool link_race_solo();
int32_t link_grid_place(int32_t car);
// Events 0x100-0x107, 0x109, 0x10A, 0x10C and 0x113 from `slot`; false: not one of them.
bool link_race_event(uint32_t slot, uint32_t type, const uint8_t* message);
} // namespace game
