// race.cpp -- the harness's race: the set-up entries, the grid, the pilot that fills the driven
// racers' link records, the laps at the line and the places. What the race flow will own is
// played here as its game processes, in the order it runs a race's frame: controls, every
// racer's update, tripwires and laps; the collision pass, the wheels, the shadows; the places.
#include "tests/truck/trucksim/race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/truck/mproc_standin.h"
#include "tests/support/truck/carai_standin.h"
#include "tests/support/truck/race_grid.h"
#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/sound_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/truck/trucksim/ambient.h"
#include "tests/truck/trucksim/itemgame.h"
#include "tests/support/truck/truck_track.h"
#include "engine/rbody.h"
#include "truck/engine/actsys.h"
#include "truck/engine/rbody.h"
#include "truck/engine/genanim.h"
#include "truck/engine/gfx.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/particle.h"
#include "truck/engine/path.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/skid.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/arena.h"
#include "truck/sim/carai.h"
#include "truck/sim/debris.h"
#include "truck/sim/destruct.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/obstruct.h"
#include "truck/sim/physcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/powerup.h"
#include "truck/sim/racer.h"
#include "truck/sim/rsound.h"
#include "truck/sim/smoke.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"
#include "truck/sim/trucks.h"

namespace race
{
namespace
{
constexpr uint32_t PAD_UP = 0x1000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000, PAD_RIGHT = 0x2000;
constexpr uint32_t PAD_CROSS = 0x40, PAD_CIRCLE = 0x20;
// The physics' stunt modes the log names as they start.
constexpr uint32_t PT_ROLLING = 0x1000, PT_SPIN_AROUND = 0x4000;

Options g_o;
int g_count = 0;
RacerSetupEntry g_setup[MAX_RACERS];
float g_throttle[MAX_RACERS];
std::vector<int> g_finished;
int g_finishFrame[MAX_RACERS];
uint32_t g_pickup[MAX_RACERS], g_stunts[MAX_RACERS], g_wall[MAX_RACERS];
float g_length = 0.0f;
uint32_t g_pedals = 0; // this unit's pedal buttons held last frame

RacerRecord* Racer(int k)
{
  return g_setup[k].racer.get();
}

// The mud on a racer's body (its top level's), and what its landings have thrown of it.
float g_landingMud[MAX_RACERS];
float BodyMud(const RacerRecord* r)
{
  float mud = 0.0f;
  const TruckAnimRecord* a = r->truckTextures.get();
  for (uint32_t i = 0; a && a->mudAmounts.get() && i < 3 * a->mudTriangles; ++i)
    mud += a->mudAmounts.get()[i];
  return mud;
}

bool Driven(int k)
{
  return (g_setup[k].flags & SETUP_HUMAN) != 0;
}

// The racers' messages of the game flow's diagnostic log (the drawing's entry points log there
// too, every frame); the log is emptied.
void PrintRacerMessages()
{
  const std::string log = truck_support::TakeDebugLog();
  for (size_t at = 0; at < log.size();)
  {
    size_t end = log.find('\n', at);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(at, end - at);
    for (const char* from : {"Racer:", "Physics:", "TruckAnim:", "Track chrome"})
      if (line.rfind(from, 0) == 0)
        std::fputs(line.c_str(), stdout);
    at = end;
  }
}

void Mix(uint32_t& h, const void* v, size_t n)
{
  const auto* b = static_cast<const uint8_t*>(v);
  for (size_t i = 0; i < n; ++i)
    h = (h ^ b[i]) * 16777619u;
}

// The race flow's order of the racers: finishers first in their order, then by race distance.
std::vector<int> Order()
{
  std::vector<int> order = g_finished;
  std::vector<int> rest;
  for (int k = 0; k < g_count; ++k)
    if (std::find(g_finished.begin(), g_finished.end(), k) == g_finished.end())
      rest.push_back(k);
  std::stable_sort(rest.begin(), rest.end(),
                   [](int a, int b)
                   {
                     const RacerRecord *ra = Racer(a), *rb = Racer(b);
                     const float da = ra ? ra->raceDistance : -1e30f;
                     const float db = rb ? rb->raceDistance : -1e30f;
                     return da > db;
                   });
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

// The laps at the line (forwards one more, backwards one less) and the finish.
void CountLap(int k, RacerRecord* r, int frame)
{
  // A finisher coasting on over the line has no more laps to count.
  if (r->flags & RACER_GAME_OVER)
    return;
  if (r->prevLapDistance > 0.75f * g_length && r->lapDistance < 0.25f * g_length)
  {
    if (racer_StepLap(r, 1) > g_o.laps)
    {
      g_finished.push_back(k);
      g_finishFrame[k] = frame;
      racer_SetGameOver(r);
      std::printf("trucksim: frame %d racer %d finished, place %zu\n", frame, k, g_finished.size());
    }
  }
  else if (r->prevLapDistance < 0.25f * g_length && r->lapDistance > 0.75f * g_length)
    racer_StepLap(r, 0);
}

// Turns the racer's truck over where it stands, about its own forward axis, onto its roof a
// little over the road, at rest.
void TurnOver(RacerRecord* r, int frame)
{
  WorldOb* ob = r->truck.get();
  RigidBody* rb = &r->physics->body;
  for (int i = 0; i < 6; ++i)
    ob->orient.rot[i] = -ob->orient.rot[i];
  ob->orient.pos[1] += 8.0f;
  std::memset(rb->LinearVelocity_WS, 0, sizeof(rb->LinearVelocity_WS));
  std::memset(rb->AngularMomentum_WS, 0, sizeof(rb->AngularMomentum_WS));
  std::memset(rb->AngularVelocity_WS, 0, sizeof(rb->AngularVelocity_WS));
  std::printf("trucksim: frame %d racer 0 turned over at %.0f ft, lap %d\n", frame,
              static_cast<double>(r->lapDistance), r->lap);
}

// What a racer's frame started: a pickup, its set-down, a stunt mode.
void LogEvents(int k, RacerRecord* r, int frame)
{
  const PhysTruck* t = r->physics.get();
  if (g_pickup[k] == 0 && r->pickupFrames != 0)
    std::printf("trucksim: frame %d racer %d picked up at %.0f ft, lap %d\n", frame, k,
                static_cast<double>(r->lapDistance), r->lap);
  else if (g_pickup[k] != 0 && r->pickupFrames == 0)
    std::printf("trucksim: frame %d racer %d set down at %.0f ft, lap %d, up %.2f\n", frame, k,
                static_cast<double>(r->lapDistance), r->lap,
                static_cast<double>(r->truck->orient.rot[4]));
  g_pickup[k] = r->pickupFrames;
  const uint32_t began = t->flags & ~g_stunts[k];
  if (began & PT_SPIN_AROUND)
    std::printf("trucksim: frame %d racer %d spins round\n", frame, k);
  if (began & PT_ROLLING)
    std::printf("trucksim: frame %d racer %d rolls\n", frame, k);
  if (began & PT_LAUNCH)
    std::printf("trucksim: frame %d racer %d launched\n", frame, k);
  if (began & PT_UPSIDE_DOWN)
    std::printf("trucksim: frame %d racer %d on its roof\n", frame, k);
  g_stunts[k] = t->flags & (PT_STUNTS | PT_UPSIDE_DOWN);
}
} // namespace

namespace
{
// A wall contact's first five frames and its end.
void LogWall(int k, RacerRecord* r, int frame)
{
  const PhysTruck* t = r->physics.get();
  if (t->wallContacts != g_wall[k] && t->wallContacts >= 1 && t->wallContacts <= 5)
  {
    const SurfaceType* s = t->wallSurface.get();
    const float* v = t->body.LinearVelocity_WS;
    std::printf("trucksim: frame %d racer %d wall contact %d on %s, speed %.0f ft/s\n", frame, k,
                t->wallContacts, s != nullptr ? s->name : "?",
                static_cast<double>(std::sqrt(v[0] * v[0] + v[2] * v[2])));
  }
  else if (t->wallContacts == 0 && g_wall[k] != 0)
    std::printf("trucksim: frame %d racer %d wall contact ends\n", frame, k);
  g_wall[k] = t->wallContacts;
}
} // namespace

namespace
{
// The key of the race's processes.
constexpr uint32_t RACE_KEY = 0x8000;
void RacersProcess();
void WorldProcess();
void ArenaProcess();
void PlacesProcess();

// The frame each pair of racers last touched, and who last knocked each racer over.
uint32_t g_touched[MAX_RACERS][MAX_RACERS];
const RacerRecord* g_knockedBy[MAX_RACERS];

// A contact between two trucks as it begins (after more than three frames apart), and each
// knock-over.
void LogTrucks(int k, RacerRecord* r, int frame)
{
  const PhysTruck* t = r->physics.get();
  const uint32_t now = frame_GetCounter();
  const int j = t->lastTruckRacer;
  if (t->lastTruckFrame == now && j > k && j < MAX_RACERS)
  {
    const uint32_t before = g_touched[k][j];
    if (before == 0 || before + 3 < now || before > now)
    {
      const RacerRecord* o = Racer(j);
      auto kind = [](const RacerRecord* x)
      { return (x->flags & (RACER_HUMAN | RACER_CONVERTED)) ? "driven" : "drone"; };
      std::printf("trucksim: frame %d racer %d (%s) meets racer %d (%s)\n", frame, k, kind(r), j,
                  o != nullptr ? kind(o) : "?");
    }
    g_touched[k][j] = now;
  }
  if (t->knockedBy.get() != g_knockedBy[k] && t->knockedBy)
    std::printf("trucksim: frame %d racer %d knocked over by racer %d\n", frame, k,
                t->knockedBy->slot);
  g_knockedBy[k] = t->knockedBy.get();
}

// The arena scores last logged.
uint16_t g_hits[MAX_RACERS], g_counter[MAX_RACERS];

// Damage as the collision pass deals it, each wreck, and a drone's wreck put in its place.
float g_damage[MAX_RACERS];
int g_wreck[MAX_RACERS];
void LogDamage(int k, RacerRecord* r, int frame)
{
  const CarAIState& ai = r->ai;
  if (ai.damage != g_damage[k])
    std::printf("trucksim: frame %d racer %d damage %.3f\n", frame, k,
                static_cast<double>(ai.damage));
  if (ai.wreckCountdown == 1 && g_wreck[k] != 1)
    std::printf("trucksim: frame %d racer %d wrecked, %d drones wrecked\n", frame, k,
                carAI_numWrecked);
  if (ai.wreckCountdown == -1 && g_wreck[k] != -1)
  {
    const float* p = ai.wreck.orient.pos;
    std::printf("trucksim: frame %d racer %d parked, its wreck at %.1f %.1f %.1f\n", frame, k,
                static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
  }
  g_damage[k] = ai.damage, g_wreck[k] = ai.wreckCountdown;
}

// Each racing drone's desired race distance (its distance and progress error), throttle, rank
// among the drones and steering blend (above 0 while the planner steers it).
void LogDrones(int frame)
{
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = Racer(k); r && !Driven(k) && !(r->flags & RACER_GAME_OVER))
      std::printf("trucksim: frame %d drone %d desired %.0f ft, error %.0f, throttle %.3f, rank "
                  "%d, plan %d\n",
                  frame, k, static_cast<double>(r->raceDistance + r->ai.progressError),
                  static_cast<double>(r->ai.progressError), static_cast<double>(r->ai.aiThrottle),
                  r->ai.droneRank, r->ai.steerBlend);
}

// The live particles the wheels' surface spawners threw, by surface number and spawner.
void LogWheelParticles(int frame)
{
  int counts[40][4] = {};
  int all = 0;
  for (void* n = list_First(&particle_Active); n != nullptr; n = list_Next(&particle_Active, n))
  {
    const auto* p = static_cast<const Particle*>(n);
    if (p->workHook.get() != reinterpret_cast<void*>(&surface_ParticleWork))
      continue;
    for (int s = 0; s < 40; ++s)
      if (const SurfaceType* t = surface_GetType(s))
        for (int k = 0; k < 4; ++k)
          if (p->userData == console::ee::AddrOf(&t->spawners[k]))
            ++counts[s][k], ++all;
  }
  std::printf("trucksim: frame %d wheel particles %d", frame, all);
  for (int s = 0; s < 40; ++s)
    for (int k = 0; k < 4; ++k)
      if (counts[s][k] != 0)
        std::printf(", surface %d spawner %d: %d", s, k, counts[s][k]);
  std::printf("\n");
}
} // namespace

namespace
{
// Takes an object out of the world. Only an object on the active list may be unlinked from it:
// the trucks are drawn from the sectors and never are, and unlinking an object that is not on
// the list empties it, so a second race would work none of the track's objects.
void TakeOut(WorldOb* ob)
{
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
    if (n == ob)
    {
      worldob_Remove(ob);
      return;
    }
  if (ob->collision)
  {
    objcoll_Release(ob->collision.get());
    ob->collision = nullptr;
  }
  tws_Clear(&ob->membership);
  worldob_FreeLights(ob);
}
} // namespace

namespace
{
// The track's destructibles as the loader made them, made again for each race.
constexpr int MAX_DESTRUCTIBLES = 8;
R2Instance* g_destructibles[MAX_DESTRUCTIBLES];
int g_destructibleCount = 0;
bool g_destructiblesFresh = true;

ActsysObject* MakeLive(R2Instance* instance)
{
  ActsysObject* r = destruct_InstToImmd(instance);
  return r != nullptr ? destruct_ImmdToDwob(r) : nullptr;
}

// The loader's class 7: made live at once, as the harness runs no activity pass; nothing for
// the loader to file.
ActsysObject* PlaceDestructible(R2Instance* instance)
{
  // The table with the track's objects, at its first destructible.
  static bool read = false;
  if (!read && !(read = destruct_LoadDescriptorTable('A')))
    std::printf("trucksim: no destructibles' table\n");
  if (MakeLive(instance) != nullptr && g_destructibleCount < MAX_DESTRUCTIBLES)
    g_destructibles[g_destructibleCount++] = instance;
  return nullptr;
}

// Each object's visible parts and sleep last frame, by pool order.
struct Seen
{
  WorldOb* ob;
  uint32_t visible;
  bool asleep;
};
std::vector<Seen> g_seen;

void LogDestructibles(int frame)
{
  std::vector<Seen> now;
  for (int i = 0; i < destruct_LiveCount(); ++i)
  {
    WorldOb* ob = destruct_Live(i);
    const DestructInstanceData* d = destruct_DataOf(ob);
    const Seen s{ob, d->visible, (ob->flags & DESTRUCT_ASLEEP) != 0};
    const auto was =
        std::find_if(g_seen.begin(), g_seen.end(), [&](const Seen& e) { return e.ob == ob; });
    const float* p = ob->orient.pos;
    if (was == g_seen.end())
      std::printf("trucksim: frame %d destructible %d (part %d on top) at %.1f %.1f %.1f\n", frame,
                  i, d->top->index, static_cast<double>(p[0]), static_cast<double>(p[1]),
                  static_cast<double>(p[2]));
    else if (was->visible != s.visible || was->asleep != s.asleep || (!s.asleep && frame % 30 == 0))
      std::printf("trucksim: frame %d destructible %d %s, parts %02x at %.1f %.1f %.1f\n", frame, i,
                  s.asleep ? "asleep" : "awake", s.visible & 0xFF, static_cast<double>(p[0]),
                  static_cast<double>(p[1]), static_cast<double>(p[2]));
    now.push_back(s);
  }
  g_seen.swap(now);
}

void ResetDestructibles()
{
  g_seen.clear();
  if (g_destructiblesFresh)
  {
    g_destructiblesFresh = false;
    return;
  }
  destruct_RemoveAll();
  for (int i = 0; i < g_destructibleCount; ++i)
    MakeLive(g_destructibles[i]);
}
} // namespace

namespace
{
// The track's power-ups as the loader made them, and each racer's slots last frame.
constexpr int MAX_POWERUPS = 32;
WorldOb* g_powerups[MAX_POWERUPS];
int g_powerupCount = 0;
float g_slots[MAX_RACERS][2];

// The loader's class 2 (dynamic instances, which a loader without the class leaves out): a world
// object of the instance made at once, as the harness runs no activity pass; nothing for the
// loader to file. Only the instances that name a game-collision type are power-ups.
ActsysObject* PlacePowerup(R2Instance* instance)
{
  if (!(instance->flags & R2_GAME_COLLISION))
    return nullptr;
  WorldOb* ob = worldob_Alloc();
  if (ob == nullptr)
    return nullptr;
  actsys_InitWorldObject(ob, instance, 1);
  ob->flags &= ~WOB_DYNAMIC;
  ob->draw = reinterpret_cast<void*>(&powerup_Draw);
  worldob_Add(ob, nullptr);
  powerup_Init(ob, instance);
  if (ob->owner && gamecoll_InitObject(ob, instance, 0) != nullptr)
  {
    ob->update = reinterpret_cast<void*>(&powerup_Work);
    if (const auto* a = static_cast<const GenAnimRecord*>(
            static_cast<const PowerupRecord*>(ob->owner.get())->animation.get()))
      std::printf("trucksim: power-up %d animated, rate %.2f\n", g_powerupCount,
                  static_cast<double>(a->rate));
    if (g_powerupCount < MAX_POWERUPS)
      g_powerups[g_powerupCount++] = ob;
  }
  return nullptr;
}

// A new race finds every power-up untaken.
void ResetPowerups()
{
  for (int i = 0; i < g_powerupCount; ++i)
    if (auto* r = static_cast<PowerupRecord*>(g_powerups[i]->owner.get()))
      for (int8_t& lap : r->lapsTaken)
        lap = -1;
  powerup_SetDisabled(0);
}

// A racer's slot that grew this frame: the power-up it took.
void LogPowerups(int frame, int k, const RacerRecord* r)
{
  const float now[2] = {r->nitro.amount, r->second.amount};
  if (now[0] > g_slots[k][0] + 0.5f || now[1] > g_slots[k][1] + 0.5f)
    std::printf("trucksim: frame %d racer %d takes a power-up, nitro %.1f, second slot %.1f\n",
                frame, k, static_cast<double>(now[0]), static_cast<double>(now[1]));
  g_slots[k][0] = now[0], g_slots[k][1] = now[1];
}
} // namespace

namespace
{
// The track's obstructions: each one's instance and the object made of it this race.
constexpr int MAX_OBSTRUCTIONS = 16;
R2Instance* g_obstructInstances[MAX_OBSTRUCTIONS];
WorldOb* g_obstructions[MAX_OBSTRUCTIONS];
bool g_obstructAwake[MAX_OBSTRUCTIONS];
int g_obstructionCount = 0;
bool g_obstructionsFresh = true;
bool g_obstructionsShown = false;

// A world object of the instance with its obstruction's body and its collision type, asleep
// until something touches it; its work sets its collide callback.
WorldOb* MakeObstruction(R2Instance* instance)
{
  WorldOb* ob = worldob_Alloc();
  if (ob == nullptr)
    return nullptr;
  actsys_InitWorldObject(ob, instance, 1);
  ob->flags &= ~WOB_DYNAMIC;
  worldob_Add(ob, nullptr);
  obstruct_Init(ob, instance);
  if (!ob->record || gamecoll_InitObject(ob, instance, 0) == nullptr)
  {
    worldob_Remove(ob);
    tws_Clear(&ob->membership);
    worldob_Free(ob);
    return nullptr;
  }
  ob->update = reinterpret_cast<void*>(&obstruct_Work);
  obstruct_Work(ob);
  return ob;
}

// The loader's class 4: made at once, as the harness runs no activity pass.
ActsysObject* PlaceObstruction(R2Instance* instance)
{
  if (!(instance->flags & R2_GAME_COLLISION) || g_obstructionCount >= MAX_OBSTRUCTIONS)
    return nullptr;
  if (WorldOb* ob = MakeObstruction(instance))
  {
    g_obstructInstances[g_obstructionCount] = instance;
    g_obstructions[g_obstructionCount++] = ob;
  }
  return nullptr;
}

// A new race finds every obstruction where the track put it, asleep: the last race's are taken
// out of the world and made afresh, so no knock or rest of theirs carries over.
void ResetObstructions()
{
  g_obstructionsShown = false;
  for (int i = 0; i < g_obstructionCount; ++i)
    g_obstructAwake[i] = false;
  if (g_obstructionsFresh)
  {
    g_obstructionsFresh = false;
    return;
  }
  for (int i = 0; i < g_obstructionCount; ++i)
  {
    if (g_obstructions[i] == nullptr)
      continue;
    truck_support::RemoveObject(g_obstructions[i]);
    g_obstructions[i] = MakeObstruction(g_obstructInstances[i]);
  }
}

// Each obstruction on the race's first frame, as it wakes or falls asleep, and every 30 frames
// while awake.
void LogObstructions(int frame)
{
  const bool all = !g_obstructionsShown;
  g_obstructionsShown = true;
  for (int i = 0; i < g_obstructionCount; ++i)
  {
    const WorldOb* ob = g_obstructions[i];
    if (ob == nullptr)
      continue;
    const bool awake = !(ob->flags & OBSTRUCT_ASLEEP);
    const float* p = ob->orient.pos;
    if (all || awake != g_obstructAwake[i] || (awake && frame % 30 == 0))
      std::printf("trucksim: frame %d obstruction %d (%s) %s at %.1f %.1f %.1f\n", frame, i,
                  gamecoll_TypeName(g_obstructInstances[i]->gameColl - 1u),
                  awake ? "awake" : "asleep", static_cast<double>(p[0]), static_cast<double>(p[1]),
                  static_cast<double>(p[2]));
    g_obstructAwake[i] = awake;
  }
}
} // namespace

void UseObstructions()
{
  g_obstructionCount = 0;
  g_obstructionsFresh = true;
  truck_support::g_engineClasses[4] = {0,       &obstruct_Work, nullptr, nullptr, &PlaceObstruction,
                                       nullptr, nullptr,        nullptr};
}

void UsePowerups()
{
  powerup_ModuleInit();
  g_powerupCount = 0;
  truck_support::g_engineClasses[2] = {
      0, &powerup_Work, &powerup_Draw, nullptr, &PlacePowerup, nullptr, nullptr, nullptr};
}

void UseDestructibles()
{
  destruct_ModuleInit();
  destruct_ModuleReset();
  g_destructibleCount = 0;
  g_destructiblesFresh = true;
  truck_support::g_engineClasses[7] = {0,
                                       &destruct_Work,
                                       &destruct_Draw,
                                       nullptr,
                                       &PlaceDestructible,
                                       &destruct_ImmdToDwob,
                                       &destruct_DwobToImmd,
                                       nullptr};
}

bool Start(const Options& o)
{
  // A second race's racers are new records: the first's leave the world.
  debris_RemoveAll();
  // The obstructions before the destructibles, as the track lists them: the collision pass
  // meets its records in the order they were made, and two that touch in one frame must meet
  // in the same order in every race.
  ResetObstructions();
  ResetDestructibles();
  ResetPowerups();
  for (int k = 0; k < g_count; ++k)
    if (RacerRecord* r = Racer(k))
    {
      if (r->ai.wreckCountdown < 0)
        TakeOut(&r->ai.wreck);
      TakeOut(r->truck.get());
      tws_Clear(&r->truck->membership);
      if (auto* rec = static_cast<ObjColl*>(r->physics->gameColl.get()))
        syscoll_Free(rec->sphereRecord.get());
    }
  g_o = o;
  g_count = o.racers;
  const int humans = o.humans < 0 ? o.racers : o.humans;
  truck_support::Racers() = truck_support::RacerStandins{};
  truck_support::Racers().raceMode = o.mode;
  surface_ModuleInit();
  // The demo track has no surface table of its own: the default table's trail textures.
  surface_LoadSkidTextures();
  physdata_ModuleInit();
  physics_ModuleReset();
  physics_LoadSurfaceFlags();
  physics_LoadFlameTextures();
  racer_ModuleReset();
  carAI_ModuleReset();
  truck_support::CarAI() = truck_support::CarAIStandins{};
  truck_support::CarAI().laps = o.laps;
  truck_support::CarAI().gameMode = o.mode;
  trucks_ModuleReset();
  // The last race's sounds end with its racers; the racer sounds start before the new ones.
  truck_support::SoundReset();
  rsound_ModuleInit();
  physcoll_ModuleReset();
  gamecoll_SetHandlers();
  if (racer_LoadTags(o.mode))
    std::printf("trucksim: tags of mode %d loaded, %d carried frames\n", o.mode,
                racer_State.carriedFrames ? racer_State.carriedHighest + 1 : 0);
  else
    std::printf("trucksim: no tags for mode %d\n", o.mode);
  // The local racer's truck is chosen; every other slot takes the drone list's.
  int16_t trucks[MAX_RACERS], schemes[MAX_RACERS];
  for (int k = 0; k < g_count; ++k)
    trucks[k] = static_cast<int16_t>(k == 0 ? o.type : -1), schemes[k] = 0;
  const uint32_t bits = trucks_GenerateDroneList(trucks, schemes, g_count);
  std::printf("trucksim: drone list %02x\n", bits);
  g_finished.clear();
  g_pedals = 0;
  g_length = path_GetLength(0);
  int made = 0;
  for (int k = 0; k < g_count; ++k)
  {
    const auto flags = static_cast<uint16_t>(k == 0       ? SETUP_HUMAN | SETUP_LOCAL
                                             : k < humans ? SETUP_HUMAN | SETUP_LINKED
                                                          : 0);
    g_setup[k] = RacerSetupEntry{flags,
                                 static_cast<uint8_t>(schemes[k]),
                                 static_cast<uint8_t>(trucks[k]),
                                 static_cast<uint8_t>(k),
                                 {},
                                 nullptr};
    g_setup[k].racer = racer_Create(&g_setup[k]);
    g_throttle[k] = 1.0f - 0.05f * static_cast<float>(k % 4);
    g_finishFrame[k] = -1;
    g_pickup[k] = g_stunts[k] = g_wall[k] = 0;
    g_damage[k] = 0.0f, g_wreck[k] = 0;
    g_landingMud[k] = 0.0f;
    g_hits[k] = g_counter[k] = 0;
    RacerRecord* r = Racer(k);
    std::printf("trucksim: racer %d truck %d (%s) scheme %d, %s%s\n", k, trucks[k],
                trucks_Info[trucks[k]].name, schemes[k],
                k == 0       ? "this unit's"
                : k < humans ? "a linked unit's"
                             : "a drone",
                r ? "" : ", not made");
    if (r == nullptr)
      continue;
    ++made;
    truck_support::PlaceOnGrid(k, r);
    racer_InitWorldObject(r);
    racer_StepLap(r, 1); // over the line behind the grid
  }
  worldcoll_SetClassFilter(nullptr, 0);
  // The race launch: the car AI drives the drones, its camera following this unit's racer.
  truck_support::CarAI().followed = Racer(0);
  // The derby deals damage between players too, and wrecks without a limit.
  carAI_SetUnlimitedWrecks(o.mode == 1);
  carAI_SetHumanDamage(o.mode == 1);
  carAI_enabled = o.aiOff ? 0 : 1;
  carAI_StartRace();
  itemgame::Start(o.mode, &RacerAt, g_count, humans);
  for (int k = 0; k < g_count; ++k)
    if (RacerRecord* r = Racer(k); r && !Driven(k))
      r->ai.damage = g_damage[k] = 0.01f * static_cast<float>(o.damage);
  truck_support::TakeCalls();
  PrintRacerMessages();
  powerup_SetLocalRacer(Racer(0));
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = Racer(k))
      g_slots[k][0] = r->nitro.amount, g_slots[k][1] = r->second.amount;
  std::printf("trucksim: %d racers on the grid, %d laps of %.0f ft\n", made, o.laps,
              static_cast<double>(g_length));
  // The race master's game processes, the last race's ended: each goes to the list's head, so
  // they run in the opposite order.
  static const bool lists = mproc_ModuleInit() != 0;
  (void)lists;
  mproc_KillAll(RACE_KEY, RACE_KEY);
  for (MprocCallback process : {&PlacesProcess, &ArenaProcess, &WorldProcess, &RacersProcess})
    mproc_Add(&mproc_GameList, process, RACE_KEY);
  return made > 0;
}

namespace
{
// The frame the race's processes run for, and what its last one makes.
uint32_t g_held = 0, g_hash = 0;
int g_frame = 0;

// The race's first game process: the controls, the countdown, every racer's update.
// The racers' sounds: each one's detail, its playing engine layers and tyre sounds; then the
// sound engine's live sounds.
void LogSounds(int frame)
{
  std::string line;
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = Racer(k))
    {
      const RacerSoundState* s = rsound_State(r);
      int layers = 0, tyres = 0;
      for (const EngineLayer& l : s->layers)
        layers += l.sound ? 1 : 0;
      for (int i = 0; i < s->wheelSlots; ++i)
        tyres += s->slots[i] && s->slots[i]->sound ? 1 : 0;
      line += " " + std::to_string(s->detail) + "/" + std::to_string(layers) + "/" +
              std::to_string(tyres);
    }
  std::printf("trucksim: frame %d sounds%s, %zu live\n", frame, line.c_str(),
              truck_support::LiveSounds().size());
}

void RacersProcess()
{
  const uint32_t held = g_held;
  const int frame = g_frame;
  truck_support::RacerStandins& links = truck_support::Racers();
  // This unit's pad as the race flow latches it; the view-button process makes this unit's
  // link record of it.
  if (RacerRecord* r = Racer(0))
  {
    truck_support::RacerInput& pad = links.pad;
    const uint32_t pedals = ((held & PAD_CROSS) ? 1u : 0u) | ((held & PAD_CIRCLE) ? 2u : 0u);
    pad.buttons = pedals;
    pad.events |= pedals & ~g_pedals;
    g_pedals = pedals;
    pad.throttle = (held & PAD_UP) ? 1.0f : 0.0f;
    pad.brake = (held & PAD_DOWN) ? 1.0f : 0.0f;
    pad.steering = (held & PAD_LEFT)    ? -1.0f
                   : (held & PAD_RIGHT) ? 1.0f
                                        : truck_support::PilotSteer(r);
  }
  racer_ViewButtons();
  if (frame < g_o.start)
  {
    links.countdownFrame = g_o.start - frame;
    links.countdownPhase = 4 * frame / g_o.start;
  }
  else
    links.countdownPhase = 4, links.countdownFrame = 0;
  if (frame == g_o.start)
    truck_support::CarAI().startFrame = gameloop_Clock.frameCounter;
  if (frame == g_o.start)
    for (int k = 0; k < g_count; ++k)
      if (RacerRecord* r = Racer(k))
      {
        if (g_o.start > 0)
          std::printf("trucksim: frame %d green light, racer %d launch stage %d, boost %d, "
                      "power-up %d\n",
                      frame, k, r->startState, r->startBoost, r->startPowerup);
        racer_StartRace(r);
      }
  if (frame == g_o.upend)
    if (RacerRecord* r = Racer(0))
      TurnOver(r, frame);
  for (int k = 0; k < g_count; ++k)
  {
    RacerRecord* r = Racer(k);
    if (r == nullptr)
      continue;
    if (Driven(k) && k != 0)
    {
      truck_support::RacerInput& in = links.input[r->slot & 15];
      in.steering = truck_support::PilotSteer(r);
      in.throttle = g_throttle[k], in.brake = 0.0f;
    }
    // The step paints only its landings' mud; the wheels' pass paints the rest later.
    const float mud = BodyMud(r);
    racer_Update(r);
    if (const float landed = BodyMud(r) - mud; landed != 0.0f)
    {
      g_landingMud[k] += landed;
      std::printf("trucksim: frame %d racer %d lands, mud %.0f thrown on its body\n", frame, k,
                  static_cast<double>(landed));
    }
    racer_CheckTripwires(r);
    LogEvents(k, r, frame);
    LogDamage(k, r, frame);
    CountLap(k, r, frame);
    rsound_UpdateRacer(r);
  }
  if (frame % g_o.logEvery == 0)
    LogSounds(frame);
  worldcoll_SetClassFilter(nullptr, 0);
}

// Then the game loop's collision pass: the trucks against the walls, the road and each other;
// then the wheels' trails, particles and mud from where the pass left the trucks.
void WorldProcess()
{
  const int frame = g_frame;
  // The world objects' update of the obstructions the race threw into the world (the drones'
  // wrecks, the debris); then the debris' upkeep.
  for (void* n = list_First(&worldob_Active); n != nullptr;)
  {
    auto* ob = static_cast<WorldOb*>(n);
    n = list_Next(&worldob_Active, n);
    if (ob->update.get() == reinterpret_cast<void*>(&obstruct_Work) && !(ob->flags & WOB_INACTIVE))
      obstruct_Work(ob);
  }
  debris_Update();
  ambient::Work(frame, frame % g_o.logEvery == 0);
  // The world update of the destructibles awake: their weights through their spheres, then
  // their bodies' step.
  for (int i = 0; i < destruct_LiveCount(); ++i)
  {
    WorldOb* ob = destruct_Live(i);
    if (ob->flags & (WOB_INACTIVE | DESTRUCT_ASLEEP))
      continue;
    destruct_Work(ob);
    if (ob->record && !(ob->flags & WOB_INACTIVE))
    {
      rbody_Integrate(ob->body.get(), 1);
      worldob_UpdateBounds(ob, 0);
    }
  }
  // The power-ups' bobs (the race loop's process), then their work: hidden or ghosted as this
  // unit's racer sees them, carried and spun.
  powerup_AnimateBobs();
  for (int i = 0; i < g_powerupCount; ++i)
    powerup_Work(g_powerups[i]);
  objcoll_Update();
  LogDestructibles(frame);
  LogObstructions(frame);
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = Racer(k))
      LogPowerups(frame, k, r);
  physics_AnimateFlameTexture();
  for (int k = 0; k < g_count; ++k)
    if (RacerRecord* r = Racer(k))
      physics_UpdateWheelEffects(r->physics.get());
  for (int k = 0; k < g_count; ++k)
    if (RacerRecord* r = Racer(k))
      LogWall(k, r, frame);
  for (int k = 0; k < g_count; ++k)
    if (RacerRecord* r = Racer(k))
      LogTrucks(k, r, frame), LogDamage(k, r, frame);
  // The game loop's shadow pass, after the trucks have moved and before the draw.
  shadow_UpdateAll();
  // The stand-ins' records are the tests'; the harness shows the collision sounds of the frame.
  for (const std::string& call : truck_support::TakeCalls())
    if (call.rfind("sound_", 0) == 0 || call.rfind("raceflow_PickupSound", 0) == 0 ||
        call.rfind("race_MsgNitro", 0) == 0 || call.rfind("audits_AddPowerups", 0) == 0)
      std::printf("trucksim: frame %d %s\n", frame, call.c_str());
  PrintRacerMessages();
}

