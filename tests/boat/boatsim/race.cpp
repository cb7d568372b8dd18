// race.cpp -- the simulation harness's race.
#include "tests/boat/boatsim/race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "boat/engine/coll.h"
#include "boat/engine/file.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/rbody.h"
#include "tests/support/boat/render_standins.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldob.h"
#include "boat/game/race_world.h"
#include "boat/sim/boats.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/collflash.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/objframe.h"
#include "boat/sim/game.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "boat/sim/waterspray.h"
#include "console/ee/pad.h"
#include "tests/boat/boatsim/alltypes.h"
#include "tests/boat/boatsim/objects.h"
#include "tests/boat/boatsim/view.h"
#include "tests/boat/support/attract_standin.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"

namespace boatsim
{
namespace
{
struct ScriptLine
{
  uint32_t frame;
  float steer, throttle;
  uint32_t buttons;
};

Options s_options;
Checks s_checks;
uint32_t s_frame = 0;
std::vector<ScriptLine> s_script;
size_t s_scriptAt = 0;
uint32_t s_placed[RACER_COUNT];
float s_pickupSeconds[RACER_COUNT];
// Each racer's lap distance to go at the last finish-line check: the far step re-anchors a
// boat's tracker during the physics, so the tracker alone no longer shows the crossing.
float s_lapToGo[RACER_COUNT];
alignas(64) uint8_t s_padArea[256];
bool s_padOpen = false;
boat_attract::Script s_cameraScript{};
bool s_victory = false;

constexpr uint16_t kHumanBoat = 8;

bool ParseScript(const std::string& text, std::string* error)
{
  s_script.clear();
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
  {
    ++n;
    const size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.resize(hash);
    std::istringstream words(line);
    ScriptLine l{};
    if (!(words >> l.frame))
      continue;
    if (!(words >> l.steer >> l.throttle) || !(l.steer >= -1.0f && l.steer <= 1.0f) ||
        !(l.throttle >= -1.0f && l.throttle <= 1.0f))
    {
      *error = "controls script line " + std::to_string(n) + ": FRAME STEER THROTTLE [BUTTONS]";
      return false;
    }
    words >> l.buttons;
    if (!s_script.empty() && l.frame < s_script.back().frame)
    {
      *error = "controls script line " + std::to_string(n) + ": frames go back";
      return false;
    }
    s_script.push_back(l);
  }
  return true;
}

// The human's steering toward the middle of the course ahead, as a computer racer turns
// toward its lane point.
void Pilot(RacerRecord* r)
{
  const PathTracker& t = r->physBoat.path;
  const WorldOb* ob = r->worldOb.get();
  if (!s_options.pilot || !t.sector || !ob)
    return;
  // Near a point-to-point course's end the point ahead is the last sector's exit.
  float target[2];
  if (!race_State.looped && t.distanceToGo < 600.0f)
    path_GetExitLanePoint(target, t.sector.get(), 0, 0.5f);
  else
    path_GetLanePointAhead(target, t.sector.get(), t.fraction, 0, 600.0f, 0.5f);
  const float point[3] = {target[0], 0.0f, target[1]};
  const float steer = math_Clamp(4.0f * racectl_GetTurnTowards(ob, point), -1.0f, 1.0f);
  controls_SetSteerThrottle(&r->controls, steer, r->controls.throttle);
}

void HumanControls()
{
  if (humanCount == 0)
    return;
  RacerRecord* r = &racer_Table[0];
  if (!s_script.empty())
  {
    while (s_scriptAt + 1 < s_script.size() && s_script[s_scriptAt + 1].frame <= s_frame)
      ++s_scriptAt;
    const ScriptLine& l = s_script[s_scriptAt];
    if (l.frame <= s_frame)
    {
      controls_SetSteerThrottle(&r->controls, l.steer, l.throttle);
      r->controls.buttons = l.buttons;
    }
    Pilot(r);
    return;
  }
  if (!s_padOpen)
    return;
  uint8_t data[32] = {};
  if (console::ee::PadRead(0, 0, data) == 0)
    return;
  // The held buttons read inverted, high byte first (up, right, down, left in 0xF000; cross
  // 0x40, square 0x80, R1 0x8); the left stick's x at byte 6 in analog mode (id 0x73), the
  // direction buttons steer otherwise. Cross full throttle, square reverse, R1 the booster.
  const auto held = static_cast<uint16_t>(~((data[2] << 8) | data[3]));
  float steer = (held & 0x8000) ? -1.0f : (held & 0x2000) ? 1.0f : 0.0f;
  if (data[1] == 0x73)
    steer = (static_cast<float>(data[6]) - 128.0f) / 127.0f;
  const float throttle = (held & 0x40) ? 1.0f : (held & 0x80) ? -1.0f : 0.0f;
  controls_SetSteerThrottle(&r->controls, math_Clamp(steer, -1.0f, 1.0f), throttle);
  r->controls.buttons = (held & 0x8) ? 2u : 0u;
  Pilot(r);
}

// The looped finish line: a racer whose distance to go along the lap jumps from its last
// quarter to its first (forward) has crossed it; the other way it owes the crossing. The
// crossing that completes the last lap finishes the racer.
void FinishLine()
{
  if (!race_State.looped)
  {
    // A point-to-point course: a racer within 20 ft of its end has finished.
    for (uint32_t i = 0; i < racerCount; ++i)
    {
      RacerRecord* r = racerList[i];
      if (r->physBoat.path.sector && r->finishTime == 0.0f &&
          r->physBoat.path.distanceToGo <= 20.0f)
      {
        r->finishTime = std::round(race_State.clock * 100.0f) / 100.0f;
        r->finishDistance = 0.0f;
        phys_MarkFinished(&r->physBoat);
        if (!(r->flags & RACER_FLAG_HUMAN))
          racectl_SetFinished(&r->controllerKind);
      }
    }
    return;
  }
  const float lap = path_GetEndDistance();
  if (!(lap > 0.0f))
    return;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    PathTracker& t = r->physBoat.path;
    const WorldOb* ob = r->worldOb.get();
    if (!t.sector || !ob || r->finishTime != 0.0f)
      continue;
    PathSector* s = nullptr;
    if (!path_FindSector(&s, ob->orient.pos[0], ob->orient.pos[2], t.sector.get()) || !s)
      continue;
    const float f = pathsector_GetFraction(s, ob->orient.pos[0], ob->orient.pos[2]);
    const float len = s->entry->distanceToEnd - s->exit->distanceToEnd;
    const float now = s->exit->distanceToEnd + len * (1.0f - f);
    const float before = s_lapToGo[i];
    s_lapToGo[i] = now;
    if (before < 0.25f * lap && now > 0.75f * lap)
    {
      if (r->flags & RACER_FLAG_OWES_CROSSING)
        r->flags &= ~RACER_FLAG_OWES_CROSSING;
      else if (++t.lapsDone >= race_State.laps)
      {
        r->finishTime = std::round(race_State.clock * 100.0f) / 100.0f;
        r->finishDistance = t.distanceToGo;
        phys_MarkFinished(&r->physBoat);
        if (!(r->flags & RACER_FLAG_HUMAN))
          racectl_SetFinished(&r->controllerKind);
      }
    }
    else if (before > 0.75f * lap && now < 0.25f * lap)
      r->flags |= RACER_FLAG_OWES_CROSSING;
  }
}

void Mix(uint32_t* h, uint32_t v)
{
  for (int k = 0; k < 4; ++k)
  {
    *h ^= (v >> (8 * k)) & 0xFF;
    *h *= 16777619u;
  }
}

void MixFloats(uint32_t* h, const float* f, int n)
{
  for (int i = 0; i < n; ++i)
  {
    uint32_t v;
    std::memcpy(&v, &f[i], 4);
    Mix(h, v);
  }
}

void Check()
{
  uint32_t full = 0;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    const PhysBoat& b = r->physBoat;
    const WorldOb* ob = r->worldOb.get();
    if (!b.path.sector)
      ++s_checks.noSectorFrames;
    if (b.status & PHYS_STATUS_CAPSIZED)
      ++s_checks.capsizedFrames;
    if (ob && ob->orient.rot[4] < 0.0f)
      ++s_checks.upsideDownFrames;
    if (b.speedAdjust != 0.0f)
      ++s_checks.speedAdjustFrames;
    if (b.path.justPlaced && !s_placed[i])
      ++s_checks.putBacks;
    s_placed[i] = b.path.justPlaced;
    if (r->pickupSeconds > s_pickupSeconds[i])
      ++s_checks.pickupsTaken;
    s_pickupSeconds[i] = r->pickupSeconds;
    // A boat just put back falls onto the water from above and dives through it once, as does
    // one landing fast from a flume; the far step may hold a boat up to 10 ft under the water,
    // counted apart.
    const bool diving = ob && ob->body && ob->body->LinearVelocity_WS[1] < -15.0f;
    if (ob && b.path.worldSector && !b.path.justPlaced && !diving)
    {
      const float h =
          water_GetHeight(b.path.worldSector.get(), ob->orient.pos[0], ob->orient.pos[2]);
      if (ob->orient.pos[1] < h - 3.0f)
        ++((b.controlFlags & 0x800u) ? s_checks.farSunkFrames : s_checks.sunkFrames);
    }
    if (!(r->flags & RACER_FLAG_HUMAN))
    {
      if (b.controlFlags & 0x800u)
        ++s_checks.farSteps;
      else
      {
        ++s_checks.fullSteps;
        ++full;
      }
    }
  }
  s_checks.maxFullDrones = std::max(s_checks.maxFullDrones, full);
}
} // namespace

