// catalogue.h -- the simple behaviours of the track's world objects, by class: the shuttle and
// docking ships (2); circlers, helicopters, the bobber, the seaplane, the arcing jets and kites
// (3); tilters and claws (4); material scrollers, fire glows, the finish-line banner and sparkles
// (5); texture cyclers and scrollers (6); floaters, strip animators, chain scrollers, steam and
// translucent props (7); the overlay prop (9); orbiting, flocking and take-off flyers (11); the
// late-drawn props (17); and the scenery and strip scrollers the race flow drives. The
// registry's handlers (boat/engine/sim.h) pick the behaviour by subtype.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/particle.h"
#include "boat/engine/worldob.h"
#include "boat/sim/animob.h"

// The registry's handlers and the tripwire handlers defined here (as the engine declares them).
int shuttle_OnObject(WorldOb* ob, int instance);
int dockship_OnObject(WorldOb* ob, int instance);
int circler_OnObject(WorldOb* ob, int instance);
int tilter_OnObject(WorldOb* ob, int instance);
int scenery_OnObject(WorldOb* ob, int instance);
int cycler_OnObject(WorldOb* ob, int instance);
int floater_OnObject(WorldOb* ob, int instance);
int flyer_OnObject(WorldOb* ob, int instance);
int latedraw_OnObject(WorldOb* ob, int instance);
void arcjets_OnTripwireOn(WorldOb* ob, int argument, int forward);
void arcjets_OnTripwireOff(WorldOb* ob, int argument, int forward);
void switchscroll_OnTripwire(WorldOb* ob, int argument, int forward);
void dockship_OnTripwire(WorldOb* ob, int argument, int forward);
void takeoff_OnTripwire(WorldOb* ob, int argument, int forward);

// ---- class 2 ----------------------------------------------------------------------------------

struct ShuttleRecord
{
  int32_t increasing; // 1 while z grows toward its far end
};
constexpr float SHUTTLE_NEAR = 13000.0f, SHUTTLE_FAR = 19750.0f, SHUTTLE_STEP = 25.0f;
int shuttle_Create(WorldOb* ob, int instance);
void shuttle_Update(WorldOb* ob);

struct DockShipRecord
{
  float approach, turn, stop; // z marks
  int32_t finalYaw, yaw;
  int32_t delay; // frames after the trigger
  int32_t arrived;
  int32_t increasing;
  int32_t soundPending;
  Mesh3dObject* whiteGlow;
  Mesh3dObject* redGlow;
  uint32_t blink[4]; // two 24-step and two 30-step counters
};
// The per-subtype table (31-36).
struct DockShipPlan
{
  float startZ, approach, turn, stop;
  int32_t finalYaw, startYaw, delay, increasing, blinkOffset;
};
const DockShipPlan* dockship_Plan(int subtype);
int dockship_Create(WorldOb* ob, int instance);
void dockship_Update(WorldOb* ob);
void dockship_Draw(WorldOb* ob);
// The frame counter of the first forward crossing of tripwire 120 by a human racer, or ~0.
extern uint32_t dockship_TriggerFrame;
void dockship_ResetTrigger();
// The blink tables' transparencies at a counter (24 and 30 steps).
float dockship_RedBlink(uint32_t counter);
float dockship_WhiteBlink(uint32_t counter);

// ---- class 3 ----------------------------------------------------------------------------------

struct CirclerRecord
{
  int32_t angle;
  float centre[3];
};
int circler_Create(WorldOb* ob, int instance);
void circler_Update(WorldOb* ob);

struct HeliRecord
{
  int32_t state; // circuit helicopter: 0 pad, 1 take-off, 3 circuit, 5 landing
  int32_t count;
  int32_t turned;
  float height;
  int32_t yaw, pitch, roll;
  int32_t rotor;
  int32_t phase[4];
  float home[3];
  int32_t instance;
};
int heli_Create(WorldOb* ob, int instance); // subtypes 10 and 11
void heli_HoverUpdate(WorldOb* ob);
void heli_CircuitUpdate(WorldOb* ob);
void heli_Draw(WorldOb* ob);

struct AnimHeliRecord
{
  AnimatedOb anim;
  int32_t animOk;
  Mesh3dObject* mainRotor;
  Mesh3dObject* tailRotor;
  int32_t rotor[2];
};
int animheli_Create(WorldOb* ob, int instance); // subtype 12
void animheli_Update(WorldOb* ob);
void animheli_Draw(WorldOb* ob);

struct BobberRecord
{
  int32_t phase;
  float restY;
};
int bobber_Create(WorldOb* ob, int instance);
void bobber_Update(WorldOb* ob);

struct SeaplaneRecord
{
  int32_t state; // 5 waiting, 0-4 flying, 6 gone
  float dir[3];
  float step;
  int32_t turn;
  int32_t count;
  int32_t yaw, pitch, roll;
};
int seaplane_Create(WorldOb* ob, int instance);
void seaplane_Update(WorldOb* ob);

