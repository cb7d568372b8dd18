// SimDspModelRoad.cpp -- the road graph: the table as copied in and its links, the walk from a
// wheel's record to the one holding it, the surface query with its two blends, the wheel
// contacts, the car's placement and the wall bounce.
//
// The table comes from the 68010: its count is held to the records the copy holds, and a link
// or start record outside 1..n is none (a start then takes record 1), so nothing reads past the
// native table.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
// Record 0 is not a piece of road: its origin[0] holds the record count, origin[2] the default
// start record, and m[0] the mark that the links have been processed. Road records begin at 1.
SimDspRoadRecord& Header()
{
  return g_simModel.road[0];
}

bool Valid(int32_t i)
{
  return i >= 1 && i <= g_simModel.roadCount;
}
int Link(const SimDspRoadRecord& r, int k)
{
  return Valid(r.link[k]) ? r.link[k] : SIM_NO_RECORD;
}
// A stored link as the record it names: records are kept by index, so only a damaged index
// (outside 1..n) changes, to none.
int32_t SimDspLinkRoadRecord(int32_t index)
{
  return Valid(index) ? index : SIM_NO_RECORD;
}

// Keeps the low 32 bits, so an oversized sum wraps in a defined way.
int32_t Wrap(int64_t v)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

__extension__ typedef __int128 Wide;

// (a x b) / 1000 toward zero, held to 64 bits: a time can reach 2^42 and a velocity 2^31.
int64_t MulDiv1000(int64_t a, int64_t b)
{
  const Wide q = static_cast<Wide>(a) * b / 1000;
  const Wide hi = std::numeric_limits<int64_t>::max(), lo = std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(q > hi ? hi : q < lo ? lo : q);
}

// P in feet to 1/40 foot, per axis in double.
void ToUnits(const float p[3], int32_t out[3])
{
  // One foot is 40 units, so 2.5 feet becomes 100; the way back is the factor 0.025 used
  // elsewhere.
  for (int i = 0; i < 3; i++)
    out[i] = SimDspTrunc32(static_cast<double>(p[i]) * 40.0);
}
} // namespace

void SimDspLoadRoadTable(const uint8_t* nativeCopy, size_t bytes)
{
  bytes = std::min(bytes, sizeof g_simModel.road);
  // Clearing first leaves zeros in the records beyond a short copy, with nothing left over from a
  // previous table.
  std::memset(g_simModel.road, 0, sizeof g_simModel.road);
  std::memcpy(g_simModel.road, nativeCopy, bytes);
  const int32_t copied = static_cast<int32_t>(bytes / sizeof(SimDspRoadRecord));
  // One record of the copy is the header, so a copy of 100 records allows at most 99 however large
  // the stated count is. A negative count becomes 0.
  g_simModel.roadCount = std::clamp(Header().origin[0], 0, std::max(copied - 1, 0));
}

// Links stay record numbers here; a number outside 1..n reads as none wherever a link is
// followed, so a table the 68010 marks linked itself is just as safe.
void SimDspLinkRoadTable()
{
  // The mark makes a second call do nothing; SimDspLoadRoadTable overwrites it along with the
  // header.
  if (Header().m[0] == SIM_ROAD_LINKED)
    return;
  for (int i = 1; i <= g_simModel.roadCount; i++)
    for (int32_t& l : g_simModel.road[i].link)
      l = SimDspLinkRoadRecord(l);
  Header().m[0] = SIM_ROAD_LINKED;
}

// World point to record coordinates: x along, y across and z off the surface. A twisted record
// adds a height that grows with x times y: at 1000, 200 and twist 100 that is 20000000 / 4194304,
// truncated to 4. The product is formed in double so it cannot overflow.
void SimDspLocal(const SimDspRoadRecord& r, const int32_t p[3], int32_t l[3])
{
  int32_t d[3];
  SimDspSub32(p, r.origin, d);
  SimDspMulMat16T(d, l, r.m);
  if (r.twist != 0)
    l[2] = Wrap(static_cast<int64_t>(l[2]) +
                SimDspTrunc32(static_cast<double>(l[0]) * l[1] * r.twist * (1.0 / 4194304.0)));
}

