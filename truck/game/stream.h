// stream.h -- the stream service: one file at a time delivered through a ring buffer, filled in
// pieces by stream_Service and taken out by the reader in multiples of four bytes. Nothing in
// this program attaches a file (the movie player stays closed): the ring stays empty.
#pragma once

#include <cstdint>

struct FileSlot;

constexpr int STREAM_NOT_STARTED = -100;

int stream_Init();
// The engine's start-up entry: 1 when started, running, idle and with both events.
int stream_CheckIdle();
int32_t stream_Available();
int32_t stream_Read(void* destination, int32_t count);
int64_t stream_BytesLeft();
int64_t stream_BytesRead();
// 0 after a fill; -1 full or no room; -2 under 4 bytes of room while 4 or more remain.
int stream_Service();
int stream_Stop();
int stream_Close();
void stream_Shutdown();

// Attaches a file of the engine's file module with its ring (the movie player's seam; tests use
// it): bytes the file holds from its current position, and a seek applied at the next start.
void stream_Attach(FileSlot* file, uint8_t* ring, uint32_t length, int64_t bytes,
                   int64_t seek = -1);
