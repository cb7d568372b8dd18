// statemgr_fixture.h -- a state manager started over its stand-ins, run a frame at a time as the
// frame loop runs it, and walked through the front end to the track and boat choices.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/obsys.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/nvram.h"
#include "tests/support/boat/standins_audio.h"
#include "boat/game/link.h"
#include "tests/support/boat/standins_race.h"
#include "tests/support/boat/standins_screens.h"
#include "boat/game/statemgr.h"
#include "port/ps2Helper.h"
#include "tests/boat/game/menu_standin.h"
#include "tests/boat/engine/r2_fixture.h"

namespace statemgr_fixture
{
constexpr uint32_t START = 0x2; // one of the two start buttons (game button mask 0x12)
constexpr uint32_t BACK = CONTROLS_BACK;

// A network under the program's link that takes every message and keeps a line per send:
// "send <type> <mode> <destination>".
struct WireLog : NetcommNetwork
{
  std::vector<std::string> lines;
  int Open(uint32_t, uint32_t* networkId) override
  {
    *networkId = 0x900;
    return 1;
  }
  int Register(uint32_t, uint32_t) override { return 1; }
  int SetMulticast(int) override { return 1; }
  void Deliver(int mode, uint32_t destination, const void* message, uint32_t) override
  {
    NetlinkHeader h;
    std::memcpy(&h, message, sizeof(h));
    char line[48];
    std::snprintf(line, sizeof(line), "send %d %d %u", h.type, mode, destination);
    lines.emplace_back(line);
  }
};

inline WireLog& Wire()
{
  static WireLog wire;
  return wire;
}

class Flow : public testing::Test
{
protected:
  // Called right after the world file's memory is reset, before anything else starts.
  virtual void ResetMore() {}

  void SetUp() override
  {
    r2test::Reset();
    ResetMore();
    timer_Init();
    timer_Sample();
    obsys_Init();
    track_InitMarks();
    nvram_Boot();
    nvram_GetAdjustments(game_Adjustments);
    nvram_LoadStatistics(nvram_LiveStatistics);
    gameloop_ResetFrameTiming();
    gameloop_PauseFlags[0] = gameloop_PauseFlags[1] = 0;
    netcomm_SetNetwork(nullptr);
    Wire().lines.clear();
    netlink_ModuleInit();
    standin_audio::Reset();
    standin_screens::Reset();
    standin_menu::Reset();
    standin_race::Reset();
    controls_Latched[0] = ControlsLatched{};
    controls_Players[0] = Controls{};
    statemgr_ModuleInit();
  }

  void TearDown() override
  {
    statemgr_Shutdown();
    netcomm_SetNetwork(nullptr);
  }

  // The program's link over the wire log, opened now (the operator's link-off cleared).
  void OpenLink()
  {
    netcomm_SetNetwork(&Wire());
    game_Adjustments[1] = 0;
    testing::internal::CaptureStdout();
    netlink_Init();
    testing::internal::GetCapturedStdout();
  }

  // One frame as the loop runs it: two vertical blanks, the timers sampled, the update and draw,
  // the clock advanced. pressed: the game buttons newly pressed by player 0 this frame.
  void Frame(uint32_t pressed = 0)
  {
    ps2VBlankHandler(0);
    ps2VBlankHandler(0);
    timer_Sample();
    controls_Latched[0].pressed = pressed;
    statemgr_Update(0);
    statemgr_Draw(0);
    controls_Latched[0].pressed = 0;
    gameloop_AdvanceFrame(1);
  }

  // Frames until the next frame's update sees the state manager's timer at ticks or more.
  void Wait(uint32_t ticks)
  {
    while (timer_GetElapsed(statemgr_Vars.timer) + 2 < ticks)
      Frame();
  }

  void Start()
  {
    testing::internal::CaptureStdout();
    statemgr_Init();
    testing::internal::GetCapturedStdout();
  }

  // From attract mode into the front end's option choice, then the race option to the track
  // choice.
  void ToTrackChoice()
  {
    Start();
    Frame(START);
    ASSERT_EQ(statemgr_GameState, STATEMGR_FRONTEND);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_OPTION);
    Frame(START);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_OPTION_CHOSEN);
    Wait(120);
    while (menu_GetScreen() == FRONTEND_OPTION_CHOSEN)
      Frame();
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_TRACK);
  }

  void ToBoatChoice()
  {
    ToTrackChoice();
    Frame(START);
    ASSERT_EQ(menu_GetScreen(), FRONTEND_TRACK_CHOSEN);
    Wait(120);
    Frame();
    ASSERT_EQ(menu_GetScreen(), FRONTEND_CHOOSE_BOAT);
  }
};
} // namespace statemgr_fixture
