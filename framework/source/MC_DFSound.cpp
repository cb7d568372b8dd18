// MC_DFSound.cpp -- the DirectSound-style sound layer and its mixer.
#include "framework/source/MC_DFSound.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace MC
{
namespace
{
DIRECTSOUND* s_device = nullptr;
DIRECTSOUNDBUFFER* s_primary = nullptr;
bool s_enabled = true;
int32_t s_last_primary_volume = 0;
int32_t s_user_volume = 0;
DIRECTSOUNDBUFFER* s_play_list[PLAY_SLOTS] = {};
int32_t s_mix_left_gain[PLAY_SLOTS];
int32_t s_mix_right_gain[PLAY_SLOTS];
int s_remaining[PLAY_SLOTS];
MixDoneCallback s_mix_done = nullptr;
uint8_t s_events[EVENT_HANDLES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t EVENT_FREE = 0xFF;

void RemoveFromList(int slot)
{
  if (s_play_list[slot])
    s_play_list[slot]->status &= ~DSBSTATUS_PLAYING;
  s_play_list[slot] = nullptr;
}

void EndStep(DIRECTSOUNDBUFFER& b)
{
  if (b.notifyEvent && b.notifyPosition < b.position)
    SetEvent(b.notifyEvent);
  if (b.playFlags & DSBPLAY_LOOPING)
    b.position = b.playCursor = 0;
}

// Renders n samples of a buffer into its rows; false when the buffer finished.
bool RenderRow(DIRECTSOUNDBUFFER& b, int16_t* left, int16_t* right, int n, int& remaining)
{
  const bool stereo = b.format.nChannels == 2;
  const int16_t* mem = b.memory;
  const uint32_t size = b._bufferSize;
  for (int j = 0; j < n && b.position < b.end; j++)
  {
    const uint32_t index = b.position >> 8;
    if (stereo)
    {
      // An odd-length stereo buffer has no right word for its last left word.
      left[j] = mem[index & ~1u];
      right[j] = (index | 1u) < size ? mem[index | 1u] : 0;
    }
    else
    {
      left[j] = right[j] = mem[index];
    }
    b.position += b.step;
    if (b.position >= b.end)
      EndStep(b);
  }
  remaining -= n;
  if (remaining > 0)
    return true;
  b.playCursor = b.position >> 8;
  if (b.callback)
    b.callback(b.callbackArgument);
  if (b.position < b.end)
    return true;
  EndStep(b);
  b.position = b.playCursor = 0;
  return (b.playFlags & DSBPLAY_LOOPING) != 0;
}

void CreatePrimaryBuffer()
{
  if (!s_enabled || s_primary || !s_device)
    return;
  DSBUFFERDESC desc;
  desc.dwFlags = 0x18;
  s_device->CreateSoundBuffer(desc, &s_primary, nullptr, nullptr);
  WAVEFORMATEX format{};
  s_primary->GetFormat(&format, sizeof format, nullptr);
  s_primary->SetFormat(&format);
  s_primary->Play(0, 0, DSBPLAY_LOOPING);
}
} // namespace

void SoundTrace(const char*, ...) {}

int32_t VolumeToGain(int32_t volume)
{
  if (volume <= DSBVOLUME_MIN)
    return 0;
  const double gain = std::floor(std::pow(2.0, 8.0 + volume / 602.06));
  return gain > 32767.0 ? 32767 : int32_t(gain);
}

// --- buffers -------------------------------------------------------------------------------
DIRECTSOUNDBUFFER::DIRECTSOUNDBUFFER(const DSBUFFERDESC& desc, int16_t* given)
{
  if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER)
  {
    primary = true;
    return;
  }
  assert(desc.lpwfxFormat->nChannels < 3);
  assert(desc.lpwfxFormat->wBitsPerSample == 16);
  assert(desc.lpwfxFormat->nBlockAlign == 2 || desc.lpwfxFormat->nBlockAlign == 4);
  format = *desc.lpwfxFormat;
  frequency = float(format.nSamplesPerSec);
  _bufferSize = desc.dwBufferBytes / 2;
  if (given)
    memory = given;
  else
  {
    memory = new int16_t[_bufferSize ? _bufferSize : 1]();
    ownsMemory = true;
  }
  end = _bufferSize << 8;
}

DIRECTSOUNDBUFFER::~DIRECTSOUNDBUFFER()
{
  for (int s = 0; s < PLAY_SLOTS; s++)
    if (s_play_list[s] == this)
      s_play_list[s] = nullptr;
  if (ownsMemory)
    delete[] memory;
}

int DIRECTSOUNDBUFFER::GetVolume(int32_t* out) const
{
  *out = volume;
  return 0;
}

int DIRECTSOUNDBUFFER::SetVolume(int32_t v)
{
  volume = v;
  gain = VolumeToGain(v);
  leftGain = (outputMask & 1) ? gain : 0;
  rightGain = (outputMask & 2) ? gain : 0;
  return 0;
}

int DIRECTSOUNDBUFFER::SetOutputMask(uint32_t mask)
{
  outputMask = mask;
  return SetVolume(volume);
}

int DIRECTSOUNDBUFFER::SetFrequency(uint32_t hertz)
{
  frequency = float(hertz);
  step = uint32_t(double(hertz) / MIX_RATE * format.nChannels * 256.0);
  return 0;
}

int DIRECTSOUNDBUFFER::Play(uint32_t, uint32_t, uint32_t flags)
{
  playFlags = flags;
  if (primary)
    return 0;
  for (int s = 0; s < PLAY_SLOTS; s++)
    if (s_play_list[s] == this)
      return 0;
  for (int s = 0; s < PLAY_SLOTS; s++)
    if (!s_play_list[s])
    {
      s_play_list[s] = this;
      status |= DSBSTATUS_PLAYING;
      return 0;
    }
  return 0;
}

int DIRECTSOUNDBUFFER::Stop()
{
  for (int s = 0; s < PLAY_SLOTS; s++)
    if (s_play_list[s] == this)
      s_play_list[s] = nullptr;
  status &= ~DSBSTATUS_PLAYING;
  return 0;
}

int DIRECTSOUNDBUFFER::GetStatus(uint32_t* out) const
{
  *out = status | (playFlags ? 2u : 0u);
  return 0;
}

int DIRECTSOUNDBUFFER::SetCurrentPosition(uint32_t offset)
{
  playCursor = offset / 2;
  position = playCursor << 8;
  return 0;
}

int DIRECTSOUNDBUFFER::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
  if (play)
    *play = playCursor * 2;
  if (write)
    *write = playCursor * 2;
  return 0;
}

