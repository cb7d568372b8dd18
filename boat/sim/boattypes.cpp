// boattypes.cpp -- the boat-type tables and the path every boat takes until its machinery is
// built: its own hulls loaded at the kind and drawn, with the hull-charged flash.
#include "boat/sim/boattypes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/worldob.h"
#include "boat/sim/banshee.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boats.h"
#include "boat/sim/corvale.h"
#include "boat/sim/cutthroat.h"
#include "boat/sim/hovercraft.h"
#include "boat/sim/missbehave.h"
#include "boat/sim/mpboat.h"
#include "boat/sim/radhazard.h"
#include "boat/sim/razorback.h"
#include "boat/sim/seadog.h"
#include "boat/sim/racer.h"
#include "boat/sim/thresher.h"
#include "boat/sim/tidalblade.h"
#include "boat/sim/tinytanic.h"
#include "boat/sim/torpedoes.h"
#include "console/ee/memory.h"

namespace ee = console::ee;

// Maps a boat number to its name, asset code and functions, and holds the hull loading and drawing
// that boat types can share. The common set-up allocates the private record, borrows bounds and
// collision data from the player hull for the high and drone kinds, and then loads the kind's own
// hulls through boatkit. It writes a non-zero loadStatus only at the end, and the common draw
// relies on that status and on the record. The tables share one index, so a new boat needs an
// entry at the same place in each.
const char* const boatLodNames[6] = {"Player Lod", "High Lod", "Drone Lod",
                                     nullptr,      nullptr,    nullptr};
// Each code has exactly four letters, which the 12-byte name buffers of boattypes_HullNames depend
// on.
const char* const boatAssetCodes[BOAT_TYPES] = {"BANS", "TIDA", "RADH", "MISS", "DAMN",
                                                "CUTT", "RAZR", "THRE", "CRVL", "SEAD",
                                                "COPB", "HOVR", "TINY"};

namespace
{
// The slot-number factor of each boat's flash phase; 0 where the flash uses the frame alone.
constexpr int kFlashFactor[BOAT_TYPES] = {7, 0, 9, 13, 5, 11, 0, 7, 4, 15, 8, 3, 6};

// A boat's name in capitals, as its memory message names it.
void Upper(const char* in, char* out, size_t n)
{
  // n counts the terminator, so a longer name is cut to n - 1 letters. The cast to unsigned char
  // matters because toupper is undefined for negative values.
  size_t i = 0;
  for (; in[i] && i + 1 < n; ++i)
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(in[i])));
  out[i] = 0;
}

template <int Boat> void LoadCommon(int kind, int slot, RacerRecord* racer, int)
{
  boattypes_LoadCommon(Boat, kind, slot, racer);
}

} // namespace

// boats_AddRacer also hands these names to phys_InitBoat, so changing one changes more than the
// messages.
const char* const boatNames[BOAT_TYPES] = {
    "Vuduror",  "Zizav Adado", "Dov Erezov", "Rizi Dovuzu", "Rivivuzoz",  "Der Izuriv", "Zazazevav",
    "Vavizira", "Corvale",     "Dor Eze",    "RE Ravi",     "Hovercraft", "Vode Davar"};
const BoatLoadFn boatLoadFns[BOAT_TYPES] = {
    banshee_Load,   tidalblade_Load, radhazard_Load, missbehave_Load, torpedoes_Load,
    cutthroat_Load, razorback_Load,  thresher_Load,  corvale_Load,    seadog_Load,
    mpboat_Load,    hovercraft_Load, tinytanic_Load};
const BoatFrameFn boatFrameFns[BOAT_TYPES] = {
    banshee_Update,   tidalblade_Update, radhazard_Update, missbehave_Update, torpedoes_Update,
    cutthroat_Update, razorback_Update,  thresher_Update,  corvale_Update,    seadog_Update,
    mpboat_Update,    hovercraft_Update, tinytanic_Update};
const BoatDrawFn boatDrawFns[BOAT_TYPES] = {
    banshee_Draw,   tidalblade_Draw, radhazard_Draw, missbehave_Draw, torpedoes_Draw,
    cutthroat_Draw, razorback_Draw,  thresher_Draw,  corvale_Draw,    seadog_Draw,
    mpboat_Draw,    hovercraft_Draw, tinytanic_Draw};

int boattypes_InitAll()
{
  int (*const entries[])() = {banshee_Init,   tidalblade_Init, radhazard_Init, missbehave_Init,
                              torpedoes_Init, cutthroat_Init,  razorback_Init, thresher_Init,
                              corvale_Init,   seadog_Init,     mpboat_Init,    hovercraft_Init,
                              tinytanic_Init};
  int ok = 1;
  // The bitwise and keeps every entry running after one has failed. An entry must return 1 for
  // success, as only bit 0 survives from the starting value.
  for (auto entry : entries)
    ok &= entry();
  return ok;
}

