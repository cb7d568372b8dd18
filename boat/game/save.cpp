// save.cpp -- the save image: the game's data, zeros and a signed-byte checksum, carried in the
// hand-off block's save area.
#include "boat/game/save.h"

#include <algorithm>
#include <cstring>

#include "port/handoff.h"

int32_t save_DataValid;

namespace
{
uint8_t s_image[SAVE_IMAGE_SIZE];

uint32_t StoredChecksum(const uint8_t* image)
{
  uint32_t word;
  std::memcpy(&word, image + SAVE_DATA_MAX, 4);
  return word;
}
} // namespace

uint32_t save_Checksum(const uint8_t* image)
{
  uint32_t sum = 0;
  for (int i = 0; i < SAVE_DATA_MAX; ++i)
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(image[i])));
  return sum;
}

int save_Store(const void* data, int size)
{
  // More than fits before the checksum would overwrite it: nothing is stored.
  if (size < 0 || size > SAVE_DATA_MAX)
    return 0;
  std::memset(s_image, 0, sizeof(s_image));
  if (size > 0)
    std::memcpy(s_image, data, static_cast<size_t>(size));
  const uint32_t sum = save_Checksum(s_image);
  std::memcpy(s_image + SAVE_DATA_MAX, &sum, 4);
  save_DataValid = 1;
  handoff_CopySaveIn(s_image, SAVE_IMAGE_SIZE);
  // The launcher drops the block's save unless its size and checksum match what it holds.
  handoffSetChecksum(SAVE_IMAGE_SIZE);
  return 1;
}

int save_Fetch(void* data, int size)
{
  if (!save_DataValid)
    handoffLoadSave(1);
  handoff_CopySaveOut(s_image, SAVE_IMAGE_SIZE);
  if (save_Checksum(s_image) != StoredChecksum(s_image))
    return 0;
  std::memcpy(data, s_image, static_cast<size_t>(std::clamp(size, 0, SAVE_DATA_MAX)));
  return 1;
}

int handoff_CopySaveOut(void* destination, int size)
{
  std::memcpy(destination, g_handoffBlock.payload,
              static_cast<size_t>(std::clamp(size, 0, HANDOFF_PAYLOAD_MAX)));
  return 1;
}

void handoff_CopySaveIn(const void* source, int size)
{
  std::memcpy(g_handoffBlock.payload, source,
              static_cast<size_t>(std::clamp(size, 0, HANDOFF_PAYLOAD_MAX)));
}

void handoff_ClearSave()
{
  auto* start = reinterpret_cast<uint8_t*>(&g_handoffBlock.size);
  std::memset(start, 0, HANDOFF_BLOCK_SIZE - HANDOFF_OPTION_AREA);
  // An empty, sealed save: the launcher keeps the options beside it.
  handoffSetChecksum(0);
}
