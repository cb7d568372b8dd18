// attract_overlay.cpp -- the demo races' two overlays: the view button's demonstration (the three
// views highlighted in turn, the race camera and the view lamps following) and a track's
// high-score table as a grid of sprite glyphs that slides in and then waves.
#include <cmath>
#include <cstdio>

#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/game/attract.h"
#include "boat/game/controls.h"
#include "boat/game/audio.h"
#include "boat/game/race.h"
#include "boat/game/racesound.h"
#include "boat/sim/flare.h"
#include "boat/sim/camera.h"

// Draws at most one overlay at a time from a single shared state record, in which a non-zero item
// is the switch that both the update and the drawing test. The glyphs are loaded first, then the
// state is reset, and only then does a start request choose the kind and set the item. Each update
// advances the counter, and drawing derives the slide, the wave and the blink's effect from that
// state without changing it. The score grid is filled once at the start request, so the drawing
// reads only glyph numbers, not the score tables.
AttractOverlay attract_Overlay;
void* attract_Glyphs[ATTRACT_GLYPHS];
uint8_t attract_Grid[ATTRACT_GRID_ROWS][ATTRACT_GRID_CELLS];

// The order must match the ATTRACT_GLYPH_ constants in attract.h, which index this table directly:
// a name inserted among the titles would shift every digit, letter and boat icon after it.
const char* const attract_GlyphNames[ATTRACT_GLYPHS] = {
    "GWWDIRETXH0", "GWWPILOONH0", "GWWLOW_ONH0", "GWWHIGHONH0", "GWWPLATHCH0", "GWWPLATHCH1",
    // one title plate per track
    "GWWPLATGRH0", "GWWPLATAMH0", "GWWPLATVEH0", "GWWPLATPWH0", "GWWPLATARH0", "GWWPLATNIH0",
    "GWWPLATNYH0", "GWWPLATGEH0", "GWWPLATCHH0", "GWWPLATLOH0", "GWWPLATL1H0", "GWWPLATL2H0",
    "GWWPLATL3H0",
    // digits
    "GWWFONTATH0", "GWWFONTATH1", "GWWFONTATH2", "GWWFONTATH3", "GWWFONTATH4", "GWWFONTATH5",
    "GWWFONTATH6", "GWWFONTATH7", "GWWFONTATH8", "GWWFONTATH9",
    // letters; O is the digit zero
    "GWWFONTATHA", "GWWFONTATHB", "GWWFONTATHC", "GWWFONTATHD", "GWWFONTATHE", "GWWFONTATHF",
    "GWWFONTATHG", "GWWFONTATHH", "GWWFONTATHI", "GWWFONTATHJ", "GWWFONTATHK", "GWWFONTATHL",
    "GWWFONTATHM", "GWWFONTATHN", "GWWFONTATH0", "GWWFONTATHP", "GWWFONTATHQ", "GWWFONTATHR",
    "GWWFONTATHS", "GWWFONTATHT", "GWWFONTATHU", "GWWFONTATHV", "GWWFONTATHW", "GWWFONTATHX",
    "GWWFONTATHY", "GWWFONTATHZ", "GWWFONT_PH0", "GWWFONT_CH0",
    // one icon per boat
    "GWWBOATICH0", "GWWBOATICH1", "GWWBOATICH2", "GWWBOATICH3", "GWWBOATICH4", "GWWBOATICH5",
    "GWWBOATICH6", "GWWBOATICH7", "GWWBOATICH8", "GWWBOATICH9", "GWWBOATICHA", "GWWBOATICHB",
    "GWWBOATICHC", "GWWWWW_ATH0", "GWWFONT_QH0", "GWWFONT_EH0", "GWWZELV_TH0"};

