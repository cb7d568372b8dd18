// nvram.cpp -- the operator bookkeeping image and its write-back over the backing store.
#include "boat/game/nvram.h"
#include "console/base/fuzz_mark.h"

#include <bit>
#include <cstring>

uint32_t game_Adjustments[NVRAM_ADJUSTMENTS];
uint8_t nvram_LiveHiscores[NVRAM_HISCORE_BYTES];
float nvram_LiveBestTimes[NVRAM_BEST_TIMES];
uint32_t nvram_LiveSpareWord;
uint32_t nvram_LiveStatistics[NVRAM_STATISTICS];
uint32_t nvram_LiveSettings[NVRAM_SETTINGS_WORDS];

// Race control's win histories are the race set-up's settings block: 14 histories of 13 words.
static_assert(sizeof(nvram_LiveSettings) == 728);
uint8_t* opdata_WinHistoryBlock()
{
  return reinterpret_cast<uint8_t*>(nvram_LiveSettings);
}

namespace
{
uint32_t s_image[NVRAM_WORDS];
const NvramStore* s_store;
int32_t s_gameKind;

struct Block
{
  int at;
  int count;
};
constexpr Block BLOCKS[] = {
    {NVRAM_ADJUST_AT, NVRAM_ADJUSTMENTS}, {NVRAM_HISCORE_AT, NVRAM_HISCORE_WORDS},
    {NVRAM_BEST_AT, NVRAM_BEST_TIMES},    {NVRAM_SPARE_AT, 1},
    {NVRAM_STATS_AT, NVRAM_STATISTICS},   {NVRAM_SETTINGS_AT, NVRAM_SETTINGS_WORDS}};

constexpr uint32_t F(float value)
{
  return std::bit_cast<uint32_t>(value);
}

// Adjustments 61-83 are the coin pricing, set apart from this table.
constexpr uint32_t ADJUST_DEFAULTS[NVRAM_ADJUSTMENTS] = {
    0,  1,       0,        0,  0,       F(15.0f), F(15.0f), F(20.0f), F(1.0f), 20,      // 0-9
    0,  105,     F(17.0f), 0,  0,       0,        1,        0,        3,       2,       // 10-19
    0,  0,       0,        0,  0,       0,        0,        0,        0,       0,       // 20-29
    0,  0,       0,        50, 50,      50,       50,       50,       50,      50,      // 30-39
    50, 50,      50,       50, 50,      50,       0,        0,        128,     0,       // 40-49
    0,  F(1.0f), F(0.5f),  0,  F(1.0f), F(0.5f),  0,        128,      F(0.5f), F(0.8f), // 50-59
    0,                                                                                  // 60
};

// Place 1 and place 10 of each track's default table; track 9 repeats track 8. Tracks 0 and 5
// are the given ones. The others are laid on the race-time blocks (track_defaults.h): place 1
// at a good run (85% of the whole allowance, less two seconds at the start), place 10 at the
// whole allowance, so that a finished race can enter its table; tracks 8 and 9 share theirs up
// to track 9's longer allowance.
constexpr float HISCORE_RANGE[13][2] = {{126.53f, 147.08f}, {129.75f, 155.00f}, {118.70f, 142.00f},
                                        {107.65f, 129.00f}, {116.15f, 139.00f}, {225.58f, 245.53f},
                                        {100.85f, 121.00f}, {114.45f, 137.00f}, {107.65f, 165.00f},
                                        {107.65f, 165.00f}, {121.25f, 145.00f}, {102.55f, 123.00f},
                                        {105.95f, 127.00f}};
constexpr char INITIALS[10][4] = {"ZLV", "RKA", "MOT", "TID", "VEX",
                                  "ORA", "BLU", "KEL", "SAN", "JEF"};
constexpr uint32_t BEST_TIME_DEFAULT = 0x4361ab85u; // 225.67 s

void SetDefaultImage()
{
  std::memset(s_image, 0, sizeof(s_image));
  s_image[0] = 1;
  s_image[1] = NVRAM_MAGIC;
  s_image[2] = 1;
  for (const Block& b : BLOCKS)
    s_image[b.at] = static_cast<uint32_t>(b.count);
  std::memcpy(&s_image[NVRAM_ADJUST_AT + 1], ADJUST_DEFAULTS, sizeof(ADJUST_DEFAULTS));
  for (int track = 0; track < 13; ++track)
    for (int place = 0; place < 10; ++place)
    {
      const int source = track == 9 ? 8 : track;
      const float first = HISCORE_RANGE[source][0];
      const float last = HISCORE_RANGE[source][1];
      const uint32_t boat = static_cast<uint32_t>((place + source) % 9);
      const char* in = INITIALS[(place + source) % 10];
      uint32_t* entry = &s_image[NVRAM_HISCORE_AT + 1 + (track * 10 + place) * 2];
      entry[0] = boat | static_cast<uint32_t>(in[0]) << 8 | static_cast<uint32_t>(in[1]) << 16 |
                 static_cast<uint32_t>(in[2]) << 24;
      entry[1] = F(place == 9 ? last : first + (last - first) * static_cast<float>(place) / 9.0f);
    }
  coin_DefaultPricing(&s_image[NVRAM_ADJUST_AT + 1 + COIN_PRICING_AT]);
  for (int i = 0; i < NVRAM_BEST_TIMES; ++i)
    s_image[NVRAM_BEST_AT + 1 + i] = BEST_TIME_DEFAULT;
  for (int r = 0; r < 14; ++r)
    s_image[NVRAM_SETTINGS_AT + 1 + r * 13] = 256;
  s_image[NVRAM_CHECKSUM_WORD] = nvram_ImageChecksum(s_image);
}

bool StoreValid()
{
  if (nvram_ReadWord(1) != NVRAM_MAGIC)
    return false;
  uint32_t sum = 0;
  for (int i = 0; i < NVRAM_WORDS; ++i)
    if (i != NVRAM_CHECKSUM_WORD)
      sum += nvram_ReadWord(i);
  return sum == nvram_ReadWord(NVRAM_CHECKSUM_WORD);
}

// Takes the stored blocks over by their own counts: a shorter block keeps the defaults of its
// tail, a longer one is cut. A count that runs past the image ends the restore there, so no
// read leaves the store's 8000 words.
void RestoreBlocks()
{
  int64_t pos = NVRAM_ADJUST_AT;
  for (const Block& b : BLOCKS)
  {
    if (pos >= NVRAM_WORDS)
      return;
    const int64_t stored = nvram_ReadWord(static_cast<int>(pos));
    if (pos + 1 + stored > NVRAM_WORDS)
      return;
    const int64_t take = stored < b.count ? stored : b.count;
    for (int64_t i = 0; i < take; ++i)
      s_image[b.at + 1 + i] = nvram_ReadWord(static_cast<int>(pos + 1 + i));
    pos += 1 + stored;
  }
}

// Stores each word of a live block that differs from the image and commits it.
void WriteBack(int at, const uint32_t* words, int count)
{
  for (int i = 0; i < count; ++i)
    if (s_image[at + 1 + i] != words[i])
    {
      s_image[at + 1 + i] = words[i];
      nvram_Commit(words[i], at + 1 + i);
    }
  const uint32_t sum = nvram_ImageChecksum(s_image);
  if (sum != s_image[NVRAM_CHECKSUM_WORD])
  {
    s_image[NVRAM_CHECKSUM_WORD] = sum;
    nvram_Commit(sum, NVRAM_CHECKSUM_WORD);
  }
  nvram_EndWrite();
}

void Count(int word)
{
  ++nvram_LiveStatistics[word];
}

void CountRace(int record, int localFinished, int leaderNotFinished, int humans)
{
  uint32_t* r = &nvram_LiveStatistics[record];
  ++r[0];
  if (s_gameKind == 2)
    ++r[1];
  else if (s_gameKind == 3)
    ++r[2];
  else if (s_gameKind == 1)
    ++r[3];
  ++r[localFinished ? 6 : leaderNotFinished ? 4 : 5];
  if (humans >= 1 && humans <= 4)
    ++r[6 + humans];
}
} // namespace

