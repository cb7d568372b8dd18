// glink.cpp -- the link's messages (docs/cabinet.md, "The cabinet link").
//
// The filter runs in the packet layer's interrupt action and only queues (and acknowledges);
// handlers run in the frame loop or the simulation tick, which take the queues' indices with
// interrupts masked.
#include "cabinet/game/glink.h"

#include "cabinet/debug/dbg.h"
#include "cabinet/game/game.h"
#include "cabinet/game/glater.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/gworld.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/net/net.h"

namespace game
{
namespace
{
// Send compares a destination with these bytes by content, so a group still at its default, which
// link_set_group and link_start copy from here, counts as a broadcast too.
const uint8_t BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The filter reads no further than bytes 18 and 19 of an offered message, the slot an
// acknowledgement is meant for, so 20 bytes are the least it can judge by.
constexpr uint32_t PEEK = 20;  // the link header and the body's first word
constexpr uint32_t FRAME = 16; // where the message starts in the frame
constexpr uint32_t ANY_LIMIT = 180;

// A ring of received buffers: equal indices mean empty, and one entry stays unused so that full
// can be told from empty. It holds LINK_QUEUE - 1 buffers, and a buffer in it belongs to the queue
// until Pop hands it over.
struct Queue
{
  NetBuf* entries[LINK_QUEUE];
  volatile uint32_t read, write;
};

LinkState s_link;
uint8_t s_source[6]; // the station of the message being handled
// Queue 1 takes the car states, of which link_poll keeps the newest per car; queue 0 takes every
// other class, handled in order of arrival.
Queue s_queue[2];
LinkHandler s_handlers[LINK_CLASSES];

// The longest message the filter accepts for a class. A class without its own case gets ANY_LIMIT.
uint32_t Limit(uint8_t cls)
{
  switch (cls)
  {
  case LINK_CAR_STATE:
    return 180;
  case LINK_ACK:
    return sizeof(LinkAck);
  case LINK_EVENT:
  case LINK_RACE_EVENT:
    // The event's own length is 40 + 8n: a limit of 40 would pass none.
    return LINK_EVENT_BASE + 8 * LINK_MAX_PAIRS;
  case LINK_OBJECT:
    return sizeof(LinkObjectState);
  default:
    return ANY_LIMIT;
  }
}

// Put together byte by byte, lowest first, so the pointer needs no alignment: 01 02 00 00 gives
// 0x201, or 513.
uint32_t Word(const uint8_t* p)
{
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Half(const uint8_t* p)
{
  return uint16_t(p[0] | p[1] << 8);
}

// Ids 100 to 115 inclusive. The filter separates two cabinets only when both ids lie in this range
// and differ.
bool InRace(uint32_t sim_id)
{
  return sim_id >= 100 && sim_id <= 115;
}

// False when full, with the buffer still the caller's to free. The entry is stored before the
// write index moves, so the index never covers an unset entry.
bool Push(Queue& q, NetBuf* b)
{
  const uint32_t next = (q.write + 1) % LINK_QUEUE;
  if (next == q.read)
    return false;
  q.entries[q.write] = b;
  q.write = next;
  return true;
}

// Null when empty. Interrupts are masked for one removal only, so messages can still arrive while
// link_poll empties a queue. The caller then owns the buffer.
NetBuf* Pop(Queue& q)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  NetBuf* b = nullptr;
  if (q.read != q.write)
  {
    b = q.entries[q.read];
    q.read = (q.read + 1) % LINK_QUEUE;
  }
  CabIntLevelSet(level);
  return b;
}

const uint8_t* Message(const NetBuf* b)
{
  return b->data + FRAME;
}

// The length the message claims in its header, not the frame's; link_filter has compared it with
// the class limit and the frame before the buffer was taken.
uint32_t LengthOf(const NetBuf* b)
{
  return Half(Message(b) + 2);
}

// Header and sending of a message already in `chain`; the chain is freed here.
int32_t Send(NetBuf* chain, uint32_t length, uint8_t cls, const uint8_t destination[6])
{
  // The header is written over the start of the chain's data, so whoever builds a message must
  // leave that room and need not fill it in.
  auto* h = reinterpret_cast<LinkHeader*>(chain->data);
  h->version = LINK_VERSION;
  h->cls = cls;
  h->length = uint16_t(length);
  // A broadcast carries id 0, which is outside the race range, so cabinets in any race accept it;
  // with our own id, those in another race would drop it.
  h->sim_id = libc::memcmp(destination, BROADCAST, 6) == 0 ? 0 : s_link.sim_id;
  // The slot sits above the low four bits: slot 3 is sent as 0x30, and link_filter shifts it back
  // down by 4.
  h->slot = uint32_t(s_link.local_slot) << 4;
  h->clock = uint32_t(timer_elapsed());
  chain->length = uint16_t(length);
  s_link.sent++;
  const uint32_t status =
      s_link.endpoint ? net_send(s_link.endpoint, destination, chain, 2) : uint32_t(NET_BAD_ID);
  if (status & 0xFF00)
    link_error(LINK_ERR_SEND, long(status), cls);
  net_freebuf(chain, 0);
  return 0;
}

int32_t HandleAck(const uint8_t* m, uint32_t)
{
  // Heard now: the acknowledging cabinet is live.
  link_slot_set_state(Half(m + 22), SLOT_NOCHANGE);
  return 0;
}

int32_t HandleObject(const uint8_t* m, uint32_t)
{
  // The message acts only if the top bit is set: 0x8005 passes object 5 and the word at offset 24
  // to world_apply_hit, while 0x0005 changes nothing.
  const uint16_t object = Half(m + 18);
  if (object & 0x8000)
    world_apply_hit(object & 0x7FFF, int32_t(Word(m + 24)));
  return 0;
}

// Classes 21 and 22 are checked here, whole, before their handler sees them.
bool EventSound(const uint8_t* m, uint32_t length)
{
  if (length < LINK_EVENT_BASE)
    return false;
  LinkEvent e;
  libc::memset(&e, 0, sizeof e);
  // Copies no more than the event structure holds, whatever the length; the zeroed rest keeps a
  // short event's unused pairs defined.
  libc::memcpy(&e, m, length < sizeof e ? length : sizeof e);
  // The count is bounded first, so the product cannot overflow. The length must then match
  // exactly: with a base of 40, two pairs need 56 bytes, and 55 or 57 is refused.
  if (e.count > LINK_MAX_PAIRS || length != LINK_EVENT_BASE + 8 * e.count)
  {
    dbg_error("Received bad data[%ld] from:%ld type:%ld data:%ld", long(e.count), long(e.slot),
              long(e.type), long(length));
    return false;
  }
  uint32_t tag = 0;
  int32_t value = 0;
  const int bad = link_event_bad_pair(e, &tag, &value);
  if (bad >= 0)
  {
    dbg_error("Received bad data[%ld] from:%ld-%s type:%ld data:%ld", long(bad), long(e.slot),
              link_colour(e.slot), long(tag), long(value));
    return false;
  }
  return true;
}

// Takes ownership of the buffer and frees it once the handler returns. Handlers get a pointer into
// it, so they must copy whatever they keep. A refused event counts as result 0, and a nonzero
// handler result is reported and returned.
int32_t Dispatch(NetBuf* b)
{
  // Bytes 6 to 11 of the frame are the sender's station. link_message_source therefore holds good
  // only until the next message is dispatched.
  libc::memcpy(s_source, b->data + 6, 6);
  const uint8_t* m = Message(b);
  const uint8_t cls = m[1];
  const uint32_t length = LengthOf(b);
  int32_t result = 0;
  if ((cls == LINK_EVENT || cls == LINK_RACE_EVENT) && !EventSound(m, length))
    result = 0;
  else if (cls < LINK_CLASSES && s_handlers[cls])
    result = s_handlers[cls](m, length);
  else
    dbg_log("Evil message recv'd pdu=%p, type=%ld", static_cast<const void*>(m), long(cls));
  net_freebuf(b, 0);
  if (result)
    link_error(LINK_ERR_NO_PDU, result, cls);
  return result;
}
} // namespace

const char* link_colour(uint32_t slot)
{
  static const char* const COLOURS[LINK_SLOTS] = {"Red",    "Green", "Blue",  "Purple",
                                                  "Yellow", "Teal",  "Black", "Orange"};
  return slot < LINK_SLOTS ? COLOURS[slot] : "?";
}

const LinkState& link_state()
{
  return s_link;
}

const uint8_t* link_message_source()
{
  return s_source;
}

int32_t link_own_slot()
{
  return s_link.local_slot;
}

// Returns the index of the first pair that is out of range, or -1 if there is none; tag and value
// are written only in the first case. For example, tag 2 with value 4 fails, as its range is 0 to
// 3.
int link_event_bad_pair(const LinkEvent& e, uint32_t* tag, int32_t* value)
{
  for (uint32_t i = 0; i < e.count && i < LINK_MAX_PAIRS; i++)
  {
    const uint32_t t = e.pairs[i].tag;
    const int32_t v = e.pairs[i].value;
    bool ok;
    switch (t)
    {
    case 1:
    case 4:
    case 16:
    case 17:
      ok = v >= 0 && v <= 7;
      break;
    case 2:
      ok = v >= 0 && v <= 3;
      break;
    case 3:
      ok = v >= 0 && v <= 63;
      break;
    // These tags accept any value, so their handlers cannot count on a range.
    case 5:
    case 10:
    case 11:
    case 13:
    case 14:
    case 18:
    case 21:
      ok = true;
      break;
    case 6:
      ok = v >= 0 && v <= 20;
      break;
    case 7:
      ok = v == 0 || v == 1;
      break;
    case 8:
      ok = v >= 0 && v <= 24000000;
      break;
    case 9:
      ok = v >= 0 && v <= 2;
      break;
    case 12:
      ok = v >= 0 && v <= 520;
      break;
    case 15:
      ok = v >= -2000 && v <= 19999;
      break;
    case 19:
      ok = v >= 0 && v <= 99;
      break;
    case 20:
      ok = v >= 0 && v <= 5;
      break;
    case 22:
      ok = v >= 0 && v <= 33;
      break;
    // An unlisted tag, such as 0 or 23, makes EventSound refuse the whole event, not just this
    // pair.
    default:
      ok = false;
      break;
    }
    if (!ok)
    {
      *tag = t;
      *value = v;
      return int(i);
    }
  }
  return -1;
}

// Only send and memory errors are counted, each on its own fixed screen row; the other known codes
// are just logged, and an unknown code does nothing.
void link_error(int code, long value, long location)
{
  switch (code)
  {
  case LINK_ERR_ASSERT:
    dbg_error("PDU ASSERT FAILURE");
    break;
  case LINK_ERR_QUEUE:
    dbg_error("PDU NUCLEUS ERROR %ld, location %ld", value, location);
    break;
  case LINK_ERR_SEND:
    s_link.send_errors++;
    dbg_fixed(1, 41, "SEND ERR%5ld: %lx-%ld", long(s_link.send_errors), value, location);
    break;
  case LINK_ERR_INIT:
    dbg_error("PDU CANT INIT ERROR");
    break;
  case LINK_ERR_NO_PDU:
    dbg_error("PDU NO PDU ERROR");
    break;
  case LINK_ERR_TRUNC:
    dbg_error("PDU TRUNC ERROR");
    break;
  case LINK_ERR_MEMORY:
    s_link.mem_errors++;
    dbg_fixed(2, 41, "MEM  ERR%5ld: %lx-%ld", long(s_link.mem_errors), value, location);
    break;
  case LINK_ERR_TIMEOUT:
    dbg_error("PDU TIMEOUT ERROR");
    break;
  default:
    break;
  }
}

void link_set_handler(uint8_t cls, LinkHandler handler)
{
  if (cls < LINK_CLASSES)
    s_handlers[cls] = handler;
}

// A null address puts the group back to broadcast.
void link_set_group(const uint8_t address[6])
{
  libc::memcpy(s_link.group, address ? address : BROADCAST, 6);
}

void link_set_sim_id(uint32_t sim_id)
{
  s_link.sim_id = sim_id;
}

// Starts the link afresh: queued buffers are freed, the old endpoint is closed, and the counters,
// sim id, group and handlers are reset. Anything set through link_set_handler, link_set_group or
// link_set_sim_id must be set again afterwards.
void link_start(uint8_t local_slot)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  for (Queue& q : s_queue)
  {
    while (q.read != q.write)
    {
      net_freebuf(q.entries[q.read], 0);
      q.read = (q.read + 1) % LINK_QUEUE;
    }
    q.read = 0;
    q.write = 0;
  }
  CabIntLevelSet(level);
  if (s_link.endpoint)
    net_close(s_link.endpoint);
  // Must follow the close above, since it wipes the endpoint pointer.
  s_link = LinkState{};
  g_dbg_error.row = DBG_LOG_FIRST;
  g_dbg_log = {1, DBG_LOG_FIRST, DBG_LOG_OTHER};
  for (LinkHandler& h : s_handlers)
    h = nullptr;
  s_handlers[LINK_ACK] = HandleAck;
  s_handlers[LINK_OBJECT] = HandleObject;
  s_handlers[LINK_EVENT] = link_events_handler;
  s_handlers[LINK_RACE_EVENT] = link_events_handler;
  s_link.node = LINK_NODE;
  // Set before net_open because link_filter compares arriving car states and acknowledgements with
  // this slot as soon as the endpoint exists.
  s_link.local_slot = uint8_t(local_slot & 7);
  libc::memcpy(s_link.group, BROADCAST, 6);
  s_link.endpoint = net_open("SMC0", link_filter, NET_EP_PEEK | NET_EP_DELIVER | NET_EP_NO_WAIT,
                             int(PEEK), int(FRAME));
  if (!s_link.endpoint)
    link_error(LINK_ERR_INIT, 0, 0);
  // Up all the same: every send then reports its error.
  s_link.up = true;
  link_negotiate(0, 0);
  link_reset();
}

