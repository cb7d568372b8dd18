// text.h -- text layout over the fonts: alignment around a point, printf printing, fitting into
// a width with "...", word wrapping into a box, copy and append for both string forms, the 22
// colour presets and the pulsing preset 22. Positions and widths are layout units.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TEXT_PRESET_COUNT = 22;
constexpr int TEXT_PULSE = 22;
constexpr int TEXT_FORMAT_BUFFER = 256; // formatted text: up to 255 characters
constexpr int TEXT_FIT_BUFFER = 128;    // fitted text: up to 127 bytes
constexpr int TEXT_APPEND_PLAIN = 255;  // a plain text rewritten as coded: up to 255 characters

struct TextAlign
{
  int32_t horizontal; // 1 centred, 2 ending at x, other values starting at x
  int32_t vertical;   // 1 centred, 4 bottom, 3 top
};
extern TextAlign g_textAlign;
extern const uint8_t g_textPresets[TEXT_PRESET_COUNT][4];
struct TextPulse
{
  uint8_t a[4], b[4]; // red, green, blue, alpha
  float phase;        // seconds
  float p;            // 0..1
  uint8_t registered;
};
extern TextPulse g_textPulse;

void text_SetAlign(int horizontal, int vertical);
void text_Print(int x, int y, const uint8_t* string);
void text_PrintAt(int x, int y, int preset, const uint8_t* string);
void text_Printf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Formats into the caller's buffer of `size` bytes (cut to fit); answers the characters written.
int text_Format(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void text_PrintBlock(int x, int y, int width, const uint8_t* string);
void text_PrintWrapped(int x, int y, int width, int height, int page, int skip,
                       const uint8_t* string);
int text_CountLines(int width, const uint8_t* string);
// The destination buffers hold `size` bytes: copies are cut to fit, ending with a terminator of
// the text's form.
uint8_t* text_FitLine(uint8_t* destination, size_t size, const uint8_t* source, int width);
uint8_t* text_Copy(uint8_t* destination, size_t size, const uint8_t* source);
uint8_t* text_Append(uint8_t* destination, size_t size, const uint8_t* source);
int text_Length(const uint8_t* string);
int text_LineHeight();
int text_FontHeight();
int text_RightX(const uint8_t* string, int x);
int text_CenterX(const uint8_t* string, int x);
void text_SetColorPreset(int preset);
// Colour values whose bytes in memory order are red, green, blue, alpha.
void text_SetPulseColors(uint32_t a, uint32_t b);
float text_GetPulse();
void text_UpdatePulse();
