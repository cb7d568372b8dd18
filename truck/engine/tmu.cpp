// tmu.cpp -- the texture manager (see tmu.h).
#include "truck/engine/tmu.h"

#include <strings.h>

#include <cstring>

#include "console/ee/memory.h"
#include "engine/texlod.h"
#include "port/texture.h"
#include "truck/engine/flow.h"
#include "truck/engine/glide.h"

namespace
{
namespace ee = console::ee;

// Manages a pool of textures and their placement in the memory of up to two texture units, and
// mirrors the Glide state so that unchanged settings are not sent again. tex_LoadTexture makes an
// entry, picks a unit, then places and downloads the image; tex_Bind later points the units at it.
// Entries and unit memory grow together like a stack, and tex_ReleaseTo cuts both back to an
// earlier tex_Count. tmu_SetBoard must come before tex_Init, which takes over its limits.
struct UnitState
{
  // Next free address; textures are stacked upward from first, and one that would end past last
  // does not fit.
  uint32_t fill;
  uint32_t first, last;
  // This and the source, mip and clamp fields below mirror what was last sent to Glide; a direct
  // Glide call that leaves them alone would make a needed later call be skipped.
  int32_t combine[6];
  uint32_t sourceStart; // 0xFFFFFFFF unset
  uint32_t sourceEvenOdd;
  TmuTexInfo* sourceInfo;
  int32_t mipMode, mipBlend;
  int32_t clamp; // -1 unset
  float lodBias;
};

// The limits tmu_SetBoard was given; they reach s_unit only at the next tex_Reset.
struct Board
{
  int units;
  uint32_t first[2], last[2];
};

// Handed out in order and cut back only from the end, so a kept entry never moves and pointers to
// it stay good.
TmuTexture s_pool[TMU_MAX_TEXTURES];
uint32_t s_count = 0;
UnitState s_unit[2];
Board s_board{};
int s_unitsInUse = 0;
TmuTexture* s_current = nullptr;
uint32_t s_currentPalette = 0;
bool s_poolWarned = false;

constexpr uint32_t UNSET = 0xFFFFFFFFu;

// Clamp modes (s, t) by (s repeat > 0) + 2 (t repeat > 0); 0 wrap, 1 clamp.
constexpr int CLAMP_TABLE[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};

uint32_t Addr(const void* p)
{
  return p ? ee::AddrOf(p) : 0;
}

bool ValidUnit(int unit)
{
  return unit == 0 || unit == 1;
}

void ForgetSource(UnitState& u)
{
  u.sourceStart = UNSET;
  u.sourceEvenOdd = 0;
  u.sourceInfo = nullptr;
}

void Download(TmuTexture* t, int unit)
{
  const TmuPlacement& p = t->placement[unit];
  grTexDownloadMipMap(unit, p.start, p.evenOdd, &t->info, t);
}

// The table goes to both units, whichever holds the texture, and is known by address alone: new
// colours at the address already loaded are not sent until s_currentPalette changes.
void BindPalette(TmuTexture* t)
{
  if (t->palette == 0 || t->palette == s_currentPalette)
    return;
  for (int unit = 0; unit < 2; ++unit)
    grTexDownloadTable(unit, 2, reinterpret_cast<void*>(static_cast<uintptr_t>(t->palette)));
  s_currentPalette = t->palette;
}

// Room and waste of a unit for the texture, both -1 when it does not fit.
void Fit(const TmuTexInfo* info, int unit, int64_t* room, int64_t* waste)
{
  // Waste is nonzero only when the boundary pushes the texture up from fill; room is counted from
  // its start, before its own size is taken off.
  const int64_t at = tmu_PlaceAddress(info, 3, unit);
  if (at < 0)
  {
    *room = *waste = -1;
    return;
  }
  *room = static_cast<int64_t>(s_unit[unit].last) - at;
  *waste = at - static_cast<int64_t>(s_unit[unit].fill);
}

TmuTexture* Create(const char* name, uint32_t width, uint32_t height, int32_t format,
                   const void* data, const void* palette)
{
  int32_t aspect, smallLod, largeLod, first, second;
  tex_GetLodAndAspect(width, height, &aspect, &smallLod, &largeLod, &first, &second);
  // largeLod is given for both ends, so the entry has a single mip level.
  return tex_NewEntry(name, largeLod, largeLod, aspect, format, data, palette, width, height);
}
} // namespace

