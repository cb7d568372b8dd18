// di_rpc_ee.h -- stand-in of the disk-image client as far as the start-up uses it: its
// initialisation, opening the image and the read-profile commands.
#pragma once

#include <cstdint>

// All channels free, no image open. Called once by the start-up.
void diInit();
// True when initialised and an image is open.
int diIsImageOpen();
// Sends 0x80010002 with the image path; the server's handle (-1 on failure) is kept.
int diOpenImage(const char* path);
// Read profile of the server: buffer size (0x80010020), file (0x80010021), dump (0x80010022).
void diProfileSetSize(uint32_t size);
void diProfileSetFile(const char* path);
void diProfileDump();
