// open_card.h -- a boat racer's card save ("zelvo.sav", as the game writes it) changed to hold
// more progress: the recording runs and the boot tests take the game's own save of a fresh card
// and open what a player earns later, so that they reach the locked tracks and boats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvo_card
{
// The file is the hand-off block from its size word: size, seal, then the save image, whose
// settings record comes first and whose checksum is its word 1023.
constexpr size_t FILE_BYTES = 4864;
constexpr size_t IMAGE = 8;

// True when the file is a save the game would take: its length, its size word and its seal.
bool Holds(const std::vector<uint8_t>& save);
// The settings record's word at byte OFFSET; the file is resealed by Seal.
void SetWord(std::vector<uint8_t>& save, size_t offset, uint32_t value);
// The image's checksum and the block's seal, recomputed.
void Seal(std::vector<uint8_t>& save);
// Every one-player track group open (with them every boat class), sealed; false, the file
// unchanged, when it is no save the game would take.
bool OpenEveryGroup(std::vector<uint8_t>& save);
} // namespace zelvo_card