// Follows links until a record holds the point, and leaves l in the frame of the record returned.
// start must be a valid record number, as it is used unchecked; maxMoves bounds the walk even if
// links form a ring.
int SimDspRoadWalk(const int32_t p[3], int32_t l[3], int start, int previous, int maxMoves,
                   int16_t* inside)
{
  int r = start, q = previous;
  for (;;)
  {
    const SimDspRoadRecord& rec = g_simModel.road[r];
    SimDspLocal(rec, p, l);
    int exit = SIM_NO_RECORD;
    bool out = false, outY = false;
    // Edges are tested in a fixed order, and the first crossed edge that has a link decides the
    // way out. A later edge is used only when the earlier ones led nowhere, so at a corner x wins
    // over y.
    if (l[0] > rec.xMax)
    {
      exit = Link(rec, 0);
      out = true;
    }
    if (l[0] < rec.xMin)
    {
      out = true;
      if (exit == SIM_NO_RECORD)
        exit = Link(rec, 1);
    }
    if (l[1] > rec.yMax)
    {
      out = outY = true;
      if (exit == SIM_NO_RECORD)
        exit = Link(rec, 2);
    }
    if (l[1] < rec.yMin)
    {
      out = outY = true;
      if (exit == SIM_NO_RECORD)
        exit = Link(rec, 3);
    }
    // No way out: either the point is inside, or it lies beyond an edge without a neighbour, and
    // then this record is kept with inside = 0.
    if (exit == SIM_NO_RECORD)
    {
      *inside = !out;
      return r;
    }
    // The way out leads back to the record just left, so the point sits in a gap between the two
    // and walking on would go back and forth. It counts as inside if both records have inside code
    // 0 and it is within the y limits.
    if (exit == q)
    {
      *inside = 0;
      if (SimDspInsideCode(g_simModel.road[q]) == 0)
        *inside = SimDspInsideCode(rec) != 0 ? 0 : !outY;
      return r;
    }
    if (maxMoves <= 0)
    {
      *inside = 0;
      return r;
    }
    q = r;
    r = exit;
    maxMoves--;
  }
}

// current is the record found last time, used as the start of the walk and then updated, which
// keeps walks short for a moving wheel. Only the words of frame are written; a caller that wants
// the floats converts them itself.
void SimDspSurfaceQuery(const int32_t p[3], int32_t l[3], int* current, int* surface,
                        SimDspMatrix* frame)
{
  int16_t inside = 0;
  const int r = SimDspRoadWalk(p, l, Valid(*current) ? *current : 1, SIM_NO_RECORD, 10, &inside);
  *current = r;
  const SimDspRoadRecord& R = g_simModel.road[r];
  *surface = inside ? SimDspInsideCode(R) : SimDspOutsideCode(R);
  if (*surface == 1)
    l[2] = Wrap(static_cast<int64_t>(l[2]) + 10);
  SimDspCopyMatrix16(R.m, frame->w);

  const int l0 = Link(R, 0), l1 = Link(R, 1);
  int n = SIM_NO_RECORD;
  // On a twisted record only the orientation is blended and l stays as measured. The flag bits
  // 0x8000 and 0x4000 permit blending toward link 0 on the positive x half and link 1 on the
  // negative half.
  if (R.twist != 0)
  {
    if (l0 != SIM_NO_RECORD && (R.flags & 0x8000) && l[0] > 0)
      n = l0;
    else if (l1 != SIM_NO_RECORD && (R.flags & 0x4000) && l[0] < 0)
      n = l1;
    if (n == SIM_NO_RECORD)
      return;
    const SimDspRoadRecord& N = g_simModel.road[n];
    int32_t nl[3];
    SimDspLocal(N, p, nl);
    float w1, w2;
    // The neighbour's x distance is the weight of this record: at l[0] = 0 the record's own frame
    // applies unchanged, and the neighbour's takes over as its own x = 0 is approached.
    SimDspEdgeWeights(nl[0], l[0], &w1, &w2);
    SimDspLerpMatrix16(R.m, w1, w2, N.m, frame->w);
    return;
  }
  if (l0 != SIM_NO_RECORD && (R.flags & 0x8000) && l[0] >= 1)
    n = l0;
  else if (l1 != SIM_NO_RECORD && (R.flags & 0x4000) && l[0] < 0)
    n = l1;
  if (n == SIM_NO_RECORD)
    return;
  const SimDspRoadRecord& N = g_simModel.road[n];
  int32_t nl[3];
  SimDspLocal(N, p, nl);
  float w1, w2;
  SimDspEdgeWeights(nl[0], l[0], &w1, &w2);
  // The neighbour's y axis seen from this record shows how much the two differ in bank. At offset
  // l[1] that makes a height h, for example 2048 * 200 / 16384 = 25, and over the length w2 it
  // gives the slope by which the blended frame is tilted.
  const int32_t column1[3] = {N.m[1], N.m[4], N.m[7]};
  int32_t c[3];
  SimDspMulMat16T(column1, c, R.m);
  const int32_t h = SimDspTrunc32(static_cast<double>(c[2]) * l[1] * (1.0 / 16384.0));
  float s, co;
  SimDspSinCosOfAtan2(static_cast<float>(h), w2, &s, &co);
  // A local copy takes the blended origin and axes, so the stored road stays unchanged; the point
  // is then measured again in that frame.
  SimDspRoadRecord T = R;
  SimDspLerpVec32(R.origin, w1, w2, N.origin, T.origin);
  SimDspLerpMatrix16(R.m, w1, w2, N.m, T.m);
  SimDspRotateColumns16(SimDspTrunc32(s * 16384.0), SimDspTrunc32(co * 16384.0), T.m);
  T.twist = 0;
  SimDspLocal(T, p, l);
  SimDspCopyMatrix16(T.m, frame->w);
}

