// OptionsMenu.cpp -- the options menu engine and the memory-card dialogs.
#include "framework/source/OptionsMenu.h"

#include <cstdio>
#include <cstring>

#include "framework/source/MemoryCard.h"
#include "framework/source/PersistentData.h"
#include "framework/source/ZOR2resource.h"
#include "framework/source/controllers.h"
#include "framework/source/fw.h"
#include "framework/source/layer.h"

MemoryCardDialog gMemoryCardDialog;

namespace
{
struct MessageRow
{
  int status;
  const char* text[4];
};

// clang-format off
const MessageRow MESSAGES[] = {
    {0x0, {"_b", "_b", "_b", "_b"}},
    {0x1, {"No memory card             (8MB)(for PlayStation\x7f" "2) in %s. If you continue, scores and settings will not be loaded.", "No memory card             (8MB)(for PlayStation\x7f" "2) in %s.", "_dNo memory card           (8MB)(for PlayStation\x7f" "2) in %s.  If you continue, auto-save will be disabled.", "_dNo memory card           (8MB)(for PlayStation\x7f" "2) in %s.  If you continue, auto-save will be disabled."}},
    {0x3, {"No Corvale Arcade Trovelle 3 save data present on memory card (8MB)(for PlayStation\x7f" "2) in %s.", "_fMemory card               (8MB)(for PlayStation\x7f" "2) in %s is unformatted. Format memory      card (8MB)(for PlayStation\x7f" "2)?", "_q", "_fMemory card               (8MB)(for PlayStation\x7f" "2) in %s is unformatted. Format memory      card (8MB)(for PlayStation\x7f" "2)?"}},
    {0x7, {"No Corvale Arcade Trovelle 3 save data present on memory card (8MB)(for PlayStation\x7f" "2) in %s.", "_sScores and settings will be saved to the memory card (8MB)(for PlayStation\x7f" "2) in %s. Continue saving?", "_q", "_a"}},
    {0x47, {"No Corvale Arcade Trovelle 3 save data present on memory card (8MB)(for PlayStation\x7f" "2) in %s.", "Insufficient free space on memory card (8MB)(for PlayStation\x7f" "2) in %s. Corvale Arcade Trovelle 3 requires (196)KB of free space to save all game data.", "_dInsufficient free space on memory card (8MB)(for PlayStation\x7f" "2) in %s. Corvale Arcade Trovelle 3 requires (196)KB of free space to save all game data.  If you continue, auto-save will be disabled.", "_dInsufficient free space on memory card (8MB)(for PlayStation\x7f" "2) in %s. Corvale Arcade Trovelle 3 requires (196)KB of free space to save all game data.  If you continue, auto-save will be disabled."}},
    {0xF, {"_l", "_sScores and settings will be saved to the memory card (8MB)(for PlayStation\x7f" "2) in %s. Continue saving?", "_l", "_a"}},
    {0x80F, {"_l", "_sScores and settings have changed. Overwrite previous scores and settings?", "_l", "_sScores and settings have changed. Overwrite previous scores and settings?"}},
    {0x100F, {"_l", "_sCorrupt data was found on memory card                    (8MB)(for PlayStation\x7f" "2) in %s.  Do you wish to overwrite it?", "_l", "_sCorrupt data was found on memory card                    (8MB)(for PlayStation\x7f" "2) in %s.  Do you wish to overwrite it?"}},
    {0x80, {"_iLoading scores and settings.  Do not remove memory card (8MB)(for PlayStation\x7f" "2), controller, or reset/switch off console.", "_iSaving scores and settings.  Do not remove memory card (8MB)(for PlayStation\x7f" "2), controller, or reset/switch off console.", "_jLoading scores and settings.  Do not remove memory card (8MB)(for PlayStation\x7f" "2), controller, or reset/switch off console.", "_iSaving scores and settings.  Do not remove memory card (8MB)(for PlayStation\x7f" "2), controller, or reset/switch off console."}},
    {0x100, {"Load failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again.", "Save failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again.", "_kLoad failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again.", "Save failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again."}},
    {0x200, {"Load failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again.", "Save failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again.", "_kLoad failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again.", "Save failed! Check memory card (8MB)(for PlayStation\x7f" "2) in %s and please try again."}},
    {0x400, {"Your scores and settings were loaded successfully.", "Your scores and settings were saved successfully.", "_kYour scores and settings were loaded successfully.", "_q"}},
    {0x2000, {"_q", "_q", "_dIf you continue, auto-save will be disabled.", "_dIf you continue, auto-save will be disabled."}},
};
// clang-format on

const char CHECKING[] = "Checking memory card      (8MB)(for PlayStation\x7f"
                        "2) in %s.  Do not remove "
                        "memory card          (8MB)(for PlayStation\x7f"
                        "2), controller, or "
                        "reset/switch off console.";
const char FORMATTING[] = "Formatting memory card      (8MB)(for PlayStation\x7f"
                          "2) in %s. Do not "
                          "remove memory card          (8MB)(for PlayStation\x7f"
                          "2), controller, "
                          "or reset/switch off console.";
const char FORMAT_FAILED[] = "Format failed!                       Please check memory card       "
                             "(8MB)(for PlayStation\x7f"
                             "2) in %s and try again.";
const char FORMAT_OK[] = "Format successful.";

const char* const MODE_TITLES[4] = {"LOAD SCORES AND SETTINGS", "SAVE SCORES AND SETTINGS",
                                    "AUTO-LOAD", "AUTO-SAVE"};

constexpr uint32_t DIRECTIONS = BTN_UP | BTN_DOWN | BTN_LEFT | BTN_RIGHT | BTN_LSTICK_UP |
                                BTN_LSTICK_DOWN | BTN_LSTICK_LEFT | BTN_LSTICK_RIGHT;
constexpr int SOUND_SELECT = 1;
constexpr int SOUND_BACK = 2;
constexpr int SOUND_CURSOR = 3;

// What a line's markup makes of it.
struct Markup
{
  const char* visible; // the drawn text (null: a blank half line)
  bool selectable;
  bool grey;
  bool note;
  bool takesChoice;
};

// choice: the current choice for "_r" / "_?", updated by "_S" / "_s" items (their value).
Markup ParseMarkup(const char* text, int value, int& choice)
{
  Markup m{text, true, false, false, false};
  const char* p = text;
  while (p[0] == '_')
  {
    const char c = p[1];
    if (c == 0)
      return {nullptr, false, false, false, m.takesChoice};
    p += 2;
    switch (c)
    {
    case 'n':
      m.note = true;
      m.selectable = false;
      break;
    case 'S':
    case 's':
      m.takesChoice = true;
      choice = value;
      break;
    case 'r':
    {
      // Alternative number `choice` of the NUL-separated list that follows.
      for (int i = 0; i < choice && *p; i++)
        p += std::strlen(p) + 1;
      m.visible = p;
      return m;
    }
    case 'y':
    case 'x':
      m.grey = true;
      m.selectable = false;
      break;
    case '?':
      m.grey = choice == 0;
      m.selectable = m.selectable && choice != 0;
      break;
    default:
      break;
    }
  }
  m.visible = p;
  return m;
}

MenuItem Item(const char* text, int action = 0)
{
  return MenuItem{text, action, 0, 0, 0, nullptr, nullptr, 0};
}

void Store(void* variable, int width, int32_t value)
{
  if (width == 2)
  {
    const uint16_t v = uint16_t(value);
    std::memcpy(variable, &v, 2);
  }
  else if (width == 4)
    std::memcpy(variable, &value, 4);
  else
  {
    const int8_t v = int8_t(value);
    std::memcpy(variable, &v, 1);
  }
}
} // namespace

