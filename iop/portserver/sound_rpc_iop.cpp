// sound_rpc_iop.cpp -- SPU2 voices, key masks and their commit, banks, mute, effect settings.
#include "iop/portserver/sound_rpc_iop.h"

#include <cstdio>
#include <cstring>

#include "console/iop/intrman.h"
#include "console/iop/ioman.h"
#include "console/iop/libsd.h"
#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/thsemap.h"
#include "iop/portserver/adl_iop.h"
#include "iop/portserver/asd_iop.h"
#include "iop/portserver/di_main.h"
#include "iop/portserver/di_profile.h"
#include "iop/portserver/di_rpc_iop.h"
#include "iop/portserver/iop_common.h"
#include "iop/portserver/player_iop.h"

namespace iop = console::iop;
namespace sd = console::iop::sd;

namespace
{
constexpr const char* MODULE = "sound_rpc_iop";
constexpr int CORES = 2;
constexpr int VOICES = 24;
constexpr uint32_t VOICE_MASK = 0xFFFFFF;
constexpr uint32_t HOST_PIECE = 131072;
constexpr uint32_t COMMIT_GAP_US = 64;

#if PORTSERVER_BUILD == PORTSERVER_ZELVO
constexpr const char* BANK_FOLDER = "ps2data\\sound\\";
#elif PORTSERVER_BUILD == PORTSERVER_KESH
constexpr const char* BANK_FOLDER = "PS2Sound\\Banks\\";
#else
constexpr const char* BANK_FOLDER = "loader\\";
#endif

struct SoundState
{
  uint32_t last_commit = 0;
  int lock = -1;
  uint32_t key_on[CORES] = {};
  uint32_t key_off[CORES] = {};
  uint32_t end_flags[CORES] = {};
  bool attr_pending = false;
  bool volume_pending = false;
  bool send_pending = false;
  int effect_core = 1;
  int16_t effect_depth = 0;
  int32_t effect_volume = 0;
  int32_t effect_mode = 0;
  uint32_t send_mask = 0;
  int32_t master_volume = 0x3FFF;
};
SoundState s_snd;
SndSwitchHook s_switch_hook = nullptr;

bool ValidVoice(uint32_t core, uint32_t voice)
{
  return core < CORES && voice < VOICES;
}

void Lock()
{
  if (s_snd.lock > 0)
    iop::WaitSema(s_snd.lock);
}

void Unlock()
{
  if (s_snd.lock > 0)
    iop::SignalSema(s_snd.lock);
}

void SetVoice(uint32_t core, uint32_t voice, uint16_t reg, uint32_t value)
{
  sd::SetParam(sd::VoiceEntry(static_cast<int>(core), static_cast<int>(voice), reg),
               static_cast<uint16_t>(value));
}

void WriteSwitch(int core, uint16_t reg, uint32_t mask)
{
  const uint16_t entry = sd::CoreEntry(core, reg);
  if (s_switch_hook)
    s_switch_hook(entry, mask);
  sd::SetSwitch(entry, mask);
}

void EffectAttributes()
{
  sd::EffectAttr attr;
  attr.mode = static_cast<uint16_t>(s_snd.effect_mode);
  attr.depth_l = s_snd.effect_depth;
  attr.depth_r = s_snd.effect_depth;
  attr.delay = 30;
  attr.feedback = 200;
  sd::SetEffectAttr(s_snd.effect_core, attr);
}

void SetMaster(int32_t volume)
{
  for (int core = 0; core < CORES; ++core)
  {
    sd::SetParam(sd::CoreEntry(core, sd::MVOLL), static_cast<uint16_t>(volume));
    sd::SetParam(sd::CoreEntry(core, sd::MVOLR), static_cast<uint16_t>(volume));
  }
}

// Starts one voice: pitch, start, envelope, volumes, key-on, effect send.
void Play(uint32_t core, uint32_t voice, uint32_t address, uint32_t pitch, uint32_t left,
          uint32_t right, uint32_t effect)
{
  if (!ValidVoice(core, voice))
    return;
  SetVoice(core, voice, sd::PITCH, pitch);
  sd::SetAddr(sd::VoiceEntry(static_cast<int>(core), static_cast<int>(voice), sd::SSA), address);
  SetVoice(core, voice, sd::ADSR1, 15);
  SetVoice(core, voice, sd::ADSR2, 0);
  SetVoice(core, voice, sd::VOLL, left);
  SetVoice(core, voice, sd::VOLR, right);
  sndIopMarkKeyOn(static_cast<int>(core), static_cast<int>(voice));
  if (effect)
    sndIopEffectOn(static_cast<int>(core), static_cast<int>(voice));
  else
    sndIopEffectOff(static_cast<int>(core), static_cast<int>(voice));
}

void Change(uint32_t core, uint32_t voice, uint32_t pitch, uint32_t left, uint32_t right)
{
  if (!ValidVoice(core, voice))
    return;
  SetVoice(core, voice, sd::PITCH, pitch);
  SetVoice(core, voice, sd::VOLL, left);
  SetVoice(core, voice, sd::VOLR, right);
}

void KeyOff(uint32_t core, uint32_t voice)
{
  if (ValidVoice(core, voice))
    sndIopMarkKeyOff(static_cast<int>(core), static_cast<int>(voice));
}

// Reads n argument words; false (and nothing done) when they are not all there.
template <int N> bool Words(IopCommandRecord* rec, uint32_t (&w)[N])
{
  for (int i = 0; i < N; ++i)
    w[i] = rpcArgWord(rec);
  return !rec->fault;
}

void SetDone(void* flag)
{
  *static_cast<volatile bool*>(flag) = true;
}

// A bank's sample data from the image through the reader.
bool LoadBankFromImage(const char* name, uint32_t spu_address, uint32_t size)
{
  const int32_t file = diSearchFile(name);
  if (file < 0)
    return false;
  DI_ASSERT(MODULE, !diIsFilePacked(file));
  DI_ASSERT(MODULE, diGetFileSize(file) == size);
  if (diIsFilePacked(file) || diGetFileSize(file) != size)
    return false;
  iopLock();
  const uint32_t offset = diGetFileOffset(file);
  const int r = adlPrepare(spu_address, offset, static_cast<int32_t>((size + 15) & ~15u), nullptr,
                           nullptr, ADL_MODE_SPU, 255, nullptr, 0);
  diProfileBegin(r, file, offset, size);
  adlSubmit(r, 0);
  adlWait(r);
  adlRelease(r);
  diProfileEnd(r);
  iopUnlock();
  return true;
}

// A bank's sample data from a host file, in pieces through the transfer queue.
bool LoadBankFromHost(const char* path, uint32_t spu_address)
{
  const int fd = iop::IoOpen(path, iop::IO_RDONLY);
  if (fd < 0)
    return false;
  const int end = iop::IoLseek(fd, 0, iop::IO_SEEK_END);
  iop::IoLseek(fd, 0, iop::IO_SEEK_SET);
  uint32_t left = end > 0 ? static_cast<uint32_t>(end) : 0;
  bool ok = true;
  while (left > 0 && ok)
  {
    const uint32_t n = left < HOST_PIECE ? left : HOST_PIECE;
    const uint32_t piece = iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, (n + 15) & ~15u);
    DI_ASSERT(MODULE, piece != iop::BAD_ADDR);
    if (piece == iop::BAD_ADDR)
    {
      ok = false;
      break;
    }
    iop::IoRead(fd, iop::Translate(piece, n), static_cast<int>(n));
    volatile bool done = false;
    if (asdRequestTransfer(piece, 0, spu_address, 0, static_cast<int32_t>((n + 1) & ~1u), 0, 255,
                           SetDone, const_cast<bool*>(&done)) >= 0)
      while (!done)
        iop::DelayThread(1000);
    iop::FreeSysMemoryAddr(piece);
    spu_address += n;
    left -= n;
  }
  iop::IoClose(fd);
#if PORTSERVER_BUILD != PORTSERVER_KESH
  if (ok)
    iop::Printf("loaded: %s\n", path);
#endif
  return ok;
}

