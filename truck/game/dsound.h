// dsound.h -- the sound-buffer layer over the music and archive driver: 128 buffers (one per
// loaded sample, a driver row each) and 21 cookies (driver voices that play a buffer), volume
// and pitch mapped to the driver's units.
//
// Every operation but dsound_Stop answers -1 (dsound_GetCookie null) before dsound_InitDS.
#pragma once

#include <cstdint>

constexpr int DSOUND_BUFFERS = 128;
constexpr int DSOUND_COOKIES = 21;
constexpr int DSOUND_ANY_VOICE = -1;          // the first cookie of 0-19 never bound
constexpr int DSOUND_RESERVED_VOICE = -12345; // cookie 20
constexpr int DSOUND_ONCE_BUFFER = 42;        // always plays once

struct DsoundBuffer
{
  int32_t inUse;
  int32_t size;
  int32_t stereo;
  int32_t rate;
  int32_t shift; // 1 mono, 2 stereo: frames = size >> shift
};

struct DsoundCookie
{
  int32_t marker; // 55
  int32_t number;
  int32_t buffer; // -1 while unbound
  int32_t lastPan;
  int32_t lastVolume;
  int32_t lastPitch;
  int32_t loopPoint; // sample frames; kept, not sent
  int32_t data;
};

// A binary semaphore (count 1, at most 1): the layer's lock, and the coin, stream and sound
// modules' own.
int dsound_CreateSemaphore();

// 0; -1 when already initialised; -2 when bufferCount exceeds 128 (the layer stays down).
int dsound_InitDS(int bufferCount, int rate);
int dsound_IsInitialised();
// Fills buffer record `buffer` and creates its driver row (0x120 for the streamed bank, else
// 0x20); 1, or -1 for a buffer number outside the table.
int dsound_AllocateSoundBuffer(const char* name, int size, int rate, int ignored, int flags,
                               int dataSize, int buffer, int streamed);
int dsound_DeallocateSoundBuffer(int buffer);
int dsound_GetBufferLength(int buffer);
// voice -12345: cookie 20; another negative voice: the first of 0-19 never bound (null when
// none); 0-20 that cookie; above 20 null.
DsoundCookie* dsound_GetCookie(int buffer, int voice);
int dsound_Play(DsoundCookie* cookie, int plays);
int dsound_Stop(DsoundCookie* cookie);
// volume, pan, pitch 0-255 (negative: not given; pitch above 255 counts as 255). SetParams
// spans half an octave each way, SetParamsOctave a whole one.
int dsound_SetParams(DsoundCookie* cookie, float volume, float pan, float pitch);
int dsound_SetParamsOctave(DsoundCookie* cookie, float volume, float pan, float pitch);
int dsound_IsPlaying(DsoundCookie* cookie);
// 0; -2 below 256 frames; -3 past the buffer's length less 256.
int dsound_SetLoopPoint(DsoundCookie* cookie, int position);
// 0 for a cookie of the table bound to a buffer; -1 (printed) otherwise: the caller stops.
int dsound_ValidateCookie(const DsoundCookie* cookie);

// Callers make these and rely on their results; nothing happens in this layer.
int dsound_GetCurrentPosition(DsoundCookie* cookie);
int dsound_GetStatus(DsoundCookie* cookie);
int dsound_SetCurrentPosition(DsoundCookie* cookie, int position);
int dsound_UnlockBuffer(int buffer);
int dsound_ReleaseCookie(DsoundCookie* cookie);
int dsound_SetCookieId(DsoundCookie* cookie, uint32_t sampleId);
int dsound_SetExtraLevel(int level, int value);
int dsound_SetMasterVolume(float level);

// The tables as built: V (volume to driver units), A (half octave) and B (octave) pitch
// factors, index 127 = 1.0, entry 255 0.0.
const int32_t* dsound_VolumeTable();
const float* dsound_PitchTable(int octave);
const DsoundBuffer* dsound_Buffer(int buffer);
