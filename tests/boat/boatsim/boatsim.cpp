// boatsim.cpp -- the simulation harness as a console program: a race of generated craft on the
// generated course of the disc's world file, run frame by frame, with a state hash per frame,
// the race's hash, the results and the harness's checks printed.
//   BOATSIM.ELF [--racers N] [--humans 0|1] [--laps N] [--camera 0-2] [--frames N]
//               [--script PATH] [--pad] [--hash-every N] [--host] [--twice] [--no-collisions]
//               [--course NAME] [--png FOLDER] [--png-every N] [--png-from N] [--all-types]
//               [--track N] [--view] [--view-from N] [--craft-every N] [--pilot]
// --camera 0-2 is the chase camera's mode (in the boat, low, high), 3 the low chase until the
// winner's finish and then the victory orbit round it, 4 the attract demo's camera script, 5
// riding ahead of racer 0 looking back at it;
// --frames ends the race after N frames (default: when every racer has finished, at most
// 9000); --script reads the human's controls ("FRAME STEER THROTTLE [BUTTONS]" lines) from a
// console path; --pad reads them from pad 0 instead, one frame a field; --host opens the world
// file under host0: rather than the disc; --twice runs the race again in the same process and
// says whether every frame's hash agreed; --no-collisions leaves out the collision pass with the
// boats' responses after the physics (it runs in every race otherwise); --course races the
// world file's course of that name (default the loop course, HLOOPCOURSE; the collision
// course HCOLLCOURSE has the pickups and objects); --all-types races one boat of each of the 13
// types at the high kind (as the attract demo sets its boats up), each deploying, firing and
// stowing its booster from frame 60 to 390; --png writes a picture from the chase camera every
// Nth frame (default 30) from frame --png-from on, as FOLDER/boatsim-FFFFFF.png on the host;
// --track runs the race as that track number, on its course when --course is not given
// (HTRACK_1___ and HTRACK_3___ are tracks 1 and 3: the fish schools, the storm and the sun of
// track 1, the ambient and circling craft of track 3; HTEMPLE5___ is track 5, the temple course
// with its traps, gates, sarcophagi, slab, light, storm and the finale, raced point to point);
// --pilot steers the human toward the middle of the course ahead (throttle and buttons from the
// script or the pad); --view draws the race view through the render back end every frame (the
// storm, the objects, the lens flare with the display's depth test) and prints its figures at the
// end
// (--png then writes the view's frames as the GS shows them; --view-from N draws it from frame N
// on);
// --craft-every prints the ambient craft every Nth frame (kind, subtype, escorting, where).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/ee/fileio.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "tests/boat/boatsim/census.h"
#include "tests/boat/boatsim/picture.h"
#include "tests/boat/boatsim/race.h"
#include "tests/boat/boatsim/view.h"

namespace
{
bool ReadConsoleFile(const std::string& path, std::string* out)
{
  const int fd = console::ee::FioOpen(path.c_str(), console::ee::FIO_RDONLY);
  if (fd < 0)
    return false;
  char buf[4096];
  int n;
  while ((n = console::ee::FioRead(fd, buf, sizeof(buf))) > 0)
    out->append(buf, static_cast<size_t>(n));
  console::ee::FioClose(fd);
  return n == 0;
}

bool Number(const char* text, int lo, int hi, int* out)
{
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < lo || v > hi)
    return false;
  *out = static_cast<int>(v);
  return true;
}

// One race; the frame hashes in hashes. Returns the race's hash (of every frame's), 0 when it
// could not start.
std::string g_png;
int g_pngEvery = 30, g_pngFrom = 0, g_craftEvery = 0;

