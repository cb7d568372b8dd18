// open_card.cpp -- progress written into the game's own card save.
#include "tools/mkzelvodata/open_card.h"

#include <cstring>

#include "boat/game/save.h"
#include "boat/game/settings.h"

namespace zelvo_card
{
namespace
{
// Serves as both the checksum's offset in the image and the count of bytes summed, so the checksum
// never includes itself.
constexpr size_t IMAGE_CHECKSUM = SAVE_DATA_MAX;

uint32_t Word(const std::vector<uint8_t>& save, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, &save[at], 4);
  return v;
}

void Put(std::vector<uint8_t>& save, size_t at, uint32_t v)
{
  std::memcpy(&save[at], &v, 4);
}

// NOT of the payload's byte sum over the block's size word.
uint32_t BlockSeal(const std::vector<uint8_t>& save, uint32_t size)
{
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i)
    sum += save[IMAGE + i];
  return ~sum;
}

// The image's own checksum sums signed bytes.
uint32_t ImageChecksum(const std::vector<uint8_t>& save)
{
  uint32_t sum = 0;
  // Sign extension matters: a byte of 0xFF adds 0xFFFFFFFF, which takes 1 off the sum, where
  // BlockSeal would add 255.
  for (size_t i = 0; i < IMAGE_CHECKSUM; ++i)
    sum += static_cast<uint32_t>(static_cast<int8_t>(save[IMAGE + i]));
  return sum;
}
} // namespace

bool Holds(const std::vector<uint8_t>& save)
{
  // The length is tested first because Word does no bounds check of its own.
  if (save.size() != FILE_BYTES || Word(save, 0) != static_cast<uint32_t>(SAVE_IMAGE_SIZE))
    return false;
  return Word(save, 4) == BlockSeal(save, SAVE_IMAGE_SIZE) &&
         Word(save, IMAGE + IMAGE_CHECKSUM) == ImageChecksum(save);
}

// Leaves both sums stale, so Holds fails until Seal runs; several words can be set before one
// Seal.
void SetWord(std::vector<uint8_t>& save, size_t offset, uint32_t value)
{
  Put(save, IMAGE + offset, value);
}

void Seal(std::vector<uint8_t>& save)
{
  // The checksum goes in first, since it lies inside the bytes that BlockSeal sums next.
  Put(save, IMAGE + IMAGE_CHECKSUM, ImageChecksum(save));
  Put(save, 4, BlockSeal(save, Word(save, 0)));
}

bool OpenEveryGroup(std::vector<uint8_t>& save)
{
  if (!Holds(save))
    return false;
  for (int g = 0; g < SETTINGS_GROUPS; ++g)
    SetWord(save, offsetof(SettingsRecord, groups) + 4 * size_t(g), 1);
  Seal(save);
  return true;
}
} // namespace zelvo_card
