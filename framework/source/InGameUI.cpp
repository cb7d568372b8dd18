// InGameUI.cpp -- the in-game menus and their manager. Everything is drawn through framework
// layers; the menus only move, scale, fill and show them between frames.
#include "framework/source/InGameUI.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "framework/source/PersistentData.h"
#include "framework/source/TimeMonitor.h"
#include "framework/source/ZOR2resource.h"
#include "framework/source/fw.h"
#include "framework/source/fwassert.h"
#include "framework/source/fwmem.h"
#include "framework/source/image.h"
#include "framework/source/layer.h"

// Runs a stack of menus over a paused game. The manager's Update looks for missing or waiting
// controllers, then for START, and gives input to the top menu while the ones beneath merely
// animate. Each menu keeps a position and a scale, which UpdateTransition moves and Layout turns
// into layer rectangles; SetContent prints its texts. Closing is a request: the menu shrinks,
// hides itself, and is then popped, and the game resumes once the stack is empty. Init has to
// create the layers before a menu can be opened.
int32_t gDelayedSelect = 0;
// While gDelayedSelect is set, a cross press is latched here and counted across updates instead of
// being acted on at once.
int32_t gDelayedSelectPending = 0;
int32_t gDelayedSelectCount = 0;
// Controller setup shown by the controls menu. -1 means not chosen, which makes ControlsMenu::Open
// read the running game's configuration; leaving a menu with back puts it to -1 again.
int32_t gconfig = -1;
int32_t gDebugUnlocked = 0;
// Bit 0 shows the timing labels and bit 1 the graph, so 3 shows both and 0 hides the timings.
int32_t gDebugTimingMode = 0;
// Backdrop that every menu clones. The first CreateLayers call builds it and later ones reuse it.
Layer* ZOR2Menu::s_pDimTemplate = nullptr;
// Square, triangle, square, circle: no step is a button the menu acts on in the frame the code
// completes (cross would select, triangle would go back).
uint32_t PauseMenu::s_debugCode[4] = {BTN_SQUARE, BTN_TRIANGLE, BTN_SQUARE, BTN_CIRCLE};

namespace
{
constexpr const char* SOURCE = "framework/source/InGameUI";
constexpr uint8_t DIM_ALPHA = 160;
constexpr uint32_t FACE_BUTTONS = BTN_CROSS | BTN_CIRCLE | BTN_TRIANGLE | BTN_SQUARE;
constexpr int LINE_PITCH = 34; // highlight step per item
constexpr int MAX_LABELS = 16;

void FillPalette(uint8_t* palette, uint8_t alpha)
{
  for (int i = 0; i < 256; i++)
  {
    palette[4 * i + 0] = 0;
    palette[4 * i + 1] = 0;
    palette[4 * i + 2] = 0;
    palette[4 * i + 3] = alpha;
  }
}

// Recolours one palette entry and does nothing without a layer or palette. The entry index is not
// checked, so it must be 0 to 255.
void SetEntry(Layer* l, int entry, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
  if (!l || !l->m_pPalette)
    return;
  uint8_t* e = l->m_pPalette + 4 * entry;
  e[0] = r;
  e[1] = g;
  e[2] = b;
  e[3] = a;
}

// Clears row by row because the pitch may be larger than the visible width. Every pixel then
// refers to palette entry 0, so changing that one entry recolours the whole layer.
void ClearPixels(Layer* l, int width, int rows)
{
  uint8_t* px = l->GetBuffer();
  if (!px)
    return;
  for (int y = 0; y < rows; y++)
    std::memset(px + y * l->m_nPitch, 0, static_cast<size_t>(width));
}

// Accepts null because a picture that failed to load leaves its layer pointer null.
void SetVisible(Layer* l, int on)
{
  if (l)
    l->m_bVisible = on;
}

// A rectangle of the same size moved so that its top-left corner is at (left, top).
void MoveTo(LayerDesc& d, int left, int top)
{
  const int w = d.right - d.left, h = d.bottom - d.top;
  d.left = left;
  d.top = top;
  d.right = left + w;
  d.bottom = top + h;
}

void Shift(LayerDesc& d, int dx, int dy)
{
  d.left += dx;
  d.right += dx;
  d.top += dy;
  d.bottom += dy;
}

int RunningGameId()
{
  return gFramework ? gFramework->m_nGameId : -1;
}

// The running game's configuration byte for a controller (0 without a framework).
int ConfigurationOf(int player)
{
  if (!gFramework || player < 0 || player > 3)
    return 0;
  return gFramework->GameSettings()[16 + player];
}

// Without a persistent data manager continues count as allowed, so no waiting message is shown.
bool ContinuesAllowed()
{
  cPersistentDataManager* pd = MenuPersistentData();
  return !pd || pd->AreContinuesAllowed();
}

// The running game's stored safe-area value; a value of its own when no block is attached.
int32_t* SafeValue()
{
  // Static, so callers can read and write through the pointer without a check; the value lasts
  // between calls but does not reach the persistent block.
  static int32_t detached = 0;
  cPersistentDataManager* pd = MenuPersistentData();
  const int game = RunningGameId();
  // The game id indexes the table of stored values, so -1 (no framework) or an id past the table
  // must not get to the pointer arithmetic.
  if (!pd || !pd->GetData() || game < 0 || game >= PD_GAMES)
    return &detached;
  return reinterpret_cast<int32_t*>(pd->GetData() + PD_SAFE_VALUES + 4 * game);
}

// The running game's stored rectangle {top, bottom, left, right}, validated; likewise.
int32_t* StoredRect()
{
  static int32_t detached[4] = {};
  cPersistentDataManager* pd = MenuPersistentData();
  int32_t* r = pd ? pd->GetSafeRect(RunningGameId()) : nullptr;
  return r ? r : detached;
}

void StoreRect(int32_t* r, const LayerDesc& d)
{
  // The stored order is top, bottom, left, right. SafeRectMenu::Update tests element 3, the right
  // edge, to see whether anything has been stored.
  r[0] = d.top;
  r[1] = d.bottom;
  r[2] = d.left;
  r[3] = d.right;
}

int ClampStep(int s)
{
  return s < 0 ? 0 : s > 30 ? 30 : s;
}
} // namespace

cPersistentDataManager* MenuPersistentData()
{
  // The cast gives null both when there is no framework and when the framework is not a persistent
  // data manager, so callers have to test the result.
  return dynamic_cast<cPersistentDataManager*>(gFramework);
}

