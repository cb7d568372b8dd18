// water.cpp -- the water net: records per sector from the track data, flumes, opacity,
// currents, waterfalls on waterfall edges and the chain order; heights with their waves and
// the current at a point.
#include "boat/sim/water.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/sim/waterdraw.h"
#include "boat/sim/waterfall.h"

namespace
{
using console::ee::HostPtr;

// Turns the track's sectors and edges into one WaterSectorRecord per sector, then answers height
// and current queries from the records. The build runs in passes, because later ones touch
// neighbours' records that must already exist. A record has a start and an end half, and queries
// blend them by the fraction along the sector. water_GetWaveHeight works on a current sector kept
// in statics, so that must be set and the phases refreshed first. water_OrderChains sorts visible
// lists into runs of linked sectors, and water_Unload drops the waterfalls and record addresses.
constexpr uint32_t EDGE_WATER_TYPE = 4;
// An index in 32-bit words, not bytes: word 7 is byte 28. Eight words from here hold the current,
// wave and waterfall fields.
constexpr uint32_t EDGE_CURRENT = 7;
constexpr uint32_t SECTOR_AMPLITUDE = 2;
constexpr uint32_t SECTOR_OPACITY = 3;
constexpr int32_t WATER_TYPE_FALLS = 1;

int s_forceDetail = 0;
// The frame s_phase was worked out for. Starting at 0 with zeroed phases is consistent, since each
// phase is 0 at frame 0.
uint32_t s_phaseFrame = 0;
int32_t s_phase[6];
// The current water sector.
const Sector* s_sector = nullptr;
// The record of s_sector, set together with it by SetCurrent. Null means no waves.
const WaterSectorRecord* s_record = nullptr;

// float to the 32-bit integer it truncates to, wrapped; 0 for what has no integer part.
int32_t Trunc(float v)
{
  // Converting a float beyond the 64-bit range is undefined in C++, so such values and NaN give 0.
  // Within it the low 32 bits are kept: 2.2e9 becomes -2094967296, and the low 16 bits that S uses
  // survive.
  if (!(v > -9.0e18f && v < 9.0e18f))
    return 0;
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))));
}

// The sine of phase + offset, the sum wrapped to 16 bits (unsigned, so no sum can overflow).
float S(int32_t phase, int32_t offset = 0)
{
  return math_SinTable[(static_cast<uint32_t>(phase) + static_cast<uint32_t>(offset)) & 0xFFFF];
}

// Copies the bits with memcpy, so the record's declared field types do not matter.
uint32_t Word(const void* record, uint32_t word)
{
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + 4 * word, 4);
  return v;
}

float FloatWord(const void* record, uint32_t word)
{
  float v;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + 4 * word, 4);
  return v;
}

SectorCache* Cache(const Sector* s)
{
  return s->cache.get();
}

uint32_t PrevCount(const Sector* s)
{
  return s->arriveCount;
}
uint32_t NextCount(const Sector* s)
{
  return s->leaveCount;
}
// The index is not checked; it must be below PrevCount, as it must be below NextCount for Next.
Sector* Prev(const Sector* s, uint32_t i)
{
  return s->arrive[i]->a.get();
}
Sector* Next(const Sector* s, uint32_t i)
{
  return s->leave[i]->b.get();
}

// Reads the cache without a null test, so the sector caches must be in place before the water net
// is built.
bool IsFlume(const Sector* s)
{
  return Cache(s)->slope != 0.0f;
}

// Gives each wave type its own bit, so the kinds of two halves can be combined with OR. Type 1,
// the waterfall edge, gives 0, which Term treats as flat. An unknown type is reported and handled
// as type 0.
int32_t KindOf(int32_t type)
{
  switch (type)
  {
  case 0:
    return 1;
  case 1:
    return 0;
  case 2:
    return 2;
  case 3:
    return 4;
  case 4:
    return 8;
  default:
    std::printf("R2H Error: Invalid water type %i.\n", static_cast<int>(type));
    return 1;
  }
}

void SetHalfWave(WaveHalf* h, const SectorEdge* edge)
{
  const EdgeWater w = water_EdgeFields(edge);
  h->kind = KindOf(w.type);
  h->scale = w.waveScale;
  // The edge stores sixteenths of a turn: 4 becomes 16384, a quarter of the 65536 steps that S
  // wraps to.
  h->orientation = static_cast<int32_t>(static_cast<uint32_t>(w.orientation) << 12);
  math_SinCos(h->orientation, &h->sin, &h->cos);
}

