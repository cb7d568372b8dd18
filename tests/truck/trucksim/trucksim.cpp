// trucksim.cpp -- the truck racer's simulation harness as a console program (TRUCKSIM.ELF): the
// engine started over the game flow's stand-ins, the test ground (or the demo track) loaded by
// the track loader's stand-in, trucks placed and dropped onto it, driven from a control script
// of the harness's own and the pad, each frame's state hash printed and the world drawn from a
// plain camera 20 ft behind the first truck, or in a race by the race cameras behind this unit's
// truck (the console keeps PNG frames under CONSOLE_SCREENSHOTS).
//   TRUCKSIM.ELF [--track ground|demo] [--trucks N] [--truck T] [--drones] [--release F]
//                [--frames N] [--hash-every N] [--log-every N] [--script TEXT] [--twice]
//                [--race LAPS [--racers N] [--humans K] [--mode M] [--view V] [--ai-off]
//                [--damage P] [--storm N | --ambience]] [--draw-every N] [--wav PATH]
// --trucks stands trucks 0 to N-1 on the ground's lanes 0 to N-1 (one truck on the demo road);
// --truck is the physics data they take; --drones gives trucks 1 on the drone list's trucks;
// --release holds them settling until that frame; --frames is how many frames are driven
// (default 300); --hash-every prints the trucks' hash every Nth frame (default 1), --log-every each
// truck's place, speed, gear, rpm and wheels down (default 30). --script is
// a list "FRAME:KEYS,..." of controls held from that frame of the drive on (KEYS of U throttle,
// D brake, L and R steering, A and B the pad's cross and circle, 0 1 2 its L1, R1 and triangle,
// "-" none), ORed with the pad's.
// --twice drives the whole drive again in the same process from a fresh set-up and says whether
// every frame's hash agreed.
// --race races LAPS laps of the demo track instead: N racers (12) made from a set-up, racer 0
// this unit's (the pad and the script; the pilot steers it while neither steers), racers 1 to
// K-1 linked units driven by the pilot at their own throttles, the rest drones (K is N unless
// given), driven by the car AI (--ai-off leaves it off: they take their units' idle link
// controls and stand); --truck is racer 0's truck, the others take the drone list's; --mode is
// the game mode, whose tags are loaded; --release is the green light's frame, the start's
// countdown running to it (A and B the racer's two pedal buttons; L1, R1 and triangle change to
// views 0, 1 and 2); --view is the truck camera shown (1, 0-3), the race cameras sweeping round
// the truck at the start and blending behind it from the green light, the picture fading in from
// black; --damage starts the drones at P % damage, as after earlier hits; --storm builds a storm
// over the first N frames (cloud, lightning, gusts and rain rising together, the world dimming
// and flashing); --ambience runs the demo track's own weather script instead (track 0's: the
// day darkening over a minute and a half into a storm, litter, rain, its ambient sounds), as
// the launcher's race does. The race ends when
// every racer, drones too, has finished or been wrecked, or after --frames frames; the places
// are printed. --draw-every draws every Nth frame only (1), the others shown as they
// were: a long race's boot is bound by the drawing. --wav writes the sounds' mix (the sound
// engine's stand-in: a tone a sound id) to PATH ("host:NAME.wav"), kept whole after every frame;
// the same mix always plays through the console's sound output (the window, CONSOLE_WAV).
// Without any of its own options (the launcher starts it as the demo disc's KLVRN_VX.ELF) it is
// a player's race against eleven drones, three laps, this unit's truck on the pad; START (or the
// race's end) goes back to the launcher. Its load from the engine's start to the track is one
// loading phase: replayed under "-ll", recorded under "-sle".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/ee/kernel.h"
#include "car/portglue/launch.h"
#include "console/ee/sif.h"
#include "port/font.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2init.h"
#include "port/ps2pad.h"
#include "port/texture.h"
#include "tests/support/truck/sound_standin.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tests/truck/trucksim/ambient.h"
#include "tests/truck/trucksim/drive.h"
#include "tests/truck/trucksim/race.h"
#include "tests/truck/trucksim/raceview.h"
#include "tests/truck/trucksim/start.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/particle.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/r2.h"
#include "truck/engine/sector.h"
#include "truck/engine/shadow.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/xlucent.h"

