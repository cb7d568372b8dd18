// sky.cpp -- the sky panorama: the window, its pieces, the brightness zones and the drawing.
#include "boat/game/sky.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"

namespace
{
// Holds what the tracks share: a sky is present, the base height is -175, the colour factors and
// switch level are 1, and set B's upper row is never drawn flat.
constexpr SkyRecord Record(uint32_t kind, uint8_t reuseA, uint8_t reuseB, uint8_t darkA,
                           float offset)
{
  return SkyRecord{kind,   {reuseA, reuseB},   {darkA, 0}, 1, -175.0f,
                   offset, {1.0f, 1.0f, 1.0f}, 1.0f,       0};
}

// Steps of the brightness zones and the frames a change takes.
constexpr float BRIGHTEN = 1.33f;
// The two steps do not cancel out: a full darkening from 1 gives 0.67, and a full brightening from
// there gives 0.67 x 1.33 = 0.8911.
constexpr float DARKEN = 0.67f;
constexpr float ZONE_FRAMES = 1200.0f;

// Racer 0 is player 0; any other object, a null one included, counts as player 1.
int PlayerOf(const WorldOb* ob)
{
  return ob != nullptr && ob->racer.get() == &racer_Table[0] ? 0 : 1;
}

const SkyRecord& CurrentRecord()
{
  const int t = track_Current >= 0 && track_Current < TRACK_COUNT ? track_Current : 0;
  return sky_Records[t];
}

// Clamped before the cast, because converting an out-of-range float to an integer is undefined.
// The result is truncated, so 0.5 gives 127.
uint8_t Byte(float v)
{
  const float b = 255.0f * v;
  return b <= 0.0f ? 0 : (b >= 255.0f ? 255 : static_cast<uint8_t>(b));
}

// Rebuilds the packed colour from factor x level. Alpha must be 0..255. With factors of 1, level
// 0.67 and alpha 255, each channel is 170 and the tint is 0xFFAAAAAA.
void Tint(SkyBrightness& p, uint32_t alpha)
{
  p.tint = alpha << 24 | static_cast<uint32_t>(Byte(p.factor[0] * p.level)) << 16 |
           static_cast<uint32_t>(Byte(p.factor[1] * p.level)) << 8 | Byte(p.factor[2] * p.level);
}

void Window(float h, float o)
{
  SkyState& s = sky_State;
  s.halfW = gfx_Projection.halfWidth;
  s.halfH = gfx_Projection.halfHeight;
  s.pivot = h;
  s.offset = o;
  s.centre[0] = 256.0f;
  // The window's middle lies h above the centre, so a level view looks at v = 256 + o, close to
  // the seam between the two rows. Track 0 gives 261.
  s.centre[1] = 256.0f + h + o;
  // Order is top left, bottom left, bottom right, top right. sky_BuildPieces takes corner 0 as the
  // top left when it works out the screen offset.
  const float c[4][2] = {{-s.halfW, -s.halfH - h},
                         {-s.halfW, s.halfH - h},
                         {s.halfW, s.halfH - h},
                         {s.halfW, -s.halfH - h}};
  std::memcpy(s.corner, c, sizeof(c));
}

bool Shown()
{
  return sky_State.loaded && !sky_State.noSky && !sky_State.tunnel;
}

// Loads one set's six tiles; false (and nothing kept) when one is missing.
bool LoadSet(int track, int set, bool reuse)
{
  const char letter = track_Table[track].waterLetters[0];
  for (int i = 0; i < SKY_TILES; ++i)
  {
    char name[12];
    sky_TileName(letter, set, i, reuse, name);
    sky_State.tiles[set][i] = static_cast<TmuTexture*>(obsys_Load(name));
    // Tiles loaded before the missing one are still in the table here; sky_LoadTexture releases
    // their memory and clears the set.
    if (sky_State.tiles[set][i] == nullptr)
      return false;
  }
  return true;
}

// Drops the pointers only. The memory goes back through obsys_Release or with whatever owns it.
void ClearSet(int set)
{
  for (TmuTexture*& t : sky_State.tiles[set])
    t = nullptr;
}
} // namespace

// Tracks 0 to 12: kind 2 on 0, 3 and 5; every track but 9 reuses set A's lower row; 2, 10 and 11
// draw set A's upper row flat.
const SkyRecord sky_Records[13] = {
    Record(2, 1, 1, 0, 5.0f),   Record(1, 1, 0, 0, 3.5f),    Record(1, 1, 0, 1, -14.4f),
    Record(2, 1, 1, 0, 14.0f),  Record(1, 1, 0, 0, 14.0f),   Record(2, 1, 1, 0, 16.0f),
    Record(1, 1, 0, 0, 31.0f),  Record(1, 1, 0, 0, 7.0588f), Record(1, 1, 0, 0, 7.0f),
    Record(1, 0, 0, 0, -45.0f), Record(1, 1, 0, 1, 14.0f),   Record(1, 1, 0, 1, 7.0588f),
    Record(1, 1, 0, 0, 3.5f),
};

