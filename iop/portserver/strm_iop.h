// strm_iop.h -- audio streams: stream buffers (one per SPU2 voice buffer, each with two I/O-
// processor rings that the disc fills and the player drains), stereo channels and stream
// groups that parse interleaved music records from the disc (or from I/O-processor memory)
// into the rings, and the half-by-half SPU2 refills.
//
// Music file: records of {u16 channel count, u16 block size} followed, per channel, by block
// size bytes for the left voice and block size bytes for the right; SPU2 ADPCM whose flag
// bytes the stream rewrites. Runs under the module lock.
#pragma once

#include <cstdint>

constexpr int STRM_BUFFERS = 9;
constexpr int STRM_CHANNELS = 4;
constexpr int STRM_GROUPS = 2;
constexpr uint32_t STRM_RING_UNIT = 16384;

// Buffer states.
constexpr uint8_t STRM_FREE = 0;
constexpr uint8_t STRM_STOPPED = 1;
constexpr uint8_t STRM_PRIMED = 2;
constexpr uint8_t STRM_HELD = 3;
constexpr uint8_t STRM_RUNNING = 4;

// One stream ring: a window of I/O-processor memory and its cursor (addresses).
struct StrmRing
{
  uint32_t id; // 0 read side, 1 write side
  uint32_t begin;
  uint32_t end;
  uint32_t cursor;
  void (*refill)(uint32_t id,
                 void* arg); // a read that reaches end calls it; null on the write side
  void* arg;
};

// I/O-processor bytes a stream buffer needs.
uint32_t strmBufferIopSize(uint32_t rate, bool preloaded, uint32_t spuSize);

// Creates a group of channelCount stereo channels over SPU2 area (spuAddress, spuSize) with
// iopSize bytes of I/O-processor buffer at iopBuffer; -1 when no group, channel or buffer is
// free or the sizes do not fit.
int strmGroupCreate(int channelCount, uint32_t spuAddress, uint32_t spuSize, uint32_t iopBuffer,
                    uint32_t iopSize, uint32_t rate, bool preloaded);
// Frees the group's channels and buffers (every buffer must be stopped).
void strmGroupDestroy(int group);
// The source: an image offset, or the I/O-processor address of preloaded bytes.
void strmGroupSetSource(int group, uint32_t source, uint32_t size);
// Starts reading with the loop flag; false when the reader request cannot be made.
bool strmGroupStartReading(int group, bool loop);
// Resumes reading when it is off and a write ring has room.
void strmGroupContinueReading(int group);
// Priming step of the status command: 1 when the SPU2 buffers are primed.
int strmGroupPrime(int group);
// Feeds SPU2 half h of every buffer of the group; the number of buffers that got data.
int strmGroupFeed(int group, int half);
// Buffer counts of the group: ended (phase above 2), stopped, and whether a write ring has room.
bool strmGroupAllEnded(int group);
bool strmGroupAllStopped(int group);
bool strmGroupAnyEnded(int group);
bool strmGroupWriteRoom(int group);
// Sets every buffer's state; acknowledges the end (ended buffers stop).
void strmGroupSetState(int group, uint8_t state);
void strmGroupAcknowledgeEnd(int group);
// Stops reading: releases the reader request, every buffer stopped.
void strmGroupStop(int group);
// SPU2 address of buffer `side` (0 left, 1 right) of channel 0.
uint32_t strmGroupVoiceBuffer(int group, int side);
// Back to nothing allocated (the init command).
void strmReset();
