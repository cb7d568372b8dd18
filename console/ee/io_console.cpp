// io_console.cpp -- the process-wide pad, multitap and card libraries, the calls programs make
// on them, and the field hook that feeds the devices from the host once per vertical blank.
#include "console/ee/kernel.h"
#include "console/ee/mc.h"
#include "console/ee/mtap.h"
#include "console/ee/pad.h"
#include "console/host/backend.h"

#include <mutex>

namespace console::ee
{
namespace
{
hw::PadMotors s_motors[hw::PAD_PORTS][hw::PAD_SLOTS];

void IoFieldHook(uint64_t field, void* /*context*/)
{
  const host::InputState& input = host::PollInput(field);
  hw::Pads& pads = hw::ProcessPads();
  hw::MemoryCards& cards = hw::ProcessMemoryCards();
  pads.Update(field, input);
  cards.Update(field);
  for (int port = 0; port < hw::PAD_PORTS; port++)
  {
    cards.SetMultitap(port, input.multitap[port]);
    for (int slot = 0; slot < hw::PAD_SLOTS; slot++)
    {
      const hw::PadMotors m = pads.Motors(port, slot);
      if (!(m == s_motors[port][slot]))
      {
        s_motors[port][slot] = m;
        host::SetRumble(port, slot, m.small_on, m.large);
      }
    }
  }
}

void InstallFieldHook()
{
  static std::once_flag once;
  std::call_once(once, [] { AddFieldHook(IoFieldHook, nullptr); });
}
} // namespace

PadLibrary& ProcessPadLibrary()
{
  static PadLibrary library(hw::ProcessPads(), [] { PollHardware(); });
  InstallFieldHook();
  return library;
}

MtapLibrary& ProcessMtapLibrary()
{
  static MtapLibrary library(hw::ProcessPads());
  InstallFieldHook();
  return library;
}

CardLibrary& ProcessCardLibrary()
{
  static CardLibrary library(
      hw::ProcessMemoryCards(), [] { WaitVBlankStart(); }, [] { PollHardware(); });
  InstallFieldHook();
  return library;
}

// --- pads ------------------------------------------------------------------------------------
int PadInit(int mode)
{
  return ProcessPadLibrary().Init(mode);
}
int PadPortOpen(int port, int slot, void* area)
{
  return ProcessPadLibrary().PortOpen(port, slot, area);
}
int PadPortClose(int port, int slot)
{
  return ProcessPadLibrary().PortClose(port, slot);
}
int PadGetState(int port, int slot)
{
  return ProcessPadLibrary().GetState(port, slot);
}
int PadRead(int port, int slot, uint8_t* data)
{
  return ProcessPadLibrary().Read(port, slot, data);
}
int PadCurrentId(int port, int slot)
{
  return ProcessPadLibrary().CurrentId(port, slot);
}
int PadSetMainMode(int port, int slot, int mode, int lock)
{
  return ProcessPadLibrary().SetMainMode(port, slot, mode, lock);
}
int PadEnterPressMode(int port, int slot)
{
  return ProcessPadLibrary().EnterPressMode(port, slot);
}
int PadExitPressMode(int port, int slot)
{
  return ProcessPadLibrary().ExitPressMode(port, slot);
}
int PadSetActAlign(int port, int slot, const uint8_t* align)
{
  return ProcessPadLibrary().SetActAlign(port, slot, align);
}
int PadSetActDirect(int port, int slot, const uint8_t* data)
{
  return ProcessPadLibrary().SetActDirect(port, slot, data);
}

// --- multitap --------------------------------------------------------------------------------
int MtapInit()
{
  return ProcessMtapLibrary().Init();
}
int MtapPortOpen(int port)
{
  return ProcessMtapLibrary().PortOpen(port);
}
int MtapPortClose(int port)
{
  return ProcessMtapLibrary().PortClose(port);
}

// --- memory cards ----------------------------------------------------------------------------
int McInit()
{
  return ProcessCardLibrary().Init();
}
int McOpen(int port, int slot, const char* name, int mode)
{
  return ProcessCardLibrary().Open(port, slot, name, mode);
}
int McClose(int fd)
{
  return ProcessCardLibrary().Close(fd);
}
int McSeek(int fd, int offset, int origin)
{
  return ProcessCardLibrary().Seek(fd, offset, origin);
}
int McRead(int fd, void* buffer, int size)
{
  return ProcessCardLibrary().Read(fd, buffer, size);
}
int McWrite(int fd, const void* buffer, int size)
{
  return ProcessCardLibrary().Write(fd, buffer, size);
}
int McFlush(int fd)
{
  return ProcessCardLibrary().Flush(fd);
}
int McMkdir(int port, int slot, const char* name)
{
  return ProcessCardLibrary().Mkdir(port, slot, name);
}
int McChdir(int port, int slot, const char* name, char* old_dir)
{
  return ProcessCardLibrary().Chdir(port, slot, name, old_dir);
}
int McDelete(int port, int slot, const char* name)
{
  return ProcessCardLibrary().Delete(port, slot, name);
}
int McRename(int port, int slot, const char* name, const char* new_name)
{
  return ProcessCardLibrary().Rename(port, slot, name, new_name);
}
int McFormat(int port, int slot)
{
  return ProcessCardLibrary().Format(port, slot);
}
int McUnformat(int port, int slot)
{
  return ProcessCardLibrary().Unformat(port, slot);
}
} // namespace console::ee

extern "C" int scePadEnd(void)
{
  return console::ee::ProcessPadLibrary().End();
}

extern "C" int sceMtapGetConnection(int port)
{
  return console::ee::ProcessMtapLibrary().GetConnection(port);
}

extern "C" int sceMcGetInfo(int port, int slot, int* type, int* free, int* format)
{
  return console::ee::ProcessCardLibrary().GetInfo(port, slot, type, free, format);
}

extern "C" int sceMcGetDir(int port, int slot, const char* name, unsigned mode, int max,
                           console::hw::McDirEntry* table)
{
  return console::ee::ProcessCardLibrary().GetDir(port, slot, name, static_cast<int>(mode), max,
                                                  table);
}

extern "C" int sceMcSync(int mode, int* cmd, int* result)
{
  return console::ee::ProcessCardLibrary().Sync(mode, cmd, result);
}