uint32_t LoadBank(int32_t bank, int32_t sub_bank, uint32_t spu_address, uint32_t size)
{
  const bool image = diGetState() == DI_STATE_LOADED;
  char name[128];
  if (sub_bank < 0)
    std::snprintf(name, sizeof(name), "%s%sbnk_%02d.sb", image ? "" : "host1:", BANK_FOLDER, bank);
  else
    std::snprintf(name, sizeof(name), "%s%sbnk_%02d_%02d.sb", image ? "" : "host1:", BANK_FOLDER,
                  bank, sub_bank);
  return (image ? LoadBankFromImage(name, spu_address, size) : LoadBankFromHost(name, spu_address))
             ? 1
             : 0;
}
} // namespace

void sndIopInitSpu(int effectCore)
{
  sd::Init(0);
  iop::EnableIntr(iop::IRQ_DMA_SPU2_CORE0);
  iop::EnableIntr(iop::IRQ_DMA_SPU2_CORE1);
  iop::EnableIntr(iop::IRQ_SPU2);
  for (int core = 0; core < CORES; ++core)
  {
    sd::SetParam(sd::CoreEntry(core, sd::MVOLL), 0x3FFF);
    sd::SetParam(sd::CoreEntry(core, sd::MVOLR), 0x3FFF);
    for (int voice = 0; voice < VOICES; ++voice)
    {
      sd::SetParam(sd::VoiceEntry(core, voice, sd::VOLL), 0);
      sd::SetParam(sd::VoiceEntry(core, voice, sd::VOLR), 0);
      sd::SetParam(sd::VoiceEntry(core, voice, sd::PITCH), 4096);
      sd::SetParam(sd::VoiceEntry(core, voice, sd::ADSR1), 15);
      sd::SetParam(sd::VoiceEntry(core, voice, sd::ADSR2), 3);
    }
    sd::SetSwitch(sd::CoreEntry(core, sd::KOFF), VOICE_MASK);
  }
  s_snd = SoundState{};
  s_snd.effect_core = effectCore;
  const int other = effectCore ^ 1;
  sd::SetCoreAttr(sd::CoreEntry(effectCore, sd::CORE_EFFECT_ENABLE), 1);
  sd::SetCoreAttr(sd::CoreEntry(other, sd::CORE_EFFECT_ENABLE), 0);
  EffectAttributes();
  sd::SetParam(sd::CoreEntry(effectCore, sd::EVOLL), 0);
  sd::SetParam(sd::CoreEntry(effectCore, sd::EVOLR), 0);
  sd::SetSwitch(sd::CoreEntry(effectCore, sd::VMIXEL), 0);
  sd::SetSwitch(sd::CoreEntry(effectCore, sd::VMIXER), 0);
  s_snd.last_commit = iopTimeMicros();
  iop::SemaParam param;
  param.initial = 1;
  param.max = 1;
  s_snd.lock = iop::CreateSema(param);
}