void UpdatePhases()
{
  // Many height queries can come in one frame; the phases are worked out for the first and reused.
  if (gameloop_FrameCounter == s_phaseFrame)
    return;
  s_phaseFrame = gameloop_FrameCounter;
  const auto frame = static_cast<float>(gameloop_FrameCounter);
  s_phase[0] = static_cast<int32_t>(gameloop_FrameCounter * 1024u);
  s_phase[1] = static_cast<int32_t>(gameloop_FrameCounter * 512u);
  s_phase[2] = Trunc(434.55f * frame);
  s_phase[3] = Trunc(2000.0f * frame);
  s_phase[4] = Trunc(363.0f * frame);
  s_phase[5] = Trunc(821.0f * frame);
}

// Wave height before amplitude, for one kind at already scaled coordinates. With sines within 1,
// kind 8 stays within 108.64, kind 4 within 53.65, and kinds 1 and 2 within 32. Kind 2 has no
// phase, so its ripples stand still. Kind 1 adds phases of 1024 and 512 per frame and repeats
// every 128 frames. Combined bits such as 1 | 2 match no case and give 0.
float Term(int32_t kind, float u, float v)
{
  const int32_t* P = s_phase;
  switch (kind)
  {
  case 8:
    return 8.0f * (9.21f * S(P[4], Trunc(75.0f * u)) * S(P[4], Trunc(75.0f * v)) +
                   3.52f * S(P[5], Trunc(300.0f * u)) * S(P[5], Trunc(300.0f * v)) +
                   0.85f * S(P[3], Trunc(1400.0f * u)) * S(P[3], Trunc(1400.0f * v)));
  case 4:
    return 5.0f * (8.91f * S(P[2], Trunc(126.55f * u)) * S(P[2], Trunc(126.55f * v)) +
                   1.82f * S(P[3], Trunc(579.88f * u)) * S(P[3], Trunc(579.88f * v)));
  case 1:
    return 16.0f *
           (S(P[0], Trunc(233.0f * u + 333.0f * v)) + S(P[1], Trunc(333.0f * u + 233.0f * v)));
  case 2:
    return 16.0f * (S(Trunc(233.0f * u + 333.0f * v)) + S(Trunc(333.0f * u + 233.0f * v)));
  default:
    return 0.0f;
  }
}

// The half's rotated (unscaled) coordinates.
void Rotate(const WaveHalf& h, float x, float z, float* u, float* v)
{
  // An unturned half skips the multiplications; the full formula would give the same values.
  if (h.orientation == 0)
  {
    *u = x;
    *v = z;
    return;
  }
  *u = x * h.cos + z * h.sin;
  *v = z * h.cos - x * h.sin;
}

void SetCurrent(const Sector* sector)
{
  s_sector = sector;
  s_record = sector ? water_Record(sector) : nullptr;
}

void Normalize(float* v)
{
  // A zero or non-finite length yields the unit vector (1, 0, 0), so callers get a usable
  // direction and no division by zero.
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l == 0.0f || !std::isfinite(l))
  {
    v[0] = 1.0f;
    v[1] = v[2] = 0.0f;
    return;
  }
  v[0] /= l;
  v[1] /= l;
  v[2] /= l;
}

