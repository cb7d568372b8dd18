// cab_status.h -- the device layer's status words (facility << 10 | severity << 8 | code) and
// their texts.
//
// Serves queued I/O, the drivers and the screens that report them: CabStatusText.
#pragma once

#include <cstdint>

// Facilities.
enum : uint32_t
{
  CAB_FAC_FSYSIO = 1,
  CAB_FAC_MOUNT,
  CAB_FAC_INITFS,
  CAB_FAC_CREATE,
  CAB_FAC_DELETE,
  CAB_FAC_LOOKUP,
  CAB_FAC_OPEN,
  CAB_FAC_EXTEND,
  CAB_FAC_SYNC,
  CAB_FAC_FREE,
  CAB_FAC_MUTEX,
  CAB_FAC_QIO,
  CAB_FAC_HDIO,
  CAB_FAC_DMA,
  CAB_FAC_ETH,
  CAB_FAC_SOCKET,
};
constexpr uint32_t CAB_SEV_FYI = 0x100;

// Writes the code's text into `buffer` (at most size - 1 characters, always terminated);
// returns its length (0 when buffer or size is 0).
int CabStatusText(uint32_t code, char* buffer, int size);
