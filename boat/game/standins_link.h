// standins_link.h -- STAND-IN of the machine link and its transport until they are built: a
// machine that always runs alone. The link's status word says so (bit 0, switched off, with
// the operator's link-off adjustment; else bits 1 and 2, the transport could not open, as the
// console has no transport). Every send is recorded and nothing goes out. A test may give it
// a group and deliver the other units' messages (SetGroup).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Link status bits.
enum : uint32_t
{
  NETLINK_OFF = 1u << 0,
  NETLINK_OPEN_FAILED = 1u << 1,
  NETLINK_CHECK_FAILED = 1u << 2,
  NETLINK_OTHER_PROGRAM = 1u << 3,
  NETLINK_SAME_UNIT = 1u << 4,
  NETLINK_UNIT_DROPPED = 1u << 5,
  NETLINK_OTHER_WORLD = 1u << 6,
};

// Control message types the state manager sends.
enum : int
{
  NETLINK_HEREIAM = 0,
  NETLINK_ONLINE = 2,
  NETLINK_ATTRACT_ENTER = 4,
  NETLINK_ATTRACT_SYNC = 6,
  NETLINK_ATTRACT_RESET = 8,
  NETLINK_SELECT_ENTER = 9,
  NETLINK_SELECT_EXIT = 11,
  NETLINK_GROUP_SIZE = 12,
  NETLINK_UNIT_WAIT = 16,
  NETLINK_UNIT_BACK = 17,
};

// What the state manager reads and clears of the link.
struct NetlinkState
{
  uint32_t status;
  int32_t unit;          // operator adjustment 0
  int32_t open;          // transport open
  int32_t selectedTrack; // -1 none
  int32_t raceFlag;
  int32_t gameFlag;
  // The three attract requests: a linked unit entered attract mode or asked for a restart
  // (both restart the sequence) or for the next stage.
  uint8_t attractEntered, attractReset, attractAdvance;
  uint16_t attractCount; // the group's attract sync count
  int32_t framesToRun;
};
extern NetlinkState netlink_State;

// Start-up table entries. 1.
int netlink_ModuleInit();
int netcomm_ModuleInit();
// Link start: 0 with the link off (status bit 0) or when the transport does not open (bits 1
// and 2); 1 when open (never, here).
int netlink_Init();
void netlink_Reset();
// A control message of a type (mode 0 everyone, 1 a unit, 2 the group, 3 a network id);
// recorded; 1 (not sent) while the transport is closed.
int netlink_Send(int type, int mode, int destination);
// The error message with a code and our unit (nothing for code 0 or a closed transport).
void netlink_SendError(int code, int unit);
// The frame loop's per-frame link: frames to run (as given: nothing arrives) and the game
// message (nothing to send alone).
int netlink_ReceiveGameMsgs(int framesToRun);
void netlink_SendGameMsg();
// The units on the link and in our group (1: ourselves).
int netlink_GetLinkCount();
int netlink_GetGroupCount();
uint32_t netlink_GetOnlineMask();
// 3 for ourselves, 1 for an invalid unit or one never on the link.
int netlink_GetUnitStatus(int unit);
void netlink_ResetGroup(int leaveMulticast);
// Hands queued messages to the link (none arrive); how many slots held one.
int netcomm_ProcessReceived();

namespace standin_link
{
// The sends so far, one line each ("send 4 0 0", "error 1 0").
std::vector<std::string>& Log();
// A test's transport: the units in our group (1 by default) and what delivers the other
// units' messages, called by every netcomm_ProcessReceived (none by default).
void SetGroup(int units, void (*receive)());
} // namespace standin_link