// Called twice per message: on the offer it judges the first bytes and supplies a buffer or
// refuses, and on delivery it owns the filled buffer and must queue or free it.
int link_filter(int phase, NetEndpoint*, uint32_t, uint32_t length, uint32_t header_length,
                const void* data, NetBuf** out)
{
  if (phase == NET_OFFER)
  {
    const auto* p = static_cast<const uint8_t*>(data);
    if (!p || header_length < PEEK)
      return 1;
    const uint8_t cls = p[1];
    const uint32_t size = Half(p + 2), sim_id = Word(p + 4), slot = Word(p + 8) >> 4;
    const uint32_t limit = Limit(cls);
    bool take = cls < LINK_CLASSES && size != 0 && size <= limit && p[0] == LINK_VERSION &&
                size <= length - FRAME && size >= sizeof(LinkHeader);
    // Our own car's state, should it come back to us, is dropped.
    take = take && !(cls == LINK_CAR_STATE && slot == s_link.local_slot);
    // Messages of another race are dropped: with our id 101, id 102 is refused, but 0 passes, and
    // everything passes while we are outside a race.
    take = take && !(InRace(sim_id) && InRace(s_link.sim_id) && sim_id != s_link.sim_id);
    // Acknowledgements are matched by slot, as the one in the message must be ours.
    if (take && cls == LINK_ACK && Half(p + 18) != s_link.local_slot)
    {
      s_link.filtered++;
      dbg_log("Filtering pkt3:, from %ld", long(slot));
      return 1;
    }
    if (!take)
    {
      s_link.filtered++;
      dbg_log("Filtering pkt:, len:%ld(%ld), version:%ld, type:%ld", long(size), long(limit),
              long(p[0]), long(cls));
      return 1;
    }
    // A receive buffer of the message's length and the frame's header: one buffer holds the
    // largest class's.
    return net_getbuf(out, size + 17, 0) == 1 ? NET_TAKE : 1;
  }
  if (phase != NET_DELIVER)
    return 0;
  auto* b = static_cast<NetBuf*>(const_cast<void*>(data));
  if (length < FRAME + sizeof(LinkHeader))
  {
    net_freebuf(b, 0);
    return 0;
  }
  const uint8_t* m = Message(b);
  const uint8_t cls = m[1];
  const uint32_t word = Word(m + 8);
  uint8_t source[6];
  // The station and the slot word are copied out before Push, because a queued buffer is no longer
  // this function's to read.
  libc::memcpy(source, b->data + 6, 6);
  // Acknowledging an acknowledgement would set two cabinets answering each other without end,
  // hence the class test that follows.
  const bool queued = Push(s_queue[cls == LINK_CAR_STATE ? 1 : 0], b);
  // Acknowledged at once, a full queue or not; acknowledgements never are.
  if (cls != LINK_ACK)
    link_send_ack(source, uint16_t((word >> 4) & 0xFFFF), word);
  if (!queued)
  {
    link_error(LINK_ERR_QUEUE, cls, 2);
    net_freebuf(b, 0);
  }
  else
    s_link.received++;
  return 0;
}

