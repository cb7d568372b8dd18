// pending_z36state.h -- TEMPORARY: the pause overlay's EXIT GAME, until the credits prompt's
// stand-in gives it (its owner deletes this file and its .cpp).
#pragma once

void attract_ExitToLauncher();