bool Start(const Options& options, std::string* error)
{
  s_options = options;
  s_checks = Checks{};
  s_frame = 0;
  s_scriptAt = 0;
  std::memset(s_placed, 0, sizeof(s_placed));
  std::memset(s_pickupSeconds, 0, sizeof(s_pickupSeconds));
  if (options.racers < 1 || options.racers > 16 || options.humans < 0 || options.humans > 1 ||
      options.humans > options.racers || options.laps < 1 || options.camera < 0 ||
      options.camera > CAMERA_LOOK_BACK)
  {
    *error = "racers 1-16, humans 0-1, laps from 1, camera 0-5";
    return false;
  }
  if (options.allTypes && (options.racers != 13 || options.humans != 0))
  {
    *error = "every boat type: 13 racers, no humans";
    return false;
  }
  if (!ParseScript(options.script, error))
    return false;

  // Engine, game-flow stand-in and the simulation's start-up entries.
  boat_fakes::Init(24u << 20);
  if (options.view)
    ViewStart();
  standins_Reset();
  boat_game::Reset();
  boat_boats::Reset();
  // The race is running: the collision sensors report only in this game state.
  statemgr_GameState = 5;
  sector_Init();
  file_Init();
  r2_Init();
  if (r2_Open(options.world.c_str()) != 1)
  {
    *error = "no world file " + options.world;
    return false;
  }
  obsys_Init();
  // The collision pass with the game's pair filter and responses (surfaces 1-9 are water).
  static uint8_t surfaces[256];
  for (int i = 0; i < 256; ++i)
    surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
  coll_Init();
  worldcoll_InitList();
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
  boat_game::RunStartup();
  chasecam_Startup();
  water_Init();
  auto* track = static_cast<TrackRecord*>(obsys_Load(options.course.c_str()));
  if (!track)
  {
    *error = "no course " + options.course + " in " + options.world;
    return false;
  }
  race_State.track = options.track;
  race_State.laps = options.laps;
  race_State.phase = 2;
  hudRacePhase = 2;
  StateMgrMode = 5;
  sector_LoadCache(track, 0);
  // Looped when the course has a finish line (word 91); the temple course runs point to point.
  race_State.looped = sector_Track && sector_Track->w87_93[91 - 87] != 0 ? 1 : 0;
  if (!path_SetUpTrack())
  {
    *error = "the course has no path";
    return false;
  }
  if (options.view)
    ViewTrackLoaded();
  phys_State.sectorReuse = 1;
  phys_State.reducedPoints = 1;
  // A race with pickups; the course's objects (none on the loop course) into the world.
  race_Type = 3;
  // The radar list emptied before the track's ambient craft join it.
  racectl_ClearCraftList();
  LoadTrackObjects(options.track);

  // The racer table: humans first, then the computer racers.
  racer_InitAll();
  humanCount = static_cast<uint32_t>(options.humans);
  droneCount = static_cast<uint32_t>(options.racers - options.humans);
  racerCount = static_cast<uint32_t>(options.racers);
  for (uint32_t i = 0; i < RACER_COUNT; ++i)
  {
    racer_Table[i].flags = i < humanCount ? (RACER_FLAG_HUMAN | RACER_FLAG_LOCAL) : 0;
    racerList[i] = i < racerCount ? &racer_Table[i] : nullptr;
  }
  humanSlots[0] = 0;

  // The race start in the racers' order: race control's difficulty (a race with a human) or
  // attract set-up, the drones' boats from the race or the attract
  // roster with their grid places, the grid shift, the boats in the world, race control's
  // start, the headlight, the trackers and a first place update.
  for (uint32_t i = 0; i < humanCount; ++i)
    racerList[i]->boat = kHumanBoat;
  if (humanCount)
    racectl_SetupDifficulty(50, 0, 0, 20, 0.0f, 0.0f);
  else
    racectl_SetupAttract();
  // Computer racers take pickups only in the attract demo, a race without humans.
  powerup_SetDronesCollect(humanCount == 0);
  racectl_AssignBoats(humanCount ? 1 : 0, 0);
  if (options.allTypes)
    AllTypesAssign();
  racer_ShiftGrid();
  if (options.allTypes)
    AllTypesAdd();
  else
    racer_AddAll();
  racectl_StartRace();
  for (uint32_t i = 0; i < racerCount; ++i)
    if (!racerList[i]->physBoat.body)
    {
      *error =
          "racer " + std::to_string(i) + " has no physics (a craft missing from the world file)";
      return false;
    }
  racer_InitHeadlight(0);
  boats_LoadTrackingNumbers();
  boats_ShowTrackingNumbers(1);
  physcoll_Load();
  physcoll_Reset();
  // The scenery scroller on the track's terrain mesh.
  objframe_RaceStart(race_State.track, reinterpret_cast<Mesh3dObject*>(
                                           reinterpret_cast<uint8_t*>(track) + TRACK_MESH_OFFSET));
  path_InitRacers();
  path_UpdateRacers();
  for (uint32_t i = 0; i < racerCount; ++i)
    s_lapToGo[i] = racerList[i]->physBoat.path.lapDistanceToGo;

  // Feedback, sounds and the cameras on the first racer: its player view in the chase
  // camera's mode (the low one for the victory orbit until the first finish), or the attract
  // demo's camera script.
  PhysBoat* viewed = &racer_Table[0].physBoat;
  phys_SetFeedbackBoat(viewed);
  phys_SetSoundState(viewed, 0);
  camera_Reset();
  chasecam_Follow(viewed);
  const int mode = options.camera <= 2 ? options.camera : 1;
  chasecam_SetMode(mode);
  chasecam_SetKeepAboveWater(1);
  camera_ScriptFollowBoat(0, static_cast<uint32_t>(mode));
  chasecam_SnapToBoat();
  waterspray_Init(0);
  s_victory = false;
  s_cameraScript = {};
  if (options.camera == CAMERA_ATTRACT_SCRIPT)
    s_cameraScript.lines = boat_attract::DemoScript(&s_cameraScript.count);
  if (options.camera == CAMERA_LOOK_BACK)
  {
    const float ahead[3] = {0.0f, 40.0f, 120.0f};
    camera_ScriptCmd8(0, ahead, 0, CAMERA_FOV_90);
  }

  s_padOpen = false;
  if (humanCount && s_script.empty() && options.pad)
  {
    console::ee::PadInit(0);
    s_padOpen = console::ee::PadPortOpen(0, 0, s_padArea) == 1;
  }
  return true;
}

