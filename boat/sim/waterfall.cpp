// waterfall.cpp -- waterfall records, their frames and bounds, texture sets, the per-frame stamp,
// the mist queue and the roar.
#include "boat/sim/waterfall.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/particle.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/rand.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"
#include "boat/sim/game.h"
#include "console/base/fuzz_mark.h"

namespace
{
// Keeps the table of waterfalls and turns each record into a sheet of triangles and a row of mist
// quads at its foot. waterfall_Create fixes the local frame, the fall path, the grid size and the
// bounds; waterfall_BuildSheet then lights the grid and bakes it into packets once.
// waterfall_DrawSheet replays those packets with a moving scroll and queues the record for mist,
// and waterfall_DrawVisible draws that queue and empties it, so it has to follow the sheet pass.
// The mist reuses the light fraction and foot depth that the build left in the record.
constexpr float kLipSpeed = 40.0f;
// Forward distance between rows at the lip's speed, before the build pulls the lower rows closer
// together.
constexpr float kRowSpacing = 15.0f;
// The forward lip speed is kept below -kMinForward so that a vertical fall keeps finite rows.
constexpr float kMinForward = 1.0f / 64.0f;

Waterfall s_falls[WATERFALL_MAX];
void* s_textures[4];
float s_fade;
uint8_t s_fadeByte;
Waterfall* s_mist[WATERFALL_MIST_QUEUE];
int s_mistCount;
bool s_mistWarned;
bool s_packetsWarned;
uint32_t s_mistTriangles;
// One offset per mist quad, filled at start-up so that a quad keeps its own phase and rise from
// frame to frame. Its length is what limits a fall to 100 quads.
float s_random[100];

// Fills the four slots with fallbacks: a missing edge texture becomes the sheet's, and without a
// sheet texture all three sheet slots stay null. With a count of 2, for example, slot 1 is
// list[1], slot 2 is list[0] and the mist slot is null.
void TakeTextures(void** out, void** list, int count)
{
  for (int i = 0; i < 4; ++i)
    out[i] = nullptr;
  if (count >= 4)
    out[3] = list[3];
  if (count < 1 || !list[0])
    return;
  out[0] = list[0];
  out[1] = count >= 2 && list[1] ? list[1] : list[0];
  out[2] = count >= 3 && list[2] ? list[2] : list[0];
}

// While either pause flag is set the stamp comes from the pause counter. waterfall_DrawSheet
// compares stamps for equality, so values from the two counters are not ordered against each
// other.
uint32_t Stamp()
{
  return (gameloop_PauseFlags[0] || gameloop_PauseFlags[1]) ? gameloop_PauseCounter
                                                            : gameloop_DrawCounter;
}
} // namespace

int waterfall_SoundOn;

int waterfall_Startup()
{
  // Records are wiped without waterfall_Remove, so sector links are not undone here;
  // waterfall_UnloadAll is the call that drops live falls.
  for (Waterfall& w : s_falls)
    w = Waterfall{};
  for (void*& t : s_textures)
    t = nullptr;
  s_fade = 0.0f;
  s_fadeByte = 0;
  s_mistCount = 0;
  s_mistWarned = false;
  s_packetsWarned = false;
  waterfall_SoundOn = 0;
  for (float& r : s_random)
    r = 2.0f * rand_Float() - 1.0f;
  return 1;
}

// Sets the defaults for falls added later. A fall already in the table keeps the pointers it
// copied in waterfall_Add.
void waterfall_SetTextures(void** textures, int count)
{
  TakeTextures(s_textures, textures, count);
}

void waterfall_SetOwnTextures(Waterfall* w, void** textures, int count)
{
  if (w)
    TakeTextures(w->textures, textures, count);
}

Waterfall* waterfall_Add(const float* lip, const float* direction, uint32_t flags, float width,
                         float height)
{
  // Written as negated comparisons so that a NaN size is refused too.
  if (!(width > 0.0f) || !(height > 0.0f))
    return nullptr;
  for (Waterfall& w : s_falls)
    if (!w.inUse)
    {
      // The record is cleared and given its textures before waterfall_Create, which touches
      // neither inUse nor the texture slots.
      w = Waterfall{};
      w.inUse = 1;
      std::memcpy(w.textures, s_textures, sizeof(s_textures));
      waterfall_Create(&w, lip, direction, flags, width, height);
      return &w;
    }
  return nullptr;
}

