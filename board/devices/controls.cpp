// controls.cpp -- switches, converter, pedals, the wheel's motor, and the pad map.
#include "board/devices/controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include <cstdio>

#include "console/base/log.h"
#include "console/base/settings.h"
#include "console/host/backend.h"
#include "console/host/input_queue.h"

namespace board
{
namespace
{
namespace host = console::host;

// Names the register word a control shows up in. IN_NONE controls appear in none of them: the
// shifter, pedals and steering act through OnRetrace and Sample instead.
enum Port : uint8_t
{
  IN_DIAG,
  IN_MISC,
  IN_INPUTS,
  IN_NONE,
};
// The name is what a map line is matched against, in capitals; the bit is the one that reads 0
// while the control is held.
struct ControlInfo
{
  const char* name;
  Port port;
  uint8_t bit;
};
// In Control's order.
constexpr ControlInfo CONTROLS[] = {
    {"ABORT", IN_MISC, 2},      {"REVERSE", IN_MISC, 5},    {"TILT", IN_MISC, 3},
    {"TEST_MODE", IN_MISC, 4},  {"SERVICE", IN_MISC, 6},    {"COIN1", IN_MISC, 0},
    {"COIN2", IN_MISC, 1},      {"COIN3", IN_MISC, 7},      {"COIN4", IN_MISC, 8},
    {"BILL", IN_MISC, 15},      {"VIEW1", IN_INPUTS, 0},    {"VIEW2", IN_INPUTS, 1},
    {"VIEW3", IN_INPUTS, 2},    {"MUSIC", IN_INPUTS, 3},    {"TRACK1", IN_INPUTS, 4},
    {"TRACK2", IN_INPUTS, 5},   {"TRACK3", IN_INPUTS, 6},   {"TRACK4", IN_INPUTS, 7},
    {"GEAR1", IN_INPUTS, 8},    {"GEAR2", IN_INPUTS, 9},    {"GEAR3", IN_INPUTS, 10},
    {"GEAR4", IN_INPUTS, 11},   {"VOL_UP", IN_INPUTS, 12},  {"VOL_DOWN", IN_INPUTS, 13},
    {"JOIN", IN_INPUTS, 15},    {"TEST", IN_DIAG, 0},       {"DIAG1", IN_DIAG, 1},
    {"DIAG2", IN_DIAG, 2},      {"DIAG3", IN_DIAG, 3},      {"DIAG4", IN_DIAG, 4},
    {"DIAG5", IN_DIAG, 5},      {"DIAG6", IN_DIAG, 6},      {"DIAG7", IN_DIAG, 7},
    {"DIAG8", IN_DIAG, 8},      {"DIAG9", IN_DIAG, 9},      {"DIAG10", IN_DIAG, 10},
    {"DIAG11", IN_DIAG, 11},    {"DIAG12", IN_DIAG, 12},    {"DIAG13", IN_DIAG, 13},
    {"DIAG14", IN_DIAG, 14},    {"DIAG15", IN_DIAG, 15},    {"SHIFT_UP", IN_NONE, 0},
    {"SHIFT_DOWN", IN_NONE, 0}, {"GAS", IN_NONE, 0},        {"BRAKE", IN_NONE, 0},
    {"CLUTCH", IN_NONE, 0},     {"STEER_LEFT", IN_NONE, 0}, {"STEER_RIGHT", IN_NONE, 0},
};
// The table is indexed by Control. This checks the count but not the order, so a new control must
// go at the same place in both lists.
static_assert(std::size(CONTROLS) == size_t(Control::Count));

// The wheel: a force byte of f holds it f x WHEEL_GAIN counts off centre against its spring,
// reached with this time constant; a held wheel goes where the player puts it.
constexpr double WHEEL_GAIN = 4.2;
// In each retrace of 1/60 s the wheel covers 1 - exp(-1/15), about 6.4%, of what is left to its
// rest position.
constexpr double WHEEL_SECONDS = 0.25;
// This is 6 counts a retrace, so from the centre at 128 the right stop at 255 is reached in 22
// retraces.
constexpr double STEER_COUNTS_PER_SECOND = 360;
constexpr int STICK_DEAD = 8;

// Starts with all 16 switches open and clears one bit for each held control of this port: COIN1
// alone gives 0xFFFE in the MISC word.
uint32_t Word(const bool* held, Port port)
{
  uint32_t word = 0xFFFF;
  for (size_t i = 0; i < size_t(Control::Count); i++)
    if (CONTROLS[i].port == port && held[i])
      word &= ~(1u << CONTROLS[i].bit);
  return word;
}

std::string Upper(std::string_view s)
{
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  for (char& c : out)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
} // namespace

std::vector<Binding> DefaultBoardMap()
{
  using C = Control;
  // A control may stand here more than once, as Gas does on UP and R2; either button then holds
  // it.
  return {
      {0, host::PAD_LEFT, C::SteerLeft},  {0, host::PAD_RIGHT, C::SteerRight},
      {0, host::PAD_UP, C::Gas},          {0, host::PAD_DOWN, C::Brake},
      {0, host::PAD_R2, C::Gas},          {0, host::PAD_L2, C::Brake},
      {0, host::PAD_CROSS, C::Abort},     {0, host::PAD_CIRCLE, C::Reverse},
      {0, host::PAD_SQUARE, C::View1},    {0, host::PAD_TRIANGLE, C::View2},
      {0, host::PAD_L3, C::View3},        {0, host::PAD_R3, C::Music},
      {0, host::PAD_L1, C::ShiftDown},    {0, host::PAD_R1, C::ShiftUp},
      {0, host::PAD_START, C::Test},      {0, host::PAD_SELECT, C::Coin1},
      {1, host::PAD_UP, C::Track1},       {1, host::PAD_RIGHT, C::Track2},
      {1, host::PAD_DOWN, C::Track3},     {1, host::PAD_LEFT, C::Track4},
      {1, host::PAD_CROSS, C::Join},      {1, host::PAD_CIRCLE, C::Tilt},
      {1, host::PAD_SQUARE, C::TestMode}, {1, host::PAD_TRIANGLE, C::Service},
      {1, host::PAD_L1, C::VolDown},      {1, host::PAD_R1, C::VolUp},
      {1, host::PAD_SELECT, C::Coin2},    {1, host::PAD_L2, C::Coin3},
      {1, host::PAD_R2, C::Coin4},        {1, host::PAD_START, C::Bill},
      {1, host::PAD_L3, C::Clutch},
  };
}

int ApplyBoardMap(std::string_view text, const std::string& name, std::vector<Binding>& map)
{
  int bad = 0, line_no = 0;
  // Remembers which controls have lost their earlier bindings, so that a second line for the same
  // control adds a button instead of replacing the first.
  std::vector<bool> renamed(size_t(Control::Count), false);
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);)
  {
    line_no++;
    // Without a '#', find returns npos and substr keeps the whole line. A line left blank has no
    // first word and is skipped without counting as bad.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string control, port, button, extra;
    if (!(words >> control))
      continue;
    const auto fail = [&](const std::string& why)
    {
      std::fprintf(stderr, "board: map %s:%d: %s (line ignored)\n", name.c_str(), line_no,
                   why.c_str());
      bad++;
    };
    size_t c = 0;
    while (c < size_t(Control::Count) && Upper(control) != CONTROLS[c].name)
      c++;
    if (c == size_t(Control::Count))
    {
      fail("\"" + control + "\" is not a control of the cabinet");
      continue;
    }
    // A missing word or an unknown button both end as mask 0, so one test catches them. Reading a
    // fourth word must fail, or the line has too much on it.
    const uint16_t mask = (words >> port >> button) ? host::ButtonFromName(button) : 0;
    if ((port != "0" && port != "1") || !mask || (words >> extra))
    {
      fail("use CONTROL PORT BUTTON, PORT 0 or 1 and BUTTON a pad button (CROSS, L2, UP ...)");
      continue;
    }
    // The old bindings go only after the line has passed every check, so a bad line leaves the
    // control's buttons alone.
    if (!renamed[c])
    {
      std::erase_if(map, [c](const Binding& b) { return size_t(b.control) == c; });
      renamed[c] = true;
    }
    map.push_back({uint8_t(port[0] - '0'), mask, Control(c)});
  }
  return bad;
}

