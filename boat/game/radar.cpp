// radar.cpp -- the radar: the map's checks, its window and the static level; the load, the
// per-frame composition into the two radar textures, the panel with its blips, dot, static and
// frame.
#include "boat/game/radar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/game/hud.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racer.h"
#include "port/texture.h"

namespace
{
// How far one tripwire crossing moves the static level's target, on a level scale of 0 to 1; Step
// picks the entry from the handler's arg.
constexpr float STEPS[3] = {0.33f, 0.5f, 0.85f};
constexpr uint32_t LOCAL_PLAYER = 0x2; // racer flag of this machine's player

int32_t Get32(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

// Any arg is accepted: values below 0 take the first step and values above 2 the last, so -1 gives
// 0.33 and 7 gives 0.85.
float Step(int arg)
{
  return STEPS[arg < 0 ? 0 : (arg > 2 ? 2 : arg)];
}

// The gate shared by the three tripwire handlers. A boat without a racer, or one whose racer lacks
// the LOCAL_PLAYER flag, leaves the static level alone.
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
  // Five parts are enough for a 128-pixel window: starting at pixel 10 it cuts into 22, 32, 32, 32
  // and 10.
  while (length > 0 && n < 5)
  {
    // The second modulo keeps the result in 0..31 for negative positions too, where C++'s % alone
    // would give a negative remainder.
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
  // The grid may use fewer entries than the table holds but never more, so every (column, row)
  // index computed later stays inside the table. The product is taken in 64 bits so that it cannot
  // overflow.
  if (n <= 0 || tw <= 0 || th <= 0 || int64_t{tw} * th > n)
    return false;
  // Widened to 64 bits so that a huge tile count cannot wrap round and pass the size test below.
  const uint64_t tableEnd = RADAR_HEADER_BYTES + uint64_t{4} * static_cast<uint32_t>(n);
  if (tableEnd > size)
    return false;
  const uint64_t area = size - tableEnd;
  for (int32_t i = 0; i < n; ++i)
  {
    const int32_t offset = Get32(b + RADAR_HEADER_BYTES + 4 * static_cast<size_t>(i));
    if (offset == -1)
      continue;
    // A tile is 32 x 32 one-byte palette indices, so all 1024 bytes from its offset must lie in
    // the pixel area.
    if (offset < 0 || static_cast<uint64_t>(offset) + RADAR_TILE * RADAR_TILE > area)
      return false;
  }
  // Map sizes in pixels must stay inside 32-bit arithmetic.
  if (int64_t{tw} * RADAR_TILE > 0x7FFFFFFF || int64_t{th} * RADAR_TILE > 0x7FFFFFFF)
    return false;
  if ((reinterpret_cast<uintptr_t>(b) & 3) != 0)
    return false; // the tile table is read as words
  // The map is filled only once every check has passed. Its pointers refer into the object itself,
  // nothing is copied, so the object must stay loaded as long as the map is used.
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
  // Map y grows downwards while world z grows the other way, hence the subtraction.
  const float my = originY - RADAR_MAP_SCALE * z;
  // The window is centred ten map pixels ahead of the boat, not on it. At heading 0, lx is 0 and
  // ly is -10, so the centre is (mx, my - 10).
  const float lx = -10.0f * math_Sin(heading);
  const float ly = -10.0f * math_Cos(heading);
  centre[0] = mx - lx;
  centre[1] = my + ly;
  *w = RadarWindow{};
  // Far off the map the truncations would overflow: such a window is wholly outside anyway.
  const float limit = 1e9f;
  // Written as a negated "less than" so that a NaN position also ends up here as an empty window.
  if (!(std::fabs(mx) < limit && std::fabs(my) < limit))
  {
    w->empty = 1;
    return;
  }
  // Position and offset are truncated separately, so the whole-pixel window can lie a pixel or so
  // away from the float centre that the blips use.
  w->left = static_cast<int32_t>(mx) - 64 - static_cast<int32_t>(lx);
  w->top = static_cast<int32_t>(my) - 64 + static_cast<int32_t>(ly);
  const int64_t right = int64_t{w->left} + RADAR_WINDOW, bottom = int64_t{w->top} + RADAR_WINDOW;
  // The cuts count the window's columns and rows that hang over each map edge. With left = -20,
  // cutLeft is 20 and reading starts at map pixel 0; on a 512-pixel-wide map, left = 400 gives
  // cutRight = 16.
  w->cutLeft =
      w->left < 0 ? static_cast<int32_t>(std::min<int64_t>(-int64_t{w->left}, RADAR_WINDOW)) : 0;
  w->cutRight = right > map.width
                    ? static_cast<int32_t>(std::min<int64_t>(right - map.width, RADAR_WINDOW))
                    : 0;
  w->cutTop =
      w->top < 0 ? static_cast<int32_t>(std::min<int64_t>(-int64_t{w->top}, RADAR_WINDOW)) : 0;
  w->cutBottom = bottom > map.height
                     ? static_cast<int32_t>(std::min<int64_t>(bottom - map.height, RADAR_WINDOW))
                     : 0;
  // The sums matter for a map smaller than the window, which can be cut on both sides at once.
  // Past this test at least one pixel of map remains in each direction.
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
      // The tile table runs from the map's bottom row of tiles upwards, hence the flipped row
      // number. The cuts above keep px and lowest inside the map, so the entry is valid.
      const int32_t entry =
          px / RADAR_TILE + (map.tilesHigh - 1 - lowest / RADAR_TILE) * map.tilesWide;
      const int32_t offset = map.tiles[entry];
      // A tile's pixel rows are also stored from the bottom up. On a map 4 x 4 tiles in size, px =
      // 10 and lowest = 37 pick entry 8 and add (31 - 5) * 32 + 10 = 842 to its offset.
      p.offset = offset < 0 ? -1
                            : offset + (RADAR_TILE - 1 - lowest % RADAR_TILE) * RADAR_TILE +
                                  px % RADAR_TILE;
      px += widths[c];
    }
    py += heights[r];
  }
}

