// intro.h -- the intro (mode 0x4): the intro movie once per start-up, then the splash page that
// waits for START or CROSS (on to the title, player 0 on port 0 alone) or goes on to the attract
// demo after 30 s; and the way out of the game to the launcher.
#pragma once

#include <cstdint>

struct SpriteNode;

// The movie's steps since start-up: it plays while the count is below 2, which a showing
// raises by 2. Cleared by the start-up.
extern int8_t IntroMovieCount;
// The splash page exists; not cleared by the start-up.
extern int32_t IntroBuilt;
extern SpriteNode* IntroGroup;

void intro_Run();
int intro_DrawLoading(SpriteNode* node);
// Starts the launcher; the car racer ends there.
[[noreturn]] void intro_ExitToLauncher();
