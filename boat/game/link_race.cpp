// link_race.cpp -- the link around a race: the seed exchange, pings, the per-frame game
// messages in lockstep with their bounded resend loop, and the motion-sync check.
#include "boat/game/link.h"

#include <cmath>
#include <cstring>

#include "boat/game/statemgr.h"

namespace
{
// Times are in the host's ticks, which the program's host takes from its frame count. The timeout
// spans more than two ping intervals, so one lost ping (a gap of about 1000) does not drop a unit.
constexpr uint32_t PING_EVERY = 500;
constexpr uint32_t PING_TIMEOUT = 1300;
// Resends are timed to finish before the message timeout: unit 0 resends at ticks 12, 24 and so on
// up to 84, ahead of the limit of 94.
constexpr uint32_t RESEND_STEP = 12;
constexpr int RESENDS = 7;
constexpr uint32_t MSG_TIMEOUT = 94;

NetlinkContext& C()
{
  return netlink_Current();
}

NetlinkModule& M()
{
  return netlink_Current().module;
}

LinkState& L()
{
  return netlink_Current().module.link;
}

// A context without a host of its own falls back to the program's.
NetlinkHost& H()
{
  NetlinkContext& c = netlink_Current();
  return c.host ? *c.host : netlink_GameHost();
}

uint32_t Bit(int unit)
{
  return 1u << unit;
}

// Keeps a frame count taken from a message within 1 to NETLINK_MAX_FRAMES, so 0 or a negative
// count runs as 1.
int32_t Frames(int32_t value)
{
  return value < 1 ? 1 : (value > NETLINK_MAX_FRAMES ? NETLINK_MAX_FRAMES : value);
}

// Copies field by field, so the message layout need not match GameSeed. Track and boat narrow to
// 16 bits and joinCount to 8, and larger values would be cut. The array copies take their size
// from the message's fields.
void ToWire(const GameSeed& s, NetlinkSeedMsg* w)
{
  std::memcpy(w->hiscores, s.hiscores, sizeof(w->hiscores));
  w->track = static_cast<int16_t>(s.track);
  w->boat = static_cast<int16_t>(s.boat);
  std::memcpy(w->bestTimes, s.bestTimes, sizeof(w->bestTimes));
  w->joinCount = static_cast<uint8_t>(s.joinCount);
  w->level = s.level;
  w->flagsA = static_cast<int8_t>(s.flagsA);
  w->twoBit = s.twoBit;
  w->random = s.random;
  w->tuningB = s.tuningB;
  std::memcpy(w->tuningA, s.tuningA, sizeof(w->tuningA));
  w->opB = s.opB;
  w->opC = s.opC;
  w->opE = s.opE;
  w->opF = s.opF;
  std::memcpy(w->sim, s.sim, sizeof(w->sim));
  w->byteD = s.byteD;
}

// Our game message to the destination: 0 when it went out.
int SendToDestination(const void* message, uint32_t size)
{
  const int32_t to = M().destination;
  if (to == NETLINK_TO_GROUP)
    return netcomm_Send(2, 0, message, size);
  if (to >= 0 && to < NETLINK_UNITS)
    return netcomm_Send(1, static_cast<uint32_t>(to), message, size);
  // Neither the group nor a valid unit number: nothing is sent, and the nonzero result reads as a
  // failure.
  return 1;
}

// Stores the time as well as returning it, because netlink_ReceiveGameMsg stamps lastPing from the
// stored value. The unsigned subtraction stays right when the tick counter wraps.
uint32_t PingNow()
{
  M().pingNow = H().Ticks() - M().pingStart;
  return M().pingNow;
}

// One three-float field of a snapshot: the name to print, its bit in the error mask and a function
// that finds it, so that comparing and printing can share one table.
struct NamedVector
{
  const char* name;
  int bit;
  const float* (*field)(const NetlinkSnapshot&);
};

// The bits missing here (0 to 4, 12, 16 and 17) are set by separate steps in
// netlink_CheckMotionSync. Bit 15 reads the first three floats of orient and is compared there
// without tolerance.
const NamedVector VECTORS[] = {
    {"LinearFriction_BS", 5,
     [](const NetlinkSnapshot& s) -> const float* { return s.motion.linearFriction; }},
    {"AngularFriction_BS", 6,
     [](const NetlinkSnapshot& s) -> const float* { return s.motion.angularFriction; }},
    {"ForceSum_WS", 7, [](const NetlinkSnapshot& s) -> const float* { return s.motion.forceSum; }},
    {"TorqueSum_WS", 8,
     [](const NetlinkSnapshot& s) -> const float* { return s.motion.torqueSum; }},
    {"LinearVelocity_WS", 9,
     [](const NetlinkSnapshot& s) -> const float* { return s.motion.linearVelocity; }},
    {"AngularVelocity_WS", 10,
     [](const NetlinkSnapshot& s) -> const float* { return s.motion.angularVelocity; }},
    {"AngularMomentum_WS", 11,
     [](const NetlinkSnapshot& s) -> const float* { return s.motion.angularMomentum; }},
    {"FirstPlacePos", 13, [](const NetlinkSnapshot& s) -> const float* { return s.firstPos; }},
    {"FirstPlaceHullDir", 14,
     [](const NetlinkSnapshot& s) -> const float* { return s.firstHullDir; }},
    {"Pos", 15, [](const NetlinkSnapshot& s) -> const float* { return s.orient; }},
};

// Puts the sender's values into the same type as our own snapshot, so that one accessor serves
// both sides.
NetlinkSnapshot SnapshotOf(const NetlinkGameMsg& m)
{
  NetlinkSnapshot s{};
  s.motion = m.motion;
  std::memcpy(s.orient, m.orient, sizeof(s.orient));
  std::memcpy(s.firstPos, m.firstPos, sizeof(s.firstPos));
  std::memcpy(s.firstHullDir, m.firstHullDir, sizeof(s.firstHullDir));
  std::memcpy(s.racerFlags, m.racerFlags, sizeof(s.racerFlags));
  return s;
}

// The received mask holds every group member.
bool AllArrived()
{
  // Our own bit is set by netlink_SendGameMsg, and bits outside the group make no difference. An
  // empty group counts as complete.
  return (M().receivedMask & L().groupMask) == L().groupMask;
}
} // namespace

