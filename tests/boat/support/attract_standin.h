// attract_standin.h -- a stand-in for the attract demo's script player as far as it moves the
// camera: command lines of floats converted as the script player does (racers truncated,
// shot slots counted from 1, degrees to 16-bit angles, polar offsets to vectors) and handed to
// the camera's shot operations, and a timed script run frame by frame.
#pragma once

#include <cstdint>

namespace boat_attract
{
constexpr int SCRIPT_NUMBERS = 8;

struct ScriptLine
{
  float time; // seconds from the script's start
  int command;
  float numbers[SCRIPT_NUMBERS];
};

// Runs one command line; 1 when it started a camera shot (commands 1-14, 23, 24, 25).
int RunCommand(int command, const float* numbers);

// A script being played.
struct Script
{
  const ScriptLine* lines;
  int count;
  int next; // the first line not yet run
};

// Runs the lines due by time, then camera_Update unless one of them started a shot.
void RunScript(Script* script, float time);

// A camera script for the demo over racers 0..4 of a race (no camera points needed): the high
// chase, an orbit, rides behind and beside boats, a stop that watches a boat, a still, the
// in-boat view and the low chase, a few seconds each.
const ScriptLine* DemoScript(int* count);

// The conversions, for tests: truncation to unsigned (negative and NaN give 0), a 1-based slot
// to the operations' slot, and degrees to a 16-bit angle by the given factor.
uint32_t ToUnsigned(float v);
uint32_t ToSlot(float v);
uint32_t ToAngle(float degrees, float unitsPerDegree);
constexpr float UNITS_PER_DEGREE = 182.04445f;      // 65536 / 360
constexpr float VIEW_UNITS_PER_DEGREE = 182.04167f; // 65535 / 360: commands 6, 7 and 10
} // namespace boat_attract
