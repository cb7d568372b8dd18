// link.cpp -- the machine link's start-up, control messages, link and group membership and
// the receive rules. Every field a message brings is checked before it indexes anything.
#include "boat/game/link.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "boat/game/statemgr.h"

namespace
{
// Both count in ticks of the host's clock. netlink_Init starts the ping clock this far in the
// past, at a different distance for each unit number.
constexpr uint32_t PING_STAGGER = 111;
constexpr uint32_t PING_START = 27;
// The last valid index, itself allowed. Acceptable also lets a track of -1 through, which means no
// choice, but a boat must be at least 0.
constexpr int TRACK_LAST = 12;
constexpr int BOAT_LAST = 12;

// The program's machine as the start-up entry leaves it, for a frame loop that runs before it.
NetlinkContext ProgramStart()
{
  // The braces zero the whole context, so host is null and H() falls back to the game's own host.
  // The lines below set what must not be zero; group and masks describe unit 0 alone.
  NetlinkContext c{};
  c.module.selectedTrack = -1;
  c.module.framesGiven = c.module.framesToRun = 1;
  c.module.destination = NETLINK_ALONE;
  c.module.link.groupCount = 1;
  c.module.link.groupMask = 1;
  c.module.link.mask = 1;
  return c;
}

NetlinkContext s_program = ProgramStart();
NetlinkContext* s_current = &s_program;

// C, M, L and H look up s_current on each call. A reference kept from one of them still points at
// the old machine after netlink_Use has switched.
NetlinkContext& C()
{
  return *s_current;
}

NetlinkModule& M()
{
  return s_current->module;
}

LinkState& L()
{
  return s_current->module.link;
}

NetlinkHost& H()
{
  return s_current->host ? *s_current->host : netlink_GameHost();
}

uint32_t Bit(int unit)
{
  return 1u << unit;
}

bool ValidUnit(int unit)
{
  return unit >= 0 && unit < NETLINK_UNITS;
}

// Both tests count: RememberId stores a network id after a mere hello, before the unit has its bit
// in linkMask.
bool Linked(int unit)
{
  return ValidUnit(unit) && L().networkIds[unit] != 0 && (L().linkMask & Bit(unit));
}

bool InGroup(int unit)
{
  return ValidUnit(unit) && (L().groupMask & Bit(unit));
}

// Stores the time netlink_Receive took when the message came in, not a new reading of the clock.
void RefreshPing(int unit)
{
  if (ValidUnit(unit))
    L().lastPing[unit] = M().pingNow;
}

// A lower value comes first. TakeTrack replaces our track on a strictly lower value, so on a tie
// ours stays.
int32_t TrackPriority(int32_t track)
{
  return gameseed_TrackPriority(track);
}

// A linked unit's track choice: taken when we have none or when it comes first.
void TakeTrack(int32_t track)
{
  // -1 is a linked unit saying it has no choice yet, which must not wipe ours.
  if (track < 0)
    return;
  if (M().selectedTrack < 0)
  {
    netlink_Printf("NETLINK: Setting our track number to %d\n", track);
    M().selectedTrack = track;
  }
  else if (TrackPriority(track) < TrackPriority(M().selectedTrack))
  {
    netlink_Printf("NETLINK: Overwrote selected track %d, with %d\n", M().selectedTrack, track);
    M().selectedTrack = track;
  }
}

// Zeroes the whole link state, then makes us a group of one: unit 2 gets mask 4, groupMask 4 and
// groupCount 1. M().unit must be set before. Because open falls to 0, netlink_Send and
// netlink_SendError do nothing until netlink_Init opens the link again, and linkMask stays 0 even
// for us until ONLINE is sent.
void ClearState()
{
  const int32_t unit = M().unit;
  M().link = LinkState{};
  L().unit = static_cast<uint8_t>(unit);
  L().mask = static_cast<uint8_t>(Bit(unit));
  L().groupCount = 1;
  L().groupMask = static_cast<uint16_t>(Bit(unit));
}

// Stamps our unit into the three reusable messages, so it has to run after M().unit is set. The
// seed and game headers also get network id 0 here; SetNetworkId fills it in once the transport is
// open.
void SetHeaders()
{
  NetlinkContext& c = C();
  const uint16_t unit = static_cast<uint16_t>(M().unit);
  c.control.header.unit = unit;
  c.seedMsg.header = {unit, NETLINK_GAMESEED, 0};
  c.gameMsg.header = {unit, NETLINK_GAMEMSG, 0};
}

// The id must be the same in our own table slot and in all three headers: netlink_Receive knows
// our own messages by comparing a header's id with that slot.
void SetNetworkId(uint32_t id)
{
  L().networkIds[M().unit] = id;
  C().control.header.networkId = id;
  C().seedMsg.header.networkId = id;
  C().gameMsg.header.networkId = id;
}

// The size a message type must have.
uint32_t SizeOf(int type)
{
  if (type == NETLINK_GAMESEED)
    return sizeof(NetlinkSeedMsg);
  if (type == NETLINK_GAMEMSG)
    return sizeof(NetlinkGameMsg);
  return sizeof(NetlinkControlMsg);
}

// The fields of a message that index tables or name units: false (with its line) when one is
// out of range.
bool Acceptable(const uint8_t* bytes, uint32_t size)
{
  // Copied out because the bytes need not be aligned for the struct. The caller has already made
  // sure that a whole header is there.
  NetlinkHeader h;
  std::memcpy(&h, bytes, sizeof(h));
  // The size must match exactly: 168 for a seed, 484 for a game message, 24 for the rest. The full
  // copies below and in netlink_Receive rely on it.
  if (size != SizeOf(h.type))
  {
    netlink_Printf("NETLINK: Dropped a type %d msg of %u bytes\n", h.type, size);
    return false;
  }
  if (h.unit >= NETLINK_UNITS)
  {
    netlink_Printf("NETLINK: Dropped a msg from invalid unit %d\n", h.unit);
    return false;
  }
  // These defaults pass the range tests below, so a type that carries no track or boat is not held
  // back by them.
  int32_t track = -1;
  int32_t boat = 0;
  if (h.type == NETLINK_GAMESEED)
  {
    NetlinkSeedMsg s;
    std::memcpy(&s, bytes, sizeof(s));
    track = s.track;
    boat = s.boat;
  }
  else if (h.type < NETLINK_GAMESEED)
  {
    NetlinkControlMsg m;
    std::memcpy(&m, bytes, sizeof(m));
    // The upper half is read as signed: 0xffff0002 gives track -1, while without the cast it would
    // be 65535 and be dropped.
    if (h.type == NETLINK_SEED)
      track = static_cast<int16_t>(m.payload >> 16);
    else if (h.type == NETLINK_SELECT_TRACK)
      track = static_cast<int32_t>(m.payload);
    else if (h.type == NETLINK_ERROR && (m.payload >> 16) >= NETLINK_UNITS)
    {
      netlink_Printf("NETLINK: Dropped an error msg naming invalid unit %u\n", m.payload >> 16);
      return false;
    }
  }
  if (track < -1 || track > TRACK_LAST)
  {
    netlink_Printf("NETLINK: Dropped a type %d msg with invalid track %d\n", h.type, track);
    return false;
  }
  if (boat < 0 || boat > BOAT_LAST)
  {
    netlink_Printf("NETLINK: Dropped a type %d msg with invalid boat %d\n", h.type, boat);
    return false;
  }
  return true;
}

// Sends the shared control message as it stands, so the caller must have filled it first. The
// result is 0 when it went out, 1 when not.
int SendControl(int mode, int destination)
{
  return netcomm_Send(mode, static_cast<uint32_t>(destination), &C().control,
                      sizeof(NetlinkControlMsg));
}

// The start-up checks of a hello: false when one failed (the status bits say which).
void CheckHello(const NetlinkControlMsg& m)
{
  // Each mismatch adds its own bit beside NETLINK_CHECK_FAILED, so several can show at once.
  // Nothing is returned; callers ask HelloErrors afterwards.
  if (m.checkA != M().checkA)
    M().status |= NETLINK_CHECK_FAILED | NETLINK_OTHER_PROGRAM;
  if (m.header.unit == M().unit)
    M().status |= NETLINK_CHECK_FAILED | NETLINK_SAME_UNIT;
  if (m.checkB != M().checkB)
    M().status |= NETLINK_CHECK_FAILED | NETLINK_OTHER_WORLD;
}

// NETLINK_CHECK_FAILED is not tested, since a failed open sets it too. The bits are not cleared
// per hello: after one bad hello, ids from later hellos are not stored either while we are
// offline.
bool HelloErrors()
{
  return (M().status & (NETLINK_OTHER_PROGRAM | NETLINK_SAME_UNIT | NETLINK_OTHER_WORLD)) != 0;
}

// After we are online: a hello counts only with our check values and another unit number.
bool HelloMatches(const NetlinkControlMsg& m)
{
  return m.checkA == M().checkA && m.checkB == M().checkB && m.header.unit != M().unit;
}

// The first id stays: 0 means unknown, and a later hello cannot replace a stored id.
// netlink_UpdateLink does overwrite it.
void RememberId(int unit, uint32_t id)
{
  if (L().networkIds[unit] == 0)
    L().networkIds[unit] = id;
}

// Dropping a unit sets NETLINK_UNIT_DROPPED on the way through netlink_UpdateLink. A unit that
// announces its turning off is no fault, so the status from before is put back.
void DropUnitKeepingStatus(int unit)
{
  const uint32_t status = M().status;
  netlink_SetUnitState(unit);
  M().status = status;
}

void ReceiveError(const NetlinkControlMsg& m, int sender)
{
  // The code is in the lower half and the unit it names in the upper: 0x00030002 is code 2 about
  // unit 3. Acceptable has already held the named unit below NETLINK_UNITS.
  const int code = static_cast<int>(m.payload & 0xffff);
  const int named = static_cast<int>(m.payload >> 16);
  switch (code)
  {
  case 4:
    netlink_Printf("NETLINK: Unit %d, is turning off, kicking him off the link!\n", named);
    DropUnitKeepingStatus(named);
    // Forgets the unit altogether, so netlink_GetUnitStatus answers 1 for it and not 2 (dropped).
    L().knownMask = L().linkMask;
    break;
  case 1:
    // The id must be the one we hold for that unit number, so a message from another machine using
    // the same number does not drop the unit.
    if (L().networkIds[sender] != 0 && L().networkIds[sender] == m.header.networkId)
    {
      netlink_Printf("NETLINK: Unit %d, is switching to the error state\n", sender);
      netlink_SetUnitState(sender);
      // netlink_SetUnitState returns early for a unit that is known but not linked, and its id
      // would then stay. Cleared here, it can be learnt anew from the next hello.
      L().networkIds[sender] = 0;
    }
    break;
  case 2:
  case 3:
    if (!Linked(sender))
      break;
    if (named != M().unit)
    {
      netlink_Printf("NETLINK: error msg received, from unit %d, kicking unit %d off the link\n",
                     sender, named);
      netlink_SetUnitState(named);
    }
    else
    {
      // The sender wants us off the link. We cannot drop ourselves, so we drop all the others,
      // which leaves this machine alone.
      netlink_Printf(
          "NETLINK: error msg received, from unit %d, kicking everyone but me off the link\n",
          sender);
      for (int u = 0; u < NETLINK_UNITS; ++u)
        if (u != M().unit && Linked(u))
          netlink_SetUnitState(u);
    }
    break;
  default:
    break;
  }
}

// Starts from an empty seed, so whatever the message does not carry is zero. Each memcpy takes its
// length from the destination, so arrays in both structs must keep equal sizes.
void ToGameSeed(const NetlinkSeedMsg& w, GameSeed* s)
{
  *s = GameSeed{};
  std::memcpy(s->hiscores, w.hiscores, sizeof(s->hiscores));
  s->track = w.track;
  s->boat = w.boat;
  std::memcpy(s->bestTimes, w.bestTimes, sizeof(s->bestTimes));
  s->joinCount = w.joinCount;
  s->level = w.level;
  s->flagsA = static_cast<uint8_t>(w.flagsA);
  s->twoBit = w.twoBit;
  // Travels as 32 bits; the lowest byte is kept.
  s->byteD = static_cast<uint8_t>(w.byteD);
  s->random = w.random;
  s->tuningB = w.tuningB;
  std::memcpy(s->tuningA, w.tuningA, sizeof(s->tuningA));
  s->opB = w.opB;
  s->opC = w.opC;
  s->opE = w.opE;
  s->opF = w.opF;
  std::memcpy(s->sim, w.sim, sizeof(s->sim));
}

// Runs after the checks in netlink_Receive, so sender is 0..3 and can index tables. What a message
// may do depends on whether we are online, on the game's mode and on whether its sender is linked.
void ReceiveControl(const NetlinkControlMsg& m)
{
  const int sender = m.header.unit;
  const int32_t mode = H().Mode();
  const bool online = L().online != 0;
  // One bit per unit, so a payload cannot name units beyond 0..3.
  const uint32_t mask = m.payload & 0xf;
  switch (m.header.type)
  {
  // While offline, a mismatch is recorded as a start-up fault; once online, a hello that does not
  // fit is merely not remembered.
  case NETLINK_HEREIAM:
    if (!online)
    {
      CheckHello(m);
      if (!HelloErrors())
        RememberId(sender, m.header.networkId);
    }
    else if (HelloMatches(m))
      RememberId(sender, m.header.networkId);
    netlink_Printf("NETLINK: Recd HereIAm from unit %d\n", sender);
    // Answered by network id (mode 3), because the sender's unit number may not be registered with
    // the transport yet.
    netlink_Send(NETLINK_HEREIAM_REPLY, 3, static_cast<int>(m.header.networkId));
    break;
  case NETLINK_HEREIAM_REPLY:
    if (!online)
      CheckHello(m);
    if (!HelloErrors() && (!online || HelloMatches(m)))
    {
      // A sender that is already online is linked at once. One that is not has just its id stored,
      // and is linked when its ONLINE message arrives.
      if (m.online & 0xff)
        netlink_UpdateLink(1, sender, m.header.networkId);
      else
        RememberId(sender, m.header.networkId);
    }
    netlink_Printf("NETLINK: Recd HereIAmReply from unit %d\n", sender);
    break;
  case NETLINK_ONLINE:
    // Without an id from an earlier hello the unit cannot be registered, so its ONLINE has no
    // effect.
    if (L().networkIds[sender] != 0)
    {
      netlink_UpdateLink(1, sender, L().networkIds[sender]);
      if (online && mode == STATEMGR_FRONTEND)
        netlink_Send(NETLINK_SEED, 1, sender);
    }
    netlink_Printf("NETLINK: Recd Online from unit %d\n", sender);
    break;
  case NETLINK_SEED:
    if (!online || !Linked(sender))
      break;
    // The sender puts its own bit in the lower half, so a SEED also marks it as choosing.
    netlink_UpdateSelectMask(1, m.payload & 0xf);
    TakeTrack(static_cast<int16_t>(m.payload >> 16));
    netlink_Printf("NETLINK: Recd SEED from unit %d\n", sender);
    break;
  case NETLINK_ATTRACT_ENTER:
  case NETLINK_ATTRACT_REPLY:
    if (!online || mode != STATEMGR_ATTRACT || !Linked(sender))
      break;
    // The enter is answered, the reply is not; answering both would keep two units sending replies
    // to each other without end.
    if (m.header.type == NETLINK_ATTRACT_ENTER)
    {
      netlink_Printf("NETLINK: Recd AttractEnter from unit %d\n", sender);
      netlink_Send(NETLINK_ATTRACT_REPLY, 1, sender);
    }
    else
      netlink_Printf("NETLINK: Recd AttractReply from unit %d\n", sender);
    netlink_UpdateGroup(1, sender);
    M().attractEntered = 1;
    break;
  case NETLINK_ATTRACT_SYNC:
    if (!online)
      break;
    if (mode == STATEMGR_ATTRACT && Linked(sender))
    {
      ++M().attractCount;
      netlink_Printf("NETLINK: Recd AttractSync, sync count = %d!\n", M().attractCount);
    }
    RefreshPing(sender);
    break;
  case NETLINK_ATTRACT_ADVANCE:
    if (online && mode == STATEMGR_ATTRACT && Linked(sender))
    {
      M().attractAdvance = 1;
      netlink_Printf("NETLINK: Recd AttractAdvance!\n");
    }
    break;
  case NETLINK_ATTRACT_RESET:
    if (online && mode == STATEMGR_ATTRACT && Linked(sender))
    {
      M().attractReset = 1;
      netlink_Printf("NETLINK: Recd AttractReset!\n");
    }
    break;
  case NETLINK_SELECT_ENTER:
    if (!online || !Linked(sender))
      break;
    netlink_Printf("NETLINK: Recd SelectEnter from unit %d\n", sender);
    // Bits we already hold mean a repeat; stopping here keeps us from sending our track again for
    // it.
    if ((M().selectMask & mask) == mask)
      break;
    netlink_UpdateSelectMask(1, mask);
    // A unit that has gone on to choosing no longer takes part in the attract group.
    if (mode == STATEMGR_ATTRACT)
      netlink_UpdateGroup(0, sender);
    else if (mode == STATEMGR_GAMESEED && !L().groupLocked)
    {
      if (M().selectedTrack >= 0)
        netlink_Send(NETLINK_SELECT_TRACK, 1, sender);
      else
      {
        // Our own seed's track goes out; the selection stays none.
        M().selectedTrack = H().Seeds().seeds[M().unit].track;
        // netlink_Send builds the payload from M().selectedTrack, so the track is lent to it for
        // this one call.
        netlink_Send(NETLINK_SELECT_TRACK, 1, sender);
        M().selectedTrack = -1;
      }
    }
    else if (mode == STATEMGR_FRONTEND && M().selectedTrack >= 0)
      netlink_Send(NETLINK_SELECT_TRACK, 1, sender);
    break;
  case NETLINK_SELECT_TRACK:
    if (!online || !Linked(sender))
      break;
    netlink_Printf("NETLINK: Recd SelectTrack from unit %d\n", sender);
    TakeTrack(static_cast<int32_t>(m.payload));
    break;
  case NETLINK_SELECT_BOAT:
    if (!online || !Linked(sender))
      break;
    netlink_Printf("NETLINK: Recd SelectBoat from unit %d\n", sender);
    // When this clears the last choosing unit, the selected track goes back to -1 as well.
    netlink_UpdateSelectMask(0, mask);
    if (mode == STATEMGR_GAMESEED && !L().groupLocked)
    {
      netlink_Send(NETLINK_GAMESEED_JOIN, 1, sender);
      netlink_UpdateGroup(1, sender);
    }
    break;
  case NETLINK_GAMESEED_GROUPSIZE:
  {
    if (!Linked(sender) || mode != STATEMGR_GAMESEED || !L().groupLocked)
      break;
    netlink_Printf("NETLINK: Recd GameseedGroupsize from unit %d\n", sender);
    // Merges the sender's view of the group into ours: with ours at 3 and a mask of 7, unit 2 is
    // added. Units we are not linked with are refused by netlink_UpdateGroup.
    for (int u = 0; u < NETLINK_UNITS; ++u)
      if ((mask & Bit(u)) && !InGroup(u))
        netlink_UpdateGroup(1, u);
    SeedTable& seeds = H().Seeds();
    // We broadcast our group once per sender. The bit stops a further broadcast when the same unit
    // reports again, so the exchange comes to an end.
    if (!(seeds.groupSizeMask & Bit(sender)))
    {
      seeds.groupSizeMask = static_cast<uint16_t>(seeds.groupSizeMask | Bit(sender));
      ++seeds.groupSizeCount;
      netlink_Send(NETLINK_GAMESEED_GROUPSIZE, 0, 0);
    }
    break;
  }
  case NETLINK_GAMESEED_JOIN:
    if (!Linked(sender))
      break;
    netlink_Printf("NETLINK: Recd GameseedJoin from unit %d\n", sender);
    // The call returns 1 only when the unit was not in the group before, so a repeated join is not
    // counted twice.
    if (mode == STATEMGR_GAMESEED && netlink_UpdateGroup(1, sender))
    {
      GameSeed& ours = H().Seeds().seeds[M().unit];
      ++ours.joinCount;
    }
    break;
  case NETLINK_GAMESEED_GO:
  {
    if (!Linked(sender) || mode != STATEMGR_GAMESEED)
      break;
    SeedTable& seeds = H().Seeds();
    // A GO that is already recorded is left alone, so a resend does not raise goCount.
    if ((seeds.goMask & mask) == mask && mask)
      break;
    seeds.goMask = static_cast<uint16_t>(seeds.goMask | mask);
    ++seeds.goCount;
    netlink_Printf("NETLINK: Recd GAMESEED_GO from unit %d, count = %d\n", sender, seeds.goCount);
    RefreshPing(sender);
    break;
  }
  case NETLINK_PING:
    RefreshPing(sender);
    break;
  case NETLINK_RELINK:
    if (!online)
      break;
    // A linked sender gets no answer, which ends the exchange: the first RELINK links it and is
    // answered by a broadcast, and that answer finds the other side already linked or links us
    // there.
    if (L().linkMask & Bit(sender))
      netlink_Printf("NETLINK: Recd RELINK msg\n");
    else if (m.payload != 0)
    {
      netlink_UpdateLink(1, sender, m.payload);
      netlink_Send(NETLINK_RELINK, 0, 0);
    }
    break;
  case NETLINK_END_RELINK:
    if (online && Linked(sender) && mode == STATEMGR_FRONTEND)
      netlink_Send(NETLINK_SEED, 1, sender);
    netlink_Printf("NETLINK: Recd END_RELINK from unit %d\n", sender);
    break;
  case NETLINK_ERROR:
    ReceiveError(m, sender);
    break;
  default:
    break;
  }
}

void ReceiveSeed(const NetlinkSeedMsg& w)
{
  const int sender = w.header.unit;
  if (!L().online || !Linked(sender))
    return;
  netlink_Printf("NETLINK: Recd GAMESEED from unit %d\n", sender);
  SeedTable& seeds = H().Seeds();
  // One seed per unit is taken, and only from our group; the bit in seeds.mask keeps units equal
  // to the number of seeds held until a drop undoes both.
  if (H().Mode() != STATEMGR_GAMESEED || !InGroup(sender) || (seeds.mask & Bit(sender)))
    return;
  seeds.mask = static_cast<uint16_t>(seeds.mask | Bit(sender));
  ++seeds.units;
  netlink_Printf("NETLINK: We have received %d gameseeds\n", seeds.units);
  ToGameSeed(w, &seeds.seeds[sender]);
  seeds.arrived[sender] = 1;
  RefreshPing(sender);
}
} // namespace