// Compares squared distances, which spares a square root; a boat exactly on the radius still
// counts as visible.
bool radar_BlipVisible(const float centre[2], const float p[2])
{
  const float dx = p[0] - centre[0], dy = centre[1] - p[1];
  return dx * dx + dy * dy <= RADAR_BLIP_RADIUS_SQUARED;
}

// Must run once per frame, since the rates and the burst's timing are counted in frames;
// hud_UpdateRadar does this before composing the window.
void radar_StepStatic()
{
  RadarStatic& s = radar_Static;
  switch (s.mode)
  {
  case RADAR_BURST:
    // Three frames rise, the level holds through count 9, two frames fall and count 12 restores
    // the saved state. From level 0 the amplitude is 0.69, so the level climbs by 0.2277 a frame
    // to about 0.683, drops back to about 0.228 and then returns to 0.
    ++s.burstCounter;
    if (s.burstCounter >= 1 && s.burstCounter <= 3)
      s.level += s.amplitude * 0.33f;
    else if (s.burstCounter == 10 || s.burstCounter == 11)
      s.level -= s.amplitude * 0.33f;
    else if (s.burstCounter >= 12)
    {
      // The burst itself leaves target and rate alone, so a ramp it interrupted carries on from
      // the saved level.
      s.mode = s.savedMode;
      s.level = s.savedLevel;
    }
    break;
  case 1:
    s.level += s.rate;
    if (s.level >= s.target)
    {
      // Landing exactly on the target matters: the zone handlers compare the level with 0.0f and
      // 1.0f for equality.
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
    // Forward from level 0 with arg 1, the target is 0.5 and the rate about 0.0083, reached in
    // some 60 frames.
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
    // Crossing backwards fades ten times more slowly than the forward rise. The rate is negative
    // because mode -1 adds it to the level.
    s.rate = -(s.level - s.target) * 0.0016666667f; // 600 frames
  }
}

// The mirror of the static zone: forward lowers the level and backward raises it, both over about
// 60 frames.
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
  // A burst that starts during another keeps the first one's saved mode and level; otherwise the
  // raised level would be restored as the normal one.
  if (s.mode != RADAR_BURST)
  {
    s.savedMode = s.mode;
    s.savedLevel = s.level;
    s.mode = RADAR_BURST;
  }
  s.burstCounter = 0;
  // Scaled by the room left below 1: the three rises add 0.99 * 0.69 of that room, so a burst
  // cannot push the level past full static.
  s.amplitude = (1.0f - s.level) * 0.69f;
}

// ---- the loaded radar ----------------------------------------------------------------------

const float radar_Origins[RADAR_TRACKS][2] = {
    {327, 1282}, {304, 1406}, {143, 565}, {223, 1004}, {258, 574}, {30, 2384}, {206, 1491},
    {424, 824},  {1551, 746}, {0, 0},     {332, 150},  {234, 116}, {244, 109}};

RadarState radar_State;