namespace
{
AttractOverlay& O = attract_Overlay;

constexpr int VIEW_ITEM_HIGH = 3;
constexpr uint32_t VIEW_LAMPS = 7;
constexpr int BOAT_CELL = 7;
constexpr int BLANK = 0;
constexpr float ROW_TOP = 115.0f;
constexpr float ROW_STEP = 28.0f;
constexpr int SLIDE_FRAMES = 11;
constexpr uint32_t BOAT_ICON_SPRITE_WORD = 16384;

// Items 1, 2 and 3 go with follow variants 0, 1 and 2; the counter ticks at which the
// highlight moves on, and the tick from which the demonstration is over.
struct ViewStep
{
  // Matched by equality, which works because the counter rises by exactly one per update.
  int at;
  int item;
};
// Highlight starts on item 3, so the views run 3, 2, 1, 2, 3, each held for 125 ticks up to
// VIEW_END.
constexpr ViewStep VIEW_STEPS[] = {{125, 2}, {250, 1}, {375, 2}, {500, 3}};
constexpr int VIEW_END = 625;

// Needs an item from 1 to 3. Item 0 would wrap to a huge unsigned variant, so ending the overlay
// writes O.item directly instead.
void Highlight(int item)
{
  O.item = item;
  camera_ScriptFollowBoat(O.boat, static_cast<uint32_t>(item - 1));
}

// Stores index + 1 so that zero can mean an empty cell; 'A' is glyph 29 and is stored as 30. A
// failed character lookup (-1) becomes a blank.
uint8_t Cell(int glyph)
{
  return glyph < 0 ? BLANK : static_cast<uint8_t>(glyph + 1);
}

uint8_t Digit(int d)
{
  return Cell(ATTRACT_GLYPH_DIGITS + d);
}

// The track must already be below HISCORE_TRACKS. Columns 2, 6 and 8 are never written after the
// clearing, and form the gaps between place, initials, boat and time.
void FillGrid(uint32_t track)
{
  for (int row = 0; row < ATTRACT_GRID_ROWS; ++row)
  {
    uint8_t* c = attract_Grid[row];
    for (int i = 0; i < ATTRACT_GRID_CELLS; ++i)
      c[i] = BLANK;
    const HiscoreEntry& e = hiscore_Tables[track][row];
    const int place = row + 1;
    c[0] = place >= 10 ? Digit(place / 10) : BLANK;
    c[1] = Digit(place % 10);
    // The initials start at index 1 because index 0 holds the boat number.
    for (int i = 0; i < 3; ++i)
      c[3 + i] = Cell(attract_GlyphIndexForChar(static_cast<unsigned char>(e.initials[1 + i])));
    // The unsigned cast makes a negative char fail the range test too, so the icon index stays
    // within the thirteen boats.
    const int boat = static_cast<unsigned char>(e.initials[0]) <= 12 ? e.initials[0] : 0;
    c[BOAT_CELL] = Cell(ATTRACT_GLYPH_BOATS + boat);
    // Each field clamped on its own: 99 minutes, 59 seconds, 99 hundredths.
    const double t = std::isfinite(e.time) && e.time > 0.0f ? static_cast<double>(e.time) : 0.0;
    // 83.456 seconds gives 1 minute, a rest of 23.456, then 23 seconds and 45 hundredths: the
    // fraction is cut, not rounded. The clamps keep each Digit argument within 0 to 9.
    const double minutes = std::floor(t / 60.0);
    const int mm = minutes > 99.0 ? 99 : static_cast<int>(minutes);
    const double rest = t - minutes * 60.0;
    const int ss = rest >= 59.0 ? 59 : static_cast<int>(rest);
    const double hundredths = (rest - std::floor(rest)) * 100.0;
    const int hh = hundredths >= 99.0 ? 99 : static_cast<int>(hundredths);
    c[9] = Digit(mm / 10);
    c[10] = Digit(mm % 10);
    c[11] = Cell(ATTRACT_GLYPH_COLON);
    c[12] = Digit(ss / 10);
    c[13] = Digit(ss % 10);
    c[14] = Cell(ATTRACT_GLYPH_POINT);
    c[15] = Digit(hh / 10);
    c[16] = Digit(hh % 10);
  }
}

void Sprite(int glyph, float x, float y, float depth, float scale)
{
  if (void* g = attract_Glyphs[glyph])
    mesh3d_DrawSprite(static_cast<Mesh3dObject*>(g), 0, x, y, depth, scale);
}

void Colour(float c, float alpha = 1.0f, float bias = 0.0f)
{
  mesh3d_SetSpriteColor(c, c, c, alpha, bias);
}

// The x advance after a cell.
float Advance(int cell)
{
  // The place's last digit and the cells around the colon and the point advance less, which
  // tightens the time field.
  if (cell == 1)
    return 20.0f;
  if (cell == 10 || cell == 11 || cell == 13 || cell == 14)
    return 18.0f;
  return 25.0f;
}

void DrawViewButton()
{
  Colour(1.0f);
  Sprite(ATTRACT_GLYPH_VIEW_HEADING, -110.0f, 121.0f, 32000.0f, 1.0f);
  constexpr float Y[3] = {-56.0f, -13.0f, 30.0f};
  for (int item = 1; item <= 3; ++item)
  {
    Colour(item == O.item && O.blink ? 1.0f : 0.25f);
    Sprite(item, -200.0f, Y[item - 1], 32000.0f, 1.0f);
  }
  Colour(1.0f);
  if (O.blink)
  {
    // Item 2 lights lamp bit 2 and turns off mask 5. The shift relies on attract_DrawOverlay
    // having returned already for item 0.
    const uint32_t lamp = 1u << (O.item - 1);
    lamp_On(lamp);
    lamp_Off(VIEW_LAMPS & ~lamp);
  }
  else
    lamp_Off(VIEW_LAMPS);
}

void DrawCell(uint8_t cell, int index, float x, float y, float scale)
{
  if (cell == BLANK)
    return;
  if (index == BOAT_CELL)
  {
    // The previous sprite word is put back so that the cells drawn after the icon are unaffected.
    const uint32_t old = mesh3d_SetSpriteWord(BOAT_ICON_SPRITE_WORD);
    Sprite(cell - 1, x, y, 16000.0f, scale);
    mesh3d_SetSpriteWord(old);
  }
  else
    Sprite(cell - 1, x, y, 16000.0f, scale);
}

void DrawTable()
{
  gfx_DrawScreenFade(1, 0.4f);
  if (O.counter < SLIDE_FRAMES)
  {
    Colour(1.0f);
    for (int row = 0; row < ATTRACT_GRID_ROWS; ++row)
    {
      // Odd rows come from the left and even rows from the right. At counter 10 they stand at -220
      // and -180, one short step from the resting x of -200.
      float x = (row & 1) ? -670.0f + 45.0f * static_cast<float>(O.counter)
                          : 270.0f - 45.0f * static_cast<float>(O.counter);
      const float y = ROW_TOP - ROW_STEP * static_cast<float>(row);
      for (int cell = 0; cell < ATTRACT_GRID_CELLS; ++cell)
      {
        DrawCell(attract_Grid[row][cell], cell, x, y, cell == BOAT_CELL ? 0.3f : 0.7f);
        x += Advance(cell);
      }
    }
    return;
  }
  // The headings and the track's title above the rows, where the high-score mode draws these
  // same glyphs: at the screen's centre they covered rows 4 and 5.
  Colour(1.0f);
  Sprite(ATTRACT_GLYPH_TABLE_HEADINGS, -118.0f, 175.0f, 32000.0f, 0.75f);
  Sprite(ATTRACT_GLYPH_TABLE_HEADINGS + 1, 0.0f, 143.0f, 32000.0f, 0.8f);
  // Without the upper bound, a track past the last title plate would show a digit glyph here.
  if (O.item >= ATTRACT_GLYPH_TRACK_TITLES && O.item < ATTRACT_GLYPH_DIGITS)
    Sprite(O.item, 118.0f, 175.0f, 16000.0f, 0.75f);
  for (int row = 0; row < ATTRACT_GRID_ROWS; ++row)
  {
    float x = -200.0f;
    const float y = ROW_TOP - ROW_STEP * static_cast<float>(row);
    for (int cell = 0; cell < ATTRACT_GRID_CELLS; ++cell)
    {
      // The mask wraps the angle at 65536, so a cell repeats about every 26 ticks; the row and
      // cell terms shift the phase so the wave runs diagonally.
      const int32_t a = (O.counter * 2500 + row * 5000 + cell * 5000) & 0xFFFF;
      const float s = 0.075f * math_Sin(a);
      // Lower parts of the wave vary the alpha, the crest adds bias instead; the first row gets a
      // higher alpha and a stronger bias than the others.
      if (s <= 0.05f)
      {
        const float alpha = 0.85f + 2.0f * s;
        Colour(1.0f, row == 0 ? 0.5f + alpha / 2.0f : alpha);
      }
      else
        Colour(1.0f, 1.0f, row == 0 ? 10.0f * s : 50.0f * s * s);
      const float scale = cell == BOAT_CELL ? 0.3f + s / 2.0f : 0.7f + s;
      // The wobble is added to the arguments only, so it does not build up in x along the row.
      DrawCell(attract_Grid[row][cell], cell, x + 15.0f * s, y + 15.0f * s, scale);
      x += Advance(cell);
    }
  }
  Colour(1.0f);
}
} // namespace

