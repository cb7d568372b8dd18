// controls.h -- the cabinet's controls: switches and coin inputs (DIAG, MISC, INPUTS), the
// analog converter with pedals and the steering wheel, whose motor turns it against its
// spring unless the player holds it. Input is the host's pad state through a map
// (docs/board.md), read at every retrace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/bus/board.h"

namespace board
{
// What a pad button can drive.
enum class Control : uint8_t
{
  Abort,
  Reverse,
  Tilt,
  TestMode,
  Service,
  Coin1,
  Coin2,
  Coin3,
  Coin4,
  Bill,
  View1,
  View2,
  View3,
  Music,
  Track1,
  Track2,
  Track3,
  Track4,
  Gear1,
  Gear2,
  Gear3,
  Gear4,
  VolUp,
  VolDown,
  Join,
  Test, // the test switch (DIAG bit 0)
  Diag1,
  Diag2,
  Diag3,
  Diag4,
  Diag5,
  Diag6,
  Diag7,
  Diag8,
  Diag9,
  Diag10,
  Diag11,
  Diag12,
  Diag13,
  Diag14,
  Diag15,
  ShiftUp,
  ShiftDown, // the sequential shifter: gears 0 (none) to 4
  Gas,
  Brake,
  Clutch,
  SteerLeft,
  SteerRight,
  Count
};

struct Binding
{
  uint8_t port;    // pad port 0 or 1
  uint16_t button; // console/host's PAD_* mask
  Control control;
};

// The default map (docs/board.md).
std::vector<Binding> DefaultBoardMap();
// Reads a map text over `map`: lines "CONTROL PORT BUTTON" (ABORT 0 CROSS). A control the text
// names loses its default buttons. Bad lines are reported ("board: map NAME:LINE: reason (line
// ignored)"); returns how many there were.
int ApplyBoardMap(std::string_view text, const std::string& name, std::vector<Binding>& map);

// Converter counts.
constexpr uint8_t PEDAL_UP = 0x18, PEDAL_DOWN = 0xE8, WHEEL_CENTRE = 0x80;
// Converter channels.
constexpr uint32_t ADC_POT0 = 0x08, ADC_GAS = 0x0C, ADC_BRAKE = 0x0D, ADC_CLUTCH = 0x0E,
                   ADC_WHEEL = 0x0F;

class Controls
{
public:
  explicit Controls(Board& board);

  // Register values (switches active low, bits 16-31 clear).
  uint32_t Diag() const;
  uint32_t Misc() const;
  uint32_t Inputs() const;
  void ConverterSelect(uint32_t channel);
  uint32_t ConverterResult() const { return m_result; }
  // The wheel's force byte (signed: positive turns it clockwise, toward 255).
  void SetForce(int8_t force);
  // Reads the pad state of this retrace and moves the wheel by one retrace's time.
  void OnRetrace(uint64_t field);
  uint8_t Wheel() const;
  int Gear() const { return m_gear; }

private:
  uint8_t Sample(uint32_t channel) const;
  bool Held(Control c) const { return m_held[size_t(c)]; }

  Board& m_board;
  std::vector<Binding> m_map;
  bool m_held[size_t(Control::Count)] = {};
  bool m_was_held[size_t(Control::Count)] = {};
  uint32_t m_diag_switches = 0;
  int m_stick_x = WHEEL_CENTRE; // left stick of pad 0
  int m_stick_y = 0x80;         // right stick of pad 0: up gas, down brake
  uint8_t m_pressure_gas = 0, m_pressure_brake = 0;
  double m_wheel = WHEEL_CENTRE;
  int8_t m_force = 0;
  int m_gear = 0;
  uint32_t m_result = 0;
};
} // namespace board
