// attract_standin.cpp -- the script player's camera commands.
#include "tests/boat/support/attract_standin.h"

#include <cmath>

#include "boat/engine/math.h"
#include "boat/sim/camera.h"

namespace boat_attract
{
uint32_t ToUnsigned(float v)
{
  // Written as a negated test so that NaN also gives 0, along with zero and negatives; converting
  // any of those but zero straight to unsigned could be undefined.
  if (!(v > 0.0f))
    return 0;
  // The largest float below 2^32, so everything from here up, infinity included, saturates instead
  // of overflowing the cast.
  if (v >= 4294967040.0f)
    return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

uint32_t ToSlot(float v)
{
  return ToUnsigned(v) - 1u; // slot 0 wraps, and the operations limit it to their last slot
}

uint32_t ToAngle(float degrees, float unitsPerDegree)
{
  const float units = degrees * unitsPerDegree;
  // NaN and anything too large for the int32 cast below end up as angle 0.
  if (!(std::fabs(units) < 2.0e9f))
    return 0;
  // Going through a signed integer lets negative angles wrap within 16 bits: -16384 units become
  // 0xC000.
  return static_cast<uint32_t>(static_cast<int32_t>(units)) & 0xFFFFu;
}

namespace
{
int32_t Fov(float degrees)
{
  return static_cast<int32_t>(ToAngle(degrees, UNITS_PER_DEGREE));
}

// (a, d, h) -> (d sin a, h, d cos a).
void Polar(const float* n, float* out)
{
  // Angle 0 puts the whole distance on z: (0, 25, 8) gives the offset (0, 8, 25).
  const auto a = static_cast<int32_t>(ToAngle(n[0], UNITS_PER_DEGREE));
  out[0] = n[1] * math_Sin(a);
  out[1] = n[2];
  out[2] = n[1] * math_Cos(a);
}
} // namespace

// Returns 1 if the command made a camera call and 0 if its number is unknown, which RunScript
// relies on. The array must hold every number the command reads, up to n[7] for 6 and 7.
int RunCommand(int command, const float* n)
{
  float offset[3];
  switch (command)
  {
  case 1:
  case 2:
  case 3:
    camera_ScriptFollowBoat(ToUnsigned(n[0]), static_cast<uint32_t>(command - 1));
    return 1;
  case 4:
    camera_ScriptCmd4(ToSlot(n[0]), ToUnsigned(n[1]), Fov(n[2]));
    return 1;
  case 5:
    camera_ScriptCmd5(ToSlot(n[0]), Fov(n[1]));
    return 1;
  case 6:
  case 7:
  {
    Polar(n + 1, offset);
    const uint32_t yaw = ToAngle(n[4], VIEW_UNITS_PER_DEGREE);
    const uint32_t pitch = ToAngle(n[5], VIEW_UNITS_PER_DEGREE);
    const uint32_t roll = ToAngle(n[6], VIEW_UNITS_PER_DEGREE);
    if (command == 6)
      camera_ScriptCmd6(ToUnsigned(n[0]), offset, yaw, pitch, roll, Fov(n[7]));
    else
      camera_ScriptCmd7(ToUnsigned(n[0]), offset, yaw, pitch, roll, Fov(n[7]));
    return 1;
  }
  case 8:
  case 9:
    Polar(n + 1, offset);
    if (command == 8)
      camera_ScriptCmd8(ToUnsigned(n[0]), offset, ToUnsigned(n[4]), Fov(n[5]));
    else
      camera_ScriptCmd9(ToUnsigned(n[0]), offset, ToUnsigned(n[4]), Fov(n[5]));
    return 1;
  case 10:
    Polar(n + 1, offset);
    camera_ScriptCmd10(ToUnsigned(n[0]), offset, ToAngle(n[4], VIEW_UNITS_PER_DEGREE), n[5] != 0.0f,
                       Fov(n[6]));
    return 1;
  case 11:
    camera_ScriptCmd11(ToSlot(n[0]), ToUnsigned(n[1]), Fov(n[5]), n[2], n[3], n[4]);
    return 1;
  case 12:
    camera_ScriptCmd12(Fov(n[1]));
    return 1;
  case 13:
    camera_ScriptCmd13(ToSlot(n[0]), ToSlot(n[1]), ToUnsigned(n[2]), Fov(n[3]));
    return 1;
  case 14:
    camera_ScriptCmd14(ToSlot(n[0]), ToSlot(n[1]), ToUnsigned(n[2]), ToUnsigned(n[3]), Fov(n[4]));
    return 1;
  case 23:
    camera_ScriptCmdOther(n, ToUnsigned(n[3]), Fov(n[4]));
    return 1;
  case 24:
  {
    float eye[3];
    camera_GetPosition(eye);
    camera_ScriptCmdOther(eye, ToUnsigned(n[0]), Fov(n[1]));
    return 1;
  }
  case 25:
    // The saved shot's result is passed on as the slot directly, without ToSlot's step down from
    // 1-based numbers.
    camera_ScriptCmd5(camera_SaveShot(1), Fov(n[0]));
    return 1;
  default:
    return 0;
  }
}

const ScriptLine* DemoScript(int* count)
{
  // Times must ascend, because RunScript stops at the first line that is not yet due.
  static const ScriptLine LINES[] = {
      {0.0f, 3, {0}},
      {3.0f, 10, {1, 0, 25, 8, 2, 1, 90}},
      {6.0f, 6, {2, 180, 12, 5, 0, 0, 0, 90}},
      {9.0f, 8, {3, 90, 10, 4, 0, 70}},
      {12.0f, 24, {0, 60}},
      {15.0f, 25, {90}},
      {17.0f, 1, {4}},
      {20.0f, 2, {0}},
  };
  *count = static_cast<int>(sizeof(LINES) / sizeof(LINES[0]));
  return LINES;
}

void RunScript(Script* script, float time)
{
  int shot = 0;
  // A late call catches up in order: at time 7 a fresh demo script runs its lines for 0, 3 and 6.
  while (script->next < script->count && script->lines[script->next].time <= time)
  {
    const ScriptLine& line = script->lines[script->next++];
    shot |= RunCommand(line.command, line.numbers);
  }
  // Runs only when no line in this call moved the camera; an unknown command does not count.
  if (!shot)
    camera_Update();
}
} // namespace boat_attract