namespace
{
namespace ee = console::ee;

constexpr uint32_t PAD_UP = 0x1000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000, PAD_RIGHT = 0x2000;
constexpr uint32_t PAD_CROSS = 0x40, PAD_CIRCLE = 0x20, PAD_START = 0x0800;
constexpr const char* LINER_NAME = "track_00.lin";
constexpr int PLAYER_RACERS = 12; // this unit's racer and eleven drones
// The trucks' test ground and track 0's object, the demo track.
constexpr const char* TEST_GROUND = "HTESTGROUND";
constexpr const char* DEMO_TRACK = "HMTTUNNELH0";
// Where a truck stands on the demo track: the road's middle at place 18 of the ring's 60,
// facing along it.
constexpr float RING = 6030.0f, DEMO_ANGLE = 6.2831853f * 18.0f / 60.0f;

struct Step
{
  int from;
  uint32_t held;
};

struct Options
{
  drive::Options drive;
  bool racing = false;
  race::Options race;
  int view = 1;
  int storm = 0;             // "--storm N": the race's storm builds over its first N frames
  bool ambience = false;     // "--ambience": the track's weather script
  const char* wav = nullptr; // "--wav PATH": the sounds' mix
  bool demo = false;
  int frames = 300;
  int hashEvery = 1;
  int drawEvery = 1;
  bool twice = false;
  bool player = false; // started by the launcher: a race until START, then back to it
  std::vector<Step> script;
};

bool Number(const char* text, int lo, int hi, int* out)
{
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi)
    return false;
  *out = static_cast<int>(v);
  return true;
}

// "FRAME:KEYS,...", frames rising.
bool ReadScript(const char* text, std::vector<Step>* script)
{
  const char* p = text;
  while (*p != '\0')
  {
    char* end = nullptr;
    const long from = std::strtol(p, &end, 10);
    if (end == p || *end != ':' || from < 0 || from > 1000000 ||
        (!script->empty() && from <= script->back().from))
      return false;
    Step s{static_cast<int>(from), 0};
    for (p = end + 1; *p != '\0' && *p != ','; ++p)
      switch (*p)
      {
      case 'U':
        s.held |= PAD_UP;
        break;
      case 'D':
        s.held |= PAD_DOWN;
        break;
      case 'L':
        s.held |= PAD_LEFT;
        break;
      case 'R':
        s.held |= PAD_RIGHT;
        break;
      case 'A':
        s.held |= PAD_CROSS;
        break;
      case 'B':
        s.held |= PAD_CIRCLE;
        break;
      case '0': // L1, R1, triangle: the race's views 0-2
        s.held |= 0x4;
        break;
      case '1':
        s.held |= 0x8;
        break;
      case '2':
        s.held |= 0x10;
        break;
      case '-':
        break;
      default:
        return false;
      }
    script->push_back(s);
    if (*p == ',')
      ++p;
  }
  return true;
}