void SimDspWheelContacts()
{
  SimDspModelState& s = g_simModel.s;
  for (int i = 0; i < 4; i++)
  {
    int32_t p[3], l[3];
    ToUnits(s.wheelWorld[i], p);
    SimDspSurfaceQuery(p, l, &s.road[i], &s.surface[i], &s.contact[i]);
    SimDspMatrixToFloat(&s.contact[i]);
    s.compression[i] = static_cast<float>(l[2] * 0.025);
    // Further than 1 foot on the negative side a wheel is given surface 6, except over surface 5,
    // where the limit is 15 feet.
    if ((s.compression[i] < -1.0f && s.surface[i] != 5) || s.compression[i] < -15.0f)
      s.surface[i] = 6;
  }
}

// Needs the attachment points loaded. A start of -1 asks for the header's default, and the number
// finally used is written back for the caller.
void SimDspPlaceCar(int16_t* startPolygon, const int32_t offset[3])
{
  SimDspModelState& s = g_simModel.s;
  int32_t start = *startPolygon;
  if (start == -1)
    start = Header().origin[2];
  if (start == -1 || !Valid(start))
    start = 1;
  *startPolygon = static_cast<int16_t>(start);
  const SimDspRoadRecord& S = g_simModel.road[start];
  // Seeds every wheel's remembered record, so the first surface query starts its walk from here.
  for (int& r : s.road)
    r = start;
  int32_t o[3];
  SimDspMulMat16(offset, o, S.m);
  float p[3];
  for (int i = 0; i < 3; i++)
    p[i] = static_cast<float>((static_cast<double>(S.origin[i]) + o[i]) * 0.025);
  SimDspSplitInit3(p);
  SimDspCopyMatrix16(S.m, s.body.w);
  SimDspMatrixToFloat(&s.body);
  for (int i = 0; i < 4; i++)
  {
    SimDspMulMat(s.attach[i], s.wheelWorld[i], s.body.f);
    SimDspAdd(s.wheelWorld[i], p, s.wheelWorld[i]);
    s.surface[i] = SimDspInsideCode(S);
  }
}

void SimDspSetWheelPolygons(int index)
{
  if (!Valid(index))
    index = 1;
  for (int& r : g_simModel.s.road)
    r = index;
}