const char* DialogMessage(int status, int mode)
{
  if (mode < 0 || mode > 3)
    return nullptr;
  for (const MessageRow& row : MESSAGES)
    if (row.status == status)
      return row.text[mode];
  return nullptr;
}

MemoryCardDialog::MemoryCardDialog()
{
  static const char CONFIRM_NO[] = "_rNo\0No, disable auto-save";
  auto set = [this](ScreenId id, std::initializer_list<MenuItem> items)
  {
    int i = 0;
    for (const MenuItem& item : items)
      m_screens[id][i++] = item;
    m_screens[id][i] = Item(nullptr);
  };
  MenuItem flow{"_S_", 0, 0, 1, 1, nullptr, &m_autoFlow, 1};
  set(SCR_MAIN, {Item("MAIN OPTIONS"), Item("Save scores and settings", 5),
                 Item("Load scores and settings", 29)});
  set(SCR_MESSAGE, {Item(m_title), Item("_"), Item(m_message), Item("", 9)});
  set(SCR_MESSAGE_AUTOSAVE_OFF, {Item(m_title), Item("_"), Item(m_message), Item("", 9)});
  set(SCR_NOT_FORMATTED,
      {Item(m_title), flow, Item(m_message), Item("_"), Item("No", 27), Item("Yes", 14)});
  set(SCR_CONFIRM_SAVE,
      {Item(m_title), flow, Item(m_message), Item("_"), Item(CONFIRM_NO, 20), Item("Yes", 13)});
  set(SCR_BUSY, {Item(m_title), Item("_"), Item(m_message)});
  set(SCR_FORMAT_SUCCEEDED, {Item("FORMAT SUCCESSFUL"), Item("_"), Item(m_message), Item("", 9)});
  set(SCR_FORMAT_FAILED, {Item("FORMAT FAILED"), Item("_"), Item(m_message), Item("", 9)});
  set(SCR_OPTIONS_BAR,
      {Item(m_title), Item("_"), Item(m_message), Item("Restore original options", 7),
       Item("Cancel changes and exit", 9), Item("Accept changes and exit", 8)});
  set(SCR_CONFIRM_LOAD,
      {Item("LOAD SCORES AND SETTINGS"), Item("_"),
       Item("_nAll unsaved scores and settings will be lost.  Are you sure want to load?"),
       Item("_"), Item("No", 9), Item("Yes", 6)});
  set(SCR_OBSOLETE,
      {Item("SAVE DATA OBSOLETE"), Item("_"),
       Item("_nThe save file belongs to a previous revision of this product.  It is not "
            "compatible to the current revision, and so will be discarded."),
       Item("", 9)});
  Reset();
}