// ---- the program's machine and its state
// ----------------------------------------------------------

NetlinkContext& netlink_Current()
{
  return *s_current;
}

// Hand the returned pointer back in a later call to restore the machine that was current before.
NetlinkContext* netlink_Use(NetlinkContext* context)
{
  NetlinkContext* previous = s_current;
  s_current = context ? context : &s_program;
  return previous;
}

NetlinkModule& netlink_Module()
{
  return M();
}

// A line longer than 255 characters is cut, since vsnprintf never writes past the buffer and ends
// it with a zero.
void netlink_Printf(const char* format, ...)
{
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  H().Print(line);
}

// Clears the module, the three messages and the host's seeds, but leaves the context's transport,
// network and host alone. The link is not opened; netlink_Init does that.
int netlink_ModuleInit()
{
  NetlinkContext& c = C();
  c.module = NetlinkModule{};
  std::memset(&c.control, 0, sizeof(c.control));
  std::memset(&c.seedMsg, 0, sizeof(c.seedMsg));
  std::memset(&c.gameMsg, 0, sizeof(c.gameMsg));
  std::memset(&H().Seeds(), 0, sizeof(SeedTable));
  // The remainder keeps the unit in 0..3: a setting of 6 gives unit 2. It must come before
  // ClearState and SetHeaders, which both read it.
  M().unit = static_cast<int32_t>(H().Adjustment(0) % NETLINK_UNITS);
  ClearState();
  SetHeaders();
  M().selectedTrack = -1;
  M().framesGiven = M().framesToRun = 1;
  M().destination = NETLINK_ALONE;
  return 1;
}

