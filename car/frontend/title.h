// title.h -- the title menu (mode 0x10): the number of players beside "play" and the settings
// and record screens as ten slots of 3D buttons over the scrolling background, with the menu
// music; the title button sequence adds a hidden slot that opens the list of sequences.
#pragma once

#include <cstdint>

#include "car/frontend/buttons.h"

constexpr int TITLE_SLOTS = 10;
constexpr int TITLE_RECORDS = 18;
constexpr int TITLE_COUNT_PLATE = 10, TITLE_HEADER = 11, TITLE_CURSOR = 16, TITLE_COUNT_CURSOR = 17;
constexpr int TITLE_HIDDEN_SLOT = 6;
constexpr int TITLE_SEQUENCE = 23;

// Per slot whether it is offered (slot 6 instead while the sequence has been seen).
extern const uint8_t TitleShown[TITLE_SLOTS];
// The mode each slot's confirm asks for (0: never offered).
extern const uint32_t TitleSlotMode[TITLE_SLOTS];
// Set once the title sequence has been entered; never cleared.
extern uint8_t TitleSequenceSeen;
extern uint8_t TitleBuilt;
extern int32_t TitleEntry, TitleChoice, TitleConnected;
extern MenuButton3D TitleButtons[TITLE_RECORDS];
extern ButtonKit TitleKit;
// The player-count cursor's glide speed.
extern float TitleCountCursorSpeed;

void title_Run();
bool title_IsOffered(int slot);
void title_CreateButtons();
void title_UpdateButtons();
void title_FreeButtons();

// The button sequences' recognizer (its own module): prepares sequence n, and steps it once a
// frame, answering non-zero on the frame it is completed.
void btnseq_Reset(int sequence);
int btnseq_Step();
// Starts a music stream, looping or not.
void sound_PlayMusic(int stream, int loop);