void MemoryCardDialog::Attach(Framework* framework, MemoryCardStorage* storage)
{
  // Layers belong to the framework that made them.
  if (framework != m_fw)
    m_backdrop = m_frame = m_text = m_titleLayer = nullptr;
  m_fw = framework;
  m_storage = storage;
}

void MemoryCardDialog::SetSoundChannel(int32_t* id, int32_t* position)
{
  m_soundId = id;
  m_soundPosition = position;
}

void MemoryCardDialog::Reset()
{
  m_mode = DIALOG_NONE;
  m_pending = PENDING_NONE;
  m_status = 0;
  m_extra = 0;
  m_compared = false;
  m_autoFlow = 0;
  m_requestKind = 0;
  m_port = 0;
  m_previous = 0;
  m_hold = 0;
  m_forcedButtons = 0;
  m_forcedItem = -1;
  m_checkPending = false;
  m_formatRunning = false;
  m_lastMessage = nullptr;
  for (auto& screen : m_screens)
    screen[0].action = 0;
  Show(SCR_MAIN);
}

// --- layers ----------------------------------------------------------------------------------
void MemoryCardDialog::CreateLayers()
{
  if (!m_fw || m_text)
    return;
  if (Layer* picture = GetResourceLayer(ePAUSE_MENU))
  {
    m_backdrop = m_fw->CloneLayer(picture);
    m_fw->RemoveLayer(m_backdrop);
    m_backdrop->m_nDepth = 300000;
    m_fw->AddLayer(m_backdrop);
  }
  if (Layer* picture = GetResourceLayer(ePAUSE_HIGHLIGHT))
  {
    m_frame = m_fw->CloneLayer(picture);
    m_fw->RemoveLayer(m_frame);
    m_frame->m_nDepth = 300003;
    m_fw->AddLayer(m_frame);
  }
  m_text = m_fw->CreateLayer(7, MakeDesc(0, 0, 640, 480), 300002, 1);
  m_text->SetTextBufferSize(2048);
  m_titleLayer = m_fw->CreateLayer(7, MakeDesc(0, 0, 640, 480), 300002, 1);
  m_titleLayer->SetTextBufferSize(256);
  ShowLayers(false);
}

void MemoryCardDialog::ShowLayers(bool shown)
{
  for (Layer* l : {m_backdrop, m_frame, m_text, m_titleLayer})
    if (l)
      l->m_bVisible = shown ? 1 : 0;
}

void MemoryCardDialog::PlaceLayers()
{
  if (!m_text)
    return;
  m_text->m_destRect = MakeDesc(245, 110, 568, 370);
  m_text->SetTextScale(4.0f / 3.0f);
  m_titleLayer->m_destRect = MakeDesc(300, 405, 640, 480);
  m_text->m_bVisible = m_titleLayer->m_bVisible = 1;
  const bool framed = m_request && gGame && gGame->IsGameRunning();
  const int w = 568 - 245, h = 370 - 110;
  if (m_frame)
  {
    m_frame->m_destRect = MakeDesc((640 - w) / 2, (480 - h) / 2, (640 + w) / 2, (480 + h) / 2);
    m_frame->m_bVisible = framed;
  }
  if (m_backdrop)
  {
    const int bw = int(0.7875f * float(w)), bh = int(0.7667f * float(h));
    m_backdrop->m_destRect =
        MakeDesc((640 - bw) / 2, (480 - bh) / 2, (640 + bw) / 2, (480 + bh) / 2);
    m_backdrop->m_bVisible = framed;
  }
}

// --- entry points ----------------------------------------------------------------------------
void MemoryCardDialog::Init(uint8_t* block, int size, int score_size)
{
  CreateLayers();
  m_block = block;
  m_size = size;
  m_scoreSize = score_size;
  uint32_t started = 0, autosave = 0;
  if (block)
  {
    std::memcpy(&started, block + PD_RUN_FLAGS, 4);
    std::memcpy(&autosave, block + PD_AUTOSAVE, 4);
    if (started)
      std::memcpy(m_digest, block, 20);
  }
  m_autosave = autosave ? 1 : 0;
  Reset();
  if (block && !started)
    Open(block, size, DIALOG_OP_LOAD, 1);
}

void MemoryCardDialog::SaveToMemoryCard(uint8_t* block, int size, int request)
{
  if (!block)
    return;
  uint32_t autosave = 0;
  std::memcpy(&autosave, block + PD_AUTOSAVE, 4);
  if (m_fw)
    for (auto& record : m_fw->m_optionArea.records)
      record[5] = autosave;
  for (int game = 0; game < PD_GAMES; game++)
    block[PD_SETTINGS + PD_SETTINGS_SIZE * game + 6] = uint8_t(autosave);
  Open(block, size, DIALOG_OP_SAVE, request);
}

void MemoryCardDialog::LoadFromMemoryCard(uint8_t* block, int size, int request)
{
  if (block)
    Open(block, size, DIALOG_OP_LOAD, request);
}

