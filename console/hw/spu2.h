// spu2.h -- the sound processor: two cores of 24 ADPCM voices over 2 MiB of sound memory,
// mixed to 48 kHz stereo. Serves the I/O processor's sound library (console/iop/libsd) and the
// console's vertical-blank mixer clock (RunField).
//
// Registers keep the hardware's mnemonics. Addresses are byte addresses into sound memory.
// Behaviour in short:
// - ADPCM: 16-byte blocks (shift/filter byte, flag byte, 28 four-bit samples); flag bit 0 loop
//   end, bit 1 repeat, bit 2 loop start. A loop start block sets LSAX; at the end of a loop end
//   block the voice goes on at LSAX (repeat) or stops (no repeat: ENDX bit set, ENVX 0).
// - Pitch 0x1000 plays one sample per 48 kHz frame (at most 0x3FFF); 4-point cubic
//   interpolation between decoded samples.
// - KON/KOFF writes are latched and applied together before the next frame, key-on before
//   key-off, so both written in one batch leave the voice released from level 0.
// - A voice whose envelope has gone to 0 in release, or that stopped at an end block, stops
//   reading memory: it no longer moves NAX or raises the IRQ (the hardware keeps it running
//   silently; nothing the system does depends on that).
// - Voices are mixed in slices of up to 128 frames (2.7 ms): each decodes ahead what the slice
//   needs, so NAX, ENDX and the IRQ run up to one slice ahead of what is heard, and register
//   writes take effect at the next slice. Callbacks run between slices.
// - The IRQ fires whenever a voice fetches the 16-byte block holding a core's IRQA while that
//   core's IRQ is enabled.
// - Core 0 (and core 1) sound-data input: a block transfer feeds 1,024-byte chunks (256 left
//   samples, then the same 256 right ones) into the core's input area, which the core plays at
//   48 kHz, half after half, whether a transfer runs or not.
// - The effect unit is a pass-through: with the effect enabled and a mode other than 0, the sum
//   of the voices switched to the effect (VMIXEL/VMIXER) returns scaled by EVOLL/EVOLR, without
//   delay or reverb, and its work area in sound memory is left untouched.
// - Noise (NON) and pitch modulation (PMON) are not modelled; volume sweeps hold their level.
// - Core 0's output is core 1's external input (AVOLL/AVOLR of core 1); core 1's output is the
//   console's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace console::hw::spu2
{
constexpr int NUM_CORES = 2;
constexpr int NUM_VOICES = 24;
constexpr uint32_t MEMORY_SIZE = 2 * 1024 * 1024;
constexpr uint32_t VOICE_MASK = 0xFFFFFF;
constexpr int SAMPLE_RATE = 48000;
constexpr uint16_t PITCH_MAX = 0x3FFF;

// ADPCM block layout.
constexpr uint32_t BLOCK_BYTES = 16;
constexpr int BLOCK_SAMPLES = 28;
constexpr uint8_t FLAG_LOOP_END = 0x01;
constexpr uint8_t FLAG_REPEAT = 0x02;
constexpr uint8_t FLAG_LOOP_START = 0x04;

// Sound-data input areas: per core 2,048 bytes at INPUT_AREA + core * INPUT_AREA_SIZE: left
// halves 0 and 1 (512 bytes each), then right halves 0 and 1.
constexpr uint32_t INPUT_AREA = 0x4000;
constexpr uint32_t INPUT_AREA_SIZE = 0x800;
constexpr uint32_t INPUT_CHUNK = 1024; // one block-transfer step: 256 left + 256 right samples
constexpr int INPUT_HALF_FRAMES = 256;

// Voice parameters (16-bit).
enum class VoiceReg : uint8_t
{
  VOLL = 0,  // left volume: bit 15 clear = fixed, bits 0-14 signed level (0x3FFF full)
  VOLR = 1,  // right volume, as VOLL
  PITCH = 2, // 0x1000 = 48 kHz
  ADSR1 = 3, // attack mode/rate, decay rate, sustain level (see Adsr1)
  ADSR2 = 4, // sustain mode/direction/rate, release mode/rate (see Adsr2)
  ENVX = 5,  // current envelope level 0-0x7FFF (read only)
  VOLXL = 6, // current left volume (read only)
  VOLXR = 7, // current right volume (read only)
};
constexpr int NUM_VOICE_REGS = 8;

// Voice addresses (byte addresses, kept to 16-byte blocks).
enum class VoiceAddr : uint8_t
{
  SSA = 0,  // start address, taken at key-on
  LSAX = 1, // loop start address
  NAX = 2,  // address of the block being read
};

// Core parameters (16-bit).
enum class CoreReg : uint8_t
{
  MMIX = 0,  // mix switches (MMIX_* bits)
  MVOLL = 1, // master volume, as VOLL
  MVOLR = 2,
  EVOLL = 3, // effect return volume, signed 16-bit (0x7FFF = 1.0)
  EVOLR = 4,
  AVOLL = 5, // external input volume (core 1: core 0's output), signed 16-bit
  AVOLR = 6,
  BVOLL = 7, // sound-data input volume, signed 16-bit
  BVOLR = 8,
  MVOLXL = 9, // current master volume (read only)
  MVOLXR = 10,
};
constexpr int NUM_CORE_REGS = 11;

// MMIX bits: which groups reach the dry output and the effect.
constexpr uint16_t MMIX_SINER = 1 << 0; // external input to effect, right
constexpr uint16_t MMIX_SINEL = 1 << 1;
constexpr uint16_t MMIX_SINR = 1 << 2; // external input dry, right
constexpr uint16_t MMIX_SINL = 1 << 3;
constexpr uint16_t MMIX_MINER = 1 << 4; // sound-data input to effect, right
constexpr uint16_t MMIX_MINEL = 1 << 5;
constexpr uint16_t MMIX_MINR = 1 << 6; // sound-data input dry, right
constexpr uint16_t MMIX_MINL = 1 << 7;
constexpr uint16_t MMIX_MSNDER = 1 << 8; // voices to effect, right
constexpr uint16_t MMIX_MSNDEL = 1 << 9;
constexpr uint16_t MMIX_MSNDR = 1 << 10; // voices dry, right
constexpr uint16_t MMIX_MSNDL = 1 << 11;

// 24-bit voice masks.
enum class Switch : uint8_t
{
  PMON = 0,   // pitch modulation (not modelled)
  NON = 1,    // noise (not modelled)
  KON = 2,    // key on (write)
  KOFF = 3,   // key off (write)
  ENDX = 4,   // voices stopped at an end block; cleared per voice at key-on
  VMIXL = 5,  // dry left
  VMIXEL = 6, // to effect, left
  VMIXR = 7,  // dry right
  VMIXER = 8, // to effect, right
};
constexpr int NUM_SWITCHES = 9;

// Core addresses (byte addresses).
enum class CoreAddr : uint8_t
{
  ESA = 0,  // effect work area start
  EEA = 1,  // effect work area end
  TSA = 2,  // transfer start address (set by transfers)
  IRQA = 3, // IRQ address
};
constexpr int NUM_CORE_ADDRS = 4;

// Core attributes.
enum class CoreAttr : uint8_t
{
  EFFECT_ENABLE = 0,
  IRQ_ENABLE = 1,
  MUTE = 2,
};

// ADSR1: bit 15 exponential attack, bits 8-14 attack rate, bits 4-7 decay rate, bits 0-3
// sustain level ((level + 1) * 0x800).
struct Adsr1
{
  uint16_t hex = 0;
  bool AttackExponential() const { return (hex >> 15) & 1; }
  int AttackRate() const { return (hex >> 8) & 0x7F; }
  int DecayRate() const { return (hex >> 4) & 0xF; }
  int SustainLevel() const { return hex & 0xF; }
};
// ADSR2: bit 15 exponential sustain, bit 14 sustain decreases, bits 6-12 sustain rate, bit 5
// exponential release, bits 0-4 release rate.
struct Adsr2
{
  uint16_t hex = 0;
  bool SustainExponential() const { return (hex >> 15) & 1; }
  bool SustainDecrease() const { return (hex >> 14) & 1; }
  int SustainRate() const { return (hex >> 6) & 0x7F; }
  bool ReleaseExponential() const { return (hex >> 5) & 1; }
  int ReleaseRate() const { return hex & 0x1F; }
};

// Effect attributes of a core.
struct EffectAttr
{
  uint16_t mode = 0; // 0 off; bit 8 asks to clear the work area
  int16_t depth_l = 0;
  int16_t depth_r = 0;
  uint16_t delay = 0;
  uint16_t feedback = 0;
};

// Results of the checked calls.
enum Status : int
{
  OK = 0,
  ERR_BAD_CORE = -1,
  ERR_BAD_VOICE = -2,
  ERR_BAD_ADDRESS = -3, // outside sound memory
  ERR_BAD_SIZE = -4,    // zero, or running past the end of sound memory or the buffer
  ERR_UNALIGNED = -5,
  ERR_BAD_MODE = -6,
  ERR_BAD_REGISTER = -7,
};

// Formats ADSR1/ADSR2 as "AR 12 exp, DR 3, SL 15 / SR 127 inc lin, RR 3 lin", for logs.
std::string DescribeAdsr(Adsr1 a1, Adsr2 a2);

// The device. Thread-safe: register calls may come from I/O-processor threads while the
// vertical-blank interrupt mixes. Callbacks run outside the device's lock, after the mixing
// slice in which their event happened; they may call back into the device.
class Spu2
{
public:
  Spu2();
  ~Spu2();
  Spu2(const Spu2&) = delete;
  Spu2& operator=(const Spu2&) = delete;

  // Back to power-on: every register 0, voices off, transfers stopped, memory kept. The mixer
  // clock (RunField's share of frames per field) runs on: it is the console's, not the chip's.
  void Reset();

  // ---- Registers (bad core/voice/register: logged, ignored, read as 0) ----
  int WriteVoice(int core, int voice, VoiceReg reg, uint16_t value);
  uint16_t ReadVoice(int core, int voice, VoiceReg reg);
  int WriteVoiceAddr(int core, int voice, VoiceAddr reg, uint32_t address);
  uint32_t ReadVoiceAddr(int core, int voice, VoiceAddr reg);
  int WriteCore(int core, CoreReg reg, uint16_t value);
  uint16_t ReadCore(int core, CoreReg reg);
  // KON/KOFF latch the mask for the next frame; ENDX writes are ignored.
  int WriteSwitch(int core, Switch reg, uint32_t mask);
  uint32_t ReadSwitch(int core, Switch reg);
  int WriteCoreAddr(int core, CoreAddr reg, uint32_t address);
  uint32_t ReadCoreAddr(int core, CoreAddr reg);
  int SetCoreAttr(int core, CoreAttr attr, bool on);
  bool GetCoreAttr(int core, CoreAttr attr);
  int SetEffectAttr(int core, const EffectAttr& attr);
  EffectAttr GetEffectAttr(int core);

  // ---- Sound memory ----
  // Copies size bytes to/from sound memory at address. Address and size must be even and the
  // range inside sound memory; otherwise nothing is copied and the error is returned.
  int WriteMemory(uint32_t address, const void* src, uint32_t size);
  int ReadMemory(uint32_t address, void* dst, uint32_t size);
  const uint8_t* memory() const { return m_memory.get(); }

  // ---- Block transfer into a core's sound-data input ----
  // Plays `buffer` (size bytes, a multiple of INPUT_CHUNK; start_offset a multiple of it below
  // size) through the input of core `channel`, chunk by chunk, from start_offset; loop: wrap
  // around for ever, else stop at the end. The position report is iop_base + offset of the
  // next chunk. on_half is called after the chunk that completes each half of the buffer.
  // The buffer must stay valid until the transfer stops.
  int StartBlock(int channel, const uint8_t* buffer, uint32_t size, uint32_t start_offset,
                 bool loop, uint32_t iop_base, std::function<void()> on_half);
  // Stops it; returns the position report (as BlockStatus).
  uint32_t StopBlock(int channel);
  // (1 << 24 while the second half of the buffer is being fed) | position report; 0 when no
  // transfer ran since reset.
  uint32_t BlockStatus(int channel);
  bool BlockRunning(int channel);

  // ---- Interrupt ----
  // Called with the core (0 or 1) whose IRQA a voice has read.
  void SetIrqHandler(std::function<void(int core)> handler);

  // ---- Output ----
  // Mixes `frames` frames of interleaved 16-bit stereo at 48 kHz into out.
  void Mix(int16_t* out, size_t frames);
  // Where RunField sends its samples (console::host::QueueAudio in the console).
  void SetOutput(std::function<void(const int16_t*, size_t)> sink);
  // The mixer clock, once per vertical blank: mixes one field's worth of frames (800.8 on
  // average for NTSC, 960 for PAL) and sends it to the output. Returns the frames made.
  size_t RunField(bool pal);

  struct Voice;
  struct Core;

private:
  struct VoiceGains; // a voice's gains at one envelope level, Q15
  struct Job;
  void MixSlice(int16_t* out, int frames);
  void MixCore(int core_index, int frames);
  void ApplyKeys(Core& core);
  void Gather(Core& core, Job& job);
  void DecodeAhead(Core& core, Job* jobs, int count);
  void MixVoice(Core& core, int core_index, Job& job, int frames);
  // A slice's voice sums, one plane of frames each: dry left, dry right, effect left, effect
  // right.
  enum
  {
    DRY_L,
    DRY_R,
    WET_L,
    WET_R
  };
  int RenderVoice(const Job& job, uint32_t phase, int n, int limit, const VoiceGains& g,
                  int32_t* sums);
  bool NextBlock(Core& core, Voice& v, uint32_t bit);
  void FetchBlock(Voice& v);
  void FeedInput(int core_index, int half);
  void FlushEvents();

  std::mutex m_lock;
  std::unique_ptr<uint8_t[]> m_memory;
  std::unique_ptr<Core[]> m_cores;
  std::function<void(int)> m_irq_handler;
  std::function<void(const int16_t*, size_t)> m_output;
  std::vector<int16_t> m_field_buffer;
  uint64_t m_field_accumulator = 0;
  // Events of the current slice, dispatched outside the lock.
  uint32_t m_pending_irq = 0;
  std::vector<std::function<void()>> m_pending_calls;
  // Per voice: the nibbles and filters of the samples decoded ahead for the slice, and those
  // samples.
  std::vector<int16_t> m_gather;
  std::vector<int32_t> m_in_l, m_in_r;
  std::vector<int16_t> m_out_l[NUM_CORES];
  std::vector<int16_t> m_out_r[NUM_CORES];
  std::vector<int32_t> m_sums[NUM_CORES]; // four planes of a slice's frames
};
} // namespace console::hw::spu2
