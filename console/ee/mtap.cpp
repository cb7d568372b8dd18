// mtap.cpp -- the multitap library in front of the simulated multitaps.
#include "console/ee/mtap.h"

#include "console/base/log.h"

namespace console::ee
{
MtapLibrary::MtapLibrary(hw::Pads& pads) : m_pads(pads) {}

int MtapLibrary::Init()
{
  m_initialised = true;
  return 1;
}

int MtapLibrary::PortOpen(int port)
{
  if (!m_initialised || port < 0 || port >= hw::PAD_PORTS)
  {
    Log("multitap: port open %d %s", port,
        m_initialised ? "(ports 0-1)" : "before the multitap library was initialised");
    return 0;
  }
  return m_pads.OpenMultitap(port) ? 1 : 0;
}

int MtapLibrary::PortClose(int port)
{
  if (!m_initialised || port < 0 || port >= hw::PAD_PORTS)
  {
    Log("multitap: port close %d %s", port,
        m_initialised ? "(ports 0-1)" : "before the multitap library was initialised");
    return 0;
  }
  return m_pads.CloseMultitap(port) ? 1 : 0;
}

int MtapLibrary::GetConnection(int port)
{
  if (port < 0 || port >= hw::PAD_PORTS)
  {
    Log("multitap: connection of port %d (ports 0-1)", port);
    return 0;
  }
  return m_pads.IsMultitapAttached(port) ? 1 : 0;
}
} // namespace console::ee