// Blends linearly from the safe rectangle at step 0 to the full one at step 30, clamping other
// steps into that range.
LayerDesc SafeRectForStep(int step)
{
  step = ClampStep(step);
  // Multiplies before dividing, since step / 30 alone would be 0 for every step below 30. With a
  // safe edge of 32 and a full edge of 0, step 15 gives 32 + (-32 * 15) / 30 = 16.
  auto edge = [step](int safe, int full) { return safe + (full - safe) * step / 30; };
  LayerDesc d = gScreenRect;
  d.left = edge(gSafeScreenRect.left, gFullScreenRect.left);
  d.top = edge(gSafeScreenRect.top, gFullScreenRect.top);
  d.right = edge(gSafeScreenRect.right, gFullScreenRect.right);
  d.bottom = edge(gSafeScreenRect.bottom, gFullScreenRect.bottom);
  return d;
}

// ---------------------------------------------------------------------------------------------
// The menu base class
// ---------------------------------------------------------------------------------------------
void ZOR2Menu::ForgetSharedLayers()
{
  // Drops the pointer without freeing the layer; the next CreateLayers builds a new template.
  s_pDimTemplate = nullptr;
}

// Stacks the layers from back to front: backdrop at depth - 1, panel at depth, highlight at depth
// + 1, text at depth + 2. A menu therefore occupies four depths, which matters when choosing
// values for MENU_DEPTHS.
void ZOR2Menu::CreateLayers(int depth)
{
  Framework* fw = gFramework;
  const LayerDesc screen = MakeDesc(0, 0, 640, 480);
  m_pText = fw->CreateLayer(7, screen, depth + 2, 1);
  {
    LayerDesc& d = m_pText->m_destRect;
    const LayerDesc& v = m_pText->m_virtualRect;
    // Layout replaces this rectangle, but it returns early when there is no highlight layer; the
    // text then keeps this centred placement.
    MoveTo(d, ((v.right - v.left) - (d.right - d.left)) / 2,
           ((v.bottom - v.top) - (d.bottom - d.top)) / 2);
  }
  m_pText->SetTextBufferSize(1024);
  m_pText->m_bVisible = 0;

  // A UI picture that failed to load leaves its layer out; the menu still works without it.
  if (Layer* panel = GetResourceLayer(ePAUSE_MENU))
  {
    // Cloning gives each menu its own rectangle, depth and visibility, so moving one menu does not
    // disturb the resource layer.
    m_pPanel = fw->CloneLayer(panel);
    m_pPanel->m_virtualRect = screen;
    m_pPanel->m_destRect = MakeDesc(68, 56, 572, 423);
    m_pPanel->m_nDepth = depth;
    m_pPanel->m_bVisible = 0;
  }
  if (Layer* bar = GetResourceLayer(ePAUSE_HIGHLIGHT))
  {
    m_pHighlight = fw->CloneLayer(bar);
    m_pHighlight->m_virtualRect = screen;
    m_pHighlight->m_destRect = MakeDesc(0, 0, 456, 30);
    m_pHighlight->m_nDepth = depth + 1;
    m_pHighlight->m_bVisible = 0;
  }
  if (!s_pDimTemplate)
  {
    s_pDimTemplate = fw->CreateLayer(5, MakeDesc(0, 0, 64, 64), depth - 1, 1);
    s_pDimTemplate->m_virtualRect = screen;
    s_pDimTemplate->m_destRect = screen;
    ClearPixels(s_pDimTemplate, 64, 64);
    FillPalette(s_pDimTemplate->m_pPalette, DIM_ALPHA);
    s_pDimTemplate->m_bVisible = 0;
  }
  m_pDim = fw->CloneLayer(s_pDimTemplate);
  m_pDim->m_virtualRect = screen;
  m_pDim->m_destRect = screen;
  m_pDim->m_nDepth = depth - 1;
  // Its own palette, so that fading this backdrop leaves the template and the other menus alone.
  FwFree(m_pDimPalette);
  // 256 entries of 4 bytes. The menu owns this block; Reset leaves the pointer in place, so a
  // second CreateLayers can release the old block before allocating this one.
  m_pDimPalette = static_cast<uint8_t*>(FwAlloc(1024));
  std::memset(m_pDimPalette, 0, 1024);
  FillPalette(m_pDimPalette, DIM_ALPHA);
  m_pDim->m_pPalette = m_pDimPalette;
  m_pDim->m_bVisible = 0;
  Layout();
}

// Called by Init for the controls menu alone, after CreateLayers. In menus without these pictures
// both pointers stay null and the code that uses them skips them.
void ZOR2Menu::CreatePictureLayers(int depth)
{
  Layer** pictures[2] = {&m_pPicture1, &m_pPicture2};
  const int ids[2] = {ePAD_CONF_1, ePAD_CONF_2};
  for (int i = 0; i < 2; i++)
    if (Layer* source = GetResourceLayer(ids[i]))
    {
      Layer* l = gFramework->CloneLayer(source);
      l->m_nDepth = depth + 1;
      l->m_virtualRect = MakeDesc(0, 0, 640, 480);
      l->m_bVisible = 0;
      *pictures[i] = l;
    }
}

void ZOR2Menu::SelectPicture(int which)
{
  // Needs both pictures, since hiding one without the other to show would leave the page empty. A
  // value of 1 shows the second picture, any other value the first.
  if (!m_pPicture1 || !m_pPicture2)
    return;
  m_pPicture2->m_bVisible = which == 1;
  m_pPicture1->m_bVisible = which != 1;
}

// The argument is a controller index, and that controller alone may operate the menu. Derived
// menus call this before SetContent, because this shows the highlight bar and SetContent hides it
// again when there are no items to select.
void ZOR2Menu::Open(int player)
{
  m_bActive = 1;
  for (int i = 0; i < 4; i++)
    m_bControllerAllowed[i] = i == player;
  m_nPlayer = player;
  SetVisible(m_pText, 1);
  SetVisible(m_pPanel, 1);
  SetVisible(m_pHighlight, 1);
  SetVisible(m_pDim, 1);
  m_nCursor = 0;
  if (m_pPicture1 || m_pPicture2)
  {
    const bool other = ConfigurationOf(player) != 0;
    SetVisible(m_pPicture1, !other);
    SetVisible(m_pPicture2, other);
  }
  m_nX = 320;
  m_nY = 240;
  // Must be set before StartTransition, which takes the current position and scale as its starting
  // point; the menu then grows from nothing at the screen centre.
  m_fScale = 0.0f;
  StartTransition(320, 240, 1.0f);
  Layout();
}

