// weather.cpp -- WEATHER (weather.h).
#include "truck/sim/weather.h"

#include <cmath>
#include <cstring>

#include "engine/mesh3d.h"
#include "truck/engine/flow.h"
#include "truck/engine/fog.h"
#include "truck/engine/genanim.h"
#include "truck/engine/light.h"
#include "truck/engine/math.h"
#include "truck/engine/obsys.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/rand.h"
#include "truck/engine/sector.h"
#include "truck/engine/wavegen.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/sky.h"
#include "truck/sim/weatherfx.h"

// Keeps the weather levels, each from 0 to 1, and turns them every frame into wind, fog, lightning
// and world light. Setters store the levels; weather_Update runs the wind source callbacks, then
// the light, the wind and fog swings, and last the rain and debris. weather_GetWind answers for a
// point by adding nearby wind sources to the sector's own wind, and the tree animations use it
// while drawing. All state sits in weather_State, which weather_ModuleReset must fill before any
// update or query.
WeatherModule weather_State;

namespace
{
WeatherModule& W = weather_State;

// The translucent entry the rain and the debris draw through: blend source alpha over one
// minus source alpha, alpha and colour combined from the texture and the iterated colour.
RenderState s_renderState;

// A NaN fails both comparisons and so counts as out of range.
bool InRange(float v)
{
  return v >= 0.0f && v <= 1.0f;
}

// A refused value is logged and leaves the old level standing.
int SetLevel(float* level, float v)
{
  if (!InRange(v))
  {
    weather_Error(WEATHER_ERR_LEVEL);
    return 0;
  }
  *level = v;
  return 1;
}

// Caches the values derived from radius and falloff, so it must run again whenever either changes.
// With radius 3 and falloff 1, reach2 is 10 and invReach is 1/4. A falloff above 0 keeps both
// divisors above 0 even for radius 0.
void Reach(WindSource* s)
{
  const float r = s->radius;
  s->reach2 = W.falloff2 + r * r;
  s->invReach = 1.0f / (r + W.falloff);
  s->invReach2 = 1.0f / s->reach2;
}

// Empties the active list and rebuilds the free list back to front, so sources[0] is handed out
// first. Source pointers held from before are stale afterwards.
void RefillSources()
{
  W.active = nullptr, W.activeTail = nullptr;
  W.freeList = nullptr;
  for (int i = WEATHER_SOURCES - 1; i >= 0; --i)
  {
    WindSource& s = W.sources[i];
    s = WindSource{};
    s.next = W.freeList;
    W.freeList = &s;
  }
}

// The source's sector is the point's or one its connections lead to or come from.
bool Neighbours(const Sector* point, const Sector* source)
{
  if (source == point)
    return true;
  // Looks one connection away only; entries may be null and are skipped.
  for (uint32_t i = 0; i < point->prevCount; ++i)
    if (const SectorConnection* c = point->prev.get()[i].get(); c && c->from.get() == source)
      return true;
  for (uint32_t i = 0; i < point->nextCount; ++i)
    if (const SectorConnection* c = point->next.get()[i].get(); c && c->to.get() == source)
      return true;
  return false;
}

uint32_t Step(float scale, float g)
{
  return static_cast<uint32_t>(static_cast<int32_t>(scale * g * rand_GameFloat()));
}

// The packets keep the colours they were built with, so the mesh colour reaches only what is
// built again: the dimming and the flash also scale every lit draw.
void SetWorldLight(float scale)
{
  for (float& v : ps2draw_WorldLight)
    v = scale;
}

void StormLight()
{
  const float flash = light_GetAnimScale(LIGHT_TYPE_LIGHTNING, 1.0f);
  // A flash overrides tint and dimming and returns early, so a dim in progress pauses and resumes
  // after it. A flash of 0.5 lights the world at 1.5.
  if (flash != 0.0f && W.storm != 0.0f)
  {
    W.colour[0] = W.colour[1] = W.colour[2] = 1.0f, W.colour[3] = flash;
    mesh3d_SetColor(1.0f, 1.0f, 1.0f, flash);
    SetWorldLight(1.0f + flash);
    return;
  }
  float c[4] = {W.tint[0], W.tint[1], W.tint[2], W.tint[3]};
  float k = 1.0f;
  if (W.dimSpeed != 0)
  {
    W.dimPhase += W.dimSpeed;
    // The dim is over: the phase returns to 0 and the next wait is drawn, shorter under heavier
    // cloud. Cover 0.5 with a draw of 0.5 gives 80 + 60 + 40 = 180 frames.
    if (W.dimPhase >= 32768)
    {
      W.dimPhase = W.dimSpeed = 0;
      const float clear = 1.0f - W.cloudCover;
      W.dimCountdown = 80 + static_cast<int32_t>(120.0f * clear) +
                       static_cast<int32_t>(160.0f * clear * rand_GameFloat());
    }
    // Cover sets the depth: at 0.4 the dim takes up to 0.58 of the light, leaving 0.42 when the
    // sine is 1.
    k = 1.0f - (0.3f + 0.7f * W.cloudCover) * math_Sin(static_cast<int32_t>(W.dimPhase));
    for (float& v : c)
      v *= k;
  }
  else if (W.cloudCover != 0.0f)
  {
    // Counts only under cloud, outside dims and flashes. The test reads the value before the
    // decrement, so a count of 100 starts a dim on the 102nd pass.
    if (W.dimCountdown-- < 0)
    {
      // Stronger wind makes shorter dims. Wind 1 gives 25 frames and a speed of 32768 / 25 = 1310;
      // wind 0 with a draw of 0 gives 110 frames and 297.
      const float calm = 1.0f - W.wind;
      const int32_t frames = 25 + static_cast<int32_t>(85.0f * calm) +
                             static_cast<int32_t>(80.0f * calm * rand_GameFloat());
      W.dimSpeed = static_cast<uint32_t>(32768 / frames);
    }
  }
  std::memcpy(W.colour, c, sizeof(c));
  mesh3d_SetColor(c[0], c[1], c[2], c[3]);
  // The tint's intensity darkens the day as a script lowers it; 0, the reset's, is no tint.
  SetWorldLight(W.tint[3] > 0.0f ? k * W.tint[3] : k);
}
} // namespace

