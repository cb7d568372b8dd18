// fw.cpp -- the framework: construction, the layer list and draw order, the error layers and
// message box, the modal frames, and the run loop with its display-frame pacing.
#include "framework/source/fw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "framework/source/FrontEnd.h"
#include "framework/source/InGameUI.h"
#include "framework/source/MoviePlayer.h"
#include "framework/source/OptionsMenu.h"
#include "framework/source/TimeMonitor.h"
#include "framework/source/fwassert.h"
#include "framework/source/fwmem.h"
#include "framework/source/image.h"
#include "framework/source/resfile.h"

namespace
{
constexpr const char* SOURCE = "framework/source/fw";

void Store32(uint8_t* p, uint32_t v)
{
  std::memcpy(p, &v, 4);
}

// The two fixed controller set-ups by game id: {input, mask} pairs of set-up 0 and set-up 1.
struct SetupCell
{
  int input;
  uint32_t mask;
};
struct FixedSetups
{
  SetupCell s0[5];
  SetupCell s1[5];
};
constexpr FixedSetups SETUPS_RACERS = {{{0, 0x40000}, {7, 0x2000000}},
                                       {{0, 0x2000000}, {7, 0x40000}}};
constexpr FixedSetups SETUPS_TUBE = {{{0, 0x40000}, {1, 0x80000}, {6, 0x1000000}, {7, 0x2000000}},
                                     {{0, 0x2000000}, {1, 0x1000000}, {6, 0x80000}, {7, 0x40000}}};
constexpr FixedSetups SETUPS_POLYGON = {
    {{0, 0x40000}, {2, 0x100000}, {3, 0x200000}, {6, 0x1000000}, {7, 0x2000000}},
    {{0, 0x2000000}, {1, 0x40000}, {4, 0x200000}, {5, 0x100000}, {7, 0x1000000}}};

uint8_t ClampByte(uint32_t v, uint32_t hi)
{
  return static_cast<uint8_t>(v > hi ? hi : v);
}
} // namespace

Framework::Framework()
{
  m_ppVisibleLayers = static_cast<Layer**>(FwAlloc(sizeof(Layer*) * 64));
  m_nVisibleCapacity = 64;
  for (int p = 0; p < NUM_PLAYERS; p++)
    m_players[p].controller = p;
  for (int i = 0; i <= 4; i++)
    std::printf("memory card data: player %d = %d\n", i, i);
}

Framework::~Framework()
{
  HideErrorText();
  DestroyLayers();
  for (Layer* l = m_pErrorLayers; l;)
  {
    Layer* next = l->m_pNextLayer;
    delete l;
    l = next;
  }
  delete m_pTimeMonitor;
  delete m_pMoviePlayer;
  FwFree(m_ppVisibleLayers);
}

void Framework::AddLayer(Layer* layer)
{
  // A layer made while the error layers are shown (the frames-per-second layer, say) joins the
  // normal list that is waiting, so that hiding the error text still finds its list in place.
  Layer*& head = (m_pErrorLayers && m_pLayers == m_pErrorLayers) ? m_pSavedLayers : m_pLayers;
  layer->m_pNextLayer = head;
  head = layer;
}

void Framework::RemoveLayer(Layer* layer)
{
  for (Layer** list : {&m_pLayers, &m_pSavedLayers})
    for (Layer** p = list; *p; p = &(*p)->m_pNextLayer)
      if (*p == layer)
      {
        *p = layer->m_pNextLayer;
        layer->m_pNextLayer = nullptr;
        return;
      }
}

void Framework::DestroyLayers()
{
  while (m_pLayers)
  {
    Layer* next = m_pLayers->m_pNextLayer;
    delete m_pLayers;
    m_pLayers = next;
  }
}

