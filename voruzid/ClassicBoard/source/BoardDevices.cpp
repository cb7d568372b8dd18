// BoardDevices.cpp -- switch ports, latches, converters, the 3D-pipeline DSP's port registers, the
// sound-board port and the input channels of the polygon driving board.
#include "voruzid/ClassicBoard/include/BoardDevices.h"

#include <cstring>

#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"

const InputChannelDesc g_inputChannelDescs[INPUT_CHANNELS] = {
    {0xFFFF, 65313, 1, 0, 0, 0, 0},       {0xFFFF, 65535, 1, 0, 0, 0, 0},
    {0xFFFF, 0, 2, 25, 25, 0, 255},       {0xFFFF, 0, 2, 5, 10, 0, 255},
    {0xFFFF, 128, 3, 0, 0, 0, 0},         {0xFFFF, 192, 3, 0, 0, 0, 255},
    {0xFFFF, 128, 3, 0, 0, 0, 255},       {0xFFFF, 128, 3, 4, 4, 16, 240},
    {0xFFFF, 128, 3, 0, 0, 0, 0},         {0xFFFF, 128, 3, 0, 0, 0, 0},
    {0xFFFF, 2048, 3, 64, 64, 256, 3840}, {0xFFFF, 3840, 2, 32, 32, 16, 4080},
    {0xFFFF, 0, 3, 0, 0, 0, 0},           {0xFFFF, 0, 3, 0, 0, 0, 0},
};

InputState g_input;
SoundPortState g_soundPort;
IoPortState g_ioPorts;
AdspPortState g_adspPort;

