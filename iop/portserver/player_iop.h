// player_iop.h -- the music and voice-stream commands (0x8003000B-0x80030025) and the refill
// check of the tick.
#pragma once

#include <cstdint>

#include "iop/portserver/rpc_iop.h"

// Status answer of a music stream that could not be opened: the client's wait for "primed"
// ends and its stop cannot hang.
constexpr uint32_t PLAYER_STATUS_FAILED = 0xFFFFFFFFu;

// Executes one music or voice-stream command; false when the word is not one of them in this
// build.
bool playerRecvCommand(IopCommandRecord* rec);
// The music volume (0x80030011, or 0x00030011 in the car racer's build).
void playerSetVolume(uint32_t volume);
// Back to no stream (the init command): the music and stream layers are reset.
void playerReset();
// Once per vertical blank on the tick thread, under the module lock.
void musicPlayerKick();
