// surface.h -- the SURFACE module: the 40 surface types a polygon's surface number selects
// (0-19 the default table "D_TSURFACE0", 20-39 the track's own), their particle spawners with
// the formula language, and the spawned particles' per-frame callback.
#pragma once

#include <cstdint>

#include "truck/engine/record.h"
#include "truck/engine/skid.h"

struct Particle;
struct PhysTruck;

// A spawner value and the formula that scales it.
struct SurfaceFormula
{
  float value;
  char formula[8];
};
struct SurfaceFormula16
{
  int16_t value;
  int16_t pad;
  char formula[8];
};

struct SurfaceSpawner
{
  uint16_t typeIndex; // into the loaded particle types; 0xFFFF once turned into typeId
  uint16_t pad;
  uint32_t typeId;
  uint8_t flags; // SURFSPAWN_*
  uint8_t direction;
  uint8_t pad2[2];
  SurfaceFormula outwardSpray, upwardPush, outwardPush, volume, size, deltaSize, alpha, deltaAlpha,
      turbulence, gravityDelta, gravityLimit;
  SurfaceFormula16 frameAdvance, lifespan;
  float colorOverride[3];
};

constexpr uint8_t SURFSPAWN_OFF = 0x01;
constexpr uint8_t SURFSPAWN_ON = 0x02;
constexpr uint8_t SURFSPAWN_JITTER = 0x04;
constexpr uint8_t SURFSPAWN_JITTER_START = 0x08;
constexpr uint8_t SURFSPAWN_COLOR = 0x10;

struct SurfaceSound
{
  uint32_t id; // 0: none
  uint8_t volume, pitch, priority, pad;
  int16_t deltaVolume, deltaPitch; // only their low byte is read: 0-255
};

struct SurfaceImpactSound
{
  uint32_t id;
  uint8_t volume, pitch, priority, spare;
  float argument;
};

struct SurfaceType
{
  char name[40];
  uint32_t flags; // SURF_*
  float peakFriction, slipFriction, resistance, boosterPatch, boosterMaxVel, antiGravity,
      gravityRestore, ffbWheelScale, slideDrag, minCrashSpeed, dirtSprayScale;
  SurfaceSpawner spawners[4];
  SurfaceSound rolling, slide, skidSound, peelout;
  float slideMinSlide, slideMinSpeed, slideMaxSlide, slideOoSlideRange;
  float skidMinSlide, skidMinSpeed, skidOoSkidRange;
  float peeloutMinPeelout;
  SurfaceSound scrape;
  SurfaceImpactSound impacts[4];
  SkidStyle skid; // the skid-mark look; its texture is looked up by name at track load
};

constexpr uint32_t SURF_SPLASH = 0x4;
constexpr uint32_t SURF_MUD = 0x8;
constexpr uint32_t SURF_WALL = 0x10;
constexpr uint32_t SURF_WALL_SILENT = 0x20;
constexpr uint32_t SURF_BOOST_GUIDE = 0x40;
constexpr uint32_t SURF_GRAVITY = 0x80;
constexpr uint32_t SURF_WALL_LIFTS = 0x400;
constexpr uint32_t SURF_BOOST_GUIDE2 = 0x1000;
constexpr uint32_t SURF_SPEED_HAZARD = 0x2000;
constexpr uint32_t SURF_FLIP_HAZARD = 0x4000;
constexpr uint32_t SURF_BOOST_TOP = 0x8000;
// A wheel never touches a polygon whose surface has any of these.
constexpr uint32_t SURF_WHEELS_IGNORE = 0x6030;

constexpr int SURFACE_TABLE = 20;
constexpr int SURFACE_TYPES = 40;
constexpr int SURFACE_KEYS = 211;

// The record reader's field table, SURFACE_KEYS entries and the empty one.
const RecordField* surface_FieldTable();

int surface_ModuleInit();
int surface_ModuleReset();
void surface_UseTable(int which);
int surface_LoadTypes(const char* name);
int surface_LoadTrackTypes(char trackChar);
void surface_LoadSkidTextures();
// Record n, or null outside 0-39.
SurfaceType* surface_GetType(int n);
SkidStyle* surface_GetSkidDesc(int n);
void surface_SpawnParticles(PhysTruck* truck, int wheel, uint32_t mask);
float surface_EvalFormula(const char* formula, float base);
uint32_t surface_ParticleWork(Particle* p);
void* surface_NextRecord(void* current);

// The counts: default records read, and the surface numbers in use (20 + the track's).
int surface_DefaultCount();
int surface_InUse();
