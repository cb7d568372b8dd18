// st_net.h -- the network tests: the controller's loopback, the cable, and the discovery of
// the other cabinets on the link, on the packet layer directly.
//
// Serves the self-test's menu: net_loop_test, net_discover, net_node, net_result_text,
// st_net_test.
#pragma once

#include <cstdint>

struct StMenu;

// Loopback result codes.
enum : int
{
  NET_LOOP_OPEN = -1,
  NET_LOOP_ALLOC = -2,
  NET_LOOP_SEND = -3,
  NET_LOOP_NONE = -4,
  NET_LOOP_DATA = -5,
  NET_LOOP_NODE = -6,
};

// Discovery steps.
constexpr uint32_t NET_DISCOVER_START = 0x10000, NET_DISCOVER_STOP = 0x30000;
constexpr int NET_NODES = 8;

struct NetNode
{
  uint8_t address[6];
  uint8_t used;
  uint8_t pad;
  uint32_t sent, received;
  char texts[3][16]; // identity and the two set-up texts, as received: no terminator needed
};
static_assert(sizeof(NetNode) == 64);

// 0, or a code above. `mode` 0x2000 (internal loop), 2 (the other loop) or both.
int net_loop_test(uint32_t mode);
// The other cabinets found, -6 when the table is full, -1 to -3 for set-up failures.
int net_discover(uint32_t step);
// Entry i of the node table (0 this cabinet), or null.
const NetNode* net_node(int i);
// The word shown for a loopback result.
const char* net_result_text(int code);
// This cabinet's three texts as it announces them.
void net_own_texts(char texts[3][16]);

int st_net_test(const StMenu* entry);
