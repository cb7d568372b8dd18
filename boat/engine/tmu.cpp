// tmu.cpp -- the texture-memory manager over the Glide-style layer.
#include "boat/engine/tmu.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/util.h"
#include "console/ee/memory.h"
#include "port/texture.h"

// Keeps texture records in a fixed table used as a stack, and gives them room in one or two
// texture units by raising a fill level per unit. The tex_DownloadKind functions make a record,
// ask a chooser for a unit and then place the texture; on refusal Fail unwinds the table. tex_Bind
// turns a record into unit state through caches that leave out repeated calls. tex_ReleaseTo drops
// the newest records and lowers the fill levels to match. tex_Init comes first, as it sets the
// unit count, fill levels and caches.
void (*tex_CreateHook)();

namespace
{
namespace ee = console::ee;

constexpr uint32_t BOUNDARY = 0x200000;

TmuTexture s_table[TEX_MAX_RECORDS];
uint32_t s_count;
TmuTexture* s_bound;
int s_units = 2;
int s_nextUnits = 2;
uint32_t s_min[2] = {0, 0};
uint32_t s_max[2] = {0x100000, 0x100000};
// First free address of each unit. Space is given back by lowering it, so textures can be released
// only in reverse order of placing.
uint32_t s_fill[2];

struct Combine
{
  int v[6];
  bool operator==(const Combine&) const = default;
};
struct Source
{
  uint32_t start;
  uint32_t evenOdd;
  const TmuTexInfo* info;
  bool operator==(const Source&) const = default;
};
struct UnitCache
{
  Combine combine;
  Source source;
  int mipMode, lodBlend;
  // -1 when unknown, else bit 0 for s repeating and bit 1 for t repeating.
  int clamp;
};
UnitCache s_cache[2];
uint32_t s_palette;

// Rounds up to a multiple of 8 so that later starts stay aligned: 21 becomes 28, and the mask
// leaves 24.
uint32_t SizeFor(uint32_t evenOdd, TmuTexInfo* info)
{
  return (grTexTextureMemRequired(evenOdd, info) + 7) & ~7u;
}

struct Fit
{
  bool fits;
  uint32_t leftover;
  uint32_t waste;
};

Fit FitOn(int unit, uint32_t size)
{
  uint32_t start = s_fill[unit];
  // A texture may not straddle the boundary. Fill 0x1FF000 and size 0x2000 would end at 0x201000,
  // so the start moves to 0x200000 and waste is 0x1000. One that ends exactly on the boundary
  // stays put.
  if (start < BOUNDARY && start + size > BOUNDARY)
    start = BOUNDARY;
  // 64 bits, so a huge size cannot wrap round and seem to fit.
  const uint64_t end = uint64_t{start} + size;
  Fit f{end <= s_max[unit], 0, start - s_fill[unit]};
  if (f.fits)
    f.leftover = static_cast<uint32_t>(s_max[unit] - end);
  return f;
}

void SetCombine(int unit, const Combine& c)
{
  if (s_cache[unit].combine == c)
    return;
  s_cache[unit].combine = c;
  grTexCombine(unit, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
}

void SetSource(int unit, const Source& src, TmuTexInfo* info)
{
  if (s_cache[unit].source == src)
    return;
  s_cache[unit].source = src;
  grTexSource(unit, src.start, src.evenOdd, info);
}

void SetMipMap(int unit, int mode, int blend)
{
  if (s_cache[unit].mipMode == mode && s_cache[unit].lodBlend == blend)
    return;
  s_cache[unit].mipMode = mode;
  s_cache[unit].lodBlend = blend;
  grTexMipMapMode(unit, mode, blend);
}

void SetPalette(TmuTexture* t)
{
  // A texture without a palette leaves the loaded one in place. Only addresses are compared, so
  // new colours written at the same address are not sent again.
  if (!t->palette || t->palette == s_palette)
    return;
  s_palette = t->palette;
  for (int u = 0; u < s_units; ++u)
    grTexDownloadTable(u, 2, ee::HostPtr<void>(t->palette));
}

TmuTexture* Fail(uint32_t before)
{
  // before was counted ahead of tex_NewEntry, so this drops the new record. The null heap address
  // leaves the palette cache alone.
  tex_ReleaseTo(before, nullptr);
  return nullptr;
}

// The highest real port index among the first count records (-1 when none).
int HighestPortIndex(uint32_t count)
{
  int highest = -1;
  // Pending records are passed over: their 65530 would win as the highest, and freeing would start
  // at 65531.
  for (uint32_t i = 0; i < count; ++i)
    if (s_table[i].portIndex != TEX_PENDING && s_table[i].portIndex > highest)
      highest = s_table[i].portIndex;
  return highest;
}
} // namespace

void tmu_SetUnitCount(int units)
{
  s_nextUnits = units < 1 ? 1 : (units > 2 ? 2 : units);
}

void tmu_SetUnitRange(int unit, uint32_t minAddress, uint32_t maxAddress)
{
  if (unit < 0 || unit > 1)
    return;
  s_min[unit] = minAddress;
  s_max[unit] = maxAddress;
  if (s_fill[unit] < minAddress)
    s_fill[unit] = minAddress;
}

void tex_Init()
{
  s_count = 0;
  s_bound = nullptr;
  s_palette = 0;
  s_units = s_nextUnits;
  texFreeFrom(0);
  for (int u = 0; u < 2; ++u)
  {
    s_fill[u] = s_min[u];
    // -1 equals none of the modes 0 to 3, so the first tex_SetClamp on the unit is sent.
    s_cache[u].clamp = -1;
  }
  for (int u = 0; u < s_units; ++u)
  {
    s_cache[u].combine = Combine{{1, 0, 1, 0, 0, 0}};
    grTexCombine(u, 1, 0, 1, 0, 0, 0);
    s_cache[u].source = Source{0xFFFFFFFF, 0, nullptr};
    s_cache[u].mipMode = 1;
    s_cache[u].lodBlend = 1;
    grTexMipMapMode(u, 1, 1);
    grTexDetailControl(u, 0, 0, 1.0f);
    grTexFilterMode(u, 1, 1);
    grTexLodBiasValue(u, -1.0f);
    grTexMultibase(u, 0);
    grTexNCCTable(u, 0);
  }
}

int tex_Clear()
{
  s_count = 0;
  s_bound = nullptr;
  return 1;
}

TmuTexture* tex_NewEntry(const char* name, int32_t smallLod, int32_t largeLod, int32_t aspect,
                         int32_t format, void* data, void* palette, uint32_t width, uint32_t height)
{
  // Runs before anything changes, so a hook that aborts the load leaves the table as it was.
  if (tex_CreateHook)
    tex_CreateHook();
  if (s_count >= TEX_MAX_RECORDS)
  {
    std::printf("WARNING: texture table full (%u records); '%s' not created.\n", TEX_MAX_RECORDS,
                name);
    return nullptr;
  }
  TmuTexture* t = &s_table[s_count++];
  std::memset(t, 0, sizeof(*t));
  std::strncpy(t->name, name, 11);
  t->palette = palette ? ee::AddrOf(palette) : 0;
  t->width = width;
  t->height = height;
  t->info = TmuTexInfo{smallLod, largeLod, aspect, format, data ? ee::AddrOf(data) : 0};
  t->portIndex = -1;
  // Both placements begin empty at the current fill levels. tex_ReleaseTo adds start and size of
  // the last kept record for both units, so a unit this texture does not use still yields its
  // right level.
  for (int u = 0; u < 2; ++u)
    t->placement[u] = TmuPlacement{s_fill[u], 0, 0};
  return t;
}

// Does not test the unit's upper bound: the caller must first get the unit from a chooser. The
// boundary step has to stay the same as in FitOn, or the choice and the placement would disagree.
void tmu_Place(TmuTexture* texture, uint32_t size, int unit, uint32_t evenOdd)
{
  uint32_t start = s_fill[unit];
  if (start < BOUNDARY && start + size > BOUNDARY)
  {
    std::printf("WARNING: 2MB texture boundary crossed in TMU %i.\n", unit);
    std::printf("         %i bytes wasted.\n", static_cast<int>(BOUNDARY - s_fill[unit]));
    start = BOUNDARY;
  }
  texture->placement[unit] = TmuPlacement{start, size, evenOdd};
  if (texture->info.data)
    grTexDownloadByName(unit, start, evenOdd, &texture->info, texture);
  s_fill[unit] = start + size;
}

// A preferred unit of 0 or more is taken or refused, with no move to the other one. A negative
// value picks the unit that fits, then the smaller boundary gap, then the larger leftover, and
// unit 0 on a tie.
int tmu_ChooseUnit(const TmuTexInfo* info, int preferred)
{
  const uint32_t size = SizeFor(3, const_cast<TmuTexInfo*>(info));
  if (preferred >= 0)
    return (preferred < s_units && FitOn(preferred, size).fits) ? preferred : -1;
  if (s_units == 1)
    return FitOn(0, size).fits ? 0 : -1;
  const Fit a = FitOn(0, size), b = FitOn(1, size);
  if (!a.fits && !b.fits)
    return -1;
  if (a.fits != b.fits)
    return a.fits ? 0 : 1;
  if (a.waste != b.waste)
    return a.waste < b.waste ? 0 : 1;
  return a.leftover < b.leftover ? 1 : 0;
}

int tmu_ChooseSplitUnit(const TmuTexInfo* info)
{
  auto* i = const_cast<TmuTexInfo*>(info);
  const uint32_t even = SizeFor(1, i), odd = SizeFor(2, i);
  const Fit e0 = FitOn(0, even), e1 = FitOn(1, even), o0 = FitOn(0, odd), o1 = FitOn(1, odd);
  if ((!e0.fits && !e1.fits) || (!o0.fits && !o1.fits))
    return -1;
  // The even and the odd levels go to different units, so each unit has to fit one of the halves.
  // Past this test, if the even half fits in unit 0 alone, the odd half is sure to fit in unit 1.
  if ((!e0.fits && !o0.fits) || (!e1.fits && !o1.fits))
    return -1;
  if (e0.fits != e1.fits)
    return e0.fits ? 0 : 1;
  if (o0.fits != o1.fits)
    return o0.fits ? 1 : 0;
  const uint64_t w0 = uint64_t{e0.waste} + o1.waste, w1 = uint64_t{e1.waste} + o0.waste;
  if (w0 != w1)
    return w0 < w1 ? 0 : 1;
  return e0.leftover < e1.leftover ? 1 : 0;
}

// Ignores the boundary: with fill 0x1FF000 and maximum 0x300000 it reports 0x101000, yet a texture
// of that size is refused, since it would have to start at 0x200000.
uint32_t tmu_BytesFree(int unit)
{
  return s_max[unit] - s_fill[unit];
}

TmuTexture* tex_DownloadKind0(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette)
{
  int32_t aspect, small, large, first, second;
  tex_GetLodAndAspect(width, height, &aspect, &small, &large, &first, &second);
  const uint32_t before = s_count;
  if (s_units == 1)
  {
    TmuTexture* t = tex_NewEntry(name, large, large, aspect, static_cast<int32_t>(format), data,
                                 palette, width, height);
    if (!t)
      return nullptr;
    const int unit = tmu_ChooseUnit(&t->info, -1);
    if (unit < 0)
      return Fail(before);
    tmu_Place(t, SizeFor(3, &t->info), unit, 3);
    t->unitMode = unit;
    return t;
  }
  TmuTexture* t = tex_NewEntry(name, small, large, aspect, static_cast<int32_t>(format), data,
                               palette, width, height);
  if (!t)
    return nullptr;
  const int unit = tmu_ChooseSplitUnit(&t->info);
  if (unit < 0)
    return Fail(before);
  tmu_Place(t, SizeFor(static_cast<uint32_t>(first), &t->info), unit, static_cast<uint32_t>(first));
  t->unitMode = 3;
  t->splitParity = (t->placement[0].evenOdd & 1) == 0 ? 1 : 0;
  return t;
}

TmuTexture* tex_DownloadKind1(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette)
{
  int32_t aspect, small, large, first, second;
  tex_GetLodAndAspect(width, height, &aspect, &small, &large, &first, &second);
  const uint32_t before = s_count;
  TmuTexture* t = tex_NewEntry(name, large, large, aspect, static_cast<int32_t>(format), data,
                               palette, width, height);
  if (!t)
    return nullptr;
  // The texture is stored twice, so both units are tested before either is filled; a refusal then
  // leaves no half-placed copy.
  if (s_units < 2 || tmu_ChooseUnit(&t->info, 0) < 0 || tmu_ChooseUnit(&t->info, 1) < 0)
    return Fail(before);
  tmu_Place(t, SizeFor(3, &t->info), 0, 3);
  tmu_Place(t, SizeFor(3, &t->info), 1, 3);
  t->unitMode = 2;
  return t;
}

TmuTexture* tex_DownloadKind2(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette, int unit)
{
  int32_t aspect, small, large, first, second;
  tex_GetLodAndAspect(width, height, &aspect, &small, &large, &first, &second);
  const uint32_t before = s_count;
  TmuTexture* t = tex_NewEntry(name, large, large, aspect, static_cast<int32_t>(format), data,
                               palette, width, height);
  if (!t)
    return nullptr;
  const int chosen = tmu_ChooseUnit(&t->info, unit);
  if (chosen < 0)
    return Fail(before);
  tmu_Place(t, SizeFor(3, &t->info), chosen, 3);
  t->unitMode = chosen;
  return t;
}

int tex_Bind(TmuTexture* t)
{
  if (!t)
    return 0;
  // Binding the same record again sends nothing, so a combine set by tex_SetCombine in between
  // stays in force until another texture is bound.
  if (t == s_bound)
    return t->activeUnit;
  s_bound = t;
  if (t->unitMode != 3)
  {
    const int unit = t->unitMode == 2 ? 0 : t->unitMode;
    for (int u = 0; u < s_units; ++u)
      SetMipMap(u, 0, 0);
    SetSource(unit, Source{t->placement[unit].start, 3, &t->info}, &t->info);
    SetPalette(t);
    if (unit == 1)
      SetCombine(0, Combine{{3, 8, 3, 8, 0, 0}});
    else
      SetCombine(0, Combine{{1, 0, 1, 0, 0, 0}});
    t->activeUnit = unit;
    return unit;
  }
  for (int u = 0; u < 2; ++u)
    SetSource(u, Source{t->placement[u].start, t->placement[u].evenOdd, &t->info}, &t->info);
  for (int u = 0; u < 2; ++u)
    SetMipMap(u, 1, 1);
  if (t->splitParity)
    SetCombine(0, Combine{{7, 13, 7, 13, 0, 0}});
  else
    SetCombine(0, Combine{{7, 5, 7, 5, 0, 0}});
  SetPalette(t);
  t->activeUnit = 3;
  return 3;
}

void tex_BindIfAny(TmuTexture* t)
{
  if (t)
    tex_Bind(t);
}

void tex_SetCombine(int a, int b, int c, int d, int e, int f)
{
  if (s_units == 2)
    SetCombine(0, Combine{{a, b, c, d, e, f}});
}

void tex_SetClamp(TmuTexture* t, int s, int tr)
{
  if (!t)
    return;
  // s repeating and t not gives mode 1, sent as gs 0 and gt 1. The cache holds mode, so
  // tex_GetClamp can read the two flags straight back.
  const int mode = (s > 0 ? 1 : 0) + 2 * (tr > 0 ? 1 : 0);
  // Glide: 0 wrap, 1 clamp.
  const int gs = (mode & 1) ? 0 : 1, gt = (mode & 2) ? 0 : 1;
  auto issue = [&](int u)
  {
    if (s_cache[u].clamp == mode)
      return;
    s_cache[u].clamp = mode;
    grTexClampMode(u, gs, gt);
  };
  if (t->unitMode == 2 || t->unitMode == 3)
  {
    issue(0);
    issue(1);
  }
  else
    issue(t->unitMode);
}

void tex_GetClamp(const TmuTexture* t, int* s, int* tr)
{
  if (!t)
  {
    *s = *tr = 0;
    return;
  }
  // Reports the unit's last mode, which may have been set for another texture in the same unit. A
  // mode not yet set reads as no repeat.
  const int unit = (t->unitMode == 2 || t->unitMode == 3) ? 0 : t->unitMode;
  const int mode = s_cache[unit].clamp < 0 ? 0 : s_cache[unit].clamp;
  *s = mode & 1;
  *tr = (mode >> 1) & 1;
}

// Writes into the space the texture already holds, so the new data must have the record's own
// format and dimensions.
void tex_SetSource(TmuTexture* t, void* data)
{
  t->info.data = data ? ee::AddrOf(data) : 0;
  for (int u = 0; u < 2; ++u)
    if (t->unitMode == u || t->unitMode >= 2)
      grTexDownloadMipMap(u, t->placement[u].start, t->placement[u].evenOdd, &t->info);
  if (s_bound == t)
    s_bound = nullptr;
}

TmuTexture* tex_Find(const char* name)
{
  for (uint32_t i = 0; i < s_count; ++i)
    if (util_StrICmp(s_table[i].name, name) == 0)
      return &s_table[i];
  return nullptr;
}

// count is the number of records to keep. A count above s_count drops nothing, but the palette
// test at the end still runs.
void tex_ReleaseTo(uint32_t count, void* heapAddress)
{
  if (count == 0)
  {
    s_count = 0;
    s_bound = nullptr;
    for (int u = 0; u < 2; ++u)
      s_fill[u] = s_min[u];
    texFreeFrom(0);
  }
  else if (count <= s_count)
  {
    const TmuTexture& last = s_table[count - 1];
    // The last kept record gives both levels as they stood after its placing: start 0x8000 and
    // size 0x2000 bring the level back to 0xA000.
    for (int u = 0; u < 2; ++u)
      s_fill[u] = last.placement[u].start + last.placement[u].size;
    // The slot of a dropped record will serve another texture; left in s_bound, it would make
    // tex_Bind return early for the newcomer.
    if (s_bound && s_bound >= &s_table[count])
      s_bound = nullptr;
    s_count = count;
    // A pending last record has no slot of its own: free above the highest real kept one.
    texFreeFrom(HighestPortIndex(count) + 1);
  }
  // A palette at or above the released address is gone. Were it kept here, a new one loaded at
  // that address would pass for already sent.
  if (heapAddress && s_palette && s_palette >= ee::AddrOf(heapAddress))
    s_palette = 0;
}

void tex_KeepPortTextures()
{
  for (int i = 0; i < TEX_ENTRIES; ++i)
  {
    bool owned = false;
    for (uint32_t r = 0; r < s_count && !owned; ++r)
      owned = s_table[r].portIndex == i;
    if (!owned)
      texKeep(i);
  }
}

uint32_t tex_Count()
{
  return s_count;
}

TmuTexture* tex_GetBound()
{
  return s_bound;
}

TmuTexture* tex_GetCurrent()
{
  return s_bound;
}

TmuTexture* tex_At(uint32_t index)
{
  return index < s_count ? &s_table[index] : nullptr;
}

void tex_ResolvePending()
{
  for (uint32_t i = 0; i < s_count; ++i)
    if (s_table[i].portIndex == TEX_PENDING)
      s_table[i].portIndex = texLoad(s_table[i].name);
}

int32_t tex_UnitMode(const TmuTexture* t)
{
  return t->unitMode;
}

void* track_LoadWaterTextures(int, const WaterTrackInfo& info)
{
  // Both marks are taken before the first allocation, so a frame that fails can undo the list and
  // the frames ahead of it.
  void* heapMark = levelheap_GetEnd(1);
  const ObjectMark mark = obsys_GetMark();
  const int preferred = (s_units == 2 && tmu_BytesFree(1) > tmu_BytesFree(0)) ? 1 : 0;
  constexpr int FRAMES = 32;
  // The list is handed to the water surface, which keeps it: it lives with the caller's level
  // memory. With no room for it the water gets no frames, as with a frame that will not load.
  auto** frames = static_cast<void**>(levelheap_Alloc(FRAMES * sizeof(uint32_t) * 2, 1));
  int loaded = 0;
  for (int k = 0; frames && k < FRAMES; ++k)
  {
    // Frame 17 with the letters G and 9 is named TGTWAT11790.
    char name[12] = "T.TWAT1...0";
    name[1] = info.firstLetter;
    name[7] = static_cast<char>('0' + k / 10);
    name[8] = static_cast<char>('0' + k % 10);
    name[9] = info.secondLetter;
    frames[k] = obsys_LoadTexture(name, preferred);
    if (!frames[k])
    {
      // All frames or none: this gives back the memory the list itself lies in, so the pointer is
      // cleared and must not be read again.
      obsys_Release(mark);
      levelheap_SetEnd(heapMark, 1);
      frames = nullptr;
      loaded = 0;
      break;
    }
    ++loaded;
  }
  if (!frames)
    std::printf("WARNING: Water textures could not be loaded.\n");
  void* waves[4] = {};
  // The names differ in their last two places: wave 0 ends in 20, wave 3 in 03.
  for (int j = 0; j < 4; ++j)
  {
    char name[12] = "T.TWATR_W..";
    name[1] = info.firstLetter;
    name[9] = "2220"[j];
    name[10] = static_cast<char>('0' + j);
    waves[j] = obsys_LoadTexture(name, s_units == 2 ? 2 : -1);
  }
  waterfall_SetTextures(waves, 4);
  // Without frames the water is drawn in its colour alone; a failed load's list lay in the
  // memory given back above.
  water_SetTextures(frames, loaded, waves, 4, info.frameTime);
  void* spray = obsys_Load("T_FSPLA_A20");
  waterspray_SetTexture(spray);
  return spray;
}
