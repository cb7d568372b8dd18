// layer.cpp -- layers: construction by type, pixel formats and colour packing, the text ring
// with colour escapes and word wrap, text measurement, and placement on the display.
#include "framework/source/layer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/source/Font.h"
#include "framework/source/fwassert.h"
#include "framework/source/fwmem.h"

LayerDesc gScreenRect = MakeDesc(0, 0, 0, 0);
LayerDesc gSafeScreenRect = MakeDesc(0, 0, 0, 0);
LayerDesc gFullScreenRect = MakeDesc(0, 0, 0, 0);
Font* gLayerFont = nullptr;

namespace
{
constexpr const char* SOURCE = "framework/source/layer";
char s_printf_buffer[1024];

struct Rgb
{
  uint8_t r, g, b;
};
constexpr Rgb DEFAULT_RANGES[15] = {
    {0, 0, 0},       {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {255, 0, 255},   {0, 255, 255},   {255, 255, 255}, {255, 128, 128}, {128, 255, 128},
    {128, 128, 255}, {255, 255, 128}, {255, 128, 255}, {128, 255, 255}, {128, 128, 128},
};

// Portable format codes by type (types 6 and above set none).
constexpr int PORTABLE_CODES[6] = {0x5550, 0x5550, 0x5551, 0x5551, 0x8880, 0x8880};
} // namespace

void LayerDesc::Scale(float sx, float sy)
{
  left = static_cast<int32_t>(static_cast<float>(left) * sx);
  right = static_cast<int32_t>(static_cast<float>(right) * sx);
  top = static_cast<int32_t>(static_cast<float>(top) * sy);
  bottom = static_cast<int32_t>(static_cast<float>(bottom) * sy);
  xScale *= sx;
  yScale *= sy;
}

void LayerDesc::Move(int dx, int dy)
{
  if (keepOnScreen)
  {
    if (left + dx < -1728)
      dx = -1728 - left;
    if (right + dx > 2368)
      dx = 2368 - right;
    if (top + dy < -1808)
      dy = -1808 - top;
    if (bottom + dy > 2288)
      dy = 2288 - bottom;
    if (left + dx > 520)
      dx = 520 - left;
    if (right + dx < 120)
      dx = 120 - right;
    if (top + dy > 300)
      dy = 300 - top;
    if (bottom + dy < 180)
      dy = 180 - bottom;
  }
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

void PixelFormat::SetFromCode(int code)
{
  const bool gs_order = code < 0;
  const unsigned magnitude = static_cast<unsigned>(gs_order ? -code : code);
  int digits[4]; // most significant first
  for (int i = 0; i < 4; i++)
    digits[i] = static_cast<int>((magnitude >> (12 - 4 * i)) & 0xF);
  // Channel indices: 0 red, 1 green, 2 blue, 3 alpha.
  int order[4];
  if (!gs_order)
  {
    for (int i = 0; i < 4; i++)
      width[i] = digits[i];
    const int packing[4] = {3, 2, 1, 0}; // alpha, blue, green, red from bit 0
    std::memcpy(order, packing, sizeof order);
  }
  else
  {
    width[3] = digits[0];
    width[2] = digits[1];
    width[1] = digits[2];
    width[0] = digits[3];
    const int packing[4] = {0, 1, 2, 3}; // red, green, blue, alpha from bit 0
    std::memcpy(order, packing, sizeof order);
  }
  int pos = 0;
  for (int c : order)
  {
    shift[c] = pos;
    mask[c] = ((1u << width[c]) - 1u) << pos;
    pos += width[c];
  }
  int total = pos;
  if (total >= 9)
    total = (total + 7) / 8 * 8;
  bufferBits = total;
  colourBits = total;
}

Layer::Layer(int type, const LayerDesc& desc, int depth, int flags) : m_desc(desc), m_nDepth(depth)
{
  m_nFlag1 = (flags >> 1) & 1;
  m_nFlag2 = (flags >> 2) & 1;
  const LayerDesc own = MakeDesc(0, 0, desc.right - desc.left, desc.bottom - desc.top);
  m_destRect = own;
  m_virtualRect = own;
  m_clipRect = own;
  if (type >= 0 && type <= 5)
  {
    m_format.SetFromCode(PORTABLE_CODES[type]);
    if (type & 1)
    {
      m_format.paletted = 1;
      m_format.bufferBits = 8;
    }
  }
  else if (type == 7)
  {
    m_bIsText = 1;
    m_fTextScale = 1.0f;
    m_destRect = m_desc;
  }
  if ((type & 1) || type == 7)
  {
    m_pPalette = static_cast<uint8_t*>(FwAlloc(1024));
    if (m_pPalette)
      std::memset(m_pPalette, 0, 1024);
  }
  if (type == 7)
  {
    SetDefaultTextPalette();
    SetTextColour(7);
    m_virtualRect = MakeDesc(0, 0, 640, 480);
  }
}

Layer::Layer(const Layer& other)
{
  // Every member is copied, pointers included: the clone shows the source's pixels, palette
  // and text, and leaves freeing them to the source.
  m_pBuffer = other.m_pBuffer;
  m_uUnused = other.m_uUnused;
  m_desc = other.m_desc;
  m_nDepth = other.m_nDepth;
  m_destRect = other.m_destRect;
  m_virtualRect = other.m_virtualRect;
  m_bVisible = other.m_bVisible;
  m_format = other.m_format;
  m_nPitch = other.m_nPitch;
  m_pPalette = other.m_pPalette;
  std::memcpy(m_colourBytes, other.m_colourBytes, sizeof m_colourBytes);
  m_bChanged = other.m_bChanged;
  m_nFlag1 = other.m_nFlag1;
  m_nFlag2 = other.m_nFlag2;
  m_bFullScreen = other.m_bFullScreen;
  m_clipRect = other.m_clipRect;
  m_bClipText = other.m_bClipText;
  m_pTextItems = other.m_pTextItems;
  m_nTextCapacity = other.m_nTextCapacity;
  m_nTextOldest = other.m_nTextOldest;
  m_nTextNext = other.m_nTextNext;
  m_nWordStart = other.m_nWordStart;
  m_fTextScale = other.m_fTextScale;
  m_nCursorX = other.m_nCursorX;
  m_nCursorY = other.m_nCursorY;
  m_nTextColour = other.m_nTextColour;
  m_bIsText = other.m_bIsText;
  m_pNextLayer = other.m_pNextLayer;
  m_pszName = other.m_pszName;
  m_bHidden = other.m_bHidden;
  m_nUnused[0] = other.m_nUnused[0];
  m_nUnused[1] = other.m_nUnused[1];
  m_bOwnsData = false;
}

Layer::~Layer()
{
  if (m_bOwnsData)
  {
    FwFree(m_pPalette);
    FwFree(m_pTextItems);
  }
}

uint8_t* Layer::GetBuffer()
{
  m_bChanged = 1;
  return m_pBuffer;
}

uint32_t Layer::PackColour(int r, int g, int b) const
{
  const int v[3] = {r, g, b};
  uint32_t out = 0;
  for (int c = 0; c < 3; c++)
    out |= static_cast<uint32_t>((v[c] * ((1 << m_format.width[c]) - 1)) / 255)
           << m_format.shift[c];
  return out;
}

uint32_t Layer::PackColourAlpha(int r, int g, int b, int a) const
{
  return PackColour(r, g, b) | static_cast<uint32_t>((a * ((1 << m_format.width[3]) - 1)) / 255)
                                   << m_format.shift[3];
}

TextItem* Layer::SetTextBufferSize(int n)
{
  if (m_bOwnsData)
    FwFree(m_pTextItems);
  m_pTextItems = nullptr;
  ClearText();
  m_nTextCapacity = 0;
  if (n > 0)
    m_pTextItems = static_cast<TextItem*>(FwAlloc(sizeof(TextItem) * static_cast<size_t>(n)));
  if (m_pTextItems)
    m_nTextCapacity = n;
  return m_pTextItems;
}

void Layer::ClearText()
{
  m_nTextOldest = 0;
  m_nTextNext = 0;
  m_nWordStart = 0;
  m_nCursorX = m_desc.left;
  m_nCursorY = m_desc.top;
}

void Layer::SetCursor(int x, int y)
{
  m_nCursorX = x;
  m_nCursorY = y;
  m_nWordStart = m_nTextNext;
}

void Layer::SetCursorX(int x)
{
  m_nCursorX = x;
  m_nWordStart = m_nTextNext;
}

void Layer::SetCursorY(int y)
{
  m_nCursorY = y;
  m_nWordStart = m_nTextNext;
}

void Layer::GetCursor(int* x, int* y) const
{
  *x = m_nCursorX;
  *y = m_nCursorY;
}

void Layer::SetTextColour(int range)
{
  // Ranges are 0 to 31: 32 would select palette entries past the end.
  const int r = static_cast<uint16_t>(range);
  FW_CHECK(r < knNUM_OF_RANGES, "Layer::SetTextColour() - Invalid colour range specified.", SOURCE,
           1);
  FW_CHECK(m_bIsText,
           "Layer::SetTextColour() - Colour ranges can only be specified on text layers.", SOURCE,
           1);
  m_nTextColour = r;
}

void Layer::SetDefaultTextPalette()
{
  FW_CHECK(
      m_pPalette != nullptr,
      "Layer::SetDefaultTextPalette() - No palette allocated.  This is not a valid text layer.",
      SOURCE, 1);
  FW_CHECK(m_bIsText,
           "Layer::SetDefaultTextPalette() - This layer says it is not a text layer.  Why did you "
           "call this function?!",
           SOURCE, 1);
  if (!m_pPalette)
    return;
  std::memset(m_pPalette, 0, 1024);
  for (int r = 0; r < 15; r++)
  {
    uint8_t* e1 = m_pPalette + 4 * (8 * r + 1);
    e1[0] = DEFAULT_RANGES[r].r;
    e1[1] = DEFAULT_RANGES[r].g;
    e1[2] = DEFAULT_RANGES[r].b;
    e1[3] = 200;
    uint8_t* e2 = m_pPalette + 4 * (8 * r + 2);
    const uint8_t shade = r == 0 ? 255 : 0;
    e2[0] = e2[1] = e2[2] = shade;
    e2[3] = 200;
  }
}

int Layer::GlyphWidth(uint8_t c) const
{
  return gLayerFont && gLayerFont->m_pGlyphs ? gLayerFont->m_pGlyphs[c].width : 0;
}

void Layer::NewLine(int line_height)
{
  m_nCursorY += line_height;
  m_nCursorX = m_desc.left;
  if (m_nCursorY + line_height >= m_desc.bottom)
    m_nCursorY = m_desc.top;
}

void Layer::PrintText(const char* text, bool wrap)
{
  if (m_nTextCapacity < 2)
  {
    FW_CHECK(0, "warning - trying to print with too small a buffersize", SOURCE, 1);
    return;
  }
  const int line_height = static_cast<int>(
      static_cast<float>(gLayerFont ? gLayerFont->m_nLineHeight : 0) * m_fTextScale);
  bool escape = false;
  bool wrap_pending = false;
  int prev_word_start = m_nWordStart;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text);; p++)
  {
    const uint8_t c = *p;
    if (escape)
    {
      escape = false;
      if (c != '@')
      {
        // Ranges 0 to 31; the code 32 would overrun the palette.
        FW_CHECK(c < knNUM_OF_RANGES, "Layer::Print() - Invalid colour escape code detected!",
                 SOURCE, 1);
        SetTextColour(c);
        if (c == 0)
          break;
        continue;
      }
    }
    else if (c == '@')
    {
      escape = true;
      continue;
    }
    if (c == 0 || c == ' ' || c == '\n')
    {
      prev_word_start = m_nWordStart;
      m_nWordStart = m_nTextNext;
      if (wrap && m_nCursorX >= m_desc.right)
        wrap_pending = true;
    }
    const int w = GlyphWidth(c);
    if (c != 0 && c != '\n' && w > 0)
    {
      if (c != ' ')
      {
        if ((m_nTextNext + 1) % m_nTextCapacity == m_nTextOldest)
          m_nTextOldest = (m_nTextOldest + 1) % m_nTextCapacity;
        m_pTextItems[m_nTextNext] = {static_cast<int16_t>(m_nCursorX),
                                     static_cast<int16_t>(m_nCursorY), c, 0,
                                     static_cast<int16_t>(m_nTextColour)};
        m_nTextNext = (m_nTextNext + 1) % m_nTextCapacity;
      }
      m_nCursorX += w + 1;
      m_pTextItems[m_nTextNext].x = static_cast<int16_t>(m_nCursorX);
    }
    if (wrap_pending)
    {
      NewLine(line_height);
      if (prev_word_start != m_nWordStart)
      {
        const int first_x = m_pTextItems[prev_word_start].x;
        const int dx = first_x - m_nCursorX;
        for (int i = prev_word_start; i != m_nWordStart; i = (i + 1) % m_nTextCapacity)
        {
          m_pTextItems[i].x = static_cast<int16_t>(m_pTextItems[i].x - dx);
          m_pTextItems[i].y = static_cast<int16_t>(m_nCursorY);
        }
        m_nCursorX += m_pTextItems[m_nWordStart].x - first_x;
      }
      wrap_pending = false;
    }
    if (c == '\n')
      NewLine(line_height);
    if (c == 0)
      break;
  }
}

