// carsim.cpp -- the car racer's simulation harness as a console program (CARSIM.ELF): the race
// flow of the game over the probe's stand-ins, straight into a race on a track of KESH.IMG
// loaded through the track loader, the field built and placed from the race's set-up, the race's
// ticks run frame by frame (the humans from pad 0-3, the console's input script or a pad), with
// the field's state hash printed and the harness's checks on every car every frame.
//   CARSIM.ELF [--track N] [--humans N] [--drones N] [--game-type N] [--frames N]
//              [--hash-every N] [--catch-up 0-5] [--laps N] [--script road|deadend|gap]
//              [--twice] [--ghost]
//              [--crash SLOT@FRAME] [--drop SLOT@FRAME] [--flip SLOT@FRAME] [--toss SLOT@FRAME]
//              [--camera MODE@FRAME ...] [--car SLOT:TYPE:PAINT ...] [--wings SLOT@FRAME]
//              [--effects SLOT] [--attract]
// --frames counts racing frames after the countdown (default 600); --hash-every prints the hash
// of every Nth racing frame (default 60); --catch-up is the computer cars' catch-up level (the
// race copy of option 24, default 0: the most pacing toward the humans); --twice runs the race
// again in the same process, restarted on the loaded track, and says whether every frame's hash
// agreed. --script road drives the first human's pad from the harness: the stick steers for a
// point ahead on the main path, the throttle holds a cruising speed (an input script cannot
// follow the road: it does not see the car); deadend and gap turn him out through the outer
// wall, into the race track's dead end or over its gap, until he is put back. At the end each car's
// laps (by the main-path points it passed) and the checks' counts are printed: a car under the
// road, a non-finite value, a car off the main path's corridor, a racing car outside its route
// section.
// --crash crashes the car in SLOT at racing frame FRAME, --drop moves it to 250 ft below zero
// (under the world's floor), --flip turns it over onto its roof, 4 ft up; each car's respawn
// flights are printed as they start and land, and each car's look as it changes: its body's
// model, the wreck bit, a reset pending and the race's refresh of the car for it. --toss throws
// it up at 45 ft/s turning head over heels at 2.2 rad/s, as a kicker ramp would.
// --camera puts view 0 in camera MODE (0-10) at racing frame FRAME, as the change-view action or
// the attract director would (a trackside shot is placed afresh); up to eight of them.
// --car gives the car in SLOT car type TYPE (0-12) and paint PAINT (0-7), as the car selection
// would. --wings asks for the wings of the car in SLOT out from racing frame FRAME on, as the
// physics would (only a human's car has wings).
// --ghost races against ghosts (game type 2, one human, no computer cars): the first race's
// drive, recorded and saved at its finish, races twice more as a ghost car beside the human,
// and the harness says whether the ghost's pose was the recorded drive's every frame and the
// same in both races. --attract runs the attract demo instead: its screen's race of six computer
// cars, the director's shots printed as they change.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/main.h"
#include "car/core/math.h"
#include "car/core/mode.h"
#include "car/core/model.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/frontend/gameopt.h"
#include "car/probe/standins/standins.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/drone.h"
#include "car/sim/ghostrec.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"
#include "car/visuals/carmodel.h"
#include "console/ee/kernel.h"
#include "console/host/backend.h"
#include "console/hw/pads.h"
#include "port/ps2Helper.h"
#include "tools/mkcartrack/features.h"

namespace
{
struct Options
{
  int track = 0;
  int humans = 1;
  int drones = 5;
  int gameType = 0;
  int frames = 600;
  int hashEvery = 60;
  int catchUp = 0;
  int laps = 3;
  bool twice = false;
  bool road = false;
  // The road script's detour off the outer side: into the dead end, or through the wall's gap.
  enum Detour
  {
    NONE,
    DEAD_END,
    GAP
  } detour = NONE;
  bool ghost = false;
  bool attract = false;
  int crashSlot = -1, crashFrame = 0, dropSlot = -1, dropFrame = 0, flipSlot = -1, flipFrame = 0;
  int wingsSlot = -1, wingsFrame = 0, tossSlot = -1, tossFrame = 0;
  int effectsSlot = -1;
  int cameraCount = 0;
  int cameraMode[8], cameraFrame[8];
};

bool Number(const char* text, int lo, int hi, int* out)
{
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < lo || v > hi)
    return false;
  *out = static_cast<int>(v);
  return true;
}

// SLOT@FRAME (or MODE@FRAME, the first below `below`).
bool SlotAt(const char* text, int* slot, int* frame, int below = CAR_SLOTS)
{
  char* end = nullptr;
  const long s = std::strtol(text, &end, 10);
  if (!end || *end != '@' || s < 0 || s >= below)
    return false;
  *slot = static_cast<int>(s);
  return Number(end + 1, 1, 100000, frame);
}

