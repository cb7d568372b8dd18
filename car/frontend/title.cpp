// title.cpp -- the title menu (see title.h).
#include "car/frontend/title.h"

#include <cmath>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/model.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/view.h"
#include "car/frontend/gameopt.h"
#include "car/frontend/mainmenu.h"
#include "car/frontend/screens.h"
#include "car/visuals/font.h"
#include "car/visuals/msg.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"

namespace
{
// Runs the title menu one frame per call of title_Run: it passes a foreign return mark on to the
// profiles screen, builds the menu while TitleBuilt is 0, reads the pad, moves the buttons and,
// after a confirm, tears everything down and requests the chosen slot's mode. The text is printed
// separately by Draw, the callback of a sprite group, over the buttons when TitleKit is live and
// as a flat list otherwise. Both sides share TitleEntry, TitleConnected and g_numPlayers, and ask
// title_IsOffered which slots exist.
constexpr int HEADER_TEXT = 39, SLOT_GROUP = 21;
constexpr int MENU_STREAM = 19;
constexpr float MUSIC_FADE = 0.05f;
constexpr float K = 1.03f;
constexpr float TOP_Y = 105.0f, PLATE_Z = 300.0f, CURSOR_Z = 225.0f;
constexpr float HALF_PI = BUTTON_PI / 2.0f;
constexpr int ALL_VIEWS = 15;
// A race mark (set-up, loading, start, countdown, racing) keeps the music that is playing.
constexpr uint32_t RACE_MARKS = 0x7c0000;

const char* const MODEL_NAMES[] = {"BUTTON_S1G1", "BUTTON_S2G1", "CURSORG1", "AB_BUTTONG1",
                                   "ARROW_BGG1",  "ARROW_FGG1",  "BAR_BGG1", "BAR_FGG1"};
// Records 10 and 17 have no entry here, because title_UpdateButtons places the player-count plate
// and its cursor itself.
const ButtonFixed FIXED[] = {
    {11, "BUTTON", true, -HALF_PI, 0.0f, 1.0f, {0.0f, 115.0f, 200.0f}},
    {12, "A1", true, -HALF_PI, 0.0f, 0.5f, {75.1f, 55.2f, 100.0f}},
    {13, nullptr, true, -HALF_PI, BUTTON_PI, 1.0f, {87.1f, 55.2f, 100.0f}},
    {14, "B1", true, -HALF_PI, 0.0f, 0.5f, {-75.1f, 55.2f, 100.0f}},
    {15, nullptr, true, -HALF_PI, 0.0f, 1.0f, {-87.1f, 55.2f, 100.0f}},
    {16, "CURSOR", false, 0, 0, 0, {0, 0, 0}},
};
const Matrix33 IDENTITY = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

SpriteNode* s_group = nullptr;

int Draw(SpriteNode* node);
const SpriteDesc GROUP_DESC[] = {
    {nullptr, 0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 255, Draw, 0, nullptr}};

// Sets the volume before the stream starts, turning the option's tenths into a fraction, so 7
// gives 0.7. It does not look at the music choice; the callers test that first.
void StartMenuMusic()
{
  sound_SetMusicVolume(static_cast<float>(OptionValues[OPT_MUSIC_VOLUME]) / 10.0f, MUSIC_FADE);
  sound_PlayMusic(MENU_STREAM, 1);
}

// Walks from slot in the direction by, 1 or -1, to the next offered slot, wrapping at both ends.
// Until the title sequence has been seen, a step of 1 from slot 4 passes 5 to 9 and lands on 0. If
// no other slot is offered, it ends where it began.
int Step(int slot, int by)
{
  for (int n = 0; n < TITLE_SLOTS; n++)
  {
    slot = (slot + by + TITLE_SLOTS) % TITLE_SLOTS;
    if (title_IsOffered(slot))
      break;
  }
  return slot;
}

void SetPicture(const MenuButton3D& r, const char* name)
{
  if (r.instance < 0)
    return;
  uint16_t id = 0;
  PictureRecord* picture = model_FindPicture(name, &id, 0, g_displaySetLimit - 1);
  for (int lod = 0; lod < 4; lod++)
    inst_SetLodPicture(static_cast<int8_t>(r.instance), picture, lod);
}

void PrintColoured(int x, int y, int r, int g, int b, const uint8_t* text)
{
  font_SetColor(r, g, b, 255);
  text_Print(x, y, text);
}

void PrintCount(int x, int y, int n, int preset)
{
  char digits[4];
  text_Format(digits, sizeof digits, "%d", n);
  text_PrintAt(x, y, preset, reinterpret_cast<const uint8_t*>(digits));
}

// The labels over the buttons.
void DrawText()
{
  int x = 160, y = 10;
  buttons_LabelPos(TitleButtons[TITLE_HEADER], &x, &y);
  text_SetAlign(1, 1);
  font_Select(13);
  text_PrintAt(x, y, 1, msg_Get(HEADER_TEXT));
  font_Select(10);
  for (int slot = 0; slot < TITLE_SLOTS; slot++)
  {
    if (!title_IsOffered(slot))
      continue;
    const MenuButton3D& b = TitleButtons[slot];
    const ButtonLabelLook look = buttons_LabelLook(b.angle);
    if (!look.drawn)
      continue;
    buttons_LabelPos(b, &x, &y);
    text_SetAlign(0, 1);
    font_SetAlpha(look.alpha);
    if (look.preset == TEXT_PULSE)
      text_PrintAt(x - 35, y, TEXT_PULSE, msg_SectionEntry(SLOT_GROUP, slot));
    else
      PrintColoured(x - 35, y, 224, 224, 224, msg_SectionEntry(SLOT_GROUP, slot));
    if (slot != 0)
      continue;
    int cx = 0, cy = 0;
    buttons_LabelPos(TitleButtons[TITLE_COUNT_PLATE], &cx, &cy);
    text_SetAlign(1, 1);
    for (int n = 1; n <= 4; n++)
    {
      // Numbers above the connected controllers get preset 3, and the current one pulses only
      // while slot 0 is selected. With two controllers and two players on slot 0, 1 gets preset 0,
      // 2 pulses, and 3 and 4 get preset 3.
      const int preset = n > TitleConnected                     ? 3
                         : n == g_numPlayers && TitleEntry == 0 ? TEXT_PULSE
                                                                : 0;
      PrintCount(cx - 18 + 16 * (n - 1), cy, n, preset);
    }
  }
  font_SetAlpha(255.0f);
}

// Without buttons: a flat list.
void DrawList()
{
  text_SetAlign(1, 1);
  font_Select(13);
  text_PrintAt(160, 10, 1, msg_Get(HEADER_TEXT));
  font_Select(10);
  // Kept as a float because the rows are 22.5 apart: they print at 40, 62, 85 and 107, and a slot
  // that is not offered takes no row.
  float y = 40.0f;
  for (int slot = 0; slot < TITLE_SLOTS; slot++)
  {
    if (!title_IsOffered(slot))
      continue;
    const int ty = static_cast<int>(y);
    if (slot == TitleEntry)
      text_PrintAt(160, ty, TEXT_PULSE, msg_SectionEntry(SLOT_GROUP, slot));
    else
      PrintColoured(160, ty, 224, 224, 224, msg_SectionEntry(SLOT_GROUP, slot));
    if (slot == 0)
      for (int n = 1; n <= 4; n++)
      {
        const int nx = 230 + 16 * (n - 1);
        char digits[4];
        text_Format(digits, sizeof digits, "%d", n);
        const uint8_t* text = reinterpret_cast<const uint8_t*>(digits);
        if (n != g_numPlayers)
          PrintColoured(nx, ty, 64, 64, 64, text);
        else if (TitleEntry == 0)
          text_PrintAt(nx, ty, TEXT_PULSE, text);
        else
        {
          PrintColoured(nx + 1, ty + 1, 0, 0, 0, text);
          PrintColoured(nx, ty, 224, 224, 224, text);
        }
      }
    y += 22.5f;
  }
}

int Draw(SpriteNode*)
{
  // The group's first call comes while it is built, before the buttons have their places.
  if (TitleKit.live && TitleKit.firstFrame)
    return 1;
  if (TitleKit.live)
    DrawText();
  else
    DrawList();
  text_SetAlign(0, 3);
  return 1;
}

// Frees the menu before requesting the mode, and clears TitleBuilt so that the next visit builds
// it anew. TitleEntry stays, so that visit opens on the same slot. It must be an offered slot
// here, since the slots that are never offered have mode 0.
void Leave()
{
  if (s_group)
    ui_DestroyGroup(s_group);
  s_group = nullptr;
  menubg_Free();
  title_FreeButtons();
  TitleBuilt = 0;
  mode_Request(TitleSlotMode[TitleEntry]);
  TitleChoice = 0;
}
} // namespace