// Codes of 12 and up are replaced before logging. The log is a ring, so the newest entry
// overwrites the oldest once it is full. Returns the code as stored.
uint32_t weather_Error(uint32_t code)
{
  if (code >= 12)
    code = WEATHER_ERR_CODE;
  debug_Print("Weather: Error %d\n", static_cast<int>(code));
  W.errors[W.errorIndex] = code;
  W.errorIndex = (W.errorIndex + 1) % WEATHER_ERRORS;
  return code;
}

int weather_SetWind(float v)
{
  return SetLevel(&W.wind, v);
}
int weather_SetGust(float v)
{
  return SetLevel(&W.gust, v);
}
int weather_SetLocalWind(float v)
{
  return SetLevel(&W.localWind, v);
}
int weather_SetRain(float v)
{
  return SetLevel(&W.rain, v);
}
int weather_SetFog(float v)
{
  return SetLevel(&W.fog, v);
}
int weather_SetDebrisLevel(float v)
{
  return SetLevel(&W.debris, v);
}

int weather_SetCloudCover(float v)
{
  if (!SetLevel(&W.cloudCover, v))
    return 0;
  // Reached only for an accepted value, so sky and weather keep the same cover.
  sky_SetCloudDensity(v);
  return 1;
}

int weather_SetTint(uint32_t index, float v)
{
  // Unlike the other levels, a bad index or value is refused without an entry in the error log.
  if (index >= 4 || !InRange(v))
    return 0;
  W.tint[index] = v;
  return 1;
}

int weather_Setup(float storm)
{
  if (!InRange(storm))
  {
    weather_Error(WEATHER_ERR_LEVEL);
    return 0;
  }
  light_SetLightningStrength(1.0f);
  light_SetFlashScale(1.0f);
  const float calm = 1.0f - storm;
  // Storm 0 passes 150, 400, 10 and 10; storm 1 passes 75, 75, 17 and 37.
  light_SetLightningTiming(static_cast<int>(75.0f + 75.0f * calm),
                           static_cast<int>(75.0f + 75.0f * calm + 250.0f * calm),
                           static_cast<int>(10.0f + 7.0f * storm),
                           static_cast<int>(10.0f + 7.0f * storm + 20.0f * storm));
  W.storm = storm;
  return 1;
}

