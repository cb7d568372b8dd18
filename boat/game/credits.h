// credits.h -- when a player may start (or continue) and how the screen says so: the blinking
// prompt ("INSERT COINS", the credits needed, the pricing text or "Press START button"), the
// credit count, the start lamp's rhythm, the reminder sound and the start press, a press during
// an attract stage's load included; and the way out to the launcher.
#pragma once

#include <cstddef>

constexpr int CREDITS_TEXT_LINES = 3;
constexpr int CREDITS_LINE_BYTES = 256;
constexpr float CREDITS_PROMPT_SHOW = 0.33f;
constexpr float CREDITS_PROMPT_PERIOD = 1.75f;
constexpr int CREDITS_REMINDER_SOUND = 454;
constexpr int CREDITS_COIN_SOUND = 354;
constexpr int FREE_START_ADJUSTMENT = 15;
constexpr int SAVED_CREDITS_ADJUSTMENT = 85;

// Start-up table entry: prompt and credit state cleared, the pricing adjustment applied, its
// text split into the prompt's lines, the saved credits restored (or cleared with free start or
// start-up value A), the coin handler registered with the platform's coin input. 1.
int credits_Init();
// Per frame: true when a start (or continue) is accepted; a start that is taken is charged the
// credits it needs.
int credits_Update(int continueMode, int checkStart);
void attract_DrawCredits(int continueMode);
void credits_DrawOtherModes();
void credits_DrawCount();
void credits_DrawPricingText();
// The controls' start-button handler during a load: aborts the load and keeps the start when
// one is possible; the credit count.
int credits_OnStartButton();
void credits_ResetPrompt();
int credits_IsPromptVisible();
// Starts the launcher; never returns.
void attract_ExitToLauncher();
// The coin handler: the coin counted, a loading attract stage asked to redraw, the coin sound,
// the credit count saved.
void coin_OnInsert(int slot);

// What the prompt shows this frame: the message it draws into text (empty when it draws
// nothing); 2 when that is the pricing text's lines, 1 for "Press START button" with the
// platform font, 0 otherwise.
int credits_PromptText(int continueMode, char* text, size_t size);
int credits_MessageIndex();
int credits_PricingLineCount();
const char* credits_PricingLine(int line);
// The credit count's text ("%d %d/%d", "%d/%d" or "%d"), empty when nothing is drawn.
void credits_CountText(char* text, size_t size);