// Handles a car whose front axle midpoint lies on surface 5: moves it back along its path to the
// edge it came through, then reverses and halves the speed across that edge. On other surfaces
// nothing changes.
void SimDspWallCollision(int wall)
{
  SimDspModelState& s = g_simModel.s;
  float mid[3];
  SimDspAdd(s.wheelWorld[0], s.wheelWorld[1], mid);
  SimDspScale(0.5f, mid, mid);
  int32_t p[3], l[3];
  ToUnits(mid, p);
  // Works on a local record number, so the wheels' own remembered records are not disturbed.
  int r = wall, surface = 0;
  SimDspMatrix scratch{};
  SimDspSurfaceQuery(p, l, &r, &surface, &scratch);
  if (surface != 5)
    return;
  const SimDspRoadRecord& R = g_simModel.road[r];
  int32_t wu[3], u[3];
  ToUnits(s.worldVelocity, wu);
  SimDspMulMat16T(wu, u, R.m);

  // Times in thousandths of a step's travel; the products can pass 32 bits (and t x u 64).
  int side;
  int64_t t;
  if (u[0] == 0)
  {
    side = 1;
    t = 0;
  }
  else if (u[0] < 0)
  {
    side = 1;
    // A car moving toward negative x came in over xMax, so t is negative and points back in time:
    // xMax 400, position 300 and speed -2000 give 100000 / -2000 = -50, and t * u / 1000 = 100
    // returns it to the edge.
    t = ((static_cast<int64_t>(R.xMax) - l[0]) * 1000) / u[0];
  }
  else
  {
    side = 2;
    t = ((static_cast<int64_t>(R.xMin) - l[0]) * 1000) / u[0];
  }
  // Checks where the path crossed that x edge. If y was outside the record there, or the neighbour
  // beyond that edge is wall as well, the car cannot have come in that way and the y edge is taken
  // instead.
  const int64_t yt = l[1] + MulDiv1000(t, u[1]);
  const int beyond = Link(R, side == 1 ? 0 : 1);
  const bool beyondWall = beyond != SIM_NO_RECORD && SimDspInsideCode(g_simModel.road[beyond]) == 5;
  if (u[1] < 0 && (yt > R.yMax || beyondWall))
  {
    side = 3;
    t = ((static_cast<int64_t>(R.yMax) - l[1]) * 1000) / u[1];
  }
  else if (u[1] > 0 && (yt < R.yMin || beyondWall))
  {
    side = 4;
    t = ((static_cast<int64_t>(R.yMin) - l[1]) * 1000) / u[1];
  }
  else if (u[1] == 0 && u[0] == 0)
    return;

  int32_t b[3], bw[3];
  for (int i = 0; i < 3; i++)
    b[i] = Wrap(MulDiv1000(t, u[i]));
  SimDspMulMat16(b, bw, R.m);
  float B[3];
  for (int i = 0; i < 3; i++)
    B[i] = static_cast<float>(bw[i] * 0.025);
  float unit[3];
  // Goes 2 feet further than the edge, so the car does not end up exactly on it. A zero
  // displacement has no direction and stays zero.
  SimDspNormalise(B, unit);
  SimDspScale(2.0f, unit, unit);
  SimDspAdd(B, unit, B);
  SimDspSplitAdd3(B);
  // The wheel positions get the same shift as the car's position, so they stay in step with it.
  for (auto& w : s.wheelWorld)
    SimDspAdd(w, B, w);

  const int k = side <= 2 ? 0 : 1;
  const int32_t sp = u[k];
  // Half the speed, reversed, but at least 40 units (1 foot per second) away from the wall: -2000
  // becomes 1000, while -20 would give 10 and is raised to 40. Edges 1 and 3 push toward positive,
  // 2 and 4 toward negative.
  int64_t bounced = (static_cast<int64_t>(sp) * -50) / 100;
  if (side == 1 || side == 3)
    bounced = std::max<int64_t>(bounced, 40);
  else
    bounced = std::min<int64_t>(bounced, -40);
  u[k] = Wrap(bounced);
  int32_t vw[3];
  SimDspMulMat16(u, vw, R.m);
  for (int i = 0; i < 3; i++)
    s.worldVelocity[i] = static_cast<float>(vw[i] * 0.025);
  // The body-axis velocity is derived again, since it has to describe the same motion as the world
  // velocity just changed.
  SimDspMulMatT(s.worldVelocity, s.v, s.body.f);
  // Judged on the speed across the edge before the bounce: up to 2400 units, which is 60 feet per
  // second, counts as an event, anything faster as a crash.
  if (sp >= -2400 && sp <= 2400)
    s.event = true;
  else
    s.crash = true;
}
