// esect.h -- the error-sector log: every engine message as a line of text in a ring of 125
// raw sectors at the very end of the game disk, outside the file system, with a 12-byte
// header in the first of them (docs/cabinet-data.md).
#pragma once

#include <cstdint>

namespace eng
{
constexpr uint32_t ESECT_SECTORS = 125, ESECT_AREA = 126, ESECT_BYTES = 512;
constexpr uint32_t ESECT_HEADER = 12, ESECT_FIRST_ROOM = ESECT_BYTES - ESECT_HEADER; // 500
constexpr uint16_t ESECT_MAGIC1 = 0xFEEB, ESECT_MAGIC2 = 0xFACE;
constexpr uint32_t ESECT_MAGIC3 = 0xC0EDBEEF;

struct ESectHeader
{
  uint16_t magic1;
  uint8_t first;  // the oldest text sector
  uint8_t used;   // 1..125
  uint16_t bytes; // in the current (last) text sector
  uint16_t magic2;
  uint32_t magic3;
};
static_assert(sizeof(ESectHeader) == ESECT_HEADER);

// The raw sector calls: 0 done, else the status. The drive's by default.
struct ESectIo
{
  int (*read)(uint32_t lsn, void* buffer);
  int (*write)(uint32_t lsn, const void* buffer);
  uint32_t (*count)(); // the drive's sectors (NumLSN)
  int (*status)();     // the drive's status word, for the stop's message
};
void esect_set_io(const ESectIo* io);

// 0 off, 1 on, 2 busy (a message raised while a line is written is not logged again).
int esect_state();
// On once the disk is mounted: every engine message is then logged too.
void esect_on();
// The message ring empty and the log off.
void esect_reset();

// 0 when the header read from the disk is valid, 1 when it is not (the field that failed
// named on the message line): the caller then re-initialises.
int CheckESectorsHdr(ESectHeader* hdr);
// A fresh header to the disk, then every ring line still marked fresh logged again.
void ReInitErrorSectors(ESectHeader* hdr);
// Appends one character (the sector written out and the ring moved on when full).
void esectputc(int c, uint8_t* sector, uint32_t* cached, ESectHeader* hdr);
// Logs one line.
void esectprint(const char* text);
} // namespace eng
