// mkloaderdata.cpp -- draws the launcher's menu content as source files for the converters:
// textures as PNG, the full-screen background as raw pixels, menu sounds, menu music, and the
// movies' pictures and sound. make_loader_data.sh turns them into the data image.
//
//   mkloaderdata sources REGULAR.ttf BOLD.ttf OUTDIR   every source, and the lists
//   mkloaderdata frames REGULAR.ttf BOLD.ttf MOVIE     one movie's pictures, RGB24, to stdout
//   mkloaderdata font REGULAR.ttf OUT.png              the "defaultfont" picture alone
//
// OUTDIR gets png/NAME.png with textures.list ("NAME OPTIONS..." for mktps), wav/ with the
// bank's sounds and each movie's sound, movies.list ("NAME W H OUT_W OUT_H RATE"), noon.raw (44.1
// kHz stereo PCM for mkmtt) and image/ps2data/textures/background.raw. Everything is computed, so
// the same fonts give the same bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/font.h"
#include "tools/mkloaderdata/canvas.h"

namespace
{
namespace fs = std::filesystem;
using loaderdata::Canvas;
using loaderdata::Fonts;
using loaderdata::Hsv;
using loaderdata::Mix;
using loaderdata::Rgba;

constexpr float PI = 3.14159265f;
constexpr double FPS = 30000.0 / 1001.0;

// The menu's ten items: what their pictures say, their movie's file name and colour.
struct Item
{
  const char* title;
  const char* tagline;
  const char* preview;
  float hue;
};
constexpr Item ITEMS[10] = {
    {"ZELVO", "BOAT RACER", "zelvo", 0.55f},
    {"KESH", "CAR RACER", "kesh", 0.00f},
    {"KLVRN VX", "TRUCK RACER", "kelvrinvx", 0.09f},
    {"VTQ", "PORT GAME", "vtq", 0.78f},
    {"PLOVZEK", "CLASSIC GAME", "plovzekker", 0.33f},
    {"SCORVALE", "CLASSIC GAME", "scorvale", 0.15f},
    {"TARNVELO", "CLASSIC GAME", "tarnvelon", 0.62f},
    {"KELVRIN", "CLASSIC PAIR 1", "brimkelvo", 0.45f},
    {"KELVRIN T", "CLASSIC PAIR 2", "kelvrin", 0.50f},
    {"EXTRAS", "ENDING AND CREDITS", "credtis_small", 0.90f},
};

const Rgba WHITE{1, 1, 1, 1};

// How a texture's alpha is meant. Textures with the translucent word are blended; the ones the
// texture manager marks for normal blending ("pausemenu", "defaultfont") take alpha as opacity,
// every other blended texture as transparency (ALPHA_1 = (Cd - Cs) * As + Cs), so those store
// 1 - opacity.
enum class Kind
{
  Opaque,
  Over,
  Shaped,
};

struct Output
{
  fs::path dir;
  std::ofstream list;
};

bool Fail(const std::string& message)
{
  std::fprintf(stderr, "mkloaderdata: %s\n", message.c_str());
  return false;
}

// Menu pictures are drawn with t = 0 at the bottom corner, so they are stored bottom row first;
// the font's rectangles are addressed top down.
bool SaveTexture(Output& out, const std::string& name, const Canvas& canvas, Kind kind,
                 bool flipped = true, bool palette8 = true)
{
  std::vector<uint32_t> pixels = canvas.Pixels(flipped);
  if (kind == Kind::Shaped)
    for (uint32_t& p : pixels)
      p = (p & 0x00FFFFFFu) | (255u - (p >> 24)) << 24;
  else if (kind == Kind::Opaque)
    for (uint32_t& p : pixels)
      p |= 0xFF000000u;
  if (palette8)
    loaderdata::ReduceColours(&pixels);
  const fs::path png = out.dir / "png" / (name + ".png");
  fs::create_directories(png.parent_path());
  if (!loaderdata::WritePng(png.string(), canvas.Width(), canvas.Height(), pixels))
    return Fail("cannot write " + png.string());
  out.list << name << (palette8 ? " --p8" : "") << (kind != Kind::Opaque ? " --translucent" : "")
           << "\n";
  return true;
}

// The "defaultfont" texture: every glyph of the port layer's table drawn inside its rectangle.
Canvas FontPicture(Fonts& fonts)
{
  Canvas c(256, 256, Rgba{1, 1, 1, 0});
  constexpr int BASELINE = 27, SIZE = 26;
  for (int code = 33; code <= 126; ++code)
  {
    const FontGlyph& g = g_fontGlyphs[code];
    fonts.Glyph(c, static_cast<unsigned long>(code), SIZE, g.u, g.v, g.width, BASELINE, WHITE);
  }
  // Special glyphs: the registered sign, the four face buttons, then shoulder and menu buttons.
  const auto box = [&](int code) -> const FontGlyph& { return g_fontGlyphs[code]; };
  fonts.Glyph(c, 0xAE, SIZE, box(127).u, box(127).v, box(127).width, BASELINE, WHITE);
  const auto centre = [&](int code, float* x, float* y)
  {
    *x = static_cast<float>(box(code).u) + static_cast<float>(box(code).width) / 2.0f;
    *y = static_cast<float>(box(code).v) + 18.0f;
  };
  float x, y;
  centre(128, &x, &y); // CROSS
  c.Ring(x, y, 8.0f, 10.0f, Rgba{0.5f, 0.65f, 1.0f, 1});
  for (float s : {-1.0f, 1.0f})
    for (float t = -5.0f; t <= 5.0f; t += 0.25f)
      c.Disc(x + t, y + s * t, 1.2f, Rgba{0.5f, 0.65f, 1.0f, 1});
  centre(129, &x, &y); // CIRCLE
  c.Ring(x, y, 8.0f, 10.0f, Rgba{1.0f, 0.4f, 0.4f, 1});
  c.Ring(x, y, 3.5f, 5.5f, Rgba{1.0f, 0.4f, 0.4f, 1});
  centre(130, &x, &y); // TRIANGLE
  c.Ring(x, y, 8.0f, 10.0f, Rgba{0.4f, 0.9f, 0.6f, 1});
  c.Triangle(x, y - 6, x + 5.5f, y + 4, x - 5.5f, y + 4, Rgba{0.4f, 0.9f, 0.6f, 1});
  centre(131, &x, &y); // SQUARE
  c.Ring(x, y, 8.0f, 10.0f, Rgba{0.95f, 0.55f, 0.85f, 1});
  c.RoundBox(x - 4.5f, y - 4.5f, x + 4.5f, y + 4.5f, 1.0f, Rgba{0.95f, 0.55f, 0.85f, 1});
  const char* labels[] = {"L1", "R1", "L2", "R2", "L3", "R3", "SELECT", "START", "ANALOG"};
  for (int i = 0; i < 9; ++i)
  {
    const int code = 132 + i;
    const FontGlyph& g = box(code);
    c.RoundBox(static_cast<float>(g.u) + 0.5f, static_cast<float>(g.v) + 8.0f,
               static_cast<float>(g.u + g.width) - 0.5f, static_cast<float>(g.v) + 30.0f, 4.0f,
               Rgba{0.85f, 0.85f, 0.85f, 1});
    fonts.Text(c, labels[i], true, 11, static_cast<float>(g.u) + 2.0f,
               static_cast<float>(g.v) + 23.0f, Rgba{0.1f, 0.1f, 0.1f, 1}, g.width - 4);
  }
  return c;
}

// A text centred on x.
void Centred(Fonts& fonts, Canvas& c, const std::string& text, bool bold, int size, float x,
             float baseline, const Rgba& colour, int max_width)
{
  const int width = std::min(fonts.Measure(text, bold, size), max_width);
  fonts.Text(c, text, bold, size, x - static_cast<float>(width) / 2.0f, baseline, colour,
             max_width);
}

// An item's emblem: a disc in the item's colour with its initial.
void Emblem(Fonts& fonts, Canvas& c, const Item& item, float x, float y, float radius)
{
  c.Disc(x, y, radius, Hsv(item.hue, 0.75f, 0.95f));
  c.Ring(x, y, radius * 0.78f, radius * 0.88f, Rgba{1, 1, 1, 0.7f});
  const int size = static_cast<int>(radius * 1.3f);
  Centred(fonts, c, std::string(1, item.title[0]), true, size, x,
          y + static_cast<float>(size) * 0.36f, WHITE, static_cast<int>(radius * 2));
}

bool MenuTextures(Output& out, Fonts& fonts)
{
  {
    // The message-screen box: dark, mostly opaque, a light border.
    Canvas c(256, 256, Rgba{0.05f, 0.07f, 0.2f, 0});
    c.RoundBox(2, 2, 254, 254, 18, Rgba{0.75f, 0.8f, 1.0f, 0.95f});
    c.RoundBox(6, 6, 250, 250, 14, Rgba{0.05f, 0.07f, 0.2f, 1});
    c.VerticalGradient(8, 8, 248, 248, Rgba{0.12f, 0.15f, 0.4f, 0.25f}, Rgba{0, 0, 0, 0.25f});
    if (!SaveTexture(out, "pausemenu", c, Kind::Over))
      return false;
  }
  for (int i = 0; i < 10; ++i)
  {
    const Item& item = ITEMS[i];
    // Drawn 107 x 88 in a column 36 apart: the visible label is the top 36 screen rows.
    for (bool selected : {false, true})
    {
      Canvas c(128, 128, Hsv(item.hue, 0.6f, 0.4f, 0));
      if (selected)
      {
        c.RoundBox(2, 2, 126, 50, 16, Rgba{1, 1, 0.8f, 0.9f});
        c.RoundBox(5, 5, 123, 47, 13, Hsv(item.hue, 0.7f, 0.85f));
      }
      else
        c.RoundBox(5, 5, 123, 47, 13, Hsv(item.hue, 0.6f, 0.35f, 0.85f));
      Emblem(fonts, c, item, 24, 26, 15);
      const int width = fonts.Measure(item.title, true, 20);
      fonts.Text(c, item.title, true, 20, 44, 34, selected ? WHITE : Rgba{0.85f, 0.85f, 0.9f, 1},
                 std::min(width, 76));
      const std::string name = (selected ? "subsel" : "subgames") + std::to_string(i);
      if (!SaveTexture(out, name, c, Kind::Shaped))
        return false;
    }
    // The title of the highlighted item, drawn 217 x 100 at the top left.
    Canvas t(256, 128, Hsv(item.hue, 0.5f, 0.9f, 0));
    t.RoundBox(4, 8, 252, 120, 20, Hsv(item.hue, 0.55f, 0.3f, 0.8f));
    Emblem(fonts, t, item, 50, 64, 38);
    fonts.Text(t, item.title, true, 40, 96, 72, WHITE, 150);
    fonts.Text(t, item.tagline, false, 16, 98, 98, Hsv(item.hue, 0.3f, 1.0f), 150);
    if (!SaveTexture(out, "subtitl" + std::to_string(i), t, Kind::Shaped))
      return false;
  }
  return true;
}

bool MenuPictures(Output& out, Fonts& fonts)
{
  {
    // Tinted by the banner's colour counters, so drawn in white.
    Canvas c(256, 64, Rgba{1, 1, 1, 0});
    fonts.Text(c, "PRESS START", true, 30, 10, 44, WHITE, 186);
    if (!SaveTexture(out, "pressstart", c, Kind::Shaped))
      return false;
  }
  for (int f = 0; f <= 30; ++f)
  {
    const float phase = 2.0f * PI * static_cast<float>(f) / 31.0f;
    char name[16];
    // The pointer: an arrow that pulses.
    Canvas a(32, 32, Rgba{1, 0.9f, 0.4f, 0});
    const float s = 0.8f + 0.2f * std::sin(phase);
    a.Triangle(16 - 12 * s, 16 - 12 * s, 16 + 13 * s, 16, 16 - 12 * s, 16 + 12 * s,
               Rgba{1, 0.9f, 0.4f, 1});
    a.Triangle(16 - 7 * s, 16 - 6 * s, 16 + 6 * s, 16, 16 - 7 * s, 16 + 6 * s,
               Rgba{1, 1, 0.85f, 1});
    std::snprintf(name, sizeof name, "0100%02d", f);
    if (!SaveTexture(out, name, a, Kind::Shaped))
      return false;
    // Its second layer: a spark circling the pointer.
    Canvas b(32, 32, Rgba{1, 0.5f, 0.2f, 0});
    b.Ring(16, 16, 11, 13, Rgba{1, 0.5f, 0.2f, 0.35f});
    b.Disc(16 + 12 * std::cos(phase), 16 + 12 * std::sin(phase), 3.5f, Rgba{1, 0.6f, 0.25f, 1});
    std::snprintf(name, sizeof name, "s0100%02d", f);
    if (!SaveTexture(out, name, b, Kind::Shaped))
      return false;
  }
  return true;
}

bool ExtrasTextures(Output& out, Fonts& fonts)
{
  for (int f = 0; f <= 30; ++f)
  {
    // A slowly turning plasma, 31 frames in a loop.
    Canvas c(128, 128);
    const float phase = 2.0f * PI * static_cast<float>(f) / 31.0f;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
      {
        const float u = static_cast<float>(x) / 128.0f, v = static_cast<float>(y) / 128.0f;
        const float w = std::sin(u * 7 + phase) + std::sin(v * 5 - phase) +
                        std::sin((u + v) * 6 + phase) +
                        std::sin(std::hypot(u - 0.5f, v - 0.5f) * 12);
        const float level = std::round((w + 4) / 8 * 63) / 63;
        c.At(x, y) = Mix(Rgba{0.04f, 0.02f, 0.18f, 1}, Rgba{0.35f, 0.1f, 0.55f, 1}, level);
      }
    char name[32];
    std::snprintf(name, sizeof name, "optionback/back00%02d", f);
    if (!SaveTexture(out, name, c, Kind::Opaque))
      return false;
  }
  {
    // Overlay: dark bands at the top and bottom, a vignette, the middle clear.
    Canvas c(256, 256, Rgba{0, 0, 0.05f, 0});
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
      {
        const float dx = (static_cast<float>(x) - 127.5f) / 128,
                    dy = (static_cast<float>(y) - 127.5f) / 128;
        float a = std::clamp((std::hypot(dx, dy) - 0.7f) * 1.2f, 0.0f, 0.6f);
        if (y < 20 || y >= 236)
          a = 0.8f;
        c.Blend(x, y, Rgba{0, 0, 0.05f, a}, 1);
      }
    if (!SaveTexture(out, "extra_back", c, Kind::Shaped))
      return false;
  }
  const Rgba blue{0.4f, 0.6f, 1.0f, 1}, red{1.0f, 0.35f, 0.3f, 1};
  struct Caption
  {
    const char* name;
    const char* text;
    bool chosen;
  };
  for (const Caption& cap :
       {Caption{"ed_blue", "ENDING", false}, Caption{"edred", "ENDING", true},
        Caption{"credblue", "CREDITS", false}, Caption{"credred", "CREDITS", true}})
  {
    Rgba clear = cap.chosen ? red : blue;
    clear.a = 0;
    Canvas c(256, 64, clear);
    if (cap.chosen)
      c.RoundBox(20, 10, 236, 54, 12, Rgba{0.35f, 0.05f, 0.05f, 0.6f});
    Centred(fonts, c, cap.text, true, 32, 128, 44, cap.chosen ? red : blue, 200);
    if (!SaveTexture(out, cap.name, c, Kind::Shaped))
      return false;
  }
  {
    Canvas c(256, 64, Rgba{1, 1, 1, 0});
    Centred(fonts, c, "EXTRAS", true, 40, 128, 48, WHITE, 230);
    if (!SaveTexture(out, "extra", c, Kind::Shaped))
      return false;
  }
  {
    // The divider: a thin light line fading out at both ends.
    Canvas c(64, 256, Rgba{0.8f, 0.85f, 1, 0});
    for (int y = 0; y < 256; ++y)
    {
      const float fade =
          std::min({1.0f, static_cast<float>(y) / 40, static_cast<float>(255 - y) / 40});
      for (int x = 29; x <= 34; ++x)
        c.Blend(x, y, Rgba{0.8f, 0.85f, 1, (x == 29 || x == 34 ? 0.35f : 0.9f) * fade}, 1);
    }
    if (!SaveTexture(out, "backline", c, Kind::Shaped))
      return false;
  }
  return true;
}

// The menu's full-screen picture, 640 x 448 32-bit pixels top row first: room for the title at
// the top left, a frame around the preview's place and a panel behind the item column.
bool Background(const fs::path& path, Fonts& fonts)
{
  Canvas c(640, 448);
  c.VerticalGradient(0, 0, 640, 448, Rgba{0.05f, 0.08f, 0.25f, 1}, Rgba{0.2f, 0.05f, 0.22f, 1});
  for (int x = 0; x < 640; x += 32)
    c.VerticalGradient(x, 0, x + 1, 448, Rgba{1, 1, 1, 0.06f}, Rgba{1, 1, 1, 0.02f});
  for (int y = 0; y < 448; y += 32)
    c.VerticalGradient(0, y, 640, y + 1, Rgba{1, 1, 1, 0.04f}, Rgba{1, 1, 1, 0.04f});
  c.RoundBox(470, 2, 630, 428, 16, Rgba{0, 0, 0.05f, 0.45f});
  // The preview is drawn into the quadrilateral (76,245) (253,205) (142,352) (325,290).
  const float qx[4] = {76, 253, 325, 142}, qy[4] = {245, 205, 290, 352};
  const float mx = 199, my = 273;
  for (int pass = 0; pass < 2; ++pass)
  {
    const float grow = pass == 0 ? 1.12f : 1.04f;
    const Rgba colour = pass == 0 ? Rgba{0.7f, 0.75f, 1, 0.9f} : Rgba{0, 0, 0, 1};
    float x[4], y[4];
    for (int i = 0; i < 4; ++i)
    {
      x[i] = mx + (qx[i] - mx) * grow;
      y[i] = my + (qy[i] - my) * grow;
    }
    c.Triangle(x[0], y[0], x[1], y[1], x[2], y[2], colour);
    c.Triangle(x[0], y[0], x[2], y[2], x[3], y[3], colour);
  }
  fonts.Text(c, "DEMO DISC", false, 14, 24, 430, Rgba{1, 1, 1, 0.5f});
  std::vector<uint32_t> pixels = c.Pixels(false);
  std::ofstream file(path, std::ios::binary);
  for (uint32_t& p : pixels)
    p = (p & 0x00FFFFFFu) | 0x80000000u; // GS alpha 1.0
  file.write(reinterpret_cast<const char*>(pixels.data()),
             static_cast<std::streamsize>(pixels.size() * 4));
  return file.good() || Fail("cannot write " + path.string());
}

// 16-bit PCM WAV.
bool WriteWav(const fs::path& path, int channels, int rate, const std::vector<int16_t>& samples)
{
  std::ofstream f(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
  return f.good() || Fail("cannot write " + path.string());
}

int16_t Sample(double v)
{
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// A note: a sine with a little second harmonic, 5 ms attack and an exponential tail.
double Note(double freq, double t, double length)
{
  if (t < 0 || t >= length)
    return 0;
  const double attack = std::min(1.0, t / 0.005);
  const double release = std::min(1.0, (length - t) / 0.01);
  const double decay = std::exp(-3.0 * t / length);
  return attack * release * decay *
         (std::sin(2 * M_PI * freq * t) + 0.25 * std::sin(4 * M_PI * freq * t)) / 1.25;
}

// Menu sounds 0-4 of bank 0: launch, confirm, cursor, leave extras, open extras.
bool Sounds(const fs::path& dir)
{
  struct Sound
  {
    double length;
    std::vector<double> notes; // played one after another
  };
  const Sound sounds[5] = {
      {0.45, {523.25, 659.25, 783.99, 1046.5}},
      {0.16, {880.0, 1318.5}},
      {0.06, {1200.0}},
      {0.16, {659.25, 440.0}},
      {0.16, {440.0, 659.25}},
  };
  constexpr int RATE = 44100;
  for (int i = 0; i < 5; ++i)
  {
    const Sound& s = sounds[i];
    const size_t n = static_cast<size_t>(s.length * RATE);
    const double step = s.length / static_cast<double>(s.notes.size());
    std::vector<int16_t> pcm(n);
    for (size_t k = 0; k < n; ++k)
    {
      const double t = static_cast<double>(k) / RATE;
      const size_t which = std::min(s.notes.size() - 1, static_cast<size_t>(t / step));
      pcm[k] = Sample(0.6 * Note(s.notes[which], t - static_cast<double>(which) * step, step));
    }
    if (!WriteWav(dir / ("bnk_00_" + std::to_string(i) + ".wav"), 1, RATE, pcm))
      return false;
  }
  return true;
}

// Menu music: eight seconds of soft chords that loop seamlessly (every note ends in time).
bool Music(const fs::path& path)
{
  constexpr int RATE = 44100;
  const double chords[4][3] = {{261.63, 329.63, 392.0},
                               {220.0, 261.63, 329.63},
                               {174.61, 220.0, 261.63},
                               {196.0, 246.94, 293.66}};
  const size_t n = 8 * RATE;
  std::vector<int16_t> pcm(n * 2);
  for (size_t k = 0; k < n; ++k)
  {
    const double t = static_cast<double>(k) / RATE;
    const int bar = static_cast<int>(t / 2.0);
    const double tb = t - bar * 2.0;
    double left = 0, right = 0;
    for (int v = 0; v < 3; ++v)
    {
      const double x = Note(chords[bar][v], tb, 2.0);
      left += x * (v == 2 ? 0.5 : 1.0);
      right += x * (v == 0 ? 0.5 : 1.0);
    }
    const double arp =
        Note(chords[bar][static_cast<int>(tb * 4) % 3] * 2, std::fmod(tb, 0.25), 0.25);
    pcm[2 * k] = Sample(0.18 * left + 0.1 * arp);
    pcm[2 * k + 1] = Sample(0.18 * right + 0.1 * arp);
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  return f.good() || Fail("cannot write " + path.string());
}

// Movies: previews of 128 x 128 for the ten items, and the full-screen ones (drawn at half size
// and scaled by the encoder). The rate is the constant bit rate of the video: 6 Mbit/s for the
// full screen; 2 Mbit/s for the previews (6 would need more stuffing than the encoder allows at
// 128 x 128), so that a preview with its sound fits the player's 1 MB prefetch ring whole.
struct Movie
{
  std::string name;
  int width, height, outWidth, outHeight;
  double seconds;
  int item; // 0-9 for a preview, -1 attract, -2 ending, -3 credits
  const char* rate;
};

std::vector<Movie> Movies()
{
  std::vector<Movie> m;
  for (int i = 0; i < 10; ++i)
    m.push_back({ITEMS[i].preview, 128, 128, 128, 128, 2.0, i, "2M"});
  m.push_back({"demo", 320, 224, 640, 448, 4.0, -1, "6M"});
  m.push_back({"ed", 320, 224, 640, 448, 3.0, -2, "6M"});
  m.push_back({"credtis", 320, 224, 640, 448, 3.0, -3, "6M"});
  return m;
}

int FrameCount(const Movie& m)
{
  return static_cast<int>(std::lround(m.seconds * FPS));
}

// One picture of a movie at time t (0-1 of its length).
void MovieFrame(Fonts& fonts, const Movie& m, int frame, Canvas& c)
{
  const float t = static_cast<float>(frame) / static_cast<float>(FrameCount(m));
  const float w = static_cast<float>(m.width), h = static_cast<float>(m.height);
  if (m.item >= 0)
  {
    const Item& item = ITEMS[m.item];
    c.VerticalGradient(0, 0, m.width, m.height, Hsv(item.hue, 0.7f, 0.55f),
                       Hsv(item.hue + 0.1f, 0.8f, 0.15f));
    // Stripes racing past, a ball bouncing, the name and a progress bar.
    for (int k = 0; k < 6; ++k)
    {
      const float x = std::fmod(static_cast<float>(k) * 30 + t * 360, 180) - 30;
      c.Triangle(x, h, x + 12, h, x + 40, h * 0.55f, Rgba{1, 1, 1, 0.12f});
    }
    const float bx = 20 + (w - 40) * (0.5f + 0.5f * std::sin(2 * PI * t));
    const float by = h * 0.72f - std::fabs(std::sin(4 * PI * t)) * h * 0.3f;
    c.Disc(bx, by, 9, Hsv(item.hue + 0.5f, 0.6f, 1.0f));
    Centred(fonts, c, item.title, true, 22, w / 2, 34, WHITE, m.width - 12);
    c.VerticalGradient(8, m.height - 10, 8 + static_cast<int>((w - 16) * t), m.height - 6, WHITE,
                       WHITE);
    return;
  }
  if (m.item == -1)
  {
    // The attract movie: the games pass by in turn.
    c.VerticalGradient(0, 0, m.width, m.height, Rgba{0.02f, 0.05f, 0.2f, 1},
                       Rgba{0.15f, 0.02f, 0.2f, 1});
    const float pos = t * 9.0f;
    for (int i = 0; i < 9; ++i)
    {
      const float x = w / 2 + (static_cast<float>(i) - pos) * 140;
      if (x < -80 || x > w + 80)
        continue;
      Emblem(fonts, c, ITEMS[i], x, h / 2 - 10, 40);
      Centred(fonts, c, ITEMS[i].title, true, 20, x, h / 2 + 56, WHITE, 130);
    }
    Centred(fonts, c, "DEMO", true, 26, w / 2, 36, Rgba{1, 0.9f, 0.5f, 1}, 300);
    Centred(fonts, c, "PRESS START", false, 14, w / 2, h - 16,
            Rgba{1, 1, 1, 0.5f + 0.5f * std::fabs(std::sin(6 * PI * t))}, 300);
    return;
  }
  if (m.item == -2)
  {
    // The ending: a sun going down.
    c.VerticalGradient(0, 0, m.width, m.height,
                       Mix(Rgba{0.9f, 0.5f, 0.2f, 1}, Rgba{0.2f, 0.05f, 0.3f, 1}, t),
                       Rgba{0.1f, 0.02f, 0.1f, 1});
    c.Disc(w / 2, h * 0.45f + t * h * 0.35f, 40, Rgba{1, 0.85f, 0.4f, 1});
    c.VerticalGradient(0, static_cast<int>(h * 0.7f), m.width, m.height,
                       Rgba{0.05f, 0.02f, 0.08f, 1}, Rgba{0, 0, 0, 1});
    Centred(fonts, c, "THE END", true, 30, w / 2, h * 0.3f, Rgba{1, 1, 1, std::min(1.0f, t * 2)},
            300);
    return;
  }
  // The credits: lines rolling up.
  c.VerticalGradient(0, 0, m.width, m.height, Rgba{0, 0, 0.08f, 1}, Rgba{0, 0, 0, 1});
  const char* lines[] = {
      "CREDITS",          "", "MENU PICTURES", "DRAWN BY THE BUILD",  "", "MUSIC",
      "TONES AND CHORDS", "", "MOVIES",        "MADE FRAME BY FRAME", "", "THANK YOU FOR PLAYING"};
  const float scroll = h + 10 - t * (h + 12 * 22);
  for (int i = 0; i < 12; ++i)
    Centred(fonts, c, lines[i], i == 0 || i == 11, i == 0 ? 24 : 16, w / 2,
            scroll + static_cast<float>(i) * 22, i % 3 == 2 ? Rgba{0.6f, 0.75f, 1, 1} : WHITE, 300);
}

// A movie's sound: 48 kHz stereo, the item's chord broken into notes (the full-screen movies a
// slower tune).
bool MovieSound(const fs::path& path, const Movie& m)
{
  constexpr int RATE = 48000;
  const double base = m.item >= 0 ? 220.0 * std::pow(2.0, m.item / 12.0) : 196.0;
  const double ratios[4] = {1.0, 1.25, 1.5, 2.0};
  const double step = m.item >= 0 ? 0.25 : 0.5;
  const size_t n = static_cast<size_t>(m.seconds * RATE);
  std::vector<int16_t> pcm(n * 2);
  for (size_t k = 0; k < n; ++k)
  {
    const double t = static_cast<double>(k) / RATE;
    const int which = static_cast<int>(t / step);
    const double x = Note(base * ratios[which % 4], t - which * step, step);
    const double fade = std::min({1.0, t / 0.02, (m.seconds - t) / 0.02});
    pcm[2 * k] = Sample(0.35 * x * fade);
    pcm[2 * k + 1] = Sample(0.35 * x * fade * (which % 2 ? 0.7 : 1.0));
  }
  return WriteWav(path, 2, RATE, pcm);
}

bool Sources(Fonts& fonts, const fs::path& dir)
{
  fs::create_directories(dir / "png");
  fs::create_directories(dir / "wav");
  fs::create_directories(dir / "image" / "ps2data" / "textures");
  Output out{dir, std::ofstream(dir / "textures.list")};
  if (!SaveTexture(out, "defaultfont", FontPicture(fonts), Kind::Over, false, false) ||
      !MenuTextures(out, fonts) || !MenuPictures(out, fonts) || !ExtrasTextures(out, fonts))
    return false;
  out.list.close();
  if (!Background(dir / "image" / "ps2data" / "textures" / "background.raw", fonts) ||
      !Sounds(dir / "wav") || !Music(dir / "noon.raw"))
    return false;
  std::ofstream movies(dir / "movies.list");
  for (const Movie& m : Movies())
  {
    if (!MovieSound(dir / "wav" / (m.name + ".wav"), m))
      return false;
    movies << m.name << " " << m.width << " " << m.height << " " << m.outWidth << " " << m.outHeight
           << " " << m.rate << "\n";
  }
  return movies.good() || Fail("cannot write the movie list");
}

bool Frames(Fonts& fonts, const std::string& name)
{
  for (const Movie& m : Movies())
  {
    if (m.name != name)
      continue;
    std::vector<uint8_t> rgb(static_cast<size_t>(m.width) * m.height * 3);
    for (int f = 0; f < FrameCount(m); ++f)
    {
      Canvas c(m.width, m.height, Rgba{0, 0, 0, 1});
      MovieFrame(fonts, m, f, c);
      const std::vector<uint32_t> px = c.Pixels(false);
      for (size_t i = 0; i < px.size(); ++i)
        for (int k = 0; k < 3; ++k)
          rgb[i * 3 + static_cast<size_t>(k)] = static_cast<uint8_t>(px[i] >> (8 * k));
      if (std::fwrite(rgb.data(), 1, rgb.size(), stdout) != rgb.size())
        return Fail("cannot write the pictures of " + name);
    }
    return std::fflush(stdout) == 0;
  }
  return Fail("no movie named " + name);
}
} // namespace

int main(int argc, char** argv)
{
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "sources" || mode == "frames") && argc == 5) && !(mode == "font" && argc == 4))
  {
    std::fprintf(stderr, "usage: mkloaderdata sources REGULAR.ttf BOLD.ttf OUTDIR\n"
                         "       mkloaderdata frames REGULAR.ttf BOLD.ttf MOVIE\n"
                         "       mkloaderdata font REGULAR.ttf OUT.png\n");
    return 2;
  }
  Fonts fonts;
  std::string error;
  if (!fonts.Open(argv[2], mode == "font" ? argv[2] : argv[3], &error))
    return Fail(error), 1;
  if (mode == "font")
  {
    const Canvas c = FontPicture(fonts);
    return loaderdata::WritePng(argv[3], 256, 256, c.Pixels(false)) ? 0 : 1;
  }
  if (mode == "frames")
    return Frames(fonts, argv[4]) ? 0 : 1;
  return Sources(fonts, argv[4]) ? 0 : 1;
}
