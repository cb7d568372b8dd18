// InGameUI.h -- the in-game menus: the menu base class (panel, title, message, items, highlight,
// footer and backdrop, growing and shrinking transitions, input of the controller that opened
// it), the seven menus over a paused game, and the manager that stacks them, pauses the game and
// watches for START and for removed controllers.
#pragma once

#include <cstdint>

class Layer;
struct LayerDesc;
class cPersistentDataManager;

// The delayed-select switch (on only while the exit confirmation runs its update), its pending
// flag and frame count; the controller configuration the controls menu shows (-1: the player's).
extern int32_t gDelayedSelect;
extern int32_t gDelayedSelectPending;
extern int32_t gDelayedSelectCount;
extern int32_t gconfig;

class ZOR2Menu
{
public:
  ZOR2Menu() = default;
  virtual ~ZOR2Menu() = default;
  ZOR2Menu(const ZOR2Menu&) = delete;
  ZOR2Menu& operator=(const ZOR2Menu&) = delete;

  virtual void CreateLayers(int depth);
  virtual void Open(int player);
  virtual void Hide();
  // labels ends with a null; a label starting with '*' is shown without it and not selectable.
  virtual void SetContent(const char* title, const char* const* labels, const char* message);
  virtual void Update();
  virtual void OnSelect(int item);
  virtual void OnBack(int item);
  virtual int IsActive() { return m_bActive; }
  virtual int IsTransitioning() { return m_nProgress <= 100; }
  virtual void SelectPicture(int which);
  virtual void CreatePictureLayers(int depth);
  virtual void RequestClose(int x, int y);
  virtual void StartTransition(int x, int y, float scale);
  // One step of the running transition: 1 when it ran.
  virtual int UpdateTransition();

  void Layout();
  int AnyButtonHeld(uint32_t mask);
  int AnyButtonPressed(uint32_t mask);

  // Test hook: forgets the dim template shared by all menus (after the layers were destroyed).
  static void ForgetSharedLayers();

  int32_t m_bActive = 0;
  Layer* m_pText = nullptr;
  Layer* m_pPanel = nullptr;
  Layer* m_pHighlight = nullptr;
  Layer* m_pDim = nullptr;
  Layer* m_pPicture1 = nullptr;
  Layer* m_pPicture2 = nullptr;
  int32_t m_nItemCount = 0;
  int32_t m_nCursor = 0;
  int32_t m_nItemsTop = 0;
  int32_t m_nFromX = 0, m_nToX = 0, m_nFromY = 0, m_nToY = 0;
  float m_fFromScale = 0.0f, m_fToScale = 0.0f;
  // 0..100 while a transition runs, 110 when it finished, 111 once a closing one hid the menu.
  int32_t m_nProgress = 100;
  int32_t m_bClosing = 0;
  int32_t m_nPlayer = -1;
  int32_t m_bControllerAllowed[4] = {};
  int32_t m_nX = 320, m_nY = 240;
  float m_fScale = 1.0f;
  int32_t m_bHasSelect = 1;
  int32_t m_bHasBack = 1;
  int32_t m_bAcceptCancel = 0;
  int32_t m_bTwoColumns = 0;

protected:
  static Layer* s_pDimTemplate;
  // The dim layer's own palette (a clone shares its source's otherwise).
  uint8_t* m_pDimPalette = nullptr;
};

class PauseMenu final : public ZOR2Menu
{
public:
  PauseMenu() = default;
  void Open(int player) override;
  void Hide() override;
  void Update() override;
  void OnSelect(int item) override;
  void BuildContent();

  // The face buttons of the debug access code, one per step.
  static uint32_t s_debugCode[4];

  int32_t m_nCodeStep = -1;
  int32_t m_bClosingStarted = 0;
  int32_t m_bSavedClearScreen = 0;
};

class UnpluggedMenu final : public ZOR2Menu
{
public:
  UnpluggedMenu();
  void Hide() override;
  void Update() override;
  void OnSelect(int item) override;
  // Texts for a waiting player (join mode) or a removed controller; join mode is set first.
  void BuildContent(int index);