// ---- seeds
// ------------------------------------------------------------------------------------------

void netlink_PrepareGameSeed()
{
  SeedTable& seeds = H().Seeds();
  // Seeds that have already arrived are lost here, so this must run before the exchange. Our mask
  // bit stays clear until netlink_SendGameSeed counts us.
  std::memset(&seeds, 0, sizeof(seeds));
  GameSeed& ours = seeds.seeds[M().unit];
  H().FillSeed(&ours);
  // Set after FillSeed because the program's host resets the whole seed there.
  ours.joinCount = 1;
  M().destination = NETLINK_ALONE;
  // Lets each unit's first mismatch be reported again.
  M().syncReported = 0;
}

int netlink_SendGameSeed()
{
  SeedTable& seeds = H().Seeds();
  const int unit = M().unit;
  // Only the first call after the table is cleared enters our seed, builds the message and
  // restarts the frame count. Later calls send the same stored message, so changes to our seed
  // after that do not go out.
  if (!(seeds.mask & Bit(unit)))
  {
    seeds.mask = static_cast<uint16_t>(seeds.mask | Bit(unit));
    ++seeds.units;
    seeds.arrived[unit] = 1;
    ToWire(seeds.seeds[unit], &C().seedMsg);
    M().raceFrame = 0;
    M().receivedMask = 0;
  }
  else
    netlink_Printf("NETLINK: Had to resend our gameseed msg, num rcvd = %d, mask = %d!\n",
                   seeds.units, seeds.mask);
  // Our seed is already in the table at this point, so it is there even with the link closed.
  if (!L().open)
    return 1;
  netlink_ElectMaster();
  const int32_t to = M().destination;
  if (to == NETLINK_TO_GROUP)
  {
    netlink_Printf("NETLINK: Sent GameSeed\n");
    return netcomm_Send(2, 0, &C().seedMsg, sizeof(NetlinkSeedMsg));
  }
  if (to >= 0 && to < NETLINK_UNITS)
  {
    netlink_Printf("NETLINK: Send GameSeed\n");
    return netcomm_Send(1, static_cast<uint32_t>(to), &C().seedMsg, sizeof(NetlinkSeedMsg));
  }
  return 1;
}