// The race master's scoring: the arena games' points and every racer's driving statistics.
void ArenaProcess()
{
  const int frame = g_frame;
  itemgame::Frame(frame, g_o.start);
  for (int k = 0; k < g_count; ++k)
    if (RacerRecord* r = Racer(k))
    {
      racer_Score(r);
      racer_CountStats(r);
      // A carrier's count rises every frame: logged each second of it.
      const bool carrying = (r->flags & (RACER_FLAG_CARRIER | RACER_BOMB_CARRIER)) != 0;
      if (r->hitCount != g_hits[k] ||
          (r->scoreCounter != g_counter[k] && (!carrying || r->scoreCounter % 30 == 0)))
        std::printf("trucksim: frame %d racer %d score %d, hits %d, points %d\n", frame, k,
                    r->scoreCounter, r->hitCount, truck_support::Racers().points);
      g_hits[k] = r->hitCount, g_counter[k] = r->scoreCounter;
    }
}

// Last, the places and the frame's hash.
void PlacesProcess()
{
  const int frame = g_frame;
  const std::vector<int> order = Order();
  for (size_t p = 0; p < order.size(); ++p)
    if (RacerRecord* r = Racer(order[p]))
      r->place = static_cast<uint8_t>(p + 1);
  uint32_t all = 2166136261u;
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = Racer(k))
    {
      Mix(all, &r->truck->orient, sizeof(Orient));
      Mix(all, r->physics->body.LinearVelocity_WS, 12);
    }
  if (frame % g_o.hashEvery == 0 || frame % g_o.logEvery == 0)
    std::printf("klvrn: frame %d trucks %08x\n", frame, all);
  if (frame % g_o.logEvery == 0)
    std::printf("trucksim: frame %d trails %u strips closed, %u points free\n", frame,
                skid_ClosedStrips(), skid_FreePoints());
  if (frame % g_o.logEvery == 0)
    LogDrones(frame);
  if (frame % g_o.logEvery == 0)
    LogWheelParticles(frame);
  if (frame % g_o.logEvery == 0)
    std::printf("trucksim: frame %d smoke %d puffs, %d flames\n", frame, smoke_PuffCount(),
                smoke_FlameCount());
  if (frame % g_o.logEvery == 0)
    for (int k = 0; k < g_count; ++k)
      if (const RacerRecord* r = Racer(k))
      {
        const float* p = r->truck->orient.pos;
        std::printf(
            "trucksim: frame %d racer %d lap %d at %.1f %.1f %.1f, %.0f ft, %.1f ft/s, "
            "gear %d, place %d, path sector %d, flags %08x, mud %.0f (%.0f landed), path "
            "turn %.3f, steer factor %.3f%s\n",
            frame, k, r->lap, static_cast<double>(p[0]), static_cast<double>(p[1]),
            static_cast<double>(p[2]), static_cast<double>(r->raceDistance),
            static_cast<double>(r->physics->forwardSpeed), r->controls.gear, r->place,
            r->pathSector ? static_cast<int>(r->pathSector.get() - path_GetFirstSector(0)) : -1,
            r->physics->flags, static_cast<double>(BodyMud(r)),
            static_cast<double>(g_landingMud[k]), static_cast<double>(r->physics->pathTurnAhead),
            static_cast<double>(r->physics->pathSteerFactor),
            (r->flags & RACER_ON_PATH) ? "" : ", off the path");
      }
  g_hash = all;
}
} // namespace