void waterfall_Create(Waterfall* w, const float* p, const float* d, uint32_t flags, float width,
                      float height)
{
  w->drawStamp = gameloop_DrawCounter - 2;
  // Set one frame's step back, so a fall drawn in the frame it was made scrolls by one step.
  w->scrollStamp = gameloop_DrawCounter - 2;
  std::memcpy(w->lip, p, 12);
  std::memcpy(w->direction, d, 12);
  w->width = width;
  w->height = height;
  w->flags = flags;
  w->invHeight = 1.0f / height;

  // Unit ground direction of the flow; a purely vertical direction has none, so world +z stands
  // in.
  float dx = d[0], dz = d[2];
  const float hl = std::sqrt(dx * dx + dz * dz);
  if (hl > 0.0f)
  {
    dx /= hl;
    dz /= hl;
  }
  else
  {
    dx = 0.0f;
    dz = 1.0f;
  }
  // The rows are the local axes in world space: across, up, and against the flow. A flow along
  // world +z gives (-1,0,0), (0,1,0), (0,0,-1), so water moves towards negative local z.
  const float rot[9] = {-dz, 0.0f, dx, 0.0f, 1.0f, 0.0f, -dx, 0.0f, -dz};
  std::memcpy(w->rot, rot, sizeof(rot));
  std::memcpy(w->pos, p, 12);

  // Local (y, z) of the direction: y is the world y, z = -(dx, dz) . d.
  float ly = d[1];
  float lz = rot[6] * d[0] + rot[8] * d[2];
  const float l2 = std::sqrt(ly * ly + lz * lz);
  if (l2 > 0.0f)
  {
    ly /= l2;
    lz /= l2;
  }
  else
  {
    ly = 0.0f;
    lz = 1.0f;
  }
  // The direction's length has no effect, as it was normalised above. For d = (0,-3,4) the local
  // direction is (-0.6,-0.8), giving a lip velocity of (-24,-32).
  float vy = ly * kLipSpeed;
  float vz = lz * kLipSpeed;
  if (vz > -kMinForward)
    vz = -kMinForward;
  w->lipVelocity[0] = vy;
  w->lipVelocity[1] = vz;
  // Positive root of vy*T - 16*T*T = -height, the time to reach the foot. With vy = -24 and a
  // height of 16 it is (-24 + 40) / 32 = 0.5.
  const float T = (vy + std::sqrt(vy * vy + 64.0f * height)) / 32.0f;
  w->fallTime = T;

  tws_Init(&w->tws, w, 2);
  // The sector record is centred halfway along the forward travel, which is -vz*T long.
  w->tws.x = p[0] + dx * (-0.5f * vz * T);
  w->tws.z = p[2] + dz * (-0.5f * vz * T);
  const float cx = p[0] - 0.5f * width * dz - w->tws.x;
  const float cz = p[2] + 0.5f * width * dx - w->tws.z;
  // Distance from that centre to one end of the lip, which makes a circle round the whole ground
  // rectangle between lip and foot. Position and radius must be set before the membership update.
  w->tws.radius = std::sqrt(cx * cx + cz * cz);
  sector_UpdateWaterMembership(&w->tws);

  w->rowTime = -kRowSpacing / vz;
  // Decided in floating point: a damaged record's width can be past any int (or infinite).
  const float across = width / 60.0f;
  // One column per started 60 units: a width of 150 gives 3 columns of 50. From 1200 up the result
  // is 21, which triggers the warning and the clamp below.
  int columns = across < static_cast<float>(WATERFALL_MAX_COLUMNS) ? static_cast<int>(across) + 1
                                                                   : WATERFALL_MAX_COLUMNS + 1;
  // Two columns at least, so that the first and last edge textures each have a column of their
  // own.
  if (columns < 2)
    columns = 2;
  if (columns > WATERFALL_MAX_COLUMNS)
  {
    columns = WATERFALL_MAX_COLUMNS;
    std::printf("WARNING: Waterfall too wide. Truncated.\n");
  }
  w->columns = static_cast<uint8_t>(columns);
  // Taken from the clamped count, so a fall that is too wide keeps its full width with wider
  // columns.
  w->columnWidth = width / static_cast<float>(columns);
  // Rows 0 and 1 both lie on the lip and row r is at time (r-1)*rowTime, so the 2 puts the last
  // row at or past the foot. T = 0.5 with a row time of 15/32 gives 3 rows, the last at 0.94.
  const float rows = T / w->rowTime + 2.0f;
  w->rows = rows < 65535.0f ? static_cast<uint16_t>(rows) : 65535;
  w->scrollU = w->scrollV = 0.0f;

  // The bounds reach two row steps beyond the last row, which is at rows - 1.
  const float n = static_cast<float>(w->rows + 1);
  const float tn = w->rowTime * n;
  const float ybot = vy * tn - 16.0f * tn * tn;
  const float half = 0.5f * ((flags & WATERFALL_WIDE) ? width + 30.0f : width);
  w->boundCount = 8;
  // The bits of i pick the side: 1 for across, 2 for down, 4 for forward. Corner 5 is (half, 0,
  // -15n).
  for (int i = 0; i < 8; ++i)
  {
    w->boundBox[i][0] = (i & 1) ? half : -half;
    w->boundBox[i][1] = (i & 2) ? ybot : 0.0f;
    w->boundBox[i][2] = (i & 4) ? -kRowSpacing * n : 0.0f;
  }
  w->boundCentre[0] = 0.0f;
  w->boundCentre[1] = ybot / 2.0f;
  w->boundCentre[2] = -7.5f * n;
  const float ry = w->boundCentre[1], rz = w->boundCentre[2];
  w->boundRadius = std::sqrt(half * half + ry * ry + rz * rz);
}

