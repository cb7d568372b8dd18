// controllers.cpp -- controller records, the game's controller set-ups, the player state
// machine and the buttons withheld from each controller.
#include <cstdio>

#include "framework/source/FrontEnd.h"
#include "framework/source/InGameUI.h"
#include "framework/source/PersistentData.h"
#include "framework/source/fw.h"
#include "framework/source/fwassert.h"

namespace
{
constexpr const char* SOURCE = "framework/source/fw";
constexpr uint32_t GAME_INPUTS = 0x03FC0000;
} // namespace

int AnalogToButtons(int v, uint32_t low_bit, uint32_t high_bit, uint32_t& buttons)
{
  int d = v < 128 ? (v + 37 < 128 ? v + 37 : 128) : (v - 37 > 128 ? v - 37 : 128);
  int out = ((d - 37) * 256) / 182;
  out = out < 0 ? 0 : out > 255 ? 255 : out;
  if (out <= 64)
    buttons |= low_bit;
  if (out >= 193)
    buttons |= high_bit;
  return out;
}

uint32_t Framework::JoinMask() const
{
  return BTN_START | (gGame ? gGame->m_uJoinButtons : 0);
}

int Framework::Resolve(int& c, uint32_t& mask) const
{
  if (m_bGameActive && m_bDynamicControllers && c >= 0 && c < NUM_PLAYERS)
  {
    c = m_players[c].controller;
    if (c == -1)
    {
      c = 4;
      mask &= ~(gGame ? gGame->m_uUnassignedMask : 0);
    }
    return c;
  }
  if (c >= 0 && c < NUM_CONTROLLERS)
    mask &= ~m_blockedButtons[c];
  return c;
}

int Framework::IsButtonDown(int c, uint32_t mask)
{
  Resolve(c, mask);
  if (!IsControllerConnected(c))
    return 0;
  const uint32_t word = m_bGameActive ? m_controllers[c].game : m_controllers[c].raw;
  return (word & mask) != 0;
}

int Framework::WasButtonPressed(int c, uint32_t mask)
{
  Resolve(c, mask);
  if (!IsControllerConnected(c) || !m_prevControllers[c].connected)
    return 0;
  const uint32_t now = m_bGameActive ? m_controllers[c].game : m_controllers[c].raw;
  const uint32_t before = m_bGameActive ? m_prevControllers[c].game : m_prevControllers[c].raw;
  return (now & ~before & mask) != 0;
}

int Framework::WasButtonReleased(int c, uint32_t mask)
{
  Resolve(c, mask);
  if (!IsControllerConnected(c) || !m_prevControllers[c].connected)
    return 0;
  const uint32_t now = m_bGameActive ? m_controllers[c].game : m_controllers[c].raw;
  const uint32_t before = m_bGameActive ? m_prevControllers[c].game : m_prevControllers[c].raw;
  return (before & ~now & mask) != 0;
}

uint32_t Framework::GetButtons(int c)
{
  uint32_t mask = 0xFFFFFFFF;
  Resolve(c, mask);
  if (!IsControllerConnected(c) || !m_prevControllers[c].connected)
    return 0;
  return (m_bGameActive ? m_controllers[c].game : m_controllers[c].raw) & mask;
}

StickState Framework::GetStick(int c, int stick)
{
  const int nWhichController = c, nWhichStick = stick;
  FW_CHECK(nWhichController >= 0 && nWhichController < 4, "Please use a controller numbered 0 to 3",
           SOURCE, 1);
  FW_CHECK(nWhichStick >= 0 && nWhichStick < 2, "Please specify stick 0 or 1", SOURCE, 1);
  uint32_t mask = 0;
  Resolve(c, mask);
  if (c < 0 || c >= NUM_CONTROLLERS || stick < 0 || stick > 1)
    return {128, 128, 0};
  return m_controllers[c].sticks[stick];
}

ShoulderState Framework::GetShoulder(int c, int shoulder)
{
  const int nWhichController = c, nWhichShoulder = shoulder;
  FW_CHECK(nWhichController >= 0 && nWhichController < 4, "Please use a controller numbered 0 to 3",
           SOURCE, 1);
  FW_CHECK(nWhichShoulder >= 0 && nWhichShoulder < 2, "Please specify shoulder 0 or 1", SOURCE, 1);
  uint32_t mask = 0;
  Resolve(c, mask);
  if (c < 0 || c >= NUM_CONTROLLERS || shoulder < 0 || shoulder > 1)
    return {0, 0};
  return m_bGameActive ? m_controllers[c].gameShoulders[shoulder]
                       : m_controllers[c].rawShoulders[shoulder];
}

int Framework::IsControllerConnected(int c)
{
  return c >= 0 && c < NUM_CONTROLLERS && m_controllers[c].connected;
}

uint32_t Framework::GetConnectedMask()
{
  uint32_t m = 0;
  for (int c = 0; c < 4; c++)
    if (m_controllers[c].connected)
      m |= 1u << c;
  return m;
}

