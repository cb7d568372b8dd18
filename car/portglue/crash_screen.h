// crash_screen.h -- the car racer's crash screen on a disc run: the exception hooks, the wait
// for L1+R1 on the first controller, the backtrace resolved through the map on the disc and a
// text screen that is never left.
#pragma once

#include <cstdint>
#include <string>

#include "console/ee/exception.h"

constexpr const char* CRASH_MAP_PATH = "cdrom0:\\KESH.XMA";
constexpr const char* CRASH_BUILD_TAG = "pre-alpha";
constexpr int CRASH_SCREEN_FRAMES = 30;
constexpr int CRASH_CONSOLE_COLS = 50, CRASH_CONSOLE_ROWS = 24;
constexpr uint16_t CRASH_PAD_L1_R1 = 0x000C;

extern uint32_t g_crashCount;

// The crash entry on causes 1-7 and 10-12; the others keep their handling.
void crash_Install();
[[noreturn]] void crash_ExceptionEntry(const console::ee::ExceptionContext& context);
void crash_WaitForPad();
// The screen's lines for a backtrace text, the map read from CRASH_MAP_PATH.
void crash_BacktraceFromDisc(const char* backtrace, std::string* result);
void crash_InitGs();
void crash_SetupDisplay();
[[noreturn]] void crash_DrawScreen(const char* backtrace);