// Sends a copy, so the caller's message stays unchanged and may live on the stack. Returns -3 if
// it is too long or no buffer is free. A failed send still returns 0 and shows only in the send
// error count.
int32_t link_send_message(void* message, uint32_t length, uint8_t cls, const uint8_t destination[6])
{
  NetBuf* b = nullptr;
  if (length > sizeof b->data || net_getbuf(&b, length, 0xA) != 1)
  {
    link_error(LINK_ERR_MEMORY, long(length), cls);
    return -3;
  }
  libc::memcpy(b->data, message, length);
  return Send(b, length, cls, destination);
}

int32_t link_send_event(uint32_t type, uint32_t count, const LinkPair* pairs)
{
  for (uint32_t i = 0; i < count; i++)
    if (pairs[i].tag >= 23)
      dbg_log("Sending foul packet");
  if (count > LINK_MAX_PAIRS)
  {
    link_error(LINK_ERR_ASSERT, long(count), long(type));
    return -9;
  }
  const uint32_t length = LINK_EVENT_BASE + 8 * count;
  NetBuf* b = nullptr;
  if (net_getbuf(&b, length + 17, 0xA) != 1)
  {
    link_error(LINK_ERR_MEMORY, long(length), long(type));
    return -3;
  }
  auto* e = reinterpret_cast<LinkEvent*>(b->data);
  e->mark[0] = e->mark[1] = 0xFFFF;
  e->node = s_link.node;
  e->slot = s_link.local_slot;
  e->type = type;
  e->count = count;
  e->zero = 0;
  libc::memcpy(e->pairs, pairs, 8 * count);
  // Most events go to the group; these types go to every station, the attract event only while
  // g_demo is set.
  const bool broadcast = type == LINK_EV_TOURNEY_A || type == LINK_EV_TOURNEY_B ||
                         type == LINK_EV_TOURNEY_C || (type == LINK_EV_ATTRACT && g_demo) ||
                         type == LINK_EV_RACE_A || type == LINK_EV_RACE_B;
  const uint8_t cls =
      type == LINK_EV_RACE_A || type == LINK_EV_RACE_B ? LINK_RACE_EVENT : LINK_EVENT;
  return Send(b, length, cls, broadcast ? BROADCAST : s_link.group);
}

