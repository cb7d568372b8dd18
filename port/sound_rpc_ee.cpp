// sound_rpc_ee.cpp -- sound banks, voices, effects and the sound group's marshaller.
#include "port/sound_rpc_ee.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/rpc_ee.h"

namespace
{
constexpr const char* MODULE = "sound_rpc_ee";
constexpr uint8_t VOICE_FREE = 0, VOICE_PLAYING = 1, VOICE_RELEASED = 2;
constexpr int RESERVED_VOICES = 4; // core 0's first four; the music plays on 0 and 1
constexpr uint32_t BUSY_GRACE_MS = 100;

#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
constexpr const char* BANK_FOLDER = "ps2data\\sound\\";
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
constexpr const char* BANK_FOLDER = "PS2Sound\\Banks\\";
#else
constexpr const char* BANK_FOLDER = "loader\\";
#endif

struct SoundState
{
  SoundBankSlot slot[SND_BANK_SLOTS];
  SoundBankSlot* loaded[SND_BANK_SLOTS];
  int loadedCount = 0;
  uint32_t spuNext = SND_SPU_BASE;
  uint8_t voice[SND_VOICES];
  int current[2] = {-1, -1};
  uint32_t startMs = 0;
  uint32_t durationMs = 0;
  int bankLoads = 0;
  float reverbLevel = 0.0f;
  float reverbTarget = 0.0f;
};

SoundState s_snd;

void PutWord(uint8_t* at, uint32_t value)
{
  std::memcpy(at, &value, 4);
}

void PutWords(RpcMarshal& m, va_list* args, int count)
{
  for (int i = 0; i < count; ++i)
    PutWord(m.args + 4 * i, va_arg(*args, uint32_t));
  m.sendSize = 4 * count;
}

void PutRecord(RpcMarshal& m, va_list* args, int bytes)
{
  std::memcpy(m.args, va_arg(*args, const void*), static_cast<size_t>(bytes));
  m.sendSize = bytes;
}

uint32_t Word(const uint8_t* at)
{
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

void BankName(char* out, size_t size, int bank, int subBank, const char* ext)
{
  if (subBank < 0)
    std::snprintf(out, size, "%sbnk_%02d.%s", BANK_FOLDER, bank, ext);
  else
    std::snprintf(out, size, "%sbnk_%02d_%02d.%s", BANK_FOLDER, bank, subBank, ext);
}

SoundBankSlot* FindBank(int bank)
{
  for (int i = 0; i < s_snd.loadedCount; ++i)
    if (s_snd.loaded[i]->bank == bank)
      return s_snd.loaded[i];
  return nullptr;
}

// Reads the whole ".sh" into a heap block; null when it cannot be opened or read.
uint8_t* ReadHeader(const char* name, int32_t* size)
{
  const int file = ps2FileOpen(name, 1);
  if (file < 0)
    return nullptr;
  *size = ps2FileGetSize(file);
  auto* data = static_cast<uint8_t*>(console::ee::HeapAlloc(static_cast<size_t>(*size) + 4));
  const int32_t got = data ? ps2FileRead(file, data, *size) : 0;
  ps2FileClose(file);
  if (data && got != *size)
  {
    console::ee::HeapFree(data);
    return nullptr;
  }
  return data;
}

// Lays the header out over the slot; false when its counts do not fit the file.
bool ParseHeader(SoundBankSlot& s, int bank, int32_t size, uint32_t* sampleSize,
                 uint32_t* streamSize)
{
  const uint8_t* h = s.header;
  if (size < 12)
    return false;
  PORT_RPC_CHECK(MODULE, static_cast<int32_t>(Word(h + 4)) == bank);
  const uint32_t sounds = Word(h + 8);
  const uint64_t recordsAt = 12 + uint64_t{sounds} * sizeof(SoundEntry);
  if (sounds > 0xFFFF || recordsAt + 4 > static_cast<uint64_t>(size))
    return false;
  const uint32_t records = Word(h + recordsAt);
  const uint64_t tail = recordsAt + 4 + uint64_t{records} * 8;
  if (records > 0xFFFFFF || tail + 8 > static_cast<uint64_t>(size))
    return false;
  s.soundCount = static_cast<int32_t>(sounds);
  s.recordCount = static_cast<int32_t>(records);
  s.sounds = reinterpret_cast<SoundEntry*>(s.header + 12);
  s.records = s.header + recordsAt + 4;
  *sampleSize = Word(h + tail);
  *streamSize = Word(h + tail + 4);
  return static_cast<int32_t>(*sampleSize) >= 0 && static_cast<int32_t>(*streamSize) >= 0;
}

int AllocVoice(bool preferCore1)
{
  const int from = preferCore1 ? 24 : 0;
  for (int n = 0; n < SND_VOICES; ++n)
  {
    const int v = (from + n) % SND_VOICES;
    if (s_snd.voice[v] == VOICE_FREE)
    {
      s_snd.voice[v] = VOICE_PLAYING;
      return v;
    }
  }
  return -1;
}

uint32_t Core(int v)
{
  return static_cast<uint32_t>(v / 24);
}

uint32_t VoiceOf(int v)
{
  return static_cast<uint32_t>(v % 24);
}

uint32_t SampleAddress(const SoundBankSlot* slot, const SoundEntry* e)
{
  return slot->spuAddress + e->word[6];
}
} // namespace

void sndRpcSendCommand(RpcMarshal& m, va_list* args)
{
  switch (m.command)
  {
  case SND_CMD_LOAD_BANK:
    PutWords(m, args, 4);
    break;
  case SND_CMD_PLAY:
    PutRecord(m, args, sizeof(SndVoicePlay));
    break;
  case SND_CMD_CHANGE:
    PutRecord(m, args, sizeof(SndVoiceChange));
    break;
  case SND_CMD_KEY_OFF:
    PutRecord(m, args, sizeof(SndVoiceKeyOff));
    break;
  case SND_CMD_EFFECT:
    // Three words, as the server that serves it reads them: an entry of any other length
    // would shift every batch entry after it.
    PutRecord(m, args, sizeof(SndEffectSettings));
    break;
  case SND_CMD_PAIR_PLAY:
    PutRecord(m, args, sizeof(SndPairPlay));
    break;
  case SND_CMD_PAIR_CHANGE:
    PutRecord(m, args, sizeof(SndPairChange));
    break;
  case SND_CMD_PAIR_KEY_OFF:
    PutRecord(m, args, sizeof(SndPairKeyOff));
    break;
  case SND_CMD_STREAM_OPEN:
  {
    const char* name = va_arg(*args, const char*);
    const size_t n = strnlen(name, RPC_BUFFER_BYTES - 16) + 1;
    std::memcpy(m.args, name, n - 1);
    m.args[n - 1] = 0;
    for (int i = 0; i < 3; ++i)
      PutWord(m.args + n + 4 * i, va_arg(*args, uint32_t));
    m.sendSize = static_cast<int32_t>(n + 12);
    break;
  }
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  case SND_CMD_MUSIC_VOLUME:
#else
  case SND_CMD_STREAM_VOLUME:
  case SND_CMD_VOICE_STREAM_START:
#endif
  case SND_CMD_STREAM_START:
    PutWords(m, args, 1);
    break;
#if PORT_PROGRAM != PORT_PROGRAM_KESH
  case SND_CMD_VOICE_STREAM_OPEN:
    PutWords(m, args, 4);
    break;
  case SND_CMD_VOICE_STREAM_STATUS:
    m.recvSize = 4;
    break;
  case SND_CMD_VOICE_STREAM_STOP:
  case SND_CMD_VOICE_STREAM_HOLD:
  case SND_CMD_VOICE_STREAM_CONTINUE:
    break;
#endif
  case SND_CMD_STREAM_STATUS:
  case SND_CMD_STREAM_AT_END:
    m.recvSize = 4;
    break;
  case SND_CMD_MUTE:
  case SND_CMD_UNMUTE:
  case SND_CMD_STREAM_STOP:
  case SND_CMD_STREAM_HOLD:
  case SND_CMD_STREAM_CONTINUE:
    break;
  default:
    std::printf("sndRpcSendCommand: unknown command = 0x%x\n", m.command);
    PORT_RPC_CHECK(MODULE, false);
    break;
  }
}

void sndInit()
{
  static bool s_done = false;
  if (s_done)
    return;
  s_done = true;
  s_snd.spuNext = SND_SPU_BASE;
  for (SoundBankSlot& s : s_snd.slot)
    s = {-1, 0, 0, 0, nullptr, nullptr, nullptr, 0, -1};
  s_snd.loadedCount = 0;
  for (int v = 0; v < SND_VOICES; ++v)
    s_snd.voice[v] = v < RESERVED_VOICES ? VOICE_PLAYING : VOICE_FREE;
  s_snd.current[0] = s_snd.current[1] = -1;
  s_snd.bankLoads = 0;
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  sndSetReverb(0);
#endif
  sndMute();
}

int sndAllocVoice(int preferCore1)
{
  return AllocVoice(preferCore1 != 0);
}

void sndVoiceSetState(int voice, int state)
{
  if (voice >= RESERVED_VOICES && voice < SND_VOICES && state >= 0 && state <= VOICE_RELEASED)
    s_snd.voice[voice] = static_cast<uint8_t>(state);
}

void sndMute()
{
  eeRpcSendCommand(SND_CMD_MUTE);
}

void sndUnmute()
{
  eeRpcSendCommand(SND_CMD_UNMUTE);
}

#if PORT_PROGRAM == PORT_PROGRAM_KESH
void sndVoiceBookkeeping()
{
  for (int v = RESERVED_VOICES; v < SND_VOICES; ++v)
    if (s_snd.voice[v] == VOICE_RELEASED)
      s_snd.voice[v] = VOICE_FREE;
}

void sndSetReverb(int value)
{
  s_snd.reverbTarget = value == 1 ? 1.0f : 0.0f;
}

float sndGetReverbLevel()
{
  return s_snd.reverbLevel;
}

int sndGetBankCount()
{
  return s_snd.bankLoads;
}

void sndFrame()
{
  sndVoiceBookkeeping();
  if (s_snd.reverbLevel != s_snd.reverbTarget)
  {
    const float step = s_snd.reverbTarget - s_snd.reverbLevel;
    s_snd.reverbLevel += step > 0.1f ? 0.1f : step < -0.1f ? -0.1f : step;
    // Sent at once, ahead of the frame's batch.
    const SndEffectSettings reverb{1, 0x2000, static_cast<uint32_t>(32767.0f * s_snd.reverbLevel)};
    eeRpcSendCommand(SND_CMD_EFFECT, &reverb);
  }
  eeRpcFlushBatch();
}
#else
void sndFrame()
{
  for (int v = RESERVED_VOICES; v < SND_VOICES; ++v)
    if (s_snd.voice[v] == VOICE_RELEASED)
      s_snd.voice[v] = VOICE_FREE;
  eeRpcFlushBatch();
}
#endif

int sndLoadBank(int bank, int subBank, int streamArea)
{
  if (FindBank(bank))
    return 1;
  SoundBankSlot* slot = nullptr;
  for (SoundBankSlot& s : s_snd.slot)
    if (!slot && s.bank < 0)
      slot = &s;
  PORT_RPC_CHECK(MODULE, slot != nullptr);
  if (!slot)
    return 0;
  char name[128];
  BankName(name, sizeof(name), bank, subBank, "sh");
  int32_t size = 0;
  slot->header = ReadHeader(name, &size);
  if (!slot->header)
    return 0;
  uint32_t sampleSize = 0, streamSize = 0;
  const bool parsed = ParseHeader(*slot, bank, size, &sampleSize, &streamSize);
  PORT_RPC_CHECK(MODULE, parsed);
  if (!parsed)
  {
    std::printf("sndLoadBank: %s is damaged\n", name);
    console::ee::HeapFree(slot->header);
    slot->header = nullptr;
    return 0;
  }
  slot->streamArea = streamArea;
  if (streamArea)
    PORT_RPC_CHECK(MODULE, sampleSize <= 16384);
  slot->spuAddress = streamArea ? SND_STREAM_SPU_AREA : s_snd.spuNext;
  if (sampleSize > 0)
  {
    eeRpcSendCommand(SND_CMD_LOAD_BANK, static_cast<uint32_t>(bank), static_cast<uint32_t>(subBank),
                     slot->spuAddress, sampleSize);
    if (!streamArea)
    {
      s_snd.spuNext += sampleSize;
      PORT_RPC_CHECK(MODULE, s_snd.spuNext < SND_SPU_LIMIT);
    }
  }
  slot->streamOffset = -1;
  if (streamSize > 0 && diIsImageOpen())
  {
    BankName(name, sizeof(name), bank, subBank, "ss");
    int32_t ssSize = 0, offset = -1;
    uint32_t flags = 0;
    if (diSearchFile(name, &ssSize, &offset, nullptr, &flags) >= 0)
    {
      PORT_RPC_CHECK(MODULE, (flags & 1) == 0);
      PORT_RPC_CHECK(MODULE, static_cast<uint32_t>(ssSize) == streamSize && offset >= 0);
      slot->streamOffset = offset;
    }
  }
  slot->bank = bank;
  s_snd.loaded[s_snd.loadedCount++] = slot;
  ++s_snd.bankLoads;
  return 1;
}

void sndResetBanks()
{
  for (SoundBankSlot& s : s_snd.slot)
  {
    if (s.header)
      console::ee::HeapFree(s.header);
    s = {-1, 0, 0, 0, nullptr, nullptr, nullptr, 0, -1};
  }
  s_snd.loadedCount = 0;
  s_snd.spuNext = SND_SPU_BASE;
}

const SoundEntry* sndGetSound(uint32_t id, SoundBankSlot** slot)
{
  SoundBankSlot* s = FindBank(static_cast<int>(id >> 16));
  const auto index = static_cast<int32_t>(id & 0xFFFF);
  if (!s || index >= s->soundCount)
    return nullptr;
  if (slot)
    *slot = s;
  return &s->sounds[index];
}

uint32_t sndPitchOf(uint32_t rate)
{
  return ((rate * 4096) / 44100) * 3763 / 4096;
}

void sndPlay(uint32_t id, int stopCurrent, int, float volume)
{
  if (stopCurrent)
    sndStopCurrent();
  PORT_RPC_CHECK(MODULE, s_snd.current[0] < 0 && s_snd.current[1] < 0);
  const auto vol = static_cast<uint32_t>(volume * 16383.0f);
  SoundBankSlot* slot = nullptr;
  const SoundEntry* e = sndGetSound(id, &slot);
  if (!e)
    return;
  const SoundEntry* left = e;
  const SoundEntry* right = nullptr;
  SoundBankSlot* leftSlot = slot;
  SoundBankSlot* rightSlot = nullptr;
  if (e->word[0] == 1)
  {
    left = sndGetSound(e->word[2], &leftSlot);
    right = sndGetSound(e->word[3], &rightSlot);
    PORT_RPC_CHECK(MODULE, left && right);
    if (!left || !right)
      return;
  }
  else
    PORT_RPC_CHECK(MODULE, e->word[0] == 0);
  PORT_RPC_CHECK(MODULE, (left->word[1] & SND_FLAG_RESERVED) == 0);
  s_snd.startMs = eeRpcGetStatus().clockMs;
  s_snd.durationMs = left->word[3];
  const bool effect = (left->word[1] & SND_FLAG_EFFECT) != 0;
  const int v0 = AllocVoice(effect);
  const int v1 = right ? AllocVoice(effect) : -1;
  PORT_RPC_CHECK(MODULE, v0 >= 0 && (!right || v1 >= 0));
  if (v0 < 0 || (right && v1 < 0))
    return;
  const uint32_t pitch = sndPitchOf(left->word[2]);
  if (!right)
  {
    const SndVoicePlay r{Core(v0), VoiceOf(v0),     SampleAddress(leftSlot, left), pitch, vol,
                         vol,      effect ? 1u : 0u};
    eeRpcSendCommand(SND_CMD_PLAY | RPC_CMD_BATCH, &r);
  }
  else
  {
    const SndPairPlay r{Core(v0),
                        Core(v1),
                        VoiceOf(v0),
                        VoiceOf(v1),
                        SampleAddress(leftSlot, left),
                        SampleAddress(rightSlot, right),
                        pitch,
                        vol,
                        vol,
                        effect ? 1u : 0u};
    eeRpcSendCommand(SND_CMD_PAIR_PLAY | RPC_CMD_BATCH, &r);
  }
  s_snd.current[0] = v0;
  s_snd.current[1] = v1;
}

void sndPlayMenu(uint32_t id)
{
  sndPlay(id, 1, 0, 0.4f);
}

void sndStopCurrent()
{
  const int v0 = s_snd.current[0], v1 = s_snd.current[1];
  if (v0 >= 0 && v1 >= 0)
  {
    const SndPairKeyOff r{Core(v0), Core(v1), VoiceOf(v0), VoiceOf(v1)};
    eeRpcSendCommand(SND_CMD_PAIR_KEY_OFF | RPC_CMD_BATCH, &r);
  }
  else if (v0 >= 0)
  {
    const SndVoiceKeyOff r{Core(v0), VoiceOf(v0)};
    eeRpcSendCommand(SND_CMD_KEY_OFF | RPC_CMD_BATCH, &r);
  }
  for (int v : {v0, v1})
    if (v >= 0)
      s_snd.voice[v] = VOICE_RELEASED;
  s_snd.current[0] = s_snd.current[1] = -1;
  sndFrame();
}

int sndIsBusy()
{
  const int v = s_snd.current[0];
  if (v < 0)
    return 0;
  sndFrame();
  // Without a fresh status block the clock and end flags would be stale: not busy.
  if (eeRpcGetError())
    return 0;
  const IopStatusBlock& st = eeRpcGetStatus();
  if (st.clockMs - s_snd.startMs < s_snd.durationMs + BUSY_GRACE_MS)
    return 1;
  return (st.endFlags[Core(v)] >> VoiceOf(v)) & 1 ? 0 : 1;
}

void sndWaitIdle()
{
  while (sndIsBusy())
    console::ee::WaitVBlankStart();
}

void sndStreamOpen(const char* name, int rate, int loop, int preload)
{
  eeRpcSendCommand(SND_CMD_STREAM_OPEN, name, static_cast<uint32_t>(rate),
                   static_cast<uint32_t>(loop), static_cast<uint32_t>(preload));
}

int32_t sndStreamStatus()
{
  const void* reply = eeRpcSendCommand(SND_CMD_STREAM_STATUS);
  return reply ? static_cast<int32_t>(Word(static_cast<const uint8_t*>(reply))) : 0;
}

int32_t sndStreamAtEnd()
{
  const void* reply = eeRpcSendCommand(SND_CMD_STREAM_AT_END);
  // A server that cannot be asked has no stream playing for us: ended.
  return reply ? static_cast<int32_t>(Word(static_cast<const uint8_t*>(reply))) : 1;
}

void sndStreamStart(int volume)
{
  eeRpcSendCommand(SND_CMD_STREAM_START, static_cast<uint32_t>(volume));
}

void sndStreamStop()
{
  eeRpcSendCommand(SND_CMD_STREAM_STOP);
}

void sndStreamSetVolume(int volume)
{
#if PORT_PROGRAM == PORT_PROGRAM_KESH
  eeRpcSendCommand(SND_CMD_MUSIC_VOLUME, static_cast<uint32_t>(volume));
#else
  eeRpcSendCommand(SND_CMD_STREAM_VOLUME, static_cast<uint32_t>(volume));
#endif
}

const SoundBankSlot* sndGetSlots()
{
  return s_snd.slot;
}

const uint8_t* sndGetVoiceStates()
{
  return s_snd.voice;
}

uint32_t sndGetSpuAllocation()
{
  return s_snd.spuNext;
}