bool Parse(int argc, char** argv, Options* o)
{
  for (int i = 1; i < argc; i++)
  {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    bool ok = true;
    if (!std::strcmp(a, "--twice"))
    {
      o->twice = true;
      continue;
    }
    if (!std::strcmp(a, "--ghost"))
    {
      o->ghost = true;
      continue;
    }
    if (!std::strcmp(a, "--attract"))
    {
      o->attract = true;
      continue;
    }
    if (!std::strcmp(a, "--track"))
      ok = Number(v, 0, 18, &o->track);
    else if (!std::strcmp(a, "--humans"))
      ok = Number(v, 0, 4, &o->humans);
    else if (!std::strcmp(a, "--drones"))
      ok = Number(v, 0, 5, &o->drones);
    else if (!std::strcmp(a, "--game-type"))
      ok = Number(v, 0, 6, &o->gameType);
    else if (!std::strcmp(a, "--frames"))
      ok = Number(v, 1, 100000, &o->frames);
    else if (!std::strcmp(a, "--hash-every"))
      ok = Number(v, 1, 100000, &o->hashEvery);
    else if (!std::strcmp(a, "--catch-up"))
      ok = Number(v, 0, 5, &o->catchUp);
    else if (!std::strcmp(a, "--crash"))
      ok = SlotAt(v, &o->crashSlot, &o->crashFrame);
    else if (!std::strcmp(a, "--drop"))
      ok = SlotAt(v, &o->dropSlot, &o->dropFrame);
    else if (!std::strcmp(a, "--flip"))
      ok = SlotAt(v, &o->flipSlot, &o->flipFrame);
    else if (!std::strcmp(a, "--toss"))
      ok = SlotAt(v, &o->tossSlot, &o->tossFrame);
    else if (!std::strcmp(a, "--wings"))
      ok = SlotAt(v, &o->wingsSlot, &o->wingsFrame);
    else if (!std::strcmp(a, "--effects"))
      ok = Number(v, 0, CAR_SLOTS - 1, &o->effectsSlot);
    else if (!std::strcmp(a, "--camera"))
    {
      ok = o->cameraCount < 8 &&
           SlotAt(v, &o->cameraMode[o->cameraCount], &o->cameraFrame[o->cameraCount], 11);
      o->cameraCount++;
    }
    else if (!std::strcmp(a, "--car"))
    {
      char* end = nullptr;
      const long slot = std::strtol(v, &end, 10);
      const long type = end && *end == ':' ? std::strtol(end + 1, &end, 10) : -1;
      const long paint = end && *end == ':' ? std::strtol(end + 1, &end, 10) : -1;
      ok = end && !*end && slot >= 0 && slot < RACE_SLOTS && type >= 0 && type < CAR_TYPES &&
           paint >= 0 && paint < 8;
      if (ok)
        standins::FieldCars()[slot] = {static_cast<int>(type), static_cast<int>(paint)};
    }
    else if (!std::strcmp(a, "--laps"))
      ok = Number(v, 1, 8, &o->laps);
    else if (!std::strcmp(a, "--script"))
    {
      o->detour = !std::strcmp(v, "deadend") ? Options::DEAD_END
                  : !std::strcmp(v, "gap")   ? Options::GAP
                                             : Options::NONE;
      ok = o->road = o->detour != Options::NONE || !std::strcmp(v, "road");
    }
    else if (!std::strcmp(a, "-nosound"))
      continue;
    else
      ok = false;
    if (!ok)
    {
      std::printf("carsim: bad option %s %s\n", a, v);
      return false;
    }
    i++;
  }
  return true;
}

struct Watch
{
  int lastNode[CAR_SLOTS];
  int travelled[CAR_SLOTS]; // main-path points passed in the driving direction
  int under = 0, nonFinite = 0, offPath = 0, offSection = 0, offOrder = 0;
  int16_t sequence[CAR_SLOTS]; // the respawn flight's step last frame, -1 none
  Vec3 last[CAR_SLOTS];        // the car's position and speed last frame
  float lastSpeed[CAR_SLOTS];
  int inCarSide = 0; // the in-car view's car upright (1) or upside down (-1) when last seen
  // What the car shows: its body's model, the wreck bit, a reset pending and the race's
  // refresh for it, printed as it changes.
  uint32_t look[CAR_SLOTS];
};

// What the effects of the car in slot s show in view 0: its sparks, brake lights and the
// ground under its wheels, printed as they change.
void PrintEffects(int frame, int s, std::string* last)
{
  const CarModelSlot& m = g_carModelSlots[s];
  const auto shown = [](int32_t inst)
  { return inst >= 0 && !(g_instances[inst].flags & (0x100u | 0x80000000u)); };
  int sparks = 0;
  for (int32_t k : m.spark)
    sparks += shown(k) ? 1 : 0;
  const CarState& car = g_cars[s];
  char line[160];
  std::snprintf(line, sizeof line, "sparks %d, brake lights %s, wheels on %d %d %d %d", sparks,
                shown(m.brake) ? "on" : "off", car.wheelContactType[0], car.wheelContactType[1],
                car.wheelContactType[2], car.wheelContactType[3]);
  if (*last != line)
    std::printf("carsim: frame %d car %d: %s\n", frame, s, line);
  *last = line;
}

// The car's look as one word: the body instance's model id, then the three bits.
uint32_t Look(int s)
{
  const int32_t body = g_carModelSlots[s].body;
  const uint32_t model = body >= 0 ? g_instances[body].modelId : 0xFFFFu;
  return model | ((g_carRacers[s].effectFlags & 0x10) ? 1u << 16 : 0) |
         (g_cars[s].resetPending ? 1u << 17 : 0) |
         (s < RACE_SLOTS && g_carVisualsReady[s] == 2 ? 1u << 18 : 0);
}