bool Parse(int argc, char** argv, Options* o)
{
  bool own = false; // any of trucksim's own options
  for (int i = 1; i < argc; ++i)
  {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    // The mix's file is no race of its own: with it alone, the player's race is written.
    own = own || (a[0] == '-' && a[1] == '-' && std::strcmp(a, "--wav") != 0);
    if (std::strcmp(a, "--twice") == 0 || std::strcmp(a, "--drones") == 0)
    {
      (a[2] == 't' ? o->twice : o->drive.drones) = true;
      continue;
    }
    if (std::strcmp(a, "--ai-off") == 0)
    {
      o->race.aiOff = true;
      continue;
    }
    if (std::strcmp(a, "--ambience") == 0)
    {
      o->ambience = true;
      continue;
    }
    bool ok = true;
    if (std::strcmp(a, "--track") == 0)
    {
      o->demo = std::strcmp(v, "demo") == 0;
      ok = o->demo || std::strcmp(v, "ground") == 0;
    }
    else if (std::strcmp(a, "--trucks") == 0)
      ok = Number(v, 1, drive::MAX_TRUCKS, &o->drive.trucks);
    else if (std::strcmp(a, "--truck") == 0)
      ok = Number(v, 0, 15, &o->drive.type);
    else if (std::strcmp(a, "--release") == 0)
      ok = Number(v, 0, 1000000, &o->drive.release);
    else if (std::strcmp(a, "--frames") == 0)
      ok = Number(v, 1, 1000000, &o->frames);
    else if (std::strcmp(a, "--draw-every") == 0)
      ok = Number(v, 1, 1000000, &o->drawEvery);
    else if (std::strcmp(a, "--hash-every") == 0)
      ok = Number(v, 1, 1000000, &o->hashEvery);
    else if (std::strcmp(a, "--log-every") == 0)
      ok = Number(v, 1, 1000000, &o->drive.logEvery);
    else if (std::strcmp(a, "--script") == 0)
      ok = ReadScript(v, &o->script);
    else if (std::strcmp(a, "--race") == 0)
      ok = o->racing = Number(v, 1, 99, &o->race.laps);
    else if (std::strcmp(a, "--racers") == 0)
      ok = Number(v, 1, race::MAX_RACERS, &o->race.racers);
    else if (std::strcmp(a, "--humans") == 0)
      ok = Number(v, 1, race::MAX_RACERS, &o->race.humans);
    else if (std::strcmp(a, "--mode") == 0)
      ok = Number(v, 0, 4, &o->race.mode);
    else if (std::strcmp(a, "--damage") == 0)
      ok = Number(v, 0, 200, &o->race.damage);
    else if (std::strcmp(a, "--upend") == 0)
      ok = Number(v, 0, 1000000, &o->race.upend);
    else if (std::strcmp(a, "--view") == 0)
      ok = Number(v, 0, 3, &o->view);
    else if (std::strcmp(a, "--storm") == 0)
      ok = Number(v, 1, 1000000, &o->storm);
    else if (std::strcmp(a, "--wav") == 0)
      o->wav = v;
    else if (a[0] == '-' && a[1] == '-')
      ok = false;
    else
      continue; // the console's own boot arguments
    if (!ok)
    {
      std::printf("trucksim: bad %s %s\n", a, v);
      return false;
    }
    ++i;
  }
  if (!own)
  {
    // The launcher's run: a player's race against eleven drones on the demo track, as long as it
    // likes.
    o->player = o->racing = true;
    o->race.racers = PLAYER_RACERS;
    o->race.humans = 1;
    o->frames = 1000000;
    o->ambience = true;
  }
  if (o->racing)
  {
    o->demo = true;
    o->race.type = o->drive.type;
    o->race.start = o->drive.release;
    o->race.hashEvery = o->hashEvery;
    o->race.logEvery = o->drive.logEvery;
    if (o->race.humans > o->race.racers)
    {
      std::printf("trucksim: bad --humans %d of %d racers\n", o->race.humans, o->race.racers);
      return false;
    }
  }
  o->drive.on = true;
  o->drive.ground = !o->demo;
  o->drive.hashEvery = o->hashEvery;
  if (o->demo)
    o->drive.trucks = 1;
  return true;
}

