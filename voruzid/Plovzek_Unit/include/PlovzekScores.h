// PlovzekScores.h -- the zero-power RAM's image as the machine load fills it and the high scores
// read back from it: options with their check bytes, the six score boards with their 0xBAD0
// sums, the ROM patches, and the image file's byte order.
//
// Offsets are bytes of the 4 KB image, words high byte first. Initials fields are 20 bytes: a
// name written in is cut to 19 characters and ends with a NUL inside the field, a name read out
// ends inside the field whatever the image holds.
#pragma once

#include <cstddef>
#include <cstdint>

class cPersistentDataManager;

constexpr int PLOVZEK_GAME_ID = 3;
constexpr int PLOVZEK_NAME_BYTES = 20;
constexpr int PLOVZEK_BOARD0 = 1038, PLOVZEK_BOARD0_SUM = 1318;
constexpr int PLOVZEK_BOARD12 = 1320, PLOVZEK_BOARD12_SUM = 1460;
// Boards 3, 4 and 5: 5 records of 22 bytes each, then the sum word.
constexpr int PLOVZEK_BOARD_SMALL[3] = {1462, 1574, 1686};
constexpr int PLOVZEK_BOARD_SMALL_BYTES = 110;

// The image file into the zero-power RAM: `size` bytes (the rest stays 0xFF), each word's two
// bytes swapped into the 68010's order.
void PlovzekLoadZprImage(const uint8_t* file, size_t size);
// Option byte A (offset 31) or B (any other offset) and its copy 60 bytes on, each with its
// three check bytes changed by the bits that changed.
void PlovzekWriteOption(int offset, uint8_t value, uint8_t mask);
// 0xBAD0 minus the sum of the words first..end-2, stored at end.
void PlovzekZprChecksum(int first, int end);
// Settings and the six boards from the persistent data (nothing without settings).
void PlovzekInjectPersistentData(const cPersistentDataManager& data);
void PlovzekSaveScores(cPersistentDataManager& data);
void PlovzekPatchRom();