void PrintLook(int frame, int s, uint32_t look)
{
  char name[RES_NAME_SIZE + 1] = {};
  const ModelRecord* m = (look & 0xFFFF) == 0xFFFF ? nullptr : model_Get(int(look & 0xFFFF));
  if (m)
    std::memcpy(name, m->name, RES_NAME_SIZE);
  std::printf("carsim: frame %d car %d: body %s%s%s%s\n", frame, s, m ? name : "none",
              (look >> 16) & 1 ? ", wrecked" : "", (look >> 17) & 1 ? ", reset pending" : "",
              (look >> 18) & 1 ? ", refreshed for the reset" : "");
}

bool Finite(const CarState& car)
{
  const float v[] = {car.position.x,        car.position.y,        car.position.z,
                     car.velocity.x,        car.velocity.y,        car.velocity.z,
                     car.angularVelocity.x, car.angularVelocity.y, car.angularVelocity.z};
  for (float f : v)
    if (!std::isfinite(f))
      return false;
  return true;
}

// The main path's point nearest p (in all three axes: the lower road under a bridge is not the
// upper one's), -1 without a path.
int NearestMain(const Vec3& p)
{
  int near = -1;
  float best = 1e30f;
  for (int n = 0; n < g_mainPointCount && g_mainPoints; n++)
  {
    const RoutePoint& a = g_mainPoints[n];
    const float dx = float(a.x) - p.x, dy = float(a.y) - p.y, dz = float(a.z) - p.z;
    if (dx * dx + dy * dy + dz * dz < best)
      best = dx * dx + dy * dy + dz * dz, near = n;
  }
  return near;
}

// The squared x-z distance from p to the main path (its segments, round the loop).
float PathDistance2(const Vec3& p)
{
  float best = 1e30f;
  for (int n = 0; n < g_mainPointCount && g_mainPoints; n++)
  {
    const RoutePoint& a = g_mainPoints[n];
    const RoutePoint& b = g_mainPoints[(n + 1) % g_mainPointCount];
    const float ex = float(b.x - a.x), ez = float(b.z - a.z);
    const float px = p.x - float(a.x), pz = p.z - float(a.z);
    const float len2 = ex * ex + ez * ez;
    float t = len2 > 0 ? (px * ex + pz * ez) / len2 : 0;
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    const float dx = px - t * ex, dz = pz - t * ez;
    best = std::fmin(best, dx * dx + dz * dz);
  }
  return best;
}

// Whether a racing car's main-path node, as the race frame located it, lies in its route
// section: from the section's start node to the next section's, give or take the few nodes a car
// passes between a gate's plane and the points either side of it.
bool InSection(int slot)
{
  const CarState& car = g_cars[slot];
  const int n = g_mainPointCount;
  const int count = g_routes.header.routeCount;
  if (n <= 0 || car.route < 0 || car.route >= count)
    return false;
  const int slack = 3;
  const int start = g_routes.routes[car.route].startNodes[ROUTE_NODE_MAIN];
  const int end = g_routes.routes[route_NextRoute(car.route)].startNodes[ROUTE_NODE_MAIN];
  const int node = g_carRacers[slot].mainNode;
  int length = (end - start + n) % n;
  if (length == 0)
    length = n;
  return (node - start + n) % n <= length + slack || (start - node + n) % n <= slack;
}

// Whether the race frame's places put a ahead of b: finished cars first, by finish time (equal
// times in slot order), then the racing ones by whole units of progress. Cars whose order the
// places leave open (equal progress), retired ones and cars out of use answer nothing.
bool Placed(int a, int b, bool* ahead)
{
  const CarRacer &ra = g_carRacers[a], &rb = g_carRacers[b];
  auto retired = [](int s)
  { return g_carRacers[s].flow.raceStatus > 0 && g_cars[s].lapsCompleted < g_raceOptions.laps; };
  if (!g_cars[a].inUse || !g_cars[b].inUse || retired(a) || retired(b))
    return false;
  const bool fa = ra.flow.finished == 1, fb = rb.flow.finished == 1;
  const int32_t pa = static_cast<int32_t>(ra.progress), pb = static_cast<int32_t>(rb.progress);
  if (fa && fb)
    *ahead = ra.finishTime < rb.finishTime || (ra.finishTime == rb.finishTime && a < b);
  else if (fa != fb)
    *ahead = fa;
  else if (pa != pb)
    *ahead = pa > pb;
  else
    return false;
  return true;
}

