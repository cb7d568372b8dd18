// services.h -- stand-ins of the start-up's other services, as far as the start-up calls them:
// the sound client's init, mute and unmute, the menu music's record, the GS packet buffers,
// the texture table, the file slots and the whole-file picture loader.
#pragma once

#include <cstdint>

// Remote sound library: initialisation and its remote initialisation call (command 0x8000
// with argument 0). Counts the calls.
void sdrRemoteInit();
int sdrRemoteInitCount();

// Sound client: clears its state and mutes (0x80030009); unmute is 0x8003000A.
void sndInit();
void sndMute();
void sndUnmute();

// Menu music: idle, no stream.
void musicInit();

// GS packet buffers: two 256 KB buffers, the first chain begun.
void dmaPktInit();

// Texture table: 512 entries, cleared; texLoad takes the first free entry for a name.
constexpr int TEX_ENTRIES = 512;
void texInit();
int texLoad(const char* name);

// File slots: both free.
void ps2FileInit();

// Reads a whole picture file, "cdrom0:\\NAME;1" from the disc or "host0:name" from the host:
// header (28 bytes) receives the start of its 64-byte header, and the pixels (header word 1
// bytes from byte 64) come back in a 64-byte-aligned block of the system heap; nullptr when the
// file cannot be read.
void* d2dLoadFile(const char* name, void* header);
