// ambient.cpp -- the race's self-running track objects in trucksim (ambient.h).
#include "tests/truck/trucksim/ambient.h"

#include <cstdio>
#include <string>

#include "tests/support/truck/truck_track.h"
#include "truck/engine/light.h"
#include "truck/engine/obsys.h"
#include "truck/engine/worldob.h"
#include "truck/engine/figure.h"
#include "truck/sim/figuresway.h"
#include "truck/sim/strobe.h"
#include "truck/sim/tunnelvision.h"
#include "truck/sim/weather.h"
#include "truck/sim/weatherfx.h"

namespace ambient
{
namespace
{
// Length of the storm's ramp in frames. Zero means no storm was asked for, and WeatherOn reads it
// that way.
int g_buildFrames = 0;
bool g_ambience = false;

// The storm's levels at frame f: cloud, storm, gusts and rain rise together over the build;
// the wind stays full.
void StormLevels(int frame)
{
  // With a build of 1200 frames, frame 600 gives 0.5 and frame 1200 onward gives 1. The comparison
  // also keeps a zero build length from ever reaching the division, as long as frames count up
  // from 0.
  const float s =
      frame >= g_buildFrames ? 1.0f : static_cast<float>(frame) / static_cast<float>(g_buildFrames);
  weather_SetCloudCover(s);
  weather_SetGust(s);
  weather_SetRain(s);
  // Peaks at 0.4, so the ramp stays inside the lower half of the debris range described at
  // AddLitter.
  weather_SetDebrisLevel(0.4f * s);
  // The lightning's timing is drawn from at each flash: a change every second is enough.
  if (frame % 30 == 0)
    weather_Setup(s);
}

// Fits Strobe_Init to the class table's untyped init slot. The object must be a WorldOb, because
// the cast is unchecked, and its own instance is passed along as the second argument.
void InitStrobe(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  Strobe_Init(ob, static_cast<R2Instance*>(ob->instance.get()));
}

void InitCloud(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  weather_CloudInit(ob, static_cast<R2Instance*>(ob->instance.get()));
}

// The track's litter, which its ambience registers as the wind's debris: the first nine blow
// while the debris level is half or less.
void AddLitter()
{
  // The order matters, since a mesh's position in the registration decides at which debris level
  // it blows.
  static const char* const LITTER[17] = {
      "GGT_LEAF_P0", "GGT_PALM_P0", "GGTCRIPAPP0", "GGTPAPER_P0", "GGTCHPBOXP0", "GGT_CUP0_P0",
      "GGT_CUP1_P0", "GGTDOGBN_P0", "GGT_CUP2_P0", "GGT_CUP3_P0", "GGTPRETZ_P0", "GGT_CAN0_P0",
      "GGT_CAN1_P0", "GGT_CAN2_P0", "GGT_HDOG_P0", "GGT_CAN3_P0", "GGT_CAN4_P0"};
  static const float NONE[3] = {};
  // A name that obsys_Load returns null for is skipped, so fewer than 17 meshes may be registered
  // and the later ones then move up a place.
  for (const char* name : LITTER)
    if (auto* mesh = static_cast<Mesh*>(obsys_Load(name)))
      weather_AddDebrisMesh(mesh, NONE);
}
} // namespace

void UseClasses(bool weather)
{
  // The cards and the generic animations (the weather's trees among them), then the strobes;
  // with the weather, its clouds.
  truck_support::UseAnimationClasses();
  // The index is the object class number. Work later picks the strobes out of the active list by
  // this same strobe_Work pointer, so the two must stay in step.
  truck_support::g_objectClasses[6] = {strobe_Draw, InitStrobe, strobe_Work};
  strobe_ModuleInit();
  if (weather)
    truck_support::g_objectClasses[9] = {weather_CloudDraw, InitCloud, weather_CloudWork};
}

// If both a build length and the ambience are given, the ambience wins: StartRace and Work test
// g_ambience first, and the ramp is never applied.
void UseWeather(int buildFrames, bool ambience)
{
  // Both settings are stored before WeatherOn is asked, because it answers from them.
  g_buildFrames = buildFrames;
  g_ambience = ambience;
  if (WeatherOn())
  {
    weather_ModuleInit();
    // The figure trees sway in the wind the track blows.
    std::printf("trucksim: the figure trees %s\n",
                figure_SetupSway(figure_Current()) ? "sway" : "stand still");
  }
  if (ambience)
    tunnelvision_ModuleInit();
}

bool WeatherOn()
{
  return g_buildFrames > 0 || g_ambience;
}

void StartRace()
{
  if (!WeatherOn())
    return;
  weather_ModuleReset();
  if (g_ambience)
    tunnelvision_ModuleReset();
  else
  {
    // The harness's light (the colour its world is drawn in) as the tint, full.
    const float tint[4] = {0.55f, 0.55f, 0.6f, 1.0f};
    for (uint32_t k = 0; k < 4; ++k)
      weather_SetTint(k, tint[k]);
    AddLitter();
  }
  // Under the ambience AddLitter has not run, so the mesh count that matters is the one Work
  // prints after the load.
  std::printf("trucksim: the weather reset with %u errors, %u litter meshes\n",
              weather_State.errorIndex, weather_State.debrisMeshes);
}

// The levels are set before weather_Update so that the update sees this frame's values, and the
// trees sway after it. The strobes run even with the weather off.
void Work(int frame, bool log)
{
  if (WeatherOn())
  {
    light_AnimateAll();
    if (g_ambience)
    {
      // Sampled before tunnelvision_Process, which may finish the load; the message then reports
      // the counts as they stand afterwards.
      const bool loading = tunnelvision_State.loadPending != 0;
      tunnelvision_Process();
      if (loading)
        std::printf("trucksim: the ambience loaded %u litter meshes and %s\n",
                    weather_State.debrisMeshes,
                    tunnelvision_State.screen ? "the video screens" : "no video screens");
    }
    else
      StormLevels(frame);
    weather_Update();
    figure_SwayProcess();
    if (log)
    {
      const WeatherModule& w = weather_State;
      std::printf("trucksim: frame %d weather cloud %.2f storm %.2f gust %.2f rain %.2f, wind %.2f "
                  "at %.2f %.2f, light %.2f %.2f %.2f %.2f, dimming %u, flash %.2f\n",
                  frame, static_cast<double>(w.cloudCover), static_cast<double>(w.storm),
                  static_cast<double>(w.gust), static_cast<double>(w.rain),
                  static_cast<double>(w.windStrength), static_cast<double>(w.windDirection[0]),
                  static_cast<double>(w.windDirection[1]), static_cast<double>(w.colour[0]),
                  static_cast<double>(w.colour[1]), static_cast<double>(w.colour[2]),
                  static_cast<double>(w.colour[3]), w.dimSpeed,
                  static_cast<double>(light_GetAnimScale(LIGHT_TYPE_LIGHTNING, 1.0f)));
      std::string trees;
      for (uint32_t k = 0; k < w.treeCount; ++k)
      {
        char v[16];
        std::snprintf(v, sizeof(v), " %.2f", static_cast<double>(w.trees[k].level));
        trees += v;
      }
      std::printf("trucksim: frame %d weather %u trees sway%s\n", frame, w.treeCount,
                  trees.c_str());
      std::printf("trucksim: frame %d weather %d drops, %d litter\n", frame, weather_DropCount(),
                  weather_PieceCount());
      if (g_ambience)
      {
        // The tint printed is its fourth component alone, and the two sounds appear as 1 or 0 for
        // whether each pointer is set.
        const TunnelVision& t = tunnelvision_State;
        std::printf(
            "trucksim: frame %d ambience %.2f s state %d, wind %.2f gust %.2f rain %.2f "
            "cloud %.2f fog %.2f litter %.2f storm %.2f tint %.2f, sounds %d %d\n",
            frame, static_cast<double>(t.timer), t.state, static_cast<double>(t.value[TV_WIND]),
            static_cast<double>(t.value[TV_GUST]), static_cast<double>(t.value[TV_RAIN]),
            static_cast<double>(t.value[TV_CLOUD]), static_cast<double>(t.value[TV_FOG]),
            static_cast<double>(t.value[TV_DEBRIS]), static_cast<double>(t.value[TV_STORM]),
            static_cast<double>(t.value[TV_TINT + 3]), t.soundA != nullptr, t.soundB != nullptr);
      }
    }
  }
  std::string line;
  for (void* n = list_First(&worldob_Active); n != nullptr; n = list_Next(&worldob_Active, n))
  {
    auto* ob = static_cast<WorldOb*>(n);
    // Only objects whose update is strobe_Work are stepped here; other classes and inactive
    // strobes are passed over. The check also justifies the StrobeData cast below.
    if ((ob->flags & WOB_INACTIVE) || ob->update.get() != reinterpret_cast<void*>(&strobe_Work))
      continue;
    strobe_Work(ob);
    // Read after strobe_Work, so the intensity is this frame's. A strobe without a record adds no
    // number, which shifts the later ones left in the line.
    if (log && ob->record)
    {
      char v[16];
      std::snprintf(v, sizeof(v), " %.2f",
                    static_cast<double>(static_cast<StrobeData*>(ob->record.get())->intensity));
      line += v;
    }
  }
  if (log && !line.empty())
    std::printf("trucksim: frame %d strobes%s\n", frame, line.c_str());
}
void Draw()
{
  // UseWeather starts the weather module only under this same condition, so drawing without it
  // would use a module that was never initialised here.
  if (WeatherOn())
    weather_Draw();
}
} // namespace ambient