bool attract_LoadOverlayGlyphs()
{
  ObsysLoadPair list[ATTRACT_GLYPHS + 1];
  for (int i = 0; i < ATTRACT_GLYPHS; ++i)
    list[i] = {&attract_Glyphs[i], attract_GlyphNames[i]};
  // The null pair ends the list, hence the extra array slot.
  list[ATTRACT_GLYPHS] = {nullptr, nullptr};
  O.glyphsLoaded = obsys_LoadList(list) == -1 ? 1 : 0;
  if (!O.glyphsLoaded)
    std::printf("ATTRACT: the overlay glyphs did not load, no overlays\n");
  return O.glyphsLoaded != 0;
}

void attract_ResetOverlay()
{
  O.item = 0;
  O.enabled = 1;
  O.blink = 1;
  O.counter = 0;
}

// Does nothing without glyphs, even for a stop request, so attract_UnloadStage stops the overlay
// before it clears glyphsLoaded.
void attract_StartOverlay(int enable, int kind, uint32_t boat, uint32_t track)
{
  if (!O.glyphsLoaded)
    return;
  if (!enable)
  {
    O.item = 0;
    return;
  }
  O.kind = kind;
  O.counter = 0;
  if (kind == ATTRACT_OVERLAY_VIEW)
  {
    O.boat = boat;
    O.blink = 1;
    Highlight(VIEW_ITEM_HIGH);
  }
  else if (kind == ATTRACT_OVERLAY_HISCORE)
  {
    if (track >= HISCORE_TRACKS)
    {
      std::printf(
          "Error in attract mode script, hi score display track num invalid, using track 0 ");
      track = 0;
    }
    O.track = track;
    // The first title glyph is 6, so even track 0 gives a non-zero item and the overlay counts as
    // running.
    O.item = ATTRACT_GLYPH_TRACK_TITLES + static_cast<int>(track);
    FillGrid(track);
  }
}