// Takes a source from the free list and appends it to the active one; returns null, with an error
// logged, when it is refused. The object must stay valid while the source is active, because
// queries read its position and sector.
WindSource* weather_AddWindSource(WorldOb* ob, uint16_t kind, WindSourceCallback callback,
                                  float radius, float strength)
{
  if (!W.generators)
  {
    weather_Error(WEATHER_ERR_GENERATORS_OFF);
    return nullptr;
  }
  if (ob == nullptr)
  {
    weather_Error(WEATHER_ERR_NO_OBJECT);
    return nullptr;
  }
  WindSource* s = W.freeList.get();
  if (s == nullptr)
  {
    weather_Error(WEATHER_ERR_NO_SOURCE_FREE);
    return nullptr;
  }
  // The free list must move on first, because the wipe that follows clears next.
  W.freeList = s->next;
  *s = WindSource{};
  s->object = ob;
  s->kind = kind;
  s->axis[1] = 1.0f;
  s->radius = radius, s->strength = strength;
  s->callback = reinterpret_cast<void*>(callback);
  Reach(s);
  s->prev = W.activeTail;
  if (WindSource* tail = W.activeTail.get())
    tail->next = s;
  else
    W.active = s;
  W.activeTail = s;
  return s;
}

// A null direction or WEATHER_KEEP leaves that property as it was. The direction is stored without
// normalising, so for a directional source its length scales the wind.
int weather_SetWindSource(WindSource* source, const float* direction, float radius, float strength)
{
  if (source == nullptr)
  {
    weather_Error(WEATHER_ERR_NO_SOURCE);
    return 0;
  }
  if (direction != nullptr)
    std::memcpy(source->axis, direction, sizeof(source->axis));
  if (radius != WEATHER_KEEP)
  {
    source->radius = radius;
    Reach(source);
  }
  if (strength != WEATHER_KEEP)
    source->strength = strength;
  return 1;
}

int weather_SetWindParam(uint32_t parameter, uint32_t value)
{
  switch (parameter)
  {
  case 0:
    W.fieldSet = value;
    return 1;
  case 1:
  {
    // The reach fields divide by the distance: none is refused.
    const auto d = static_cast<float>(value);
    if (!(d > 0.0f))
    {
      weather_Error(WEATHER_ERR_FALLOFF);
      return 0;
    }
    W.falloff = d, W.falloff2 = d * d;
    W.invFalloff = 1.0f / d, W.invFalloff2 = 1.0f / W.falloff2;
    // The cached reach of every active source depends on the falloff.
    for (WindSource* s = W.active.get(); s != nullptr; s = s->next.get())
      Reach(s);
    W.fieldWind = value;
    return 1;
  }
  case 2:
    W.localSources = value;
    return 1;
  case 3:
    W.fieldWind = value;
    return 1;
  default:
    weather_Error(WEATHER_ERR_PARAM);
    return 0;
  }
}

// Returns null and leaves out untouched when the query is refused. With a null out the result goes
// to a shared scratch vector, which the next such call overwrites.
float* weather_GetWind(float* out, const float* p)
{
  if (!W.generators)
  {
    weather_Error(WEATHER_ERR_GENERATORS_OFF);
    return nullptr;
  }
  if (p == nullptr)
  {
    weather_Error(WEATHER_ERR_NO_POSITION);
    return nullptr;
  }
  float* v = out != nullptr ? out : W.scratch;
  v[0] = v[1] = v[2] = 0.0f;
  Sector* at = nullptr;
  // The sector is looked up only with the field wind on, so turning that off silences the local
  // sources too. The field has no vertical part: its two components go to x and z.
  if (W.fieldWind)
  {
    at = sector_Find(nullptr, p[0], p[2]);
    if (at != nullptr)
    {
      at->windScale = 1.0f;
      v[0] = W.windStrength * at->wind[0];
      v[2] = W.windStrength * at->wind[1];
    }
  }
  // Without the point's sector no source can be told near it: the field wind alone.
  if (!W.localSources || at == nullptr)
    return v;
  float sum[3] = {};
  for (const WindSource* s = W.active.get(); s != nullptr; s = s->next.get())
  {
    const WorldOb* ob = s->object.get();
    // An object without a sector is treated as being in the point's sector, so distance alone
    // decides for it.
    const Sector* own = ob->membership.sector ? ob->membership.sector.get() : at;
    if (!Neighbours(at, own))
      continue;
    const float d[3] = {p[0] - ob->orient.pos[0], p[1] - ob->orient.pos[1],
                        p[2] - ob->orient.pos[2]};
    const float q = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(q < s->reach2))
      continue;
    // Full strength at the object, fading to 0 at the edge: with reach2 10, a squared distance of
    // 5 gives half.
    const float k = s->strength * (1.0f - q * s->invReach2);
    switch (s->kind)
    {
    case WIND_DIRECTIONAL:
      for (int i = 0; i < 3; ++i)
        sum[i] += k * s->axis[i];
      break;
    case WIND_RADIAL:
      // Pushes away horizontally, but divides by the full distance, so points high above or below
      // get less. At the object itself there is no direction, hence the test.
      if (q > 0.0f)
      {
        const float len = std::sqrt(q);
        sum[0] += k * d[0] / len, sum[2] += k * d[2] / len;
      }
      break;
    case WIND_SWIRL:
    {
      // Acts only on the side the axis points away from; with the default upward axis that is
      // below the object.
      const float a = d[0] * s->axis[0] + d[1] * s->axis[1] + d[2] * s->axis[2];
      if (a >= 0.0f)
        break;
      const float c[3] = {d[1] * s->axis[2] - d[2] * s->axis[1],
                          d[2] * s->axis[0] - d[0] * s->axis[2],
                          d[0] * s->axis[1] - d[1] * s->axis[0]};
      // The length is 0 on the axis, where there is no swirl direction. Subtracting the product
      // makes the push axis cross offset.
      const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      if (len > 0.0f)
        for (int i = 0; i < 3; ++i)
          sum[i] -= k * c[i] / len;
      break;
    }
    default:
      break;
    }
  }
  // The local wind level scales only the sources; at 0 they add nothing.
  for (int i = 0; i < 3; ++i)
    v[i] += sum[i] * W.localWind;
  return v;
}