void Check(Watch* w, int frame)
{
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    const CarState& car = g_cars[s];
    if (!car.inUse)
      continue;
    if (const uint32_t look = Look(s); look != w->look[s])
    {
      PrintLook(frame, s, look);
      w->look[s] = look;
    }
    if (!Finite(car))
    {
      if (w->nonFinite++ < 5)
        std::printf("carsim: frame %d car %d: not finite\n", frame, s);
      continue;
    }
    // Under the ground: no part of the road lies more than 3 below its centre line (the bank's
    // inner edge), nor its walls' feet below 4; a car's centre there has gone through it.
    const int near = NearestMain(car.position);
    const float ground = near >= 0 ? float(g_mainPoints[near].y) : 0.0f;
    if (car.respawnSequence == -1 && g_carRacers[s].flow.respawnState == 0 &&
        car.position.y < ground - 5.0f)
    {
      if (w->under++ < 5)
        std::printf("carsim: frame %d car %d: under the ground at %.2f\n", frame, s,
                    double(car.position.y));
    }
    // The road is 40 wide round the main path; a respawn flight may leave it.
    if (car.respawnSequence < 0 && PathDistance2(car.position) > 22.0f * 22.0f)
    {
      if (w->offPath++ < 5)
        std::printf("carsim: frame %d car %d: off the road at %.1f %.1f\n", frame, s,
                    double(car.position.x), double(car.position.z));
    }
    // Game type 1 (and the stunt and battle types' frames) locates no car.
    const bool located = g_gameType != 1 && g_gameType != 4 && g_gameType != 6;
    const RacerFlow& f = g_carRacers[s].flow;
    if (located && car.respawnSequence < 0 && f.raceStatus == 0 && !f.finished && !InSection(s))
    {
      if (w->offSection++ < 5)
        std::printf("carsim: frame %d car %d: node %d outside route %d\n", frame, s,
                    g_carRacers[s].mainNode, car.route);
    }
    // The respawn flights as they start and land, by the car's clock.
    // -1 none; 0 and up the flight's steps, -2 ended until the car lands.
    if ((car.respawnSequence != -1) != (w->sequence[s] != -1))
    {
      std::printf("carsim: frame %d car %d: respawn flight %s at %.2f s\n", frame, s,
                  car.respawnSequence != -1 ? "starts" : "lands", double(car.carTime));
      // Where the car was put back from, the frame before its flight.
      const Vec3& p = w->last[s];
      if (car.respawnSequence != -1)
        std::printf("carsim: car %d left from %.0f %.0f %.0f, %.0f ft from the main path, at "
                    "%.0f ft/s\n",
                    s, double(p.x), double(p.y), double(p.z), std::sqrt(double(PathDistance2(p))),
                    double(w->lastSpeed[s]));
    }
    w->sequence[s] = car.respawnSequence;
    w->last[s] = car.position;
    w->lastSpeed[s] = car.speed;
    // The laps by the nearest main-path point, which runs in the driving direction: a step of
    // more than half the loop is one across its start.
    const int n = g_mainPointCount;
    if (near >= 0 && w->lastNode[s] >= 0)
    {
      int d = near - w->lastNode[s];
      if (d > n / 2)
        d -= n;
      if (d < -n / 2)
        d += n;
      w->travelled[s] += d;
    }
    w->lastNode[s] = near;
  }
  // The places follow the finish times and the progress every frame.
  const bool located = g_gameType != 1 && g_gameType != 4 && g_gameType != 6;
  for (int a = 0; a < CAR_SLOTS && located; a++)
    for (int b = a + 1; b < CAR_SLOTS; b++)
    {
      bool ahead;
      if (!Placed(a, b, &ahead) ||
          ahead == (g_carRacers[a].racePosition < g_carRacers[b].racePosition))
        continue;
      if (w->offOrder++ < 5)
        std::printf("carsim: frame %d: car %d placed %d, car %d placed %d\n", frame, a,
                    g_carRacers[a].racePosition, b, g_carRacers[b].racePosition);
    }
}

// The road script's pad 0: written by the harness after each frame, laid over the host's
// controller state at each vertical blank (this hook runs after the pad library's own). The
// second update of the field also counts the pads' busy fields down a second time: the script
// starts after the countdown, when the pads have long settled.
struct RoadPad
{
  std::mutex mutex;
  bool on = false;
  uint8_t lx = 0x80;
  uint16_t buttons = 0;
};
RoadPad s_roadPad;

void RoadPadHook(uint64_t field, void* /*context*/)
{
  std::lock_guard lock(s_roadPad.mutex);
  if (!s_roadPad.on)
    return;
  console::host::InputState in = console::host::PollInput(field);
  console::host::PadInput& pad = in.pads[0][0];
  pad.lx = s_roadPad.lx;
  pad.ly = 0x80;
  pad.buttons = s_roadPad.buttons;
  console::hw::ProcessPads().Update(field, in);
}

// The road script's cruising speed at p: 70 ft/s, or on a track whose centre line brakes for its
// bends nine tenths of the slowest of its next 240 ft (at most 100 ft/s), so that he coasts into
// a bend in time.
float CruiseSpeed(const Vec3& p)
{
  const RouteLine& line = g_routeLines[0];
  if (!line.points || line.count <= 0 || g_trackIndex < 0 || g_trackIndex >= 6)
    return 70.0f;
  int near = 0;
  float best = 1e30f;
  for (int n = 0; n < line.count; n++)
  {
    const float dx = float(line.points[n].x) - p.x, dz = float(line.points[n].z) - p.z;
    if (dx * dx + dz * dz < best)
      best = dx * dx + dz * dz, near = n;
  }
  float slowest = 100.0f;
  for (int k = 0; k < 10; k++)
    slowest = std::fmin(slowest, 0.9f * 1.4666667f * line.points[(near + k) % line.count].speed);
  return slowest;
}

