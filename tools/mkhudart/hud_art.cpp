// hud_art.cpp -- the HUD's sprites and textures, drawn with integer and float arithmetic only,
// and font 4 from the demo image's lettering.
#include "tools/mkhudart/hud_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "tools/mkboatdata/boat_content.h"
#include "tools/mktps/picture_writer.h"

namespace hudart
{
namespace
{
constexpr float kPi = 3.14159265f;

struct Rgba
{
  int r, g, b, a;
};

int Clamp255(float v)
{
  return v < 0.0f ? 0 : (v > 255.0f ? 255 : static_cast<int>(v + 0.5f));
}

// A w x h 32-bit texture; pixel(x, y) with y counted from the top.
r2build::Entry Texture(const std::string& name, uint32_t w, uint32_t h,
                       const std::function<Rgba(float x, float y)>& pixel)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = w;
  t.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
    {
      const Rgba c = pixel(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      t.pixels.insert(t.pixels.end(), {static_cast<uint8_t>(std::clamp(c.r, 0, 255)),
                                       static_cast<uint8_t>(std::clamp(c.g, 0, 255)),
                                       static_cast<uint8_t>(std::clamp(c.b, 0, 255)),
                                       static_cast<uint8_t>(std::clamp(c.a, 0, 255))});
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}

float Smooth(float edge, float d)
{
  // 1 inside, 0 outside, a one-texel ramp at the edge.
  return std::clamp(edge - d + 0.5f, 0.0f, 1.0f);
}

// A round gauge face of n texels: a rim ring and tick marks over the sweep from the start angle
// (degrees, counter-clockwise from +x, y up) through the given degrees clockwise.
Rgba GaugeFace(float x, float y, float n, float startDeg, float sweepDeg, int ticks, Rgba rim)
{
  const float cx = n / 2, cy = n / 2;
  const float dx = x - cx, dy = cy - y;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float R = n / 2 - 1.0f;
  float a = Smooth(R, d) * (1.0f - Smooth(R - 2.5f, d));
  // Ticks: short bars inside the rim at even steps of the sweep.
  float deg = std::atan2(dy, dx) * 180.0f / kPi;
  float along = startDeg - deg;
  while (along < 0.0f)
    along += 360.0f;
  while (along >= 360.0f)
    along -= 360.0f;
  if (along <= sweepDeg + 0.5f && d > R - 9.0f && d < R - 2.0f)
  {
    const float step = sweepDeg / static_cast<float>(ticks);
    const float k = std::round(along / step);
    const float off = std::fabs(along - k * step) * kPi / 180.0f * d;
    a = std::max(a, Smooth(1.0f, off));
  }
  return {rim.r, rim.g, rim.b, Clamp255(255.0f * a * rim.a / 255.0f)};
}

// A needle texture: a bar narrowing to its tip at the top, full white.
Rgba Needle(float x, float y, float w, float h)
{
  const float half = 0.5f * w * (0.35f + 0.65f * (y / h));
  const float a = Smooth(half, std::fabs(x - 0.5f * w));
  return {255, 255, 255, Clamp255(255.0f * a)};
}

// A soft disc: full in the middle, fading to the rim.
Rgba SoftDisc(float x, float y, float n, float core, Rgba c)
{
  const float dx = x - n / 2, dy = y - n / 2;
  const float d = std::sqrt(dx * dx + dy * dy) / (n / 2);
  const float a = d < core ? 1.0f : std::clamp((1.0f - d) / (1.0f - core), 0.0f, 1.0f);
  return {c.r, c.g, c.b, Clamp255(c.a * a)};
}

// Seven-segment digit cells: which segments (a top, b top right, c bottom right, d bottom, e
// bottom left, f top left, g middle) each digit lights.
constexpr uint8_t kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

float Segment(float x, float y, float x0, float y0, float x1, float y1)
{
  // Distance to the segment from (x0, y0) to (x1, y1).
  const float vx = x1 - x0, vy = y1 - y0;
  if (vx == 0.0f && vy == 0.0f)
    return std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0));
  const float t = std::clamp(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  const float px = x0 + t * vx - x, py = y0 + t * vy - y;
  return std::sqrt(px * px + py * py);
}

// A 16 x 32 digit cell (y from the top): segments 2 texels thick inside a 12 x 24 box.
Rgba Digit(int digit, float x, float y)
{
  const float l = 3, r = 13, t = 4, m = 16, b = 28;
  const struct
  {
    float x0, y0, x1, y1;
  } seg[7] = {{l, t, r, t}, {r, t, r, m}, {r, m, r, b}, {l, b, r, b},
              {l, m, l, b}, {l, t, l, m}, {l, m, r, m}};
  float a = 0.0f;
  for (int s = 0; s < 7; ++s)
    if (kSegments[digit] & (1u << s))
      a = std::max(a, Smooth(1.4f, Segment(x, y, seg[s].x0, seg[s].y0, seg[s].x1, seg[s].y1)));
  return {255, 255, 255, Clamp255(255.0f * a)};
}

Rgba Dots(float x, float y, bool colon)
{
  float a = Smooth(1.6f, Segment(x, y, 8, 27, 8, 27));
  if (colon)
    a = std::max(Smooth(1.6f, Segment(x, y, 8, 11, 8, 11)),
                 Smooth(1.6f, Segment(x, y, 8, 21, 8, 21)));
  return {255, 255, 255, Clamp255(255.0f * a)};
}

bool Left(const std::vector<std::string>& leaveOut, const std::string& name)
{
  return std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end();
}
} // namespace

std::vector<r2build::Entry> HudEntries(const std::vector<std::string>& leaveOut)
{
  std::vector<r2build::Entry> all;
  // The speedometer's backdrop: a shaded disc in texels 172..254 x 171..255 of a 256 x 256
  // picture (the quad's texture coordinates), dark blue-grey, the rest clear; "THWHUD_BL21" is
  // the lighter picture the operator's setting puts in its place.
  for (const auto& [name, light] : {std::pair<const char*, float>{"THWHUD_BL20", 1.0f},
                                    std::pair<const char*, float>{"THWHUD_BL21", 1.8f}})
  {
    const float l = light;
    all.push_back(Texture(name, 256, 256,
                          [l](float x, float y) -> Rgba
                          {
                            const float dx = x - 213.0f, dy = y - 213.0f;
                            const float d = std::sqrt(dx * dx + dy * dy);
                            const float a = Smooth(40.5f, d);
                            const float shade = l * (0.55f + 0.45f * (1.0f - d / 41.0f));
                            return {Clamp255(60 * shade), Clamp255(80 * shade),
                                    Clamp255(110 * shade), Clamp255(230.0f * a)};
                          }));
  }
  // The speedometer face: 270 degrees of scale from the lower left clockwise, a white rim.
  all.push_back(Texture("THWSPDMFRT0", 64, 64,
                        [](float x, float y) {
                          return GaugeFace(x, y, 64, 225, 270, 9, {235, 240, 255, 255});
                        }));
  all.push_back(Quad("GHWSPDMFRH0", "THWSPDMFRT0", -44, 44, -44, 44));
  all.push_back(
      Texture("THWSPDMNDT0", 8, 64, [](float x, float y) { return Needle(x, y, 8, 64); }));
  all.push_back(Quad("GHWSPDMNDH0", "THWSPDMNDT0", -2.5f, 2.5f, -5, 36));
  all.push_back(Quad("GHWSPDMNDH1", "THWSPDMNDT0", -2, 2, -4, 22));
  // The boost gauge: its upper half scaled, a dark dial under it, a needle and a round lamp.
  all.push_back(Texture("THWBOOSFRT1", 64, 64,
                        [](float x, float y) {
                          return GaugeFace(x, y, 64, 180, 180, 6, {255, 230, 160, 255});
                        }));
  all.push_back(Quad("GHWBOOSFRH1", "THWBOOSFRT1", -26, 26, -26, 26));
  all.push_back(Texture("THWBOOSDLT0", 32, 32,
                        [](float x, float y) {
                          return SoftDisc(x, y, 32, 0.85f, {40, 50, 70, 220});
                        }));
  all.push_back(Quad("GHWBOOSDLH0", "THWBOOSDLT0", -24, 24, -24, 24));
  all.push_back(Quad("GHWBOOSNDH0", "THWSPDMNDT0", -2, 2, -4, 21));
  all.push_back(Texture("THWBOOSLTT0", 16, 16,
                        [](float x, float y) {
                          return SoftDisc(x, y, 16, 0.6f, {255, 255, 255, 255});
                        }));
  all.push_back(Quad("GHWBOOSLTH0", "THWBOOSLTT0", -5, 5, -5, 5));
  // The digits, colon and full stop: 16 x 32 cells shown 14 x 24 pixels, centred.
  for (int d = 0; d < 10; ++d)
  {
    const std::string texture = "THWTIMEDT" + std::to_string(d) + "0";
    all.push_back(Texture(texture, 16, 32, [d](float x, float y) { return Digit(d, x, y); }));
    all.push_back(Quad("GHWTIME__H" + std::to_string(d), texture, -7, 7, -12, 12));
  }
  all.push_back(Texture("THWCOLNDT00", 16, 32, [](float x, float y) { return Dots(x, y, true); }));
  all.push_back(Quad("GHWCOLN__H0", "THWCOLNDT00", -7, 7, -12, 12));
  all.push_back(Texture("THWPERDDT00", 16, 32, [](float x, float y) { return Dots(x, y, false); }));
  all.push_back(Quad("GHWPERD__H0", "THWPERDDT00", -7, 7, -12, 12));
  // The victory flash: a warm white glow, soft to its rim.
  all.push_back(Texture("T_FGLOWSLHA", 32, 32,
                        [](float x, float y) {
                          return SoftDisc(x, y, 32, 0.15f, {255, 250, 225, 255});
                        }));
  all.push_back(Quad("G_FGLOWSLHA", "T_FGLOWSLHA", -16, 16, -16, 16));

  std::vector<r2build::Entry> out;
  for (r2build::Entry& e : all)
    if (!Left(leaveOut, e.name))
      out.push_back(std::move(e));
  return out;
}

std::vector<r2build::Entry> Font4(const std::string& ttfRegular, const std::string& ttfBold,
                                  std::string* error)
{
  std::vector<r2build::Entry> out;
  for (r2build::Entry& e : boatdemo::FontTextures(ttfRegular, ttfBold, error))
    if (e.name == "THWHUDTLA51" || e.name == "THWHUDTLA52")
      out.push_back(std::move(e));
  return out;
}

std::vector<std::pair<std::string, r2build::Bytes>> Tps(const std::vector<r2build::Entry>& entries,
                                                        std::string* error)
{
  std::vector<std::pair<std::string, r2build::Bytes>> out;
  std::vector<r2build::Entry> fonts;
  for (const r2build::Entry& e : entries)
  {
    if (e.name.empty() || e.name[0] != 'T' || e.data.size() < 36)
      continue;
    if (e.name == "THWHUDTLA51" || e.name == "THWHUDTLA52")
    {
      fonts.push_back(e);
      continue;
    }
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
    {
      *error = e.name + ": not a 32-bit picture";
      return {};
    }
    for (size_t i = 0; i < size_t{pic.width} * pic.height; ++i)
      pic.pixels.push_back(get(first + 4 * i));
    r2build::Bytes tps;
    if (!pictools::MakeTps(pic, false, false, true, &tps, error))
      return {};
    out.emplace_back(e.name + ".tps", std::move(tps));
  }
  // The font's intensity-and-alpha textures as the demo image writes them.
  for (auto& f : boatdemo::TranslucentTps(fonts, error))
    out.push_back(std::move(f));
  return out;
}
// A flat sprite: a quad over [x0, x1] x [y0, y1] (pixels, y up) showing the whole texture.
r2build::Entry Quad(const std::string& name, const std::string& texture, float x0, float x1,
                    float y0, float y1)
{
  return r2build::MeshEntry(name, r2build::FlatQuad(texture, x0, x1, y0, y1));
}

} // namespace hudart
