// cab_hud.h -- the race game's HUD read back from a picture (tests/support/cab_shot.h): its
// figures are seven-bar digits on dark plates at fixed places, its notices plates of their
// own colours. A figure that is not there, or not clearly a digit, reads as -1.
#pragma once

#include <cstdint>

#include "tests/support/cab_shot.h"

namespace cabhud
{
struct Rect
{
  int x, y, w, h;
};

// The pixel's red, green and blue.
inline void Rgb(const cabshot::Shot& s, int x, int y, int c[3])
{
  const uint32_t p = x >= 0 && y >= 0 && uint32_t(x) < s.w && uint32_t(y) < s.h
                         ? s.pixels[size_t(y) * s.w + size_t(x)]
                         : 0;
  for (int k = 0; k < 3; k++)
    c[k] = int(p >> (8 * k) & 0xFF);
}

// The digit of the blit at `r`: each bar's middle yellow (lit) or dark (off), and the bars
// one of the ten digits'.
inline int Digit(const cabshot::Shot& s, Rect r)
{
  // Bars a-g: top, top right, bottom right, bottom, bottom left, top left, middle.
  static const float AT[7][2] = {{0.5f, 0.11f}, {0.78f, 0.3f}, {0.78f, 0.7f}, {0.5f, 0.89f},
                                 {0.22f, 0.7f}, {0.22f, 0.3f}, {0.5f, 0.5f}};
  static const uint8_t LIT[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  int bars = 0;
  for (int k = 0; k < 7; k++)
  {
    int c[3];
    Rgb(s, r.x + int(AT[k][0] * float(r.w)), r.y + int(AT[k][1] * float(r.h)), c);
    if (c[0] > 150 && c[1] > 120 && c[2] < 120)
      bars |= 1 << k;
    else if (c[0] > 100 || c[1] > 100 || c[2] > 100)
      return -1;
  }
  for (int d = 0; d < 10; d++)
    if (LIT[d] == bars)
      return d;
  return -1;
}

// The figures of `n` blits as one number, -1 when any is not a digit.
inline int Number(const cabshot::Shot& s, const Rect* r, int n)
{
  int v = 0;
  for (int i = 0; i < n; i++)
  {
    const int d = Digit(s, r[i]);
    if (d < 0)
      return -1;
    v = v * 10 + d;
  }
  return v;
}

// A race time's five small figures (m ss hh) from x.
inline int Time(const cabshot::Shot& s, int x, int y)
{
  Rect r[5];
  for (int i = 0; i < 5; i++)
    r[i] = {x + i * 16 + (i >= 1 ? 6 : 0) + (i >= 3 ? 6 : 0), y, 14, 24};
  return Number(s, r, 5);
}

// The speed (three figures), the time left (three), the race time and the lap time (m ss hh
// as one number), the place and the tune's figure.
inline int Speed(const cabshot::Shot& s)
{
  const Rect r[3] = {{215, 38, 20, 32}, {237, 38, 20, 32}, {259, 38, 20, 32}};
  return Number(s, r, 3);
}
inline int TimeLeft(const cabshot::Shot& s)
{
  const Rect r[3] = {{16, 24, 20, 32}, {38, 24, 20, 32}, {60, 24, 20, 32}};
  return Number(s, r, 3);
}
inline int RaceTime(const cabshot::Shot& s)
{
  return Time(s, 400, 8);
}
inline int LapTime(const cabshot::Shot& s)
{
  return Time(s, 204, 282);
}
inline int Place(const cabshot::Shot& s)
{
  return Digit(s, {452, 300, 40, 64});
}
inline int LapsLeft(const cabshot::Shot& s)
{
  return Digit(s, {476, 38, 14, 24});
}
inline int Tune(const cabshot::Shot& s)
{
  return Digit(s, {400, 340, 20, 32});
}

// Whether `r` shows a notice: most of it within 40 of its plate's 0xRRGGBB in every channel,
// and some of it its words' colour (a car's shaded side can be the plate's colour alone).
inline bool Plate(const cabshot::Shot& s, Rect r, uint32_t plate, uint32_t ink)
{
  auto near = [](const int c[3], uint32_t rgb)
  {
    bool in = true;
    for (int k = 0; k < 3; k++)
    {
      const int want = int(rgb >> (16 - 8 * k) & 0xFF);
      in = in && c[k] - want < 40 && want - c[k] < 40;
    }
    return in;
  };
  int ground = 0, words = 0;
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = r.x; x < r.x + r.w; x++)
    {
      int c[3];
      Rgb(s, x, y, c);
      ground += near(c, plate);
      words += near(c, ink);
    }
  return ground * 2 > r.w * r.h && words * 25 > r.w * r.h;
}
inline bool Extended(const cabshot::Shot& s)
{
  return Plate(s, {128, 200, 256, 32}, 0x105010, 0xFFE020);
}
inline bool FinalLap(const cabshot::Shot& s)
{
  return Plate(s, {128, 160, 256, 32}, 0x802010, 0xFFFFFF);
}

// The gear's element: 'A' (the automatic's green D or R), 'M' (the shifter's white gear) or
// 0 when neither shows.
inline char Gearbox(const cabshot::Shot& s)
{
  int green = 0, white = 0;
  for (int y = 336; y < 360; y++)
    for (int x = 88; x < 120; x++)
    {
      int c[3];
      Rgb(s, x, y, c);
      green += c[0] < 100 && c[1] > 200 && c[2] < 100;
      white += c[0] > 200 && c[1] > 200 && c[2] > 200;
    }
  return green > 10 && white == 0 ? 'A' : white > 10 && green == 0 ? 'M' : 0;
}

// The units' word: 'K' (cyan, "KPH"), 'M' (white, "MPH") or 0 when neither shows.
inline char Units(const cabshot::Shot& s)
{
  int cyan = 0, white = 0;
  for (int y = 54; y < 70; y++)
    for (int x = 283; x < 331; x++)
    {
      int c[3];
      Rgb(s, x, y, c);
      cyan += c[0] < 100 && c[1] > 200 && c[2] > 200;
      white += c[0] > 200 && c[1] > 200 && c[2] > 200;
    }
  return cyan > 20 && white == 0 ? 'K' : white > 20 && cyan == 0 ? 'M' : 0;
}
} // namespace cabhud