// Returns 1 with the link open. On 0 the status tells a link switched off from a transport that
// would not open, and sends stay without effect.
int netlink_Init()
{
  M().unit = static_cast<int32_t>(H().Adjustment(0) % NETLINK_UNITS);
  ClearState();
  SetHeaders();
  if (H().Adjustment(1))
  {
    M().status = NETLINK_OFF;
    return 0;
  }
  NetcommConfig config{static_cast<uint32_t>(M().unit), 0};
  if (!netcomm_Open(&config, netlink_Receive))
  {
    M().status = NETLINK_OPEN_FAILED | NETLINK_CHECK_FAILED;
    return 0;
  }
  const uint32_t now = H().Ticks();
  // The ping clock reads 27 at once for unit 0 and 249 for unit 2 (2 * 111 + 27), which keeps the
  // units out of step. The unsigned subtraction may wrap when the tick count is still small; the
  // difference taken in netlink_Receive comes out right all the same.
  M().pingStart = now - (PING_STAGGER * static_cast<uint32_t>(M().unit) + PING_START);
  M().resendStart = now;
  M().lastOurPing = 0;
  SetNetworkId(config.networkId);
  L().open = 1;
  M().open = 1;
  M().checkA = H().CheckA();
  M().checkB = H().CheckB();
  return 1;
}

