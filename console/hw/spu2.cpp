// spu2.cpp -- the sound processor: voices, envelopes, ADPCM decoding, core mixing, block
// transfers into the sound-data input, and the vertical-blank mixer clock.
#include "console/hw/spu2.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/base/fuzz_mark.h"
#include "console/base/log.h"

namespace console::hw::spu2
{
namespace
{
constexpr int MAX_SLICE = 128; // frames mixed per lock hold; callbacks run between slices
// Sound memory holds little-endian 16-bit samples, read in place.
static_assert(std::endian::native == std::endian::little);

// Decoded samples a voice may need in one slice: its window of four and the new ones, and
// room for a gathered run's excess.
constexpr int BASE_LANES = BLOCK_SAMPLES + 8; // a block read in runs of 8 from any index
constexpr int SAMPLES_PER_VOICE = 4 + ((0xFFF + MAX_SLICE * PITCH_MAX) >> 12) + 1 + 8;
constexpr int32_t LEVEL_MAX = 0x7FFF;

enum Phase : uint8_t
{
  PHASE_OFF,
  PHASE_ATTACK,
  PHASE_DECAY,
  PHASE_SUSTAIN,
  PHASE_RELEASE,
};

// ADPCM prediction filters (coefficients / 64).
constexpr int32_t FILTER_POS[5] = {0, 60, 115, 98, 122};
constexpr int32_t FILTER_NEG[5] = {0, 0, -52, -55, -60};

// 4-point cubic (Catmull-Rom) weights in Q14 for 256 fractional positions (each within
// -0.08..1.0, so 16 bits hold them and four taps are one multiply-add of 16-bit pairs).
struct CubicTable
{
  alignas(8) int16_t w[256][4];
  CubicTable()
  {
    for (int i = 0; i < 256; ++i)
    {
      const double t = i / 256.0;
      const double t2 = t * t, t3 = t2 * t;
      const double f[4] = {0.5 * (-t3 + 2 * t2 - t), 0.5 * (3 * t3 - 5 * t2 + 2),
                           0.5 * (-3 * t3 + 4 * t2 + t), 0.5 * (t3 - t2)};
      for (int k = 0; k < 4; ++k)
        w[i][k] = static_cast<int16_t>(f[k] * 16384.0 + (f[k] < 0 ? -0.5 : 0.5));
    }
  }
};
const CubicTable s_cubic;

int16_t Clamp16(int32_t v)
{
  return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Fixed volume of a voice/master register: signed 15-bit level doubled; sweep mode holds.
bool FixedVolume(uint16_t value, int32_t* out)
{
  if (value & 0x8000)
    return false;
  *out = static_cast<int16_t>(static_cast<uint16_t>(value << 1));
  return true;
}

const char* VoiceRegName(VoiceReg reg)
{
  static const char* const names[NUM_VOICE_REGS] = {"VOLL",  "VOLR", "PITCH", "ADSR1",
                                                    "ADSR2", "ENVX", "VOLXL", "VOLXR"};
  return names[static_cast<int>(reg)];
}
} // namespace

std::string DescribeAdsr(Adsr1 a1, Adsr2 a2)
{
  char text[96];
  std::snprintf(text, sizeof(text), "AR %d %s, DR %d, SL %d / SR %d %s %s, RR %d %s",
                a1.AttackRate(), a1.AttackExponential() ? "exp" : "lin", a1.DecayRate(),
                a1.SustainLevel(), a2.SustainRate(), a2.SustainDecrease() ? "dec" : "inc",
                a2.SustainExponential() ? "exp" : "lin", a2.ReleaseRate(),
                a2.ReleaseExponential() ? "exp" : "lin");
  return text;
}

struct Spu2::Voice
{
  uint16_t regs[NUM_VOICE_REGS] = {};
  uint32_t ssa = 0, lsax = 0, nax = 0;
  int32_t volx_l = 0, volx_r = 0; // Q15 multipliers
  bool active = false;
  uint8_t phase = PHASE_OFF;
  int32_t level = 0;
  int32_t env_counter = 0;
  uint32_t counter = 0;   // pitch phase inside the window, 12 fractional bits
  int16_t window[4] = {}; // the last four decoded samples, oldest first
  // Decoder: the block at nax, its header, the next sample in it, the prediction history.
  uint8_t flags = 0;
  uint8_t shift = 0;
  uint8_t filter = 0;
  int index = 0; // BLOCK_SAMPLES: the block is used up
  int32_t prev1 = 0, prev2 = 0;
  // The block's nibbles, shifted, before prediction; read in runs of 8 up to BASE_LANES.
  int16_t base[BASE_LANES] = {};
};

struct BlockTransfer
{
  bool running = false;
  bool ever = false;
  bool loop = false;
  const uint8_t* buffer = nullptr;
  uint32_t size = 0;
  uint32_t offset = 0; // next chunk to feed
  uint32_t iop_base = 0;
  std::function<void()> on_half;
};

struct Spu2::Core
{
  Voice voices[NUM_VOICES];
  uint16_t regs[NUM_CORE_REGS] = {};
  int32_t mvolx_l = 0, mvolx_r = 0;
  uint32_t switches[NUM_SWITCHES] = {};
  uint32_t pending_kon = 0, pending_koff = 0;
  uint32_t addrs[NUM_CORE_ADDRS] = {};
  bool effect_enable = false, irq_enable = false, mute = false;
  EffectAttr effect;
  int input_pos = 0; // frame of the input area being played, 0-511
  BlockTransfer block;
};

namespace
{
// Envelope rate in the hardware's terms: a step every `cycles` frames of `step`.
struct EnvRate
{
  int32_t cycles;
  int32_t step;
};

FUZZ_NO_HOOKS EnvRate ComputeRate(int rate, bool decrease, bool exponential, int32_t level)
{
  const int shift = rate >> 2;
  int32_t step = decrease ? -8 + (rate & 3) : 7 - (rate & 3);
  int32_t cycles = 1;
  if (shift > 11)
    cycles = 1 << (shift - 11);
  else
    step <<= (11 - shift);
  if (exponential && !decrease && level > 0x6000)
    cycles *= 4;
  if (exponential && decrease)
    step = (step * level) >> 15; // arithmetic shift: never rounds to 0, so levels reach 0
  return {cycles, step};
}

FUZZ_NO_HOOKS EnvRate PhaseRate(const uint16_t* regs, uint8_t phase, int32_t level)
{
  const Adsr1 a1{regs[static_cast<int>(VoiceReg::ADSR1)]};
  const Adsr2 a2{regs[static_cast<int>(VoiceReg::ADSR2)]};
  switch (phase)
  {
  case PHASE_ATTACK:
    return ComputeRate(a1.AttackRate(), false, a1.AttackExponential(), level);
  case PHASE_DECAY:
    return ComputeRate(a1.DecayRate() << 2, true, true, level);
  case PHASE_SUSTAIN:
    return ComputeRate(a2.SustainRate(), a2.SustainDecrease(), a2.SustainExponential(), level);
  default:
    return ComputeRate(a2.ReleaseRate() << 2, true, a2.ReleaseExponential(), level);
  }
}

int32_t SustainLevel(const uint16_t* regs)
{
  return (Adsr1{regs[static_cast<int>(VoiceReg::ADSR1)]}.SustainLevel() + 1) * 0x800;
}

void EnterPhase(Spu2::Voice& v, uint8_t phase);

// One envelope step, with the phase changes it causes. Returns false when the voice went off.
bool StepEnvelope(Spu2::Voice& v)
{
  const EnvRate r = PhaseRate(v.regs, v.phase, v.level);
  v.level = std::clamp(v.level + r.step, 0, LEVEL_MAX);
  switch (v.phase)
  {
  case PHASE_ATTACK:
    if (v.level >= LEVEL_MAX)
    {
      EnterPhase(v, PHASE_DECAY);
      return true;
    }
    break;
  case PHASE_DECAY:
    if (v.level <= SustainLevel(v.regs))
    {
      EnterPhase(v, PHASE_SUSTAIN);
      return true;
    }
    break;
  case PHASE_RELEASE:
    if (v.level <= 0)
    {
      v.active = false;
      v.phase = PHASE_OFF;
      return false;
    }
    break;
  default:
    break;
  }
  v.env_counter = PhaseRate(v.regs, v.phase, v.level).cycles;
  return true;
}

void EnterPhase(Spu2::Voice& v, uint8_t phase)
{
  v.phase = phase;
  if (phase == PHASE_DECAY && v.level <= SustainLevel(v.regs))
    v.phase = PHASE_SUSTAIN;
  v.env_counter = PhaseRate(v.regs, v.phase, v.level).cycles;
}

bool ValidCore(int core)
{
  if (core >= 0 && core < NUM_CORES)
    return true;
  Log("spu2: invalid core %d", core);
  return false;
}

bool ValidVoice(int core, int voice)
{
  if (!ValidCore(core))
    return false;
  if (voice >= 0 && voice < NUM_VOICES)
    return true;
  Log("spu2: invalid voice %d on core %d", voice, core);
  return false;
}

int CheckRange(const char* what, uint32_t address, uint32_t size)
{
  if (address >= MEMORY_SIZE)
  {
    Log("spu2: %s at 0x%x is outside sound memory", what, address);
    return ERR_BAD_ADDRESS;
  }
  if (size == 0 || size > MEMORY_SIZE - address)
  {
    Log("spu2: %s of %u bytes at 0x%x runs outside sound memory", what, size, address);
    return ERR_BAD_SIZE;
  }
  if ((address | size) & 1)
  {
    Log("spu2: %s of %u bytes at 0x%x is not halfword aligned", what, size, address);
    return ERR_UNALIGNED;
  }
  return OK;
}
} // namespace

Spu2::Spu2() : m_memory(new uint8_t[MEMORY_SIZE]()), m_cores(new Core[NUM_CORES])
{
  m_gather.resize(NUM_VOICES * 4 * SAMPLES_PER_VOICE);
  m_in_l.resize(MAX_SLICE);
  m_in_r.resize(MAX_SLICE);
  for (int c = 0; c < NUM_CORES; ++c)
  {
    m_out_l[c].resize(MAX_SLICE);
    m_out_r[c].resize(MAX_SLICE);
    m_sums[c].resize(4 * MAX_SLICE);
  }
}

Spu2::~Spu2() = default;

void Spu2::Reset()
{
  std::lock_guard lock(m_lock);
  for (int c = 0; c < NUM_CORES; ++c)
    m_cores[c] = Core{};
  // The field accumulator is the console's clock, not a register: it runs on across resets.
  m_pending_irq = 0;
  m_pending_calls.clear();
}

// ---- Registers ----

int Spu2::WriteVoice(int core, int voice, VoiceReg reg, uint16_t value)
{
  if (!ValidVoice(core, voice))
    return core < 0 || core >= NUM_CORES ? ERR_BAD_CORE : ERR_BAD_VOICE;
  std::lock_guard lock(m_lock);
  Voice& v = m_cores[core].voices[voice];
  switch (reg)
  {
  case VoiceReg::VOLL:
  case VoiceReg::VOLR:
  {
    int32_t& volx = reg == VoiceReg::VOLL ? v.volx_l : v.volx_r;
    if (!FixedVolume(value, &volx))
      WarnOnce("spu2: volume sweeps are not modelled; the voice keeps its level");
    break;
  }
  case VoiceReg::PITCH:
  case VoiceReg::ADSR1:
  case VoiceReg::ADSR2:
    break;
  default:
    Log("spu2: %s is read only", VoiceRegName(reg));
    return ERR_BAD_REGISTER;
  }
  v.regs[static_cast<int>(reg)] = value;
  return OK;
}

uint16_t Spu2::ReadVoice(int core, int voice, VoiceReg reg)
{
  if (!ValidVoice(core, voice))
    return 0;
  std::lock_guard lock(m_lock);
  const Voice& v = m_cores[core].voices[voice];
  switch (reg)
  {
  case VoiceReg::ENVX:
    return static_cast<uint16_t>(v.level);
  case VoiceReg::VOLXL:
    return static_cast<uint16_t>(v.volx_l >> 1) & 0x7FFF;
  case VoiceReg::VOLXR:
    return static_cast<uint16_t>(v.volx_r >> 1) & 0x7FFF;
  default:
    if (static_cast<int>(reg) >= NUM_VOICE_REGS)
      return 0;
    return v.regs[static_cast<int>(reg)];
  }
}

int Spu2::WriteVoiceAddr(int core, int voice, VoiceAddr reg, uint32_t address)
{
  if (!ValidVoice(core, voice))
    return core < 0 || core >= NUM_CORES ? ERR_BAD_CORE : ERR_BAD_VOICE;
  if (address >= MEMORY_SIZE)
  {
    Log("spu2: voice address 0x%x is outside sound memory", address);
    return ERR_BAD_ADDRESS;
  }
  std::lock_guard lock(m_lock);
  Voice& v = m_cores[core].voices[voice];
  // The voice reads whole blocks: the low bits do not take part.
  const uint32_t block = address & ~(BLOCK_BYTES - 1);
  switch (reg)
  {
  case VoiceAddr::SSA:
    v.ssa = block;
    break;
  case VoiceAddr::LSAX:
    v.lsax = block;
    break;
  case VoiceAddr::NAX:
    v.nax = block;
    break;
  default:
    return ERR_BAD_REGISTER;
  }
  return OK;
}

uint32_t Spu2::ReadVoiceAddr(int core, int voice, VoiceAddr reg)
{
  if (!ValidVoice(core, voice))
    return 0;
  std::lock_guard lock(m_lock);
  const Voice& v = m_cores[core].voices[voice];
  switch (reg)
  {
  case VoiceAddr::SSA:
    return v.ssa;
  case VoiceAddr::LSAX:
    return v.lsax;
  case VoiceAddr::NAX:
    return v.nax;
  default:
    return 0;
  }
}

int Spu2::WriteCore(int core, CoreReg reg, uint16_t value)
{
  if (!ValidCore(core))
    return ERR_BAD_CORE;
  const int index = static_cast<int>(reg);
  if (index >= NUM_CORE_REGS || reg == CoreReg::MVOLXL || reg == CoreReg::MVOLXR)
  {
    Log("spu2: core register %d is not writable", index);
    return ERR_BAD_REGISTER;
  }
  std::lock_guard lock(m_lock);
  Core& c = m_cores[core];
  if (reg == CoreReg::MVOLL || reg == CoreReg::MVOLR)
  {
    if (!FixedVolume(value, reg == CoreReg::MVOLL ? &c.mvolx_l : &c.mvolx_r))
      WarnOnce("spu2: master volume sweeps are not modelled; the core keeps its level");
  }
  c.regs[index] = value;
  return OK;
}

uint16_t Spu2::ReadCore(int core, CoreReg reg)
{
  if (!ValidCore(core))
    return 0;
  std::lock_guard lock(m_lock);
  const Core& c = m_cores[core];
  switch (reg)
  {
  case CoreReg::MVOLXL:
    return static_cast<uint16_t>(c.mvolx_l >> 1) & 0x7FFF;
  case CoreReg::MVOLXR:
    return static_cast<uint16_t>(c.mvolx_r >> 1) & 0x7FFF;
  default:
    if (static_cast<int>(reg) >= NUM_CORE_REGS)
      return 0;
    return c.regs[static_cast<int>(reg)];
  }
}

int Spu2::WriteSwitch(int core, Switch reg, uint32_t mask)
{
  if (!ValidCore(core))
    return ERR_BAD_CORE;
  if (static_cast<int>(reg) >= NUM_SWITCHES)
    return ERR_BAD_REGISTER;
  mask &= VOICE_MASK;
  std::lock_guard lock(m_lock);
  Core& c = m_cores[core];
  switch (reg)
  {
  case Switch::KON:
    c.pending_kon |= mask;
    break;
  case Switch::KOFF:
    c.pending_koff |= mask;
    break;
  case Switch::ENDX:
    break;
  case Switch::PMON:
  case Switch::NON:
    if (mask)
      WarnOnce("spu2: pitch modulation and noise are not modelled");
    [[fallthrough]];
  default:
    c.switches[static_cast<int>(reg)] = mask;
    break;
  }
  return OK;
}

uint32_t Spu2::ReadSwitch(int core, Switch reg)
{
  if (!ValidCore(core) || static_cast<int>(reg) >= NUM_SWITCHES)
    return 0;
  std::lock_guard lock(m_lock);
  return m_cores[core].switches[static_cast<int>(reg)];
}

int Spu2::WriteCoreAddr(int core, CoreAddr reg, uint32_t address)
{
  if (!ValidCore(core))
    return ERR_BAD_CORE;
  if (static_cast<int>(reg) >= NUM_CORE_ADDRS)
    return ERR_BAD_REGISTER;
  if (address >= MEMORY_SIZE)
  {
    Log("spu2: core address 0x%x is outside sound memory", address);
    return ERR_BAD_ADDRESS;
  }
  std::lock_guard lock(m_lock);
  m_cores[core].addrs[static_cast<int>(reg)] = address;
  return OK;
}

uint32_t Spu2::ReadCoreAddr(int core, CoreAddr reg)
{
  if (!ValidCore(core) || static_cast<int>(reg) >= NUM_CORE_ADDRS)
    return 0;
  std::lock_guard lock(m_lock);
  return m_cores[core].addrs[static_cast<int>(reg)];
}

int Spu2::SetCoreAttr(int core, CoreAttr attr, bool on)
{
  if (!ValidCore(core))
    return ERR_BAD_CORE;
  std::lock_guard lock(m_lock);
  Core& c = m_cores[core];
  switch (attr)
  {
  case CoreAttr::EFFECT_ENABLE:
    c.effect_enable = on;
    return OK;
  case CoreAttr::IRQ_ENABLE:
    c.irq_enable = on;
    return OK;
  case CoreAttr::MUTE:
    c.mute = on;
    return OK;
  }
  return ERR_BAD_REGISTER;
}

bool Spu2::GetCoreAttr(int core, CoreAttr attr)
{
  if (!ValidCore(core))
    return false;
  std::lock_guard lock(m_lock);
  const Core& c = m_cores[core];
  switch (attr)
  {
  case CoreAttr::EFFECT_ENABLE:
    return c.effect_enable;
  case CoreAttr::IRQ_ENABLE:
    return c.irq_enable;
  case CoreAttr::MUTE:
    return c.mute;
  }
  return false;
}

int Spu2::SetEffectAttr(int core, const EffectAttr& attr)
{
  if (!ValidCore(core))
    return ERR_BAD_CORE;
  std::lock_guard lock(m_lock);
  Core& c = m_cores[core];
  c.effect = attr;
  // The depth is the effect's return level.
  c.regs[static_cast<int>(CoreReg::EVOLL)] = static_cast<uint16_t>(attr.depth_l);
  c.regs[static_cast<int>(CoreReg::EVOLR)] = static_cast<uint16_t>(attr.depth_r);
  return OK;
}

EffectAttr Spu2::GetEffectAttr(int core)
{
  if (!ValidCore(core))
    return {};
  std::lock_guard lock(m_lock);
  return m_cores[core].effect;
}

// ---- Sound memory ----

int Spu2::WriteMemory(uint32_t address, const void* src, uint32_t size)
{
  if (const int status = CheckRange("write", address, size); status != OK)
    return status;
  if (!src)
    return ERR_BAD_SIZE;
  std::lock_guard lock(m_lock);
  std::memcpy(m_memory.get() + address, src, size);
  return OK;
}

int Spu2::ReadMemory(uint32_t address, void* dst, uint32_t size)
{
  if (const int status = CheckRange("read", address, size); status != OK)
    return status;
  if (!dst)
    return ERR_BAD_SIZE;
  std::lock_guard lock(m_lock);
  std::memcpy(dst, m_memory.get() + address, size);
  return OK;
}

// ---- Block transfer ----

int Spu2::StartBlock(int channel, const uint8_t* buffer, uint32_t size, uint32_t start_offset,
                     bool loop, uint32_t iop_base, std::function<void()> on_half)
{
  if (!ValidCore(channel))
    return ERR_BAD_CORE;
  if (!buffer || size == 0 || size % INPUT_CHUNK != 0)
  {
    Log("spu2: block transfer of %u bytes is not a whole number of %u-byte chunks", size,
        INPUT_CHUNK);
    return ERR_BAD_SIZE;
  }
  if (start_offset >= size || start_offset % INPUT_CHUNK != 0)
  {
    Log("spu2: block transfer start offset %u is outside its buffer or not chunk aligned",
        start_offset);
    return ERR_UNALIGNED;
  }
  {
    std::lock_guard lock(m_lock);
    BlockTransfer& b = m_cores[channel].block;
    b.running = true;
    b.ever = true;
    b.loop = loop;
    b.buffer = buffer;
    b.size = size;
    b.offset = start_offset;
    b.iop_base = iop_base;
    b.on_half = std::move(on_half);
    // The first chunk goes into the half not being played, so it follows at once.
    FeedInput(channel, 1 - m_cores[channel].input_pos / INPUT_HALF_FRAMES);
  }
  FlushEvents();
  return OK;
}

uint32_t Spu2::StopBlock(int channel)
{
  if (!ValidCore(channel))
    return 0;
  std::lock_guard lock(m_lock);
  BlockTransfer& b = m_cores[channel].block;
  b.running = false;
  b.on_half = nullptr;
  if (!b.ever)
    return 0;
  return ((b.offset >= b.size / 2 ? 1u : 0u) << 24) | ((b.iop_base + b.offset) & 0xFFFFFF);
}

uint32_t Spu2::BlockStatus(int channel)
{
  if (!ValidCore(channel))
    return 0;
  std::lock_guard lock(m_lock);
  const BlockTransfer& b = m_cores[channel].block;
  if (!b.ever)
    return 0;
  return ((b.offset >= b.size / 2 ? 1u : 0u) << 24) | ((b.iop_base + b.offset) & 0xFFFFFF);
}

bool Spu2::BlockRunning(int channel)
{
  if (!ValidCore(channel))
    return false;
  std::lock_guard lock(m_lock);
  return m_cores[channel].block.running;
}

// Moves the next chunk of the running block transfer into input half `half` (0 or 1).
// Called with the lock held.
void Spu2::FeedInput(int core_index, int half)
{
  Core& c = m_cores[core_index];
  BlockTransfer& b = c.block;
  if (!b.running)
    return;
  uint8_t* area = m_memory.get() + INPUT_AREA + core_index * INPUT_AREA_SIZE;
  const uint8_t* chunk = b.buffer + b.offset;
  std::memcpy(area + half * 512, chunk, 512);
  std::memcpy(area + 1024 + half * 512, chunk + 512, 512);
  const uint32_t before = b.offset;
  b.offset += INPUT_CHUNK;
  const uint32_t middle = b.size / 2;
  const bool crossed = (before < middle && b.offset >= middle) || b.offset >= b.size;
  if (b.offset >= b.size)
  {
    b.offset = 0;
    if (!b.loop)
    {
      b.running = false;
      b.offset = b.size;
    }
  }
  if (crossed && b.on_half)
    m_pending_calls.push_back(b.on_half);
}

// ---- Interrupt and output ----

void Spu2::SetIrqHandler(std::function<void(int core)> handler)
{
  std::lock_guard lock(m_lock);
  m_irq_handler = std::move(handler);
}

void Spu2::SetOutput(std::function<void(const int16_t*, size_t)> sink)
{
  std::lock_guard lock(m_lock);
  m_output = std::move(sink);
}

void Spu2::FlushEvents()
{
  std::vector<std::function<void()>> calls;
  std::function<void(int)> irq;
  uint32_t irq_cores = 0;
  {
    std::lock_guard lock(m_lock);
    calls.swap(m_pending_calls);
    irq_cores = m_pending_irq;
    m_pending_irq = 0;
    if (irq_cores)
      irq = m_irq_handler;
  }
  for (auto& call : calls)
    call();
  for (int c = 0; c < NUM_CORES; ++c)
    if ((irq_cores & (1u << c)) && irq)
      irq(c);
}

size_t Spu2::RunField(bool pal)
{
  size_t frames;
  if (pal)
  {
    frames = SAMPLE_RATE / 50;
  }
  else
  {
    // 59.94 fields per second: 48,000 * 1,001 / 60,000 frames per field.
    m_field_accumulator += static_cast<uint64_t>(SAMPLE_RATE) * 1001;
    frames = m_field_accumulator / 60000;
    m_field_accumulator %= 60000;
  }
  m_field_buffer.resize(frames * 2);
  Mix(m_field_buffer.data(), frames);
  std::function<void(const int16_t*, size_t)> sink;
  {
    std::lock_guard lock(m_lock);
    sink = m_output;
  }
  if (sink)
    sink(m_field_buffer.data(), frames);
  return frames;
}

void Spu2::Mix(int16_t* out, size_t frames)
{
  while (frames > 0)
  {
    const int n = static_cast<int>(std::min<size_t>(frames, MAX_SLICE));
    {
      std::lock_guard lock(m_lock);
      MixSlice(out, n);
    }
    FlushEvents();
    out += 2 * n;
    frames -= n;
  }
}

// ---- Voices ----

void Spu2::ApplyKeys(Core& c)
{
  // Key-on first, then key-off: both in one batch leave the voice released.
  for (uint32_t mask = c.pending_kon; mask; mask &= mask - 1)
  {
    const int i = __builtin_ctz(mask);
    Voice& v = c.voices[i];
    v.active = true;
    v.level = 0;
    EnterPhase(v, PHASE_ATTACK);
    v.nax = v.ssa;
    v.lsax = v.ssa;
    v.counter = 0;
    v.prev1 = v.prev2 = 0;
    std::fill(std::begin(v.window), std::end(v.window), 0);
    c.switches[static_cast<int>(Switch::ENDX)] &= ~(1u << i);
    FetchBlock(v);
  }
  for (uint32_t mask = c.pending_koff; mask; mask &= mask - 1)
  {
    Voice& v = c.voices[__builtin_ctz(mask)];
    if (!v.active || v.phase == PHASE_RELEASE)
      continue;
    if (v.level == 0)
    {
      v.active = false; // nothing left to release
      v.phase = PHASE_OFF;
      continue;
    }
    EnterPhase(v, PHASE_RELEASE);
  }
  c.pending_kon = 0;
  c.pending_koff = 0;
}

// Starts the block at NAX: its header, a loop start, the IRQ address. Lock held.
void Spu2::FetchBlock(Voice& v)
{
  const uint32_t address = v.nax & (MEMORY_SIZE - BLOCK_BYTES);
  v.nax = address;
  for (int c = 0; c < NUM_CORES; ++c)
  {
    const Core& core = m_cores[c];
    if (core.irq_enable &&
        (core.addrs[static_cast<int>(CoreAddr::IRQA)] & ~(BLOCK_BYTES - 1)) == address)
      m_pending_irq |= 1u << c;
  }
  const uint8_t* block = m_memory.get() + address;
  const int shift = block[0] & 0x0F;
  const int filter = (block[0] >> 4) & 0x07;
  v.shift = static_cast<uint8_t>(shift > 12 ? 9 : shift);
  v.filter = static_cast<uint8_t>(filter > 4 ? 0 : filter);
  v.flags = block[1];
  if (v.flags & FLAG_LOOP_START)
    v.lsax = address;
  v.index = 0;
  // Each nibble sign-extended into the top of a 16-bit sample, scaled down by the shift.
  const int down = v.shift;
#if defined(__SSE2__)
  const __m128i data = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), 2);
  const __m128i count = _mm_cvtsi32_si128(down);
  const __m128i zero = _mm_setzero_si128(), high = _mm_set1_epi16(0xF0);
  __m128i samples[4];
  for (int half = 0; half < 2; ++half)
  {
    const __m128i bytes = half ? _mm_unpackhi_epi8(data, zero) : _mm_unpacklo_epi8(data, zero);
    const __m128i even = _mm_sra_epi16(_mm_slli_epi16(bytes, 12), count);
    const __m128i odd = _mm_sra_epi16(_mm_slli_epi16(_mm_and_si128(bytes, high), 8), count);
    samples[2 * half] = _mm_unpacklo_epi16(even, odd);
    samples[2 * half + 1] = _mm_unpackhi_epi16(even, odd);
  }
  std::memcpy(v.base, samples, BLOCK_SAMPLES * sizeof(v.base[0])); // 28 of the 32 lanes
#else
  for (int i = 0; i < BLOCK_SAMPLES / 2; ++i)
  {
    const uint32_t byte = block[2 + i];
    v.base[2 * i] = static_cast<int16_t>(static_cast<int16_t>(byte << 12) >> down);
    v.base[2 * i + 1] = static_cast<int16_t>(static_cast<int16_t>((byte & 0xF0) << 8) >> down);
  }
#endif
}

