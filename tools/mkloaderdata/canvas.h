// canvas.h -- the drawing the launcher content generator needs: an RGBA canvas with gradients,
// discs, rounded boxes and FreeType text, PNG output, and the colour reduction that lets a
// picture become an 8-bit palette texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loaderdata
{
struct Rgba
{
  float r = 0, g = 0, b = 0, a = 0; // 0-1, not premultiplied
};

Rgba Mix(const Rgba& x, const Rgba& y, float t);
Rgba Hsv(float hue, float saturation, float value, float alpha = 1.0f);

class Canvas
{
public:
  Canvas(int width, int height, Rgba fill = {});
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Rgba& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Source-over of colour at coverage 0-1.
  void Blend(int x, int y, const Rgba& colour, float coverage);
  void VerticalGradient(int x0, int y0, int x1, int y1, const Rgba& top, const Rgba& bottom);
  // Anti-aliased shapes in pixel coordinates (4 x 4 samples per pixel).
  void Disc(float cx, float cy, float radius, const Rgba& colour);
  void Ring(float cx, float cy, float r0, float r1, const Rgba& colour);
  void RoundBox(float x0, float y0, float x1, float y1, float radius, const Rgba& colour);
  void Triangle(float ax, float ay, float bx, float by, float cx, float cy, const Rgba& colour);
  // Draws the canvas `other` with its top-left corner at (x, y).
  void Draw(const Canvas& other, int x, int y);

  // Rows 0xAABBGGRR top to bottom; flipped stores the bottom row first.
  std::vector<uint32_t> Pixels(bool flipped) const;

private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

// FreeType faces for text; nothing works before Open succeeds.
class Fonts
{
public:
  bool Open(const std::string& regular, const std::string& bold, std::string* error);
  ~Fonts();
  // Text in the colour, `pixels` high (em size), scaled down horizontally to fit max_width
  // (0: no limit), left edge at x and baseline at y; returns the drawn width.
  int Text(Canvas& canvas, const std::string& text, bool bold, int pixels, float x, float y,
           const Rgba& colour, int max_width = 0);
  // Width of the text at that size before any fitting.
  int Measure(const std::string& text, bool bold, int pixels);
  // One character scaled to fit a box of width x height; baseline at `baseline` in the box.
  void Glyph(Canvas& canvas, unsigned long code, int pixels, int box_x, int box_y, int box_w,
             int baseline, const Rgba& colour);

private:
  void* library_ = nullptr;
  void* faces_[2] = {nullptr, nullptr};
};

// Picture files.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
// Drops low bits of every channel (alpha included) until at most 256 colours remain.
void ReduceColours(std::vector<uint32_t>* pixels);
} // namespace loaderdata