void MemoryCardDialog::Open(uint8_t* block, int size, int operation, int request)
{
  m_block = block;
  m_size = size;
  m_request = request != 0;
  m_closing = false;
  uint32_t autosave = 0;
  std::memcpy(&autosave, block + PD_AUTOSAVE, 4);
  m_autosave = autosave ? 1 : 0;
  if (!m_request)
  {
    m_forcedButtons = BTN_CROSS;
    m_forcedItem = operation;
    ProcessMenuInput(0);
  }
  else
  {
    if (operation == DIALOG_OP_SAVE)
    {
      m_autosave = 1;
      if (m_storage)
        m_storage->SignAndStage({m_block, m_size});
      m_requestKind = 2;
    }
    else
    {
      if (m_fw)
        m_fw->ClearDisplayBuffers();
      m_requestKind = 1;
    }
    m_forcedButtons = BTN_CROSS | BTN_CIRCLE;
    ProcessMenuInput(0);
  }
  m_forcedButtons = 0;
  m_forcedItem = -1;
  // A request that started nothing (an automatic load with auto-save off) ends the dialog
  // instead of leaving it open on the main screen, which takes no input.
  if (Showing(SCR_MAIN) && m_pending == PENDING_NONE && !m_checkPending)
    m_closing = true;
  m_open = true;
  if (m_fw)
  {
    m_fw->Pause();
    m_fw->RunOptionsLoop();
  }
}

// A load or save has finished well: the card's copy is now the one the dialog knows.
void MemoryCardDialog::CopyDone()
{
  std::memcpy(m_digest, m_storage->Staging(), 20);
  if (InAutoFlow())
  {
    m_autoFlow = 0;
    m_mode = DIALOG_NONE;
    Show(SCR_MAIN);
  }
  else
    m_status = DLG_SUCCEEDED;
}

void MemoryCardDialog::Update()
{
  if (m_open)
  {
    PlaceLayers();
    uint32_t buttons = 0;
    if (m_fw)
      for (int c = 0; c < 4; c++)
        buttons |= m_fw->GetButtons(c);
    ProcessMenuInput(buttons);
    m_frames++;
    DrawMenu(0, 0, 640, 480);
    if (m_closing)
    {
      if (m_block)
      {
        std::memcpy(m_block, m_digest, 20);
        const uint32_t autosave = uint32_t(m_autosave);
        std::memcpy(m_block + PD_AUTOSAVE, &autosave, 4);
      }
      m_block = nullptr;
      m_size = 0;
      if (m_fw && m_request && gGame && gGame->IsGameRunning())
        m_fw->ClearDisplayBuffers();
      m_open = false;
      if (m_fw)
        m_fw->Resume();
    }
  }
  if (!m_open)
    ShowLayers(false);
}

void MemoryCardDialog::PlayMenuSound(int which)
{
  const int id = which == SOUND_SELECT   ? eSELECT_BUTTON
                 : which == SOUND_BACK   ? eBACK_BUTTON
                 : which == SOUND_CURSOR ? eSCROLL
                                         : -1;
  if (id < 0)
    return;
  if (m_soundId && m_soundPosition)
  {
    *m_soundId = id;
    *m_soundPosition = 0;
  }
  m_soundStarted = 1;
}

// --- engine ----------------------------------------------------------------------------------
int MemoryCardDialog::ItemCount() const
{
  int n = 0;
  while (m_screen && n < MAX_ITEMS && m_screen[n].text)
    n++;
  return n;
}

int MemoryCardDialog::ReadVariable(const MenuItem& item) const
{
  if (item.width == 2)
  {
    uint16_t v;
    std::memcpy(&v, item.variable, 2);
    return v;
  }
  if (item.width == 4)
  {
    int32_t v;
    std::memcpy(&v, item.variable, 4);
    return v;
  }
  int8_t v;
  std::memcpy(&v, item.variable, 1);
  return v;
}

bool MemoryCardDialog::Selectable(int index) const
{
  if (!m_screen || index <= 0 || index >= ItemCount())
    return false;
  int choice = 0;
  bool selectable = false;
  for (int i = 0; i <= index; i++)
  {
    const Markup m = ParseMarkup(m_screen[i].text, m_values[i], choice);
    selectable = m.selectable && m.visible != nullptr;
  }
  return selectable;
}

void MemoryCardDialog::Commit()
{
  for (int i = 0; i < ItemCount(); i++)
  {
    const MenuItem& item = m_screen[i];
    if (item.variable && std::strncmp(item.text, "_S", 2) != 0)
      Store(item.variable, item.width, m_values[i]);
  }
}

void MemoryCardDialog::SetScreen(MenuItem* screen)
{
  m_screen = screen ? screen : m_screens[SCR_MAIN];
  const int n = ItemCount();
  m_bar = 0;
  for (int i = 0; i < n; i++)
    if (!m_screen[i].variable && m_screen[i].action == 7)
    {
      m_bar = i;
      break;
    }
  if (Showing(SCR_MAIN))
    m_bar = n;
  const bool first = m_screen[0].action == 0;
  for (int i = 0; i < n; i++)
  {
    MenuItem& item = m_screen[i];
    m_values[i] = 0;
    if (!item.variable)
      continue;
    int v = ReadVariable(item);
    if (first)
    {
      if (v < item.minimum || v > item.maximum)
        v = item.action;
      else
        item.action = v;
    }
    m_values[i] = v;
  }
  m_screen[0].action = 1;
  m_cursor = n;
  for (int i = 1; i < n; i++)
    if (m_screen[i].text[0] == 0 || Selectable(i))
    {
      m_cursor = i;
      break;
    }
  Commit();
  m_closing = Showing(SCR_MAIN);
}