// The engine's start-up, its drawing and the world; false when either does not come up.
bool StartEngine(const Options& o)
{
  // The engine's start to the track is one loading phase: replayed from the disc's recorded
  // loading order under "-ll" (the launcher's run), recorded under "-sle" (the build's
  // recording run), else read from the files.
  const truck_support::LoadingPhase phase = truck_support::BeginLoadingPhase(LINER_NAME);
  if (truck_support::StartEngine() != 1 || r2_Open("gd3.r2") != 0)
  {
    std::printf("trucksim: the engine did not start\n");
    return false;
  }
  truck_support::StartDrawing();
  // main's white texture, which untextured groups and glows draw with, and the font.
  static const uint32_t white[4] = {};
  ps2draw_WhiteTexture = tex_LoadTexture("WHITE000000", 16, 16, 0, white, 0, nullptr);
  if (ps2draw_WhiteTexture && ps2draw_WhiteTexture->info.portIndex >= 0)
  {
    ps2draw_WhiteEntry = texGetEntry(ps2draw_WhiteTexture->info.portIndex);
    texKeep(ps2draw_WhiteTexture->info.portIndex);
  }
  fontLoadDefault();
  ambient::UseClasses(o.storm > 0 || o.ambience);
  race::UseDestructibles();
  race::UsePowerups();
  race::UseObstructions();
  const bool loaded = truck_support::LoadTrackObject(o.demo ? DEMO_TRACK : TEST_GROUND) != nullptr;
  const truck_support::LoadingPhaseEnd end = truck_support::EndLoadingPhase();
  if (phase == truck_support::LoadingPhase::Replay)
    std::printf("trucksim: the load replayed %d bytes of %s, %d left over%s\n", end.bytes,
                LINER_NAME, end.left, end.left != 0 ? ": a stale recording" : "");
  else if (phase == truck_support::LoadingPhase::Record)
    std::printf("trucksim: the load recorded %d bytes into %s\n", end.bytes, LINER_NAME);
  if (!loaded)
  {
    std::printf("trucksim: the track did not load\n");
    return false;
  }
  shadow_ModuleInit();
  shadow_ModuleReset();
  raceview::Init();
  ambient::UseWeather(o.ambience ? 0 : o.storm, o.ambience);
  std::printf("trucksim: %s loaded\n", o.demo ? DEMO_TRACK : TEST_GROUND);
  return true;
}

// The demo road's height where the truck stands (the road's classes only).
float RoadHeight(float x, float z)
{
  const uint32_t roadOnly[4] = {1, 1, 0, 0};
  worldcoll_SetClassFilter(roadOnly, 4);
  float p[3] = {x, 20.0f, z};
  const float y = worldcoll_FindGroundHeight(p, 1.0f) ? p[1] : 0.0f;
  worldcoll_SetClassFilter(nullptr, 0);
  return y;
}

void Start(const Options& o)
{
  const float x = RING * std::cos(DEMO_ANGLE), z = RING * std::sin(DEMO_ANGLE);
  const float heading = std::atan2(-std::sin(DEMO_ANGLE), std::cos(DEMO_ANGLE));
  drive::Start(o.drive, x, o.demo ? RoadHeight(x, z) : 0.0f, z, heading);
}

uint32_t ScriptAt(const std::vector<Step>& script, int frame)
{
  uint32_t held = 0;
  for (const Step& s : script)
    if (s.from <= frame)
      held = s.held;
  return held;
}

// The world and the trucks from 20 ft behind the first truck and 7 ft over it, looking 30 ft
// past it, or a race's from its camera; the frame's numbers over the picture.
void Draw(const Options& o, View& view, Sector*& sector, int frame)
{
  if (frame % o.drawEvery != 0)
  {
    // The particles live every frame; the cards of a frame not drawn are dropped.
    if (o.racing)
    {
      particle_UpdateAll();
      xlucent_Reset();
      particle_FreeFrameSlots();
    }
    ps2disp_EndFrame();
    gameloop_AdvanceFrame(1, 0);
    return;
  }
  // A storm's light is the weather's.
  if (!ambient::WeatherOn())
    mesh3d_SetColor(0.55f, 0.55f, 0.6f, 1.0f);
  mesh3d_SetAlpha(1.0f);
  if (o.racing)
  {
    raceview::DrawScene(); // the racers' trucks are the world's objects
    // The game loop's particle pass, under this frame's camera: the cards go to the bins.
    particle_UpdateAll();
    ambient::Draw();
  }
  else
  {
    float x, z, heading;
    drive::Follow(&x, &z, &heading);
    const float y = drive::FirstHeight();
    const float dx = std::sin(heading), dz = std::cos(heading);
    truck_support::LookAt(&view, x, y + 7.0f, z, x + 50.0f * dx, y + 2.0f, z + 50.0f * dz);
    sector = sector_Find(sector, x, z);
    sector_UpdateFog(sector, x, z);
    ps2draw_ResetBatches();
    ps2draw_ResetDeferred();
    if (sector != nullptr)
      sector_RenderWorld(sector);
    drive::Draw();
  }
  xlucent_Draw();
  xlucent_Reset();
  if (o.racing)
    particle_FreeFrameSlots();
  char line[96];
  fontSetColour(255, 255, 255, 255);
  fontSetScale(0.6f, 0.6f);
  fontSetLineWidth(640);
  std::snprintf(line, sizeof(line), "FRAME %d  %s", frame,
                (o.racing ? race::Summary() : drive::Summary()).c_str());
  fontDrawText(24.0f, 24.0f, line);
  if (o.racing)
    raceview::Finish();
  ps2disp_EndFrame();
  gameloop_AdvanceFrame(1, 0);
}