// ---- pings
// -----------------------------------------------------------------------------------------

void netlink_CheckPings()
{
  if (!L().open)
    return;
  const uint32_t now = PingNow();
  if (now - M().lastOurPing >= PING_EVERY)
  {
    netlink_Send(NETLINK_PING, 0, 0);
    M().lastOurPing = now;
  }
  // With fewer than two units linked there is nobody to time out.
  if (L().linkCount < 2)
    return;
  for (int u = 0; u < NETLINK_UNITS; ++u)
  {
    if (u == M().unit || !(L().linkMask & Bit(u)))
      continue;
    // Reaching the limit is enough: a unit last heard at 2000 is dropped at 3300. Game messages of
    // the current frame refresh lastPing too, so a racing unit is not judged by pings alone.
    if (now - L().lastPing[u] >= PING_TIMEOUT)
    {
      netlink_Printf("NETLINK: Error, unit %d has not pinged us in time\n", u);
      netlink_SendError(2, u);
      netlink_SetUnitState(u);
    }
  }
}

// ---- game messages
// -----------------------------------------------------------------------------------

void netlink_SendGameMsg()
{
  // Starts from the count stored by the last netlink_ReceiveGameMsgs, which messages can then
  // raise. It is set before the mode check, so outside a race our own count comes back unchanged.
  M().framesToRun = M().framesGiven;
  if (H().Mode() != STATEMGR_RACE)
    return;
  ++M().raceFrame;
  // Marks ourselves as arrived, otherwise a group that includes us would never be complete.
  M().receivedMask |= Bit(M().unit);
  if (!L().open)
    return;
  NetlinkGameMsg& g = C().gameMsg;
  g.frame = M().raceFrame;
  H().Player0Controls(g.controls);
  // The local racer still holds the controls copied at the end of the last receive pass. Sending
  // them along lets a unit that missed our last message recover that frame from this one.
  H().LocalRacerControls(g.previous);
  g.framesToRun = M().framesGiven;
  NetlinkSnapshot s{};
  H().Snapshot(M().unit, &s);
  g.motion = s.motion;
  std::memset(g.motion.unfilled, 0, sizeof(g.motion.unfilled));
  std::memcpy(g.orient, s.orient, sizeof(g.orient));
  std::memcpy(g.firstPos, s.firstPos, sizeof(g.firstPos));
  std::memcpy(g.firstHullDir, s.firstHullDir, sizeof(g.firstHullDir));
  std::memcpy(g.racerFlags, s.racerFlags, sizeof(g.racerFlags));
  // The message stays in the context, where the resend loop of netlink_ReceiveGameMsgs takes it
  // from.
  if (SendToDestination(&g, sizeof(g)) != 0)
    netlink_Printf("NETLINK: THE GAME MSG FAILED TO SEND!!!\n");
}

