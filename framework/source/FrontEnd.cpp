// FrontEnd.cpp -- the front end's page flow, its settings and option pages, the bonus pages and
// the front-end pictures. Texts are printed once into text layers; a page change is a switch of
// layer visibility.
#include "framework/source/FrontEnd.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "framework/source/MemoryCard.h"
#include "framework/source/OptionsMenu.h"
#include "framework/source/ZOR2resource.h"
#include "framework/source/fw.h"
#include "framework/source/fwmem.h"
#include "framework/source/image.h"
#include "framework/source/resfile.h"

// Runs the menu screens ahead of a game: title page, main menu, one sub page for a menu item, and
// the bonus page. RunFrontEnd is the loop; on each pass it polls the pad, animates, draws, and
// hands the first new button press to HandleButtons, which moves between pages through
// ChangeFrontEndPage. The page state lives in gFrontEnd and gBonus and the layers in
// gFrontEndLayers, shared by nearly every routine here. Settings are edited in a scratch copy,
// filled by BeginSettingsEdit and written back by CommitSettingsEdit. CreateFrontEndLayers makes
// the pictures; RunFrontEnd makes the menu texts and prompts itself.
int32_t g_gameid = -1;
FrontEndState gFrontEnd;
BonusState gBonus;
FrontEndLayers gFrontEndLayers;
// Set to 1 together with S.started when START or CROSS is pressed on the title page; ResetFrontEnd
// clears it.
int32_t gFrontEndLeft = 0;
// A pointer, so the source of pad states can be replaced; RunFrontEnd asks it both when it raises
// the removed notice and when it takes the notice down.
int (*gFrontEndPadState)(int port, int slot) = console::ee::PadGetState;
// May stay null: the card state then reads 0 and SaveSucceeded is false.
MemoryCardStorage* gFrontEndCardStorage = nullptr;

