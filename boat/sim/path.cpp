// path.cpp -- the track path: measuring the course, finding sectors, trackers, places, stuck
// boats and recovery, branch choice, lane points ahead and the circling patterns. Every walk
// over the path's links is bounded by the sector count, so links that loop cannot hang it.
#include "boat/sim/path.h"

#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "engine/pathlinks.h"

// Keeps the course as a graph of sectors whose links are addresses of either one sector or a
// branch list, and answers position questions on it. Track setup computes edge headings, repairs
// and checks the links, finds the end, measures distances backwards from it and, on a looped
// course, only then joins end to start. After that, each race update finds every racer's sector,
// refreshes its tracker or puts the boat back, and sorts the racers into places. The lane, turn
// and circling queries read the same measured edges, so they depend on setup having succeeded.
PathSector* pathSectors = nullptr;
// path_FindTrackEnd sets this together with the other two as its last step, so a non-null
// pathSectors means that the links passed the check.
uint32_t pathSectorCount = 0;
PathSector* trackEndSector = nullptr;

namespace
{
using console::ee::AddrOf;
using console::ee::HostPtr;

// Stands for the length of a lap while no path is set, so distances to go stay very large instead
// of reading as finished.
constexpr float NO_PATH_DISTANCE = 1000000000.0f;
constexpr int BRANCH_SEARCH_DEPTH = 5;

// A link is a plain 32-bit address. The sector's PATH_PREV_LIST or PATH_NEXT_LIST flag decides
// whether it is read through AsSector or AsList, so test the flag before calling either.
PathSector* AsSector(uint32_t a)
{
  return HostPtr<PathSector>(a);
}
PathBranchList* AsList(uint32_t a)
{
  return HostPtr<PathBranchList>(a);
}
PathSector* Branch(const PathBranchList* l, uint32_t i)
{
  return l->sectors[i].get();
}

// The middle of an edge's band: with bandOffset 10 and bandWidth 40 it lies 30 along the across
// vector from the edge's own point.
void Centre(const PathEdge* e, float* out)
{
  const float d = e->bandOffset + e->bandWidth / 2.0f;
  out[0] = e->x + e->acrossX * d;
  out[1] = e->z + e->acrossZ * d;
}

// Lane 0 is the start of the band and 1 its far end; 0.5 gives the same point as Centre. The lane
// isn't clamped, so values outside 0 to 1 land beyond the band.
void LanePoint(const PathEdge* e, float lane, float* out)
{
  const float d = e->bandOffset + e->bandWidth * lane;
  out[0] = e->x + e->acrossX * d;
  out[1] = e->z + e->acrossZ * d;
}

float CentreDistance(const PathEdge* a, const PathEdge* b)
{
  float ca[2], cb[2];
  Centre(a, ca);
  Centre(b, cb);
  const float dx = ca[0] - cb[0], dz = ca[1] - cb[1];
  return std::sqrt(dx * dx + dz * dz);
}

bool Looped()
{
  return race_State.looped != 0;
}

// Sets p's two distances from the edge downstream of it.
void MeasureFrom(PathSector* p, const PathEdge* downstream, float downstreamDistance)
{
  // The exit must be set first, because the entry adds the sector's own length to it. With a
  // downstream distance of 0, 100 between the exits and 50 from entry to exit, the exit gets 100
  // and the entry 150.
  p->exit->distanceToEnd = CentreDistance(p->exit.get(), downstream) + downstreamDistance;
  p->entry->distanceToEnd = CentreDistance(p->entry.get(), p->exit.get()) + p->exit->distanceToEnd;
  p->flags |= PATH_MEASURED;
}

// Measures backwards from s; false when the pass fails (a branch whose fork is no list, or a
// walk longer than the path allows).
bool MeasureBack(PathSector* s, uint32_t* budget)
{
  for (;;)
  {
    // The budget is shared through the pointer by all nested calls, so it bounds the recursion
    // depth as well as the loop.
    if (*budget == 0)
      return false;
    --*budget;
    if (!s->prev)
      return true;
    if (s->flags & PATH_PREV_LIST)
    {
      const PathBranchList* list = AsList(s->prev);
      // At a merge every incoming branch is measured and then followed back by its own nested
      // call. The caller's walk ends here, since one of those calls carries on past the fork.
      for (uint32_t i = 0; i < list->count; ++i)
      {
        PathSector* b = Branch(list, i);
        b->exit->distanceToEnd =
            CentreDistance(b->exit.get(), s->exit.get()) + s->exit->distanceToEnd;
        b->entry->distanceToEnd =
            CentreDistance(b->entry.get(), b->exit.get()) + b->exit->distanceToEnd;
        b->flags |= PATH_MEASURED;
        if (!MeasureBack(b, budget))
          return false;
      }
      return true;
    }
    PathSector* p = AsSector(s->prev);
    if (s->flags & PATH_BRANCH)
    {
      // s is the first sector of a branch, so the sector before it has to be a fork that lists its
      // branches; without a list there is nothing to compare and the pass fails.
      if (!(p->flags & PATH_NEXT_LIST))
        return false;
      const PathBranchList* list = AsList(p->next);
      float longest = 0.0f;
      for (uint32_t i = 0; i < list->count; ++i)
      {
        const PathSector* b = Branch(list, i);
        // The walk that measures the last branch goes on.
        if (!(b->flags & PATH_MEASURED))
          return true;
        // The fork takes the longest way: with branch entries at 300 and 420 its exit gets 420. A
        // boat on the shorter branch therefore sees its distance drop by 120 as it enters.
        if (i == 0 || b->entry->distanceToEnd > longest)
          longest = b->entry->distanceToEnd;
      }
      p->exit->distanceToEnd = longest;
      p->entry->distanceToEnd = CentreDistance(p->entry.get(), p->exit.get()) + longest;
      p->flags |= PATH_MEASURED;
      s = p;
      continue;
    }
    MeasureFrom(p, s->exit.get(), s->exit->distanceToEnd);
    s = p;
  }
}

// The quadrilateral: exit end, exit far end, entry far end, entry end.
bool Contains(const PathSector* s, float x, float z)
{
  const PathEdge* a = s->exit.get();
  const PathEdge* b = s->entry.get();
  // The corners run round the outline, exit side out and entry side back. Listing both edges in
  // the same direction would give a crossed shape and wrong hits.
  const float q[8] = {a->x,
                      a->z,
                      a->x + a->acrossX * a->width,
                      a->z + a->acrossZ * a->width,
                      b->x + b->acrossX * b->width,
                      b->z + b->acrossZ * b->width,
                      b->x,
                      b->z};
  return gfx_PointInPolygon2D(4, q, x, z) != 0;
}

// Searches depth first through branch lists only: a sector with a plain link on the searched side
// ends that line of search. The depth limit also stops lists that lead back to each other.
PathSector* SearchBranches(const PathSector* s, bool forward, int depth, float x, float z)
{
  const uint32_t flag = forward ? PATH_NEXT_LIST : PATH_PREV_LIST;
  if (depth <= 0 || !(s->flags & flag))
    return nullptr;
  const PathBranchList* list = AsList(forward ? s->next : s->prev);
  for (uint32_t i = 0; i < list->count; ++i)
  {
    PathSector* b = Branch(list, i);
    if (Contains(b, x, z))
      return b;
    if (PathSector* r = SearchBranches(b, forward, depth - 1, x, z))
      return r;
  }
  return nullptr;
}

// The path as the track data gives it is checked before any walk: every sector has both edges,
// and every link is 0, a sector of the array, or (with its list flag) a branch list of 1 to
// count sectors of the array.
struct PathCheck
{
  const PathSector* sectors;
  uint32_t count;