// Moves a voice whose block is used up on to the next one, by the block's flags. Returns false
// when the voice stops there (end block without repeat: ENDX set). Lock held.
bool Spu2::NextBlock(Core& c, Voice& v, uint32_t bit)
{
  if (v.flags & FLAG_LOOP_END)
  {
    v.nax = v.lsax;
    if (!(v.flags & FLAG_REPEAT))
    {
      c.switches[static_cast<int>(Switch::ENDX)] |= bit;
      return false;
    }
  }
  else
  {
    v.nax = (v.nax + BLOCK_BYTES) & (MEMORY_SIZE - 1);
  }
  FetchBlock(v);
  return true;
}

// One voice's share of a slice: its decoded samples (the carried window, then `need` new
// ones) and, when its stream ended inside the slice, how many new samples it got.
struct Spu2::Job
{
  Voice* voice;
  uint32_t bit;
  uint32_t pitch;
  int need;
  int got;
  int16_t* samples; // the window, then the new samples
  // Per new sample before prediction: its shifted nibble and its block's filter.
  int16_t* base;
  int16_t* fp;
  int16_t* fn;
};

namespace
{
// The prediction chain of one voice over the slice: the serial part of decoding. A voice's
// area holds, SAMPLES_PER_VOICE apart, the shifted nibbles, the two filter coefficients and the
// decoded samples (its window of four first), so a chain is one pointer and two registers:
// passed by value, two chains stay in registers side by side.
struct Chain
{
  int16_t* area;
  int32_t p1, p2;
};
constexpr int FP = SAMPLES_PER_VOICE, FN = 2 * SAMPLES_PER_VOICE, OUT = 3 * SAMPLES_PER_VOICE + 4;

inline void Predict(Chain& c, int i)
{
  // base + ((p1 fp + p2 fn + 32) >> 6), with base taken inside the shift (exact: it is whole
  // in units of 64), so only the multiply by p1, an add and the shift wait for the last sample.
  const int16_t* g = c.area + i;
  const int32_t rest = c.p2 * g[FN] + 32 + g[0] * 64;
  int32_t s = (c.p1 * g[FP] + rest) >> 6;
  if (s != static_cast<int16_t>(s))
    s = (s >> 31) ^ 0x7FFF; // saturate: rare, so a branch beats two selects on the chain
  c.area[OUT + i] = static_cast<int16_t>(s);
  c.p2 = c.p1;
  c.p1 = s;
}

Chain PredictOne(Chain c, int from, int to)
{
  for (int i = from; i < to; ++i)
    Predict(c, i);
  return c;
}

void PredictTwo(Chain& a, Chain& b, int n)
{
  Chain x = a, y = b;
  for (int i = 0; i < n; ++i)
  {
    Predict(x, i);
    Predict(y, i);
  }
  a = x;
  b = y;
}
} // namespace