const char* MemoryCardDialog::CardName() const
{
  return m_fw && m_fw->m_bMultitap ? "MEMORY CARD slot 1-A" : "MEMORY CARD slot 1";
}

void MemoryCardDialog::BuildDialogText(const char* message)
{
  if (m_mode >= 0 && m_mode <= 3)
    std::snprintf(m_title, sizeof m_title, "%s", MODE_TITLES[m_mode]);
  const char* text = message ? message : "";
  // The selector of the next screen is not part of the text.
  if (text[0] == '_' && text[1])
    text += 2;
  char body[sizeof m_message - 2];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The texts are the dialog's own tables, each with at most one %s.
  std::snprintf(body, sizeof body, text, CardName());
#pragma GCC diagnostic pop
  std::snprintf(m_message, sizeof m_message, "_n%s", body);
}

void MemoryCardDialog::StartCompare()
{
  m_compared = true;
  m_pending = PENDING_COMPARE;
  m_extra = 0;
  BuildDialogText(CHECKING);
  Show(SCR_BUSY);
  m_lastMessage = nullptr;
  m_mode = DIALOG_NONE;
}

void MemoryCardDialog::StartSaveFlow()
{
  const int card = m_storage ? m_storage->CheckCard(m_port) : CARD_VALID_PORT;
  if (card == 0)
  {
    m_checkPending = true;
    return;
  }
  m_checkPending = false;
  if (m_storage)
    m_storage->SignAndStage({m_block, m_size});
  m_mode = InAutoFlow() ? DIALOG_AUTO_SAVE : DIALOG_SAVE;
  if (!(card & CARD_FILE_PRESENT))
  {
    m_compared = false;
    UpdateStatusScreen();
  }
  else
    StartCompare();
}

void MemoryCardDialog::StartLoadFlow()
{
  m_mode = InAutoFlow() ? DIALOG_AUTO_LOAD : DIALOG_LOAD;
  m_extra = 0;
  UpdateStatusScreen();
}

void MemoryCardDialog::StartFormatFlow()
{
  m_pending = PENDING_FORMAT;
  m_status = DLG_RUNNING;
  m_formatRunning = true;
  BuildDialogText(FORMATTING);
  std::snprintf(m_title, sizeof m_title, "FORMATTING");
  Show(SCR_BUSY);
  m_lastMessage = nullptr;
}

void MemoryCardDialog::UpdateStatusScreen()
{
  if (m_checkPending)
  {
    StartSaveFlow();
    if (m_checkPending)
      return;
  }
  if (m_mode == DIALOG_NONE)
  {
    m_lastMessage = nullptr;
    m_status = 0;
    return;
  }
  if ((m_status == DLG_FAILED || m_status == DLG_FORMAT_DECLINED) && m_storage)
  {
    if (m_storage->CheckCard(m_port) == CARD_VALID_PORT)
      m_status = CARD_VALID_PORT;
  }
  if (!(m_status &
        (DLG_RUNNING | DLG_CARD_GONE | DLG_FAILED | DLG_SUCCEEDED | DLG_FORMAT_DECLINED)))
  {
    const int card = m_storage ? m_storage->CheckCard(m_port) : CARD_VALID_PORT;
    if (card != 0)
      m_status = card & ~CARD_CAN_DELETE;
    // While the query runs the card is not known yet: the flags wait for its answer (clearing
    // the compared flag on it would start the comparison again when the answer comes).
    if (card == 0)
    {
    }
    else if (!(m_status & CARD_FILE_PRESENT))
      m_compared = false;
    else if ((m_mode == DIALOG_SAVE || m_mode == DIALOG_AUTO_SAVE) && !m_compared)
    {
      StartCompare();
      return;
    }
    else
      m_status |= m_extra;
  }
  const char* message = DialogMessage(m_status, m_mode);
  if (!message)
    return;
  const char code = message[0] == '_' ? message[1] : 0;
  ScreenId next = SCR_MESSAGE;
  const char* title = nullptr;
  switch (code)
  {
  case 'a':
  case 'l':
    m_pending = code == 'a' ? PENDING_SAVE : PENDING_LOAD;
    m_status = DLG_RUNNING;
    m_port = 0;
    message = DialogMessage(DLG_RUNNING, m_mode);
    next = SCR_BUSY;
    break;
  case 'b':
    next = SCR_BUSY;
    title = "";
    break;
  case 'd':
    next = SCR_MESSAGE_AUTOSAVE_OFF;
    break;
  case 'f':
    next = SCR_NOT_FORMATTED;
    title = "NOT FORMATTED";
    break;
  case 'i':
  case 'j':
    next = SCR_BUSY;
    break;
  case 'q':
    m_mode = DIALOG_NONE;
    Show(SCR_MAIN);
    return;
  case 'r':
    next = SCR_OPTIONS_BAR;
    break;
  case 's':
    next = SCR_CONFIRM_SAVE;
    break;
  default:
    break;
  }
  if (m_formatRunning || message == m_lastMessage)
    return;
  BuildDialogText(message);
  if (title)
    std::snprintf(m_title, sizeof m_title, "%s", title);
  m_lastMessage = message;
  Show(next);
}

