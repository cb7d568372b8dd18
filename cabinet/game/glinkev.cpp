// glinkev.cpp -- the link's events (docs/cabinet.md, "The cabinet link").
//
// No cabinet leads: each runs the same rules over what it hears. Negotiation runs in the
// simulation tick, the pings and the events in the frame loop.
#include "cabinet/game/glinkev.h"

#include "cabinet/debug/dbg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glink.h"
#include "cabinet/game/glinkrace.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/video/txt.h"

namespace game
{
const char* const CabLinkSlotNames[6] = {"INACTIVE", "IDLE    ", "JOINING ",
                                         "LOCKED  ", "BUSY    ", "NOCHANGE"};
LinkSlot g_link_slots[8];
LinkShared g_link;

namespace
{
// A channel is announced every 250 ms and forgotten after 1000 ms, so a single lost announcement
// does not free it. TRY_MS is longer than FORGET_MS, so a stale entry has gone before a tried
// channel is claimed.
constexpr int32_t FORGET_MS = 1000, TRY_MS = 2000, THROTTLE_MS = 250, PING_MS = 3000;
constexpr int32_t SILENT_MS = 20000;
constexpr uint32_t CHANNELS = 16;

uint32_t Local()
{
  return link_state().local_slot;
}

// Every cabinet's libc sequence starts alike at power-on, so cabinets powered together would
// try the same channels in step for ever; the channel pick draws from a sequence of the slot's.
uint32_t s_pick_next = 1;

void SeedPick()
{
  // The + 1 keeps slot 0 from seeding with 0, and the large odd factor sets neighbouring slots'
  // seeds far apart.
  s_pick_next = (Local() + 1) * 2654435761u;
}

uint32_t Pick()
{
  s_pick_next = s_pick_next * 1103515245u + 12345u;
  return (s_pick_next >> 16) & 0x7FFF;
}

int32_t Now()
{
  return game_clock();
}

bool Forming()
{
  const uint8_t t = g_link_slots[Local()].tournament;
  for (const LinkSlot& s : g_link_slots)
    if ((s.state == SLOT_JOINING || s.state == SLOT_LOCKED) && s.tournament == t)
      return true;
  return false;
}

bool Announced(uint32_t channel, uint32_t except)
{
  for (uint32_t i = 0; i < 8; i++)
    if (i != except && g_link_slots[i].channel == channel)
      return true;
  return false;
}

void SendChannel()
{
  const LinkPair pairs[3] = {
      {1, int32_t(Local())}, {5, int32_t(g_link.local_channel)}, {5, int32_t(g_link.join_target)}};
  link_send_event(LINK_EV_CHANNEL, 3, pairs);
  g_link.throttle_ms = Now() + THROTTLE_MS;
  g_link.throttle_set_ms = Now();
}

int32_t Value(const uint8_t* m, uint32_t i)
{
  return link_event_value(m, i);
}
uint32_t Count(const uint8_t* m)
{
  return link_event_count(m);
}

// The pairs each type reads by position, the slot pair included (0x103's last three and the
// ping's version are optional); 0 for the types read by no one.
uint32_t PairsRead(uint32_t type)
{
  // One more than the highest position a message of the type must carry: 0x107 is read up to pair
  // 9, so it needs 10.
  switch (type)
  {
  case 0x100:
  case 0x101:
  case 0x102:
  case 0x109:
  case 0x10A:
    return 4;
  case 0x103:
  case 0x104:
  case 0x105:
    return type == 0x105 ? 2 : 3;
  case 0x106:
    return 6;
  case 0x107:
    return 10;
  case 0x10B:
    return 2;
  case 0x10C:
    return 1;
  case 0x10D:
    return 5;
  case 0x10E:
    return 3;
  case 0x112:
    return 3;
  case 0x113:
    return 6;
  default:
    return 0;
  }
}

void ReceiveChannel(uint32_t slot, const uint8_t* m)
{
  // In PREPLAY link_negotiate stands still as well, so the stored channels neither change nor age
  // out.
  if (g_state == PREPLAY)
    return;
  LinkSlot& s = g_link_slots[slot];
  s.channel = uint32_t(Value(m, 1));
  s.join = uint32_t(Value(m, 2));
  s.channel_ms = uint32_t(Now());
  // A join target is named once link_elect_manager has picked a race's channel, so its sender is
  // taken. Without one, the announcement refreshes neither heard_ms nor the live mask.
  if (s.join != LINK_NONE)
    link_slot_set_state(slot, SLOT_BUSY);
}

void ReceivePing(uint32_t slot, const uint8_t* m)
{
  const uint32_t n = Count(m);
  LinkSlot& s = g_link_slots[slot];
  const uint8_t* from = link_message_source();
  // A cabinet hears no frame of its own: a ping in its own slot is another cabinet's.
  const bool twin = slot == Local() || (s.has_station && libc::memcmp(s.station, from, 6) != 0);
  // The first station heard in a slot is kept, and link_reset leaves it, so a later ping there
  // from another station shows the error.
  if (!s.has_station && slot != Local())
  {
    libc::memcpy(s.station, from, 6);
    s.has_station = true;
  }
  if (twin)
  {
    char text[80];
    libc::snprintf(text, sizeof text, "ERROR: Local cabinet %s, but multiple %s cabs detected",
                   link_colour(Local()), link_colour(slot));
    txt_print(-1, 20, text, TXT_RED);
  }
  // The local slot's heard_ms times this cabinet's own pings, so another cabinet's ping must not
  // touch it.
  if (slot == Local())
    return;
  link_slot_set_state(slot, uint32_t(Value(m, 1)));
  // The version travels in thousandths: 1060 becomes 1.06. A ping without that pair is taken to
  // run this program's version.
  s.version = n >= 3 ? float(uint32_t(Value(m, 2))) / 1000.0f : LINK_PROGRAM_VERSION;
  g_link.heard = true;
}
} // namespace

uint32_t link_event_count(const uint8_t* m)
{
  uint32_t n;
  // The count lies at offset 28, after the 16-byte header, the marks, node, slot and type. memcpy
  // reads it whatever the alignment of m.
  libc::memcpy(&n, m + 28, 4);
  return n;
}

int32_t link_event_value(const uint8_t* m, uint32_t i)
{
  int32_t v;
  // Skips the pair's tag: pair 2 starts at 52 and its value at 56. The index is not checked here,
  // so compare it with the count first.
  libc::memcpy(&v, m + 36 + 8 * i + 4, 4);
  return v;
}

const char* link_slot_name(uint32_t state)
{
  return state < 6 ? CabLinkSlotNames[state] : "????????";
}

void link_slot_set_state(uint32_t slot, uint32_t state)
{
  if (slot >= 8)
    return;
  LinkSlot& s = g_link_slots[slot];
  if (state == SLOT_INACTIVE)
  {
    g_link.live_mask &= ~(1u << slot);
    s.state = SLOT_INACTIVE;
  }
  else
  {
    // Every other state, NOCHANGE and values past the table included, makes the slot live and
    // renews its heard time; only a known state is stored.
    g_link.live_mask |= 1u << slot;
    s.heard_ms = uint32_t(Now());
    if (state != SLOT_NOCHANGE && state < 6)
      s.state = state;
  }
  g_link.forming = Forming();
}

void link_reset()
{
  g_link.manager = LINK_NONE;
  link_set_sim_id(0);
  g_link.race_started = 0;
  g_link.decided = 0;
  for (uint32_t i = 0; i < 8; i++)
  {
    LinkSlot& s = g_link_slots[i];
    // The choices go; the negotiation's entries, the station, the state and the heard time
    // stay (clearing the heard time would make every live cabinet look silent at once).
    s.track = s.model = s.priority = s.flags = 0;
    s.difficulty = s.markers = s.laps = 0;
    // Matches no slot number, so no cabinet owns the slot until StartRace deals owners.
    s.owner = 0xF0;
    if (g_link.game_mask & 1u << i && i != Local())
      link_slot_set_state(i, SLOT_INACTIVE);
  }
  // Cleared only after the loop, which reads it to find the slots to drop.
  g_link.game_mask = 0;
  g_link.race_phase = 0;
  link_set_group(nullptr);
  g_link.join_target = LINK_NONE;
  link_ping(true);
}

uint32_t link_negotiate(int mode, uint32_t value)
{
  const int32_t now = Now();
  if (mode == 0)
  {
    for (LinkSlot& s : g_link_slots)
    {
      s.channel = s.join = LINK_NONE;
      s.channel_ms = 0;
    }
    g_link.local_channel = g_link.trying_channel = g_link.join_target = LINK_NONE;
    SeedPick();
    // Cabinets powered together speak in turn.
    g_link.throttle_set_ms = now;
    // Slot 0 waits 1000 ms and slot 7 waits 1875 ms.
    g_link.throttle_ms = now + int32_t(Local() + 8) * 125;
    return g_link.local_channel;
  }
  if (mode == 1)
  {
    g_link.join_target = value;
    return g_link.local_channel;
  }
  if (g_state == PREPLAY)
    return g_link.local_channel;
  // Comparing the signed difference keeps this right when the clock wraps; a throttle of 0 means
  // no wait.
  if (g_link.throttle_ms && now - g_link.throttle_ms < 0)
    return g_link.local_channel;
  g_link.throttle_ms = 0;
  for (uint32_t i = 0; i < 8; i++)
    if (i != Local() && g_link_slots[i].channel != LINK_NONE &&
        now - int32_t(g_link_slots[i].channel_ms) > FORGET_MS)
      g_link_slots[i].channel = g_link_slots[i].join = LINK_NONE;
  if (g_link.local_channel != LINK_NONE)
  {
    if (Announced(g_link.local_channel, Local()))
    {
      dbg_log("Changing Channel");
      g_link.local_channel = g_link.trying_channel = LINK_NONE;
    }
  }
  else if (g_link.trying_channel == LINK_NONE)
  {
    uint32_t free[CHANNELS], n = 0;
    for (uint32_t c = 0; c < CHANNELS; c++)
      if (!Announced(c, Local()))
        free[n++] = c;
    if (n)
    {
      // With 12 free channels a draw of 16384 gives 0.5 x 12 = index 6; the next line's clamp
      // keeps the index inside the list.
      const uint32_t pick = uint32_t(float(Pick()) / 32768.0f * float(n));
      g_link.trying_channel = free[pick < n ? pick : n - 1];
      g_link.trying_ms = now;
      dbg_log("Trying: %ld", long(g_link.trying_channel));
    }
  }
  else if (now - g_link.trying_ms > TRY_MS)
  {
    if (!Announced(g_link.trying_channel, Local()))
    {
      g_link.local_channel = g_link.trying_channel;
      dbg_log("Got one: %ld", long(g_link.local_channel));
    }
    g_link.trying_channel = LINK_NONE;
  }
  // While trying, the channel tried is what others must avoid.
  g_link_slots[Local()].channel =
      g_link.local_channel != LINK_NONE ? g_link.local_channel : g_link.trying_channel;
  SendChannel();
  return g_link.local_channel;
}

void link_ping(bool force)
{
  const uint32_t local = Local();
  LinkSlot& me = g_link_slots[local];
  // For the local slot heard_ms is the time it last spoke. link_slot_set_state stamps it too, so a
  // recent local state change puts off the ping.
  if (force || Now() - int32_t(me.heard_ms) > PING_MS)
  {
    // State 0 goes out as 1, since a received 0 would drop this slot from the others' live masks.
    const LinkPair pairs[3] = {{1, int32_t(local)},
                               {20, int32_t(me.state ? me.state : 1)},
                               {11, int32_t(uint32_t(LINK_PROGRAM_VERSION * 1000.0f + 0.5f))}};
    link_send_event(LINK_EV_PING, 3, pairs);
    me.heard_ms = uint32_t(Now());
  }
  for (uint32_t i = 0; i < 8; i++)
    if (i != local && (g_link.live_mask & 1u << i) &&
        Now() - int32_t(g_link_slots[i].heard_ms) > SILENT_MS)
      link_remove_from_game(1, i);
}

void link_remove_from_game(int reason, uint32_t slot)
{
  if (slot >= 8 || slot == Local() || !(g_link.live_mask & 1u << slot))
    return;
  // In other states the slot stays live, and link_ping tries again on each call while it remains
  // silent.
  if (g_state != ATTRACT && g_state != TRKSEL && g_state != CARSEL)
    return;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const uint32_t before = g_link.live_mask;
  g_link_slots[slot].flags &= uint8_t(~LINK_FLAG_A);
  g_link.game_mask &= ~(1u << slot);
  link_slot_set_state(slot, SLOT_INACTIVE);
  CabIntLevelSet(level);
  dbg_log("RemoveFromGame%ld: %ld-%s  ack mask %02lx -> %02lx", long(reason), long(slot),
          link_colour(slot), long(before), long(g_link.live_mask));
}

int32_t link_events_handler(const uint8_t* m, uint32_t)
{
  uint16_t slot;
  uint32_t type;
  libc::memcpy(&slot, m + 22, 2);
  libc::memcpy(&type, m + 24, 4);
  // Own-slot messages are dropped except pings, which ReceivePing uses to spot a second cabinet
  // with the same slot.
  if (slot >= 8 || (slot == Local() && type != LINK_EV_PING))
    return 0;
  const uint32_t count = Count(m);
  // Must come before the dispatch: the handlers read pairs by position without checking. A type
  // nobody reads needs 0, passes, and is logged below.
  if (count < PairsRead(type))
  {
    dbg_error("Received bad data[%ld] from:%ld-%s type:%ld data:%ld", long(count), long(slot),
              link_colour(slot), long(type), long(PairsRead(type)));
    return 0;
  }
  switch (type)
  {
  case LINK_EV_CHANNEL:
    ReceiveChannel(slot, m);
    break;
  case LINK_EV_PING:
    ReceivePing(slot, m);
    break;
  default:
    if (link_race_event(slot, type, m))
      break;
    dbg_log("ER: %ld-%4s Unexpected event_type %ld", long(slot), link_colour(slot), long(type));
    break;
  }
  return 0;
}
} // namespace game
