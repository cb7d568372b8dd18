// music_iop.cpp -- the music stream on two voices and its half-by-half refill check.
#include "iop/portserver/music_iop.h"

#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/portserver/iop_common.h"
#include "iop/portserver/player_iop.h"
#include "iop/portserver/sound_rpc_iop.h"
#include "iop/portserver/strm_iop.h"

namespace iop = console::iop;
namespace sd = console::iop::sd;

namespace
{
constexpr const char* MODULE = "music_iop";
constexpr uint32_t HALF = 4096;

struct MusicState
{
  uint32_t iop_buffer = iop::BAD_ADDR;
  int group = -1;
  int half_refilled = 0;
  int core = 0;
  int left = 0;
  int right = 1;
  uint32_t volume = 0;
  uint32_t key_on = 0;
  uint32_t pitch = 0;
};
MusicState s_music;

void ApplyVolume()
{
  sd::SetParam(sd::VoiceEntry(s_music.core, s_music.left, sd::VOLL),
               static_cast<uint16_t>(s_music.volume));
  sd::SetParam(sd::VoiceEntry(s_music.core, s_music.left, sd::VOLR), 0);
  sd::SetParam(sd::VoiceEntry(s_music.core, s_music.right, sd::VOLL), 0);
  sd::SetParam(sd::VoiceEntry(s_music.core, s_music.right, sd::VOLR),
               static_cast<uint16_t>(s_music.volume));
}
} // namespace

bool musicIopOpen(uint32_t source, uint32_t size, uint32_t rate, bool loop, uint32_t preloadBuffer)
{
  IOP_ASSERT(MODULE, s_music.group < 0);
  if (s_music.group >= 0)
    return false;
  const bool preloaded = preloadBuffer != 0;
  const uint32_t per_buffer = strmBufferIopSize(rate, preloaded, MUSIC_SPU_SIZE / 2);
  s_music.iop_buffer = iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, 2 * per_buffer);
  IOP_ASSERT(MODULE, s_music.iop_buffer != iop::BAD_ADDR);
  if (s_music.iop_buffer == iop::BAD_ADDR)
    return false;
  s_music.group = strmGroupCreate(1, MUSIC_SPU_ADDRESS, MUSIC_SPU_SIZE, s_music.iop_buffer,
                                  2 * per_buffer, rate, preloaded);
  if (s_music.group < 0)
  {
    iop::FreeSysMemoryAddr(s_music.iop_buffer);
    s_music.iop_buffer = iop::BAD_ADDR;
    return false;
  }
  strmGroupSetSource(s_music.group, preloaded ? preloadBuffer : source, size);
  strmGroupStartReading(s_music.group, loop);
  s_music.half_refilled = 0;
  s_music.key_on = 0;
  s_music.volume = 0;
  s_music.pitch = rate * 4096 / 48000;
  return true;
}

bool musicIopIsOpen()
{
  return s_music.group >= 0;
}

int musicIopStatus()
{
  return strmGroupPrime(s_music.group);
}

void musicIopStart(uint32_t volume)
{
  if (s_music.group < 0)
    return;
  strmGroupSetState(s_music.group, STRM_RUNNING);
  s_music.half_refilled = 0;
  s_music.volume = volume;
  for (int side = 0; side < 2; ++side)
  {
    const int voice = side == 0 ? s_music.left : s_music.right;
    sd::SetParam(sd::VoiceEntry(s_music.core, voice, sd::PITCH),
                 static_cast<uint16_t>(s_music.pitch));
    sd::SetAddr(sd::VoiceEntry(s_music.core, voice, sd::SSA),
                strmGroupVoiceBuffer(s_music.group, side));
    sd::SetParam(sd::VoiceEntry(s_music.core, voice, sd::ADSR1), 15);
    sd::SetParam(sd::VoiceEntry(s_music.core, voice, sd::ADSR2), 0);
  }
  ApplyVolume();
  s_music.key_on = (1u << s_music.left) | (1u << s_music.right);
  IOP_ASSERT(MODULE, s_music.core == 0);
  sndIopMarkKeyOnMask(s_music.core, s_music.key_on);
}

void musicIopStop()
{
  if (s_music.group < 0)
    return;
  sndIopMarkKeyOffMask(s_music.core, (1u << s_music.left) | (1u << s_music.right));
  s_music.key_on = 0;
  strmGroupStop(s_music.group);
}

void musicIopClose()
{
  if (s_music.group < 0)
    return;
  IOP_ASSERT(MODULE, strmGroupAllStopped(s_music.group));
  strmGroupDestroy(s_music.group);
  s_music.group = -1;
  IOP_ASSERT(MODULE, s_music.iop_buffer != iop::BAD_ADDR);
  if (s_music.iop_buffer != iop::BAD_ADDR)
    iop::FreeSysMemoryAddr(s_music.iop_buffer);
  s_music.iop_buffer = iop::BAD_ADDR;
}

void musicIopHold(bool hold)
{
  strmGroupSetState(s_music.group, hold ? STRM_HELD : STRM_RUNNING);
}

void musicIopSetVolume(uint32_t volume)
{
  s_music.volume = volume;
  if (s_music.key_on)
    ApplyVolume();
}

bool musicIopEnded()
{
  return s_music.group < 0 || strmGroupAllStopped(s_music.group);
}

void musicIopReset()
{
  strmReset();
  s_music = MusicState{};
}

void musicPlayerKick()
{
  const int g = s_music.group;
  if (g < 0 || strmGroupAllStopped(g) || s_music.key_on == 0)
    return;
  if (strmGroupAllEnded(g))
  {
    if (sndIopGetStatusWord(s_music.core) & (1u << s_music.left))
      strmGroupAcknowledgeEnd(g);
    return;
  }
  const uint32_t address = sd::GetAddr(sd::VoiceEntry(s_music.core, s_music.left, sd::NAX));
  const bool first_half = address - strmGroupVoiceBuffer(g, 0) < HALF;
  if (first_half != (s_music.half_refilled == 1))
    return;
  const int fed = strmGroupFeed(g, s_music.half_refilled);
  if (!strmGroupAnyEnded(g) && strmGroupWriteRoom(g))
    strmGroupContinueReading(g);
  if (fed == 0)
    iop::Printf("musicPlayerKick: skip!\n");
  s_music.half_refilled ^= 1;
}