// Step 8: the waterfall on a sector's end edge.
void AddWaterfall(Sector* s, WaterSectorRecord* r)
{
  // A fall needs a waterfall end edge and a single following sector, whose near edge gives the
  // drop; bit 0 of the edge's waterfall flags suppresses it.
  const EdgeWater w = water_EdgeFields(s->farEdge.get());
  if (!(r->flags & WATER_END_FALLS) || !r->next || (w.waterfallFlags & 1))
    return;
  const SectorCache* c = Cache(s);
  const float height = s->farEdge->height;
  // The corners are x, z pairs, and corners 1 and 2 lie on the far edge. The span fractions run
  // from corner 2 to corner 1: on a 20-wide edge, 0.25 to 0.75 makes a fall 10 wide.
  const float c2x = c->c[4], c2z = c->c[5], c1x = c->c[2], c1z = c->c[3];
  const float p0[3] = {c2x + w.spanStart * (c1x - c2x), height, c2z + w.spanStart * (c1z - c2z)};
  const float p1[3] = {c2x + w.spanEnd * (c1x - c2x), height, c2z + w.spanEnd * (c1z - c2z)};
  const float dx = p1[0] - p0[0], dz = p1[2] - p0[2];
  const float width = std::sqrt(dx * dx + dz * dz);
  const float m[3] = {0.5f * (p0[0] + p1[0]), height, 0.5f * (p0[2] + p1[2])};
  // A unit vector square to the edge, kept at (1, 0) if the span has no width. With p0 at x 10 and
  // p1 at x 0 on the same z, dx is -10 and the vector is (0, -1).
  float lx = 1.0f, lz = 0.0f;
  if (width > 0.0f)
  {
    lx = -dz / width;
    lz = dx / width;
  }
  // Samples the surface 0.1 away from the edge's middle. The direction from there to the middle
  // follows the water's slope as it reaches the edge, and the fall is set 0.01 back along it.
  const float qx = m[0] + 0.1f * lx, qz = m[2] + 0.1f * lz;
  float d[3] = {m[0] - qx, m[1] - sector_GetSurfaceHeight(s, qx, qz), m[2] - qz};
  Normalize(d);
  const float position[3] = {m[0] - 0.01f * d[0], m[1] - 0.01f * d[1], m[2] - 0.01f * d[2]};
  // The fall's height is the difference between the two edges: an edge at 40 above a near edge at
  // 10 drops 30.
  const float drop = height - r->next->nearEdge->height;
  // The edge's kind bits sit where the waterfall keeps them (no mist, wide).
  const uint32_t kind = w.waterfallFlags & (WATERFALL_NO_MIST | WATERFALL_WIDE);
  Waterfall* fall = waterfall_Add(position, d, kind, width, drop);
  r->waterfall = fall;
  waterfall_SetOwnTextures(fall, water_WaterfallTextures(), 4);
}
} // namespace

EdgeWater water_EdgeFields(const SectorEdge* edge)
{
  EdgeWater w;
  w.type = static_cast<int32_t>(Word(edge, EDGE_WATER_TYPE));
  w.currentX = FloatWord(edge, EDGE_CURRENT);
  w.currentZ = FloatWord(edge, EDGE_CURRENT + 1);
  w.currentStrength = FloatWord(edge, EDGE_CURRENT + 2);
  w.waveScale = FloatWord(edge, EDGE_CURRENT + 3);
  w.orientation = static_cast<int32_t>(Word(edge, EDGE_CURRENT + 4));
  w.spanStart = FloatWord(edge, EDGE_CURRENT + 5);
  w.spanEnd = FloatWord(edge, EDGE_CURRENT + 6);
  w.waterfallFlags = Word(edge, EDGE_CURRENT + 7);
  return w;
}

// Points into the sector itself, so a write through it changes the sector's own value and not the
// record's copy.
float* water_SectorAmplitude(Sector* sector)
{
  return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(sector) + 4 * SECTOR_AMPLITUDE);
}

float* water_SectorOpacity(Sector* sector)
{
  return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(sector) + 4 * SECTOR_OPACITY);
}

// The cache's w92 holds the record's address. A sector without a cache or a record gives null, and
// callers must allow for that.
WaterSectorRecord* water_Record(const Sector* sector)
{
  const SectorCache* c = sector->cache.get();
  return c ? HostPtr<WaterSectorRecord>(c->w92) : nullptr;
}

int water_Init()
{
  s_phaseFrame = 0;
  std::memset(s_phase, 0, sizeof(s_phase));
  SetCurrent(nullptr);
  water_InitDraw();
  return 1;
}

void water_BuildNet(int forceDetail)
{
  s_forceDetail = forceDetail;
  water_ParseR2Water();
}