// Walks a job's voice through the blocks of the samples it needs, laying out each sample's
// shifted nibble and filter; stops at an end block (got is then the samples it has).
void Spu2::Gather(Core& c, Job& job)
{
  Voice& v = *job.voice;
  int16_t* const base = job.base;
  int16_t* const fps = job.fp;
  int16_t* const fns = job.fn;
  const int need = job.need;
  int t = 0;
  while (t < need)
  {
    if (v.index == BLOCK_SAMPLES && !NextBlock(c, v, job.bit))
    {
      job.got = t;
      return;
    }
    const int n = std::min(BLOCK_SAMPLES - v.index, need - t);
    // Copied and filled in runs of 8, past n: the next run overwrites the excess, and the
    // buffers have room for it.
    const int16_t fp = static_cast<int16_t>(FILTER_POS[v.filter]);
    const int16_t fn = static_cast<int16_t>(FILTER_NEG[v.filter]);
    const int16_t* from = v.base + v.index;
#if defined(__SSE2__)
    const __m128i fp8 = _mm_set1_epi16(fp), fn8 = _mm_set1_epi16(fn);
    for (int i = 0; i < n; i += 8)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + t + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(fps + t + i), fp8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(fns + t + i), fn8);
    }
#else
    for (int i = 0; i < n; ++i)
    {
      base[t + i] = from[i];
      fps[t + i] = fp;
      fns[t + i] = fn;
    }
