// controls.h -- the pads turned into the racers' controls: the per-pad cabinet-style word, each
// player's dead-zoned steering and throttle with game buttons mapped by the pad configuration,
// the view-button latch, and latched copies with pressed edges for the front end.
#pragma once

#include <cstdint>

#include "boat/sim/game.h"

// Game button bits.
constexpr uint32_t CONTROLS_START = 0x1;
constexpr uint32_t CONTROLS_ACTION1 = 0x2;
constexpr uint32_t CONTROLS_ACTION2 = 0x4;
constexpr uint32_t CONTROLS_VIEW = 0x10;
constexpr uint32_t CONTROLS_LEFT = 0x20;
constexpr uint32_t CONTROLS_RIGHT = 0x40;
constexpr uint32_t CONTROLS_UP = 0x80;
constexpr uint32_t CONTROLS_DOWN = 0x100;
constexpr uint32_t CONTROLS_BACK = 0x800;
constexpr uint32_t CONTROLS_ACTION3 = 0x1000;
constexpr uint32_t CONTROLS_ACTION4 = 0x2000;

// Pad word bits (cabinet style) built from a pad's buttons.
constexpr uint32_t PADWORD_START = 0x1;
constexpr uint32_t PADWORD_CROSS = 0x2;
constexpr uint32_t PADWORD_TRIANGLE = 0x4;
constexpr uint32_t PADWORD_SELECT = 0x8;
constexpr uint32_t PADWORD_SQUARE = 0x10;
constexpr uint32_t PADWORD_CIRCLE = 0x800;
constexpr uint32_t PADWORD_R1 = 0x1000;
constexpr uint32_t PADWORD_L1 = 0x2000;

// A player's controls with the edges of the latched copies.
struct ControlsLatched
{
  Controls controls;
  uint32_t pressed; // buttons newly down this frame
  uint32_t notHeld; // complement of the last buttons
};
static_assert(sizeof(ControlsLatched) == 28);

constexpr int CONTROLS_PLAYERS = 4;
extern Controls controls_Players[CONTROLS_PLAYERS];
extern ControlsLatched controls_Latched[2];

// Per pad: this frame's pad word, the released bits, the raw buttons of the last frame and
// the sticks (0..1; Y inverted).
struct ControlsPad
{
  int32_t connected;
  uint32_t word;
  uint32_t lastWord;
  uint32_t released;
  uint32_t lastRaw;
  float leftX, leftY, rightY;
};
extern ControlsPad controls_Pads[2];

// Builds the pad word from a pad's held buttons (1 bits, the pad library's order) for a pad
// whose active configuration is config.
uint32_t controls_PadWordFromButtons(uint32_t buttons, int config);

// The per-frame pad read: the card status, the pad ports, the pad words and released bits, and
// the start-button interrupt of newly pressed enabled bits.
int controls_ReadPadUnlock();
void controls_ReadPads();
void controls_LatchPrevious();
void controls_SetSteer(Controls* controls, float steering);
void controls_SetThrottle(Controls* controls, float throttle);
void controls_Copy(Controls* destination, const Controls* source);
uint32_t controls_MapButtons(uint32_t padWord, int checkView);
uint32_t controls_CheckViewButton(uint32_t padWord, uint32_t mask);
int controls_ViewState(int player);
uint32_t controls_GetPressed(uint32_t mask, int player);
void controls_ConsumePressed(uint32_t mask, int player);
void controls_ConsumePressedP0(uint32_t mask);
void controls_ClearPressed();
void controls_ClearPlayer0();
void controls_CopyPlayer0(Controls* destination);
float controls_GetVibration();
int controls_StickStep(int pad);
int controls_StartReleased();
void lamp_On(uint32_t mask);
void lamp_Off(uint32_t mask);
void lamp_ResetOff();
// Start-button interrupt: game bits 0x2, 0x1, 0x10 and 0x20 enable (or disable) the interrupt
// bits 0x2, 0x1, 0x10 and 0x8; the handler is installed with the first bit and removed with
// the last. The handler maps the pad word and passes a start button to credits_OnStartButton.
void controls_SetButtonInterrupt(int enable, uint32_t gameButtons);
// The enabled interrupt bits (pad-word bits), 0 while no handler is installed.
uint32_t controls_InterruptMask();
// The host-only exit request of the pad read; never raised on the console.
int controls_ExitRequested();
int controls_Init();
void controls_Shutdown();