namespace
{
constexpr uint32_t EXTRA_CRAFT = 4; // the physics set-up's use of an ambient craft
constexpr float GREYS[4] = {100, 0, 50, 255};
// The quads' corners about the panel and their texture coordinates.
constexpr float CORNERS[4][2] = {{-64, -64}, {-64, 64}, {64, 64}, {64, -64}};
constexpr float TEXELS[4][2] = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};

// FillQuads sets the parts of these vertices that stay constant at load; drawing then changes only
// positions and, for the map quad, colour and alpha.
ScreenVertex s_mapQuad[4];
ScreenVertex s_staticQuad[4];

// Puts a coordinate on a sixteenth-of-a-pixel grid: 10.04 becomes trunc(161.14) / 16 = 10.0625.
float Snap(float v)
{
  return std::trunc(16.0f * v + 0.5f) / 16.0f;
}

// Clamps before converting, because casting a float outside the integer's range is undefined. The
// negated test sends NaN to 0.
uint32_t Byte(float v)
{
  return !(v > 0.0f) ? 0u : (v >= 255.0f ? 255u : static_cast<uint32_t>(v));
}

// (x, y) turned by the 16-bit angle h as the panel turns the map: x cos h + y sin h,
// y cos h - x sin h.
void Turn(float x, float y, int32_t h, float* outX, float* outY)
{
  const float c = math_Cos(h), s = math_Sin(h);
  *outX = x * c + y * s;
  *outY = y * c - x * s;
}

void FillQuads()
{
  for (int i = 0; i < 4; ++i)
    for (ScreenVertex* v : {&s_mapQuad[i], &s_staticQuad[i]})
    {
      *v = ScreenVertex{};
      v->r = v->g = v->b = 255.0f;
      v->ooz = 1.0f;
      v->a = 255.0f;
      v->oow = 1.0f;
      v->s0 = v->s1 = TEXELS[i][0];
      v->t0 = v->t1 = TEXELS[i][1];
    }
}

int Track()
{
  return track_Current >= 0 && track_Current < RADAR_TRACKS ? track_Current : 0;
}

RacerRecord* Player()
{
  return &racer_Table[static_cast<uint32_t>(race_State.viewedHuman) % RACER_COUNT];
}

// Must use the same scale, origin and flipped z as hud_ComputeRadarTiles, or the blips would drift
// off the map beneath them.
void MapPosition(const WorldOb& ob, float p[2])
{
  p[0] = RADAR_MAP_SCALE * ob.orient.pos[0] + radar_State.origin[0];
  p[1] = radar_State.origin[1] - RADAR_MAP_SCALE * ob.orient.pos[2];
}

// The mask picture's header (the 40 bytes before its palette): 128 x 128, two bytes a pixel.
bool MaskFits(const uint8_t* header)
{
  uint32_t w[7];
  std::memcpy(w, header, sizeof(w));
  return w[3] == 2 && w[5] == RADAR_WINDOW && w[6] == RADAR_WINDOW;
}

// Each slot is marked empty after it is freed, so a partly filled pair or a second call is
// harmless.
void FreeCompositions()
{
  for (int32_t& slot : radar_State.composition)
  {
    if (slot != RADAR_NO_TEXTURE)
      texFree(slot);
    slot = RADAR_NO_TEXTURE;
  }
}

void Blip(const WorldOb& ob, int32_t heading, int32_t playerHeading, const float rgb[3],
          float alpha)
{
  RadarState& s = radar_State;
  float p[2];
  MapPosition(ob, p);
  if (!radar_BlipVisible(s.centre, p))
    return;
  float x, y;
  // The y difference is flipped because map y runs down and the panel's y runs up. Turning by the
  // player's negated heading matches the turn of the map quad.
  Turn(p[0] - s.centre[0], s.centre[1] - p[1], -playerHeading, &x, &y);
  mesh3d_SetSpriteColor(rgb[0], rgb[1], rgb[2], alpha, 0);
  mesh3d_DrawSprite(s.blip, playerHeading - heading, Snap(s.panel[0] + x), Snap(s.panel[1] + y),
                    1.0f, 1.0f);
}

// Splits the quad along the diagonal from corner 0 to corner 2, as the draw functions take three
// vertices at a time.
void Triangles(ScreenVertex* quad, void (*draw)(const ScreenVertex*))
{
  const ScreenVertex a[3] = {quad[0], quad[1], quad[2]};
  const ScreenVertex b[3] = {quad[0], quad[2], quad[3]};
  draw(a);
  draw(b);
}
} // namespace

