// race.h -- the simulation harness's race: the engine, the simulation and the game-flow
// stand-in started, a world file of generated craft and a generated course opened, the race
// started in the racers' order and run frame by frame in the race flow's order (race control,
// controls into each PhysBoat, physics, collision pass, path, object updates, cameras). Each
// frame gives a hash of the race state; the results, the checks the harness keeps (boats put
// back, trackers without a sector, capsized or sunk boats) and the step counts come after.
// The program `boatsim`, its boot tests and the benchmark drive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace boatsim
{
// Cameras beside the chase camera's three distance modes (0 in the boat, 1 low, 2 high).
constexpr int CAMERA_VICTORY_ORBIT = 3;  // the low chase, then the orbit round the winner
constexpr int CAMERA_ATTRACT_SCRIPT = 4; // the attract demo's camera script
// Riding 120 ahead of the first racer and 40 over it, looking back at it: the water it has come
// down and what stands there.
constexpr int CAMERA_LOOK_BACK = 5;

struct Options
{
  int racers = 8; // 1..16, humans included
  int humans = 0; // 0 or 1: the local player in slot 0
  int laps = 3;
  int camera = 1;                   // 0-2 the chase camera's modes, or one of the cameras above
  int countdown = 30;               // frames held on the grid before the start
  std::string world = "boatsim.r2"; // the world file with the craft and the course
  std::string course = "HLOOPCOURSE";
  // The human's controls by frame: "FRAME STEER THROTTLE [BUTTONS]" lines, each holding until
  // the next; empty: from the console pad (port 0), when `pad` is set, else none.
  std::string script;
  bool pad = false;
  // The human steers itself toward the middle of the course 600 ahead (the throttle and the
  // buttons still from the script or the pad): a course with bends raced by a script.
  bool pilot = false;
  bool collisions = true; // the collision pass with the boats' responses after the physics
  // One racer of each boat type at the high kind, each with a booster run (alltypes.h); needs
  // 13 racers, no humans.
  bool allTypes = false;
  // The track number the race runs as (the behaviours' tables key on it: fish, storm lights,
  // escort rules); 0 for the generated courses without one.
  int track = 0;
  // The race view through the render back end after each frame (view.h), from frame viewFrom on.
  bool view = false;
  int viewFrom = 0;
};

struct RacerResult
{
  uint32_t slot, boat, place;
  float finishTime; // 0: not finished
  bool human;
};

struct Checks
{
  uint32_t putBacks = 0;          // racers placed back on the course by the path progress
  uint32_t noSectorFrames = 0;    // racer-frames whose tracker had no path sector
  uint32_t capsizedFrames = 0;    // racer-frames with the capsize status
  uint32_t upsideDownFrames = 0;  // racer-frames with the hull's up axis pointing down
  uint32_t sunkFrames = 0;        // racer-frames with the hull's centre 3 ft under the water,
                                  // but for a boat just put back, on the full step
  uint32_t farSunkFrames = 0;     // the same on the far step
  uint32_t fullSteps = 0;         // drone-frames of the full physics step
  uint32_t farSteps = 0;          // drone-frames of the far step
  uint32_t maxFullDrones = 0;     // most drones on the full step in one frame
  uint32_t speedAdjustFrames = 0; // racer-frames with a non-zero speed adjustment
  uint32_t boatContacts = 0;      // boat-against-boat contacts of the collision pass
  uint32_t pickupsTaken = 0;      // pickups collected (a racer's stored booster time grew)
};

// Starts a race; false with the reason when the world file, a craft or the course is missing.
bool Start(const Options& options, std::string* error);
// One race frame; returns the state hash after it.
uint32_t Frame();
// Race frames so far (the countdown included).
uint32_t FrameCount();
// Every racer has finished.
bool AllFinished();
// The hash of the race state as it is now.
uint32_t StateHash();
std::vector<RacerResult> Results();
const Checks& GetChecks();
// Racers of the race.
uint32_t Racers();
} // namespace boatsim
