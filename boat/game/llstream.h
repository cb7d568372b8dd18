// llstream.h -- the boat racer's linear-load phases over the port layer's s_ll: each loading
// phase records its file reads into one ".lin" file (mode 1, "-sle") or replays them from the
// disk image (mode 2, "-ll" or the disc). Main thread only; one stream at a time.
#pragma once

#include <cstdint>

// 0 off, 1 record, 2 replay (set by the argument parser).
void llSetMode(int mode);
// Opens the phase's stream: "host0:<name>" created for writing when recording, "lins\<name>" from
// the disk image when replaying; nothing in mode 0. A stream still open is closed first (its
// pending textures resolved). A stream that cannot be opened prints "failed to open lin: %s\n"
// and the phase reads its own files.
void llOpen(const char* name);
// Resolves the textures the phase left pending (their reads fall inside it), then closes the
// stream.
void llClose();
// Reads between these two go to the real files and are neither replayed nor recorded.
void llSuspend();
void llResume();
// A replay read delivered fewer bytes than asked: the recording does not match this run, so the
// replay ends (with a message) and the phase's later reads go to its files.
void llEndShortReplay(int32_t delivered, int32_t count);
// Set from llOpen to llClose.
bool llTexturePending();
// The name of the open (or last opened) stream, for diagnostics; "" before any.
const char* llStreamName();