constexpr int KITE_TAIL_MAX = 10;
struct KiteRecord
{
  float plane[2]; // x and z of the flight-plane vector
  float home[3];
  int32_t pitch, homeYaw;
  int32_t tail;
  int32_t phase;
  int32_t bend[KITE_TAIL_MAX];
  int32_t twist[KITE_TAIL_MAX];
  Mesh3dObject* meshes[3];
};
int kite_Create(WorldOb* ob, int instance);
void kite_Update(WorldOb* ob);
void kite_Draw(WorldOb* ob);

constexpr int ARCJET_SEGMENTS = 7;
struct ArcJetSegment
{
  float start[3];
  float dir[3];
  float normal[2]; // ground-plane unit normal (x, z)
};
struct ArcJetRecord
{
  uint32_t enable; // bits 0-2
  ArcJetSegment segments[ARCJET_SEGMENTS];
  PoolParticle templ;
};
extern ArcJetRecord* arcjets_Module; // the last one loaded
int arcjets_Create(WorldOb* ob, int instance);
void arcjets_Update(WorldOb* ob);
// A jet from segment a to b with the four random numbers given; the particle, or null.
PoolParticle* arcjets_Spawn(ArcJetRecord* rec, int a, int b, const float* r);
int arcjets_ParticleUpdate(PoolParticle* p);
void arcjets_ParticleDraw(PoolParticle* p);

// ---- class 4 ----------------------------------------------------------------------------------

struct TilterRecord
{
  int32_t instance;
  int32_t angle;
  int32_t amplitude, step, shift;
  float base[9];
};
int tilter_Create(WorldOb* ob, int instance); // subtypes 1 and 10
void tilter_Update(WorldOb* ob);

struct ClawRecord
{
  Mesh3dObject* claw;
  int32_t instance;
  int32_t unused;
  int32_t homeYaw;
  int32_t arm;
  int32_t swing;
  int32_t step, yawShift, swingShift;
};
int claw_Create(WorldOb* ob, int instance); // subtypes 20 and 21
void claw_Update(WorldOb* ob);
void claw_Draw(WorldOb* ob);

// ---- class 5 ----------------------------------------------------------------------------------

struct MaterialSlot
{
  Mesh3dObject* mesh;
  MaterialDesc* material;
};
constexpr int MATSCROLL_SLOTS = 6;
constexpr int STRIP_SLOTS = 3;
constexpr int CHAIN_SLOTS = 5;
struct ChainSlot
{
  Mesh3dObject* mesh[3];
  MaterialDesc* material[3];
};
// The module state of the scrollers the race flow drives.
struct ScrollerState
{
  MaterialSlot matSlots[MATSCROLL_SLOTS]; // class 5 subtype 20
  int32_t matOffset;
  uint32_t matLastFrame;
  MaterialSlot stripSlots[STRIP_SLOTS]; // class 7 subtype 2
  int32_t stripOffset;
  uint32_t stripLastFrame;
  ChainSlot chainSlots[CHAIN_SLOTS]; // class 7 subtype 3
  int32_t chainCounter;
  uint32_t chainLastFrame;
  Mesh3dObject* sceneryMesh;
  MaterialDesc* sceneryMaterial;
  int32_t sceneryOffset;
  WorldOb* switchable; // class 6 subtype 12
  int32_t switchCounter;
};
extern ScrollerState scroller_State;
void objclass5_ResetSlots(); // the material-scroller slots
void objclass7_ResetSlots(); // the strip and chain slots
int matscroll_Create(WorldOb* ob, int instance);
void matscroll_Draw(WorldOb* ob); // also the strip floater's, at its own transparency

struct FireGlowRecord
{
  int32_t accumulator;
  MaterialDesc* material;
  Mesh3dObject* glow;
  uint32_t counter[3];
};
int fireglow_Create(WorldOb* ob, int instance);
void fireglow_Update(WorldOb* ob);
void fireglow_Draw(WorldOb* ob);
float fireglow_Table(uint32_t counter);

struct BannerRecord
{
  MaterialDesc* material;
  uint32_t textures[4];
};
int banner_Create(WorldOb* ob, int instance);
void banner_Draw(WorldOb* ob);
// The texture index for the laps still to go: laps - done - 1, clamped to 0..3.
int banner_TextureIndex(int laps, int lapsDone);

struct SparkleRecord
{
  int32_t rising;
  float rate;
  float alpha;
  float step;
  float scale;
  int32_t spin;
  int32_t tint;
  int32_t tintFlag;
  int32_t billboardX;
};
int sparkle_Create(WorldOb* ob, int instance);
void sparkle_Update(WorldOb* ob);
void sparkle_Draw(WorldOb* ob);

// ---- class 6 ----------------------------------------------------------------------------------

