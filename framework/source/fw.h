// fw.h -- the framework and the game interface: the application object every classic program
// is built around, the calls it makes on the game, its controllers, players and layer list.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "framework/source/controllers.h"
#include "framework/source/layer.h"
#include "framework/source/PersistentData.h"
#include "framework/source/UiSound.h"

class Font;
class MoviePlayer;

constexpr int GAME_SETTINGS_SIZE = 180;
class TimeMonitor;

// The interface each program's emulated machine implements. The framework calls it and nothing
// else of the game. The object is never destroyed: the program ends by starting another one.
class Game
{
public:
  int32_t m_nScreenWidth = 640;
  int32_t m_nScreenHeight = 480;
  int32_t m_nFrameRate = 60;
  int32_t m_bSplitCpu = 0;
  int32_t m_nPlayers = 1;
  int32_t m_nUnused0 = 0;
  uint32_t m_uJoinButtons = 0;
  uint32_t m_uUnassignedMask = 0;
  int32_t m_nUnused1 = 0;

  virtual void Init() = 0;
  virtual void RunFrame() = 0;
  // Owed time in 1/300 s ticks -> the time it leaves for later. Only split-CPU games are asked.
  virtual int RunCpuSlice(int owed)
  {
    (void)owed;
    return 0;
  }
  virtual void Render() = 0;
  virtual void IdleUpdate() {}
  // count samples into each channel, consecutive samples stride apart.
  virtual void MixSound(int16_t* left, int16_t* right, int count, int stride) = 0;
  virtual uint32_t GetPlayersInGame() = 0;
  virtual int IsGameRunning() = 0;
  virtual void SaveScores() = 0;
  virtual uint32_t GetStartAllowedMask() { return 0; }
  virtual void OnFrameSkip() {}

protected:
  ~Game() = default;
};

// Made by each program: creates its game for the requested name (null: none asked) into gGame,
// or leaves gGame null and sets the framework's game list for the choice screen.
void CreateGame(const char* name);
// The program's CreateGame, as main hands it to the framework for the game choice.
extern void (*gCreateGame)(const char* name);

// The portable half of the application object; PS2Framework supplies the console services.
// The framework is itself the manager of the persistent data.
class Framework : public cPersistentDataManager
{
public:
  Framework();
  ~Framework() override;
  virtual void AfterDraw() = 0;
  virtual void SetScreenSize(int width, int height) = 0;
  virtual void DrawLayers(Layer* only) = 0;
  virtual void ReadControllers() = 0;
  virtual void UpdateSound() = 0;
  virtual void PlatformTask() {}
  virtual void ShowErrorText(const char* text);
  virtual void HideErrorText();
  virtual int Slot10() { return 1; }
  virtual void Run();
  virtual void IdleFrame();
  virtual void BusyFrame(int show_icon);
  virtual void RunOptionsLoop();
  virtual int Slot15() { return m_nSlot15; }
  virtual Layer* CreateLayer(int type, LayerDesc desc, int depth, int flags) = 0;
  virtual Layer* CloneLayer(Layer* source) = 0;
  // Starts another program with extra arguments ended by a null; does not return.
  virtual void SimpleRun(const char* name, ...) = 0;
  virtual void ShowMessage(const char* text, int wait);
  virtual void Slot20() {}
  virtual void OnDiscError() {}
  virtual void Assert(const char* description, int fatal, int* ignore, const char* file,
                      int line) = 0;
  virtual void ConsolePrintf(const char* format, ...) = 0;
  virtual uint32_t GetVideoField() = 0;
  virtual void ClearScreen(uint32_t colour) = 0;
  virtual void ClearDisplayBuffers() = 0;
  virtual void Slot27() {}
  // One output block: the game's mix, or silence and the UI sound while no game sounds.
  virtual void FillAudio(int16_t* left, int16_t* right, int count, int stride);
  virtual void PlayUiSound(int id);
  // Loads the running game's UI archive (menu pictures and sounds); end of start-up.
  void InitUiResources();

  // Layer list.
  void AddLayer(Layer* layer);
  void RemoveLayer(Layer* layer);
  void DestroyLayers();
  Layer** GetVisibleLayers();

  // Frame loop helpers.
  void CreateErrorLayers();
  Layer* GetDebugLayer();
  void DebugPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ChooseGame();
  // The names the choice screen offers when no game was asked for (null-terminated list).
  void SetGameList(const char** list) { m_ppGameList = list; }
  void Pause() { m_bPaused = 1; }
  void Resume() { m_bPaused = 0; }
  void ExitGame();
  void LaunchProgram(const char* name) { SimpleRun(name, nullptr); }
  void ShowTimings(bool show);
  void ShowTimingGraph(bool show);
  void ShowTimingDescription(bool show);

