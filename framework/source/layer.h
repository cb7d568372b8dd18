// layer.h -- 2D layers: rectangles, pixel formats, pixel and text layers with their text ring,
// word wrap and placement on the display.
#pragma once

#include <cstdint>

class Font;

struct LayerDesc
{
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t extra0 = -1, extra1 = -1;
  float xScale = 1.0f, yScale = 1.0f;
  uint16_t keepOnScreen = 0;

  // Moves the rectangle; with keepOnScreen set, keeps part of it on the 640 x 480 screen.
  void Move(int dx, int dy);
  // Left and right times sx, top and bottom times sy (truncated), and both scales likewise.
  void Scale(float sx, float sy);
};

inline LayerDesc MakeDesc(int left, int top, int right, int bottom)
{
  LayerDesc d;
  d.left = left;
  d.top = top;
  d.right = right;
  d.bottom = bottom;
  return d;
}

struct PixelFormat
{
  int32_t paletted = 0;
  int32_t width[4] = {}; // red, green, blue, alpha
  int32_t shift[4] = {};
  uint32_t mask[4] = {};
  int32_t bufferBits = 0;
  int32_t colourBits = 0;

  // Widths from a format code: positive packs alpha, blue, green, red from bit 0; negative
  // packs red, green, blue, alpha from bit 0 (the GS layouts).
  void SetFromCode(int code);
};

struct TextItem
{
  int16_t x, y;
  uint8_t ch;
  uint8_t unused;
  int16_t range;
};
static_assert(sizeof(TextItem) == 8);

// The screen rectangles layers are placed in (640 x 480 virtual screen units for menus).
extern LayerDesc gScreenRect;
extern LayerDesc gSafeScreenRect;
extern LayerDesc gFullScreenRect;
// The font text layers measure with (set by the framework at start-up).
extern Font* gLayerFont;

class Layer
{
public:
  static constexpr int knNUM_OF_RANGES = 32;
  static constexpr int knRANGE_LENGTH = 8;

  Layer(int type, const LayerDesc& desc, int depth, int flags);
  Layer(const Layer& other);
  Layer& operator=(const Layer&) = delete;
  virtual ~Layer();
  virtual uint8_t* GetBuffer();

  uint32_t PackColour(int r, int g, int b) const;
  uint32_t PackColourAlpha(int r, int g, int b, int a) const;
  TextItem* SetTextBufferSize(int n);
  void ClearText();
  void SetCursor(int x, int y);
  void SetCursorX(int x);
  void SetCursorY(int y);
  void GetCursor(int* x, int* y) const;
  void SetTextScale(float s) { m_fTextScale = s; }
  void SetTextColour(int range);
  void SetDefaultTextPalette();
  void Print(const char* text) { PrintText(text, true); }
  void PrintNoWrap(const char* text) { PrintText(text, false); }
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int GetTextWidth(const char* text) const;
  int GetTextHeight(const char* text) const;
  void GetDisplayScale(float* sx, float* sy) const;
  void GetScale(float* sx, float* sy) const;
  void GetScreenOrigin(float* x, float* y) const;
  bool IsInsideClip(int x, int y) const;
  // The number of text items in the ring.
  int TextCount() const;

  uint8_t* m_pBuffer = nullptr;
  uint32_t m_uUnused = 0;
  LayerDesc m_desc;
  int32_t m_nDepth = 0;
  LayerDesc m_destRect;
  LayerDesc m_virtualRect;
  int32_t m_bVisible = 1;
  PixelFormat m_format;
  int32_t m_nPitch = 0;
  uint8_t* m_pPalette = nullptr; // 256 entries of red, green, blue, alpha
  uint8_t m_colourBytes[4] = {0, 0, 255, 32};
  int32_t m_bChanged = 1;
  int32_t m_nFlag1 = 0, m_nFlag2 = 0;
  int32_t m_bFullScreen = 0;
  LayerDesc m_clipRect;
  int32_t m_bClipText = 0;
  TextItem* m_pTextItems = nullptr;
  int32_t m_nTextCapacity = 0;
  int32_t m_nTextOldest = 0;
  int32_t m_nTextNext = 0;
  int32_t m_nWordStart = 0;
  float m_fTextScale = 1.0f;
  int32_t m_nCursorX = 0, m_nCursorY = 0;
  int32_t m_nTextColour = 0;
  int32_t m_bIsText = 0;
  Layer* m_pNextLayer = nullptr;
  const char* m_pszName = nullptr;
  int32_t m_bHidden = 0;
  int32_t m_nUnused[2] = {};

protected:
  // A clone shares its source's buffer, palette and ring; only the source frees them.
  bool m_bOwnsData = true;

private:
  void PrintText(const char* text, bool wrap);
  void NewLine(int line_height);
  int GlyphWidth(uint8_t c) const;
};
