// ps2memcard.cpp -- slot records refreshed by one asynchronous get-info query at a time, and
// blocking open, read and close on the title directory.
#include "port/ps2memcard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/ee/mc.h"
#include "console/ee/mtap.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"

McSlotRecord g_mcSlots[MC_SLOT_RECORDS];

namespace
{
namespace ee = console::ee;
namespace hw = console::hw;

constexpr int COUNTDOWN_PRESENT = 20;
constexpr int COUNTDOWN_EMPTY = 50;
constexpr int READ_PIECE = 1024;

const char* s_title = "BASLUS-37580";
char s_savePath[64];

int s_pending = 0;
int s_queryIndex = 0;
int s_cardType = 0;
int s_cardFree = 0;
int s_cardFormat = 0;

void CheckFailed(int line)
{
#if PORT_PROGRAM == PORT_PROGRAM_HUB
  std::printf("assert failed: %s, %s[%d]\n", "0", "ps2memcard", line);
  ps2Stop("a check of the memory-card module failed");
#else
  (void)line;
#endif
}

int PortOf(int index)
{
  return g_padPorts[index].port;
}
int SlotOf(int index)
{
  return g_padPorts[index].slot;
}

// Waits for the operation just started: its result, or MC_RES_NO_CARD when the wait failed.
int Finish()
{
  int cmd = 0, result = 0;
  if (sceMcSync(0, &cmd, &result) != hw::MC_SYNC_FINISHED)
    return hw::MC_RES_NO_CARD;
  return result;
}

void NewFormattedCard(McSlotRecord& slot, int index)
{
  slot.present = 1;
  slot.formatted = 1;
  slot.wrongType = s_cardType != hw::CARD_TYPE_CONSOLE;
  slot.countdown = COUNTDOWN_PRESENT;
  slot.freeSpace = s_cardFree;
  slot.hasSave = mcCheckIconSys(index);
  slot.hasIcon = mcCheckIconSys2(index);
}

// False when the card turned out formatted on the second look (the next query takes it).
bool NewUnformattedCard(McSlotRecord& slot, int index)
{
  if (sceMcGetInfo(PortOf(index), SlotOf(index), &s_cardType, &s_cardFree, &s_cardFormat) == 0)
  {
    Finish();
    if (s_cardFormat)
      return false;
  }
  slot.present = 1;
  slot.formatted = 0;
  slot.wrongType = s_cardType != hw::CARD_TYPE_CONSOLE;
  slot.countdown = COUNTDOWN_PRESENT;
  slot.freeSpace = 0;
  return true;
}

bool OpenAndClose(int index, const char* path)
{
  const int fd = mcOpen(index, path);
  if (fd < 0)
    return false;
  mcClose(fd);
  return true;
}
} // namespace

void mcInit()
{
  s_title = GSettings.bPal ? "BESLES-48291" : "BASLUS-37580";
  std::snprintf(s_savePath, sizeof(s_savePath), "/%s/%s", s_title, s_title);
  for (McSlotRecord& slot : g_mcSlots)
  {
    slot.checked = 0;
    slot.present = 0;
    slot.countdown = 0;
  }
  s_pending = 0;
  s_queryIndex = 0;
  s_cardType = s_cardFree = s_cardFormat = 0;
  if (ee::McInit() != 0)
    CheckFailed(97);
  ee::MtapInit();
  if (g_padMultitapConnected && !sceMtapGetConnection(0))
  {
    g_padMultitapConnected = 0;
    ee::MtapPortClose(0);
  }
  else
  {
    ee::MtapPortOpen(0);
    g_padMultitapConnected = sceMtapGetConnection(0);
    if (!g_padMultitapConnected)
      ee::MtapPortClose(0);
  }
  handoffBindCard(mcIsCardReady, mcReadFile, mcRenameFile);
}

void mcUpdate(int wait)
{
  g_padMultitapConnected = sceMtapGetConnection(0);
  mcSync(wait);
  mcPollCards();
}