// ClearState also forgets the ids, link and group. Our unit, the selected track, the select mask
// and the check values stay as they were.
void netlink_Reset()
{
  netcomm_Reset();
  ClearState();
  M().open = 0;
  M().destination = NETLINK_ALONE;
  M().status = 0;
  M().attractEntered = M().attractAdvance = M().attractReset = 0;
  M().syncReported = 0;
}

// ---- sending ------------------------------------------------------------------------------------

int netlink_Send(int type, int mode, int destination)
{
  // 1 is also what the transport returns for a message that did not go out.
  if (!L().open)
    return 1;
  // One buffer serves all control messages. The fields below are cleared each time so that nothing
  // from the previous type goes out; unit and network id in the header stay.
  NetlinkControlMsg& m = C().control;
  const uint32_t ourId = L().networkIds[M().unit];
  m.header.type = static_cast<uint16_t>(type);
  m.payload = 0;
  m.checkA = m.checkB = 0;
  m.online = 0;
  switch (type)
  {
  case NETLINK_HEREIAM:
    m.payload = ourId;
    m.checkA = M().checkA;
    m.checkB = M().checkB;
    netlink_Printf("NETLINK: Sent HEREIAM\n");
    break;
  case NETLINK_HEREIAM_REPLY:
    m.payload = ourId;
    m.checkA = M().checkA;
    m.checkB = M().checkB;
    m.online = L().online;
    netlink_Printf("NETLINK: Sent HEREIAM_REPLY\n");
    break;
  case NETLINK_ONLINE:
    // Sending ONLINE is what puts us online, whether or not the message gets through.
    // netlink_UpdateLink then adds our own bit to linkMask without registering us with the
    // transport.
    L().online = 1;
    netlink_UpdateLink(1, M().unit, ourId);
    netlink_Printf("NETLINK: Sent ONLINE, we are now online!\n");
    break;
  case NETLINK_SEED:
    // Unit 1 with track 5 sends 0x00050002; with no track chosen it sends 0xffff0002, which the
    // receiver reads back as -1.
    m.payload = (static_cast<uint32_t>(M().selectedTrack) << 16) | (L().mask & 0xffffu);
    netlink_Printf("NETLINK: Sent SEED\n");
    break;
  case NETLINK_ATTRACT_ENTER:
    netlink_Printf("NETLINK: Sent ATTRACT_ENTER\n");
    break;
  case NETLINK_ATTRACT_REPLY:
    netlink_Printf("NETLINK: Sent ATTRACT_REPLY\n");
    break;
  case NETLINK_ATTRACT_SYNC:
    netlink_Printf("NETLINK: Sent ATTRACT_SYNC, sync count = %d!\n", M().attractCount);
    break;
  case NETLINK_ATTRACT_ADVANCE:
    netlink_Printf("NETLINK: Sent ATTRACT ADVANCE\n");
    break;
  case NETLINK_ATTRACT_RESET:
    netlink_Printf("NETLINK: Sent ATTRACT RESET\n");
    break;
  case NETLINK_SELECT_ENTER:
    m.payload = L().mask;
    netlink_Printf("NETLINK: Sent SELECT_ENTER\n");
    break;
  case NETLINK_SELECT_TRACK:
    m.payload = static_cast<uint32_t>(M().selectedTrack);
    netlink_Printf("NETLINK: Sent SELECT_TRACK\n");
    break;
  case NETLINK_SELECT_BOAT:
    m.payload = L().mask;
    netlink_Printf("NETLINK: Sent SELECT_BOAT\n");
    break;
  case NETLINK_GAMESEED_GROUPSIZE:
    m.payload = L().groupMask;
    netlink_Printf("NETLINK: Sent GAMESEED_GROUPSIZE\n");
    break;
  case NETLINK_GAMESEED_JOIN:
    netlink_Printf("NETLINK: Sent GAMESEED_JOIN\n");
    break;
  // Ignores the mode and destination passed in and goes where netlink_ElectMaster has pointed
  // M().destination.
  case NETLINK_GAMESEED_GO:
  {
    m.payload = L().mask;
    const int32_t to = M().destination;
    const int count = H().Seeds().goCount;
    if (to == NETLINK_TO_GROUP)
    {
      netlink_Printf("NETLINK: Sent GAMESEED_GO, count = %d\n", count);
      return SendControl(2, 0);
    }
    // NETLINK_ALONE is not a unit number, so racing alone sends nothing.
    if (!ValidUnit(to))
      return 1;
    netlink_Printf("NETLINK: Sent GAMESEED_GO to unit %d, count = %d\n", to, count);
    return SendControl(1, to);
  }
  case NETLINK_RELINK:
    m.payload = ourId;
    netlink_Printf("NETLINK: Sent RELINK\n");
    break;
  case NETLINK_END_RELINK:
    netlink_Printf("NETLINK: Sent END_RELINK\n");
    break;
  default:
    break;
  }
  return SendControl(mode, destination);
}