SkyState sky_State;
SkyBrightness sky_Players[2];
int32_t sky_ViewPlayer;

// With reuse, tiles 3..5 take the digits of 0..2. Letter Q, set 1, tile 4 gives "TQTSKY__B12" with
// reuse and "TQTSKY__B15" without. The eleven characters and the terminator fill out exactly.
void sky_TileName(char letter, int set, int tile, bool reuse, char out[12])
{
  std::memcpy(out, "T.TSKY__.1.", 12);
  out[1] = letter;
  out[8] = set == 0 ? 'A' : 'B';
  out[10] = static_cast<char>('1' + (reuse ? tile % 3 : tile));
}

int sky_Init()
{
  std::memset(&sky_State, 0, sizeof(sky_State));
  return 1;
}

void sky_LoadTexture(int track, int setAOnly)
{
  SkyState& s = sky_State;
  if (track < 0 || track >= TRACK_COUNT || !sky_Records[track].hasSky)
  {
    // The last track's tiles are not this one's.
    sky_Unload();
    s.noSky = 1;
    return;
  }
  const SkyRecord& r = sky_Records[track];
  s.noSky = 0;
  s.loaded = 0;
  // Taken before either set loads, so one release undoes a partial load of A or of both.
  const ObjectMark mark = obsys_GetMark();
  if (!LoadSet(track, 0, r.reuse[0] != 0))
  {
    obsys_Release(mark);
    ClearSet(0);
    return;
  }
  // Set A is enough to draw with. While this flag is 1, sky_DrawBackdrop stays on set A and
  // sky_OnSwitch ignores its tripwires.
  s.setBMissing = 1;
  s.loaded = 1;
  if (setAOnly)
    return;
  if (r.kind != 2)
  {
    ClearSet(1);
    return;
  }
  if (!LoadSet(track, 1, r.reuse[1] != 0))
  {
    // Everything since the mark goes, set A's tiles with it: the sky stays off.
    obsys_Release(mark);
    ClearSet(0);
    ClearSet(1);
    s.loaded = 0;
    return;
  }
  s.setBMissing = 0;
}

void sky_Unload()
{
  sky_State.loaded = 0;
  sky_State.setBMissing = 1;
  sky_State.pieceCount = 0;
  ClearSet(0);
  ClearSet(1);
}

void sky_Prepare(float baseHeight, float heightOffset)
{
  sky_State.tunnel = 0;
  Window(baseHeight, heightOffset);
  sky_State.pieceCount = 0;
  for (SkyBrightness& p : sky_Players)
  {
    p.set = 0;
    // The top byte is the current fade, passed back in so that only the colour is recomputed.
    Tint(p, p.tint >> 24);
  }
}

void sky_Load(int)
{
  const int track = track_Current >= 0 && track_Current < TRACK_COUNT ? track_Current : 0;
  sky_LoadTexture(track, 0);
  const SkyRecord& r = sky_Records[track];
  for (SkyBrightness& p : sky_Players)
    p = SkyBrightness{};
  sky_Prepare(r.baseHeight, r.heightOffset);
  // sky_Prepare has just tinted from zeroed levels and factors, so the tint is built again once
  // the record's values are in, this time opaque.
  for (SkyBrightness& p : sky_Players)
  {
    std::memcpy(p.factor, r.factor, sizeof(p.factor));
    p.level = r.switchLevel;
    p.target = r.switchLevel;
    Tint(p, 255);
  }
}

// Window reads the projection's half sizes when called, so a changed projection reaches the sky
// through this call or sky_Prepare. The centre also returns to the level view until the next
// sky_SetViewAngles.
void sky_SetTrackHeight()
{
  const SkyRecord& r = CurrentRecord();
  Window(r.baseHeight, r.heightOffset);
}