// The detour's aim while the car is near its opening (the main path's nodes from six before the
// opening's middle to four after it, two a segment on the race tracks): a point well out beyond
// the outer wall, at the cruising speed given. False elsewhere, or once the car has been put back.
bool DetourAim(Options::Detour detour, int near, float* tx, float* tz, float* cruise)
{
  if (detour == Options::NONE || g_trackIndex < 0 || g_trackIndex >= 6 || g_trackBackward)
    return false;
  const int segment =
      detour == Options::DEAD_END ? cartrack::DEAD_END_SEGMENT : cartrack::GAP_SEGMENT;
  const int middle = 2 * segment + cartrack::FEATURE_SEGMENTS;
  if (near < middle - 6 || near > middle + 4 || middle + 1 >= g_mainPointCount)
    return false;
  const RoutePoint &a = g_mainPoints[middle], &b = g_mainPoints[middle + 1];
  float fx = float(b.x - a.x), fz = float(b.z - a.z);
  const float l = std::fmax(1e-3f, std::hypot(fx, fz));
  fx /= l, fz /= l;
  // The outer side is the right of the driving direction. The bay's back wall is reached at a
  // crawl that no crash counts; the gap is crossed at speed.
  const float out = detour == Options::DEAD_END ? cartrack::DEAD_END_DEPTH + 20.0f : 80.0f;
  *tx = float(a.x) + out * fz;
  *tz = float(a.z) - out * fx;
  *cruise = detour == Options::DEAD_END ? 30.0f : 60.0f;
  return true;
}

// The road script's next pad state for the car in slot: pure pursuit of the main path's point
// 60 ft ahead of the nearest one (or of the detour's aim), the throttle on below the cruising
// speed, first gear taken from neutral.
void DriveByRoad(int slot, int frame, Options::Detour detour)
{
  const CarState& car = g_cars[slot];
  uint8_t lx = 0x80;
  uint16_t buttons = 0;
  static bool s_detoured = false;
  if (frame == 1)
    s_detoured = false;
  s_detoured = s_detoured || car.respawnSequence != -1;
  if (g_mainPoints && g_mainPointCount > 1)
  {
    const float px = car.position.x, pz = car.position.z;
    int near = 0;
    float best = 1e30f;
    for (int n = 0; n < g_mainPointCount; n++)
    {
      const float dx = float(g_mainPoints[n].x) - px, dz = float(g_mainPoints[n].z) - pz;
      if (dx * dx + dz * dz < best)
      {
        best = dx * dx + dz * dz;
        near = n;
      }
    }
    float tx = 0, tz = 0, cruise = 0;
    if (!s_detoured && DetourAim(detour, near, &tx, &tz, &cruise))
      tx -= px, tz -= pz;
    else
    {
      cruise = CruiseSpeed(car.position);
      for (int k = 1; k < g_mainPointCount; k++)
      {
        const RoutePoint& q = g_mainPoints[(near + k) % g_mainPointCount];
        tx = float(q.x) - px;
        tz = float(q.z) - pz;
        if (tx * tx + tz * tz > 60.0f * 60.0f)
          break;
      }
    }
    const float fx = car.orientation.at(2, 0), fz = car.orientation.at(2, 2);
    const float angle = std::atan2(fx * tz - fz * tx, fx * tx + fz * tz);
    // A positive angle lies to the left. The pad's steering goes with the cube of the stick.
    const float s = std::cbrt(std::fmin(1.0f, std::fmax(-1.0f, -2.0f * angle)));
    lx = static_cast<uint8_t>(std::lround(128.0f + 127.0f * s));
    if (car.speed < cruise)
      buttons |= console::host::PAD_R1;
  }
  if (car.gear == 0 && frame / 8 % 2 == 0)
    buttons |= console::host::PAD_TRIANGLE;
  std::lock_guard lock(s_roadPad.mutex);
  s_roadPad.on = true;
  s_roadPad.lx = lx;
  s_roadPad.buttons = buttons;
}

// Frames until the race's racing mode bit is set (the loading and the countdown), at most n.
bool UntilRacing(int n)
{
  for (int f = 0; f < n; f++)
  {
    if (g_gameMode == MODE_RACING)
      return true;
    game_LoopFrame();
  }
  return g_gameMode == MODE_RACING;
}

// Frames until the flow has a mode bit of `mode` (the race's end and the set-up page), at most n.
bool UntilMode(uint32_t mode, int n)
{
  for (int f = 0; f < n && !(g_gameMode & mode); f++)
    game_LoopFrame();
  return (g_gameMode & mode) != 0;
}

// The poses of the cars in slots 0 and 1, frame by frame.
struct PoseLog
{
  std::vector<uint32_t> hash[2];
  int finished[2] = {-1, -1}; // the frame its racer finished
};

