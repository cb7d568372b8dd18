// boatkit.h -- pieces every boat module with machinery of its own shares: a mesh's texture,
// drawing at a transform, billboards, the engine light, the one-frame effect particle, the
// hull-charged flash with the doubled colour, the standard propeller and the nine-state
// booster fire over any boat record that has its members.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boat/engine/light.h"
#include "boat/engine/particle.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"

struct ObsysLoadPair;
struct RacerRecord;
struct WorldOb;

namespace boatkit
{
// The set-up's opening: the cleared private record of `bytes` as the racer's boatState, the kind
// written, no boat object, status 0. Null when the record does not fit (the message from
// boats_AllocState, nothing written).
void* Begin(RacerRecord* racer, int kind, uint32_t bytes, const char* upperName);
// The texture of a mesh's first material (null texture: untextured).
void SetTexture(void* mesh, void* texture);
void Draw(void* mesh);
void DrawAt(void* mesh, const Xform* xf);
// A billboard turned about Z (or Y) toward the viewer, pushed on the current top.
void PushBillboardZ();
void PushBillboardY();
// Free texture memory of both units.
size_t FreeTexture();
// Loads a null-terminated list: 1 when every object loaded, else the message and 0.
int LoadList(const ObsysLoadPair* list, const char* message);

// A boat's flame effects named by prefix: from the flames' prefix (e.g. "GBFCOPB") the flames
// "_AH1".."_AH4" and "_BH1".."_BH4", the core "_AH0" and the high flame "_CH1"; from the parts'
// prefix (the same, or the boat's "GBB" family) the booster "BUP1", the ignition "FLP5" and the
// glow "FLPA".
struct FlameNames
{
  char flameA[4][12];
  char flameB[4][12];
  char core[12];
  char high[12];
  char booster[12];
  char ignition[12];
  char glow[12];
  FlameNames(const char* flames, const char* parts);
  explicit FlameNames(const char* prefix) : FlameNames(prefix, prefix) {}
};
// Where a boat keeps them (a null slot is not loaded), and its fire textures by entry.
struct FlameSlots
{
  void** booster = nullptr;
  void** flameA = nullptr; // four
  void** flameB = nullptr; // four
  void** ignition = nullptr;
  void** core = nullptr;
  void** glow = nullptr;
  void** high = nullptr;
  void** textures = nullptr;
  int textureCount = 0;
  const char* (*textureName)(int) = nullptr;
};
// A nine-state fire boat's flame meshes, and their slots with its fire textures.
struct FlameMeshes
{
  void* booster;
  void* flameA[4];
  void* flameB[4];
  void* ignition;
  void* core;
  void* glow;
  void* high;
};
FlameSlots SlotsOf(FlameMeshes* meshes, void** textures, int textureCount,
                   const char* (*textureName)(int));
// Appends to a load list from index *k: the booster, flames A then B, ignition, core, glow and
// high flame, then the fire textures. The names stay `names`' own: it outlives the load.
void AddFlameLoads(const FlameNames& names, const FlameSlots& slots, ObsysLoadPair* list, int* k);
// The nine-state fire's loads: AddFlameLoads into every slot of `meshes`, with the shared fire
// textures (missbehave_FireTextureName) into textures[MISSBEHAVE_FIRE_TEXTURES].
void AddNineStateFireLoads(const FlameNames& names, FlameMeshes* meshes, void** textures,
                           ObsysLoadPair* list, int* k);
// The set-up's close: "<name>'s <kind name> used <n> bytes of texture space" when the free
// texture memory changed since `before`; status 3.
void Finish(RacerRecord* racer, int kind, size_t before, const char* name);
// The fire template's fixed fields with the boat's effects draw.
void InitTemplate(PoolParticle* t, PoolDraw draw);
// Spawns the template at the boat's position with the racer as owner.
void Spawn(PoolParticle* t, RacerRecord* racer);
// The particle's racer (0 for none).
RacerRecord* OwnerOf(const PoolParticle* particle);
// A point light at the boat: range, intensity 1, the colour mode and the offset, switched off.
// The attachment word is left as the cleared record holds it (0).
void InitEngineLight(WorldLight* wl, WorldOb* ob, int colorMode, float x, float y, float z,
                     float range = 50.0f);

// The draw's opening: colour state saved, colour doubled, the flash grey while the hull is
// charged (keeping the fourth component). Close puts both back.
struct DrawFrame
{
  uint32_t saved[9];
  bool flash = false;
  float w = 0.0f;
  void Open(const RacerRecord* racer, int32_t phase, bool usePhase = true);
  // Open, then what a boat's draw does first: nothing without a loaded record and its first
  // hull, and for the drone kind only that hull's levels. False when that was all (closed).
  bool OpenHull(const RacerRecord* racer, uint32_t hull, int32_t phase, bool usePhase = true);
  void Close();
};

// The effects draw's opening, at the boat: its transform pushed, the colour state and the light
// range kept, the next light range taken. Close puts all three back.
struct EffectsFrame
{
  uint32_t saved[9];
  uint32_t range = 0;
  void Open(const WorldOb* ob);
  void Close();
};

// The nine-state fire's flames for a frame: the fire texture of the count (the first past the
// last) on the ignition while igniting (count below 7), else on the high flame and the
// flicker's A and B flames; colour white. Returns the flicker's flame (0-3).
int SetFireTextures(FlameMeshes* m, void* const* textures, int textureCount, int fireCount,
                    int flicker);
// The fire on the current top (the nozzle): the ignition at `alpha` while igniting, else the glow
// at a flickering alpha, then for the player kind flames B, the core and A at `alpha`, for the
// others the high flame. Unless the caller turned the whole fire toward the viewer
// (`billboarded`), the ignition and the high flame are turned here.
void DrawFire(const FlameMeshes& m, const RacerRecord* racer, int fireCount, int f, float alpha,
              bool billboarded);

// A 2D direction made unit length; (0, 1) for one of no length.
void Normalise2(float* v);

// The booster-fire button counts: held, and the racer still racing.
int FireButton(const RacerRecord* racer);

// The nine-state booster fire over a record with fireOn, fireState, fireCount, flicker,
// flickerDown, fireIntensity and engineLight; the light follows only for the player kind.
void SetFireLight(const RacerRecord* racer, WorldLight* wl, float intensity, int on);
template <typename S> void FireStep(const RacerRecord* racer, S* s);
} // namespace boatkit

#include "boat/sim/boatkit_fire.h"

struct BoatHullBounds;
namespace boatkit
{
// Loads the named hulls (null names end the list) into hulls[]; the first becomes the racer's
// boatObject and, for the high and drone kinds, takes the borrowed bounds and collision table.
// A hull that does not load: no boat object, the message, 0.
int LoadHulls(const char* const names[3], int kind, uint32_t hulls[3], RacerRecord* racer,
              const BoatHullBounds* bounds, void* collision, const char* message);
// The kind's hull for a drawing: H0 in booster state 0, else H1, at the level the distance
// picks; the level drawn (0 the first), -1 when nothing was.
int DrawHighHull(const uint32_t hulls[3], int boosterState);
// Player hull slot 0 in booster state 0, 1 in state 2, 2 in states 1 and 3.
void DrawPlayerHull(const uint32_t hulls[3], int boosterState);
// Animated colour 17 for a fire: colour `slot` x factor. Colours 17 and 18 are saved by the caller.
void SetGlow(int slot, float factor);
inline void SetGlow17(float factor)
{
  SetGlow(2, factor);
}
} // namespace boatkit