void ZOR2Menu::Hide()
{
  m_bActive = 0;
  SetVisible(m_pText, 0);
  SetVisible(m_pPanel, 0);
  SetVisible(m_pHighlight, 0);
  SetVisible(m_pDim, 0);
  SetVisible(m_pPicture1, 0);
  SetVisible(m_pPicture2, 0);
}

// Prints title, optional message, labels and button prompts. The label list ends at a null
// pointer. A label starting with '*' is printed without the star, and it and all labels after it
// cannot be selected: for "A", "*B", "C" the item count becomes 1.
void ZOR2Menu::SetContent(const char* title, const char* const* labels, const char* message)
{
  Layer* t = m_pText;
  t->ClearText();
  t->SetCursor(123, 50);
  t->Print(title);
  m_nItemsTop = 125;
  if (message)
  {
    // The message is printed with the layer's area narrowed to 100..540, and the old area is put
    // back afterwards. The cursor position after the final newline becomes the top of the items,
    // so they start below the message whatever its length.
    const LayerDesc kept = t->m_desc;
    t->m_desc = MakeDesc(100, 0, 540, 640);
    t->SetCursor(100, 125);
    t->Print(message);
    t->Print("\n");
    int x = 0;
    t->GetCursor(&x, &m_nItemsTop);
    t->m_desc = kept;
  }
  int n = 0;
  // Labels past MAX_LABELS are dropped.
  while (labels && labels[n] && n < MAX_LABELS)
    n++;
  // In one column x is the centre line for each label; in two columns it is the left edge of the
  // current column.
  int x = m_bTwoColumns ? 130 : 320;
  int y = m_nItemsTop;
  m_nItemCount = n;
  for (int k = 0; k < n; k++)
  {
    const char* label = labels[k];
    // The second column starts at item n / 2, rounded down, so five labels split into two on the
    // left and three on the right.
    if (m_bTwoColumns && k == n / 2)
    {
      y = m_nItemsTop;
      x = 320;
    }
    // Layout moves the highlight by LINE_PITCH per item, so bar and text stay aligned as long as
    // this advance is 34, that is, a label height of 36.
    const int advance = t->GetTextHeight(label) - 2;
    t->SetCursor(m_bTwoColumns ? x : x - t->GetTextWidth(label) / 2, y);
    t->Print(label[0] == '*' ? label + 1 : label);
    y += advance;
    // The count still equals n until the first starred label is met, so later stars do not change
    // it.
    if (label[0] == '*' && m_nItemCount == n)
      m_nItemCount = k;
  }
  m_nCursor = 0;
  // These widths shift a lone prompt to the right, so that it ends at about the same place as the
  // SELECT and BACK pair would.
  const int select_w = t->GetTextWidth("\x80 SELECT ");
  const int back_w = t->GetTextWidth("\x82 BACK ");
  if (m_bAcceptCancel)
  {
    t->SetCursor(285, 385);
    t->Print("\x80 ACCEPT \x82 CANCEL");
  }
  else if (m_bHasSelect && m_bHasBack)
  {
    t->SetCursor(325, 385);
    t->Print("\x80 SELECT \x82 BACK");
  }
  else if (m_bHasSelect)
  {
    t->SetCursor(325 + back_w, 385);
    t->Print("\x80 SELECT");
  }
  else if (m_bHasBack)
  {
    t->SetCursor(325 + select_w, 385);
    t->Print("\x82 BACK");
  }
  if (m_pHighlight)
  {
    MoveTo(m_pHighlight->m_destRect, 91, m_nItemsTop + 5);
    // Open has made the bar visible already, so a menu without selectable items has to hide it
    // here.
    if (m_nItemCount <= 0)
      m_pHighlight->m_bVisible = 0;
  }
}

// Rebuilds each rectangle at full size before scaling and moving it, so rounding errors do not
// pile up from frame to frame. Changes made directly to these rectangles are lost at the next
// call.
void ZOR2Menu::Layout()
{
  if (!m_pText || !m_pHighlight)
    return;
  m_pText->m_destRect = MakeDesc(0, 0, 640, 480);
  if (m_pPanel)
    m_pPanel->m_destRect = MakeDesc(68, 56, 572, 423);
  m_pHighlight->m_destRect = MakeDesc(0, 0, 456, 30);
  MoveTo(m_pHighlight->m_destRect, 91, m_nItemsTop + 5 + LINE_PITCH * m_nCursor);
  for (Layer* p : {m_pPicture1, m_pPicture2})
    if (p)
      p->m_destRect = MakeDesc(90, 150, 550, 340);
  // Keeps the point (320, 240) of the full-size layout at (m_nX, m_nY). At x 320 and scale 0.5, dx
  // is 160: the panel's edges 68 and 572 shrink to 34 and 286 and land at 194 and 446, still
  // centred on 320.
  const int dx = static_cast<int>(static_cast<float>(m_nX) - 320.0f * m_fScale);
  const int dy = static_cast<int>(static_cast<float>(m_nY) - 240.0f * m_fScale);
  for (Layer* l : {m_pText, m_pPanel, m_pHighlight, m_pPicture1, m_pPicture2})
    if (l)
    {
      l->m_destRect.Scale(m_fScale, m_fScale);
      Shift(l->m_destRect, dx, dy);
    }
  if (m_pDim && m_pDim->m_pPalette)
  {
    // The clamp keeps the alpha within 0 to 160 before it is narrowed to a byte. All backdrop
    // pixels use entry 0, so its alpha alone fades the backdrop: scale 0.5 gives 80.
    const float s = m_fScale < 0.0f ? 0.0f : m_fScale > 1.0f ? 1.0f : m_fScale;
    m_pDim->m_pPalette[3] = static_cast<uint8_t>(static_cast<int>(160.0f * s));
  }
}

