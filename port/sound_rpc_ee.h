// sound_rpc_ee.h -- the sound client: sound banks (header read here, sample data sent by the
// I/O processor into SPU2 memory), the 48 SPU2 voices, effects played and stopped through
// batched voice commands, the per-frame flush, master mute and the music stream commands; the
// sound command group's marshaller. Main thread only.
#pragma once

#include <cstdint>

#include "port/port_program.h"

constexpr uint32_t SND_CMD_LOAD_BANK = 0x80030001;
constexpr uint32_t SND_CMD_PLAY = 0x00030002;
constexpr uint32_t SND_CMD_CHANGE = 0x00030003;
constexpr uint32_t SND_CMD_KEY_OFF = 0x00030004;
constexpr uint32_t SND_CMD_EFFECT = 0x00030005;
constexpr uint32_t SND_CMD_PAIR_PLAY = 0x00030006;
constexpr uint32_t SND_CMD_PAIR_CHANGE = 0x00030007;
constexpr uint32_t SND_CMD_PAIR_KEY_OFF = 0x00030008;
constexpr uint32_t SND_CMD_MUTE = 0x80030009;
constexpr uint32_t SND_CMD_UNMUTE = 0x8003000A;
constexpr uint32_t SND_CMD_STREAM_OPEN = 0x8003000B;
constexpr uint32_t SND_CMD_STREAM_STATUS = 0x8003000C;
constexpr uint32_t SND_CMD_STREAM_START = 0x8003000D;
constexpr uint32_t SND_CMD_STREAM_STOP = 0x8003000E;
constexpr uint32_t SND_CMD_STREAM_HOLD = 0x8003000F;
constexpr uint32_t SND_CMD_STREAM_CONTINUE = 0x80030010;
constexpr uint32_t SND_CMD_STREAM_VOLUME = 0x80030011;
constexpr uint32_t SND_CMD_STREAM_AT_END = 0x80030012;
constexpr uint32_t SND_CMD_MUSIC_VOLUME = 0x00030011; // the car racer's unsynchronised form
constexpr uint32_t SND_CMD_VOICE_STREAM_OPEN = 0x80030020;
constexpr uint32_t SND_CMD_VOICE_STREAM_STATUS = 0x80030021;
constexpr uint32_t SND_CMD_VOICE_STREAM_START = 0x80030022;
constexpr uint32_t SND_CMD_VOICE_STREAM_STOP = 0x80030023;
constexpr uint32_t SND_CMD_VOICE_STREAM_HOLD = 0x80030024;
constexpr uint32_t SND_CMD_VOICE_STREAM_CONTINUE = 0x80030025;

constexpr int SND_BANK_SLOTS = 30;
constexpr int SND_VOICES = 48; // two cores of 24
constexpr uint32_t SND_STREAM_SPU_AREA = 0x5100;
constexpr uint32_t SND_SPU_LIMIT = 0x1FF800;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
constexpr uint32_t SND_SPU_BASE = 0x25100;
#else
constexpr uint32_t SND_SPU_BASE = 0x9100;
#endif

// Voice command records, word for word as the server reads them.
struct SndVoicePlay
{
  uint32_t core, voice, address, pitch, volumeLeft, volumeRight, effect;
};
struct SndVoiceChange
{
  uint32_t core, voice, pitch, volumeLeft, volumeRight;
};
struct SndVoiceKeyOff
{
  uint32_t core, voice;
};
// Effect settings (the car racer's server): mode, depth and volume, three words.
struct SndEffectSettings
{
  uint32_t mode, depth, volume;
};
struct SndPairPlay
{
  uint32_t core0, core1, voice0, voice1, address0, address1, pitch, volumeLeft, volumeRight, effect;
};
struct SndPairChange
{
  uint32_t core0, core1, voice0, voice1, pitch, volumeLeft, volumeRight;
};
struct SndPairKeyOff
{
  uint32_t core0, core1, voice0, voice1;
};
static_assert(sizeof(SndVoicePlay) == 28 && sizeof(SndVoiceChange) == 20);
static_assert(sizeof(SndVoiceKeyOff) == 8 && sizeof(SndEffectSettings) == 12);
static_assert(sizeof(SndPairPlay) == 40 && sizeof(SndPairChange) == 28);
static_assert(sizeof(SndPairKeyOff) == 16);

// One sound of a bank's ".sh": a single sound {kind 0, flags, rate Hz, duration ms, -, -,
// sample offset} or a stereo pair {kind 1, -, left id, right id}.
struct SoundEntry
{
  uint32_t word[10];
};
static_assert(sizeof(SoundEntry) == 40);
constexpr uint32_t SND_FLAG_EFFECT = 0x100; // prefer core 1 and send to the effect
constexpr uint32_t SND_FLAG_RESERVED = 0x40000;

struct SoundBankSlot
{
  int32_t bank;       // -1 free
  int32_t streamArea; // the sample data goes to the music stream's area
  int32_t soundCount;
  int32_t recordCount;
  uint8_t* header; // the loaded ".sh"
  SoundEntry* sounds;
  uint8_t* records; // 8-byte records
  uint32_t spuAddress;
  int32_t streamOffset; // image offset of the ".ss", -1 none
};

// Once: allocation pointer at the base, slots free, voices 0-3 reserved, then mute.
void sndInit();
void sndMute();
void sndUnmute();
// Voice bookkeeping, then the batch flush and status block. Once per frame.
void sndFrame();
// 1 when the bank is loaded (or was already), 0 when its header cannot be read.
int sndLoadBank(int bank, int subBank, int streamArea);
// Every bank forgotten: headers freed, all slots free, sound memory handed out from the base
// again (the boat racer, before it loads the next set of banks).
void sndResetBanks();
// The entry of sound id (bank * 65,536 + index) and its slot, or null.
const SoundEntry* sndGetSound(uint32_t id, SoundBankSlot** slot);
// Plays sound id at volume 0-1 (stopping the current effect first when stopCurrent).
void sndPlay(uint32_t id, int stopCurrent, int unused, float volume);
void sndPlayMenu(uint32_t id);
void sndStopCurrent();
int sndIsBusy();
void sndWaitIdle();
// The SPU2 pitch word of a sample rate: 4,096 plays 48,000 Hz.
uint32_t sndPitchOf(uint32_t rate);

// Music stream commands.
void sndStreamOpen(const char* name, int rate, int loop, int preload);
int32_t sndStreamStatus();
int32_t sndStreamAtEnd();
void sndStreamStart(int volume);
void sndStreamStop();
void sndStreamSetVolume(int volume);

// A free voice taken (0-47, the search starting on core 1 when preferCore1), or -1; and a
// voice's state set (0 free, 1 playing, 2 released: free again at the next frame).
int sndAllocVoice(int preferCore1);
void sndVoiceSetState(int voice, int state);

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// The car racer's additions. Releasing voices become free (the first step of its sndFrame,
// which then steps the reverb return and flushes the batch).
void sndVoiceBookkeeping();
// The reverb return's target: 1.0 for 1, 0.0 for anything else. Each sndFrame moves the level
// at most 0.1 towards it and, when it moved, sends {1, 0x2000, 32767 x level} at once.
void sndSetReverb(int value);
float sndGetReverbLevel();
// Banks loaded since sndInit.
int sndGetBankCount();
#endif

// Inspection for tests: slot table, voice states (0 free, 1 playing, 2 released), the
// SPU2 allocation pointer.
const SoundBankSlot* sndGetSlots();
const uint8_t* sndGetVoiceStates();
uint32_t sndGetSpuAllocation();
