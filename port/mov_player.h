// mov_player.h -- the movie player: full-screen movies from the disk image until their end or a
// released START or CROSS, and the menu's looping preview uploaded into graphics memory.
#pragma once

#include <cstdint>

struct D2dSurface;

// 1 when the movie was played (to its end, skipped, or ended by a damaged stream), 0 when it
// did not start (no disk image, the file failed to open, no memory).
int movPlay(const char* name, int width, int height);
int movPreviewStart(const char* name, int width, int height);
int movPreviewUpdate(int width, int height);
// Builds the GIF-channel chain that uploads a preview picture to its place.
void movPreviewDraw(uint8_t* packet, const uint8_t* picture, int width, int height);
int movPreviewStop();
// The launcher's 1 MB, 64-byte-aligned preview packet buffer that movPreviewUpdate builds into
// (the launcher sends it on the GIF channel afterwards).
void movPreviewSetPacket(uint8_t* packet);
// Uploads a decoded picture (macroblocks column after column) into a surface.
void movUploadFrame(const D2dSurface* surface, const uint8_t* picture);
void movUploadToDrawSurface(const uint8_t* picture);
uint32_t movUncachedAddr(uint32_t address);
// The address DMA tags carry for a main-memory address.
uint32_t movPhysAddr(uint32_t address);
// The preview's picture (tests).
const uint8_t* movPreviewPicture();