void nvram_UseStore(const NvramStore* store)
{
  s_store = store;
}

FUZZ_NO_HOOKS uint32_t nvram_ReadWord(int index)
{
  return s_store ? s_store->read(s_store->context, index) : 0;
}

FUZZ_NO_HOOKS void nvram_Commit(uint32_t value, int index)
{
  if (s_store)
    s_store->commit(s_store->context, value, index);
}

int nvram_EndWrite()
{
  return s_store ? s_store->endWrite(s_store->context) : 1;
}

void nvram_OpenStore() {}

FUZZ_NO_HOOKS uint32_t nvram_ImageChecksum(const uint32_t* image)
{
  uint32_t sum = 0;
  for (int i = 0; i < NVRAM_WORDS; ++i)
    if (i != NVRAM_CHECKSUM_WORD)
      sum += image[i];
  return sum;
}

void nvram_Boot()
{
  nvram_OpenStore();
  nvram_SetDefaults();
}

void nvram_SetDefaults()
{
  SetDefaultImage();
  if (StoreValid())
  {
    RestoreBlocks();
    s_image[NVRAM_CHECKSUM_WORD] = nvram_ImageChecksum(s_image);
  }
  for (int i = 0; i < NVRAM_WORDS; ++i)
    nvram_Commit(s_image[i], i);
  nvram_EndWrite();
}