void water_ParseR2Water()
{
  // The current record is about to be cleared and refilled, so the statics let go of it first.
  SetCurrent(nullptr);
  const uint32_t n = sector_Count;
  bool noHeap = false;
  // 1-3. Records, split checks, single neighbours and flags.
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = &sector_Sectors[i];
    SectorCache* c = Cache(s);
    WaterSectorRecord* r = water_Record(s);
    // A later call reuses the sector's record instead of taking level heap again, and clears it so
    // that flags and links start empty.
    if (!r)
    {
      r = static_cast<WaterSectorRecord*>(level_Alloc(sizeof(WaterSectorRecord)));
      if (!r)
      {
        noHeap = true;
        continue;
      }
      c->w92 = console::ee::AddrOf(r);
    }
    std::memset(static_cast<void*>(r), 0, sizeof(*r));
    SetHalfWave(&r->start, s->nearEdge.get());
    r->start.amplitude = *water_SectorAmplitude(s);
    r->start.opacity = *water_SectorOpacity(s);
    SetHalfWave(&r->end, s->farEdge.get());
    const uint32_t nextCount = NextCount(s), prevCount = PrevCount(s);
    // The end takes the average of the following sectors' own values: next amplitudes of 2 and 4
    // give 3. With one follower the end therefore equals its start and the waves meet at the edge;
    // with none, the sector keeps its start values throughout.
    if (nextCount == 0)
    {
      r->end.amplitude = r->start.amplitude;
      r->end.opacity = r->start.opacity;
    }
    else
    {
      float amplitude = 0.0f, opacity = 0.0f;
      for (uint32_t k = 0; k < nextCount; ++k)
      {
        amplitude += *water_SectorAmplitude(Next(s, k));
        opacity += *water_SectorOpacity(Next(s, k));
      }
      r->end.amplitude = amplitude / static_cast<float>(nextCount);
      r->end.opacity = opacity / static_cast<float>(nextCount);
    }
    const int32_t startType = water_EdgeFields(s->nearEdge.get()).type;
    const int32_t endType = water_EdgeFields(s->farEdge.get()).type;
    // These checks only print. A split sector that breaks the rules still gets its record and
    // flags.
    if (prevCount > 1 || nextCount > 1)
    {
      if (IsFlume(s))
        std::printf("R2H Water Error: Split sector is a flume.\n");
      if ((prevCount > 1 && startType == WATER_TYPE_FALLS) ||
          (nextCount > 1 && endType == WATER_TYPE_FALLS))
        std::printf("R2H Water Error: Split edge is marked as a waterfall.\n");
      if (prevCount > 1)
        for (uint32_t k = 0; k < prevCount; ++k)
          if (IsFlume(Prev(s, k)))
            std::printf("R2H Water Error: Split edge adjacent to flume sector.\n");
      if (nextCount > 1)
        for (uint32_t k = 0; k < nextCount; ++k)
          if (IsFlume(Next(s, k)))
            std::printf("R2H Water Error: Split edge adjacent to flume sector.\n");
    }
    // Links exist only where there is exactly one neighbour, so waterfalls and chains stop at
    // splits.
    r->prev = prevCount == 1 ? Prev(s, 0) : nullptr;
    r->next = nextCount == 1 ? Next(s, 0) : nullptr;
    // A sloped sector that begins with a waterfall gets the falls flag and not the flume flag, so
    // the ripple pass skips it. The neighbour flags below go by slope alone.
    if (startType == WATER_TYPE_FALLS)
      r->flags |= WATER_START_FALLS;
    else if (IsFlume(s))
      r->flags |= WATER_FLUME;
    if (endType == WATER_TYPE_FALLS)
      r->flags |= WATER_END_FALLS;
    if (r->prev && IsFlume(r->prev.get()))
      r->flags |= WATER_PREV_FLUME;
    if (r->next && IsFlume(r->next.get()))
      r->flags |= WATER_NEXT_FLUME;
  }
  if (noHeap)
    std::printf(">>> Not enough level heap for the water records; those sectors have flat "
                "water.\n");
  // 4. Flumes: standing ripples on the flume and the halves facing it.
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = &sector_Sectors[i];
    WaterSectorRecord* r = water_Record(s);
    if (!r || !(r->flags & WATER_FLUME))
      continue;
    // Both sides of a shared edge get kind 2, so the ripples agree across it. An end that is a
    // waterfall keeps its kind, and the sector below is left as it was.
    r->start.kind = 2;
    if (r->prev && water_Record(r->prev.get()))
      water_Record(r->prev.get())->end.kind = 2;
    if (!(r->flags & WATER_END_FALLS))
    {
      r->end.kind = 2;
      if (r->next && water_Record(r->next.get()))
        water_Record(r->next.get())->start.kind = 2;
    }
  }
  // 5. Opaque water at and next to special sectors.
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = &sector_Sectors[i];
    WaterSectorRecord* r = water_Record(s);
    // Special means having one of the low five flag bits. Opacity 1 goes into the records and the
    // sectors' own values stay. The loops cover every neighbour, including those at splits, which
    // have no prev or next link.
    if (!r || !(r->flags & 0x1F))
      continue;
    r->start.opacity = r->end.opacity = 1.0f;
    for (uint32_t k = 0; k < PrevCount(s); ++k)
      if (WaterSectorRecord* p = water_Record(Prev(s, k)))
        p->end.opacity = 1.0f;
    for (uint32_t k = 0; k < NextCount(s); ++k)
      if (WaterSectorRecord* q = water_Record(Next(s, k)))
        q->start.opacity = 1.0f;
  }
  // 6-7. Uniformity and currents.
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = &sector_Sectors[i];
    WaterSectorRecord* r = water_Record(s);
    if (!r)
      continue;
    // Must follow the flume pass, which changes kinds. Amplitude is not compared, because the
    // short path in water_GetWaveHeight blends it anyway. s_forceDetail marks every record as
    // differing.
    r->endsDiffer = (s_forceDetail || r->start.kind != r->end.kind ||
                     r->start.scale != r->end.scale || r->start.orientation != r->end.orientation)
                        ? 1
                        : 0;
    // With equal kinds the OR is that kind, which is what the short path passes to Term.
    r->combinedKind = r->start.kind | r->end.kind;
  }
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = &sector_Sectors[i];
    WaterSectorRecord* r = water_Record(s);
    if (!r)
      continue;
    const EdgeWater a = water_EdgeFields(s->nearEdge.get());
    const EdgeWater b = water_EdgeFields(s->farEdge.get());
    r->start.currentX = a.currentX;
    r->start.currentZ = a.currentZ;
    r->start.currentStrength = a.currentStrength;
    r->end.currentX = b.currentX;
    r->end.currentZ = b.currentZ;
    r->end.currentStrength = b.currentStrength;
  }
  // 8-9. Waterfalls, chain order.
  for (uint32_t i = 0; i < n; ++i)
    if (WaterSectorRecord* r = water_Record(&sector_Sectors[i]))
      AddWaterfall(&sector_Sectors[i], r);
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* s = &sector_Sectors[i];
    // Runs last because the ordering follows the records' next links. The visible list is
    // rewritten in place.
    if (s->visible)
      water_OrderChains(s->visible.get(), static_cast<int32_t>(s->visibleCount));
  }
}

