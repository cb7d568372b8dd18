// canvas.cpp -- drawing, text and picture output of the launcher content generator.
#include "tools/mkloaderdata/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace loaderdata
{
namespace
{
// Slot 0 holds the regular face and slot 1 the bold one, the order in which Fonts::Open fills
// them.
FT_Face Face(void* const* faces, bool bold)
{
  return static_cast<FT_Face>(faces[bold ? 1 : 0]);
}

// Coverage of a shape over one pixel from 4 x 4 samples.
template <typename Inside> float Cover(int x, int y, const Inside& inside)
{
  // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on both axes, so coverage moves in steps
  // of 1/16; a shape that falls between the samples leaves no mark.
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx)
      hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                     static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f)
                  ? 1
                  : 0;
  return static_cast<float>(hits) / 16.0f;
}

uint8_t Byte(float v)
{
  // Clamping comes first so that the cast cannot wrap; 0.5 gives 127.5, which rounds to 128.
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

Rgba Mix(const Rgba& x, const Rgba& y, float t)
{
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// Hue is counted in turns and wraps, so -0.25 equals 0.75. For hue 0.25 with full saturation and
// value, h is 1.5, the sector is 1 and f is 0.5, which gives {0.5, 1, 0}.
Rgba Hsv(float hue, float saturation, float value, float alpha)
{
  const float h = (hue - std::floor(hue)) * 6.0f;
  // A tiny negative hue can round up to a full turn and make h exactly 6; the remainder brings it
  // back to sector 0.
  const int sector = static_cast<int>(h) % 6;
  const float f = h - std::floor(h);
  const float p = value * (1 - saturation), q = value * (1 - saturation * f),
              t = value * (1 - saturation * (1 - f));
  switch (sector)
  {
  case 0:
    return {value, t, p, alpha};
  case 1:
    return {q, value, p, alpha};
  case 2:
    return {p, value, t, alpha};
  case 3:
    return {p, q, value, alpha};
  case 4:
    return {t, p, value, alpha};
  default:
    return {value, p, q, alpha};
  }
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill)
{
}

// Source-over blending with straight (not premultiplied) alpha. Pixels outside the canvas are
// dropped here, which lets the shape and text methods pass coordinates beyond the edges.
void Canvas::Blend(int x, int y, const Rgba& colour, float coverage)
{
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0)
    return;
  Rgba& d = At(x, y);
  const float sa = colour.a * std::min(coverage, 1.0f);
  const float oa = sa + d.a * (1 - sa);
  // Nothing visible remains, and the divisions below would divide by zero.
  if (oa <= 0)
  {
    d = {};
    return;
  }
  // The weighted sum is divided by the new alpha to keep the colour straight: half-opaque paint
  // over a half-opaque pixel gives alpha 0.75, with the paint weighing 2/3 and the old colour 1/3.
  // The old alpha is read by all three channels, so it must be replaced last.
  d.r = (colour.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (colour.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (colour.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void Canvas::VerticalGradient(int x0, int y0, int x1, int y1, const Rgba& top, const Rgba& bottom)
{
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
  {
    // The step is taken from the unclipped y0 and y1, so a box partly off the canvas keeps its
    // gradient in place. y1 is exclusive: rows 0 to 4 of a box from 0 to 5 get 0, 0.25, 0.5, 0.75
    // and 1. A single row takes the top colour.
    const Rgba c = Mix(top, bottom, y1 - y0 > 1 ? static_cast<float>(y - y0) / (y1 - y0 - 1) : 0);
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x)
      Blend(x, y, c, 1.0f);
  }
}

void Canvas::Disc(float cx, float cy, float radius, const Rgba& colour)
{
  // A distance is never below -1, so the inner limit excludes nothing and the ring is filled.
  Ring(cx, cy, -1.0f, radius, colour);
}

void Canvas::Ring(float cx, float cy, float r0, float r1, const Rgba& colour)
{
  const auto inside = [&](float x, float y)
  {
    const float d = std::hypot(x - cx, y - cy);
    return d >= r0 && d <= r1;
  };
  // The cast truncates toward zero, so one extra pixel on each side keeps the soft rim within the
  // loop; the extra pixels get zero coverage and Blend skips them.
  for (int y = static_cast<int>(cy - r1) - 1; y <= static_cast<int>(cy + r1) + 1; ++y)
    for (int x = static_cast<int>(cx - r1) - 1; x <= static_cast<int>(cx + r1) + 1; ++x)
      Blend(x, y, colour, Cover(x, y, inside));
}

void Canvas::RoundBox(float x0, float y0, float x1, float y1, float radius, const Rgba& colour)
{
  const auto inside = [&](float x, float y)
  {
    // qx and qy tell how far the point lies outside the box shrunk by the radius, and both are
    // positive only in a corner. In a box from 0 to 10 with radius 3, point (1, 1) gives 4 + 4 <=
    // 9 and is inside, while (0.5, 0.5) gives 12.5 and is cut off.
    const float qx = std::max({x0 + radius - x, x - (x1 - radius), 0.0f});
    const float qy = std::max({y0 + radius - y, y - (y1 - radius), 0.0f});
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && qx * qx + qy * qy <= radius * radius;
  };
  for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y)
    for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x)
      Blend(x, y, colour, Cover(x, y, inside));
}

void Canvas::Triangle(float ax, float ay, float bx, float by, float cx, float cy,
                      const Rgba& colour)
{
  // The cross product's sign tells on which side of the line from p to q the point lies.
  const auto edge = [](float px, float py, float qx, float qy, float x, float y)
  { return (qx - px) * (y - py) - (qy - py) * (x - px); };
  // The sign of the area gives the winding, so the corners may come in either order.
  const float area = edge(ax, ay, bx, by, cx, cy);
  const auto inside = [&](float x, float y)
  {
    const float e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y),
                e2 = edge(cx, cy, ax, ay, x, y);
    return area > 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
  };
  const int x0 = static_cast<int>(std::min({ax, bx, cx})) - 1,
            x1 = static_cast<int>(std::max({ax, bx, cx})) + 1;
  const int y0 = static_cast<int>(std::min({ay, by, cy})) - 1,
            y1 = static_cast<int>(std::max({ay, by, cy})) + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      Blend(x, y, colour, Cover(x, y, inside));
}

// The other canvas keeps its own alpha: its transparent pixels leave this one as it was, and parts
// beyond the edges are clipped by Blend.
void Canvas::Draw(const Canvas& other, int x, int y)
{
  for (int j = 0; j < other.height_; ++j)
    for (int i = 0; i < other.width_; ++i)
      Blend(x + i, y + j, other.At(i, j), 1.0f);
}

// Packs each pixel with red in the lowest byte, so opaque red becomes 0xFF0000FF; flipped puts the
// bottom row first.
std::vector<uint32_t> Canvas::Pixels(bool flipped) const
{
  std::vector<uint32_t> out;
  out.reserve(pixels_.size());
  for (int row = 0; row < height_; ++row)
  {
    const int y = flipped ? height_ - 1 - row : row;
    for (int x = 0; x < width_; ++x)
    {
      const Rgba& p = At(x, y);
      out.push_back(static_cast<uint32_t>(Byte(p.r)) | static_cast<uint32_t>(Byte(p.g)) << 8 |
                    static_cast<uint32_t>(Byte(p.b)) << 16 |
                    static_cast<uint32_t>(Byte(p.a)) << 24);
    }
  }
  return out;
}

bool Fonts::Open(const std::string& regular, const std::string& bold, std::string* error)
{
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib))
  {
    *error = "FreeType does not start";
    return false;
  }
  // Stored before the faces are loaded, so the destructor still releases the library when a font
  // fails to load.
  library_ = lib;
  const std::string* paths[2] = {&regular, &bold};
  for (int i = 0; i < 2; ++i)
  {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, paths[i]->c_str(), 0, &face))
    {
      *error = "cannot load the font " + *paths[i];
      return false;
    }
    faces_[i] = face;
  }
  return true;
}