void sndIopMarkKeyOn(int core, int voice)
{
  if (core >= 0 && core < CORES && voice >= 0 && voice < VOICES)
    sndIopMarkKeyOnMask(core, 1u << voice);
}

void sndIopMarkKeyOff(int core, int voice)
{
  if (core >= 0 && core < CORES && voice >= 0 && voice < VOICES)
    sndIopMarkKeyOffMask(core, 1u << voice);
}

void sndIopMarkKeyOnMask(int core, uint32_t mask)
{
  if (core < 0 || core >= CORES)
    return;
  Lock();
  s_snd.key_on[core] |= mask & VOICE_MASK;
  Unlock();
}

void sndIopMarkKeyOffMask(int core, uint32_t mask)
{
  if (core < 0 || core >= CORES)
    return;
  Lock();
  s_snd.key_off[core] |= mask & VOICE_MASK;
  Unlock();
}

void sndIopEffectOn(int core, int voice)
{
  if (core != s_snd.effect_core || voice < 0 || voice >= VOICES)
    return;
  Lock();
  s_snd.send_mask |= 1u << voice;
  s_snd.send_pending = true;
  Unlock();
}

void sndIopEffectOff(int core, int voice)
{
  if (core != s_snd.effect_core || voice < 0 || voice >= VOICES)
    return;
  Lock();
  s_snd.send_mask &= ~(1u << voice);
  s_snd.send_pending = true;
  Unlock();
}

