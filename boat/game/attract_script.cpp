// attract_script.cpp -- the attract scripts' keyword table, loader and per-tick player.
#include "boat/game/attract_script.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/game/gameloop.h"
#include "boat/sim/camera.h"

// Turns a stored command list into timed camera shots, overlay switches and the start of the
// credits roll. attract_LoadScript loads a world-file object, has attract_PrepareScript check its
// lines against the keyword table and give them absolute start ticks, and installs the records in
// the one shared script state. attract_RunScript then hands the records due at a tick to Execute,
// which converts their float parameters for the camera or overlay code. The records point into the
// loaded object, so it must stay in memory while they are in use.
const char* const attract_ScriptNames[ATTRACT_SCRIPT_COUNT] = {
    "D2WDEMOSRH0", "D1WDEMOSRH0", "D3WDEMOSRH0", "D2WDEMOSRH1",
    "D1WDEMOSRH1", "D3WDEMOSRH1", "DWWCREDSRH0"};

// Each paramCount must cover the highest index that Execute reads for that code: code 6 reads up
// to p[7], so it has 8. Keywords are cut to 11 characters because the twelfth byte holds the NUL.
const AttractCommandDef attract_Commands[ATTRACT_KEYWORD_COUNT] = {
    {"GAMECAMERA1", 1, 1},  {"GAMECAMERA2", 2, 1},
    {"GAMECAMERA3", 3, 1},  {"KOVA_CAMERA", 4, 3},
    {"STATIONARY_", 5, 2},  {"MOUNTED_CAM", 6, 8},
    {"MOUNTED_SWI", 7, 8},  {"TARGET_MOUN", 8, 6},
    {"TARGET_SWIV", 9, 6},  {"CIRCLING_CA", 10, 7},
    {"CHASING_CAM", 11, 6}, {"PANORAMA_CA", 12, 2},
    {"DOLLY_CAMER", 13, 4}, {"DOLLY_TARGE", 14, 5},
    {"VIEW_BUTTON", 16, 2}, {"HIGH_SCORE_", 17, 2},
    {"BLUE_ARROW_", 18, 1}, {"RED_AROW_DE", 19, 1},
    {"BLUE_BOOST_", 20, 1}, {"RED_BOOST_D", 21, 1},
    {"THROTTLE_DE", 22, 1}, {"KOVA_FROM_P", 23, 5},
    {"KOVA_FROM_C", 24, 2}, {"STAT_FROM_C", 25, 1},
    {"SCROLL_CRED", 26, 2}, {"", 0, 0}};

AttractCreditsRoll attract_CreditsRoll{};

