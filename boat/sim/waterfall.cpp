// waterfall.cpp -- waterfall records, their frames and bounds, texture sets, the per-frame stamp,
// the mist queue and the roar.
#include "boat/sim/waterfall.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/rand.h"
#include "boat/engine/sector.h"
#include "boat/sim/game.h"

namespace
{
constexpr float kLipSpeed = 40.0f;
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
float s_random[100];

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

uint32_t Stamp()
{
  return (gameloop_PauseFlags[0] || gameloop_PauseFlags[1]) ? gameloop_PauseCounter
                                                            : gameloop_DrawCounter;
}
} // namespace

int waterfall_SoundOn;

int waterfall_Startup()
{
  for (Waterfall& w : s_falls)
    w = Waterfall{};
  for (void*& t : s_textures)
    t = nullptr;
  s_fade = 0.0f;
  s_fadeByte = 0;
  s_mistCount = 0;
  s_mistWarned = false;
  waterfall_SoundOn = 0;
  for (float& r : s_random)
    r = 2.0f * rand_Float() - 1.0f;
  return 1;
}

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
  if (!(width > 0.0f) || !(height > 0.0f))
    return nullptr;
  for (Waterfall& w : s_falls)
    if (!w.inUse)
    {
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
  w->scrollStamp = gameloop_DrawCounter - 2;
  std::memcpy(w->lip, p, 12);
  std::memcpy(w->direction, d, 12);
  w->width = width;
  w->height = height;
  w->flags = flags;
  w->invHeight = 1.0f / height;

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
  float vy = ly * kLipSpeed;
  float vz = lz * kLipSpeed;
  if (vz > -kMinForward)
    vz = -kMinForward;
  w->lipVelocity[0] = vy;
  w->lipVelocity[1] = vz;
  const float T = (vy + std::sqrt(vy * vy + 64.0f * height)) / 32.0f;
  w->fallTime = T;

  tws_Init(&w->tws, w, 2);
  w->tws.x = p[0] + dx * (-0.5f * vz * T);
  w->tws.z = p[2] + dz * (-0.5f * vz * T);
  const float cx = p[0] - 0.5f * width * dz - w->tws.x;
  const float cz = p[2] + 0.5f * width * dx - w->tws.z;
  w->tws.radius = std::sqrt(cx * cx + cz * cz);
  sector_UpdateWaterMembership(&w->tws);

  w->rowTime = -kRowSpacing / vz;
  int columns = static_cast<int>(width / 60.0f) + 1;
  if (columns < 2)
    columns = 2;
  if (columns > WATERFALL_MAX_COLUMNS)
  {
    columns = WATERFALL_MAX_COLUMNS;
    std::printf("WARNING: Waterfall too wide. Truncated.\n");
  }
  w->columns = static_cast<uint8_t>(columns);
  w->columnWidth = width / static_cast<float>(columns);
  const float rows = T / w->rowTime + 2.0f;
  w->rows = rows < 65535.0f ? static_cast<uint16_t>(rows) : 65535;
  w->scrollU = w->scrollV = 0.0f;

  const float n = static_cast<float>(w->rows + 1);
  const float tn = w->rowTime * n;
  const float ybot = vy * tn - 16.0f * tn * tn;
  const float half = 0.5f * ((flags & WATERFALL_WIDE) ? width + 30.0f : width);
  w->boundCount = 8;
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

void waterfall_SetFade(float fade)
{
  s_fade = fade;
  s_fadeByte = static_cast<uint8_t>(255.0f * fade);
}

float waterfall_GetFade()
{
  return s_fade;
}

void waterfall_BuildSheet(Waterfall* w)
{
  if (!w || !w->inUse || (w->flags & WATERFALL_NOT_DRAWN))
    return;
  w->drawStamp = Stamp();
}

void waterfall_DrawSheet(Waterfall* w)
{
  if (!w || !w->inUse || (w->flags & WATERFALL_NOT_DRAWN))
    return;
  const uint32_t stamp = Stamp();
  if (w->sheetDrawn && w->sheetStamp == stamp)
    return;
  w->sheetDrawn = 1;
  w->sheetStamp = stamp;
  if (!(gameloop_PauseFlags[0] || gameloop_PauseFlags[1]))
  {
    // The draw counter moves by 2 a frame.
    for (uint32_t f = (gameloop_DrawCounter - w->scrollStamp) / 2u; f > 0; --f)
    {
      w->scrollU += 12.91f;
      w->scrollV += 20.55f;
    }
    w->scrollStamp = gameloop_DrawCounter;
  }
  if (w->flags & WATERFALL_NO_MIST)
    return;
  if (game_TwoPlayer)
  {
    s_mistCount = 0;
    return;
  }
  if (s_mistCount >= WATERFALL_MIST_QUEUE)
  {
    if (!s_mistWarned)
      std::printf("WARNING: Too many waterfalls with mist in view.\n");
    s_mistWarned = true;
    return;
  }
  s_mist[s_mistCount++] = w;
}

void waterfall_DrawVisible()
{
  s_mistCount = 0;
}

Waterfall* waterfall_Record(int index)
{
  return index >= 0 && index < WATERFALL_MAX ? &s_falls[index] : nullptr;
}
int waterfall_MistQueued()
{
  return s_mistCount;
}