// One drive of o.frames frames from a fresh set-up; every frame's hash of the trucks.
std::vector<uint32_t> Drive(const Options& o, View& view)
{
  // The race's clock from its start: the first frame steps nothing, and the engine's note
  // reads the frame count.
  gameloop_ResetFrameTiming();
  if (!o.racing)
    Start(o);
  else if (!race::Start(o.race))
    return {};
  if (o.racing)
  {
    std::vector<RacerRecord*> racers;
    for (int k = 0; k < race::Count(); ++k)
      racers.push_back(race::RacerAt(k));
    raceview::Launch(racers.data(), static_cast<int>(racers.size()), o.view);
    ambient::StartRace();
  }
  Sector* sector = nullptr;
  std::vector<uint32_t> hashes;
  hashes.reserve(static_cast<size_t>(o.frames));
  for (int f = 0; f < o.frames && !(o.racing && race::Over()); ++f)
  {
    padRead();
    const uint32_t held = ScriptAt(o.script, f) | padGetButtons();
    if (o.player && (padGetPrevButtons() & PAD_START) && !(held & PAD_START))
      break;
    if (o.racing)
      raceview::ViewButtons(held);
    hashes.push_back(o.racing ? race::Frame(held, f) : drive::Frame(held, f));
    truck_support::SoundUpdate();
    worldcoll_SetClassFilter(nullptr, 0);
    if (o.racing)
      raceview::Update(f, o.race.start);
    Draw(o, view, sector, f);
  }
  if (o.racing)
    race::PrintPlaces();
  return hashes;
}
} // namespace

int main(int argc, char** argv)
{
  Options o;
  if (!Parse(argc, argv, &o))
    return 1;
  drive::StartConsole(argc, argv);
  if (!StartEngine(o))
  {
    if (o.player)
      launch_Program("hub.elf"); // the launcher's run goes back to it
    return 1;
  }
  View view{};
  if (o.wav && !truck_support::SoundOpenWav(o.wav))
    std::printf("trucksim: cannot write %s\n", o.wav);
  // The race is heard as the console's sound, the window's and its recording.
  if (!truck_support::SoundOpenConsoleOutput())
    std::printf("trucksim: no sound output\n");
  const std::vector<uint32_t> first = Drive(o, view);
  truck_support::SoundCloseConsoleOutput();
  truck_support::SoundCloseWav();
  uint32_t all = 2166136261u;
  for (uint32_t h : first)
    all = (all ^ h) * 16777619u;
  std::printf("trucksim: %zu frames driven, drive hash %08x\n", first.size(), all);
  if (o.player)
  {
    std::printf("trucksim: back to the launcher\n");
    std::fflush(stdout);
    launch_Program("hub.elf");
  }
  if (o.twice)
  {
    const std::vector<uint32_t> second = Drive(o, view);
    int differs = first.size() == second.size() ? -1 : static_cast<int>(first.size());
    for (size_t f = 0; f < std::min(first.size(), second.size()) && differs < 0; ++f)
      differs = first[f] != second[f] ? static_cast<int>(f) : -1;
    if (differs < 0)
      std::printf("trucksim: the second drive agreed every frame\n");
    else
      std::printf("trucksim: the second drive differed from frame %d\n", differs);
  }
  std::fflush(stdout);
  return 0;
}
