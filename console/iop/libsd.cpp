// libsd.cpp -- the I/O processor's sound library: entry words decoded onto the sound
// processor's registers, transfers and interrupt handlers.
#include "console/iop/libsd.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "console/base/log.h"
#include "console/hw/spu2.h"
#include "console/iop/intrman.h"
#include "console/iop/ram.h"

namespace console::iop::sd
{
namespace
{
namespace spu2 = console::hw::spu2;

struct Handler
{
  IntrHandler fn = nullptr;
  void* arg = nullptr;
};

struct State
{
  std::mutex lock;
  spu2::Spu2* device = nullptr;
  Handler irq;
  Handler trans[spu2::NUM_CORES];
};

State& S()
{
  // Never destroyed: the clock's interrupt thread may still deliver while the process exits.
  static State& s_state = *new State;
  return s_state;
}

// Cores whose IRQ address was read since the SPU2 line was last delivered.
std::atomic<uint32_t> s_irq_cores{0};

constexpr int TRANS_LINE[spu2::NUM_CORES] = {IRQ_DMA_SPU2_CORE0, IRQ_DMA_SPU2_CORE1};

spu2::Spu2* Device()
{
  std::lock_guard lock(S().lock);
  if (!S().device)
    Log("libsd: no sound processor attached");
  return S().device;
}

Handler TransHandler(int channel)
{
  std::lock_guard lock(S().lock);
  return S().trans[channel];
}

int FromStatus(int status)
{
  switch (status)
  {
  case spu2::OK:
    return OK;
  case spu2::ERR_BAD_CORE:
    return ERR_BAD_CHANNEL;
  case spu2::ERR_BAD_VOICE:
    return ERR_BAD_VOICE;
  case spu2::ERR_BAD_ADDRESS:
    return ERR_BAD_ADDRESS;
  case spu2::ERR_BAD_SIZE:
    return ERR_BAD_SIZE;
  case spu2::ERR_UNALIGNED:
    return ERR_UNALIGNED;
  case spu2::ERR_BAD_MODE:
    return ERR_BAD_MODE;
  default:
    return ERR_BAD_ENTRY;
  }
}

// An entry word taken apart. Kinds by register number (the high byte).
struct Entry
{
  int core;
  int voice;
  int reg; // high byte
};

Entry Split(uint16_t entry)
{
  return {entry & 1, (entry >> 1) & 0x1F, entry >> 8};
}

int BadEntry(uint16_t entry)
{
  Log("libsd: invalid entry 0x%04x", entry);
  return ERR_BAD_ENTRY;
}

int CheckVoice(uint16_t entry, const Entry& e)
{
  if (e.voice < spu2::NUM_VOICES)
    return OK;
  Log("libsd: invalid voice %d in entry 0x%04x", e.voice, entry);
  return ERR_BAD_VOICE;
}

// Voice parameter entry: register 0-7, no kind bits; voice below 24. Returns an Error.
int VoiceParam(uint16_t entry, Entry* e)
{
  *e = Split(entry);
  if ((entry & 0xC0) || e->reg > 7)
    return BadEntry(entry);
  return CheckVoice(entry, *e);
}

// Core parameter entry: 0x80 set, registers 0x08-0x12, no voice bits.
bool CoreParam(uint16_t entry, Entry* e)
{
  *e = Split(entry);
  if ((entry & 0x7E) || e->reg < 0x08 || e->reg > 0x12)
    return BadEntry(entry) == OK;
  return true;
}

// Switch or core address entry: core bit only, registers lo..hi.
bool CoreOnly(uint16_t entry, int lo, int hi, Entry* e)
{
  *e = Split(entry);
  if ((entry & 0xFE) || e->reg < lo || e->reg > hi)
    return BadEntry(entry) == OK;
  return true;
}

// Voice address entry: 0x40 set, registers 0x20-0x22, voice below 24. Returns an Error.
int VoiceAddress(uint16_t entry, Entry* e)
{
  *e = Split(entry);
  if ((entry & 0xC0) != 0x40 || e->reg < 0x20 || e->reg > 0x22)
    return BadEntry(entry);
  return CheckVoice(entry, *e);
}

bool ValidChannel(int channel)
{
  if (channel >= 0 && channel < spu2::NUM_CORES)
    return true;
  Log("libsd: invalid transfer channel %d", channel);
  return false;
}

// intrman handlers of the library's lines.
int OnSpu2Line(void*)
{
  const uint32_t cores = s_irq_cores.exchange(0);
  Handler h;
  {
    std::lock_guard lock(S().lock);
    h = S().irq;
  }
  if (cores && h.fn)
    h.fn(static_cast<int>(cores), h.arg);
  return 1;
}

int OnTransLine(void* arg)
{
  const int channel = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  const Handler h = TransHandler(channel);
  if (h.fn)
    h.fn(channel, h.arg);
  return 1;
}

// Takes the library's interrupt lines (again after a reboot cleared them); a line already
// held keeps its handler.
void ClaimLines()
{
  RegisterIntrHandler(IRQ_SPU2, 1, OnSpu2Line, nullptr);
  EnableIntr(IRQ_SPU2);
  for (int channel = 0; channel < spu2::NUM_CORES; ++channel)
  {
    RegisterIntrHandler(TRANS_LINE[channel], 1, OnTransLine,
                        reinterpret_cast<void*>(static_cast<intptr_t>(channel)));
    EnableIntr(TRANS_LINE[channel]);
  }
}

void RaiseTransEnd(int channel)
{
  RaiseIntr(TRANS_LINE[channel]);
}
} // namespace

void Attach(hw::spu2::Spu2* device)
{
  std::lock_guard lock(S().lock);
  S().device = device;
  S().irq = {};
  for (Handler& h : S().trans)
    h = {};
}

hw::spu2::Spu2* AttachedDevice()
{
  std::lock_guard lock(S().lock);
  return S().device;
}

int Init(int flag)
{
  (void)flag; // cold and warm starts set the same state here
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  {
    std::lock_guard lock(S().lock);
    S().irq = {};
    for (Handler& h : S().trans)
      h = {};
  }
  s_irq_cores = 0;
  ClaimLines();
  dev->Reset();
  dev->SetIrqHandler(
      [](int core)
      {
        s_irq_cores |= 1u << core;
        RaiseIntr(IRQ_SPU2);
      });
  constexpr uint16_t mix = spu2::MMIX_MSNDL | spu2::MMIX_MSNDR | spu2::MMIX_MSNDEL |
                           spu2::MMIX_MSNDER | spu2::MMIX_MINL | spu2::MMIX_MINR | spu2::MMIX_SINL |
                           spu2::MMIX_SINR;
  for (int core = 0; core < spu2::NUM_CORES; ++core)
  {
    dev->WriteCore(core, spu2::CoreReg::MMIX, mix);
    dev->WriteCore(core, spu2::CoreReg::MVOLL, 0x3FFF);
    dev->WriteCore(core, spu2::CoreReg::MVOLR, 0x3FFF);
    dev->WriteSwitch(core, spu2::Switch::VMIXL, spu2::VOICE_MASK);
    dev->WriteSwitch(core, spu2::Switch::VMIXR, spu2::VOICE_MASK);
  }
  dev->WriteCore(1, spu2::CoreReg::AVOLL, 0x7FFF);
  dev->WriteCore(1, spu2::CoreReg::AVOLR, 0x7FFF);
  return OK;
}

// ---- Parameters, switches, addresses ----

int SetParam(uint16_t entry, uint16_t value)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  Entry e;
  if (entry & 0x80)
  {
    if (!CoreParam(entry, &e))
      return ERR_BAD_ENTRY;
    return FromStatus(dev->WriteCore(e.core, static_cast<spu2::CoreReg>(e.reg - 0x08), value));
  }
  if (const int error = VoiceParam(entry, &e); error != OK)
    return error;
  return FromStatus(dev->WriteVoice(e.core, e.voice, static_cast<spu2::VoiceReg>(e.reg), value));
}

