// bgm_sound.h -- the driver's sound side: 22 voice rows on the SPU2, sample records made from
// ".bgs" banks, streamed rows refilling their SPU2 ring half by half, pause and resume, and
// the row thread that applies it all every 10 ms.
//
// Called by the RPC service (bgm_main) with the words of one packet; every index, size and
// name comes from the main processor and is checked here. Results are the reply words.
#pragma once

#include <cstdint>

namespace musicdrv
{
constexpr uint32_t BGM_ROWS = 22;
constexpr uint32_t BGM_RECORDS = 128;
constexpr uint32_t BGM_BANKS = 8;
constexpr uint32_t BGM_STREAMS = 10;
constexpr uint32_t BGM_NAME_SIZE = 12;
constexpr uint32_t BGM_BANK_BUFFER_MAX = 737280;
constexpr uint32_t BGM_STREAM_BUFFER = 16384;
constexpr uint32_t BGM_SHARED_AREA_SIZE = 153600;
constexpr uint32_t BGS_TABLE_SIZE = 128;

// SPU2 sound memory: ten stream rings, the shared area for samples uploaded at row set-up,
// then the samples of the banks.
constexpr uint32_t SPU_STREAM_AREA = 0x5000;
constexpr uint32_t SPU_SHARED_AREA = SPU_STREAM_AREA + BGM_STREAMS * BGM_STREAM_BUFFER;
constexpr uint32_t SPU_SAMPLE_BASE = SPU_SHARED_AREA + BGM_SHARED_AREA_SIZE;
constexpr uint32_t SPU_SAMPLE_END = 0x1E0000; // the effect work area lies above

// Row state flags.
constexpr uint32_t ROW_STEREO = 0x0001;
constexpr uint32_t ROW_VOLUME_CHANGED = 0x0002;
constexpr uint32_t ROW_PITCH_CHANGED = 0x0008;
constexpr uint32_t ROW_STOPPED = 0x0010;
constexpr uint32_t ROW_PLAYING = 0x0020;
constexpr uint32_t ROW_RESTART = 0x0080;
constexpr uint32_t ROW_ACTIVE_MASK = 0x00F0;
constexpr uint32_t ROW_PAUSED = 0x0800;
constexpr uint32_t ROW_SAMPLE = 0x1000;
constexpr uint32_t ROW_STREAM = 0x2000;
constexpr uint32_t REC_SHARED = 0x0100; // a sample played from the shared SPU2 area
constexpr uint32_t REC_NO_UPLOAD = 0x0080;

// A voice row (22 of them; row i plays voice i of core 1, a stereo row also voice i of core 0).
struct BgmRow
{
  uint32_t row;
  uint32_t record;
  uint32_t streamed; // bytes streamed so far; also the data pointer of command 0x70
  int32_t repeat;
  uint32_t flags;
  uint32_t offset; // a streamed row's offset in its bank file; a sample row's size
  uint32_t unused;
  uint32_t volume; // left << 16 | right
  uint32_t pitch;
  uint32_t iopAddr;
  uint32_t spuAddr;
  uint32_t startTime; // microseconds
  uint32_t playTime;  // microseconds
};
static_assert(sizeof(BgmRow) == 52);

struct SoundRecord
{
  uint32_t handle; // the streamed bank's archive handle (streams)
  uint32_t number;
  char name[BGM_NAME_SIZE];
  uint32_t rate;
  uint32_t unused;
  uint32_t channels;
  uint32_t flags;
  uint32_t size; // a sample's bytes; a stream's offset in the streamed bank file
  uint32_t iopAddr;
  uint32_t spuAddr;
  uint32_t duration; // microseconds at the record's own rate
};
static_assert(sizeof(SoundRecord) == 52);

struct BankSlot
{
  uint32_t handle;
  uint32_t flags; // BANK_*
  uint32_t row;
  uint32_t size;
  char name[20];
};
static_assert(sizeof(BankSlot) == 36);
constexpr uint32_t BANK_SAMPLES = 0x01;
constexpr uint32_t BANK_STREAMED = 0x02;
constexpr uint32_t BANK_LOADED = 0x10;

// Module start: forgets every row, record, bank and thread.
void SoundReset();

int32_t bgmRowReset(uint32_t row);
int32_t bgmSampleCreate(uint32_t record, uint32_t size, uint32_t flags, uint32_t rate,
                        uint32_t duration, const char* name);
int32_t bgmRowSetup(uint32_t record, uint32_t row);
void bgmRowStart(uint32_t row, int32_t repeat);
void bgmRowStop(uint32_t row);
void bgmRowData(uint32_t row, uint32_t pointer);
int32_t bgmRowActive(uint32_t row);
void bgmRateVolume(uint32_t row, int32_t rate, int32_t volume);
void bgmRowRelease(uint32_t row);
int32_t bgmStreamRegister(uint32_t record, uint32_t size, uint32_t flags, uint32_t rate,
                          uint32_t duration, const char* name);
int32_t bgmStreamSetup(uint32_t record, uint32_t row, uint32_t delay);
void bgmStreamStart(uint32_t row, int32_t repeat);
void bgmStreamStop(uint32_t row);
int32_t bgmStreamPlaying(uint32_t row);
// Bank load and unload; -1 when refused (a ninth bank, a second streamed bank, a missing or
// damaged file).
int32_t bgmBankLoad(uint32_t rowWord, uint32_t mode, const char* name);
int32_t bgmBankUnload(uint32_t rowWord, const char* name);
int32_t bgmStartSystem();
void bgmSpu2Init();
void bgmPause(uint32_t type);
void bgmResume(uint32_t type);

// Tests: a row's state.
const BgmRow* bgmGetRow(uint32_t row);
} // namespace musicdrv