  int32_t m_nIndex = 0;
  int32_t m_nJoinPlayer = 0;
  int32_t m_bSeenMultitap = 0;
  int32_t m_bJoinMode = 0;
};

class ControlsMenu final : public ZOR2Menu
{
public:
  ControlsMenu();
  void Open(int player) override;
  void Update() override;
};

class ExitConfirmMenu final : public ZOR2Menu
{
public:
  void Open(int player) override;
  void Update() override;
  void OnSelect(int item) override;
};

class ContinueWarningMenu final : public ZOR2Menu
{
public:
  // The warning pauses the game, whose own countdown cannot run out beneath it: it closes
  // itself after this many fields unless BACK or START closes it first.
  static constexpr int kShownFields = 600;

  ContinueWarningMenu();
  void Open(int controller) override;
  void Update() override;
  void OnSelect(int) override {}

  int m_nShownFields = 0;
};

class DebugMenu final : public ZOR2Menu
{
public:
  void Open(int player) override;
  void OnSelect(int item) override;
  void BuildContent();
};

class SafeRectMenu final : public ZOR2Menu
{
public:
  SafeRectMenu();
  void Open(int player) override;
  void Update() override;
  void OnSelect(int item) override;
  void OnBack(int item) override;

  int32_t m_nSizeStep = 0; // 0 the default safe area .. 30 the full display
};

class InGameMenuManager
{
public:
  enum MenuId : int32_t
  {
    eMenuPause = 0,
    eMenuUnplugged = 1,
    eMenuControls = 2,
    eMenuSafeRect = 3,
    eMenuExitConfirm = 4,
    eMenuContinueWarning = 5,
    eMenuDebug = 6,
    eMenuCount = 7,
  };
  static constexpr int MENU_STACK_SIZE = 5;

  InGameMenuManager();
  ~InGameMenuManager();
  InGameMenuManager(const InGameMenuManager&) = delete;
  InGameMenuManager& operator=(const InGameMenuManager&) = delete;

  void Init();
  int IsMenuActive() const { return sp >= 0; }
  // One frame: controller checks, START, the topmost menu's update; noPause keeps START out.
  void Update(int noPause);
  // Pushes a menu for a controller (negative: the pausing controller).
  void OpenMenu(int which, int player);
  void CloseTopMenu();
  void Resume();
  void ShowGameState(int on);
  void UpdateGameState();
  ZOR2Menu* TopMenu() const { return sp >= 0 ? stack[sp] : nullptr; }
  // Test hook: back to the state at construction (menus closed, stack empty, no overlay).
  void Reset();

  PauseMenu m_pauseMenu;
  UnpluggedMenu m_unpluggedMenu;
  ControlsMenu m_controlsMenu;
  ExitConfirmMenu m_exitConfirmMenu;
  ContinueWarningMenu m_continueWarningMenu;
  DebugMenu m_debugMenu;
  SafeRectMenu m_safeRectMenu;
  int32_t m_bPaused = 0;
  ZOR2Menu* menu[eMenuCount] = {};
  ZOR2Menu* stack[MENU_STACK_SIZE] = {};
  int32_t sp = -1;
  int32_t m_nPausingController = 0;
  int32_t m_bOverlayCreated = 0;
  int32_t m_bOverlayShown = 0;
  Layer* m_pOverlaySquares[5] = {};
  Layer* m_pOverlayTexts[5] = {};
};

extern InGameMenuManager* gInGameMenuManager;
// DEBUG is listed in the pause menu once the access code was entered in this program run.
extern int32_t gDebugUnlocked;
// The debug menu's timing mode: 0 hidden, 1 labels, 2 graph, 3 both.
extern int32_t gDebugTimingMode;

// The persistent data of the running program (the framework object when it carries it), or null.
cPersistentDataManager* MenuPersistentData();
// The screen rectangle of a size step 0..30 between the default safe area and the full display.
LayerDesc SafeRectForStep(int step);
