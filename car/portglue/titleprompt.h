// titleprompt.h -- the title stage's prompt page: the panel, the game's title, the controller
// picture and the blinking invitations "Press START button to Play" and "Press ~ for Options".
#pragma once

#include "port/port_program.h"

#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/tex.h"

// The prompt's UI pictures "pgtex" (panel) and "padkesh1" (controller picture), named here and
// loaded by the pause overlay's picture set-up; one not loaded is not drawn.
extern TexRecord titleprompt_Panel;
extern TexRecord titleprompt_PadPicture;
#else
// The prompt's pictures, as texture-table indices (-1 until loaded): "pgtex" (panel, also the
// pause overlay's background), "padzelvo1" (controller picture) and "pressstart".
extern int titleprompt_Panel;
extern int titleprompt_PadPicture;
extern int titleprompt_PressStart;

// Loads the three pictures (the controller picture clamped); called by the title stage inside
// its linear-load phase.
void titleprompt_LoadTextures();
// Frees the "pressstart" pixels after the title stage.
void titleprompt_FreePressStart();
#endif

// The prompt's alpha (0-255); for tests.
int titleprompt_Alpha();
// Background timer := now, background frame := 0; once before the title stage.
void titleprompt_ResetTimer();
// One frame of the page for the options menu's title-table entry game (the boat racer passes 0,
// the car racer 1).
void titleprompt_Draw(int game);
// The page's background, panel and blinking invitations (called by titleprompt_Draw).
void titleprompt_Text();