uint32_t PoseHash(const CarState& c)
{
  const float words[] = {
      c.position.x, c.position.y,       c.position.z,       c.velocity.x,       c.velocity.y,
      c.velocity.z, c.orientation.m[0], c.orientation.m[2], c.orientation.m[4], c.orientation.m[8]};
  uint32_t h = 2166136261u;
  for (float w : words)
  {
    uint32_t bits;
    std::memcpy(&bits, &w, sizeof bits);
    h = (h ^ bits) * 16777619u;
  }
  return h;
}

// View 0's camera modes asked for at racing frame f, a trackside shot placed afresh (its spot
// printed).
void SetCameras(const Options& o, int f)
{
  for (int i = 0; i < o.cameraCount; i++)
    if (f == o.cameraFrame[i])
    {
      CarRacer& r = g_carRacers[g_cameras[0].carSlot];
      r.cameraMode = r.savedCameraMode = static_cast<int8_t>(o.cameraMode[i]);
      g_camSnap[0] = 1;
      std::printf("carsim: frame %d: camera mode %d\n", f, o.cameraMode[i]);
      if (o.cameraMode[i] != CAMERA_TRACKSIDE)
        continue;
      camera_PlaceTrackside(&r);
      const Vec3& spot = g_camTracksideSpot[0];
      std::printf("carsim: trackside from %.0f %.0f %.0f%s\n", double(spot.x), double(spot.y),
                  double(spot.z), g_camTracksideZoom[0] ? ", zooming" : "");
    }
}

// The line choice's clock as the track load set it (no line is chosen before the start).
float g_firstChoiceTime = 0;