Layer** Framework::GetVisibleLayers()
{
  int count = 0;
  for (Layer* l = m_pLayers; l; l = l->m_pNextLayer)
    count += l->m_bVisible != 0;
  if (!m_ppVisibleLayers || m_nVisibleCapacity < count + 1)
  {
    const int capacity = m_ppVisibleLayers ? 2 * count : 64;
    FwFree(m_ppVisibleLayers);
    m_ppVisibleLayers =
        static_cast<Layer**>(FwAlloc(sizeof(Layer*) * static_cast<size_t>(capacity)));
    m_nVisibleCapacity = capacity;
  }
  int n = 0;
  for (Layer* l = m_pLayers; l; l = l->m_pNextLayer)
    if (l->m_bVisible)
      m_ppVisibleLayers[n++] = l;
  m_ppVisibleLayers[n] = nullptr;
  // Stable exchange sort by depth: equal depths keep list order (newest first).
  for (bool swapped = true; swapped;)
  {
    swapped = false;
    for (int i = 0; i + 1 < n; i++)
      if (m_ppVisibleLayers[i]->m_nDepth > m_ppVisibleLayers[i + 1]->m_nDepth)
      {
        Layer* t = m_ppVisibleLayers[i];
        m_ppVisibleLayers[i] = m_ppVisibleLayers[i + 1];
        m_ppVisibleLayers[i + 1] = t;
        swapped = true;
      }
  }
  return m_ppVisibleLayers;
}

void Framework::CreateErrorLayers()
{
  Layer* layers = m_pLayers;
  FW_CHECK(layers == 0, "Layers in place before error layers; probably bad.", SOURCE, 1);
  Layer* errorLayers = m_pErrorLayers;
  FW_CHECK(errorLayers == 0, "Already have error layers", SOURCE, 1);
  m_pErrorText = CreateLayer(7, MakeDesc(0, 0, 640, 480), 60000, 1);
  m_pErrorText->SetTextBufferSize(1024);
  m_pErrorBackdrop = CreateLayer(5, MakeDesc(0, 0, 64, 64), 59999, 1);
  m_pErrorBackdrop->m_destRect = m_pErrorText->m_destRect;
  m_pErrorBackdrop->m_virtualRect = MakeDesc(0, 0, 640, 480);
  const uint8_t black[4] = {0, 0, 0, 255};
  std::memcpy(m_pErrorBackdrop->m_pPalette, black, 4);
  uint8_t* pixels = m_pErrorBackdrop->GetBuffer();
  for (int y = 0; y < 64; y++)
    std::memset(pixels + y * m_pErrorBackdrop->m_nPitch, 0, 64);
  m_pErrorLayers = m_pLayers;
  m_pLayers = nullptr;
}

Layer* Framework::GetDebugLayer()
{
  if (!m_pDebugLayer)
  {
    m_pDebugLayer = CreateLayer(7, MakeDesc(0, 0, 512, 416), 29999, 1);
    Layer* pDebugLayer = m_pDebugLayer;
    FW_CHECK(pDebugLayer != 0, "Framework::GetDebugLayer() - Could not allocate a debug layer.",
             SOURCE, 1);
    LayerDesc& d = m_pDebugLayer->m_destRect;
    const LayerDesc& v = m_pDebugLayer->m_virtualRect;
    const int w = d.right - d.left, h = d.bottom - d.top;
    d.left = ((v.right - v.left) - w) / 2;
    d.top = ((v.bottom - v.top) - h) / 2;
    d.right = d.left + w;
    d.bottom = d.top + h;
    m_pDebugLayer->SetTextBufferSize(8192);
    m_pDebugLayer->m_pszName = "FW Debug Layer";
    std::memset(m_pDebugLayer->m_colourBytes, 0, 4);
  }
  return m_pDebugLayer;
}

void Framework::DebugPrintf(const char* format, ...)
{
  Layer* layer = GetDebugLayer();
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int nLen = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  FW_CHECK(nLen >= 0, "Framework::DebugPrintf() - error printing", SOURCE, 1);
  FW_CHECK(
      nLen < 1024,
      "Framework::DebugPrintf() - buffer overrun - whoever called this specified something too "
      "much text!",
      SOURCE, 1);
  if (nLen >= 0 && nLen < 1024)
    layer->Print(buffer);
}