int netlink_ReceiveGameMsgs(int framesToRun)
{
  // Proposed now, but it goes out with the next netlink_SendGameMsg; this call returns the count
  // settled for the current frame.
  M().framesGiven = framesToRun;
  if (L().open)
  {
    // Refreshed before the queue is drained, so that messages handled there are stamped with the
    // current time.
    PingNow();
    netcomm_ProcessReceived();
    netlink_CheckPings();
    const int32_t mode = H().Mode();
    if (mode == STATEMGR_RACE && L().open)
    {
      M().resendStart = H().Ticks();
      int resends = 0;
      // The unit number staggers the machines: unit 0 first resends at tick 12 and unit 2 at tick
      // 14, so they do not all resend at once.
      uint32_t deadline = static_cast<uint32_t>(M().unit) + RESEND_STEP;
      while (!AllArrived() && L().open)
      {
        H().Idle();
        netcomm_ProcessReceived();
        // A handled message may have moved the game out of the race, and then no more game
        // messages are due.
        if (H().Mode() != mode)
          break;
        const uint32_t t = H().Ticks() - M().resendStart;
        netlink_CheckPings();
        // A loop, since one wait can pass several deadlines: if unit 0 first looks at tick 40, it
        // sends for 12, 24 and 36 in one go.
        while (resends < RESENDS && t >= deadline)
        {
          ++resends;
          deadline += RESEND_STEP;
          if (SendToDestination(&C().gameMsg, sizeof(NetlinkGameMsg)) == 0)
            netlink_Printf("NETLINK: Had to resend the game msg, could spell trouble!\n");
          else
            netlink_Printf("NETLINK: FAILED TO RESEND THE GAME MSG!!!\n");
        }
        // Drops just the group members whose bit is missing, then ends the wait so the game can go
        // on. With group mask 0111 and received mask 0101, unit 1 goes.
        if (t >= MSG_TIMEOUT)
        {
          for (int u = 0; u < NETLINK_UNITS; ++u)
          {
            if ((L().groupMask & Bit(u)) && !(M().receivedMask & Bit(u)))
            {
              netlink_Printf(
                  "NETLINK: Did not recieve unit %d game msg in time, kicking him off the link!\n",
                  u);
              netlink_SendError(3, u);
              netlink_SetUnitState(u);
            }
          }
          break;
        }
      }
    }
    // Cleared for the next frame, whose netlink_SendGameMsg sets our own bit first.
    M().receivedMask = 0;
  }
  // Done after the wait and also with the link closed, so a lone player keeps control. Copying
  // before netlink_SendGameMsg would overwrite the controls it sends as the previous frame's.
  H().CopyPlayer0ToLocal();
  return M().framesToRun;
}

int netlink_ReceiveGameMsg(const NetlinkGameMsg& g)
{
  // A result of 1 means the message is finished with; 0 asks for it to be kept and offered again.
  const int sender = g.header.unit;
  const uint32_t bit = Bit(sender);
  if (!L().online || L().networkIds[sender] == 0 || !(L().linkMask & bit) ||
      H().Mode() != STATEMGR_RACE || !(L().groupMask & bit))
    return 1;
  const uint32_t frame = M().raceFrame;
  if (g.frame == frame)
  {
    // A second copy, as a resend can produce, is dropped without applying anything twice.
    if (M().receivedMask & bit)
      return 1;
    M().receivedMask |= bit;
    const int32_t theirs = Frames(g.framesToRun);
    // The largest proposal wins: if we offer 1 and two others offer 2 and 3, framesToRun ends at
    // 3.
    if (theirs > M().framesToRun)
      M().framesToRun = theirs;
    netlink_CheckMotionSync(g, sender, bit);
    H().SetRacerControls(sender, g.controls);
    L().lastPing[sender] = M().pingNow;
    return 1;
  }
  // The sender has moved on and its stored message now belongs to the next frame. If we are at 100
  // and 101 arrives, its previous controls complete 100 and the message waits to be matched at
  // 101.
  if (g.frame == frame + 1)
  {
    if (M().receivedMask & bit)
      return 0;
    // Its sender's controls of our frame come with it; it is taken again as the next frame's.
    M().receivedMask |= bit;
    H().SetRacerControls(sender, g.previous);
    return 0;
  }
  if (g.frame < frame)
    netlink_Printf("NETLINK: we have an old game msg, throw it away\n");
  // A message more than one frame ahead also ends here and is discarded without a print.
  return 1;
}

// ---- motion sync
// ---------------------------------------------------------------------------------------