void mcPollCards()
{
  if (s_pending)
    return;
  int chosen = -1;
  for (int index = 0; index < MC_SLOT_RECORDS; index++)
  {
    McSlotRecord& slot = g_mcSlots[index];
    if (slot.countdown >= 1)
      slot.countdown--;
    else if (PortOf(index) < 2)
    {
      chosen = index;
      break;
    }
  }
  if (chosen < 0)
    return;
  if (sceMcGetInfo(PortOf(chosen), SlotOf(chosen), &s_cardType, &s_cardFree, &s_cardFormat) == 0)
  {
    s_queryIndex = chosen;
    s_pending = 1;
  }
}

void mcSync(int wait)
{
  if (!s_pending)
    return;
  int cmd = 0, r = 0;
  const int state = sceMcSync(wait ? 0 : 1, &cmd, &r);
  if (state == hw::MC_SYNC_RUNNING)
    return;
  if (state == hw::MC_SYNC_IDLE)
  {
    std::printf("sceMcSync reported no function registered\n");
    s_pending = 0;
    return;
  }
  s_pending = 0;
  if (cmd != hw::MC_FUNC_GET_INFO)
    return;
  const int index = s_queryIndex;
  McSlotRecord& slot = g_mcSlots[index];
  if (r == hw::MC_RES_OK)
  {
    if (!slot.present)
      r = s_cardFormat ? hw::MC_RES_CHANGED_CARD : hw::MC_RES_NO_FORMAT;
    else
    {
      if (slot.formatted)
        slot.freeSpace = s_cardFree;
      slot.countdown = COUNTDOWN_PRESENT;
    }
  }
  if (r == hw::MC_RES_CHANGED_CARD)
    NewFormattedCard(slot, index);
  else if (r == hw::MC_RES_NO_FORMAT)
  {
    if (!NewUnformattedCard(slot, index))
      return;
  }
  else if (r < -9)
  {
    if (slot.present)
    {
      slot.present = 0;
      slot.freeSpace = 0;
    }
    slot.countdown = COUNTDOWN_EMPTY;
  }
  slot.checked = 1;
}

int mcIsCardReady(int index)
{
  return g_mcSlots[index].present;
}

int mcOpen(int index, const char* path)
{
  mcSync(1);
  if (ee::McOpen(PortOf(index), SlotOf(index), path, hw::MC_OPEN_READ) != 0)
    return -1;
  const int fd = Finish();
  return fd < 0 ? -1 : fd;
}

int mcClose(int fd)
{
  mcSync(1);
  if (fd < 0)
    return 1;
  if (ee::McClose(fd) == 0)
    Finish();
  return 1;
}

int mcRead(int fd, void* buffer, int size)
{
  mcSync(1);
  auto* out = static_cast<uint8_t*>(buffer);
  while (size > 0)
  {
    const int piece = std::min(size, READ_PIECE);
    if (ee::McRead(fd, out, piece) != 0)
      return -1;
    const int got = Finish();
    if (got < 0)
      return -1;
    out += got;
    size -= got;
    if (got < piece)
      break; // the end of the file
  }
  return 1;
}

int mcReadFile(const char* name, void* buffer, int size)
{
  const std::string path = std::string("/") + s_title + "/" + name;
  const int fd = mcOpen(0, path.c_str());
  if (fd < 0)
    return 0;
  const int ok = mcRead(fd, buffer, size);
  mcClose(fd);
  return ok == 1 ? 1 : 0;
}

int mcRenameFile(const char* name, const char* newName)
{
  mcSync(1);
  const std::string path = std::string("/") + s_title + "/" + name;
  if (ee::McRename(PortOf(0), SlotOf(0), path.c_str(), newName) != 0)
    return 0;
  return Finish() == hw::MC_RES_OK ? 1 : 0;
}

int mcCheckIconSys(int index)
{
  char icon[64];
  std::snprintf(icon, sizeof(icon), "/%s/icon.sys", s_title);
  const bool hasIcon = OpenAndClose(index, icon);
  const bool hasSave = OpenAndClose(index, s_savePath);
  return hasIcon && hasSave ? 1 : 0;
}

int mcCheckIconSys2(int index)
{
  char icon[64];
  std::snprintf(icon, sizeof(icon), "/%s/icon.sys", s_title);
  return OpenAndClose(index, icon) ? 1 : 0;
}

const char* mcGetTitle()
{
  return s_title;
}