  bool IsSector(uint32_t a) const
  {
    const uint32_t base = AddrOf(sectors);
    // The lower bound is tested first, because the unsigned subtraction would wrap for an address
    // below the array. The remainder test rejects addresses inside a sector.
    return a >= base && a - base < count * sizeof(PathSector) &&
           (a - base) % sizeof(PathSector) == 0;
  }
  bool IsList(uint32_t a) const
  {
    const auto* l =
        static_cast<const PathBranchList*>(console::ee::Translate(a, sizeof(PathBranchList)));
    // The order matters: the list header is translated before its count is read, and the count is
    // bounded before it sizes the tests of the two arrays.
    if (!l || (a & 3) || l->count == 0 || l->count > count ||
        !console::ee::Translate(l->masks.addr(), l->count) ||
        !console::ee::Translate(l->sectors.addr(), 4 * l->count) || (l->sectors.addr() & 3))
      return false;
    for (uint32_t i = 0; i < l->count; ++i)
      if (!IsSector(l->sectors[i].addr()))
        return false;
    return true;
  }
  bool Link(uint32_t a, bool list) const { return a == 0 || (list ? IsList(a) : IsSector(a)); }
  // The index of the first broken sector, or count.
  uint32_t FirstBroken() const
  {
    for (uint32_t i = 0; i < count; ++i)
    {
      // Edges must be present and four-byte aligned, while links may be 0. The later walks read
      // edges and list entries without testing them again.
      const PathSector& s = sectors[i];
      if (!console::ee::Translate(s.entry.addr(), sizeof(PathEdge)) || (s.entry.addr() & 3) ||
          !console::ee::Translate(s.exit.addr(), sizeof(PathEdge)) || (s.exit.addr() & 3) ||
          !Link(s.prev, (s.flags & PATH_PREV_LIST) != 0) ||
          !Link(s.next, (s.flags & PATH_NEXT_LIST) != 0))
        return i;
    }
    return count;
  }
};

// A zero or non-finite vector becomes (0, 1), so callers get a unit direction even from coinciding
// points.
void Normalize2(float* v)
{
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (l == 0.0f || !std::isfinite(l))
  {
    v[0] = 0.0f;
    v[1] = 1.0f;
    return;
  }
  v[0] /= l;
  v[1] /= l;
}

// The channel start and end of a sector's side, through a branch list where there is one.
void Channel(const PathSector* s, bool exitSide, float* start, float* end)
{
  const PathEdge* first = exitSide ? s->exit.get() : s->entry.get();
  const PathEdge* last = first;
  const uint32_t flag = exitSide ? PATH_NEXT_LIST : PATH_PREV_LIST;
  if (s->flags & flag)
  {
    const PathBranchList* l = AsList(exitSide ? s->next : s->prev);
    if (l->count)
    {
      // With branches, the channel starts at the first branch's edge and ends at the last one's.
      // It spans all of them only when the list runs in order along the across direction.
      first = exitSide ? Branch(l, 0)->entry.get() : Branch(l, 0)->exit.get();
      last = exitSide ? Branch(l, l->count - 1)->entry.get() : Branch(l, l->count - 1)->exit.get();
    }
  }
  start[0] = first->x + first->acrossX * first->channelOffset;
  start[1] = first->z + first->acrossZ * first->channelOffset;
  const float d = last->channelOffset + last->channelWidth;
  end[0] = last->x + last->acrossX * d;
  end[1] = last->z + last->acrossZ * d;
}

// Length comes from the measured distances, not from the edges' positions, so it is meaningful
// only after path_FindTrackEnd.
float SectorLength(const PathSector* s)
{
  return s->entry->distanceToEnd - s->exit->distanceToEnd;
}

void SetDistances(PathTracker* t)
{
  const PathSector* s = t->sector.get();
  const float len = SectorLength(s);
  float base = s->exit->distanceToEnd;
  // Adds the whole laps still to come after this one. With 3 laps, 1 done, a lap of 5000, an exit
  // at 1200, length 200 and fraction 0.25, distanceToGo is 6350 and lapDistanceToGo 1350.
  if (Looped())
    base += static_cast<float>(race_State.laps - 1 - t->lapsDone) * path_GetEndDistance();
  t->distanceToGo = base + len * (1.0f - t->fraction);
  t->lapDistanceToGo = s->exit->distanceToEnd + len * (1.0f - t->fraction);
}

// Makes the boat's present position the centre of the area it has to leave before path_IsStuck
// counts it as moving.
void RestartTiming(PathTracker* t, const WorldOb* ob)
{
  std::memcpy(t->checkPosition, ob->orient.pos, sizeof(t->checkPosition));
  t->stuckTime = 0.0f;
}

// Puts the racer back at the recovery point ahead, when there is one.
void PutBack(RacerRecord* racer)
{
  PathSector* sector = nullptr;
  float point[3];
  if (!path_FindRecovery(racer, &sector, point))
    return;
  PathTracker* t = &racer->physBoat.path;
  // The boat is placed before the tracker and timing are restarted, since RestartTiming reads the
  // object's position. justPlaced then keeps path_IsStuck at 0 until the boat has moved away.
  path_PlaceAtPoint(sector, point, racer, 1);
  path_InitTracker(sector, point, t);
  t->recoverRequested = 0;
  t->justPlaced = 1;
  RestartTiming(t, racer->worldOb.get());
}

// Three closed curves of 20 points within -0.5 to 0.5 on both axes: a circle, a figure of eight
// through the centre, and a curve whose x swings three times per turn. The index arithmetic
// elsewhere relies on exactly 20 points.
const float kPatterns[3][20][2] = {
    {{0, -0.5f}, {0.155f, -0.476f},  {0.294f, -0.405f},  {0.405f, -0.294f},  {0.476f, -0.155f},
     {0.5f, 0},  {0.476f, 0.155f},   {0.405f, 0.294f},   {0.294f, 0.405f},   {0.155f, 0.476f},
     {0, 0.5f},  {-0.155f, 0.476f},  {-0.294f, 0.405f},  {-0.405f, 0.294f},  {-0.476f, 0.155f},
     {-0.5f, 0}, {-0.476f, -0.155f}, {-0.405f, -0.294f}, {-0.294f, -0.405f}, {-0.155f, -0.476f}},
    {{0, -0.5f}, {0.294f, -0.476f},  {0.476f, -0.405f},  {0.476f, -0.294f},  {0.294f, -0.155f},
     {0, 0},     {-0.294f, 0.155f},  {-0.476f, 0.294f},  {-0.476f, 0.405f},  {-0.294f, 0.476f},
     {0, 0.5f},  {0.294f, 0.476f},   {0.476f, 0.405f},   {0.476f, 0.294f},   {0.294f, 0.155f},
     {0, 0},     {-0.294f, -0.155f}, {-0.476f, -0.294f}, {-0.476f, -0.405f}, {-0.294f, -0.476f}},
    {{0, -0.5f}, {-0.405f, -0.476f}, {-0.476f, -0.405f}, {-0.155f, -0.294f}, {0.294f, -0.155f},
     {0.5f, 0},  {0.294f, 0.155f},   {-0.155f, 0.294f},  {-0.476f, 0.405f},  {-0.405f, 0.476f},
     {0, 0.5f},  {0.405f, 0.476f},   {0.476f, 0.405f},   {0.155f, 0.294f},   {-0.294f, 0.155f},
     {-0.5f, 0}, {-0.294f, -0.155f}, {0.155f, -0.294f},  {0.476f, -0.405f},  {0.405f, -0.476f}},
};

void CirclePoint(const PathCircler* c, uint32_t index, float* out)
{
  // An unknown pattern number falls back to the circle and the index wraps at 20, so neither can
  // read outside the table. The scales are full widths: scaleX 200 reaches 100 to each side before
  // the angle is applied.
  const uint32_t pattern = c->pattern < 3 ? c->pattern : 0;
  const float px = kPatterns[pattern][index % 20][0], pz = kPatterns[pattern][index % 20][1];
  const float s = math_Sin(c->angle), co = math_Cos(c->angle);
  out[0] = px * c->scaleX * co + pz * c->scaleZ * s + c->centreX;
  out[1] = -px * c->scaleX * s - pz * c->scaleZ * co + c->centreZ;
}
} // namespace

