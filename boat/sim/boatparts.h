// boatparts.h -- the pieces the boat types' five functions add to boatkit's: the set-up's private
// record and borrowed player hull, the engine light with its attachment word, the texture-space
// report, the one-frame fire particle at a given object, the propeller pairs, and the booster
// sequence of the boats that play a recorded booster animation.
#pragma once

#include <cstdint>

#include "boat/engine/obsys.h"
#include "boat/engine/xform.h"
#include "boat/sim/boatkit.h"
#include "boat/sim/boats.h"

struct PilotFireNames;
struct PilotFireSet;
struct PoolParticle;
struct RacerRecord;
struct WorldLight;
struct WorldOb;

using BoatEffectsFn = void (*)(PoolParticle* particle);

// Steps 2 and 3 of a set-up: the cleared private record of `bytes` (the racer's boatState), the
// kind written, no boat object, status 0; for the high and drone kinds the player hull's bounds
// and collision table borrowed. Null when the record does not fit (status 0 and
// "NOT ENOUGH MEMORY FOR ALL OF <upperName>!") or the player hull does not load (status 0, no
// message).
void* boatparts_Begin(int boat, int kind, RacerRecord* racer, uint32_t bytes, const char* upperName,
                      BoatHullBounds* bounds, void** collision);
// Step 5: a point light at the origin of range `range`, intensity 1, colour mode `mode`, at
// `offset` from the object, attachment word `word`, on the object's lights and switched off.
void boatparts_AttachLight(WorldLight* wl, WorldOb* ob, int mode, const float offset[3],
                           float range, uint32_t word);
// The free texture memory of both units.
uint32_t boatparts_FreeTexture();
// The one-frame particle from the template, at the boat with the racer as its owner.
void boatparts_Spawn(PoolParticle* t, RacerRecord* racer, const WorldOb* ob);

// The propeller's texture by this frame's step s (blurred at -32768): s is added to *angle;
// then `count` propellers drawn at their offsets, the second turning the other way.
struct BoatPropeller
{
  void* mesh;
  void* texture;
  void* blurTexture;
};
void boatparts_DrawPropellers(const BoatPropeller* p, const RacerRecord* racer, int32_t* angle,
                              const float (*offsets)[3], int count);
// The propellers on swung-out engines: the blurred texture and a fast step backwards while the
// booster is asked for, else the plain texture and a slow one.
void boatparts_StepEnginePropellers(const BoatPropeller* p, const RacerRecord* racer,
                                    int32_t* angle);
// The standard propeller's loads ("GBBBOATPRP0", "TBBBOATPR10", "TBBBOATPR11") appended to a
// load list from index *k.
void boatparts_AddPropellerLoads(BoatPropeller* p, ObsysLoadPair* list, int* k);

// The loads of a boat with the pilot-flame fire: the standard propeller's mesh, the fire's
// (boatfire_AddLoads), then the propeller's textures, appended from index *k.
void boatparts_AddPropellerAndFireLoads(BoatPropeller* p, PilotFireSet* fire,
                                        const PilotFireNames& names, ObsysLoadPair* list, int* k);

// An exhaust flame that each racer stretches on its own copy of the mesh: the copy's six
// vertex depths as loaded and the seven flame textures "TBFENGIFL20".."TBFENGIFL26" by frame.
struct EngineFlame
{
  float base[6];
  void* textures[7];
};
// The set-up's last load list for a boat with the standard propeller and the nine-state fire:
// the boat's own loads `own` (null-ended, at most 8), the propeller's, then the fire's named by
// the flames' prefix (boatkit::FlameNames). False, with the message printed, when one does not
// load.
bool boatparts_LoadPropellerAndFire(const ObsysLoadPair* own, BoatPropeller* p, const char* flames,
                                    boatkit::FlameMeshes* meshes, void** textures,
                                    const char* message);
// The same for a boat with the pilot-flame fire: the propeller and the fire named from the
// flames' and the parts' prefixes (the pilot glows the parts' "FLP3" and "FLP4"), then the
// exhaust flame's textures when there is one.
bool boatparts_LoadPropellerAndPilotFire(BoatPropeller* p, PilotFireSet* fire, const char* flames,
                                         const char* parts, EngineFlame* exhaust,
                                         const char* message);
// Records the copy's depths: false, with nothing recorded, when the copy is missing or holds
// fewer than six vertices.
bool boatparts_TakeFlameDepths(EngineFlame* f, void* copy);
// The seven textures' loads appended to a load list from index *k.
void boatparts_AddFlameTextureLoads(EngineFlame* f, ObsysLoadPair* list, int* k);
// The copy's depths at `level` times those loaded (nothing for a copy without six vertices).
void boatparts_StretchFlame(const EngineFlame& f, void* copy, float level);
// The texture of `frame`; the first for a frame past the last.
void* boatparts_FlameTexture(const EngineFlame& f, int frame);
// What a boat with a single exhaust flame loads after its hulls: the flame's depths from the
// racer's copy, then the standard propeller and the flame's textures. False with the message
// printed when the copy has no depths or a load fails.
bool boatparts_LoadPropellerAndFlame(void* copy, BoatPropeller* p, EngineFlame* f,
                                     const char* message);

// The booster sequence of a boat with a recorded booster animation of n frames (the frame
// shown is *count). pilotLead: frames before n at which the pilot flame is armed (0: a
// nine-state fire, armed with fire state 2 at n); thruster: the Vavizira's thruster angle, or
// null.
struct RecordedBooster
{
  uint16_t* state;
  int16_t* count;
  uint8_t* fireState;
  int32_t* thruster;
};
void boatparts_RecordedBoosterStep(RacerRecord* racer, const RecordedBooster& b, int n,
                                   int pilotLead);

struct MeshVertex;
// The vertex array of a loaded mesh object when it holds at least `count` vertices inside the
// object as loaded, else null.
MeshVertex* boatparts_Vertices(void* mesh, uint32_t count);