void Layer::Printf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(s_printf_buffer, sizeof s_printf_buffer, format, args);
  va_end(args);
  FW_CHECK(n >= 0, "Layer::Printf() - error printing", SOURCE, 1);
  FW_CHECK(n < 1024,
           "Layer::Printf() - buffer overrun - whoever called this specified something too much "
           "text!",
           SOURCE, 1);
  Print(s_printf_buffer);
}

int Layer::GetTextWidth(const char* text) const
{
  int best = 0, running = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; p++)
  {
    if (*p == '\n')
    {
      if (running > best)
        best = running;
      running = 0;
    }
    else
      running += GlyphWidth(*p);
    if (p[1] != 0 && p[1] != '\n')
      running += 1;
  }
  return running > best ? running : best;
}

int Layer::GetTextHeight(const char* text) const
{
  if (!*text)
    return 0;
  int lines = 1;
  for (const char* p = text; *p; p++)
    lines += *p == '\n';
  const int m = gLayerFont && gLayerFont->m_pGlyphs ? gLayerFont->m_pGlyphs['M'].height : 0;
  return lines * m;
}

void Layer::GetDisplayScale(float* sx, float* sy) const
{
  const LayerDesc& r = m_bFullScreen ? gFullScreenRect : gScreenRect;
  *sx = static_cast<float>(r.right - r.left) /
        static_cast<float>(m_virtualRect.right - m_virtualRect.left);
  *sy = static_cast<float>(r.bottom - r.top) /
        static_cast<float>(m_virtualRect.bottom - m_virtualRect.top);
}