int path_Startup()
{
  path_Reset();
  return 1;
}

void path_Reset()
{
  pathSectors = nullptr;
  pathSectorCount = 0;
  trackEndSector = nullptr;
}

// The heading is that of the across vector, not of travel, and is kept in 16 bits so it wraps at a
// full turn. path_GetTurnAhead uses only differences, where this offset cancels.
void path_ComputeHeadings(PathEdge* edges, uint32_t count)
{
  for (uint32_t i = 0; edges && i < count; ++i)
    edges[i].heading = static_cast<uint16_t>(math_Atan2(edges[i].acrossZ, edges[i].acrossX));
}

void path_RepairLinks(PathSector* sectors, uint32_t count)
{
  // Sizes, offsets and flag bits are passed so that the repair can work on the records without
  // knowing PathSector.
  static constexpr PathLinkLayout LAYOUT{sizeof(PathSector), offsetof(PathSector, prev),
                                         offsetof(PathSector, next), PATH_PREV_LIST,
                                         PATH_NEXT_LIST};
  pathlinks_Repair(sectors, count, LAYOUT, [](const char* m) { std::printf("%s", m); });
}

// Needs the links still open: on a looped course the call itself joins the end to the start, and a
// second call on the same array would stop at the step limit. Every early return leaves the three
// globals as they were.
void path_FindTrackEnd(PathSector* sectors, uint32_t count, const float* finishEdge)
{
  if (!sectors || count == 0)
    return;
  const uint32_t broken = PathCheck{sectors, count}.FirstBroken();
  if (broken < count)
  {
    std::printf(">>> Path sector %u has an edge or a link outside the path; no path.\n", broken);
    return;
  }
  // 2. The track end, at most count links on.
  PathSector* end = &sectors[0];
  uint32_t steps = 0;
  while (end->next)
  {
    // An open chain reaches its end within count links, so one step more proves a loop. Following
    // the first branch at each fork is enough to reach the end.
    if (++steps > count)
    {
      std::printf(">>> The path's links loop without an end; the course is not measured.\n");
      return;
    }
    end = (end->flags & PATH_NEXT_LIST) ? Branch(AsList(end->next), 0) : AsSector(end->next);
  }
  PathSector* first = &sectors[0];
  // 3. The loop's finish line.
  if (Looped() && finishEdge)
  {
    // Both sides of the seam get the same five leading floats, so the end of one lap and the start
    // of the next lie on one line. This comes before measuring because the distances depend on it.
    std::memcpy(end->exit.get(), finishEdge, 5 * sizeof(float));
    std::memcpy(first->entry.get(), finishEdge, 5 * sizeof(float));
  }
  // 4-5. Distances backwards from the end.
  end->exit->distanceToEnd = 0.0f;
  end->entry->distanceToEnd = CentreDistance(end->entry.get(), end->exit.get());
  end->flags |= PATH_MEASURED;
  // Allows for several passes over the sectors, as branches are walked separately. If it runs out,
  // the path is still published with the distances found so far.
  uint32_t budget = 4 * count + 4;
  if (!MeasureBack(end, &budget))
    std::printf(">>> The path could not be measured to its start; distances are partial.\n");
  // 6-7.
  if (Looped())
  {
    // The loop is closed only after measuring; earlier, both the walk to the end and the walk back
    // would have no stopping point. The list flags are cleared because the new links are plain
    // sectors.
    end->next = AddrOf(first);
    end->flags &= ~PATH_NEXT_LIST;
    first->prev = AddrOf(end);
    first->flags &= ~PATH_PREV_LIST;
  }
  pathSectors = sectors;
  pathSectorCount = count;
  trackEndSector = end;
}

