// standins_link.cpp -- STAND-IN of the machine link and its transport: alone, nothing sent.
#include "boat/game/standins_link.h"

#include <cstdarg>
#include <cstdio>

#include "boat/engine/flow.h"

// Holds the state the link calls share. netlink_ModuleInit sets the start values, netlink_Init
// adds the unit number and the failure status, and netlink_Reset goes back to the start values but
// keeps the unit. Sends end as text in the log, and messages come in only through the receiver
// given to SetGroup, which netcomm_ProcessReceived runs.
NetlinkState netlink_State;

namespace
{
std::vector<std::string> s_log;
int s_groupUnits = 1;
void (*s_receive)() = nullptr;

__attribute__((format(printf, 1, 2))) void Record(const char* format, ...)
{
  char line[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  s_log.emplace_back(line);
}
} // namespace

namespace standin_link
{
std::vector<std::string>& Log()
{
  return s_log;
}

void SetGroup(int units, void (*receive)())
{
  s_groupUnits = units;
  s_receive = receive;
}
} // namespace standin_link

int netlink_ModuleInit()
{
  netlink_State = NetlinkState{};
  // Zeroing would select track 0, so "none" has to be set apart.
  netlink_State.selectedTrack = -1;
  netlink_State.framesToRun = 1;
  s_log.clear();
  return 1;
}

int netcomm_ModuleInit()
{
  return 1;
}

int netlink_Init()
{
  // The mask keeps the unit within 0..3, so an adjustment of 6 gives unit 2 and
  // netlink_GetOnlineMask then answers 4.
  netlink_State.unit = static_cast<int32_t>(game_Adjustments[0] & 3u);
  if (game_Adjustments[1])
  {
    netlink_State.status = NETLINK_OFF;
    return 0;
  }
  // The console has no transport: opening always fails.
  netlink_State.status = NETLINK_OPEN_FAILED | NETLINK_CHECK_FAILED;
  return 0;
}

void netlink_Reset()
{
  // Saved first because the next line overwrites the whole record, the status bits included.
  const int32_t unit = netlink_State.unit;
  netlink_State = NetlinkState{};
  netlink_State.unit = unit;
  netlink_State.selectedTrack = -1;
  netlink_State.framesToRun = 1;
}

int netlink_Send(int type, int mode, int destination)
{
  Record("send %d %d %d", type, mode, destination);
  return 1;
}

void netlink_SendError(int code, int unit)
{
  // Nothing here sets open, so errors are logged only once other code has done so.
  if (netlink_State.open && code != 0)
    Record("error %d %d", code, unit);
}

int netlink_ReceiveGameMsgs(int framesToRun)
{
  return framesToRun;
}

void netlink_SendGameMsg() {}

int netlink_GetLinkCount()
{
  return 1;
}

int netlink_GetGroupCount()
{
  return s_groupUnits;
}

uint32_t netlink_GetOnlineMask()
{
  return 1u << netlink_State.unit;
}

int netlink_GetUnitStatus(int unit)
{
  return unit == netlink_State.unit ? 3 : 1;
}

void netlink_ResetGroup(int) {}

int netcomm_ProcessReceived()
{
  if (s_receive)
    s_receive();
  // The answer is 0 even when the receiver has delivered messages.
  return 0;
}