// The value for slot 6 is not consulted: title_IsOffered answers for that slot from
// TitleSequenceSeen.
const uint8_t TitleShown[TITLE_SLOTS] = {1, 1, 1, 1, 1, 0, 1, 0, 0, 0};
const uint32_t TitleSlotMode[TITLE_SLOTS] = {MODE_PROFILES, 0x2000, 0x200, 0x800, 0x1000, 0,
                                             MODE_BTNSEQ,   0,      0,     0};
uint8_t TitleSequenceSeen = 0;
uint8_t TitleBuilt = 0;
int32_t TitleEntry = 0, TitleChoice = 0, TitleConnected = 0;
float TitleCountCursorSpeed = 180.0f * K;
MenuButton3D TitleButtons[TITLE_RECORDS] = {
    {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0},
    {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0}, {0, -1, 0, {}, 0},
    {0, -1, 0, {}, 0}, {1, -1, 0, {}, 0}, {3, -1, 0, {}, 0}, {5, -1, 0, {}, 0}, {3, -1, 0, {}, 0},
    {5, -1, 0, {}, 0}, {2, -1, 0, {}, 0}, {2, -1, 0, {}, 0}};
// The 8 counts the entries of MODEL_NAMES by hand and has to change with that list.
ButtonKit TitleKit = {MODEL_NAMES,
                      8,
                      TitleButtons,
                      TITLE_RECORDS,
                      FIXED,
                      static_cast<int>(sizeof FIXED / sizeof FIXED[0]),
                      {K, 0.0f, TOP_Y, 40.0f * K, PLATE_Z, CURSOR_Z, -60.0f * K, 0.08726646f,
                       0xffffffffu, TITLE_SLOTS, TITLE_CURSOR, 2, false, K, 0.4f * K},
                      0,
                      0,
                      0.0f};