// A removed fall must also leave the mist queue, because waterfall_DrawMist does not test inUse.
// The last entry fills the gap, which keeps the queue dense but changes its order.
void waterfall_Remove(Waterfall* w)
{
  if (!w || !w->inUse)
    return;
  tws_Clear(&w->tws);
  for (int i = 0; i < s_mistCount; ++i)
    if (s_mist[i] == w)
    {
      s_mist[i] = s_mist[--s_mistCount];
      break;
    }
  w->inUse = 0;
}

void waterfall_UnloadAll()
{
  for (Waterfall& w : s_falls)
    if (w.inUse)
      waterfall_Remove(&w);
  s_mistCount = 0;
}

// Expects a fade from 0 to 1, since a product outside a byte's range has no defined conversion;
// 0.5 becomes 127.
void waterfall_SetFade(float fade)
{
  s_fade = fade;
  s_fadeByte = static_cast<uint8_t>(255.0f * fade);
}

float waterfall_GetFade()
{
  return s_fade;
}

namespace
{
// The lights of the sheet: those of the sectors it overlaps near enough to its bounds, then the
// colour and light of its central sector at its fraction.
void SetSheetLights(Waterfall* w, const float* centre)
{
  for (auto* l = static_cast<const TwsLink*>(list_First(&w->tws.links)); l;
       l = static_cast<const TwsLink*>(list_Next(&w->tws.links, l)))
  {
    const Sector* s = l->sector.get();
    const SectorCache* c = s ? s->cache.get() : nullptr;
    if (!c)
      continue;
    for (auto* k = static_cast<const TwsLink*>(list_First(&c->lights)); k;
         k = static_cast<const TwsLink*>(list_Next(&c->lights, k)))
    {
      const TwsRecord* r = k->record.get();
      if (!r || !r->owner)
        continue;
      Light* light = &static_cast<WorldLight*>(r->owner.get())->light;
      // Measured in the ground plane, so a light far above or below the fall still counts.
      const float dx = light->position[0] - centre[0], dz = light->position[2] - centre[2];
      if (std::sqrt(dx * dx + dz * dz) < light->range + w->boundRadius)
        mesh3d_AddLight(light);
    }
  }
  const Sector* s = w->tws.sector.get();
  const SectorCache* c = s ? s->cache.get() : nullptr;
  if (!c)
    return;
  // Kept in the record because waterfall_DrawMist lights the mist with the same fraction. A fall
  // without a central sector cache leaves it as it was.
  w->lightFraction = sector_GetFraction(s, w->tws.x, w->tws.z);
  if (c->colorA && (c->sameColor || c->colorB))
    sector_ApplyColor(c, w->lightFraction);
  sector_ApplyLights(c, w->lightFraction);
}

// The fuzz build leaves this and Rotate without coverage hooks.
FUZZ_NO_HOOKS void ToWorld(const Waterfall* w, const float* local, float* out)
{
  for (int k = 0; k < 3; ++k)
    out[k] = w->pos[k] + w->rot[k] * local[0] + w->rot[3 + k] * local[1] + w->rot[6 + k] * local[2];
}

// ToWorld without the translation, for directions such as normals.
FUZZ_NO_HOOKS void Rotate(const Waterfall* w, const float* local, float* out)
{
  for (int k = 0; k < 3; ++k)
    out[k] = w->rot[k] * local[0] + w->rot[3 + k] * local[1] + w->rot[6 + k] * local[2];
}

// Collects one texture run's triangles and cuts them into packets.
struct Run
{
  // A null texture makes Flush build untextured packets; n counts vertices, not triangles.
  void* texture;
  Ps2SourceVertex v[3 * WATERFALL_PACKET_TRIANGLES];
  int n;
};

// Turns the collected vertices into one packet and empties the run. False means the packet table
// is full or the builder gave nothing, and BuildPackets then stops adding to the sheet.
bool Flush(Waterfall* w, Run& run)
{
  if (run.n == 0)
    return true;
  if (w->packetCount >= WATERFALL_MAX_PACKETS)
  {
    if (!s_packetsWarned)
      std::printf("WARNING: Waterfall sheet needs more than 100 packets. Truncated.\n");
    s_packetsWarned = true;
    return false;
  }
  // The allocation mode is shared by the mesh builder's other users, so it is put back straight
  // after the build.
  const int mode = ps2mesh_AllocMode;
  ps2mesh_AllocMode = 1;
  void* p = ps2mesh_BuildStripPackets(static_cast<uint32_t>(run.n), run.v, nullptr,
                                      run.texture ? PS2MESH_LIST : PS2MESH_LIST_UNTEXTURED);
  ps2mesh_AllocMode = mode;
  run.n = 0;
  if (!p)
    return false;
  // The two arrays run in parallel: waterfall_DrawSheet binds packetTextures[i] before it draws
  // packets[i].
  w->packetTextures[w->packetCount] = run.texture;
  w->packets[w->packetCount] = p;
  ++w->packetCount;
  return true;
}

// A grid vertex of the sheet: position, colour and texture coordinates.
void SheetVertex(const Waterfall* w, int r, int c, float x, float y, float z, const float* normal,
                 Ps2SourceVertex* out)
{
  std::memset(out, 0, sizeof(*out));
  out->pos[0] = x;
  out->pos[1] = y;
  out->pos[2] = z;
  const float local[3] = {x, y, z};
  float world[3], n[3], lit[4];
  ToWorld(w, local, world);
  Rotate(w, normal, n);
  mesh3d_LightPoint(world, n, lit, 1);
  // The components are stored in reverse order and at half scale, so a light of 1.0 becomes 127
  // and 2.0 becomes 255.
  out->rgba[0] = static_cast<uint8_t>(static_cast<int>(255.0f * lit[2] / 2.0f));
  out->rgba[1] = static_cast<uint8_t>(static_cast<int>(255.0f * lit[1] / 2.0f));
  out->rgba[2] = static_cast<uint8_t>(static_cast<int>(255.0f * lit[0] / 2.0f));
  out->rgba[3] = 0x7f;
  // The texture spans one column, and the last edge stops 10/256 short of a full repeat: three
  // columns use 0, 1, 2 and about 2.96.
  out->uv[0] = static_cast<float>(c) - (c == w->columns ? 10.0f / 256.0f : 0.0f);
  // The ripple is baked in at the frame of the build; later movement comes from the scroll handed
  // over at draw time. The range test precedes the cast because converting a float too large for
  // an int is undefined.
  const float angle = 512.0f * static_cast<float>(gameloop_FrameCounter) + 385.0f * y + 475.0f * x;
  const int32_t a = angle > -2.0e9f && angle < 2.0e9f ? static_cast<int32_t>(angle) : 0;
  out->uv[1] =
      (w->scrollU - 79.63f * static_cast<float>(r == 0 ? 1 : r) + 40.0f * math_Sin(a)) / 256.0f;
}

// Shared scratch space for whichever fall is being built, so two builds must not overlap.
Run s_runs[3];

// Walks the grid row by row, lights each vertex and sorts the quads into three runs by texture.
// sheetBuilt is set first, so a build that fails or is cut short is not tried again.
void BuildPackets(Waterfall* w)
{
  w->sheetBuilt = 1;
  // The sheet's lights go into a light range of their own, and the caller's is restored at the
  // end. The lights must be added and prepared before SheetVertex samples them.
  const uint32_t range = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  float centre[3];
  ToWorld(w, w->boundCentre, centre);
  SetSheetLights(w, centre);
  mesh3d_PrepareWorldLights();
  const int columns = w->columns;
  const float vy = w->lipVelocity[0], vz = w->lipVelocity[1], h = w->height;
  s_runs[0].texture = w->textures[1];
  s_runs[1].texture = w->textures[0];
  s_runs[2].texture = w->textures[2];
  for (Run& run : s_runs)
    run.n = 0;
  // A rolling pair indexed by the row's parity: the current row overwrites the one two above it.
  Ps2SourceVertex rows[2][WATERFALL_MAX_COLUMNS + 1];
  float yPrev = 0.0f, zPrev = 0.0f;
  bool full = false;
  for (int r = 0; r <= w->rows && !full; ++r)
  {
    float y = 0.0f, z = 0.0f, q = 0.0f, normal[3] = {0.0f, 1.0f, 0.0f};
    if (r >= 1)
    {
      const float t = static_cast<float>(r - 1) * w->rowTime;
      y = vy * t - 16.0f * t * t;
      // Share of the height fallen, capped at 1 for rows past the foot.
      q = -y / h < 1.0f ? -y / h : 1.0f;
      // Draws the row back towards the previous one, by up to 80% at the foot, so the sheet
      // steepens as it falls. With q = 0.5, a free position of -30 and a previous row at -15, z
      // becomes -24.
      z = vz * t + 0.8f * q * (zPrev - vz * t);
      // Perpendicular to the step from the row above, facing up and downstream. A step 4 down and
      // 3 forward gives (0, 0.6, -0.8).
      float ny = zPrev - z, nz = -(yPrev - y);
      const float l = std::sqrt(ny * ny + nz * nz);
      if (l > 0.0f && std::isfinite(l))
      {
        normal[0] = 0.0f;
        normal[1] = ny / l;
        normal[2] = nz / l;
      }
      else
      {
        // Row 1 comes here, since it coincides with row 0 and has no slope; an overflowing step
        // does too.
        normal[0] = 1.0f;
        normal[1] = normal[2] = 0.0f;
      }
    }
    Ps2SourceVertex* row = rows[r & 1];
    for (int c = 0; c <= columns; ++c)
    {
      float x = -0.5f * w->width + static_cast<float>(c) * w->columnWidth, vyy = y, vzz = z;
      // Below a fifth of the height the outer edges bend back behind the sheet, by 15 units at q =
      // 0.6 and 30 at the foot. A wide fall also spreads sideways, reaching its full 30 units at q
      // = 0.5.
      if ((c == 0 || c == columns) && q >= 0.2f)
      {
        const float back = 1.25f * (q - 0.2f) * 30.0f;
        x -= normal[0] * back;
        vyy -= normal[1] * back;
        vzz -= normal[2] * back;
        if (w->flags & WATERFALL_WIDE)
        {
          const float spread = 60.0f * q < 30.0f ? 60.0f * q : 30.0f;
          x += c == 0 ? -spread : spread;
        }
      }
      SheetVertex(w, r, c, x, vyy, vzz, normal, &row[c]);
    }
    // The last row's value stays and tells waterfall_DrawMist where the foot is.
    w->bottomZ = z;
    yPrev = y;
    zPrev = z;
    if (r == 0)
      continue;
    const Ps2SourceVertex* above = rows[(r - 1) & 1];
    for (int c = 0; c < columns && !full; ++c)
    {
      Run& run = s_runs[c == 0 ? 0 : (c == columns - 1 ? 2 : 1)];
      // Flushed before the quad would overflow the run; 1500 vertices hold exactly 250 quads.
      if (run.n + 6 > 3 * WATERFALL_PACKET_TRIANGLES && !Flush(w, run))
      {
        full = true;
        break;
      }
      const Ps2SourceVertex quad[6] = {above[c],     above[c + 1], row[c],
                                       above[c + 1], row[c + 1],   row[c]};
      std::memcpy(run.v + run.n, quad, sizeof(quad));
      run.n += 6;
    }
  }
  // Writes out the partly filled runs. Once the sheet is cut short, what is left in them is
  // dropped.
  for (Run& run : s_runs)
    if (!full && !Flush(w, run))
      full = true;
  // A built sheet has advanced its scroll once, as a drawn frame does.
  w->scrollU += 12.91f;
  w->scrollV += 20.55f;
  mesh3d_SetLightRange(range);
}

void SheetState(const Waterfall* w)
{
  // One test covers the edge textures too, because TakeTextures leaves them null when the sheet
  // texture is null.
  if (w->textures[0])
  {
    rstate_SetColorCombine(5, 1, 0, 1, 0);
    rstate_SetAlphaCombine(3, 8, 0, 1, 0);
    tex_SetClamp(static_cast<TmuTexture*>(w->textures[0]), 1, 1);
  }
  else
  {
    rstate_SetColorCombine(1, 0, 1, 2, 0);
    rstate_SetAlphaCombine(1, 0, 1, 2, 0);
    rstate_SetConstantColor(0xFF0000FF);
  }
}
} // namespace