void radar_MapName(int track, char out[12])
{
  const int t = track >= 0 && track < RADAR_TRACKS ? track : 0;
  // The name is exactly 11 characters, which with the terminator fills the 12-byte buffer.
  std::snprintf(out, 12, "R%cWRADA_A90", track_Table[t].waterLetters[0]);
}

void radar_ComposeWindow(const RadarMap& map, const RadarWindow& w, uint8_t* texels)
{
  if (w.empty)
  {
    for (int k = 0; k < RADAR_WINDOW * RADAR_WINDOW; ++k)
      texels[4 * k] = texels[4 * k + 1] = texels[4 * k + 2] = 0;
    return;
  }
  // The texture's first row is the panel's lowest, so the window's lowest row written comes
  // first, above the rows the map's lower edge cuts off.
  uint8_t* out = texels + 4 * (w.cutBottom * RADAR_WINDOW + w.cutLeft);
  // Pieces are stored from the top row down, so they are walked in reverse to write the lowest
  // first.
  for (int r = w.rows - 1; r >= 0; --r)
    for (int j = 0; j < w.pieces[r][0].height; ++j)
    {
      for (int c = 0; c < w.columns; ++c)
      {
        const RadarPiece& p = w.pieces[r][c];
        // The piece's offset names its lowest pixel row, and adding 32 bytes per step moves one
        // row up within the tile.
        const uint8_t* row = p.offset < 0 ? nullptr : map.pixels + p.offset + j * RADAR_TILE;
        for (int i = 0; i < p.width; ++i, out += 4)
        {
          const uint8_t* rgb = row ? map.palette + 4 * row[i] : nullptr;
          out[0] = rgb ? rgb[0] : 0;
          out[1] = rgb ? rgb[1] : 0;
          out[2] = rgb ? rgb[2] : 0;
        }
      }
      // Skips this row's right cut and the next row's left cut together. With cutLeft = 20 and
      // cutRight = 0, 108 texels are written and 20 skipped, 128 in all.
      out += 4 * (w.cutLeft + w.cutRight);
    }
}

bool radar_BlipColour(const RacerRecord& r, uint32_t frame, float rgb[3])
{
  if (r.flags & RACER_FLAG_LOCAL)
    return false;
  const bool human = (r.flags & RACER_FLAG_HUMAN) != 0;
  // Such a human racer's blip alternates between red and white, four frames each. Other humans
  // stay red and non-humans are green.
  const bool white = human && (r.physBoat.controlFlags & PHYS_CTRL_HUMAN) && frame % 8 >= 4;
  rgb[0] = human ? 1.0f : 0.0f;
  rgb[1] = human ? (white ? 1.0f : 0.0f) : 1.0f;
  rgb[2] = white ? 1.0f : 0.0f;
  return true;
}

// Blends between neighbouring greys so that the shading stays fixed on the panel while the quad
// turns. At h = 0 corner 0 has grey 100; a quarter turn later it stands where corner 1 was and has
// that corner's 0; halfway it is about 50.
float radar_CornerGrey(uint16_t h, int corner)
{
  const int q = h >> 14;
  const float f = static_cast<float>(h & 16383);
  return f / 16384.0f * GREYS[(q + corner + 1) & 3] +
         (16383.0f - f) / 16383.0f * GREYS[(q + corner) & 3];
}