void Framework::UpdateControllers()
{
  for (int c = 0; c < NUM_CONTROLLERS; c++)
    m_prevControllers[c] = m_controllers[c];
  ReadControllers();
  for (int c = 0; c < 4; c++)
  {
    ControllerState& s = m_controllers[c];
    if (!m_bRemapActive)
    {
      s.game = s.raw;
      s.gameShoulders[0] = s.rawShoulders[0];
      s.gameShoulders[1] = s.rawShoulders[1];
      continue;
    }
    const int config = GameSettings()[16 + c];
    FW_CHECK(config >= 0 && config < 3, "Bad controller setup number", SOURCE, 1);
    const int setup = config < 3 ? config : 0;
    s.game = s.raw & ~GAME_INPUTS;
    for (int i = 0; i < 2; i++)
      s.gameShoulders[i] = {0, s.rawShoulders[i].valid};
    for (int k = 0; k < 8; k++)
    {
      const uint32_t m = SetupMask(setup, k);
      int v = 0;
      if (s.raw & (BTN_CROSS << k))
      {
        v = 255;
        s.game |= m;
      }
      if (k >= 6 && s.rawShoulders[k - 6].valid)
        v = s.rawShoulders[k - 6].value;
      if ((m & BTN_L1) && v > s.gameShoulders[0].value)
        s.gameShoulders[0].value = v;
      if ((m & BTN_R1) && v > s.gameShoulders[1].value)
        s.gameShoulders[1].value = v;
    }
  }
  const uint32_t join = JoinMask();
  for (int c = 0; c < 4; c++)
  {
    ControllerState& s = m_controllers[c];
    if (!s.waitRelease)
      continue;
    if ((s.game & join) == 0)
      s.waitRelease = 0;
    else
      s.game &= ~join;
  }
  ControllerState& v = m_controllers[4];
  v = {};
  v.sticks[0] = v.sticks[1] = {128, 128, 0};
  for (int c = 0; c < 4; c++)
    if (m_controllers[c].connected && GetPlayerForController(c) < 0)
    {
      v.raw |= m_controllers[c].raw & ~join;
      v.game |= m_controllers[c].game & ~join;
    }
  v.connected = 1;
  // Pads past the game's player count drop out only once the front end has been left.
  if (gFrontEndLeft && gGame && !m_bDynamicControllers && gGame->m_nPlayers < 4)
    for (int c = gGame->m_nPlayers > 0 ? gGame->m_nPlayers : 0; c < 4; c++)
    {
      m_controllers[c].raw = m_controllers[c].game = 0;
      m_controllers[c].connected = 0;
    }
}

int Framework::GetPlayerForController(int c)
{
  for (int p = 0; p < NUM_PLAYERS; p++)
    if (m_players[p].controller == c)
      return p;
  return -1;
}

void Framework::StartPlayer(int ply, int controllerNumber)
{
  FW_CHECK(ply >= 0 && ply <= 3, "bad player in StartPlayer", SOURCE, 1);
  FW_CHECK(controllerNumber >= 0 && controllerNumber <= 3, "bad controller in StartPlayer", SOURCE,
           1);
  if (ply < 0 || ply > 3 || controllerNumber < 0 || controllerNumber > 3)
    return;
  const PlayerRecord* player = m_players;
  FW_CHECK(player[ply].state == PLAYER_NEEDS_START,
           "Hmm, StartPlayer() shouldn't be starting _that_ player.", SOURCE, 1);
  m_players[ply].state = PLAYER_HOLD_START;
  m_players[ply].controller = controllerNumber;
  m_players[ply].holdCount = 0;
}

int Framework::FindPlayerNeedingStart()
{
  for (int p = 0; p < NUM_PLAYERS; p++)
    if (m_players[p].state == PLAYER_NEEDS_START)
      return p;
  return -1;
}

int Framework::IsControllerInUse(int c)
{
  for (const PlayerRecord& pl : m_players)
    if (pl.controller == c && pl.state != PLAYER_IDLE && pl.state != PLAYER_NEEDS_START)
      return 1;
  return 0;
}

int Framework::IsControllerPlaying(int c)
{
  for (int p = 0; p < NUM_PLAYERS; p++)
  {
    const PlayerRecord& pl = m_players[p];
    if (pl.controller != c || pl.state == PLAYER_IDLE)
      continue;
    if (pl.state == PLAYER_PLAYING && !m_anyPlaying)
      return 0;
    std::printf("needs pad:%d state=%d\n", p, pl.state);
    return 1;
  }
  return 0;
}