bool title_IsOffered(int slot)
{
  if (slot < 0 || slot >= TITLE_SLOTS)
    return false;
  return slot == TITLE_HIDDEN_SLOT ? TitleSequenceSeen != 0 : TitleShown[slot] != 0;
}

void title_CreateButtons()
{
  buttons_Create(TitleKit);
  // Records 14 and 15 are created with the rest and then hidden in all four views; a record that
  // got no instance is skipped.
  for (int r : {14, 15})
    if (TitleButtons[r].instance >= 0)
      inst_HideInViews(static_cast<int8_t>(TitleButtons[r].instance), 0, ALL_VIEWS);
}

void title_UpdateButtons()
{
  if (!TitleKit.live)
    return;
  const bool first = TitleKit.firstFrame != 0;
  buttons_Update(TitleKit, TitleEntry, [](int slot) { return title_IsOffered(slot); });
  const MenuButton3D& plate0 = TitleButtons[0];
  // The player-count plate turns with plate 0, beside it and a little nearer.
  MenuButton3D& count = TitleButtons[TITLE_COUNT_PLATE];
  count.angle = plate0.angle;
  const Vec3 at = {plate0.xf.position.x + 160.0f * K, plate0.xf.position.y, plate0.xf.position.z};
  count.xf.position = {at.x * 1.02f, at.y * 1.02f, at.z * 1.02f};
  math_MatScale(&IDENTITY, &count.xf.orientation, K);
  math_MatPostRotateX(&count.xf.orientation, count.angle - HALF_PI);
  SetPicture(count, count.angle > HALF_PI ? "BUTTON_SELECT" : "BUTTON");
  // Its cursor glides along the numbers and tilts with plate 0.
  MenuButton3D& cursor = TitleButtons[TITLE_COUNT_CURSOR];
  // 225 / 300 is 0.75, which lowers the height from 105 to 78.75, so the cursor stays in line with
  // the plate as seen from the origin.
  const float depth = CURSOR_Z / PLATE_Z;
  // The places are 22.5 units apart before scaling: one player gives 94.5 * 1.03, about 97.3, and
  // four give 162 * 1.03, about 166.9.
  const float targetX = (72.0f + 22.5f * static_cast<float>(g_numPlayers)) * K;
  const float prevX = cursor.xf.position.x;
  cursor.xf.position = {targetX, TOP_Y * depth, CURSOR_Z};
  // On the first frame there is no earlier shown place to glide from, so the cursor starts at its
  // target. Later it glides from prevX, which had to be saved before the position was overwritten.
  if (!first)
    cursor.xf.position.x =
        buttons_CursorGlide(prevX, targetX, TitleCountCursorSpeed, K, g_frameSeconds);
  SetPicture(cursor, plate0.angle > HALF_PI ? "CURSOR" : "CURSOR_B");
  Matrix33 rows;
  math_MatScaleRows(&IDENTITY, &rows, 0.6f, 0.4f, 0.4f);
  math_MatScale(&rows, &cursor.xf.orientation, K);
  math_MatPostRotateX(&cursor.xf.orientation, HALF_PI + plate0.angle);
  // Cleared last: while it is set Draw prints nothing, as the labels take their positions from the
  // buttons placed here.
  TitleKit.firstFrame = 0;
}

