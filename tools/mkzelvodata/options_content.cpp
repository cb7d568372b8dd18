// options_content.cpp -- the options menu's and the bonus viewer's pictures.
#include "tools/mkzelvodata/options_content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zelvooptions
{
namespace
{
using loaderdata::Canvas;
using loaderdata::Fonts;
using loaderdata::Rgba;

const Rgba WHITE{1, 1, 1, 1};
const Rgba GOLD{1.0f, 0.78f, 0.25f, 1};
const Rgba NAVY{0.05f, 0.10f, 0.30f, 0.85f};

void Centred(Canvas& c, Fonts& fonts, const std::string& text, float baseline, int pixels,
             const Rgba& colour)
{
  const int w = std::min(fonts.Measure(text, true, pixels), c.Width() - 4);
  fonts.Text(c, text, true, pixels, static_cast<float>((c.Width() - w) / 2), baseline, colour,
             c.Width() - 4);
}

// A frame of the background: deep water with faint bands of light moving across it. The
// bands stay faint (a few levels) so that a picture of the menu hardly depends on which frame
// is up behind it.
Canvas Background(int frame)
{
  Canvas c(64, 64);
  const float phase = static_cast<float>(frame) / 31.0f * 6.2831853f;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
    {
      const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(x) * 0.2f +
                                                static_cast<float>(y) * 0.1f + phase);
      const float band = 0.08f * std::exp(-(static_cast<float>(y) - 32.0f) *
                                          (static_cast<float>(y) - 32.0f) / 300.0f);
      Rgba& p = c.At(x, y);
      p = {0.04f + 0.02f * wave, 0.16f + band + 0.02f * wave + static_cast<float>(y) / 400.0f,
           0.36f + band + 0.025f * wave, 1.0f};
    }
  return c;
}

Canvas Panel(const Rgba& inner)
{
  Canvas c(256, 256);
  c.RoundBox(2, 2, 254, 254, 18, NAVY);
  c.RoundBox(8, 8, 248, 248, 14, inner);
  return c;
}

enum class Points
{
  LEFT,
  RIGHT,
  DOWN
};
Canvas Arrow(Points points, const Rgba& colour)
{
  Canvas c(32, 32);
  if (points == Points::DOWN)
    c.Triangle(4, 8, 28, 8, 16, 26, colour);
  else if (points == Points::LEFT)
    c.Triangle(26, 4, 26, 28, 6, 16, colour);
  else
    c.Triangle(6, 4, 6, 28, 26, 16, colour);
  return c;
}

Canvas Button(Fonts& fonts, const std::string& label)
{
  Canvas c(64, 32);
  c.RoundBox(2, 2, 62, 30, 10, Rgba{0.75f, 0.78f, 0.85f, 1});
  Centred(c, fonts, label, 24, 18, Rgba{0.1f, 0.1f, 0.2f, 1});
  return c;
}

Canvas SelectedFrame()
{
  Canvas c(128, 128);
  c.RoundBox(0, 0, 128, 128, 12, GOLD);
  for (int y = 8; y < 120; ++y)
    for (int x = 8; x < 120; ++x)
      c.At(x, y) = {};
  return c;
}

Canvas ScrollThumb()
{
  Canvas c(16, 64);
  c.RoundBox(2, 1, 14, 63, 5, Rgba{0.8f, 0.85f, 0.95f, 1});
  return c;
}

Canvas HintBar()
{
  Canvas c(256, 64);
  c.RoundBox(0, 0, 256, 64, 16, Rgba{0.0f, 0.05f, 0.15f, 0.7f});
  return c;
}

// A gallery picture: a boat on the sea under its number, (1 + f) x 2 squares of side w.
Canvas GalleryPicture(Fonts& fonts, int number, float f, int w)
{
  const int width = w + static_cast<int>(static_cast<float>(w) * f);
  Canvas c(width, 2 * w);
  const float horizon = 1.1f * static_cast<float>(w);
  const Rgba sky = number == 1 ? Rgba{0.45f, 0.70f, 0.95f, 1} : Rgba{0.95f, 0.55f, 0.35f, 1};
  c.VerticalGradient(0, 0, width, static_cast<int>(horizon), Rgba{0.15f, 0.30f, 0.65f, 1}, sky);
  c.VerticalGradient(0, static_cast<int>(horizon), width, 2 * w, Rgba{0.05f, 0.35f, 0.55f, 1},
                     Rgba{0.02f, 0.12f, 0.30f, 1});
  const float fw = static_cast<float>(w);
  c.Disc(0.35f * fw, 0.55f * fw, 0.18f * fw, Rgba{1.0f, 0.95f, 0.7f, 1});
  const float bx = static_cast<float>(width) / 2, by = horizon + 0.35f * fw;
  c.Triangle(bx - 0.55f * fw, by, bx + 0.55f * fw, by, bx + 0.35f * fw, by + 0.2f * fw, WHITE);
  c.Triangle(bx - 0.55f * fw, by, bx + 0.35f * fw, by + 0.2f * fw, bx - 0.35f * fw, by + 0.2f * fw,
             WHITE);
  c.RoundBox(bx - 0.2f * fw, by - 0.2f * fw, bx + 0.2f * fw, by, 4, GOLD);
  char label[16];
  std::snprintf(label, sizeof label, "ZELVO %d", number);
  fonts.Text(c, label, true, w / 5, 0.1f * fw, 0.3f * fw, WHITE);
  return c;
}

// The square of side w at (x, y) of a picture, into a canvas of side w (the rest transparent).
Canvas Tile(const Canvas& picture, int x, int y, int w)
{
  Canvas c(w, w);
  for (int ty = 0; ty < w && y + ty < picture.Height(); ++ty)
    for (int tx = 0; tx < w && x + tx < picture.Width(); ++tx)
      c.At(tx, ty) = picture.At(x + tx, y + ty);
  return c;
}

Canvas Thumbnail(const Canvas& picture)
{
  // The whole picture into a square texture, nearest texel.
  Canvas c(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
    {
      const int sx = x * picture.Width() / 128, sy = y * picture.Height() / 128;
      c.At(x, y) = picture.At(sx, sy);
    }
  return c;
}
} // namespace

std::vector<std::pair<std::string, Canvas>> Pictures(Fonts& fonts)
{
  std::vector<std::pair<std::string, Canvas>> out;
  out.emplace_back("opback", Panel(Rgba{0.10f, 0.20f, 0.45f, 0.6f}));
  out.emplace_back("oparrow", Arrow(Points::LEFT, GOLD));
  for (int frame = 0; frame < 31; ++frame)
  {
    char name[16];
    std::snprintf(name, sizeof name, "op\\back00%02d", frame);
    out.emplace_back(name, Background(frame));
  }
  out.emplace_back("history", Panel(Rgba{0.08f, 0.25f, 0.40f, 0.7f}));
  out.emplace_back("galley", Panel(Rgba{0.20f, 0.15f, 0.40f, 0.7f}));
  out.emplace_back("l1", Button(fonts, "L1"));
  out.emplace_back("r1", Button(fonts, "R1"));
  out.emplace_back("selected", SelectedFrame());
  out.emplace_back("scrollbar", ScrollThumb());
  out.emplace_back("arrow_bonus", Arrow(Points::RIGHT, WHITE));
  out.emplace_back("arrow_bonus3", Arrow(Points::DOWN, WHITE));
  out.emplace_back("bonus_back2", HintBar());
  // Each gallery picture's tiles are 128-texel squares for 512 of its columns and rows; the
  // right ones hold the picture's last f x 512 columns from their left edge.
  constexpr int SIDE = 128;
  const float extents[2] = {0.546875f, 0.55078125f};
  for (int i = 0; i < 2; ++i)
  {
    const std::string name = "zelvo_" + std::to_string(i + 1);
    const Canvas picture = GalleryPicture(fonts, i + 1, extents[i], SIDE);
    out.emplace_back(name, Thumbnail(picture));
    const int xs[4] = {0, SIDE, 0, SIDE}, ys[4] = {0, 0, SIDE, SIDE};
    for (int t = 0; t < 4; ++t)
      out.emplace_back(name + static_cast<char>('a' + t), Tile(picture, xs[t], ys[t], SIDE));
  }
  return out;
}
} // namespace zelvooptions
