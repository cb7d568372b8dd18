// FrontEnd.h -- the front end shown before a classic game starts: the title page, the main
// menu, the settings and option pages, the bonus pages and the controller-removed notice, all
// made of framework layers whose visibility the pages switch.
#pragma once

#include <cstdint>

class Framework;
class Layer;
class MemoryCardStorage;

// Pages and main-menu items.
enum FrontEndPage : int32_t
{
  FE_TITLE = 0,
  FE_MAIN_MENU = 1,
  FE_SUB_PAGE = 2,
  FE_BONUS = 3,
};
enum MainMenuItem : int32_t
{
  MM_GAME_SETTINGS = 0,
  MM_CONTROLLER_SETUP = 1,
  MM_SAVE = 2,
  MM_LOAD = 3,
  MM_RESET_SCORES = 4,
  MM_AUTOSAVE = 5,
  MM_BONUS = 6,
};
enum BonusTab : int32_t
{
  BONUS_INFO = 0,
  BONUS_GALLERY = 1,
  BONUS_PICTURE = 3,
};

constexpr int FE_POOL_SIZE = 56;
constexpr int FE_PROMPTS = 7;
constexpr int FE_BACKGROUND_FRAMES = 31;
constexpr int FE_HISTORY_LINES = 60;
constexpr int FE_MAX_PICTURES = 4;

enum PromptId
{
  PROMPT_SELECT,
  PROMPT_BACK,
  PROMPT_ACCEPT,
  PROMPT_CANCEL,
  PROMPT_CONTINUE,
  PROMPT_VIEW,
  PROMPT_CONTINUE2,
};

// The page state; it survives RunFrontEnd (a program runs the front end once).
struct FrontEndState
{
  int32_t page = FE_TITLE;
  int32_t item = MM_GAME_SETTINGS;
  int32_t row = 0;
  int32_t saveDone = 0;
  int32_t resetDone = 0;
  int32_t cardUnformatted = 0;
  int32_t pendingSetup = -1;
  int32_t settingsReload = 0;
  int8_t* editCopy = nullptr; // 180 bytes, allocated on first use
  int32_t blink = 48;
  int32_t exitDelay = 0;
  int32_t removed = 0;
  int32_t started = 0; // the start decision has been taken
  int32_t backgroundCalls = 0;
  int32_t backgroundFrame = 0;
};

struct BonusState
{
  int32_t tab = BONUS_INFO;
  int32_t lastTab = BONUS_INFO;
  int32_t scroll = 0;
  int32_t drawnScroll = -1;
  int32_t picture = 0;
  int32_t panX = 0, panY = 0;
  float zoom = 0.43f;
};

// Every layer of the front end (null: not created).
struct FrontEndLayers
{
  // Text layers of RunFrontEnd.
  Layer* startPrompt = nullptr;
  Layer* optionsPrompt = nullptr;
  Layer* heading = nullptr;
  Layer* items[9] = {}; // 7 items and two that never get text
  Layer* notice[6] = {};
  Layer* pool[FE_POOL_SIZE] = {};
  // Pictures and their text layers.
  Layer* backdrop = nullptr;
  Layer* loading = nullptr;
  Layer* menuFrame = nullptr;
  Layer* titleFrame = nullptr;
  Layer* noticeBox = nullptr;
  Layer* menuBars[7] = {};
  Layer* subBars[12] = {};
  Layer* padPicture = nullptr;
  Layer* controllerLines = nullptr;
  Layer* arrows[2] = {};
  Layer* padConfig[2] = {};
  Layer* labels = nullptr;
  Layer* gameName = nullptr;
  Layer* background[FE_BACKGROUND_FRAMES] = {};
  Layer* prompts[FE_PROMPTS] = {};
  // The bonus page.
  Layer* infoText = nullptr;
  Layer* galleryText = nullptr;
  Layer* helpLine = nullptr;
  Layer* history[FE_HISTORY_LINES] = {};
  Layer* historyFrame = nullptr;
  Layer* galleryFrame = nullptr;
  Layer* l1 = nullptr;
  Layer* r1 = nullptr;
  Layer* tabArrowLeft = nullptr;
  Layer* tabArrowRight = nullptr;
  Layer* lowerArrow = nullptr;
  Layer* scrollUp = nullptr;
  Layer* scrollDown = nullptr;
  Layer* scrollBar = nullptr;
  Layer* marker = nullptr;
  Layer* viewFrame = nullptr;
  Layer* thumbnails[FE_MAX_PICTURES] = {};
  Layer* tiles[FE_MAX_PICTURES][4] = {};
};