void Framework::ChooseGame()
{
  if (!m_ppGameList || !m_ppGameList[0])
    return;
  Layer* text = CreateLayer(7, MakeDesc(0, 0, 320, 432), 1, 1);
  LayerDesc& d = text->m_destRect;
  d.left = (640 - 320) / 2;
  d.top = (480 - 432) / 2;
  d.right = d.left + 320;
  d.bottom = d.top + 432;
  text->SetTextBufferSize(1024);
  Layer* back = CreateLayer(5, MakeDesc(0, 0, 64, 64), 0, 1);
  back->m_destRect = text->m_destRect;
  back->m_virtualRect = text->m_virtualRect;
  const uint8_t blue[4] = {0, 0, 255, 255};
  std::memcpy(back->m_pPalette, blue, 4);
  uint8_t* px = back->GetBuffer();
  for (int y = 0; y < 64; y++)
    std::memset(px + y * back->m_nPitch, 0, 64);
  SetScreenSize(640, 480);
  int count = 0;
  while (m_ppGameList[count])
    count++;
  int selected = 0;
  bool chosen = false;
  while (!chosen)
  {
    UpdateControllers();
    text->ClearText();
    text->Print("\n");
    text->Print("  Choose a game:\n");
    text->Print("\n");
    for (int i = 0; i < count; i++)
    {
      text->Print(i == selected ? "    ###" : "        ");
      text->Print(" ");
      text->Print(m_ppGameList[i]);
      text->Print("\n");
    }
    for (int c = 0; c < 4 && !chosen; c++)
    {
      if (WasButtonPressed(c, BTN_CROSS))
      {
        chosen = true;
        text->m_bVisible = 0;
      }
      else if (WasButtonPressed(c, 0x8880))
        selected = (selected + 1) % count;
      else if (WasButtonPressed(c, 0x4440))
        selected = (selected + count - 1) % count;
    }
    DrawLayers(nullptr);
    AfterDraw();
  }
  RemoveLayer(text);
  RemoveLayer(back);
  delete text;
  delete back;
  if (gCreateGame)
    gCreateGame(m_ppGameList[selected]);
}

LoadingIcon gLoadingIcon;

void LoadingIcon::Load()
{
  m_pStrip = CreateLayerFromIA("loadingicon.ia");
  m_pDisplay = gFramework->CreateLayer(5, MakeDesc(0, 0, 64, 64), 15002, 1);
  m_pDisplay->m_virtualRect = MakeDesc(0, 0, 640, 480);
  m_pDisplay->m_desc.right = 64;
  m_pDisplay->m_desc.bottom = 32;
  if (m_pStrip)
    std::memcpy(m_pDisplay->m_pPalette, m_pStrip->m_pPalette, 1024);
  uint8_t* px = m_pDisplay->GetBuffer();
  for (int y = 0; y < 64; y++)
    std::memset(px + y * m_pDisplay->m_nPitch, 0, 64);
  m_pDisplay->m_bVisible = 0;
  m_pDisplay->m_destRect = MakeDesc(480, 380, 608, 412);
}

void LoadingIcon::Show()
{
  if (m_pDisplay)
    m_pDisplay->m_bVisible = 1;
  m_nFrame = -1;
}

void LoadingIcon::Hide()
{
  if (m_pDisplay)
    m_pDisplay->m_bVisible = 0;
  m_nFrame = 0;
}

void LoadingIcon::Free()
{
  for (Layer** l : {&m_pDisplay, &m_pStrip})
    if (*l)
    {
      gFramework->RemoveLayer(*l);
      delete *l;
      *l = nullptr;
    }
}

void LoadingIcon::Animate()
{
  if (!m_pStrip || !m_pDisplay)
    return;
  const int pictures = (m_pStrip->m_desc.right - m_pStrip->m_desc.left) / 64;
  if (pictures <= 0)
    return;
  if (m_nFrame == -1)
    m_nFrame = 0;
  if (++m_nFrame >= pictures * 3 - 1)
    m_nFrame = 0;
  const int picture = m_nFrame / 3;
  m_nBlink++;
  m_pDisplay->m_bVisible = (m_nBlink % 60) >= 30;
  const int rows = m_pStrip->m_desc.bottom < 64 ? m_pStrip->m_desc.bottom : 64;
  uint8_t* dst = m_pDisplay->GetBuffer();
  for (int y = 0; y < rows; y++)
    std::memcpy(dst + y * m_pDisplay->m_nPitch,
                m_pStrip->m_pBuffer + y * m_pStrip->m_nPitch + picture * 64, 64);
  m_pDisplay->m_bChanged = 1;
}