int boattypes_TakesDrone(int boat)
{
  return boat == 9 || boat == 10 || boat == 11 || boat == 12 ? 0 : 1;
}

int boattypes_FlashFactor(int boat)
{
  // An unknown boat gets 0, the same as a boat whose flash uses the frame alone.
  return boat >= 0 && boat < BOAT_TYPES ? kFlashFactor[boat] : 0;
}

int boattypes_HullNames(int boat, int kind, char names[3][12])
{
  if (boat < 0 || boat >= BOAT_TYPES)
    return 0;
  const char* code = boatAssetCodes[boat];
  switch (kind)
  {
  case BOAT_LOD_PLAYER:
    // For code "MISS" this writes "GBBMISSHUP0" to "GBBMISSHUP2": eleven characters and the
    // terminator, which fill the 12 bytes exactly.
    for (int i = 0; i < 3; ++i)
      std::snprintf(names[i], 12, "GBB%.4sHUP%d", code, i);
    return 3;
  case BOAT_LOD_HIGH:
    for (int i = 0; i < 2; ++i)
      std::snprintf(names[i], 12, "GBB%.4sHUH%d", code, i);
    return 2;
  case BOAT_LOD_DRONE:
    if (!boattypes_TakesDrone(boat))
      return 0;
    // The extra D takes the place of the code's fourth letter, so the length stays at eleven:
    // "MISS" gives "GBBDMISHUH0".
    std::snprintf(names[0], 12, "GBBD%.3sHUH0", code);
    return 1;
  default:
    return 0;
  }
}

float boattypes_FlashGrey(uint32_t frame, int32_t phase)
{
  // The sum and product are unsigned, so a large frame counter wraps instead of overflowing. The
  // phase keeps boats out of step: frame 3 with phase 14 gives 17 * 10000 = 170000.
  const auto a = static_cast<int32_t>((frame + static_cast<uint32_t>(phase)) * 10000u);
  // The grey peaks at 0.75 * 1.25 = 0.9375. A sine below -0.25 would make it negative, and the
  // clamp holds it at black for that part of the cycle.
  const float v = 0.75f * (0.25f + math_Sin(a));
  return v > 0.0f ? v : 0.0f;
}

int boattypes_BorrowPlayerHull(int boat, BoatHullBounds* bounds, void** collision)
{
  *collision = nullptr;
  // Both outputs are emptied before anything can fail, so the caller never sees old values.
  std::memset(bounds, 0, sizeof(*bounds));
  char names[3][12];
  if (boattypes_HullNames(boat, BOAT_LOD_PLAYER, names) == 0)
    return 0;
  // The object and mesh memories have separate marks, and every exit after this point has to
  // release both.
  const ObjectMark mark = obsys_GetMark();
  const ObjectMark meshMark = obsys_GetMeshMark();
  obsys_SetLoadFilter(1, 1);
  auto* hull = static_cast<Mesh3dObject*>(obsys_LoadFresh(names[0]));
  // Reset before the null test, so a failed load cannot leave the filter on for later loads.
  obsys_SetLoadFilter(0, 0);
  if (!hull)
  {
    obsys_ReleaseMeshMem(meshMark);
    obsys_Release(mark);
    return 0;
  }
  boats_SaveHullBounds(bounds, &hull->bounds);
  // The collision table goes to a block of the heap's high end, which the release of the low
  // end's mark keeps.
  if (hull->pointTable)
  {
    const auto* src = ee::HostPtr<const PointTable>(hull->pointTable);
    // Worked out in 64 bits, since count * 16 could wrap in 32. The narrowing in the allocation is
    // sound because the size has already been compared with the free bytes.
    const uint64_t bytes = sizeof(PointTable) + uint64_t(src->count) * 16;
    if (bytes <= level_BytesFree())
      if (auto* copy = static_cast<PointTable*>(level_Alloc(static_cast<uint32_t>(bytes))))
      {
        copy->count = src->count;
        // Points at the copied records right behind the header, as the source's records go with
        // the temporary hull. An empty table gets address 0.
        copy->records = src->count ? ee::AddrOf(copy + 1) : 0;
        if (src->count)
          std::memcpy(copy + 1, ee::HostPtr<const void>(src->records), src->count * 16u);
        *collision = copy;
      }
  }
  // Only after the copies are made, because hull and src are no longer valid from here on. When
  // there was no room for the table the result is still 1, with the bounds kept and collision
  // null.
  obsys_ReleaseMeshMem(meshMark);
  obsys_Release(mark);
  return 1;
}

