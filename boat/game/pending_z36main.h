// pending_z36main.h -- TEMPORARY: the pause hook the state manager calls, until the pause hooks
// land (then this file goes).
#pragma once

void pause_Allow(int flag);
