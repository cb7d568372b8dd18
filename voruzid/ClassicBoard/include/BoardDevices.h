// BoardDevices.h -- the polygon driving board's small devices as the 68010 sees them, which the
// tube racer's board shares: switch ports and latches (pages 6 and A), the converters (page B),
// the 3D-pipeline DSP's port registers, the sound-board command port; and the fourteen input
// channels behind them.
#pragma once

#include <cstdint>

constexpr int INPUT_CHANNELS = 14;
constexpr int SOUND_CHANNELS = 256;

// Channel descriptor: {spare, default, kind, step up, step down, minimum, maximum}.
struct InputChannelDesc
{
  uint16_t spare;
  uint16_t defaultValue;
  uint16_t kind; // 1 switch word, 2 ramped, 3 absolute
  uint16_t stepUp;
  uint16_t stepDown;
  uint16_t minimum;
  uint16_t maximum;
};
extern const InputChannelDesc g_inputChannelDescs[INPUT_CHANNELS];

// Ramp commands of the pedal states.
enum PedalState : uint8_t
{
  PEDAL_RELEASE = 0,
  PEDAL_REST = 1,
  PEDAL_PRESS = 2, // 3 and above: a value stored directly (gas and brake)
};

// The input state beside the channels; the game driver and the ROM hooks set it.
struct InputState
{
  uint16_t channels[INPUT_CHANNELS];
  uint8_t gas;
  uint8_t brake;
  uint8_t clutch;
  uint8_t left; // steering amounts 0..30
  uint8_t right;
  int8_t gear;
  int8_t menuWheel; // 0..86
  int8_t steeringEnabled;
  int8_t gameRunning;
  uint8_t testSwitch;
};
extern InputState g_input;

// One sound channel record: flags 1 start, 2 volume, 4 frequency, 8 stop, 0x10 restart after
// a stop-all, 0x20 started. Record 0's flags equal to 1: stop all sounds.
struct SoundChannelRecord
{
  uint8_t spare;
  uint8_t flags;
  int16_t volume;
  int16_t frequency;
};
static_assert(sizeof(SoundChannelRecord) == 6);
enum SoundFlags : uint8_t
{
  SOUND_START = 0x01,
  SOUND_VOLUME = 0x02,
  SOUND_FREQUENCY = 0x04,
  SOUND_STOP = 0x08,
  SOUND_RESTART = 0x10,
  SOUND_STARTED = 0x20,
};
struct SoundPortState
{
  SoundChannelRecord channels[SOUND_CHANNELS];
  uint16_t previousCommand;
  uint16_t previousHigh;
};
extern SoundPortState g_soundPort;

// Port and latch words of pages 6, A and B.
struct IoPortState
{
  uint16_t p0;          // 0x600000, a copy of switch word 0
  uint16_t latches6[8]; // 0x604000
  uint16_t port608000;  // the words last written at 0x608000 and 0x60C000
  uint16_t port60C000;
  uint32_t port608000Writes;
  uint16_t p1;          // 0xA80000, a copy of switch word 1
  uint16_t latchesA[7]; // 0xA00000
  uint16_t w;           // 0xB00000, the 8-bit converter's word
  uint16_t x;           // 0xB80000, the 12-bit converter's word
};
extern IoPortState g_ioPorts;

// The 3D-pipeline DSP's port registers: latches A0..A7, data words D0..D2, halt word H (bit 0
// held, bit 4 a pipeline start resets instead of running).
struct AdspPortState
{
  uint16_t a[8];
  uint16_t d[3];
  uint16_t h;
};
extern AdspPortState g_adspPort;

// Channels: 2..9 keep value AND 0xFF, the others the 16-bit value; other numbers are ignored.
void SetInputChannel(int channel, int16_t value);
uint8_t InputChannelByte(int channel);
uint16_t InputChannelWord(int channel);
// Switch bits of channels 0 and 1, or one step (+1 / -1) of a ramped or absolute channel.
void InputSetSwitch(int channel, int bit, int value);
// Channels to their defaults, the pedal states, the gear (and the shifter channels).
void InputReset();
// The pedal ramps and the digital steering, before every CPU slice.
void InputUpdateSlice();
// One gear up (+1) or down (-1) of the emulated H-pattern shifter; tells the game its gear.
void InputShiftGear(int direction);

// Clears the port and latch words of pages 6, A and B.
void BoardResetIoState();
// The sound records to their reset values (flags 0, volume 0, frequency 0x2000).
void BoardResetSoundChannels();

// Page handlers of the devices (addresses are 24-bit).
uint8_t Page6Read8(uint32_t a);
void Page6Write8(uint32_t a, uint8_t v);
uint16_t Page6Read16(uint32_t a);
void Page6Write16(uint32_t a, uint16_t v);
uint8_t PageARead8(uint32_t a);
void PageAWrite8(uint32_t a, uint8_t v);
uint16_t PageARead16(uint32_t a);
void PageAWrite16(uint32_t a, uint16_t v);
uint8_t PageBRead8(uint32_t a);
void PageBWrite8(uint32_t a, uint8_t v);
uint16_t PageBRead16(uint32_t a);
void PageBWrite16(uint32_t a, uint16_t v);
// 0x818000-0x83FFFF, word accesses.
uint16_t AdspPortRead16(uint32_t a);
void AdspPortWrite16(uint32_t a, uint16_t v);
// 0x840000-0x84FFFF, word writes.
void SoundPortWrite16(uint32_t a, uint16_t v);