// The length of one lap on a looped course, or of the whole course otherwise, read at the first
// sector's entry.
float path_GetEndDistance()
{
  return pathSectors ? pathSectors[0].entry->distanceToEnd : NO_PATH_DISTANCE;
}

// On an open course this is the distance left at the entry of the sector before the last, so it
// lies ahead of the measured end. Looped courses and a missing path give 0.
float path_GetFinishDistance()
{
  if (!pathSectors || Looped() || !trackEndSector || !trackEndSector->prev)
    return 0.0f;
  const PathSector* before = (trackEndSector->flags & PATH_PREV_LIST)
                                 ? Branch(AsList(trackEndSector->prev), 0)
                                 : AsSector(trackEndSector->prev);
  return before->entry->distanceToEnd;
}

PathSector* path_GetFirstSector()
{
  return pathSectors;
}

uint32_t path_GetSectorCount()
{
  return pathSectorCount;
}

// Tries the hint, then the branches ahead of it, then those behind, and only then the whole array.
// Where sectors overlap the hint wins, which keeps a boat on its own branch. Returns 0 and leaves
// *out alone when no sector contains the point.
int path_FindSector(PathSector** out, float x, float z, PathSector* hint)
{
  if (!pathSectors)
    return 0;
  PathSector* found = nullptr;
  if (hint)
  {
    if (Contains(hint, x, z))
      found = hint;
    if (!found)
      found = SearchBranches(hint, true, BRANCH_SEARCH_DEPTH, x, z);
    if (!found)
      found = SearchBranches(hint, false, BRANCH_SEARCH_DEPTH, x, z);
  }
  for (uint32_t i = 0; !found && i < pathSectorCount; ++i)
    if (Contains(&pathSectors[i], x, z))
      found = &pathSectors[i];
  if (!found)
    return 0;
  if (out)
    *out = found;
  return 1;
}

float pathsector_GetFraction(const PathSector* s, float x, float z)
{
  const PathEdge* a = s->entry.get();
  const PathEdge* b = s->exit.get();
  // Both terms are positive between the edges. With across (1, 0), the entry at z 0, the exit at z
  // 100 and the point at z 25 they are 25 and 75, giving 0.25. They are true distances only for
  // unit across vectors.
  const float dEntry = (z - a->z) * a->acrossX - (x - a->x) * a->acrossZ;
  const float dExit = (x - b->x) * b->acrossZ - (z - b->z) * b->acrossX;
  const float sum = dEntry + dExit;
  // Edges that coincide give a sum near 0; the fraction is then 0 instead of a division by
  // nothing.
  if (std::fabs(sum) <= 1e-13f || !std::isfinite(sum))
    return 0.0f;
  return math_Clamp(dEntry / sum, 0.0f, 1.0f);
}

// Position across the channel, 0 at its start side and 1 at its end side, from the distances to
// the two side lines. For a straight channel 40 wide and a point 10 in, a is -10 and b -30, so the
// signs cancel to 0.25.
float pathsector_GetLateral(const PathSector* s, float x, float z)
{
  float exitStart[2], exitEnd[2], entryStart[2], entryEnd[2];
  Channel(s, true, exitStart, exitEnd);
  Channel(s, false, entryStart, entryEnd);
  float u[2] = {entryStart[0] - exitStart[0], entryStart[1] - exitStart[1]};
  float v[2] = {entryEnd[0] - exitEnd[0], entryEnd[1] - exitEnd[1]};
  Normalize2(u);
  Normalize2(v);
  const float a = (x - exitStart[0]) * u[1] - (z - exitStart[1]) * u[0];
  const float b = (z - exitEnd[1]) * v[0] - (x - exitEnd[0]) * v[1];
  if (a + b == 0.0f || !std::isfinite(a + b))
    return 0.0f;
  return math_Clamp(a / (a + b), 0.0f, 1.0f);
}

// Travel direction is the across vector turned a quarter: across (1, 0) gives (0, 1). The two
// edges' directions are blended by the fraction and then brought back to unit length.
void path_GetDirectionAt(const PathSector* s, float fraction, float* out)
{
  const PathEdge* a = s->entry.get();
  const PathEdge* b = s->exit.get();
  out[0] = -a->acrossZ + (-b->acrossZ + a->acrossZ) * fraction;
  out[1] = a->acrossX + (b->acrossX - a->acrossX) * fraction;
  Normalize2(out);
}

