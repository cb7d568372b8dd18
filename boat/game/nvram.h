// nvram.h -- the operator bookkeeping image: 8000 words of adjustments, high scores, best
// checkpoint times, a spare word, statistics and the race set-up's settings block, behind a magic
// number, a checksum and counted blocks, over a word-wise backing store.
#pragma once

#include <cstdint>

#include "boat/engine/flow.h"

constexpr int NVRAM_WORDS = 8000;
constexpr uint32_t NVRAM_MAGIC = 0xfedcba98u;
constexpr int NVRAM_CHECKSUM_WORD = 3;
constexpr int NVRAM_HISCORE_WORDS = 260; // 13 tracks x 10 entries x {boat and initials, time}
constexpr int NVRAM_BEST_TIMES = 65;     // 13 tracks x 5 checkpoints
constexpr int NVRAM_STATISTICS = 716;
constexpr int NVRAM_SETTINGS_WORDS = 182; // 14 records of 13 words
constexpr int NVRAM_HISCORE_BYTES = 1040; // live tables: {u8 boat, char initials[3], f32 time}

// Image positions: each block's count word, its words following.
enum : int
{
  NVRAM_ADJUST_AT = 4,
  NVRAM_HISCORE_AT = 91,
  NVRAM_BEST_AT = 352,
  NVRAM_SPARE_AT = 418,
  NVRAM_STATS_AT = 420,
  NVRAM_SETTINGS_AT = 1137,
};

// The backing store: reads a word, writes a word, ends a batch. Without one (the console's
// case) reads give 0, writes do nothing and a batch ends with 1.
struct NvramStore
{
  uint32_t (*read)(void* context, int index);
  void (*commit)(void* context, uint32_t value, int index);
  int (*endWrite)(void* context);
  void* context;
};
void nvram_UseStore(const NvramStore* store);

uint32_t nvram_ReadWord(int index);
void nvram_Commit(uint32_t value, int index);
int nvram_EndWrite();
void nvram_OpenStore();

// The live data the image mirrors (besides game_Adjustments).
extern uint8_t nvram_LiveHiscores[NVRAM_HISCORE_BYTES];
extern float nvram_LiveBestTimes[NVRAM_BEST_TIMES];
extern uint32_t nvram_LiveSpareWord;
extern uint32_t nvram_LiveStatistics[NVRAM_STATISTICS];
extern uint32_t nvram_LiveSettings[NVRAM_SETTINGS_WORDS];
// The live settings block as race control's 728-byte win-history block.
uint8_t* opdata_WinHistoryBlock();

// Opens the store and builds the image (nvram_SetDefaults).
void nvram_Boot();
// Defaults and checksum; then the stored image's blocks when its magic and checksum hold;
// then all 8000 words written to the store and the batch ended.
void nvram_SetDefaults();
const uint32_t* nvram_Image();
// 32-bit wrapping sum of every word but the checksum word.
uint32_t nvram_ImageChecksum(const uint32_t* image);

void nvram_LoadHiscores(void* tables);
void nvram_LoadBestTimes(float* destination);
void nvram_LoadSpareWord(uint32_t* destination);
void nvram_LoadSettingsBlock(uint32_t* destination);
void nvram_LoadStatistics(uint32_t* destination);
// Writes the live blocks back into the image, committing each changed word and the checksum.
void nvram_Save();

// Race end: the overall, track (none for 9 or above 12) and boat (none above 12) records.
void nvram_RecordRaceStats(int place, int track, int boat, int localFinished, int leaderNotFinished,
                           int humans);
void nvram_SetGameKind1();
void nvram_CountSyncReport();
void nvram_CountModeSwitch();
void nvram_CountCoin(int slot); // slot 1..5

// ---- play time and start-up ---------------------------------------------------------------------

// Statistics words of the play time and counts.
enum : int
{
  NVRAM_STAT_PLAY_TOTAL = 27,
  NVRAM_STAT_RACE_TOTAL = 28,
  NVRAM_STAT_PLAY_SINCE_START = 29,
  NVRAM_STAT_RACE_SINCE_START = 30,
  NVRAM_STAT_LINKED_GAMES = 31,
};
// Start-up table entry: the statistics from the image, the times since start-up cleared, the
// stored totals remembered, the play and race timers allocated, the game kind and the
// linked-game mark cleared. 1.
int nvram_Init();
// The totals brought up to date and both timers freed.
void nvram_Shutdown();
// The totals brought up to date, then nvram_Save.
void nvram_UpdatePlayTimeAndSave();
// At a game's set-up: race timer 0, linked-game mark cleared.
void nvram_StartRaceTimer();
// One linked game per game: the first call after a set-up counts.
void nvram_CountLinkedGame();
// The game kind (1: started from attract mode) the next race records.
int nvram_GameKind();
void nvram_ClearGameKind();
// At a race end: the race timer's value added to the race time, the totals brought up to date
// (nvram_RecordRaceStats does it; a program without the play-time module adds nothing).
void nvram_AddRaceTime();

// The pricing adjustment's 23 words (adjustments 61-83): the default is the table's first
// record ("USA 1"), not custom.
constexpr int COIN_PRICING_WORDS = 23;
constexpr int COIN_PRICING_AT = 61;
void coin_DefaultPricing(uint32_t* pricingAdjustment);

// The engine timers' clock: the low word of the platform's vertical-blank count; its start-up
// hook does nothing.
uint32_t timer_PlatformTicks();
void timer_PlatformInit();