void MemoryCardDialog::MoveCursor(int direction)
{
  const int n = ItemCount();
  if (n <= 1)
    return;
  int i = m_cursor;
  for (int tries = 0; tries < n; tries++)
  {
    i += direction;
    if (i >= n)
      i = 1;
    if (i < 1)
      i = n - 1;
    if (Selectable(i) || m_screen[i].text[0] == 0)
      break;
  }
  if (i != m_cursor && (Selectable(i) || m_screen[i].text[0] == 0))
  {
    m_cursor = i;
    PlayMenuSound(SOUND_CURSOR);
  }
}

void MemoryCardDialog::ProcessMenuInput(uint32_t buttons)
{
  const uint32_t pressed = m_forcedButtons ? m_forcedButtons : buttons & ~m_previous;
  m_previous = m_forcedButtons ? m_forcedButtons : buttons;
  UpdateStatusScreen();

  if (m_pending != PENDING_NONE && m_storage)
  {
    const CardRequest request{m_block, m_size};
    switch (m_pending)
    {
    case PENDING_LOAD:
    {
      const int rc = m_storage->StartLoad(m_port, m_storage->Staging(), CARD_LOAD_SIZE);
      if (rc == CARD_BUSY)
        return;
      if (rc != CARD_DONE)
      {
        m_pending = PENDING_CHECK;
        return;
      }
      m_pending = PENDING_NONE;
      // A copy that verification rejects leaves the live data alone and is a failed load: it
      // is never reported as loaded, nor remembered as the card's copy.
      if (!m_storage->VerifyAndAccept(request))
      {
        m_status = DLG_FAILED;
        break;
      }
      CopyDone();
      break;
    }
    case PENDING_SAVE:
    {
      const int rc = m_storage->StartSave(m_port, m_storage->Staging(), CARD_STAGING_SIZE);
      if (rc == CARD_BUSY)
        return;
      if (rc != CARD_DONE)
      {
        m_pending = PENDING_CHECK;
        return;
      }
      m_pending = PENDING_NONE;
      CopyDone();
      break;
    }
    case PENDING_FORMAT:
    {
      const int rc = m_storage->StartFormat(m_port);
      if (rc == CARD_BUSY)
        return;
      m_formatRunning = false;
      m_port = 0;
      if (rc == CARD_DONE && m_mode != DIALOG_AUTO_LOAD)
      {
        m_pending = PENDING_SAVE;
        m_status = DLG_RUNNING;
        m_lastMessage = nullptr;
        return;
      }
      m_pending = PENDING_NONE;
      m_mode = DIALOG_NONE;
      BuildDialogText(rc == CARD_DONE ? FORMAT_OK : FORMAT_FAILED);
      Show(rc == CARD_DONE ? SCR_FORMAT_SUCCEEDED : SCR_FORMAT_FAILED);
      break;
    }
    case PENDING_COMPARE:
    {
      const int rc = m_storage->StartLoad(m_port, m_compare, CARD_LOAD_SIZE);
      if (rc == CARD_BUSY)
        return;
      if (rc == CARD_DONE)
        m_extra = std::memcmp(m_compare, m_digest, 20) != 0 ? DLG_CHANGED : 0;
      else
      {
        std::memset(m_compare, 0xFF, CARD_STAGING_SIZE);
        m_extra = DLG_UNREADABLE;
      }
      m_pending = PENDING_NONE;
      m_mode = InAutoFlow() ? DIALOG_AUTO_SAVE : DIALOG_SAVE;
      break;
    }
    case PENDING_CHECK:
    {
      const int card = m_storage->CheckCard(m_port);
      if (card == 0)
        return;
      m_pending = PENDING_NONE;
      m_status = card == CARD_VALID_PORT ? DLG_CARD_GONE : DLG_FAILED;
      UpdateStatusScreen();
      break;
    }
    default:
      m_pending = PENDING_NONE;
      break;
    }
  }

  if (m_autosave && m_requestKind)
  {
    const int kind = m_requestKind;
    m_requestKind = 0;
    m_autoFlow = 1;
    if (kind == 1)
      StartLoadFlow();
    else
      StartSaveFlow();
    return;
  }
  m_requestKind = 0;

  // Hold repeat: a held direction counts as pressed again after 90 frames, then every 30.
  if (buttons)
  {
    if (++m_hold >= 90)
    {
      m_previous &= ~DIRECTIONS;
      m_hold = 60;
    }
  }
  else
    m_hold = 0;

  const bool forced = m_forcedItem >= 0;
  if (!m_screen || Showing(SCR_BUSY) || m_checkPending || (Showing(SCR_MAIN) && !forced))
    return;
  const int n = ItemCount();
  const bool bar_screen = Showing(SCR_OPTIONS_BAR);
  const bool has_bar = m_bar > 0 && m_bar < n;
  const bool bar_restores =
      has_bar && std::strcmp(m_screen[m_bar].text, "Restore original options") == 0;

  if (pressed & BTN_CROSS)
  {
    PlayMenuSound(SOUND_SELECT);
    int item = forced ? m_forcedItem : m_cursor;
    if (item >= 0 && item < n && m_screen[item].variable)
    {
      if (!has_bar)
      {
        MenuItem& it = m_screen[item];
        m_values[item] += int32_t(it.step);
        if (m_values[item] > it.maximum)
          m_values[item] = it.minimum;
        item = -1;
      }
      else
        item = bar_restores ? m_bar + 2 : m_bar + 1;
    }
    if (item >= 0 && item < n && !m_screen[item].variable)
      RunAction(m_screen[item].action);
    return;
  }
  if ((pressed & BTN_CIRCLE) && bar_restores && !bar_screen)
  {
    RunAction(m_screen[m_bar].action);
    return;
  }
  if ((pressed & BTN_TRIANGLE) && has_bar)
  {
    const int cancel = bar_restores ? m_bar + 1 : m_bar;
    if (cancel < n)
      RunAction(m_screen[cancel].action);
    return;
  }
  if (bar_screen)
    return;
  if (pressed & (BTN_UP | BTN_LSTICK_UP))
    MoveCursor(-1);
  else if (pressed & (BTN_DOWN | BTN_LSTICK_DOWN))
    MoveCursor(1);
  else if ((pressed & (BTN_LEFT | BTN_LSTICK_LEFT | BTN_RIGHT | BTN_LSTICK_RIGHT)) &&
           m_cursor < n && m_screen[m_cursor].variable)
  {
    MenuItem& it = m_screen[m_cursor];
    PlayMenuSound(SOUND_CURSOR);
    const int dir = (pressed & (BTN_LEFT | BTN_LSTICK_LEFT)) ? -1 : 1;
    m_values[m_cursor] += dir * int32_t(it.step);
    if (m_values[m_cursor] < it.minimum)
      m_values[m_cursor] = it.maximum;
    else if (m_values[m_cursor] > it.maximum)
      m_values[m_cursor] = it.minimum;
  }
}

