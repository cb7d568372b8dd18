// pads.cpp -- the simulated controllers and multitaps: plug states, modes, actuators, read data.
#include "console/hw/pads.h"

#include <cstring>

namespace console::hw
{
// Slot gives align and direct no initial values, so each slot needs this reset before Motors or
// LastDirect can read them.
Pads::Pads()
{
  for (auto& port : m_slots)
    for (Slot& s : port)
      ResetController(s);
}

// Takes no lock, so methods already holding the non-recursive m_mutex can call it before indexing
// m_slots.
bool Pads::ValidPort(int port, int slot)
{
  return port >= 0 && port < PAD_PORTS && slot >= 0 && slot < PAD_SLOTS;
}

// A controller that was just plugged in starts as the hardware does: digital, unlocked, no
// pressure mode, motors off.
void Pads::ResetController(Slot& s)
{
  // Leaves open and area alone, so a replugged controller keeps feeding the area its port
  // registered.
  s.analog = false;
  s.locked = false;
  s.pressure = false;
  s.command_fields = 0;
  // 0xFF matches neither motor number in Motors, so nothing turns until SetActAlign supplies a
  // mapping.
  std::memset(s.align, PAD_ACT_UNUSED, sizeof s.align);
  std::memset(s.direct, 0, sizeof s.direct);
}

void Pads::Update(uint64_t /*field*/, const host::InputState& input)
{
  std::lock_guard lock(m_mutex);
  for (int p = 0; p < PAD_PORTS; p++)
  {
    const bool attached = input.multitap[p];
    // Attaching or removing a multitap means pulling the controller out of the port.
    const bool tap_changed = attached != m_multitap_attached[p];
    m_multitap_attached[p] = attached;
    for (int sl = 0; sl < PAD_SLOTS; sl++)
    {
      Slot& s = m_slots[p][sl];
      // Counters age before the plug check below. A controller found in this call therefore leaves
      // with the full 2, drops to 1 and then 0 on the next two calls, and shows FINDPAD for two
      // fields.
      if (s.find_fields > 0)
        s.find_fields--;
      if (s.command_fields > 0)
        s.command_fields--;
      // Slot 0 works without a multitap; the others need one both attached by the host and opened
      // by the program.
      const bool reachable = sl == 0 || (attached && m_multitap_open[p]);
      const bool present = reachable && input.pads[p][sl].connected;
      // Slot 0 can look present before and after a multitap change, so the change itself must
      // count as a replug. The other slots lose or gain presence with the multitap and need no
      // such case.
      if (present && (!s.present || (tap_changed && sl == 0)))
      {
        ResetController(s);
        s.find_fields = PAD_FIND_FIELDS;
      }
      if (!present)
      {
        s.find_fields = 0;
        s.command_fields = 0;
      }
      s.present = present;
      // Stored for closed ports too, so OpenPort can build data without waiting for the next
      // field.
      s.input = input.pads[p][sl];
      // An open slot has a non-null area: OpenPort refuses null, and closing clears both together.
      if (s.open && s.present)
        BuildData(s, s.area);
    }
  }
}

void Pads::BuildData(const Slot& s, uint8_t out[PAD_DATA_SIZE]) const
{
  std::memset(out, 0, PAD_DATA_SIZE);
  out[PAD_DATA_STATUS] = 0;
  out[PAD_DATA_TERMINAL] = !s.analog    ? PAD_TERMINAL_DIGITAL
                           : s.pressure ? PAD_TERMINAL_PRESSURE
                                        : PAD_TERMINAL_ANALOG;
  // Buttons are sent active low: with only 0x0001 held the inverted value is 0xFFFE, giving 0xFF
  // in the high byte and 0xFE in the low one.
  const uint16_t inverted = static_cast<uint16_t>(~s.input.buttons);
  out[PAD_DATA_BUTTONS_HI] = static_cast<uint8_t>(inverted >> 8);
  out[PAD_DATA_BUTTONS_LO] = static_cast<uint8_t>(inverted & 0xFF);
  // Digital mode sends no stick bytes; they read as centred rather than as garbage.
  out[PAD_DATA_RX] = s.analog ? s.input.rx : 0x80;
  out[PAD_DATA_RY] = s.analog ? s.input.ry : 0x80;
  out[PAD_DATA_LX] = s.analog ? s.input.lx : 0x80;
  out[PAD_DATA_LY] = s.analog ? s.input.ly : 0x80;
  // In other modes the pressure bytes keep the zeros from the memset.
  if (s.analog && s.pressure)
  {
    for (int i = 0; i < host::PRESSURE_COUNT; i++)
    {
      uint8_t v = s.input.pressure[i];
      // Input that only says "held" reads as fully pressed.
      if (v == 0 && (s.input.buttons & host::PRESSURE_BUTTONS[i]))
        v = 0xFF;
      out[PAD_DATA_PRESSURE + i] = v;
    }
  }
}

// The area stays the caller's memory and must remain valid until ClosePort or CloseAll, because
// Update writes into it every field while a controller is present.
bool Pads::OpenPort(int port, int slot, uint8_t* area)
{
  std::lock_guard lock(m_mutex);
  if (!ValidPort(port, slot) || !area)
    return false;
  Slot& s = m_slots[port][slot];
  if (s.open)
    return false;
  s.open = true;
  s.area = area;
  std::memset(area, 0, PAD_AREA_SIZE);
  if (s.present)
  {
    s.find_fields = PAD_FIND_FIELDS;
    BuildData(s, area);
  }
  return true;
}

bool Pads::ClosePort(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  if (!ValidPort(port, slot) || !m_slots[port][slot].open)
    return false;
  Slot& s = m_slots[port][slot];
  // Mode, lock and alignment survive a close, so reopening finds the controller as it was left.
  s.open = false;
  s.area = nullptr;
  std::memset(s.direct, 0, sizeof s.direct); // a closed port drives no motor
  return true;
}

void Pads::CloseAll()
{
  // Clears the slots directly, since calling ClosePort here would lock m_mutex a second time.
  std::lock_guard lock(m_mutex);
  for (auto& port : m_slots)
    for (Slot& s : port)
    {
      s.open = false;
      s.area = nullptr;
      std::memset(s.direct, 0, sizeof s.direct);
    }
  for (bool& open : m_multitap_open)
    open = false;
}

bool Pads::IsOpen(int port, int slot) const
{
  std::lock_guard lock(m_mutex);
  return ValidPort(port, slot) && m_slots[port][slot].open;
}

// The caller must hold m_mutex. Finding outranks a running command, as both counters can be
// nonzero after PressModeButton.
int Pads::StateLocked(const Slot& s) const
{
  if (!s.open || !s.present)
    return PAD_STATE_DISCONN;
  // FINDCTP1 is where the library rests with no analog controller found; a controller being
  // found stays in FINDPAD, so a program that starts quickly never takes it for a missing one.
  if (s.find_fields > 0)
    return PAD_STATE_FINDPAD;
  if (s.command_fields > 0)
    return PAD_STATE_EXECCMD;
  return PAD_STATE_STABLE;
}

int Pads::State(int port, int slot) const
{
  std::lock_guard lock(m_mutex);
  return ValidPort(port, slot) ? StateLocked(m_slots[port][slot]) : PAD_STATE_DISCONN;
}

int Pads::Read(int port, int slot, uint8_t out[PAD_DATA_SIZE]) const
{
  std::lock_guard lock(m_mutex);
  if (!ValidPort(port, slot))
    return 0;
  const Slot& s = m_slots[port][slot];
  // The counters are not consulted, so data is also copied during FINDPAD and EXECCMD. A return of
  // 0 leaves out untouched.
  if (!s.open || !s.present)
    return 0;
  std::memcpy(out, s.area, PAD_DATA_SIZE);
  return PAD_DATA_SIZE;
}

int Pads::CurrentId(int port, int slot) const
{
  std::lock_guard lock(m_mutex);
  if (!ValidPort(port, slot))
    return 0;
  const Slot& s = m_slots[port][slot];
  if (StateLocked(s) == PAD_STATE_DISCONN)
    return 0;
  return s.analog ? PAD_ID_ANALOG : PAD_ID_DIGITAL;
}

// The caller must hold m_mutex for as long as it uses the returned pointer.
Pads::Slot* Pads::Stable(int port, int slot)
{
  if (!ValidPort(port, slot))
    return nullptr;
  Slot& s = m_slots[port][slot];
  return StateLocked(s) == PAD_STATE_STABLE ? &s : nullptr;
}

bool Pads::SetMainMode(int port, int slot, int mode, int lock_mode)
{
  std::lock_guard lock(m_mutex);
  Slot* s = Stable(port, slot);
  if (!s || (mode != 0 && mode != 1))
    return false;
  s->analog = mode == 1;
  // Pressure mode must not outlast analog mode, or a later return to analog would bring it back
  // unasked.
  if (!s->analog)
    s->pressure = false;
  s->locked = lock_mode == 3;
  // Makes Stable refuse further commands until two Updates have counted this down.
  s->command_fields = PAD_COMMAND_FIELDS;
  return true;
}

bool Pads::SetPressureMode(int port, int slot, bool on)
{
  std::lock_guard lock(m_mutex);
  Slot* s = Stable(port, slot);
  if (!s || !s->analog)
    return false;
  s->pressure = on;
  s->command_fields = PAD_COMMAND_FIELDS;
  return true;
}

bool Pads::SetActAlign(int port, int slot, const uint8_t align[PAD_ACTUATORS])
{
  std::lock_guard lock(m_mutex);
  Slot* s = Stable(port, slot);
  if (!s)
    return false;
  std::memcpy(s->align, align, PAD_ACTUATORS);
  s->command_fields = PAD_COMMAND_FIELDS;
  return true;
}

bool Pads::SetActDirect(int port, int slot, const uint8_t values[PAD_ACTUATORS])
{
  std::lock_guard lock(m_mutex);
  if (!ValidPort(port, slot))
    return false;
  Slot& s = m_slots[port][slot];
  // Needs no stable state and starts no command, so motor values can change every field, even
  // during EXECCMD.
  if (!s.open || !s.present)
    return false;
  std::memcpy(s.direct, values, PAD_ACTUATORS);
  return true;
}

PadMotors Pads::Motors(int port, int slot) const
{
  std::lock_guard lock(m_mutex);
  // Starts with both motors off, which is also the answer for an invalid, closed or empty port.
  PadMotors m;
  if (!ValidPort(port, slot))
    return m;
  const Slot& s = m_slots[port][slot];
  if (!s.open || !s.present)
    return m;
  // The alignment says which direct byte drives which motor: 0 the small, 1 the large one.
  for (int i = 0; i < PAD_ACTUATORS; i++)
  {
    // With align {0, 1, 0xFF...} and direct {1, 200, ...} the result is small on, large 200.
    // Several entries for the small motor are ORed; for the large one the last wins.
    if (s.align[i] == 0)
      m.small_on = m.small_on || s.direct[i] != 0;
    else if (s.align[i] == 1)
      m.large = s.direct[i];
  }
  return m;
}

void Pads::LastDirect(int port, int slot, uint8_t out[PAD_ACTUATORS]) const
{
  std::lock_guard lock(m_mutex);
  std::memset(out, 0, PAD_ACTUATORS);
  if (ValidPort(port, slot))
    std::memcpy(out, m_slots[port][slot].direct, PAD_ACTUATORS);
}

void Pads::PressModeButton(int port, int slot)
{
  std::lock_guard lock(m_mutex);
  if (!ValidPort(port, slot))
    return;
  Slot& s = m_slots[port][slot];
  // Works on a closed port and during FINDPAD; only absence or the lock stops it.
  if (!s.present || s.locked)
    return;
  s.analog = !s.analog;
  if (!s.analog)
    s.pressure = false;
  s.command_fields = PAD_COMMAND_FIELDS;
}

bool Pads::OpenMultitap(int port)
{
  std::lock_guard lock(m_mutex);
  if (port < 0 || port >= PAD_PORTS || m_multitap_open[port])
    return false;
  // The slots behind the multitap become reachable at the next Update, not here.
  m_multitap_open[port] = true;
  return true;
}

bool Pads::CloseMultitap(int port)
{
  std::lock_guard lock(m_mutex);
  if (port < 0 || port >= PAD_PORTS || !m_multitap_open[port])
    return false;
  // Slot 0 is not reset by this, because Update compares only the attached flag.
  m_multitap_open[port] = false;
  return true;
}

bool Pads::IsMultitapOpen(int port) const
{
  std::lock_guard lock(m_mutex);
  return port >= 0 && port < PAD_PORTS && m_multitap_open[port];
}

bool Pads::IsMultitapAttached(int port) const
{
  std::lock_guard lock(m_mutex);
  // Reports the host's state as of the last Update, whether or not the program opened the
  // multitap.
  return port >= 0 && port < PAD_PORTS && m_multitap_attached[port];
}

Pads& ProcessPads()
{
  // Built on the first call; C++ makes that initialisation thread-safe.
  static Pads pads;
  return pads;
}
} // namespace console::hw