bool netlink_CompareMotion(const float* mine, const float* his, int count)
{
  for (int i = 0; i < count; ++i)
  {
    const float a = mine[i];
    const float b = his[i];
    // Nonzero pairs are compared by ratio, so the tolerance grows with the value: 1000 against
    // 1000.005 passes, 1000 against 1000.02 fails. Opposite signs give a negative ratio and fail.
    // If either value is zero, the absolute difference decides.
    if (a != 0.0f && b != 0.0f)
    {
      const float ratio = a / b;
      // Written as a negated range test so that a NaN ratio counts as a mismatch.
      if (!(ratio >= 0.99999f && ratio <= 1.00001f))
        return false;
    }
    else if (!(std::fabs(a - b) <= 1e-5f))
      return false;
  }
  return true;
}

// Compares our own motion of the sender's racer with what the sender reports and returns one bit
// for each part that differs. The mask is returned every time, but only a unit's first mismatch is
// printed and shown.
uint32_t netlink_CheckMotionSync(const NetlinkGameMsg& message, int unit, uint32_t bit)
{
  NetlinkSnapshot mine{};
  H().Snapshot(unit, &mine);
  const NetlinkSnapshot his = SnapshotOf(message);
  uint32_t errors = 0;
  uint32_t a[4], b[4];
  // The first four words of the motion are compared as raw bits, without tolerance, and give error
  // bits 0 to 3.
  std::memcpy(a, &mine.motion, sizeof(a));
  std::memcpy(b, &his.motion, sizeof(b));
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i])
      errors |= 1u << i;
  if (!netlink_CompareMotion(mine.motion.rotation, his.motion.rotation, 9))
    errors |= 1u << 4;
  for (const NamedVector& v : VECTORS)
  {
    if (v.bit == 15)
    {
      // Compared byte for byte, so the smallest drift in these three floats counts, and so does
      // 0.0 against -0.0.
      if (std::memcmp(mine.orient, his.orient, 3 * sizeof(float)) != 0)
        errors |= 1u << 15;
    }
    else if (!netlink_CompareMotion(v.field(mine), v.field(his), 3))
      errors |= 1u << v.bit;
  }
  if (!netlink_CompareMotion(mine.motion.rotationB, his.motion.rotationB, 9))
    errors |= 1u << 12;
  if (!netlink_CompareMotion(mine.orient + 3, his.orient + 3, 9))
    errors |= 1u << 16;
  if (std::memcmp(mine.racerFlags, his.racerFlags, sizeof(mine.racerFlags)) != 0)
    errors |= 1u << 17;
  if (!errors || (M().syncReported & bit))
    return errors;
  // Counted for the first unit to differ since the seed was prepared, not once for each unit.
  if (!M().syncReported)
    H().CountSyncReport();
  M().syncReported |= bit;
  // The number is the mask in decimal: 512 is bit 9, LinearVelocity_WS. Mismatches in bits 0 to 4,
  // 12 and 16 appear in this number alone, with no values printed below.
  netlink_Printf("NETLINK: OUT OF SYNC WITH UNIT %d, AT FRAME %u, MOTION ERROR %u\n", unit,
                 M().raceFrame, errors);
  H().ShowOutOfSync(unit);
  for (const NamedVector& v : VECTORS)
  {
    if (!(errors & (1u << v.bit)))
      continue;
    const float* m = v.field(mine);
    const float* h = v.field(his);
    netlink_Printf("   NETLINK: %s:\n  mine: %.10f, %.10f, %.10f\n   his: %.10f, %.10f, %.10f\n",
                   v.name, static_cast<double>(m[0]), static_cast<double>(m[1]),
                   static_cast<double>(m[2]), static_cast<double>(h[0]), static_cast<double>(h[1]),
                   static_cast<double>(h[2]));
  }
  if (errors & (1u << 17))
    netlink_Printf("   NETLINK: Phys Flags are out of whack!\n");
  return errors;
}