void waterfall_Xform(const Waterfall* w, Xform* xf)
{
  std::memcpy(xf->mtx, w->rot, sizeof(w->rot));
  std::memcpy(xf->trans, w->pos, sizeof(w->pos));
  // The rotation is orthonormal, so its transpose is its inverse; a scaled or skewed rot would
  // break this.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      xf->invMtx[3 * c + r] = xf->mtx[3 * r + c];
  for (int r = 0; r < 3; ++r)
    xf->invTrans[r] = -(xf->invMtx[r] * w->pos[0] + xf->invMtx[3 + r] * w->pos[1] +
                        xf->invMtx[6 + r] * w->pos[2]);
  xf->scale = xf->invScale = 1.0f;
  xf->kind = XFORM_GENERAL;
}

// Must run before waterfall_DrawSheet for the sheet to have packets. The lighting is baked in
// here, so lights that change afterwards do not show on it.
void waterfall_BuildSheet(Waterfall* w)
{
  if (!w || !w->inUse || (w->flags & WATERFALL_NOT_DRAWN))
    return;
  w->drawStamp = Stamp();
  if (!w->sheetBuilt)
    BuildPackets(w);
}

void waterfall_DrawSheet(Waterfall* w)
{
  if (!w || !w->inUse || (w->flags & WATERFALL_NOT_DRAWN))
    return;
  const uint32_t stamp = Stamp();
  // sheetDrawn is needed beside the stamp because a new record's stamp of 0 could equal the
  // current one.
  if (w->sheetDrawn && w->sheetStamp == stamp)
    return;
  w->sheetDrawn = 1;
  w->sheetStamp = stamp;
  Xform xf;
  waterfall_Xform(w, &xf);
  mstack_Push(&xf);
  const float sphere[4] = {w->boundCentre[0], w->boundCentre[1], w->boundCentre[2], w->boundRadius};
  if (mesh3d_SphereVisible(sphere) == 0)
  {
    if (!(gameloop_PauseFlags[0] || gameloop_PauseFlags[1]))
    {
      // The draw counter moves by 2 a frame; one set back (the view counters' reset at a race
      // start) advances nothing rather than wrapping round to billions of frames.
      const int32_t advanced = static_cast<int32_t>(gameloop_DrawCounter - w->scrollStamp);
      // Catches up on frames spent out of view: a counter 20 ahead gives 10 steps. While paused
      // neither the scroll nor its stamp moves.
      for (int32_t f = advanced / 2; f > 0; --f)
      {
        w->scrollU += 12.91f;
        w->scrollV += 20.55f;
      }
      w->scrollStamp = gameloop_DrawCounter;
    }
    if (w->packetCount)
    {
      rstate_Push();
      SheetState(w);
      for (int i = 0; i < w->packetCount; ++i)
      {
        if (w->packetTextures[i])
          tex_Bind(static_cast<TmuTexture*>(w->packetTextures[i]));
        ps2mesh_DrawWaterSheet(ps2mesh_UnlitWord(w->packets[i]), w->scrollU, w->scrollV);
      }
      rstate_Pop(1);
    }
    if (!(w->flags & WATERFALL_NO_MIST))
    {
      // With two players the queue is kept empty, so no mist is drawn.
      if (game_TwoPlayer)
        s_mistCount = 0;
      else if (s_mistCount >= WATERFALL_MIST_QUEUE)
      {
        if (!s_mistWarned)
          std::printf("WARNING: Too many waterfalls with mist in view.\n");
        s_mistWarned = true;
      }
      else
        s_mist[s_mistCount++] = w;
    }
  }
  mstack_Pop();
}