void MemoryCardDialog::RunAction(int action)
{
  switch (action)
  {
  case 1:
    Commit();
    RunAction(26);
    break;
  case 2:
  case 3:
    Commit();
    Show(SCR_MAIN);
    break;
  case 5:
    PlayMenuSound(SOUND_SELECT);
    Commit();
    m_autoFlow = 0;
    StartSaveFlow();
    break;
  case 6:
    PlayMenuSound(SOUND_SELECT);
    Commit();
    m_autoFlow = 0;
    StartLoadFlow();
    break;
  case 7:
    PlayMenuSound(SOUND_CURSOR);
    for (int i = 0; i < ItemCount(); i++)
      if (m_screen[i].variable && std::strncmp(m_screen[i].text, "_S", 2) != 0)
        m_values[i] = m_screen[i].action;
    break;
  case 8:
    PlayMenuSound(SOUND_SELECT);
    if (Showing(SCR_OPTIONS_BAR))
    {
      m_autosave = 0;
      m_mode = DIALOG_NONE;
    }
    Commit();
    Show(SCR_MAIN);
    break;
  case 9:
    PlayMenuSound(SOUND_BACK);
    if (Showing(SCR_MESSAGE_AUTOSAVE_OFF))
      m_autosave = 0;
    m_mode = DIALOG_NONE;
    m_autoFlow = 0;
    Show(SCR_MAIN);
    break;
  case 10:
    PlayMenuSound(SOUND_SELECT);
    Show(SCR_MAIN);
    break;
  case 13:
    m_pending = PENDING_SAVE;
    m_status = DLG_RUNNING;
    m_port = 0;
    UpdateStatusScreen();
    break;
  case 14:
    PlayMenuSound(SOUND_SELECT);
    StartFormatFlow();
    break;
  case 16:
    m_autosave = 0;
    Show(SCR_MAIN);
    break;
  case 20:
    if (InAutoFlow())
      m_autosave = 0;
    RunAction(9);
    break;
  case 24:
    m_autosave = 1;
    m_requestKind = 1;
    break;
  case 25:
    m_autosave = 1;
    m_requestKind = 2;
    break;
  case 26:
  {
    if (m_storage && m_block)
      m_storage->SignAndStage({m_block, m_size});
    Show(SCR_MAIN);
    if (m_block && std::memcmp(m_block, m_digest, 20) != 0)
      m_requestKind = 2;
    break;
  }
  case 27:
    PlayMenuSound(SOUND_BACK);
    m_status = DLG_FORMAT_DECLINED;
    UpdateStatusScreen();
    break;
  case 29:
    PlayMenuSound(SOUND_SELECT);
    if (m_storage && m_block)
      m_storage->SignAndStage({m_block, m_size});
    if (m_block && std::memcmp(m_block, m_digest, 20) == 0)
    {
      Commit();
      m_autoFlow = 0;
      StartLoadFlow();
    }
    else
      Show(SCR_CONFIRM_LOAD);
    break;
  case 30:
    m_status = 0;
    if (m_mode == DIALOG_SAVE || m_mode == DIALOG_AUTO_SAVE)
      StartSaveFlow();
    else
      StartLoadFlow();
    break;
  case 31:
    Show(SCR_NOT_FORMATTED);
    break;
  default:
    break;
  }
}