struct CyclerRecord
{
  uint32_t lastFrame;
  int32_t index;
};
int firecycler_Create(WorldOb* ob, int instance);
void firecycler_Draw(WorldOb* ob);
void scroller6_Draw(WorldOb* ob);
int switchscroll_Create(WorldOb* ob, int instance);
void switchscroll_Draw(WorldOb* ob);

// ---- class 7 ----------------------------------------------------------------------------------

void floater_Update(WorldOb* ob);
int stripfloat_Create(WorldOb* ob, int instance);
int chainscroll_Create(WorldOb* ob, int instance);
void translucent_Draw(WorldOb* ob); // the chain scroller's (0.9) and the prop's (0.6)
void scroller7_Update(WorldOb* ob);

struct SteamPropRecord
{
  AnimatedOb anim;
  int32_t slot; // the steam plume's, or negative
  float alpha;
};
int steamprop_Create(WorldOb* ob, int instance);
void steamprop_Update(WorldOb* ob);
void steamprop_Draw(WorldOb* ob);

// ---- class 9 ----------------------------------------------------------------------------------

int overlay_Create(WorldOb* ob, int instance);
void overlay_Draw(WorldOb* ob);

// ---- class 11 ---------------------------------------------------------------------------------

struct OrbitFlyerRecord
{
  float radius, speed, bob;
  float centre[3];
  int32_t angle;
  Mesh3dObject* meshes[2];
  AnimState anim;
  int32_t canFlap;
  int32_t flapping; // wraps left
};
int orbitflyer_Create(WorldOb* ob, int instance);
void orbitflyer_Update(WorldOb* ob);
void orbitflyer_Draw(WorldOb* ob);

constexpr int FLOCK_BIRDS = 8;
constexpr int FLOCK_MESHES = 13;
struct FlockRecord
{
  Mesh3dObject* meshes[FLOCK_MESHES];
  int32_t frame[FLOCK_BIRDS];
  int32_t angle[FLOCK_BIRDS];
  float pos[FLOCK_BIRDS][3];
};
int flock_Create(WorldOb* ob, int instance);
void flock_Update(WorldOb* ob);
void flock_Draw(WorldOb* ob);

struct FlockLineRecord
{
  AnimState anim;
  float runLength;
  float run;
  float velocity[3];
  float start[3];
  int32_t frame;
};
int flockline_Create(WorldOb* ob, int instance);
void flockline_Update(WorldOb* ob);
void flockline_Draw(WorldOb* ob);
// Frame f brought below the frame count by steps of count - 1 (1 when there are fewer than two).
int flock_WrapFrame(int f, int count);

constexpr int TAKEOFF_FLAGS = 5;
extern int32_t takeoff_Flags[TAKEOFF_FLAGS];
struct TakeoffRecord
{
  int32_t* flag;
  Mesh3dObject* meshes[2];
  AnimState anim;
  float dir[3];
  float speed;
  int32_t pitch, yaw;
  float distance;
  float alpha;
  int32_t started;
};
int takeoff_Create(WorldOb* ob, int instance);
void takeoff_Update(WorldOb* ob);
void takeoff_Draw(WorldOb* ob);
void takeoff_ResetFlags();

// ---- class 17 ---------------------------------------------------------------------------------

struct LateSpinnerRecord
{
  int32_t angle;
  float base[9];
};
int latespinner_Create(WorldOb* ob, int instance);
void latespinner_Update(WorldOb* ob);
void depth2_Draw(WorldOb* ob); // the late spinner's and the no-depth prop's

struct NeonRecord
{
  MaterialDesc* material;
  uint32_t textures[4];
  int32_t index, frames;
};
int neon_Create(WorldOb* ob, int instance);
void neon_Update(WorldOb* ob);

struct LateScrollerRecord
{
  AnimatedOb anim;
  int32_t animOk;
  Mesh3dObject* mesh[2];
  MaterialDesc* material[2];
};
extern int32_t latescroll_Offset;
int latescroll_Create(WorldOb* ob, int instance);
void latescroll_Update(WorldOb* ob);
void latescroll_Draw(WorldOb* ob);

// ---- driven by the race flow ------------------------------------------------------------------

// Start-up: the glow offset transforms of the docking ships and the fire glows. Returns 1.
int scenery_InitGlowOffsets();
// The fire glows' offsets (left, right, middle).
const Xform* catalogue_FireGlowOffset(int k);
// Race start: material 1234 of the track's scenery mesh becomes the scenery scroller (none when
// the mesh or the material is missing).
void scenery_InitScroller(Mesh3dObject* sceneryMesh);
// Every race update: the scenery scroller and the material-scroller slots.
void scenery_UpdateScrollers();
// Every race update: the chain scrollers every 13th frame and the strip slots.
void strip_UpdateAll();

// The mesh's 11-character name into out (12 bytes); false when it cannot be read.
bool catalogue_MeshName(const void* mesh, char* out);
// The named object, loaded; null when it does not exist.
Mesh3dObject* catalogue_LoadMesh(const char* name);