void Layer::GetScale(float* sx, float* sy) const
{
  GetDisplayScale(sx, sy);
  *sx *= static_cast<float>(m_destRect.right - m_destRect.left) /
         static_cast<float>(m_desc.right - m_desc.left);
  *sy *= static_cast<float>(m_destRect.bottom - m_destRect.top) /
         static_cast<float>(m_desc.bottom - m_desc.top);
}

void Layer::GetScreenOrigin(float* x, float* y) const
{
  const LayerDesc& r = m_bFullScreen ? gFullScreenRect : gScreenRect;
  float sx, sy;
  GetDisplayScale(&sx, &sy);
  *x = static_cast<float>(r.left) + static_cast<float>(m_destRect.left) * sx -
       static_cast<float>(m_desc.left);
  *y = static_cast<float>(r.top) + static_cast<float>(m_destRect.top) * sy -
       static_cast<float>(m_desc.top);
}

bool Layer::IsInsideClip(int x, int y) const
{
  if (m_bClipText == 1)
  {
    const LayerDesc& r = gScreenRect;
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    if (rw == 0 || rh == 0)
      return false;
    const int vx = (x - r.left) * (m_virtualRect.right - m_virtualRect.left) / rw;
    const int vy = (y - r.top) * (m_virtualRect.bottom - m_virtualRect.top) / rh;
    return m_clipRect.left <= vx && vx <= m_clipRect.right && m_clipRect.top <= vy &&
           vy <= m_clipRect.bottom;
  }
  return m_destRect.left <= x && x <= m_destRect.right && m_destRect.top <= y &&
         y <= m_destRect.bottom;
}

int Layer::TextCount() const
{
  if (m_nTextCapacity <= 0)
    return 0;
  return (m_nTextNext - m_nTextOldest + m_nTextCapacity) % m_nTextCapacity;
}
