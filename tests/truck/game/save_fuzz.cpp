// save_fuzz.cpp -- the truck racer's saves of any content: the first byte picks the reader.
// Even: the rest is a typed record file (its CRC recomputed when the byte's bit 1 is set, so the
// fields are reached) read by the reader bits 2-3 pick: the operator's settings ("Oper1.nvr"),
// the audits ("audt1.nvr") or the high scores ("HiSc1.nvr"), each with its second file missing;
// or a pricing record taken by the coins, then coins in the slots the bytes after it name.
// Odd: the rest is the hand-off block's save part from its size word (the checksum recomputed when
// bit 1 is set) through the image's verify and build, every file read back, the operator's read
// over it, and a pack that must verify again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/handoff.h"
#include "tests/support/fuzz_seeds.h"
#include "truck/game/audits.h"
#include "truck/game/coins.h"
#include "truck/game/highscore.h"
#include "truck/game/nvram2.h"
#include "truck/game/operator.h"
#include "truck/game/saveimage.h"

namespace
{
void Check(bool ok)
{
  if (!ok)
    __builtin_trap();
}

void Fresh()
{
  nvram2_Reset();
  saveimage_Reset();
  std::memset(&g_handoffBlock, 0, sizeof g_handoffBlock);
  nvram2_ModuleInit();
  operator_RegisterTypes();
  audits_RegisterTypes();
  highscore_RegisterTypes();
  SaveImage_bBuilt = 1;
  SaveImage_bValid = 1;
}

const char* const FILES[3] = {"Oper1.nvr", "audt1.nvr", "HiSc1.nvr"};

std::vector<uint8_t> DefaultFile(int reader)
{
  Fresh();
  operator_SetDefaults();
  highscore_SetDefaults();
  Audits_stRecord.stPlay.nRaces = 3;
  const char* types[3] = {"Oper", "Audt", "HiSc"};
  const void* records[3] = {&Operator_stSettings, &Audits_stRecord, &Highscore_stTables};
  nvram2_WriteFile(FILES[reader], types[reader], records[reader]);
  const int f =
      saveimage_Open((std::string("/BASLUS-37580/") + FILES[reader]).c_str(), SAVEIMAGE_READ);
  std::vector<uint8_t> bytes(saveimage_Entry(f)->size);
  saveimage_Read(bytes.data(), static_cast<int>(bytes.size()), f);
  return bytes;
}

void WriteSeeds()
{
  const char* names[3] = {"oper", "audits", "highscore"};
  for (int reader = 0; reader < 3; ++reader)
  {
    std::vector<uint8_t> file = DefaultFile(reader);
    std::vector<uint8_t> seed{static_cast<uint8_t>(0x02 | reader << 2)};
    seed.insert(seed.end(), file.begin(), file.end());
    fuzz_seeds::Write(std::string(names[reader]) + "_default", seed);
    seed[0] &= ~0x02;
    fuzz_seeds::Write(std::string(names[reader]) + "_as_stored", seed);
  }
  // The default pricing and a custom one, each with a run of coins.
  for (int custom : {0, 1})
  {
    OperatorPricing pricing{};
    pricing.bCustom = static_cast<uint8_t>(custom);
    pricing.nScheme = 4;
    pricing.aCustom[PRICE_UNITS0] = 3;
    pricing.aCustom[PRICE_UNITS_PER_CREDIT] = 2;
    pricing.aCustom[PRICE_BONUS_UNITS] = 5;
    pricing.aCustom[PRICE_MAXIMUM] = 32;
    std::vector<uint8_t> seed{0x0C};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&pricing);
    seed.insert(seed.end(), bytes, bytes + sizeof pricing);
    for (int i = 0; i < 40; ++i)
      seed.push_back(static_cast<uint8_t>(i % 5));
    fuzz_seeds::Write(custom ? "pricing_custom" : "pricing_usa5", seed);
  }
  // The block after a pack of two files.
  Fresh();
  operator_SetDefaults();
  nvram2_WriteFile("Oper1.nvr", "Oper", &Operator_stSettings);
  nvram2_WriteFile("Oper2.nvr", "Oper", &Operator_stSettings);
  saveimage_Pack();
  const auto* part = reinterpret_cast<const uint8_t*>(&g_handoffBlock) + HANDOFF_OPTION_AREA;
  std::vector<uint8_t> block{0x01};
  block.insert(block.end(), part, part + 8 + g_handoffBlock.size);
  fuzz_seeds::Write("block_packed", block);
  block[0] = 0x03;
  fuzz_seeds::Write("block_resealed", block);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  Fresh();
  const bool reseal = (data[0] & 2) != 0;
  if ((data[0] & 1) == 0)
  {
    std::vector<uint8_t> file(data + 1, data + size);
    if (reseal && file.size() >= 16)
    {
      const uint32_t crc = nvram2_Crc32(file.data() + 16, file.size() - 16);
      std::memcpy(&file[8], &crc, 4);
    }
    const int reader = (data[0] >> 2) % 4;
    if (reader == 3)
    {
      // A pricing record, then coins in the slots the following bytes name.
      OperatorPricing pricing{};
      if (!file.empty())
        std::memcpy(&pricing, file.data(), std::min(file.size(), sizeof pricing));
      coins_ModuleInit();
      coins_ApplyPricing(&pricing);
      const int32_t* settings = coins_Settings();
      Check(settings[PRICE_UNITS_PER_CREDIT] >= 1);
      for (size_t i = sizeof pricing; i < file.size() && i < sizeof pricing + 256; ++i)
      {
        coins_CoinIn(file[i] % 6);
        const int maximum = settings[PRICE_MAXIMUM];
        Check(maximum <= 0 || coins_GetCredits() <= maximum);
      }
      return 0;
    }
    const int f = savefile_Open((std::string("/BASLUS-37580/") + FILES[reader]).c_str(),
                                SAVEIMAGE_CREATE | SAVEIMAGE_WRITE);
    savefile_Write(f, file.data(), static_cast<int>(file.size()));
    savefile_Close(f);
    if (reader == 0)
    {
      operator_Load();
      Check(Operator_stSettings.nStamp == OPERATOR_STAMP);
      Check(Operator_stSettings.nLanguage >= 0 && Operator_stSettings.nLanguage < 5);
    }
    else if (reader == 1)
    {
      audits_Read();
    }
    else
    {
      highscore_Read();
    }
    return 0;
  }
  auto* part = reinterpret_cast<uint8_t*>(&g_handoffBlock) + HANDOFF_OPTION_AREA;
  const size_t n = std::min(size - 1, sizeof g_handoffBlock - HANDOFF_OPTION_AREA);
  std::memcpy(part, data + 1, n);
  if (reseal)
    g_handoffBlock.checksum = handoffChecksum(static_cast<int>(g_handoffBlock.size));
  SaveImage_bBuilt = 0;
  const int verified = saveimage_Verify();
  for (int i = 0; i < saveimage_Count(); ++i)
  {
    const SaveImageEntry* entry = saveimage_Entry(i);
    std::vector<uint8_t> bytes(entry->size + 8);
    Check(saveimage_Read(bytes.data(), static_cast<int>(bytes.size()), i) ==
          static_cast<int>(entry->size));
    saveimage_Close(i);
  }
  (void)verified;
  operator_Load();
  // What the image holds now packs back into a block that holds, when it fits the card file.
  uint64_t packed = 4;
  for (int i = 0; i < saveimage_Count(); ++i)
    packed += sizeof(SaveImageEntry) + saveimage_Entry(i)->size;
  const bool fits = packed <= static_cast<uint64_t>(SAVEIMAGE_PACKED_MAX);
  Check(saveimage_Pack() == (fits ? 1 : 0));
  if (fits)
    Check(saveimage_Verify() == 1);
  return 0;
}