uint16_t GetParam(uint16_t entry)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return 0;
  Entry e;
  if (entry & 0x80)
    return CoreParam(entry, &e) ? dev->ReadCore(e.core, static_cast<spu2::CoreReg>(e.reg - 0x08))
                                : 0;
  return VoiceParam(entry, &e) == OK
             ? dev->ReadVoice(e.core, e.voice, static_cast<spu2::VoiceReg>(e.reg))
             : 0;
}

int SetSwitch(uint16_t entry, uint32_t value)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  Entry e;
  if (!CoreOnly(entry, 0x13, 0x1B, &e))
    return ERR_BAD_ENTRY;
  return FromStatus(dev->WriteSwitch(e.core, static_cast<spu2::Switch>(e.reg - 0x13), value));
}

uint32_t GetSwitch(uint16_t entry)
{
  spu2::Spu2* dev = Device();
  Entry e;
  if (!dev || !CoreOnly(entry, 0x13, 0x1B, &e))
    return 0;
  return dev->ReadSwitch(e.core, static_cast<spu2::Switch>(e.reg - 0x13));
}

int SetAddr(uint16_t entry, uint32_t value)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  Entry e;
  if (entry & 0x40)
  {
    if (const int error = VoiceAddress(entry, &e); error != OK)
      return error;
    return FromStatus(
        dev->WriteVoiceAddr(e.core, e.voice, static_cast<spu2::VoiceAddr>(e.reg - 0x20), value));
  }
  if (!CoreOnly(entry, 0x1C, 0x1F, &e))
    return ERR_BAD_ENTRY;
  return FromStatus(dev->WriteCoreAddr(e.core, static_cast<spu2::CoreAddr>(e.reg - 0x1C), value));
}