void sky_BuildPieces(float minX, float maxX, float minY, float maxY, float rollSin, float rollCos)
{
  SkyState& s = sky_State;
  s.pieceCount = 0;
  const float cx = s.centre[0], cy = s.centre[1];
  float rows[3] = {minY, maxY, 0};
  int rowCount = 1;
  // Only the seam at 256 splits the rows. Anything above 0 or below 512 stays in the piece of the
  // nearer row.
  if (minY < 256.0f && 256.0f < maxY)
  {
    rows[1] = 256.0f;
    rows[2] = maxY;
    rowCount = 2;
  }
  float x0 = minX;
  // First tile boundary strictly right of minX, so no strip is empty: 100 gives 256, 256 gives
  // 512, -10 gives 0. A box from 100 to 612 is cut at 256 and 512 into three columns.
  float cut = (std::floor(minX / 256.0f) + 1.0f) * 256.0f;
  while (x0 < maxX && s.pieceCount < SKY_MAX_PIECES)
  {
    const float x1 = cut < maxX ? cut : maxX;
    for (int r = 0; r < rowCount && s.pieceCount < SKY_MAX_PIECES; ++r)
    {
      SkyPiece& p = s.pieces[s.pieceCount++];
      const float y0 = rows[r], y1 = rows[r + 1];
      const float uv[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
      for (int k = 0; k < 4; ++k)
      {
        p.v[k].u = uv[k][0];
        p.v[k].v = uv[k][1];
        // Back by -roll about the centre: the texel under the screen point.
        const float dx = uv[k][0] - cx, dy = uv[k][1] - cy;
        p.v[k].x = cx + dx * rollCos + dy * rollSin;
        p.v[k].y = cy - dx * rollSin + dy * rollCos;
      }
      // The midpoint decides the tile because the edges lie on boundaries. fmod keeps the sign,
      // hence the correction: -256..0 has midpoint -128, which becomes 640, column 2.
      float mx = std::fmod(0.5f * (x0 + x1), 768.0f);
      if (mx < 0.0f)
        mx += 768.0f;
      const int column = mx < 256.0f ? 0 : (mx < 512.0f ? 1 : 2);
      p.tile = 0.5f * (y0 + y1) < 256.0f ? 3 + column : column;
    }
    x0 = x1;
    cut += 256.0f;
  }
  // The window's top-left corner lands on pixel (0, 0): turned back by -roll, the turned
  // corner is the unturned one.
  s.screenOffset[0] = -(cx + s.corner[0][0]);
  s.screenOffset[1] = -(cy + s.corner[0][1]);
}

void sky_SetViewAngles(int yaw, int pitch, int roll)
{
  SkyState& s = sky_State;
  if (!Shown())
    return;
  SkyBrightness& p = sky_Players[sky_ViewPlayer == 1 ? 1 : 0];
  // The brightness advances one step per call for the view's player, and stands still while the
  // sky is hidden.
  if (p.direction != 0)
  {
    p.level += p.step;
    // Summed float steps need not hit the target exactly, so reaching or passing it snaps the
    // level and ends the change.
    if ((p.direction < 0 && p.level <= p.target) || (p.direction > 0 && p.level >= p.target))
    {
      p.level = p.target;
      p.direction = 0;
    }
    Tint(p, p.tint >> 24);
  }
  // The halved yaw wraps at 65536, which is about 3072 texels or four panorama widths, so the
  // picture does not jump at the wrap.
  const float x = static_cast<float>((yaw / 2) & 0xFFFF) * SKY_YAW_TEXELS;
  const float y = static_cast<float>(static_cast<int16_t>(pitch)) * SKY_PITCH_TEXELS;
  s.centre[0] = 256.0f + x;
  s.centre[1] = 256.0f + s.pivot + s.offset + y;
  const float sn = roll == 0 ? 0.0f : math_Sin(roll), cs = roll == 0 ? 1.0f : math_Cos(roll);
  float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
  for (const auto& c : s.corner)
  {
    // Turns the corners by +roll. sky_BuildPieces undoes this with the same sine and cosine, so
    // the two formulas must stay inverses.
    const float px = s.centre[0] + c[0] * cs - c[1] * sn;
    const float py = s.centre[1] + c[0] * sn + c[1] * cs;
    minX = std::fmin(minX, px);
    maxX = std::fmax(maxX, px);
    minY = std::fmin(minY, py);
    maxY = std::fmax(maxY, py);
  }
  sky_BuildPieces(minX, maxX, minY, maxY, sn, cs);
}

void sky_SetFade(float fade)
{
  SkyBrightness& p = sky_Players[sky_ViewPlayer == 1 ? 1 : 0];
  // Replaces the alpha; later tints carry it on until the next fade.
  Tint(p, Byte(fade));
}

void sky_DrawBackdrop()
{
  const SkyState& s = sky_State;
  const SkyBrightness& p = sky_Players[sky_ViewPlayer == 1 ? 1 : 0];
  if (!Shown())
  {
    // A track without a sky gets the player's tint as its background; a failed load or a tunnel
    // gets the plain clear.
    if (s.noSky)
      gfx_ClearScreen(p.tint >> 16 & 0xFF, p.tint >> 8 & 0xFF, p.tint & 0xFF);
    else
      gfx_ClearScreenNow();
    return;
  }
  const SkyRecord& r = CurrentRecord();
  const int set = p.set == 1 && !s.setBMissing ? 1 : 0;
  rstate_Push();
  rstate_Reset();
  const int depth = gfx_SetDepthMode(0);
  rstate_SetConstantColor(p.tint);
  for (int i = 0; i < s.pieceCount; ++i)
  {
    const SkyPiece& piece = s.pieces[i];
    TmuTexture* texture = s.tiles[set][piece.tile];
    const bool upper = piece.tile >= 3;
    const bool mirrored = upper && r.reuse[set];
    const bool flat = mirrored && r.darkUpper[set];
    if (flat)
    {
      rstate_Push();
      rstate_SetConstantColor(s.upperColor);
      rstate_SetColorCombine(1, 0, 1, 2, 0);
    }
    tex_Bind(texture);
    tex_SetClamp(texture, 0, 0);
    // This mean lies inside the piece, never on its right edge, so floor finds the right repeat:
    // 768..1024 gives 853.3, one turn, and u runs 0..256.
    const float meanU = (piece.v[0].u + piece.v[1].u + piece.v[2].u) / 3.0f;
    const float turns = std::floor(meanU / 768.0f);
    ScreenVertex out[4] = {};
    for (int k = 0; k < 4; ++k)
    {
      float u = piece.v[k].u - 768.0f * turns - 256.0f * static_cast<float>(piece.tile % 3);
      float v = upper ? piece.v[k].v : piece.v[k].v - 256.0f;
      v = std::fmin(std::fmax(v, -655.0f), 910.0f);
      // Flipping puts the seam's 256 at 0, the row where the lower tile starts, so the two rows
      // meet on the same texels.
      if (mirrored)
        v = 256.0f - v;
      // 256 is one past the last texel, so a piece's far edge is pulled back to 255.
      if (u == 256.0f)
        u = 255.0f;
      if (v == 256.0f)
        v = 255.0f;
      out[k].x = piece.v[k].x + s.screenOffset[0];
      // The panorama's y runs down, the back end's screen y up from the bottom edge.
      out[k].y = 2.0f * s.halfH - (piece.v[k].y + s.screenOffset[1]);
      out[k].oow = 1.0f;
      out[k].s0 = u;
      out[k].t0 = v;
      out[k].oow0 = 1.0f;
    }
    ps2draw_Sky(4, out);
    if (flat)
      rstate_Pop(1);
  }
  gfx_SetDepthMode(depth);
  rstate_Pop(1);
}

void sky_OnBrighten(WorldOb* ob, int, int)
{
  SkyBrightness& p = sky_Players[PlayerOf(ob)];
  if (!(p.level < 1.0f))
    return;
  // Works from the level of the moment, so a wire crossed during a change starts a new one from
  // there: 0.67 heads for 0.8911, 0.9 is capped at 1.
  p.target = std::fmin(1.0f, p.level * BRIGHTEN);
  p.direction = 1;
  p.step = (p.target - p.level) / ZONE_FRAMES;
}

void sky_OnDarken(WorldOb* ob, int, int)
{
  SkyBrightness& p = sky_Players[PlayerOf(ob)];
  if (!(p.level > SKY_DARKEST))
    return;
  // The floor stops repeated wires from reaching black: 0.06 x 0.67 = 0.0402 becomes 0.05.
  p.target = std::fmax(SKY_DARKEST, p.level * DARKEN);
  p.direction = -1;
  p.step = -(p.level - p.target) / ZONE_FRAMES;
}

void sky_OnSwitch(WorldOb* ob, int set, int)
{
  const SkyRecord& r = CurrentRecord();
  SkyBrightness& p = sky_Players[PlayerOf(ob)];
  // Crossing a wire for the set already showing must not reset the brightness.
  if (r.kind != 2 || sky_State.setBMissing || p.set == set)
    return;
  p.set = set;
  p.target = 1.0f;
  p.level = r.switchLevel;
  // Cancels a zone change in progress. With no direction the level stays at the switch level,
  // whatever the target says.
  p.direction = 0;
  p.step = 0;
  std::memcpy(p.factor, r.factor, sizeof(p.factor));
  Tint(p, p.tint >> 24);
}

// Driving backwards reverses both wires: back over the second goes in again, back over the first
// comes out.
void sky_OnTunnel(WorldOb*, int wire, int forward)
{
  // Forward over the first wire goes in, forward over the second comes out.
  sky_State.tunnel = (wire == 0) == (forward != 0) ? 1 : 0;
}
