// padq.cpp -- pad queries and the controller-removed screen.
#include "car/portglue/padq.h"

#include <cstdio>
#include <cstring>

#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
#include "car/frontend/pause.h"
#elif PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/main.h"
#include "car/core/mode.h"
#include "car/sim/racesim.h"
#endif

namespace
{
// Port bits of ports 1-4 (numbered from 1); index 0 holds 0.
constexpr uint32_t PORT_BITS[5] = {0, 0x10, 0x20, 0x40, 0x80};

int s_removedPort = 0;    // 0: not chosen yet, else 1-4
int s_removedEntered = 0; // the screen saved the game's pause flag
int s_removedSavedPause = 0;

bool ValidPort(int port)
{
  return port >= 0 && port < PADQ_PORTS;
}

// One port's raw stick bytes: the left stick now and in the previous reading, which the step
// queries compare, and the right stick's Y, of which no previous value is kept.
struct Sticks
{
  uint8_t x, y, prevX, prevY, rightY;
};

// Does no range check of its own, so callers test the port with ValidPort first.
Sticks ReadSticks(int port)
{
  Sticks s;
  padGetSticks(port, &s.x, &s.y, &s.prevX, &s.prevY, &s.rightY);
  return s;
}

// The centre zone runs from 28 to 227: 27 gives -1, 28 and 227 give 0, 228 gives 1.
int Zone(uint8_t value)
{
  return value < 28 ? -1 : value >= 228 ? 1 : 0;
}

// The game side: its pause flag, the card pages' busy flag, and what ends a showing.
#if PORT_PROGRAM == PORT_PROGRAM_KESH
constexpr uint32_t MODE_IN_RACE_MENU = 0x200000;

int GamePaused()
{
  return g_pauseMenuOpen;
}

void SetGamePaused(int paused)
{
  g_pauseMenuOpen = static_cast<uint8_t>(paused);
}

int CardBusy()
{
  return g_padCheckSuspended;
}

// The select sound, then what the game froze when the controller went missing comes back: the
// track's music starts again unless the in-race menu is up.
void EndRemoval()
{
  g_padsMissing = 0;
  sound_Play(0, 0, 1, 0);
  // When the removal did not freeze the game, the clock, sound and race were left alone, so there
  // is nothing to resume.
  if (!g_pausedForPads)
    return;
  clock_Resume();
  sound_ResumeAll();
  music_Resume();
  if (!(g_gameMode & MODE_IN_RACE_MENU))
    music_PlayForTrack();
  race_Resume();
  g_pausedForPads = 0;
}

// The highest missing port the count reaches, else port 1.
int ChoosePort(uint32_t missing, int count)
{
  // Counts down so that the highest port wins. With ports 2 and 3 missing (0x60), a count of 4
  // gives 3 and a count of 2 gives 2. Port 1 is also the answer when no bit is set.
  for (int port = 4; port >= 2; --port)
    if ((missing & PORT_BITS[port]) && count >= port)
      return port;
  return 1;
}

const char* PortLine(int port, bool pal)
{
  // Picks the column, 0 or 1, in the tables below; the 1-C and 1-D rows read the same in both.
  const bool multitap = g_padMultitapConnected != 0;
  static const char* const PAL_LINES[4][2] = {
      {"port 1, and press ~ to continue.", "port 1-A, and press ~ to continue."},
      {"port 2, and press ~ to continue.", "port 1-B, and press ~ to continue."},
      {"port 1-C, and press ~ to continue.", "port 1-C, and press ~ to continue."},
      {"port 1-D, and press ~ to continue.", "port 1-D, and press ~ to continue."}};
  static const char* const NTSC_LINES[4][2] = {
      {"controller port 1, and press ~ to", "controller port 1-A, and press ~ to"},
      {"controller port 2, and press ~ to", "controller port 1-B, and press ~ to"},
      {"controller port 1-C, and press ~ to", "controller port 1-C, and press ~ to"},
      {"controller port 1-D, and press ~ to", "controller port 1-D, and press ~ to"}};
  // A port outside 1-4 falls back to the first row, which keeps the table index in range.
  const int row = port >= 1 && port <= 4 ? port - 1 : 0;
  return pal ? PAL_LINES[row][multitap] : NTSC_LINES[row][multitap];
}

constexpr const char* NTSC_SECOND_LINE = "not detected. Please attach the";
#else
int GamePaused()
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  return pause_IsPaused();
#else
  // With no pause flag to read, the value saved by the screen is 0, and putting it back does
  // nothing.
  return 0;
#endif
}

