// CrossLaunchBlock.cpp -- sealing the persistent data and moving it through graphics memory.
#include "framework/source/ps2/CrossLaunchBlock.h"

#include "console/base/fuzz_mark.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs_regs.h"
#include "console/ee/kernel.h"
#include "framework/source/fwassert.h"
#include "port/handoff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static_assert(CLB_OPTION_BYTES == HANDOFF_OPTION_RECORDS * sizeof(GameOptionInfo));
static_assert(offsetof(HandoffBlock, size) == 256);

namespace
{
void TransferImage(bool upload, void* image)
{
  console::ee::GsImageTransfer transfer;
  if (upload)
    sceGsSetDefLoadImage(&transfer, HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH, console::hw::gs::PSMT8,
                         0, 0, HANDOFF_IMAGE_WIDTH, HANDOFF_IMAGE_HEIGHT);
  else
    console::ee::GsSetDefStoreImage(&transfer, HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH,
                                    console::hw::gs::PSMT8, 0, 0, HANDOFF_IMAGE_WIDTH,
                                    HANDOFF_IMAGE_HEIGHT);
  FlushCache(console::ee::WRITEBACK_DCACHE);
  if (upload)
    sceGsExecLoadImage(&transfer, image);
  else
    sceGsExecStoreImage(&transfer, image);
  sceGsSyncPath(0, 0);
}

// The image's staging buffer: static, so that its address is one the GS transfer accepts.
HandoffBlock s_image;

void PutWord(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}
uint32_t GetWord(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
} // namespace

ImageLayout GetImageLayout(int bytes)
{
  const int height = (bytes + 255) / 256;
  return {256, height, (4u << 20) - 256u * uint32_t(height)};
}

CrossLaunchBlock::CrossLaunchBlock(int size)
    : allocated_size((uint32_t(size) + 263u) & ~255u), payload_size(uint32_t(size)),
      buffer(
          static_cast<uint8_t*>(::operator new(allocated_size, std::align_val_t(16), std::nothrow)))
{
  static int s_ignore = 0;
  if (!buffer && !s_ignore)
    FwAssert("ASSERTION FAILED:\n     Description:Not enough space for CrossLaunchBlock\n     "
             "Expression:data != 0\n",
             1, &s_ignore, "ps2/CrossLaunchBlock", 22);
  Reset();
}

CrossLaunchBlock::~CrossLaunchBlock()
{
  ::operator delete(buffer, std::align_val_t(16));
}

void CrossLaunchBlock::Reset()
{
  if (!buffer)
    return;
  std::memset(buffer, 0, allocated_size);
  Seal();
}

void CrossLaunchBlock::Seal()
{
  if (!buffer)
    return;
  PutWord(buffer, payload_size);
  PutWord(buffer + 4, Checksum());
}

FUZZ_NO_HOOKS uint32_t CrossLaunchBlock::Checksum() const
{
  uint32_t sum = 0;
  for (uint32_t i = 0; buffer && i < payload_size; i++)
    sum += buffer[CLB_HEADER + i];
  return ~sum;
}

bool CrossLaunchBlock::IsValid() const
{
  return buffer && GetWord(buffer) == payload_size && GetWord(buffer + 4) == Checksum();
}

void CrossLaunchBlock::StoreOptionRecords(uint8_t options[CLB_OPTION_BYTES], int game_id,
                                          const uint8_t* settings, uint32_t autosave)
{
  for (int r = 0; r < CLB_OPTION_RECORDS; r++)
    PutWord(options + 28 * r + 20, autosave);
  if (settings && game_id >= 0 && game_id + 4 < CLB_OPTION_RECORDS)
  {
    uint8_t* record = options + 28 * (game_id + 4);
    const int bytes[4] = {2, 3, 4, 16};
    for (int w = 0; w < 4; w++)
      PutWord(record + 4 * w, uint32_t(int32_t(int8_t(settings[bytes[w]]))));
  }
}

void CrossLaunchBlock::SaveBeforeLaunch(uint8_t options[CLB_OPTION_BYTES], int game_id,
                                        const uint8_t* settings, uint32_t autosave)
{
  std::printf("save before launch: autosave:%d\n", int(autosave));
  StoreOptionRecords(options, game_id, settings, autosave);
  Seal();
  std::printf("SaveBeforeLaunch() = 0x%x\n", Checksum());
  HandoffBlock* image = &s_image;
  std::memset(image, 0, sizeof(HandoffBlock));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(image);
  std::memcpy(bytes, options, CLB_OPTION_BYTES);
  const uint32_t n =
      allocated_size < HANDOFF_BLOCK_SIZE - 256 ? allocated_size : HANDOFF_BLOCK_SIZE - 256;
  std::memcpy(bytes + 256, buffer, n);
  TransferImage(true, image);
}

void CrossLaunchBlock::LoadAfterLaunch(uint8_t options[CLB_OPTION_BYTES])
{
  HandoffBlock* image = &s_image;
  TransferImage(false, image);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(image);
  std::memcpy(options, bytes, CLB_OPTION_BYTES);
  const uint32_t n =
      allocated_size < HANDOFF_BLOCK_SIZE - 256 ? allocated_size : HANDOFF_BLOCK_SIZE - 256;
  std::memcpy(buffer, bytes + 256, n);
  std::printf("LoadAfterLaunch() = 0x%x\n", Checksum());
}

bool CrossLaunchBlock::ValidateAtStart(void (*show)(const char* text))
{
  if (IsValid())
    return true;
  if (show)
    show(SETTINGS_LOST_MESSAGE);
  Reset();
  return false;
}
