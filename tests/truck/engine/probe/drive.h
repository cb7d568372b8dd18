// drive.h -- the probe's trucks ("-drive", "-ground"): set up through the trucks' physics on the
// demo road or on the test ground's lanes, driven by the pad, stepped once a frame and logged.
#pragma once

#include <cstdint>

namespace drive
{
struct Options
{
  bool on = false;     // "-drive": trucks at all
  bool ground = false; // "-ground": on the test ground rather than the demo road
  int type = 0;        // "-truck N": the physics data every truck takes
  int trucks = 1;      // "-trucks N": on the ground, truck k stands on lane k (at most 8)
  int release = 0;     // "-release F": held, settling, until frame F
  bool hashes = false; // "-hashes": every frame's state hash, not every 30th
  bool drones = false; // "-drones": trucks 1 on take their trucks from the roster's drone list
};
// Reads the switches above from a program's arguments.
Options ReadOptions(int argc, char** argv);
// Sets the trucks up and drops them onto the ground: on the road at (x, z) facing `heading`
// (radians from +z toward +x) over the ground at height y, or on the ground's lanes.
void Start(const Options& o, float x, float y, float z, float heading);
// One frame: the pad's controls (UP throttle, DOWN brake, LEFT and RIGHT steering, the gears
// shifted by the automatic gearbox's rule, up to fourth), the release at its frame, one step of
// every truck, and the log.
void Frame(uint32_t held, int frame);
// The trucks drawn, posed from their physics (between the world and its translucent pass).
void Draw();
// Where a follow camera stands, 20 ft behind the first truck, and its heading.
void Follow(float* x, float* z, float* heading);
} // namespace drive