// Missing ids are skipped. Returns 0 once the tree table is full, leaving the trees already added
// in place.
int weather_AddTree()
{
  for (uint32_t id = 100; id <= 200; ++id)
  {
    GenAnimRecord* r = genanim_FindById(id);
    if (r == nullptr)
      continue;
    if (W.treeCount >= WEATHER_TREES)
    {
      debug_Print("Weather: Too many animating trees\n");
      return 0;
    }
    TreeSway& t = W.trees[W.treeCount];
    t.animation = r;
    t.level = 0.0f;
    // A random start keeps the trees from swaying in step.
    t.phase = rand_Next();
    // The loop count field carries the address of the tree's sway record, which
    // weather_UpdateTrees reads back, so it cannot also serve as a count.
    genanim_SetLoopCount(r, console::ee::AddrOf(&t));
    genanim_SetDrawCallback(r, &weather_UpdateTrees);
    genanim_SetFrame(r, 0.0f);
    genanim_SetEnabled(r, 1);
    genanim_SetFrameRange(r, 0.0f, 199.0f);
    ++W.treeCount;
  }
  return 1;
}

int weather_UpdateTrees(WorldOb* ob, Mesh*, GenAnimRecord* animation)
{
  auto* t = console::ee::HostPtr<TreeSway>(genanim_GetLoopCount(animation));
  if (t == nullptr || ob == nullptr)
    return 0;
  const float c = camera_State.speed * 0.030303f;
  // Starts at zero because a refused query leaves it unwritten; the tree then sees still air.
  float wind[3] = {};
  weather_GetWind(wind, ob->orient.pos);
  const float w = 0.25f * std::sqrt(wind[0] * wind[0] + wind[1] * wind[1] + wind[2] * wind[2]);
  // The level builds up with wind and sinks slowly without it: from 1 in still air it goes to 0.98
  // on the next call.
  float l = t->level * (1.0f - 0.02f * t->level) + 0.35f * w;
  l = l < 0.0f ? 0.0f : (l > 1.0f ? 1.0f : l);
  t->level = l;
  // Low is the width of the sway and high its base, capped so their sum stays within 198. With w
  // 0.25, a still camera and level 1, low is 23 and high 175, so the result swings from 175 to
  // 198.
  const int32_t low = static_cast<int32_t>(35.0f * w + 35.0f * c) + 15;
  int32_t high = static_cast<int32_t>(198.0f * l);
  if (high > 198 - low)
    high = 198 - low;
  genanim_SetRate(
      animation, static_cast<float>(high + static_cast<int32_t>(
                                               static_cast<float>(low) * 0.5f *
                                               (1.0f + math_Sin(static_cast<int32_t>(t->phase))))));
  // Sways faster with the square of the wind and with camera speed; in still air with a still
  // camera it moves 2184 a call.
  t->phase +=
      static_cast<uint32_t>(static_cast<int32_t>((1.0f + c) * 10922.0f * (0.2f + 0.8f * w * w)));
  return 1;
}

