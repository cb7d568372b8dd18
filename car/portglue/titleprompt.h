// titleprompt.h -- the title stage's prompt page: the panel, the game's title, the controller
// picture and the blinking invitations "Press START button to Play" and "Press ~ for Options".
#pragma once

// The prompt's pictures, as texture-table indices (-1 until loaded): "pgtex" (panel, also the
// pause overlay's background), "padzelvo1" (controller picture) and "pressstart".
extern int titleprompt_Panel;
extern int titleprompt_PadPicture;
extern int titleprompt_PressStart;

// The prompt's alpha (0-255) and direction (0 fading out, 1 fading in); for tests.
int titleprompt_Alpha();

// Loads the three pictures (the controller picture clamped); called by the title stage inside
// its linear-load phase.
void titleprompt_LoadTextures();
// Frees the "pressstart" pixels after the title stage.
void titleprompt_FreePressStart();
// Background timer := now, background frame := 0; once before the title stage.
void titleprompt_ResetTimer();
// One frame of the page for the options menu's title-table entry game (the boat racer passes 0).
void titleprompt_Draw(int game);
// The page's background, panel and blinking invitations (called by titleprompt_Draw).
void titleprompt_Text();
