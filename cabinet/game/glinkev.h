// glinkev.h -- what the link's events mean: the per-slot records and their states, the
// channel negotiation that keeps races on one segment apart, the presence pings and the
// removal of silent cabinets.
//
// Serves the link (link_reset, link_slot_set_state, link_events_handler), the game step
// (link_ping, link_bookkeeping) and the simulation tick (link_negotiate).
#pragma once

#include <cstdint>

namespace game
{
enum LinkSlotState : uint32_t
{
  SLOT_INACTIVE = 0,
  SLOT_IDLE = 1,
  SLOT_JOINING = 2,
  SLOT_LOCKED = 3,
  SLOT_BUSY = 4,
  SLOT_NOCHANGE = 5, // the heard time only
};
extern const char* const CabLinkSlotNames[6];
// "????????" past the table.
const char* link_slot_name(uint32_t state);

constexpr uint32_t LINK_NONE = 0xFF;
constexpr uint8_t LINK_FLAG_A = 0x80; // in the game
constexpr uint32_t LINK_EV_PING = 0x10B, LINK_EV_CHANNEL = 0x112;
constexpr float LINK_PROGRAM_VERSION = 1.06f;

struct LinkSlot
{
  uint8_t track, model, priority, flags, owner, difficulty, markers, laps;
  uint32_t heard_ms;
  float version;
  uint32_t state;
  uint32_t channel, join;
  uint32_t channel_ms; // when its channel was last announced
  uint8_t tournament;
  bool has_station;
  uint8_t station[6]; // the network station its first ping came from
};
extern LinkSlot g_link_slots[8];

struct LinkShared
{
  uint32_t live_mask, game_mask;
  uint32_t local_channel, trying_channel, join_target;
  int32_t trying_ms;
  int32_t throttle_ms; // speaks again from here; 0 none
  int32_t throttle_set_ms;
  uint32_t manager;
  uint8_t race_phase, race_started, forming, decided;
  bool heard; // the debug lines' link indicator
};
extern LinkShared g_link;

void link_slot_set_state(uint32_t slot, uint32_t state);
// Every slot record cleared, the game mask's slots INACTIVE, the group back to the broadcast
// address, a ping at once.
void link_reset();
// Mode 0 resets, 1 sets the join target to `value`, 2 runs one step; returns the channel.
uint32_t link_negotiate(int mode, uint32_t value);
// Sends the ping when forced or 3 s after this slot was last heard; removes the slots silent
// for 20 s.
void link_ping(bool force);
// Only for another live slot and only in ATTRACT, TRKSEL or CARSEL. Reasons: 1 silent, 5 lost
// the track round, 6 lost the car round.
void link_remove_from_game(int reason, uint32_t slot);
// A received event's pair count and the value of its pair `i` (0 the slot pair), by position.
uint32_t link_event_count(const uint8_t* message);
int32_t link_event_value(const uint8_t* message, uint32_t i);
// Classes 21 and 22, their pairs already checked.
int32_t link_events_handler(const uint8_t* message, uint32_t length);
} // namespace game