void tmu_SetBoard(int units, const uint32_t first[2], const uint32_t last[2])
{
  s_board.units = units;
  for (int i = 0; i < 2; ++i)
  {
    s_board.first[i] = first ? first[i] : 0;
    s_board.last[i] = last ? last[i] : 0;
  }
}

int tmu_UnitsInUse()
{
  return s_unitsInUse;
}

int tex_EngineInit()
{
  s_count = 0;
  s_current = nullptr;
  return 1;
}

TmuTexture* tex_NewEntry(const char* name, int32_t smallLod, int32_t largeLod, int32_t aspect,
                         int32_t format, const void* data, const void* palette, uint32_t width,
                         uint32_t height)
{
  if (s_count >= TMU_MAX_TEXTURES)
  {
    // Said once until tex_Reset, however many loads find the pool full.
    if (!s_poolWarned)
      debug_Print("WARNING: texture pool full (%u entries); '%s' not loaded.\n", TMU_MAX_TEXTURES,
                  name);
    s_poolWarned = true;
    return nullptr;
  }
  TmuTexture* t = &s_pool[s_count++];
  std::memset(t, 0, sizeof(*t));
  // The memset above left the last byte zero, so a name cut short is still terminated.
  std::strncpy(t->name, name, sizeof(t->name) - 1);
  t->width = width;
  t->height = height;
  t->palette = Addr(palette);
  t->info = TmuTexInfo{smallLod, largeLod, aspect, format, Addr(data), -1};
  // An empty placement at the current fill lets tex_ReleaseTo read where each unit stood, even for
  // a unit this texture is not put in.
  for (int unit = 0; unit < 2; ++unit)
    t->placement[unit] = TmuPlacement{s_unit[unit].fill, 0, 3};
  return t;
}

uint32_t tmu_TextureSize(const TmuTexInfo* info, uint32_t evenOdd)
{
  const uint32_t bytes = grTexTextureMemRequired(evenOdd, const_cast<TmuTexInfo*>(info));
  // Rounded up to a multiple of 8, so 13 bytes take 16.
  return (bytes + 7u) & ~7u;
}

int64_t tmu_PlaceAddress(const TmuTexInfo* info, uint32_t evenOdd, int unit)
{
  if (!ValidUnit(unit))
    return -1;
  const UnitState& u = s_unit[unit];
  const uint32_t size = tmu_TextureSize(info, evenOdd);
  uint32_t at = u.fill;
  // No texture may straddle TMU_BOUNDARY. One ending exactly on it stays; with fill 8 bytes below,
  // a 16-byte texture moves up to the boundary and the 8 are lost.
  if (at < TMU_BOUNDARY && uint64_t{at} + size >= TMU_BOUNDARY + 1ull)
    at = TMU_BOUNDARY;
  if (static_cast<int64_t>(u.last) - (static_cast<int64_t>(at) + size) < 0)
    return -1;
  return at;
}

// Does not check for room, so tmu_ChooseUnit must have accepted the unit first; the boundary rule
// is repeated here and must match tmu_PlaceAddress.
void tmu_Place(TmuTexture* texture, uint32_t size, int unit, uint32_t evenOdd)
{
  if (!texture || !ValidUnit(unit))
    return;
  UnitState& u = s_unit[unit];
  uint32_t at = u.fill;
  if (at < TMU_BOUNDARY && uint64_t{at} + size >= TMU_BOUNDARY + 1ull)
  {
    debug_Print("WARNING: 2MB texture boundary crossed in TMU %i.\n", unit);
    debug_Print("         %i bytes wasted.\n", static_cast<int>(TMU_BOUNDARY - u.fill));
    at = TMU_BOUNDARY;
  }
  // Recorded before the download, which reads its address from here.
  texture->placement[unit] = TmuPlacement{at, size, evenOdd};
  if (texture->info.data != 0)
    Download(texture, unit);
  u.fill = at + size;
}