const int32_t* water_Phases()
{
  return s_phase;
}

void water_UpdatePhases()
{
  UpdatePhases();
}

void water_SetCurrentSector(const Sector* sector)
{
  SetCurrent(sector);
}

// Uses the current sector and the phases as they stand. A t of -1 asks for the fraction to be
// worked out from the position; a caller that knows it can pass it and save that work.
float water_GetWaveHeight(float x, float z, float t)
{
  const WaterSectorRecord* r = s_record;
  if (!r)
    return 0.0f;
  const WaveHalf& A = r->start;
  const WaveHalf& B = r->end;
  float au, av;
  Rotate(A, x, z, &au, &av);
  // With matching halves one wave evaluation is enough, and the fraction is needed only if the
  // amplitudes differ: 1 and 3 at t 0.25 give 1.5.
  if (!r->endsDiffer)
  {
    float a = A.amplitude;
    if (A.amplitude != B.amplitude)
    {
      if (t == -1.0f)
        t = sector_GetFraction(s_sector, x, z);
      a = (1.0f - t) * A.amplitude + t * B.amplitude;
    }
    return a * Term(r->combinedKind, au * A.scale, av * A.scale);
  }
  if (t == -1.0f)
    t = sector_GetFraction(s_sector, x, z);
  // Each half's waves are evaluated in its own direction and scale, then blended by t, so the
  // pattern changes gradually along the sector.
  const float a = (1.0f - t) * A.amplitude + t * B.amplitude;
  float bu = au, bv = av;
  if (B.orientation != A.orientation)
    Rotate(B, x, z, &bu, &bv);
  return a * ((1.0f - t) * Term(A.kind, au * A.scale, av * A.scale) +
              t * Term(B.kind, bu * B.scale, bv * B.scale));
}