// Starts from wherever the menu is now, so interrupting a running transition causes no jump. It
// also cancels a pending close.
void ZOR2Menu::StartTransition(int x, int y, float scale)
{
  m_nFromX = m_nX;
  m_nFromY = m_nY;
  m_fFromScale = m_fScale;
  m_nToX = x;
  m_nToY = y;
  m_fToScale = scale;
  m_bClosing = 0;
  m_nProgress = 0;
}

void ZOR2Menu::RequestClose(int x, int y)
{
  StartTransition(x, y, 0.0f);
  // Set after StartTransition, which clears this flag.
  m_bClosing = 1;
}

// Returns 1 while the menu is moving. Progress takes the values 0, 10, up to 100, which makes
// eleven moving updates; it then rests at 110, and the following call hides a closing menu.
int ZOR2Menu::UpdateTransition()
{
  if (m_nProgress == 110 && m_bClosing)
  {
    // Written before Hide because PauseMenu::Hide can start another transition, which sets the
    // progress back to 0; writing 111 afterwards would cancel it. The value 111 also keeps a
    // finished close from hiding the menu twice.
    m_nProgress = 111;
    Hide();
  }
  if (m_nProgress > 100)
    return 0;
  // Integer steps that reach the target exactly at progress 100. Going from 320 to 310, progress
  // 50 gives 320 - 500 / 100 = 315.
  m_nX = m_nFromX + (m_nToX - m_nFromX) * m_nProgress / 100;
  m_nY = m_nFromY + (m_nToY - m_nFromY) * m_nProgress / 100;
  m_fScale = m_fFromScale + (m_fToScale - m_fFromScale) * static_cast<float>(m_nProgress) / 100.0f;
  Layout();
  m_nProgress += 10;
  return 1;
}

// Asks just the controllers this menu allows, so a menu with no allowed controller gets no input
// at all.
int ZOR2Menu::AnyButtonHeld(uint32_t mask)
{
  for (int c = 0; c < 4; c++)
    if (m_bControllerAllowed[c] && gFramework->IsButtonDown(c, mask))
      return 1;
  return 0;
}

int ZOR2Menu::AnyButtonPressed(uint32_t mask)
{
  for (int c = 0; c < 4; c++)
    if (m_bControllerAllowed[c] && gFramework->WasButtonPressed(c, mask))
      return 1;
  return 0;
}

// Empty defaults, so a menu without its own handler ignores the cross button or simply closes on
// back.
void ZOR2Menu::OnSelect(int) {}
void ZOR2Menu::OnBack(int) {}

// Reads no buttons while the menu is moving. Menus that override this still rely on it for the
// cursor, selection and back handling.
void ZOR2Menu::Update()
{
  if (UpdateTransition())
    return;
  Layout();
  if (gDelayedSelectPending && gDelayedSelect)
  {
    // The updates after the press count from 0 to 40, and the 42nd one finds 41 and selects. The
    // item used is the one under the cursor at that moment, not at the press.
    if (gDelayedSelectCount >= 41)
    {
      gDelayedSelectPending = 0;
      gDelayedSelectCount = 0;
      OnSelect(m_nCursor);
      return;
    }
    std::printf("**QT**: delay = %d\n", gDelayedSelectCount);
    gDelayedSelectCount++;
  }
  if (AnyButtonPressed(BTN_CROSS))
  {
    // The prompt flags decide about the sound alone; OnSelect is called either way, which is how
    // the controller-removed menu reacts to cross without showing a SELECT prompt.
    if (m_bHasSelect || m_bAcceptCancel)
      gFramework->PlayUiSound(eSELECT_BUTTON);
    if (!gDelayedSelect)
    {
      // Returns at once because the handler may have closed this menu or opened another, and no
      // further input should be handled here in this update.
      OnSelect(m_nCursor);
      return;
    }
    gDelayedSelectPending = 1;
  }
  if (AnyButtonPressed(BTN_DOWN | BTN_LSTICK_DOWN))
  {
    if (++m_nCursor >= m_nItemCount)
      m_nCursor = 0;
    if (m_nItemCount >= 2)
      gFramework->PlayUiSound(eSCROLL);
  }
  if (AnyButtonPressed(BTN_UP | BTN_LSTICK_UP))
  {
    if (--m_nCursor < 0)
    {
      // With no items the wrap would leave -1, so the cursor is forced back to 0.
      m_nCursor = m_nItemCount - 1;
      if (m_nCursor < 0)
        m_nCursor = 0;
    }
    if (m_nItemCount >= 2)
      gFramework->PlayUiSound(eSCROLL);
  }
  // START leaves any menu that allows the controller; triangle does so when the menu offers BACK.
  const uint32_t back = BTN_START | (m_bHasBack ? BTN_TRIANGLE : 0);
  if (AnyButtonPressed(back))
  {
    gFramework->PlayUiSound(eBACK_BUTTON);
    gconfig = -1;
    OnBack(m_nCursor);
    // Comes after OnBack and replaces whatever close the handler requested, so the menu shrinks in
    // place.
    RequestClose(m_nX, m_nY);
  }
}

// ---------------------------------------------------------------------------------------------
// Pause menu
// ---------------------------------------------------------------------------------------------
void PauseMenu::BuildContent()
{
  char title[40];
  if (RunningGameId() == 3)
    std::snprintf(title, sizeof title, "PAUSE MENU");
  else
    std::snprintf(title, sizeof title, "PAUSE MENU - PLAYER %d", m_nPlayer + 1);
  // The first null ends the list, so the DEBUG entry exists only after the code has been entered.
  const char* labels[] = {
      "RESUME GAME", "CONTROLS", "SCREEN SIZE", "EXIT GAME", gDebugUnlocked ? "DEBUG" : nullptr,
      nullptr};
  const char* message = nullptr;
  // m_nPlayer holds a controller index, which has to be translated before it can index the player
  // table. The result is negative when the controller has no player.
  const int player = gFramework->GetPlayerForController(m_nPlayer);
  if (player >= 0 && gFramework->m_players[player].state == PLAYER_GAME_OVER && !ContinuesAllowed())
    message = "You must wait for your game to end before starting another.";
  SetContent(title, labels, message);
}

void PauseMenu::Open(int player)
{
  ZOR2Menu::Open(player);
  // Saved here so that Hide can put back the setting the game was using.
  m_bSavedClearScreen = gFramework->m_bClearScreen;
  gFramework->m_bClearScreen = 1;
  BuildContent();
  m_bClosingStarted = 0;
  // Step 0 makes Update watch for the button code; -1 means there is nothing to watch for.
  m_nCodeStep = gDebugUnlocked ? -1 : 0;
  gFramework->PlayUiSound(ePOPUP);
}