int tmu_ChooseUnit(const TmuTexInfo* info, int unit)
{
  if (unit != -1)
    return tmu_PlaceAddress(info, 3, unit) >= 0 ? unit : -1;
  // No unit described: the texture lives in the port table alone, placed as unit 0.
  if (s_unitsInUse == 0)
    return 0;
  int64_t room[2], waste[2];
  Fit(info, 0, &room[0], &waste[0]);
  if (s_unitsInUse == 1)
    return room[0] >= 0 ? 0 : -1;
  Fit(info, 1, &room[1], &waste[1]);
  if (room[0] < 0 && room[1] < 0)
    return -1;
  if (room[0] < 0 || room[1] < 0)
    return room[0] >= 0 ? 0 : 1;
  // Less waste wins before more room: waste 0 against 64 picks the first even if the other unit
  // has more left. A full tie goes to unit 0.
  if (waste[0] != waste[1])
    return waste[0] < waste[1] ? 0 : 1;
  return room[1] > room[0] ? 1 : 0;
}

TmuTexture* tex_LoadTexture(const char* name, uint32_t width, uint32_t height, int32_t format,
                            const void* data, int unit, const void* palette)
{
  const uint32_t mark = tex_Count();
  TmuTexture* t = Create(name, width, height, format, data, palette);
  if (!t)
    return nullptr;
  const int chosen = tmu_ChooseUnit(&t->info, unit);
  if (chosen < 0)
  {
    debug_Print("\nError:  Couldn't load a texture!  No memory! %s \n", name);
    // Gives back the entry made above, so a failed load does not use up a place in the pool.
    tex_ReleaseTo(mark, nullptr);
    return nullptr;
  }
  tmu_Place(t, tmu_TextureSize(&t->info, 3), chosen, 3);
  t->unit = chosen;
  return t;
}

TmuTexture* tex_LoadTextureBoth(const char* name, uint32_t width, uint32_t height, int32_t format,
                                const void* data, const void* palette)
{
  const uint32_t mark = tex_Count();
  TmuTexture* t = Create(name, width, height, format, data, palette);
  if (!t)
    return nullptr;
  // Both units are tried before either is filled, so the texture goes into both or neither.
  if (tmu_ChooseUnit(&t->info, 0) < 0 || tmu_ChooseUnit(&t->info, 1) < 0)
  {
    tex_ReleaseTo(mark, nullptr);
    return nullptr;
  }
  const uint32_t size = tmu_TextureSize(&t->info, 3);
  tmu_Place(t, size, 0, 3);
  tmu_Place(t, size, 1, 3);
  t->unit = 2;
  return t;
}

void tex_SetCombine(int unit, int colourFunction, int colourFactor, int alphaFunction,
                    int alphaFactor, int colourInvert, int alphaInvert)
{
  if (!ValidUnit(unit))
    return;
  const int32_t want[6] = {colourFunction, colourFactor, alphaFunction,
                           alphaFactor,    colourInvert, alphaInvert};
  if (std::memcmp(want, s_unit[unit].combine, sizeof(want)) == 0)
    return;
  std::memcpy(s_unit[unit].combine, want, sizeof(want));
  grTexCombine(unit, colourFunction, colourFactor, alphaFunction, alphaFactor, colourInvert,
               alphaInvert);
}

void tex_SetCombineIfTwoUnits(int colourFunction, int colourFactor, int alphaFunction,
                              int alphaFactor, int colourInvert, int alphaInvert)
{
  if (s_unitsInUse == 2)
    tex_SetCombine(0, colourFunction, colourFactor, alphaFunction, alphaFactor, colourInvert,
                   alphaInvert);
}

void tex_SetUnitSource(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info)
{
  if (!ValidUnit(unit))
    return;
  UnitState& u = s_unit[unit];
  if (u.sourceStart == start && u.sourceEvenOdd == evenOdd && u.sourceInfo == info)
    return;
  u.sourceStart = start;
  u.sourceEvenOdd = evenOdd;
  u.sourceInfo = info;
  grTexSource(unit, start, evenOdd, info);
}

void tex_SetMipMap(int unit, int mode, int lodBlend)
{
  if (!ValidUnit(unit))
    return;
  UnitState& u = s_unit[unit];
  if (u.mipMode == mode && u.mipBlend == lodBlend)
    return;
  u.mipMode = mode;
  u.mipBlend = lodBlend;
  grTexMipMapMode(unit, mode, lodBlend);
}

