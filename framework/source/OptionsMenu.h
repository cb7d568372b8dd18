// OptionsMenu.h -- the options menu: a small table-driven menu engine and the modal
// memory-card dialogs (save, load, format) built on it, with their status messages.
#pragma once

#include <cstdint>

class Framework;
class Layer;
class MemoryCardStorage;

// One line of a screen; the first item is the title, an item whose text is null ends it.
struct MenuItem
{
  const char* text;
  int32_t action; // action code; for items with a variable, the value saved at SetScreen
  int32_t minimum;
  int32_t maximum;
  intptr_t step; // value step; for "_l" items a pointer to the list of allowed values
  const char* const* names;
  void* variable; // the option variable (null for plain items)
  int32_t width;  // 2 = u16, 4 = i32, other = signed byte
};

// Dialog modes.
constexpr int DIALOG_NONE = -1;
constexpr int DIALOG_LOAD = 0;
constexpr int DIALOG_SAVE = 1;
constexpr int DIALOG_AUTO_LOAD = 2;
constexpr int DIALOG_AUTO_SAVE = 3;

// Pending card operations.
constexpr int PENDING_NONE = 0;
constexpr int PENDING_LOAD = 1;
constexpr int PENDING_SAVE = 2;
constexpr int PENDING_FORMAT = 3;
constexpr int PENDING_COMPARE = 4;
constexpr int PENDING_CHECK = 7;

// Dialog status codes beside the card status bits.
constexpr int DLG_RUNNING = 0x80;
constexpr int DLG_CARD_GONE = 0x100;
constexpr int DLG_FAILED = 0x200;
constexpr int DLG_SUCCEEDED = 0x400;
constexpr int DLG_CHANGED = 0x800;
constexpr int DLG_UNREADABLE = 0x1000;
constexpr int DLG_FORMAT_DECLINED = 0x2000;

// Operations of OpenMemoryCardDialog.
constexpr int DIALOG_OP_SAVE = 1;
constexpr int DIALOG_OP_LOAD = 2;

// The message (a printf format taking the card's name) of a status in a mode; null for codes
// outside the table.
const char* DialogMessage(int status, int mode);

class MemoryCardDialog
{
public:
  MemoryCardDialog();

  // The framework (pause, buttons, layers, option records) and the card storage the dialog
  // drives; the framework attaches them at start-up, tests attach their own.
  void Attach(Framework* framework, MemoryCardStorage* storage);
  // The first UI sound channel's id and position, written to start a menu sound.
  void SetSoundChannel(int32_t* id, int32_t* position);

  void Init(uint8_t* block, int size, int score_size);
  void SaveToMemoryCard(uint8_t* block, int size, int request);
  void LoadFromMemoryCard(uint8_t* block, int size, int request);
  // Returns when the dialog has closed.
  void Open(uint8_t* block, int size, int operation, int request);
  void Update();
  void ProcessMenuInput(uint32_t buttons);
  void PlayMenuSound(int which);

  // State, for the frame loop and tests.
  bool IsOpen() const { return m_open; }
  int Mode() const { return m_mode; }
  int Status() const { return m_status; }
  int Pending() const { return m_pending; }
  int AutoSaveSetting() const { return m_autosave; }
  const MenuItem* Screen() const { return m_screen; }
  // The text of the cursor item (null without a screen).
  const char* CursorText() const;
  // The current screen's title (the title buffer on most screens).
  const char* Title() const { return m_screen ? m_screen[0].text : m_title; }
  // The current screen's note paragraph (the message buffer on most screens).
  const char* MessageText() const;
  // Prompt lines of the current screen ("" when none).
  const char* Prompt() const;
  const uint8_t* RememberedDigest() const { return m_digest; }
  int Frames() const { return m_frames; }
  // Set once a menu sound has started (the options loop skips one update on it).
  int SoundStarted() const { return m_soundStarted; }

private:
  void Reset();
  void SetScreen(MenuItem* screen);
  void BuildDialogText(const char* message);
  void UpdateStatusScreen();
  void CopyDone();
  void StartSaveFlow();
  void StartLoadFlow();
  void StartFormatFlow();
  void RunAction(int action);
  void Commit();
  int ReadVariable(const MenuItem& item) const;
  bool Selectable(int index) const;
  int ItemCount() const;
  void MoveCursor(int direction);
  void DrawMenu(int x, int y, int width, int height);
  void CreateLayers();
  void PlaceLayers();
  void ShowLayers(bool shown);
  void StartCompare();
  const char* CardName() const;
  bool InAutoFlow() const { return m_autoFlow != 0; }

  enum ScreenId
  {
    SCR_MAIN,
    SCR_MESSAGE,
    SCR_MESSAGE_AUTOSAVE_OFF,
    SCR_NOT_FORMATTED,
    SCR_CONFIRM_SAVE,
    SCR_BUSY,
    SCR_FORMAT_SUCCEEDED,
    SCR_FORMAT_FAILED,
    SCR_OPTIONS_BAR,
    SCR_CONFIRM_LOAD,
    SCR_OBSOLETE,
    SCR_COUNT
  };
  static constexpr int MAX_ITEMS = 8;
  void Show(ScreenId id) { SetScreen(m_screens[id]); }
  bool Showing(ScreenId id) const { return m_screen == m_screens[id]; }

  Framework* m_fw = nullptr;
  MemoryCardStorage* m_storage = nullptr;
  int32_t* m_soundId = nullptr;
  int32_t* m_soundPosition = nullptr;

  bool m_open = false;
  bool m_request = false;
  uint8_t* m_block = nullptr;
  int m_size = 0;
  int m_scoreSize = 0;
  Layer* m_backdrop = nullptr;
  Layer* m_frame = nullptr;
  Layer* m_text = nullptr;
  Layer* m_titleLayer = nullptr;

  int m_mode = DIALOG_NONE;
  int m_pending = PENDING_NONE;
  int m_status = 0;
  int m_extra = 0;
  bool m_compared = false;
  int8_t m_autoFlow = 0;
  int8_t m_autosave = 0;
  int m_requestKind = 0;
  int m_port = 0;
  uint8_t m_digest[20] = {};
  uint8_t m_compare[24576] = {}; // the comparison read's buffer

  // The screens; titles' action fields and variable items' saved values are written.
  MenuItem m_screens[SCR_COUNT][MAX_ITEMS] = {};
  MenuItem* m_screen = nullptr;
  int m_cursor = 0;
  int m_bar = 0;
  int32_t m_values[MAX_ITEMS] = {};
  uint32_t m_previous = 0;
  int m_hold = 0;
  uint32_t m_forcedButtons = 0;
  int m_forcedItem = -1;
  bool m_checkPending = false;
  bool m_closing = false;
  bool m_formatRunning = false;
  const char* m_lastMessage = nullptr;
  char m_title[64] = {};
  char m_message[512] = {};
  int m_frames = 0;
  int m_soundStarted = 0;
};

// The process-wide dialog.
extern MemoryCardDialog gMemoryCardDialog;

void InitOptionsMenu(MemoryCardDialog* dialog, uint8_t* block, int size, int score_size);
void SaveToMemoryCard(MemoryCardDialog* dialog, uint8_t* block, int size, int request);
void LoadFromMemoryCard(MemoryCardDialog* dialog, uint8_t* block, int size, int request);
void OpenMemoryCardDialog(MemoryCardDialog* dialog, uint8_t* block, int size, int operation,
                          int request);
void UpdateOptionsMenu(MemoryCardDialog* dialog);
