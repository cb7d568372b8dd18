// race_world.cpp -- the world a race and attract mode's demos share: the per-race records reset
// and the track's objects, waterfalls and effects brought in over its sectors, the effects and
// the physics stepped every frame, and the counts of what ran for the race's measurements.
#include "boat/game/race_world.h"

#include <cstdio>

#include "boat/engine/collpart.h"
#include "boat/engine/flow.h"
#include "boat/engine/particle.h"
#include "boat/engine/sector.h"
#include "boat/engine/splash.h"
#include "boat/engine/steam.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/circling.h"
#include "boat/sim/flare.h"
#include "boat/sim/game.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physstep.h"
#include "boat/sim/racer.h"
#include "boat/sim/waterspray.h"

// The engine's object ids and tripwires (their headers carry the engine's own view of the racer
// record, which the simulation's replaces here).
void objectid_ResetAll();
int objectid_Dispatch(WorldOb* ob);
void tripwire_ResetAll();

RaceWorldCounts race_WorldCounts;
int32_t game_TrackNumber;

namespace
{
// The object-id registry, each object counted by its class on the way.
int CountedDispatch(WorldOb* ob)
{
  ++race_WorldCounts.byClass[ob->obClass < RACE_OBJECT_CLASSES ? ob->obClass : 0];
  return objectid_Dispatch(ob);
}
} // namespace

void race_ResetWorld()
{
  particle_Reset();
  tripwire_ResetAll();
  objectid_ResetAll();
  steam_Reset();
  splash_Reset();
  collpart_Reset();
}

void race_LoadTrackWorld()
{
  RaceWorldCounts& n = race_WorldCounts;
  n = RaceWorldCounts{};
  sensor_Entries = 0;
  circling_Created = circling_Steps = 0;
  flare_Looks = flare_Drawn = 0;
  const uint32_t before = worldob_Active.count;
  track_LoadObjects(CountedDispatch);
  n.objectsPlaced = worldob_Active.count - before;
  track_AddWaterfalls();
  n.waterfalls = sector_Track ? sector_Track->waterfallCount : 0;
  const uint32_t emitters = particle_ActiveEmitters();
  track_StartEffects();
  n.effectsStarted = particle_ActiveEmitters() - emitters;
}

void race_LoadEffects()
{
  physcoll_Load();
  physcoll_Reset();
}

void race_PhysicsStep()
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r)
      continue;
    PhysBoat& b = r->physBoat;
    b.steer = r->controls.steer;
    b.steerRaw = r->controls.steerRaw;
    b.throttle = r->controls.throttle;
    b.boostRequest = (r->controls.buttons & 2u) ? 1 : 0;
  }
  phys_UpdateAll();
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r)
      continue;
    r->speedometer = r->physBoat.speedMph;
    r->tachometer = r->physBoat.engineLoad * 10000.0f;
  }
}

void race_UpdateEffects(bool spray)
{
  RaceWorldCounts& n = race_WorldCounts;
  particle_UpdateAll();
  particle_UpdateEmitters();
  ++n.effectFrames;
  if (spray)
  {
    waterspray_Update();
    ++n.sprayUpdates;
  }
  worldob_UpdateAttachedLights();
  // The live particles of both kinds, for the race's measurements.
  const uint32_t alive = static_cast<uint32_t>(PARTICLE_POOL - particle_FreeCount) +
                         (PARTICLE_PARTICLES - particle_FreeParticles());
  if (n.effectFrames == 100 || n.effectFrames == 1000 || n.effectFrames == 3000)
    n.aliveAt[n.effectFrames == 100 ? 0 : n.effectFrames == 1000 ? 1 : 2] = alive;
  if (alive > n.mostAlive)
    n.mostAlive = alive;
  // Entries are rare (a trap's trigger): each is logged when it happens, not only in the race's
  // closing counts, so a run can be cut short right after one.
  if (sensor_Entries != n.sensorsLogged)
  {
    n.sensorsLogged = sensor_Entries;
    std::printf("RACE: sensor entries %u at frame %u\n", sensor_Entries, n.effectFrames);
  }
}

void race_PrintWorldCounts(const char* who)
{
  const RaceWorldCounts& n = race_WorldCounts;
  std::printf("%s: world track %d: objects %u placed of", who, static_cast<int>(game_TrackNumber),
              n.objectsPlaced);
  for (uint32_t c = 1; c < RACE_OBJECT_CLASSES; ++c)
    if (n.byClass[c])
      std::printf(" class%u:%u", c, n.byClass[c]);
  std::printf(", waterfalls %u, effects %u\n", n.waterfalls, n.effectsStarted);
  std::printf("%s: frames %u: particles alive %u %u %u (frames 100, 1000, 3000), most %u, "
              "dropped %u emitted %u pooled; spray %u updates %u draws; storm views %u; late "
              "draws %u; waterfall draws %u; shadows %u; sensor entries %u; flare %u looks %u "
              "drawn; circling craft %u set %u steps; eye under water %u views\n",
              who, n.effectFrames, n.aliveAt[0], n.aliveAt[1], n.aliveAt[2], n.mostAlive,
              particle_EmitsDropped, particle_AllocsDropped, n.sprayUpdates, n.sprayDraws,
              n.stormViews, n.lateDraws, n.waterfallDraws, n.shadowsDrawn, sensor_Entries,
              flare_Looks, flare_Drawn, circling_Created, circling_Steps, n.eyeUnderWater);
}