int tex_Bind(TmuTexture* t)
{
  if (!t)
    return 0;
  // A repeated bind sends nothing, so code that changes the units by other means must call
  // tex_ResetState before binding again.
  if (t == s_current)
    return t->boundMode;
  s_current = t;
  // Such a texture draws through both units with mip mapping on; blendSelector picks the factor
  // for unit 0's combine.
  if (t->unit == 3)
  {
    for (int unit = 0; unit < 2; ++unit)
      tex_SetUnitSource(unit, t->placement[unit].start, t->placement[unit].evenOdd, &t->info);
    tex_SetMipMap(0, 1, 1);
    tex_SetMipMap(1, 1, 1);
    const int factor = t->blendSelector == 0 ? 5 : 13;
    tex_SetCombine(0, 7, factor, 7, factor, 0, 0);
    BindPalette(t);
    t->boundMode = 3;
    return 3;
  }
  // A texture held in both units (2) is bound here from unit 0 alone.
  const int unit = t->unit == 1 ? 1 : 0;
  tex_SetMipMap(0, 0, 0);
  tex_SetMipMap(1, 0, 0);
  tex_SetUnitSource(unit, t->placement[unit].start, 3, &t->info);
  BindPalette(t);
  // Either way it is unit 0's combine that is set, even for a texture in unit 1; with the flag
  // set, the combine already in place stays.
  if (!(t->flags & TMU_FLAG_OWN_COMBINE))
  {
    if (unit == 0)
      tex_SetCombine(0, 1, 0, 1, 0, 0, 0);
    else
      tex_SetCombine(0, 3, 8, 3, 8, 0, 0);
  }
  t->boundMode = unit;
  return unit;
}

void tex_BindBoth(TmuTexture* t)
{
  if (!t)
    return;
  if (t->unit != 2 || s_unitsInUse == 1)
  {
    tex_Bind(t);
    return;
  }
  // The combine is left to the caller. As the texture is now current, a tex_Bind of it returns 2
  // and changes nothing.
  s_current = t;
  for (int unit = 0; unit < 2; ++unit)
  {
    tex_SetUnitSource(unit, t->placement[unit].start, t->placement[unit].evenOdd, &t->info);
    tex_SetMipMap(unit, 0, 0);
  }
  BindPalette(t);
  t->boundMode = 2;
}

void tex_SetClamp(TmuTexture* t, int sRepeat, int tRepeat)
{
  if (!t)
    return;
  // sRepeat 1 and tRepeat 0 give index 1, the row {0, 1}: wrap in s, clamp in t. The mode belongs
  // to the unit, so the next texture there inherits it.
  const int index = (sRepeat > 0 ? 1 : 0) + 2 * (tRepeat > 0 ? 1 : 0);
  auto set = [index](int unit)
  {
    if (s_unit[unit].clamp == index)
      return;
    s_unit[unit].clamp = index;
    grTexClampMode(unit, CLAMP_TABLE[index][0], CLAMP_TABLE[index][1]);
  };
  if (t->unit == 2 || t->unit == 3)
  {
    set(0);
    set(1);
  }
  else
    set(t->unit == 1 ? 1 : 0);
}

void tex_SetPalette(TmuTexture* t, const void* table)
{
  if (!t)
    return;
  t->palette = Addr(table);
  // The colours at the loaded address may have changed, so the next BindPalette must send them
  // again.
  if (t->palette == s_currentPalette)
    s_currentPalette = 0;
}

void tex_SetSource(TmuTexture* t, const void* data)
{
  if (!t)
    return;
  // The image goes to the old placement, so it must have the size and format the entry was made
  // with.
  t->info.data = Addr(data);
  if (t->unit == 2 || t->unit == 3)
  {
    Download(t, 0);
    Download(t, 1);
  }
  else
    Download(t, t->unit == 1 ? 1 : 0);
}

TmuTexture* tex_Find(const char* name)
{
  if (!name)
    return nullptr;
  // Case is ignored, and the oldest of equal names wins.
  for (uint32_t i = 0; i < s_count; ++i)
    if (strncasecmp(s_pool[i].name, name, sizeof(s_pool[i].name)) == 0)
      return &s_pool[i];
  return nullptr;
}

