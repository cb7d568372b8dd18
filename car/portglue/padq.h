// padq.h -- the port screens' pad queries over the pad manager's records (buttons counted on
// the frame they are let go, stick zones and steps, the mask of missing controllers) and the
// controller-removed screen that covers the game until the controller is back.
#pragma once

#include <cstdint>

#include "port/port_program.h"

// The pad library's button bits (1 = held) that the port screens read.
constexpr uint32_t PADQ_TRIANGLE = 0x0010;
constexpr uint32_t PADQ_CROSS = 0x0040;
constexpr uint32_t PADQ_SQUARE = 0x0080;
constexpr uint32_t PADQ_SELECT = 0x0100;
constexpr uint32_t PADQ_START = 0x0800;
constexpr uint32_t PADQ_UP = 0x1000;
constexpr uint32_t PADQ_RIGHT = 0x2000;
constexpr uint32_t PADQ_DOWN = 0x4000;
constexpr uint32_t PADQ_LEFT = 0x8000;

constexpr int PADQ_PORTS = 4;

// 1 (the start value) while the queries answer; 0 makes every query but padq_PortsMask answer 0.
extern int32_t padq_enabled;
#if PORT_PROGRAM != PORT_PROGRAM_KESH
// Set while the options menu's save or load page is open: the controller-removed screen then
// never ends.
extern int32_t card_busy;
// Non-zero while the controller-removed screen is to be shown: set by the game's frame loop or
// the pause overlay's controller watch, cleared when the screen ends.
extern int32_t ctrl_removed;
// Set when the game was frozen because a controller went missing; the screen resumes the game
// and clears it when it ends.
extern int32_t ctrl_pausedByRemoval;
#endif
// The car racer keeps those three flags in its game frame: g_padCheckSuspended, g_padsMissing
// and g_pausedForPads (car/core), and its pause flag is the pause page's g_pauseMenuOpen.

// Switch the queries on and off (the title stage turns them off while the removed screen is up).
void padq_Enable();
void padq_Disable();
// mask AND the port's buttons let go this frame; 0 while disabled or for a port out of 0-3.
uint32_t padq_Released(int port, uint32_t mask);
// The boat racer's name for the same query: the masked bits released this frame.
uint32_t padq_Pressed(int port, uint32_t mask);
// 1 when CROSS or START was let go on any port.
int padq_AnyAccept();
// Stick zones: -1, 0 or 1 (left stick X and Y: below 28 is -1, 228 or more is 1; the right
// stick's Y the other way round).
int padq_LeftStickXHeld(int port);
int padq_LeftStickYHeld(int port);
int padq_RightStickYHeld(int port);
// Stick steps: X fires when the stick comes back out of a side zone (-1 left, 1 right), Y when it
// goes into the up (1) or down (-1) zone.
int padq_StickStepX(int port);
int padq_StickStepY(int port);
// OR of the bits 0x10, 0x20, 0x40, 0x80 of the missing controllers among the first count ports
// (count 0 gives 0; above 4 looks at the four). Answers while disabled too, but gives 0 while
// the pad manager's missing-pad check is off (the loading-screen thread runs).
uint32_t padq_PortsMask(int count);

// One frame of the "CONTROLLER REMOVED" screen for count needed controllers: 1 on the frame it
// ends (the asked-for controller is back and CROSS was let go on it), else 0.
int ctrl_RemovedScreen(int count);
// The screen's texts asking for port (1-4; the boat racer's build asks for 1 or 2) in the
// wording of the video standard.
void ctrl_DrawRemovedScreen(int port);
// The port the showing asks for (1-4), 0 before it chose one; for tests.
int ctrl_RemovedPort();
