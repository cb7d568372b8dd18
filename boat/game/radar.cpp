// radar.cpp -- the radar map's checks, its window and the static level.
#include "boat/game/radar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "boat/engine/math.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"

namespace
{
constexpr float STEPS[3] = {0.33f, 0.5f, 0.85f};
constexpr uint32_t LOCAL_PLAYER = 0x2; // racer flag of this machine's player

int32_t Get32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

float Step(int arg)
{
  return STEPS[arg < 0 ? 0 : (arg > 2 ? 2 : arg)];
}

bool Acts(const WorldOb* ob)
{
  if (!radar_On || ob == nullptr)
    return false;
  const RacerRecord* r = ob->racer.get();
  return r != nullptr && (r->flags & LOCAL_PLAYER) != 0;
}

// Cuts [from, from + length) along the 32-pixel grid into at most five parts.
int Cut(int32_t from, int32_t length, int32_t out[5])
{
  int n = 0;
  int32_t at = from;
  while (length > 0 && n < 5)
  {
    const int32_t mod = ((at % RADAR_TILE) + RADAR_TILE) % RADAR_TILE;
    const int32_t w = length < RADAR_TILE - mod ? length : RADAR_TILE - mod;
    out[n++] = w;
    at += w;
    length -= w;
  }
  return n;
}
} // namespace

RadarStatic radar_Static;
int32_t radar_On;

bool radar_ParseMap(const void* data, size_t size, RadarMap* map)
{
  if (data == nullptr || size < RADAR_HEADER_BYTES)
    return false;
  const auto* b = static_cast<const uint8_t*>(data);
  const int32_t n = Get32(b), tw = Get32(b + 4), th = Get32(b + 8);
  if (n <= 0 || tw <= 0 || th <= 0 || int64_t{tw} * th > n)
    return false;
  const uint64_t tableEnd = RADAR_HEADER_BYTES + uint64_t{4} * static_cast<uint32_t>(n);
  if (tableEnd > size)
    return false;
  const uint64_t area = size - tableEnd;
  for (int32_t i = 0; i < n; ++i)
  {
    const int32_t offset = Get32(b + RADAR_HEADER_BYTES + 4 * static_cast<size_t>(i));
    if (offset == -1)
      continue;
    if (offset < 0 || static_cast<uint64_t>(offset) + RADAR_TILE * RADAR_TILE > area)
      return false;
  }
  // Map sizes in pixels must stay inside 32-bit arithmetic.
  if (int64_t{tw} * RADAR_TILE > 0x7FFFFFFF || int64_t{th} * RADAR_TILE > 0x7FFFFFFF)
    return false;
  if ((reinterpret_cast<uintptr_t>(b) & 3) != 0)
    return false; // the tile table is read as words
  map->palette = b + 12;
  map->tiles = reinterpret_cast<const int32_t*>(b + RADAR_HEADER_BYTES);
  map->pixels = b + tableEnd;
  map->tileCount = n;
  map->tilesWide = tw;
  map->tilesHigh = th;
  map->width = tw * RADAR_TILE;
  map->height = th * RADAR_TILE;
  return true;
}

