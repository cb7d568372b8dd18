// pending_z36state.h -- TEMPORARY: the front end's settings hook that the title stage calls,
// until the stand-ins of the front end give it (their owner deletes this file and its .cpp).
#pragma once

// The saved settings applied from the hand-off block's save image.
void menu_ApplySavedSettings();
// The pause overlay's EXIT RACE (the race's end with a reason) and EXIT GAME.
void race_End(int reason, int arg);
void attract_ExitToLauncher();