void Framework::ShowErrorText(const char* text)
{
  Layer* l = m_pErrorText;
  l->ClearText();
  const int w = l->GetTextWidth(text), h = l->GetTextHeight(text);
  const LayerDesc& d = l->m_destRect;
  l->SetCursor(((d.right - d.left) - w) / 2 + d.left, ((d.bottom - d.top) - h) / 2 + d.top);
  const int x = (640 - w) / 2;
  bool line_start = true;
  for (const char* p = text; *p; p++)
  {
    if (line_start)
      l->SetCursorX(x);
    const char one[2] = {*p, 0};
    l->Print(one);
    line_start = *p == '\n';
  }
  if (m_pLayers != m_pErrorLayers)
  {
    m_pSavedLayers = m_pLayers;
    m_pLayers = m_pErrorLayers;
  }
}

void Framework::HideErrorText()
{
  if (m_pLayers == m_pErrorLayers)
    m_pLayers = m_pSavedLayers;
}

void Framework::ShowMessage(const char* text, int wait)
{
  if (m_pTimeMonitor)
    m_pTimeMonitor->StopCounters();
  ShowErrorText(text);
  bool pressed = false;
  int count = 0;
  do
  {
    UpdateControllers();
    DrawLayers(nullptr);
    UpdateSound();
    if (wait >= 0 && !pressed)
      for (int c = 0; c < 4; c++)
        if (WasButtonPressed(c, BTN_CROSS))
        {
          m_pErrorText->ClearText();
          pressed = true;
          break;
        }
    if (pressed)
      count++;
    AfterDraw();
  } while (!(pressed && count >= 60));
  HideErrorText();
}

void Framework::IdleFrame()
{
  PlatformTask();
  gLoadingIcon.Animate();
  if (gGame)
    gGame->IdleUpdate();
  if (GetVideoField() != m_idleField)
  {
    DrawLayers(nullptr);
    m_idleField = GetVideoField();
  }
  UpdateSound();
}

void Framework::BusyFrame(int show_icon)
{
  if (GetVideoField() == m_busyField)
    return;
  PlatformTask();
  if (show_icon)
    gLoadingIcon.Animate();
  Layer* icon = gLoadingIcon.m_pDisplay;
  DrawLayers(icon && icon->m_bVisible ? icon : nullptr);
  m_busyField = GetVideoField();
}

void Framework::RunOptionsLoop()
{
  // Set once, by the first pass that finds a menu sound started; that pass skips its update.
  static int s_soundOnce = 0;
  if (m_pTimeMonitor)
    m_pTimeMonitor->StopCounters();
  while (m_bPaused)
  {
    UpdateSound();
    UpdateControllers();
    PlatformTask();
    if (!s_soundOnce && gMemoryCardDialog.SoundStarted() == 1)
      s_soundOnce = 1;
    else
      UpdateOptionsMenu(&gMemoryCardDialog);
    if (gGame)
      gGame->IdleUpdate();
    DrawLayers(nullptr);
  }
}

void Framework::ExitGame()
{
  if (m_bPlayersActive && gGame)
  {
    gGame->SaveScores();
    if (GetAutoSave())
      SaveToMemoryCard(&gMemoryCardDialog, GetData(), GetDataSize(), 1);
  }
  m_bPaused = 1;
  m_bQuit = 1;
}

void Framework::FillAudio(int16_t* left, int16_t* right, int count, int stride)
{
  if (gGame && !m_bExiting && !m_bPaused)
  {
    gGame->MixSound(left, right, count, stride);
    return;
  }
  for (int i = 0; i < count; i++)
  {
    if (left)
      left[i * stride] = 0;
    if (right)
      right[i * stride] = 0;
  }
  if (!m_bQuit)
    m_uiSound.Mix(left, right, count, stride);
}

