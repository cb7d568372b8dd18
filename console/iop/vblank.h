// vblank.h -- the I/O processor's vertical-blank handlers (RegisterVblankHandler,
// ReleaseVblankHandler) and waits (WaitVblankStart, WaitVblankEnd).
//
// Handlers of an edge run in priority order (lower number first; equal priorities in
// registration order) on the interrupt thread; a handler returning 0 ends the chain for that
// blank. The console's clock calls OnVBlankStart and OnVBlankEnd once per field.
#pragma once

#include <cstdint>

namespace console::iop
{
enum VblankEdge : int
{
  VB_START = 0,
  VB_END = 1,
};

using VblankHandler = int (*)(void* arg);

// 0, KE_FOUND_HANDLER when this handler is already registered at the edge, KE_ERROR for a bad
// edge or a null handler.
int RegisterVblankHandler(int edge, int priority, VblankHandler handler, void* arg);
// 0, or KE_NOTFOUND_HANDLER.
int ReleaseVblankHandler(int edge, VblankHandler handler);
// Block the calling I/O-processor thread until the next start or end of a vertical blank.
int WaitVblankStart();
int WaitVblankEnd();

// The console's field clock (on the interrupt thread): start and end of each vertical blank.
void OnVBlankStart();
void OnVBlankEnd();
// Vertical-blank starts seen since the last reboot.
uint64_t VblankCount();
} // namespace console::iop
