// mov_loader.h -- streams one movie file out of the disk image: prefetched into a ring through
// one asynchronous disk-image channel and delivered to the decoder in whole requests.
#pragma once

#include <cstdint>

struct MovLdrInfo
{
  int32_t _hAsync; // -1 when no file is open
  int32_t _nFileSize;
  uint8_t* _pBuff;
  int32_t _nBuffSize;
  uint8_t* _pWrite;
  uint8_t* _pRead;
  int32_t _nReadSize;
  int32_t _nPrefetchedSize;
  int32_t _nFileOffset;
  int32_t _nLoading;
};

constexpr int MOV_LDR_MAX_LOAD = 524288;

// 1 when open; 0 when the file is not in the image, is empty, or no channel is free.
int movLdrOpen(const char* name, uint8_t* buf, int prefetch_size);
// Starts the next load when none is in flight, completes the one in flight when it finished.
// maxSize < 0 stands for 524,288.
void movLdrLoadNext(int maxSize);
// size when size bytes were delivered into buf (zeros past the file's end), 0 when not enough
// is prefetched yet. The decoder's reader.
int movLdrRead(uint8_t* buf, int size);
// Waits for a load in flight and closes the channel.
void movLdrClose();
// The loader's state (tests; the player's frame wait, to see the file delivered whole).
const MovLdrInfo* movLdrInfo();