// Takes two calls. The first starts a shrink towards the centre, and the second really hides the
// layers.
void PauseMenu::Hide()
{
  gFramework->m_bClearScreen = m_bSavedClearScreen;
  if (!m_bClosingStarted)
  {
    RequestClose(320, 240);
    m_bClosingStarted = 1;
  }
  else
    ZOR2Menu::Hide();
}

void PauseMenu::Update()
{
  Layout();
  // START or SELECT must stay down from the moment the menu opens. Letting go ends the code entry
  // until the next opening and hands the buttons back to the menu.
  if (!AnyButtonHeld(BTN_START | BTN_SELECT))
    m_nCodeStep = -1;
  if (m_nCodeStep >= 0 && m_nCodeStep <= 3)
  {
    const uint32_t want = s_debugCode[m_nCodeStep];
    // A step counts when its button is down and no other face button is. Neighbouring steps use
    // different buttons, so holding one down cannot complete two steps in a row.
    if (AnyButtonHeld(want) && !AnyButtonHeld(FACE_BUTTONS & ~want))
      m_nCodeStep++;
    if (m_nCodeStep == 4)
    {
      m_nCodeStep = -1;
      gDebugUnlocked = 1;
      // Printed again so that the new DEBUG entry appears; the cursor returns to the first item.
      BuildContent();
      Layout();
    }
  }
  // During code entry the menu just animates, so the code's buttons cannot select an item or go
  // back.
  if (m_nCodeStep >= 0)
    UpdateTransition();
  else
    ZOR2Menu::Update();
}