// Goes to everyone, with the unit in the upper half of the payload. Code 0 means there is nothing
// to report.
void netlink_SendError(int code, int unit)
{
  if (!L().open || code == 0)
    return;
  NetlinkControlMsg& m = C().control;
  m.header.type = NETLINK_ERROR;
  m.payload = (static_cast<uint32_t>(unit & 0xffff) << 16) | static_cast<uint32_t>(code & 0xffff);
  m.checkA = m.checkB = m.online = 0;
  netlink_Printf("NETLINK: Sent ERROR, error code = %d\n", code);
  SendControl(0, 0);
}

// ---- group and link
// -------------------------------------------------------------------------------

void netlink_ElectMaster()
{
  // The count includes us: at 2 messages go straight to the one other unit, from 3 up to the
  // multicast group, at 1 to nobody. Call it again when the group changes, or the destination is
  // out of date.
  const int count = L().groupCount;
  if (count == 2)
  {
    M().destination = NETLINK_ALONE;
    for (int u = 0; u < NETLINK_UNITS; ++u)
      if (u != M().unit && InGroup(u))
      {
        M().destination = u;
        break;
      }
  }
  else if (count >= 3)
  {
    netcomm_SetMulticast(1);
    M().destination = NETLINK_TO_GROUP;
  }
  else
    M().destination = NETLINK_ALONE;
}