void boattypes_GiveHullData(void* hull, const BoatHullBounds* bounds, void* collision)
{
  auto* m = static_cast<Mesh3dObject*>(hull);
  if (!m)
    return;
  boats_RestoreHullBounds(&m->bounds, bounds);
  // A null collision clears the hull's own table too, and boats_AddRacer then registers the boat
  // without collision spheres.
  m->pointTable = collision ? ee::AddrOf(collision) : 0;
}

void boattypes_LoadCommon(int boat, int kind, int slot, RacerRecord* racer)
{
  if (!racer || boat < 0 || boat >= BOAT_TYPES)
    return;
  char upper[32];
  Upper(boatNames[boat], upper, sizeof(upper));
  // Refused before the record is allocated. boats_AddRacer has already cleared boatObject, so it
  // reports the boat as not loaded.
  if (kind == BOAT_LOD_DRONE && !boattypes_TakesDrone(boat))
  {
    std::printf("ERROR: WHY IS THE %s BEING LOADED AS A DRONE?\n", upper);
    return;
  }
  auto* state =
      static_cast<BoatCommonState*>(boats_AllocState(racer, sizeof(BoatCommonState), upper));
  if (!state)
    return;
  racer->lodKind = static_cast<int16_t>(kind);
  racer->boatObject = nullptr;
  // Stays 0 through the early returns below, which keeps boattypes_DrawCommon from drawing a boat
  // that is only partly loaded.
  racer->loadStatus = 0;
  // Boat 3 in slot 2 gets 2 * 13 = 26, so two boats of one type flash at different moments.
  state->phase = slot * kFlashFactor[boat];
  BoatHullBounds bounds{};
  void* collision = nullptr;
  // The player kind skips the borrowing and goes on with empty bounds, since its own hull carries
  // the data.
  if (kind != BOAT_LOD_PLAYER && !boattypes_BorrowPlayerHull(boat, &bounds, &collision))
    return;
  char message[64];
  std::snprintf(message, sizeof(message), "NOT ENOUGH MEMORY FOR ALL OF %s!\n", upper);
  if (!boattypes_LoadHulls(boat, kind, state->hulls, racer, &bounds, collision, message))
    return;
  racer->loadStatus = 3;
}

int boattypes_LoadHulls(int boat, int kind, uint32_t hulls[3], RacerRecord* racer,
                        const BoatHullBounds* bounds, void* collision, const char* memoryMessage)
{
  char names[3][12];
  const int n = boattypes_HullNames(boat, kind, names);
  // Starts as nulls, so a kind with fewer than three hulls leaves the rest empty: a drone fills
  // only the first.
  const char* list[3] = {};
  for (int i = 0; i < n && i < 3; ++i)
    list[i] = names[i];
  return boatkit::LoadHulls(list, kind, hulls, racer, bounds, collision, memoryMessage);
}

void boattypes_DrawCommon(WorldOb* ob)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  if (!racer)
    return;
  uint32_t saved[9];
  // The colour is doubled for the whole boat below, so the state is saved here and put back at the
  // end, even when no hull is drawn.
  mesh3d_SaveColorState(saved);
  float r, g, b, intensity;
  mesh3d_GetColor(&r, &g, &b, &intensity);
  mesh3d_SetColor(2.0f * r, 2.0f * g, 2.0f * b, 1.0f);
  const auto* state = static_cast<const BoatCommonState*>(racer->boatState.get());
  if (racer->loadStatus != 0 && state && state->hulls[0])
  {
    const bool flash = (racer->physBoat.status & BOAT_HULL_CHARGED) != 0;
    // Taken after the doubling and before the flash, then set again around the draw, so the flash
    // replaces the colour but keeps this W.
    const float w = mesh3d_GetColorW();
    if (flash)
    {
      const float v = boattypes_FlashGrey(gameloop_FrameCounter, state->phase);
      mesh3d_SetColor(v, v, v, 1.0f);
      mesh3d_SetColorW(w);
    }
    auto* hull = ee::HostPtr<Mesh3dObject>(state->hulls[0]);
    // The player kind draws its first hull directly; the other kinds go through the call that
    // handles levels of detail.
    if (racer->lodKind == BOAT_LOD_PLAYER)
      mesh3d_DrawObject(hull, 15, 1);
    else
      mesh3d_DrawObjectLODs(hull, 15, 1);
    if (flash)
      mesh3d_SetColorW(w);
  }
  mesh3d_RestoreColorState(saved);
}
