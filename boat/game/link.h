// link.h -- the machine link between up to four boat-racer machines (units 0..3) and the
// transport under it. The link finds the other units, agrees on attract stages, merges track
// choices, forms a group, exchanges game seeds and runs the race in lockstep with one game
// message per frame. The console's transport has no network: it never opens, so the game runs
// alone or shows its link fault. A network (netcomm_SetNetwork) is what tests plug in: one in
// the process, or local sockets between unit processes (netcomm_LocalNetwork).
//
// All link and transport state of one machine lives in a NetlinkContext; the functions below
// work on the current one (the program's own unless a test switches with netlink_Use). What
// the link reads and writes of the rest of the game goes through the context's NetlinkHost.
#pragma once

#include <cstdint>

#include "boat/game/gameseed.h"

constexpr int NETLINK_UNITS = 4;
// Destinations: the multicast group, or nobody (this unit races alone).
constexpr int32_t NETLINK_TO_GROUP = 4;
constexpr int32_t NETLINK_ALONE = 97531;
// A received frames-to-run value is held to 1..this: it is a loop count of the frame loop.
constexpr int32_t NETLINK_MAX_FRAMES = 4;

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

// Message types: control messages 0..18, the game seed 19, the per-frame game message 20.
enum : int
{
  NETLINK_HEREIAM = 0,
  NETLINK_HEREIAM_REPLY = 1,
  NETLINK_ONLINE = 2,
  NETLINK_SEED = 3,
  NETLINK_ATTRACT_ENTER = 4,
  NETLINK_ATTRACT_REPLY = 5,
  NETLINK_ATTRACT_SYNC = 6,
  NETLINK_ATTRACT_ADVANCE = 7,
  NETLINK_ATTRACT_RESET = 8,
  NETLINK_SELECT_ENTER = 9,
  NETLINK_SELECT_TRACK = 10,
  NETLINK_SELECT_BOAT = 11,
  NETLINK_GAMESEED_GROUPSIZE = 12,
  NETLINK_GAMESEED_JOIN = 13,
  NETLINK_GAMESEED_GO = 14,
  NETLINK_PING = 15,
  NETLINK_RELINK = 16,
  NETLINK_END_RELINK = 17,
  NETLINK_ERROR = 18,
  NETLINK_GAMESEED = 19,
  NETLINK_GAMEMSG = 20,
};

// ---- messages (little-endian, sent whole)
// --------------------------------------------------------

struct NetlinkHeader
{
  uint16_t unit; // sender
  uint16_t type;
  uint32_t networkId; // sender's
};

struct NetlinkControlMsg
{
  NetlinkHeader header;
  uint32_t payload; // or two 16-bit halves
  uint32_t checkA, checkB;
  uint32_t online; // byte 20: HEREIAM_REPLY's online flag
};
static_assert(sizeof(NetlinkControlMsg) == 24);

struct NetlinkSeedMsg
{
  NetlinkHeader header;
  SeedHiscore hiscores[SEED_HISCORES];
  int16_t track;
  int16_t boat;
  float bestTimes[5];
  uint8_t joinCount;
  uint8_t level;
  int8_t flagsA;
  uint8_t twoBit;
  float random;
  float tuningB;
  float tuningA[5];
  uint8_t opB, opC, opE, opF;
  float sim[4];
  uint32_t byteD;
};
static_assert(sizeof(NetlinkSeedMsg) == 168);

// Bytes 0..51 and 88..207 of a boat's rigid body; 52..87 travel unfilled.
struct NetlinkMotion
{
  uint32_t flags;
  float mass, invMass, gravity;
  float rotation[9];
  float unfilled[9];
  float linearFriction[3], angularFriction[3], forceSum[3], torqueSum[3];
  float linearVelocity[3], angularVelocity[3], angularMomentum[3];
  float rotationB[9];
};
static_assert(sizeof(NetlinkMotion) == 208);

// What a machine knows of one racer's motion: the message's snapshot.
struct NetlinkSnapshot
{
  NetlinkMotion motion;
  float orient[12]; // position, then the 3 x 3 rotation
  float firstPos[3];
  float firstHullDir[3];
  uint32_t racerFlags[16];
};

struct NetlinkGameMsg
{
  NetlinkHeader header;
  uint32_t frame;
  uint8_t controls[28]; // this frame's
  uint8_t previous[28]; // the sender's racer's, of its previous frame
  int32_t framesToRun;
  NetlinkMotion motion;
  uint8_t unfilled[68];
  float orient[12];
  float firstPos[3];
  float firstHullDir[3];
  uint32_t racerFlags[16];
};
static_assert(sizeof(NetlinkGameMsg) == 484);