void hud_LoadRadar()
{
  RadarState& s = radar_State;
  // The radar stays off until the last step of the load has succeeded, so every early return
  // leaves the update and draw functions idle.
  radar_On = 0;
  s = RadarState{};
  s.composition[0] = s.composition[1] = RADAR_NO_TEXTURE;
  FillQuads();
  char name[12];
  const int track = Track();
  radar_MapName(track, name);
  s.origin[0] = radar_Origins[track][0];
  s.origin[1] = radar_Origins[track][1];
  const uint32_t free = levelheap_BytesFree();
  s.object = obsys_Load(name);
  if (!s.object)
    return;
  std::printf("Loaded radar map '%s' of size: %i bytes.\n", name,
              static_cast<int>(free - levelheap_BytesFree()));
  // The object's header lies directly before its data; the low 24 bits of kindSize serve as the
  // size that the map is checked against.
  const auto* header = static_cast<const LoadedObjectHeader*>(s.object) - 1;
  if (!radar_ParseMap(s.object, header->kindSize & 0x00FFFFFF, &s.map))
  {
    std::printf("HUD: radar map '%s' does not fit its size, radar off.\n", name);
    return;
  }
  uint8_t maskHeader[40];
  s.mask = static_cast<const uint8_t*>(obsys_LoadRaw("THWHUD_MP60", maskHeader, nullptr));
  if (!s.mask || !MaskFits(maskHeader))
    return;
  s.texture = tex_DownloadKind2("***********", RADAR_WINDOW, RADAR_WINDOW, 14, nullptr,
                                const_cast<uint8_t*>(s.map.palette), -1);
  if (!s.texture)
    return;
  for (int32_t& slot : s.composition)
  {
    slot = texCreateEmpty(RADAR_WINDOW, RADAR_WINDOW);
    if (slot == RADAR_NO_TEXTURE)
    {
      FreeCompositions();
      return;
    }
    // The mask's value halved: the GS takes 128 as opaque.
    uint8_t* texels = texGetEntry(slot)->image + TEX_EMPTY_PIXELS_OFFSET;
    // Alpha is written here once and radar_ComposeWindow touches only the colours, so the mask's
    // shape holds for every later frame.
    for (int k = 0; k < RADAR_WINDOW * RADAR_WINDOW; ++k)
      texels[4 * k + 3] = static_cast<uint8_t>(s.mask[2 * k + 1] >> 1);
  }
  s.staticTexture = static_cast<TmuTexture*>(obsys_Load("THWHUD_SA50"));
  // From this point on a failure must also give back the two composition slots.
  if (!s.staticTexture)
  {
    FreeCompositions();
    return;
  }
  radar_Static = RadarStatic{};
  s.blip = static_cast<Mesh3dObject*>(obsys_Load("GHWRADAPLH0"));
  s.frame = static_cast<Mesh3dObject*>(obsys_Load("GHWRADAFRH0"));
  if (!s.blip || !s.frame)
  {
    FreeCompositions();
    return;
  }
  radar_On = 1;
}

// The radar's textures and objects belong to the level heap's release that follows (or came
// before: a later race's failed HUD load still finds the last race's state); only forgotten.
void hud_UnloadRadar()
{
  radar_On = 0;
  radar_State = RadarState{};
  // Clearing the state leaves 0 in the slots, which would read as a real texture, so they are
  // marked empty explicitly.
  radar_State.composition[0] = radar_State.composition[1] = RADAR_NO_TEXTURE;
}

void hud_UpdateRadar(float dx, float dy)
{
  if (!radar_On)
    return;
  radar_StepStatic();
  radar_State.panel[0] = Snap(RADAR_PANEL_X + dx);
  radar_State.panel[1] = Snap(RADAR_PANEL_Y + dy);
  hud_DrawRadar(0);
}

void hud_DrawRadar(int32_t mode)
{
  RadarState& s = radar_State;
  if (!radar_On || mode != 0)
    return;
  const RacerRecord* player = Player();
  const WorldOb* ob = player->worldOb.get();
  if (!ob)
    return;
  // The window and centre are kept in the state: the window is composed below, and the centre
  // places the blips when the panel is drawn.
  hud_ComputeRadarTiles(s.map, ob->orient.pos[0], ob->orient.pos[2], player->physBoat.yaw,
                        s.origin[0], s.origin[1], &s.window, s.centre);
  const int32_t slot = s.composition[s.buffer];
  uint8_t* image = texGetEntry(slot)->image;
  if (!image)
    return;
  // The radar texture is pointed at the picture composed now, and the buffer flips so that the
  // next frame writes into the other one.
  s.texture->portIndex = slot;
  s.buffer ^= 1;
  radar_ComposeWindow(s.map, s.window, image + TEX_EMPTY_PIXELS_OFFSET);
}