// Points from the middle of the entry channel to the middle of the exit channel, taking in all
// branches where the side has a list.
void path_GetSectorDirection(const PathSector* s, float* out)
{
  float exitStart[2], exitEnd[2], entryStart[2], entryEnd[2];
  Channel(s, true, exitStart, exitEnd);
  Channel(s, false, entryStart, entryEnd);
  out[0] = 0.5f * (exitStart[0] + exitEnd[0]) - 0.5f * (entryStart[0] + entryEnd[0]);
  out[1] = 0.5f * (exitStart[1] + exitEnd[1]) - 0.5f * (entryStart[1] + entryEnd[1]);
  Normalize2(out);
}

// Returns the first branch whose mask suits the style, else the first in the list. With masks 0x08
// and 0x02, style 0 takes the second, style 0x200 the first, and style 1 matches neither and so
// gets the first.
PathSector* path_ChooseBranch(const PathBranchList* list, uint32_t style)
{
  if (!list || list->count == 0)
    return nullptr;
  for (uint32_t i = 0; i < list->count; ++i)
  {
    const uint8_t m = list->masks[i];
    bool take = false;
    // Bit 0x100 is tested before 0x200 and wins when both are set.
    if (style == 0 || (style & 0x100))
      take = !(m & 0xF8);
    else if (style & 0x200)
      take = !(m & 0x7);
    else if (style & 0xF8)
      break;
    else
      take = (m & style & 7) != 0;
    if (take)
      return Branch(list, i);
  }
  return Branch(list, 0);
}

// Null marks the end of an open course. On a looped course the last sector leads back to the
// first, so callers have to bound their own walks.
PathSector* path_GetNextSector(const PathSector* s, uint32_t style)
{
  if (!s->next)
    return nullptr;
  return (s->flags & PATH_NEXT_LIST) ? path_ChooseBranch(AsList(s->next), style)
                                     : AsSector(s->next);
}

void path_GetEntryLanePoint(float* out, const PathSector* s, uint32_t style, float lane)
{
  const PathEdge* e = s->entry.get();
  // At a merge the lane is laid across the exit edge of the branch that the style picks, not
  // across the shared entry edge. An empty list keeps the sector's own edge.
  if (s->flags & PATH_PREV_LIST)
    if (const PathSector* b = path_ChooseBranch(AsList(s->prev), style))
      e = b->exit.get();
  LanePoint(e, lane, out);
}

void path_GetExitLanePoint(float* out, const PathSector* s, uint32_t style, float lane)
{
  const PathEdge* e = s->exit.get();
  if (s->flags & PATH_NEXT_LIST)
    if (const PathSector* b = path_ChooseBranch(AsList(s->next), style))
      e = b->entry.get();
  LanePoint(e, lane, out);
}

void path_GetLanePointAhead(float* out, const PathSector* s, float fraction, uint32_t style,
                            float ahead, float lane)
{
  const float len = SectorLength(s);
  // r is the distance from the boat to the exit of the sector being looked at. With length 100,
  // fraction 0.25, ahead 95 and a next sector of 40, r goes from 75 to 115 and t becomes 0.5.
  float r = len * (1.0f - fraction);
  // Past the end of an open course the aim stays on the last sector's entry, as there is nothing
  // further to walk to.
  if (!Looped() && trackEndSector && ahead >= r + s->exit->distanceToEnd)
  {
    path_GetEntryLanePoint(out, trackEndSector, style, lane);
    return;
  }
  const PathSector* at = s;
  float atLen = len;
  uint32_t steps = 0;
  while (ahead > r)
  {
    const PathSector* n = path_GetNextSector(at, style);
    if (!n || ++steps > pathSectorCount)
    {
      // A walk that breaks off falls back to the entry of the starting sector, so out is filled on
      // every path through the method.
      path_GetEntryLanePoint(out, s, style, lane);
      return;
    }
    at = n;
    atLen = SectorLength(at);
    r += atLen;
  }
  float a[2], b[2];
  path_GetEntryLanePoint(a, at, style, lane);
  path_GetExitLanePoint(b, at, style, lane);
  const float t = atLen != 0.0f ? (atLen - (r - ahead)) / atLen : 1.0f;
  out[0] = a[0] + (b[0] - a[0]) * t;
  out[1] = a[1] + (b[1] - a[1]) * t;
}

// Adds up the signed heading changes between ahead and ahead + span, so bends in opposite
// directions cancel. A stretch past the end of an open course, or a broken walk, returns 0 with
// *narrowest at 1000.
float path_GetTurnAhead(float* narrowest, const PathSector* s, float fraction, uint32_t style,
                        float ahead, float span)
{
  *narrowest = 1000.0f;
  const float total = ahead + span;
  float r = SectorLength(s) * (1.0f - fraction);
  if (!Looped() && total >= r + s->exit->distanceToEnd)
    return 0.0f;
  // The sector at "ahead", and the heading there.
  const PathSector* at = s;
  // The count runs on through the second loop, so both walks together stay within the sector
  // count.
  uint32_t steps = 0;
  while (ahead > r)
  {
    at = path_GetNextSector(at, style);
    if (!at || ++steps > pathSectorCount)
      return 0.0f;
    r += SectorLength(at);
  }
  auto headingIn = [](const PathSector* sec, float distanceBeforeExit)
  {
    const float len = SectorLength(sec);
    const float t = len != 0.0f ? (len - distanceBeforeExit) / len : 1.0f;
    return math_LerpAngle(sec->entry->heading, sec->exit->heading, t);
  };
  int32_t heading = headingIn(at, r - ahead);
  float sum = 0.0f;
  // Starts at 1000, which also caps the result when every channel is wider. Both edges of a sector
  // count even if the stretch covers only part of it.
  float narrow = 1000.0f;
  auto cover = [&narrow](const PathSector* sec)
  {
    narrow = sec->entry->channelWidth < narrow ? sec->entry->channelWidth : narrow;
    narrow = sec->exit->channelWidth < narrow ? sec->exit->channelWidth : narrow;
  };
  cover(at);
  while (total > r)
  {
    const int32_t exitHeading = at->exit->heading;
    // The cast to 16 bits takes the short way round: from heading 256 to 65280 the raw difference
    // is -65024, which becomes 512.
    sum += static_cast<float>(static_cast<int16_t>(heading - exitHeading));
    heading = exitHeading;
    at = path_GetNextSector(at, style);
    if (!at || ++steps > pathSectorCount)
      return 0.0f;
    cover(at);
    r += SectorLength(at);
  }
  sum += static_cast<float>(static_cast<int16_t>(heading - headingIn(at, r - total)));
  *narrowest = narrow;
  return sum;
}