Controls::Controls(Board& board) : m_board(board), m_map(DefaultBoardMap())
{
  // Bit 0 is masked off because it is the test switch, which only the map can hold.
  m_diag_switches = uint32_t(console::GetSettingInt("BOARD_DIAG_SWITCHES")) & 0xFFFE;
  if (const std::string path = console::GetSetting("BOARD_MAP"); !path.empty())
  {
    // A map is a few dozen lines; a device that never ends must not fill the host's memory.
    constexpr size_t MAX_MAP_BYTES = 1 << 20;
    std::string text, why;
    if (!console::ReadSettingFile(path, MAX_MAP_BYTES, text, why))
      std::fprintf(stderr, "board: map %s %s; the default map stays\n", path.c_str(), why.c_str());
    else
      ApplyBoardMap(text, path, m_map);
  }
}

uint32_t Controls::Diag() const
{
  // A switch set in the setting reads low just like a held one: with 0x0006 and nothing held the
  // word is 0xFFF9.
  return Word(m_held, IN_DIAG) & ~m_diag_switches;
}

uint32_t Controls::Misc() const
{
  return Word(m_held, IN_MISC);
}

uint32_t Controls::Inputs() const
{
  bool held[size_t(Control::Count)];
  // Works on a copy so that the shifter's gear can be added without marking it as held by a
  // button. Gear 2 sets Gear2 and clears bit 9, giving 0xFDFF. Gear1 to Gear4 must stay
  // consecutive for this sum.
  std::copy(std::begin(m_held), std::end(m_held), held);
  if (m_gear > 0)
    held[size_t(Control::Gear1) + size_t(m_gear - 1)] = true;
  return Word(held, IN_INPUTS);
}