uint32_t GetAddr(uint16_t entry)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return 0;
  Entry e;
  if (entry & 0x40)
    return VoiceAddress(entry, &e) == OK
               ? dev->ReadVoiceAddr(e.core, e.voice, static_cast<spu2::VoiceAddr>(e.reg - 0x20))
               : 0;
  return CoreOnly(entry, 0x1C, 0x1F, &e)
             ? dev->ReadCoreAddr(e.core, static_cast<spu2::CoreAddr>(e.reg - 0x1C))
             : 0;
}

// ---- Attributes ----

namespace
{
bool CoreAttribute(uint16_t entry, int* core, spu2::CoreAttr* attr)
{
  *core = entry & 1;
  switch (entry & ~1u)
  {
  case CORE_EFFECT_ENABLE:
    *attr = spu2::CoreAttr::EFFECT_ENABLE;
    return true;
  case CORE_IRQ_ENABLE:
    *attr = spu2::CoreAttr::IRQ_ENABLE;
    return true;
  case CORE_MUTE_ENABLE:
    *attr = spu2::CoreAttr::MUTE;
    return true;
  default:
    Log("libsd: invalid core attribute 0x%04x", entry);
    return false;
  }
}
} // namespace

int SetCoreAttr(uint16_t entry, uint16_t value)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  int core;
  spu2::CoreAttr attr;
  if (!CoreAttribute(entry, &core, &attr))
    return ERR_BAD_ENTRY;
  return FromStatus(dev->SetCoreAttr(core, attr, value != 0));
}

uint16_t GetCoreAttr(uint16_t entry)
{
  spu2::Spu2* dev = Device();
  int core;
  spu2::CoreAttr attr;
  if (!dev || !CoreAttribute(entry, &core, &attr))
    return 0;
  return dev->GetCoreAttr(core, attr) ? 1 : 0;
}

int SetEffectAttr(int core, const EffectAttr& attr)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  if (attr.mode & EFFECT_CLEAR_WORK)
    WarnOnce("libsd: the effect unit passes its input through; its work area is not used");
  return FromStatus(
      dev->SetEffectAttr(core, {attr.mode, attr.depth_l, attr.depth_r, attr.delay, attr.feedback}));
}

int GetEffectAttr(int core, EffectAttr* attr)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  if (!ValidChannel(core) || !attr)
    return ERR_BAD_CHANNEL;
  const spu2::EffectAttr a = dev->GetEffectAttr(core);
  *attr = {a.mode, a.depth_l, a.depth_r, a.delay, a.feedback};
  return OK;
}

// ---- Interrupts ----