float water_GetHeight(const Sector* sector, float x, float z)
{
  if (!sector)
    sector = sector_Find(nullptr, x, z);
  if (!sector)
    return 0.0f;
  // Refreshes the phases and sets the current sector before asking for waves; the sector stays
  // current after the call. A position where no sector is found has height 0.
  UpdatePhases();
  SetCurrent(sector);
  return sector_GetSurfaceHeight(sector, x, z) + water_GetWaveHeight(x, z, -1.0f);
}

float water_GetFlatHeight(const Sector* sector, float x, float z)
{
  if (!sector)
    sector = sector_Find(nullptr, x, z);
  if (!sector)
    return 0.0f;
  // Makes the sector current too, but leaves the phases alone because no waves are added.
  SetCurrent(sector);
  return sector_GetSurfaceHeight(sector, x, z);
}

float water_GetCurrent(float* out, const Sector* sector, float x, float z)
{
  if (!sector)
    sector = sector_Find(nullptr, x, z);
  const WaterSectorRecord* r = sector ? water_Record(sector) : nullptr;
  if (!r)
  {
    // Without a record the strength is 0, and out still gets a unit direction, (0, 0, 1).
    if (out)
    {
      out[0] = out[1] = 0.0f;
      out[2] = 1.0f;
    }
    return 0.0f;
  }
  const float t = sector_GetFraction(sector, x, z);
  const float strength = (1.0f - t) * r->start.currentStrength + t * r->end.currentStrength;
  // A caller wanting just the strength avoids the three height queries below, which also change
  // the current sector.
  if (!out)
    return strength;
  const float fx = (1.0f - t) * r->start.currentX + t * r->end.currentX;
  const float fz = (1.0f - t) * r->start.currentZ + t * r->end.currentZ;
  // The three points form an equilateral triangle 0.5 from the position. Their heights include the
  // waves, so the plane through them follows the moving surface.
  const float h0 = water_GetHeight(sector, x, z + 0.5f);
  const float h1 = water_GetHeight(sector, x + 0.4330127f, z - 0.25f);
  const float h2 = water_GetHeight(sector, x - 0.4330127f, z - 0.25f);
  // The cross product of two triangle sides, written out; its y part is constant because the
  // points' spacing is fixed. Equal heights give (0, 1, 0) after normalizing.
  float n[3] = {0.75f * ((h2 - h0) - (h1 - h0)), 0.6495190f, 0.4330127f * ((h2 - h0) + (h1 - h0))};
  Normalize(n);
  // The current turned by a quarter in the horizontal plane. Crossing the normal with it gives a
  // direction lying in the water surface: on flat water (fx, 0, fz), on a slope the same heading
  // tilted with it. A zero current comes out of Normalize as (1, 0, 0).
  const float w[3] = {-fz, 0.0f, fx};
  out[0] = n[1] * w[2] - n[2] * w[1];
  out[1] = n[2] * w[0] - n[0] * w[2];
  out[2] = n[0] * w[1] - n[1] * w[0];
  Normalize(out);
  return strength;
}

void water_SetSectorOpacity(Sector* sector, int, float opacity)
{
  if (!sector)
    return;
  *water_SectorOpacity(sector) = opacity;
  // Updates the record as well as the sector, since the record holds a copy. The preceding sectors
  // end at this edge, so their end halves must match.
  if (WaterSectorRecord* r = water_Record(sector))
    r->start.opacity = opacity;
  const uint32_t prevCount = PrevCount(sector);
  for (uint32_t k = 0; k < prevCount; ++k)
    if (WaterSectorRecord* p = water_Record(Prev(sector, k)))
      p->end.opacity = opacity;
  // Without a preceding sector there are no siblings to update, and prevCount - 1 would wrap
  // round.
  if (prevCount == 0)
    return;
  Sector* last = Prev(sector, prevCount - 1);
  if (NextCount(last) < 2)
    return;
  // The other branches leaving the same split start where the preceding sector ends, so they take
  // the same opacity. The loop also passes over the given sector, harmlessly.
  for (uint32_t k = 0; k < NextCount(last); ++k)
  {
    Sector* q = Next(last, k);
    *water_SectorOpacity(q) = opacity;
    if (WaterSectorRecord* r = water_Record(q))
      r->start.opacity = opacity;
  }
}

