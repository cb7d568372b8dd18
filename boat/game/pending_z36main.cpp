// pending_z36main.cpp -- TEMPORARY definition until the pause hooks land: whoever lands the real
// one deletes this.
#include "boat/game/pending_z36main.h"

void pause_Allow(int) {}
