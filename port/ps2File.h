// ps2File.h -- the port layer's small file facility: two files open at once, each opened by
// name, read front to back and closed. With a disk image open a file is a streamed file of
// the image (packing undone); otherwise a host file ("host0:" and the name). The truck racer's
// build reads its packed archive through the music and archive driver instead. Also
// d2dLoadFile, the whole-file loader for pictures with a 64-byte header. Main thread only.
#pragma once

#include <cstdint>

#include "port/port_program.h"

constexpr int PS2_FILE_SLOTS = 2;
// The slot number the truck racer's build answers while linear-load replay serves the reads.
constexpr int PS2_FILE_LINER_SLOT = 1000;

struct Ps2FileSlot
{
  int32_t handle; // -1 free; a stream channel (image open) or a file descriptor
  int32_t size;   // bytes, taken at open
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  char name[256];
#endif
};

// Both slots free. Platform start-up.
void ps2FileInit();
// Opens name read-only (mode 1): slot 0 or 1, or -1 when it cannot be opened.
int ps2FileOpen(const char* name, int mode);
// Bytes read into buffer (short at the end, or when the stream failed).
int32_t ps2FileRead(int slot, void* buffer, int32_t count);
void ps2FileClose(int slot);
int32_t ps2FileGetSize(int slot);

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's file-layer queries beside sysfile_BeginDirect (port/bgm_rpc_ee.h). While
// linear-load replay serves the reads outside a direct-access phase (the short-cut) they answer
// without the driver: seek and position 1, size 1.
bool sysfile_ShortCut();
// The driver's seek (whence 0 start, 1 current, 2 end); negative for a slot not open.
int32_t sysfile_Seek(int slot, int32_t offset, int32_t whence);
// The driver's position of the slot's file.
int32_t sysfile_Tell(int slot);
// The size taken when the file was opened.
int32_t sysfile_GetSize(int slot);
// The recording side of linear loading ("-sle"), ours: from ps2LinerRecordOpen to
// ps2LinerRecordClose every byte the file layer delivers outside a direct-access phase is
// appended, in read order, to the host file "host0:NAME", which packed as "cddata\NAME" is the
// liner a replay reads back. False (with a message) when the host file cannot be created.
bool ps2LinerRecordOpen(const char* name);
// The bytes recorded; the file is closed.
int32_t ps2LinerRecordClose();
// True while recording outside a direct-access phase: readers take the paths a replay takes
// (no read-ahead windows, no whole-file short cuts), so the liner holds exactly the reads the
// replay will make.
bool sysfile_Recording();
// The bytes the liner has delivered since the last call (replay's count for the game flow).
int32_t ps2LinerTakeDelivered();
#endif

// Loads a picture file whole: header receives the first 28 bytes of its 64-byte header; the
// data (header word 1 bytes, from byte 64) comes back in a 64-byte-aligned block of the
// system heap, which the caller frees with d2dFree. 0 when the file cannot be opened or the
// block not allocated. From the disc the name is upper-cased as "cdrom0:\\NAME;1", from the
// host it is "host0:name".
void* d2dLoadFile(const char* name, void* header);