void sector_ComputeBounds()
{
  for (uint32_t i = 0; i < sector_Count; ++i)
  {
    const Sector* s = &sector_Sectors[i];
    SectorCache* c = Cache(s);
    for (int k = 0; k < 4; ++k)
    {
      // The previous and next corners around the quad; adding 3 instead of subtracting 1 keeps the
      // index from going negative.
      const int p = (k + 3) % 4, q = (k + 1) % 4;
      const float inX = c->c[2 * k] - c->c[2 * p], inZ = c->c[2 * k + 1] - c->c[2 * p + 1];
      const float outX = c->c[2 * q] - c->c[2 * k], outZ = c->c[2 * q + 1] - c->c[2 * k + 1];
      // Twice the corner minus its two neighbours, which points outward at a convex corner. For
      // corner (0, 0) between (0, 100) and (100, 0) it is (-100, -100), scaled to about (-49.5,
      // -49.5), 70 long.
      float ox = inX - outX, oz = inZ - outZ;
      const float l = std::sqrt(ox * ox + oz * oz);
      // A corner midway between its neighbours has no outward direction, so it is moved along z
      // instead of dividing by 0.
      if (l == 0.0f)
      {
        ox = 0.0f;
        oz = 70.0f;
      }
      else
      {
        ox = ox / l * 70.0f;
        oz = oz / l * 70.0f;
      }
      const float cx = c->c[2 * k] + ox, cz = c->c[2 * k + 1] + oz;
      // Corners 0 and 3 belong to the near edge, 1 and 2 to the far one. Each yields a point 70
      // below the edge height, in the first four bounds, and one 70 above, in the last four.
      const float h = (k == 0 || k == 3) ? s->nearEdge->height : s->farEdge->height;
      float* lower = &c->bounds[3 * k];
      float* upper = &c->bounds[3 * (4 + k)];
      lower[0] = upper[0] = cx;
      lower[2] = upper[2] = cz;
      lower[1] = h - 70.0f;
      upper[1] = h + 70.0f;
    }
  }
}

void water_Unload()
{
  // The records go with the level heap.
  for (uint32_t i = 0; i < sector_Count && sector_Sectors; ++i)
    if (SectorCache* c = sector_Sectors[i].cache.get())
    {
      // The waterfall is reached through the record, so it must go before the address is cleared.
      // With w92 at 0 the next build allocates a new record instead of using the old address.
      if (WaterSectorRecord* r = water_Record(&sector_Sectors[i]))
      {
        waterfall_Remove(static_cast<Waterfall*>(r->waterfall.get()));
        r->waterfall = nullptr;
      }
      c->w92 = 0;
    }
  SetCurrent(nullptr);
  water_UnloadDraw();
}