uint32_t Frame()
{
  // The start: the boats held on the grid are let go.
  if (s_frame == static_cast<uint32_t>(s_options.countdown))
  {
    race_State.phase = 3;
    hudRacePhase = 3;
    for (uint32_t i = 0; i < racerCount; ++i)
      racerList[i]->physBoat.controlFlags &= ~PHYS_CTRL_HELD;
  }
  else if (s_frame == static_cast<uint32_t>(s_options.countdown) + 1)
  {
    race_State.phase = 4;
    hudRacePhase = 4;
  }
  // Race control, then every racer's controls into its PhysBoat.
  racectl_UpdateAll();
  HumanControls();
  if (s_options.allTypes)
    AllTypesControls(s_frame);
  // Physics, the collision pass with the boats' responses, the finish line, the path, as the
  // game's race steps them.
  race_PhysicsStep();
  phys_UpdateEngineSound();
  race_UpdateEffects(true);
  if (s_options.collisions)
    worldcoll_Update();
  // The world's objects: the boats' frame callbacks, pickups, floating and flying objects.
  worldob_UpdateAll(1);
  uint32_t pairs = 0;
  const WorldCollPair* pair = worldcoll_Pairs(&pairs);
  for (uint32_t i = 0; i < pairs; ++i)
  {
    const WorldColl* a = pair[i].a ? pair[i].a->coll.get() : nullptr;
    const WorldColl* b = pair[i].b ? pair[i].b->coll.get() : nullptr;
    if (a && b && a->game && b->game && a->game->ident.type == COLL_RACER &&
        b->game->ident.type == COLL_RACER)
      ++s_checks.boatContacts;
  }
  FinishLine();
  path_UpdateRacers();
  objframe_RaceUpdate(race_State.track);
  // Cameras (the camera runs the chase camera in a player view); the followed boat is hidden
  // while a player view is inside it. The victory orbit starts on the winner's finish.
  if (s_options.camera == CAMERA_VICTORY_ORBIT && !s_victory && placeOrder[0] < RACER_COUNT &&
      racer_Table[placeOrder[0]].finishTime != 0.0f)
  {
    camera_StartVictoryOrbit(placeOrder[0], CAMERA_FOV_90);
    s_victory = true;
  }
  if (s_cameraScript.lines)
    boat_attract::RunScript(&s_cameraScript, static_cast<float>(s_frame) / 30.0f);
  else
    camera_Update();
  const uint16_t view = camera_State.cameraMode;
  const bool playerView = view >= CAMERA_CHASE_IN_BOAT && view <= CAMERA_CHASE_HIGH;
  racer_SetHidden(&racer_Table[0], playerView && !chasecam_ShowsBoat() ? 1 : 0);
  // The spray measures its releases from the eye of the view drawn last; the harness draws none
  // of its own, so the frame's camera stands in for it.
  float eye[3];
  if (playerView || view == CAMERA_OFF)
    chasecam_GetPosition(&eye[0], &eye[1], &eye[2]);
  else
    camera_GetPosition(eye);
  waterspray_SetEye(eye);
  // The player view's collision flashes (drawn and aged), then the racers' markers.
  physcoll_Update();
  boats_DrawTrackingNumbers();
  Check();
  if (race_State.phase >= 3)
    race_State.clock += gameloop_FrameTime;
  if (s_options.view && s_frame >= static_cast<uint32_t>(s_options.viewFrom))
    DrawView();
  gameloop_AdvanceFrame();
  ++s_frame;
  return StateHash();
}