// --- drawing ---------------------------------------------------------------------------------
const char* MemoryCardDialog::CursorText() const
{
  if (!m_screen || m_cursor <= 0 || m_cursor >= ItemCount())
    return nullptr;
  int choice = 0;
  const char* visible = nullptr;
  for (int i = 0; i <= m_cursor; i++)
    visible = ParseMarkup(m_screen[i].text, m_values[i], choice).visible;
  return visible;
}

const char* MemoryCardDialog::MessageText() const
{
  for (int i = 0; i < ItemCount(); i++)
    if (std::strncmp(m_screen[i].text, "_n", 2) == 0)
      return m_screen[i].text;
  return m_message;
}

const char* MemoryCardDialog::Prompt() const
{
  if (!m_screen || Showing(SCR_MAIN) || Showing(SCR_BUSY) || Showing(SCR_OPTIONS_BAR))
    return "";
  if (Showing(SCR_MESSAGE) || Showing(SCR_MESSAGE_AUTOSAVE_OFF) || Showing(SCR_FORMAT_SUCCEEDED) ||
      Showing(SCR_FORMAT_FAILED) || Showing(SCR_OBSOLETE))
    return "\x80 CONTINUE";
  const int n = ItemCount();
  if (m_bar > 0 && m_bar < n)
    return std::strcmp(m_screen[m_bar].text, "Restore original options") == 0
               ? "\x81 Reset Options\n\x80 ACCEPT    \x82 CANCEL"
               : "\x80 ACCEPT    \x82 CANCEL";
  return "\x80 SELECT";
}

void MemoryCardDialog::DrawMenu(int x, int y, int width, int height)
{
  (void)x;
  (void)y;
  (void)height;
  if (!m_text || !m_titleLayer || !m_open)
    return;
  m_text->ClearText();
  m_titleLayer->ClearText();
  if (Showing(SCR_MAIN))
    return;
  // Prompt lines, centred at x 320, from y 369 upwards.
  char prompt[96];
  std::snprintf(prompt, sizeof prompt, "%s", Prompt());
  int lines = prompt[0] ? 1 : 0;
  for (const char* c = prompt; *c; c++)
    lines += *c == '\n';
  int py = 369 - 18 * (lines - 1);
  for (char* line = prompt; *line; py += 18)
  {
    char* end = std::strchr(line, '\n');
    if (end)
      *end = 0;
    m_titleLayer->SetTextColour(19);
    m_titleLayer->SetCursor(320 - m_titleLayer->GetTextWidth(line) / 2, py);
    m_titleLayer->PrintNoWrap(line);
    line = end ? end + 1 : line + std::strlen(line);
  }
  const int n = ItemCount();
  int choice = 0;
  int ly = 6;
  const int right = 20 + (width < 280 ? width : 280);
  for (int i = 0; i < n; i++)
  {
    const Markup m = ParseMarkup(m_screen[i].text, m_values[i], choice);
    if (i == 0)
    {
      const char* title = m.visible ? m.visible : "";
      if (!m_fw || !gGame || !gGame->IsGameRunning())
        if (std::strcmp(title, "AUTO-SAVE") == 0)
          title = "SAVE SCORES AND SETTINGS";
      m_titleLayer->SetTextColour(19);
      m_titleLayer->SetCursor(0, 405);
      m_titleLayer->PrintNoWrap(title);
      continue;
    }
    if (!m.visible)
    {
      ly += 9;
      continue;
    }
    const bool cursor = i == m_cursor && !m.takesChoice && !m.note;
    m_text->SetTextColour(m.grey ? 23 : cursor ? 20 : 19);
    m_text->SetCursor(20, ly);
    if (m.note)
    {
      m_text->m_clipRect = MakeDesc(20, 0, right, 480);
      m_text->Print(m.visible);
      int cx, cy;
      m_text->GetCursor(&cx, &cy);
      ly = cy + 18;
      continue;
    }
    m_text->PrintNoWrap(m.visible);
    if (m_screen[i].variable)
    {
      char value[32];
      const char* const* names = m_screen[i].names;
      const int index = m_values[i] - m_screen[i].minimum;
      if (names && index >= 0 && index <= m_screen[i].maximum - m_screen[i].minimum)
        std::snprintf(value, sizeof value, "%s", names[index]);
      else
        std::snprintf(value, sizeof value, "%d", int(m_values[i]));
      m_text->SetCursor(right - m_text->GetTextWidth(value), ly);
      m_text->PrintNoWrap(value);
    }
    ly += 18;
  }
}

// --- entry points of the framework -----------------------------------------------------------
void InitOptionsMenu(MemoryCardDialog* dialog, uint8_t* block, int size, int score_size)
{
  dialog->Init(block, size, score_size);
}

void SaveToMemoryCard(MemoryCardDialog* dialog, uint8_t* block, int size, int request)
{
  dialog->SaveToMemoryCard(block, size, request);
}

void LoadFromMemoryCard(MemoryCardDialog* dialog, uint8_t* block, int size, int request)
{
  dialog->LoadFromMemoryCard(block, size, request);
}

void OpenMemoryCardDialog(MemoryCardDialog* dialog, uint8_t* block, int size, int operation,
                          int request)
{
  dialog->Open(block, size, operation, request);
}

void UpdateOptionsMenu(MemoryCardDialog* dialog)
{
  dialog->Update();
}