void water_OrderChains(uint32_t* list, int32_t count)
{
  if (!list || count <= 0)
    return;
  constexpr uint32_t MARKS = WATER_CHAIN_START | WATER_CHAIN_END;
  const auto n = static_cast<uint32_t>(count);
  std::vector<uint32_t> entries(n), nexts(n);
  for (uint32_t i = 0; i < n; ++i)
  {
    // Drops marks left by an earlier ordering, so a list can be ordered again and its entries
    // still work as addresses.
    entries[i] = list[i] & ~MARKS;
    const WaterSectorRecord* r = water_Record(HostPtr<Sector>(entries[i]));
    nexts[i] = r ? r->next.addr() : 0;
  }
  // A chain grows by the lowest-placed entry left that links to its front or that its back
  // links to (the front first). Scanning the list for it at every join made the order
  // quadratic in the list's length. The entries left are a linked list in list order, and the
  // first of them is tried first (a list in course order mostly joins there); otherwise the
  // entries are looked up by address and by next address, each group in list order.
  std::vector<uint32_t> after(n), before(n);
  // A doubly linked list over list places, where n stands for no neighbour.
  for (uint32_t i = 0; i < n; ++i)
  {
    after[i] = i + 1;
    before[i] = i ? i - 1 : n;
  }
  uint32_t head = 0;
  std::vector<uint8_t> placed(n, 0);
  auto place = [&](uint32_t i)
  {
    placed[i] = 1;
    if (before[i] != n)
      after[before[i]] = after[i];
    else
      head = after[i];
    if (after[i] != n)
      before[after[i]] = before[i];
  };
  // Keys in the high word, list places in the low one: sorted, each group is in list order;
  // cursor[g] is the first of the group that starts at g not yet placed.
  struct Index
  {
    std::vector<uint64_t> keyed;
    std::vector<uint32_t> cursor;
  };
  Index byEntry, byNext;
  bool indexed = false;
  auto build = [n](Index& x, const std::vector<uint32_t>& key)
  {
    x.keyed.resize(n);
    x.cursor.resize(n);
    for (uint32_t i = 0; i < n; ++i)
    {
      x.keyed[i] = uint64_t(key[i]) << 32 | i;
      x.cursor[i] = i;
    }
    std::sort(x.keyed.begin(), x.keyed.end());
  };
  // The lowest-placed entry left whose key is want; n when there is none.
  auto lowest = [&placed, n](Index& x, uint32_t want)
  {
    const auto g = static_cast<uint32_t>(
        std::lower_bound(x.keyed.begin(), x.keyed.end(), uint64_t(want) << 32) - x.keyed.begin());
    // The cursor moves past placed entries and does not go back, which is valid because a placed
    // entry stays placed. If the search ran off the end, g is n; slot 0 then just gives the
    // reference something to bind to and the result is n.
    uint32_t& c = x.cursor[g < n ? g : 0];
    while (g < n && c < n && uint32_t(x.keyed[c] >> 32) == want && placed[uint32_t(x.keyed[c])])
      ++c;
    return g < n && c < n && uint32_t(x.keyed[c] >> 32) == want ? uint32_t(x.keyed[c]) : n;
  };
  // Chains as lists of entry indices.
  std::vector<std::vector<uint32_t>> built;
  bool overflow = false;
  uint32_t left = n;
  while (left)
  {
    const uint32_t first = head;
    place(first);
    --left;
    built.push_back({first});
    // Past either limit every entry left stands alone.
    if (overflow || built.size() > WATER_MAX_CHAINS)
    {
      overflow = true;
      continue;
    }
    std::vector<uint32_t>& chain = built.back();
    while (left)
    {
      const uint32_t front = entries[chain.front()], back = nexts[chain.back()];
      uint32_t i = head;
      // The head is the lowest-placed entry left, so if it fits either end it is the right choice
      // and no lookup is needed.
      bool toFront = nexts[i] == front;
      if (!toFront && entries[i] != back)
      {
        // Built at the first miss and kept for later chains; entries placed before then are
        // skipped by the cursors.
        if (!indexed)
        {
          build(byEntry, entries);
          build(byNext, nexts);
          indexed = true;
        }
        // The lower list place wins. If one entry fits both ends, as in a ring, it goes to the
        // front. For the list C, A, B linked A to B to C, the chain starts as C, then B and A join
        // in front, giving A, B, C.
        const uint32_t linking = lowest(byNext, front);
        i = std::min(linking, lowest(byEntry, back));
        if (i == n)
          break;
        toFront = i == linking;
      }
      // The joining entry is not placed yet, so it remains in the list and comes out alone later.
      if (chain.size() >= WATER_MAX_CHAIN)
      {
        overflow = true;
        break;
      }
      if (toFront)
        chain.insert(chain.begin(), i);
      else
        chain.push_back(i);
      place(i);
      --left;
    }
  }
  if (overflow)
    std::printf(">>> A visible list needs more than %d water chains or a chain of more than %d "
                "sectors; the rest stand alone.\n",
                WATER_MAX_CHAINS, WATER_MAX_CHAIN);
  uint32_t at = 0;
  for (const std::vector<uint32_t>& chain : built)
    for (size_t k = 0; k < chain.size(); ++k)
    {
      // Every entry is in exactly one chain, so the list is refilled to its old length. A lone
      // entry gets the end mark only; a longer chain has the start mark on its first entry and the
      // end mark on its last.
      uint32_t e = entries[chain[k]];
      if (k == 0 && chain.size() > 1)
        e |= WATER_CHAIN_START;
      if (k + 1 == chain.size())
        e |= WATER_CHAIN_END;
      list[at++] = e;
    }
}