void title_FreeButtons()
{
  buttons_Free(TitleKit);
}

void title_Run()
{
  const uint32_t mark = g_gameModeMark;
  // A mark of another screen means the player is being carried back there, so the menu passes on
  // without building anything. The menu music already starts here, unless the mark is a race mark
  // or no music is chosen.
  if (mark != 1 && mark != MODE_TITLE)
  {
    if (!(mark & RACE_MARKS) && OptionValues[OPT_MUSIC_CHOICE] < MUSIC_CHOICE_NONE)
      StartMenuMusic();
    mode_Request(MODE_PROFILES);
    return;
  }
  // The return ends here; the value 1 lets the following frames through the test above.
  if (mark == MODE_TITLE)
    g_gameModeMark = 1;
  if (!TitleBuilt)
  {
    if (OptionValues[OPT_MUSIC_CHOICE] < MUSIC_CHOICE_NONE)
      StartMenuMusic();
    menubg_Create();
    title_CreateButtons();
    s_group = ui_CreateGroup(0, 0, GROUP_DESC, 1);
    TitleChoice = 0;
    input_Clear();
    if (!TitleSequenceSeen)
      btnseq_Reset(TITLE_SEQUENCE);
    TitleBuilt = 1;
  }
  // Leave looks up the mode with this entry, so it is moved to an offered slot before the input is
  // read.
  if (!title_IsOffered(TitleEntry))
    TitleEntry = Step(TitleEntry, 1);
  // The controllers up to the first missing port.
  TitleConnected = 0;
  while (TitleConnected < 4 && input_PortPresent(TitleConnected))
    TitleConnected++;
  // One player stays possible with no controller at all: most is then 1, and a larger g_numPlayers
  // comes down to 1 rather than 0.
  const int most = TitleConnected < 1 ? 1 : TitleConnected;
  if (g_numPlayers > TitleConnected)
    g_numPlayers = static_cast<int8_t>(most);
  // One button acts per frame, in the order of this chain, so cross wins over a direction pressed
  // with it.
  const uint32_t pressed = g_menuPressed;
  if (pressed & BTN_CROSS)
  {
    uisnd_PlayButton(BTN_CROSS);
    TitleChoice = 1;
  }
  else if (pressed & BTN_LEFT)
  {
    if (TitleEntry == 0)
    {
      uisnd_PlayButton(BTN_LEFT);
      g_numPlayers = static_cast<int8_t>(g_numPlayers - 1 <= 0 ? most : g_numPlayers - 1);
    }
  }
  else if (pressed & BTN_RIGHT)
  {
    if (TitleEntry == 0)
    {
      uisnd_PlayButton(BTN_RIGHT);
      g_numPlayers = static_cast<int8_t>(g_numPlayers + 1 > TitleConnected ? 1 : g_numPlayers + 1);
    }
  }
  else if (pressed & BTN_UP)
  {
    uisnd_PlayCursor();
    TitleEntry = Step(TitleEntry, -1);
  }
  else if (pressed & BTN_DOWN)
  {
    uisnd_PlayCursor();
    TitleEntry = Step(TitleEntry, 1);
  }
  // Has to come before Leave, which frees the buttons.
  title_UpdateButtons();
  if (TitleChoice)
    Leave();
  // Stepped after the input, so the cursor can reach a newly unlocked hidden slot from the next
  // frame on. Once the sequence has been seen, the recognizer is no longer stepped.
  if (!TitleSequenceSeen)
    TitleSequenceSeen = btnseq_Step() != 0;
}