// One race of o.frames racing frames; every frame's hash into hashes.
bool Race(const Options& o, bool print, std::vector<uint32_t>* hashes, PoseLog* poses = nullptr)
{
  if (!UntilRacing(2000))
  {
    std::printf("carsim: the race did not start (mode 0x%x)\n", g_gameMode);
    return false;
  }
  // The laps and catch-up asked for, also where the game type's rules fix them (the ghost
  // race's three laps).
  g_raceOptions.laps = static_cast<int8_t>(o.laps);
  g_raceOptions.paceCars = static_cast<int8_t>(o.catchUp);
  if (print)
    g_firstChoiceTime = g_lineChoiceTime;
  Watch w{};
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    w.lastNode[s] = NearestMain(g_cars[s].position);
    w.sequence[s] = -1;
    w.look[s] = Look(s);
  }
  uint32_t all = 2166136261u;
  std::string effects;
  for (int f = 1; f <= o.frames; f++)
  {
    game_LoopFrame();
    if (g_gameMode != MODE_RACING)
    {
      std::printf("carsim: frame %d: the race left its racing mode (0x%x)\n", f, g_gameMode);
      break;
    }
    Check(&w, f);
    if (o.effectsSlot >= 0 && g_cars[o.effectsSlot].inUse)
      PrintEffects(f, o.effectsSlot, &effects);
    // The in-car view as its car turns over or back: how far above the car's centre the eye
    // sits.
    const int viewed = g_cameras[0].carSlot;
    if (viewed >= 0 && viewed < CAR_SLOTS && g_carRacers[viewed].cameraMode == CAMERA_IN_CAR)
    {
      const float up = g_cars[viewed].orientation.m[4];
      const int side = up < 0 ? -1 : 1;
      if (side != w.inCarSide)
        std::printf("carsim: frame %d: in-car view, the car's up axis y %.2f, the eye %.2f ft "
                    "above its centre\n",
                    f, double(up), double(g_cameras[0].position.y - g_cars[viewed].position.y));
      w.inCarSide = side;
    }
    if (f == o.crashFrame && o.crashSlot >= 0 && g_cars[o.crashSlot].inUse)
    {
      g_cars[o.crashSlot].crashed = 1;
      std::printf("carsim: frame %d car %d: crashed at %.2f s\n", f, o.crashSlot,
                  double(g_cars[o.crashSlot].carTime));
    }
    if (f == o.dropFrame && o.dropSlot >= 0 && g_cars[o.dropSlot].inUse)
    {
      g_cars[o.dropSlot].position.y = -250.0f;
      std::printf("carsim: frame %d car %d: dropped at %.2f s\n", f, o.dropSlot,
                  double(g_cars[o.dropSlot].carTime));
    }
    if (f == o.flipFrame && o.flipSlot >= 0 && g_cars[o.flipSlot].inUse)
    {
      // A half turn about its forward axis, 4 ft up: it comes down on its roof, sliding on.
      CarState& car = g_cars[o.flipSlot];
      for (int k = 0; k < 6; k++)
        car.orientation.m[k] = -car.orientation.m[k];
      car.angularVelocity = {};
      car.position.y += 4.0f;
      std::printf("carsim: frame %d car %d: turned over at %.2f s, %.0f ft/s\n", f, o.flipSlot,
                  double(car.carTime), double(car.speed));
    }
    if (f == o.tossFrame && o.tossSlot >= 0 && g_cars[o.tossSlot].inUse)
    {
      CarState& car = g_cars[o.tossSlot];
      car.velocity.y += 45.0f;
      car.angularVelocity.x = 2.2f;
      car.position.y += 1.0f;
      std::printf("carsim: frame %d car %d: tossed at %.2f s\n", f, o.tossSlot,
                  double(car.carTime));
    }
    if (f == o.wingsFrame && o.wingsSlot >= 0 && g_cars[o.wingsSlot].inUse)
    {
      g_carRacers[o.wingsSlot].wingsOut = 1;
      std::printf("carsim: frame %d car %d: wings out\n", f, o.wingsSlot);
    }
    SetCameras(o, f);
    if (o.road && g_humanCarCount > 0)
      DriveByRoad(g_humanCarList[0], f, o.detour);
    const uint32_t h = car_StateHash();
    hashes->push_back(h);
    for (int s = 0; s < 2 && poses; s++)
    {
      poses->hash[s].push_back(PoseHash(g_cars[s]));
      if (poses->finished[s] < 0 && g_carRacers[s].flow.finished)
        poses->finished[s] = f;
    }
    all = (all ^ h) * 16777619u;
    if (print && f % o.hashEvery == 0)
      std::printf("carsim: frame %d tick %d hash %08x\n", f, g_raceTick, h);
  }
  if (print)
  {
    for (int s = 0; s < CAR_SLOTS; s++)
      if (g_cars[s].inUse)
        std::printf("carsim: car %d (%s): %.2f laps, %.0f ft/s, route %d\n", s,
                    g_cars[s].driverKind == CAR_DRIVER_HUMAN ? "human" : "computer",
                    g_mainPointCount > 0 ? double(w.travelled[s]) / g_mainPointCount : 0.0,
                    double(g_cars[s].speed), g_cars[s].route);
    std::printf("carsim: checks: %d under the ground, %d not finite, %d off the road, %d off "
                "the route section, %d out of place\n",
                w.under, w.nonFinite, w.offPath, w.offSection, w.offOrder);
    std::printf("carsim: race hash %08x over %d frames\n", all, int(hashes->size()));
  }
  return true;
}
// After the recorded race: its end hands the finished recording to the high scores, whose
// stand-in saves it, and the flow goes back to the set-up page. Two races follow with the saved
// ghost in slot 1 beside the human, who drives as before.
bool RaceTheGhost(const Options& o, const PoseLog& recorded)
{
  if (!UntilMode(MODE_RACESETUP, 3000) || standins::SavedGhosts().empty())
  {
    std::printf("carsim: no ghost was saved (mode 0x%x)\n", g_gameMode);
    return false;
  }
  GhostEntry* ghost = standins::SavedGhosts().front();
  PoseLog replay[2];
  for (PoseLog& log : replay)
  {
    g_gameType = 2;
    g_numPlayers = 1;
    for (int k = 0; k < GHOST_SLOTS; k++)
      g_ghostSlots[k] = k == 1 ? ghost : nullptr;
    // The human's pad starts each race idle, as it did the first, and so does the input
    // module's record of each car's controls, which the race set-up leaves as the last race
    // ended (his gear and steering).
    {
      std::lock_guard lock(s_roadPad.mutex);
      s_roadPad.on = false;
    }
    for (int s = 0; s < CAR_SLOTS; s++)
      if (CarInput* in = car_Input(s))
        *in = CarInput{};
    mode_Request(MODE_RACE_REQUESTED);
    std::vector<uint32_t> hashes;
    if (!Race(o, false, &hashes, &log) || !UntilMode(MODE_RACESETUP, 3000))
      return false;
  }
  const std::vector<uint32_t>& drive = recorded.hash[0];
  // The first frame at which two logs differ (their shorter length when neither does).
  const auto agree = [](const std::vector<uint32_t>& x, const std::vector<uint32_t>& y)
  {
    size_t n = 0;
    while (n < x.size() && n < y.size() && x[n] == y[n])
      n++;
    return n;
  };
  const size_t n = agree(drive, replay[0].hash[1]);
  // The recording ends at the finish; the ghost coasts after it.
  const int finish = recorded.finished[0];
  std::printf("carsim: ghost: %s, finished at frame %d (recorded %d)\n",
              finish > 0 && int(n) >= finish ? "the recorded drive's pose every frame to its finish"
                                             : "off the recorded drive",
              replay[0].finished[1], finish);
  if (finish <= 0 || int(n) < finish)
    std::printf("carsim: ghost: the recorded drive's pose to frame %zu\n", n);
  const size_t both = agree(replay[0].hash[1], replay[1].hash[1]);
  std::printf("carsim: ghost raced twice: %s\n",
              replay[0].hash[1] == replay[1].hash[1] ? "every pose agreed"
              : finish > 0 && int(both) >= finish    ? "every pose agreed to its finish"
                                                     : "the poses differ");
  std::printf("carsim: the human beside it: %s\n",
              replay[0].hash[0] == drive && replay[1].hash[0] == drive ? "as he drove alone"
                                                                       : "not as he drove alone");
  for (int k = 0; k < 2; k++)
    if (replay[k].hash[0] != drive)
      std::printf("carsim: the human beside it in race %d: as alone to frame %zu\n", k + 1,
                  agree(drive, replay[k].hash[0]));
  return true;
}
// The attract demo through its screen: the stand-in's six computer cars on track 0 (the first
// demo), o.frames frames once it runs, the director's shots printed as they change; --camera
// sets view 0's mode as in a race.
bool RunAttract(const Options& o)
{
  mode_Request(MODE_ATTRACT);
  for (int f = 0; f < 2000 && !standins::DemoRaceRunning(); f++)
    game_LoopFrame();
  if (!standins::DemoRaceRunning())
  {
    std::printf("carsim: the attract race did not start (mode 0x%x)\n", g_gameMode);
    return false;
  }
  Watch w{};
  for (int s = 0; s < CAR_SLOTS; s++)
  {
    w.lastNode[s] = NearestMain(g_cars[s].position);
    w.sequence[s] = -1;
    w.look[s] = Look(s);
  }
  int shot = -1;
  for (int f = 1; f <= o.frames; f++)
  {
    game_LoopFrame();
    if (!(g_gameMode & MODE_ATTRACT))
    {
      std::printf("carsim: frame %d: the attract demo ended\n", f);
      break;
    }
    Check(&w, f);
    SetCameras(o, f);
    const CarRacer& r = g_carRacers[g_cameras[0].carSlot];
    if (r.cameraMode != shot)
    {
      shot = r.cameraMode;
      std::printf("carsim: frame %d: attract shot %d at %.2f s, car %d at %.0f ft/s\n", f, shot,
                  double(g_raceTime), g_cameras[0].carSlot,
                  double(math_VecLength(&g_carRacers[g_cameras[0].carSlot].velocity)));
    }
    if (f % o.hashEvery == 0)
      std::printf("carsim: frame %d tick %d hash %08x\n", f, g_raceTick, car_StateHash());
  }
  for (int s = 0; s < CAR_SLOTS; s++)
    if (g_cars[s].inUse)
      std::printf("carsim: car %d (%s): %.2f laps, %.0f ft/s\n", s,
                  g_cars[s].driverKind == CAR_DRIVER_HUMAN ? "human" : "computer",
                  g_mainPointCount > 0 ? double(w.travelled[s]) / g_mainPointCount : 0.0,
                  double(g_cars[s].speed));
  std::printf("carsim: checks: %d under the ground, %d not finite, %d off the road, %d off "
              "the route section, %d out of place\n",
              w.under, w.nonFinite, w.offPath, w.offSection, w.offOrder);
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  g_argc = argc;
  g_argv = argv;
  ps2ParseArgs(argc, argv);
  g_soundOff = 1;
  Options o;
  if (!Parse(argc, argv, &o))
    return 1;
  if (o.ghost)
  {
    o.gameType = 2;
    o.humans = 1;
    o.drones = 0;
  }
  game_Init();
  if (o.road)
    console::ee::AddFieldHook(RoadPadHook, nullptr);
  g_startupDone = 1;
  g_trackIndex = o.track;
  g_gameType = o.gameType;
  g_numPlayers = static_cast<int8_t>(o.humans);
  // As race setup leaves them: the options the race start applies, a port for each human.
  OptionValues[22] = static_cast<int8_t>(o.drones);
  OptionValues[21] = static_cast<int8_t>(o.laps);
  OptionValues[24] = static_cast<int8_t>(o.catchUp);
  // The computer drivers' level and the pacing rule at 0, as the harness has always raced.
  OptionValues[23] = 0;
  OptionValues[26] = 0;
  for (int n = 0; n < o.humans; n++)
    g_playerControls[n].port = static_cast<uint8_t>(n);
  if (o.attract)
  {
    if (!RunAttract(o))
      return 1;
    std::printf("carsim: done\n");
    return 0;
  }
  mode_Request(MODE_RACE_REQUESTED);
  std::printf("carsim: track %d, game type %d, %d humans, %d drones, %d frames\n", o.track,
              o.gameType, o.humans, o.drones, o.frames);
  std::vector<uint32_t> first;
  const int32_t firstLine = g_nextDroneLine;
  PoseLog recorded;
  if (!Race(o, true, &first, &recorded))
    return 1;
  if (o.ghost && !RaceTheGhost(o, recorded))
    return 1;
  if (o.twice)
  {
    // The race again on the loaded track through the flow's restart, set up as the first was:
    // the restart keeps the track and so the drivers' state of its load (the regulators, the
    // last aims, the line choice's clock) and the lines' rotation, which goes on from race to
    // race; they are put back as the first race found them.
    g_raceRestart = 1;
    game_ExitRace();
    g_nextDroneLine = firstLine;
    // The frame that leaves the race still ticks it once.
    for (int f = 0; f < 10 && g_gameMode == MODE_RACING; f++)
      game_LoopFrame();
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      g_droneSteer[s] = g_droneThrottle[s] = g_droneBrake[s] = 0;
      g_droneSteerState[s] = g_droneSteerPrev[s] = {};
    }
    g_lineChoiceTime = g_firstChoiceTime;
    g_lineChoiceCursor = -1;
    std::vector<uint32_t> second;
    if (!Race(o, false, &second))
      return 1;
    size_t differ = 0;
    while (differ < first.size() && differ < second.size() && first[differ] == second[differ])
      differ++;
    if (differ == first.size() && second.size() == first.size())
      std::printf("carsim: second race: every frame's hash agreed\n");
    else
      std::printf("carsim: second race: frame %d's hash differs\n", int(differ + 1));
  }
  std::printf("carsim: done\n");
  return 0;
}