void SetGamePaused(int paused)
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  pause_SetPaused(paused);
#else
  (void)paused;
#endif
}

int CardBusy()
{
  return card_busy;
}

void EndRemoval()
{
  ctrl_removed = 0;
  if (!ctrl_pausedByRemoval)
    return;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  pause_OnPause(0);
#endif
  ctrl_pausedByRemoval = 0;
}

// This program asks for port 1 or 2.
int ChoosePort(uint32_t missing, int count)
{
  // Port 2 needs both its missing bit and a count of at least 2; everything else, an empty mask
  // included, asks for port 1.
  return (missing & PORT_BITS[2]) && count >= 2 ? 2 : 1;
}

const char* PortLine(int port, bool pal)
{
  const bool multitap = g_padMultitapConnected != 0;
  static const char* const PAL_LINES[2][2] = {
      {"port 1, and press ~ to continue.", "port 1-A, and press ~ to continue."},
      {"port 2, and press ~ to continue.", "port 1-B, and press ~ to continue."}};
  static const char* const NTSC_LINES[2][2] = {
      {"controller port 1, and press ~ to", "controller port 1-A, and press ~ to"},
      {"controller port 2, and press ~ to", "controller port 1-B, and press ~ to"}};
  const int row = port == 2 ? 1 : 0;
  return pal ? PAL_LINES[row][multitap] : NTSC_LINES[row][multitap];
}

constexpr const char* NTSC_SECOND_LINE = "not detected. Please insert the";
#endif

// Copies line into the scratch buffer with the n-th "~" made code[n].
void DrawLine(float x, float y, const char* line, const char* codes)
{
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s", line);
  // Stops at the end of the line or when the codes run out, so a line without "~" passes unchanged
  // and a "~" beyond the last code stays as it is.
  for (char* p = buffer; *p && *codes; ++p)
    if (*p == '~')
      *p = *codes++;
  fontDrawText(x, y, buffer);
}

} // namespace

void ctrl_DrawRemovedScreen(int port)
{
  const bool pal = GSettings.bPal != 0;
  const char trademark[] = {'\x7f', 0};
  const char cross[] = {'\x80', 0};
  fontSetColour(255, 255, 255, 255);
  fontSetScale(0.85f, 0.85f);
  fontDrawText(120, 45, "CONTROLLER REMOVED");
  if (pal)
  {
    DrawLine(125, 140, "The analog controller (DUALSHOCK~2) is", trademark);
    DrawLine(125, 180, "not detected. Please attach the analog", trademark);
    DrawLine(125, 220, "controller (DUALSHOCK~2) to controller", trademark);
    DrawLine(125, 260, PortLine(port, pal), cross);
  }
  else
  {
    DrawLine(125, 120, "The DUALSHOCK~2 analog controller is", trademark);
    DrawLine(125, 150, NTSC_SECOND_LINE, trademark);
    DrawLine(125, 180, "DUALSHOCK~2 analog controller to", trademark);
    DrawLine(125, 210, PortLine(port, pal), cross);
    DrawLine(125, 240, "continue.", trademark);
  }
}

void padq_Enable()
{
  padq_enabled = 1;
}

void padq_Disable()
{
  padq_enabled = 0;
}

uint32_t padq_Released(int port, uint32_t mask)
{
  if (!padq_enabled || !ValidPort(port))
    return 0;
  return mask & padGetReleaseMask(port);
}

uint32_t padq_Pressed(int port, uint32_t mask)
{
  return padq_Released(port, mask);
}