// Called from link_filter on delivery. It echoes the message's slot word and addresses its sender
// by slot, which the other side's filter checks.
void link_send_ack(const uint8_t station[6], uint16_t slot, uint32_t word)
{
  LinkAck a{};
  a.node = a.node2 = LINK_NODE;
  a.to_slot = slot;
  a.from_slot = s_link.local_slot;
  a.three = 3;
  a.one = 1;
  a.word = word;
  link_send_message(&a, sizeof a, LINK_ACK, station);
}

void link_send_object(uint16_t object, uint8_t flag, uint32_t value1, uint32_t value2)
{
  LinkObjectState o{};
  o.node = LINK_NODE;
  o.object = object;
  // Only two bits of flag are sent, in separate bytes: flag 0x23 gives hit 0xA0 and flags 0x02.
  o.hit = uint8_t(0x80 | (flag & 0x20));
  o.flags = uint8_t(flag & 0x02);
  o.value1 = value1;
  o.value2 = value2;
  link_send_message(&o, sizeof o, LINK_OBJECT, s_link.group);
}

// One call serves one queue: car states if latest_only, otherwise everything else, so both kinds
// of call are needed to keep both queues from filling. Returns the last nonzero handler result, or
// 0.
int32_t link_poll(bool latest_only)
{
  if (!s_link.up)
    return 0;
  int32_t result = 0;
  if (!latest_only)
  {
    while (NetBuf* b = Pop(s_queue[0]))
      if (const int32_t r = Dispatch(b))
        result = r;
    return result;
  }
  // Car states: the newest of each car, in car order.
  NetBuf* newest[LINK_SLOTS] = {};
  while (NetBuf* b = Pop(s_queue[1]))
  {
    // The car number indexes newest, so one outside the slots is freed unhandled.
    const uint16_t car = Half(Message(b) + 18);
    if (car >= LINK_SLOTS)
    {
      net_freebuf(b, 0);
      continue;
    }
    // An older state of the same car is freed without reaching a handler: if car 2 has three
    // waiting, only the third is dispatched.
    if (newest[car])
      net_freebuf(newest[car], 0);
    newest[car] = b;
  }
  for (NetBuf* b : newest)
    if (b)
      if (const int32_t r = Dispatch(b))
        result = r;
  return result;
}
} // namespace game