Fonts::~Fonts()
{
  // The faces go first, because FT_Done_FreeType also destroys the faces that still belong to the
  // library.
  for (void* face : faces_)
    if (face)
      FT_Done_Face(static_cast<FT_Face>(face));
  if (library_)
    FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int Fonts::Measure(const std::string& text, bool bold, int pixels)
{
  FT_Face face = Face(faces_, bold);
  // FreeType applies a face's transform to the advances too, so one left in place would distort
  // the width.
  FT_Set_Transform(face, nullptr, nullptr);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  long advance = 0;
  for (unsigned char c : text)
    if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT))
      advance += face->glyph->advance.x;
  // Advances are in 1/64 pixel and the sum is rounded up: 65 units count as 2 pixels.
  return static_cast<int>((advance + 63) >> 6);
}

int Fonts::Text(Canvas& canvas, const std::string& text, bool bold, int pixels, float x, float y,
                const Rgba& colour, int max_width)
{
  // Measure also sets the pixel size on the face, which the rendering below relies on.
  const int natural = Measure(text, bold, pixels);
  // Text that is too wide is squeezed horizontally only: 200 pixels into 150 gives 0.75, at
  // unchanged height. A max_width of zero or less means no limit.
  const double scale = max_width > 0 && natural > max_width ? double(max_width) / natural : 1.0;
  FT_Face face = Face(faces_, bold);
  FT_Matrix matrix = {static_cast<FT_Fixed>(scale * 65536.0), 0, 0, 0x10000};
  FT_Vector pen = {static_cast<FT_Pos>(std::lround(x * 64.0)), 0};
  for (unsigned char c : text)
  {
    // The pen counts 1/64 pixels. Its fraction goes into the rendered outline and its whole part
    // into the bitmap position, so a pen at 100 draws the glyph 36/64 further right from pixel 1.
    FT_Vector origin = {pen.x & 63, 0};
    FT_Set_Transform(face, &matrix, &origin);
    if (FT_Load_Char(face, c, FT_LOAD_RENDER))
      continue;
    const FT_GlyphSlot s = face->glyph;
    const int left = static_cast<int>(pen.x >> 6) + s->bitmap_left;
    // y is the baseline, and bitmap_top counts upward from it.
    const int top = static_cast<int>(std::lround(y)) - s->bitmap_top;
    for (unsigned row = 0; row < s->bitmap.rows; ++row)
      for (unsigned col = 0; col < s->bitmap.width; ++col)
        canvas.Blend(left + static_cast<int>(col), top + static_cast<int>(row), colour,
                     s->bitmap.buffer[row * static_cast<unsigned>(s->bitmap.pitch) + col] / 255.0f);
    // The transform has already scaled this advance, so it must not be scaled again.
    pen.x += s->advance.x;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return static_cast<int>(std::lround(natural * scale));
}

// Loads the glyph twice: unscaled to learn its ink width, then rendered with the squeeze that
// makes it fit. The regular face is always used, and a glyph that cannot be loaded draws nothing.
void Fonts::Glyph(Canvas& canvas, unsigned long code, int pixels, int box_x, int box_y, int box_w,
                  int baseline, const Rgba& colour)
{
  FT_Face face = Face(faces_, false);
  FT_Set_Transform(face, nullptr, nullptr);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  if (FT_Load_Char(face, code, FT_LOAD_DEFAULT))
    return;
  // Ink width (bounding box) decides the fit; the glyph is centred in its box.
  FT_Glyph_Metrics m = face->glyph->metrics;
  const double ink = static_cast<double>(m.width) / 64.0;
  // One pixel of the box is held back: ink 30 wide in a box of 25 has room for 24 and is scaled by
  // 0.8.
  const double room = box_w - 1.0;
  const double scale = ink > room ? room / ink : 1.0;
  FT_Matrix matrix = {static_cast<FT_Fixed>(scale * 65536.0), 0, 0, 0x10000};
  FT_Set_Transform(face, &matrix, nullptr);
  if (!FT_Load_Char(face, code, FT_LOAD_RENDER))
  {
    const FT_GlyphSlot s = face->glyph;
    const int width = static_cast<int>(s->bitmap.width);
    const int left = box_x + (box_w - width) / 2;
    const int top = box_y + baseline - s->bitmap_top;
    for (unsigned row = 0; row < s->bitmap.rows; ++row)
      for (int col = 0; col < width; ++col)
      {
        const int px = left + col;
        const int py = top + static_cast<int>(row);
        if (px < box_x || px >= box_x + box_w || py < box_y || py >= box_y + 36)
          continue; // a glyph never reaches into its neighbours' rectangles
        canvas.Blend(px, py, colour,
                     s->bitmap.buffer[row * static_cast<unsigned>(s->bitmap.pitch) +
                                      static_cast<unsigned>(col)] /
                         255.0f);
      }
  }
  // The face is shared with the other text methods, so the squeeze must not stay on it.
  FT_Set_Transform(face, nullptr, nullptr);
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA; // bytes R G B A, as 0xAABBGGRR little-endian words
  // The first zero keeps 8 bits per channel, and the second, the row stride, means rows packed
  // without gaps.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// Clears more low bits of every channel until at most 256 colours remain, leaving the pixels
// unchanged if they already fit. Six dropped bits always suffice: four levels in each of four
// channels make 256 combinations.
void ReduceColours(std::vector<uint32_t>* pixels)
{
  for (int drop = 0; drop <= 8; ++drop)
  {
    const uint32_t keep = (0xFFu << drop) & 0xFFu;
    const uint32_t mask = keep | keep << 8 | keep << 16 | keep << 24;
    std::set<uint32_t> colours;
    for (uint32_t p : *pixels)
    {
      colours.insert(p & mask);
      // One colour too many already rules this step out, so the rest of the picture need not be
      // counted.
      if (colours.size() > 256)
        break;
    }
    if (colours.size() <= 256)
    {
      // Round to the middle of each kept step so that dark stays dark and light stays light.
      const uint32_t half = drop ? (1u << (drop - 1)) : 0;
      // With two bits dropped, 0x13 is cut to 0x10 and becomes 0x12, while 0xFC becomes 0xFF. Zero
      // stays zero, so fully transparent pixels keep alpha 0. Different kept steps stay different,
      // so the count found above still holds.
      for (uint32_t& p : *pixels)
      {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c)
        {
          uint32_t v = (p >> (8 * c)) & keep;
          if (drop && v == keep)
            v = 0xFF; // the top step stays full (opaque, white)
          else if (drop && v)
            v += half;
          out |= v << (8 * c);
        }
        p = out;
      }
      return;
    }
  }
}
} // namespace loaderdata