void Framework::UpdatePlayers()
{
  if (!gGame)
    return;
  const uint32_t in = gGame->GetPlayersInGame();
  m_bGameRunning = gGame->IsGameRunning();
  const uint32_t allowed = gGame->GetStartAllowedMask();
  m_anyPlaying = 0;
  const uint32_t join = JoinMask();
  if (m_bDynamicControllers)
    for (int c = 0; c < 4; c++)
      if ((m_controllers[c].game & join) && GetPlayerForController(c) < 0)
        for (PlayerRecord& pl : m_players)
          if (pl.controller == -1)
          {
            pl = {PLAYER_HOLD_START, c, 0, pl.warned};
            break;
          }
  for (int p = 0; p < NUM_PLAYERS; p++)
  {
    PlayerRecord& pl = m_players[p];
    const bool is_in = in & (1u << p), may_start = allowed & (1u << p);
    const int pad = pl.controller;
    switch (pl.state)
    {
    case PLAYER_IDLE:
      if (!m_bDynamicControllers && (m_controllers[p].game & join))
      {
        pl.state = PLAYER_HOLD_START;
        pl.holdCount = 0;
      }
      else if (!m_bDynamicControllers && is_in)
        pl.state = PLAYER_PLAYING;
      else if (m_bDynamicControllers && is_in)
        pl.state = PLAYER_NEEDS_START;
      break;
    case PLAYER_HOLD_START:
      if (is_in)
        pl.state = PLAYER_PLAYING;
      else if (may_start)
      {
        pl.state = PLAYER_START_ALLOWED;
        std::printf("PLAYER_HOLD_START: playerStartAllowed i=%d\n", p);
      }
      else if (pad >= 0 && pad < 4)
      {
        if (!(m_controllers[pad].game & join))
          pl.holdCount++;
        if (pl.holdCount >= m_nHoldStartFrames)
        {
          pl.state = PLAYER_IDLE;
          pl.warned = 0;
        }
        else
          m_controllers[pad].game |= BTN_START;
      }
      break;
    case PLAYER_PLAYING:
      m_anyPlaying = 1;
      if (is_in)
        break;
      if (may_start)
        pl.state = PLAYER_START_ALLOWED;
      else if (!m_bGameRunning)
      {
        pl.state = PLAYER_IDLE;
        pl.warned = 0;
        if (m_bDynamicControllers)
          pl.controller = -1;
      }
      else
        pl.state = PLAYER_GAME_OVER;
      break;
    case PLAYER_GAME_OVER:
      if (is_in)
        pl.state = PLAYER_PLAYING;
      else if (!m_bGameRunning)
      {
        pl.state = PLAYER_IDLE;
        pl.warned = 0;
        if (m_bDynamicControllers)
          pl.controller = -1;
      }
      else if (m_nGameId == 3)
      {
        pl.state = PLAYER_IDLE;
        pl.warned = 0;
      }
      break;
    case PLAYER_START_ALLOWED:
      if (is_in)
        pl.state = PLAYER_PLAYING;
      break;
    default:
      break;
    }
  }
  cPersistentDataManager* pd = MenuPersistentData();
  if (pd && !pd->AreContinuesAllowed() && gInGameMenuManager)
    for (PlayerRecord& pl : m_players)
      if (pl.state == PLAYER_GAME_OVER && !pl.warned)
      {
        pl.warned = 1;
        gInGameMenuManager->OpenMenu(InGameMenuManager::eMenuContinueWarning, pl.controller);
        break;
      }
}

void Framework::UpdateBlockedButtons(int game_active)
{
  m_bGameActive = game_active;
  for (int c = 0; c < 4; c++)
    m_blockedButtons[c] = 0;
  // With continues off a game-over player may not rejoin. Without remapping the settings came
  // from no valid block, so they are not trusted for this.
  cPersistentDataManager* pd = MenuPersistentData();
  const bool no_continues = m_bRemapActive && pd && !pd->AreContinuesAllowed();
  for (const PlayerRecord& pl : m_players)
    if (pl.controller >= 0 && pl.controller < 4)
    {
      m_blockedButtons[pl.controller] = pl.state == PLAYER_PLAYING ? BTN_START : 0;
      if (no_continues && pl.state == PLAYER_GAME_OVER)
        m_blockedButtons[pl.controller] = JoinMask();
    }
  if (!game_active)
  {
    if (m_bPlayersActive)
      for (int c = 0; c < 4; c++)
        m_blockedButtons[c] = (m_blockedButtons[c] & BTN_START) ? 0 : BTN_START;
    // An open menu reads every controller's buttons.
    if (gInGameMenuManager && gInGameMenuManager->IsMenuActive())
      for (int c = 0; c < 4; c++)
        m_blockedButtons[c] = 0;
  }
}

void Framework::EnableButtonRemapping()
{
  for (int c = 0; c < 4; c++)
  {
    const int config = GameSettings()[16 + c];
    FW_CHECK(config >= 0 && config < 3, "Bad controller setup number", SOURCE, 1);
    for (int k = 0; k < 8 && config < 3; k++)
      if (SetupMask(config, k))
        m_bRemapActive = 1;
  }
  if (!m_bRemapActive)
    ConsolePrintf("\n****** Button remapping not in effect (prob. due to missing/invalid "
                  "cross-launch block) *********\n\n");
}