void Framework::PlayUiSound(int id)
{
  m_uiSound.Start(id);
}

uint32_t Framework::SetupMask(int s, int k) const
{
  uint32_t v;
  std::memcpy(&v, GameSettings() + 52 + 32 * s + 4 * k, 4);
  return v;
}

void Framework::SetSetupMask(int s, int k, uint32_t mask)
{
  Store32(GameSettings() + 52 + 32 * s + 4 * k, mask);
}

void Framework::ApplyLaunchOptions(const uint32_t* option, int game_id)
{
  // The records come from graphics memory, which holds whatever was there on a cold boot:
  // each value is clamped to its range instead of being trusted (a set-up number outside 0-2
  // would stop the program at the next controller update).
  if (option)
  {
    m_bAutoSave = option[5] ? 1 : 0;
    SetAutoSave(option[5] ? 1 : 0);
    GameSettings()[6] = ClampByte(option[5], 1);
    GameSettings()[2] = ClampByte(option[0], 1);
    GameSettings()[3] = ClampByte(option[1], 1);
    GameSettings()[4] = ClampByte(option[2], 1);
    GameSettings()[16] = ClampByte(option[3], 2);
  }
  const FixedSetups* fixed = game_id >= 0 && game_id <= 2 ? &SETUPS_RACERS
                             : game_id == 3               ? &SETUPS_TUBE
                             : game_id == 4               ? &SETUPS_POLYGON
                                                          : nullptr;
  if (!fixed)
    return;
  for (int s = 0; s < 2; s++)
  {
    for (int k = 0; k < 8; k++)
      SetSetupMask(s, k, 0);
    for (const SetupCell& cell : s == 0 ? fixed->s0 : fixed->s1)
      if (cell.mask)
        SetSetupMask(s, cell.input, cell.mask);
  }
}

void Framework::PlaceGameScreen()
{
  // The screen size the player chose (stored as top, bottom, left, right), else half-way
  // between the safe area and the full display, in single precision, truncated.
  const int32_t* stored = GetSafeRect(RunningGameId());
  if (stored && stored[3] != 0)
  {
    gScreenRect.left = stored[2];
    gScreenRect.top = stored[0];
    gScreenRect.right = stored[3];
    gScreenRect.bottom = stored[1];
  }
  else
  {
    auto half = [](int safe, int full)
    { return static_cast<int>(static_cast<float>(safe) + static_cast<float>(full - safe) * 0.5f); };
    gScreenRect.left = half(gSafeScreenRect.left, gFullScreenRect.left);
    gScreenRect.top = half(gSafeScreenRect.top, gFullScreenRect.top);
    gScreenRect.right = half(gSafeScreenRect.right, gFullScreenRect.right);
    gScreenRect.bottom = half(gSafeScreenRect.bottom, gFullScreenRect.bottom);
  }
}

void Framework::RunGameTicks(uint32_t& now, uint32_t& emulated)
{
  now += static_cast<uint32_t>(300 / m_nRefreshRate);
  if (gGame->m_bSplitCpu)
  {
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("CPU");
    const uint32_t owed = now - emulated;
    const int left = gGame->RunCpuSlice(static_cast<int>(owed));
    emulated += owed - static_cast<uint32_t>(left);
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("Render");
    gGame->Render();
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("CPU 2");
    if (left > 0)
    {
      const int temp = gGame->RunCpuSlice(left);
      FW_CHECK(temp == 0,
               "A game can not request more time after it gets a second shot at the CPU!", SOURCE,
               1);
      emulated += static_cast<uint32_t>(left);
    }
    return;
  }
  if (m_pTimeMonitor)
    m_pTimeMonitor->Mark("CPU");
  bool ran = false;
  while (emulated < now)
  {
    const uint32_t step = static_cast<uint32_t>(300 / gGame->m_nFrameRate);
    if (emulated + step < now)
      gGame->OnFrameSkip();
    gGame->RunFrame();
    emulated += step;
    ran = true;
  }
  if (ran)
  {
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("Render");
    gGame->Render();
  }
}

