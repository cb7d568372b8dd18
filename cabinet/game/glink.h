// glink.h -- the message layer between linked cabinets: the 16-byte link header, the message
// classes, events of (tag, value) pairs, the packet filter on the packet layer's endpoint,
// the two receive queues and the class dispatch, the send paths to the broadcast and the
// game-group addresses, and the error reports.
//
// Serves the game's start-up and frame loop (link_start, link_poll), the simulation tick
// (link_poll latest-only), the link events and the race (link_send_event, link_send_message,
// link_send_object, link_set_handler) and the tests (link_state, link_filter).
#pragma once

#include <cstddef>
#include <cstdint>

struct NetBuf;
struct NetEndpoint;

namespace game
{
constexpr uint8_t LINK_VERSION = 0x18;
constexpr uint16_t LINK_NODE = 0x45;
constexpr int LINK_SLOTS = 8;
constexpr uint32_t LINK_MAX_PAIRS = 16; // the largest event sent has 10
constexpr int LINK_QUEUE = 256;

enum : uint8_t
{
  LINK_CAR_STATE = 1,
  LINK_ACK = 15,
  LINK_EVENT = 21,
  LINK_RACE_EVENT = 22,
  LINK_OBJECT = 29,
  LINK_CLASSES = 32,
};

// Event types the send path routes by (the rest are the link events' own).
enum : uint32_t
{
  LINK_EV_ATTRACT = 0x10B,
  LINK_EV_TOURNEY_A = 0x10C,
  LINK_EV_TOURNEY_B = 0x10D,
  LINK_EV_TOURNEY_C = 0x10E,
  LINK_EV_RACE_A = 0x112,
  LINK_EV_RACE_B = 0x113,
};

struct LinkHeader
{
  uint8_t version, cls;
  uint16_t length; // header included
  uint32_t sim_id; // 0 to the broadcast address
  uint32_t slot;   // the sender's local slot << 4
  uint32_t clock;  // the sender's state timer, ms
};
static_assert(sizeof(LinkHeader) == 16);

struct LinkPair
{
  uint32_t tag;
  int32_t value;
};

struct LinkEvent
{
  LinkHeader h;
  uint16_t mark[2]; // 0xFFFF, 0xFFFF
  uint16_t node, slot;
  uint32_t type, count, zero;
  LinkPair pairs[LINK_MAX_PAIRS];
  uint32_t spare; // the length counts four bytes past the pairs
};
// An event's length is LINK_EVENT_BASE + 8 x its pairs, which start at offset 36.
constexpr uint32_t LINK_EVENT_BASE = 40;
static_assert(offsetof(LinkEvent, pairs) == 36);
static_assert(sizeof(LinkEvent) == LINK_EVENT_BASE + 8 * LINK_MAX_PAIRS);

struct LinkAck
{
  LinkHeader h;
  uint16_t node, to_slot, node2, from_slot;
  uint32_t three, one, word;
};
static_assert(sizeof(LinkAck) == 36);

struct LinkObjectState
{
  LinkHeader h;
  uint16_t node, object; // bit 15: a world object, bits 0-14 its index
  uint8_t hit, flags;
  uint8_t reserved[2];
  uint32_t value1, value2;
};
static_assert(sizeof(LinkObjectState) == 32);

// A class's handler: the message (header first) and its length; non-zero is reported.
using LinkHandler = int32_t (*)(const uint8_t* message, uint32_t length);

struct LinkState
{
  bool up;
  uint8_t local_slot;
  uint16_t node;
  uint32_t sim_id;
  uint32_t endpoint;
  uint8_t group[6]; // the game-group address (the broadcast address until a channel)
  uint32_t sent, received, filtered;
  uint32_t send_errors, mem_errors;
};
const LinkState& link_state();

// Error codes of the report.
enum : int
{
  LINK_ERR_ASSERT = -9,
  LINK_ERR_QUEUE = -8,
  LINK_ERR_SEND = -7,
  LINK_ERR_INIT = -6,
  LINK_ERR_NO_PDU = -5,
  LINK_ERR_TRUNC = -4,
  LINK_ERR_MEMORY = -3,
  LINK_ERR_TIMEOUT = -1,
};
void link_error(int code, long value, long location);

// The link up on the packet layer (started by the game); its slot from the Car Color option.
void link_start(uint8_t local_slot);
// Sets the handler of a class (null: none).
void link_set_handler(uint8_t cls, LinkHandler handler);
// The game-group address of the current channel; the sim id (0 no race, 100 + channel).
void link_set_group(const uint8_t address[6]);
void link_set_sim_id(uint32_t sim_id);
// 0 when the event reached the packet layer (sent or refused there), -3 without a buffer.
int32_t link_send_event(uint32_t type, uint32_t count, const LinkPair* pairs);
// `message` (header first, filled here) of `length` bytes; `copy` puts it in a new chain.
int32_t link_send_message(void* message, uint32_t length, uint8_t cls,
                          const uint8_t destination[6]);
void link_send_ack(const uint8_t station[6], uint16_t slot, uint32_t word);
void link_send_object(uint16_t object, uint8_t flag, uint32_t value1, uint32_t value2);
// Every waiting message of queue 0 handled (or, latest-only, the newest car state of each
// car of queue 1); the last non-zero handler result.
int32_t link_poll(bool latest_only);
// The packet layer's callback (open for the tests).
int link_filter(int phase, NetEndpoint* endpoint, uint32_t status, uint32_t length,
                uint32_t header_length, const void* data, NetBuf** out);
// A slot's car colour, as the link's messages name it ("?" past the eight).
const char* link_colour(uint32_t slot);
// The network station the message being handled came from.
const uint8_t* link_message_source();
// A received event's pairs checked by tag: the index of the first bad pair, or -1.
int link_event_bad_pair(const LinkEvent& event, uint32_t* tag, int32_t* value);
} // namespace game