uint32_t StateHash()
{
  uint32_t h = 2166136261u;
  Mix(&h, s_frame);
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    const PhysBoat& b = r->physBoat;
    if (const WorldOb* ob = r->worldOb.get())
    {
      MixFloats(&h, ob->orient.pos, 3);
      MixFloats(&h, ob->orient.rot, 9);
    }
    if (const RigidBody* rb = b.body.get())
    {
      MixFloats(&h, rb->LinearVelocity_WS, 3);
      MixFloats(&h, rb->AngularMomentum_WS, 3);
    }
    MixFloats(&h, &b.path.distanceToGo, 1);
    MixFloats(&h, &r->controls.steer, 2);
    Mix(&h, b.status);
    Mix(&h, r->place);
    Mix(&h, static_cast<uint32_t>(b.path.lapsDone));
  }
  return h;
}

uint32_t FrameCount()
{
  return s_frame;
}

bool AllFinished()
{
  for (uint32_t i = 0; i < racerCount; ++i)
    if (racerList[i]->finishTime == 0.0f)
      return false;
  return true;
}

std::vector<RacerResult> Results()
{
  std::vector<RacerResult> out;
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    out.push_back({r->slot, r->boat, r->place, r->finishTime, (r->flags & RACER_FLAG_HUMAN) != 0});
  }
  std::sort(out.begin(), out.end(),
            [](const RacerResult& a, const RacerResult& b) { return a.place < b.place; });
  return out;
}

const Checks& GetChecks()
{
  return s_checks;
}

uint32_t Racers()
{
  return racerCount;
}
} // namespace boatsim