int padq_AnyAccept()
{
  if (!padq_enabled)
    return 0;
  for (int port = 0; port < PADQ_PORTS; ++port)
    if (padGetReleaseMask(port) & (PADQ_CROSS | PADQ_START))
      return 1;
  return 0;
}

int padq_LeftStickXHeld(int port)
{
  return padq_enabled && ValidPort(port) ? Zone(ReadSticks(port).x) : 0;
}

int padq_LeftStickYHeld(int port)
{
  return padq_enabled && ValidPort(port) ? Zone(ReadSticks(port).y) : 0;
}

int padq_RightStickYHeld(int port)
{
  // Negated against the left stick's zones: a raw value below 28 gives 1, and 228 or more gives
  // -1.
  return padq_enabled && ValidPort(port) ? -Zone(ReadSticks(port).rightY) : 0;
}

int padq_StickStepX(int port)
{
  if (!padq_enabled || !ValidPort(port))
    return 0;
  // The edges lie one step inside Zone's: going from 10 to 28 already reads as zone 0 but gives no
  // step, and moving on to 29 gives -1. On the right, 230 to 227 gives none and 226 then gives 1.
  const Sticks s = ReadSticks(port);
  if (s.prevX < 29 && s.x >= 29)
    return -1;
  if (s.prevX >= 227 && s.x < 227)
    return 1;
  return 0;
}

int padq_StickStepY(int port)
{
  if (!padq_enabled || !ValidPort(port))
    return 0;
  // Fires on entry only: 128 to 20 gives 1, and holding at 20 gives 0 on the next reading because
  // prevY is then below 28 too.
  const Sticks s = ReadSticks(port);
  if (s.prevY >= 28 && s.y < 28)
    return 1;
  if (s.prevY < 228 && s.y >= 228)
    return -1;
  return 0;
}

uint32_t padq_PortsMask(int count)
{
  if (!padq_PortCheck())
    return 0;
  uint32_t mask = 0;
  // Bit 0x10 belongs to index 0, hence port + 1: with indexes 0 and 2 missing, a count of 4 gives
  // 0x50 and a count of 2 gives 0x10.
  for (int port = 0; port < count && port < PADQ_PORTS; ++port)
    if (padIsMissing(port))
      mask |= PORT_BITS[port + 1];
  return mask;
}

int ctrl_RemovedPort()
{
  return s_removedPort;
}

// Called once a frame until it returns 1. The statics carry a showing from call to call: the first
// call saves the pause flag and chooses the port, later ones draw, and the ending call resets them
// for the next showing.
int ctrl_RemovedScreen(int count)
{
  // Saved once per showing; saving again on a later frame would store the 1 set here and leave the
  // game paused at the end.
  if (!s_removedEntered)
  {
    s_removedSavedPause = GamePaused();
    s_removedEntered = 1;
    SetGamePaused(1);
  }
  if (s_removedPort == 0)
  {
    // The first frame only chooses the port to ask for.
    uint32_t missing = 0;
    // Asks the pad manager directly instead of through padq_PortsMask, so the choice does not
    // depend on padq_PortCheck. All four ports are gathered, and ChoosePort applies the count.
    for (int port = 0; port < PADQ_PORTS; ++port)
      if (padIsMissing(port))
        missing |= PORT_BITS[port + 1];
    s_removedPort = ChoosePort(missing, count);
  }
  else
  {
    ctrl_DrawRemovedScreen(s_removedPort);
  }
  const int index = s_removedPort - 1;
  // Reads the release mask without padq_Released, so CROSS still ends the screen while the queries
  // are disabled. Only the asked-for port counts: CROSS on another pad does nothing.
  if (CardBusy() || padIsMissing(index) || !(padGetReleaseMask(index) & PADQ_CROSS))
    return 0;
  s_removedPort = 0;
  EndRemoval();
  // Comes after EndRemoval, so the saved flag is written last: a game already paused before the
  // removal stays paused.
  SetGamePaused(s_removedSavedPause);
  s_removedEntered = 0;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  pause_RestoreAllow();
#endif
  return 1;
}