namespace
{
struct ScriptState
{
  AttractCommand* commands = nullptr;
  uint32_t count = 0;
  uint32_t next = 0;
  AttractScriptError lastError = ATTRACT_OK;
};
ScriptState script;

int32_t Read32(const uint8_t* p)
{
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float ReadFloat(const uint8_t* p)
{
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Truncation to an unsigned integer, as the console's conversion does it; values outside 32
// bits (and NaN) saturate instead of being undefined.
uint32_t Int(float f)
{
  if (!(f == f))
    return 0;
  if (f >= 4294967296.0f)
    return 0xFFFFFFFFu;
  if (f <= -2147483648.0f)
    return 0x80000000u;
  // Converting a negative float straight to unsigned is undefined, so it goes through the signed
  // type: -3.7 becomes -3, then 0xFFFFFFFD.
  if (f < 0.0f)
    return static_cast<uint32_t>(static_cast<int32_t>(f));
  return static_cast<uint32_t>(f);
}

int32_t Trunc32(float f)
{
  if (!(f == f))
    return 0;
  if (f >= 2147483648.0f)
    return INT32_MAX;
  if (f <= -2147483648.0f)
    return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Degrees to 65536 units a turn, wrapped into one turn: 90 and 450 both give 16384, and -90 gives
// 49152.
int32_t Angle(float degrees)
{
  return Trunc32(degrees * (65536.0f / 360.0f)) & 0xFFFF;
}

// Without the mask, whole turns and the sign survive: 360 gives 65535 and 720 gives 131070, where
// Angle gives 0 for both.
uint32_t WideAngle(float degrees)
{
  return static_cast<uint32_t>(Trunc32(degrees * (65535.0f / 360.0f)));
}

// Turns a number counted from 1 into one counted from 0. A parameter of 0 wraps to 0xFFFFFFFF.
uint32_t Minus1(float f)
{
  return Int(f) - 1u;
}

// Polar to Cartesian: p holds an angle in degrees, a distance and a height. Angle 90, distance 10
// and height 3 give about (10, 3, 0).
void Offset(const float* p, float* out)
{
  const int32_t a = Angle(p[0]);
  out[0] = p[1] * math_Sin(a);
  out[1] = p[2];
  out[2] = p[1] * math_Cos(a);
}

bool Paused()
{
  return gameloop_PauseFlags[GAMELOOP_PAUSED] != 0;
}

// The parameters are read without a count check, because attract_PrepareScript has already matched
// the line's count to the table.
void Execute(const AttractCommand& c)
{
  const float* p = c.params;
  float point[3];
  switch (c.code)
  {
  case 1:
  case 2:
  case 3:
    camera_ScriptFollowBoat(Int(p[0]), c.code - 1u);
    break;
  case 4:
    camera_ScriptCmd4(Minus1(p[0]), Int(p[1]), Angle(p[2]));
    break;
  case 5:
    camera_ScriptCmd5(Minus1(p[0]), Angle(p[1]));
    break;
  case 6:
  case 7:
    Offset(p + 1, point);
    (c.code == 6 ? camera_ScriptCmd6 : camera_ScriptCmd7)(
        Int(p[0]), point, WideAngle(p[4]), WideAngle(p[5]), WideAngle(p[6]), Angle(p[7]));
    break;
  case 8:
  case 9:
    Offset(p + 1, point);
    (c.code == 8 ? camera_ScriptCmd8 : camera_ScriptCmd9)(Int(p[0]), point, Int(p[4]), Angle(p[5]));
    break;
  case 10:
    Offset(p + 1, point);
    camera_ScriptCmd10(Int(p[0]), point, WideAngle(p[4]), p[5] != 0.0f ? 1 : 0, Angle(p[6]));
    break;
  case 11:
    camera_ScriptCmd11(Minus1(p[0]), Int(p[1]), Angle(p[5]), p[2], p[3], p[4]);
    break;
  case 12:
    // The panorama turns about the current eye: the camera takes only the field of view.
    camera_ScriptCmd12(Angle(p[1]));
    break;
  case 13:
    camera_ScriptCmd13(Minus1(p[0]), Minus1(p[1]), Int(p[2]), Angle(p[3]));
    break;
  case 14:
    camera_ScriptCmd14(Minus1(p[0]), Minus1(p[1]), Int(p[2]), Int(p[3]), Angle(p[4]));
    break;
  case 16:
    attract_StartOverlay(p[0] != 0.0f, 16, Int(p[1]), 0);
    break;
  case 17:
    attract_StartOverlay(p[0] != 0.0f, 17, 0, Int(p[1]));
    break;
  case 23:
    point[0] = p[0];
    point[1] = p[1];
    point[2] = p[2];
    camera_ScriptCmdOther(point, Int(p[3]), Angle(p[4]));
    break;
  case 24:
    camera_GetPosition(point);
    camera_ScriptCmdOther(point, Int(p[0]), Angle(p[1]));
    break;
  case 25:
    camera_ScriptCmd5(camera_SaveShot(1), Angle(p[0]));
    break;
  case 26:
  {
    int32_t width, height;
    gfx_GetScreenSize(&width, &height);
    attract_CreditsRoll.active = 1;
    // The first line starts 25 units past the screen height: a height of 448 gives 473, and an end
    // of 4191.
    attract_CreditsRoll.firstLine = static_cast<float>(height) + 25.0f;
    attract_CreditsRoll.speed = p[1];
    attract_CreditsRoll.end = attract_CreditsRoll.firstLine + 3718.0f;
    break;
  }
  default: // 0 and 18 to 22
    break;
  }
}
} // namespace

// Codes 16 and 26 count too, although they start an overlay and the credits roll; 17 does not, so
// the camera still updates on its tick.
bool attract_IsCameraCommand(uint32_t code)
{
  return (code >= 1 && code <= 14) || code == 16 || (code >= 23 && code <= 26);
}

// An empty keyword matches the table's last entry, so a blank line is accepted and its delay still
// counts.
const AttractCommandDef* attract_FindCommand(const char* keyword)
{
  char upper[12];
  size_t n = 0;
  for (; n < sizeof upper - 1 && keyword[n]; ++n)
    upper[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(keyword[n])));
  if (keyword[n]) // longer than any keyword
    return nullptr;
  upper[n] = 0;
  for (const AttractCommandDef& d : attract_Commands)
    if (std::strcmp(d.keyword, upper) == 0)
      return &d;
  return nullptr;
}

uint32_t attract_ScriptLineCount(const void* data, uint32_t size)
{
  if (!data || size < ATTRACT_SCRIPT_HEAD_BYTES)
    return 0;
  uint16_t count;
  std::memcpy(&count, data, 2);
  return count;
}

AttractScriptError attract_PrepareScript(const void* data, uint32_t size, AttractCommand* out)
{
  const uint32_t count = attract_ScriptLineCount(data, size);
  if (count == 0)
    return ATTRACT_EMPTY;
  const auto* base = static_cast<const uint8_t*>(data);
  uint32_t at = ATTRACT_SCRIPT_HEAD_BYTES;
  uint16_t tick = 1;
  for (uint32_t i = 0; i < count; ++i)
  {
    // at never exceeds size, because the checks here come before at moves on, so the unsigned
    // subtraction cannot wrap.
    if (size - at < ATTRACT_LINE_HEAD_BYTES)
    {
      std::printf("ATTRACT SCRIPT ENDS BEFORE LINE %u OF %u\n", i + 1, count);
      return ATTRACT_SHORT;
    }
    const uint8_t* line = base + at;
    const int32_t number = Read32(line);
    const float delay = ReadFloat(line + 4);
    char keyword[12];
    std::memcpy(keyword, line + 8, sizeof keyword);
    const int32_t params = Read32(line + 20);
    if (!std::memchr(keyword, 0, sizeof keyword))
    {
      std::printf("ATTRACT SCRIPT LINE %d HAS NO END TO ITS KEYWORD\n", number);
      return ATTRACT_BAD_KEYWORD;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(delay >= 0.0f && delay < 4294967296.0f))
    {
      std::printf("ATTRACT SCRIPT LINE %d HAS A BAD DELAY\n", number);
      return ATTRACT_BAD_DELAY;
    }
    const AttractCommandDef* def = attract_FindCommand(keyword);
    if (!def)
    {
      std::printf("UNKNOWN COMMAND IN ATTRACT SCRIPT, CHECK LINE NUMBER %d\n", number);
      return ATTRACT_UNKNOWN_COMMAND;
    }
    if (params != def->paramCount)
    {
      std::printf("ATTRACT SCRIPT LINE %d HAS %d PARAMETERS, IT SHOULD HAVE %d\n", number, params,
                  def->paramCount);
      return ATTRACT_WRONG_COUNT;
    }
    at += ATTRACT_LINE_HEAD_BYTES;
    if ((size - at) / 4 < def->paramCount)
    {
      std::printf("ATTRACT SCRIPT LINE %d ENDS BEFORE ITS PARAMETERS\n", number);
      return ATTRACT_SHORT;
    }
    // Delays drop their fraction and add up: delays of 10, 0 and 5.9 give start ticks 11, 11 and
    // 16. The sum is kept to 16 bits.
    tick = static_cast<uint16_t>(tick + static_cast<uint32_t>(delay));
    out[i].def = def;
    out[i].params = reinterpret_cast<const float*>(base + at);
    out[i].startTick = tick;
    out[i].code = def->code;
    at += 4u * def->paramCount;
  }
  return ATTRACT_OK;
}

bool attract_LoadScript(int index)
{
  attract_ClearScript();
  // Both marks are taken before loading, so a failure can give back the object and the records
  // together.
  void* const heapMark = level_GetMark();
  const ObjectMark objectMark = obsys_GetMark();
  AttractScriptError error = ATTRACT_NO_OBJECT;
  AttractCommand* commands = nullptr;
  uint32_t count = 0;
  const void* object =
      index >= 0 && index < ATTRACT_SCRIPT_COUNT ? obsys_Load(attract_ScriptNames[index]) : nullptr;
  if (object)
  {
    // The object's header sits directly before its data; the low 24 bits of kindSize are the size.
    const auto* header = static_cast<const LoadedObjectHeader*>(object) - 1;
    const uint32_t size = header->kindSize & 0x00FFFFFF;
    count = attract_ScriptLineCount(object, size);
    // ATTRACT_SHORT stands if the count check below fails. With a size of 100 bytes, 96 remain
    // after the head, room for 4 lines at most.
    error = count == 0 ? ATTRACT_EMPTY : ATTRACT_SHORT;
    // A count the object cannot hold is refused before its records are allocated.
    if (count && (size - ATTRACT_SCRIPT_HEAD_BYTES) / ATTRACT_LINE_HEAD_BYTES >= count)
    {
      commands = static_cast<AttractCommand*>(level_Alloc(count * sizeof(AttractCommand)));
      error = commands ? attract_PrepareScript(object, size, commands) : ATTRACT_NO_MEMORY;
    }
  }
  script.lastError = error;
  if (error != ATTRACT_OK)
  {
    level_Release(heapMark);
    if (objectMark != OBSYS_BAD_MARK)
      obsys_Release(objectMark);
    return false;
  }
  attract_SetScript(commands, count);
  return true;
}

void attract_SetScript(AttractCommand* commands, uint32_t count)
{
  script.commands = commands;
  script.count = commands ? count : 0;
  script.next = 0;
}

AttractScriptError attract_LastScriptError()
{
  return script.lastError;
}

int attract_RunScript(uint32_t tick)
{
  const bool paused = Paused();
  int ran = 0;
  bool camera = false;
  // The test is for equality, so the caller must not skip a start tick: a command whose tick is
  // passed over stays at next and holds back all that follow. Commands that share a tick run
  // together, in script order.
  if (!paused)
    while (script.next < script.count && script.commands[script.next].startTick == tick)
    {
      const AttractCommand& c = script.commands[script.next++];
      Execute(c);
      camera = camera || attract_IsCameraCommand(c.code);
      ++ran;
    }
  // A camera command takes the place of the normal update for this tick. While paused no command
  // runs, so the camera still updates but the overlay stands still.
  if (!camera)
  {
    camera_Update();
    if (!paused)
      attract_UpdateOverlay();
  }
  return ran;
}

void attract_ClearScript()
{
  script.commands = nullptr;
  script.count = 0;
  script.next = 0;
}

const AttractCommand* attract_ScriptCommands()
{
  return script.commands;
}

uint32_t attract_ScriptCommandCount()
{
  return script.count;
}

uint32_t attract_ScriptNextCommand()
{
  return script.next;
}