int SetSpu2IntrHandler(IntrHandler handler, void* arg)
{
  {
    std::lock_guard lock(S().lock);
    S().irq = {handler, arg};
  }
  ClaimLines();
  return OK;
}

int SetTransIntrHandler(int channel, IntrHandler handler, void* arg)
{
  if (!ValidChannel(channel))
    return ERR_BAD_CHANNEL;
  {
    std::lock_guard lock(S().lock);
    S().trans[channel] = {handler, arg};
  }
  ClaimLines();
  return OK;
}

// ---- Transfers ----

int VoiceTrans(int channel, uint16_t mode, const void* src, uint32_t spu_addr, uint32_t size)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  if (!ValidChannel(channel))
    return ERR_BAD_CHANNEL;
  if ((mode & 3) != TRANS_WRITE)
  {
    Log("libsd: voice transfer mode 0x%x is not supported (writes only)", mode);
    return ERR_BAD_MODE;
  }
  if (!src)
  {
    Log("libsd: voice transfer from a null buffer");
    return ERR_BAD_ADDRESS;
  }
  const int status = dev->WriteMemory(spu_addr, src, size);
  if (status != spu2::OK)
    return FromStatus(status);
  dev->WriteCoreAddr(channel, spu2::CoreAddr::TSA, spu_addr);
  // The host copied the transfer whole above: its end is raised at once.
  RaiseIntrAtOnce(TRANS_LINE[channel]);
  return static_cast<int>(size);
}

int VoiceTransIop(int channel, uint16_t mode, uint32_t iop_addr, uint32_t spu_addr, uint32_t size)
{
  const void* src = Translate(iop_addr, size);
  if (!src)
  {
    Log("libsd: voice transfer source 0x%x (%u bytes) is outside I/O-processor memory", iop_addr,
        size);
    return ERR_BAD_ADDRESS;
  }
  return VoiceTrans(channel, mode, src, spu_addr, size);
}

int VoiceTransStatus(int channel, int flag)
{
  (void)flag; // waiting or polling: transfers are already complete
  return ValidChannel(channel) ? 1 : ERR_BAD_CHANNEL;
}

int BlockTrans(int channel, uint16_t mode, uint32_t iop_addr, uint32_t size, uint32_t start_addr)
{
  spu2::Spu2* dev = Device();
  if (!dev)
    return ERR_NOT_READY;
  if (!ValidChannel(channel))
    return ERR_BAD_CHANNEL;
  switch (mode & 3)
  {
  case TRANS_STOP:
    return static_cast<int>(dev->StopBlock(channel));
  case TRANS_WRITE:
    start_addr = iop_addr;
    break;
  case TRANS_WRITE_FROM:
    break;
  default:
    Log("libsd: block transfer mode 0x%x is not supported", mode);
    return ERR_BAD_MODE;
  }
  if (size == 0 || size % spu2::INPUT_CHUNK != 0)
  {
    Log("libsd: block transfer of %u bytes is not a whole number of %u-byte chunks", size,
        spu2::INPUT_CHUNK);
    return ERR_BAD_SIZE;
  }
  const auto* buffer = static_cast<const uint8_t*>(Translate(iop_addr, size));
  if (!buffer)
  {
    Log("libsd: block transfer buffer 0x%x (%u bytes) is outside I/O-processor memory", iop_addr,
        size);
    return ERR_BAD_ADDRESS;
  }
  if (start_addr < iop_addr || start_addr - iop_addr >= size)
  {
    Log("libsd: block transfer start 0x%x lies outside its buffer 0x%x (%u bytes)", start_addr,
        iop_addr, size);
    return ERR_BAD_ADDRESS;
  }
  const int status =
      dev->StartBlock(channel, buffer, size, start_addr - iop_addr, (mode & BLOCK_LOOP) != 0,
                      iop_addr, [channel] { RaiseTransEnd(channel); });
  return FromStatus(status);
}

uint32_t BlockTransStatus(int channel, int flag)
{
  (void)flag;
  spu2::Spu2* dev = Device();
  if (!dev || !ValidChannel(channel))
    return 0;
  return dev->BlockStatus(channel);
}
} // namespace console::iop::sd
