// asd_iop.h -- the SPU2 transfer queue: one thread sends queued uploads from I/O-processor
// memory to SPU2 sound memory in pieces of at most 4,096 bytes, lowest priority value first,
// so a short urgent refill never waits behind a long upload for more than one piece.
#pragma once

#include <cstdint>

constexpr int ASD_NODES = 8;
constexpr uint32_t ASD_PIECE = 4096;

using AsdDoneFunc = void (*)(void* user);

// Once: the DMA channel (the core, 1 in the server), the semaphores, the nodes and the thread.
// The init command calls it.
void asdInit(int channel, int threadPriority);
bool asdIsInitialised();

// Queues a transfer of size bytes from I/O-processor address src to SPU2 address dst (and,
// with twoPart, the same bytes from src2 to dst2). Waits while no node is free. done(user)
// runs on the transfer thread when the last piece has gone. Returns the node index, or -1
// when the queue is not set up or the source does not lie in I/O-processor RAM.
int asdRequestTransfer(uint32_t src, uint32_t src2, uint32_t dst, uint32_t dst2, int32_t size,
                       int twoPart, int priority, AsdDoneFunc done, void* user);

// Test support: called with (dst, bytes) on the transfer thread before every piece is sent,
// outside the list lock.
using AsdPieceHook = void (*)(uint32_t dst, uint32_t bytes);
void asdSetPieceHook(AsdPieceHook hook);