#endif
    v.index += n;
    t += n;
  }
}

// Decodes ahead the samples every job needs for the slice. The prediction is a serial chain
// per voice, so voices are decoded two at a time, interleaved, to let the chains overlap.
// Lock held.
void Spu2::DecodeAhead(Core& c, Job* jobs, int count)
{
  for (int j = 0; j < count; ++j)
    Gather(c, jobs[j]);
  auto chain = [](const Job& job)
  {
    const Voice& v = *job.voice;
    return Chain{job.base, v.prev1, v.prev2};
  };
  auto save = [](const Job& job, const Chain& ch)
  {
    job.voice->prev1 = ch.p1;
    job.voice->prev2 = ch.p2;
  };
  int j = 0;
  for (; j + 1 < count; j += 2)
  {
    Chain a = chain(jobs[j]), b = chain(jobs[j + 1]);
    const int both = std::min(jobs[j].got, jobs[j + 1].got);
    PredictTwo(a, b, both);
    save(jobs[j], PredictOne(a, both, jobs[j].got));
    save(jobs[j + 1], PredictOne(b, both, jobs[j + 1].got));
  }
  if (j < count)
    save(jobs[j], PredictOne(chain(jobs[j]), 0, jobs[j].got));
}

// A voice's gains at one envelope level (Q15) for the four sums (dry left and right, effect
// left and right), 0 for a sum it does not reach.
struct Spu2::VoiceGains
{
  int16_t gain[4];
};

