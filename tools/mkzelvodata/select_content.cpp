// select_content.cpp -- the selection screens' sprites (a quad per name over a picture carrying
// its label: backdrops as sea gradients, icons round, plates and name plates as bands, shadows
// dark, texts bare), the flame frames, the lock and class-1 pictures, and the boat scene's
// track: a ring of open water round the ellipse the scene boats circle.
#include "tools/mkzelvodata/select_content.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "boat/game/menu_select_names.h"
#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkzelvodata/menu_content.h"
#include "tools/mktps/picture_writer.h"

namespace zelvoselect
{
namespace
{
using loaderdata::Canvas;
using loaderdata::Fonts;
using loaderdata::Rgba;
using zelvomenu::Label;
using zelvomenu::TextureEntry;

const Rgba WHITE{1, 1, 1, 1};
const Rgba YELLOW{0.95f, 0.80f, 0.15f, 1};
const Rgba BLUE{0.15f, 0.35f, 0.90f, 1};
const Rgba RED{0.85f, 0.20f, 0.15f, 1};
const Rgba GREEN{0.20f, 0.75f, 0.30f, 1};
const Rgba GREY{0.55f, 0.58f, 0.65f, 1};
const Rgba SHADOW{0, 0, 0, 0.6f};

// The labels the screens' lettering shows; other names carry their own name.
const std::map<std::string, std::string>& Labels()
{
  static const std::map<std::string, std::string> labels = {
      {"GWWCHOO__H1", "CHOOSE"},
      {"GWWTRAC__H1", "TRACK"},
      {"GWWBOAT__H1", "BOAT"},
      {"GWWNOVI__H1", "NOVICE"},
      {"GWWBEGI__H1", "BEGINNER"},
      {"GWWINTE__H1", "INTERMEDIATE"},
      {"GWWADVA__H1", "ADVANCED"},
      {"GWWEXPE__H1", "EXPERT"},
      {"GWWEASY__H1", "EASY"},
      {"GWWPLATINH1", "CLASS 1"},
      {"GWWPLATBEH1", "CLASS 2"},
      {"GWWPLATADH1", "CLASS 3"},
      {"GWWTHSH__H1", "THRESHER"},
      {"GWWTIDA__H1", "ZIZAV ADADO"},
      {"GWWBANS__H1", "BANSHEE"},
      {"GWWDAMN__H1", "DAMN THE TORPEDOES"},
      {"GWWCRVL__H1", "CORVALE"},
      {"GWWMISS__H1", "RIZI DOVUZU"},
      {"GWWCUTT__H1", "CUTTHROAT"},
      {"GWWRADH__H1", "DOV EREZOV"},
      {"GWWRAZO__H1", "RAZORBACK"},
      {"GWWSEAD__H1", "CHUMDINGER"},
      {"GWWHOVR__H1", "BLOWFISH"},
      {"GWWCOPB__H1", "ARMED RESPONSE"},
      {"GWWTINY__H1", "TINYTANIC"},
      // The digits the high-score scene writes the player's time with.
      {"GWWTIME__H0", "0"},
      {"GWWTIME__H1", "1"},
      {"GWWTIME__H2", "2"},
      {"GWWTIME__H3", "3"},
      {"GWWTIME__H4", "4"},
      {"GWWTIME__H5", "5"},
      {"GWWTIME__H6", "6"},
      {"GWWTIME__H7", "7"},
      {"GWWTIME__H8", "8"},
      {"GWWTIME__H9", "9"},
  };
  return labels;
}

// The track screen's entries: name plate, picture, the track's title and its place on the map
// (the column decides on which side of the icon the name goes).
struct TrackArt
{
  const char* plate;
  const char* picture;
  int track;
  const char* title;
  float x;
};
constexpr TrackArt kTrackArt[] = {
    {"GWWLOOP__H3", "GWWTRS_LOH3", 12, "LOOP 3", -182},
    {"GWWCHIN__H1", "GWWTRS_CHH0", 8, "FAR EAST", -182},
    {"GWWPOWE__H1", "GWWTRS_PWH0", 3, "LAKE POWELL", -182},
    {"GWWGREE__H1", "GWWTRS_GRH0", 7, "GREEK ISLES", -182},
    {"GWWLOOP__H1", "GWWTRS_LOH1", 10, "QUILLON PARK", -182},
    {"GWWAMAZ__H1", "GWWTRS_SPH0", 1, "LOST ISLAND", 0},
    {"GWWARCT__H1", "GWWTRS_ACH0", 4, "ARCTIC CIRCLE", 178},
    {"GWWGRAV__H1", "GWWTRS_SGH0", 0, "SHIP GRAVEYARD", 178},
    {"GWWVENI__H1", "GWWTRS_VCH0", 2, "VENICE CANALS", 178},
    {"GWWNEWY__H1", "GWWTRS_NYH0", 6, "NEW YORK DISASTER", 178},
    {"GWWNILE__H1", "GWWTRS_NRH0", 5, "RIZE VUZAZIVIV", 178},
    {"GWWLOOP__H2", "GWWTRS_LOH2", 11, "ZELVO SPEEDWAY", 0},
};

// The boat icons in ring order: each hull's length and beam on its class colour.
struct BoatArt
{
  const char* icon;
  float length, beam;
};
constexpr BoatArt kBoatArt[] = {
    {"GWWTHREICH0", 0.80f, 0.30f}, {"GWWTIDAICH1", 0.72f, 0.34f}, {"GWWBANSICH1", 0.84f, 0.26f},
    {"GWWDAMNICH1", 0.86f, 0.36f}, {"GWWCRVLICH0", 0.78f, 0.30f}, {"GWWMISSICH1", 0.70f, 0.28f},
    {"GWWCUTTICH1", 0.88f, 0.24f}, {"GWWRADHICH1", 0.82f, 0.32f}, {"GWWRAZRICH1", 0.86f, 0.28f},
    {"GWWSEADICH1", 0.74f, 0.40f}, {"GWWHOVRICH1", 0.66f, 0.46f}, {"GWWCOPBICH1", 0.88f, 0.38f},
    {"GWWTINYICH1", 0.90f, 0.42f},
};

bool Has(const std::string& name, const char* part)
{
  return name.find(part) != std::string::npos;
}

Rgba IconColour(const std::string& name)
{
  if (Has(name, "_YL"))
    return YELLOW;
  if (Has(name, "_BU"))
    return BLUE;
  if (Has(name, "_RD"))
    return RED;
  if (Has(name, "_GR"))
    return GREEN;
  return GREY;
}

Rgba Scaled(const Rgba& c, float k)
{
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// A sprite's picture and its quad (pixels, y up, relative to where the sprite is drawn).
struct Art
{
  Canvas picture;
  float x0, x1, y0, y1;
};

Art Centred(Canvas c, float w, float h)
{
  return {std::move(c), -w / 2, w / 2, -h / 2, h / 2};
}

// Text fitted into a box of the canvas: one line, or two split at the middle space when one
// line would be squeezed below three quarters of its width.
void FitText(Canvas& c, Fonts& fonts, const std::string& text, float x0, float x1, float top,
             float bottom, int pixels, const Rgba& colour, int align)
{
  const float width = x1 - x0;
  auto line = [&](const std::string& t, float baseline, int px)
  {
    const float w = std::min(width, static_cast<float>(fonts.Measure(t, true, px)));
    const float x = align < 0 ? x0 : align > 0 ? x1 - w : x0 + (width - w) / 2;
    fonts.Text(c, t, true, px, x, baseline, colour, static_cast<int>(width));
  };
  const size_t space = text.find(' ', text.size() / 2 > 0 ? text.size() / 2 - 1 : 0);
  const size_t before = text.rfind(' ', text.size() / 2);
  const size_t cut = space == std::string::npos ? before
                     : before == std::string::npos
                         ? space
                         : (text.size() / 2 - before < space - text.size() / 2 ? before : space);
  if (fonts.Measure(text, true, pixels) * 0.75f <= width || cut == std::string::npos)
  {
    line(text, (top + bottom) / 2 + pixels * 0.36f, pixels);
    return;
  }
  const int px = std::min(pixels, static_cast<int>((bottom - top) / 2.1f));
  line(text.substr(0, cut), (top + bottom) / 2 - px * 0.12f, px);
  line(text.substr(cut + 1), (top + bottom) / 2 + px * 0.95f, px);
}

// A d-pad: the legend's "choose" picture.
Canvas Pad(int size)
{
  Canvas c(size, size);
  const float s = static_cast<float>(size), m = s / 2;
  c.Disc(m, m, m - 1, Rgba{0.05f, 0.08f, 0.20f, 0.85f});
  c.Ring(m, m, m - 3, m - 1, WHITE);
  const float arm = s * 0.13f, reach = s * 0.36f;
  c.RoundBox(m - arm, m - reach, m + arm, m + reach, 2, GREY);
  c.RoundBox(m - reach, m - arm, m + reach, m + arm, 2, GREY);
  const float tip = s * 0.33f, base = s * 0.2f, half = s * 0.08f;
  c.Triangle(m, m - tip, m - half, m - base, m + half, m - base, WHITE);
  c.Triangle(m, m + tip, m - half, m + base, m + half, m + base, WHITE);
  c.Triangle(m - tip, m, m - base, m - half, m - base, m + half, WHITE);
  c.Triangle(m + tip, m, m + base, m - half, m + base, m + half, WHITE);
  return c;
}

// The accept button: a blue disc with a white cross, drawn into the window the legend shows.
void CrossButton(Canvas& c, float cx, float cy, float r)
{
  c.Disc(cx, cy, r, Rgba{0.10f, 0.25f, 0.75f, 1});
  c.Ring(cx, cy, r - 2, r, WHITE);
  const float a = r * 0.45f, t = r * 0.14f;
  c.Triangle(cx - a - t, cy - a + t, cx - a + t, cy - a - t, cx + a + t, cy + a - t, WHITE);
  c.Triangle(cx - a - t, cy - a + t, cx + a + t, cy + a - t, cx + a - t, cy + a + t, WHITE);
  c.Triangle(cx + a - t, cy - a - t, cx + a + t, cy - a + t, cx - a + t, cy + a + t, WHITE);
  c.Triangle(cx + a - t, cy - a - t, cx - a + t, cy + a + t, cx - a - t, cy + a - t, WHITE);
}

// A top-down hull pointing up: bow, deck, cockpit and wake, on the class colour.
Canvas BoatIcon(const BoatArt& b, const Rgba& colour)
{
  Canvas c(64, 64);
  c.Disc(32, 32, 31, Scaled(colour, 0.55f));
  c.Ring(32, 32, 28, 31, WHITE);
  const float len = 50 * b.length, beam = 50 * b.beam, top = 32 - len / 2, bottom = 32 + len / 2;
  c.Triangle(32 - beam * 0.9f, bottom, 32 + beam * 0.9f, bottom, 32, bottom + 8,
             Rgba{1, 1, 1, 0.35f});
  c.Triangle(32, top, 32 - beam / 2, top + len * 0.4f, 32 + beam / 2, top + len * 0.4f,
             Scaled(colour, 1.3f));
  c.RoundBox(32 - beam / 2, top + len * 0.38f, 32 + beam / 2, bottom, beam * 0.25f,
             Scaled(colour, 1.3f));
  c.RoundBox(32 - beam * 0.28f, top + len * 0.45f, 32 + beam * 0.28f, top + len * 0.68f,
             beam * 0.12f, Rgba{0.08f, 0.10f, 0.18f, 1});
  c.Ring(32, top + len * 0.85f, 0, beam * 0.12f, WHITE);
  return c;
}

// A track icon: a buoy with its flag on the group's colour; the lit form (H2) glows.
Canvas TrackIcon(const Rgba& colour, bool lit)
{
  Canvas c(64, 64);
  c.Disc(32, 32, 31, lit ? Scaled(colour, 1.25f) : colour);
  c.Ring(32, 32, 27, 31, lit ? Rgba{1, 1, 0.7f, 1} : WHITE);
  c.RoundBox(30, 14, 33, 44, 1, WHITE);
  c.Triangle(33, 14, 33, 26, 47, 20, Rgba{0.95f, 0.15f, 0.10f, 1});
  c.RoundBox(20, 40, 44, 48, 4, Rgba{0.95f, 0.55f, 0.10f, 1});
  for (int k = 0; k < 3; ++k)
    c.Triangle(12.0f + 14 * k, 52, 19.0f + 14 * k, 49, 26.0f + 14 * k, 52, Rgba{1, 1, 1, 0.8f});
  return c;
}

// A track's preview: its sky, its water and a course line of its own, with the title.
Canvas TrackPicture(Fonts& fonts, const TrackArt& t)
{
  Canvas c(128, 128);
  const bool night = t.track == 2 || t.track == 10 || t.track == 11;
  const float hue = static_cast<float>(t.track) / 13.0f;
  const Rgba skyTop =
      night ? Rgba{0.02f, 0.02f, 0.10f, 1} : Rgba{0.25f + 0.3f * hue, 0.55f, 0.90f - 0.3f * hue, 1};
  c.VerticalGradient(0, 0, 128, 52, skyTop,
                     night ? Rgba{0.15f, 0.10f, 0.30f, 1} : Rgba{0.85f, 0.90f, 0.95f, 1});
  c.VerticalGradient(0, 52, 128, 128, Rgba{0.10f, 0.45f + 0.2f * hue, 0.65f, 1},
                     Rgba{0.02f, 0.15f, 0.35f, 1});
  if (night)
    for (int k = 0; k < 12; ++k)
      c.Disc(static_cast<float>((k * 37 + t.track * 11) % 124 + 2),
             static_cast<float>((k * 13) % 44 + 2), 0.9f, WHITE);
  // The shore and the course: an oval whose shape follows the track number.
  c.Triangle(0, 52, 40 + 5.0f * t.track, 40, 90, 52, Rgba{0.20f, 0.45f, 0.20f, 1});
  const float rx = 38 + 2.0f * (t.track % 5), ry = 22 + 3.0f * (t.track % 3);
  for (int i = 0; i < 48; ++i)
  {
    const float a = 6.2831853f * static_cast<float>(i) / 48;
    const float wobble = 1 + 0.18f * std::sin(a * static_cast<float>(2 + t.track % 4));
    c.Disc(64 + rx * wobble * std::cos(a), 84 + ry * wobble * std::sin(a), 1.8f,
           Rgba{1, 0.9f, 0.3f, 1});
  }
  c.RoundBox(2, 108, 126, 126, 5, Rgba{0, 0, 0, 0.55f});
  FitText(c, fonts, t.title, 4, 124, 108, 126, 13, WHITE, 0);
  return c;
}

// The preview picture's quad; the screen draws it at 0.8 round the centre.
constexpr float PREVIEW_W = 132, PREVIEW_H = 88;
// How far a column's name plate reaches from its icon: short of the preview, which sits between
// the columns (icons at x -182 and 178), clear of its frame.
constexpr float COLUMN_PLATE_REACH = 114;
static_assert(-182 + COLUMN_PLATE_REACH < -PREVIEW_W * 0.8f / 2 - 10 &&
              178 - COLUMN_PLATE_REACH > PREVIEW_W * 0.8f / 2 + 10);

// A name plate beside its icon: right of the left column's and the middle's, left of the right
// column's (the plate is drawn at the icon's place). A column's plate is drawn smaller, whole,
// so that its name stops short of the preview.
Art NamePlate(Fonts& fonts, const TrackArt& t)
{
  Canvas c(128, 32);
  const int align = t.x > 0 ? 1 : -1;
  FitText(c, fonts, t.title, 2, 126, 1, 31, 15, WHITE, align);
  const float reach = t.x != 0 ? COLUMN_PLATE_REACH : 148;
  const float half = 16 * (reach - 22) / 126;
  if (t.x > 0)
    return {std::move(c), -reach, -22, -half, half};
  return {std::move(c), 22, reach, -half, half};
}

// A group plate round a column of three icons, its title at the top; y0 and y1 its quad's
// bottom and top.
Art ColumnPlate(Fonts& fonts, const char* first, const char* second, bool outline, float y0 = -100,
                float y1 = 88)
{
  Canvas c(64, 128);
  if (outline)
  {
    c.RoundBox(0, 0, 64, 128, 12, Rgba{1.0f, 0.55f, 0.10f, 0.9f});
    c.RoundBox(4, 4, 60, 124, 9, Rgba{0, 0, 0, 0});
    for (int y = 4; y < 124; ++y)
      for (int x = 4; x < 60; ++x)
        c.At(x, y) = Rgba{0, 0, 0, 0};
    return {std::move(c), -44, 44, y0, y1};
  }
  c.RoundBox(1, 1, 63, 127, 10, Rgba{0.55f, 0.58f, 0.65f, 0.85f});
  FitText(c, fonts, first, 3, 61, 2, 12, 10, WHITE, 0);
  if (second)
    FitText(c, fonts, second, 3, 61, 12, 22, 10, WHITE, 0);
  return {std::move(c), -44, 44, y0, y1};
}

// Half of a plate whose title runs across both halves: the picture is the whole plate; the
// screen crops it (the bonus plate) or the quad shows its own half (the easy plate).
Canvas SplitPlate(Fonts& fonts, const char* left, const char* right, int w, int h)
{
  Canvas c(w, h);
  c.RoundBox(1, 1, static_cast<float>(w - 1), static_cast<float>(h - 1), h / 3.0f,
             Rgba{0.55f, 0.58f, 0.65f, 0.9f});
  const float px = h * 0.55f;
  FitText(c, fonts, left, 4, w / 2.0f - 4, 0, static_cast<float>(h), static_cast<int>(px), WHITE,
          0);
  FitText(c, fonts, right, w / 2.0f + 4, static_cast<float>(w - 4), 0, static_cast<float>(h),
          static_cast<int>(px), WHITE, 0);
  return c;
}

Canvas Half(const Canvas& whole, bool right)
{
  Canvas c(whole.Width() / 2, whole.Height());
  const int from = right ? whole.Width() / 2 : 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      c.At(x, y) = whole.At(from + x, y);
  return c;
}

Art ArtOf(Fonts& fonts, const std::string& name)
{
  for (const TrackArt& t : kTrackArt)
  {
    if (name == t.plate)
      return NamePlate(fonts, t);
    if (name == t.picture)
      return Centred(TrackPicture(fonts, t), PREVIEW_W, PREVIEW_H);
  }
  for (size_t k = 0; k < std::size(kBoatArt); ++k)
    if (name == kBoatArt[k].icon)
    {
      const Rgba colour = k < 3 ? YELLOW : k < 6 ? BLUE : k < 9 ? RED : GREEN;
      return Centred(BoatIcon(kBoatArt[k], colour), 60, 60);
    }
  if (name == "GWWTRASBGH1")
  {
    Canvas c(64, 64);
    c.VerticalGradient(0, 0, 64, 64, Rgba{0.30f, 0.60f, 0.85f, 1}, Rgba{0.02f, 0.12f, 0.35f, 1});
    return Centred(std::move(c), 640, 480);
  }
  if (name == "GWWBOASBGH0")
  {
    // A band at the top behind the heading and the legend; the scene shows below it.
    Canvas c(64, 64);
    c.VerticalGradient(0, 0, 64, 10, Rgba{0.05f, 0.15f, 0.40f, 0.9f},
                       Rgba{0.05f, 0.15f, 0.40f, 0.6f});
    return Centred(std::move(c), 640, 480);
  }
  if (name == "GWWTHOTICH0" || name == "GWWWHEEICH1")
    return Centred(Pad(64), 44, 44);
  if (name == "GWWARRO__H1")
  {
    // The legend shows u 141..178 and v 210..238 of 256 of this sheet.
    Canvas c(128, 128);
    CrossButton(c, 79.75f, 112, 6.75f);
    return Centred(std::move(c), 40, 40);
  }
  if (name == "GWWSELE__H1")
  {
    // The screens show its first 73 of 256 columns.
    Canvas c(256, 32);
    FitText(c, fonts, "SELECT", 2, 71, 2, 30, 18, WHITE, 0);
    return Centred(std::move(c), 256, 32);
  }
  if (name == "GWWFRAMBSH1" || name == "GWWFRAMSHH2")
  {
    // Hollow: the boat screen shows the highlighted boat through the frame.
    Canvas c(128, 128);
    c.RoundBox(0, 0, 128, 128, 10, name == "GWWFRAMBSH1" ? WHITE : SHADOW);
    for (int y = 4; y < 124; ++y)
      for (int x = 3; x < 125; ++x)
        c.At(x, y) = Rgba{0, 0, 0, 0};
    // Down to below the boat's name (text row 310), up to the middle class's plate. Wide
    // enough that the longest name, printed from text x 215, starts inside the left edge.
    return {std::move(c), -142, 142, -95, 85};
  }
  if (name == "GWWACCE__H1")
  {
    // The screens show the columns from 73 of 256 on, column c at 22.5 + c right of where it
    // is drawn (x 187 or 192): the word stays right of the class-2 plate's and the middle track
    // name's right ends (x 147) and inside the screen (x 260).
    Canvas c(256, 32);
    FitText(c, fonts, "ACCEPT", 130, 220, 2, 30, 18, WHITE, 1);
    return Centred(std::move(c), 256, 32);
  }
  if (Has(name, "GWWICO_"))
    return Centred(TrackIcon(IconColour(name), name.back() == '2'), 36, 36);
  if (name == "GWWPLATINH0")
    return ColumnPlate(fonts, "INTER-", "MEDIATE", false);
  if (name == "GWWPLATADH0")
    return ColumnPlate(fonts, "ADVANCED", nullptr, false);
  if (name == "GWWPLATADHA")
    return ColumnPlate(fonts, nullptr, nullptr, true);
  // Each half's picture carries its own word on both halves: the screen shows one half of it.
  if (name == "GWWBONUPTH1")
    return Centred(SplitPlate(fonts, "BONUS", "BONUS", 256, 32), 360, 30);
  if (name == "GWWBONUPTH2")
    return Centred(SplitPlate(fonts, "TRACKS", "TRACKS", 256, 32), 360, 30);
  if (name == "GWWBEGIPTHL" || name == "GWWBEGIPTHR")
  {
    // One title across both halves, under the names of the row's icons (drawn at y 103).
    Canvas whole(256, 32);
    whole.RoundBox(1, 1, 255, 31, 10, Rgba{0.55f, 0.58f, 0.65f, 0.9f});
    FitText(whole, fonts, "BEGINNER", 4, 252, 0, 32, 18, WHITE, 0);
    const float x0 = name.back() == 'R' ? -72 : -75;
    return {Half(whole, name.back() == 'R'), x0, x0 + 147, -42, -14};
  }
  if (name == "GWWEASY__H1")
  {
    // Under the beginner title (drawn at y 78).
    Canvas c(128, 32);
    FitText(c, fonts, "EASY", 2, 126, 2, 30, 22, WHITE, 0);
    return {std::move(c), -55, 55, -38, -16};
  }
  if (name == "GWWFRAMSHH1")
  {
    Canvas c(64, 64);
    c.RoundBox(1, 1, 63, 63, 8, SHADOW);
    return Centred(std::move(c), 154, 104);
  }
  if (name == "GWWZELVSHH1")
  {
    Canvas c(64, 64);
    c.Disc(32, 32, 30, SHADOW);
    return Centred(std::move(c), 40, 40);
  }
  if (Has(name, "SHH"))
  {
    Canvas c(64, 64);
    c.Disc(32, 32, 30, SHADOW);
    return Centred(std::move(c), 60, 60);
  }
  // The boat classes' plates: the outer columns round their three icons, the middle class's
  // (drawn with the class-1 picture) a band above the name frame.
  if (name == "GWWPLATINH1")
    return ColumnPlate(fonts, "CLASS 1", nullptr, false, -125, 125);
  if (name == "GWWPLATADH1")
    return ColumnPlate(fonts, "CLASS 3", nullptr, false, -125, 125);
  if (name == "GWWPLATBEH1")
  {
    Canvas c(128, 64);
    c.RoundBox(1, 1, 127, 63, 12, GREY);
    return {std::move(c), -150, 150, -42, 52};
  }
  if (Has(name, "PLAT"))
  {
    Canvas c(128, 32);
    c.RoundBox(1, 1, 127, 31, 10, GREY);
    const auto it = Labels().find(name);
    FitText(c, fonts, it != Labels().end() ? it->second : name.substr(3, 4), 4, 124, 0, 32, 17,
            WHITE, 0);
    return Centred(std::move(c), 120, 30);
  }
  if (Has(name, "SELEFL"))
  {
    Canvas c(32, 64);
    c.RoundBox(1, 1, 31, 63, 10, RED);
    return Centred(std::move(c), 24, 48);
  }
  if (Has(name, "ICH"))
  {
    Canvas c(64, 64);
    c.Disc(32, 32, 31, GREY);
    return Centred(std::move(c), 60, 60);
  }
  const auto it = Labels().find(name);
  const std::string label = it != Labels().end() ? it->second : name.substr(3, 4);
  Canvas c(128, 32);
  FitText(c, fonts, label, 2, 126, 2, 30, 22, WHITE, 0);
  return Centred(std::move(c), 110, 22);
}

// Flame frame k: a tongue of fire whose tip sways with k.
Canvas Flame(int k)
{
  Canvas c(32, 64);
  const float sway = 4.0f * std::sin(static_cast<float>(k) * 0.6283185f);
  c.Triangle(6, 62, 26, 62, 16 + sway, 4, Rgba{0.95f, 0.35f, 0.05f, 0.9f});
  c.Triangle(10, 62, 22, 62, 16 + 0.6f * sway, 22, Rgba{1.0f, 0.85f, 0.20f, 0.95f});
  return c;
}

// The lock pictures: a padlock on the group's colour (b, a) or a key (keys).
Canvas Lock(Fonts& fonts, int which)
{
  Canvas c(64, 64);
  const Rgba base = which == 0 ? YELLOW : which == 1 ? BLUE : GREEN;
  c.Disc(32, 32, 31, Rgba{base.r * 0.5f, base.g * 0.5f, base.b * 0.5f, 1});
  c.Ring(32, 32, 27, 31, WHITE);
  if (which < 2)
  {
    c.Ring(32, 24, 8, 12, GREY);
    c.RoundBox(18, 26, 46, 48, 4, GREY);
  }
  else
  {
    c.Ring(22, 32, 5, 10, GREY);
    c.RoundBox(30, 29, 52, 35, 2, GREY);
  }
  Label(c, fonts, "LOCKED", 60, 9, WHITE);
  return c;
}

// Open water round the scene boats' circle: 40 cross lines on the ellipse of half-axes 1750 by
// 2400 round (0, 2150), in the boats' direction of travel, starting where their circle starts.
boattrack::Course SceneCourse()
{
  boattrack::Course c;
  c.name = MENU_SCENE_TRACK;
  c.loop = true;
  constexpr int LINES = 40;
  for (int i = 0; i < LINES; ++i)
  {
    const float t = 1.5707963f + 6.2831853f * static_cast<float>(i) / LINES;
    boattrack::CrossLine l;
    l.x = 1750.0f * std::sin(t);
    l.z = 2150.0f + 2400.0f * std::cos(t);
    l.width = 1600.0f;
    l.light = 0;
    c.lines.push_back(l);
  }
  c.amplitude = 0.0f; // a calm sea: the boats float on the drawn surface
  // A low sun from ahead and to the side, so that the orbiting camera sees each hull's sides,
  // deck and bow shaded apart (a sector without a light leaves a boat one flat colour).
  r2build::TrackLightDef sun;
  sun.direction[0] = 0.78f, sun.direction[1] = -0.45f, sun.direction[2] = 0.43f;
  c.lights.push_back(sun);
  return c;
}

r2build::Bytes MakeTps(const Canvas& canvas, std::string* error)
{
  pictools::Picture pic;
  pic.width = static_cast<uint32_t>(canvas.Width());
  pic.height = static_cast<uint32_t>(canvas.Height());
  pic.pixels = canvas.Pixels(false);
  r2build::Bytes out;
  if (!pictools::MakeTps(pic, false, false, true, &out, error))
    out.clear();
  return out;
}

std::string TextureName(const std::string& name)
{
  return "TWX" + name.substr(3);
}
} // namespace

std::vector<std::string> ListNames()
{
  std::vector<std::string> out;
  auto add = [&out](const char* name)
  {
    if (std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(name);
  };
  for (const char* n : menu_TrackListNames)
    add(n);
  for (const char* n : menu_BoatListNames)
    add(n);
  return out;
}

std::vector<r2build::Entry> Entries(Fonts& fonts, const std::vector<std::string>& leaveOut)
{
  std::vector<r2build::Entry> out;
  for (const std::string& name : ListNames())
  {
    if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end())
      continue;
    if (name.rfind("T_FFIRE_A2", 0) == 0)
    {
      out.push_back(TextureEntry(name, Flame(name.back() - '0')));
      continue;
    }
    Art art = ArtOf(fonts, name);
    out.push_back(TextureEntry(TextureName(name), art.picture));
    r2build::Mesh mesh = r2build::FlatQuad(TextureName(name), art.x0, art.x1, art.y0, art.y1);
    out.push_back(r2build::MeshEntry(name, std::move(mesh)));
  }
  if (std::find(leaveOut.begin(), leaveOut.end(), MENU_SCENE_TRACK) == leaveOut.end())
    out.push_back(boattrack::TrackEntry(SceneCourse()));
  // The scene draws the water of track slot 0 (its texture letters 'G', '9').
  for (r2build::Entry& e : boatassets::WaterEntries('G', '9'))
    if (std::find(leaveOut.begin(), leaveOut.end(), e.name) == leaveOut.end())
      out.push_back(std::move(e));
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>>
TextureTps(const std::vector<r2build::Entry>& entries, std::string* error)
{
  std::vector<std::pair<std::string, r2build::Bytes>> out;
  for (const r2build::Entry& e : entries)
  {
    // The water's frames and falls ("T?TWAT...") keep the pictures every texture gets.
    if (e.name.empty() || e.name[0] != 'T' || e.data.size() < 36 ||
        e.name.compare(2, 4, "TWAT") == 0)
      continue;
    auto get = [&](size_t at)
    {
      return e.data[at] | e.data[at + 1] << 8 | e.data[at + 2] << 16 |
             static_cast<uint32_t>(e.data[at + 3]) << 24;
    };
    pictools::Picture pic;
    pic.width = get(16);
    pic.height = get(20);
    const size_t first = 36 + 4 * static_cast<size_t>(get(4));
    if (get(8) != 4 || first + size_t{4} * pic.width * pic.height > e.data.size())
      continue;
    for (size_t i = 0; i < size_t{pic.width} * pic.height; ++i)
      pic.pixels.push_back(get(first + 4 * i));
    r2build::Bytes tps;
    if (!pictools::MakeTps(pic, false, false, true, &tps, error))
      return {};
    out.emplace_back(e.name + ".tps", std::move(tps));
  }
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>>
Tps(Fonts& fonts, const std::vector<r2build::Entry>& entries, std::string* error)
{
  std::vector<std::pair<std::string, r2build::Bytes>> out = TextureTps(entries, error);
  if (!error->empty())
    return {};
  for (int i = 0; i < 3; ++i)
  {
    r2build::Bytes tps = MakeTps(Lock(fonts, i), error);
    if (tps.empty())
      return {};
    out.emplace_back(std::string(menu_LockTextures[i]) + ".tps", std::move(tps));
  }
  // The middle class's plate: a band whose title shows under its icons.
  Canvas plate(128, 64);
  plate.RoundBox(1, 1, 127, 63, 12, Rgba{0.15f, 0.35f, 0.90f, 0.85f});
  FitText(plate, fonts, "CLASS 2", 4, 124, 50, 63, 12, WHITE, 0);
  r2build::Bytes tps = MakeTps(plate, error);
  if (tps.empty())
    return {};
  out.emplace_back(std::string(MENU_CLASS1_TEXTURE) + ".tps", std::move(tps));
  return out;
}
} // namespace zelvoselect