// While locked, SELECT_BOAT no longer brings units into the group and SELECT_ENTER is not answered
// with a track in game seed mode; GAMESEED_GROUPSIZE is handled only when locked.
void netlink_LockGroup(int locked)
{
  L().groupLocked = locked ? 1 : 0;
  netlink_Printf(locked ? "NETLINK: Locked group\n" : "NETLINK: Unlocked group\n");
}

// The lock is left as it was.
void netlink_ResetGroup(int leaveMulticast)
{
  L().groupCount = 1;
  L().groupMask = static_cast<uint16_t>(Bit(M().unit));
  netlink_Printf("NETLINK: Group reset! size = 1\n");
  if (leaveMulticast)
    netcomm_SetMulticast(0);
}

int netlink_UpdateGroup(int add, int unit)
{
  // Removal needs the link bit just as adding does, so a unit has to leave the group before it
  // leaves the link.
  if (!ValidUnit(unit) || !(L().linkMask & Bit(unit)))
  {
    netlink_Printf("NETLINK: Cannot add or remove unit %d from our group cause that unit is not "
                   "online\n",
                   unit);
    return 0;
  }
  if (add)
  {
    // Returning 0 when nothing changes keeps groupCount equal to the number of bits in groupMask,
    // and lets callers tell a new member from a repeat.
    if (InGroup(unit))
      return 0;
    L().groupMask = static_cast<uint16_t>(L().groupMask | Bit(unit));
    ++L().groupCount;
    netlink_Printf("NETLINK: Unit %d added to our group, size = %d\n", unit, L().groupCount);
    return 1;
  }
  if (!InGroup(unit))
    return 0;
  L().groupMask = static_cast<uint16_t>(L().groupMask & ~Bit(unit));
  --L().groupCount;
  netlink_Printf("NETLINK: Unit %d removed from our group, size = %d\n", unit, L().groupCount);
  return 1;
}