void hud_ComputeRadarTiles(const RadarMap& map, float x, float z, int32_t heading, float originX,
                           float originY, RadarWindow* w, float centre[2])
{
  const float mx = RADAR_MAP_SCALE * x + originX;
  const float my = originY - RADAR_MAP_SCALE * z;
  const float lx = -10.0f * math_Sin(heading);
  const float ly = -10.0f * math_Cos(heading);
  centre[0] = mx - lx;
  centre[1] = my + ly;
  *w = RadarWindow{};
  // Far off the map the truncations would overflow: such a window is wholly outside anyway.
  const float limit = 1e9f;
  if (!(std::fabs(mx) < limit && std::fabs(my) < limit))
  {
    w->empty = 1;
    return;
  }
  w->left = static_cast<int32_t>(mx) - 64 - static_cast<int32_t>(lx);
  w->top = static_cast<int32_t>(my) - 64 + static_cast<int32_t>(ly);
  const int64_t right = int64_t{w->left} + RADAR_WINDOW, bottom = int64_t{w->top} + RADAR_WINDOW;
  w->cutLeft = w->left < 0 ? static_cast<int32_t>(std::min<int64_t>(-int64_t{w->left}, RADAR_WINDOW)) : 0;
  w->cutRight = right > map.width ? static_cast<int32_t>(std::min<int64_t>(right - map.width, RADAR_WINDOW)) : 0;
  w->cutTop = w->top < 0 ? static_cast<int32_t>(std::min<int64_t>(-int64_t{w->top}, RADAR_WINDOW)) : 0;
  w->cutBottom =
      bottom > map.height ? static_cast<int32_t>(std::min<int64_t>(bottom - map.height, RADAR_WINDOW)) : 0;
  if (w->cutLeft >= RADAR_WINDOW || w->cutRight >= RADAR_WINDOW || w->cutTop >= RADAR_WINDOW ||
      w->cutBottom >= RADAR_WINDOW || w->cutLeft + w->cutRight >= RADAR_WINDOW ||
      w->cutTop + w->cutBottom >= RADAR_WINDOW)
  {
    w->empty = 1;
    return;
  }
  const int32_t x0 = w->left + w->cutLeft, y0 = w->top + w->cutTop;
  int32_t widths[5], heights[5];
  w->columns = Cut(x0, RADAR_WINDOW - w->cutLeft - w->cutRight, widths);
  w->rows = Cut(y0, RADAR_WINDOW - w->cutTop - w->cutBottom, heights);
  int32_t py = y0;
  for (int r = 0; r < w->rows; ++r)
  {
    int32_t px = x0;
    const int32_t lowest = py + heights[r] - 1;
    for (int c = 0; c < w->columns; ++c)
    {
      RadarPiece& p = w->pieces[r][c];
      p.width = widths[c];
      p.height = heights[r];
      const int32_t entry = px / RADAR_TILE + (map.tilesHigh - 1 - lowest / RADAR_TILE) * map.tilesWide;
      const int32_t offset = map.tiles[entry];
      p.offset = offset < 0 ? -1
                            : offset + (RADAR_TILE - 1 - lowest % RADAR_TILE) * RADAR_TILE + px % RADAR_TILE;
      px += widths[c];
    }
    py += heights[r];
  }
}

bool radar_BlipVisible(const float centre[2], const float p[2])
{
  const float dx = p[0] - centre[0], dy = centre[1] - p[1];
  return dx * dx + dy * dy <= RADAR_BLIP_RADIUS_SQUARED;
}

void radar_StepStatic()
{
  RadarStatic& s = radar_Static;
  switch (s.mode)
  {
  case RADAR_BURST:
    ++s.burstCounter;
    if (s.burstCounter >= 1 && s.burstCounter <= 3)
      s.level += s.amplitude * 0.33f;
    else if (s.burstCounter == 10 || s.burstCounter == 11)
      s.level -= s.amplitude * 0.33f;
    else if (s.burstCounter >= 12)
    {
      s.mode = s.savedMode;
      s.level = s.savedLevel;
    }
    break;
  case 1:
    s.level += s.rate;
    if (s.level >= s.target)
    {
      s.level = s.target;
      s.mode = 0;
    }
    break;
  case -1:
    s.level += s.rate;
    if (s.level <= s.target)
    {
      s.level = s.target;
      s.mode = 0;
    }
    break;
  default:
    break;
  }
}

void hud_OnRadarStaticZone(WorldOb* ob, int arg, int forward)
{
  if (!Acts(ob))
    return;
  RadarStatic& s = radar_Static;
  if (forward)
  {
    if (s.level == 1.0f)
      return;
    s.target = std::fmin(1.0f, s.level + Step(arg));
    s.mode = 1;
    s.rate = (s.target - s.level) / 60.0f;
  }
  else
  {
    if (s.level == 0.0f)
      return;
    s.target = std::fmax(0.0f, s.level - Step(arg));
    s.mode = -1;
    s.rate = -(s.level - s.target) * 0.0016666667f; // 600 frames
  }
}

void hud_OnRadarClearZone(WorldOb* ob, int arg, int forward)
{
  if (!Acts(ob))
    return;
  RadarStatic& s = radar_Static;
  if (forward)
  {
    if (s.level == 0.0f)
      return;
    s.target = std::fmax(0.0f, s.level - Step(arg));
    s.mode = -1;
    s.rate = -(s.level - s.target) / 60.0f;
  }
  else
  {
    if (s.level == 1.0f)
      return;
    s.target = std::fmin(1.0f, s.level + Step(arg));
    s.mode = 1;
    s.rate = (s.target - s.level) / 60.0f;
  }
}

void hud_OnRadarBurst(WorldOb* ob, int, int)
{
  if (!Acts(ob))
    return;
  RadarStatic& s = radar_Static;
  if (s.mode != RADAR_BURST)
  {
    s.savedMode = s.mode;
    s.savedLevel = s.level;
    s.mode = RADAR_BURST;
  }
  s.burstCounter = 0;
  s.amplitude = (1.0f - s.level) * 0.69f;
}
