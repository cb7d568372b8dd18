// pads.h -- the two controller ports as per-frame event words with edges, normalised sticks and
// the menu queries every screen uses.
#pragma once

#include <cstdint>

// Event bits.
constexpr uint32_t PADS_START = 0x1, PADS_CROSS = 0x2, PADS_TRIANGLE = 0x4, PADS_SQUARE = 0x8;
constexpr uint32_t PADS_LEFT = 0x20, PADS_RIGHT = 0x40, PADS_UP = 0x80, PADS_DOWN = 0x100;
constexpr uint32_t PADS_R1 = 0x200, PADS_L1 = 0x400, PADS_CIRCLE = 0x800, PADS_R2 = 0x1000;
constexpr uint32_t PADS_L2 = 0x2000, PADS_SELECT = 0x4000;

struct PadsPort
{
  uint32_t held, pressed, released, directionHeld, previousDirectionHeld, previousHeld;
  int connected;
  uint32_t lastButtons;
  float stickX, previousStickX, driveAxis, stickY, previousStickY;
};

extern int Pads_bMenuInput;

// Once a frame: the card status, the pad state machine, then both ports' words.
void pads_Read();
const PadsPort& pads_Port(int port);
// The event word of a raw button word (1 = pressed).
uint32_t pads_EventBits(uint32_t raw);
// The one-shot horizontal step (-1, 0, +1) the 2D layer takes.
int pads_TakeStep();
void pads_EnableMenuInput();
void pads_DisableMenuInput();
int pads_MenuStart();
int pads_MenuAcceptBack();
int pads_MenuLeftRight();
int pads_MenuUpDown();
int pads_MenuTriangle();
int pads_OptionsHeld();
int pads_StartOrCrossHeld();
int pads_DriveAxisSign(int pad);
int pads_StickUpDown(int pad);
int pads_StickLeftRight(int pad);
int pads_StickFlickLeftRight(int pad);
int pads_StickFlickUpDown(int pad);
// Bit 16 while pad 1 is connected, bit 32 while pad 2 is.
int pads_Connected();