// ---- what the link needs of the game
// -------------------------------------------------------------

struct NetlinkHost
{
  virtual ~NetlinkHost() = default;
  // The state manager's current mode.
  virtual int32_t Mode() = 0;
  // An operator adjustment word (0: our unit, 1: link off).
  virtual uint32_t Adjustment(int index) = 0;
  // The group's seeds (the game's netlink_Seeds).
  virtual SeedTable& Seeds() = 0;
  // The program's and the open world file's check values.
  virtual uint32_t CheckA() = 0;
  virtual uint32_t CheckB() = 0;
  // Our seed: the chosen track's table, track, boat and the operator's settings.
  virtual void FillSeed(GameSeed* seed) = 0;
  // Player 0's controls of this frame, and our racer's (its previous frame's).
  virtual void Player0Controls(uint8_t out[28]) = 0;
  virtual void LocalRacerControls(uint8_t out[28]) = 0;
  // A unit's racer takes controls (a message's), or loses them (dropped).
  virtual void SetRacerControls(int unit, const uint8_t controls[28]) = 0;
  virtual void ClearRacerControls(int unit) = 0;
  // Player 0's controls into the local racer.
  virtual void CopyPlayer0ToLocal() = 0;
  // This machine's state of a unit's racer.
  virtual void Snapshot(int unit, NetlinkSnapshot* out) = 0;
  virtual void ShowOutOfSync(int unit) = 0;
  // Statistics: a race's first sync report, a unit dropped in a race.
  virtual void CountSyncReport() = 0;
  virtual void CountDrop() = 0;
  // One debug line.
  virtual void Print(const char* line) = 0;
  // The tick count (1/60 s) the link's two clocks run on.
  virtual uint32_t Ticks() = 0;
  // Between passes of the waits for the group's messages.
  virtual void Idle() {}
};

// ---- the transport's network
// ---------------------------------------------------------------------

// A network under the transport: opened under a unit number, it gives this machine a network id
// and carries messages to the addressed machines, which it queues with netcomm_Enqueue.
struct NetcommNetwork
{
  virtual ~NetcommNetwork() = default;
  // Non-zero when open; networkId is this machine's.
  virtual int Open(uint32_t unit, uint32_t* networkId) = 0;
  virtual void Close() {}
  // Non-zero when the unit can be reached under the network id.
  virtual int Register(uint32_t networkId, uint32_t unit) = 0;
  // 1 when the group was joined (or left).
  virtual int SetMulticast(int join) = 0;
  // Mode 0 everyone, 1 one unit, 2 the multicast group, 3 one network id.
  virtual void Deliver(int mode, uint32_t destination, const void* message, uint32_t size) = 0;
  // Queues what has arrived since (networks that deliver straight into the queues have none).
  virtual void Poll() {}
};

// ---- state
// ----------------------------------------------------------------------------------------

struct LinkState
{
  uint8_t open;
  uint8_t online;
  uint8_t unit;
  uint8_t mask;
  uint8_t linkCount;
  uint8_t linkMask;
  uint16_t knownMask;
  uint32_t networkIds[NETLINK_UNITS]; // 0: unknown
  uint8_t groupCount;
  uint8_t groupLocked;
  uint16_t groupMask;
  uint32_t lastPing[NETLINK_UNITS];
};

struct NetlinkModule
{
  LinkState link;
  uint32_t status;
  int32_t unit; // our unit (also in the link state)
  int32_t open;
  int32_t selectedTrack; // -1 none
  uint32_t selectMask;
  int32_t chosenBoat;
  int32_t destination;
  uint32_t raceFrame;
  uint32_t receivedMask;
  int32_t framesGiven;
  int32_t framesToRun; // the value returned
  uint32_t syncReported;
  // The state manager's: a linked unit entered attract mode or asked for a restart or for the
  // next stage; the group's attract sync count.
  uint8_t attractEntered, attractAdvance, attractReset;
  uint16_t attractCount;
  int32_t raceFlag, gameFlag;
  uint32_t checkA, checkB;
  uint32_t lastOurPing;
  uint32_t pingNow;
  // The ping clock and the resend clock: their start on the host's tick count.
  uint32_t pingStart, resendStart;
};

using NetcommReceive = int (*)(const void* message, uint32_t sender, uint32_t size);

constexpr int NETCOMM_SLOTS = 30;
constexpr uint32_t NETCOMM_SLOT_BYTES = 512;

