// adl_iop.h -- the asynchronous disk loader: the port server's only reader of the disk image.
// One thread serves a queue of ten request records, reading the image in 16 KB blocks on
// 16 KB boundaries (from the disc, or from a host file) into two block buffers, and hands each
// piece to main memory (SIF DMA), I/O-processor memory (copy), SPU2 memory (the transfer
// queue) or a per-piece callback.
//
// Every entry point except adlGetTimeMs and adlIsDisc runs under the module lock.
#pragma once

#include <cstdint>

#include "iop/portserver/di_main.h"

constexpr int ADL_REQUESTS = 10;
constexpr uint32_t ADL_BLOCK = 16384;

// Request states.
constexpr uint8_t ADL_FREE = 0;
constexpr uint8_t ADL_QUEUED = 1;
constexpr uint8_t ADL_READING = 2;
constexpr uint8_t ADL_PAUSED = 3;
constexpr uint8_t ADL_IDLE = 4;

// What is done with each piece.
constexpr uint8_t ADL_MODE_EE = 1;   // SIF DMA to main memory
constexpr uint8_t ADL_MODE_COPY = 2; // copy to I/O-processor memory
constexpr uint8_t ADL_MODE_SPU = 3;  // upload to SPU2 memory
constexpr uint8_t ADL_MODE_NONE = 4;

// Unit callback answers.
constexpr int ADL_UNIT_COMPLETE = 0;
constexpr int ADL_UNIT_CONTINUE = 1;
constexpr int ADL_UNIT_PAUSE = 2;

// Per-piece callback: the piece (n bytes at src, in a block buffer) of image offset
// pieceOffset; *offset is the request's next read offset, which the callback may change.
using AdlUnitFunc = int (*)(const uint8_t* src, uint32_t n, uint32_t pieceOffset, uint32_t* offset,
                            void* user);
using AdlDoneFunc = void (*)(void* user);

// Once: the reader thread at threadPriority; bootFromDisc selects the disc (else the host).
// The SPU2 transfer queue must be set up first.
void ADL_Init(int threadPriority, int bootFromDisc);

// Takes a free request and fills it (state idle). Waits in 1 ms steps while none is free.
// With a unit callback the size is one block whatever was given.
int adlPrepare(uint32_t dst, uint32_t offset, int32_t size, AdlDoneFunc done, AdlUnitFunc unit,
               int mode, int priority, void* user, uint32_t cacheBlocks);
// As adlPrepare, but -1 at once when every request is taken (the RPC thread must not wait for
// requests that only its own later commands would release).
int adlTryPrepare(uint32_t dst, uint32_t offset, int32_t size, AdlDoneFunc done, AdlUnitFunc unit,
                  int mode, int priority, void* user, uint32_t cacheBlocks);
void adlSubmit(int request, int autoRelease);
// *done non-zero when the request is free or has nothing left; *bytes = bytes delivered.
void adlPoll(int request, int* done, int32_t* bytes);
// Waits until the request has finished (only while it is queued or being read).
void adlWait(int request);
void adlRelease(int request);
void adlResume(int request, int setOffset, uint32_t offset);
void adlWake();
void adlSetOrder(int order);

// The image: its first sector on the disc, or its host descriptor; and its length, so that no
// block is read past its end. Each invalidates both block buffers.
void adlSetDiscBase(uint32_t sector);
void adlSetHostFile(int fd);
void adlCloseHostFile();
void adlSetImageSize(uint32_t bytes);

int adlIsDisc();
uint32_t adlGetTimeMs();

// The image layer's way to the image through this reader.
DiImageIo adlImageIo();