namespace
{
// The digital steering curve: index 31 - L for a left amount L, 30 + R for a right amount R.
constexpr uint8_t STEERING_CURVE[61] = {
    0,   16,  17,  18,  20,  22,  25,  28,  31,  34,  37,  41,  45,  50,  55,  64,
    73,  82,  94,  102, 107, 111, 114, 118, 120, 123, 126, 127, 127, 128, 128, 128,
    128, 130, 132, 135, 138, 140, 144, 147, 151, 156, 161, 169, 177, 186, 195, 204,
    209, 214, 218, 222, 225, 228, 231, 234, 236, 238, 239, 240, 240};

// Work RAM words of the 68010 (0x900000 on), read and written as the program sees them.
uint16_t ReadWork16(uint32_t address)
{
  const uint8_t* p = BoardWorkRam() + (address - 0x900000);
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
void WriteWork16(uint32_t address, uint16_t v)
{
  uint8_t* p = BoardWorkRam() + (address - 0x900000);
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void SetBit(uint16_t& word, uint16_t mask, bool on)
{
  word = static_cast<uint16_t>(on ? word | mask : word & ~mask);
}
} // namespace

// ---- input channels ---------------------------------------------------------------------------
void SetInputChannel(int channel, int16_t value)
{
  if (channel < 0 || channel >= INPUT_CHANNELS)
    return;
  const uint16_t v = static_cast<uint16_t>(value);
  g_input.channels[channel] = channel >= 2 && channel <= 9 ? v & 0xFF : v;
}

uint8_t InputChannelByte(int channel)
{
  return channel >= 0 && channel < INPUT_CHANNELS ? g_input.channels[channel] & 0xFF : 0;
}

uint16_t InputChannelWord(int channel)
{
  return channel >= 0 && channel < INPUT_CHANNELS ? g_input.channels[channel] : 0;
}

void InputSetSwitch(int channel, int bit, int value)
{
  if (channel == 0)
  {
    uint16_t& word = g_input.channels[0];
    switch (bit)
    {
    case 0:
    case 2:
    case 6:
    case 7:
      SetBit(word, static_cast<uint16_t>(1u << bit), value != 0);
      break;
    case 5:
      SetBit(word, 0x20, value != 0);
      g_input.testSwitch = value != 0 ? 1 : 0;
      break;
    case 3:
    case 4:
      word |= 0x18;
      break;
    case 1:
      break;
    default:
      return;
    }
    g_ioPorts.p0 = word;
    return;
  }
  if (channel == 1)
  {
    uint16_t& word = g_input.channels[1];
    if (bit >= 0 && bit <= 2)
      SetBit(word, static_cast<uint16_t>(1u << bit), value != 0);
    g_ioPorts.p1 = word;
    return;
  }
  if (channel < 2 || channel >= INPUT_CHANNELS)
    return;
  const InputChannelDesc& d = g_inputChannelDescs[channel];
  if (d.kind != 2 && d.kind != 3)
    return;
  uint16_t& c = g_input.channels[channel];
  if (value == 1)
  {
    // Compared on the signed 16-bit difference, as the channel words are.
    if (static_cast<int16_t>(d.maximum - c) > static_cast<int16_t>(d.stepUp))
      c = static_cast<uint16_t>(c + d.stepUp);
    else
      c = d.maximum;
  }
  else if (value == -1)
  {
    if (static_cast<int16_t>(c - d.minimum) > static_cast<int16_t>(d.stepDown))
      c = static_cast<uint16_t>(c - d.stepDown);
    else
      c = d.minimum;
  }
}

void InputReset()
{
  for (int c = 0; c < INPUT_CHANNELS; c++)
    g_input.channels[c] = g_inputChannelDescs[c].defaultValue;
  g_ioPorts.p0 = g_input.channels[0];
  g_ioPorts.p1 = g_input.channels[1];
  g_input.gas = PEDAL_RELEASE;
  g_input.brake = PEDAL_REST;
  g_input.clutch = PEDAL_RELEASE;
  g_input.left = 0;
  g_input.right = 0;
  g_input.gear = 0;
  InputShiftGear(1);
  g_input.testSwitch = (g_input.channels[0] & 0xF0) != 0 ? 1 : 0;
}

namespace
{
// Gas and brake: a value to store, or one step toward the released or pressed end.
void RampPedal(int channel, uint8_t& state)
{
  const InputChannelDesc& d = g_inputChannelDescs[channel];
  if (state >= 3)
  {
    SetInputChannel(channel, static_cast<int16_t>(state));
  }
  else if (state == PEDAL_RELEASE)
  {
    InputSetSwitch(channel, 0, -1);
    if (g_input.channels[channel] == d.minimum)
      state = PEDAL_REST;
  }
  else if (state == PEDAL_PRESS)
  {
    InputSetSwitch(channel, 0, 1);
    if (g_input.channels[channel] == d.maximum)
      state = PEDAL_REST;
  }
}
} // namespace

void InputUpdateSlice()
{
  // 1-2. Gas and brake.
  RampPedal(2, g_input.gas);
  RampPedal(3, g_input.brake);
  // 3. The clutch works the other way round: released is its maximum.
  const InputChannelDesc& clutch = g_inputChannelDescs[11];
  if (g_input.clutch == PEDAL_RELEASE)
  {
    InputSetSwitch(11, 0, 1);
    if (g_input.channels[11] >= clutch.maximum)
      g_input.clutch = PEDAL_REST;
  }
  else if (g_input.clutch == PEDAL_PRESS)
  {
    InputSetSwitch(11, 0, -1);
    if (g_input.channels[11] <= clutch.minimum)
      g_input.clutch = PEDAL_REST;
  }
  // 4. Digital steering; with both amounts 0 the stick path owns the channels.
  if (!g_input.steeringEnabled)
    return;
  int c = -1;
  if (g_input.left > 0 && g_input.left <= 30)
    c = STEERING_CURVE[31 - g_input.left];
  else if (g_input.right > 0 && g_input.right <= 30)
    c = STEERING_CURVE[30 + g_input.right];
  if (c < 0)
    return;
  SetInputChannel(7, static_cast<int16_t>(c));
  SetInputChannel(10, static_cast<int16_t>(c << 4));
}

void InputShiftGear(int direction)
{
  // 1. What the program says about its gearbox.
  const uint16_t manual = ReadWork16(0x900D44);
  const uint16_t active = ReadWork16(0x900D2E);
  const uint16_t reverse = ReadWork16(0x900F76);
  if (manual != 0 || active != 0)
  {
    // 2-3. Move the gear in its range.
    int gear = g_input.gear;
    const int lowest = reverse != 0 ? -1 : 0;
    if (direction < 0 && gear > lowest)
      gear--;
    else if (direction > 0 && gear < 4)
      gear++;
    g_input.gear = static_cast<int8_t>(gear);
    // 4. The shifter's two axes for that gear.
    static constexpr uint8_t WITH_REVERSE[6][2] = {{16, 16},  {128, 64},  {208, 128},
                                                   {16, 128}, {208, 208}, {16, 208}};
    static constexpr uint8_t WITHOUT_REVERSE[5][2] = {
        {128, 208}, {208, 16}, {16, 16}, {208, 208}, {16, 208}};
    // Reverse left selected when the program stops offering it has no position without it:
    // the shifter stays where it was until the gear comes back into range.
    const uint8_t* axes = gear < lowest || gear > 4 ? nullptr
                          : reverse != 0            ? WITH_REVERSE[gear + 1]
                                                    : WITHOUT_REVERSE[gear];
    if (axes)
    {
      SetInputChannel(5, axes[0]);
      SetInputChannel(6, axes[1]);
    }
  }
  // 5. The gear straight to the game.
  const uint16_t word = static_cast<uint16_t>(static_cast<int16_t>(g_input.gear));
  WriteWork16(0x900D30, word);
  WriteWork16(0x900F68, word);
}

// ---- resets -----------------------------------------------------------------------------------
void BoardResetIoState()
{
  const uint32_t writes = g_ioPorts.port608000Writes;
  g_ioPorts = {};
  g_ioPorts.port608000Writes = writes;
}

void BoardResetSoundChannels()
{
  for (SoundChannelRecord& r : g_soundPort.channels)
    r = {0, 0, 0, 0x2000};
}

// ---- page 6 -----------------------------------------------------------------------------------
uint8_t Page6Read8(uint32_t a)
{
  if (a == 0x600000)
    return static_cast<uint8_t>(g_ioPorts.p0 >> 8);
  if (a == 0x600001)
    return static_cast<uint8_t>((g_input.channels[0] & 0xFF) | 0x18);
  BoardUnmappedAccess();
  return 0;
}

void Page6Write8(uint32_t, uint8_t)
{
  BoardUnmappedAccess();
}

uint16_t Page6Read16(uint32_t a)
{
  if (a == 0x600000)
    return g_ioPorts.p0;
  if (a >= 0x604000 && a < 0x604020 && (a & 1) == 0)
  {
    const uint32_t n = (a - 0x604000) / 2;
    return n < 8 ? g_ioPorts.latches6[n] : g_ioPorts.latches6[n - 8] == 0;
  }
  if (a == 0x608000 || a == 0x60C000)
    return 1;
  BoardUnmappedAccess();
  return 0;
}

void Page6Write16(uint32_t a, uint16_t v)
{
  if (a >= 0x604000 && a < 0x604020 && (a & 1) == 0)
  {
    const uint32_t n = (a - 0x604000) / 2;
    if (n < 8)
      g_ioPorts.latches6[n] = 0;
    else
      g_ioPorts.latches6[n - 8] = 1;
    return;
  }
  if (a == 0x608000)
  {
    g_ioPorts.port608000 = v;
    g_ioPorts.port608000Writes++;
    return;
  }
  if (a == 0x60C000)
  {
    g_ioPorts.port60C000 = v;
    return;
  }
  BoardUnmappedAccess();
}

// ---- page A -----------------------------------------------------------------------------------
namespace
{
// The latch behind offset o of 0xA00000 and whether the offset reads or writes its inverse:
// 0..8 latches 0..4, 0xC and 0xE latches 5 and 6; 0x12..0x18 and 0x1C, 0x1E the inverses of
// latches 1..6. -1 for the unmapped offsets.
int LatchA(uint32_t o, bool& inverse)
{
  inverse = false;
  if (o & 1)
    return -1;
  if (o <= 8)
    return static_cast<int>(o / 2);
  if (o == 0xC || o == 0xE)
    return static_cast<int>(o / 2 - 1);
  inverse = true;
  if (o >= 0x12 && o <= 0x18)
    return static_cast<int>((o - 0x10) / 2);
  if (o == 0x1C || o == 0x1E)
    return static_cast<int>((o - 0x10) / 2 - 1);
  return -1;
}
} // namespace

uint8_t PageARead8(uint32_t a)
{
  if (a == 0xA80000)
    return static_cast<uint8_t>(g_ioPorts.p1 >> 8);
  if (a == 0xA80001)
    return static_cast<uint8_t>(g_ioPorts.p1);
  BoardUnmappedAccess();
  return 0;
}

void PageAWrite8(uint32_t a, uint8_t v)
{
  if (a == 0xA80000)
    g_ioPorts.p1 = static_cast<uint16_t>(v << 8 | (g_ioPorts.p1 & 0xFF));
  else
    BoardUnmappedAccess();
}

uint16_t PageARead16(uint32_t a)
{
  if (a == 0xA80000)
    return g_ioPorts.p1;
  bool inverse;
  const int n = a >= 0xA00000 && a < 0xA00020 ? LatchA(a - 0xA00000, inverse) : -1;
  if (n < 0)
  {
    BoardUnmappedAccess();
    return 0;
  }
  return inverse ? g_ioPorts.latchesA[n] == 0 : g_ioPorts.latchesA[n];
}

void PageAWrite16(uint32_t a, uint16_t v)
{
  if (a == 0xA80000)
  {
    g_ioPorts.p1 = v;
    return;
  }
  bool inverse;
  const int n = a >= 0xA00000 && a < 0xA00020 ? LatchA(a - 0xA00000, inverse) : -1;
  if (n < 0)
  {
    BoardUnmappedAccess();
    return;
  }
  g_ioPorts.latchesA[n] = inverse ? 1 : 0;
}

// ---- page B: the converters -------------------------------------------------------------------
namespace
{
// The converter control byte: bit 3 samples 8-bit input (v AND 7) into W, bit 6 the 12-bit
// input ((v >> 4) AND 3) into X; bit 7 is X's bit 15 (a word write can only set it).
void ConverterControl(uint16_t v, bool byte_write)
{
  uint16_t& w = g_ioPorts.w;
  uint16_t& x = g_ioPorts.x;
  if (v & 8)
    w = static_cast<uint16_t>((w & 0xFF00) | InputChannelByte(2 + (v & 7)));
  if (v & 0x40)
    x = static_cast<uint16_t>((x & 0xF000) | InputChannelWord(10 + ((v >> 4) & 3)));
  if (v & 0x80)
    x |= 0x8000;
  else if (byte_write)
    x &= 0x7FFF;
}
} // namespace

uint8_t PageBRead8(uint32_t a)
{
  if (a == 0xB00000)
    return static_cast<uint8_t>(g_ioPorts.w >> 8);
  if (a == 0xB00001)
    return static_cast<uint8_t>(g_ioPorts.w);
  if (a == 0xB80001)
  {
    const uint16_t x = g_ioPorts.x;
    return static_cast<uint8_t>(x & 0x8000 ? (x >> 8) & 0xF : x & 0xFF);
  }
  BoardUnmappedAccess();
  return 0;
}

void PageBWrite8(uint32_t a, uint8_t v)
{
  if (a == 0xB00000)
    g_ioPorts.w = static_cast<uint16_t>(v << 8 | (g_ioPorts.w & 0xFF));
  else if (a == 0xB80001)
    ConverterControl(v, true);
  else
    BoardUnmappedAccess();
}

uint16_t PageBRead16(uint32_t a)
{
  if (a == 0xB00000)
    return g_ioPorts.w & 0xFF;
  if (a == 0xB80000)
    return g_ioPorts.x & 0xFFF;
  BoardUnmappedAccess();
  return 0;
}

void PageBWrite16(uint32_t a, uint16_t v)
{
  if (a == 0xB00000)
    g_ioPorts.w = v;
  else if (a == 0xB80000)
    ConverterControl(v, false);
  else
    BoardUnmappedAccess();
}

// ---- the 3D-pipeline DSP's port registers (0x818000-0x818FFF, repeating every 256 bytes) -------
uint16_t AdspPortRead16(uint32_t a)
{
  const uint32_t o = a & 0xFF;
  if (a < 0x819000 && !(o & 1))
  {
    if (o < 0x10)
      return g_adspPort.a[o / 2];
    if (o < 0x20)
      return g_adspPort.a[(o - 0x10) / 2] == 0;
    if (o == 0x2E)
      return g_adspPort.d[0];
    if (o == 0x40)
      return g_adspPort.d[1];
    if (o == 0x60)
      return g_adspPort.d[2];
  }
  BoardUnmappedAccess();
  return 0;
}

void AdspPortWrite16(uint32_t a, uint16_t v)
{
  const uint32_t o = a & 0xFF;
  if (a >= 0x819000 || (o & 1) || o > 0x60)
  {
    BoardUnmappedAccess();
    return;
  }
  if (o < 0x20)
  {
    const uint32_t n = (o & 0xF) / 2;
    const uint16_t value = o < 0x10 ? 0 : 1;
    g_adspPort.a[n] = value;
    // Latches 6 and 7 drive the halt word: 0 holds (bit 0) or resets (bit 4) the pipeline.
    if (n == 6)
      SetBit(g_adspPort.h, 0x01, value == 0);
    else if (n == 7)
      SetBit(g_adspPort.h, 0x10, value == 0);
    return;
  }
  if (o == 0x2E)
    g_adspPort.d[0] = v;
  else if (o == 0x40)
    g_adspPort.d[1] = v;
  else if (o == 0x60)
    g_adspPort.d[2] = v;
  else
    BoardUnmappedAccess();
}

// ---- the sound-board port ---------------------------------------------------------------------
namespace
{
SoundChannelRecord& SoundChannel(uint32_t n)
{
  return g_soundPort.channels[n & 0xFF];
}
} // namespace

void SoundPortWrite16(uint32_t a, uint16_t v)
{
  if (a == 0x840000 && v != 0)
  {
    if (g_soundPort.previousHigh == 0xA0)
    {
      // A parameter of the channel the previous command named.
      SoundChannelRecord& r = SoundChannel(g_soundPort.previousCommand);
      if (v & 0x400)
      {
        r.frequency = static_cast<int16_t>((v & 0x3FF) * 12);
        r.flags |= SOUND_FREQUENCY;
      }
      else
      {
        r.volume = static_cast<int16_t>((v & 0x3FF) / 64);
        r.flags |= SOUND_VOLUME;
      }
    }
    else
    {
      const uint32_t c = v >> 8;
      const uint32_t n = v & 0xFF;
      SoundChannelRecord& all = g_soundPort.channels[0];
      if (c == 0xB0 && n == 0x76)
      {
        all.flags = SOUND_START;
      }
      else if (c == 0x90 || c == 0xFA)
      {
        if (n < 16)
          SoundChannel(n + 16).flags |= SOUND_START | SOUND_RESTART;
        else
          SoundChannel(n).flags |=
              all.flags == SOUND_START ? SOUND_START | SOUND_RESTART : SOUND_START;
      }
      else if (c == 0x80 || c == 0xFC)
      {
        SoundChannelRecord& r = SoundChannel(n < 16 ? n + 16 : n);
        if (r.flags != 0)
          r.flags = SOUND_STOP;
      }
    }
  }
  else if (a == 0x84C000)
  {
    g_soundPort.channels[0].flags = SOUND_START;
  }
  g_soundPort.previousCommand = v;
  g_soundPort.previousHigh = v >> 8;
}
