// Sha1.cpp -- the SHA-1 message digest.
#include "framework/source/Sha1.h"

#include <cstring>

namespace
{
uint32_t Rol(uint32_t v, int n)
{
  return (v << n) | (v >> (32 - n));
}
} // namespace

void Sha1::Reset()
{
  m_state[0] = 0x67452301u;
  m_state[1] = 0xEFCDAB89u;
  m_state[2] = 0x98BADCFEu;
  m_state[3] = 0x10325476u;
  m_state[4] = 0xC3D2E1F0u;
  m_length = 0;
  m_fill = 0;
}

void Sha1::Block(const uint8_t* block)
{
  uint32_t w[80];
  for (int i = 0; i < 16; i++)
    w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
           (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 80; i++)
    w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
  for (int i = 0; i < 80; i++)
  {
    uint32_t f, k;
    if (i < 20)
    {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    }
    else if (i < 40)
    {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    }
    else if (i < 60)
    {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    }
    else
    {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
  m_state[4] += e;
}

void Sha1::Input(const void* data, size_t length)
{
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_length += length;
  while (length > 0)
  {
    const size_t take = length < 64 - m_fill ? length : 64 - m_fill;
    std::memcpy(m_buffer + m_fill, p, take);
    m_fill += take;
    p += take;
    length -= take;
    if (m_fill == 64)
    {
      Block(m_buffer);
      m_fill = 0;
    }
  }
}

void Sha1::Result(uint8_t digest[DIGEST_SIZE])
{
  const uint64_t bits = m_length * 8;
  const uint8_t pad = 0x80;
  Input(&pad, 1);
  const uint8_t zero = 0;
  while (m_fill != 56)
    Input(&zero, 1);
  uint8_t tail[8];
  for (int i = 0; i < 8; i++)
    tail[i] = uint8_t(bits >> (56 - 8 * i));
  Input(tail, 8);
  for (int i = 0; i < 5; i++)
  {
    digest[4 * i] = uint8_t(m_state[i] >> 24);
    digest[4 * i + 1] = uint8_t(m_state[i] >> 16);
    digest[4 * i + 2] = uint8_t(m_state[i] >> 8);
    digest[4 * i + 3] = uint8_t(m_state[i]);
  }
}