void sndIopCommit()
{
  if (s_snd.lock <= 0)
    return;
  Lock();
  while (iopTimeMicros() - s_snd.last_commit < COMMIT_GAP_US)
  {
  }
  s_snd.last_commit = iopTimeMicros();
  for (int core = 0; core < CORES; ++core)
  {
    // Key-on first: a voice keyed off in the same request still starts, then releases.
    if (s_snd.key_on[core])
    {
      WriteSwitch(core, sd::KON, s_snd.key_on[core]);
      s_snd.key_on[core] = 0;
    }
    if (s_snd.key_off[core])
    {
      WriteSwitch(core, sd::KOFF, s_snd.key_off[core]);
      s_snd.key_off[core] = 0;
    }
    s_snd.end_flags[core] = sd::GetSwitch(sd::CoreEntry(core, sd::ENDX));
  }
  if (s_snd.attr_pending)
  {
    EffectAttributes();
    s_snd.attr_pending = false;
  }
  if (s_snd.volume_pending)
  {
    sd::SetParam(sd::CoreEntry(s_snd.effect_core, sd::EVOLL),
                 static_cast<uint16_t>(s_snd.effect_volume));
    sd::SetParam(sd::CoreEntry(s_snd.effect_core, sd::EVOLR),
                 static_cast<uint16_t>(s_snd.effect_volume));
    s_snd.volume_pending = false;
  }
  if (s_snd.send_pending)
  {
    sd::SetSwitch(sd::CoreEntry(s_snd.effect_core, sd::VMIXEL), s_snd.send_mask);
    sd::SetSwitch(sd::CoreEntry(s_snd.effect_core, sd::VMIXER), s_snd.send_mask);
    s_snd.send_pending = false;
  }
  Unlock();
}

uint32_t sndIopGetStatusWord(int n)
{
  Lock();
  const uint32_t w = n >= 0 && n < CORES ? s_snd.end_flags[n] : 0;
  Unlock();
  return w;
}

void sndIopSetSwitchHook(SndSwitchHook hook)
{
  s_switch_hook = hook;
}

bool sndRpcRecvCommand(IopCommandRecord* rec)
{
  switch (rec->command)
  {
  case 0x00030002:
  {
    uint32_t w[7];
    if (Words(rec, w))
      Play(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
    return true;
  }
  case 0x00030003:
  {
    uint32_t w[5];
    if (Words(rec, w))
      Change(w[0], w[1], w[2], w[3], w[4]);
    return true;
  }
  case 0x00030004:
  {
    uint32_t w[2];
    if (Words(rec, w))
      KeyOff(w[0], w[1]);
    return true;
  }
  case 0x00030006:
  {
    uint32_t w[10];
    if (Words(rec, w))
    {
      Play(w[0], w[2], w[4], w[6], w[7], 0, w[9]);
      Play(w[1], w[3], w[5], w[6], 0, w[8], w[9]);
    }
    return true;
  }
  case 0x00030007:
  {
    uint32_t w[7];
    if (Words(rec, w))
    {
      Change(w[0], w[2], w[4], w[5], 0);
      Change(w[1], w[3], w[4], 0, w[6]);
    }
    return true;
  }
  case 0x00030008:
  {
    uint32_t w[4];
    if (Words(rec, w))
    {
      KeyOff(w[0], w[2]);
      KeyOff(w[1], w[3]);
    }
    return true;
  }
#if PORTSERVER_BUILD == PORTSERVER_KESH
  case 0x00030005:
  {
    // Effect settings: mode, depth, volume, three words.
    uint32_t w[3];
    if (!Words(rec, w))
      return true;
    Lock();
    const int32_t mode = static_cast<int32_t>(w[0]);
    const int16_t depth = static_cast<int16_t>(w[1]);
    const int32_t volume = static_cast<int32_t>(w[2]);
    if (mode != s_snd.effect_mode || depth != s_snd.effect_depth)
    {
      s_snd.effect_mode = mode;
      s_snd.effect_depth = depth;
      s_snd.attr_pending = true;
    }
    if (volume != s_snd.effect_volume)
    {
      s_snd.effect_volume = volume;
      s_snd.volume_pending = true;
    }
    Unlock();
    return true;
  }
  case 0x00030011:
  {
    const uint32_t volume = rpcArgWord(rec);
    if (!rec->fault)
    {
      iopLock();
      playerSetVolume(volume);
      iopUnlock();
    }
    return true;
  }
#endif
  case 0x80030001:
  {
    uint32_t w[4];
    if (Words(rec, w))
      rpcReplyWord(rec, 0,
                   LoadBank(static_cast<int32_t>(w[0]), static_cast<int32_t>(w[1]), w[2], w[3]));
    return true;
  }
  case 0x80030009:
    Lock();
    SetMaster(0);
    Unlock();
    return true;
  case 0x8003000A:
    Lock();
    SetMaster(s_snd.master_volume);
    Unlock();
    return true;
  default:
    if (playerRecvCommand(rec))
      return true;
    if (diRpcIsVerbose())
      iop::Printf("diRpcRecvCommand: unkown command, cmd=0x%x\n", rec->command);
    DI_ASSERT(MODULE, false);
    return false;
  }
}
