// dbgcon.cpp -- the debug text console over the GS's sprites. The glyphs are the 8 x 8 text
// font that tools/mkcabfont draws at build time.
#include "console/ee/dbgcon.h"

#include <algorithm>
#include <vector>

#include "cabinet/video/cab_font.h"
#include "console/ee/gs_lib.h"
#include "console/hw/gs.h"

namespace console::ee
{
namespace gs = hw::gs;
namespace
{
struct Console
{
  bool open = false;
  int x = 0, y = 0; // GS position, 1/16 pixel
  int cols = 0, rows = 0;
  int cx = 0, cy = 0;
  int attr = 7;
  std::vector<char> chars;
  std::vector<uint8_t> attrs;
};
Console g_consoles[DBGCON_CONSOLES];

Console* Get(int id)
{
  return id >= 0 && id < DBGCON_CONSOLES && g_consoles[id].open ? &g_consoles[id] : nullptr;
}

void Put(Console& c, char ch)
{
  if (ch == '\n')
  {
    c.cx = 0;
    ++c.cy;
  }
  else
  {
    if (c.cx >= c.cols)
    {
      c.cx = 0;
      ++c.cy;
    }
    if (c.cy >= c.rows)
    {
      // Scroll one row up.
      std::copy(c.chars.begin() + c.cols, c.chars.end(), c.chars.begin());
      std::copy(c.attrs.begin() + c.cols, c.attrs.end(), c.attrs.begin());
      std::fill(c.chars.end() - c.cols, c.chars.end(), ' ');
      c.cy = c.rows - 1;
    }
    const size_t at = size_t(c.cy) * c.cols + c.cx;
    c.chars[at] = ch;
    c.attrs[at] = static_cast<uint8_t>(c.attr);
    ++c.cx;
  }
}

void Write(std::vector<uint64_t>* q, uint64_t value, uint64_t reg)
{
  q->push_back(value);
  q->push_back(reg);
}

uint64_t Xyz(int x16, int y16)
{
  gs::XyzReg r;
  r.set_X(static_cast<uint64_t>(x16));
  r.set_Y(static_cast<uint64_t>(y16));
  r.set_Z(0xFFFFFF); // over the cleared depth
  return r.hex;
}
} // namespace

void DbgConsoleInit()
{
  for (Console& c : g_consoles)
    c = Console{};
}

int DbgConsoleOpen(int x, int y, int cols, int rows)
{
  if (cols <= 0 || rows <= 0)
    return -1;
  for (int id = 0; id < DBGCON_CONSOLES; ++id)
    if (!g_consoles[id].open)
    {
      Console& c = g_consoles[id];
      c = Console{};
      c.open = true;
      c.x = x;
      c.y = y;
      c.cols = cols;
      c.rows = rows;
      c.chars.assign(size_t(cols) * rows, ' ');
      c.attrs.assign(size_t(cols) * rows, 7);
      return id;
    }
  return -1;
}

void DbgConsoleClose(int id)
{
  if (Console* c = Get(id))
    *c = Console{};
}

void DbgConsoleClear(int id, int x, int y, int cols, int rows)
{
  Console* c = Get(id);
  if (!c)
    return;
  for (int row = std::max(0, y); row < std::min(c->rows, y + rows); ++row)
    for (int col = std::max(0, x); col < std::min(c->cols, x + cols); ++col)
      c->chars[size_t(row) * c->cols + col] = ' ';
}

void DbgConsoleSetAttr(int id, int attr)
{
  if (Console* c = Get(id))
    c->attr = attr & 7;
}

void DbgConsoleLocate(int id, int x, int y)
{
  if (Console* c = Get(id))
  {
    c->cx = std::clamp(x, 0, c->cols - 1);
    c->cy = std::clamp(y, 0, c->rows - 1);
  }
}

void DbgConsolePrint(int id, const char* text)
{
  Console* c = Get(id);
  if (!c || !text)
    return;
  for (; *text; ++text)
    Put(*c, *text);
}

char DbgConsoleCell(int id, int x, int y)
{
  const Console* c = Get(id);
  if (!c || x < 0 || y < 0 || x >= c->cols || y >= c->rows)
    return 0;
  return c->chars[size_t(y) * c->cols + x];
}

void DbgConsoleDraw(int id)
{
  const Console* c = Get(id);
  if (!c)
    return;
  // A+D writes: the sprite primitive once, then a colour per cell and two corners per run of
  // lit pixels in a glyph row.
  std::vector<uint64_t> q;
  gs::PrimReg prim;
  prim.set_PRIM(gs::PRIM_SPRITE);
  Write(&q, prim.hex, gs::GS_PRIM);
  for (int row = 0; row < c->rows; ++row)
    for (int col = 0; col < c->cols; ++col)
    {
      const size_t at = size_t(row) * c->cols + col;
      const auto ch = static_cast<unsigned char>(c->chars[at]);
      if (ch <= ' ' || ch >= 0x80)
        continue;
      const uint16_t* glyph = g_cab_font[ch + CAB_GLYPH_CHAR_OFFSET];
      const int a = c->attrs[at];
      gs::RgbaqReg colour;
      colour.set_R(a & 1 ? 0xFF : 0);
      colour.set_G(a & 2 ? 0xFF : 0);
      colour.set_B(a & 4 ? 0xFF : 0);
      colour.set_A(0x80);
      Write(&q, colour.hex, gs::GS_RGBAQ);
      const int x0 = c->x + col * DBGCON_CELL * 16, y0 = c->y + row * DBGCON_CELL * 16;
      for (int py = 0; py < DBGCON_CELL; ++py)
        for (int px = 0; px < DBGCON_CELL;)
        {
          // The font's foreground and edge pixels are the glyph; its shadow is left out.
          auto lit = [&](int x) { return ((glyph[py] >> (2 * x)) & 3) >= 2; };
          if (!lit(px))
          {
            ++px;
            continue;
          }
          int end = px;
          while (end < DBGCON_CELL && lit(end))
            ++end;
          Write(&q, Xyz(x0 + px * 16, y0 + py * 16), gs::GS_XYZ2);
          Write(&q, Xyz(x0 + end * 16, y0 + (py + 1) * 16), gs::GS_XYZ2);
          px = end;
        }
    }
  gs::Gs& g = GsDevice();
  const size_t writes = q.size() / 2;
  for (size_t first = 0; first < writes; first += 0x7FFF)
  {
    const size_t n = std::min<size_t>(0x7FFF, writes - first);
    std::vector<gs::GifTag> packet(1 + n);
    packet[0].lo.set_NLOOP(n);
    packet[0].lo.set_EOP(1);
    packet[0].lo.set_FLG(gs::GIF_PACKED);
    packet[0].lo.set_NREG(1);
    packet[0].regs = gs::GIF_REG_AD;
    for (size_t i = 0; i < n; ++i)
    {
      packet[1 + i].lo.hex = q[2 * (first + i)];
      packet[1 + i].regs = q[2 * (first + i) + 1];
    }
    g.GifWrite(gs::Path::PATH3, packet.data(), static_cast<uint32_t>(packet.size()));
  }
}
} // namespace console::ee
