// tunnelvision_test.cpp -- the track's weather script: the schedule's times and states with the
// mean times, the ramps, the storm's override at 65 s, the local wind held at 0, a channel at
// its target standing still, the ambient sounds by state and their handles freed when they
// end, the litter left out when it does not load, and the demo track's screens and litter
// found on the first frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_log.h"
#include "tests/truck/engine/world_fixture.h"
#include "truck/engine/genanim.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/rand.h"
#include "truck/sim/camera.h"
#include "truck/sim/tunnelvision.h"
#include "truck/sim/weather.h"

namespace
{
alignas(64) uint8_t s_heap[1 << 16];

class TruckTunnelVision : public ::testing::Test
{
protected:
  void SetUp() override
  {
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    light_Init();
    genanim_ModuleInit();
    weather_ModuleInit();
    tunnelvision_ModuleInit();
    truck_support::Racers().soundRefused = false;
    truck_support::TakeDebugLog();
    truck_support::TakeCalls();
  }
  // The schedule as the mean times (all four draws 0) make it.
  static void MeanTimes()
  {
    TunnelVision& t = tunnelvision_State;
    const struct
    {
      float start, duration;
    } timing[8] = {{20, 15}, {25, 10},   {35, 20}, {65, 0.1f},
                   {45, 10}, {45, 0.1f}, {55, 30}, {55, 200}};
    int k = 0;
    for (AmbienceEvent* e = t.schedule.get(); e != nullptr && k < 8; e = e->next.get(), ++k)
      e->start = timing[k].start, e->duration = timing[k].duration;
  }
  // Frames until the timer reaches s seconds.
  static void RunTo(float seconds)
  {
    while (tunnelvision_State.timer + 0.0001f < seconds)
      tunnelvision_Process();
  }
};

TEST_F(TruckTunnelVision, TheScheduleIsEightEventsFromFourDrawnTimes)
{
  const TunnelVision& t = tunnelvision_State;
  const float* T = t.times;
  for (int i = 0; i < 4; ++i)
  {
    const float mean[4] = {20, 35, 55, 85};
    EXPECT_GE(T[i], mean[i] - 5.0f);
    EXPECT_LE(T[i], mean[i] + 5.0f);
  }
  const struct
  {
    float start, duration;
    int32_t state;
    uint32_t mask;
  } want[8] = {{T[0], T[1] - T[0], 0, 0x183}, {T[1] - 10, 10, 1, 0x086},
               {T[1], T[2] - T[1], 2, 0x1A1}, {T[2] + (T[2] - T[1]) / 2, 0.1f, -1, 0x008},
               {T[2] - 10, 10, 3, 0x0FE},     {T[2] - 10, 0.1f, 4, 0x009},
               {T[2], T[3] - T[2], 5, 0x0BF}, {T[2], 200, 6, 0x000}};
  int k = 0;
  for (const AmbienceEvent* e = t.schedule.get(); e != nullptr; e = e->next.get(), ++k)
  {
    ASSERT_LT(k, 8);
    EXPECT_FLOAT_EQ(e->start, want[k].start) << k;
    EXPECT_FLOAT_EQ(e->duration, want[k].duration) << k;
    EXPECT_EQ(e->state, want[k].state) << k;
    EXPECT_EQ(e->mask, want[k].mask) << k;
    EXPECT_EQ(e->status, TV_WAITING);
  }
  EXPECT_EQ(k, 8);
  EXPECT_EQ(t.state, -1);
  EXPECT_EQ(t.value[TV_CLOUD], 0.2f);
  EXPECT_EQ(t.value[TV_TINT + 3], 1.0f);
}

TEST_F(TruckTunnelVision, WithTheMeanTimesTheStatesAndLevelsFollowTheScript)
{
  MeanTimes();
  const TunnelVision& t = tunnelvision_State;
  const struct
  {
    float at;
    int32_t state;
  } states[] = {{19.9f, -1}, {20.2f, 0}, {25.2f, 1},  {35.2f, 2},
                {45.2f, 4},  {55.2f, 6}, {65.2f, -1}, {90.0f, -1}};
  for (const auto& s : states)
  {
    RunTo(s.at);
    EXPECT_EQ(t.state, s.state) << s.at << " s";
    EXPECT_EQ(t.value[TV_LOCAL_WIND], 0.0f) << "no local wind on this track";
    EXPECT_EQ(weather_State.localWind, 0.0f);
    if (s.at == 35.2f)
    {
      // Event 1 is done: its ramps have reached their targets, the wind 0.25 by event 2.
      EXPECT_NEAR(t.value[TV_CLOUD], 0.4f + 0.3f * 0.2f / 20.0f, 0.005f);
      EXPECT_FLOAT_EQ(t.value[TV_WIND], 0.25f);
      EXPECT_FLOAT_EQ(t.value[TV_GUST], 0.4f);
      EXPECT_EQ(weather_State.gust, t.value[TV_GUST]);
    }
    if (s.at == 45.2f)
    {
      // The storm jumped to 0.2 within 3 frames and the tint's a to 0.15.
      EXPECT_FLOAT_EQ(t.value[TV_STORM], 0.2f);
      EXPECT_FLOAT_EQ(t.value[TV_TINT + 3], 0.15f);
      EXPECT_EQ(weather_State.tint[3], 0.15f);
    }
    if (s.at == 65.2f)
    {
      // Event 4's 3-frame ramp to 0.2 overrides event 7's storm; its other channels ramp on.
      EXPECT_FLOAT_EQ(t.value[TV_STORM], 0.2f);
      EXPECT_EQ(t.rate[TV_STORM], 0.0f);
      EXPECT_GT(t.value[TV_RAIN], 0.45f);
      EXPECT_LT(t.value[TV_RAIN], 1.0f);
      EXPECT_GT(t.rate[TV_RAIN], 0.0f);
    }
    if (s.at == 90.0f)
    {
      for (int c : {TV_WIND, TV_GUST, TV_RAIN, TV_FOG})
        EXPECT_EQ(t.value[c], 1.0f) << c;
      EXPECT_EQ(t.value[TV_DEBRIS], 0.7f);
      EXPECT_EQ(t.value[TV_STORM], 0.2f);
      EXPECT_EQ(t.value[TV_TINT + 3], 0.09f);
      EXPECT_EQ(weather_State.rain, 1.0f);
      EXPECT_EQ(weather_State.storm, 0.2f);
      for (uint32_t e : weather_State.errors)
        EXPECT_NE(e, 9u) << "no setter refused a level (11: no world, no rain texture)";
    }
  }
}

TEST_F(TruckTunnelVision, AChannelAtItsTargetStandsStillAndA3FrameRampLandsOnTime)
{
  TunnelVision& t = tunnelvision_State;
  AmbienceEvent e{};
  e.targets[TV_CLOUD] = 0.2f; // the cloud's initial value
  e.targets[TV_STORM] = 0.3f;
  e.mask = 0x108;
  e.duration = 0.1f;
  tunnelvision_StartEvent(&e);
  EXPECT_EQ(t.rate[TV_CLOUD], 0.0f);
  EXPECT_FLOAT_EQ(t.rate[TV_STORM], 0.1f);
  for (int f = 0; f < 2; ++f)
    tunnelvision_Process();
  EXPECT_LT(t.value[TV_STORM], 0.3f);
  tunnelvision_Process();
  EXPECT_FLOAT_EQ(t.value[TV_STORM], 0.3f);
  for (int f = 0; f < 5; ++f)
    tunnelvision_Process();
  EXPECT_EQ(t.value[TV_STORM], 0.3f) << "held at its target";
  EXPECT_EQ(t.value[TV_CLOUD], 0.2f);
}

TEST_F(TruckTunnelVision, TheAmbientSoundsPlayByStateOneAtATimePerHandle)
{
  TunnelVision& t = tunnelvision_State;
  const struct
  {
    int32_t state;
    std::vector<uint32_t> ids; // the ones the state may play
  } cases[] = {{-1, {}},
               {0, {}},
               {1, {TV_SOUND_GUST}},
               {2, {TV_SOUND_CREAK}},
               {3, {}},
               {4, {TV_SOUND_CREAK, TV_SOUND_RATTLE, TV_SOUND_THUNDER, TV_SOUND_GUST}},
               {6, {TV_SOUND_CREAK, TV_SOUND_RATTLE, TV_SOUND_THUNDER, TV_SOUND_GUST}}};
  for (const auto& c : cases)
  {
    t.soundA = t.soundB = nullptr;
    t.state = c.state;
    truck_support::TakeCalls();
    for (int f = 0; f < 200; ++f)
      tunnelvision_Update();
    int spawns = 0;
    for (const std::string& call : truck_support::TakeCalls())
    {
      if (call.rfind("sound_Spawn ", 0) != 0)
        continue;
      ++spawns;
      const auto id = static_cast<uint32_t>(std::stoul(call.substr(12)));
      EXPECT_NE(std::find(c.ids.begin(), c.ids.end(), id), c.ids.end()) << c.state << " " << id;
      EXPECT_EQ(call.substr(call.size() - 14), " 255 128 255 1") << call;
    }
    // A handle plays one sound until it ends: state 1 and 2 one each, 4-6 one on each handle.
    EXPECT_EQ(spawns, c.ids.empty() ? 0 : (c.state <= 2 ? 1 : 2)) << c.state;
  }
  // The end call frees the handle that holds it; the next frames may play again.
  void* b = t.soundB;
  ASSERT_NE(b, nullptr);
  tunnelvision_OnSoundEvent(b);
  EXPECT_EQ(t.soundB, nullptr);
  EXPECT_NE(t.soundA, nullptr);
  // A sound that cannot be spawned leaves its handle empty.
  truck_support::Racers().soundRefused = true;
  t.soundA = t.soundB = nullptr;
  for (int f = 0; f < 50; ++f)
    tunnelvision_Update();
  EXPECT_EQ(t.soundA, nullptr);
  EXPECT_EQ(t.soundB, nullptr);
}

TEST_F(TruckTunnelVision, TheFirstFrameLoadsOnlyTheLitterThatIsThere)
{
  // No world open: nothing loads, nothing is registered, the frame goes on.
  tunnelvision_Process();
  EXPECT_EQ(weather_State.debrisMeshes, 0u);
  EXPECT_EQ(tunnelvision_State.loadPending, 0u);
  EXPECT_EQ(tunnelvision_State.screen, nullptr);
}

TEST(TruckTunnelVisionWorld, TheFirstFrameFindsTheDemoTracksScreensAndAllItsLitter)
{
  truck_test::OpenWorld("tunnelvision", truck_test::Demo());
  light_Init();
  genanim_ModuleInit();
  weather_ModuleInit();
  tunnelvision_ModuleInit();
  tunnelvision_Process();
  const TunnelVision& t = tunnelvision_State;
  ASSERT_NE(t.screen, nullptr) << truck_support::TakeDebugLog();
  EXPECT_EQ(t.screen, obsys_Load("GGTSCREENH0"));
  EXPECT_EQ(weather_State.debrisMeshes, 17u);
  // The next race forgets the screens and finds the same object again on its first frame.
  void* screen = t.screen;
  weather_ModuleReset();
  tunnelvision_ModuleReset();
  EXPECT_EQ(t.screen, nullptr);
  tunnelvision_Process();
  EXPECT_EQ(t.screen, screen);
  EXPECT_EQ(weather_State.debrisMeshes, 17u);
  EXPECT_EQ(truck_support::TakeDebugLog().find(">>> "), std::string::npos);
}
} // namespace