void PauseMenu::OnSelect(int item)
{
  InGameMenuManager* m = gInGameMenuManager;
  switch (item)
  {
  case 0:
    m->CloseTopMenu();
    break;
  case 1:
    m->OpenMenu(InGameMenuManager::eMenuControls, m->m_nPausingController);
    break;
  case 2:
    m->OpenMenu(InGameMenuManager::eMenuSafeRect, m->m_nPausingController);
    break;
  case 3:
    // Asks for confirmation while players are in or a game is running; otherwise there is nothing
    // to lose and the exit happens at once.
    if (gGame && (gGame->GetPlayersInGame() != 0 || gGame->IsGameRunning() != 0))
      m->OpenMenu(InGameMenuManager::eMenuExitConfirm, m->m_nPausingController);
    else
    {
      gFramework->ExitGame();
      Hide();
      gFramework->Pause();
    }
    break;
  case 4:
    m->OpenMenu(InGameMenuManager::eMenuDebug, m->m_nPausingController);
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Controller-removed menu
// ---------------------------------------------------------------------------------------------
UnpluggedMenu::UnpluggedMenu()
{
  // Both prompts are off because the message itself names the button. Cross still reaches
  // OnSelect, and START still closes the menu.
  m_bHasSelect = 0;
  m_bHasBack = 0;
}

void UnpluggedMenu::Hide()
{
  ZOR2Menu::Hide();
}

// Has to run after Open, which would otherwise allow a controller again and undo the join mode
// setup. The index is a player in join mode and a controller in the other mode.
void UnpluggedMenu::BuildContent(int index)
{
  m_nIndex = m_nJoinPlayer = index;
  char title[40];
  char message[256];
  if (m_bJoinMode)
  {
    std::snprintf(title, sizeof title, "PLAYER %d", index + 1);
    std::snprintf(message, sizeof message, "Press START now to join.");
    // In join mode no controller drives the menu; Update looks for START on the unused controllers
    // itself.
    for (int32_t& allowed : m_bControllerAllowed)
      allowed = 0;
    m_nPlayer = -1;
  }
  else
  {
    static const char* const tap_ports[4] = {"1-A", "1-B", "1-C", "1-D"};
    static const char* const ports[2] = {"1", "2"};
    const int c = index < 0 ? 0 : index > 3 ? 3 : index;
    // With a multitap, or for index 2 and up, the lettered port names apply. Index 1 is "1-B" with
    // a multitap and "2" without one.
    const char* port = gFramework->m_bMultitap || c >= 2 ? tap_ports[c] : ports[c];
    std::snprintf(title, sizeof title, "CONTROLLER REMOVED");
    if (gFramework->m_bPal)
      std::snprintf(message, sizeof message,
                    "The analog controller (DUALSHOCK%s2) is not detected. Please attach the "
                    "analog controller (DUALSHOCK%s2) to controller port %s and press \x80 to "
                    "continue.",
                    "\x7F", "\x7F", port);
    else
      std::snprintf(message, sizeof message,
                    "The DUALSHOCK%s2 analog controller is not detected. Please insert the "
                    "DUALSHOCK%s2 analog controller to controller port %s, and press \x80 to "
                    "continue.",
                    "\x7F", "\x7F", port);
  }
  m_bSeenMultitap = gFramework->m_bMultitap;
  const char* none[] = {nullptr};
  SetContent(title, none, message);
}

void UnpluggedMenu::Update()
{
  // Attaching or removing a multitap changes the port name in the message, so the text is rebuilt.
  if (gFramework->m_bMultitap != m_bSeenMultitap)
    BuildContent(m_nIndex);
  ZOR2Menu::Update();
  if (!m_bJoinMode)
    return;
  // The first unused controller holding START takes the waiting player's place. Join mode is then
  // switched off, so a second controller cannot start the same player while the menu shrinks.
  for (int c = 0; c < 4; c++)
    if (!gFramework->IsControllerInUse(c) && gFramework->IsButtonDown(c, BTN_START))
    {
      gFramework->StartPlayer(m_nJoinPlayer, c);
      RequestClose(m_nX, m_nY);
      m_bJoinMode = 0;
      break;
    }
}

// Open allowed just the missing controller, so the press has to come from it. If it is still
// missing once the menu is gone, the manager opens the notice again.
void UnpluggedMenu::OnSelect(int)
{
  gconfig = -1;
  OnBack(m_nCursor);
  RequestClose(m_nX, m_nY);
}

// ---------------------------------------------------------------------------------------------
// Controls menu
// ---------------------------------------------------------------------------------------------
ControlsMenu::ControlsMenu()
{
  m_bHasSelect = 0;
  m_bTwoColumns = 1;
}

void ControlsMenu::Open(int player)
{
  ZOR2Menu::Open(player);
  // A setup number already present is kept; only -1 is replaced by the running game's value.
  if (gconfig == -1)
    gconfig = ConfigurationOf(player);
  FW_CHECK(gconfig >= -1 && gconfig < 3, "Bad controller setup number", SOURCE, 0);
  char title[40];
  std::snprintf(title, sizeof title, "CONTROLS FOR PLAYER %d", player + 1);
  const char* message = gconfig == 1   ? "Configuration: < Alternate >"
                        : gconfig == 2 ? "Configuration: < Custom 2 >"
                                       : "";
  const char* none[] = {nullptr};
  SetContent(title, none, message);
}

void ControlsMenu::Update()
{
  ZOR2Menu::Update();
}

// ---------------------------------------------------------------------------------------------
// Exit confirmation
// ---------------------------------------------------------------------------------------------
void ExitConfirmMenu::Open(int player)
{
  ZOR2Menu::Open(player);
  // NO comes first because the cursor starts at item 0, so a hasty press does not quit the game.
  const char* labels[] = {"NO", "YES", nullptr};
  SetContent("EXIT GAME", labels,
             "If you quit now, your progress in this game will be lost.  Quit?");
}

void ExitConfirmMenu::Update()
{
  // Raised around the base update alone, so selections in other menus act immediately. A latched
  // press stays pending between calls.
  gDelayedSelect = 1;
  ZOR2Menu::Update();
  gDelayedSelect = 0;
}

void ExitConfirmMenu::OnSelect(int item)
{
  if (item == 0)
    gInGameMenuManager->CloseTopMenu();
  else if (item == 1)
  {
    gFramework->ExitGame();
    // Calls the base version to drop the menu without shrinking it; the manager then finds it
    // inactive and pops it.
    ZOR2Menu::Hide();
    gFramework->Pause();
  }
}

// ---------------------------------------------------------------------------------------------
// Continue warning
// ---------------------------------------------------------------------------------------------
ContinueWarningMenu::ContinueWarningMenu()
{
  m_bHasSelect = 0;
}

void ContinueWarningMenu::Open(int controller)
{
  ZOR2Menu::Open(controller);
  char title[40];
  std::snprintf(title, sizeof title, "GAME OVER PLAYER %d",
                gFramework->GetPlayerForController(controller) + 1);
  const char* none[] = {nullptr};
  SetContent(title, none,
             "Your current Game Settings have Continues set to None. You must wait until the "
             "countdown timer has expired and all players have finished their game before "
             "starting a new one.");
  // Restarted at every opening, so each warning stays up for the same number of updates before it
  // closes itself.
  m_nShownFields = 0;
}

void ContinueWarningMenu::Update()
{
  ZOR2Menu::Update();
  // Counted from the opening; a close already under way is not asked again.
  if (IsActive() && !m_bClosing && ++m_nShownFields >= kShownFields &&
      gInGameMenuManager->TopMenu() == this)
    gInGameMenuManager->CloseTopMenu();
}

// ---------------------------------------------------------------------------------------------
// Debug menu
// ---------------------------------------------------------------------------------------------

void Framework::ShowTimings(bool show)
{
  // Without a time monitor the request is ignored.
  if (m_pTimeMonitor)
    m_pTimeMonitor->ShowTimings(show);
}

void Framework::ShowTimingGraph(bool show)
{
  if (m_pTimeMonitor)
    m_pTimeMonitor->ShowGraph(show);
}

void Framework::ShowTimingDescription(bool show)
{
  if (m_pTimeMonitor)
    m_pTimeMonitor->ShowDescription(show);
}

void DebugMenu::BuildContent()
{
  static const char* const modes[4] = {"TIMINGS HIDDEN", "TIMING LABELS ONLY", "TIMING GRAPH ONLY",
                                       "TIMINGS VISIBLE"};
  // Masked so that the mode cannot index past the four names.
  const int mode = gDebugTimingMode & 3;
  const char* labels[] = {
      "BACK", modes[mode], gFramework->m_bWaitForSwap ? "WAITING FOR VSYNC" : "IGNORING VSYNC",
      gInGameMenuManager->m_bOverlayShown ? "GAME STATE ON" : "GAME STATE OFF", nullptr};
  char message[64];
  std::snprintf(message, sizeof message, "Estimated Free Memory: %.2f MB",
                static_cast<double>(EstimateFreeMemory()));
  SetContent("DEBUG MENU", labels, message);
  Layout();
}

void DebugMenu::Open(int player)
{
  ZOR2Menu::Open(player);
  BuildContent();
}

void DebugMenu::OnSelect(int item)
{
  Framework* fw = gFramework;
  switch (item)
  {
  case 0:
    gInGameMenuManager->CloseTopMenu();
    return;
  case 1:
    // Steps through 0, 3, 2, 1 and back to 0: hidden, everything, graph alone, labels alone.
    gDebugTimingMode = gDebugTimingMode == 0 ? 3 : gDebugTimingMode - 1;
    fw->ShowTimings(gDebugTimingMode != 0);
    fw->ShowTimingGraph((gDebugTimingMode & 2) != 0);
    fw->ShowTimingDescription((gDebugTimingMode & 1) != 0);
    break;
  case 2:
    fw->m_bWaitForSwap = !fw->m_bWaitForSwap;
    break;
  case 3:
    gInGameMenuManager->ShowGameState(!gInGameMenuManager->m_bOverlayShown);
    break;
  default:
    return;
  }
  // Rebuilding the labels moves the cursor to the first item, so it is saved and restored, and
  // Layout then puts the bar back on the entry just changed.
  const int cursor = m_nCursor;
  BuildContent();
  m_nCursor = cursor;
  Layout();
}

// ---------------------------------------------------------------------------------------------
// Screen-size menu
// ---------------------------------------------------------------------------------------------
SafeRectMenu::SafeRectMenu()
{
  m_bHasSelect = 0;
  m_bAcceptCancel = 1;
}

void SafeRectMenu::Open(int player)
{
  ZOR2Menu::Open(player);
  // Clamped because the stored number may lie outside 0 to 30.
  m_nSizeStep = ClampStep(*SafeValue());
  const char* none[] = {nullptr};
  SetContent("SCREEN SIZE", none,
             "Press the left directional button to decrease the screen size. Press the right "
             "directional button to increase the screen size.");
}

void SafeRectMenu::Update()
{
  ZOR2Menu::Update();
  // Once accepted or cancelled the size is settled: a direction still held while the menu
  // shrinks away must not undo the cancel.
  if (m_bClosing || !m_bActive)
    return;
  int32_t* rect = StoredRect();
  // A right edge of 0 means no rectangle has been stored for this game yet. The current screen
  // rectangle is stored and the size starts at the middle step.
  if (rect[3] == 0)
  {
    StoreRect(rect, gScreenRect);
    m_nSizeStep = 15;
    *SafeValue() = 15;
  }
  // Tests held buttons, so the size changes by one step per update and the full range takes 30
  // updates.
  if (AnyButtonHeld(BTN_LEFT | BTN_LSTICK_LEFT))
    m_nSizeStep--;
  if (AnyButtonHeld(BTN_RIGHT | BTN_LSTICK_RIGHT))
    m_nSizeStep++;
  m_nSizeStep = ClampStep(m_nSizeStep);
  // The new size shows at once and is stored as a rectangle, but the step value is written when
  // the player accepts; until then cancel can still return to the old one.
  gScreenRect = SafeRectForStep(m_nSizeStep);
  StoreRect(rect, gScreenRect);
}

void SafeRectMenu::OnSelect(int)
{
  *SafeValue() = m_nSizeStep;
  gInGameMenuManager->CloseTopMenu();
}

void SafeRectMenu::OnBack(int)
{
  // The step value still holds the last accepted size, so the rectangle is recomputed from it to
  // undo the preview.
  m_nSizeStep = ClampStep(*SafeValue());
  gScreenRect = SafeRectForStep(m_nSizeStep);
  StoreRect(StoredRect(), gScreenRect);
  gInGameMenuManager->CloseTopMenu();
}

// ---------------------------------------------------------------------------------------------
// The manager
// ---------------------------------------------------------------------------------------------
namespace
{
InGameMenuManager s_manager;

// Indexed by menu id, in the same order as the table in Init. The controller-removed menu uses
// depths 30009 to 30012 and so covers the others, the highest of which ends at 30007.
const int MENU_DEPTHS[InGameMenuManager::eMenuCount] = {30000, 30010, 30001, 30002,
                                                        30004, 30003, 30005};
} // namespace

InGameMenuManager* gInGameMenuManager = &s_manager;

InGameMenuManager::InGameMenuManager()
{
  // The newest manager becomes the current one. The destructor clears the pointer only if it still
  // refers to the manager being destroyed, so a newer one is kept.
  gInGameMenuManager = this;
  gDebugUnlocked = 0;
}

InGameMenuManager::~InGameMenuManager()
{
  if (gInGameMenuManager == this)
    gInGameMenuManager = nullptr;
}

void InGameMenuManager::Init()
{
  // The order must match the menu ids, because the position here becomes the index for OpenMenu.
  ZOR2Menu* by_id[eMenuCount] = {&m_pauseMenu,    &m_unpluggedMenu,   &m_controlsMenu,
                                 &m_safeRectMenu, &m_exitConfirmMenu, &m_continueWarningMenu,
                                 &m_debugMenu};
  for (int i = 0; i < eMenuCount; i++)
    by_id[i]->CreateLayers(MENU_DEPTHS[i]);
  // Puts the pictures at 30002, behind the controls menu's text at 30003.
  m_controlsMenu.CreatePictureLayers(30001);
  for (int i = 0; i < eMenuCount; i++)
    menu[i] = by_id[i];
  m_bOverlayCreated = 0;
  m_bOverlayShown = 0;
}

// Forgets all layers without freeing them and empties the stack. Init has to run again before a
// menu can be opened.
void InGameMenuManager::Reset()
{
  for (ZOR2Menu* m :
       {static_cast<ZOR2Menu*>(&m_pauseMenu), static_cast<ZOR2Menu*>(&m_unpluggedMenu),
        static_cast<ZOR2Menu*>(&m_controlsMenu), static_cast<ZOR2Menu*>(&m_exitConfirmMenu),
        static_cast<ZOR2Menu*>(&m_continueWarningMenu), static_cast<ZOR2Menu*>(&m_debugMenu),
        static_cast<ZOR2Menu*>(&m_safeRectMenu)})
  {
    m->m_bActive = 0;
    m->m_nProgress = 100;
    m->m_bClosing = 0;
    m->m_nX = 320;
    m->m_nY = 240;
    m->m_fScale = 1.0f;
    m->m_pText = m->m_pPanel = m->m_pHighlight = m->m_pDim = nullptr;
    m->m_pPicture1 = m->m_pPicture2 = nullptr;
  }
  m_unpluggedMenu.m_bJoinMode = 0;
  for (ZOR2Menu*& m : menu)
    m = nullptr;
  sp = -1;
  m_bPaused = 0;
  m_nPausingController = 0;
  m_bOverlayCreated = m_bOverlayShown = 0;
  for (int i = 0; i < 5; i++)
    m_pOverlaySquares[i] = m_pOverlayTexts[i] = nullptr;
  ZOR2Menu::ForgetSharedLayers();
  gDelayedSelect = gDelayedSelectPending = gDelayedSelectCount = 0;
  gconfig = -1;
  gDebugUnlocked = 0;
  gDebugTimingMode = 0;
}

// Pushes a menu and pauses the game. A negative player stands for the controller that paused it.
void InGameMenuManager::OpenMenu(int which, int player)
{
  FW_CHECK(which >= 0 && which < eMenuCount, "Bad menu #", SOURCE, 1);
  // Repeats the checks as plain tests, so a bad id does not reach the table if FW_CHECK returns.
  if (which < 0 || which >= eMenuCount)
    return;
  FW_CHECK(menu[which] != 0, "No such menu", SOURCE, 1);
  FW_CHECK(sp < MENU_STACK_SIZE - 1, "Menu stack overflow", SOURCE, 1);
  if (!menu[which] || sp >= MENU_STACK_SIZE - 1)
    return;
  sp++;
  if (player < 0)
    player = m_nPausingController;
  stack[sp] = menu[which];
  // A menu that is already active is pushed without being opened again, which keeps its cursor and
  // content.
  if (!stack[sp]->IsActive())
    stack[sp]->Open(player);
  // The covered menu shrinks to nothing but remains active on the stack, ready to grow back when
  // the one above is popped.
  if (sp > 0)
    stack[sp - 1]->StartTransition(320, 240, 0.0f);
  m_bPaused = 1;
  gFramework->Pause();
}

void InGameMenuManager::CloseTopMenu()
{
  ZOR2Menu* top = TopMenu();
  // A menu still in motion ignores the request, so repeated calls do not restart the closing. The
  // pop itself happens later, in Update.
  if (top && !top->IsTransitioning())
    top->RequestClose(310, 240);
}

void InGameMenuManager::Resume()
{
  m_bPaused = 0;
  // The manager's own flag is cleared in any case, but the game is not resumed when the framework
  // is quitting.
  if (!gFramework->m_bQuit)
    gFramework->Resume();
}

void InGameMenuManager::Update(int noPause)
{
  Framework* fw = gFramework;
  UpdateGameState();
  // Skipped while the notice is up, so that it is not pushed twice. A player waiting to start goes
  // before a missing controller, and both go before the pause menu.
  if (!m_unpluggedMenu.IsActive())
  {
    const int p = fw->FindPlayerNeedingStart();
    if (p >= 0)
    {
      m_bPaused = 1;
      fw->Pause();
      m_unpluggedMenu.m_bJoinMode = 1;
      OpenMenu(eMenuUnplugged, p);
      m_unpluggedMenu.BuildContent(p);
      return;
    }
    // The first match wins, and repeated entries change nothing, so the effective order is 2, 1,
    // 0, 3. Further missing controllers wait until this notice has closed.
    static const int order[6] = {2, 1, 0, 1, 2, 3};
    for (int c : order)
      if (!fw->IsControllerConnected(c) && fw->IsControllerPlaying(c))
      {
        if (c == 2)
          std::printf("need pad 3\n");
        else if (c == 1)
          std::printf("need pad 2\n");
        m_bPaused = 1;
        fw->Pause();
        m_unpluggedMenu.m_bJoinMode = 0;
        OpenMenu(eMenuUnplugged, c);
        m_unpluggedMenu.BuildContent(c);
        return;
      }
    // START opens the pause menu when nothing is paused yet and the caller permits it; the lowest
    // controller index wins.
    if (!m_bPaused && !noPause)
    {
      for (int c = 0; c < 4; c++)
        if (fw->WasButtonPressed(c, BTN_START))
        {
          m_nPausingController = c;
          m_bPaused = 1;
          fw->Pause();
          OpenMenu(eMenuPause, c);
          break;
        }
      return;
    }
  }
  if (sp >= 0)
  {
    // The top menu alone receives input; those beneath just finish their shrinking.
    stack[sp]->Update();
    for (int i = 0; i < sp; i++)
      stack[i]->UpdateTransition();
    // Read again because the update above may have pushed another menu.
    ZOR2Menu* top = stack[sp];
    // Waits for the shrink to finish before popping, then lets the menu below grow back to full
    // size. At most one menu is popped per call.
    if (!top->IsActive() && !top->IsTransitioning())
    {
      sp--;
      if (sp >= 0)
        stack[sp]->StartTransition(320, 240, 1.0f);
    }
  }
  // Runs in the same call as the last pop, so the game does not stay paused for an extra update.
  if (sp < 0 && m_bPaused)
    Resume();
}

// Creates the layers on first use and afterwards just switches their visibility.
void InGameMenuManager::ShowGameState(int on)
{
  m_bOverlayShown = on;
  Framework* fw = gFramework;
  if (!m_bOverlayCreated)
  {
    for (int i = 0; i < 5; i++)
    {
      Layer* text = fw->CreateLayer(7, MakeDesc(0, 0, 32, 32), 30000, 1);
      Layer* square = fw->CreateLayer(5, MakeDesc(0, 0, 32, 32), 29999, 1);
      // Squares 32 wide at a spacing of 40: the first spans 220 to 252, the fifth 380 to 412.
      const LayerDesc place = MakeDesc(220 + 40 * i, 440, 252 + 40 * i, 472);
      text->m_destRect = place;
      square->m_destRect = place;
      square->m_virtualRect = text->m_virtualRect;
      Shift(text->m_destRect, 8, -4);
      text->SetTextBufferSize(4);
      ClearPixels(square, 32, 32);
      SetEntry(square, 0, 255, 0, 0, 255);
      m_pOverlayTexts[i] = text;
      m_pOverlaySquares[i] = square;
    }
    m_pOverlayTexts[4]->SetTextColour(3);
    m_bOverlayCreated = 1;
  }
  for (int i = 0; i < 5; i++)
  {
    m_pOverlayTexts[i]->m_bVisible = on;
    m_pOverlaySquares[i]->m_bVisible = on;
  }
}

void InGameMenuManager::UpdateGameState()
{
  if (!m_bOverlayCreated || !m_bOverlayShown)
    return;
  Framework* fw = gFramework;
  const uint32_t in = gGame ? gGame->GetPlayersInGame() : 0;
  const int players = gGame ? gGame->m_nPlayers : 0;
  for (int i = 0; i < 4; i++)
  {
    // A square is faint while the controller with its index is not connected.
    const uint8_t a = fw->IsControllerConnected(i) ? 0xFF : 0x40;
    // Green marks a player who is in the game, red one who is not.
    if (in & (1u << i))
      SetEntry(m_pOverlaySquares[i], 0, 0, 255, 0, a);
    else
      SetEntry(m_pOverlaySquares[i], 0, 255, 0, 0, a);
    Layer* t = m_pOverlayTexts[i];
    t->ClearText();
    // Shows the 1-based number of the controller assigned to this player, or a dash when there is
    // none. Slots beyond the game's player count stay blank.
    if (i < players)
    {
      const int c = fw->m_players[i].controller;
      if (c >= 0)
        t->Printf("%d", c + 1);
      else
        t->Print("-");
    }
  }
  SetEntry(m_pOverlaySquares[4], 0, 255, 255, 0, fw->m_bGameRunning ? 0xFF : 0x40);
  Layer* t = m_pOverlayTexts[4];
  t->ClearText();
  // S means controllers are not assigned dynamically; otherwise L stands for a running game and U
  // for one that is not running.
  t->Print(!fw->m_bDynamicControllers ? "S" : fw->m_bGameRunning ? "L" : "U");
}