void path_InitTracker(PathSector* sector, const float* point, PathTracker* t)
{
  t->sector = sector;
  t->fraction = pathsector_GetFraction(sector, point[0], point[2]);
  t->lateral = pathsector_GetLateral(sector, point[0], point[2]);
  // The old distance is saved before SetDistances overwrites it; path_IsStuck compares the two to
  // see progress between updates.
  t->prevDistanceToGo = t->distanceToGo;
  SetDistances(t);
}

void path_SetStartDistance(PathTracker* t)
{
  t->startDistanceToGo = t->distanceToGo;
}

// Puts the tracker at the first sector's entry, in mid channel, with the full race distance to go.
// Without a path the sector is null, and UpdateProgress then leaves the racer alone.
void path_InitTrackerAtStart(PhysBoat* boat)
{
  PathTracker* t = &boat->path;
  const float lap = path_GetEndDistance();
  t->sector = pathSectors;
  t->fraction = 0.0f;
  t->lateral = 0.5f;
  t->distanceToGo = t->prevDistanceToGo =
      Looped() ? lap * static_cast<float>(race_State.laps) : lap;
  t->lapDistanceToGo = lap;
  t->recoverRequested = t->justPlaced = 0;
  t->stuckTime = 0.0f;
  if (const WorldOb* ob = boat->worldOb.get())
    std::memcpy(t->checkPosition, ob->orient.pos, sizeof(t->checkPosition));
}

void path_InitRacers()
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    // The boat's position even before its physics is set up.
    if (!r->physBoat.worldOb)
      r->physBoat.worldOb = r->worldOb;
    path_InitTrackerAtStart(&r->physBoat);
  }
}

// Reports 1 only for a boat that has stayed near checkPosition for a while and is still colliding.
// It also keeps the timing, so it changes the tracker and is meant to run once per update.
int path_IsStuck(RacerRecord* racer)
{
  PathTracker* t = &racer->physBoat.path;
  const WorldOb* ob = racer->worldOb.get();
  if (race_State.phase < 3 || racer->finishTime != 0.0f)
    return 0;
  const float dx = ob->orient.pos[0] - t->checkPosition[0];
  const float dy = ob->orient.pos[1] - t->checkPosition[1];
  const float dz = ob->orient.pos[2] - t->checkPosition[2];
  // A boat that gained at least 20 since the last tracker update is judged less readily: it needs
  // to move only about 141 units instead of 200 to restart the timing, and must collide twice as
  // often to count as stuck.
  const bool advanced = t->prevDistanceToGo - t->distanceToGo >= 20.0f;
  const float limit2 = advanced ? 20000.0f : 40000.0f;
  if (dx * dx + dz * dz > limit2 || std::fabs(dy) > 400.0f)
  {
    RestartTiming(t, ob);
    // Moving away also drops a pending recovery request, so a boat that freed itself is not put
    // back later.
    t->recoverRequested = t->justPlaced = 0;
    return 0;
  }
  if (t->justPlaced)
    return 0;
  if (t->stuckTime <= 1.0f)
  {
    t->stuckTime += gameloop_FrameTime;
    return 0;
  }
  const float rate = advanced ? 0.2f : 0.1f;
  return racer->physBoat.collisionRate >= rate &&
                 (racer->physBoat.status & PHYS_STATUS_COLLIDED_NOW)
             ? 1
             : 0;
}

// Walks ahead along the racer's own route from its present sector to the first one that allows
// recovery. Returns 0 with *out and point unset when the course ends or the step limit is reached.
int path_FindRecovery(RacerRecord* racer, PathSector** out, float* point)
{
  const PathSector* s = racer->physBoat.path.sector.get();
  const uint32_t style = racer->droneControl.routeStyle;
  for (uint32_t steps = 0; s && steps <= pathSectorCount; ++steps)
  {
    if (!(s->flags & PATH_NO_RECOVERY))
    {
      float entry[2], exit[2];
      LanePoint(s->entry.get(), 0.5f, entry);
      LanePoint(s->exit.get(), 0.5f, exit);
      float d[2] = {exit[0] - entry[0], exit[1] - entry[1]};
      Normalize2(d);
      // The point lies 5 units inside the sector, normally just before its exit. The last sector
      // and those flagged for it use the entry instead.
      if (!s->next || (s->flags & PATH_PUT_BACK_AT_ENTRY))
      {
        point[0] = entry[0] + 5.0f * d[0];
        point[2] = entry[1] + 5.0f * d[1];
      }
      else
      {
        point[0] = exit[0] - 5.0f * d[0];
        point[2] = exit[1] - 5.0f * d[1];
      }
      point[1] = 0.0f;
      *out = const_cast<PathSector*>(s);
      return 1;
    }
    s = path_GetNextSector(s, style);
  }
  return 0;
}

