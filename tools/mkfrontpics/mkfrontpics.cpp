// mkfrontpics -- writes the pictures a classic program's front end reads (".ia"), the UI
// archive's menu pictures and its four UI sounds (16-bit mono samples at 22,050 Hz) into a
// folder, so that a probe can show the front end. The pictures are plain framed panels, tabs
// and arrows in a few colours, small enough to keep the archives a few kilobytes.
//
//   mkfrontpics UI_FOLDER MOVIE_FOLDER
// UI_FOLDER gets every picture and sound but the background; MOVIE_FOLDER the 31 background
// frames "back0000.ia" .. "back0030.ia".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct Rgba
{
  uint8_t r, g, b, a;
};

void PutValue(std::vector<uint8_t>& v, uint32_t value)
{
  // 7 bits a byte, most significant group first, the high bit on all but the last.
  uint8_t groups[5];
  int n = 0;
  do
  {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value);
  while (n-- > 0)
    v.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

// A picture of w x h pixels whose pixel (x, y) is colour pick(x, y) of the palette.
template <typename Pick>
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, const std::vector<Rgba>& palette, Pick pick)
{
  std::vector<uint8_t> v = {'i', 'a'};
  PutValue(v, w);
  PutValue(v, h);
  PutValue(v, static_cast<uint32_t>(palette.size()));
  for (const Rgba& c : palette)
    v.insert(v.end(), {c.r, c.g, c.b, c.a});
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      v.push_back(static_cast<uint8_t>(pick(x, y)));
  return v;
}

// A panel: a two-pixel border around a fill.
std::vector<uint8_t> Panel(uint32_t w, uint32_t h, Rgba fill, Rgba border)
{
  return Picture(w, h, {fill, border},
                 [&](uint32_t x, uint32_t y)
                 { return x < 2 || y < 2 || x + 2 >= w || y + 2 >= h ? 1 : 0; });
}

// A triangle pointing left, right, up or down on a clear ground.
std::vector<uint8_t> Arrow(uint32_t size, char dir, Rgba colour)
{
  const Rgba clear = {0, 0, 0, 0};
  return Picture(
      size, size, {clear, colour},
      [&](uint32_t x, uint32_t y)
      {
        const int s = static_cast<int>(size), xi = static_cast<int>(x), yi = static_cast<int>(y);
        const int along = dir == 'L' ? s - 1 - xi : dir == 'R' ? xi : dir == 'U' ? s - 1 - yi : yi;
        const int across = dir == 'L' || dir == 'R' ? yi : xi;
        return std::abs(across - s / 2) <= along / 2 ? 1 : 0;
      });
}

// A gallery picture: concentric rings in the picture's own colours.
std::vector<uint8_t> Rings(uint32_t size, int k, int tile)
{
  std::vector<Rgba> palette;
  for (int i = 0; i < 8; i++)
    palette.push_back({static_cast<uint8_t>(60 + 20 * i + 30 * k),
                       static_cast<uint8_t>(40 + 25 * i),
                       static_cast<uint8_t>(200 - 20 * i - 20 * k), 255});
  const int ox = tile % 2 ? 0 : static_cast<int>(size), oy = tile / 2 ? 0 : static_cast<int>(size);
  return Picture(size, size, palette,
                 [&](uint32_t x, uint32_t y)
                 {
                   const double dx = static_cast<int>(x) - ox, dy = static_cast<int>(y) - oy;
                   return static_cast<int>(std::sqrt(dx * dx + dy * dy) / (size / 6.0)) % 8;
                 });
}

// A background frame: diagonal bands moving with the frame number.
std::vector<uint8_t> Background(int frame)
{
  std::vector<Rgba> palette;
  for (int i = 0; i < 8; i++)
    palette.push_back({static_cast<uint8_t>(20 + 4 * i), static_cast<uint8_t>(30 + 6 * i),
                       static_cast<uint8_t>(60 + 10 * i), 255});
  return Picture(64, 48, palette,
                 [&](uint32_t x, uint32_t y)
                 { return static_cast<int>((x + y + static_cast<uint32_t>(frame) * 2) / 4 % 8); });
}