struct NetcommSlot
{
  uint32_t used; // the message's size while the slot holds one
  uint32_t sender;
  uint8_t message[NETCOMM_SLOT_BYTES];
};
static_assert(sizeof(NetcommSlot) == 520);

struct NetcommState
{
  uint32_t enabled;
  uint32_t multicast;
  uint32_t unit;
  NetcommReceive callback;
  uint32_t addressing[12]; // words 0..3: each unit's network id
  NetcommSlot queue[NETCOMM_SLOTS];
};

struct NetcommConfig
{
  uint32_t unit;
  uint32_t networkId; // written back
};

struct NetlinkContext
{
  NetcommState comm;
  NetcommNetwork* network; // the machine's; not cleared by a reset
  NetlinkModule module;
  NetlinkHost* host;
  NetlinkControlMsg control;
  NetlinkSeedMsg seedMsg;
  NetlinkGameMsg gameMsg;
};

// The current machine; netlink_Use makes another current (nullptr: the program's own) and
// returns the previous one.
NetlinkContext& netlink_Current();
NetlinkContext* netlink_Use(NetlinkContext* context);
// The program's host: the game's own state.
NetlinkHost& netlink_GameHost();
NetlinkModule& netlink_Module();

// ---- transport
// -------------------------------------------------------------------------------------

int netcomm_ModuleInit();
void netcomm_Reset();
// The machine's network (nullptr: none, the console's).
void netcomm_SetNetwork(NetcommNetwork* network);
// The network of test runs between unit processes over local sockets (CONSOLE_LINK), or nullptr
// when the setting is unset. The program's machine takes it at netcomm_ModuleInit.
NetcommNetwork* netcomm_LocalNetwork();
// Non-zero when open; config.networkId is this machine's then.
int netcomm_Open(NetcommConfig* config, NetcommReceive callback);
int netcomm_RegisterUnit(uint32_t networkId, uint32_t unit);
int netcomm_SetMulticast(int join);
// 0 when the message went out, 1 when it did not.
int netcomm_Send(int mode, uint32_t destination, const void* message, uint32_t size);
// Hands the queued messages to the callback; how many slots held one.
int netcomm_ProcessReceived();
// The network's receive path: a message into a free slot of a machine's queue; 0 when it was
// dropped (closed, too large, queue full).
int netcomm_Enqueue(NetlinkContext* to, uint32_t sender, const void* message, uint32_t size);

// ---- link
// -------------------------------------------------------------------------------------------

int netlink_ModuleInit();
int netlink_Init();
void netlink_Reset();
int netlink_ReceiveGameMsgs(int framesToRun);
void netlink_SendGameMsg();
int netlink_Send(int type, int mode, int destination);
void netlink_SendError(int code, int unit);
void netlink_PrepareGameSeed();
int netlink_SendGameSeed();
void netlink_ElectMaster();
void netlink_LockGroup(int locked);
void netlink_ResetGroup(int leaveMulticast);
int netlink_UpdateGroup(int add, int unit);
void netlink_UpdateLink(int add, int unit, uint32_t networkId);
void netlink_UpdateSelectMask(int add, uint32_t mask);
void netlink_SetUnitState(int unit);
void netlink_CheckPings();
// The motion-sync check of a game message from a unit; its error bits.
uint32_t netlink_CheckMotionSync(const NetlinkGameMsg& message, int unit, uint32_t bit);
// Each component: both non-zero -> ratio within 0.99999..1.00001, else difference within 1e-5.
bool netlink_CompareMotion(const float* mine, const float* his, int count);
// The transport's callback: 1 when consumed, 0 to keep the message queued.
int netlink_Receive(const void* message, uint32_t sender, uint32_t size);
// A game message that passed the receive checks: 1 consumed, 0 kept for the next frame.
int netlink_ReceiveGameMsg(const NetlinkGameMsg& message);
uint32_t netlink_GetOurMask();
uint32_t netlink_GetOnlineMask();
uint32_t netlink_GetLinkMask();
int netlink_GetGroupCount();
int netlink_GetLinkCount();
// 3 ourselves, 1 invalid or never on the link, 2 dropped, 0 on the link.
int netlink_GetUnitStatus(int unit);
// A pass of a wait for other units' messages (the host's idle step), and the clock such waits
// run on (ticks of 1/60 s).
void netlink_Idle();
uint32_t netlink_Ticks();
// One debug line through the current machine's host.
__attribute__((format(printf, 1, 2))) void netlink_Printf(const char* format, ...);
