// net.h -- the packet layer over the board's ethernet controller "SMC0": a pool of fixed-size
// buffers, up to 15 endpoints that each take the frames of one kind through a callback,
// transmission of buffer chains, and 16 multicast groups. There is no IP stack; frames carry
// the link's private type 0x55 0x8F unless an endpoint supplies its own (raw).
//
// Serves the cabinet link and the network test: net_init, net_open, net_close, net_getbuf,
// net_freebuf, net_send, net_ioctl, net_join_group, net_leave_group, net_device, net_stop,
// net_link_up, net_station, net_text_hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/kernel/cab_word.h"

struct NetPool;

// A packet buffer; a frame is a chain of them.
struct NetBuf
{
  Ptr32<NetBuf> next;
  Ptr32<NetPool> pool;
  uint16_t size;   // bytes of the data area
  uint16_t length; // bytes of data in this buffer
  uint16_t offset; // where the data starts in the data area
  uint16_t flags;
  uint8_t data[256];
};
static_assert(sizeof(NetBuf) == 272);

enum : uint16_t
{
  NET_BUF_POOL = 0x0080,
  NET_BUF_QUEUED = 0x0200,
  NET_BUF_SENT = 0x0400,
  NET_BUF_RX = 0x0100,
  NET_BUF_RX_TAKEN = 0x1000,
  NET_BUF_RX_RANGE = 0x2000,
  NET_BUF_FREE = 0x8000, // on the free list: a second release is ignored
};

struct NetPool
{
  Ptr32<NetBuf> head, tail;
  uint32_t count, free;
};

struct NetEndpoint;

// Phases of an endpoint's callback.
enum : int
{
  NET_OFFER = 0,   // (status, length, header length, header bytes or null, out: a chain)
  NET_DELIVER = 1, // (status, length, 0, the chain copied, null)
  NET_WAIT = 3,    // net_send with flags 4 retries while the device is busy
};
// Answers to an offer: 1-3 not taken; 4 taken, the whole frame copied into the chain put in
// `out`; 5 taken, only the range the first buffer's offset and length fields name; 6 and 7
// handled without a copy.
enum : int
{
  NET_TAKE = 4,
  NET_TAKE_RANGE = 5,
  NET_HANDLED = 6,
};
using NetCallback = int (*)(int phase, NetEndpoint* endpoint, uint32_t status, uint32_t length,
                            uint32_t header_length, const void* data, NetBuf** out);

// Endpoint flags.
enum : uint32_t
{
  NET_EP_PEEK = 0x01,    // offer received frames
  NET_EP_DELIVER = 0x02, // call again with the copied chain
  NET_EP_WAIT = 0x04,    // the wait call of net_send (unless NET_EP_NO_WAIT)
  NET_EP_NO_WAIT = 0x08,
  NET_EP_RAW = 0x10, // a 12-byte header: the caller supplies the type
};

struct NetEndpoint
{
  uint32_t id;
  Fn32<NetCallback> callback;
  uint32_t flags;
  uint16_t header_length, header_offset;
  uint32_t offers, accepted, taken, dropped, queued, sends;
  uint32_t user; // the owner's word
  uint32_t spare[7];
};
static_assert(sizeof(NetEndpoint) == 72);

constexpr int NET_ENDPOINTS = 15;
constexpr int NET_TX_RING = 4;
constexpr int NET_GROUPS = 16;
constexpr uint32_t NET_BUF_COUNT_AREA = 0x6A40; // the area that gives 100 buffers

// The device's counters.
struct NetStats
{
  uint32_t interrupts, actions, rx_interrupts, tx_interrupts, allocations, eph, overruns;
  uint32_t unicast, multicast, broadcast;
  uint32_t by_length[7]; // below 128 bytes, then per 256 bytes up to 1,518
  uint32_t alignment, bad_crc, too_long, too_short, bad_count;
  uint32_t tx_errors[5]; // EPH bits 0x8000, 0x0020, 0x0400, 0x0200, 0x0010
  uint32_t collisions[4];
  uint32_t tx_failed; // frames the chip reported not sent
  uint32_t mmu_waits, mmu_timeouts, sent;
};

// Statuses.
enum : uint32_t
{
  NET_SENT = 3,
  NET_BAD_ID = 0x100,
  NET_RING_FULL = 0x200,
  NET_NO_BUFFER = 0x600,
  NET_TOO_LONG = 0x900,
  NET_BUSY = 0xB00,
};

constexpr size_t NET_MTU = 1514;    // one ethernet frame without its check sequence
constexpr int NET_FRAME_MAX = 1518; // what the receiver takes
constexpr size_t NET_HEADER = 16, NET_RAW_HEADER = 12;

// Builds the pool in `area`, sets up "SMC0" and its interrupt; `handler` (null: the driver's
// own) is the interrupt action. Returns 2 bits per device: 2 present, 1 present but not ready.
uint32_t net_init(void* area, uint32_t size, void (*handler)(uint32_t), uint32_t arg);
// Masks the chip, frees its packets and forgets the endpoints: the layer is down until the
// next net_init.
void net_stop();
uint32_t net_open(const char* device, NetCallback callback, uint32_t flags, int header_length,
                  int header_offset);
uint32_t net_close(uint32_t id);
uint32_t net_getbuf(NetBuf** out, uint32_t length, uint32_t flags);
uint32_t net_freebuf(NetBuf* chain, uint32_t flags);
uint32_t net_send(uint32_t id, const uint8_t destination[6], NetBuf* chain, uint32_t flags);
uint32_t net_ioctl(uint32_t id, int command, uint32_t value, bool on);
uint32_t net_join_group(uint32_t id, int n, uint8_t address_out[6]);
uint32_t net_leave_group(uint32_t id, int n, const uint8_t address[6]);

// The endpoint an id names, or null.
NetEndpoint* net_endpoint(uint32_t id);
const NetStats* net_stats();
// The station address; whether the controller reports link; free buffers in the pool.
const uint8_t* net_station();
bool net_link_up();
uint32_t net_free_buffers();
// The chip's multicast hash of an address: its bit in the 64-bit table.
int net_hash(const uint8_t address[6]);
// Routes the layer's messages to the self-test's text layer (the start-up installs it).
void net_text_hook();

// The driver's interrupt action (exposed for net_init's callers that chain it).
void net_action(uint32_t arg);