// A short tone falling from `hz`, 16-bit mono at 22,050 Hz.
std::vector<uint8_t> Tone(double hz, double seconds)
{
  const int n = static_cast<int>(22050 * seconds);
  std::vector<uint8_t> v;
  for (int i = 0; i < n; i++)
  {
    const double t = i / 22050.0, fade = 1.0 - static_cast<double>(i) / n;
    const auto s =
        static_cast<int16_t>(9000.0 * fade * std::sin(2 * M_PI * hz * (1.0 - 0.3 * t) * t));
    v.push_back(static_cast<uint8_t>(s & 0xFF));
    v.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return v;
}

bool Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data)
{
  std::ofstream f(folder + "/" + name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!f)
    std::fprintf(stderr, "mkfrontpics: cannot write %s/%s\n", folder.c_str(), name.c_str());
  return static_cast<bool>(f);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkfrontpics UI_FOLDER MOVIE_FOLDER\n");
    return 2;
  }
  const std::string ui = argv[1], movie = argv[2];
  const Rgba navy = {20, 30, 80, 220}, edge = {200, 200, 230, 255}, gold = {230, 180, 40, 150},
             gold_edge = {255, 220, 90, 255}, white = {235, 235, 235, 255},
             teal = {30, 90, 100, 230};
  bool ok = true;
  auto put = [&](const std::string& folder, const std::string& name, const std::vector<uint8_t>& d)
  { ok = Write(folder, name, d) && ok; };

  // The UI archive's own entries.
  put(ui, "pausemenu.ia", Panel(64, 48, navy, edge));
  put(ui, "pausehighlight.ia", Panel(60, 6, gold, gold_edge));
  put(ui, "padconf1.ia",
      Picture(80, 44, {{0, 0, 0, 0}, {90, 90, 100, 255}, white},
              [](uint32_t x, uint32_t y)
              {
                const int dx = static_cast<int>(x) - 40, dy = static_cast<int>(y) - 22;
                const bool body = std::abs(dy) < 14 && std::abs(dx) < 34;
                const bool key = body && (std::abs(dx + 20) + std::abs(dy) < 6 ||
                                          std::abs(dx - 20) + std::abs(dy) < 6);
                return key ? 2 : body ? 1 : 0;
              }));
  put(ui, "padconf2.ia",
      Picture(80, 44, {{0, 0, 0, 0}, {100, 80, 90, 255}, white},
              [](uint32_t x, uint32_t y)
              {
                const int dx = static_cast<int>(x) - 40, dy = static_cast<int>(y) - 22;
                const bool body = std::abs(dy) < 14 && std::abs(dx) < 34;
                return body && (x / 6 + y / 6) % 2 ? 2 : body ? 1 : 0;
              }));
  put(ui, "backbutton.wav", Tone(440, 0.12));
  put(ui, "popup.wav", Tone(660, 0.15));
  put(ui, "selectbutton.wav", Tone(880, 0.10));
  put(ui, "scroll.wav", Tone(1320, 0.04));

  // The loading icon: a strip of four 64 x 32 pictures, a dot going round.
  put(ui, "loadingicon.ia",
      Picture(256, 32, {{0, 0, 0, 0}, white},
              [](uint32_t x, uint32_t y)
              {
                const int k = static_cast<int>(x / 64), cx = 16 + 10 * k;
                const int dx = static_cast<int>(x % 64) - cx, dy = static_cast<int>(y) - 16;
                return dx * dx + dy * dy < 30 ? 1 : 0;
              }));

  // The front end's pictures.
  put(ui, "ps2loading.ia",
      Picture(128, 32, {navy, white},
              [](uint32_t x, uint32_t y)
              { return (x / 8 + y / 8) % 2 && y > 8 && y < 24 ? 1 : 0; }));
  put(ui, "optionmenuback.ia", Panel(64, 48, teal, edge));
  put(ui, "optionmenubar.ia", Panel(64, 8, gold, gold_edge));
  put(ui, "ps2_clines.ia",
      Picture(64, 48, {{0, 0, 0, 0}, {220, 220, 220, 160}},
              [](uint32_t x, uint32_t y) { return y == 24 && (x < 16 || x > 47) ? 1 : 0; }));
  put(ui, "arrowL.ia", Arrow(16, 'L', white));
  put(ui, "arrowR.ia", Arrow(16, 'R', white));
  put(ui, "history.ia", Panel(64, 48, navy, edge));
  put(ui, "galley.ia", Panel(64, 48, teal, edge));
  put(ui, "l1.ia", Panel(16, 8, {90, 90, 110, 255}, white));
  put(ui, "r1.ia", Panel(16, 8, {90, 90, 110, 255}, white));
  put(ui, "arrow_bonus_left.ia", Arrow(16, 'L', gold_edge));
  put(ui, "arrow_bonus.ia", Arrow(16, 'R', gold_edge));
  put(ui, "arrow_bonus2.ia", Arrow(16, 'R', gold_edge));
  put(ui, "arrow_bonus_up.ia", Arrow(16, 'U', gold_edge));
  put(ui, "arrow_bonus3.ia", Arrow(16, 'D', gold_edge));
  put(ui, "scrollbar.ia", Panel(8, 16, gold, gold_edge));
  put(ui, "selected.ia",
      Picture(32, 32, {{0, 0, 0, 0}, gold_edge},
              [](uint32_t x, uint32_t y) { return x < 2 || y < 2 || x > 29 || y > 29 ? 1 : 0; }));
  put(ui, "bonus_back2.ia", Panel(64, 16, navy, edge));
  for (int k = 1; k <= 4; k++)
  {
    put(ui, "ga_img" + std::to_string(k) + ".ia", Rings(32, k, 3));
    for (int t = 0; t < 4; t++)
      put(ui, "ga_img" + std::to_string(k) + "_" + static_cast<char>('a' + t) + ".ia",
          Rings(32, k, t));
  }
  for (int i = 0; i < 31; i++)
  {
    char name[16];
    std::snprintf(name, sizeof name, "back%04d.ia", i);
    put(movie, name, Background(i));
  }
  return ok ? 0 : 1;
}
