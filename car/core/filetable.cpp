// filetable.cpp -- the game file table: names, reserved sizes and flags by file index, apart
// from the slots so that the data tools build and check against the same rows.
#include <array>
#include <cstdio>
#include <cstring>

#include "car/core/res.h"

namespace
{
constexpr const char* FONT_NAMES[16] = {
    "debug", "digitlg", "digitmd", "digitsm", "digitxl", "hudlg",     "hudmd", "hudsm",
    "hudxl", "hudxxl",  "menulg",  "menumd",  "menusm",  "menutitle", "pak",   "test"};
constexpr const char* FRONT_END_NAMES[24] = {
    "attract",   "interface",    "selcar",    "selcirc",   "selcom",    "selopt",
    "seltrk",    "hud",          "hudbattle", "hudcom",    "hudlogo",   "hudmulti",
    "hudstunt",  "targetsnopak", "hiscore",   "weapons",   "wings",     "vehicles",
    "targetst1", "targetst2",    "targetst3", "targetst4", "targetst5", "targetst6"};
constexpr const char* LANGUAGE_NAMES[6] = {"texte", "texts", "texti", "textg", "textd", "textf"};

// Bytes reserved per file: the quoted sizes kept, the others ours, each at least what the data
// tools generate (mkkeshdata refuses a file larger than its row). No value is a multiple of
// 2,048, so every buffer rounds up.
constexpr std::array<uint32_t, RES_FILE_COUNT> ReservedSizes()
{
  std::array<uint32_t, RES_FILE_COUNT> r{};
  constexpr uint32_t messages[6] = {11704, 12283, 12101, 12409, 12337, 12514};
  for (int i = 0; i < 6; ++i)
    r[i] = messages[i];
  r[6] = 651908;
  r[7] = 65537;
  // Font texture sets share the 200,000-byte text heap: each holds its page pictures alone.
  for (int i = 8; i < 24; ++i)
    r[i] = 4097;
  for (int i = 24; i < 40; ++i)
    r[i] = 16385;
  for (int i = 40; i < 64; ++i)
    r[i] = 1048577;
  r[41] = 3154236;
  for (int i = RES_FIRST_CAR; i < RES_FIRST_PAINT_JOB; ++i)
    r[i] = 1572865;
  for (int i = RES_FIRST_PAINT_JOB; i < RES_FIRST_TRACK; ++i)
    r[i] = 131073;
  for (int i = RES_FIRST_TRACK; i < RES_FIRST_WORLDS; ++i)
    r[i] = 2621441;
  r[RES_FIRST_TRACK + 5] = 3062404;
  for (int i = RES_FIRST_WORLDS; i < RES_FIRST_ROAD; ++i)
    r[i] = 1048577;
  for (int i = RES_FIRST_ROAD; i < RES_FIRST_PATH; ++i)
    r[i] = 524289;
  for (int i = RES_FIRST_PATH; i < RES_FIRST_PATH_BACK; ++i)
    r[i] = 65537;
  r[RES_FIRST_PATH + 18] = 1218;
  // The backward path sets hold the forward sets' points in the other order.
  for (int i = RES_FIRST_PATH_BACK; i < RES_FILE_COUNT; ++i)
    r[i] = 65537;
  return r;
}
constexpr std::array<uint32_t, RES_FILE_COUNT> RESERVED = ReservedSizes();
static_assert(RESERVED[0] == 11704 && RESERVED[1] == 12283 && RESERVED[5] == 12514 &&
              RESERVED[6] == 651908 && RESERVED[41] == 3154236 && RESERVED[238] == 3062404 &&
              RESERVED[308] == 1218);
constexpr bool NoneAligned()
{
  for (uint32_t v : RESERVED)
    if (v == 0 || v % RES_BUFFER_ALIGN == 0)
      return false;
  return true;
}
static_assert(NoneAligned());

constexpr std::array<uint8_t, RES_FILE_COUNT> DisplayFlags()
{
  std::array<uint8_t, RES_FILE_COUNT> d{};
  for (int i = 8; i < 24; ++i)
    d[i] = 1;
  for (int i = 40; i < 252; ++i)
    d[i] = 1;
  return d;
}
constexpr std::array<uint8_t, RES_FILE_COUNT> KeepFlags()
{
  std::array<uint8_t, RES_FILE_COUNT> k{};
  for (int i = 0; i < 6; ++i)
    k[i] = 1;
  return k;
}
constexpr std::array<uint8_t, RES_FILE_COUNT> HAS_DISPLAY = DisplayFlags();
constexpr std::array<uint8_t, RES_FILE_COUNT> KEEP_SIZE = KeepFlags();

struct NameTable
{
  char text[RES_FILE_COUNT][32];
  const char* names[RES_FILE_COUNT];

  NameTable()
  {
    int n = 0;
    auto add = [&](const char* a, const char* b)
    {
      const size_t la = std::strlen(a), lb = std::strlen(b);
      std::memcpy(text[n], a, la);
      std::memcpy(text[n] + la, b, lb + 1); // the longest name has 19 characters
      names[n] = text[n];
      ++n;
    };
    for (const char* l : LANGUAGE_NAMES)
      add(l, ".lzs");
    add("HighScore", ".rom");
    add("Select", ".rom");
    for (const char* f : FONT_NAMES)
      add(f, "fonttex.lzs");
    for (const char* f : FONT_NAMES)
      add(f, "fontdat.lzs");
    for (const char* f : FRONT_END_NAMES)
      add(f, ".lzs");
    char buf[24];
    for (int c = 1; c <= 13; ++c)
    {
      std::snprintf(buf, sizeof buf, "car%d", c);
      add(buf, ".lzs");
    }
    for (int c = 1; c <= 13; ++c)
      for (int p = 1; p <= 12; ++p)
      {
        std::snprintf(buf, sizeof buf, "car%dpj%d", c, p);
        add(buf, ".lzs");
      }
    for (const char* suffix : {".lzs", "worlds.lzs", "road.lzs", "path.lzs"})
      for (const char* t : g_trackNames)
        add(t, suffix);
    for (int t = 1; t <= 6; ++t)
    {
      std::snprintf(buf, sizeof buf, "track%d", t);
      add(buf, "pathback.lzs");
    }
  }
};

} // namespace

const char* const g_trackNames[RES_TRACK_COUNT] = {
    "track1", "track2", "track3", "track4", "track5",   "track6", "dm1",
    "dm2",    "dm3",    "dm4",    "dm5",    "dm6",      "dm7",    "dm8",
    "stunt1", "stunt2", "stunt3", "stunt4", "obstacle1"};

namespace
{
const NameTable& Names()
{
  static const NameTable table;
  return table;
}

} // namespace

const GameFileTable g_gameFileTable = {Names().names, RESERVED.data(), HAS_DISPLAY.data(),
                                       KEEP_SIZE.data()};