void netlink_UpdateLink(int add, int unit, uint32_t networkId)
{
  if (!ValidUnit(unit))
    return;
  LinkState& l = L();
  if (add)
  {
    // Written even for a unit already linked, so the latest id replaces the old one.
    l.networkIds[unit] = networkId;
    if (!(l.linkMask & Bit(unit)))
    {
      l.linkMask = static_cast<uint8_t>(l.linkMask | Bit(unit));
      l.knownMask = static_cast<uint16_t>(l.knownMask | Bit(unit));
      ++l.linkCount;
      // Counts as just heard from, in place of a time left over from an earlier stay on the link.
      l.lastPing[unit] = M().pingNow;
      netlink_Printf("NETLINK: Unit %d added to our link, size = %d\n", unit, l.linkCount);
      // A bit left from before the unit was linked would hold the selected track after everyone
      // else had finished choosing.
      if (M().selectMask & Bit(unit))
        netlink_UpdateSelectMask(0, Bit(unit));
      // The bits were set first; when the transport cannot reach the unit, they are taken back and
      // the id returns to unknown.
      if (unit != M().unit && !netcomm_RegisterUnit(networkId, static_cast<uint32_t>(unit)))
      {
        netlink_Printf("NETLINK: Error trying to register unit's %d network id, turning unit off\n",
                       unit);
        l.linkMask = static_cast<uint8_t>(l.linkMask & ~Bit(unit));
        l.knownMask = static_cast<uint16_t>(l.knownMask & ~Bit(unit));
        --l.linkCount;
        l.networkIds[unit] = 0;
      }
    }
    // The dropped flag goes once every known unit is linked again: with knownMask 7 it stays while
    // linkMask is 3 and clears when unit 2 is back.
    if (l.linkMask == l.knownMask)
      M().status &= ~NETLINK_UNIT_DROPPED;
    return;
  }
  if (!(l.linkMask & Bit(unit)))
    return;
  // knownMask keeps its bit, which is how a dropped unit is later told from one that was never
  // here.
  l.linkMask = static_cast<uint8_t>(l.linkMask & ~Bit(unit));
  --l.linkCount;
  netlink_Printf("NETLINK: Unit %d removed from our link, size = %d\n", unit, l.linkCount);
  M().status |= NETLINK_UNIT_DROPPED;
  l.networkIds[unit] = 0;
  if (M().selectMask & Bit(unit))
    netlink_UpdateSelectMask(0, Bit(unit));
}

void netlink_UpdateSelectMask(int add, uint32_t mask)
{
  if (add)
  {
    M().selectMask |= mask;
    netlink_Printf("NET_LINK: unit mask %u ADDED to our select mask\n", mask);
    return;
  }
  M().selectMask &= ~mask;
  netlink_Printf("NET_LINK: unit mask %u REMOVED from our select mask\n", mask);
  // Tested after any removal, even one that cleared nothing, so removing from an empty mask also
  // resets the track.
  if (!M().selectMask)
  {
    M().selectedTrack = -1;
    netlink_Printf("NET_LINK: nobody in select mode, resetting track to -1\n");
  }
}