// The memory-card services the Save and Load pages use; tests put their own in place.
class FrontEndCard
{
public:
  virtual ~FrontEndCard() = default;
  virtual int GetCardState(int port);
  virtual void ClearSaveIndicators();
  // The save was created, written and closed.
  virtual bool SaveSucceeded();
  // The modal dialogs; they return when the dialog has closed.
  virtual void Save(uint8_t* block, int size);
  virtual void Load(uint8_t* block, int size);
};

extern int32_t g_gameid;
extern FrontEndState gFrontEnd;
extern BonusState gBonus;
extern FrontEndLayers gFrontEndLayers;
// Set by the title page's start decision; the controller update and the options read it.
extern int32_t gFrontEndLeft;
// The pad library's state query (port, slot); tests replace it.
extern int (*gFrontEndPadState)(int port, int slot);
// The card the default FrontEndCard works on (null: no card service).
extern MemoryCardStorage* gFrontEndCardStorage;
void SetFrontEndCard(FrontEndCard* card); // null restores the default
// The loaded archive carries the front end's pictures. A program without them (one that is
// none of the five games, or a test disc) goes straight to its game instead of stopping at the
// first missing picture.
bool FrontEndDataPresent();
// Test hook: every state back to its start and the layer table forgotten (the layers stay with
// the framework's list).
void ResetFrontEnd();

// Page flow.
void RunFrontEnd(Framework* fw);
void ChangeFrontEndPage(Framework* fw, int forward);
void ShowPrompts(Framework* fw);
void HidePrompts();
void ShowMenuHighlight(Framework* fw, int n);
int GetLastSubRow(Framework* fw);
void AnimateBackground();
void ShowMenuBackground();
void HideMenuBackground();
void ShowTitlePage();
void HideTitlePage();
void ShowStartPrompts();
void HideStartPrompts();
void ShowMenuItems();
void HideMenuItems();
void ShowRemovedNotice();
void HideRemovedNotice();
// The texts of the controller-removed notice (PAL wording when pal).
const char* RemovedNoticeLine(int line, bool pal);

// Settings and option pages.
int GetSettingsPageKind(int game_id);
int GetSettingsSlot(int kind);
void BeginSettingsEdit(Framework* fw, int kind);
void CommitSettingsEdit(Framework* fw, int kind);
void PrintSubPageTexts(Framework* fw);
void ShowSubPage(Framework* fw, int kind);
void ChangeGameSetting(Framework* fw, int up, int kind);
void ShowPadConfigPicture(int setup);
void HidePadConfigPictures();
void HideSubPageTexts();
void HideSubPageHighlights();
void ShowArrows();
void HideArrows();
void UpdateAutoSaveItem(Framework* fw, int on);
void SetAutoSaveFromRow(Framework* fw, int kind);
void SaveScoresAndSettings(Framework* fw, int kind);
void LoadScoresAndSettings(Framework* fw, int kind);
void ResetScores(Framework* fw, int kind);
// The text of a pool entry (null for entries that get none).
const char* SubPageText(int entry);

// Bonus pages.
void CreateBonusPage(Framework* fw);
void FreeBonusPage(Framework* fw);
void ShowBonusTabHeader(Framework* fw, int on);
void ShowBonusTab(Framework* fw, int tab);
void HideBonusTab(Framework* fw, int tab);
void UpdateBonusPage(Framework* fw);
int BonusPictureCount(int game_id);
int BonusHistoryCount(int game_id);
const char* BonusHistoryLine(int game_id, int line);

// Pictures and layers.
void CreateFrontEndLayers(Framework* fw);
void FreeFrontEndLayers(Framework* fw);
void LoadPadConfigPictures(Framework* fw);
void LoadBackgroundFrames(Framework* fw);
void FreeBackgroundFrames(Framework* fw);
void CreatePromptLayers(Framework* fw);
void CreateHighlightBars(Framework* fw);
void CreateArrowLayers(Framework* fw);
void FreeArrowLayers(Framework* fw);
// The name the front end shows for a game id ("" outside 0..4).
const char* FrontEndGameName(int game_id);
