// logo.h -- the maker's logo (mode 0x2): three seconds of the logo page; the first showing after
// start-up prepares the memory-card slots and cannot be skipped, and goes on to the boot step;
// later showings (closing an attract cycle) end early on START, CROSS or TRIANGLE and go on to
// the intro.
#pragma once

#include <cstdint>

struct SpriteNode;

extern uint8_t LogoCardsReady, LogoBuilt, LogoShownBefore;
extern SpriteNode* LogoGroup;

void logo_Run();
int logo_DrawMessage(SpriteNode* node);
// The start-up's clear of the screens' once-only flags (the intro's movie count among them).
void frontend_ResetOnceFlags();

// The card side the logo starts (profiles and saves): the four slots' records with the routine
// that shows a card message, and one step of the card watch.
using CardMessageFn = void (*)(int message);
void pak_Init(CardMessageFn show);
void pak_Refresh(int rescan, int flag);
void cardmsg_Show(int message);
