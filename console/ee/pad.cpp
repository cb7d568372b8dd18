// pad.cpp -- the pad library: argument and area checks in front of the simulated pads.
#include "console/ee/pad.h"

#include "console/base/log.h"
#include "console/ee/memory.h"

namespace console::ee
{
PadLibrary::PadLibrary(hw::Pads& pads, std::function<void()> poll)
    : m_pads(pads), m_poll(std::move(poll))
{
}

bool PadLibrary::Check(const char* call, int port, int slot) const
{
  if (!m_initialised)
  {
    Log("pad: %s before the pad library was initialised", call);
    return false;
  }
  if (!hw::Pads::ValidPort(port, slot))
  {
    Log("pad: %s on port %d slot %d (ports 0-1, slots 0-3)", call, port, slot);
    return false;
  }
  return true;
}

int PadLibrary::Init(int /*mode*/)
{
  m_initialised = true;
  return 1;
}

int PadLibrary::End()
{
  m_pads.CloseAll();
  m_initialised = false;
  return 1;
}

int PadLibrary::PortOpen(int port, int slot, void* area)
{
  if (!Check("port open", port, slot))
    return 0;
  const auto addr = reinterpret_cast<uintptr_t>(area);
  if (!area || addr > UINT32_MAX || Translate(static_cast<uint32_t>(addr), PAD_AREA_SIZE) != area)
  {
    Log("pad: port open %d.%d with an area outside main memory (%p)", port, slot, area);
    return 0;
  }
  if (addr % PAD_AREA_ALIGN)
  {
    Log("pad: port open %d.%d with an area not aligned to %d bytes (%p)", port, slot,
        PAD_AREA_ALIGN, area);
    return 0;
  }
  if (!m_pads.OpenPort(port, slot, static_cast<uint8_t*>(area)))
  {
    Log("pad: port %d.%d is already open", port, slot);
    return 0;
  }
  return 1;
}

int PadLibrary::PortClose(int port, int slot)
{
  if (!Check("port close", port, slot))
    return 0;
  return m_pads.ClosePort(port, slot) ? 1 : 0;
}

int PadLibrary::GetState(int port, int slot)
{
  if (!Check("state", port, slot))
    return PAD_STATE_DISCONN;
  const int state = m_pads.State(port, slot);
  if (state == PAD_STATE_EXECCMD && m_poll)
    m_poll();
  return state;
}

int PadLibrary::Read(int port, int slot, uint8_t* data)
{
  if (!Check("read", port, slot) || !data)
    return 0;
  return m_pads.Read(port, slot, data);
}

int PadLibrary::CurrentId(int port, int slot)
{
  if (!Check("controller id", port, slot))
    return 0;
  return m_pads.CurrentId(port, slot);
}

int PadLibrary::SetMainMode(int port, int slot, int mode, int lock)
{
  if (!Check("set main mode", port, slot))
    return 0;
  return m_pads.SetMainMode(port, slot, mode, lock) ? 1 : 0;
}

int PadLibrary::EnterPressMode(int port, int slot)
{
  if (!Check("enter pressure mode", port, slot))
    return 0;
  return m_pads.SetPressureMode(port, slot, true) ? 1 : 0;
}

int PadLibrary::ExitPressMode(int port, int slot)
{
  if (!Check("exit pressure mode", port, slot))
    return 0;
  return m_pads.SetPressureMode(port, slot, false) ? 1 : 0;
}

int PadLibrary::SetActAlign(int port, int slot, const uint8_t* align)
{
  if (!Check("actuator alignment", port, slot) || !align)
    return 0;
  return m_pads.SetActAlign(port, slot, align) ? 1 : 0;
}

int PadLibrary::SetActDirect(int port, int slot, const uint8_t* data)
{
  if (!Check("actuator values", port, slot) || !data)
    return 0;
  return m_pads.SetActDirect(port, slot, data) ? 1 : 0;
}
} // namespace console::ee