int DIRECTSOUNDBUFFER::Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1,
                            void** ptr2, uint32_t* len2, uint32_t)
{
  assert(offset < _bufferSize * 2);
  *ptr1 = memory + offset / 2;
  *len1 = bytes;
  if (ptr2)
    *ptr2 = nullptr;
  if (len2)
    *len2 = 0;
  return 0;
}

int DIRECTSOUNDBUFFER::GetFormat(WAVEFORMATEX* out, uint32_t length, uint32_t* written) const
{
  assert(length == sizeof(WAVEFORMATEX));
  if (written)
    *written = length;
  *out = format;
  return 0;
}

int DIRECTSOUNDBUFFER::SetFormat(const WAVEFORMATEX* in)
{
  format = *in;
  return 0;
}

int DIRECTSOUNDBUFFER::SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* positions)
{
  assert(count == 1);
  if (count == 0 || !positions)
    return 0;
  if (positions[0].dwOffset == DSBPN_OFFSETSTOP)
  {
    notifyEvent = 0;
    return 0;
  }
  notifyEvent = positions[0].hEventNotify;
  notifyFrame = positions[0].dwOffset / (uint32_t(format.nChannels ? format.nChannels : 1) * 2);
  notifyPosition = notifyFrame << 8;
  return 0;
}

int DIRECTSOUNDBUFFER::SetCallback(BufferCallback function, void* argument)
{
  callback = function;
  callbackArgument = argument;
  return 0;
}

// --- device --------------------------------------------------------------------------------
DIRECTSOUND::DIRECTSOUND()
{
  for (auto& slot : s_play_list)
    slot = nullptr;
  DFSound_ResetEvents();
}

int DIRECTSOUND::CreateSoundBuffer(const DSBUFFERDESC& desc, DIRECTSOUNDBUFFER** out, void*,
                                   int16_t* memory)
{
  *out = new DIRECTSOUNDBUFFER(desc, memory);
  return 0;
}

int DirectSoundCreate(DIRECTSOUND** device)
{
  *device = new DIRECTSOUND();
  std::memset(s_events, EVENT_FREE, sizeof s_events);
  return 0;
}

int Release(UNKNOWN* object)
{
  delete object;
  return 0;
}

DIRECTSOUND* GetDevice()
{
  return s_device;
}
DIRECTSOUNDBUFFER* PlayListSlot(int slot)
{
  return slot >= 0 && slot < PLAY_SLOTS ? s_play_list[slot] : nullptr;
}

int DFSound_Init()
{
  SoundTrace("DFSound INITIALIZING(%04x)\n", 0);
  if (s_device)
    return 1;
  if (DirectSoundCreate(&s_device) != 0 || !s_device)
    return 0;
  s_device->SetCooperativeLevel(nullptr, 0);
  CreatePrimaryBuffer();
  return 1;
}

void DFSound_Deinit()
{
  SoundTrace("DFSound DEINITIALIZING\n");
  SoundTrace("DFDRAW::Release()[%s]\n", "Primary Sound");
  Release(s_primary);
  SoundTrace("DFDRAW::Released %s with count of %d\n", "Primary Sound", 0);
  s_primary = nullptr;
  SoundTrace("DFDRAW::Release()[%s]\n", "DirectSound");
  Release(s_device);
  SoundTrace("DFDRAW::Released %s with count of %d\n", "DirectSound", 0);
  s_device = nullptr;
}

void DFSound_ResetEvents()
{
  for (int s = 0; s < PLAY_SLOTS; s++)
    RemoveFromList(s);
  s_mix_done = nullptr;
}

