// libsd.h -- the I/O processor's sound library over the sound processor: initialisation,
// parameters, switches and addresses by entry word, core and effect attributes, the SPU2
// interrupt, voice transfers and looping block transfers into a core's sound-data input.
//
// Entry words pack core, voice and register: entry = core | voice * 2 | register, where the
// register constants below already carry their kind (0x80 core parameter, 0x40 voice address).
// Calls with a bad entry, core, voice, address or size log the fault, change nothing and
// return a negative Error.
//
// Interrupts reach their handlers through intrman (line 9 for the SPU2 interrupt, 36 and 40
// for the transfer ends of channels 0 and 1), so CpuSuspendIntr holds them: a line raised while
// suspended is delivered once at CpuResumeIntr, and ends raised meanwhile merge into it.
// Transfer-end timing: a voice transfer copies at the call and raises its end before
// returning; a block transfer raises it each time a half of its buffer has gone into the
// input, between mixing slices. Handlers run on the interrupt thread: at once when the event
// happens there (mixing), else as soon as the clock lets the interrupt thread run.
#pragma once

#include <cstdint>

namespace console::hw::spu2
{
class Spu2;
}

namespace console::iop::sd
{
// ---- Entry words ----
// Voice parameters.
constexpr uint16_t VOLL = 0x0000;
constexpr uint16_t VOLR = 0x0100;
constexpr uint16_t PITCH = 0x0200;
constexpr uint16_t ADSR1 = 0x0300;
constexpr uint16_t ADSR2 = 0x0400;
constexpr uint16_t ENVX = 0x0500;
constexpr uint16_t VOLXL = 0x0600;
constexpr uint16_t VOLXR = 0x0700;
// Core parameters.
constexpr uint16_t MMIX = 0x0880;
constexpr uint16_t MVOLL = 0x0980;
constexpr uint16_t MVOLR = 0x0A80;
constexpr uint16_t EVOLL = 0x0B80;
constexpr uint16_t EVOLR = 0x0C80;
constexpr uint16_t AVOLL = 0x0D80;
constexpr uint16_t AVOLR = 0x0E80;
constexpr uint16_t BVOLL = 0x0F80; // sound-data input volume
constexpr uint16_t BVOLR = 0x1080;
constexpr uint16_t MVOLXL = 0x1180;
constexpr uint16_t MVOLXR = 0x1280;
// Switches (24-bit voice masks).
constexpr uint16_t PMON = 0x1300;
constexpr uint16_t NON = 0x1400;
constexpr uint16_t KON = 0x1500;
constexpr uint16_t KOFF = 0x1600;
constexpr uint16_t ENDX = 0x1700;
constexpr uint16_t VMIXL = 0x1800;
constexpr uint16_t VMIXEL = 0x1900; // effect send, left
constexpr uint16_t VMIXR = 0x1A00;
constexpr uint16_t VMIXER = 0x1B00; // effect send, right
// Core addresses.
constexpr uint16_t ESA = 0x1C00;
constexpr uint16_t EEA = 0x1D00;
constexpr uint16_t TSA = 0x1E00;
constexpr uint16_t IRQA = 0x1F00;
// Voice addresses.
constexpr uint16_t SSA = 0x2040;
constexpr uint16_t LSAX = 0x2140;
constexpr uint16_t NAX = 0x2240;

constexpr uint16_t VoiceEntry(int core, int voice, uint16_t reg)
{
  return static_cast<uint16_t>(reg | (voice << 1) | core);
}
constexpr uint16_t CoreEntry(int core, uint16_t reg)
{
  return static_cast<uint16_t>(reg | core);
}

// Core attributes (| core) for SetCoreAttr.
constexpr uint16_t CORE_EFFECT_ENABLE = 0x02;
constexpr uint16_t CORE_IRQ_ENABLE = 0x04;
constexpr uint16_t CORE_MUTE_ENABLE = 0x06;

// Transfer modes.
constexpr uint16_t TRANS_WRITE = 0;
constexpr uint16_t TRANS_READ = 1;
constexpr uint16_t TRANS_STOP = 2;
constexpr uint16_t TRANS_WRITE_FROM = 3; // block transfer from a given start address
constexpr uint16_t BLOCK_LOOP = 0x10;

// Effect modes (low byte); EFFECT_CLEAR_WORK asks for the work area to be cleared.
constexpr uint16_t EFFECT_OFF = 0;
constexpr uint16_t EFFECT_HALL = 5;
constexpr uint16_t EFFECT_CLEAR_WORK = 0x100;

enum Error : int
{
  OK = 0,
  ERR_NOT_READY = -100, // no device attached
  ERR_BAD_ENTRY = -101,
  ERR_BAD_CHANNEL = -102,
  ERR_BAD_VOICE = -103,
  ERR_BAD_ADDRESS = -104,
  ERR_BAD_SIZE = -105,
  ERR_UNALIGNED = -106,
  ERR_BAD_MODE = -107,
};

struct EffectAttr
{
  uint16_t mode = 0;
  int16_t depth_l = 0;
  int16_t depth_r = 0;
  uint16_t delay = 0;
  uint16_t feedback = 0;
};

// Interrupt handlers: the SPU2 interrupt gets the mask of cores whose IRQ address was read
// (bit 0 core 0, bit 1 core 1); a transfer handler gets the channel.
using IntrHandler = int (*)(int which, void* arg);

// Gives the library its device (the console at start-up, tests with a fresh one); nullptr
// detaches. Handlers are forgotten.
void Attach(hw::spu2::Spu2* device);
// The device attached now; nullptr when none.
hw::spu2::Spu2* AttachedDevice();

// Resets the device and sets the state the system expects of an initialised sound processor:
// both cores at master volume 0x3FFF, every voice switched to the dry output (VMIXL/VMIXR),
// the voice, sound-data input and external groups dry and the voices to the effect (MMIX),
// core 1 taking core 0's output at full volume (AVOLL/AVOLR 0x7FFF); handlers cleared.
int Init(int flag);

int SetParam(uint16_t entry, uint16_t value);
uint16_t GetParam(uint16_t entry); // 0 for a bad entry
int SetSwitch(uint16_t entry, uint32_t value);
uint32_t GetSwitch(uint16_t entry);
// Byte addresses of sound memory.
int SetAddr(uint16_t entry, uint32_t value);
uint32_t GetAddr(uint16_t entry);
int SetCoreAttr(uint16_t entry, uint16_t value);
uint16_t GetCoreAttr(uint16_t entry);
// Effect mode, depth (the effect's return volume EVOLL/EVOLR), delay and feedback of a core.
int SetEffectAttr(int core, const EffectAttr& attr);
int GetEffectAttr(int core, EffectAttr* attr);

// The SPU2 interrupt (a voice read a core's IRQA while CORE_IRQ_ENABLE is on).
int SetSpu2IntrHandler(IntrHandler handler, void* arg);
// Transfer end of a channel, voice and block transfers alike.
int SetTransIntrHandler(int channel, IntrHandler handler, void* arg);

// Voice transfer: copies size bytes from src to sound memory at spu_addr through channel 0
// or 1 (TRANS_WRITE). Address and size must be even and inside sound memory. The data is in
// sound memory when the call returns; the channel's end interrupt is raised then. Returns
// size.
int VoiceTrans(int channel, uint16_t mode, const void* src, uint32_t spu_addr, uint32_t size);
// As VoiceTrans, from I/O-processor RAM at iop_addr (the whole range must lie in it).
int VoiceTransIop(int channel, uint16_t mode, uint32_t iop_addr, uint32_t spu_addr, uint32_t size);
// 1: the channel's last voice transfer has finished (always, here).
int VoiceTransStatus(int channel, int flag);

// Block transfer into core `channel`'s sound-data input: buffer at I/O-processor address
// iop_addr, size bytes (a multiple of 1,024: 256 left then 256 right 16-bit samples each),
// inside I/O-processor RAM. TRANS_WRITE starts at the buffer's start, TRANS_WRITE_FROM at
// start_addr (an I/O-processor address inside the buffer, a multiple of 1,024 from its start);
// | BLOCK_LOOP repeats the buffer for ever. The end interrupt is raised each time a half of the
// buffer has been taken. TRANS_STOP stops it and returns its position (as BlockTransStatus).
// Start returns 0.
int BlockTrans(int channel, uint16_t mode, uint32_t iop_addr, uint32_t size,
               uint32_t start_addr = 0);
// Position: I/O-processor address of the next 1,024 bytes to be taken in the low 24 bits;
// bit 24 set while the second half of the buffer is being taken.
uint32_t BlockTransStatus(int channel, int flag);
} // namespace console::iop::sd
