// ps2LinearLoad.h -- linear load: a loading phase's reads recorded, in read order, into one
// ".lin" file, and replayed from it on later runs. The games set the mode and open and close
// each phase's file (llSetMode, llOpen, ...); the loaders that take part ask llIsPlaying and
// llIsRecording before each open, read and close. Main thread only.
#pragma once

#include <cstdint>

struct LinearLoadState
{
  uint8_t mode;      // 0 off, 1 recording, 2 replaying
  int32_t _fd;       // the open ".lin": a host descriptor when recording, a file slot replaying
  int32_t suspended; // non-zero while the game has suspended linear load
};

// The shared state; the games' side writes it.
extern LinearLoadState s_ll;

bool llIsPlaying();
bool llIsRecording();
// Replay: the bytes read from the ".lin" into buffer. Recording: appends count bytes of buffer
// to it and returns 0. Only after llIsPlaying or llIsRecording has answered yes.
int32_t llTransfer(void* buffer, int32_t count);