void path_PlaceAtPoint(PathSector* sector, const float* point, RacerRecord* racer, int lifted)
{
  WorldOb* ob = racer->worldOb.get();
  PathTracker* t = &racer->physBoat.path;
  // The tracker's world sector serves as the starting point of the search for the water height;
  // the y of the given point is not used.
  Sector* world = sector_Find(t->worldSector.get(), point[0], point[2]);
  float height = water_GetHeight(world, point[0], point[2]);
  // A lifted boat starts 30 above the water, less a scaled height read from the boat object;
  // without that object the height counts as 0.
  if (lifted == 1)
  {
    float h = 0.0f;
    if (racer->boatObject)
      std::memcpy(&h, static_cast<const uint8_t*>(racer->boatObject.get()) + 100, 4);
    height = height + 30.0f - h * ob->scale;
  }
  const PathEdge* e = sector->exit.get();
  Orient where{};
  where.pos[0] = point[0];
  where.pos[1] = height;
  where.pos[2] = point[2];
  // The rows are across, up and forward, taken from the exit edge, so the boat faces out of the
  // sector even when it is placed near the entry.
  const float rot[9] = {e->acrossX, 0.0f,        e->acrossZ, 0.0f,      1.0f,
                        0.0f,       -e->acrossZ, 0.0f,       e->acrossX};
  std::memcpy(where.rot, rot, sizeof(rot));
  // A boat with a body is moved through the physics, and the camera is snapped if it follows this
  // boat. Without a body only the object's orientation is written.
  if (racer->physBoat.body)
  {
    phys_PlaceBoat(&racer->physBoat, &where);
    if (chasecam_GetBoat() == &racer->physBoat)
      chasecam_SnapToBoat();
  }
  else
    ob->orient = where;
}

int path_IsRecoveryOn()
{
  return 1;
}

namespace
{
// Finds the racer's sector and then either refreshes the tracker or puts the boat back. The order
// of the tests matters: each early return decides whether the tracker moves on in this update.
void UpdateProgress(RacerRecord* racer)
{
  PhysBoat& boat = racer->physBoat;
  PathTracker* t = &boat.path;
  const WorldOb* ob = racer->worldOb.get();
  // The status bit is used up here and becomes a request. As the timing restarts too, the boat is
  // put back only if it then proves stuck; moving away cancels the request.
  if (boat.status & 0x8000)
  {
    t->recoverRequested = 1;
    t->justPlaced = 0;
    if (ob)
      RestartTiming(t, ob);
    boat.status &= ~0x8000u;
  }
  if (!pathSectors || !ob || !t->sector)
    return;
  PathSector* s = nullptr;
  // A boat outside every sector goes back at once, without waiting for the stuck test.
  if (!path_FindSector(&s, ob->tws.x, ob->tws.z, t->sector.get()))
  {
    PutBack(racer);
    return;
  }
  const float point[3] = {ob->tws.x, 0.0f, ob->tws.z};
  if (s->flags & PATH_NO_STUCK_TEST)
  {
    path_InitTracker(s, point, t);
    return;
  }
  const bool capsizedWet = (boat.status & PHYS_STATUS_CAPSIZED) && (boat.status & 0x4);
  if (capsizedWet)
  {
    // A finished boat stays where it capsized, and its tracker keeps its last values.
    if (racer->finishTime == 0.0f)
      PutBack(racer);
    return;
  }
  if (!path_IsStuck(racer))
  {
    path_InitTracker(s, point, t);
    return;
  }
  // Drones are put back as soon as they are stuck, humans only after a request. Until then a stuck
  // human's tracker stands still.
  if (t->recoverRequested || !(racer->flags & RACER_FLAG_HUMAN))
    PutBack(racer);
}
} // namespace

void path_UpdateRacer(RacerRecord* racer)
{
  UpdateProgress(racer);
  if (racer->flags & RACER_FLAG_HUMAN)
    racer->physBoat.slowPaceFactor = racectl_GetSlowPaceFactor(racer);
}

// Updates every racer, then hands out places from two insertion-sorted lists: finishers by the
// place they already held, then the rest by distance to go. racerCount must not exceed
// RACER_COUNT, the size of both arrays.
void path_UpdateRacers()
{
  RacerRecord* racing[RACER_COUNT];
  RacerRecord* finished[RACER_COUNT];
  uint32_t nRacing = 0, nFinished = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    path_UpdateRacer(r);
    // Inserted after every entry not greater, so equal keys keep the list's order.
    if (r->finishTime == 0.0f)
    {
      uint32_t at = nRacing;
      while (at > 0 && racing[at - 1]->physBoat.path.distanceToGo > r->physBoat.path.distanceToGo)
        --at;
      std::memmove(&racing[at + 1], &racing[at], (nRacing - at) * sizeof(RacerRecord*));
      racing[at] = r;
      ++nRacing;
    }
    else
    {
      uint32_t at = nFinished;
      // r->place is still the value from the update before, which is what holds the finishing
      // order. A boat that finishes while second behind an earlier finisher stays second.
      while (at > 0 && finished[at - 1]->place > r->place)
        --at;
      std::memmove(&finished[at + 1], &finished[at], (nFinished - at) * sizeof(RacerRecord*));
      finished[at] = r;
      ++nFinished;
    }
  }
  uint32_t place = 0;
  uint32_t humanPlace = 0;
  bool humanSeen = false;
  auto hand = [&](RacerRecord* r)
  {
    // placeOrder counts from 0 and r->place from 1, hence the increment between the two lines.
    placeOrder[place] = static_cast<uint8_t>(r->slot);
    r->place = ++place;
    if (r->flags & RACER_FLAG_HUMAN)
    {
      ++humanPlace;
      if (!humanSeen)
        leadingHumanSlot = r->slot;
      humanSeen = true;
      // This place counts humans only: with humans in places 2 and 5 and the local one fifth, it
      // is 2.
      if (r->slot == localSlot)
        localHumanPlace = humanPlace;
    }
  };
  for (uint32_t i = 0; i < nFinished; ++i)
    hand(finished[i]);
  for (uint32_t i = 0; i < nRacing; ++i)
    hand(racing[i]);
  placeCount = static_cast<uint8_t>(place);
  // Any finisher leads over all boats still racing. With no racers at all leaderSlot keeps its
  // value.
  if (nFinished)
    leaderSlot = finished[0]->slot;
  else if (nRacing)
    leaderSlot = racing[0]->slot;
  if (humanCount > 0)
  {
    // These run after the places and leader have been set for this update.
    racectl_UpdateFarFlags();
    racectl_LimitDroneDetail();
    racectl_UpdatePacing();
  }
}

