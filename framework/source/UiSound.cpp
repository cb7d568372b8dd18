// UiSound.cpp -- the UI sound channel's mix.
#include "framework/source/UiSound.h"

#include "framework/source/ZOR2resource.h"

namespace
{
int16_t Saturate(int v)
{
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}
} // namespace

void UiSoundChannel::Mix(int16_t* left, int16_t* right, int count, int stride)
{
  if (m_nId < 1)
    return;
  if (m_nId >= eTOTAL_RESOURCES)
  {
    m_nId = -1; // not a UI sound: nothing to play
    return;
  }
  uint32_t size = 0, rate = 0;
  const uint8_t* data = GetResourceSound(m_nId, &size, &rate);
  if (!data || rate == 0)
    return;
  // Whole samples only: an odd last byte is not read.
  const int32_t length = static_cast<int32_t>(size & ~1u);
  const float step = static_cast<float>(rate) / 48000.0f;
  double frac = 0.0;
  for (int i = 0; i < count && m_nPosition < length; i++)
  {
    frac += step;
    const uint8_t* p = data + (m_nPosition & ~1);
    const int s = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    if (left)
      left[i * stride] = Saturate(left[i * stride] + s);
    if (right)
      right[i * stride] = Saturate(right[i * stride] + s);
    while (frac >= 1.0)
    {
      m_nPosition += 2;
      frac -= 1.0;
    }
  }
  if (m_nPosition >= length)
    m_nId = -1;
}