// Takes another unit out of the group and the link, then out of whatever the current mode tracks.
// Our own unit and units not linked are ignored.
void netlink_SetUnitState(int unit)
{
  if (!ValidUnit(unit) || unit == M().unit || !(L().linkMask & Bit(unit)))
    return;
  // Must come before the link is updated: netlink_UpdateGroup refuses a unit without its link bit,
  // and the group would keep it.
  netlink_UpdateGroup(0, unit);
  netlink_UpdateLink(0, unit, 0);
  const int32_t mode = H().Mode();
  if (mode == STATEMGR_RACE)
  {
    H().ClearRacerControls(unit);
    // The group has shrunk, so the destination may change: from three units to two it goes from
    // multicast to the one unit left.
    netlink_ElectMaster();
    M().receivedMask &= ~Bit(unit);
    H().CountDrop();
  }
  else if (mode == STATEMGR_GAMESEED)
  {
    // Each count goes down only if the unit's bit was set, so counts and masks still agree however
    // far the unit had got.
    SeedTable& s = H().Seeds();
    if (s.goMask & Bit(unit))
    {
      s.goMask = static_cast<uint16_t>(s.goMask & ~Bit(unit));
      --s.goCount;
    }
    if (s.mask & Bit(unit))
    {
      s.mask = static_cast<uint16_t>(s.mask & ~Bit(unit));
      --s.units;
      s.arrived[unit] = 0;
    }
    if (s.groupSizeMask & Bit(unit))
    {
      s.groupSizeMask = static_cast<uint16_t>(s.groupSizeMask & ~Bit(unit));
      --s.groupSizeCount;
    }
  }
}

// ---- receiving
// ------------------------------------------------------------------------------------

int netlink_Receive(const void* message, uint32_t, uint32_t size)
{
  const uint8_t* bytes = static_cast<const uint8_t*>(message);
  // Taken before the handlers run, since RefreshPing and netlink_UpdateLink store it as the time
  // of last contact.
  if (L().open)
    M().pingNow = H().Ticks() - M().pingStart;
  if (size < sizeof(NetlinkHeader))
  {
    netlink_Printf("NETLINK: Dropped a msg of %u bytes\n", size);
    return 1;
  }
  NetlinkHeader h;
  std::memcpy(&h, bytes, sizeof(h));
  if (h.type > NETLINK_GAMEMSG)
    return 1;
  if (!Acceptable(bytes, size))
    return 1;
  // Our own broadcasts can come back to us; the network id tells them apart even when another
  // machine has our unit number.
  if (h.networkId == L().networkIds[M().unit])
    return 1;
  // Here another machine uses our unit number. Hellos and their replies still pass, so that
  // CheckHello can report the clash.
  if (h.unit == M().unit && h.type != NETLINK_HEREIAM && h.type != NETLINK_HEREIAM_REPLY)
    return 1;
  // While waiting for the link, other types are consumed and lost, not kept for later.
  if (H().Mode() == STATEMGR_LINKWAIT && h.type != NETLINK_HEREIAM && h.type != NETLINK_ONLINE &&
      h.type != NETLINK_PING && h.type != NETLINK_RELINK)
    return 1;
  if (h.type == NETLINK_GAMESEED)
  {
    NetlinkSeedMsg w;
    std::memcpy(&w, bytes, sizeof(w));
    ReceiveSeed(w);
    return 1;
  }
  if (h.type == NETLINK_GAMEMSG)
  {
    NetlinkGameMsg g;
    std::memcpy(&g, bytes, sizeof(g));
    // The one path that can return 0 and so leave the message queued; all others consume it.
    return netlink_ReceiveGameMsg(g);
  }
  NetlinkControlMsg m;
  std::memcpy(&m, bytes, sizeof(m));
  ReceiveControl(m);
  return 1;
}

// ---- queries
// -------------------------------------------------------------------------------------

uint32_t netlink_GetOurMask()
{
  return L().mask;
}

// The units linked now, ourselves included once ONLINE has been sent.
uint32_t netlink_GetOnlineMask()
{
  return L().linkMask;
}

// Despite the name this is knownMask: it still holds units that have dropped. For those linked now
// use netlink_GetOnlineMask.
uint32_t netlink_GetLinkMask()
{
  return L().knownMask;
}

int netlink_GetGroupCount()
{
  return L().groupCount;
}

int netlink_GetLinkCount()
{
  return L().linkCount;
}

void netlink_Idle()
{
  H().Idle();
}

uint32_t netlink_Ticks()
{
  return H().Ticks();
}

int netlink_GetUnitStatus(int unit)
{
  // Tested first, so we get 3 even before we are online.
  if (unit == M().unit)
    return 3;
  if (!ValidUnit(unit) || !(L().knownMask & Bit(unit)))
    return 1;
  // With knownMask 7 and linkMask 3, unit 2 gives 2 (dropped), while unit 3 was already answered
  // with 1 above.
  return (L().linkMask & Bit(unit)) ? 0 : 2;
}