uint32_t Frame(uint32_t held, int frame)
{
  g_held = held, g_frame = frame;
  mproc_Run(&mproc_GameList);
  return g_hash;
}

bool Over()
{
  for (int k = 0; k < g_count; ++k)
    if (const RacerRecord* r = Racer(k); r && g_finishFrame[k] < 0 && !(r->flags & RACER_PARKED))
      return false;
  return true;
}

void PrintPlaces()
{
  const std::vector<int> order = Order();
  for (size_t p = 0; p < order.size(); ++p)
  {
    const int k = order[p];
    const RacerRecord* r = Racer(k);
    if (r == nullptr)
    {
      std::printf("trucksim: place %zu racer %d not made\n", p + 1, k);
      continue;
    }
    char end[48];
    if (g_finishFrame[k] >= 0)
      std::snprintf(end, sizeof(end), "finished at frame %d", g_finishFrame[k]);
    else if (r->flags & RACER_PARKED)
      std::snprintf(end, sizeof(end), "wrecked");
    else
      std::snprintf(end, sizeof(end), "not finished");
    std::printf("trucksim: place %zu racer %d (%s), %.0f ft, %s\n", p + 1, k,
                trucks_Info[g_setup[k].truck].name, static_cast<double>(r->raceDistance), end);
  }
  // Where the power-ups' generic animations have come to.
  for (int i = 0; i < g_powerupCount; ++i)
    if (const auto* a = static_cast<const GenAnimRecord*>(
            static_cast<const PowerupRecord*>(g_powerups[i]->owner.get())->animation.get()))
      std::printf("trucksim: power-up %d animation at frame %.1f\n", i,
                  static_cast<double>(a->current));
  // The hazards' crash speeds as the race left them (a speed hazard's is raised on a touch).
  for (int n = 0; n < 40; ++n)
    if (const SurfaceType* s = surface_GetType(n);
        s != nullptr && (s->flags & (SURF_SPEED_HAZARD | SURF_FLIP_HAZARD)))
      std::printf("trucksim: hazard surface %d (%s) crash speed %.0f ft/s\n", n, s->name,
                  static_cast<double>(s->minCrashSpeed));
  // The result screen's rating of this unit's racer and its suggestions.
  if (const RacerRecord* r = Racer(0))
  {
    int list[4];
    const float rating = racer_DrivingRating(r, list, 4);
    std::printf("trucksim: racer 0 rating %.3f over %u frames\n", static_cast<double>(rating),
                r->framesRaced);
    for (int i = 0; i < 4 && list[i] >= 0; ++i)
      std::printf("trucksim: suggestion \"%s\"\n", racer_RatingSuggestion(list[i]));
  }
}

std::string Summary()
{
  const RacerRecord* r = Racer(0);
  if (r == nullptr)
    return "";
  char line[64];
  std::snprintf(line, sizeof(line), "LAP %d/%d  PLACE %d  %.0f FT/S  GEAR %d",
                std::clamp<int>(r->lap, 1, g_o.laps), g_o.laps, r->place,
                static_cast<double>(r->physics->forwardSpeed), r->controls.gear);
  return line + itemgame::Summary();
}

int Count()
{
  return g_count;
}

RacerRecord* RacerAt(int k)
{
  return k >= 0 && k < g_count ? Racer(k) : nullptr;
}
} // namespace race