void tex_ReleaseTo(uint32_t mark, const void* paletteFloor)
{
  if (mark > s_count)
  {
    debug_Print("WARNING: texture release to %u above the count %u; ignored.\n", mark, s_count);
    return;
  }
  int firstFree = 0;
  if (mark > 0)
  {
    const TmuTexture& kept = s_pool[mark - 1];
    // The last kept entry tells where both units stood: start 4096 with size 1024 sets fill to
    // 5120.
    for (int unit = 0; unit < 2; ++unit)
      s_unit[unit].fill = kept.placement[unit].start + kept.placement[unit].size;
    if (s_current && s_current >= &s_pool[mark])
      s_current = nullptr;
    // Port slots are counted apart from entries: with slots 0, 1, 2, -1 and mark 4, the last kept
    // entry gives 0 and the walk back finds slot 2, so slots are freed from 3.
    firstFree = kept.info.portIndex + 1;
    // Entries without a port slot (no image) keep the slots of the entry before them.
    for (uint32_t i = mark - 1; firstFree <= 0 && i-- > 0;)
      firstFree = s_pool[i].info.portIndex + 1;
    if (firstFree < 0)
      firstFree = 0;
  }
  else
  {
    s_current = nullptr;
    for (int unit = 0; unit < 2; ++unit)
      s_unit[unit].fill = s_unit[unit].first;
  }
  s_count = mark;
  texFreeFrom(firstFree);
  // A later texture may get the same entry and address, and would otherwise pass for the source
  // already set.
  for (int unit = 0; unit < s_unitsInUse; ++unit)
    s_unit[unit].sourceStart = UNSET;
  // A loaded palette at or above the floor is forgotten too, so that a new one put at its address
  // is sent.
  if (paletteFloor && s_currentPalette >= Addr(paletteFloor))
    s_currentPalette = 0;
}

int tex_IsEntry(const TmuTexture* texture)
{
  // Compared as integers, so a pointer from anywhere can be tested; one into the middle of an
  // entry or past the count is refused.
  const auto at = reinterpret_cast<uintptr_t>(texture), base = reinterpret_cast<uintptr_t>(s_pool);
  return at >= base && at < base + sizeof(s_pool) && (at - base) % sizeof(TmuTexture) == 0 &&
         static_cast<uint32_t>((at - base) / sizeof(TmuTexture)) < tex_Count();
}

uint32_t tex_Count()
{
  return s_count;
}

TmuTexture* tex_GetCurrent()
{
  return s_current;
}

void tex_ResetState()
{
  s_currentPalette = 0;
  s_current = nullptr;
  for (UnitState& u : s_unit)
  {
    u.clamp = -1;
    ForgetSource(u);
  }
}

void tex_Reset()
{
  s_count = 0;
  s_poolWarned = false;
  for (int unit = 0; unit < 2; ++unit)
  {
    s_unit[unit].first = s_board.first[unit];
    s_unit[unit].last = s_board.last[unit];
    s_unit[unit].fill = s_unit[unit].first;
  }
  tex_ResetState();
  texFreeFrom(0);
}

int64_t tmu_BytesFree(int unit)
{
  if (!ValidUnit(unit))
    return 0;
  return static_cast<int64_t>(s_unit[unit].last) - s_unit[unit].fill;
}

float tmu_GetUsedBlocks(int unit)
{
  if (!ValidUnit(unit))
    return 0.0f;
  // Counts 128 KB blocks from address 0: a fill of 262144 is 2.0.
  return static_cast<float>(s_unit[unit].fill) / 131072.0f;
}

TmuTexture* tex_Init()
{
  tex_Reset();
  // Held to 0-2, as s_unit has two elements.
  s_unitsInUse = s_board.units < 2 ? (s_board.units > 0 ? s_board.units : 0) : 2;
  for (int unit = 0; unit < s_unitsInUse; ++unit)
  {
    UnitState& u = s_unit[unit];
    // Sent directly and then recorded, since the mirrored values may not match the hardware yet.
    grTexCombine(unit, 1, 0, 1, 0, 0, 0);
    const int32_t local[6] = {1, 0, 1, 0, 0, 0};
    std::memcpy(u.combine, local, sizeof(local));
    ForgetSource(u);
    u.lodBias = -0.8f;
    grTexMipMapMode(unit, 1, 1);
    u.mipMode = u.mipBlend = 1;
    grTexDetailControl(unit, 0, 0, 1.0f);
    grTexFilterMode(unit, 1, 1);
    grTexLodBiasValue(unit, -0.8f);
    grTexMultibase(unit, 0);
    grTexNCCTable(unit, 0);
  }
  // Static because the entry keeps the address of the texels after this call.
  alignas(16) static const uint16_t red[4] = {0xFC00, 0xFC00, 0xFC00, 0xFC00};
  return tex_LoadTexture("tdummyTex10", 2, 2, 11, red, 0, nullptr);
}
