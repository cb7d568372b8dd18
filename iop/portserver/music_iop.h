// music_iop.h -- the music stream: one stream group of one stereo channel played by voices 0
// and 1 of core 0 over SPU2 0x5100-0x90FF, and the refill check of every vertical blank.
// Runs under the module lock.
#pragma once

#include <cstdint>

constexpr uint32_t MUSIC_SPU_ADDRESS = 0x5100;
constexpr uint32_t MUSIC_SPU_SIZE = 16384; // both voices: 8,192 bytes each, halves of 4,096

// Opens the stream over source (an image offset, or preloaded I/O-processor bytes at
// preloadBuffer when non-zero) of size bytes. False when it cannot (no memory, no group).
bool musicIopOpen(uint32_t source, uint32_t size, uint32_t rate, bool loop, uint32_t preloadBuffer);
bool musicIopIsOpen();
// 1 when primed (or running), 0 while priming.
int musicIopStatus();
void musicIopStart(uint32_t volume);
void musicIopStop();
void musicIopClose();
void musicIopHold(bool hold);
void musicIopSetVolume(uint32_t volume);
// True when every buffer of the stream has stopped (or none is open).
bool musicIopEnded();
void musicIopReset();