uint32_t Run(const boatsim::Options& options, int frames, int hashEvery, bool print,
             std::vector<uint32_t>* hashes)
{
  std::string error;
  if (!boatsim::Start(options, &error))
  {
    std::printf("boatsim: %s\n", error.c_str());
    return 0;
  }
  uint32_t race = 2166136261u;
  const int limit = frames > 0 ? frames : 9000;
  for (int f = 0; f < limit; ++f)
  {
    if (options.pad)
      console::ee::WaitVBlankStart();
    const uint32_t h = boatsim::Frame();
    hashes->push_back(h);
    for (int k = 0; k < 4; ++k)
    {
      race ^= (h >> (8 * k)) & 0xFF;
      race *= 16777619u;
    }
    if (print && hashEvery > 0 && (boatsim::FrameCount() % static_cast<uint32_t>(hashEvery)) == 0)
      std::printf("frame %u hash %08x\n", boatsim::FrameCount(), h);
    const int n = static_cast<int>(boatsim::FrameCount());
    if (print && !g_png.empty() && n >= g_pngFrom && (n - g_pngFrom) % g_pngEvery == 0)
    {
      char name[32];
      std::snprintf(name, sizeof(name), "/boatsim-%06d.png", n);
      if (!(options.view ? boatsim::WriteViewPicture(g_png + name)
                         : boatsim::WritePicture(g_png + name)))
        std::printf("boatsim: cannot write %s%s\n", g_png.c_str(), name);
    }
    if (print && g_craftEvery > 0 && n % g_craftEvery == 0)
      for (const std::string& line : boatsim::CraftLines())
        std::printf("frame %d %s\n", n, line.c_str());
    if (frames == 0 && boatsim::AllFinished())
      break;
  }
  return race;
}
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  boatsim::Options options;
  int frames = 0, hashEvery = 1;
  bool host = false, twice = false, course = false;
  std::string scriptPath;
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    bool ok = true;
    if (a == "--racers" && more)
      ok = Number(argv[++i], 1, 16, &options.racers);
    else if (a == "--humans" && more)
      ok = Number(argv[++i], 0, 1, &options.humans);
    else if (a == "--laps" && more)
      ok = Number(argv[++i], 1, 99, &options.laps);
    else if (a == "--camera" && more)
      ok = Number(argv[++i], 0, boatsim::CAMERA_LOOK_BACK, &options.camera);
    else if (a == "--frames" && more)
      ok = Number(argv[++i], 1, 1000000, &frames);
    else if (a == "--hash-every" && more)
      ok = Number(argv[++i], 0, 1000000, &hashEvery);
    else if (a == "--script" && more)
      scriptPath = argv[++i];
    else if (a == "--png" && more)
      g_png = argv[++i];
    else if (a == "--png-every" && more)
      ok = Number(argv[++i], 1, 1000000, &g_pngEvery);
    else if (a == "--png-from" && more)
      ok = Number(argv[++i], 0, 1000000, &g_pngFrom);
    else if (a == "--pad")
      options.pad = true;
    else if (a == "--host")
      host = true;
    else if (a == "--twice")
      twice = true;
    else if (a == "--course" && more)
    {
      options.course = argv[++i];
      course = true;
    }
    else if (a == "--collisions")
      options.collisions = true;
    else if (a == "--no-collisions")
      options.collisions = false;
    else if (a == "--all-types")
      options.allTypes = true;
    else if (a == "--track" && more)
      ok = Number(argv[++i], 0, 99, &options.track);
    else if (a == "--pilot")
      options.pilot = true;
    else if (a == "--view")
      options.view = true;
    else if (a == "--view-from" && more)
    {
      options.view = true;
      ok = Number(argv[++i], 0, 1000000, &options.viewFrom);
    }
    else if (a == "--craft-every" && more)
      ok = Number(argv[++i], 1, 1000000, &g_craftEvery);
    else
      ok = false;
    if (!ok)
    {
      std::printf("boatsim: bad argument '%s'\n", argv[i]);
      return 2;
    }
  }
  // The numbered tracks' own courses.
  if (!course && (options.track == 1 || options.track == 3 || options.track == 5))
    options.course = options.track == 1   ? "HTRACK_1___"
                     : options.track == 3 ? "HTRACK_3___"
                                          : "HTEMPLE5___";
  if (options.allTypes)
  {
    options.racers = 13;
    options.humans = 0;
  }
  GSettings.bCd = host ? 0 : 1;
  options.world = "BOATSIM.R2";
  if (!scriptPath.empty() && !ReadConsoleFile(scriptPath, &options.script))
  {
    std::printf("boatsim: cannot read the controls script %s\n", scriptPath.c_str());
    return 1;
  }
  std::printf("boatsim: racers %d humans %d laps %d camera %d\n", options.racers, options.humans,
              options.laps, options.camera);
  std::vector<uint32_t> hashes;
  const uint32_t race = Run(options, frames, hashEvery, true, &hashes);
  if (race == 0)
    return 1;
  for (const boatsim::RacerResult& r : boatsim::Results())
    std::printf("result place %u slot %u boat %u %s time %.2f\n", r.place, r.slot, r.boat,
                r.human ? "human" : "drone", static_cast<double>(r.finishTime));
  const boatsim::Checks& c = boatsim::GetChecks();
  std::printf("boatsim: checks putbacks %u nosector %u capsized %u upsidedown %u sunk %u "
              "fullsteps %u farsteps %u maxfull %u speedadjust %u farsunk %u contacts %u "
              "pickups %u\n",
              c.putBacks, c.noSectorFrames, c.capsizedFrames, c.upsideDownFrames, c.sunkFrames,
              c.fullSteps, c.farSteps, c.maxFullDrones, c.speedAdjustFrames, c.farSunkFrames,
              c.boatContacts, c.pickupsTaken);
  std::printf("boatsim: race hash %08x frames %u finished %s\n", race, boatsim::FrameCount(),
              boatsim::AllFinished() ? "all" : "not all");
  if (options.view)
  {
    const boatsim::ViewStats& v = boatsim::GetViewStats();
    std::printf("boatsim: view frames %u flare visible %u glare frames %u max glare %.3f "
                "storm frames %u\n",
                v.frames, v.flareVisible, v.glareFrames, static_cast<double>(v.maxGlare),
                v.stormFrames);
  }
  if (twice)
  {
    std::vector<uint32_t> again;
    const uint32_t second = Run(options, frames, hashEvery, false, &again);
    std::printf("boatsim: second run %s\n",
                second == race && again == hashes ? "agrees" : "differs");
  }
  std::fflush(stdout);
  return 0;
}
