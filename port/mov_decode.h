// mov_decode.h -- the movie decoder: PSS program streams demultiplexed by the console's MPEG
// library, video fed to the IPU from a ring by DMA, pictures decoded into 32-bit macroblocks,
// and the audio collected in a ring and copied by SIF DMA into a play buffer that the SPU2
// loops over through core 0's sound-data input.
#pragma once

#include <cstdint>

// The reader: 0 when no data is ready yet, else exactly size bytes delivered into buffer.
using MovReadFunc = int (*)(uint8_t* buffer, int size);

// The set-up record the player fills.
struct MovInfo
{
  int32_t workSize; // width x height x 9 / 2 + 10,240
  uint8_t* workBuff;
  int32_t ipuRingSize; // 196,608
  uint8_t* ipuRingBuff;
  int32_t audioRingSize; // 49,152
  uint8_t* audioRingBuff;
  uint32_t iopBuff;    // I/O-processor address of the audio play buffer
  int32_t iopBuffSize; // 24,576
  uint8_t* zeroBuff;   // 2,048 bytes of main memory
  uint32_t iopZeroBuff;
  int32_t zeroBuffSize; // 2,048
  int16_t videoChannel;
  int16_t audioChannel;
  MovReadFunc readFunc;
};

// The audio stream.
struct MovAudio
{
  int32_t state; // 0 header, 1 filling the play buffer, 2 playing, 3 paused
  uint8_t header[40];
  int32_t headerBytes;
  uint8_t* ringBuff;
  int32_t ringWrite;
  int32_t ringCount;
  int32_t ringSize;
  uint32_t iopBuff;
  int32_t iopBuffSize;
  int32_t iopWrite;
  int32_t pausePos;
  int32_t sent;
  uint32_t iopZeroBuff;
  int32_t zeroBuffSize;
};

constexpr int MOV_STAGING_SIZE = 16384;
constexpr int MOV_AUDIO_HEADER_SIZE = 40;

// 1 when set up; 0 when a decoder is already set up.
int movDecoderInit(const MovInfo* info);
// Primes the rings: feeds until a feed takes nothing. 0 without a decoder, else 1.
int movFeedSync();
// One feed that does not wait for data. 0 without a decoder, else 1.
int movFeed();
// Decodes the next picture into picture and services the audio. 0 without a decoder, else 1.
// A failed picture or a decoding error ends the movie (movIsEnd) instead of stopping.
int movGetPicture(void* picture);
// Non-zero once the stream has ended or failed; 1 without a decoder.
int movIsEnd();
// Releases the decoder. 0 without a decoder, else 1.
int movDecoderDelete();
// SPU2 master volume of both cores, left and right.
void movAudioSetMasterVolume(int level);

// Inside the decoder, visible for tests (and the player's frame wait, which needs to know
// whether a feed took anything).
int movDemuxFeed(int wait);
int movOnVideoPacket(const uint8_t* data, int length);
int movOnAudioPacket(const uint8_t* data, int length);
int movFeedIpu();
void movAudioInit(MovAudio* audio, uint8_t* ringBuff, int ringSize, uint32_t iopBuff,
                  int iopBuffSize, uint8_t* zeroBuff, uint32_t iopZeroBuff, int zeroBuffSize);
void movAudioPause(MovAudio* audio);
void movAudioResume(MovAudio* audio);
void movAudioReset(MovAudio* audio);
int movAudioFeed(MovAudio* audio);
int movAudioIsPreset(const MovAudio* audio);
void movAudioSetInputVolume(int volume);
int movSifSend(uint32_t iopDst, const void* eeSrc, int size);
// The decoder's audio record and the IPU ring's free bytes (tests).
MovAudio* movGetAudio();
int movIpuRingFree();
