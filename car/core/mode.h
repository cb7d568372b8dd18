// mode.h -- the mode word: one bit per front-end screen or race state, requests applied at the
// start of the next game_Frame pass by leaving the old mode's resources and entering the new
// one's; the front-end dispatcher and the two controller watchers every frame uses.
#pragma once

#include <cstdint>

// Mode bits and the masks over them.
constexpr uint32_t MODE_STARTUP = 0x1;
constexpr uint32_t MODE_LOGO = 0x2;
constexpr uint32_t MODE_INTRO = 0x4;
constexpr uint32_t MODE_ATTRACT = 0x8;
constexpr uint32_t MODE_TITLE = 0x10;
constexpr uint32_t MODE_PROFILES = 0x20;
constexpr uint32_t MODE_MAINMENU = 0x40;
constexpr uint32_t MODE_RACESETUP = 0x80;
constexpr uint32_t MODE_CARSEL = 0x100;
constexpr uint32_t MODE_SERIES = 0x4000;
constexpr uint32_t MODE_RACE_REQUESTED = 0x40000;
constexpr uint32_t MODE_RACE_LOADING = 0x80000;
constexpr uint32_t MODE_RACE_START = 0x100000;
constexpr uint32_t MODE_RACE_COUNTDOWN = 0x200000;
constexpr uint32_t MODE_RACING = 0x400000;
constexpr uint32_t MODE_RACE_END = 0x800000;
constexpr uint32_t MODE_RACE_FINISHED = 0x1000000;
constexpr uint32_t MODE_HISCORE = 0x2000000;
constexpr uint32_t MODE_CARDCHECK = 0x4000000;
constexpr uint32_t MODE_BTNSEQ = 0x8000000;
constexpr uint32_t MODE_CARDCHECK_LEFT = 0x10000000;
constexpr uint32_t MODE_BOOT = 0x40000000;
constexpr uint32_t MODE_FRONTEND_MASK = 0x7C03FFFE;
constexpr uint32_t MODE_RACE_MASK = 0x3FC0000;
constexpr uint32_t MODE_RACE_SETUP_MASK = 0x7C0000;
constexpr uint32_t MODE_RACE_RUNNING_MASK = 0x600000;

extern uint32_t g_gameMode;     // 0xFFFFFFFF until the first change
extern uint32_t g_gameModeNext; // 1 at load
extern uint32_t g_gameModeMark; // the return-to mode; 1 means none
extern uint32_t g_modeReturnPending;
extern int32_t g_padPromptX;
extern uint64_t g_padPromptVblank;
struct SpriteNode;
extern SpriteNode* g_padPromptGroup; // the prompt's sprite group, none while not shown
extern uint8_t g_viewPadSeen[4];
extern int32_t g_removedView;

// The last request in a frame wins.
void mode_Request(uint32_t mode);
// At the start of every game_Frame pass: leave the old mode, enter the requested one.
void mode_Apply();
void mode_Leave();
void mode_Enter();
// One frame of the current front-end bit's screen, then the background and the card sync.
void game_DispatchFrontEnd();
// Shows the scrolling "connect a controller" prompt while an examined port has none.
void game_UpdatePadPrompt();
int game_PadPromptTicker();
void game_FreePadPrompt();
// Per frame: a view whose controller was pulled out gets the timed removal screen.
void game_CheckControllers();
void game_ControllerRemovedScreen();
int game_KeepOverlay();
void game_SkipIntro();