const uint32_t* nvram_Image()
{
  return s_image;
}

void nvram_GetAdjustments(uint32_t* buffer)
{
  std::memcpy(buffer, &s_image[NVRAM_ADJUST_AT + 1], NVRAM_ADJUSTMENTS * 4);
}

void nvram_LoadHiscores(void* tables)
{
  // The packed word is the live entry's first four bytes in little-endian order.
  std::memcpy(tables, &s_image[NVRAM_HISCORE_AT + 1], NVRAM_HISCORE_BYTES);
}

void nvram_StoreHiscores(void* tables)
{
  nvram_LoadHiscores(tables);
}

void nvram_LoadBestTimes(float* destination)
{
  std::memcpy(destination, &s_image[NVRAM_BEST_AT + 1], NVRAM_BEST_TIMES * 4);
}

void nvram_LoadSpareWord(uint32_t* destination)
{
  *destination = s_image[NVRAM_SPARE_AT + 1];
}

uint32_t nvram_StoredWord()
{
  return s_image[NVRAM_SPARE_AT + 1];
}

void nvram_LoadSettingsBlock(uint32_t* destination)
{
  std::memcpy(destination, &s_image[NVRAM_SETTINGS_AT + 1], NVRAM_SETTINGS_WORDS * 4);
}

void nvram_LoadStatistics(uint32_t* destination)
{
  std::memcpy(destination, &s_image[NVRAM_STATS_AT + 1], NVRAM_STATISTICS * 4);
}

void nvram_Save()
{
  uint32_t words[NVRAM_HISCORE_WORDS];
  WriteBack(NVRAM_ADJUST_AT, game_Adjustments, NVRAM_ADJUSTMENTS);
  std::memcpy(words, nvram_LiveHiscores, NVRAM_HISCORE_BYTES);
  WriteBack(NVRAM_HISCORE_AT, words, NVRAM_HISCORE_WORDS);
  std::memcpy(words, nvram_LiveBestTimes, NVRAM_BEST_TIMES * 4);
  WriteBack(NVRAM_BEST_AT, words, NVRAM_BEST_TIMES);
  WriteBack(NVRAM_SPARE_AT, &nvram_LiveSpareWord, 1);
  WriteBack(NVRAM_STATS_AT, nvram_LiveStatistics, NVRAM_STATISTICS);
  WriteBack(NVRAM_SETTINGS_AT, nvram_LiveSettings, NVRAM_SETTINGS_WORDS);
}

void nvram_RecordRaceStats(int, int track, int boat, int localFinished, int leaderNotFinished,
                           int humans)
{
  nvram_AddRaceTime();
  CountRace(0, localFinished, leaderNotFinished, humans);
  if (track >= 0 && track <= 12 && track != 9)
    CountRace(40 + (track < 9 ? track : track - 1) * 27, localFinished, leaderNotFinished, humans);
  if (boat >= 0 && boat <= 12)
    CountRace(364 + boat * 27, localFinished, leaderNotFinished, humans);
}

void nvram_SetGameKind1()
{
  s_gameKind = 1;
}

void nvram_CountSyncReport()
{
  Count(32);
}

void nvram_CountModeSwitch()
{
  Count(34);
}

void nvram_CountCoin(int slot)
{
  if (slot >= 1 && slot <= 5)
    Count(34 + slot);
}

int nvram_GameKind()
{
  return s_gameKind;
}

void nvram_ClearGameKind()
{
  s_gameKind = 0;
}