// Draws back to front: map, blips, the player's dot, static, frame. tint holds five floats: red,
// green, blue, alpha and a fifth value used for the constant colour and the frame.
void hud_DrawRadarPanel(const float* tint)
{
  RadarState& s = radar_State;
  if (!radar_On)
    return;
  const float alpha = tint[3], fifth = tint[4];
  const RacerRecord* player = Player();
  const int32_t heading = player->physBoat.yaw;
  // The map turns against the player's heading; the cast wraps the negative angle into 16 bits, so
  // 0x1000 becomes 0xF000.
  const auto h = static_cast<uint16_t>(-heading);

  rstate_SetColorCombine(3, 1, 0, 1, 0);
  rstate_SetAlphaCombine(3, 4, 1, 0, 0);
  rstate_SetConstantColor(Byte(255.0f * fifth) << 24 | 0xFFFFFFu);
  tex_SetClamp(s.texture, 1, 1);
  tex_Bind(s.texture);
  // Until a window was composed (a player without a boat object has none) the radar texture
  // names no picture and the map quad would be drawn untextured.
  const bool composed = s.texture->portIndex != RADAR_NO_TEXTURE;
  for (int i = 0; i < 4 && composed; ++i)
  {
    float x, y;
    Turn(CORNERS[i][0], CORNERS[i][1], h, &x, &y);
    ScreenVertex& v = s_mapQuad[i];
    v.x = Snap(s.panel[0] + x - gfx_Projection.screenOffsetX);
    v.y = Snap(s.panel[1] + y - gfx_Projection.screenOffsetY);
    v.r = v.g = v.b = radar_CornerGrey(h, i);
    v.a = 255.0f * alpha;
  }
  // The back end colours sprite triangles with the sprite colour alone: the quad's alpha.
  mesh3d_SetSpriteColor(1, 1, 1, alpha, 0);
  if (composed)
    Triangles(s_mapQuad, ps2draw_Sprite);

  // The previous depth mode is kept and put back once the blips and the dot are drawn.
  const int depth = gfx_SetDepthMode(0);
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    float rgb[3];
    if (r && r->worldOb.get() && radar_BlipColour(*r, gameloop_FrameCounter, rgb))
      Blip(*r->worldOb.get(), r->physBoat.yaw, heading, rgb, alpha);
  }
  for (void* n = list_First(&phys_State.list); n; n = list_Next(&phys_State.list, n))
  {
    const auto* craft = static_cast<const PhysBoat*>(n);
    const float blue[3] = {0, 0, 1};
    if (craft->useKind == static_cast<int32_t>(EXTRA_CRAFT) && craft->worldOb.get())
      Blip(*craft->worldOb.get(), craft->yaw, heading, blue, alpha);
  }
  if (gameloop_FrameCounter & 8)
  {
    mesh3d_SetSpriteColor(1, 1, 1, alpha, 0);
    // The dot blinks, eight frames on and eight off, and needs no turning: the view centre is ten
    // pixels ahead of the boat at every heading, so the boat always falls ten pixels below the
    // panel's middle.
    mesh3d_DrawSprite(s.blip, 0, s.panel[0], s.panel[1] - 10.0f, 1.0f, 1.0f);
  }
  gfx_SetDepthMode(depth);
  if (radar_Static.level > 0.0f)
    hud_DrawRadarStatic(s.panel[0], s.panel[1], radar_Static.level);
  mesh3d_SetSpriteColor(tint[0], tint[1], tint[2], alpha, fifth);
  mesh3d_DrawSprite(s.frame, 0, s.panel[0], s.panel[1], 1.0f, 0.98f);
}

void hud_DrawRadarStatic(float x, float y, float intensity)
{
  RadarState& s = radar_State;
  float i = intensity;
  // Full static is steady; anything less flickers with a sine that repeats every 16 frames, scaled
  // by a random draw. At intensity 0.5, with sine and draw both 1, the result is 0.5 + 0.225 =
  // 0.725.
  if (i != 1.0f)
    i = std::fmin(1.0f, i + i * math_Sin(static_cast<int32_t>(4096u * gameloop_FrameCounter)) *
                                rand_Float() * 0.45f);
  tex_SetClamp(s.staticTexture, 1, 1);
  tex_Bind(s.staticTexture);
  rstate_SetColorCombine(3, 8, 1, 1, 0);
  rstate_SetAlphaCombine(3, 1, 1, 1, 0);
  rstate_SetConstantColor(Byte(255.0f * i) << 24 | 0xFFFFFFu);
  // The angle carries over from frame to frame and wraps at 16 bits, so the static picture jumps
  // to a new rotation on each draw.
  radar_Static.angle = static_cast<uint16_t>(radar_Static.angle + rand_Range(11111, 47391));
  const float jx = 8.0f * rand_Float() - 4.0f;
  const float jy = 8.0f * rand_Float() - 4.0f;
  for (int k = 0; k < 4; ++k)
  {
    float tx, ty;
    Turn(CORNERS[k][0], CORNERS[k][1], radar_Static.angle, &tx, &ty);
    s_staticQuad[k].x = Snap(x + jx + tx - gfx_Projection.screenOffsetX);
    s_staticQuad[k].y = Snap(y + jy + ty - gfx_Projection.screenOffsetY);
  }
  Triangles(s_staticQuad, ps2draw_Radar);
}
