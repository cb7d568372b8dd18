// drive.h -- the trucks of the simulation harness (trucksim) and the engine probe ("-drive",
// "-ground"): set up through the trucks' physics on the demo road or on the test ground's lanes,
// driven by one set of controls, stepped once a frame and logged.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mktrucktrack/track_builder.h"

namespace drive
{
constexpr int MAX_TRUCKS = mktrucktrack::ground::LANES;

struct Options
{
  bool on = false;     // "-drive": trucks at all
  bool ground = false; // "-ground": on the test ground rather than the demo road
  int type = 0;        // "-truck N": the physics data every truck takes
  int trucks = 1;      // "-trucks N": on the ground, truck k stands on lane k (at most 8)
  int release = 0;     // "-release F": held, settling, until frame F
  int hashEvery = 30;  // the trucks' state hash every Nth frame ("-hashes": every frame)
  int logEvery = 30;   // each truck's place, speed, gear and wheels every Nth frame
  bool drones = false; // "-drones": trucks 1 on take their trucks from the roster's drone list
};
// Reads the probe's switches above from a program's arguments.
Options ReadOptions(int argc, char** argv);
// Sets the trucks up and drops them onto the ground: on the road at (x, z) facing `heading`
// (radians from +z toward +x) over the ground at height y, or on the ground's lanes.
void Start(const Options& o, float x, float y, float z, float heading);
// One frame: the controls held, as pad buttons (UP throttle, DOWN brake, LEFT and RIGHT
// steering; the gears shifted by the automatic gearbox's rule, up to fourth), the release at its
// frame, one step of every truck, and the log; the hash of every truck's state after the step.
uint32_t Frame(uint32_t held, int frame);
// The trucks drawn, posed from their physics (between the world and its translucent pass).
void Draw();
// Where a follow camera stands, 20 ft behind the first truck, and its heading.
void Follow(float* x, float* z, float* heading);
// The first truck's height, and its speed, gear and rpm as a line for the picture.
float FirstHeight();
std::string Summary();
} // namespace drive