void Framework::Run()
{
  ConsolePrintf("TV is %s at %d Hz\n", m_bPal ? "PAL" : "NTSC", m_nRefreshRate);
  m_bQuit = 0;
  if (!gGame)
    ChooseGame();
  Game* game = gGame;
  FW_CHECK(game != 0, "No game choosen.", SOURCE, 1);
  if (!gGame)
    return;
  const int clear_screen = m_bClearScreen;
  gScreenRect = gFullScreenRect;
  const bool front_end = IsStarted() && FrontEndDataPresent();
  if (front_end)
  {
    CreateBonusPage(this);
    CreateFrontEndLayers(this);
    gLoadingIcon.Load();
    LoadResFile("movie.sr");
    LoadBackgroundFrames(this);
    m_bClearScreen = 0;
  }
  if (uint8_t* block = GetData())
  {
    const uint32_t saved = uint32_t(GetDataSize());
    std::memcpy(block + PD_SAVED_SIZE, &saved, 4);
    InitOptionsMenu(&gMemoryCardDialog, block, GetDataSize(), GetScoreDataSize());
  }
  // The game id comes from the persistent data, like the settings record it selects.
  const int game_id = GetData() ? RunningGameId() : m_nGameId;
  if (game_id >= 0 && game_id + 4 < 9)
    ApplyLaunchOptions(m_optionArea.records[game_id + 4], game_id);
  if (gInGameMenuManager)
    gInGameMenuManager->Init();
  if (front_end)
  {
    if (!IsExiting())
    {
      gMemoryCardDialog.SetSoundChannel(&m_uiSound.m_nId, &m_uiSound.m_nPosition);
      if (IsStarted() && !IsExiting())
        RunFrontEnd(this);
    }
    FreeBonusPage(this);
  }
  // The press that left the front end is still down while the game starts; a game that runs
  // frames in its Init would take it for a start of its own.
  for (ControllerState& c : m_controllers)
  {
    c.raw &= ~JoinMask();
    c.game &= ~JoinMask();
  }
  gLoadingIcon.Show();
  ResFileSetAsync(1);
  DirectPCM_Stop();
  gGame->Init();
  ResFileSetAsync(0);
  gLoadingIcon.Hide();
  if (front_end)
    FreeFrontEndLayers(this);
  gLoadingIcon.Free();
  ClearDisplayBuffers();
  m_bClearScreen = clear_screen;
  SetScreenSize(gGame->m_nScreenWidth, gGame->m_nScreenHeight);
  DirectPCM_Play();
  PlaceGameScreen();
  UpdateBlockedButtons(0);
  EnableButtonRemapping();
  for (int c = 0; c < 4; c++)
  {
    m_controllers[c].waitRelease = 1;
    m_controllers[c].game &= ~(BTN_START | gGame->m_uJoinButtons);
  }
  std::printf("****QTQ****:before Mainloop!\n");
  uint32_t now = 0, emulated = 0;
  while (!m_bQuit)
  {
    if (m_pTimeMonitor)
    {
      m_pTimeMonitor->StartFrame();
      m_pTimeMonitor->Mark("input");
    }
    UpdateControllers();
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("pltask");
    PlatformTask();
    if (gInGameMenuManager)
      gInGameMenuManager->Update(m_bPlayersActive ? 0 : 1);
    if (m_bQuit)
      break;
    if (m_bPaused)
      gGame->IdleUpdate();
    else
    {
      if (m_bPlayersActive)
      {
        UpdatePlayers();
        UpdateBlockedButtons(1);
      }
      RunGameTicks(now, emulated);
    }
    UpdateBlockedButtons(0);
    UpdateOptionsMenu(&gMemoryCardDialog);
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("Draw");
    DrawLayers(nullptr);
    if (m_pTimeMonitor)
      m_pTimeMonitor->Mark("Sound");
    UpdateSound();
    if (m_pTimeMonitor)
      m_pTimeMonitor->DisplayTimings();
  }
  if (m_pTimeMonitor)
    m_pTimeMonitor->StopCounters();
  m_bExiting = 1;
  MarkExiting();
  LaunchProgram("hub");
}
