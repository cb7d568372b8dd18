// pads.h -- the simulated controllers: two controller ports, a multitap per port, DualShock 2
// pads with their modes and actuators, and the per-field transfer into each open port's area.
//
// The pad and multitap libraries (console/ee/pad.h, mtap.h) drive it; the field hook feeds it
// the host's controller state once per vertical blank through Update. Tests create their own.
#pragma once

#include "console/host/backend.h"

#include <cstdint>
#include <mutex>

namespace console::hw
{
constexpr int PAD_PORTS = host::MAX_PORTS;
constexpr int PAD_SLOTS = host::MAX_SLOTS;

// What the pad library reports for a port and slot.
enum PadState : int
{
  PAD_STATE_DISCONN = 0,  // no controller
  PAD_STATE_FINDPAD = 1,  // a controller was plugged in (or the port opened): looking for it
  PAD_STATE_FINDCTP1 = 2, // no analog controller found (never reported by these pads)
  PAD_STATE_EXECCMD = 5,  // a mode or actuator command is running
  PAD_STATE_STABLE = 6,   // ready to read
};

// Identifiers of the controller's current mode.
constexpr int PAD_ID_DIGITAL = 4;
constexpr int PAD_ID_ANALOG = 7;

// The terminal byte (byte 1 of the read data): kind in the high nibble, data half-words in the
// low one.
constexpr uint8_t PAD_TERMINAL_DIGITAL = 0x41;
constexpr uint8_t PAD_TERMINAL_ANALOG = 0x73;
constexpr uint8_t PAD_TERMINAL_PRESSURE = 0x79;

// The read data as a port's area receives it each field.
constexpr int PAD_DATA_SIZE = 32;
constexpr int PAD_AREA_SIZE = 256;
constexpr int PAD_AREA_ALIGN = 64;
// Byte offsets in the read data.
enum PadDataOffset : int
{
  PAD_DATA_STATUS = 0,     // 0: the transfer succeeded
  PAD_DATA_TERMINAL = 1,   // PAD_TERMINAL_*
  PAD_DATA_BUTTONS_HI = 2, // buttons 0x8000..0x0100, 0 = held
  PAD_DATA_BUTTONS_LO = 3, // buttons 0x0080..0x0001, 0 = held
  PAD_DATA_RX = 4,
  PAD_DATA_RY = 5,
  PAD_DATA_LX = 6,
  PAD_DATA_LY = 7,
  PAD_DATA_PRESSURE = 8, // 12 bytes in host::PRESSURE_BUTTONS order (pressure mode only)
};

// Fields a controller spends in each not-ready state.
constexpr int PAD_FIND_FIELDS = 2;    // FINDPAD after a plug or a port open
constexpr int PAD_COMMAND_FIELDS = 2; // EXECCMD after a mode, pressure or alignment command

constexpr int PAD_ACTUATORS = 6;
constexpr uint8_t PAD_ACT_UNUSED = 0xFF;

// The motors of one pad as its actuator alignment and last direct values set them.
struct PadMotors
{
  bool small_on = false; // actuator 0: on/off
  uint8_t large = 0;     // actuator 1: 0-255
  bool operator==(const PadMotors&) const = default;
};

class Pads
{
public:
  Pads();

  // Once per field (the field number is the hook's; the device counts fields itself): takes
  // the host's controller state, moves plug and not-ready states on and writes each open
  // port's read data into its area.
  void Update(uint64_t field, const host::InputState& input);

  // --- the pad library's side ---------------------------------------------------------------
  // Registers the area (PAD_AREA_SIZE bytes, the caller checked it) that receives the port's
  // data; the controller is looked for again. False when the port is already open.
  bool OpenPort(int port, int slot, uint8_t* area);
  // False when the port was not open.
  bool ClosePort(int port, int slot);
  bool IsOpen(int port, int slot) const;
  int State(int port, int slot) const;
  // Copies the data last transferred into the port's area; 0 when the port is not open or no
  // controller answers, else PAD_DATA_SIZE.
  int Read(int port, int slot, uint8_t out[PAD_DATA_SIZE]) const;
  // PAD_ID_DIGITAL / PAD_ID_ANALOG, or 0 when no controller answers.
  int CurrentId(int port, int slot) const;
  // Commands accepted only while the pad is stable (else false). Main mode 1 is analog, 0
  // digital; lock 3 locks the mode against the controller's own mode button, other values
  // unlock it. Pressure mode needs analog mode.
  bool SetMainMode(int port, int slot, int mode, int lock);
  bool SetPressureMode(int port, int slot, bool on);
  bool SetActAlign(int port, int slot, const uint8_t align[PAD_ACTUATORS]);
  bool SetActDirect(int port, int slot, const uint8_t values[PAD_ACTUATORS]);
  // Every port closed, multitap ports too (the library's end).
  void CloseAll();

  // --- the multitap library's side ----------------------------------------------------------
  bool OpenMultitap(int port);  // false when already open
  bool CloseMultitap(int port); // false when not open
  bool IsMultitapOpen(int port) const;
  bool IsMultitapAttached(int port) const;

  // --- what the host sees ---------------------------------------------------------------------
  PadMotors Motors(int port, int slot) const;
  // The last direct actuator values a program sent, as recorded.
  void LastDirect(int port, int slot, uint8_t out[PAD_ACTUATORS]) const;

  // Test API: the controller's own mode button (digital <-> analog unless locked).
  void PressModeButton(int port, int slot);

  static bool ValidPort(int port, int slot);

private:
  struct Slot
  {
    bool present = false; // a controller answers on this port and slot
    host::PadInput input;
    uint8_t* area = nullptr;
    bool open = false;
    int find_fields = 0;
    int command_fields = 0;
    bool analog = false;
    bool locked = false;
    bool pressure = false;
    uint8_t align[PAD_ACTUATORS];
    uint8_t direct[PAD_ACTUATORS];
  };

  void ResetController(Slot& s);
  void BuildData(const Slot& s, uint8_t out[PAD_DATA_SIZE]) const;
  int StateLocked(const Slot& s) const;
  Slot* Stable(int port, int slot);

  mutable std::mutex m_mutex;
  Slot m_slots[PAD_PORTS][PAD_SLOTS];
  bool m_multitap_attached[PAD_PORTS] = {};
  bool m_multitap_open[PAD_PORTS] = {};
};

// The controllers of this process, fed by the pad libraries' field hook.
Pads& ProcessPads();
} // namespace console::hw