uint8_t Controls::Wheel() const
{
  return uint8_t(std::clamp(std::lround(m_wheel), 0L, 255L));
}

uint8_t Controls::Sample(uint32_t channel) const
{
  const auto pedal = [](bool full, int analog)
  {
    // Scales 0 to 255 onto the pedal's travel in whole counts: 128 gives 0x18 + 208 * 128 / 255 =
    // 24 + 104 = 128. A held button counts as full travel.
    const int amount = full ? 255 : std::clamp(analog, 0, 255);
    return uint8_t(PEDAL_UP + (PEDAL_DOWN - PEDAL_UP) * amount / 255);
  };
  switch (channel)
  {
  case ADC_GAS:
    // The stronger of trigger and stick wins. A stick at 0x40 gives (128 - 64) * 2 = 128; on the
    // brake's side the result is negative and the clamp makes it 0.
    return pedal(Held(Control::Gas), std::max<int>(m_pressure_gas, (0x80 - m_stick_y) * 2));
  case ADC_BRAKE:
    return pedal(Held(Control::Brake), std::max<int>(m_pressure_brake, (m_stick_y - 0x80) * 2));
  case ADC_CLUTCH:
    return pedal(Held(Control::Clutch), 0);
  case ADC_WHEEL:
    return Wheel();
  default:
    return WHEEL_CENTRE; // the spare pots rest at mid travel
  }
}

void Controls::ConverterSelect(uint32_t channel)
{
  if (channel < ADC_POT0 || channel > ADC_WHEEL)
  {
    m_board.Trace(TRACE_REGS, "converter: channel 0x%02x does not exist; result 0", channel);
    m_result = 0;
    return;
  }
  // The sample is taken at the select and kept, so reading the result later gives the value of
  // that moment until the next select.
  m_result = Sample(channel);
}

void Controls::SetForce(int8_t force)
{
  if (force == m_force)
    return;
  m_force = force;
  // The strength is twice the force's size, whichever its direction: -64 gives 128, and -128 would
  // give 256, hence the cap.
  host::SetRumble(0, 0, false, uint8_t(std::min(255, std::abs(int(force)) * 2)));
}

void Controls::OnRetrace(uint64_t field)
{
  const host::InputState& in = host::PollInput(field);
  const host::PadInput* pads[2] = {&in.pads[0][0], &in.pads[1][0]};
  // The old state must be saved before it is cleared, since the shifter below compares the two.
  std::copy(std::begin(m_held), std::end(m_held), m_was_held);
  std::fill(std::begin(m_held), std::end(m_held), false);
  for (const Binding& b : m_map)
    if (pads[b.port]->connected && (pads[b.port]->buttons & b.button))
      m_held[size_t(b.control)] = true;
  const host::PadInput& pad = *pads[0];
  m_stick_x = pad.lx;
  m_stick_y = pad.ry;
  // These pressures and the sticks come straight from pad 0 and do not pass through the map.
  m_pressure_gas = pad.pressure[11];   // R2
  m_pressure_brake = pad.pressure[10]; // L2
  // Shifts on the press only, so a held button moves one gear, and the gear stops at 4 and at 0.
  if (Held(Control::ShiftUp) && !m_was_held[size_t(Control::ShiftUp)])
    m_gear = std::min(m_gear + 1, 4);
  if (Held(Control::ShiftDown) && !m_was_held[size_t(Control::ShiftDown)])
    m_gear = std::max(m_gear - 1, 0);

  // The wheel, over one retrace.
  const double dt = 1.0 / 60;
  // The stick places the wheel directly once it is more than 8 counts off centre; the steering
  // buttons come next, and the spring acts only when neither does. Both buttons together cancel
  // out and leave it to the spring.
  if (std::abs(m_stick_x - int(WHEEL_CENTRE)) > STICK_DEAD)
    m_wheel = m_stick_x;
  else if (Held(Control::SteerLeft) != Held(Control::SteerRight))
    m_wheel += (Held(Control::SteerLeft) ? -1 : 1) * STEER_COUNTS_PER_SECOND * dt;
  else
  {
    // A force of 10 rests at 128 + 42 = 170. Large forces rest beyond the range, 127 at about 661,
    // and pull the wheel against its stop.
    const double rest = WHEEL_CENTRE + m_force * WHEEL_GAIN;
    m_wheel += (rest - m_wheel) * (1 - std::exp(-dt / WHEEL_SECONDS));
  }
  // Clamping the stored position, not just the value read, keeps the wheel from having to come
  // back from far outside before it moves again.
  m_wheel = std::clamp(m_wheel, 0.0, 255.0);
}
} // namespace board