  // Controllers and players.
  int IsButtonDown(int c, uint32_t mask);
  int WasButtonPressed(int c, uint32_t mask);
  int WasButtonReleased(int c, uint32_t mask);
  uint32_t GetButtons(int c);
  StickState GetStick(int c, int stick);
  ShoulderState GetShoulder(int c, int shoulder);
  int IsControllerConnected(int c);
  uint32_t GetConnectedMask();
  void UpdateControllers();
  void UpdatePlayers();
  void UpdateBlockedButtons(int game_active);
  void EnableButtonRemapping();
  int GetPlayerForController(int c);
  // A player waiting in PLAYER_NEEDS_START takes a controller (the controller-removed menu).
  void StartPlayer(int ply, int controllerNumber);
  int FindPlayerNeedingStart();
  // A player in states 1, 2, 3 or 5 has controller c.
  int IsControllerInUse(int c);
  // Controller c belongs to a player whose pad the game needs (its removal opens the notice).
  int IsControllerPlaying(int c);
  // The current game's settings record: set-up numbers of pads 0-3 at bytes 16-19, set-up s
  // mapping game input k to the mask at 52 + 32 s + 4 k. It is the persistent data's record
  // (the one GetGameSettings gives the game and the pages edit); a framework without data
  // keeps a record of its own.
  uint8_t* GameSettings()
  {
    uint8_t* record = GetGameSettings(RunningGameId());
    return record ? record : m_gameSettings;
  }
  // The running game's id as the persistent data holds it; -1 for a program that is none of
  // the five games (it has no record and applies no launcher options).
  int RunningGameId() const { return m_nGameId >= 0 && GetData() ? int(GetCurrentGameId()) : -1; }
  const uint8_t* GameSettings() const { return const_cast<Framework*>(this)->GameSettings(); }
  uint32_t SetupMask(int s, int k) const;
  void SetSetupMask(int s, int k, uint32_t mask);
  // Copies the launcher's option record of the game into its settings, each value clamped to
  // its range, and writes the game's two fixed controller set-ups.
  void ApplyLaunchOptions(const uint32_t* option_record, int game_id);
  // Places the game's screen rectangle (gScreenRect) before the loop: the size the player chose
  // and stored, else half-way between the safe area and the full display.
  void PlaceGameScreen();

  int32_t m_nUnused = 0;
  Layer** m_ppVisibleLayers = nullptr;
  int32_t m_nVisibleCapacity = 64;
  Layer* m_pErrorLayers = nullptr;
  Layer* m_pErrorText = nullptr;
  Layer* m_pErrorBackdrop = nullptr;
  Layer* m_pSavedLayers = nullptr;
  int32_t m_bPaused = 0;
  int32_t m_bClearScreen = 0;
  int32_t m_bPlayersActive = 1;
  int32_t m_bRemapActive = 0;
  const char** m_ppGameList = nullptr;
  int32_t m_nSlot15 = 1;
  Layer* m_pLayers = nullptr;
  int32_t m_bQuit = 0;
  ControllerState m_prevControllers[NUM_CONTROLLERS] = {};
  ControllerState m_controllers[NUM_CONTROLLERS] = {};
  PlayerRecord m_players[NUM_PLAYERS];
  uint32_t m_blockedButtons[NUM_CONTROLLERS] = {};
  int32_t m_bDynamicControllers = 0;
  int32_t m_bGameActive = 0;
  int32_t m_bGameRunning = 1;
  Layer* m_pDebugLayer = nullptr;
  int32_t m_bWaitForSwap = 1;
  int32_t m_bPal = 0;
  int32_t m_nRefreshRate = 60;
  Font* m_pFont = nullptr;
  TimeMonitor* m_pTimeMonitor = nullptr;
  int32_t m_bExiting = 0;
  MoviePlayer* m_pMoviePlayer = nullptr;
  int32_t m_nLayerBytes[2] = {};
  int32_t m_nHoldStartFrames = 32;
  int32_t m_nScreenWidth = 0;
  int32_t m_nScreenHeight = 0;
  int32_t m_bAutoSave = 0;
  int32_t m_nGameId = -1;
  // A multitap is in port 1 (the console side keeps it current).
  int32_t m_bMultitap = 0;
  // The launcher's option area: nine records (seven words each) from the cross-launch
  // read-back and four further bytes. The card writes "option.sav" from it and the hand-off to
  // the next program takes the records from it, so both see the same live words.
  struct OptionArea
  {
    uint32_t records[9][7];
    uint32_t tail;
  };
  OptionArea m_optionArea = {};
  uint8_t* OptionAreaBytes() { return reinterpret_cast<uint8_t*>(&m_optionArea); }
  UiSoundChannel m_uiSound;

protected:
  // The run loop's pacing pass (also driven by tests): one display frame worth of ticks.
  void RunGameTicks(uint32_t& now, uint32_t& emulated);

private:
  uint32_t m_idleField = 0;
  uint32_t m_busyField = 0;
  uint8_t m_gameSettings[GAME_SETTINGS_SIZE] = {};
  int m_anyPlaying = 0;
  uint32_t JoinMask() const;
  int Resolve(int& c, uint32_t& mask) const;
};

// The loading icon: a strip of 64 x 64 pictures animated in a small layer during long reads.
class LoadingIcon
{
public:
  void Load();
  void Show();
  void Hide();
  void Animate();
  void Free();
  Layer* m_pDisplay = nullptr;
  Layer* m_pStrip = nullptr;
  int32_t m_nFrame = 0;
  int32_t m_nBlink = 0;
};
extern LoadingIcon gLoadingIcon;

extern Framework* gFramework;
extern Game* gGame;

// The program's PCM output (the console framework registers it at start-up): the frame loop
// stops it while a game loads and plays it again afterwards. Without one they do nothing.
void DirectPCM_Stop();
void DirectPCM_Play();