void attract_UpdateOverlay()
{
  if (!O.enabled || !O.item)
    return;
  ++O.counter;
  if (O.kind != ATTRACT_OVERLAY_VIEW)
    return;
  // Toggles at counts 3, 7, 11 and so on, every fourth tick.
  if ((O.counter & 3) == 3)
    O.blink = !O.blink;
  if (O.counter >= VIEW_END)
  {
    O.item = 0;
    // With the item cleared, DrawViewButton is no longer reached, so the lamps have to go off
    // here.
    lamp_Off(VIEW_LAMPS);
    return;
  }
  for (const ViewStep& step : VIEW_STEPS)
    if (O.counter == step.at)
      Highlight(step.item);
}

void attract_DrawOverlay()
{
  if (!O.glyphsLoaded || !O.enabled || !O.item)
    return;
  const int depthMode = gfx_SetDepthMode(3);
  if (O.kind == ATTRACT_OVERLAY_VIEW)
    DrawViewButton();
  else
    DrawTable();
  gfx_SetDepthMode(depthMode);
}

// Lower-case letters and spaces give -1, which Cell turns into a blank.
int attract_GlyphIndexForChar(int c)
{
  if (c >= 'A' && c <= 'Z')
    return ATTRACT_GLYPH_LETTERS + (c - 'A');
  if (c >= '0' && c <= '9')
    return ATTRACT_GLYPH_DIGITS + (c - '0');
  switch (c)
  {
  case ':':
    return ATTRACT_GLYPH_COLON;
  case '.':
    return ATTRACT_GLYPH_POINT;
  case '?':
    return ATTRACT_GLYPH_QUESTION;
  case '!':
    return ATTRACT_GLYPH_EXCLAMATION;
  default:
    return -1;
  }
}

void* attract_GlyphForChar(int c)
{
  const int i = attract_GlyphIndexForChar(c);
  return i < 0 ? nullptr : attract_Glyphs[i];
}