void SetSoundEnabled(bool on)
{
  s_enabled = on;
  if (on)
    CreatePrimaryBuffer();
  else
  {
    Release(s_primary);
    s_primary = nullptr;
  }
}

bool IsSoundEnabled()
{
  return s_enabled;
}

void SetPrimaryVolumeLevel(int level)
{
  level = level < 0 ? 0 : level > 25 ? 25 : level;
  SetPrimaryVolume(level == 25 ? DSBVOLUME_MIN : -level * 100);
}

void SetPrimaryVolume(int32_t volume)
{
  SoundTrace("Setting primary HW volume %d\n", volume);
  if (!s_primary)
  {
    SoundTrace("No primary buffer yet!\n");
    return;
  }
  const int32_t current = GetPrimaryVolume();
  if (current != s_last_primary_volume)
  {
    SoundTrace("(last known setting was %d :: New user volume %d\n", s_last_primary_volume,
               current);
    s_user_volume = current;
  }
  s_last_primary_volume = volume;
  s_primary->SetVolume(volume);
}

int32_t GetPrimaryVolume()
{
  SoundTrace("Reading primary sound buffer volume:");
  if (!s_primary)
  {
    SoundTrace("No primary buffer yet!\n");
    return 0;
  }
  SoundTrace("%d\n", s_primary->volume);
  return s_primary->volume;
}

void SetMixDoneCallback(MixDoneCallback callback)
{
  s_mix_done = callback;
}

DIRECTSOUNDBUFFER* CreateSoundBufferFromFormat(const WAVEFORMATEX* format, uint32_t bytes,
                                               int16_t* memory)
{
  if (!s_device)
    return nullptr;
  cDSBUFFERDESC desc;
  desc.dwFlags = 7;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(format);
  DIRECTSOUNDBUFFER* buffer = nullptr;
  s_device->CreateSoundBuffer(desc, &buffer, nullptr, memory);
  return buffer;
}

// --- mixer ---------------------------------------------------------------------------------
void DFSound_Mix(int16_t* left, int16_t* right, int count, int)
{
  if (!left || count <= 0)
    return;
  for (int s = 0; s < PLAY_SLOTS; s++)
  {
    DIRECTSOUNDBUFFER* b = s_play_list[s];
    if (!b)
      continue;
    if ((b->playFlags & DSBPLAY_WAITING) && b->callback)
      b->callback(b->callbackArgument);
    if (!b->memory)
    {
      RemoveFromList(s);
      continue;
    }
    s_mix_left_gain[s] = b->leftGain;
    s_mix_right_gain[s] = b->rightGain;
    s_remaining[s] = count;
  }
  int16_t row_left[8], row_right[8];
  for (int done = 0; done < count; done += 8)
  {
    const int n = count - done < 8 ? count - done : 8;
    int64_t acc_left[8] = {}, acc_right[8] = {};
    for (int s = 0; s < PLAY_SLOTS; s++)
    {
      DIRECTSOUNDBUFFER* b = s_play_list[s];
      if (!b || (b->playFlags & DSBPLAY_WAITING))
        continue;
      std::memset(row_left, 0, sizeof row_left);
      std::memset(row_right, 0, sizeof row_right);
      if (!RenderRow(*b, row_left, row_right, n, s_remaining[s]))
        RemoveFromList(s);
      const int32_t lg = s_mix_left_gain[s], rg = s_mix_right_gain[s];
      for (int j = 0; j < 8; j++)
      {
        acc_left[j] += int64_t(lg) * row_left[j];
        acc_right[j] += int64_t(rg) * row_right[j];
      }
    }
    for (int j = 0; j < n; j++)
    {
      const int64_t l = acc_left[j] >> 8, r = acc_right[j] >> 8;
      left[done + j] = int16_t(l > 32767 ? 32767 : l < -32768 ? -32768 : l);
      if (right)
        right[done + j] = int16_t(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
    }
  }
  if (s_mix_done)
    s_mix_done(0);
}

// --- events --------------------------------------------------------------------------------
uint32_t CreateEvent()
{
  for (uint32_t h = 1; h < EVENT_HANDLES; h++)
    if (s_events[h] == EVENT_FREE)
    {
      s_events[h] = 0;
      return h;
    }
  return 0;
}

void CloseEvent(uint32_t h)
{
  if (h == 0)
    return;
  assert(h < (2 * (12)));
  if (h < EVENT_HANDLES)
    s_events[h] = EVENT_FREE;
}

void SetEvent(uint32_t h)
{
  assert(h < (2 * (12)));
  assert(s_events[h] != (0xff));
  if (h < EVENT_HANDLES && s_events[h] != EVENT_FREE)
    s_events[h] = 1;
}

uint32_t WaitForMultipleObjects(uint32_t count, const uint32_t* handles, bool, uint32_t)
{
  for (uint32_t i = 0; i < count; i++)
  {
    // A handle outside the table or never created is skipped, not asserted on: the handles
    // come from sound tables the program loads.
    const uint32_t h = handles[i];
    if (h < EVENT_HANDLES && s_events[h] == 1)
    {
      s_events[h] = 0;
      return i;
    }
  }
  return 0xFFFFFFFFu;
}
} // namespace MC