void waterfall_DrawMist(Waterfall* w)
{
  const Sector* s = w->tws.sector.get();
  const SectorCache* c = s ? s->cache.get() : nullptr;
  if (!c || !w->textures[3] || (w->flags & WATERFALL_NOT_DRAWN) || !view_Current)
    return;
  rstate_SetColorCombine(4, 8, 1, 0, 0);
  rstate_SetAlphaCombine(3, 1, 0, 1, 0);
  // The fade scales all three colour channels alike.
  rstate_SetConstantColor(0xFF000000u | uint32_t{s_fadeByte} << 16 | uint32_t{s_fadeByte} << 8 |
                          s_fadeByte);
  auto* mist = static_cast<TmuTexture*>(w->textures[3]);
  tex_Bind(mist);
  tex_SetClamp(mist, 1, 1);
  // 2. The mist's grey from the central sector's lights at the lip.
  const uint32_t range = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  if (c->colorA && (c->sameColor || c->colorB))
    sector_ApplyColor(c, w->lightFraction);
  sector_ApplyLights(c, w->lightFraction);
  mesh3d_PrepareWorldLights();
  const float localNormal[3] = {0.0f, 0.7071f, -0.7071f};
  float normal[3], lit[4];
  Rotate(w, localNormal, normal);
  mesh3d_LightPoint(w->pos, normal, lit, 1);
  mesh3d_SetLightRange(range);
  // Ranges from 89.25 in darkness to 255 at an average light of 1.
  const float grey = 89.25f + 0.65f * 255.0f * ((lit[0] + lit[1] + lit[2]) / 3.0f);
  // 3. Quads along the foot, two layers of ages.
  const float h = w->height, k = 1.0f + 0.05f * w->width;
  // Keeps n within s_random and stops a NaN or infinite width before the integer cast; falls from
  // about 1980 wide get no mist.
  if (!(k < 100.0f))
    return;
  const int n = static_cast<int>(k) + 1;
  if (n > 100)
    return;
  const float* eye = view_Current->invTrans;
  const float f = gameloop_FrameCounterF;
  for (int i = 0; i < n; ++i)
  {
    float ages[2];
    for (int layer = 0; layer < 2; ++layer)
    {
      // A cycle of 32 counts, with the second layer half a cycle away. The random offset shifts
      // each quad by up to a quarter, and the floor wraps negative ages: -0.25 becomes 0.75.
      const float p =
          static_cast<float>(static_cast<int>(f + 16.0f * static_cast<float>(layer)) & 31);
      float a = p / 32.0f + 0.25f * s_random[i];
      a -= std::floor(a);
      ages[layer] = a;
    }
    // The younger quad goes first, so the older one, which has risen and drifted further
    // downstream, lands over it.
    if (ages[1] < ages[0])
      std::swap(ages[0], ages[1]);
    const float x = -10.0f * k + 20.0f * static_cast<float>(i);
    for (float a : ages)
    {
      // With a height of 100 the size grows from 20 to 40 while the quad rises by about 20.
      const float size = 0.2f * h + 0.2f * h * a;
      const float local[3] = {x, -h + (0.2f * h + 0.04f * h * s_random[i]) * a,
                              w->bottomZ - 5.0f - 15.0f * a};
      float centre[3];
      ToWorld(w, local, centre);
      // The quad turns towards the eye about the vertical axis and stays upright.
      float fx = eye[0] - centre[0], fz = eye[2] - centre[2];
      const float fl = std::sqrt(fx * fx + fz * fz);
      if (fl > 0.0f)
        fx /= fl, fz /= fl;
      else
        fx = 0.0f, fz = 1.0f;
      const float right[3] = {fz, 0.0f, -fx};
      // Fades in over the first tenth, holds until 0.6 and reaches 0 at age 1; an age of 0.8 gives
      // 127.5.
      const float alpha =
          a < 0.1f ? 2550.0f * a : (a <= 0.6f ? 255.0f : 255.0f - 637.5f * (a - 0.6f));
      QuadVertex q[4];
      const float corner[4][2] = {{-0.75f, 0.5f}, {0.75f, 0.5f}, {0.75f, -0.5f}, {-0.75f, -0.5f}};
      for (int v = 0; v < 4; ++v)
      {
        const float world[3] = {centre[0] + right[0] * corner[v][0] * size,
                                centre[1] + corner[v][1] * size,
                                centre[2] + right[2] * corner[v][0] * size};
        float view[3];
        gfx_WorldToView(view, world);
        q[v] = {view[0], view[1], view[2], v == 1 || v == 2 ? 256.0f : 0.0f,
                v >= 2 ? 256.0f : 0.0f};
      }
      const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto& t : tris)
      {
        // The two halves are tested separately, so one can be dropped while the other is drawn.
        uint32_t mask = 0;
        // Only triangles that need no clipping: in front of the eye and inside every side plane.
        if (q[t[0]].z < 1.0f || q[t[1]].z < 1.0f || q[t[2]].z < 1.0f ||
            !particle_TestTriangle(&q[t[0]], &q[t[1]], &q[t[2]], &mask) || mask)
          continue;
        ScreenVertex sv[3];
        for (int e = 0; e < 3; ++e)
        {
          particle_Project(&sv[e], q[t[e]]);
          sv[e].r = sv[e].g = sv[e].b = grey;
          sv[e].a = alpha;
        }
        ps2draw_Waterfall(sv);
        ++s_mistTriangles;
      }
    }
  }
}

uint32_t waterfall_DrawCalls;

// Draws the queued mist under its own depth mode and render state and restores both. The queue
// must end empty, or the next frame would add to old entries.
void waterfall_DrawVisible()
{
  ++waterfall_DrawCalls;
  if (s_mistCount > 0)
  {
    const int depth = gfx_SetDepthMode(2);
    rstate_Push();
    rstate_Reset();
    rstate_SetAlphaTestRef(0);
    for (int i = 0; i < s_mistCount; ++i)
      waterfall_DrawMist(s_mist[i]);
    rstate_Pop(1);
    gfx_SetDepthMode(depth);
  }
  s_mistCount = 0;
}

uint32_t waterfall_MistTriangles()
{
  return s_mistTriangles;
}

// Unused records are returned as well, so callers have to test inUse themselves.
Waterfall* waterfall_Record(int index)
{
  return index >= 0 && index < WATERFALL_MAX ? &s_falls[index] : nullptr;
}
int waterfall_MistQueued()
{
  return s_mistCount;
}
