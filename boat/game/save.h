// save.h -- the boat racer's 4096-byte save image in the hand-off block's save area, and its
// view of the memory-card slot records.
#pragma once

#include <cstdint>

constexpr int SAVE_IMAGE_SIZE = 4096;
constexpr int SAVE_DATA_MAX = SAVE_IMAGE_SIZE - 4; // the checksum word follows the data

// Set while the hand-off block holds a valid image ("-vrv" at start, and after save_Store).
extern int32_t save_DataValid;

// Signed-byte sum of the image's first 4092 bytes.
uint32_t save_Checksum(const uint8_t* image);
// Builds the image from size bytes (zero after them, checksum at the end), copies it into the
// hand-off block's save area and seals the block for the image's length. More than 4092 bytes
// store nothing and return 0.
int save_Store(const void* data, int size);
// The image's first size bytes when its checksum holds (1); otherwise 0 and nothing copied.
// Without valid save data, first loads the game's save file from the card into the block.
int save_Fetch(void* data, int size);

// Copies between a buffer and the start of the hand-off block's save area (clamped to it).
int handoff_CopySaveOut(void* destination, int size);
void handoff_CopySaveIn(const void* source, int size);
// Clears the block from its size word to its end and seals it as an empty save.
void handoff_ClearSave();
