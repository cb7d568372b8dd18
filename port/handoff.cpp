// handoff.cpp -- option records, save-file table and the hand-off block in graphics memory.
#include "port/handoff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"

#if PORT_PROGRAM == PORT_PROGRAM_HUB
constexpr uint32_t CLASSIC_SAVE_SIZE = 23564;
#else
constexpr uint32_t CLASSIC_SAVE_SIZE = 24580;
#endif

const SaveFileEntry SaveFileTable[SAVE_FILE_COUNT] = {
    {"option.sav", 256},  {"zelvo.sav", 5120}, {"kesh.sav", 81920},
    {"klvrn.sav", 32768}, {"quarn.sav", 5120}, {"qtgames.sav", CLASSIC_SAVE_SIZE},
};

HandoffBlock g_handoffBlock;

namespace
{
constexpr int PSMT8 = console::hw::gs::PSMT8;
constexpr int PORT_GAMES = 4; // menu items 0..3 are the port games

HandoffCardReady s_cardReady = nullptr;
HandoffCardRead s_cardRead = nullptr;
HandoffCardRename s_cardRename = nullptr;

// The classic games' save file: a word checksum over the words after it, then their signed
// block, whose version and saved size words the launcher checks before it seals the block for
// them (the signature is theirs to check).
constexpr int CLASSIC_FILE_SIZE = 24580;
constexpr int CLASSIC_VERSION_AT = 4 + 20;
constexpr uint32_t CLASSIC_VERSION = 23;
constexpr int CLASSIC_SAVED_SIZE_AT = 4 + 24;
constexpr uint32_t CLASSIC_SAVED_SIZE = 21732;
constexpr const char* CLASSIC_SET_ASIDE = "qtgames.bad";

uint32_t Word(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool ClassicSaveHolds(const uint8_t* file)
{
  uint32_t sum = 0;
  for (int at = 4; at < CLASSIC_FILE_SIZE; at += 4)
    sum += Word(file + at);
  return sum == Word(file) && Word(file + CLASSIC_VERSION_AT) == CLASSIC_VERSION &&
         Word(file + CLASSIC_SAVED_SIZE_AT) == CLASSIC_SAVED_SIZE;
}

uint8_t* BlockBytes()
{
  return reinterpret_cast<uint8_t*>(&g_handoffBlock);
}

int ClampCopy(int n)
{
  return std::clamp(n, 0, HANDOFF_BLOCK_SIZE);
}

// Upload or download of the whole block at its placement; waits until the GS path is idle.
void Transfer(bool upload)
{
  console::ee::GsImageTransfer transfer;
  if (upload)
    sceGsSetDefLoadImage(&transfer, HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH, PSMT8, 0, 0,
                         HANDOFF_IMAGE_WIDTH, HANDOFF_IMAGE_HEIGHT);
  else
    console::ee::GsSetDefStoreImage(&transfer, HANDOFF_VRAM_BASE, HANDOFF_VRAM_WIDTH, PSMT8, 0, 0,
                                    HANDOFF_IMAGE_WIDTH, HANDOFF_IMAGE_HEIGHT);
  FlushCache(console::ee::WRITEBACK_DCACHE);
  if (upload)
    sceGsExecLoadImage(&transfer, &g_handoffBlock);
  else
    sceGsExecStoreImage(&transfer, &g_handoffBlock);
  sceGsSyncPath(0, 0);
}

bool CardRead(const char* name, void* buffer, int size)
{
  return s_cardRead && s_cardRead(name, buffer, size) == 1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Options, size and checksum
// ---------------------------------------------------------------------------------------------
uint32_t handoffChecksum(int n)
{
  n = std::clamp(n, 0, HANDOFF_PAYLOAD_MAX);
  uint32_t sum = 0;
  for (int i = 0; i < n; i++)
    sum += g_handoffBlock.payload[i];
  return ~sum;
}

void handoffSetChecksum(int n)
{
  g_handoffBlock.size = static_cast<uint32_t>(n);
  g_handoffBlock.checksum = handoffChecksum(n);
}

void handoffSetDefaults(int vibration, int autosave)
{
  std::memset(BlockBytes(), 0, HANDOFF_OPTION_AREA);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  constexpr int RECORDS = 6;
#else
  constexpr int RECORDS = HANDOFF_OPTION_RECORDS;
#endif
  for (int i = 0; i < RECORDS; ++i)
  {
    g_handoffBlock.options[i].vibration = static_cast<uint32_t>(vibration);
    g_handoffBlock.options[i].autosave = static_cast<uint32_t>(autosave);
  }
}

void SetGameOptionInfo(const void* source, int n)
{
  std::memcpy(BlockBytes(), source, static_cast<size_t>(ClampCopy(n)));
  std::printf("Set the GameOptionInfo!\n");
}

void GetGameOptionInfo(void* destination, int n)
{
  std::memcpy(destination, BlockBytes(), static_cast<size_t>(ClampCopy(n)));
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  std::printf("Get the GameOptionInfo!\n");
#else
  std::printf("Set the GameOptionInfo!\n");
#endif
}

int handoffIsValid()
{
  const uint32_t size = g_handoffBlock.size;
  if (size > static_cast<uint32_t>(HANDOFF_PAYLOAD_MAX))
    return 0;
  return g_handoffBlock.checksum == handoffChecksum(static_cast<int>(size)) ? 1 : 0;
}

int handoffOptionsValid()
{
  for (int i = 0; i < HANDOFF_OPTION_RECORDS; i++)
  {
    const GameOptionInfo& info = g_handoffBlock.options[i];
    if (info.autosave > 1)
      return 0;
    // The classic programs use the other words of their records for settings of their own.
    if (i < PORT_GAMES && info.vibration > 1)
      return 0;
  }
  return 1;
}

int handoffClassicIsValid(int payloadSize)
{
  if (payloadSize < 0 || payloadSize > HANDOFF_PAYLOAD_MAX)
    return 0;
  return g_handoffBlock.size == static_cast<uint32_t>(payloadSize) &&
                 g_handoffBlock.checksum == handoffChecksum(payloadSize)
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------------------------
// Graphics memory
// ---------------------------------------------------------------------------------------------
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
namespace
{
HandoffPack s_pack = nullptr;
}

void handoffBindPack(HandoffPack pack)
{
  s_pack = pack;
}
#endif

int handoffSaveToVram()
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  if (s_pack)
    s_pack();
#endif
  std::printf("**QT**:Save VRAMAddr:0x%x\n", HANDOFF_VRAM_ADDR);
  Transfer(true);
  int32_t words[50];
  std::memcpy(words, BlockBytes(), sizeof words);
  for (int i = 0; i < 50; i++)
    std::printf("**QT**:data[%d] = %d\n", i, words[i]);
  return 1;
}

int handoffLoadFromVram()
{
  Transfer(false);
  return 1;
}

int handoffUploadWithChecksum()
{
  handoffSetChecksum(SaveFileTable[SAVE_QTGAMES].size);
  std::printf("***QT***:loader VRAMAddr:%d\n", HANDOFF_VRAM_ADDR);
  Transfer(true);
  return 1;
}

int handoffLoadOptions(int startedByProgram)
{
  handoffLoadFromVram();
  if (startedByProgram && handoffOptionsValid())
    return 1;
  handoffSetDefaults(1, 1);
  handoffSetChecksum(0);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Memory card
// ---------------------------------------------------------------------------------------------
void handoffBindCard(HandoffCardReady ready, HandoffCardRead read, HandoffCardRename rename)
{
  s_cardReady = ready;
  s_cardRead = read;
  s_cardRename = rename;
}

int handoffLoadSave(int index)
{
  if (index < SAVE_OPTION || index > SAVE_QUARN)
    return -1;
  if (!s_cardReady || !s_cardReady(0))
    return -1;
  const SaveFileEntry& file = SaveFileTable[index];
  if (index == SAVE_OPTION)
  {
    if (!CardRead(file.name, BlockBytes(), HANDOFF_OPTION_AREA))
      return -1;
    std::printf("Loaded the GameOptionInfo data form MC\n");
    return 1;
  }
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  // This program seals every save it writes. The file is read aside and taken only when its
  // seal holds: a file cut short by a pulled card (a short file reads what it has) or damaged
  // since is no save, and it must not mix with what the block held. The block is then left as
  // an empty, sealed save.
  if (index == SAVE_ZELVO)
  {
    static HandoffBlock scratch;
    constexpr int HEAD = HANDOFF_PAYLOAD_OFFSET - HANDOFF_OPTION_AREA;
    const int n = static_cast<int>(file.size) - HANDOFF_OPTION_AREA;
    auto* bytes = reinterpret_cast<uint8_t*>(&scratch);
    std::memset(bytes, 0, sizeof scratch);
    const bool read = CardRead(file.name, bytes + HANDOFF_OPTION_AREA, n);
    uint32_t sum = 0;
    const bool fits = scratch.size <= static_cast<uint32_t>(n - HEAD);
    for (uint32_t i = 0; fits && i < scratch.size; i++)
      sum += scratch.payload[i];
    std::memset(BlockBytes() + HANDOFF_OPTION_AREA, 0, HANDOFF_BLOCK_SIZE - HANDOFF_OPTION_AREA);
    if (!read || !fits || scratch.checksum != ~sum)
    {
      handoffSetChecksum(0);
      return -1;
    }
    std::memcpy(BlockBytes() + HANDOFF_OPTION_AREA, bytes + HANDOFF_OPTION_AREA,
                static_cast<size_t>(n));
    std::printf("Loaded the Savedata from MC\n");
    return 1;
  }
#endif
  if (!CardRead(file.name, BlockBytes() + HANDOFF_OPTION_AREA,
                static_cast<int>(file.size) - HANDOFF_OPTION_AREA))
    return -1;
  std::printf("Loaded the Savedata from MC\n");
  return 1;
}

int handoffLoadClassicSave()
{
  const SaveFileEntry& file = SaveFileTable[SAVE_QTGAMES];
  static uint8_t bytes[CLASSIC_FILE_SIZE];
  std::memset(bytes, 0, sizeof bytes);
  if (!CardRead(file.name, bytes, CLASSIC_FILE_SIZE))
  {
    std::printf("Read the Quintar's game MC data Failed!\n");
    return -1;
  }
  // Sealed, a damaged file would be taken as good by every classic game at every start: it is
  // kept under another name for whoever wants to look at it, and the games start afresh.
  if (!ClassicSaveHolds(bytes))
  {
    const bool kept = s_cardRename && s_cardRename(file.name, CLASSIC_SET_ASIDE) == 1;
    std::printf("The classic games' save \"%s\" is damaged%s\n", file.name,
                kept ? ": set aside as \"qtgames.bad\"" : "");
    return -2;
  }
  std::memcpy(BlockBytes() + offsetof(HandoffBlock, checksum), bytes, file.size);
  return 1;
}

int handoffUploadUnsealed()
{
  handoffSetChecksum(SaveFileTable[SAVE_QTGAMES].size);
  g_handoffBlock.checksum = ~g_handoffBlock.checksum;
  Transfer(true);
  return 1;
}