namespace
{
FrontEndCard s_defaultCard;
// Never null, because SetFrontEndCard puts the default card back when it is given null; callers
// use it without a check.
FrontEndCard* s_card = &s_defaultCard;
FrontEndState& S = gFrontEnd;
BonusState& B = gBonus;
FrontEndLayers& L = gFrontEndLayers;

// Measuring texts. Lines are placed by the width of one of these instead of their own, so lines of
// different length printed at the same x share one left edge.
constexpr const char* MENU_WIDTH_TEXT = "Press START button to Play";
constexpr const char* PAGE_WIDTH_TEXT = "PRESS START TO PLAY";
constexpr int PAD_STABLE = 6;

const char* const GAME_NAMES[5] = {"Scorvale", "Brim Kelvrin", "Brim Kelvrin Course Set",
                                   "Plov Zekker", "Tarn Velomar"};

// Accepts null, so a picture that failed to load is simply not shown and the callers need no
// checks of their own.
void Show(Layer* l, bool on)
{
  if (l)
    l->m_bVisible = on ? 1 : 0;
}

// Takes the layer out of the framework before deleting it, then clears the caller's pointer, so a
// second call on the same pointer does nothing.
void Free(Framework* fw, Layer*& l)
{
  if (!l)
    return;
  fw->RemoveLayer(l);
  delete l;
  l = nullptr;
}

// Asks the framework once and keeps the answer in g_gameid until ResetFrontEnd sets it back to -1.
int CurrentGameId(Framework* fw)
{
  if (g_gameid == -1)
    g_gameid = static_cast<int32_t>(fw->GetCurrentGameId());
  return g_gameid;
}

int Kind(Framework* fw)
{
  return GetSettingsPageKind(CurrentGameId(fw));
}

// A layer centred in an area, keeping its size.
void Centre(Layer* l, int w, int h, int right, int bottom)
{
  if (!l)
    return;
  // A 564 x 400 layer in a 640 x 480 area gets left 38 and top 40, so it ends at 602 and 440.
  const int left = (right - w) / 2, top = (bottom - h) / 2;
  l->m_destRect = MakeDesc(left, top, left + w, top + h);
}

// The layer starts hidden and may be null when the picture cannot be made; Show, Centre and Free
// all accept that.
Layer* Picture(const char* name, int depth)
{
  Layer* l = CreateLayerFromIA(name);
  if (l)
  {
    l->m_nDepth = depth;
    l->m_bVisible = 0;
  }
  return l;
}

Layer* PictureAt(const char* name, int depth, int left, int top, int right, int bottom)
{
  Layer* l = Picture(name, depth);
  if (l)
    l->m_destRect = MakeDesc(left, top, right, bottom);
  return l;
}

// A hidden text layer of the 640 x 480 screen.
Layer* TextLayer(Framework* fw, int depth, int buffer)
{
  Layer* l = fw->CreateLayer(7, MakeDesc(0, 0, 640, 480), depth, 1);
  l->SetTextBufferSize(buffer);
  l->m_bVisible = 0;
  return l;
}

// Left edge X - W/2 with W the width of the layer's measuring text.
void PlaceText(Layer* l, const char* measure, int x, int y)
{
  l->SetCursor(x - l->GetTextWidth(measure) / 2, y);
}

uint8_t* Settings(Framework* fw, int kind)
{
  return fw->GetGameSettings(GetSettingsSlot(kind));
}

// Allocated and zeroed on first use, then kept for later visits. Null when the allocation fails,
// which is why EditByte falls back to 0 and SetEditByte does nothing.
int8_t* EditCopy()
{
  if (!S.editCopy)
  {
    S.editCopy = static_cast<int8_t*>(FwAlloc(GAME_SETTINGS_SIZE));
    if (S.editCopy)
      std::memset(S.editCopy, 0, GAME_SETTINGS_SIZE);
  }
  return S.editCopy;
}

int8_t EditByte(int n)
{
  const int8_t* e = EditCopy();
  return e ? e[n] : 0;
}

void SetEditByte(int n, int v)
{
  if (int8_t* e = EditCopy())
    e[n] = static_cast<int8_t>(v);
}

void Sound(Framework* fw, int id)
{
  fw->PlayUiSound(id);
}

// Must agree with PICTURE_COUNT, whose entries for games 1 and 2 are 0.
bool HasGallery(int game)
{
  return game != 1 && game != 2;
}

// ---------------------------------------------------------------------------------------------
// History of each game (line 0 the title).
// ---------------------------------------------------------------------------------------------
const int PICTURE_COUNT[5] = {1, 0, 0, 2, 4};
// Counts include the title line. Past the title the lines repeat PROSE from its start, so a count
// may exceed the number of prose lines.
const int HISTORY_COUNT[5] = {40, 49, 30, 56, 35};
const char* const TITLES[5] = {"SCORVALE", "BRIM KELVRIN", "BRIM KELVRIN COURSE SET", "PLOV ZEKKER",
                               "TARN VELOMAR"};
const char* const PROSE[] = {
    "The cabinet came out of a small team",
    "that built its own boards and wrote",
    "every routine by hand.",
    "",
    "Players queued for it in arcades",
    "across the country within weeks of",
    "its first test location.",
    "",
    "Its hardware drew every frame with",
    "custom chips that later games reused.",
    "",
    "Operators liked it because a single",
    "credit rarely lasted long and the",
    "attract mode drew a crowd.",
    "",
    "This edition keeps the original",
    "program and runs it as it ran in",
    "the arcade, frame for frame.",
    "",
};
constexpr int PROSE_LINES = sizeof(PROSE) / sizeof(PROSE[0]);

// Pool texts.
struct PoolEntry
{
  const char* text;
  int x, y;
  bool wrap;
};
// The position in this table is the entry's identity: ShowSubPage picks texts by number, often as
// a base plus a settings byte, so inserting or moving a line shifts what the pages show. Entries
// without text are skipped when the texts are printed, apart from 17 and 18, which PrintDifficulty
// fills.
const PoolEntry POOL[FE_POOL_SIZE] = {
    {"Difficulty:       Very Easy", 405, 138, false},
    {"Difficulty:           Easy     ", 405, 138, false},
    {"Difficulty:      Medium Easy", 405, 138, false},
    {"Difficulty:        Medium  ", 405, 138, false},
    {"Difficulty:      Medium Hard", 405, 138, false},
    {"Difficulty:       Very Hard", 405, 138, false},
    {"Difficulty:          Nasty    ", 405, 138, false},
    {"Cont. skip to next lvl?: Never", 480, 220, true},
    {"Cont. skip to next lvl?: Always", 480, 220, true},
    {"Cont. skip to next lvl?: After 1 Retry", 480, 220, true},
    {"Cont. skip to next lvl?: After 2 Retry", 480, 220, true},
    {"Difficulty:           Easy", 405, 138, false},
    {"Difficulty:         Medium", 405, 138, false},
    {"Difficulty:           Hard", 405, 138, false},
    {"Difficulty:         Hardest", 405, 138, false},
    {"Credits to Wrenches: No", 405, 173, false},
    {"Credits to Wrenches: Yes", 405, 173, false},
    {nullptr, 405, 138, false}, // 17, 18: the difficulty as a number
    {nullptr, 405, 138, false},
    {"    Women's Clothing: Bikinis", 405, 173, true},
    {"    Women's Clothing: Shirts and Shorts", 405, 173, true},
    {nullptr, 0, 0, false},
    {nullptr, 0, 0, false},
    {"Config:            1", 405, 138, false},
    {"Config:            2", 405, 138, false},
    {"SAVE SCORES AND SETTINGS", 415, 135, false},
    {"Scores and settings will be", 405, 165, false},
    {"saved to the memory card ", 405, 190, false},
    {"Continue saving?", 405, 275, false},
    {"NO", 570, 320, false},
    {"YES", 570, 368, false},
    {"SAVE SCORES AND SETTINGS", 415, 176, false},
    {"High scores and settings were", 405, 230, true},
    {"saved successfully.", 405, 270, false},
    {"LOAD SCORES AND SETTINGS", 415, 176, false},
    {"High scores and settings will", 415, 230, false},
    {"be lost, continue loading?", 415, 270, false},
    {"Reset all the High Scores for", 415, 176, true},
    {"this game?", 415, 219, false},
    {"NO", 565, 320, false},
    {"YES", 565, 368, false},
    {"High Scores reset successfully.", 410, 156, true},
    {"Autosave Game Settings", 430, 156, false},
    {"High scores and Controller", 430, 199, false},
    {"configuration changes.", 430, 242, false},
    {"Autosave On", 490, 319, false},
    {"Autosave Off", 490, 366, false},
    {"(8MB)(for PlayStation\x7f"
     "2) in",
     405, 220, false},
    {"MEMORY CARD slot 1.", 405, 250, false},
    {"MEMORY CARD slot 1-A.", 405, 250, false},
    {"    Continues: Unlimited", 405, 208, true},
    {"    Continues: None", 405, 208, true},
    {"The memory card", 415, 230, false},
    {"(8MB)(for PlayStation\x7f"
     "2) in",
     415, 270, false},
    {"MEMORY CARD slot 1 ", 415, 310, false},
    {"is unformatted.", 415, 350, false},
};

// The number is known only when the page is shown, so the line is cleared and printed again each
// time. It is placed by PAGE_WIDTH_TEXT like the fixed difficulty lines, which keeps the left edge
// in place for any value.
void PrintDifficulty(int entry, int value)
{
  Layer* l = L.pool[entry];
  if (!l)
    return;
  char text[48];
  std::snprintf(text, sizeof text, "Difficulty:            %d", value);
  l->ClearText();
  PlaceText(l, PAGE_WIDTH_TEXT, 405, 138);
  l->PrintNoWrap(text);
}

// The entry is not range-checked here; callers test the settings byte before they add it to a
// base.
void ShowPool(int entry)
{
  Show(L.pool[entry], true);
}

// ---------------------------------------------------------------------------------------------
// The controller-removed notice.
// ---------------------------------------------------------------------------------------------
const char* const NOTICE_NTSC[6] = {"The DUALSHOCK\x7f"
                                    "2 analog controller",
                                    "is not detected. Please insert the",
                                    "DUALSHOCK\x7f"
                                    "2 analog controller to",
                                    "controller %s and press \x80 to",
                                    "continue.",
                                    "CONTROLLER REMOVED"};
const char* const NOTICE_PAL[6] = {"The analog controller (DUALSHOCK\x7f"
                                   "2)",
                                   "is not detected. Please attach the",
                                   "analog controller (DUALSHOCK\x7f"
                                   "2) to",
                                   "controller %s and press \x80 to",
                                   "continue.",
                                   "CONTROLLER REMOVED"};

// The controller line holds a %s that depends on the multitap, so it is formatted here and not
// taken from RemovedNoticeLine, which returns the raw pattern. RunFrontEnd calls this again on
// passes while the notice is up, so a multitap change shows at once.
void PrintNoticeLine3(Framework* fw)
{
  Layer* l = L.notice[3];
  if (!l)
    return;
  char text[96];
  // Line 3 reads the same in both wordings.
  std::snprintf(text, sizeof text, "controller %s and press \x80 to",
                fw->m_bMultitap ? "port 1-A" : "port 1");
  l->ClearText();
  l->SetCursor(fw->m_bPal ? 185 : 190, 290);
  l->PrintNoWrap(text);
}

// ---------------------------------------------------------------------------------------------
// RunFrontEnd's text layers.
// ---------------------------------------------------------------------------------------------
// 712 x 0.85 and 712 x 0.835 in double precision; 712 x 0.87 and 534 x 0.87 in single.
const int W605 = static_cast<int>(712 * 0.85);
// The cast drops the fraction: 594.52 becomes 594 here, and 464.58 becomes 464 for H464.
const int W594 = static_cast<int>(712 * 0.835);
const int W619 = static_cast<int>(712.0f * 0.87f);
const int H464 = static_cast<int>(534.0f * 0.87f);

Layer* MenuText(Framework* fw, const LayerDesc& virt, const LayerDesc& dest, int depth = 15004)
{
  Layer* l = TextLayer(fw, depth, 256);
  l->m_virtualRect = virt;
  l->m_destRect = dest;
  return l;
}

// Makes every text layer of the menus hidden, then turns on the two title prompts, because the
// loop starts on the title page. L.pool is only created here; PrintSubPageTexts must follow to
// fill it.
void CreateFrontEndTexts(Framework* fw, const char* name)
{
  const LayerDesc screen = MakeDesc(0, 0, 640, 480);
  const LayerDesc v712 = MakeDesc(0, 0, 712, 534);
  const LayerDesc d619 = MakeDesc(0, 0, W619, H464);

  L.startPrompt = MenuText(fw, screen, screen);
  L.startPrompt->m_destRect = L.startPrompt->m_desc;
  L.startPrompt->SetCursor(330 - L.startPrompt->GetTextWidth(MENU_WIDTH_TEXT) / 2, 330);
  L.startPrompt->PrintNoWrap(MENU_WIDTH_TEXT);
  L.startPrompt->m_bVisible = 1;

  static const char OPTIONS[] = "Press \x83 for Options";
  L.optionsPrompt = MenuText(fw, screen, screen);
  L.optionsPrompt->SetCursor(330 - L.optionsPrompt->GetTextWidth(OPTIONS) / 2, 353);
  L.optionsPrompt->PrintNoWrap(OPTIONS);
  L.optionsPrompt->m_bVisible = 1;

  L.heading = MenuText(fw, v712, MakeDesc(0, 0, W605, 534));
  PlaceText(L.heading, MENU_WIDTH_TEXT, 260, 41);
  L.heading->PrintNoWrap(name);

  struct Item
  {
    const char* text;
    int x, y;
    LayerDesc dest;
  };
  // Same order as the menu rows, since S.item indexes the layers as well as the highlight bars.
  // The entry without text is the auto-save line, whose wording depends on the present setting and
  // is printed by UpdateAutoSaveItem.
  const Item items[7] = {
      {"Game Settings", 250, 95, d619}, {"Controller Setup", 253, 113, MakeDesc(0, 0, W594, 534)},
      {"Save", 250, 169, d619},         {"Load", 250, 206, d619},
      {"Reset Scores", 250, 243, d619}, {nullptr, 0, 0, d619},
      {"Bonus Content", 250, 317, d619}};
  // Nine layers are made but only seven have an item; the i < 7 tests keep the index inside the
  // table, and layers 7 and 8 stay blank.
  for (int i = 0; i < 9; i++)
  {
    L.items[i] = MenuText(fw, v712, i < 7 ? items[i].dest : d619);
    if (i < 7 && items[i].text)
    {
      PlaceText(L.items[i], MENU_WIDTH_TEXT, items[i].x, items[i].y);
      L.items[i]->PrintNoWrap(items[i].text);
    }
  }
  // The line starts as On whatever the setting is; RunFrontEnd reprints it from GetAutoSave once
  // the title page is left.
  UpdateAutoSaveItem(fw, 1);

  for (int i = 0; i < 6; i++)
  {
    L.notice[i] = MenuText(fw, MakeDesc(0, 0, 760, 600), d619, 15008);
    if (i == 3)
      PrintNoticeLine3(fw);
    else
    {
      if (i == 5)
        L.notice[i]->SetCursor(200, 100);
      else
        L.notice[i]->SetCursor(fw->m_bPal ? 185 : 190, 200 + 30 * i);
      L.notice[i]->PrintNoWrap(RemovedNoticeLine(i, fw->m_bPal != 0));
    }
  }

  for (int i = 0; i < FE_POOL_SIZE; i++)
    L.pool[i] = MenuText(fw, i >= 7 && i <= 10 ? MakeDesc(0, 0, 900, 675) : v712, d619);
}

// The first newly pressed button of the handling order, or 0.
uint32_t FirstPressed(Framework* fw)
{
  // The order is the priority: when START and CROSS go down together, START is returned and CROSS
  // is dropped for that pass. A direction joins pad and stick in one mask, and the whole mask is
  // returned, so the switch labels in HandleButtons and BonusInput must use exactly the same
  // combinations.
  static const uint32_t ORDER[] = {BTN_START,
                                   BTN_CROSS,
                                   BTN_TRIANGLE,
                                   BTN_SQUARE,
                                   BTN_UP | BTN_LSTICK_UP,
                                   BTN_DOWN | BTN_LSTICK_DOWN,
                                   BTN_LEFT | BTN_LSTICK_LEFT,
                                   BTN_RIGHT | BTN_LSTICK_RIGHT,
                                   BTN_L1,
                                   BTN_R1};
  for (uint32_t mask : ORDER)
    if (fw->WasButtonPressed(0, mask))
      return mask;
  return 0;
}

// Opens the selected picture over the backdrop. Nothing happens when the selection is outside the
// game's pictures, which covers a game that has none. The gallery's layers and the header are
// hidden here because UpdateBonusPage swaps layers only for the info and gallery tabs.
void EnterPictureView(Framework* fw)
{
  const int n = BonusPictureCount(CurrentGameId(fw));
  if (B.picture < 0 || B.picture >= n)
    return;
  Show(L.backdrop, true);
  HideBonusTab(fw, BONUS_GALLERY);
  ShowBonusTabHeader(fw, 0);
  for (Layer* t : L.tiles[B.picture])
    Show(t, true);
  Show(L.viewFrame, true);
  Show(L.helpLine, true);
  B.tab = BONUS_PICTURE;
  Sound(fw, 6);
}

// Undoes EnterPictureView and puts zoom and pan back to their starting values, so the next picture
// opens centred. It hides the tiles of all pictures, not just the one in view.
void LeavePictureView(Framework* fw)
{
  Show(L.backdrop, false);
  ShowBonusTab(fw, BONUS_GALLERY);
  ShowBonusTabHeader(fw, 1);
  for (auto& picture : L.tiles)
    for (Layer* t : picture)
      Show(t, false);
  B.zoom = 0.43f;
  B.panX = B.panY = 0;
  Show(L.viewFrame, false);
  Show(L.helpLine, false);
  B.tab = BONUS_GALLERY;
  Sound(fw, 4);
}

int Pan(int value, float delta)
{
  // The cast cuts toward zero, so movement is uneven at small steps: with a step of 2.15, 10
  // becomes 12 going up but 7 going down. The result is held within -200 to 200.
  const int v = static_cast<int>(static_cast<float>(value) + delta);
  return v < -200 ? -200 : v > 200 ? 200 : v;
}

// Held buttons in the picture view: pan and zoom.
void HeldPictureView(Framework* fw)
{
  // Panning speeds up with the zoom, from about 2 units a pass at 0.43 to about 6 at 1.2.
  const float step = B.zoom * 5.0f;
  if (fw->IsButtonDown(0, BTN_UP | BTN_LSTICK_UP))
    B.panY = Pan(B.panY, -step);
  else if (fw->IsButtonDown(0, BTN_DOWN | BTN_LSTICK_DOWN))
    B.panY = Pan(B.panY, step);
  // Tested apart from up and down, so a diagonal moves both ways in one pass; when opposite
  // directions are held, up and left win.
  if (fw->IsButtonDown(0, BTN_LEFT | BTN_LSTICK_LEFT))
    B.panX = Pan(B.panX, -step);
  else if (fw->IsButtonDown(0, BTN_RIGHT | BTN_LSTICK_RIGHT))
    B.panX = Pan(B.panX, step);
  // Zoom moves 0.01 a pass between 0.43 and 1.2, so the full range takes about 77 passes.
  if (fw->IsButtonDown(0, BTN_RSTICK_UP))
  {
    B.zoom += 0.01f;
    if (B.zoom > 1.2f)
      B.zoom = 1.2f;
  }
  else if (fw->IsButtonDown(0, BTN_RSTICK_DOWN))
  {
    B.zoom -= 0.01f;
    if (B.zoom < 0.43f)
      B.zoom = 0.43f;
  }
}

void BonusInput(Framework* fw, uint32_t button)
{
  const int game = CurrentGameId(fw);
  const int count = BonusHistoryCount(game);
  const int pictures = BonusPictureCount(game);
  // The scroll stops five lines before the end, though seven rows are shown: 40 lines stop at 35.
  // A history of five lines or fewer does not scroll.
  const int lastScroll = count > 5 ? count - 5 : 0;
  switch (button)
  {
  case BTN_CROSS:
    if (B.tab == BONUS_GALLERY)
      EnterPictureView(fw);
    break;
  case BTN_TRIANGLE:
    if (B.tab == BONUS_PICTURE)
      LeavePictureView(fw);
    else
    {
      Sound(fw, 4);
      ChangeFrontEndPage(fw, 0);
    }
    break;
  case BTN_L1:
  case BTN_R1:
    // Only B.tab changes here. UpdateBonusPage sees on the next pass that it differs from
    // B.lastTab and swaps the layers. The picture view ignores these buttons.
    if (HasGallery(game) && (B.tab == BONUS_INFO || B.tab == BONUS_GALLERY))
    {
      B.tab = B.tab == BONUS_INFO ? BONUS_GALLERY : BONUS_INFO;
      Sound(fw, 7);
    }
    break;
  case BTN_UP | BTN_LSTICK_UP:
    if (B.tab == BONUS_INFO)
    {
      // The scroll is stepped first and put back when it leaves the range, so the sound plays only
      // when the text really moves.
      if (--B.scroll >= 0)
        Sound(fw, 7);
      else
        B.scroll = 0;
    }
    break;
  case BTN_DOWN | BTN_LSTICK_DOWN:
    if (B.tab == BONUS_INFO)
    {
      if (++B.scroll <= lastScroll)
        Sound(fw, 7);
      else
        B.scroll = lastScroll;
    }
    break;
  case BTN_LEFT | BTN_LSTICK_LEFT:
    if (B.tab == BONUS_GALLERY && pictures > 0)
    {
      Sound(fw, 7);
      // Wraps round: left from picture 0 of 4 goes to 3, and right from 3 goes back to 0.
      B.picture = B.picture > 0 ? B.picture - 1 : pictures - 1;
    }
    break;
  case BTN_RIGHT | BTN_LSTICK_RIGHT:
    if (B.tab == BONUS_GALLERY && pictures > 0)
    {
      Sound(fw, 7);
      B.picture = B.picture + 1 < pictures ? B.picture + 1 : 0;
    }
    break;
  default:
    break;
  }
}

// Loads straight from the main menu without a question. Only a card in state -2 opens the sub
// page, where the unformatted message is shown in place of the load text.
void LoadAction(Framework* fw)
{
  const int kind = Kind(fw);
  if (s_card->GetCardState(0) == -2)
  {
    // Set before the page change, because ShowSubPage reads it to choose the message.
    S.cardUnformatted = 1;
    ChangeFrontEndPage(fw, 1);
    return;
  }
  HidePrompts();
  LoadScoresAndSettings(fw, kind);
  // The edit copy is refilled after the load, so the auto-save byte read next comes from the
  // loaded settings and not from an earlier edit.
  BeginSettingsEdit(fw, kind);
  fw->SetAutoSave(static_cast<uint32_t>(EditByte(6)));
  UpdateAutoSaveItem(fw, static_cast<int>(fw->GetAutoSave()));
  ShowPrompts(fw);
}

// Saves with the sub page cleared from view. The indicators are reset before the save so that
// SaveSucceeded speaks for this attempt; S.saveDone is set only on success, and ConfirmAction
// reads it to choose between the success message and the main menu.
void SaveAction(Framework* fw, int kind)
{
  HidePadConfigPictures();
  HideSubPageTexts();
  HideSubPageHighlights();
  HidePrompts();
  s_card->ClearSaveIndicators();
  const int before = static_cast<int>(fw->GetAutoSave());
  // Byte 6 carries the auto-save flag. It is committed before the save so that the settings hold
  // the present value when the data is written.
  SetEditByte(6, before);
  CommitSettingsEdit(fw, kind);
  SaveScoresAndSettings(fw, kind);
  // A flag that was off before the save stays off, whatever the save did to it; one that was on
  // takes the framework's value after the save. The result is then committed and handed back to
  // the framework, so both agree.
  SetEditByte(6, before == 0 ? 0 : static_cast<int>(fw->GetAutoSave()));
  CommitSettingsEdit(fw, kind);
  fw->SetAutoSave(static_cast<uint32_t>(EditByte(6)));
  UpdateAutoSaveItem(fw, static_cast<int>(fw->GetAutoSave()));
  if (s_card->SaveSucceeded())
  {
    S.saveDone = 1;
    FlushCache(0);
  }
  ShowPrompts(fw);
}

// Carries out CROSS on a sub page according to S.item. Most items commit and return to the main
// menu; save and reset first stay on the page with a success message, and a second CROSS then
// leaves it.
void ConfirmAction(Framework* fw)
{
  const int kind = Kind(fw);
  switch (S.item)
  {
  case MM_GAME_SETTINGS:
  case MM_CONTROLLER_SETUP:
    if (S.item == MM_CONTROLLER_SETUP)
    {
      // The setup is held in S.pendingSetup while the page is open and reaches byte 16 only on
      // this confirmation. The -1 makes ShowSubPage read the byte again next time.
      SetEditByte(16, S.pendingSetup);
      S.pendingSetup = -1;
    }
    CommitSettingsEdit(fw, kind);
    ChangeFrontEndPage(fw, 0);
    break;
  case MM_SAVE:
    if (S.saveDone)
    {
      S.saveDone = 0;
      ChangeFrontEndPage(fw, 0);
      break;
    }
    // Row 1 is YES and row 0 is NO. The page opens on row 0, so a quick double press of CROSS does
    // not save.
    if (S.row == 1)
      SaveAction(fw, kind);
    // After a successful save the page stays open and is redrawn with the success text; after NO
    // or a failed save it closes.
    if (S.saveDone)
      ShowSubPage(fw, kind);
    else
      ChangeFrontEndPage(fw, 0);
    break;
  case MM_LOAD:
    S.cardUnformatted = 0;
    ChangeFrontEndPage(fw, 0);
    break;
  case MM_RESET_SCORES:
    // Only YES resets: NO must leave the scores alone.
    if (!S.resetDone && S.row == 1)
    {
      ResetScores(fw, kind);
      S.resetDone = 1;
      ShowSubPage(fw, kind);
    }
    else
      ChangeFrontEndPage(fw, 0);
    break;
  case MM_AUTOSAVE:
    SetAutoSaveFromRow(fw, kind);
    ChangeFrontEndPage(fw, 0);
    break;
  default:
    break;
  }
}

// Acts on one new press per pass. The bonus page has its own handler, and held buttons count only
// in the picture view and only on passes with no new press.
void HandleButtons(Framework* fw)
{
  const uint32_t button = FirstPressed(fw);
  const int kind = Kind(fw);
  if (!button)
  {
    if (S.page == FE_BONUS && B.tab == BONUS_PICTURE)
      HeldPictureView(fw);
    return;
  }
  if (S.page == FE_BONUS)
  {
    BonusInput(fw, button);
    return;
  }
  switch (button)
  {
  case BTN_START:
    if (S.page == FE_TITLE)
    {
      S.started = 1;
      gFrontEndLeft = 1;
    }
    break;
  case BTN_CROSS:
    if (S.page == FE_TITLE)
    {
      S.started = 1;
      gFrontEndLeft = 1;
    }
    else if (S.page == FE_MAIN_MENU)
    {
      // Load acts at once from the menu, while the other items open their page first.
      if (S.item == MM_LOAD)
        LoadAction(fw);
      else
        ChangeFrontEndPage(fw, 1);
      Sound(fw, 6);
    }
    else if (S.page == FE_SUB_PAGE)
    {
      ConfirmAction(fw);
      Sound(fw, 6);
    }
    break;
  case BTN_TRIANGLE:
    if (S.page == FE_MAIN_MENU || S.page == FE_SUB_PAGE)
    {
      Sound(fw, 4);
      S.pendingSetup = -1;
      // Going back to the title sets a delay of 40 that the loop counts down. A START pressed
      // meanwhile is remembered in S.started, but the loop leaves only when the count has passed
      // 0.
      if (S.page == FE_MAIN_MENU)
        S.exitDelay = 40;
      ChangeFrontEndPage(fw, 0);
    }
    break;
  case BTN_SQUARE:
    if (S.page == FE_TITLE)
    {
      ChangeFrontEndPage(fw, 1);
      Sound(fw, 5);
    }
    break;
  case BTN_UP | BTN_LSTICK_UP:
  case BTN_DOWN | BTN_LSTICK_DOWN:
  {
    const int d = button == (BTN_UP | BTN_LSTICK_UP) ? -1 : 1;
    if (S.page == FE_MAIN_MENU)
    {
      // The added 7 keeps the remainder from going negative: up from item 0 gives (0 - 1 + 7) % 7
      // = 6.
      S.item = (S.item + d + 7) % 7;
      Sound(fw, 7);
      ShowMenuHighlight(fw, S.item);
    }
    else if (S.page == FE_SUB_PAGE && S.item != MM_CONTROLLER_SETUP && S.item != MM_LOAD)
    {
      // The number of rows depends on the page and on whether its action is done. With a single
      // row left the cursor wraps onto itself, and no sound is played.
      const int last = GetLastSubRow(fw);
      S.row += d;
      if (S.row < 0)
        S.row = last;
      else if (S.row > last)
        S.row = 0;
      ShowMenuHighlight(fw, 7);
      if (last != 0)
        Sound(fw, 7);
    }
    break;
  }
  case BTN_LEFT | BTN_LSTICK_LEFT:
  case BTN_RIGHT | BTN_LSTICK_RIGHT:
    if (S.page == FE_SUB_PAGE)
    {
      if (S.item == MM_GAME_SETTINGS)
      {
        Sound(fw, 7);
        ChangeGameSetting(fw, button == (BTN_RIGHT | BTN_LSTICK_RIGHT), kind);
      }
      // Redrawn after a change because each value has its own text layer: the old one must be
      // hidden and the new one shown.
      ShowSubPage(fw, kind);
    }
    break;
  default:
    break;
  }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Card services.
// ---------------------------------------------------------------------------------------------
int FrontEndCard::GetCardState(int port)
{
  // Without storage the state is 0, which LoadAction does not take for an unformatted card.
  return gFrontEndCardStorage ? gFrontEndCardStorage->GetCardState(port) : 0;
}

void FrontEndCard::ClearSaveIndicators()
{
  if (gFrontEndCardStorage)
    gFrontEndCardStorage->ClearSaveIndicators();
}

bool FrontEndCard::SaveSucceeded()
{
  // All three steps must have succeeded: a file that was created and written but not closed does
  // not count as saved.
  return gFrontEndCardStorage && gFrontEndCardStorage->SaveCreated() &&
         gFrontEndCardStorage->SaveWritten() && gFrontEndCardStorage->SaveClosed();
}

void FrontEndCard::Save(uint8_t* block, int size)
{
  SaveToMemoryCard(&gMemoryCardDialog, block, size, 1);
}

void FrontEndCard::Load(uint8_t* block, int size)
{
  LoadFromMemoryCard(&gMemoryCardDialog, block, size, 0);
}

// Tests for the loading picture by opening it, and closes the handle again at once so nothing
// stays open.
bool FrontEndDataPresent()
{
  const int handle = ResFileOpen("ps2loading.ia");
  if (handle < 0)
    return false;
  ResFileClose(handle);
  return true;
}

void SetFrontEndCard(FrontEndCard* card)
{
  s_card = card ? card : &s_defaultCard;
}

// Returns all state to its defaults but carries the edit buffer across, since clearing its pointer
// would leak the allocation. Layer pointers are cleared without freeing the layers, so layers that
// should go must be freed before this call.
void ResetFrontEnd()
{
  int8_t* edit = gFrontEnd.editCopy;
  gFrontEnd = FrontEndState{};
  gFrontEnd.editCopy = edit;
  gBonus = BonusState{};
  gFrontEndLayers = FrontEndLayers{};
  g_gameid = -1;
  gFrontEndLeft = 0;
}

const char* FrontEndGameName(int game_id)
{
  return game_id >= 0 && game_id < 5 ? GAME_NAMES[game_id] : "";
}

const char* RemovedNoticeLine(int line, bool pal)
{
  if (line < 0 || line >= 6)
    return "";
  return pal ? NOTICE_PAL[line] : NOTICE_NTSC[line];
}

// ---------------------------------------------------------------------------------------------
// Page flow.
// ---------------------------------------------------------------------------------------------
void RunFrontEnd(Framework* fw)
{
  // The caller's swap setting is kept and put back after the loop; inside the loop waiting is
  // forced on, and the blink and exit counters count passes.
  const int wait_for_swap = fw->m_bWaitForSwap;
  fw->m_bWaitForSwap = 1;
  Show(L.loading, false);
  Show(L.titleFrame, true);
  Show(L.padPicture, true);
  Show(L.gameName, true);
  CreateFrontEndTexts(fw, FrontEndGameName(static_cast<int>(fw->GetCurrentGameId())));
  PrintSubPageTexts(fw);
  CreatePromptLayers(fw);
  fw->m_bPaused = 1;
  S.removed = 0;
  // The counter must drop below 0, so the prompts change over every 49 passes.
  S.blink = 48;
  S.exitDelay = 0;
  S.started = 0;

  for (;;)
  {
    fw->UpdateSound();
    fw->UpdateControllers();
    const int state = gFrontEndPadState(0, 0);
    // Only states 0 and 2 raise the notice, and only PAD_STABLE with CROSS takes it down, so a pad
    // that passes through other states while reconnecting neither raises nor clears it.
    if (!S.removed && (state == 0 || state == 2))
    {
      S.removed = 1;
      ShowRemovedNotice();
    }
    fw->PlatformTask();
    AnimateBackground();
    if (S.page == FE_BONUS)
      UpdateBonusPage(fw);
    // The blink rests while the notice is up. The other branch keeps the auto-save line in step
    // with the framework, as a load or save may change it.
    if (S.page == FE_TITLE && !S.removed)
    {
      if (--S.blink < 0)
      {
        S.blink = 48;
        Show(L.startPrompt, !L.startPrompt->m_bVisible);
        Show(L.optionsPrompt, !L.optionsPrompt->m_bVisible);
      }
    }
    else
      UpdateAutoSaveItem(fw, static_cast<int>(fw->GetAutoSave()));
    // Drawing comes before input, so a button changes what the next pass draws.
    fw->DrawLayers(nullptr);
    if (!S.removed)
    {
      // Once a start is accepted, further buttons are ignored while the exit delay runs out.
      if (!S.started)
        HandleButtons(fw);
    }
    else if (gFrontEndPadState(0, 0) == PAD_STABLE && fw->WasButtonPressed(0, BTN_CROSS))
    {
      // HandleButtons is not called on this pass, so the CROSS that dismisses the notice does not
      // also act on the page beneath.
      S.removed = 0;
      Sound(fw, 6);
      HideRemovedNotice();
    }
    else
      PrintNoticeLine3(fw);
    // Stops at -1, the value that lets a start through; beginning at 0, it gets there at the end
    // of the first pass.
    if (S.exitDelay >= 0)
      S.exitDelay--;
    if (S.started && S.exitDelay < 0)
      break;
    if (fw->m_bQuit)
      break;
  }

  fw->m_bPaused = 0;
  Free(fw, L.startPrompt);
  Free(fw, L.optionsPrompt);
  fw->m_bWaitForSwap = wait_for_swap;
}

// Moves one step deeper when forward is nonzero and one step back when it is 0; requests a page
// cannot follow are ignored. S.page, S.item and the done flags are set before ShowPrompts or
// ShowSubPage is called, because those read them to decide what to show.
void ChangeFrontEndPage(Framework* fw, int forward)
{
  const int kind = Kind(fw);
  switch (S.page)
  {
  case FE_TITLE:
    if (!forward)
      return;
    // Matches ShowMenuBackground, which lights bar 0.
    S.item = MM_GAME_SETTINGS;
    ShowMenuBackground();
    ShowMenuItems();
    HideTitlePage();
    HideStartPrompts();
    S.page = FE_MAIN_MENU;
    ShowPrompts(fw);
    break;
  case FE_MAIN_MENU:
    if (!forward)
    {
      HidePrompts();
      HideMenuBackground();
      HideMenuItems();
      ShowTitlePage();
      ShowStartPrompts();
      S.cardUnformatted = 0;
      S.page = FE_TITLE;
    }
    else if (S.item == MM_BONUS)
    {
      HidePrompts();
      HideMenuBackground();
      HideMenuItems();
      S.page = FE_BONUS;
      ShowBonusTabHeader(fw, 1);
      ShowBonusTab(fw, B.tab);
    }
    else
    {
      // Cleared on entry, so a save or reset finished on an earlier visit does not show its
      // success text again.
      S.saveDone = S.resetDone = 0;
      S.row = 0;
      // Starts from the stored settings on each entry, which is how changes left behind by
      // TRIANGLE are dropped.
      BeginSettingsEdit(fw, kind);
      // The auto-save page opens on the row of the present setting, row 0 for On and row 1 for
      // Off. Save and reset keep row 0, their NO.
      if (S.item == MM_CONTROLLER_SETUP)
        S.row = 1;
      else if (S.item == MM_AUTOSAVE)
        S.row = fw->GetAutoSave() == 0 ? 1 : 0;
      S.page = FE_SUB_PAGE;
      ShowMenuHighlight(fw, 7);
      ShowSubPage(fw, kind);
      ShowPrompts(fw);
    }
    break;
  case FE_SUB_PAGE:
    if (forward)
      return;
    HidePadConfigPictures();
    HideSubPageTexts();
    HideSubPageHighlights();
    S.page = FE_MAIN_MENU;
    ShowPrompts(fw);
    S.cardUnformatted = 0;
    break;
  case FE_BONUS:
    if (forward)
      return;
    ShowBonusTabHeader(fw, 0);
    HideBonusTab(fw, B.tab == BONUS_PICTURE ? BONUS_GALLERY : B.tab);
    ShowMenuBackground();
    ShowMenuItems();
    S.item = MM_BONUS;
    // ShowMenuBackground has just lit bar 0; this moves the light to the bonus line the player
    // came from.
    ShowMenuHighlight(fw, MM_BONUS);
    B.tab = BONUS_INFO;
    B.picture = 0;
    B.scroll = 0;
    // No scroll position equals -1, so the history text is printed again on the next visit.
    B.drawnScroll = -1;
    S.page = FE_MAIN_MENU;
    ShowPrompts(fw);
    break;
  default:
    break;
  }
}

void HidePrompts()
{
  for (Layer* l : L.prompts)
    Show(l, false);
}

void ShowPrompts(Framework* fw)
{
  (void)fw;
  // Hiding all prompts first means each page lists only what it wants. The title page gets none,
  // and the bonus page turns on its own in BonusTabLayers.
  HidePrompts();
  auto on = [](int p) { Show(L.prompts[p], true); };
  if (S.page == FE_MAIN_MENU)
  {
    on(PROMPT_SELECT);
    on(PROMPT_BACK);
  }
  else if (S.page == FE_SUB_PAGE)
  {
    switch (S.item)
    {
    case MM_GAME_SETTINGS:
    case MM_CONTROLLER_SETUP:
      on(PROMPT_ACCEPT);
      on(PROMPT_CANCEL);
      break;
    case MM_SAVE:
      on(S.saveDone ? PROMPT_CONTINUE : PROMPT_ACCEPT);
      break;
    case MM_LOAD:
      on(PROMPT_CONTINUE);
      break;
    case MM_RESET_SCORES:
      if (S.resetDone)
        on(PROMPT_CONTINUE);
      else
      {
        on(PROMPT_ACCEPT);
        on(PROMPT_CANCEL);
      }
      break;
    case MM_AUTOSAVE:
      on(PROMPT_SELECT);
      on(PROMPT_BACK);
      break;
    default:
      break;
    }
  }
}

// n from 0 to 6 lights one main-menu bar and turns the others off. 7 lights the sub page bar that
// belongs to S.item and S.row, and any other value just clears the sub page bars.
void ShowMenuHighlight(Framework* fw, int n)
{
  (void)fw;
  if (n >= 0 && n <= 6)
  {
    for (int i = 0; i < 7; i++)
      Show(L.menuBars[i], i == n);
    return;
  }
  HideSubPageHighlights();
  if (n != 7)
    return;
  int bar = -1;
  switch (S.item)
  {
  case MM_GAME_SETTINGS:
    // The third settings row uses bar 10, the one placed below bars 0 and 1; bars 2 and 3 have
    // empty rectangles.
    bar = S.row == 0 ? 0 : S.row == 1 ? 1 : S.row == 2 ? 10 : -1;
    break;
  case MM_SAVE:
  case MM_RESET_SCORES:
  case MM_AUTOSAVE:
    if (S.row == 0 || S.row == 1)
      bar = (S.item == MM_SAVE ? 4 : S.item == MM_RESET_SCORES ? 6 : 8) + S.row;
    break;
  default:
    break;
  }
  if (bar >= 0)
    Show(L.subBars[bar], true);
}

// Kinds 4 and 6 have two settings rows, the others three. Save and reset drop to a single row once
// done, which stops the cursor on the message page.
int GetLastSubRow(Framework* fw)
{
  switch (S.item)
  {
  case MM_GAME_SETTINGS:
  {
    const int kind = Kind(fw);
    return kind == 4 || kind == 6 ? 1 : 2;
  }
  case MM_SAVE:
    return S.saveDone ? 0 : 1;
  case MM_LOAD:
  case MM_AUTOSAVE:
    return 1;
  case MM_RESET_SCORES:
    return S.resetDone ? 0 : 1;
  default:
    return 0;
  }
}

void AnimateBackground()
{
  // The count runs 1, 2, 3 and is set back to 1 at each change, so the frame advances on every
  // third call.
  if (S.backgroundCalls % 3 == 0)
  {
    Show(L.background[S.backgroundFrame], false);
    S.backgroundFrame = (S.backgroundFrame + 1) % FE_BACKGROUND_FRAMES;
    Show(L.background[S.backgroundFrame], true);
    S.backgroundCalls = 1;
  }
  else
    S.backgroundCalls++;
}

void ShowMenuBackground()
{
  Show(L.menuFrame, true);
  Show(L.menuBars[0], true);
}

void HideMenuBackground()
{
  Show(L.menuFrame, false);
  for (Layer* l : L.menuBars)
    Show(l, false);
}

static void TitlePage(bool on)
{
  Show(L.padPicture, on);
  Show(L.titleFrame, on);
  Show(L.controllerLines, on);
  Show(L.labels, on);
  Show(L.gameName, on);
}
void ShowTitlePage()
{
  TitlePage(true);
}
void HideTitlePage()
{
  TitlePage(false);
}

void ShowStartPrompts()
{
  Show(L.startPrompt, true);
  Show(L.optionsPrompt, true);
}

void HideStartPrompts()
{
  Show(L.startPrompt, false);
  Show(L.optionsPrompt, false);
}

static void MenuItems(bool on)
{
  Show(L.heading, on);
  for (int i = 0; i < 7; i++)
    Show(L.items[i], on);
}
void ShowMenuItems()
{
  MenuItems(true);
}
void HideMenuItems()
{
  MenuItems(false);
}

static void RemovedNotice(bool on)
{
  Show(L.noticeBox, on);
  for (Layer* l : L.notice)
    Show(l, on);
}
void ShowRemovedNotice()
{
  RemovedNotice(true);
}
void HideRemovedNotice()
{
  RemovedNotice(false);
}

// ---------------------------------------------------------------------------------------------
// Settings and option pages.
// ---------------------------------------------------------------------------------------------
int GetSettingsPageKind(int game_id)
{
  // Together with SLOTS in GetSettingsSlot this leads back to the game's own number: game 3 has
  // kind 4 and slot 3, game 4 has kind 6 and slot 4. A change to one table needs the matching
  // change in the other. An unknown game gives kind 0.
  static const int KINDS[5] = {5, 7, 8, 4, 6};
  return game_id >= 0 && game_id < 5 ? KINDS[game_id] : 0;
}

int GetSettingsSlot(int kind)
{
  static const int SLOTS[5] = {3, 0, 4, 1, 2};
  return kind >= 4 && kind <= 8 ? SLOTS[kind - 4] : 4;
}

// Fills the edit copy from the stored settings; when either side is missing, nothing is copied.
void BeginSettingsEdit(Framework* fw, int kind)
{
  const uint8_t* s = Settings(fw, kind);
  if (int8_t* e = EditCopy(); e && s)
    std::memcpy(e, s, GAME_SETTINGS_SIZE);
}

// Writes the whole block back, not just the changed bytes, so the edit copy must have been filled
// by BeginSettingsEdit for the same kind beforehand; otherwise old bytes overwrite the stored
// settings.
void CommitSettingsEdit(Framework* fw, int kind)
{
  uint8_t* s = Settings(fw, kind);
  if (const int8_t* e = EditCopy(); e && s)
    std::memcpy(s, e, GAME_SETTINGS_SIZE);
}

const char* SubPageText(int entry)
{
  return entry >= 0 && entry < FE_POOL_SIZE ? POOL[entry].text : nullptr;
}

void PrintSubPageTexts(Framework* fw)
{
  const int kind = Kind(fw);
  for (int i = 0; i < FE_POOL_SIZE; i++)
  {
    Layer* l = L.pool[i];
    if (!l)
      continue;
    l->m_bVisible = 0;
    // Prints 1 and 2 at first; ShowSubPage prints the real value before it shows either entry.
    if (i == 17 || i == 18)
    {
      PrintDifficulty(i, i - 16);
      continue;
    }
    const PoolEntry& e = POOL[i];
    if (!e.text)
      continue;
    if (i == 19 || i == 20 || i == 50 || i == 51)
      l->m_destRect = MakeDesc(0, 0, 540, 466);
    // Kind 6 has no setting from byte 3, so its Continues line moves up from 208 to 173, into the
    // second row.
    const int y = (i == 50 || i == 51) && kind == 6 ? 173 : e.y;
    PlaceText(l, PAGE_WIDTH_TEXT, e.x, y);
    if (e.wrap)
      l->Print(e.text);
    else
      l->PrintNoWrap(e.text);
  }
}

// Redraws the whole sub page from the edit copy and the state flags. It hides every text first, so
// it can be called after any change without leaving an old value on screen.
void ShowSubPage(Framework* fw, int kind)
{
  ShowMenuHighlight(fw, 7);
  ShowPrompts(fw);
  // Byte 16 is read when no choice is pending, or after a load, when a pending choice would no
  // longer match the loaded settings.
  if (S.pendingSetup == -1 || S.settingsReload)
  {
    S.pendingSetup = EditByte(16);
    S.settingsReload = 0;
  }
  HideSubPageTexts();
  const int b2 = EditByte(2), b3 = EditByte(3), b4 = EditByte(4);
  auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  switch (S.item)
  {
  case MM_GAME_SETTINGS:
    ShowArrows();
    if (kind == 4)
    {
      // A byte outside its range shows no text at all, which also keeps the pool index valid: b3 =
      // 3 gives entry 10, the last of its group.
      if (in(b2, 0, 6))
        ShowPool(b2);
      if (in(b3, 0, 3))
        ShowPool(7 + b3);
      break;
    }
    if (kind == 5)
    {
      if (in(b2, 0, 3))
        ShowPool(11 + b2);
      if (in(b3, 0, 1))
        ShowPool(b3 == 0 ? 15 : 16);
    }
    else if (kind == 6 || kind == 7 || kind == 8)
    {
      const int entry = kind == 6 ? 17 : 18;
      PrintDifficulty(entry, b2);
      // The limits are those of ChangeGameSetting: 3 for kind 6 and 7 for kinds 7 and 8.
      if (in(b2, 0, kind == 6 ? 3 : 7))
        ShowPool(entry);
      // The order is reversed here: 0 shows entry 20 and 1 shows entry 19.
      if (kind != 6 && in(b3, 0, 1))
        ShowPool(b3 == 0 ? 20 : 19);
    }
    if (in(b4, 0, 1))
      ShowPool(b4 == 1 ? 50 : 51);
    break;
  case MM_CONTROLLER_SETUP:
    ShowPadConfigPicture(S.pendingSetup);
    break;
  case MM_SAVE:
    if (!S.saveDone)
    {
      for (int e : {25, 26, 27, 47})
        ShowPool(e);
      ShowPool(fw->m_bMultitap ? 49 : 48);
      for (int e : {28, 29, 30})
        ShowPool(e);
    }
    else
      for (int e : {31, 32, 33})
        ShowPool(e);
    break;
  case MM_LOAD:
    ShowPool(34);
    if (S.cardUnformatted)
      for (int e : {52, 53, 54, 55})
        ShowPool(e);
    else
      for (int e : {35, 36})
        ShowPool(e);
    break;
  case MM_RESET_SCORES:
    if (!S.resetDone)
      for (int e : {37, 38, 39, 40})
        ShowPool(e);
    else
    {
      ShowPool(41);
      // ShowMenuHighlight at the top has lit the bar for S.row again; the success message offers
      // no choice, so both bars go off.
      Show(L.subBars[6], false);
      Show(L.subBars[7], false);
    }
    break;
  case MM_AUTOSAVE:
    for (int e = 42; e <= 46; e++)
      ShowPool(e);
    break;
  default:
    break;
  }
}

void ChangeGameSetting(Framework* fw, int up, int kind)
{
  (void)fw;
  // The highest value of each row by kind. These must match the ranges ShowSubPage accepts, or a
  // value could be chosen that has no text.
  const int max0 = kind == 4 ? 6 : kind == 5 || kind == 6 ? 3 : 7;
  const int max1 = kind == 4 ? 3 : 1;
  int byte = -1, max = 0;
  if (S.row == 0)
  {
    byte = 2;
    max = max0;
  }
  else if (S.row == 1)
  {
    // Kind 6 shows Continues in its second row, so that row edits byte 4 where the other kinds
    // edit byte 3.
    byte = kind == 6 ? 4 : 3;
    max = kind == 6 ? 1 : max1;
  }
  else if (S.row == 2)
  {
    byte = 4;
    max = 1;
  }
  if (byte < 0)
    return;
  // Steps by one and wraps at both ends: with a limit of 3, up from 3 gives 0 and down from 0
  // gives 3. Only the edit copy changes until the page is confirmed.
  int v = EditByte(byte) + (up ? 1 : -1);
  if (v < 0)
    v = max;
  else if (v > max)
    v = 0;
  SetEditByte(byte, v);
}

void ShowPadConfigPicture(int setup)
{
  HidePadConfigPictures();
  if (setup == 0 || setup == 1)
    Show(L.padConfig[setup], true);
}

void HidePadConfigPictures()
{
  Show(L.padConfig[0], false);
  Show(L.padConfig[1], false);
}

void HideSubPageTexts()
{
  for (Layer* l : L.pool)
    Show(l, false);
  // The arrows go with the texts; ShowSubPage turns them on again for the game settings page
  // alone.
  HideArrows();
}

void HideSubPageHighlights()
{
  for (Layer* l : L.subBars)
    Show(l, false);
}

void ShowArrows()
{
  Show(L.arrows[0], true);
  Show(L.arrows[1], true);
}

void HideArrows()
{
  Show(L.arrows[0], false);
  Show(L.arrows[1], false);
}

void UpdateAutoSaveItem(Framework* fw, int on)
{
  (void)fw;
  Layer* l = L.items[MM_AUTOSAVE];
  if (!l)
    return;
  // The loop calls this on many passes, so the old text must be cleared before each print.
  l->ClearText();
  l->m_destRect = MakeDesc(0, 0, W619, H464);
  PlaceText(l, PAGE_WIDTH_TEXT, 218, 280);
  l->PrintNoWrap(on ? "AutoSave: On" : "AutoSave: Off");
}

void SetAutoSaveFromRow(Framework* fw, int kind)
{
  // Row 0 means On. The framework's flag and byte 6 of the settings are changed together so that
  // they do not drift apart.
  if (S.row == 0 || S.row == 1)
  {
    const int on = S.row == 0 ? 1 : 0;
    fw->SetAutoSave(static_cast<uint32_t>(on));
    SetEditByte(6, on);
    CommitSettingsEdit(fw, kind);
  }
  UpdateAutoSaveItem(fw, static_cast<int>(fw->GetAutoSave()));
}

void SaveScoresAndSettings(Framework* fw, int kind)
{
  (void)kind;
  s_card->Save(fw->GetData(), fw->GetDataSize());
  // Set again after the card call, so the front end stays paused whatever the call did to the
  // flag.
  fw->m_bPaused = 1;
}

void LoadScoresAndSettings(Framework* fw, int kind)
{
  (void)kind;
  s_card->Load(fw->GetData(), fw->GetDataSize());
  fw->m_bPaused = 1;
  // Makes ShowSubPage take the controller setup from the loaded settings on its next run.
  S.settingsReload = 1;
}

void ResetScores(Framework* fw, int kind)
{
  // The game drivers keep their tables in board type 0: the page's reset clears those too.
  fw->ClearAllGameScores(GetSettingsSlot(kind));
}

// ---------------------------------------------------------------------------------------------
// Bonus pages.
// ---------------------------------------------------------------------------------------------
int BonusPictureCount(int game_id)
{
  return game_id >= 0 && game_id < 5 ? PICTURE_COUNT[game_id] : 0;
}

int BonusHistoryCount(int game_id)
{
  return game_id >= 0 && game_id < 5 ? HISTORY_COUNT[game_id] : 0;
}

const char* BonusHistoryLine(int game_id, int line)
{
  if (line < 0 || line >= BonusHistoryCount(game_id))
    return "";
  return line == 0 ? TITLES[game_id] : PROSE[(line - 1) % PROSE_LINES];
}

static int DisplayWidthOf(Framework*)
{
  return 640;
}
static int DisplayHeightOf(Framework* fw)
{
  return fw->m_bPal ? 512 : 448;
}

// Creates the bonus page's layers, all hidden, for the current game. Lines past the end of the
// game's history are printed empty, and pictures beyond FE_MAX_PICTURES are left out.
void CreateBonusPage(Framework* fw)
{
  const int game = CurrentGameId(fw);
  fw->ConsolePrintf("CreateBonusPage, g_gameid = %d\n", game);
  auto text = [&](int x, int y, const char* s)
  {
    Layer* l = TextLayer(fw, 15005, 256);
    l->SetCursor(x, y);
    l->PrintNoWrap(s);
    return l;
  };
  L.infoText = text(157, 35, "INFO");
  L.galleryText = text(286, 35, "GALLERY");
  L.helpLine = text(105, 380, "\x8b MOVE \x8c ZOOM IN/OUT \x82 BACK");
  const int count = BonusHistoryCount(game);
  for (int i = 0; i < FE_HISTORY_LINES; i++)
    L.history[i] = text(80, 100 + 40 * i, i < count ? BonusHistoryLine(game, i) : "");
  L.historyFrame = PictureAt("history.ia", 15000, 30, 30, 610, 450);
  L.galleryFrame = PictureAt("galley.ia", 15000, 30, 30, 610, 450);
  L.l1 = PictureAt("l1.ia", 15004, 60, 34, 110, 59);
  L.r1 = PictureAt("r1.ia", 15004, 530, 34, 580, 59);
  L.tabArrowLeft = PictureAt("arrow_bonus_left.ia", 15004, 35, 34, 60, 59);
  L.tabArrowRight = PictureAt("arrow_bonus.ia", 15004, 575, 34, 600, 59);
  L.lowerArrow = PictureAt("arrow_bonus2.ia", 15004, 575, 340, 600, 365);
  L.scrollUp = PictureAt("arrow_bonus_up.ia", 15004, 548, 125, 573, 150);
  L.scrollDown = PictureAt("arrow_bonus3.ia", 15004, 548, 350, 573, 375);
  L.scrollBar = PictureAt("scrollbar.ia", 15004, 554, 150, 568, 300);
  L.marker = Picture("selected.ia", 15004);
  L.viewFrame = PictureAt("bonus_back2.ia", 15005, 50, 360, 590, 440);
  const int n = BonusPictureCount(game);
  const int w = DisplayWidthOf(fw);
  char name[32];
  for (int k = 1; k <= n && k <= FE_MAX_PICTURES; k++)
  {
    std::snprintf(name, sizeof name, "ga_img%d.ia", k);
    // Thumbnails stand 120 apart with the row centred: four of them on a width of 640 start at 80,
    // 200, 320 and 440.
    const int left = w / 2 - (120 * n) / 2 + 120 * (k - 1);
    L.thumbnails[k - 1] = PictureAt(name, 15004, left, 150, left + 100, 300);
    for (int t = 0; t < 4; t++)
    {
      std::snprintf(name, sizeof name, "ga_img%d_%c.ia", k, 'a' + t);
      L.tiles[k - 1][t] = Picture(name, 15005);
    }
  }
  // The tiles start at the view's first zoom.
  const int picture = B.picture;
  // Runs UpdateBonusPage once for each picture as if it were being viewed, just to set its tile
  // rectangles. B.lastTab is made equal to B.tab so the call sees no tab change, and tab, lastTab
  // and picture are put back afterwards.
  for (B.picture = 0; B.picture < n && B.picture < FE_MAX_PICTURES; B.picture++)
  {
    const int tab = B.tab;
    B.tab = BONUS_PICTURE;
    const int last = B.lastTab;
    B.lastTab = BONUS_PICTURE;
    UpdateBonusPage(fw);
    B.tab = tab;
    B.lastTab = last;
  }
  B.picture = picture;
}

void FreeBonusPage(Framework* fw)
{
  for (Layer** l :
       {&L.historyFrame, &L.galleryFrame, &L.l1, &L.r1, &L.tabArrowLeft, &L.tabArrowRight,
        &L.lowerArrow, &L.scrollUp, &L.scrollDown, &L.scrollBar, &L.marker, &L.viewFrame})
    Free(fw, *l);
  for (int k = 0; k < FE_MAX_PICTURES; k++)
  {
    Free(fw, L.thumbnails[k]);
    for (Layer*& t : L.tiles[k])
      Free(fw, t);
  }
}

void ShowBonusTabHeader(Framework* fw, int on)
{
  Show(L.infoText, on);
  // Games without a gallery get only the INFO heading, with no tab buttons or arrows, since there
  // is nothing to switch to.
  const bool gallery = on && HasGallery(CurrentGameId(fw));
  for (Layer* l : {L.galleryText, L.l1, L.r1, L.tabArrowLeft, L.tabArrowRight})
    Show(l, gallery);
}

static void BonusTabLayers(Framework* fw, int tab, bool on)
{
  if (tab == BONUS_GALLERY)
  {
    Show(L.galleryFrame, on);
    Show(L.marker, on && BonusPictureCount(CurrentGameId(fw)) > 0);
    for (Layer* l : L.thumbnails)
      Show(l, on);
    Show(L.prompts[PROMPT_BACK], on);
    Show(L.prompts[PROMPT_VIEW], on);
    // Leaves the history marked as not printed, so it is printed afresh when the info tab returns.
    if (on)
      B.drawnScroll = -1;
  }
  else if (tab == BONUS_INFO)
  {
    Show(L.historyFrame, on);
    Show(L.scrollBar, on);
    // Lights the first seven layers. After scrolling, the text in view belongs to layers from
    // B.scroll on, so UpdateBonusPage must print the history again to get the right ones showing.
    for (int i = 0; i < FE_HISTORY_LINES; i++)
      Show(L.history[i], on && i < 7);
    Show(L.scrollUp, on);
    Show(L.scrollDown, on);
    Show(L.prompts[PROMPT_BACK], on);
  }
}
void ShowBonusTab(Framework* fw, int tab)
{
  BonusTabLayers(fw, tab, true);
}
void HideBonusTab(Framework* fw, int tab)
{
  BonusTabLayers(fw, tab, false);
}

void UpdateBonusPage(Framework* fw)
{
  const int game = CurrentGameId(fw);
  // The layer swap comes before the drawing below, because the history print depends on the reset
  // of B.drawnScroll that showing the gallery makes. For the picture view only B.lastTab is
  // updated.
  if (B.tab != B.lastTab)
  {
    if (B.tab == BONUS_INFO)
    {
      HideBonusTab(fw, BONUS_GALLERY);
      ShowBonusTab(fw, BONUS_INFO);
    }
    else if (B.tab == BONUS_GALLERY)
    {
      HideBonusTab(fw, BONUS_INFO);
      ShowBonusTab(fw, BONUS_GALLERY);
    }
    B.lastTab = B.tab;
  }
  if (B.tab == BONUS_INFO && B.drawnScroll != B.scroll)
  {
    const int count =
        BonusHistoryCount(game) < FE_HISTORY_LINES ? BonusHistoryCount(game) : FE_HISTORY_LINES;
    // Every line is hidden and cleared first, since the lines that scrolled out of the window are
    // not touched by the next loop.
    for (int i = 0; i < count; i++)
      if (L.history[i])
      {
        L.history[i]->m_bVisible = 0;
        L.history[i]->ClearText();
      }
    const int end = B.scroll + 7 < count ? B.scroll + 7 : count;
    for (int i = B.scroll; i < end; i++)
      if (Layer* l = L.history[i])
      {
        l->SetCursor(80, 100 + 40 * (i - B.scroll));
        l->PrintNoWrap(BonusHistoryLine(game, i));
        l->m_bVisible = 1;
      }
    // A history of five lines or fewer has nothing to scroll: the bar stays at the top.
    const int d = count > 5 ? static_cast<int>(150.0f / static_cast<float>(count - 5) *
                                               static_cast<float>(B.scroll))
                            : 0;
    // d grows from 0 towards 150 as the scroll nears count - 5, which slides the 50-high bar down
    // its track.
    if (L.scrollBar)
      L.scrollBar->m_destRect = MakeDesc(554, 150 + d, 569, 200 + d);
    B.drawnScroll = B.scroll;
  }
  else if (B.tab == BONUS_GALLERY)
  {
    const int n = BonusPictureCount(game);
    // The same spacing as the thumbnails in CreateBonusPage: with four pictures, picture 0 gives
    // 80, so the marker spans 60 to 200 around a thumbnail from 80 to 180. The two must change
    // together.
    const int x = DisplayWidthOf(fw) / 2 - 60 * n + 120 * B.picture;
    if (L.marker)
      L.marker->m_destRect = MakeDesc(x - 20, 130, x + 120, 320);
  }
  else if (B.tab == BONUS_PICTURE && B.picture >= 0 && B.picture < FE_MAX_PICTURES)
  {
    // Four square tiles of side s make up one picture, but it is centred by w, which is less than
    // two tiles wide. At a zoom of 0.43, s is 220 and w 340, so x0 is 150 with no pan.
    const int s = static_cast<int>(B.zoom * 512.0f);
    const int w = static_cast<int>(B.zoom * 792.0f);
    const int h = static_cast<int>(B.zoom * 1024.0f);
    const int x0 = (DisplayWidthOf(fw) - w) / 2 + B.panX;
    const int y0 = (DisplayHeightOf(fw) - h + 40) / 2 + B.panY;
    // Neighbouring tiles share the edges x0 + s and y0 + s, so rounding leaves no gap between
    // them.
    const LayerDesc rects[4] = {
        MakeDesc(x0, y0, x0 + s, y0 + s), MakeDesc(x0 + s, y0, x0 + 2 * s, y0 + s),
        MakeDesc(x0, y0 + s, x0 + s, y0 + 2 * s), MakeDesc(x0 + s, y0 + s, x0 + 2 * s, y0 + 2 * s)};
    for (int t = 0; t < 4; t++)
      if (Layer* l = L.tiles[B.picture][t])
        l->m_destRect = rects[t];
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures and layers.
// ---------------------------------------------------------------------------------------------
namespace
{
// The row is the control number passed to GetControlLabel. Points lie in 640 x 480 coordinates and
// are scaled by 4/3 to the 853 x 640 area of the label layer.
const int LABEL_POINTS[11][2] = {{448, 257}, {448, 233}, {448, 184}, {448, 209},
                                 {192, 135}, {448, 136}, {192, 160}, {448, 160},
                                 {192, 203}, {192, 288}, {394, 345}};

void PrintControlLabels(Framework* fw)
{
  Layer* l = L.labels;
  for (int i = 0; i < 11; i++)
  {
    const char* label = fw->GetControlLabel(0, i);
    if (!label || !*label || std::strcmp(label, "EMPTY") == 0 ||
        std::strcmp(label, "Not Used") == 0)
      continue;
    const int w = l->GetTextWidth(label);
    const int h = l->GetTextHeight(label);
    const float x = static_cast<float>(LABEL_POINTS[i][0]);
    const float y = static_cast<float>(LABEL_POINTS[i][1]);
    const float k = 4.0f / 3.0f;
    // Labels on the left half end 10 units before their point, so their width is taken off; those
    // on the right start 10 units after it. For x = 448 the left edge is 458 * 4/3, cut to 610.
    const int left =
        x < 320.0f ? static_cast<int>((x - 10.0f) * k) - w : static_cast<int>((x + 10.0f) * k);
    const int top = static_cast<int>((y - static_cast<float>(h / 2)) * k);
    l->SetCursor(left, top);
    l->PrintNoWrap(label);
  }
}
} // namespace

void CreateFrontEndLayers(Framework* fw)
{
  Layer* b = fw->CreateLayer(5, MakeDesc(0, 0, 64, 64), 14990, 2);
  // Pixels are filled with index 0, using a row length of 64 when the layer gives no positive
  // pitch. All palette entries are then set to one dark opaque colour, so the backdrop is a plain
  // field.
  if (uint8_t* px = b->GetBuffer())
    std::memset(px, 0, static_cast<size_t>(b->m_nPitch > 0 ? b->m_nPitch : 64) * 64);
  if (b->m_pPalette)
    for (int i = 0; i < 256; i++)
    {
      uint8_t* c = b->m_pPalette + 4 * i;
      c[0] = c[1] = c[2] = 15;
      c[3] = 255;
    }
  b->m_bChanged = 1;
  b->m_nDepth = 14999;
  b->m_virtualRect = b->m_destRect = MakeDesc(0, 0, 640, 480);
  b->m_bVisible = 0;
  L.backdrop = b;

  // When the framework has not started or is already exiting, only the backdrop is made; the
  // clearing passes at the end still run.
  if (fw->IsStarted() && !fw->IsExiting())
  {
    const int game = CurrentGameId(fw);
    L.loading = Picture("ps2loading.ia", 15000);
    if (L.loading)
    {
      Centre(L.loading, L.loading->m_desc.right - L.loading->m_desc.left,
             L.loading->m_desc.bottom - L.loading->m_desc.top, 640, 480);
      L.loading->m_bVisible = 1;
    }
    L.menuFrame = Picture("optionmenuback.ia", 15000);
    Centre(L.menuFrame, 564, 400, 640, 480);
    L.titleFrame = Picture("pausemenu.ia", 15000);
    Centre(L.titleFrame, 524, 430, 640, 480);
    Show(L.titleFrame, true);
    L.noticeBox = Picture("pausemenu.ia", 15005);
    Centre(L.noticeBox, 400, 320, 640, 480);
    CreateHighlightBars(fw);
    L.padPicture = Picture("padconf1.ia", 15001);
    if (game == 3 && L.padPicture)
      L.padPicture->m_destRect = MakeDesc(77, 111, 478, 322);
    else
      Centre(L.padPicture, 395, 215, 640, 440);
    L.controllerLines = CreateLayerFromIA("ps2_clines.ia");
    if (L.controllerLines)
    {
      L.controllerLines->m_destRect = L.controllerLines->m_desc;
      L.controllerLines->m_bVisible = 0;
    }
    CreateArrowLayers(fw);
    LoadPadConfigPictures(fw);

    L.labels = fw->CreateLayer(7, MakeDesc(0, 0, 640, 480), 15003, 1);
    // Must keep the 4/3 ratio to 640 x 480 that PrintControlLabels uses for its positions.
    L.labels->m_desc = MakeDesc(0, 0, 853, 640);
    L.labels->SetTextBufferSize(1024);
    L.labels->ClearText();
    L.labels->m_bVisible = 0;
    PrintControlLabels(fw);

    L.gameName = TextLayer(fw, 15004, 256);
    char name[40];
    std::snprintf(name, sizeof name, "%s ", FrontEndGameName(game));
    L.gameName->SetCursor(100 - L.gameName->GetTextWidth(name) / 2, 25);
    L.gameName->PrintNoWrap(name);
  }

  // Two frames are drawn with clearing forced on, and then the caller's clear setting is put back.
  const int clear = fw->m_bClearScreen;
  fw->m_bClearScreen = 1;
  fw->ClearDisplayBuffers();
  for (int i = 0; i < 2; i++)
  {
    fw->DrawLayers(nullptr);
    fw->AfterDraw();
  }
  fw->m_bClearScreen = clear;
}

void FreeFrontEndLayers(Framework* fw)
{
  FreeArrowLayers(fw);
  FreeBackgroundFrames(fw);
  for (Layer** l : {&L.padPicture, &L.loading, &L.padConfig[0], &L.padConfig[1], &L.menuFrame,
                    &L.controllerLines, &L.labels, &L.gameName, &L.titleFrame})
    Free(fw, *l);
}

void LoadPadConfigPictures(Framework* fw)
{
  (void)fw;
  char name[16];
  for (int i = 0; i < 2; i++)
  {
    std::snprintf(name, sizeof name, "padconf%d.ia", i + 1);
    // Picture i + 1 goes to index i, so ShowPadConfigPicture can use the setup value itself as the
    // index.
    L.padConfig[i] = PictureAt(name, 15001, 245, 145, 561, 347);
  }
}

void LoadBackgroundFrames(Framework* fw)
{
  (void)fw;
  char name[16];
  for (int i = 0; i < FE_BACKGROUND_FRAMES; i++)
  {
    // The two patterns keep the number four digits wide: 9 gives back0009.ia and 10 gives
    // back0010.ia.
    std::snprintf(name, sizeof name, i < 10 ? "back000%d.ia" : "back00%d.ia", i);
    Layer* l = Picture(name, 14999);
    if (l)
    {
      Centre(l, 640, 480, 640, 480);
      // Undoes the hidden state Picture sets; AnimateBackground then hides each frame as it moves
      // on from it.
      l->m_bVisible = 1;
    }
    L.background[i] = l;
  }
}

void FreeBackgroundFrames(Framework* fw)
{
  for (Layer*& l : L.background)
    Free(fw, l);
}

void CreatePromptLayers(Framework* fw)
{
  struct Prompt
  {
    const char* text;
    int x, y;
  };
  // Indexed by the PROMPT_ constants, so the order must follow theirs.
  static const Prompt PROMPTS[FE_PROMPTS] = {{"\x80 SELECT", 490, 440},   {"\x82 BACK", 630, 440},
                                             {"\x80 ACCEPT", 490, 440},   {"\x82 CANCEL", 630, 440},
                                             {"\x80 CONTINUE", 490, 440}, {"\x80 VIEW", 490, 440},
                                             {"\x80 CONTINUE", 510, 410}};
  for (int i = 0; i < FE_PROMPTS; i++)
  {
    Layer* l = fw->CreateLayer(7, MakeDesc(0, 0, 640, 480), i == 6 ? 15006 : 15004, 1);
    l->m_virtualRect = MakeDesc(0, 0, 712, 534);
    l->SetTextBufferSize(256);
    l->m_bVisible = 0;
    PlaceText(l, PAGE_WIDTH_TEXT, PROMPTS[i].x, PROMPTS[i].y);
    l->PrintNoWrap(PROMPTS[i].text);
    L.prompts[i] = l;
  }
}

void CreateHighlightBars(Framework* fw)
{
  (void)fw;
  static const int Y[7] = {80, 112, 145, 178, 211, 244, 276};
  for (int i = 0; i < 7; i++)
    L.menuBars[i] = PictureAt("optionmenubar.ia", 15001, 80, Y[i] + 5, 243, Y[i] + 37);
  // One pair of top and bottom for each entry of L.subBars, in the numbering ShowMenuHighlight
  // uses. Bars 4 and 5, 6 and 7, and 8 and 9 share the same two places for the save, reset and
  // auto-save choices.
  static const int BAR_Y[12][2] = {{122, 154}, {153, 185}, {0, 0},     {0, 0},
                                   {280, 312}, {320, 352}, {280, 312}, {320, 352},
                                   {280, 312}, {320, 352}, {184, 216}, {0, 0}};
  for (int i = 0; i < 12; i++)
    L.subBars[i] = PictureAt("optionmenubar.ia", 15001, 242, BAR_Y[i][0], 562, BAR_Y[i][1]);
}

void CreateArrowLayers(Framework* fw)
{
  (void)fw;
  L.arrows[0] = PictureAt("arrowL.ia", 15004, 379, 130, 394, 145);
  L.arrows[1] = PictureAt("arrowR.ia", 15004, 530, 130, 545, 145);
}

void FreeArrowLayers(Framework* fw)
{
  Free(fw, L.arrows[0]);
  Free(fw, L.arrows[1]);
}