// Gives the point after index, with 19 leading back to 0, and hands out the new index so the
// caller can pass it in next time.
void path_GetCirclePoint(float* out, uint32_t* outIndex, uint32_t index, const PathCircler* c)
{
  const uint32_t next = (index + 1) % 20;
  CirclePoint(c, next, out);
  if (outIndex)
    *outIndex = next;
}

void path_GetCirclePointAt(float* out, uint32_t* outIndex, const PathCircler* c)
{
  const uint32_t at = c->point % 20;
  CirclePoint(c, at, out);
  if (outIndex)
    *outIndex = at;
}

// Compares squared distances to each circler's current point, not to its centre. The earlier one
// wins a tie, and null comes back for an empty or missing array.
const PathCircler* path_FindNearestCircler(const PathCircler* circlers, uint32_t count, float x,
                                           float z)
{
  const PathCircler* best = nullptr;
  float bestD = 0.0f;
  for (uint32_t i = 0; circlers && i < count; ++i)
  {
    float p[2];
    CirclePoint(&circlers[i], circlers[i].point % 20, p);
    const float d = (p[0] - x) * (p[0] - x) + (p[1] - z) * (p[1] - z);
    if (!best || d < bestD)
    {
      best = &circlers[i];
      bestD = d;
    }
  }
  return best;
}

// The sine of the angle between the boat's forward direction and the direction to the point, seen
// from above. Facing (0, 1) with the point towards positive x gives 1; a point straight ahead and
// one straight behind both give 0.
float path_GetTurnFactor(const RacerRecord* racer, const float* point)
{
  const WorldOb* ob = racer->worldOb.get();
  float f[2] = {ob->orient.rot[6], ob->orient.rot[8]};
  Normalize2(f);
  float d[2] = {point[0] - ob->orient.pos[0], point[2] - ob->orient.pos[2]};
  Normalize2(d);
  return math_Clamp(f[1] * d[0] - f[0] * d[1], -1.0f, 1.0f);
}

namespace
{
// Index of the first word in w87_93; subtracting it turns a track word number into an index of
// that array.
constexpr int TRACK_PATH_WORD = 87;

// The track's array at word, of count records of size bytes, inside its entry; null otherwise.
template <typename T> T* TrackArray(uint32_t addr, uint32_t count, uint32_t size, bool* ok)
{
  if (addr == 0 || count == 0)
    return nullptr;
  // The loaded object's header sits directly before the track, and the low 24 bits of its kindSize
  // give the size that bounds the array.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(sector_Track) - 1;
  const uint32_t base = AddrOf(sector_Track), entry = header->kindSize & 0x00FFFFFF;
  // The end is worked out in 64 bits, so a huge count cannot wrap round and pass the test.
  const uint64_t end = uint64_t(addr) + uint64_t(count) * size;
  if (addr < base || end > uint64_t(base) + entry || (addr & 3))
  {
    *ok = false;
    return nullptr;
  }
  return HostPtr<T>(addr);
}

const uint32_t* TrackWords()
{
  return sector_Track ? sector_Track->w87_93 : nullptr;
}
} // namespace

// Clears the old path first, so a failed setup leaves none behind. race_State.looped must already
// be set for this track, because path_FindTrackEnd reads it.
int path_SetUpTrack()
{
  path_Reset();
  const uint32_t* w = TrackWords();
  if (!w)
    return 0;
  bool ok = true;
  auto* sectors = TrackArray<PathSector>(w[88 - TRACK_PATH_WORD], w[0], sizeof(PathSector), &ok);
  auto* edges =
      TrackArray<PathEdge>(w[90 - TRACK_PATH_WORD], w[89 - TRACK_PATH_WORD], sizeof(PathEdge), &ok);
  const auto* finish = TrackArray<float>(w[91 - TRACK_PATH_WORD], 5, 4, &ok);
  // TrackArray only ever clears ok, so one test covers all three arrays. An absent array leaves ok
  // set and is caught below; an absent finish edge is allowed.
  if (!ok)
  {
    std::printf(">>> The track's path lies outside its entry; no path.\n");
    return 0;
  }
  if (!sectors || !edges)
    return 0;
  path_ComputeHeadings(edges, w[89 - TRACK_PATH_WORD]);
  // The repair has to come before path_FindTrackEnd, which rejects the whole path over one broken
  // link.
  path_RepairLinks(sectors, w[0]);
  path_FindTrackEnd(sectors, w[0], finish);
  // path_FindTrackEnd returns nothing, so pathSectors tells whether it accepted the path.
  return pathSectors ? 1 : 0;
}

const PathCircler* path_TrackCirclers(uint32_t* count)
{
  *count = 0;
  const uint32_t* w = TrackWords();
  if (!w)
    return nullptr;
  bool ok = true;
  const auto* c = TrackArray<PathCircler>(w[93 - TRACK_PATH_WORD], w[92 - TRACK_PATH_WORD],
                                          sizeof(PathCircler), &ok);
  // The count is given only together with an array, so a caller may loop on it without testing the
  // pointer.
  if (c)
    *count = w[92 - TRACK_PATH_WORD];
  return c;
}

// The same search for callers that hold untyped pointers. Unlike the typed version it needs a
// non-null result, which it writes only on success.
int path_FindSector(void** result, float x, float z, void* hint)
{
  PathSector* found = nullptr;
  if (!path_FindSector(&found, x, z, static_cast<PathSector*>(hint)))
    return 0;
  *result = found;
  return 1;
}

void path_InitTracker(void* pathSector, const float* point, void* tracker)
{
  path_InitTracker(static_cast<PathSector*>(pathSector), point, static_cast<PathTracker*>(tracker));
}

void path_ResetTrackerDistance(void* tracker)
{
  path_SetStartDistance(static_cast<PathTracker*>(tracker));
}
