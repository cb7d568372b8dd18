// sjis.cpp -- the Shift-JIS forms of printable ASCII.
#include "framework/source/sjis.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
struct Pair
{
  uint8_t ascii;
  uint16_t code;
};
constexpr Pair TABLE[] = {
    {0x20, 0x8140}, {0x21, 0x8149}, {0x22, 0x8168}, {0x23, 0x8194}, {0x24, 0x8190}, {0x25, 0x8193},
    {0x26, 0x8195}, {0x27, 0x8166}, {0x28, 0x8169}, {0x29, 0x816A}, {0x2A, 0x8196}, {0x2B, 0x817B},
    {0x2C, 0x8143}, {0x2D, 0x817C}, {0x2E, 0x8144}, {0x2F, 0x815E}, {0x3A, 0x8146}, {0x3B, 0x8147},
    {0x3C, 0x8171}, {0x3D, 0x8181}, {0x3E, 0x8172}, {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816D},
    {0x5C, 0x818F}, {0x5D, 0x816E}, {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x8165}, {0x7B, 0x816F},
    {0x7C, 0x8162}, {0x7D, 0x8170}, {0x7E, 0x8150},
};
} // namespace

bool AsciiToJis(unsigned char* output, const char* text)
{
  std::memset(output, 0, 64);
  for (int i = 0; i < 32 && text[i]; i++)
  {
    const auto c = static_cast<unsigned char>(text[i]);
    uint16_t code = 0;
    if (c >= '0' && c <= '9')
      code = static_cast<uint16_t>(0x824F + (c - '0'));
    else if (c >= 'A' && c <= 'Z')
      code = static_cast<uint16_t>(0x8260 + (c - 'A'));
    else if (c >= 'a' && c <= 'z')
      code = static_cast<uint16_t>(0x8281 + (c - 'a'));
    else
      for (const Pair& p : TABLE)
        if (p.ascii == c)
          code = p.code;
    if (!code)
    {
      std::printf("AsciiToJis, Bad ASCII code\n");
      return false;
    }
    output[2 * i] = static_cast<unsigned char>(code >> 8);
    output[2 * i + 1] = static_cast<unsigned char>(code & 0xFF);
  }
  return true;
}

int JisToAscii(char* output, const unsigned char* text)
{
  for (;; text += 2)
  {
    const uint16_t code = static_cast<uint16_t>((text[0] << 8) | text[1]);
    const uint8_t low = text[1];
    if (code == 0)
    {
      *output = 0;
      return 0;
    }
    if ((code >= 0x824F && code <= 0x8258) || (code >= 0x8260 && code <= 0x8279))
      *output++ = static_cast<char>(low - 0x1F);
    else if (code >= 0x8281 && code <= 0x829A)
      *output++ = static_cast<char>(low - 0x20);
    else
    {
      std::printf("Unknown SJIS code, possibly NULL %x,%x,%x\n", code, low, text[0]);
      bool found = false;
      for (const Pair& p : TABLE)
        if (p.code == code)
        {
          *output++ = static_cast<char>(p.ascii);
          found = true;
        }
      if (!found)
      {
        std::printf("BAD CODE\n");
        *output = 0;
        return -1;
      }
    }
  }
}