void weather_Update()
{
  if (camera_State.current == nullptr)
    return;
  // The flag is set whatever weather_AddTree returns, so trees are looked for once per reset.
  if (!W.treesRegistered)
  {
    weather_AddTree();
    W.treesRegistered = 1;
  }
  // Callbacks run before this frame's wind is worked out, and each gets the object, not the
  // source.
  for (WindSource* s = W.active.get(); s != nullptr; s = s->next.get())
    if (s->callback)
      reinterpret_cast<WindSourceCallback>(s->callback.get())(s->object.get());
  StormLight();
  const float g = W.gust;
  W.windPhase += Step(2730.0f, g);
  const float sw = math_Sin(static_cast<int32_t>(W.windPhase));
  W.windSpeed = 2.0f + 1.5f * sw;
  const auto angle = static_cast<int32_t>(2730.0f * sw);
  math_SinCos(angle, &W.windDirection[1], &W.windDirection[0]);
  // Swings between wind * (1 - gust) and wind: 0.6 for both gives 0.24 to 0.6.
  W.windStrength =
      W.wind - 0.5f * W.wind * g + 0.5f * W.wind * g * math_Sin(static_cast<int32_t>(W.wavePhase));
  W.wavePhase += Step(2730.0f, g);
  wavegen_SetStrength(W.windStrength);
  const float v = 0.1f * g;
  // The fog dips by at most a fifth: fog 0.5 at gust 1 moves between 0.4 and 0.5.
  W.fogScale = v * W.fog * math_Sin(static_cast<int32_t>(W.fogPhase)) + W.fog * (1.0f - v);
  fog_SetScale(W.fogScale);
  W.fogPhase += Step(1820.0f, g);
  weather_UpdateRain();
  weather_UpdateDebris();
}

void weather_Draw()
{
  weather_DrawRain();
  weather_DrawDebris();
}

void weather_ModuleReset()
{
  W.generators = 0;
  W.fieldSet = 0;
  std::memset(W.errors, 0, sizeof(W.errors));
  W.errorIndex = 0;
  RefillSources();
  // Sets the falloff to 1, which Reach needs before any source is added; the active list is
  // already empty here.
  weather_SetWindParam(1, 1);
  W.rainTexture = obsys_Load("TGRAINDRP21");
  if (!W.rainTexture)
  {
    weather_Error(WEATHER_ERR_RAIN_TEXTURE);
    debug_Print("Weather: Couldn't load rain texture");
  }
  weather_SetWind(1.0f);
  weather_SetGust(0.0f);
  weather_SetLocalWind(1.0f);
  weather_SetRain(0.0f);
  weather_SetFog(1.0f);
  weather_SetCloudCover(0.0f);
  weather_Setup(0.0f);
  weather_SetDebrisLevel(0.0f);
  weather_SetTint(0, 0.5f), weather_SetTint(1, 0.5f), weather_SetTint(2, 0.5f);
  // With the fourth component 0 the tint leaves the world light alone, until a script raises it.
  weather_SetTint(3, 0.0f);
  W.treesRegistered = 0;
  W.treeCount = 0;
  W.localSources = W.fieldWind = W.generators = 1;
  W.dimCountdown = 100;
  W.dimSpeed = W.dimPhase = 0;
  W.wavePhase = W.fogPhase = 0;
  weatherfx_Reset();
  // Strength and fog scale start at their plain levels, so they hold usable values before the
  // first update.
  W.windStrength = W.wind;
  W.fogScale = W.fog;
  SetWorldLight(1.0f);
}

int weather_ModuleInit()
{
  static bool s_started = false;
  if (!s_started)
  {
    // The program's start: the wind as it first blows; its phase runs on across races.
    s_started = true;
    W.windDirection[0] = W.windDirection[1] = 0.707f;
    W.windSpeed = 2.0f;
    W.windPhase = 0;
  }
  // Cleared first, so the words not set below are 0.
  s_renderState = RenderState{};
  uint32_t* words = reinterpret_cast<uint32_t*>(&s_renderState);
  words[0] = 1, words[1] = 5;
  words[2] = 3, words[3] = 1, words[4] = 0, words[5] = 1;
  words[12] = 3, words[13] = 8, words[14] = 0, words[15] = 1;
  W.renderState = xlucent_RegisterState(&s_renderState);
  weather_ModuleReset();
  return 1;
}