// Renders up to n frames of a job's samples from pitch phase `phase` at one envelope level
// into the slice's sums. Stops early, returning the frames rendered, when a frame would need
// a sample past the `limit`-th new one.
FUZZ_NO_HOOKS int Spu2::RenderVoice(const Job& job, uint32_t phase, int n, int limit,
                                    const VoiceGains& g, int32_t* sums)
{
  const int16_t* samples = job.samples;
  const uint32_t pitch = job.pitch;
  // Frames whose four taps are all decoded.
  const uint32_t last = phase + static_cast<uint32_t>(n - 1) * pitch;
  if (n > 0 && static_cast<int>(last >> 12) > limit)
  {
    const int64_t room = (static_cast<int64_t>(limit + 1) << 12) - 1 - phase;
    n = room < 0 ? 0 : (pitch ? static_cast<int>(std::min<int64_t>(n, room / pitch + 1)) : n);
  }
  // A sum the voice does not reach (gain 0) would only add zeros.
  int32_t* planes[4];
  int16_t gains[4];
  int used = 0;
  for (int j = 0; j < 4; ++j)
    if (g.gain[j] != 0)
    {
      planes[used] = sums + j * MAX_SLICE;
      gains[used++] = g.gain[j];
    }
  int k = 0;
#if defined(__SSE2__)
  // Four frames at a time. Each frame's taps and weights meet in one multiply-add of a half
  // register (the multipliers have room to spare, the shuffle unit has not); the pair sums of
  // the four frames are added across in two shuffles, saturated, doubled into both halves of
  // 32-bit lanes and multiplied by each gain (low half of the lanes, high half 0) into its
  // plane.
  __m128i gain_lanes[4];
  for (int j = 0; j < used; ++j)
    gain_lanes[j] = _mm_set1_epi32(static_cast<uint16_t>(gains[j]));
  auto load = [](const int16_t* p)
  {
    int64_t v;
    std::memcpy(&v, p, 8);
    return _mm_cvtsi64_si128(v);
  };
  auto taps = [&](uint32_t at)
  { return _mm_madd_epi16(load(samples + (at >> 12)), load(s_cubic.w[(at >> 4) & 0xFF])); };
  for (; k + 3 < n; k += 4, phase += 4 * pitch)
  {
    const __m128i ab = _mm_unpacklo_epi64(taps(phase), taps(phase + pitch));
    const __m128i cd = _mm_unpacklo_epi64(taps(phase + 2 * pitch), taps(phase + 3 * pitch));
    const __m128 abf = _mm_castsi128_ps(ab), cdf = _mm_castsi128_ps(cd);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(abf, cdf, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(abf, cdf, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i s32 = _mm_srai_epi32(_mm_add_epi32(even, odd), 14);
    const __m128i s16 = _mm_packs_epi32(s32, s32);
    const __m128i twice = _mm_unpacklo_epi16(s16, s16);
    auto accumulate = [&](int j) FUZZ_NO_HOOKS
    {
      auto* sum = reinterpret_cast<__m128i*>(planes[j] + k);
      const __m128i add = _mm_srai_epi32(_mm_madd_epi16(twice, gain_lanes[j]), 15);
      _mm_storeu_si128(sum, _mm_add_epi32(_mm_loadu_si128(sum), add));
    };
    if (used == 4)
    {
      accumulate(0);
      accumulate(1);
      accumulate(2);
      accumulate(3);
    }
    else
    {
      for (int j = 0; j < used; ++j)
        accumulate(j);
    }
  }
#endif
  for (; k < n; ++k, phase += pitch)
  {
    const int16_t* p = samples + (phase >> 12);
    const int16_t* w = s_cubic.w[(phase >> 4) & 0xFF];
    const int32_t s = Clamp16((p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] * w[3]) >> 14);
    for (int j = 0; j < used; ++j)
      planes[j][k] += (s * gains[j]) >> 15;
  }
  return n;
}

// Renders a job over the slice with its envelope, then carries the window and the pitch phase
// on, or switches the voice off when its envelope or its stream ended.
void Spu2::MixVoice(Core& c, int core_index, Job& job, int frames)
{
  Voice& v = *job.voice;
  const bool dry_l = c.switches[static_cast<int>(Switch::VMIXL)] & job.bit;
  const bool dry_r = c.switches[static_cast<int>(Switch::VMIXR)] & job.bit;
  const bool wet_l = c.switches[static_cast<int>(Switch::VMIXEL)] & job.bit;
  const bool wet_r = c.switches[static_cast<int>(Switch::VMIXER)] & job.bit;
  int32_t* sums = m_sums[core_index].data();
  uint32_t phase = v.counter;
  int i = 0;
  while (i < frames)
  {
    // Frames until the envelope's next step; a run renders at one level.
    int n;
    if (v.env_counter <= 1)
    {
      if (!StepEnvelope(v))
        return;
      n = 1;
    }
    else
    {
      n = std::min(frames - i, v.env_counter - 1);
      v.env_counter -= n;
    }
    const int16_t gain_l = static_cast<int16_t>((v.level * v.volx_l) >> 15);
    const int16_t gain_r = static_cast<int16_t>((v.level * v.volx_r) >> 15);
    const VoiceGains g{{dry_l ? gain_l : int16_t{0}, dry_r ? gain_r : int16_t{0},
                        wet_l ? gain_l : int16_t{0}, wet_r ? gain_r : int16_t{0}}};
    const int done = RenderVoice(job, phase, n, job.got, g, sums + i);
    phase += static_cast<uint32_t>(done) * job.pitch;
    if (done < n)
    {
      // The stream stopped at an end block.
      v.active = false;
      v.phase = PHASE_OFF;
      v.level = 0;
      return;
    }
    i += n;
  }
  if (job.got < job.need)
  {
    // The stream ended where the next frame begins.
    v.active = false;
    v.phase = PHASE_OFF;
    v.level = 0;
    return;
  }
  std::memcpy(v.window, job.samples + job.need, sizeof(v.window));
  v.counter = phase & 0xFFF;
}

FUZZ_NO_HOOKS void Spu2::MixSlice(int16_t* out, int frames)
{
  Job jobs[NUM_VOICES];
  for (int ci = 0; ci < NUM_CORES; ++ci)
  {
    Core& c = m_cores[ci];
    ApplyKeys(c);
    std::fill(m_sums[ci].begin(), m_sums[ci].end(), 0);
    int count = 0;
    for (int vi = 0; vi < NUM_VOICES; ++vi)
    {
      Voice& v = c.voices[vi];
      if (!v.active)
        continue;
      Job& job = jobs[count++];
      job.voice = &v;
      job.bit = 1u << vi;
      job.pitch = std::min<uint16_t>(v.regs[static_cast<int>(VoiceReg::PITCH)], PITCH_MAX);
      job.need = static_cast<int>((v.counter + job.pitch * frames) >> 12);
      job.got = job.need;
      job.base = m_gather.data() + vi * 4 * SAMPLES_PER_VOICE;
      job.fp = job.base + FP;
      job.fn = job.base + FN;
      job.samples = job.base + 3 * SAMPLES_PER_VOICE;
      std::memcpy(job.samples, v.window, sizeof(v.window));
    }
    DecodeAhead(c, jobs, count);
    for (int j = 0; j < count; ++j)
      MixVoice(c, ci, jobs[j], frames);
  }

  for (int ci = 0; ci < NUM_CORES; ++ci)
    MixCore(ci, frames);
  const int16_t* l = m_out_l[1].data();
  const int16_t* r = m_out_r[1].data();
  for (int i = 0; i < frames; ++i)
  {
    out[2 * i] = l[i];
    out[2 * i + 1] = r[i];
  }
}

// A core's output for the slice: its voices, its sound-data input and (core 1) core 0's
// output, dry and through the effect, at master volume. Lock held.
FUZZ_NO_HOOKS void Spu2::MixCore(int ci, int frames)
{
  Core& c = m_cores[ci];
  auto reg = [&c](CoreReg r)
  { return static_cast<int32_t>(static_cast<int16_t>(c.regs[static_cast<int>(r)])); };
  auto on = [&c](uint16_t bit) { return (c.regs[static_cast<int>(CoreReg::MMIX)] & bit) ? 1 : 0; };

  // Sound-data input, played from the input area whether a transfer runs or not.
  int32_t* in_l = m_in_l.data();
  int32_t* in_r = m_in_r.data();
  const uint8_t* area = m_memory.get() + INPUT_AREA + ci * INPUT_AREA_SIZE;
  const int32_t bvol_l = reg(CoreReg::BVOLL), bvol_r = reg(CoreReg::BVOLR);
  for (int i = 0; i < frames;)
  {
    // Up to the end of the half being played.
    const int run = std::min(frames - i, INPUT_HALF_FRAMES - c.input_pos % INPUT_HALF_FRAMES);
    int16_t left[INPUT_HALF_FRAMES], right[INPUT_HALF_FRAMES];
    std::memcpy(left, area + c.input_pos * 2, run * 2);
    std::memcpy(right, area + 1024 + c.input_pos * 2, run * 2);
    for (int k = 0; k < run; ++k)
    {
      in_l[i + k] = (left[k] * bvol_l) >> 15;
      in_r[i + k] = (right[k] * bvol_r) >> 15;
    }
    i += run;
    c.input_pos += run;
    if (c.input_pos % INPUT_HALF_FRAMES == 0)
    {
      // The half just played takes the next chunk.
      FeedInput(ci, c.input_pos / INPUT_HALF_FRAMES - 1);
      if (c.input_pos == 2 * INPUT_HALF_FRAMES)
        c.input_pos = 0;
    }
  }

  // External input: core 0's output reaches core 1.
  const int16_t* ext_l = m_out_l[0].data();
  const int16_t* ext_r = m_out_r[0].data();
  const int32_t avol_l = ci == 1 ? reg(CoreReg::AVOLL) : 0;
  const int32_t avol_r = ci == 1 ? reg(CoreReg::AVOLR) : 0;
  const bool effect = c.effect_enable && (c.effect.mode & 0xFF) != 0;
  const int32_t evol_l = effect ? reg(CoreReg::EVOLL) : 0;
  const int32_t evol_r = effect ? reg(CoreReg::EVOLR) : 0;
  const int32_t mvol_l = c.mute ? 0 : c.mvolx_l, mvol_r = c.mute ? 0 : c.mvolx_r;
  const int msnd_l = on(MMIX_MSNDL), msnd_r = on(MMIX_MSNDR);
  const int msnde_l = on(MMIX_MSNDEL), msnde_r = on(MMIX_MSNDER);
  const int min_l = on(MMIX_MINL), min_r = on(MMIX_MINR);
  const int mine_l = on(MMIX_MINEL), mine_r = on(MMIX_MINER);
  const int sin_l = on(MMIX_SINL), sin_r = on(MMIX_SINR);
  const int sine_l = on(MMIX_SINEL), sine_r = on(MMIX_SINER);
  const int32_t* sums_dry_l = m_sums[ci].data() + DRY_L * MAX_SLICE;
  const int32_t* sums_dry_r = m_sums[ci].data() + DRY_R * MAX_SLICE;
  const int32_t* sums_wet_l = m_sums[ci].data() + WET_L * MAX_SLICE;
  const int32_t* sums_wet_r = m_sums[ci].data() + WET_R * MAX_SLICE;
  int16_t* out_l = m_out_l[ci].data();
  int16_t* out_r = m_out_r[ci].data();
  for (int i = 0; i < frames; ++i)
  {
    const int32_t xl = (ext_l[i] * avol_l) >> 15, xr = (ext_r[i] * avol_r) >> 15;
    const int32_t send_l = msnde_l * sums_wet_l[i] + mine_l * in_l[i] + sine_l * xl;
    const int32_t send_r = msnde_r * sums_wet_r[i] + mine_r * in_r[i] + sine_r * xr;
    const int32_t dry_l =
        msnd_l * sums_dry_l[i] + min_l * in_l[i] + sin_l * xl + ((Clamp16(send_l) * evol_l) >> 15);
    const int32_t dry_r =
        msnd_r * sums_dry_r[i] + min_r * in_r[i] + sin_r * xr + ((Clamp16(send_r) * evol_r) >> 15);
    out_l[i] = Clamp16((Clamp16(dry_l) * mvol_l) >> 15);
    out_r[i] = Clamp16((Clamp16(dry_r) * mvol_r) >> 15);
  }
}
} // namespace console::hw::spu2
